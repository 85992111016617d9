// The service page against the simulator: the factory test and "Test All" over TCP and a
// pseudo-terminal, the failing steps, the setup parameter, the configuration sent with the
// CP540 flags, the service switches and the identification time-out.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "UiTestSupport.h"
#include "WidgetState.h"
#include "sim_banks.h"
#include "sim_service.h"

namespace {

// Looks up the tab by its page widget, so it still works when hidden tabs shift the indexes.
bool TabShown(TForm1* f, QWidget* tab) { return f->PC->isTabVisible(f->PC->indexOf(tab)); }

// A 2 x 1 wall whose eight lines have the addresses 1..8 (so it can be sent).
void AddressedWall(TForm1* f) {
    // Blocks the spin boxes' signals while the size is set, so their change handlers do not run.
    // The blockers release them when the function returns.
    const QSignalBlocker a(f->PgConf->CSHor), d(f->PgConf->CSVert);
    f->PgConf->CSHor->setValue(2);
    f->PgConf->CSVert->setValue(1);
    // x is the display column and l its line: address x*4+l+1, so display 1's second line gets
    // 1*4+1+1 = 7. All eight addresses are distinct.
    for (int x = 0; x < 2; ++x)
        for (int l = 0; l < 4; ++l) f->LineAddresses.Address[x][0][l] = x * 4 + l + 1;
}

struct TRig {
    // Members are built in declaration order, so link, and with it link.sim, exists before banks,
    // clock and fake attach to it. The version text "V1.10" is what CHFirmware1 later shows.
    explicit TRig(TUiTransport t) : link(t), banks(link.sim), clock(link.sim, 2), fake(&link.sim) {
        link.sim.SetVersion(0x91, "V1.10");
    }
    TUiSim link;
    TBankSim banks;
    TRunningClockSim clock;
    TUiFakeClock fake;
};

}  // namespace

class TestService : public QObject {
    Q_OBJECT
private:
private slots:
    // Adds the transport column, so testAllPasses runs once per transport.
    void testAllPasses_data() { AddTransports(); }
    void testAllPasses() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = app.Start("VESK");
        QVERIFY(f);
        f->PC->setCurrentWidget(f->TSVesk);
        TRig rig{TUiTransport(transport)};
        TScriptedPrompter prompter;
        AddressedWall(f);
        f->Cp540DisplayTable[1][0][0] = 1;
        f->Cp540Unit = 2;
        // Banks 3 and 17 hold a small program, so the clearing step has something to erase;
        // afterwards banks 1 to 17 must all be empty.
        for (int bank : {3, 17}) {
            TBankSim::Bank b;
            b.header[128] = 'x';
            b.data = {1, 2, 3};
            rig.banks.Put(bank, b);
        }
        TPgService& s = *f->PgService;
        s.CBTipo->setCurrentIndex(0);  // "x2"
        s.GBTestAll->click();

        // A passing run opens no message box.
        QCOMPARE(prompter.messages, std::vector<std::string>{});
        // Every step's pair of boxes ends ticked. The fan box stays clear because CHConVentola,
        // which enables it (see fanTest), is not ticked.
        for (QCheckBox* c : {s.CHInviaOra, s.CHFirmware, s.CHTemp, s.CHOra, s.CHInviaOra1, s.CHFirmware1, s.CHTemp1,
                             s.CHOra1})
            QVERIFY2(c->isChecked(), qPrintable(c->objectName()));
        QVERIFY(!s.CHVentola->isChecked());
        QCOMPARE(s.CHFirmware1->text(), QString("V1.10"));
        QCOMPARE(s.CHTemp1->text(), QString());
        QCOMPARE(s.CHOra1->text(), QString());  // 2 s later: passes with no text
        QCOMPARE(s.GLTest1->text(), QString("Ok"));
        QCOMPARE(s.GLSetup->text(), QString("Ok"));
        QCOMPARE(rig.link.sim.SetupByte(), uint8_t(0x82));
        QCOMPARE(s.GLCanc->text(), QString("Ok"));
        for (int bank = 1; bank <= 17; ++bank) QVERIFY2(rig.banks.IsEmpty(bank), qPrintable(QString::number(bank)));
        QCOMPARE(s.GLConf->text(), QString("Ok"));
        QCOMPARE(s.GLTestAll->text(), QString("Ok"));
        QVERIFY(s.TestSequenceOk);
        QVERIFY(f->Online);
        QVERIFY(!f->Busy);
        // The block sent carries the CP540 flag of display 1 (and its unit) and the addresses.
        const std::string block = rig.link.sim.ConfigBlock();
        // The test reads the 272-byte block with display 0 from offset 16 and display 1 from 32.
        // Byte 5 holds the flag (0x81 for display 1 against 0x80 for display 0), byte 6 holds the
        // unit '2', and byte 1 holds display 1's first address, 5 (1*4+0+1), above 0x80.
        QCOMPARE(block.size(), size_t(272));
        QCOMPARE(uint8_t(block[16 + 5]), uint8_t(0x80));
        QCOMPARE(uint8_t(block[32 + 5]), uint8_t(0x81));
        QCOMPARE(block[32 + 6], '2');
        QCOMPARE(uint8_t(block[32 + 1]), uint8_t(5 + 0x80));
        // The clock was set to the PC's time and read twice.
        QCOMPARE(rig.clock.Readings(), 2);

