// "Update System": the upgrade of a whole installation against simulated units
// over TCP and a pseudo-terminal: phases, checks, attempts, report, the backup in
// "System.ini" beside a wall configuration, restore, and the operator's stop.
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

#include "Files.h"
#include "Global.h"
#include "IniFile.h"
#include "Lists.h"
#include "UiTestSupport.h"

namespace {

// Newest files V1.10 / V1.20 / V2.10 in the driver folder.
void WriteNewestFiles(TAppFixture& app) {
    const QString driver = app.Path("Driver");
    QVERIFY(!WriteFirmwareFile(driver, "Velkran V1.10.s1x", "Velkran V1.10", 0x3000).empty());
    QVERIFY(!WriteFirmwareFile(driver, "Morix V1.20.s1x", "Morix V1.20", 0x3000).empty());
    QVERIFY(!WriteFirmwareFile(driver, "QWT V2.10.s19", "QWT482 V2.10", 0xC200).empty());
    // An older file of each kind is not the one taken.
    QVERIFY(!WriteFirmwareFile(driver, "Morix V1.09.s1x", "Morix V1.09", 0x3000).empty());
}

// Two power units and three displays with six LED boards each, all older than the files.
void OldInstallation(TUiInstallation& inst, int displays = 3) {
    inst.units.SetPower(0, "V1.09");
    inst.units.SetPower(1, "V1.09");
    for (int d = 1; d <= displays; ++d) inst.units.AddDisplay(d, "V1.14", "V2.05");
}

// The loader events of one kind of board.
std::vector<LoaderEvent> EventsOf(TUiInstallation& inst, SimBoard board) {
    std::vector<LoaderEvent> out;
    for (const LoaderEvent& e : inst.loader.Events())
        if (e.board == board) out.push_back(e);
    return out;
}

int Writes(TUiInstallation& inst, SimBoard board) {
    int n = 0;
    for (const LoaderEvent& e : EventsOf(inst, board)) n += e.what == "write";
    return n;
}

// Scripted answers, and the virtual time at which each message came.
class TTimedPrompter : public TScriptedPrompter {
public:
    explicit TTimedPrompter(const TFakeClock& clock) : clock_(clock) {}
    TAnswer Message(const std::string& text, const std::string& caption, TButtons buttons) override {
        at.push_back(clock_.now);
        return TScriptedPrompter::Message(text, caption, buttons);
    }
    std::vector<int64_t> at;

private:
    const TFakeClock& clock_;
};

QString TabCaption(TForm1* f) { return f->PC->tabText(f->PC->indexOf(f->TSCheck)); }
QColor TabColour(TForm1* f) { return f->PC->tabBar()->tabTextColor(f->PC->indexOf(f->TSCheck)); }

// A wall configuration in "System.ini": it must outlive the backup.
void WriteWallConfiguration(TForm1* f) {
    TIniFile ini(f->DefaultConfigPath);
    ini.WriteString("Display", "Across", "2");
    ini.WriteString("Brightness", "Level1", "40");
    QVERIFY(ini.UpdateFile());
}

// A firmware file as README.md makes one: the text, 1000 zero bytes, through binutils'
// objcopy at the given address.
std::string ReadmeFirmwareFile(const QString& folder, const QString& name, const QByteArray& text, uint32_t at) {
    QDir().mkpath(folder);
    const QString bin = folder + "/fw.bin", out = folder + "/" + name;
    QFile f(bin);
    if (!f.open(QIODevice::WriteOnly) || f.write(text + QByteArray(1000, '\0')) != text.size() + 1000) return {};
    f.close();
    int rc = -1;
    RunTool("objcopy", {"-I", "binary", "-O", "srec", "--change-addresses", QString("0x%1").arg(at, 0, 16), bin, out},
            &rc);
    QFile::remove(bin);
    return rc == 0 ? out.toStdString() : std::string();
}

}  // namespace

