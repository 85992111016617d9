// "Diagnostic": the controller's clock and status and the test patterns against the
// controller simulator over TCP and a pseudo-terminal, frames checked byte for byte.
#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <ctime>
#include <memory>

#include "Artifacts.h"
#include "LedMatrix.h"
#include "PgDiagnosticLogic.h"
#include "UiTestSupport.h"

namespace {

// Seconds since 1970 of a local date and time.
int64_t Seconds(const TDateParts& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    return int64_t(std::mktime(&tm));
}

std::vector<std::string> Bodies(TControllerSim& sim) {
    std::vector<std::string> b;
    for (const SimFrame& f : sim.Frames()) b.push_back(f.body);
    return b;
}

std::string Pattern(char kind, int value) { return std::string{'T', kind, char(0x80 | value)}; }

}  // namespace

class TestDiagnostic : public QObject {
    Q_OBJECT
private:
    // The window on its "Diagnostic" tab, the tick stopped (the tests run the steps).
    static TForm1* Start(TAppFixture& app) {
        TForm1* f = app.Start();
        if (!f) return nullptr;
        f->Timer1->stop();
        f->PC->setCurrentWidget(f->TSTime);
        return f;
    }

    // What the real timers would do: the tests tick them on virtual time.
    static void HoldTimers(TForm1& f) {
        f.TmOra->stop();
        f.TmGraphic->stop();
    }

private slots:
    // Set the clock from the PC, read it back: the PC's time within a second.
    void setClockAndReadItBack_data() { AddTransports(); }
    void setClockAndReadItBack() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        const TDateParts before = LocalNow();
        QTest::mouseClick(f->PgDiagnostic->AdvGlowButton4, Qt::LeftButton);
        QVERIFY(prompter.messages.empty());
        const std::string digits = link.sim.ClockDigits();
        const std::optional<TDateParts> set = DigitsToDateTime(digits);
        QVERIFY(set);
        QVERIFY(std::abs(Seconds(*set) - Seconds(before)) <= 1);
        QCOMPARE(link.sim.Frames().back().raw, ControllerFrame("OW" + digits));
        // The action ends by closing the serial port; the LAN socket is the window's and stays connected.
        QVERIFY(!SA->Comm.Enabled());
        QCOMPARE(SA->LineOpen(), transport == int(TUiTransport::Tcp));

