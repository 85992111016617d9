// The "Memory Manag." page against the controller simulator over TCP and a
// pseudo-terminal: a program built on the "Programs" page sent to bank 3 (the bank
// holds what the compiler makes), the bank list, run and stop frames, erasing one
// bank, all programs and all banks; programs refused before anything is sent; a
// silent controller; the bank numbers of the send grid.
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QPushButton>
#include <QTableWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files.h"
#include "LedMatrix.h"
#include "LineAddress.h"
#include "MemoryStream.h"
#include "UiTestSupport.h"
#include "Unitglmod.h"
#include "Unitgraphic.h"
#include "WidgetState.h"
#include "sim_banks.h"

namespace {

const char* const NotAnswering = "The display is not answering, please check the connection.";

// A stored bank as the controller keeps it: its header and some data.
TBankSim::Bank StoredBank(int bank, const std::string& name, int across, int down, size_t size) {
    TBankSim::Bank b;
    b.header.assign(256, 0x00);
    b.header[0] = '0';
    b.header[1] = 0xF2;
    b.header[2] = static_cast<uint8_t>(bank - 1);
    b.header[3] = 0xFF;
    for (int i = 0; i < 4; ++i) b.header[4 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    const uint32_t date = 0x40A57000;  // 5 May 2012, 14:00:00
    for (int i = 0; i < 4; ++i) b.header[8 + i] = static_cast<uint8_t>(date >> (24 - 8 * i));
    b.header[16] = static_cast<uint8_t>('0' + across);
    b.header[17] = static_cast<uint8_t>('0' + down);
    std::fill(b.header.begin() + 18, b.header.begin() + 128, 0xFF);
    std::memcpy(b.header.data() + 128, name.data(), name.size());
    b.data.assign(size, 0x5A);
    return b;
}

QString CellText(QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? item->text() : QString();
}

// A text page whose compiled page is exactly bytes long (8 header bytes, ten cells, one scrolling row).
std::string PageOfSize(size_t bytes) {
    std::string page;
    for (int n = 0; n < 10; ++n) page += "\xA7L0_0_" + std::to_string(n % 4) + "=X\r\n";
    const size_t row = bytes - 8 - 10 * 13 - 7;  // the row frame is its text + 5, then 0D, then the closing 00
    return page + "\xA7S128=\xA7H1\xA7T" + std::string(row, 'r');
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The banks (1..17) of the header reads on the wire, each try once.
std::vector<int> HeaderReads(const std::vector<SimFrame>& frames) {
    std::vector<int> banks;
    for (const SimFrame& fr : frames)
        if (fr.body.size() >= 9 && fr.body.compare(0, 2, "GA") == 0 && fr.body[4] == 'R' &&
            fr.body.compare(6, 3, "\xFF\xFF\xFF") == 0)
            banks.push_back(static_cast<uint8_t>(fr.body[5]) + 1);
    return banks;
}

// A click on a cell's check box.
void ClickCheckBox(QTableWidget* grid, int row, int col) {
    QTableWidgetItem* item = grid->item(row, col);
    grid->scrollToItem(item);
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.rect = grid->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = item->checkState();
    const QRect box = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
}

// A right click on a row of the bank list (the press and the context-menu event the
// platform sends), then a click on the menu's entry.
void ChooseFromBankMenu(TPgMemory& m, int row, QAction* entry) {
    QTableWidget* grid = m.SGProgRead;
    const QPoint at = grid->visualItemRect(grid->item(row, 2)).center();
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent context(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid->viewport(), &context);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    QMenu* menu = m.PMProgRead;
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 2000);
    QVERIFY(menu->actions().contains(entry));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
}

}  // namespace

class TestMemory : public QObject {
    Q_OBJECT
private:
    // The window with the tick stopped (the tests call it), every line numbered, ONLINE.
    static TForm1* Ready(TAppFixture& app, int across, int down, bool online = true, bool service = false) {
        TForm1* f = service ? app.StartService() : app.Start();
        if (!f) return nullptr;
        f->Timer1->stop();
        SetWallSize(*f, across, down);
        AutoNumberLineAddresses(f->LineAddresses, across, down, 1);
        f->Online = online;
        return f;
    }

    static TPgMemory& M(TForm1* f) { return *f->PgMemory; }

    // A program of the send grid to a bank: the number typed into its bank cell, its box ticked.
    static void Tick(QTableWidget* sendGrid, int row, const QString& bank) {
        TypeIntoCell(sendGrid, row, 1, bank);
        QCOMPARE(sendGrid->item(row, 1)->text(), bank);
        if (sendGrid->item(row, 2)->checkState() != Qt::Checked) ClickCheckBox(sendGrid, row, 2);
        QCOMPARE(sendGrid->item(row, 2)->checkState(), Qt::Checked);
    }

private slots:
    // Two text pages with fields and an image, built and saved on the "Programs" page,
    // sent to bank 3: the bank holds the compiler's bytes, the list shows it, Run and
    // Stop put their lines on the wire, erasing empties bank 3, then banks 1..16 but not 17.
    void programToBankThreeAndBack_data() { AddTransports(); }
    void programToBankThreeAndBack() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TModalScript modal;
        banks.Put(17, StoredBank(17, "names.prg", 1, 1, 32));
        WriteProgramFolderFile(*f, "Pg1.txt", "\xA7L0_0_0=HELLO\r\n\xA7L0_0_1=\xA7O4\r\n\xA7L0_0_2=\xA7" "BBLINK\r\n");
        WriteProgramFolderFile(*f, "Pg2.txt", "\xA7L0_0_0=\xA7OE\r\n\xA7L0_0_3=\xA7OH\r\n\xA7S129=\xA7H1\xA7TSALE");
        TBitmap logo(96, 16, TPixelFormat::pf1bit, clWhite);
        logo.FillRect(20, 3, 60, 12, clBlack);
        QVERIFY(logo.SaveToFile(f->PgPrograms->Folder() + "Logo.bmp"));