class TestSystemUpgrade : public QObject {
    Q_OBJECT
private:
private slots:
    void upgradeRunsEveryPhaseAndChecks_data() { AddTransports(); }
    void upgradeRunsEveryPhaseAndChecks() {
        QFETCH(int, transport);
        const bool pty = transport == int(TUiTransport::Pty);
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        WriteNewestFiles(app);
        WriteWallConfiguration(f);
        TUiInstallation inst{TUiTransport(transport)};
        OldInstallation(inst);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        prompter.answers = {TAnswer::Yes, TAnswer::Yes};
        TPgSystem& p = *f->PgSystem;
        p.CHShowFirmware->setChecked(true);
        f->ContinuousClockReading = true;

        // A tick inside every pumped wait, as the timer would; one screenshot mid-run.
        bool busyThroughout = true, inTick = false, shot = false, stopShown = false;
        std::vector<std::string> titles;
        clock.onPump = [&] {
            if (inTick) return;
            inTick = true;
            busyThroughout = busyThroughout && f->DeviceActionRunning();
            stopShown = stopShown || !p.GBStopUpgrade->isHidden();
            f->Timer1Timer();
            titles.push_back(f->ApplicationTitle);
            if (!shot && !pty && Writes(inst, SimBoard::Cpu) == 2) {
                shot = true;
                QVERIFY(f->grab().save(ArtifactsFolder() + "/update-system-running.png"));
            }
            inTick = false;
        };

        QVERIFY(ClickAction(*f, f->ControllaSistema));

        QCOMPARE(prompter.messages,
                 (std::vector<std::string>{"Check graphic display?", "Upgrade graphic display?"}));
        QCOMPARE(p.GLReport->text(), QString("The system has been updated and works correctly"));
        QCOMPARE(TabCaption(f), QString("System Updated"));
        QCOMPARE(TabColour(f), QColor(0, 128, 0));
        QCOMPARE(f->PC->currentWidget(), f->TSCheck);
        QVERIFY(busyThroughout);
        QVERIFY(stopShown);
        QVERIFY(!f->Busy);
        QVERIFY(!SA->Abort);
        QVERIFY(!f->ContinuousClockReading);
        QVERIFY(p.CPControlla->isHidden());
        QVERIFY(p.GBStopUpgrade->isHidden());
        QVERIFY(std::find(titles.begin(), titles.end(), "Panelwright 50 %") != titles.end() ||
                std::any_of(titles.begin(), titles.end(),
                            [](const std::string& t) { return t.size() > 12 && t.back() == '%'; }));

        // Power, then CPU, then LED boards, each once; on the serial line the power
        // board's loader runs at 115200 baud after its wake-up at 9600.
        std::vector<SimBoard> order;
        for (const LoaderEvent& e : inst.loader.Events())
            if (e.what == "finish" && (order.empty() || order.back() != e.board)) order.push_back(e.board);
        QCOMPARE(order, (std::vector<SimBoard>{SimBoard::Power, SimBoard::Cpu, SimBoard::Display}));
        for (SimBoard b : {SimBoard::Power, SimBoard::Cpu, SimBoard::Display}) QCOMPARE(Writes(inst, b), 3);
        if (pty) {
            for (const LoaderEvent& e : inst.loader.Events()) {
                const bool fast = e.board == SimBoard::Power && e.what != "wake";
                QCOMPARE(e.baud, fast ? 115200u : 9600u);
            }
        }
        // The check scan saw the new versions.
        QCOMPARE(inst.units.Version(SimUnitKind::Power, 1), std::string("V 1.10"));
        QCOMPARE(inst.units.Version(SimUnitKind::Cpu, 3), std::string("V 1.20"));
        QCOMPARE(inst.units.Version(SimUnitKind::Led, 3, 6), std::string("V 2.10"));
        QCOMPARE(p.MSistema->toPlainText(), QString("V 1.10\nV 1.20\nV 2.10 (18)"));
        QCOMPARE(p.GLUnita->text(), QString("Dravik : 2"));
        QCOMPARE(p.GLDisplay->text(), QString("Display : 3"));

        // No backup left; the wall configuration in the same file is.
        QVERIFY(!SystemIdentityExists(f->DefaultConfigPath));
        QVERIFY(FileExists(f->DefaultConfigPath));
        QCOMPARE(TIniFile(f->DefaultConfigPath).ReadString("Display", "Across", ""), std::string("2"));

        if (!pty) {
            QVERIFY(shot);
            QVERIFY(f->grab().save(ArtifactsFolder() + "/update-system-done.png"));
        }
    }

