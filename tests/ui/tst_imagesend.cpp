// Images to the wall against the simulator's file slots, over TCP and a
// pseudo-terminal: the drawn picture into slot 0, a silent controller, and a
// monochrome bitmap file centred on the wall (chosen before the link opens).
#include <QAction>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>

#include "UiTestSupport.h"
#include "ImportLogic.h"
#include "sim_files.h"

namespace {
constexpr QRgb Lit = 0xFFFF0000;

// The bytes of slot 0 for a 192 x 32 wall: the top row first, 24 bytes a row,
// the leftmost dot the high bit; the given dots set, or all others when inverted.
std::vector<uint8_t> SlotBytes(const QStringList& dots, bool inverted = false) {
    std::vector<uint8_t> bytes(24 * 32, inverted ? 0xFF : 0x00);
    for (const QString& d : dots) {
        const int x = d.section(',', 0, 0).toInt(), y = d.section(',', 1, 1).toInt();
        bytes[size_t(y * 24 + x / 8)] ^= uint8_t(0x80 >> (x % 8));
    }
    return bytes;
}

QStringList Box(int x0, int y0, int x1, int y1) {
    QStringList dots;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) dots << QString("%1,%2").arg(x).arg(y);
    return dots;
}

// Records what the open dialog found: the proposed path, whether a device action held the link.
class TOpenWatch : public TScriptedPrompter {
public:
    bool OpenFileName(const std::string& caption, const std::string& filter, const std::string& folder,
                      std::string& path) override {
        captions.push_back(caption);
        proposed = path;
        busyWhileOpen = Form1 && Form1->DeviceActionRunning();
        linkOpenWhileOpen = SA && (SA->Comm.Enabled() || (Form1 && Form1->CSocket->Active()));
        return TScriptedPrompter::OpenFileName(caption, filter, folder, path);
    }
    std::string proposed;
    bool busyWhileOpen = false, linkOpenWhileOpen = false;
};

// The window on the image page, ONLINE, wired to the simulator.
class TSendRig {
public:
    explicit TSendRig(TUiTransport t) {
        f = app.Start();
        if (!f) return;
        link = std::make_unique<TUiSim>(t);
        files = std::make_unique<TFileSlotSim>(link->sim);
        clock = std::make_unique<TUiFakeClock>(&link->sim);
        onImagePage = ClickTab(*f, f->TSImmagine);
        // ONLINE as after a configuration read, set here: over LAN the read would leave the
        // window's socket connected, and these tests show that a file is chosen before the
        // link is opened at all.
        f->Online = true;
        f->Timer1Timer();
    }
    // The page's "Send" and "Load" buttons, clicked; false when the operator could not click them.
    bool ClickSend() { return ClickControl(f->PgImage->GBInviaImmagine); }
    bool ClickLoad() { return ClickControl(f->PgImage->GBInviaBmp); }
    std::vector<uint8_t> Slot0() {
        std::vector<uint8_t> out;
        files->Completed(0, out);
        return out;
    }

    TAppFixture app;
    TForm1* f = nullptr;
    bool onImagePage = false;
    std::unique_ptr<TUiSim> link;
    std::unique_ptr<TFileSlotSim> files;
    std::unique_ptr<TUiFakeClock> clock;
};
}  // namespace

class TestImageSend : public QObject {
    Q_OBJECT
private:
private slots:
    void drawnPictureGoesToSlotZero_data() { AddTransports(); }
    void drawnPictureGoesToSlotZero() {
        QFETCH(int, transport);
        TSendRig rig{TUiTransport(transport)};
        QVERIFY(rig.f);
        QVERIFY(rig.onImagePage);
        TScriptedPrompter prompter;
        TImageEditor* e = rig.f->PgImage->Image;
        e->SetTool(TImageEditor::ToolPencil);
        for (const auto& [x, y] : {std::pair{0, 0}, {191, 31}, {100, 16}, {7, 1}}) EditorClick(e, x, y);
        EditorDrag(e, 10, 5, 20, 5);
        const QStringList lit = DotsOfColour(e->GetImage(), Lit);
        QCOMPARE(lit.size(), 4 + 11);
        QVERIFY(rig.f->InviaImmagine->isEnabled());
        rig.f->PgMemory->BankPlaying[2] = true;  // a stored program was playing
        QVERIFY(rig.ClickSend());

        QCOMPARE(prompter.messages, std::vector<std::string>{});
        QVERIFY(!rig.f->PgMemory->BankPlaying[2]);  // the picture replaced it
        QCOMPARE(rig.Slot0(), SlotBytes(lit));
        QCOMPARE(rig.files->RefusedEnds(), 0);  // size and sum matched
        const auto blocks = rig.files->Blocks();
        QCOMPARE(blocks.size(), size_t(6));
        for (size_t i = 0; i < blocks.size(); ++i) {
            QCOMPARE(blocks[i].offset, uint32_t(128 * i));
            QCOMPARE(int(blocks[i].address), int('0'));  // no bus address
        }
        QVERIFY(!rig.f->Busy);
        QVERIFY(rig.f->ProgressBar1->isHidden());
        QCOMPARE(rig.f->ProgressBar1->maximum(), 100);
        // The drawing is not touched by sending it.
        QCOMPARE(DotsOfColour(e->GetImage(), Lit), lit);
    }