        // The single read shows the controller's time (not the PC's) in the system's format.
        link.sim.SetClockDigits("384721271131");  // 2031-11-27 21:47:38
        QVERIFY(ClickAction(*f, f->LeggiOra));  // from the "Diagnostic" menu
        const QString expected =
            QLocale::system().toString(QDateTime(QDate(2031, 11, 27), QTime(21, 47, 38)), QLocale::ShortFormat);
        QCOMPARE(prompter.messages, std::vector<std::string>{S(expected)});
        QCOMPARE(link.sim.Frames().back().raw, ControllerFrame("OR"));
        QVERIFY(!f->Busy);
    }

    // A clock that is not set is said so; the link closes unless the clock is read continuously.
    void failedClockSet_data() {
        QTest::addColumn<bool>("continuous");
        QTest::newRow("single") << false;
        QTest::newRow("continuous") << true;
    }
    void failedClockSet() {
        QFETCH(bool, continuous);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Pty};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        if (continuous) {
            f->DBLetturaOraClick();
            QVERIFY(f->ContinuousClockReading);
            HoldTimers(*f);
        }
        link.sim.SetSilent(true);
        QVERIFY(ClickAction(*f, f->AggiornaOra));
        QCOMPARE(prompter.messages, std::vector<std::string>{"Communication error"});
        QCOMPARE(SA->Comm.Enabled(), continuous);
        QVERIFY(!f->Busy);
    }

    // Continuous reading: every second the time, the date and the temperature; dashes while
    // the controller is silent, back when it answers; a closed link is opened again.
    void continuousReading_data() { AddTransports(); }
    void continuousReading() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TPgDiagnostic& d = *f->PgDiagnostic;
        link.sim.SetStatus(0x40, 0x40, 72 + 23);

        QTest::mouseClick(d.DBLetturaOra, Qt::LeftButton);
        QVERIFY(f->ContinuousClockReading);
        QVERIFY(f->TmOra->isActive());
        QCOMPARE(f->TmOra->interval(), 1000);
        HoldTimers(*f);
        QVERIFY(SA->LineOpen());
        QVERIFY(!f->Busy);
        f->PgDiagnostic->TickClockButtons();
        QVERIFY(d.DBLetturaOra->isHidden());
        QVERIFY(!d.DBStopReading->isHidden());

        // Busy covers the clock and the status read of a tick together.
        std::vector<bool> busy;
        clock.onPump = [&] { busy.push_back(f->Busy); };
        TSA::PumpCounter = 1500;
        link.sim.ClearRecords();
        f->TmOraTimer();
        clock.onPump = nullptr;
        QCOMPARE(Bodies(link.sim), (std::vector<std::string>{"OR", "?"}));
        QVERIFY(!busy.empty());
        for (bool b : busy) QVERIFY(b);
        QVERIFY(!f->Busy);
        QCOMPARE(d.MOra->Line(0), std::string("23:59:58"));
        QCOMPARE(d.MData->Line(0), std::string("31/12/11"));
        QCOMPARE(d.GLTemp->text(), QString::fromUtf8("23 \u00B0C"));

        // The next second.
        link.sim.SetClockDigits("070503090425");
        link.sim.SetStatus(0x40, 0x40, 72 - 5);
        f->TmOraTimer();
        QCOMPARE(d.MOra->Line(0), std::string("03:05:07"));
        QCOMPARE(d.MData->Line(0), std::string("09/04/25"));
        QCOMPARE(d.GLTemp->text(), QString::fromUtf8("-5 \u00B0C"));

        // Silent, then answering again.
        link.sim.SetSilent(true);
        f->TmOraTimer();
        QCOMPARE(d.MOra->Line(0), std::string("--:--:--"));
        QCOMPARE(d.MData->Line(0), std::string("--/--/--"));
        QCOMPARE(d.GLTemp->text(), QString("--"));
        link.sim.SetSilent(false);
        f->TmOraTimer();
        QCOMPARE(d.MOra->Line(0), std::string("03:05:07"));
        QVERIFY(prompter.messages.empty());

        // Another operation closed the serial port: the tick opens it again.
        SA->Disconnect();
        f->TmOraTimer();
        QCOMPARE(d.MOra->Line(0), std::string("03:05:07"));
        QVERIFY(SA->LineOpen());

        // A tick while another action runs reads nothing.
        {
            TDeviceAction other(*f, ControllerAddress, 1, 300);
            QVERIFY(other);
            link.sim.ClearRecords();
            f->TmOraTimer();
            QCOMPARE(link.sim.FrameCount(), size_t(0));
        }

        QTest::mouseClick(d.DBStopReading, Qt::LeftButton);
        QVERIFY(!f->ContinuousClockReading);
        QVERIFY(!f->TmOra->isActive());
        if (TUiTransport(transport) == TUiTransport::Pty) QVERIFY(!SA->LineOpen());
        f->PgDiagnostic->TickClockButtons();
        QVERIFY(d.MOra->Line(0).empty());
        QVERIFY(d.GLTemp->text().isEmpty());
        QVERIFY(!d.DBLetturaOra->isHidden());
    }

    // ONLINE, on a line where the reading's exchanges take most of every second: the main tick
    // runs inside the clock read's wait, and the operator's click on "Stop reading", delivered
    // through the event queue in that wait, finds the button usable and ends the reading there:
    // no status read, the link closed, "Reading" back at the next tick.
    void stopReadingWhileItsReadWaits_data() { AddTransports(); }
    void stopReadingWhileItsReadWaits() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TPgDiagnostic& d = *f->PgDiagnostic;
        QVERIFY(ClickAction(*f, f->LeggiConfigurazione));
        QVERIFY(f->Online);
        f->Timer1Timer();
        QVERIFY(ClickControl(d.DBLetturaOra));
        QVERIFY(f->ContinuousClockReading);
        HoldTimers(*f);
        f->Timer1Timer();
        QVERIFY(Reachable(d.DBStopReading, AimAt(d.DBStopReading)));

        bool posted = false, usable = false, stoppedInWait = false;
        clock.onPump = [&] {
            if (posted || !f->Busy) return;
            posted = true;
            f->Timer1Timer();  // the 100 ms tick fires in the waits' pumps
            usable = Reachable(d.DBStopReading, AimAt(d.DBStopReading));
            const QPointF at = AimAt(d.DBStopReading), global = d.DBStopReading->mapToGlobal(at);
            QCoreApplication::postEvent(d.DBStopReading, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                                         Qt::LeftButton, Qt::LeftButton, {}));
            QCoreApplication::postEvent(d.DBStopReading, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                                         Qt::LeftButton, Qt::NoButton, {}));
            QCoreApplication::processEvents();  // the rest of this pump delivers the click
            stoppedInWait = f->Busy && !f->ContinuousClockReading;
        };
        TSA::PumpCounter = 1500;  // the wait pumps at its first poll
        link.sim.ClearRecords();
        f->TmOraTimer();
        clock.onPump = nullptr;
        QVERIFY(posted);
        QVERIFY(usable);
        QVERIFY(stoppedInWait);
        QCOMPARE(Bodies(link.sim), std::vector<std::string>{"OR"});
        QVERIFY(!f->Busy);
        QVERIFY(!f->ContinuousClockReading);
        QVERIFY(!f->TmOra->isActive());
        QVERIFY(!SA->Comm.Enabled());
        QVERIFY(prompter.messages.empty());

        f->Timer1Timer();
        QVERIFY(d.DBStopReading->isHidden());
        QVERIFY(Reachable(d.DBLetturaOra, AimAt(d.DBLetturaOra)));
        QVERIFY(d.MOra->Line(0).empty());
        QVERIFY(d.GLTemp->text().isEmpty());
    }

    // Only the reading's own Busy leaves "Stop reading" usable: once ticks have read, and the
    // reading was stopped and started again, a configuration read's Busy takes it away while
    // the read runs (shown, greyed), and it is back when the read ends.
    void stopReadingOffWhileAnotherActionRuns_data() { AddTransports(); }
    void stopReadingOffWhileAnotherActionRuns() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TPgDiagnostic& d = *f->PgDiagnostic;
        QVERIFY(ClickAction(*f, f->LeggiConfigurazione));
        QVERIFY(f->Online);
        f->Timer1Timer();
        QVERIFY(ClickControl(d.DBLetturaOra));
        HoldTimers(*f);
        f->TmOraTimer();
        f->TmOraTimer();
        QCOMPARE(d.MOra->Line(0), std::string("23:59:58"));
        f->Timer1Timer();
        QVERIFY(ClickControl(d.DBStopReading));
        QVERIFY(!f->ContinuousClockReading);
        f->Timer1Timer();
        QVERIFY(ClickControl(d.DBLetturaOra));
        QVERIFY(f->ContinuousClockReading);
        HoldTimers(*f);
        f->Timer1Timer();
        QVERIFY(Reachable(d.DBStopReading, AimAt(d.DBStopReading)));

        bool ticked = false, shown = false, usable = true;
        clock.onPump = [&] {
            if (ticked || !f->Busy) return;
            ticked = true;
            f->Timer1Timer();  // the 100 ms tick fires in the read's wait
            shown = d.DBStopReading->isVisible();
            usable = Reachable(d.DBStopReading, AimAt(d.DBStopReading));
        };
        TSA::PumpCounter = 1500;  // the wait pumps at its first poll
        QVERIFY(ClickAction(*f, f->LeggiConfigurazione));
        clock.onPump = nullptr;
        QVERIFY(ticked);
        QVERIFY(shown);
        QVERIFY(!usable);
        QVERIFY(!f->Busy);
        QVERIFY(f->ContinuousClockReading);
        QVERIFY(prompter.messages.empty());
        f->Timer1Timer();
        QVERIFY(ClickControl(d.DBStopReading));
        QVERIFY(!f->ContinuousClockReading);
    }

    // The serial device goes away during continuous reading and comes back under the same
    // path (the map names a symlink; the test repoints it to a new pseudo-terminal): the
    // dashes while it is gone, then the port is opened anew by itself.
    void continuousReadingFindsAPortThatCameBack() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyUSB0");
        const auto point = [&](const std::string& to) {
            QFile::remove(link);
            QVERIFY(QFile::link(QString::fromStdString(to), link));
        };
        auto first = std::make_unique<TControllerSim>();
        TControllerSim second;
        TControllerSim* answering = first.get();
        TUiFakeClock clock;
        clock.onSleep = [&](int64_t) {
            if (answering) answering->WaitIdle(300);
        };
        point(first->StartPty());
        const std::vector<TPortEntry> map = {{S(link), "COM7"}};
        SetPortMapOverride(&map);
        SA->LanFlag = 0;
        SA->ComPort = 7;
        f->CopyLinkToGlmod();
        TScriptedPrompter prompter;
        TPgDiagnostic& d = *f->PgDiagnostic;
        first->SetClockDigits("070503090425");

        QTest::mouseClick(d.DBLetturaOra, Qt::LeftButton);
        QVERIFY(f->ContinuousClockReading);
        HoldTimers(*f);
        f->TmOraTimer();
        QCOMPARE(d.MOra->Line(0), std::string("03:05:07"));

        answering = nullptr;
        first->Stop();  // the adapter is pulled out
        first.reset();
        f->TmOraTimer();
        QCOMPARE(d.MOra->Line(0), std::string("--:--:--"));
        QCOMPARE(d.GLTemp->text(), QString("--"));

        second.SetClockDigits("110503090425");
        point(second.StartPty());  // and plugged in again
        answering = &second;
        f->TmOraTimer();
        QCOMPARE(d.MOra->Line(0), std::string("03:05:11"));
        QCOMPARE(second.Frames().back().raw, ControllerFrame("?"));
        QVERIFY(f->ContinuousClockReading);
        QVERIFY(prompter.messages.empty());

        QTest::mouseClick(d.DBStopReading, Qt::LeftButton);
        SA->Comm.Close();
        SetPortMapOverride(nullptr);
        second.Stop();
    }

    // Stopping while another action runs leaves the link to that action, which closes it.
    void stopReadingDuringAnotherAction() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Pty};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        f->DBLetturaOraClick();
        HoldTimers(*f);
        {
            TDeviceAction other(*f, ControllerAddress, 1, 300);
            QVERIFY(other);
            f->DBStopReadingClick();
            QVERIFY(!f->ContinuousClockReading);
            QVERIFY(SA->Comm.Enabled());
            ControllerStatus status;
            QVERIFY(SA->ReadStatus(status));
        }
        QVERIFY(!SA->Comm.Enabled());
        QVERIFY(prompter.messages.empty());
    }

    // "Reading" with the controller off: told, and nothing changes.
    void readingWithTheControllerOff() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Pty};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        link.sim.SetSilent(true);
        f->DBLetturaOraClick();
        QCOMPARE(prompter.messages, std::vector<std::string>{"Communication error"});
        QVERIFY(!f->ContinuousClockReading);
        QVERIFY(!f->TmOra->isActive());
        QVERIFY(!SA->Comm.Enabled());
        f->PgDiagnostic->TickClockButtons();
        QVERIFY(!f->PgDiagnostic->DBLetturaOra->isHidden());
    }

    // The single patterns, each as its frame.
    void singlePatterns_data() { AddTransports(); }
    void singlePatterns() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TPgDiagnostic& d = *f->PgDiagnostic;
        QTest::mouseClick(d.AdvGlowButton5, Qt::LeftButton);
        QTest::mouseClick(d.AdvGlowButton8, Qt::LeftButton);
        d.CSTestRighe->setValue(5);
        d.CSTestColonne->setValue(96);
        const std::vector<std::string> expected = {ControllerFrame(Pattern('1', 0)), ControllerFrame(Pattern('2', 0)),
                                                   ControllerFrame(Pattern('3', 4)), ControllerFrame(Pattern('4', 95))};
        std::vector<std::string> raw;
        for (const SimFrame& fr : link.sim.Frames()) raw.push_back(fr.raw);
        QCOMPARE(raw, expected);
        QVERIFY(prompter.messages.empty());
        QVERIFY(!f->Busy);

        link.sim.SetSilent(true);
        QVERIFY(ClickAction(*f, f->IndirizziDisplay));
        QCOMPARE(prompter.messages, std::vector<std::string>{"Communication error"});
    }

    // The automatic tests step through every row (or column) at the interval, each pattern
    // on the wire; Busy holds from the first pattern to the stop.
    void automaticTests_data() {
        QTest::addColumn<int>("transport");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("ticksPerStep");
        for (TUiTransport t : {TUiTransport::Tcp, TUiTransport::Pty}) {
            QTest::addRow("%s rows 100", TUiSim::Name(t)) << int(t) << true << 100 << 2;
            QTest::addRow("%s columns 150", TUiSim::Name(t)) << int(t) << false << 150 << 3;
        }
        QTest::addRow("tcp rows 1000") << int(TUiTransport::Tcp) << true << 1000 << 11;
    }
    void automaticTests() {
        QFETCH(int, transport);
        QFETCH(bool, rows);
        QFETCH(int, interval);
        QFETCH(int, ticksPerStep);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TPgDiagnostic& d = *f->PgDiagnostic;
        QSpinBox* spin = rows ? d.CSTestRighe : d.CSTestColonne;
        const int lines = rows ? 16 : 96;
        const char kind = rows ? '3' : '4';
        d.CSVel->setValue(interval);
        spin->setValue(lines);  // the first step repeats the last line, the next wraps to 1
        link.sim.ClearRecords();
        f->ContinuousClockReading = true;  // a start ends continuous reading, the link stays open

        QTest::mouseClick(rows ? d.GBTestRighe : d.GBTestCol, Qt::LeftButton);
        QVERIFY(rows ? d.RowTestRunning : d.ColumnTestRunning);
        QVERIFY(f->Busy);
        QVERIFY(!f->ContinuousClockReading);
        QVERIFY(f->TmGraphic->isActive());
        HoldTimers(*f);
        d.TickTestButtons();
        QVERIFY(!d.GBStop1->isHidden());
        QVERIFY(d.GBTestRighe->isHidden());

        // Another device action now does nothing.
        QVERIFY(ClickAction(*f, f->IndirizziDisplay));
        QCOMPARE(link.sim.FrameCount(), size_t(1));

        // Each step at its tick: line, then line, 1, 2, ..., line.
        std::vector<std::string> expected = {ControllerFrame(Pattern(kind, lines - 1))};
        std::vector<int> steppedAt;
        int tick = 0;
        for (int step = 0; step < lines + 1; ++step) {
            const size_t before = link.sim.FrameCount();
            do {
                f->TmGraphicTimer();
                link.sim.WaitIdle();  // a frame sent at this tick is counted at this tick
                ++tick;
                QVERIFY(f->Busy);
            } while (link.sim.FrameCount() == before && tick < 10000);
            steppedAt.push_back(tick);
            const int line = step == 0 ? lines : step;
            expected.push_back(ControllerFrame(Pattern(kind, line - 1)));
            QCOMPARE(spin->value(), line);
        }
        std::vector<std::string> raw;
        for (const SimFrame& fr : link.sim.Frames()) raw.push_back(fr.raw);
        QCOMPARE(raw, expected);
        for (size_t i = 0; i < steppedAt.size(); ++i) QCOMPARE(steppedAt[i], int(i + 1) * ticksPerStep);
        QVERIFY(prompter.messages.empty());

        // Stop: Busy off, the link closed, no more patterns.
        QTest::mouseClick(d.GBStop2, Qt::LeftButton);
        QVERIFY(!d.RowTestRunning && !d.ColumnTestRunning);
        QVERIFY(!f->Busy);
        if (TUiTransport(transport) == TUiTransport::Pty) QVERIFY(!SA->LineOpen());
        const size_t frames = link.sim.FrameCount();
        for (int i = 0; i < 3 * ticksPerStep; ++i) f->TmGraphicTimer();
        QCOMPARE(link.sim.FrameCount(), frames);
        QVERIFY(!f->TmGraphic->isActive());
    }

    // Stop pressed while a step waits for its reply ends the test when the step returns.
    void stopDuringAStep() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Pty};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TPgDiagnostic& d = *f->PgDiagnostic;
        d.CSVel->setValue(100);
        d.GBTestRigheClick();
        HoldTimers(*f);
        QVERIFY(d.RowTestRunning);
        bool stopped = false;
        clock.onPump = [&] {
            if (stopped || !d.TestStepBusy) return;
            stopped = true;
            d.GBStop1->click();
        };
        TSA::PumpCounter = 1500;
        f->TmGraphicTimer();
        f->TmGraphicTimer();
        clock.onPump = nullptr;
        QVERIFY(stopped);
        QVERIFY(!d.RowTestRunning);
        QVERIFY(!f->Busy);
        QVERIFY(!SA->Comm.Enabled());
        QVERIFY(prompter.messages.empty());
    }

    // A step without an answer stops the test; so does leaving the tab.
    void testStops_data() {
        QTest::addColumn<bool>("leaveTab");
        QTest::newRow("failed step") << false;
        QTest::newRow("tab change") << true;
    }
    void testStops() {
        QFETCH(bool, leaveTab);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Pty};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TPgDiagnostic& d = *f->PgDiagnostic;
        d.CSVel->setValue(100);
        d.GBTestColClick();
        HoldTimers(*f);
        QVERIFY(d.ColumnTestRunning);
        if (leaveTab) {
            f->PC->setCurrentWidget(f->TSConf);
            QVERIFY(prompter.messages.empty());
        } else {
            link.sim.SetSilent(true);
            f->TmGraphicTimer();
            f->TmGraphicTimer();
            QCOMPARE(prompter.messages, std::vector<std::string>{"Communication error"});
        }
        QVERIFY(!d.ColumnTestRunning);
        QVERIFY(!f->Busy);
        QVERIFY(!SA->Comm.Enabled());
    }

    // A start that is not acknowledged: told, the test does not start, the link closed.
    void startNotAcknowledged() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Pty};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        link.sim.SetSilent(true);
        f->PgDiagnostic->GBTestRigheClick();
        QCOMPARE(prompter.messages, std::vector<std::string>{"Communication error"});
        QVERIFY(!f->PgDiagnostic->RowTestRunning);
        QVERIFY(!f->Busy);
        QVERIFY(!SA->Comm.Enabled());
    }

    // Changing a spinner by hand during an automatic test sends nothing.
    void spinnersDuringATestSendNothing() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TPgDiagnostic& d = *f->PgDiagnostic;
        d.GBTestColClick();
        HoldTimers(*f);
        const size_t frames = link.sim.FrameCount();
        d.CSTestRighe->setValue(9);
        d.CSTestColonne->setValue(40);
        QCOMPARE(link.sim.FrameCount(), frames);
        d.GBStop1Click();
    }

    // The page as the operator sees it: the clock read, then a row test running.
    void screenshots() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TPgDiagnostic& d = *f->PgDiagnostic;
        link.sim.SetClockDigits("070512150326");
        link.sim.SetStatus(0x40, 0x40, 72 + 31);
        f->DBLetturaOraClick();
        HoldTimers(*f);
        f->TmOraTimer();
        f->Timer1Timer();
        HoldTimers(*f);
        FlushLayouts();
        const QImage clockShot = SaveArtifact(f, "diagnostic_clock");
        const QRect time(d.MOra->mapTo(f, QPoint(0, 0)), d.MOra->size());
        QVERIFY(LitDots(clockShot, time) > 100);
        QCOMPARE(d.MOra->Line(0), std::string("12:05:07"));
        QCOMPARE(d.GLTemp->text(), QString::fromUtf8("31 \u00B0C"));
        QVERIFY(d.MOra->isVisible() && d.MData->isVisible() && d.GLTemp->isVisible());

        f->DBStopReadingClick();
        d.CSTestRighe->setValue(7);
        d.GBTestRigheClick();
        HoldTimers(*f);
        f->Timer1Timer();
        HoldTimers(*f);
        FlushLayouts();
        SaveArtifact(f, "diagnostic_tests");
        QVERIFY(d.GBStop1->isVisible());
        QVERIFY(!d.GBTestRighe->isVisible());
        d.GBStop1Click();
    }
};

QTEST_MAIN(TestDiagnostic)
#include "tst_diagnostic.moc"