        // The page picture is saved on the TCP run only, so each run of the suite leaves one
        // artefact.
        if (transport == int(TUiTransport::Tcp)) {
            f->Timer1Timer();
            FlushLayouts();
            const QImage shot = SaveArtifact(f, "service_page");
            QCOMPARE(shot.size(), QSize(1024, 734));
            QVERIFY(s.GLTestAll->isVisible());
        }
    }

    // A frozen clock, a failing first clock reading, a flash error, both flags: the step
    // that fails and "Error !"; a clock 1 s on passes with the difference shown.
    void failingSteps_data() {
        // Each row sets the clock's seconds per reading, the controller status value, and whether
        // the first clock reading is lost. It then gives the expected captions and overall result.
        QTest::addColumn<int>("secondsPerReading");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("dropFirstClock");
        QTest::addColumn<QString>("tempCaption");
        QTest::addColumn<QString>("clockCaption");
        QTest::addColumn<bool>("ok");
        QTest::newRow("frozen clock") << 0 << 0x40 << false << "" << "Clock Power error (0:0 sec.)" << false;
        QTest::newRow("one second") << 1 << 0x40 << false << "" << "Clock Power Ok (1:0 sec.)" << true;
        QTest::newRow("first reading lost") << 2 << 0x40 << true << "" << "Error reading date and time" << false;
        QTest::newRow("flash error") << 2 << 0x41 << false << "Flash error " << "" << false;
        QTest::newRow("both flags") << 2 << 0x43 << false << "Flash error Sensor error" << "" << false;
    }
    void failingSteps() {
        QFETCH(int, secondsPerReading);
        QFETCH(int, status);
        QFETCH(bool, dropFirstClock);
        QFETCH(QString, tempCaption);
        QFETCH(QString, clockCaption);
        QFETCH(bool, ok);
        TAppFixture app;
        TForm1* f = app.Start("VESK");
        QVERIFY(f);
        TRig rig{TUiTransport::Tcp};
        rig.clock.SetSecondsPerReading(secondsPerReading);
        rig.link.sim.SetStatus(0x40, uint8_t(status), 0x61);
        // The handler drops the first two "OR" frames by answering with nothing; returning nullopt
        // lets the simulator answer as usual. The counter is held through a shared_ptr because the
        // lambda is not mutable, and each copy must count the same frames.
        if (dropFirstClock) {
            auto dropped = std::make_shared<int>(0);
            rig.link.sim.AddHandler([dropped](const SimFrame& fr) -> std::optional<std::string> {
                if (fr.body == "OR" && (*dropped)++ < 2) return std::string();  // both tries of the first reading
                return std::nullopt;
            });
        }
        TScriptedPrompter prompter;
        TPgService& s = *f->PgService;
        f->GBTestClick();
        // The state box is ticked exactly when its caption is empty. The clock box is ticked only
        // when its caption has no "Error" or "error".
        QCOMPARE(s.CHTemp1->isChecked(), tempCaption.isEmpty());
        QCOMPARE(s.CHTemp1->text(), tempCaption);
        QCOMPARE(s.CHOra1->isChecked(), !clockCaption.startsWith("Error") && !clockCaption.contains("error"));
        QCOMPARE(s.CHOra1->text(), clockCaption);
        QCOMPARE(s.GLTest1->text(), QString(ok ? "Ok" : "Error !"));
        QCOMPARE(s.TestSequenceOk, ok);
        // Failures show on the page only, never in a message box.
        QVERIFY(prompter.messages.empty());
    }

    // The fan test: only with its box ticked; the fan frame, then the empty line 96.
    void fanTest() {
        TAppFixture app;
        TForm1* f = app.Start("VESK");
        QVERIFY(f);
        TRig rig{TUiTransport::Tcp};
        TPgService& s = *f->PgService;
        // The timer tick refreshes the boxes' enabled state, so ticking CHConVentola takes effect
        // only after the next tick.
        f->Timer1Timer();
        QVERIFY(!s.CHVentola->isEnabled());
        s.CHConVentola->setChecked(true);
        f->Timer1Timer();
        QVERIFY(s.CHVentola->isEnabled());
        f->GBTestClick();
        QVERIFY(s.CHVentola->isChecked());
        QCOMPARE(s.GLTest1->text(), QString("Ok"));
        bool fan = false;
        // Looks for the fan command sent to address 0x80 with its exact body.
        for (const SimFrame& fr : rig.link.sim.Frames())
            fan = fan || (fr.kind == SimFrameKind::Command && fr.address == 0x80 && fr.body == std::string("T5\x83"));
        QVERIFY(fan);
        const std::vector<std::string> lines = rig.link.sim.TextLines();
        QCOMPARE(lines.size(), size_t(1));
        uint8_t want[64];
        const int n = SA->FormatTextLine(want, "", false, f->PgText->TBLum->value(), f->PgText->ScrollHeight, 96);
        QCOMPARE(lines[0], std::string(reinterpret_cast<const char*>(want), size_t(n)));
    }

    // "Write setup" with "x2" on a controller that keeps 4 reads back "x4": "Error !"; a
    // read-back that gets no answer is an error too.
    void writeSetupReadsBack() {
        TAppFixture app;
        TForm1* f = app.Start("VESK");
        QVERIFY(f);
        TRig rig{TUiTransport::Pty};
        TScriptedPrompter prompter;
        TPgService& s = *f->PgService;
        // The controller keeps 0x84, and "PW" is acknowledged without being stored. The read-back
        // therefore returns x4, and the combo follows it.
        rig.link.sim.SetSetupByte(0x84);
        rig.link.sim.AddHandler([](const SimFrame& fr) -> std::optional<std::string> {
            if (fr.body.compare(0, 2, "PW") == 0) return TControllerSim::Ack();  // acknowledged, not kept
            return std::nullopt;
        });
        // TestSequenceOk is preset, so the failure can be seen clearing it.
        s.TestSequenceOk = true;
        s.CBTipo->setCurrentIndex(0);
        f->GBWriteSetupClick();
        QCOMPARE(s.CBTipo->currentText(), QString("x4"));
        QCOMPARE(s.GLSetup->text(), QString("Error !"));
        QVERIFY(!s.TestSequenceOk);

        // The earlier handler still acknowledges "PW"; now "PR" goes unanswered too. The missing
        // read-back is an error and raises one "Communication error".
        rig.link.sim.AddHandler([](const SimFrame& fr) -> std::optional<std::string> {
            if (fr.body == "PR") return std::string();  // silent
            return std::nullopt;
        });
        s.CBTipo->setCurrentIndex(1);
        s.GLSetup->clear();
        f->GBWriteSetupClick();
        QCOMPARE(s.GLSetup->text(), QString("Error !"));
        QCOMPARE(prompter.messages, std::vector<std::string>{"Communication error"});

        prompter.messages.clear();
        f->GBReadSetupClick();
        QCOMPARE(prompter.messages, std::vector<std::string>{"Communication error"});
        QVERIFY(!f->Busy);
    }

    // Without a link every step says so and "Test All" ends with "Error !"; a configuration
    // the controller reads back changed is an error.
    void testAllWithoutALink() {
        TAppFixture app;
        TForm1* f = app.Start("VESK");
        QVERIFY(f);
        // Maps COM9 to a device that does not exist, then selects serial port 9 and copies that
        // link setting into place before the run.
        qputenv("PANELWRIGHT_PORTS", "COM9=/nonexistent/tty-for-test");
        SA->LanFlag = 0;
        SA->ComPort = 9;
        f->CopyLinkToGlmod();
        TScriptedPrompter prompter;
        AddressedWall(f);
        f->GBTestAllClick();
        // The variable is removed right after the click, so later test functions in this process
        // do not see it.
        qunsetenv("PANELWRIGHT_PORTS");
        // Four steps try the link, and each reports the serial port once.
        QCOMPARE(prompter.messages, std::vector<std::string>(4, "Check serial port"));
        TPgService& s = *f->PgService;
        QCOMPARE(s.GLTestAll->text(), QString("Error !"));
        QVERIFY(!s.TestSequenceOk);
        QVERIFY(!f->Busy);
    }

    void configurationThatDoesNotComeBackIsAnError() {
        TAppFixture app;
        TForm1* f = app.Start("VESK");
        QVERIFY(f);
        TRig rig{TUiTransport::Tcp};
        TScriptedPrompter prompter;
        TPgService& s = *f->PgService;
        // Two lines on one address: refused before anything is sent.
        AddressedWall(f);
        // Display 1's first line now repeats display 0's address 1. The send is refused with no
        // frame on the link.
        f->LineAddresses.Address[1][0][0] = 1;
        s.TestSequenceOk = true;
        f->GBSendCurrentConfClick();
        QCOMPARE(prompter.messages,
                 std::vector<std::string>{"Some lines are repeated. It's not possible to send configuration."});
        QCOMPARE(rig.link.sim.FrameCount(), size_t(0));
        QCOMPARE(s.GLConf->text(), QString("Error !"));
        // A controller that keeps another block.
        prompter.messages.clear();
        // Restores distinct addresses. The handler then acknowledges the 273-byte frame ('S'
        // followed by the 272-byte block) without storing it, so the read-back returns the 272
        // blanks set here. The mismatch fails the step with no message box.
        AddressedWall(f);
        rig.link.sim.AddHandler([](const SimFrame& fr) -> std::optional<std::string> {
            if (fr.body.size() == 273 && fr.body[0] == 'S') return TControllerSim::Ack();
            return std::nullopt;
        });
        rig.link.sim.SetConfigBlock(std::string(272, ' '));
        s.TestSequenceOk = true;
        f->GBSendCurrentConfClick();
        QCOMPARE(s.GLConf->text(), QString("Error !"));
        QVERIFY(!s.TestSequenceOk);
        QVERIFY(prompter.messages.empty());
    }

    // The switches' shortcuts, Ctrl+Alt and (where the console takes Ctrl+Alt+Fn) Ctrl+Shift;
    // the advanced one only in service mode.
    void serviceShortcuts_data() {
        // Modifiers travel as int so QFETCH can carry them, and are turned back into flags before
        // the key clicks.
        QTest::addColumn<int>("modifiers");
        QTest::newRow("ctrl+alt") << int(Qt::ControlModifier | Qt::AltModifier);
        QTest::newRow("ctrl+shift") << int(Qt::ControlModifier | Qt::ShiftModifier);
    }
    void serviceShortcuts() {
        QFETCH(int, modifiers);
        const auto mods = Qt::KeyboardModifiers(modifiers);
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        // Key clicks reach the shortcuts only once the window is active.
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        QVERIFY(!f->ServiceMode);
        // F10 outside service mode changes nothing; the advanced switch needs service mode first.
        QTest::keyClick(f, Qt::Key_F10, mods);
        QVERIFY(!f->AdvancedServiceMode);
        QTest::keyClick(f, Qt::Key_F12, mods);
        QVERIFY(f->ServiceMode);
        // Tab and group visibility follow the flags only after a timer tick.
        f->Timer1Timer();
        QVERIFY(TabShown(f, f->TSVesk));
        QVERIFY(TabShown(f, f->TSIdentifica));
        QVERIFY(!Shown(f->PgService->GBAvanzato));
        QTest::keyClick(f, Qt::Key_F10, mods);
        QVERIFY(f->AdvancedServiceMode);
        f->Timer1Timer();
        QVERIFY(Shown(f->PgService->GBAvanzato));
        QTest::keyClick(f, Qt::Key_F12, mods);
        QVERIFY(!f->ServiceMode);
        QVERIFY(f->AdvancedServiceMode);  // stays as it was inside the hidden tab
        f->Timer1Timer();
        QVERIFY(!TabShown(f, f->TSVesk));
        // The actions themselves carry Ctrl+Alt only, so the Ctrl+Shift row passes only if those
        // keys are handled by another route.
        QCOMPARE(f->Sblocca1->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F12));
        QCOMPARE(f->SbloccaAvanzato->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F10));
    }

    void identificationTimeout_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("told");
        // Accepted values lie in 50..10000, with blanks trimmed. Anything else keeps 350, the
        // value proposed, and raises one message.
        QTest::newRow("in range") << "500" << 500 << false;
        QTest::newRow("lowest") << "50" << 50 << false;
        QTest::newRow("highest, blanks") << " 10000 " << 10000 << false;
        QTest::newRow("too short") << "49" << 350 << true;
        QTest::newRow("too long") << "10001" << 350 << true;
        QTest::newRow("not a number") << "5OO" << 350 << true;
        QTest::newRow("huge") << "99999999999999999999" << 350 << true;
        QTest::newRow("empty") << "" << 350 << true;
    }
    void identificationTimeout() {
        QFETCH(QString, typed);
        QFETCH(int, result);
        QFETCH(bool, told);
        TAppFixture app;
        TForm1* f = app.Start("VESK");
        QVERIFY(f);
        TScriptedPrompter prompter;
        // Only one answer is scripted, so the second click below finds none and counts as
        // cancelled.
        prompter.inputs = {S(typed)};
        f->BModificaTimeOutClick();
        QCOMPARE(prompter.prompts, std::vector<std::string>{"Digitare un valore (ms)"});
        QCOMPARE(prompter.proposals, std::vector<std::string>{"350"});
        QCOMPARE(f->IdentificationTimeout, result);
        QCOMPARE(prompter.messages.size(), size_t(told ? 1 : 0));
        // Cancelled: nothing changes.
        f->BModificaTimeOutClick();
        QCOMPARE(f->IdentificationTimeout, result);
    }
};

QTEST_MAIN(TestService)
#include "tst_service.moc"