    // "Read" on a controller older than the power-board firmware the program carries (1.09)
    // offers the upgrade and runs it inside the read's action: the "Update System" tab
    // shows, the configuration is not read.
    void readOfAnOldControllerUpgrades() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        WriteNewestFiles(app);
        TUiInstallation inst{TUiTransport::Tcp};
        OldInstallation(inst);
        inst.units.SetPower(0, "V1.08");
        inst.units.SetPower(1, "V1.08");
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        prompter.answers = {TAnswer::Yes, TAnswer::Yes};
        QVERIFY(ClickAction(*f, f->LeggiConfigurazione));
        QVERIFY(!prompter.messages.empty());
        QCOMPARE(prompter.messages.front(), std::string("Graphic display has not been updated. Upgrade system?"));
        QVERIFY(f->PC->isTabVisible(f->PC->indexOf(f->TSCheck)));
        QCOMPARE(f->PC->currentWidget(), f->TSCheck);
        for (SimBoard b : {SimBoard::Power, SimBoard::Cpu, SimBoard::Display}) QCOMPARE(Writes(inst, b), 3);
        QCOMPARE(f->PgSystem->GLReport->text(), QString("The system has been updated and works correctly"));
        for (const SimFrame& fr : inst.link.sim.Frames())
            QVERIFY(!(fr.kind == SimFrameKind::Command && fr.body == "R"));  // the configuration is not read
        QVERIFY(!f->Busy);
        QVERIFY(!f->Online);
    }

    // A display that stays missing: 3 attempts, "! Not Updated", the backup stays.
    // When it is back in its loader, the next run restores it against the backup.
    void missingDisplayThenRestore() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        WriteNewestFiles(app);
        TUiInstallation inst{TUiTransport::Tcp};
        OldInstallation(inst);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        TPgSystem& p = *f->PgSystem;

        // The backup an interrupted run left: three displays.
        TSistema earlier;
        earlier.PowerVersions = {"V1.09", "V1.09", "", ""};
        for (int d = 0; d < 3; ++d) {
            earlier.CpuVersions[d] = "V1.14";
            earlier.BoardVersions[d].fill("V2.05");
        }
        QVERIFY(SaveSystemIdentity(f->DefaultConfigPath, earlier));
        inst.units.SetCpu(3, "V1.14", SimUnitState::Absent);
        for (int b = 1; b <= 6; ++b) inst.units.SetLed(3, b, "V2.05", SimUnitState::Absent);

        prompter.answers = {TAnswer::Yes, TAnswer::Yes};
        f->ControllaSistemaExecute();
        QCOMPARE(p.GLReport->text(), QString("! Not Updated"));
        QCOMPARE(TabCaption(f), QString("! NOT UPDATED"));
        QCOMPARE(TabColour(f), QColor(255, 0, 0));
        QCOMPARE(inst.units.Images(SimUnitKind::Power), 1);  // the power units came back at once
        QCOMPARE(inst.units.Images(SimUnitKind::Cpu), 3);
        QCOMPARE(inst.units.Images(SimUnitKind::Led), 3);
        int wakes = 0;
        for (const LoaderEvent& e : EventsOf(inst, SimBoard::Display)) wakes += e.what == "wake";
        QCOMPARE(wakes, 8);  // the LED boards are woken on the first attempt only
        QVERIFY(SystemIdentityExists(f->DefaultConfigPath));
        QCOMPARE(LoadSystemIdentity(f->DefaultConfigPath).DisplayCount, 3);
        QVERIFY(!f->Busy);

        // Display 3 now sits in its loader: a CPU image brings it back.
        inst.units.SetCpu(3, "V1.14", SimUnitState::Waiting);
        for (int b = 1; b <= 6; ++b) inst.units.SetLed(3, b, "V2.05", SimUnitState::Waiting);
        inst.loader.Clear();
        prompter.messages.clear();
        prompter.answers = {TAnswer::Yes, TAnswer::Yes};
        std::vector<QString> reports;
        clock.onPump = [&] {
            if (reports.empty() || reports.back() != p.GLReport->text()) reports.push_back(p.GLReport->text());
        };
        f->ControllaSistemaExecute();
        QVERIFY(std::find(reports.begin(), reports.end(),
                          QString("There was an error in previous updating. System will be restored.")) !=
                reports.end());
        QCOMPARE(p.GLReport->text(), QString("The system has been updated and works correctly"));
        QCOMPARE(TabCaption(f), QString("System Updated"));
        QCOMPARE(inst.units.State(SimUnitKind::Cpu, 3), SimUnitState::Present);
        QCOMPARE(inst.units.Version(SimUnitKind::Led, 3, 4), std::string("V 2.10"));
        // Every kind was reloaded, though the power units were current.
        QCOMPARE(Writes(inst, SimBoard::Power), 3);
        QVERIFY(!SystemIdentityExists(f->DefaultConfigPath));
        QVERIFY(!FileExists(f->DefaultConfigPath));  // nothing else was in the file
    }

    // Stop during a flash: the run ends within a block, the backup stays, Busy and the
    // abort flag are cleared, and the next identification works.
    void stopDuringAFlash_data() { AddTransports(); }
    void stopDuringAFlash() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        WriteNewestFiles(app);
        TUiInstallation inst{TUiTransport(transport)};
        OldInstallation(inst);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        prompter.answers = {TAnswer::Yes, TAnswer::Yes, TAnswer::Yes};
        TPgSystem& p = *f->PgSystem;
        int writesAtStop = -1;
        clock.onPump = [&] {
            if (writesAtStop >= 0 || Writes(inst, SimBoard::Cpu) < 1) return;
            writesAtStop = Writes(inst, SimBoard::Cpu);
            QVERIFY(p.GBStopUpgrade->isEnabled());
            QTest::mouseClick(p.GBStopUpgrade, Qt::LeftButton);
        };

        f->ControllaSistemaExecute();

        QVERIFY(writesAtStop >= 1);
        QCOMPARE(prompter.messages.back(), std::string("Stop updating?"));
        QVERIFY(Writes(inst, SimBoard::Cpu) <= writesAtStop + 1);
        for (const LoaderEvent& e : EventsOf(inst, SimBoard::Cpu)) QVERIFY(e.what != "finish");
        QVERIFY(EventsOf(inst, SimBoard::Display).empty());
        QCOMPARE(inst.units.Version(SimUnitKind::Cpu, 1), std::string("V1.14"));
        QCOMPARE(p.GLReport->text(), QString("Updating stopped"));
        QVERIFY(SystemIdentityExists(f->DefaultConfigPath));
        QVERIFY(!f->Busy);
        QVERIFY(!SA->Abort);
        QVERIFY(p.GBStopUpgrade->isHidden());

        clock.onPump = nullptr;
        f->IdentificaExecute();
        QCOMPARE(p.SGId->item(1, 1)->text(), QString("V1.14"));
        QCOMPARE(p.GLPower[1]->text(), QString("V 1.10"));
    }

    // The controller goes away in the middle of one kind of board's update and the operator
    // stops it: the kind's failure comes within 10 s of the click, the loader left and its
    // final sleep included, not after a LAN pause and a poll for every frame left.
    void stopWithTheControllerGone_data() { AddTransports(); }
    void stopWithTheControllerGone() {
        QFETCH(int, transport);
        const bool pty = transport == int(TUiTransport::Pty);
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        TPgSystem& p = *f->PgSystem;
        const QString dir = app.Path("files");
        const struct {
            QPushButton* button;
            std::string file;
            SimBoard board;
            const char* goneAt;  // the loader step after which the controller goes
            const char* failure;
        } cases[] = {
            {p.AdvGlowButton3, WriteFirmwareFile(dir, "Morix V1.20.s1x", "Morix V1.20", 0x3000, 3000), SimBoard::Cpu,
             "erase", "Error updating cpu"},
            {p.AdvGlowButton3, WriteFirmwareFile(dir, "Morix V1.20.s1x", "Morix V1.20", 0x3000, 3000), SimBoard::Cpu,
             "write", "Error updating cpu"},
            {p.AdvGlowButton2, WriteFirmwareFile(dir, "Velkran V1.10.s1x", "Velkran V1.10", 0x3000, 3000),
             SimBoard::Power, "erase", "Error updating Velkran"},
            // The LED boards' update ends with a sleep of 8 s of its own.
            {p.AdvGlowButton9, WriteFirmwareFile(dir, "QWT V2.10.s19", "QWT482 V2.10", 0xC200, 3000),
             SimBoard::Display, "write", "Error updating led boards"},
        };
        for (const auto& c : cases) {
            const QString which = QString("%1 after %2").arg(c.failure, c.goneAt);
            TUiInstallation inst{TUiTransport(transport)};
            OldInstallation(inst, 1);
            TUiFakeClock clock(&inst.link.sim);
            TTimedPrompter prompter(clock);
            prompter.openAnswers = {c.file};
            prompter.answers = {TAnswer::Yes};
            bool gone = false;
            int64_t clickedAt = -1;
            clock.onPump = [&] {
                if (!gone) {
                    for (const LoaderEvent& e : inst.loader.Events()) {
                        if (e.board != c.board || e.what != c.goneAt) continue;
                        inst.link.sim.Stop();  // the far end of the socket closes, the pty hangs up
                        gone = true;
                        break;
                    }
                    return;
                }
                if (clickedAt >= 0) return;
                QVERIFY(p.GBStopUpgrade->isVisible());
                clickedAt = clock.now;
                QTest::mouseClick(p.GBStopUpgrade, Qt::LeftButton);
            };

            QTest::mouseClick(c.button, Qt::LeftButton);

            QVERIFY2(clickedAt >= 0, qPrintable(which));
            // The power board's loader runs at 115200 baud: the rate the port goes back to
            // cannot be set on a terminal that has hung up, and the port says so.
            std::vector<std::string> expected{"Stop updating?", c.failure};
            if (pty && c.board == SimBoard::Power) expected.insert(expected.begin() + 1, "Error Setting BaudRate");
            QVERIFY2(prompter.messages == expected, qPrintable(which + ": " + Q(LinesText(prompter.messages))));
            const int64_t took = prompter.at.back() - clickedAt;
            QVERIFY2(took <= 10000, qPrintable(which + QString(": %1 ms").arg(took)));
            for (const LoaderEvent& e : inst.loader.Events()) QVERIFY(e.what != "finish");
            QVERIFY(p.GBStopUpgrade->isHidden());
            QVERIFY(!SA->Abort);
            QVERIFY(!f->Busy);
            clock.onPump = nullptr;
        }
    }

    // Nothing answers and no loader: the operator is told, nothing is flashed or saved.
    void silentInstallation() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        WriteNewestFiles(app);
        TUiInstallation inst{TUiTransport::Pty};
        inst.loader.FailBoard(SimBoard::Probe, true);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        prompter.answers = {TAnswer::Yes};
        f->ControllaSistemaExecute();
        QCOMPARE(prompter.messages, (std::vector<std::string>{"Check graphic display?",
                                                              "The display is not answering. Check connections."}));
        QCOMPARE(f->PgSystem->GLReport->text(), QString());
        QCOMPARE(TabCaption(f), QString("Upgrade"));
        QCOMPARE(TabColour(f), QColor(0, 0, 128));
        QVERIFY(!FileExists(f->DefaultConfigPath));
        int probes = 0;
        for (const LoaderEvent& e : inst.loader.Events()) {
            QVERIFY(e.what == "H" || e.what == "H0" || e.what == "probe");
            if (e.what == "probe") {
                ++probes;
                QCOMPARE(e.baud, 115200u);
            }
        }
        QVERIFY(probes >= 1);  // one a try
    }

    // A controller stuck in its loader answers only the loader's frames, and the scan's
    // last "H0" goes unacknowledged: the probe goes out as it is ("#I", no status query
    // before it), its answer pays that acknowledgement first, and the restore runs.
    void restoreAfterALostAcknowledgementOfTheLoaderSwitch_data() { AddTransports(); }
    void restoreAfterALostAcknowledgementOfTheLoaderSwitch() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        WriteNewestFiles(app);
        TUiInstallation inst{TUiTransport(transport)};
        inst.units.SetPower(0, "V1.09", SimUnitState::Waiting);
        for (int d = 1; d <= 2; ++d) {
            inst.units.SetCpu(d, "V1.14", SimUnitState::Waiting);
            for (int b = 1; b <= 6; ++b) inst.units.SetLed(d, b, "V2.05", SimUnitState::Waiting);
        }
        inst.loader.AnswerOnlyLoaderFrames(true);
        inst.loader.SetStuck(true);
        // The scan answers 16 "H", then the "H0": the eighth loses its answer.
        inst.link.sim.SetFaults([](const SimFrame& fr, int i) {
            SimFault fault;
            fault.lostReply = fr.body == "H0" && i == 23;
            return fault;
        });
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        prompter.answers = {TAnswer::Yes, TAnswer::Yes};
        QVERIFY(ClickAction(*f, f->ControllaSistema));

        QCOMPARE(prompter.messages,
                 (std::vector<std::string>{"Check graphic display?", "Upgrade graphic display?"}));
        QCOMPARE(f->PgSystem->GLReport->text(), QString("The system has been updated and works correctly"));
        QCOMPARE(inst.units.State(SimUnitKind::Power, 0), SimUnitState::Present);
        QCOMPARE(inst.units.State(SimUnitKind::Led, 2, 6), SimUnitState::Present);
        // From the scan's last "H0" to the power update's first "H": the probe, once a try
        // (the first try's answer pays the lost acknowledgement).
        const std::vector<SimFrame> frames = inst.link.sim.Frames();
        size_t from = 0;
        while (from < frames.size() && frames[from].body != "H0") ++from;
        while (from < frames.size() && frames[from].body == "H0") ++from;
        size_t to = from;
        while (to < frames.size() && frames[to].body != "H") ++to;
        std::vector<std::string> probe;
        for (size_t i = from; i < to; ++i) probe.push_back(frames[i].raw);
        const std::string hashI("\x04\x04\x91\x02#I\x03\xFA", 8);
        QCOMPARE(probe, (std::vector<std::string>{hashI, hashI}));
        for (size_t i = from; i < to; ++i)
            if (frames[i].tty) QCOMPARE(frames[i].baud, 115200u);
        for (const SimFrame& fr : frames) {
            QVERIFY(fr.raw != std::string("\x04\x04\x91\x02?\x03\xAF", 7));
            QVERIFY(fr.kind != SimFrameKind::Sum);
        }
        QVERIFY(!f->Busy);
    }

    // The newest power-board file cannot be read: the upgrade says so once, naming it,
    // flashes the other kinds, and ends not updated.
    void upgradeNamesAFileThatCannotBeRead() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        WriteNewestFiles(app);
        const std::string power = S(app.Path("Driver")) + "/Velkran V1.10.s1x";
        TUiInstallation inst{TUiTransport::Tcp};
        OldInstallation(inst);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        prompter.answers = {TAnswer::Yes, TAnswer::Yes};
        const TNoReadOverride asOperator;
        if (!TNoReadOverride::Unreadable(power)) QSKIP("this user reads a file of mode 0");
        QVERIFY(ClickAction(*f, f->ControllaSistema));
        QCOMPARE(prompter.messages,
                 (std::vector<std::string>{"Check graphic display?", "Upgrade graphic display?",
                                           "The firmware file " + power + " cannot be read."}));
        QCOMPARE(f->PgSystem->GLReport->text(), QString("! Not Updated"));
        QCOMPARE(Writes(inst, SimBoard::Power), 0);
        QVERIFY(Writes(inst, SimBoard::Cpu) > 0);
        QCOMPARE(inst.units.Version(SimUnitKind::Power, 0), std::string("V1.09"));
        QVERIFY(!f->Busy);
    }

    // "Open default drivers": each update dialog opens on the newest file of its kind that
    // the driver folder holds now (a name beyond ASCII too), not on the names the program
    // was built with; a kind with no file opens on the folder. The file proposed loads.
    void updateDialogsProposeTheFilesThere() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        const QString driver = app.Path("Driver");
        QVERIFY(!WriteFirmwareFile(driver, QString::fromUtf8("Velkran V1.10 \u00e4.s1x"), "Velkran V1.10", 0x3000).empty());
        QVERIFY(!WriteFirmwareFile(driver, "Velkran V1.05.s1x", "Velkran V1.05", 0x3000).empty());
        QVERIFY(!WriteFirmwareFile(driver, "QWT V2.10.s19", "QWT482 V2.10", 0xC200).empty());
        TUiInstallation inst{TUiTransport::Tcp};
        OldInstallation(inst);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        TPgSystem& p = *f->PgSystem;
        QTabBar* bar = f->PC->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(f->PC->indexOf(f->TSIdentifica)).center());
        QCOMPARE(f->PC->currentWidget(), f->TSIdentifica);
        QVERIFY(p.CHOpenDefault->isChecked());
        const std::string folder = S(driver) + "/";

        // Cancelled: only what each dialog was opened on.
        for (QPushButton* b : {p.AdvGlowButton9, p.AdvGlowButton3}) QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(prompter.openProposals, (std::vector<std::string>{folder + "QWT V2.10.s19", folder}));
        QCOMPARE(prompter.openFolders, (std::vector<std::string>{folder, folder}));
        QCOMPARE(inst.link.sim.FrameCount(), size_t(0));

        // The power board from the file proposed.
        prompter.openProposals.clear();
        prompter.openAnswers = {folder + "Velkran V1.10 \xE4.s1x"};
        QTest::mouseClick(p.AdvGlowButton2, Qt::LeftButton);
        QCOMPARE(prompter.openProposals, std::vector<std::string>{folder + "Velkran V1.10 \xE4.s1x"});
        QVERIFY(prompter.messages.empty());
        QCOMPARE(inst.units.Version(SimUnitKind::Power, 0), std::string("V 1.10"));
        QCOMPARE(Writes(inst, SimBoard::Power), 3);
        QVERIFY(!f->Busy);
    }

    // After an update of one kind of board, the identification that follows judges the
    // units of that kind: a CPU update is not failed by an LED board that has gone silent,
    // an LED update is.
    void updateJudgesTheUnitsItUpdated_data() {
        QTest::addColumn<bool>("leds");
        QTest::addColumn<QString>("told");
        QTest::newRow("cpu") << false << QString();
        QTest::newRow("led") << true << "The led boards do not answer after the update";
    }
    void updateJudgesTheUnitsItUpdated() {
        QFETCH(bool, leds);
        QFETCH(QString, told);
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        WriteNewestFiles(app);
        TUiInstallation inst{TUiTransport::Tcp};
        OldInstallation(inst);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        TPgSystem& p = *f->PgSystem;
        QTabBar* bar = f->PC->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(f->PC->indexOf(f->TSIdentifica)).center());
        QTest::mouseClick(p.GBIdentifica, Qt::LeftButton);
        QCOMPARE(p.SGId->item(1 + 7 + 3, 2)->text(), QString("V2.05"));  // display 2, board 3
        // Board 3 of display 2 stops answering; every display still does.
        inst.units.SetLed(2, 3, "V2.05", SimUnitState::Absent);

        const std::string folder = S(app.Path("Driver")) + "/";
        prompter.openAnswers = {folder + (leds ? "QWT V2.10.s19" : "Morix V1.20.s1x")};
        QTest::mouseClick(leds ? p.AdvGlowButton9 : p.AdvGlowButton3, Qt::LeftButton);

        QCOMPARE(Writes(inst, leds ? SimBoard::Display : SimBoard::Cpu), 3);
        QCOMPARE(inst.units.Version(leds ? SimUnitKind::Led : SimUnitKind::Cpu, 1, leds ? 1 : 0),
                 std::string(leds ? "V 2.10" : "V 1.20"));
        // Identified again: every display, and the silent board's empty cell.
        QCOMPARE(p.SGId->item(1 + 7, 1)->text(), QString(leds ? "V1.14" : "V 1.20"));
        QCOMPARE(p.SGId->item(1 + 7 + 3, 2)->text(), QString());
        QCOMPARE(prompter.messages, told.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{S(told)});
        QVERIFY(!f->Busy);
    }

    // README.md's try without a controller, end to end: its three firmware files in Driver
    // and the units pwsim_server puts on the bus. Read asks to upgrade the older controller;
    // the upgrade, from Read's Yes or from the Upgrade menu, ends "System Updated" with every
    // unit answering its file's version, and Read then reads the configuration.
    void readmeRecipeEndsUpdated_data() {
        QTest::addColumn<int>("transport");
        QTest::addColumn<bool>("fromRead");
        QTest::newRow("Read's Yes, LAN") << int(TUiTransport::Tcp) << true;
        QTest::newRow("Upgrade menu, serial line") << int(TUiTransport::Pty) << false;
    }
    void readmeRecipeEndsUpdated() {
        QFETCH(int, transport);
        QFETCH(bool, fromRead);
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        const QString driver = app.Path("Driver");
        QVERIFY(!ReadmeFirmwareFile(driver, "Velkran V3.10.s1x", "Velkran 3.10", 0x3000).empty());
        QVERIFY(!ReadmeFirmwareFile(driver, "Morix V1.20.s1x", "Morix 1.20", 0x3000).empty());
        QVERIFY(!ReadmeFirmwareFile(driver, "QWT482 V2.10.s19", "QWT482 2.10", 0xC200).empty());
        TUiInstallation inst{TUiTransport(transport)};
        inst.units.SetPower(0, "V 3.05");
        inst.units.AddDisplay(1, "V 1.14", "V 2.05");
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        TPgSystem& p = *f->PgSystem;
        QTabBar* bar = f->PC->tabBar();
        auto clickTab = [&](QWidget* page) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(f->PC->indexOf(page)).center());
            QCOMPARE(f->PC->currentWidget(), page);
        };
        auto configurationReads = [&] {
            int n = 0;
            for (const SimFrame& fr : inst.link.sim.Frames()) n += fr.kind == SimFrameKind::Command && fr.body == "R";
            return n;
        };
        const std::string question = "Graphic display has not been updated. Upgrade system?";

        clickTab(f->TSConf);
        if (fromRead) {
            prompter.answers = {TAnswer::Yes, TAnswer::Yes};
            QTest::mouseClick(f->PgConf->GBRead, Qt::LeftButton);
            QCOMPARE(prompter.messages, (std::vector<std::string>{question, "Upgrade graphic display?"}));
        } else {
            // No: nothing read, still OFFLINE; then the upgrade from the menu.
            prompter.answers = {TAnswer::No};
            QTest::mouseClick(f->PgConf->GBRead, Qt::LeftButton);
            QCOMPARE(prompter.messages, std::vector<std::string>{question});
            QVERIFY(!f->Online);
            QVERIFY(!f->PC->isTabVisible(f->PC->indexOf(f->TSCheck)));
            prompter.messages.clear();
            prompter.answers = {TAnswer::Yes, TAnswer::Yes};
            QVERIFY(ClickAction(*f, f->ControllaSistema));
            QCOMPARE(prompter.messages,
                     (std::vector<std::string>{"Check graphic display?", "Upgrade graphic display?"}));
        }
        QCOMPARE(configurationReads(), 0);
        QCOMPARE(f->PC->currentWidget(), f->TSCheck);
        QCOMPARE(p.GLReport->text(), QString("The system has been updated and works correctly"));
        QCOMPARE(TabCaption(f), QString("System Updated"));
        QCOMPARE(TabColour(f), QColor(0, 128, 0));
        for (SimBoard b : {SimBoard::Power, SimBoard::Cpu, SimBoard::Display}) QCOMPARE(Writes(inst, b), 8);
        QCOMPARE(inst.units.Version(SimUnitKind::Power, 0), std::string("V 3.10"));
        QCOMPARE(inst.units.Version(SimUnitKind::Cpu, 1), std::string("V 1.20"));
        QCOMPARE(inst.units.Version(SimUnitKind::Led, 1, 6), std::string("V 2.10"));
        QVERIFY(!f->Busy);

        // On the "Update System" tab the firmware found by the last check.
        clickTab(f->TSCheck);
        QTest::mouseClick(p.CHShowFirmware, Qt::LeftButton);
        f->Timer1Timer();
        QVERIFY(p.MSistema->isVisible());
        QCOMPARE(p.MSistema->toPlainText(), QString("V 3.10\nV 1.20\nV 2.10 (6)"));

        // Current now: Read asks nothing and reads the configuration.
        prompter.messages.clear();
        clickTab(f->TSConf);
        QTest::mouseClick(f->PgConf->GBRead, Qt::LeftButton);
        QVERIFY(prompter.messages.empty());
        QCOMPARE(configurationReads(), 1);
        QVERIFY(f->Online);
        QVERIFY(!f->Busy);
    }

    void missingFilesRefuseTheUpgrade() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        WriteFirmwareFile(app.Path("Driver"), "Velkran V1.10.s1x", "Velkran V1.10", 0x3000);
        TUiInstallation inst{TUiTransport::Tcp};
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        f->ControllaSistemaExecute();
        QCOMPARE(prompter.messages, std::vector<std::string>{
                                        "There are some missing files. It's not possible to upgrade graphic display."});
        QCOMPARE(inst.link.sim.FrameCount(), size_t(0));
        // The upgrade is reached from the main menu.
        QVERIFY(f->menuBar()->findChild<QMenu*>("MUpgrade")->actions().contains(f->ControllaSistema));
    }
};

QTEST_MAIN(TestSystemUpgrade)
#include "tst_system_upgrade.moc"
