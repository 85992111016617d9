// "System check": the identification grid and the updates of one kind of board,
// against simulated units over TCP and a pseudo-terminal.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>

#include "Global.h"
#include "UiTestSupport.h"

namespace {

QString Cell(QTableWidget* g, int row, int col) {
    const QTableWidgetItem* item = g->item(row, col);
    return item ? item->text() : QString();
}

int VersionQueries(TControllerSim& sim, uint8_t address) {
    int n = 0;
    for (const SimFrame& f : sim.Frames()) n += f.kind == SimFrameKind::Command && f.address == address && f.body == "I";
    return n;
}

// A button of "System check", clicked with the tab brought forward first.
bool ClickOnSystemCheck(TForm1& f, QWidget* button) {
    return ClickTab(f, f.TSIdentifica) && ClickControl(button);
}

}  // namespace

class TestSystem : public QObject {
    Q_OBJECT
private:
    // Two power units, displays 1..3 with six LED boards each.
    static void TwoUnitsThreeDisplays(TUiInstallation& inst) {
        inst.units.SetPower(0, "V1.09");
        inst.units.SetPower(1, "V1.08");
        for (int d = 1; d <= 3; ++d) inst.units.AddDisplay(d, "V1.1" + std::to_string(3 + d), "V2.05");
    }

private slots:
    void identifyListsEveryUnit_data() { AddTransports(); }
    void identifyListsEveryUnit() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        TUiInstallation inst{TUiTransport(transport)};
        TwoUnitsThreeDisplays(inst);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        bool busyThroughout = true;
        clock.onPump = [&] { busyThroughout = busyThroughout && f->DeviceActionRunning(); };
        TPgSystem& p = *f->PgSystem;
        p.Found.Board[9][3] = true;  // an earlier identification's

        QVERIFY(ClickOnSystemCheck(*f, p.GBIdentifica));

        QVERIFY(prompter.messages.empty());
        QVERIFY(!f->Busy);
        QVERIFY(busyThroughout);
        QCOMPARE(f->PC->currentWidget(), f->TSIdentifica);
        QCOMPARE(p.GLPower[0]->text(), QString("V1.09"));
        QCOMPARE(p.GLPower[1]->text(), QString("V1.08"));
        QCOMPARE(p.GLPower[2]->text(), QString());
        QCOMPARE(p.GLPower[3]->text(), QString());
        // Unit 3 is silent: unit 4 is not asked, and displays 1..8 are (two units asked after the first).
        QCOMPARE(VersionQueries(inst.link.sim, 0x94), 0);
        QVERIFY(VersionQueries(inst.link.sim, 0x88) > 0);
        QCOMPARE(VersionQueries(inst.link.sim, 0x89), 0);

        QTableWidget* g = p.SGId;
        QCOMPARE(Cell(g, 0, 0), QString("Address"));
        QCOMPARE(Cell(g, 0, 1), QString("Display"));
        QCOMPARE(Cell(g, 0, 2), QString("Led"));
        for (int d = 1; d <= 3; ++d) {
            const int r = 1 + 7 * (d - 1);
            QCOMPARE(Cell(g, r, 0), QString::number(d));
            QCOMPARE(Cell(g, r, 1), QString("V1.1%1").arg(3 + d));
            for (int b = 1; b <= 6; ++b) {
                QCOMPARE(Cell(g, r + b, 1), QString("%1.").arg(b));
                QCOMPARE(Cell(g, r + b, 2), QString("V2.05"));
            }
            QVERIFY(p.Found.Display[d - 1]);
            QVERIFY(p.Found.Board[d - 1][5]);
        }
        QCOMPARE(g->item(2, 1)->textAlignment() & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
        for (int d = 4; d <= 8; ++d) {
            QCOMPARE(Cell(g, 22 + d - 4, 0), QString::number(d));
            QCOMPARE(Cell(g, 22 + d - 4, 1), QString("----"));
            QVERIFY(!p.Found.Display[d - 1]);
        }
        QCOMPARE(Cell(g, 27, 0), QString());
        QCOMPARE(g->rowCount(), 11 + 3 * 6);
        QVERIFY(!p.Found.Board[9][3]);

        f->Timer1Timer();
        QVERIFY(p.LStato->isHidden());
        if (transport == int(TUiTransport::Tcp))
            QVERIFY(f->grab().save(ArtifactsFolder() + "/system-check-identified.png"));
    }

