// The device-action helper against the simulator: one action at a time, chained
// steps inside the action's Busy, and a tick inside a pumped wait that leaves the
// action's reply alone.
#include <QPushButton>
#include <QTimer>

#include "PgCp540.h"
#include "UiTestSupport.h"
#include "sim_banks.h"

class TestDeviceAction : public QObject {
    Q_OBJECT
private:
private slots:
    void secondActionIsRefusedAndStepsRunInside_data() { AddTransports(); }
    void secondActionIsRefusedAndStepsRunInside() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        {
            TDeviceAction action(*f, ControllerAddress, 2, 600);
            QVERIFY(action);
            QVERIFY(f->Busy);
            ControllerStatus status;
            QVERIFY(SA->ReadStatus(status));
            const size_t frames = link.sim.FrameCount();

            // Another action started now (a click pumped in during a wait) does nothing.
            {
                TDeviceAction second(*f, ControllerAddress, 2, 600);
                QVERIFY(!second);
            }
            QVERIFY(f->Busy);
            QCOMPARE(link.sim.FrameCount(), frames);

            // A chained step runs on the open link inside the same Busy.
            QVERIFY(action.Step([&] { return SA->ReadStatus(status); }));
            QVERIFY(f->Busy);
            QVERIFY(action.Succeeded());

            // A step that fails makes the action a failure, and still leaves Busy to it.
            link.sim.SetSilent(true);
            QVERIFY(!action.Step([&] { return SA->ReadStatus(status); }));
            QVERIFY(f->Busy);
            QVERIFY(!action.Succeeded());
        }
        QVERIFY(!f->Busy);
        QVERIFY(prompter.messages.empty());
    }

    void stepOfAnActionThatDidNotStartFails() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        qputenv("PANELWRIGHT_PORTS", "COM9=/nonexistent/tty-for-test");
        SA->LanFlag = 0;
        SA->ComPort = 9;
        TScriptedPrompter prompter;
        TDeviceAction action(*f, ControllerAddress, 2, 600);
        QVERIFY(!action);
        bool ran = false;
        QVERIFY(!action.Step([&] { return ran = true; }));
        QVERIFY(!ran);
        QVERIFY(!action.Succeeded());
        QVERIFY(!f->Busy);
        QCOMPARE(prompter.messages, std::vector<std::string>{"Check serial port"});
        qunsetenv("PANELWRIGHT_PORTS");
    }

    // A running counter makes the tick keep the link open; a tick pumped inside an
    // action's wait must not reconnect (on the serial port that drops the reply on its way).
    void tickInsideAWaitLeavesTheReplyIntact_data() { AddTransports(); }
    void tickInsideAWaitLeavesTheReplyIntact() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        f->LineFields.Cells[0][0][0].type = FieldType::CountUp;
        f->LineFields.Cells[0][0][0].running = true;
        TDeviceAction action(*f, ControllerAddress, 2, 600);
        QVERIFY(action);
        // A timer does not fire again inside its own handler.
        int ticks = 0;
        bool inTick = false;
        clock.onPump = [&] {
            if (inTick) return;
            inTick = true;
            ++ticks;
            f->Timer1Timer();
            inTick = false;
        };
        TSA::PumpCounter = 1500;  // the first poll of the wait pumps
        ControllerStatus status;
        QVERIFY(SA->ReadStatus(status));
        QVERIFY(ticks > 0);
        QCOMPARE(link.sim.FrameCount(), size_t(1));
    }
    // A failed action whose replies came damaged (every check byte wrong) tells so on a
    // line after its own text; the next failure, from a silent controller, gets the
    // plain text: the damage is the action's, not the link's for ever.
    void damagedRepliesAreToldAfterTheFailure_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("failure");
        QTest::newRow("names read") << 0 << "Communication error";
        QTest::newRow("clock read") << 1 << "Communication error";
        QTest::newRow("system check") << 2 << "The display is not answering. Check connections.";
    }
    void damagedRepliesAreToldAfterTheFailure() {
        QFETCH(int, operation);
        QFETCH(QString, failure);
        TAppFixture app;
        const QString driver = app.Path("Driver");
        QVERIFY(!WriteFirmwareFile(driver, "Velkran V1.10.s1x", "Velkran V1.10", 0x3000).empty());
        QVERIFY(!WriteFirmwareFile(driver, "Morix V1.20.s1x", "Morix V1.20", 0x3000).empty());
        QVERIFY(!WriteFirmwareFile(driver, "QWT V2.10.s19", "QWT482 V2.10", 0xC200).empty());
        TForm1* f = app.StartService();
        QVERIFY(f);
        f->Timer1->stop();
        TUiSim link{TUiTransport::Pty};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        // Clicks the operation and returns the message it ends with.
        const auto run = [&]() -> std::string {
            prompter.messages.clear();
            prompter.answers = {TAnswer::Yes};  // "Check graphic display?"
            switch (operation) {
                case 0:
                    f->PC->setCurrentWidget(f->TSCP540);
                    QTest::mouseClick(f->PgCp540->GBLeggiFile, Qt::LeftButton);
                    break;
                case 1: ChooseFromMenu(*f, "Diagnostic", "Read date and time"); break;
                default: ChooseFromMenu(*f, "Upgrade", "Check graphic display"); break;
            }
            for (int i = 0; i < 500 && (prompter.messages.empty() || f->Busy); ++i) QTest::qWait(10);
            return prompter.messages.empty() ? std::string("(no message)") : prompter.messages.back();
        };
        link.sim.SetBadCheck(true);
        QCOMPARE(run(), S(failure) +
                            "\r\nThe display's replies are damaged, please check the cable or the line's speed.");
        link.sim.SetBadCheck(false);
        link.sim.SetSilent(true);
        QCOMPARE(run(), S(failure));
    }
};

QTEST_MAIN(TestDeviceAction)
#include "tst_deviceaction.moc"
