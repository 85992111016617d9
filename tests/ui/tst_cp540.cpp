// The "CP540 conf." page: choosing the CP540 display on the preview, and the names file
// loaded into bank 17, read back and saved as a sheet, against the simulator over TCP
// and a pseudo-terminal.
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QCheckBox>

#include <algorithm>
#include <ctime>
#include <sys/stat.h>
#include <utime.h>

#include "Cp540.h"
#include "Files.h"
#include "LedMatrix.h"
#include "NamesTable.h"
#include "UiTestSupport.h"
#include "WidgetState.h"
#include "Unitfile.h"
#include "Unitglmod.h"
#include "XlsTools.h"
#include "sim_banks.h"

namespace {

const QColor Blue = ColorFromWin(0xFF0000);
const QColor Black = ColorFromWin(0x000000);

// The wall size set straight on the spinners (the tick allows up to 15 displays).
void SetWall(TForm1* f, int across, int down) {
    const QSignalBlocker a(f->PgConf->CSHor), d(f->PgConf->CSVert);
    f->PgConf->CSHor->setValue(across);
    f->PgConf->CSVert->setValue(down);
}

TLedMatrix* Cell(TForm1* f, int x, int y, int line) { return f->PgCp540->CellTable[x][y][line]; }

// The table as text: module rows, modules left to right, four digits each.
QString Table(TForm1* f) {
    QString out;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (x) out += ' ';
            for (int l = 0; l < 4; ++l) out += QChar('0' + f->Cp540DisplayTable[x][y][l]);
        }
        out += '\n';
    }
    return out;
}

// A sheet of competitors written by xlwt: number in A, name in B, last name in C, with
// its file date set to 5 March 2012 14:07:08 (the bank header keeps it).
std::string OperatorSheet(const QString& folder, const std::vector<std::string>& rows) {
    const std::string path = S(folder) + "/riders.xls";
    std::string out;
    std::vector<std::string> args{path};
    args.insert(args.end(), rows.begin(), rows.end());
    if (!RunPython(S(folder) + "/w.py", XlwtWriteScript, args, out)) return "";
    std::tm t{};
    t.tm_year = 112;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 8;
    t.tm_isdst = -1;
    const utimbuf times{std::mktime(&t), std::mktime(&t)};
    ::utime(path.c_str(), &times);
    return path;
}

std::string Row(int number, const std::string& name, const std::string& last) {
    return "#" + std::to_string(number) + "|" + HexOf(name) + "|" + HexOf(last);
}

// Answers the names dialog with a sheet and "Load".
void LoadWithDialog(TModalScript& modal, const std::string& sheet) {
    modal.drive = [sheet](QDialog* d) {
        auto* dialog = static_cast<TFrmFile*>(d);
        dialog->EdtXls->setText(Q(sheet));
        dialog->EdtXlsDialogExit();
        dialog->GBLoad->click();
    };
}

std::string Bytes(const TMemoryStream& s) { return std::string(s.Bytes().begin(), s.Bytes().end()); }

}  // namespace

class TestCp540 : public QObject {
    Q_OBJECT
private:
private slots:
    // After idle ticks (which draw nothing), the preview follows the operator: a wider wall
    // chosen on "Line conf." shows its column of cells, a click chooses the CP540 display.
    void idleTicksThenThePreviewFollows() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        f->Timer1->stop();
        QVERIFY(SetWallSize(*f, 1, 2));
        QVERIFY(ClickTab(*f, f->TSCP540));
        for (int i = 0; i < 5; ++i) f->Timer1Timer();
        QVERIFY(!Shown(Cell(f, 1, 0, 0)));
        const QPoint first = Cell(f, 0, 0, 0)->MatrixPos();

        QVERIFY(ClickTab(*f, f->TSConf));
        QVERIFY(ClickSpinArrows(f->PgConf->CSHor, 1));
        QCOMPARE(f->Across(), 2);
        QVERIFY(ClickTab(*f, f->TSCP540));
        f->Timer1Timer();
        QVERIFY(Shown(Cell(f, 1, 0, 0)) && Shown(Cell(f, 1, 1, 3)));
        QCOMPARE(Cell(f, 1, 1, 0)->Line(0), std::string("5"));
        QVERIFY(Cell(f, 0, 0, 0)->MatrixPos() != first);  // the wider preview is centred again