        QVERIFY(ClickTab(*f, f->TSProgrammi));
        f->Timer1Timer();
        prompter.inputs = {"Show"};
        QVERIFY(ClickAction(*f, f->NuovoProgramma));
        f->Timer1Timer();
        ChooseStepFiles(*f, modal, {"Pg1.txt", "Pg2.txt"}, 0);
        ChooseStepFiles(*f, modal, {"Logo.bmp"}, 1);
        f->Timer1Timer();
        QVERIFY(ClickAction(*f, f->SalvaProgramma));
        QVERIFY(!f->ProgramsModified);

        // The page read the (empty) banks once on its first tick ONLINE, not again after.
        QVERIFY(ClickTab(*f, f->TSMemoria));
        f->Timer1Timer();
        QVERIFY(M(f).BankListRead);
        QCOMPARE(banks.Reads(), 16);
        f->Timer1Timer();
        QCOMPARE(banks.Reads(), 16);
        QCOMPARE(CellText(M(f).SGProg, 1, 0), QString("Show"));
        QCOMPARE(CellText(M(f).SGProg, 1, 1), QString("1"));

        Tick(M(f).SGProg, 1, "3");
        f->Timer1Timer();
        QVERIFY(M(f).GBInviaPrg->isEnabled());
        QTest::mouseClick(M(f).GBInviaPrg, Qt::LeftButton);
        QCOMPARE(prompter.messages, std::vector<std::string>{});
        // Three pages: header ('A' text / 'B' image, time, effect, speed, clear, length),
        // then the text-line frames each closed by CR and a 00, or the bitmap file.
        const std::string program =
            std::string("A\x00\x03\xFF" "31" "\x00\x2A", 8) +
            "\x02" "10" "HELLO   " "\n\r" "\x02" "20" "\xA7O4     " "\n\r" "\x02" "30" "\xA7" "BBLINK   " "\n\r" +
            std::string("\x00" "A\x00\x03\xFF" "31" "\x00\x25", 9) +
            "\x02" "10" "\xA7OE     " "\n\r" "\x02" "40" "\xA7OH     " "\n\r" "\x02\x81" "01" "SALE" "\n\r" +
            std::string("\x00" "B\x00\x03" "031" "\x00\xFE", 9) + ImagePageFile(QRect(20, 3, 40, 9));
        QCOMPARE(program.size(), size_t(357));
        const TBankSim::Bank stored = banks.Get(3);
        QCOMPARE(stored.data, Bytes(program));
        QCOMPARE(std::string(reinterpret_cast<const char*>(stored.header.data() + 128)), std::string("Show.prg"));
        QCOMPARE(stored.header[16], uint8_t('1'));
        QCOMPARE(stored.header[17], uint8_t('1'));
        QVERIFY(!f->Busy);
        QVERIFY(!f->ProgressBar1->isVisible());
        QCOMPARE(banks.Reads(), 32);  // the list read back after the upload

        // The list: name, size in percent, date, made for this wall.
        TPgMemory& m = M(f);
        QCOMPARE(CellText(m.SGProgRead, 3, 2), QString("Show"));
        QCOMPARE(CellText(m.SGProgRead, 3, 3), QString("0.55 %"));  // 357 of 65280 bytes
        const TDateParts d = DosDateTimeToParts(uint32_t(stored.header[8]) << 24 | uint32_t(stored.header[9]) << 16 |
                                                uint32_t(stored.header[10]) << 8 | stored.header[11]);
        QCOMPARE(CellText(m.SGProgRead, 3, 4), QString::asprintf("%02d:%02d:%02d   %02d/%02d/%02d", d.hour, d.minute,
                                                                d.second, d.day, d.month, d.year % 100));
        QVERIFY(m.BankFitsWall[2]);
        for (int c = 1; c <= 4; ++c) QCOMPARE(CellText(m.SGProgRead, 5, c), QString("-"));
        f->Timer1Timer();
        QCOMPARE(PictureOf(m.SGProgRead, 3, 1), StoredImage);
        QCOMPARE(m.SGProgRead->item(3, 1)->toolTip(), QString("Click to run/stop program"));
        QCOMPARE(m.SGProgRead->item(3, 2)->toolTip(), QString("Show.prg"));
        QCOMPARE(m.SGProgRead->item(3, 2)->foreground().color(), QColor(0x00, 0x00, 0x80));

        if (transport == int(TUiTransport::Tcp)) {
            QTest::qWait(20);
            const QImage shot = SaveArtifact(f, "memory_page");
            QCOMPARE(shot.size(), QSize(1024, 734));
            QVERIFY(m.SGProgRead->isVisible());
        }

        // Run row 3, Stop, and a click on the play picture runs it again.
        link.sim.ClearRecords();
        ChooseFromBankMenu(m, 3, f->Run);
        QTRY_VERIFY(!f->Busy);
        link.sim.WaitFrames(1, 2000);
        QCOMPARE(link.sim.TextLines(), std::vector<std::string>{"\x02" "13" "\xA7PRG3   " "\x0A"});
        QVERIFY(m.BankPlaying[2]);
        f->Timer1Timer();
        QCOMPARE(PictureOf(m.SGProgRead, 3, 1), RunningImage);
        QCOMPARE(m.SGProgRead->item(3, 2)->foreground().color(), QColor(0x00, 0x80, 0x00));
        QVERIFY(m.SGProgRead->item(3, 2)->font().underline());
        ChooseFromBankMenu(m, 3, m.StopItem);
        QTRY_VERIFY(!f->Busy);
        link.sim.WaitFrames(2, 2000);
        QCOMPARE(link.sim.TextLines().back(), std::string("\x02" "13" "\xA7PRG99  " "\x0A"));
        QVERIFY(!m.BankPlaying[2]);
        f->Timer1Timer();
        QTest::mouseClick(m.SGProgRead->viewport(), Qt::LeftButton, {},
                          m.SGProgRead->visualItemRect(m.SGProgRead->item(3, 1)).center());
        link.sim.WaitFrames(3, 2000);
        QCOMPARE(link.sim.TextLines().back(), std::string("\x02" "13" "\xA7PRG3   " "\x0A"));

