// The device-action helper against the simulator: one action at a time, chained
// steps inside the action's Busy, and a tick inside a pumped wait that leaves the
// action's reply alone.
#include "UiTestSupport.h"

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
};

QTEST_MAIN(TestDeviceAction)
#include "tst_deviceaction.moc"