    void silentControllerEndsWithTheError_data() { AddTransports(); }
    void silentControllerEndsWithTheError() {
        QFETCH(int, transport);
        TSendRig rig{TUiTransport(transport)};
        QVERIFY(rig.f);
        QVERIFY(rig.onImagePage);
        TScriptedPrompter prompter;
        EditorClick(rig.f->PgImage->Image, 3, 3);
        rig.link->sim.SetSilent(true);
        QVERIFY(rig.ClickSend());
        QCOMPARE(prompter.messages, std::vector<std::string>{"Communication error"});
        QVERIFY(rig.Slot0().empty());
        QVERIFY(!rig.f->Busy);
        QVERIFY(rig.f->ProgressBar1->isHidden());
        QCOMPARE(rig.f->ProgressBar1->maximum(), 100);
        QVERIFY(rig.link->sim.FrameCount() >= 2);  // the begin, tried twice
        rig.f->Timer1Timer();
        QVERIFY(rig.f->InviaImmagine->isEnabled());
    }

    // A monochrome file is centred on a white wall; with "Reverse" (the default) its
    // black dots are the lit ones on the wall.
    void bitmapFileIsCentred_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("draw");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QStringList>("lit");
        QTest::newRow("smaller, reversed") << "96x16" << "rectangle 0,0 9,3" << true << Box(48, 8, 57, 11);
        QTest::newRow("smaller, as it is") << "96x16" << "rectangle 0,0 9,3" << false << Box(48, 8, 57, 11);
        QTest::newRow("odd difference: extra dot right and below")
            << "95x15" << "point 0,0" << true << QStringList{"48,8"};
        QTest::newRow("the wall's size: unchanged") << "192x32" << "rectangle 190,30 191,31" << true
                                                    << Box(190, 30, 191, 31);
        QTest::newRow("larger: cut around the middle") << "200x40" << "point 4,4" << true << QStringList{"0,0"};
    }
    void bitmapFileIsCentred() {
        QFETCH(QString, size);
        QFETCH(QString, draw);
        QFETCH(bool, reverse);
        QFETCH(QStringList, lit);
        TSendRig rig{TUiTransport::Tcp};
        QVERIFY(rig.f);
        QVERIFY(rig.onImagePage);
        const QString path = rig.app.Path("mono.bmp");
        int code = -1;
        RunTool("convert", {"-size", size, "xc:white", "-fill", "black", "-draw", draw, "-type", "bilevel",
                            "BMP3:" + path},
                &code);
        QCOMPARE(code, 0);
        TOpenWatch prompter;
        prompter.openAnswers = {S(path)};
        // "Load file" > "Reverse", ticked by default.
        if (rig.f->LoadReverse->isChecked() != reverse) QVERIFY(ClickAction(*rig.f, rig.f->LoadReverse));
        QCOMPARE(rig.f->LoadReverse->isChecked(), reverse);
        QVERIFY(rig.ClickLoad());
        QCOMPARE(prompter.messages, std::vector<std::string>{});
        QCOMPARE(prompter.captions, std::vector<std::string>{"Importa file"});
        QVERIFY(!prompter.busyWhileOpen);
        QVERIFY(!prompter.linkOpenWhileOpen);
        QCOMPARE(rig.Slot0(), SlotBytes(lit, !reverse));
        QCOMPARE(rig.f->SendFilePath, S(path));
        QVERIFY(!rig.f->Busy);
        // The next choice starts at the file sent last (once the tick has enabled the action again:
        // a tick inside the transfer's waits disabled it).
        prompter.openAnswers.clear();
        rig.f->Timer1Timer();
        QVERIFY(rig.ClickLoad());
        QCOMPARE(prompter.proposed, S(path));
    }

    void colourCancelledAndUnreadableFilesSendNothing() {
        TSendRig rig{TUiTransport::Tcp};
        QVERIFY(rig.f);
        QVERIFY(rig.onImagePage);
        TScriptedPrompter prompter;
        const QString colour = rig.app.Path("colour.bmp");
        int code = -1;
        RunTool("convert", {"-size", "96x16", "xc:white", "-fill", "red", "-draw", "point 1,1", "-type", "TrueColor",
                            "BMP3:" + colour},
                &code);
        QCOMPARE(code, 0);
        const QString broken = rig.app.Path("broken.bmp");
        {
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("BM not really");
        }
        rig.f->SendFilePath = "/earlier/choice.bmp";
        prompter.openAnswers = {S(colour), "", S(broken)};
        for (int i = 0; i < 3; ++i) {
            rig.f->Timer1Timer();
            QVERIFY(rig.ClickLoad());
        }
        QCOMPARE(prompter.openDialogs, 3);
        QCOMPARE(prompter.messages,
                 (std::vector<std::string>{"Select a monochrome file", PictureOpenErrorText}));
        QCOMPARE(rig.link->sim.FrameCount(), size_t(0));
        QVERIFY(!rig.f->CSocket->Active());  // the link was never opened
        QCOMPARE(rig.f->SendFilePath, std::string("/earlier/choice.bmp"));
        QVERIFY(!rig.f->Busy);
    }
};

QTEST_MAIN(TestImageSend)
#include "tst_imagesend.moc"