        // Erase the program of row 3.
        ChooseFromBankMenu(m, 3, f->CancProg);
        QTRY_VERIFY(!f->Busy);
        QVERIFY(banks.IsEmpty(3));
        QCOMPARE(CellText(m.SGProgRead, 3, 0), QString("3"));
        QCOMPARE(CellText(m.SGProgRead, 3, 2), QString());
        QVERIFY(!m.BankPlaying[2] && !m.BankFitsWall[2]);
        // Nothing of the old program is left on the row: no picture, no hint naming it.
        f->Timer1Timer();
        QCOMPARE(PictureOf(m.SGProgRead, 3, 1), -1);
        for (int c = 0; c < 5; ++c) QCOMPARE(m.SGProgRead->item(3, c)->toolTip(), QString());

        // Erase all programs: banks 1..16 empty, the names bank kept, the list read again.
        for (int bank : {1, 7, 16}) banks.Put(bank, StoredBank(bank, "P.prg", 1, 1, 10));
        ChooseFromBankMenu(m, 1, f->CancAllProg);
        QTRY_VERIFY(!f->Busy);
        for (int bank = 1; bank <= 16; ++bank) QVERIFY2(banks.IsEmpty(bank), qPrintable(QString::number(bank)));
        QVERIFY(!banks.IsEmpty(17));
        QCOMPARE(CellText(m.SGProgRead, 7, 2), QString("-"));
        QVERIFY(prompter.messages.empty());
        QVERIFY(!f->Busy);
    }

    // OFFLINE the send button is disabled and a click on it sends nothing. ONLINE nothing
    // goes on the wire for a program that cannot go to a bank: too large (by one byte), a
    // step that names a missing page (told with its line). Exactly a bank's size is sent.
    void programsRefusedBeforeAnythingIsSent() {
        TAppFixture app;
        TForm1* f = Ready(app, 3, 5, false);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        WriteProgramFolderFile(*f, "Full.txt", PageOfSize(65280 - 22 * 2950));
        TBitmap image(288, 80, TPixelFormat::pf1bit, clWhite);
        QVERIFY(image.SaveToFile(f->PgPrograms->Folder() + "Big.bmp"));
        WriteProgramFolderFile(*f, "Over.txt", PageOfSize(65281 - 22 * 2950));
        std::string images;
        for (int i = 0; i < 22; ++i) images += "Big.bmp/C1\r\n";
        WriteProgramFolderFile(*f, "Full.prg", images + "Full.txt\r\n");
        WriteProgramFolderFile(*f, "Over.prg", images + "Over.txt\r\n");
        WriteProgramFolderFile(*f, "Gone.prg", "Full.txt\r\n\r\nBig.bmp\r\nMissing.txt/C3\r\n");
        for (const char* name : {"Full.prg", "Over.prg"}) {
            TMemoryStream s;
            THeaders h;
            h.Name = name;
            QVERIFY(Grafici->CompileProgram(s, h, f->LineAddresses));
            QCOMPARE(s.Size(), size_t(name[0] == 'F' ? 65280 : 65281));
        }

        QVERIFY(ClickTab(*f, f->TSMemoria));
        f->Timer1Timer();
        TPgMemory& m = M(f);
        QCOMPARE(CellText(m.SGProg, 1, 0), QString("Full"));
        QCOMPARE(CellText(m.SGProg, 2, 0), QString("Gone"));
        QCOMPARE(CellText(m.SGProg, 3, 0), QString("Over"));
        Tick(m.SGProg, 1, "16");
        QVERIFY(!m.GBInviaPrg->isEnabled());
        QTest::mouseClick(m.GBInviaPrg, Qt::LeftButton);
        link.sim.WaitIdle(200);
        QCOMPARE(link.sim.FrameCount(), size_t(0));
        QVERIFY(prompter.messages.empty());
        ClickCheckBox(m.SGProg, 1, 2);
        QVERIFY(!m.SendTicked(1));

        // ONLINE: the list read on the first tick, then nothing more on the wire.
        f->Online = true;
        f->Timer1Timer();
        QVERIFY(m.BankListRead);
        QVERIFY(m.GBInviaPrg->isEnabled());
        link.sim.WaitIdle(1000);
        link.sim.ClearRecords();
        QTest::mouseClick(m.GBInviaPrg, Qt::LeftButton);
        QCOMPARE(prompter.messages, (std::vector<std::string>{
                                        "No program has been selected.\r\nSelect program to send clicking on check box."}));
        prompter.messages.clear();
        Tick(m.SGProg, 2, "2");
        Tick(m.SGProg, 3, "3");
        QTest::mouseClick(m.GBInviaPrg, Qt::LeftButton);
        QCOMPARE(prompter.messages.size(), size_t(2));
        QVERIFY2(prompter.messages[0].rfind("Error creating Gone.prg. Check files program.\r\nline 4: ", 0) == 0,
                 prompter.messages[0].c_str());
        QCOMPARE(prompter.messages[1], std::string("The size of the program is too long."));
        link.sim.WaitIdle(200);
        QCOMPARE(link.sim.FrameCount(), size_t(0));
        QVERIFY(!f->Busy);

        // Exactly a bank's size goes in.
        prompter.messages.clear();
        ClickCheckBox(m.SGProg, 2, 2);
        ClickCheckBox(m.SGProg, 3, 2);
        QVERIFY(!m.SendTicked(2) && !m.SendTicked(3));
        Tick(m.SGProg, 1, "16");
        QTest::mouseClick(m.GBInviaPrg, Qt::LeftButton);
        QVERIFY(prompter.messages.empty());
        QCOMPARE(banks.Get(16).data.size(), size_t(65280));
        QCOMPARE(CellText(m.SGProgRead, 16, 3), QString("100.00 %"));
    }