        for (int i = 0; i < 5; ++i) f->Timer1Timer();
        QTest::mouseClick(Cell(f, 1, 1, 2), Qt::LeftButton);
        f->Timer1Timer();
        for (int l = 0; l < 4; ++l) QCOMPARE(Cell(f, 1, 1, l)->UnlitColour(), Blue);
        QCOMPARE(Cell(f, 0, 0, 0)->UnlitColour(), Black);
    }

    // Off its page the tick keeps the table and its text rows up to date for the other pages,
    // after idle ticks too: a table that comes in (as a read configuration brings it) gives
    // its rows at the next tick, and a narrower wall drops what falls outside.
    void offThePageTheTableFollows() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        f->Timer1->stop();
        QVERIFY(SetWallSize(*f, 2, 1));
        QVERIFY(ClickTab(*f, f->TSConf));
        for (int i = 0; i < 5; ++i) f->Timer1Timer();
        QVERIFY(!f->Cp540RowFlags[0][0]);
        const int block[4] = {1, 2, 2, 2};
        std::copy(block, block + 4, f->Cp540DisplayTable[1][0]);
        f->Timer1Timer();
        QVERIFY(f->Cp540RowFlags[0][0] && f->Cp540RowFlags[0][1] && !f->Cp540RowFlags[1][0]);
        for (int i = 0; i < 5; ++i) f->Timer1Timer();
        QVERIFY(ClickSpinArrows(f->PgConf->CSHor, -1));
        QCOMPARE(f->Across(), 1);
        f->Timer1Timer();
        QCOMPARE(f->Cp540DisplayTable[1][0][0], 0);
        QVERIFY(!f->Cp540RowFlags[0][0] && !f->Cp540RowFlags[0][1]);
    }

    // Clicks on the preview on walls of 1 x 1, 2 x 2 and 3 x 5, and what the preview shows.
    void previewChoosesTheCp540Display() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        f->PC->setCurrentWidget(f->TSCP540);
        TPgCp540& p = *f->PgCp540;

        SetWall(f, 1, 1);
        f->Timer1Timer();
        QCOMPARE(p.CBH->count(), 1);  // no room for a 2 x 2 block
        QVERIFY(Shown(Cell(f, 0, 0, 3)));
        QVERIFY(!Shown(Cell(f, 1, 0, 0)));
        QCOMPARE(p.GLCP540->text().left(36), QString("! No display selected for CP540 prop"));
        QTest::mouseClick(Cell(f, 0, 0, 2), Qt::LeftButton);
        QCOMPARE(Table(f), QString("1222 0000 0000\n0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n"));
        for (int l = 0; l < 4; ++l) QCOMPARE(Cell(f, 0, 0, l)->UnlitColour(), Blue);
        f->Timer1Timer();
        QCOMPARE(p.GLCP540->text(), QString());
        QVERIFY(f->Cp540RowFlags[0][0] && f->Cp540RowFlags[0][1] && !f->Cp540RowFlags[1][0]);
        // Any line of the chosen module takes it away.
        QTest::mouseClick(Cell(f, 0, 0, 1), Qt::LeftButton);
        QVERIFY(!AnyCp540Module(f->Cp540DisplayTable, 3, 5));
        QCOMPARE(Cell(f, 0, 0, 0)->UnlitColour(), Black);

        SetWall(f, 2, 2);
        f->Timer1Timer();
        QCOMPARE(p.CBH->count(), 2);
        // Two modules across: the modules are numbered 1, 2 and 4, 5.
        QCOMPARE(Cell(f, 1, 0, 0)->Line(0), std::string("2"));
        QCOMPARE(Cell(f, 0, 1, 0)->Line(0), std::string("4"));
        QCOMPARE(Cell(f, 1, 1, 0)->Line(0), std::string("5"));
        QCOMPARE(Cell(f, 1, 1, 0)->LitColour(), ColorFromWin(0x0000FF));
        // Height 2 from the right column chooses nothing; from (0, 0) the whole wall.
        p.CBH->setCurrentIndex(1);
        f->CBHClick();
        QCOMPARE(f->Cp540Height, 2);
        QTest::mouseClick(Cell(f, 1, 0, 0), Qt::LeftButton);
        QVERIFY(!AnyCp540Module(f->Cp540DisplayTable, 3, 5));
        QTest::mouseClick(Cell(f, 0, 0, 3), Qt::LeftButton);
        QCOMPARE(Table(f), QString("1222 2222 0000\n2222 2222 0000\n0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n"));
        QCOMPARE(Cell(f, 1, 1, 3)->UnlitColour(), Blue);
        // A smaller wall drops the block's modules that fall outside; one display across
        // offers height 1 only.
        SetWall(f, 1, 2);
        f->Timer1Timer();
        QCOMPARE(Table(f), QString("1222 0000 0000\n2222 0000 0000\n0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n"));
        QCOMPARE(p.CBH->count(), 1);
        QCOMPARE(p.CBH->currentIndex(), 0);

        // 3 x 5: the block on the last row has no room; inside it does.
        SetWall(f, 3, 5);
        f->Timer1Timer();
        p.CBH->setCurrentIndex(1);
        f->CBHClick();
        QVERIFY(!AnyCp540Module(f->Cp540DisplayTable, 3, 5));
        QTest::mouseClick(Cell(f, 1, 4, 0), Qt::LeftButton);
        QVERIFY(!AnyCp540Module(f->Cp540DisplayTable, 3, 5));
        QTest::mouseClick(Cell(f, 1, 3, 2), Qt::LeftButton);
        QCOMPARE(Table(f), QString("0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n0000 1222 2222\n0000 2222 2222\n"));
        QCOMPARE(Cell(f, 2, 4, 0)->Line(0), std::string("15"));
        f->Timer1Timer();
        QVERIFY(f->Cp540RowFlags[3][0] && f->Cp540RowFlags[4][1] && !f->Cp540RowFlags[2][0]);
        // Every cell inside the page, modules 5 dots apart, cells of a module 1 dot apart.
        const QRect area = p.PCrono->rect();
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 5; ++y)
                for (int l = 0; l < 4; ++l) QVERIFY(area.contains(Cell(f, x, y, l)->geometry()));
        const int w = Cell(f, 0, 0, 0)->MatrixSize().width();
        QCOMPARE(Cell(f, 0, 0, 1)->MatrixPos().x(), Cell(f, 0, 0, 0)->MatrixPos().x() + w + 1);
        QCOMPARE(Cell(f, 1, 0, 0)->MatrixPos().x(), Cell(f, 0, 0, 0)->MatrixPos().x() + 2 * w + 1 + 5);
        QVERIFY(!p.CBMisura->geometry().intersects(Cell(f, 0, 0, 0)->geometry()));

        // The unit follows the window's value; a choice stores it.
        f->Cp540Unit = 7;
        f->Timer1Timer();
        QCOMPARE(f->Cp540Unit, 0);
        QCOMPARE(p.CBMisura->currentIndex(), 0);
        p.CBMisura->setCurrentIndex(3);
        f->CBMisuraChange();
        QCOMPARE(f->Cp540Unit, 3);
        QCOMPARE(f->Cp540Height, 2);

        FlushLayouts();  // the status bar takes its new texts' sizes
        const QImage shot = SaveArtifact(f, "cp540_page");
        QCOMPARE(shot.size(), QSize(1024, 734));
        // The chosen block's dots are blue; a module outside it shows only its red number.
        const QPoint blue = Cell(f, 1, 3, 1)->mapTo(f, QPoint(4, 4));
        const QColor dot = shot.pixelColor(blue);
        QVERIFY2(dot.blue() > 200 && dot.red() < 60, qPrintable(dot.name()));
    }

    // Names loaded into bank 17 come back byte-equal with the bank header's name and date,
    // and "Save" writes a sheet that reads back to the same table.
    void namesFileLoadsReadsAndSaves_data() { AddTransports(); }
    void namesFileLoadsReadsAndSaves() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        f->PC->setCurrentWidget(f->TSCP540);
        TUiSim link{TUiTransport(transport)};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TModalScript modal;
        const std::string sheet = OperatorSheet(app.dir.path(), {HexOf("Nr") + "|" + HexOf("Name") + "|" + HexOf("Surname"),
                                                                 Row(7, "ABCD", "EFGHIJK"), Row(3, "Jos\xE9", "M\xFC" "ller")});
        QVERIFY(!sheet.empty());
        LoadWithDialog(modal, sheet);
        f->GBInviaFileClick();
        QCOMPARE(modal.shown, 1);
        QCOMPARE(prompter.messages, std::vector<std::string>{});
        QVERIFY(FrmFile->LoadToPanel);

        std::string want(112, ' ');
        want.replace(32, 16, std::string("  Jos\xE9 M\xFCller   ", 16));
        want.replace(96, 16, "  ABCD EFGHIJK  ");
        const TBankSim::Bank stored = banks.Get(17);
        QCOMPARE(std::string(stored.data.begin(), stored.data.end()), want);
        QCOMPARE(Bytes(f->PgCp540->NamesTableRead), want);
        QCOMPARE(f->PgCp540->GLRead->text(), QString("riders.prg"));
        QCOMPARE(f->PgCp540->GLInfo1->text(), QString("0.17%    -    14:07:08   05/03/12"));
        QVERIFY(!f->ProgressBar1->isVisible());
        QVERIFY(!f->Busy);

        // "Read names file" alone reads the same.
        f->PgCp540->GLRead->clear();
        f->PgCp540->NamesTableRead.Clear();
        f->GBLeggiFileClick();
        QCOMPARE(Bytes(f->PgCp540->NamesTableRead), want);
        QCOMPARE(f->PgCp540->GLRead->text(), QString("riders.prg"));
        f->Timer1Timer();
        QVERIFY(f->PgCp540->GBSalvaFile->isEnabled());

        // "Save": number in A, text in B from the second row; the defaults read it back.
        const std::string saved = S(app.Path("back"));
        prompter.saveAnswers = {saved};
        f->GBSalvaFileClick();
        QCOMPARE(f->PgCp540->LastNamesXlsPath, saved + ".xls");
        XlsSheet back;
        std::string error;
        QVERIFY2(ReadXlsSheet(saved + ".xls", back, &error), error.c_str());
        QCOMPARE(back.At(1, 0).text, std::string("3"));
        QCOMPARE(back.At(1, 1).text, std::string("Jos\xE9 M\xFCller"));
        QCOMPARE(BuildNamesTable(BuildNamesPreview(back, TNamesOptions{}).rows), want);
        QCOMPARE(prompter.messages, std::vector<std::string>{});
    }

    // While the names dialog is open nothing runs: the window shows no progress bar and no
    // percentage in its caption; the load that follows does.
    void namesDialogShowsNoProgress() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        f->Timer1->stop();
        TUiSim link{TUiTransport::Tcp};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TModalScript modal;
        QTabBar* bar = f->PC->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(f->PC->indexOf(f->TSCP540)).center());
        QCOMPARE(f->PC->currentWidget(), f->TSCP540);
        f->Timer1Timer();
        const QString caption = f->windowTitle();
        QVERIFY(!caption.endsWith('%'));
        const std::string sheet = OperatorSheet(app.dir.path(), {Row(7, "ABCD", "EFGHIJK")});
        QVERIFY(!sheet.empty());
        bool progressWhileOpen = false, shot = false;
        QString captionWhileOpen;
        modal.drive = [&](QDialog* d) {
            auto* dialog = qobject_cast<TFrmFile*>(d);
            QVERIFY(dialog);
            f->Timer1Timer();
            progressWhileOpen = f->ProgressBar1->isVisibleTo(f->BarraStato);
            captionWhileOpen = f->windowTitle();
            shot = !SaveArtifact(f, "cp540_names_dialog_open").isNull();
            QTest::mouseClick(dialog->GBAnnulla, Qt::LeftButton);
        };
        QTest::mouseClick(f->PgCp540->GBInviaFile, Qt::LeftButton);
        QCOMPARE(modal.shown, 1);
        QVERIFY(shot);
        QVERIFY(!progressWhileOpen);
        QCOMPARE(captionWhileOpen, caption);
        QCOMPARE(link.sim.FrameCount(), size_t(0));

        // "Load": the bar shows while the names go to the controller.
        bool progressWhileSending = false;
        clock.onPump = [&] { progressWhileSending = progressWhileSending || f->ProgressBar1->isVisibleTo(f->BarraStato); };
        LoadWithDialog(modal, sheet);
        QTest::mouseClick(f->PgCp540->GBInviaFile, Qt::LeftButton);
        QVERIFY(prompter.messages.empty());
        QCOMPARE(banks.Opens(), 1);
        QVERIFY(progressWhileSending);
        QVERIFY(!f->ProgressBar1->isVisibleTo(f->BarraStato));
        f->Timer1Timer();
        QCOMPARE(f->windowTitle(), caption);
    }

    // An empty bank: no message, both labels empty; a silent controller: "Communication error".
    void silentControllerAndEmptyBank_data() { AddTransports(); }
    void silentControllerAndEmptyBank() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        f->PgCp540->GLRead->setText("old.prg");
        f->PgCp540->GLInfo1->setText("old");
        f->GBLeggiFileClick();
        QCOMPARE(prompter.messages, std::vector<std::string>{});
        QCOMPARE(f->PgCp540->GLRead->text(), QString());
        QCOMPARE(f->PgCp540->GLInfo1->text(), QString());
        QCOMPARE(f->PgCp540->NamesTableRead.Size(), size_t(0));

        link.sim.SetSilent(true);
        f->PgCp540->GLRead->setText("old.prg");
        f->GBLeggiFileClick();
        QCOMPARE(prompter.messages, std::vector<std::string>{"Communication error"});
        QCOMPARE(f->PgCp540->GLRead->text(), QString());
        QCOMPARE(f->PgCp540->GLInfo1->text(), QString());
        QVERIFY(!f->Busy);
    }

    // What "Load" refuses: a sheet with no usable row, names Windows-1252 cannot hold,
    // a cancelled dialog; an upload the controller refuses.
    void loadRefusals() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TModalScript modal;

        f->GBInviaFileClick();  // cancelled: nothing happens
        QCOMPARE(link.sim.FrameCount(), size_t(0));
        QVERIFY(prompter.messages.empty());

        LoadWithDialog(modal, OperatorSheet(app.dir.path(), {HexOf("no numbers") + "|" + HexOf("x")}));
        f->GBInviaFileClick();
        QCOMPARE(prompter.messages, std::vector<std::string>{"Error loading file"});
        QCOMPARE(banks.Opens(), 0);

        prompter.messages.clear();
        LoadWithDialog(modal, OperatorSheet(app.dir.path(), {Row(1, "Anna", ""), "#2|u" + HexOf("\xC5\x81ukasz")}));
        f->GBInviaFileClick();
        // The dialog says it when it shows the sheet (at show: the edit already names the
        // file; and when chosen), and "Load" refuses to send.
        QCOMPARE(prompter.messages.size(), size_t(3));
        for (const std::string& m : prompter.messages) QCOMPARE(m, RefusedNamesText({2}));
        QCOMPARE(banks.Opens(), 0);

        prompter.messages.clear();
        LoadWithDialog(modal, OperatorSheet(app.dir.path(), {Row(1, "Anna", "")}));
        banks.ScriptOpens({{"\x09", 0}, {"\x09", 0}});
        f->GBInviaFileClick();
        QCOMPARE(prompter.messages, std::vector<std::string>{"Communication error"});
        QVERIFY(banks.IsEmpty(17));
        QVERIFY(!f->Busy);
    }

    // The dialog: the preview follows the options, "Cancel" puts the settings back,
    // "Load" wants a sheet; the settings reach the settings file.
    void namesDialog() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        TScriptedPrompter prompter;
        TFrmFile& d = *FrmFile;
        QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        const std::string sheet = OperatorSheet(app.dir.path(), {HexOf("Nr") + "|" + HexOf("Name") + "|" + HexOf("Surname"),
                                                                 Row(12, "ABCD", "EFGHIJK"), Row(3, "Jos\xE9", "M\xFC" "ller"),
                                                                 Row(5, "ABCDEFGHIJKLMNOPQRST", "")});
        prompter.openAnswers = {sheet};
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.EdtXlsButton->click();
        QCOMPARE(d.EdtXls->text(), Q(sheet));
        QCOMPARE(d.SGFile->rowCount(), 3);
        QCOMPARE(d.SGFile->item(0, 0)->text(), QString("12"));
        QCOMPARE(d.SGFile->item(0, 1)->text(), QString("  ABCD EFGHIJK"));
        QCOMPARE(d.SGFile->item(1, 1)->text(), QString::fromUtf8("  José Müller"));
        QCOMPARE(d.SGFile->item(2, 1)->text(), QString("ABCDEFGHIJKLMNOP"));
        d.Timer1Timer();
        QVERIFY(!d.CSFrom->isEnabled());
        const QImage shot = SaveArtifact(&d, "names_dialog");
        QVERIFY(!shot.isNull());

        // Enter saves the settings and keeps the dialog open; a later change is undone by Esc.
        QTest::keyClick(d.SGFile, Qt::Key_Return);
        QVERIFY(d.isVisible());
        d.CBAll->setCurrentIndex(0);
        emit d.CBAll->activated(0);
        QCOMPARE(d.SGFile->item(0, 1)->text(), QString("ABCD EFGHIJK    "));
        d.CBNumero->setCurrentIndex(0);  // "-": rows From..To numbered in order
        emit d.CBNumero->activated(0);
        d.Timer1Timer();
        QVERIFY(d.CSFrom->isEnabled());
        d.CSFrom->setValue(3);
        d.CSTo->setValue(4);
        QCOMPARE(d.SGFile->rowCount(), 2);
        QCOMPARE(d.SGFile->item(0, 0)->text(), QString("1"));
        QCOMPARE(d.SGFile->item(0, 1)->text(), QString::fromUtf8("José Müller     "));
        QTest::keyClick(d.SGFile, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.CBNumero->currentIndex(), 1);
        QCOMPARE(d.CBAll->currentIndex(), 1);
        QCOMPARE(d.CSFrom->value(), 1);
        QVERIFY(!d.LoadToPanel);

        // "Load" without a sheet stays open and says so.
        d.show();
        d.EdtXls->setText(app.Path("none.xls"));
        d.GBLoadClick();
        QCOMPARE(prompter.messages, std::vector<std::string>{"Select file to send"});
        QVERIFY(d.isVisible());
        QVERIFY(!d.LoadToPanel);
        d.EdtXls->setText(Q(sheet));
        d.CBCognome->setCurrentIndex(3);
        d.GBLoadClick();
        QVERIFY(d.LoadToPanel);
        QCOMPARE(d.FileToSend, sheet);
        QCOMPARE(d.Saved.ColLastName, 3);

        // The settings file keeps the dialog's settings and the last saved sheet.
        f->PgCp540->LastNamesXlsPath = "/x/names.xls";
        f->SaveSettings("");
        const QByteArray ini = app.ReadSettings();
        QVERIFY(ini.contains("ColLastName=3"));
        QVERIFY(ini.contains("FileSave=/x/names.xls"));
        QVERIFY(ini.contains(("File=" + sheet).c_str()));
    }

    // A path typed into the sheet's field builds the preview when the field is left (Tab,
    // Enter); a file that cannot be read clears the preview and says why; a column chosen
    // later is read from the sheet then.
    void typedPathBuildsThePreview() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        TScriptedPrompter prompter;
        TFrmFile& d = *FrmFile;
        const std::string sheet =
            OperatorSheet(app.dir.path(), {HexOf("Nr") + "|" + HexOf("Name") + "|" + HexOf("Surname") + "|" + HexOf("Club"),
                                           Row(4, "Anna", "Bo") + "|" + HexOf("Rovers"),
                                           Row(9, "Carl", "Dee") + "|" + HexOf("Lions")});
        QVERIFY(!sheet.empty());
        const std::string bad = S(app.Path("bad.xls"));
        QVERIFY(WriteFileAtomic(bad, "not a workbook"));
        d.show();
        d.activateWindow();
        QTRY_VERIFY(d.isActiveWindow());
        auto typePath = [&](const std::string& path, Qt::Key leave) {
            QTest::mouseClick(d.EdtXls, Qt::LeftButton);
            QTest::keyClick(d.EdtXls, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(d.EdtXls, Q(path));
            QTest::keyClick(d.EdtXls, leave);
        };
        typePath(sheet, Qt::Key_Tab);
        QCOMPARE(prompter.messages, std::vector<std::string>{});
        QCOMPARE(d.SGFile->rowCount(), 2);
        QCOMPARE(d.SGFile->item(0, 0)->text(), QString("4"));
        QCOMPARE(d.SGFile->item(0, 1)->text(), QString("    Anna Bo"));
        QCOMPARE(d.SGFile->item(1, 1)->text(), QString("    Carl Dee"));

        typePath(bad, Qt::Key_Tab);
        QCOMPARE(prompter.messages, std::vector<std::string>{"The file " + bad + " is not an Excel sheet that can be read"});
        QCOMPARE(d.SGFile->rowCount(), 1);
        QVERIFY(!d.SGFile->item(0, 0) && !d.SGFile->item(0, 1));

        prompter.messages.clear();
        typePath(sheet, Qt::Key_Return);  // Enter also saves the settings
        QCOMPARE(prompter.messages, std::vector<std::string>{});
        QCOMPARE(d.SGFile->rowCount(), 2);
        QVERIFY(d.isVisible());
        QCOMPARE(d.Saved.File, sheet);

        QTest::keyClick(d.CBCognome, Qt::Key_D);  // the last name from column D
        QCOMPARE(d.CBCognome->currentText(), QString("D"));
        QCOMPARE(d.SGFile->item(0, 1)->text(), QString("  Anna Rovers"));
        QCOMPARE(d.SGFile->item(1, 1)->text(), QString("   Carl Lions"));
        QTest::mouseClick(d.GBAnnulla, Qt::LeftButton);
        QVERIFY(!d.isVisible());
    }

    // "Save in the existing file?": No keeps it; a write that fails leaves the old sheet.
    void saveOverAnExistingSheet() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        TScriptedPrompter prompter;
        const std::string table = BuildNamesTable({{"1", "Anna"}});
        f->PgCp540->NamesTableRead.Write(table.data(), table.size());
        const std::string path = S(app.Path("old.xls"));
        QVERIFY(WriteFileAtomic(path, "old sheet"));

        prompter.saveAnswers = {path};
        prompter.answers = {TAnswer::No};
        f->GBSalvaFileClick();
        QCOMPARE(prompter.messages, std::vector<std::string>{"Save in the existing file?"});
        QCOMPARE(prompter.captions.back(), std::string("Panelwright"));
        std::string now;
        QVERIFY(ReadFileBytes(path, now));
        QCOMPARE(now, std::string("old sheet"));

        ::chmod(path.c_str(), 0444);  // a sheet that cannot be replaced
        prompter.saveAnswers = {path};
        prompter.answers = {TAnswer::Yes};
        f->GBSalvaFileClick();
        ::chmod(path.c_str(), 0644);
        if (::geteuid() != 0) {
            QCOMPARE(prompter.messages.back(), std::string("It's not possible to write in the exisiting file"));
            QVERIFY(ReadFileBytes(path, now));
            QCOMPARE(now, std::string("old sheet"));
        }

        // The sheet's name in other letters is the same sheet; a name with a blank at an end is refused.
        prompter.messages.clear();
        prompter.saveAnswers = {S(app.Path("OLD.XLS"))};
        prompter.answers = {TAnswer::No};
        f->GBSalvaFileClick();
        QCOMPARE(prompter.messages, std::vector<std::string>{"Save in the existing file?"});
        prompter.messages.clear();
        prompter.saveAnswers = {S(app.Path("new .xls"))};
        f->GBSalvaFileClick();
        QCOMPARE(prompter.messages, std::vector<std::string>{"A file name cannot begin or end with a blank."});
        QVERIFY(!FileExists(S(app.Path("OLD.xls"))));
        QVERIFY(!FileExists(S(app.Path("new .xls"))));

        // A folder that does not exist: the export says so.
        prompter.messages.clear();
        prompter.saveAnswers = {S(app.Path("missing/new.xls"))};
        f->GBSalvaFileClick();
        QCOMPARE(prompter.messages.size(), size_t(1));
        QVERIFY(prompter.messages[0].find("missing/new.xls") != std::string::npos);

        prompter.messages.clear();
        prompter.saveAnswers = {path};
        prompter.answers = {TAnswer::Yes};
        f->GBSalvaFileClick();
        XlsSheet back;
        QVERIFY(ReadXlsSheet(path, back));
        QCOMPARE(back.At(1, 1).text, std::string("Anna"));
    }

    // "Concorrente", never shown on "Line conf.": once shown and pressed it puts the CP540's
    // simulated timing record on the serial port, on LAN too (where no port is open, so
    // nothing goes on the socket), closes the link and clears the status label.
    void simulatedTimingRecord_data() { AddTransports(); }
    void simulatedTimingRecord() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TPgCp540& p = *f->PgCp540;
        f->PC->setCurrentWidget(f->TSConf);
        f->Timer1Timer();
        QCOMPARE(p.GBConcorrente->parentWidget(), f->PgConf->Tab);
        QVERIFY(!p.GBConcorrente->isVisible());
        QCOMPARE(p.GBConcorrente->text(), QString("Concorrente"));

        f->PgSystem->LStato->setText("Identification ...");
        p.GBConcorrente->show();
        QTest::mouseClick(p.GBConcorrente, Qt::LeftButton);
        QCOMPARE(prompter.messages, std::vector<std::string>{});
        QCOMPARE(f->PgSystem->LStato->text(), QString());
        QVERIFY(!f->Busy);
        const bool pty = TUiTransport(transport) == TUiTransport::Pty;
        if (pty) QVERIFY(!SA->LineOpen());
        QCOMPARE(SA->TargetAddress, -1);
        QCOMPARE(SA->Tries, 3);

        // The next action's frames follow on the same line: the record came first, on the tty only.
        QTest::mouseClick(p.GBLeggiFile, Qt::LeftButton);
        QVERIFY(link.sim.WaitFrames(1, 2000));
        const std::vector<SimFrame> frames = link.sim.Frames();
        const std::string record("\x02L0\x09" "A  1\x09" "12:11:11.111\x09\x0D\x0A", 24);
        QCOMPARE(frames.front().raw == record, pty);
        if (pty) QVERIFY(frames.front().tty);
        for (size_t i = pty ? 1 : 0; i < frames.size(); ++i) QVERIFY(frames[i].raw != record);
        QCOMPARE(prompter.messages, std::vector<std::string>{});
    }

    // The names synchronisation (its check box is never shown) sends nothing, and every
    // clock tick ends it, also while the clock is not read.
    void namesSynchronisationEndsOnTheClockTick() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        TPgCp540& p = *f->PgCp540;
        f->PC->setCurrentWidget(f->TSCP540);
        QVERIFY(!f->ContinuousClockReading);
        QTest::keyClicks(FrmFile->EdtXls, "riders.xls");
        f->Timer1Timer();
        QVERIFY(!p.CHSincro->isVisible());
        p.CHSincro->show();
        QTest::mouseClick(p.CHSincro, Qt::LeftButton);
        QVERIFY(p.NamesSyncFlag);
        f->Timer1Timer();
        QVERIFY(p.NamesSyncFlag);  // the main tick keeps it while the sheet is named
        QVERIFY(p.GLSinc->isVisibleTo(p.GLSinc->parentWidget()));
        QTRY_VERIFY_WITH_TIMEOUT(!p.NamesSyncFlag, 3000);
        f->Timer1Timer();
        QVERIFY(!p.CHSincro->isChecked());
        QVERIFY(!p.GLSinc->isVisibleTo(p.GLSinc->parentWidget()));
        QVERIFY(!f->TmOra->isActive());  // nothing left for the clock tick to do
    }
};

QTEST_MAIN(TestCp540)
#include "tst_cp540.moc"