    void identifyStopsAtTheFirstSilentPowerUnit() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        TUiInstallation inst{TUiTransport::Tcp};
        inst.units.SetPower(1, "V1.09");  // unit 1 silent
        inst.units.AddDisplay(1, "V1.14", "V2.05");
        TUiFakeClock clock(&inst.link.sim);
        QVERIFY(ClickOnSystemCheck(*f, f->PgSystem->GBIdentifica));
        QCOMPARE(f->PgSystem->GLPower[0]->text(), QString());
        QCOMPARE(VersionQueries(inst.link.sim, 0x92), 0);
        QCOMPARE(VersionQueries(inst.link.sim, 0x81), 0);
        QCOMPARE(Cell(f->PgSystem->SGId, 1, 0), QString());
    }

    // The simple identification: the scan's labels, bars and memo, Busy held all the
    // way, and the kinds that differ from the firmware the program carries. The window
    // offers no control for it (its button is never shown, no menu holds it) and the
    // "Update System" tab shows only while an upgrade runs: the handler is called, and the
    // check box set, as nothing the operator clicks can.
    void simpleIdentificationReportsKindsNotCurrent() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        TUiInstallation inst{TUiTransport::Tcp};
        TwoUnitsThreeDisplays(inst);
        inst.units.SetCpu(1, "V1.14");
        inst.units.SetCpu(2, "V1.14");
        inst.units.SetCpu(3, std::string("V1.\x01" "14\r\n", 7));  // a garbled reply
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        bool busyThroughout = true;
        clock.onPump = [&] { busyThroughout = busyThroughout && f->DeviceActionRunning(); };
        TPgSystem& p = *f->PgSystem;
        f->Timer1Timer();
        QVERIFY(!ClickControl(p.GBIdentificaFacile));
        QVERIFY(!ClickAction(*f, f->IdentificaSimple));
        QVERIFY(!ClickTab(*f, f->TSCheck));
        p.CHShowFirmware->setChecked(true);
        f->Timer1Timer();
        QVERIFY(!p.MSistema->isHidden());

        f->IdentificaSimpleExecute();

        QVERIFY(busyThroughout);
        QVERIFY(!f->Busy);
        QCOMPARE(prompter.messages, std::vector<std::string>{"Some units have not been updated : Power, "});
        QCOMPARE(p.GLUnita->text(), QString("Dravik : 2"));
        QCOMPARE(p.GLDisplay->text(), QString("Display : 3"));
        QCOMPARE(p.PBUnita->value(), 0);
        QCOMPARE(p.PBUnita1->value(), 0);
        QCOMPARE(p.MSistema->toPlainText(), QString("V1.08\nV1.14\nV2.05 (18)"));
        QVERIFY(p.CPControlla->isHidden());
        p.CHShowFirmware->setChecked(false);
        f->Timer1Timer();
        QVERIFY(p.MSistema->isHidden());
    }

    // The power board from the newest file: the loader at 115200 baud after its wake-up
    // on the serial line, the unit's new version, no identification afterwards.
    void powerUpdateFromTheDefaultFile_data() { AddTransports(); }
    void powerUpdateFromTheDefaultFile() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        TUiInstallation inst{TUiTransport(transport)};
        TwoUnitsThreeDisplays(inst);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        const std::string file =
            WriteFirmwareFile(app.Path("Driver"), "Velkran V1.10.s1x", "Velkran V1.10", 0x3000);
        QVERIFY(!file.empty());
        QVERIFY(f->FindFirmwareFiles() == false);  // no CPU or LED file yet
        QCOMPARE(Global->Power.DefaultPath, file);
        Global->Power.ChosenPath = "/elsewhere/Velkran.s19";
        bool progressShown = false;
        clock.onPump = [&] {
            progressShown = progressShown || f->ProgressBar1->isVisibleTo(f->BarraStato);
            f->Timer1Timer();
        };
        prompter.openAnswers = {file};

        QVERIFY(ClickOnSystemCheck(*f, f->PgSystem->AdvGlowButton2));

        QCOMPARE(prompter.openProposals, std::vector<std::string>{file});
        QCOMPARE(prompter.openFolders, std::vector<std::string>{app.Path("Driver/").toStdString()});
        QVERIFY(prompter.messages.empty());
        QCOMPARE(Global->Power.ChosenPath, std::string("/elsewhere/Velkran.s19"));  // the default was chosen
        QCOMPARE(inst.units.Version(SimUnitKind::Power, 0), std::string("V 1.10"));
        QCOMPARE(inst.units.Version(SimUnitKind::Power, 1), std::string("V 1.10"));
        QVERIFY(progressShown);
        QVERIFY(!f->ProgressBar1->isVisibleTo(f->BarraStato));
        QVERIFY(!f->Busy);
        int writes = 0;
        for (const LoaderEvent& e : inst.loader.Events()) {
            if (e.board != SimBoard::Power) continue;
            if (transport == int(TUiTransport::Pty))
                QCOMPARE(e.baud, e.what == "wake" ? 9600u : 115200u);
            writes += e.what == "write";
        }
        QCOMPARE(writes, 3);
        QCOMPARE(VersionQueries(inst.link.sim, 0x91), 0);  // no identification follows
        QCOMPARE(Cell(f->PgSystem->SGId, 1, 0), QString());
    }

    // The LED boards: woken, flashed, then after an 8 s pause identified again.
    void ledUpdateIdentifiesAgainAfterAPause() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        TUiInstallation inst{TUiTransport::Pty};
        TwoUnitsThreeDisplays(inst);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        const std::string file = WriteFirmwareFile(app.Path("other"), "QWT V2.10.s19", "QWT482 V2.10", 0xC200);
        QVERIFY(ClickOnSystemCheck(*f, f->PgSystem->CHOpenDefault));  // ticked at the start
        QVERIFY(!f->PgSystem->CHOpenDefault->isChecked());
        Global->Qwt.ChosenPath = file;  // chosen in an earlier update
        prompter.openAnswers = {file};

        QVERIFY(ClickControl(f->PgSystem->AdvGlowButton9));

        QCOMPARE(prompter.openProposals, std::vector<std::string>{file});
        QVERIFY(prompter.messages.empty());
        QCOMPARE(Global->Qwt.ChosenPath, file);
        int wakes = 0;
        for (const LoaderEvent& e : inst.loader.Events()) wakes += e.board == SimBoard::Display && e.what == "wake";
        QCOMPARE(wakes, 8);
        QCOMPARE(std::count(clock.sleeps.begin(), clock.sleeps.end(), 8000), 2L);  // the loader's, then the pause
        QCOMPARE(Cell(f->PgSystem->SGId, 2, 2), QString("V 2.10"));
        QCOMPARE(f->PgSystem->GLPower[0]->text(), QString("V1.09"));
        QVERIFY(!f->Busy);
    }

    // Files the board must not get: nothing goes on the wire, the operator is told.
    void wrongCorruptOrTruncatedFilesAreRefused() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        TUiInstallation inst{TUiTransport::Tcp};
        TwoUnitsThreeDisplays(inst);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        const QString dir = app.Path("files");
        const std::string qwt = WriteFirmwareFile(dir, "QWT V2.10.s19", "QWT482 V2.10", 0xC200);
        const std::string morix = WriteFirmwareFile(dir, "Morix V1.20.s1x", "Morix V1.20", 0x3000);
        auto variant = [&](const std::string& from, const char* name, auto change) {
            QFile in(QString::fromStdString(from));
            in.open(QIODevice::ReadOnly);
            QByteArray text = in.readAll();
            change(text);
            QFile out(dir + "/" + name);
            out.open(QIODevice::WriteOnly);
            out.write(text);
            return (dir + "/" + name).toStdString();
        };
        // One data digit changed: that record's sum no longer fits.
        const std::string badSum = variant(morix, "bad.s1x", [](QByteArray& t) {
            const int at = t.indexOf("\nS1") + 12;
            t[at] = t[at] == '0' ? '1' : '0';
        });
        const std::string cut = variant(qwt, "cut.s19", [](QByteArray& t) { t.truncate(t.indexOf('\n', t.size() / 2) - 6); });
        TPgSystem& p = *f->PgSystem;
        const struct {
            const char* name;
            QPushButton* button;
            std::string file;
        } cases[] = {
            {"a display-board file for the power board", p.AdvGlowButton2, qwt},
            {"a CPU file with a bad record sum", p.AdvGlowButton3, badSum},
            {"a display-board file cut short", p.AdvGlowButton9, cut},
        };
        for (const auto& c : cases) {
            inst.link.sim.ClearRecords();
            prompter.messages.clear();
            prompter.openAnswers = {c.file};
            QVERIFY2(ClickOnSystemCheck(*f, c.button), c.name);
            QVERIFY2(prompter.messages == std::vector<std::string>{"Select the correct file"}, c.name);
            QVERIFY2(inst.link.sim.FrameCount() == 0, c.name);
            QVERIFY(!f->Busy);
        }
        // Cancelled: nothing at all.
        prompter.messages.clear();
        QVERIFY(ClickControl(p.AdvGlowButton3));
        QVERIFY(prompter.messages.empty());
        QCOMPARE(inst.link.sim.FrameCount(), size_t(0));
    }

    // A firmware file the operator may not read: each update names it and says it cannot
    // be read, and sends nothing.
    void unreadableFilesAreNamed() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        TUiInstallation inst{TUiTransport::Tcp};
        TwoUnitsThreeDisplays(inst);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        const QString dir = app.Path("files");
        TPgSystem& p = *f->PgSystem;
        const struct {
            QPushButton* button;
            std::string file;
        } cases[] = {
            {p.AdvGlowButton2, WriteFirmwareFile(dir, "Velkran V1.10.s1x", "Velkran V1.10", 0x3000)},
            {p.AdvGlowButton3, WriteFirmwareFile(dir, "Morix V1.20.s1x", "Morix V1.20", 0x3000)},
            {p.AdvGlowButton9, WriteFirmwareFile(dir, "QWT V2.10.s19", "QWT482 V2.10", 0xC200)},
        };
        const TNoReadOverride asOperator;
        for (const auto& c : cases) {
            if (!TNoReadOverride::Unreadable(c.file)) QSKIP("this user reads a file of mode 0");
            inst.link.sim.ClearRecords();
            prompter.messages.clear();
            prompter.openAnswers = {c.file};
            QVERIFY(ClickOnSystemCheck(*f, c.button));
            QCOMPARE(prompter.messages,
                     std::vector<std::string>{"The firmware file " + c.file + " cannot be read."});
            QCOMPARE(inst.link.sim.FrameCount(), size_t(0));
            QVERIFY(!f->Busy);
        }
    }

    // A failure other than the wrong file names the LED boards; no identification follows.
    void ledFailureNamesTheLedBoards() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        TUiInstallation inst{TUiTransport::Tcp};
        TwoUnitsThreeDisplays(inst);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        const std::string file = WriteFirmwareFile(app.Path("Driver"), "QWT V2.10.s19", "QWT482 V2.10", 0xC200);
        prompter.openAnswers = {file};
        // Stopped in the middle of the transfer with the stop button.
        prompter.answers = {TAnswer::Yes};
        bool stopped = false;
        clock.onPump = [&] {
            if (stopped) return;
            for (const LoaderEvent& e : inst.loader.Events())
                if (e.what == "write") {
                    stopped = ClickControl(f->PgSystem->GBStopUpgrade);
                    return;
                }
        };
        QVERIFY(ClickOnSystemCheck(*f, f->PgSystem->AdvGlowButton9));
        QVERIFY(stopped);
        QVERIFY(!SA->Abort);
        QCOMPARE(prompter.messages, (std::vector<std::string>{"Stop updating?", "Error updating led boards"}));
        QCOMPARE(VersionQueries(inst.link.sim, 0x91), 0);
        QCOMPARE(inst.units.Version(SimUnitKind::Led, 1, 1), std::string("V2.05"));
        QVERIFY(!f->Busy);
    }

    // The controller stops answering during the erase of a CPU update: the transfer goes on
    // unanswered, and the identification that follows says that the display is silent.
    void cpuUpdateToAControllerThatStopsAnsweringSaysSo() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        TUiInstallation inst{TUiTransport::Tcp};
        TwoUnitsThreeDisplays(inst);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        TPgSystem& p = *f->PgSystem;
        const std::string file = WriteFirmwareFile(app.Path("Driver"), "Morix V1.20.s1x", "Morix V1.20", 0x3000);
        QVERIFY(ClickOnSystemCheck(*f, p.GBIdentifica));
        QCOMPARE(Cell(p.SGId, 1, 1), QString("V1.14"));
        clock.onPump = [&] {
            for (const LoaderEvent& e : inst.loader.Events())
                if (e.what == "erase") inst.link.sim.SetSilent(true);
        };
        prompter.openAnswers = {file};

        QVERIFY(ClickControl(p.AdvGlowButton3));

        QCOMPARE(prompter.messages, std::vector<std::string>{"The display does not answer after the update"});
        QCOMPARE(Cell(p.SGId, 1, 0), QString());
        QVERIFY(!f->Busy);
        QVERIFY(p.GBStopUpgrade->isHidden());
    }

    // While one kind of board is updated, the stop button stands beside the status and
    // stops the transfer as it stops the upgrade: asked first, then the kind's failure.
    void singleBoardUpdateStops() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        TUiInstallation inst{TUiTransport::Tcp};
        TwoUnitsThreeDisplays(inst);
        TUiFakeClock clock(&inst.link.sim);
        TScriptedPrompter prompter;
        TPgSystem& p = *f->PgSystem;
        const QString dir = app.Path("files");
        const struct {
            QPushButton* button;
            std::string file;
            SimBoard board;
            const char* failure;
        } cases[] = {
            {p.AdvGlowButton2, WriteFirmwareFile(dir, "Velkran V1.10.s1x", "Velkran V1.10", 0x3000), SimBoard::Power,
             "Error updating Velkran"},
            {p.AdvGlowButton3, WriteFirmwareFile(dir, "Morix V1.20.s1x", "Morix V1.20", 0x3000), SimBoard::Cpu,
             "Error updating cpu"},
            {p.AdvGlowButton9, WriteFirmwareFile(dir, "QWT V2.10.s19", "QWT482 V2.10", 0xC200), SimBoard::Display,
             "Error updating led boards"},
        };
        for (const auto& c : cases) {
            inst.loader.Clear();
            prompter.messages.clear();
            prompter.openAnswers = {c.file};
            prompter.answers = {TAnswer::Yes};
            bool clicked = false;
            clock.onPump = [&] {
                if (clicked) return;
                for (const LoaderEvent& e : inst.loader.Events()) {
                    if (e.board != c.board || e.what != "write") continue;
                    clicked = true;
                    QVERIFY(p.GBStopUpgrade->isVisible());  // on the tab the operator looks at
                    QVERIFY(p.GBStopUpgrade->isEnabled());
                    QVERIFY(ClickControl(p.GBStopUpgrade));
                    return;
                }
            };
            QVERIFY2(ClickOnSystemCheck(*f, c.button), c.failure);
            QVERIFY2(clicked, c.failure);
            QCOMPARE(prompter.messages, (std::vector<std::string>{"Stop updating?", c.failure}));
            for (const LoaderEvent& e : inst.loader.Events()) QVERIFY2(e.what != "finish", c.failure);
            QVERIFY(p.GBStopUpgrade->isHidden());
            QVERIFY(!SA->Abort);
            QVERIFY(!f->Busy);
        }
        clock.onPump = nullptr;
        QCOMPARE(inst.units.Version(SimUnitKind::Power, 0), std::string("V1.09"));
        QCOMPARE(inst.units.Version(SimUnitKind::Cpu, 1), std::string("V1.14"));
        QCOMPARE(inst.units.Version(SimUnitKind::Led, 1, 1), std::string("V2.05"));
    }

    // The "Update System" tab's identify button stays hidden while the busy list switches
    // its action on and off; the restore buttons stay hidden too.
    void hiddenButtonsStayHidden() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        TPgSystem& p = *f->PgSystem;
        for (bool busy : {true, false, true, false}) {
            f->Online = true;
            f->Busy = busy;
            f->Timer1Timer();
            QCOMPARE(f->IdentificaSimple->isEnabled(), !busy);
            QVERIFY(p.GBIdentificaFacile->isHidden());
            QVERIFY(p.AggiornaSistema->isHidden());
            QVERIFY(p.AdvGlowButton44->isHidden());
        }
        f->Busy = false;
    }

    // The quiet variants take the newest file of the driver folder, not the operator's.
    void quietUpdateUsesTheDefaultFile() {
        TAppFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        TUiInstallation inst{TUiTransport::Tcp};
        TwoUnitsThreeDisplays(inst);
        TUiFakeClock clock(&inst.link.sim);
        WriteFirmwareFile(app.Path("Driver"), "Morix V1.20.s1x", "Morix V1.20", 0x3000);
        Global->Cpu.ChosenPath = WriteFirmwareFile(app.Path("mine"), "Morix V1.30.s1x", "Morix V1.30", 0x3000);
        f->FindFirmwareFiles();
        // A step of the upgrade (it runs inside the upgrade's device action); the operator
        // reaches it only through a whole upgrade.
        TDeviceAction action(*f, NoAddress, 2, 350);
        QVERIFY(action);
        QCOMPARE(f->PgSystem->UpdateCpuBoardQuiet(), 0);
        QCOMPARE(inst.units.Version(SimUnitKind::Cpu, 2), std::string("V 1.20"));
        QCOMPARE(SA->Tries, 1);
    }
};

QTEST_MAIN(TestSystem)
#include "tst_system.moc"