    // Every bank header answered with a wrong sum: the display did answer, and the
    // operator is told the replies are damaged; the list stays as it was.
    void damagedRepliesAreToldAsSuch_data() { AddTransports(); }
    void damagedRepliesAreToldAsSuch() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        banks.Put(4, StoredBank(4, "Kept.prg", 1, 1, 100));
        QVERIFY(ClickTab(*f, f->TSMemoria));
        f->Timer1Timer();
        TPgMemory& m = M(f);
        QCOMPARE(CellText(m.SGProgRead, 4, 2), QString("Kept"));

        link.sim.SetBadCheck(true);
        link.sim.ClearRecords();
        QVERIFY(m.GBLeggi->isEnabled());
        QTest::mouseClick(m.GBLeggi, Qt::LeftButton);
        QCOMPARE(prompter.messages, std::vector<std::string>{
                                        "The display's replies are damaged, please check the cable or the line's speed."});
        // Each header asked for once (the damaged answer is an answer), bank 1 first.
        const std::vector<SimFrame> frames = link.sim.Frames();
        QCOMPARE(frames.size(), size_t(16));
        QCOMPARE(frames[0].raw, std::string("\x04\x04" "0GA\x00\x07R\x00\xFF\xFF\xFF\x01\x00\x17", 15));
        QCOMPARE(CellText(m.SGProgRead, 4, 2), QString("Kept"));
        QVERIFY(!f->Busy);
    }

    // Banks 2, 5 and 9 silent: the 13 banks that answered are shown, the silent ones marked
    // "Not read" (grey, no picture, no hint, no run on a click) and named in the message. Five
    // silent banks in a row end the read: the banks after them are not read either. A read
    // that every bank answers again takes the marks away.
    void partlyAnsweredListShowsWhatCame_data() { AddTransports(); }
    void partlyAnsweredListShowsWhatCame() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        banks.Put(1, StoredBank(1, "One.prg", 1, 1, 100));
        banks.Put(2, StoredBank(2, "Two.prg", 1, 1, 100));
        banks.Put(10, StoredBank(10, "Wide.prg", 2, 1, 100));
        banks.Put(12, StoredBank(12, "Twelve.prg", 1, 1, 653));
        QVERIFY(ClickTab(*f, f->TSMemoria));
        f->Timer1Timer();
        TPgMemory& m = M(f);
        QCOMPARE(CellText(m.SGProgRead, 2, 2), QString("Two"));

        banks.SetSilentBanks({2, 5, 9});
        link.sim.ClearRecords();
        QTest::mouseClick(m.GBLeggi, Qt::LeftButton);
        QCOMPARE(prompter.messages,
                 std::vector<std::string>{std::string(NotAnswering) + "\r\nBanks 2, 5 and 9 were not read."});
        // Every bank asked for in order (a silent one on both tries); after each silent one
        // the link asks the controller's status (0 here), whose reply the silent bank's tries
        // cannot take, to be back in step before the next bank.
        std::vector<int> asked;
        for (const SimFrame& fr : link.sim.Frames()) {
            const std::vector<int> header = HeaderReads({fr});
            if (fr.body == "?") asked.push_back(0);
            else if (!header.empty()) asked.push_back(header[0]);
        }
        asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
        QCOMPARE(asked, (std::vector<int>{1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14, 15, 16}));
        QVERIFY(!f->Busy);
        f->Timer1Timer();
        const struct {
            int bank;
            const char *name, *size;
            int picture;
            QColor colour;
        } rows[] = {
            {1, "One", "0.15 %", StoredImage, QColor(0x00, 0x00, 0x80)},
            {2, "Not read", "?", -1, QColor(0x80, 0x80, 0x80)},
            {3, "-", "-", -1, QColor(0x00, 0x00, 0x80)},
            {5, "Not read", "?", -1, QColor(0x80, 0x80, 0x80)},
            {9, "Not read", "?", -1, QColor(0x80, 0x80, 0x80)},
            {10, "Wide", "0.15 %", -1, QColor(0x80, 0x80, 0x80)},
            {12, "Twelve", "1.00 %", StoredImage, QColor(0x00, 0x00, 0x80)},
            {16, "-", "-", -1, QColor(0x00, 0x00, 0x80)},
        };
        for (const auto& r : rows) {
            const QString which = QString("bank %1").arg(r.bank);
            QVERIFY2(CellText(m.SGProgRead, r.bank, 0) == QString::number(r.bank), qPrintable(which));
            QVERIFY2(CellText(m.SGProgRead, r.bank, 2) == r.name, qPrintable(which));
            QVERIFY2(CellText(m.SGProgRead, r.bank, 3) == r.size, qPrintable(which));
            QVERIFY2(PictureOf(m.SGProgRead, r.bank, 1) == r.picture, qPrintable(which));
            QVERIFY2(m.SGProgRead->item(r.bank, 2)->foreground().color() == r.colour, qPrintable(which));
        }
        QCOMPARE(CellText(m.SGProgRead, 2, 4), QString("?"));
        QCOMPARE(m.SGProgRead->item(2, 1)->toolTip(), QString());
        QCOMPARE(m.SGProgRead->item(2, 2)->toolTip(), QString());
        QCOMPARE(m.SGProgRead->item(1, 2)->toolTip(), QString("One.prg"));
        if (transport == int(TUiTransport::Tcp)) {
            QTest::qWait(20);
            const QImage shot = SaveArtifact(m.SGProgRead, "memory_partly_read");
            QCOMPARE(shot.size(), m.SGProgRead->size());
        }
        link.sim.ClearRecords();
        QTest::mouseClick(m.SGProgRead->viewport(), Qt::LeftButton, {},
                          m.SGProgRead->visualItemRect(m.SGProgRead->item(2, 1)).center());
        link.sim.WaitIdle(200);
        QVERIFY(link.sim.TextLines().empty());

        // Banks 3 to 7 silent: the read gives up, banks 8 to 16 are not asked.
        prompter.messages.clear();
        banks.SetSilentBanks({3, 4, 5, 6, 7});
        link.sim.ClearRecords();
        QTest::mouseClick(m.GBLeggi, Qt::LeftButton);
        asked = HeaderReads(link.sim.Frames());
        QCOMPARE(asked.back(), 7);
        QCOMPARE(prompter.messages,
                 std::vector<std::string>{std::string(NotAnswering) +
                                          "\r\nBanks 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 and 16 were not read."});
        QCOMPARE(CellText(m.SGProgRead, 2, 2), QString("Two"));
        QCOMPARE(CellText(m.SGProgRead, 12, 2), QString("Not read"));

        prompter.messages.clear();
        banks.SetSilentBanks({});
        QTest::mouseClick(m.GBLeggi, Qt::LeftButton);
        QVERIFY(prompter.messages.empty());
        f->Timer1Timer();
        QCOMPARE(CellText(m.SGProgRead, 5, 2), QString("-"));
        QCOMPARE(CellText(m.SGProgRead, 12, 2), QString("Twelve"));
        QCOMPARE(PictureOf(m.SGProgRead, 2, 1), StoredImage);
        QCOMPARE(m.SGProgRead->item(2, 2)->toolTip(), QString("Two.prg"));
    }

    // After idle ticks, the bank list's looks follow what changed: a program the controller
    // now holds (read again with "Read"), the one started by a click, and the modality the
    // operator ends on "Line conf.".
    void idleTicksThenTheListsLooksFollow_data() { AddTransports(); }
    void idleTicksThenTheListsLooksFollow() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        banks.Put(1, StoredBank(1, "One.prg", 1, 1, 100));
        QVERIFY(ClickTab(*f, f->TSMemoria));
        for (int i = 0; i < 5; ++i) f->Timer1Timer();  // the list read once, then idle
        TPgMemory& m = M(f);
        QCOMPARE(PictureOf(m.SGProgRead, 1, 1), StoredImage);
        QCOMPARE(CellText(m.SGProgRead, 4, 2), QString("-"));
        QCOMPARE(PictureOf(m.SGProgRead, 4, 1), -1);

        banks.Put(4, StoredBank(4, "Four.prg", 1, 1, 100));
        QTest::mouseClick(m.GBLeggi, Qt::LeftButton);
        QVERIFY(prompter.messages.empty());
        f->Timer1Timer();
        QCOMPARE(CellText(m.SGProgRead, 4, 2), QString("Four"));
        QCOMPARE(PictureOf(m.SGProgRead, 4, 1), StoredImage);
        QCOMPARE(m.SGProgRead->item(4, 2)->foreground().color(), QColor(0x00, 0x00, 0x80));
        QCOMPARE(m.SGProgRead->item(4, 2)->toolTip(), QString("Four.prg"));
        QCOMPARE(m.SGProgRead->item(4, 1)->toolTip(), QString("Click to run/stop program"));

        link.sim.ClearRecords();
        QVERIFY(ClickGridCell(m.SGProgRead, 4, 1));
        QTRY_VERIFY(!f->Busy);
        link.sim.WaitFrames(1, 2000);
        QCOMPARE(link.sim.TextLines(), std::vector<std::string>{"\x02" "13" "\xA7PRG4   " "\x0A"});
        f->Timer1Timer();
        QCOMPARE(PictureOf(m.SGProgRead, 4, 1), RunningImage);
        QCOMPARE(m.SGProgRead->item(4, 2)->foreground().color(), QColor(0x00, 0x80, 0x00));
        QVERIFY(m.SGProgRead->item(4, 2)->font().underline());
        QVERIFY(!m.SGProgRead->item(1, 2)->font().underline());

        // A click on the wall's preview ends the modality: the list is of another wall now.
        QVERIFY(ClickTab(*f, f->TSConf));
        TLedMatrix* v = f->PgConf->PreviewTable[0][0];
        QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, v->rect().center());
        QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, v->rect().center());
        QVERIFY(!f->Online);
        QVERIFY(ClickTab(*f, f->TSMemoria));
        f->Timer1Timer();
        QCOMPARE(m.SGProgRead->item(1, 1)->toolTip(), QString("Read configuration to set Online modality"));
        f->Timer1Timer();  // the rows are recoloured before this tick drops their wall
        QCOMPARE(m.SGProgRead->item(1, 2)->foreground().color(), QColor(0x80, 0x80, 0x80));
        QCOMPARE(PictureOf(m.SGProgRead, 1, 1), -1);
    }

    // A controller that stops answering during an upload: the link's error, then the list
    // that cannot be read; the progress bar hidden and nothing left busy. A dead link
    // leaves the list as it was.
    void silentController_data() { AddTransports(); }
    void silentController() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        WriteProgramFolderFile(*f, "Pg.txt", "\xA7L0_0_0=HELLO\r\n");
        WriteProgramFolderFile(*f, "Show.prg", "Pg.txt/C5\r\n");
        banks.Put(4, StoredBank(4, "Kept.prg", 1, 1, 100));
        QVERIFY(ClickTab(*f, f->TSMemoria));
        f->Timer1Timer();
        TPgMemory& m = M(f);
        QCOMPARE(CellText(m.SGProgRead, 4, 2), QString("Kept"));

        link.sim.SetSilent(true);
        Tick(m.SGProg, 1, "2");
        QTest::mouseClick(m.GBInviaPrg, Qt::LeftButton);
        QCOMPARE(prompter.messages,
                 (std::vector<std::string>{"The program Show.prg was not stored in bank 2: the bank did not open (error 43).",
                                           NotAnswering}));
        QVERIFY(!f->Busy);
        QVERIFY(!f->ProgressBar1->isVisible());
        QCOMPARE(m.GLSendProgram->text(), QString());
        QCOMPARE(CellText(m.SGProgRead, 4, 2), QString("Kept"));
        QVERIFY(m.BankFitsWall[3]);

        prompter.messages.clear();
        ChooseFromBankMenu(m, 1, f->LeggiListaProg);
        QTRY_VERIFY(!f->Busy);
        QCOMPARE(prompter.messages, std::vector<std::string>{NotAnswering});
        QCOMPARE(CellText(m.SGProgRead, 4, 2), QString("Kept"));
        QCOMPARE(CellText(m.SGProgRead, 4, 3), QString("0.15 %"));

        // Erasing on a silent controller says why; the list stays as the controller showed it.
        prompter.messages.clear();
        ChooseFromBankMenu(m, 4, f->CancProg);
        QTRY_VERIFY(!f->Busy);
        QCOMPARE(prompter.messages.size(), size_t(2));
        QCOMPARE(prompter.messages[0], std::string("Error during cancellation\r\nBank 4: the bank did not open (error 43)"));
        QCOMPARE(CellText(m.SGProgRead, 4, 2), QString("Kept"));
        QVERIFY(!f->Busy);
    }

    // Bank cells: typed numbers kept to 1..16, the header box ticks every row, ticked
    // rows keep apart, rows past 16 start at a free bank, and a program with no bank
    // of its own is refused: bank 17 (the names file) is never written.
    void bankNumbersOfTheSendGrid() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1, false);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        banks.Put(17, StoredBank(17, "names.prg", 1, 1, 32));
        WriteProgramFolderFile(*f, "Pg.txt", "\xA7L0_0_0=X\r\n");
        for (int i = 1; i <= 17; ++i) WriteProgramFolderFile(*f, QString("P%1.prg").arg(i, 2, 10, QChar('0')).toStdString(), "Pg.txt\r\n");
        QVERIFY(ClickTab(*f, f->TSMemoria));
        f->Timer1Timer();
        TPgMemory& m = M(f);
        QCOMPARE(m.SGProg->rowCount(), 18);
        QCOMPARE(CellText(m.SGProg, 16, 1), QString("16"));
        QCOMPARE(CellText(m.SGProg, 17, 1), QString("1"));

        // Typed into the bank cell: kept to 1..16 as the keys are released; letters do not go in.
        TypeIntoCell(m.SGProg, 2, 1, "20");
        QCOMPARE(CellText(m.SGProg, 2, 1), QString("16"));
        TypeIntoCell(m.SGProg, 2, 1, "0");
        QCOMPARE(CellText(m.SGProg, 2, 1), QString("1"));
        TypeIntoCell(m.SGProg, 2, 1, "a2b");
        QCOMPARE(CellText(m.SGProg, 2, 1), QString("2"));
        // The name column takes no keys.
        QVERIFY(ClickGridCell(m.SGProg, 2, 0));
        QTest::keyClicks(m.SGProg, "x7");
        QCOMPARE(CellText(m.SGProg, 2, 0), QString("P02"));

        ClickCheckBox(m.SGProg, 0, 2);
        for (int r = 1; r <= 17; ++r) QVERIFY(m.SendTicked(r));
        ClickCheckBox(m.SGProg, 0, 2);
        for (int r = 1; r <= 17; ++r) QVERIFY(!m.SendTicked(r));

        // Rows 1 and 2 ticked on bank 5, row 2 selected: row 1 moves to the lowest free bank.
        Tick(m.SGProg, 1, "5");
        Tick(m.SGProg, 2, "5");
        QVERIFY(ClickGridCell(m.SGProg, 2, 1));
        f->Timer1Timer();
        QCOMPARE(CellText(m.SGProg, 1, 1), QString("1"));
        QCOMPARE(CellText(m.SGProg, 2, 1), QString("5"));
        QCOMPARE(m.SGProg->item(2, 1)->toolTip(), QString("Check programs to send"));
        QCOMPARE(m.SGProg->item(2, 0)->toolTip(), QString("P02"));

        // Rows 1 (bank 1), 2 (bank 5) and 17 with its bank cell rubbed out: row 17 would
        // go to bank 17. It is refused; the other two are sent.
        f->Online = true;
        m.BankListRead = true;
        TypeIntoCell(m.SGProg, 17, 1, "");
        QCOMPARE(CellText(m.SGProg, 17, 1), QString());
        ClickCheckBox(m.SGProg, 17, 2);
        QVERIFY(ClickGridCell(m.SGProg, 17, 0));
        f->Timer1Timer();
        QVERIFY(m.GBInviaPrg->isEnabled());
        QTest::mouseClick(m.GBInviaPrg, Qt::LeftButton);
        QCOMPARE(prompter.messages,
                 std::vector<std::string>{"No free bank for P17.prg. Give it a bank from 1 to 16 that no other program uses."});
        QVERIFY(!banks.IsEmpty(1));
        QVERIFY(!banks.IsEmpty(5));
        const TBankSim::Bank names = banks.Get(17);
        QCOMPARE(std::string(reinterpret_cast<const char*>(names.header.data() + 128)), std::string("names.prg"));
        QCOMPARE(banks.Opens(), 2);
    }

    // A program made for another wall is grey, has no play picture and does not run on a
    // click; OFFLINE every stored program is grey until the next read.
    void programsOfAnotherWall() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        banks.Put(2, StoredBank(2, "Here.prg", 1, 1, 500));
        banks.Put(6, StoredBank(6, "Wide.prg", 2, 1, 500));
        QVERIFY(ClickTab(*f, f->TSMemoria));
        f->Timer1Timer();
        f->Timer1Timer();
        TPgMemory& m = M(f);
        QCOMPARE(CellText(m.SGProgRead, 2, 4), QString("14:00:00   05/05/12"));
        QCOMPARE(PictureOf(m.SGProgRead, 2, 1), StoredImage);
        QCOMPARE(PictureOf(m.SGProgRead, 6, 1), -1);
        QCOMPARE(m.SGProgRead->item(6, 2)->foreground().color(), QColor(0x80, 0x80, 0x80));
        QVERIFY(!m.SGProgRead->item(6, 2)->font().bold());
        QCOMPARE(m.SGProgRead->item(6, 1)->toolTip(),
                 QString("This program isn't compatible with graphic display configuration !"));
        link.sim.ClearRecords();
        QTest::mouseClick(m.SGProgRead->viewport(), Qt::LeftButton, {},
                          m.SGProgRead->visualItemRect(m.SGProgRead->item(6, 1)).center());
        link.sim.WaitIdle(200);
        QVERIFY(link.sim.TextLines().empty());

        f->Online = false;
        f->Timer1Timer();  // recolours, then forgets which programs fit
        f->Timer1Timer();
        QVERIFY(!m.BankListRead);
        QCOMPARE(PictureOf(m.SGProgRead, 2, 1), -1);
        QCOMPARE(m.SGProgRead->item(2, 1)->toolTip(), QString("Read configuration to set Online modality"));
        QVERIFY(!m.GBLeggi->isEnabled());
        // Back ONLINE the list is read again once.
        const int reads = banks.Reads();
        f->Online = true;
        f->Timer1Timer();
        QCOMPARE(banks.Reads(), reads + 16);
        QVERIFY(prompter.messages.empty());
    }

    // "Erase all programs" that fails part way, and a list that cannot be read after it:
    // every bank the controller confirmed erasing has its row cleared, the refused bank
    // keeps its program.
    void eraseAllProgramsClearsTheBanksErasedBeforeAFailure() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        for (int bank : {1, 4, 5, 9}) banks.Put(bank, StoredBank(bank, "P" + std::to_string(bank) + ".prg", 1, 1, 10));
        QVERIFY(ClickTab(*f, f->TSMemoria));
        f->Timer1Timer();
        f->Timer1Timer();
        TPgMemory& m = M(f);
        for (int bank : {1, 4, 5, 9}) QCOMPARE(CellText(m.SGProgRead, bank, 2), QString("P%1").arg(bank));
        QCOMPARE(PictureOf(m.SGProgRead, 1, 1), StoredImage);

        // Banks 1..4 acknowledged, bank 5 refused on both tries, the rest acknowledged;
        // then the controller sends no bank headers.
        banks.ScriptOpens({{"\x06"}, {"\x06"}, {"\x06"}, {"\x06"}, {"\x09"}, {"\x09"}});
        banks.SetSilentReads(true);
        ChooseFromBankMenu(m, 2, f->CancAllProg);
        QTRY_VERIFY(!m.PMProgRead->isVisible());
        QTRY_VERIFY(!f->Busy);
        QCOMPARE(prompter.messages.size(), size_t(2));
        QVERIFY2(prompter.messages[0].rfind("Error during cancellation\r\nBank 5: ", 0) == 0, prompter.messages[0].c_str());
        QVERIFY(prompter.messages[0].find("Bank 6") == std::string::npos);
        QCOMPARE(prompter.messages[1], std::string(NotAnswering));
        for (int bank : {1, 4, 9}) QVERIFY(banks.IsEmpty(bank));
        QVERIFY(!banks.IsEmpty(5));

        f->Timer1Timer();
        for (int bank : {1, 4, 9}) {
            QCOMPARE(CellText(m.SGProgRead, bank, 0), QString::number(bank));
            QCOMPARE(CellText(m.SGProgRead, bank, 2), QString());
            QCOMPARE(PictureOf(m.SGProgRead, bank, 1), -1);
            QVERIFY(!m.BankFitsWall[size_t(bank - 1)]);
        }
        QCOMPARE(CellText(m.SGProgRead, 5, 2), QString("P5"));
        QCOMPARE(PictureOf(m.SGProgRead, 5, 1), StoredImage);
    }

    // After "Erase all programs" fails part way the operator closes the message box with
    // its Ok button. When the list read that follows sends its first request the box is
    // gone, what its closing left to do in the window (the repaint of what it covered) is
    // done, and the window shows the cleared rows, each with its bank number.
    void errorBoxClosesBeforeTheListIsReadAgain() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        for (int bank : {1, 4, 5, 9}) banks.Put(bank, StoredBank(bank, "P" + std::to_string(bank) + ".prg", 1, 1, 10));
        QVERIFY(ClickTab(*f, f->TSMemoria));
        f->Timer1Timer();
        f->Timer1Timer();
        TPgMemory& m = M(f);
        QCOMPARE(CellText(m.SGProgRead, 4, 2), QString("P4"));

        TQtPrompter boxes;
        TPrompter* previous = SetPrompter(&boxes);
        struct TRestore {
            TPrompter* p;
            ~TRestore() { SetPrompter(p); }
        } restore{previous};
        banks.ScriptOpens({{"\x06"}, {"\x06"}, {"\x06"}, {"\x06"}, {"\x09"}, {"\x09"}});
        QString told;
        bool closed = false, marker = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || closed || !box->isVisible()) return;
            told = box->text();
            closed = true;
            // Stands for what the window system asks of the window when the box goes away.
            QTimer::singleShot(0, f, [&] { marker = true; });
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        answer.start(10);
        // At the list read's first request.
        int readsBefore = -1;
        bool seen = false, boxShown = true, markerDone = false;
        QStringList names, numbers;
        QImage shownGrid, drawnGrid;
        clock.onSleep = [&](int64_t) {
            link.sim.WaitIdle(5000);
            if (seen || !closed || banks.Reads() == readsBefore) return;
            seen = true;
            boxShown = false;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox*>(w) && w->isVisible()) boxShown = true;
            markerDone = marker;
            // What the window shows there (its flushed picture) against the grid drawn now.
            const QRect visible = m.SGProgRead->visibleRegion().boundingRect();
            const QRect area = visible.translated(m.SGProgRead->mapTo(f, QPoint(0, 0)));
            shownGrid = f->screen()->grabWindow(f->winId()).copy(area).toImage().convertToFormat(QImage::Format_RGB32);
            drawnGrid = m.SGProgRead->grab(visible).toImage().convertToFormat(QImage::Format_RGB32);
            for (int bank : {1, 4, 9}) {
                names << CellText(m.SGProgRead, bank, 2);
                numbers << CellText(m.SGProgRead, bank, 0);
            }
        };
        readsBefore = banks.Reads();
        ChooseFromBankMenu(m, 2, f->CancAllProg);
        QTRY_VERIFY(!f->Busy);
        answer.stop();
        QVERIFY2(told.startsWith("Error during cancellation\nBank 5: "), qPrintable(told));
        QVERIFY(seen);
        QVERIFY(!boxShown);
        QVERIFY(markerDone);
        QCOMPARE(names, QStringList({"", "", ""}));
        QCOMPARE(numbers, QStringList({"1", "4", "9"}));
        shownGrid.save(ArtifactsFolder() + "/memory_grid_at_reread.png", "PNG");
        QVERIFY(!shownGrid.isNull());
        QVERIFY(shownGrid == drawnGrid);
    }

    // "Erase all banks" (the service page's button) gives up after the second bank the
    // controller refuses, shows "Error!" with the reason as its hint and clears the test
    // flag; so does a link that does not open.
    void eraseAllBanksGivesUpAfterTwoRefusals() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1, true, true);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TPgService& s = *f->PgService;
        QVERIFY(ClickTab(*f, f->TSVesk));
        f->Timer1Timer();
        QVERIFY(s.GBEraseAll->isVisible());
        {
            TUiSim link{TUiTransport::Tcp};
            TBankSim banks(link.sim);
            TUiFakeClock clock(&link.sim);
            banks.ScriptOpens({{"\x09"}, {"\x09"}, {"\x09"}, {"\x09"}, {"\x09"}, {"\x09"}});
            s.TestSequenceOk = true;
            QTest::mouseClick(s.GBEraseAll, Qt::LeftButton);
            QCOMPARE(banks.Opens(), 4);  // two banks, both tries each
            QCOMPARE(s.GLCanc->text(), QString("Error!"));
            QVERIFY(s.GLCanc->toolTip().contains("43"));
            QVERIFY(!s.TestSequenceOk);
            QVERIFY(prompter.messages.empty());
            QVERIFY(!f->Busy);
        }
        qputenv("PANELWRIGHT_PORTS", "COM9=/nonexistent/tty-for-test");
        SA->LanFlag = 0;
        SA->ComPort = 9;
        f->CopyLinkToGlmod();
        s.TestSequenceOk = true;
        QTest::mouseClick(s.GBEraseAll, Qt::LeftButton);
        qunsetenv("PANELWRIGHT_PORTS");
        QCOMPARE(s.GLCanc->text(), QString("Error!"));
        QVERIFY(!s.TestSequenceOk);
        QCOMPARE(prompter.messages, std::vector<std::string>{"Check serial port"});
    }

    // With the clock read continuously the links stay open after every operation. Driven
    // by clicks after a tick, so the controls follow ONLINE whatever ticks ran while the
    // window came up (one OFFLINE tick used to leave "Run" disabled).
    void continuousClockReadingKeepsTheLinkOpen() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport::Pty};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        banks.Put(1, StoredBank(1, "P.prg", 1, 1, 10));
        TPgMemory& m = M(f);
        QVERIFY(ClickTab(*f, f->TSMemoria));
        f->Timer1Timer();  // reads the list once, and closes the link after it
        f->Timer1Timer();
        QVERIFY(!GLMOD->LineOpen());
        QCOMPARE(PictureOf(m.SGProgRead, 1, 1), StoredImage);
        f->ContinuousClockReading = true;
        link.sim.ClearRecords();
        QTest::mouseClick(m.SGProgRead->viewport(), Qt::LeftButton, {},
                          m.SGProgRead->visualItemRect(m.SGProgRead->item(1, 1)).center());
        link.sim.WaitFrames(1, 2000);
        // STX, line 1, brightness 3, the text in 8 places, LF.
        QCOMPARE(link.sim.TextLines(), std::vector<std::string>{"\x02" "13" "\xA7PRG1   " "\x0A"});
        QVERIFY(SA->LineOpen());
        QTest::mouseClick(m.GBLeggi, Qt::LeftButton);
        QVERIFY(GLMOD->LineOpen());
        f->ContinuousClockReading = false;
        QVERIFY(ClickGridCell(m.SGProgRead, 1, 2));
        QCOMPARE(m.SGProgRead->currentRow(), 1);
        QTest::mouseClick(m.GBCancProg, Qt::LeftButton);
        QVERIFY(banks.IsEmpty(1));
        QVERIFY(!GLMOD->LineOpen());
        QVERIFY(prompter.messages.empty());
    }
};

QTEST_MAIN(TestMemory)
#include "tst_memory.moc"
