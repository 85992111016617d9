// "Line conf.": the configuration read from and sent to the controller simulator
// over TCP and a pseudo-terminal, the wall configuration file's actions and their
// checks, New, Exit, the wall-size question and the page's small actions.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <memory>

#include "Files.h"
#include "LedMatrix.h"
#include "LineAddress.h"
#include "StatusPanel.h"
#include "UiTestSupport.h"
#include "Unitcreazionelinee.h"
#include "Unitlux.h"
#include "WallSetup.h"

namespace {

// A 3 x 3 record as the page keeps one: lines 4k+1..4k+4, display 4 one double-height
// line, display 1 shows CP540 data in km/h, one CP540 height; the unused entries as the
// page writes them.
DisplayConfiguration ThreeByThree() {
    DisplayConfiguration c;
    c.Across = 3;
    c.Down = 3;
    c.Cp540Unit = 1;
    for (int k = 0; k < 9; ++k) {
        c.Height[k] = k == 4 ? 2 : 1;
        for (int l = 0; l < 4; ++l) c.Address[l][k] = 4 * k + l + 1;
        c.ShowsCp540[k] = k == 1;
        c.Cp540Height[k] = 2;
    }
    c.Brightness[0] = 10;
    c.Brightness[1] = 50;
    c.Brightness[2] = 90;
    return c;
}

std::string BlockOf(const DisplayConfiguration& c) {
    uint8_t b[ConfigurationBlockSize];
    EncodeConfiguration(c, b);
    return std::string(reinterpret_cast<char*>(b), sizeof b);
}

void WriteAll(const QString& path, const std::string& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
}

// Frames whose body starts with the command letter(s).
int CountCommands(TControllerSim& sim, const std::string& command) {
    int n = 0;
    for (const SimFrame& f : sim.Frames()) n += f.body.compare(0, command.size(), command) == 0;
    return n;
}

// The command frames of a configuration read as the wire carries them.
const std::string VersionFrame("\x04\x04\x91\x02I\x03\xD9", 7);
// After requests left unanswered: one byte of bank 1's header, whose reply no owed
// request can give, brings the link back in step.
// The read of bank 1's header as the bank list reads it, whose reply no owed try can take.
const std::string ResyncFrame("\x04\x04\x30GA\x00\x07R\x00\xFF\xFF\xFF\x01\x00\x17", 15);
const std::string ReadFrame("\x04\x04\x91\x02R\x03\xC2", 7);

std::vector<std::string> Wire(TControllerSim& sim) {
    std::vector<std::string> frames;
    for (const SimFrame& f : sim.Frames()) frames.push_back(f.raw);
    return frames;
}

// The scripted prompter that also keeps the folder each save dialog was opened in.
class TFolderPrompter : public TScriptedPrompter {
public:
    bool SaveFileName(const std::string& caption, const std::string& filter, const std::string& ext,
                      const std::string& folder, std::string& path) override {
        saveFolders.push_back(folder);
        return TScriptedPrompter::SaveFileName(caption, filter, ext, folder, path);
    }
    std::vector<std::string> saveFolders;
};

}  // namespace

class TestConf : public QObject {
    Q_OBJECT
private:
    // The window, shown, with the tick stopped (the tests run the steps they need).
    static TForm1* Start(TAppFixture& app) {
        TForm1* f = app.Start();
        if (f) f->Timer1->stop();
        return f;
    }

    // Addresses of display (x, y) as the page holds them.
    static std::vector<int> Lines(TForm1& f, int x, int y) {
        const int* a = f.LineAddresses.Address[x][y];
        return {a[0], a[1], a[2], a[3]};
    }

private slots:
    // A configuration read from the controller and sent back unchanged: the same 272 bytes.
    void readThenSendUnchanged_data() { AddTransports(); }
    void readThenSendUnchanged() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        const std::string block = BlockOf(ThreeByThree());
        link.sim.SetConfigBlock(block);
        link.sim.SetVersion(0x91, "V1.20");

        QVERIFY(ClickAction(*f, f->LeggiConfigurazione));
        QVERIFY(prompter.messages.empty());
        QCOMPARE(f->Across(), 3);
        QCOMPARE(f->Down(), 3);
        QVERIFY(f->Online);
        QVERIFY(f->ConfigModified);  // the page held another set-up
        QVERIFY(!f->Busy);
        QCOMPARE(Lines(*f, 1, 1), (std::vector<int>{17, 18, 19, 20}));
        QCOMPARE(f->LineAddresses.HeightMode[1][1], 2);
        QCOMPARE(Lines(*f, 2, 2), (std::vector<int>{33, 34, 35, 36}));
        QCOMPARE(f->Cp540DisplayTable[1][0][0], 1);
        QCOMPARE(f->Cp540Unit, 1);
        QCOMPARE(f->Cp540Height, 2);
        QCOMPARE(FrmLux->Level2, 50);
        QCOMPARE(link.sim.Frames().size(), size_t(2));
        QCOMPARE(link.sim.Frames()[0].raw, ControllerFrame("I"));
        QCOMPARE(link.sim.Frames()[1].raw, ControllerFrame("R"));

        link.sim.ClearRecords();
        link.sim.SetConfigBlock(std::string(272, ' '));
        QVERIFY(ClickAction(*f, f->InviaConfigurazione));
        QVERIFY(prompter.messages.empty());
        QCOMPARE(link.sim.ConfigBlock(), block);
        QCOMPARE(link.sim.Frames().size(), size_t(1));
        QCOMPARE(link.sim.Frames()[0].raw, ControllerFrame("S" + block));
        QVERIFY(f->Online);
        QVERIFY(!f->Busy);
        // The serial port is closed at the end of each action.
        if (TUiTransport(transport) == TUiTransport::Pty) QVERIFY(!SA->Comm.Enabled());
    }

    // A record the page cannot take whole is applied as far as it fits, and said so.
    void readRecordThatDoesNotFit_data() {
        QTest::addColumn<int>("across");
        QTest::addColumn<int>("down");
        QTest::addColumn<int>("pageAcross");
        QTest::addColumn<int>("pageDown");
        QTest::addColumn<QString>("told");
        QTest::newRow("3x5") << 3 << 5 << 2 << 5 << "(column/row): 3/1, 3/2, 3/3, 3/4, 3/5";
        QTest::newRow("0x3") << 0 << 3 << 2 << 3 << "0 x 3 displays: no display of it was applied";
        QTest::newRow("4x1") << 4 << 1 << 3 << 1 << "(column/row): 4/1";
    }
    void readRecordThatDoesNotFit() {
        QFETCH(int, across);
        QFETCH(int, down);
        QFETCH(int, pageAcross);
        QFETCH(int, pageDown);
        QFETCH(QString, told);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        DisplayConfiguration c;
        c.Across = across;
        c.Down = down;
        for (int k = 0; k < 16; ++k)
            for (int l = 0; l < 4; ++l) c.Address[l][k] = (4 * k + l) % 40 + 1;
        link.sim.SetConfigBlock(BlockOf(c));
        link.sim.SetVersion(0x91, "V1.20");
        QVERIFY(ClickAction(*f, f->LeggiConfigurazione));
        QCOMPARE(f->Across(), pageAcross);
        QCOMPARE(f->Down(), pageDown);
        QVERIFY(!f->Online);
        QCOMPARE(prompter.messages.size(), size_t(1));
        QVERIFY2(Q(prompter.messages[0]).contains(told), prompter.messages[0].c_str());
        if (across >= 1) {
            // Row 1 of the page holds the record's row 1, laid out by the record's own width.
            for (int x = 0; x < pageAcross && down > 1; ++x)
                QCOMPARE(f->LineAddresses.Address[x][1][0], (4 * (across + x)) % 40 + 1);
        }
    }

    // No answer, an old controller, the test switches.
    void readFailures_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("testSwitches");
        QTest::addColumn<int>("answer");  // to the upgrade question
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("online");
        QTest::newRow("silent") << "" << false << 0 << "The display is not answering, please check the connection."
                                << false;
        QTest::newRow("silent, test switches")
            << "" << true << 0 << "The display is not answering, please check the connection." << true;
        QTest::newRow("old, no") << "V1.05" << false << int(TAnswer::No)
                                 << "Graphic display has not been updated. Upgrade system?" << false;
        QTest::newRow("old, yes") << "V1.05" << false << int(TAnswer::Yes)
                                  << "There are some missing files. It's not possible to upgrade graphic display."
                                  << false;  // a power-board file only: no CPU or LED-board file
    }
    void readFailures() {
        QFETCH(QString, version);
        QFETCH(bool, testSwitches);
        QFETCH(int, answer);
        QFETCH(QString, told);
        QFETCH(bool, online);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        prompter.answers = {TAnswer(answer)};
        QVERIFY(!WriteFirmwareFile(app.Path("Driver"), "Velkran V1.10.s1x", "Velkran V1.10", 0x3000).empty());
        f->TestSwitch = f->OnlineSwitch = testSwitches;
        if (version.isEmpty())
            link.sim.SetSilent(true);
        else
            link.sim.SetVersion(0x91, S(version));
        link.sim.SetConfigBlock(BlockOf(ThreeByThree()));
        QVERIFY(ClickAction(*f, f->LeggiConfigurazione));
        QVERIFY(!prompter.messages.empty());
        QCOMPARE(Q(prompter.messages.back()), told);
        // Nothing read: the page stays as it was.
        QCOMPARE(CountCommands(link.sim, "R"), 0);
        QCOMPARE(f->Across(), 2);
        QCOMPARE(f->Online, online);
        QVERIFY(!f->Busy);
        QVERIFY(f->PC->isTabVisible(f->PC->indexOf(f->TSCheck)) == false);
    }

    // A controller at the version of the newest power-board file (or newer) has its
    // configuration read at once; only an older one is offered the upgrade. Versions compare
    // as written.
    void readComparesVersionsAsWritten_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("asked");
        QTest::newRow("1.08") << "V 1.08" << true;
        QTest::newRow("1.09, the file's") << "V 1.09" << false;
        QTest::newRow("1.10") << "V 1.10" << false;
        QTest::newRow("2") << "V 2" << false;
    }
    void readComparesVersionsAsWritten() {
        QFETCH(QString, version);
        QFETCH(bool, asked);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        QVERIFY(!WriteFirmwareFile(app.Path("Driver"), "Velkran V1.09.s1x", "Velkran V1.09", 0x3000).empty());
        link.sim.SetConfigBlock(BlockOf(ThreeByThree()));
        link.sim.SetVersion(0x91, S(version));
        QTest::mouseClick(f->PgConf->GBRead, Qt::LeftButton);
        if (asked) {
            QCOMPARE(prompter.messages,
                     std::vector<std::string>{"Graphic display has not been updated. Upgrade system?"});
            QCOMPARE(Wire(link.sim), std::vector<std::string>{VersionFrame});
            QVERIFY(!f->Online);
        } else {
            QVERIFY(prompter.messages.empty());
            QCOMPARE(Wire(link.sim), (std::vector<std::string>{VersionFrame, ReadFrame}));
            QVERIFY(f->Online);
            QCOMPARE(f->Across(), 3);
        }
    }

    // Each read compares the controller with the newest power-board file in Driver as it is
    // then, not with the version the program carries (1.09): no file, no question. Asked, No
    // reads nothing and leaves the program OFFLINE; with the file gone the next read reads.
    void readAsksAgainstTheNewestPowerFile_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("asked");
        QTest::newRow("no files") << QStringList{} << "V1.05" << false;
        QTest::newRow("power file older") << QStringList{"Velkran V1.00.s1x"} << "V1.05" << false;
        QTest::newRow("CPU file newer, no power file") << QStringList{"Morix V1.20.s1x"} << "V1.05" << false;
        QTest::newRow("power file newer") << QStringList{"Velkran V1.00.s1x", "Velkran V1.20.s1x"} << "V1.10"
                                          << true;
    }
    void readAsksAgainstTheNewestPowerFile() {
        QFETCH(QStringList, files);
        QFETCH(QString, version);
        QFETCH(bool, asked);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        for (const QString& name : files)
            QVERIFY(!WriteFirmwareFile(app.Path("Driver"), name, S(name.section('.', 0, -2)), 0x3000).empty());
        TUiSim link{TUiTransport::Tcp};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        prompter.answers = {TAnswer::No};
        link.sim.SetConfigBlock(BlockOf(ThreeByThree()));
        link.sim.SetVersion(0x91, S(version));
        auto readsTheConfiguration = [&] {
            QVERIFY(prompter.messages.empty());
            QCOMPARE(Wire(link.sim), (std::vector<std::string>{VersionFrame, ReadFrame}));
            QVERIFY(f->Online);
            QCOMPARE(f->Across(), 3);
        };
        QTest::mouseClick(f->PgConf->GBRead, Qt::LeftButton);
        if (!asked) {
            readsTheConfiguration();
            return;
        }
        QCOMPARE(prompter.messages, std::vector<std::string>{"Graphic display has not been updated. Upgrade system?"});
        QCOMPARE(Wire(link.sim), std::vector<std::string>{VersionFrame});
        QCOMPARE(f->Across(), 2);
        QVERIFY(!f->Busy);
        f->Timer1Timer();
        QVERIFY(!f->Online);
        QCOMPARE(f->StatusPanels[0]->Text(), QString("OFFLINE"));
        QVERIFY(!f->PC->isTabVisible(f->PC->indexOf(f->TSCheck)));

        QVERIFY(QDir(app.Path("Driver")).removeRecursively());
        prompter.messages.clear();
        link.sim.ClearRecords();
        QTest::mouseClick(f->PgConf->GBRead, Qt::LeftButton);
        readsTheConfiguration();
    }

    // A read that failed leaves Read working: the controller switched on afterwards is read
    // with the next press. While a read runs its buttons are off, with their action.
    void readWorksAgainAfterAFailedRead_data() { AddTransports(); }
    void readWorksAgainAfterAFailedRead() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        QPushButton* read = f->PgConf->GBRead;
        QPushButton* read1 = f->PgCp540->GBRead1;
        int pumpsWhileOn = 0, pumps = 0;
        clock.onPump = [&] {
            if (!f->Busy) return;
            ++pumps;
            pumpsWhileOn += read->isEnabled() || read1->isEnabled();
        };
        link.sim.SetConfigBlock(BlockOf(ThreeByThree()));
        link.sim.SetVersion(0x91, "V1.20");
        link.sim.SetSilent(true);  // the controller is off
        QTest::mouseClick(read, Qt::LeftButton);
        QCOMPARE(prompter.messages,
                 std::vector<std::string>{"The display is not answering, please check the connection."});
        QCOMPARE(Wire(link.sim), (std::vector<std::string>{VersionFrame, VersionFrame}));
        QVERIFY(pumps > 0);
        QCOMPARE(pumpsWhileOn, 0);
        f->Timer1Timer();  // OFFLINE, idle
        QVERIFY(!f->Online);
        QVERIFY(read->isEnabled());
        QVERIFY(read1->isEnabled());

        link.sim.SetSilent(false);  // switched on
        link.sim.ClearRecords();
        QTest::mouseClick(read, Qt::LeftButton);
        QCOMPARE(Wire(link.sim), (std::vector<std::string>{ResyncFrame, VersionFrame, ReadFrame}));
        QVERIFY(f->Online);
        QCOMPARE(f->Across(), 3);
        QCOMPARE(prompter.messages.size(), size_t(1));
    }

    // Every button that stands for an action is enabled exactly while its action is, and a
    // press on it while it is off does nothing.
    void buttonsFollowTheirActions() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TModalScript modal;  // the line-creation dialog is cancelled
        const std::pair<QPushButton*, QAction*> bound[] = {
            {f->PgConf->GBRead, f->LeggiConfigurazione},   {f->PgConf->GBSend, f->InviaConfigurazione},
            {f->PgConf->GBCreaLinee, f->ScriviLineeInOrdine}, {f->PgCp540->GBRead1, f->LeggiConfigurazione},
            {f->PgCp540->GBSend1, f->InviaConfigurazione},  {f->PgSystem->AggiornaSistema, f->UpdateTutto},
            {f->PgSystem->AdvGlowButton44, f->UpdateTutto},
        };
        for (const auto& [button, action] : bound) {
            QVERIFY2(button, qPrintable(action->objectName()));
            action->setEnabled(false);
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
            if (button->isVisible()) QTest::mouseClick(button, Qt::LeftButton);
            action->setEnabled(true);
            QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
        }
        QCOMPARE(link.sim.FrameCount(), size_t(0));
        QVERIFY(prompter.messages.empty());
        QCOMPARE(modal.shown, 0);
    }

    // The window starts with the wall-size limit applied to the configuration it loads:
    // a file's 3 across x 5 down opens as 3 x 3, as Open gives it.
    void startUpKeepsTheWallLimit_data() {
        QTest::addColumn<int>("fileDown");
        QTest::addColumn<int>("fileAcross");
        QTest::addColumn<int>("down");
        QTest::addColumn<int>("across");
        QTest::newRow("5 down, 3 across") << 5 << 3 << 3 << 3;
        QTest::newRow("4 down, 3 across") << 4 << 3 << 3 << 3;
        QTest::newRow("5 down, 2 across") << 5 << 2 << 5 << 2;
        QTest::newRow("3 down, 3 across") << 3 << 3 << 3 << 3;
    }
    void startUpKeepsTheWallLimit() {
        QFETCH(int, fileDown);
        QFETCH(int, fileAcross);
        QFETCH(int, down);
        QFETCH(int, across);
        TAppFixture app;
        const QString path = app.Path("big.vis");
        WriteAll(path, QString("[Display]\r\nX=%1\r\nY=%2\r\n").arg(fileDown).arg(fileAcross).toStdString());
        app.WriteSettings("[File]\r\nFile=" + path.toUtf8() + "\r\n");
        TForm1* f = Start(app);
        QVERIFY(f);
        QCOMPARE(f->ConfigFileName, S(path));
        QCOMPARE(f->Down(), down);
        QCOMPARE(f->Across(), across);
        f->Timer1Timer();  // the tick keeps it
        QCOMPARE(f->Down(), down);
        QCOMPARE(f->Across(), across);
        int shown = 0;
        for (auto* v : f->PgConf->V) shown += !v->isHidden();
        QCOMPARE(shown, down * across);
    }

    // Save as writes a .vis file whatever name was chosen; when that .vis file exists, which
    // the dialog did not ask about, it is asked here.
    void saveAsAsksBeforeWritingOverTheVisFile_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(TAnswer::No);
        QTest::newRow("yes") << int(TAnswer::Yes);
    }
    void saveAsAsksBeforeWritingOverTheVisFile() {
        QFETCH(int, answer);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        const QString other = app.Path("wall.vis");
        const std::string otherBytes = "[Display]\r\nX=1\r\nY=1\r\n";
        WriteAll(other, otherBytes);
        f->ConfigModified = true;
        prompter.saveAnswers = {S(app.Path("wall.txt"))};
        prompter.answers = {TAnswer(answer)};
        ChooseFromMenu(*f, "Configuration", "Save as ...");
        QCOMPARE(prompter.saveDialogs, 1);
        QCOMPARE(prompter.messages, std::vector<std::string>{"wall.vis already exists.\r\nDo you want to replace it?"});
        QVERIFY(!FileExists(S(app.Path("wall.txt"))));
        const bool replaced = TAnswer(answer) == TAnswer::Yes;
        QCOMPARE(ReadAll(other) == otherBytes, !replaced);
        QCOMPARE(f->ConfigFileName, replaced ? S(other) : std::string());
        QCOMPARE(f->ConfigModified, !replaced);
        if (replaced) QVERIFY(ReadAll(other).find("X=2\r\nY=2\r\n") != std::string::npos);

        // A new name is written without a question.
        prompter.messages.clear();
        prompter.saveAnswers = {S(app.Path("fresh.txt"))};
        ChooseFromMenu(*f, "Configuration", "Save as ...");
        QVERIFY(prompter.messages.empty());
        QVERIFY(FileExists(S(app.Path("fresh.vis"))));
    }

    // One file a name whatever its letter case: Save as onto another spelling of an existing
    // file asks about that file and writes it under its own spelling; a name with a blank
    // at either end is refused with a message.
    void saveAsKeepsOneFileANameWhateverItsCase() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        const QString wall = app.Path("Wall.vis");
        WriteAll(wall, "[Display]\r\nX=1\r\nY=1\r\n");
        f->ConfigModified = true;
        prompter.saveAnswers = {S(app.Path("WALL.VIS"))};
        prompter.answers = {TAnswer::Yes};
        ChooseFromMenu(*f, "Configuration", "Save as ...");
        QCOMPARE(prompter.messages, std::vector<std::string>{"Wall.vis already exists.\r\nDo you want to replace it?"});
        QVERIFY(!FileExists(S(app.Path("WALL.VIS"))));
        QVERIFY(ReadAll(wall).find("X=2\r\nY=2\r\n") != std::string::npos);
        QCOMPARE(f->ConfigFileName, S(wall));

        for (const char* name : {"Beta .vis", " Beta.vis"}) {
            prompter.messages.clear();
            prompter.saveAnswers = {S(app.Path(name))};
            ChooseFromMenu(*f, "Configuration", "Save as ...");
            QCOMPARE(prompter.messages, std::vector<std::string>{"A file name cannot begin or end with a blank."});
            QVERIFY(!FileExists(S(app.Path(name))));
        }
        QCOMPARE(f->ConfigFileName, S(wall));
    }

    // Open and Save as start in the folder of the file the settings name, and with none
    // named, in the program's folder, not in the folder the program was started from.
    void fileDialogsStartBesideTheProgram_data() {
        QTest::addColumn<QString>("named");  // the settings' configuration file, in the program folder
        QTest::addColumn<QString>("folder");
        QTest::newRow("none named") << QString() << QString();
        QTest::newRow("one named") << "walls/old.vis" << "walls/";
    }
    void fileDialogsStartBesideTheProgram() {
        QFETCH(QString, named);
        QFETCH(QString, folder);
        TAppFixture app;
        if (!named.isEmpty()) {
            QVERIFY(QDir().mkpath(app.Path("walls")));
            app.WriteSettings("[File]\r\nFile=" + app.Path(named).toUtf8() + "\r\n");
        }
        TForm1* f = Start(app);
        QVERIFY(f);
        const std::string expected = S(app.Path(folder));
        QVERIFY(QDir::currentPath() + "/" != app.Path(folder));
        TFolderPrompter prompter;
        ChooseFromMenu(*f, "Configuration", "Save as ...");
        ChooseFromMenu(*f, "Configuration", "Open");
        QCOMPARE(prompter.saveFolders, std::vector<std::string>{expected});
        QCOMPARE(prompter.openFolders, std::vector<std::string>{expected});
        QVERIFY(prompter.messages.empty());
    }

    // Every reply spoiled (its check byte wrong): the display did answer, and the
    // operator is told the replies are damaged, not that it is silent, by a read and a send.
    void damagedRepliesAreToldAsSuch_data() { AddTransports(); }
    void damagedRepliesAreToldAsSuch() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        link.sim.SetBadCheck(true);
        f->PC->setCurrentWidget(f->TSConf);
        QVERIFY(f->PgConf->GBRead->isEnabled());
        QTest::mouseClick(f->PgConf->GBRead, Qt::LeftButton);
        QCOMPARE(prompter.messages, std::vector<std::string>{
                                        "The display's replies are damaged, please check the cable or the line's speed."});
        // The version query went out (and came back damaged); nothing else was read.
        const std::vector<SimFrame> frames = link.sim.Frames();
        QVERIFY(!frames.empty());
        QCOMPARE(frames[0].raw, std::string("\x04\x04\x91\x02I\x03\xD9"));
        QCOMPARE(CountCommands(link.sim, "R"), 0);
        QCOMPARE(f->Across(), 2);
        QVERIFY(!f->Online);
        QVERIFY(!f->Busy);

        // The same for a send whose acknowledgement comes back spoiled (06 with a bit flipped);
        // one that does not come at all is the silent display's message.
        link.sim.SetBadCheck(false);
        AutoNumberLineAddresses(f->LineAddresses, 2, 2, 1);
        auto silent = std::make_shared<std::atomic<bool>>(false);
        link.sim.AddHandler([silent](const SimFrame& fr) -> std::optional<std::string> {
            if (fr.kind != SimFrameKind::Command || fr.body.empty() || fr.body[0] != 'S') return std::nullopt;
            return *silent ? std::string() : std::string("\x86");
        });
        for (const char* told : {"The display's replies are damaged, please check the cable or the line's speed.",
                                 "The display is not answering, please check the connection."}) {
            prompter.messages.clear();
            link.sim.ClearRecords();
            f->Timer1Timer();
            QVERIFY(f->PgConf->GBSend->isEnabled());
            QTest::mouseClick(f->PgConf->GBSend, Qt::LeftButton);
            QCOMPARE(prompter.messages, std::vector<std::string>{told});
            QVERIFY(CountCommands(link.sim, "S") >= 1);
            QVERIFY(!f->Online);
            QVERIFY(!f->Busy);
            *silent = true;
        }
    }

    // Repeated or undefined line addresses: refused before anything goes on the wire.
    void sendIsRefusedWithBadAddresses_data() {
        QTest::addColumn<int>("second");  // line 2 of display (1, 0)
        QTest::addColumn<QString>("told");
        QTest::newRow("repeated") << 5 << "Some lines are repeated. It's not possible to send configuration.";
        QTest::newRow("undefined") << -1 << "Some lines are not defined. It's not possible to send configuration.";
    }
    void sendIsRefusedWithBadAddresses() {
        QFETCH(int, second);
        QFETCH(QString, told);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Pty};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        QVERIFY(SetWallSize(*f, 2, 1));
        AutoNumberLineAddresses(f->LineAddresses, 2, 1, 1);
        f->LineAddresses.Address[1][0][1] = second == 5 ? f->LineAddresses.Address[0][0][0] : second;
        f->PgConf->GBSend->setEnabled(true);
        QTest::mouseClick(f->PgConf->GBSend, Qt::LeftButton);
        QCOMPARE(prompter.messages, std::vector<std::string>{S(told)});
        QCOMPARE(link.sim.FrameCount(), size_t(0));
        QVERIFY(!f->Online);
        QVERIFY(!SA->Comm.Enabled());
    }

    // A file saved, reopened and sent gives the block the controller had; a save keeps the
    // file's foreign sections, and saving the same wall again writes the same bytes.
    void fileSavedReopenedAndSent() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        const std::string block = BlockOf(ThreeByThree());
        link.sim.SetConfigBlock(block);
        link.sim.SetVersion(0x91, "V1.20");
        QVERIFY(ClickAction(*f, f->LeggiConfigurazione));
        QVERIFY(f->Online);

        const QString path = app.Path("wall.vis");
        WriteAll(path, "[System]\r\nVelkran_0=V1.09\r\n\r\n[Other]\r\nkeep = this \r\n");
        prompter.saveAnswers = {S(path)};
        f->SalvaConNomeExecute();
        QCOMPARE(f->ConfigFileName, S(path));
        QVERIFY(!f->ConfigModified);
        const std::string saved = ReadAll(path);
        QVERIFY(saved.find("[System]\r\nVelkran_0=V1.09\r\n") == 0);
        QVERIFY(saved.find("[Other]\r\nkeep = this \r\n") != std::string::npos);
        f->SalvaExecute();
        QCOMPARE(ReadAll(path), saved);

        // A new wall, then the file again: the page sends what the controller had.
        f->NuovoExecute();
        QCOMPARE(f->Across(), 2);
        QCOMPARE(f->LineAddresses.Address[0][0][0], -1);
        prompter.answers = {TAnswer::No};  // the new wall is not saved
        prompter.openAnswers = {S(path)};
        f->ApriExecute();
        QCOMPARE(prompter.messages.back(), std::string("Configuration has been modified.\r\nSave configuration?"));
        QCOMPARE(f->Across(), 3);
        QCOMPARE(f->Down(), 3);
        QVERIFY(!f->ConfigModified);
        QVERIFY(!f->Online);
        link.sim.SetConfigBlock(std::string(272, ' '));
        f->InviaConfigurazioneExecute();
        QCOMPARE(link.sim.ConfigBlock(), block);
        QCOMPARE(prompter.messages.size(), size_t(1));
    }

    // A file that is no configuration file gives a message and leaves the page alone.
    void openRefusesWhatIsNoConfigurationFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("told");
        QTest::newRow("xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0\0\0\0\0", 16) << "is not INI text";
        QTest::newRow("no Display") << QByteArray("[System]\r\nVelkran_0=V1.09\r\n") << "has no Display section";
    }
    void openRefusesWhatIsNoConfigurationFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, told);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        QVERIFY(SetWallSize(*f, 3, 2));
        AutoNumberLineAddresses(f->LineAddresses, 3, 2, 1);
        const LineAddressTable before = f->LineAddresses;
        f->ConfigModified = false;
        f->Online = true;
        const QString path = app.Path("names.xls");
        WriteAll(path, bytes.toStdString());
        prompter.openAnswers = {S(path)};
        f->ApriExecute();
        QCOMPARE(prompter.messages.size(), size_t(1));
        QVERIFY2(Q(prompter.messages[0]).contains(told), prompter.messages[0].c_str());
        QCOMPARE(f->Across(), 3);
        QCOMPARE(f->Down(), 2);
        QVERIFY(f->LineAddresses == before);
        QVERIFY(f->ConfigFileName.empty());
        QVERIFY(f->Online);
    }

    // Open first offers to save a modified configuration, in the close question's words.
    void openAsksBeforeDroppingChanges_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveAs");  // the Save as dialog's answer to Yes
        QTest::addColumn<int>("openDialogs");
        QTest::newRow("cancel") << int(TAnswer::Cancel) << false << 0;
        QTest::newRow("yes, save as cancelled") << int(TAnswer::Yes) << false << 0;
        QTest::newRow("yes, saved") << int(TAnswer::Yes) << true << 1;
        QTest::newRow("no") << int(TAnswer::No) << false << 1;
    }
    void openAsksBeforeDroppingChanges() {
        QFETCH(int, answer);
        QFETCH(bool, saveAs);
        QFETCH(int, openDialogs);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        f->ConfigModified = true;
        prompter.answers = {TAnswer(answer)};
        if (saveAs) prompter.saveAnswers = {S(app.Path("kept.vis"))};
        f->ApriExecute();  // the open dialog is cancelled
        QCOMPARE(prompter.messages,
                 std::vector<std::string>{"Configuration has been modified.\r\nSave configuration?"});
        QCOMPARE(prompter.openDialogs, openDialogs);
        QCOMPARE(FileExists(S(app.Path("kept.vis"))), saveAs);
        QCOMPARE(f->ConfigModified, !saveAs);
    }

    // Yes to "Save configuration?" and the file cannot be written (a folder took its
    // place): Open asks for no file, the window's close leaves it open, and the edited
    // wall stays on the page, still marked. Once the file can be written, the close saves it.
    void failedSaveKeepsTheConfigurationAndTheWindow() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        const QString path = app.Path("wall.vis");
        WriteAll(path, "[Display]\r\nX=1\r\nY=2\r\n");  // 1 down, 2 across
        prompter.openAnswers = {S(path)};
        ChooseFromMenu(*f, "Configuration", "Open");
        QCOMPARE(f->ConfigFileName, S(path));
        QCOMPARE(f->Across(), 2);
        QVERIFY(ClickSpinArrows(f->PgConf->CSHor, +1));
        QCOMPARE(f->Across(), 3);
        QVERIFY(f->ConfigModified);
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        const std::string question = "Configuration has been modified.\r\nSave configuration?";
        const std::string told = "It's not possible to write the file " + S(path);

        prompter.answers = {TAnswer::Yes};
        ChooseFromMenu(*f, "Configuration", "Open");
        QCOMPARE(prompter.messages, (std::vector<std::string>{question, told}));
        QCOMPARE(prompter.openDialogs, 1);
        QCOMPARE(f->Across(), 3);
        QCOMPARE(f->PgConf->CSHor->value(), 3);
        QVERIFY(f->ConfigModified);

        prompter.messages.clear();
        prompter.answers = {TAnswer::Yes};
        QVERIFY(!f->close());
        QCOMPARE(prompter.messages, (std::vector<std::string>{question, told}));
        QVERIFY(f->isVisible());
        QCOMPARE(f->PgConf->CSHor->value(), 3);
        QCOMPARE(f->ConfigFileName, S(path));
        QVERIFY(f->ConfigModified);
        QVERIFY(!SaveArtifact(f, "conf_failed_save_close").isNull());

        QVERIFY(QDir().rmdir(path));
        prompter.messages.clear();
        prompter.answers = {TAnswer::Yes};
        QVERIFY(f->close());
        QCOMPARE(prompter.messages, std::vector<std::string>{question});
        QVERIFY(ReadAll(path).find("X=1\r\nY=3\r\n") != std::string::npos);
    }

    // Values of a hand-edited file are brought into range before the page and the wire see them.
    void fileValuesAreBroughtIntoRange() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        const QString path = app.Path("edited.vis");
        WriteAll(path,
                 "[Display]\r\nX=1\r\nY=1\r\nLine_0_00=1\r\nLine_0_01=55\r\nLine_0_02=0\r\nLine_0_03=4\r\nDim_0_0=7\r\n"
                 "[Brightness]\r\n1=0\r\n2=70\r\n3=900\r\n"
                 "[Crono]\r\nCronoMode=-45\r\nHeight=9\r\nCrono_0_0=5\r\n");
        prompter.openAnswers = {S(path)};
        f->ApriExecute();
        QVERIFY(prompter.messages.empty());
        QCOMPARE(Lines(*f, 0, 0), (std::vector<int>{1, -1, -1, 4}));
        QCOMPARE(f->LineAddresses.HeightMode[0][0], 1);
        QCOMPARE(FrmLux->Level1, 5);
        QCOMPARE(FrmLux->Level3, 100);
        QCOMPARE(f->Cp540Unit, 0);
        QCOMPARE(f->Cp540Height, 1);
        QCOMPARE(f->Cp540DisplayTable[0][0][0], 0);
        // The block carries no byte the frame cannot (0x00, 0x03).
        f->LineAddresses.Address[0][0][1] = 2;
        f->LineAddresses.Address[0][0][2] = 3;
        f->InviaConfigurazioneExecute();
        const std::string block = link.sim.ConfigBlock();
        QCOMPARE(block.size(), size_t(272));
        QCOMPARE(block[4], char(0x85));
        QCOMPARE(block[6], char(0xE4));
        QCOMPARE(block.find('\x03'), std::string::npos);
        QCOMPARE(block.find('\0'), std::string::npos);
    }

    // Save writes INI text only over a .vis file; the mark stays while nothing was saved.
    void saveRules() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        const QString sheet = app.Path("names.xls");
        const std::string sheetBytes("\xD0\xCF\x11\xE0 sheet", 10);
        WriteAll(sheet, sheetBytes);
        f->ConfigFileName = S(sheet);
        f->ConfigModified = true;

        f->SalvaExecute();  // asks for a name, cancelled
        QCOMPARE(prompter.saveDialogs, 1);
        QCOMPARE(ReadAll(sheet), sheetBytes);
        QVERIFY(f->ConfigModified);

        prompter.saveAnswers = {S(app.Path("wall.txt"))};
        f->SalvaExecute();  // Save as always writes a .vis file
        QCOMPARE(prompter.saveDialogs, 2);
        QCOMPARE(ReadAll(sheet), sheetBytes);
        QVERIFY(!FileExists(S(app.Path("wall.txt"))));
        QVERIFY(ReadAll(app.Path("wall.vis")).find("[Display]") != std::string::npos);
        QCOMPARE(f->ConfigFileName, S(app.Path("wall.vis")));
        QVERIFY(!f->ConfigModified);

        // A file that cannot be written: told, and still marked.
        f->ConfigModified = true;
        f->ConfigFileName = S(app.Path("missing-folder/wall.vis"));
        f->SalvaExecute();
        QCOMPARE(prompter.messages.size(), size_t(1));
        QVERIFY(f->ConfigModified);

        // Closing then still asks.
        prompter.answers = {TAnswer::Cancel, TAnswer::Yes};
        QVERIFY(!f->FormClose());
        QCOMPARE(prompter.messages[1], std::string("Configuration has been modified.\r\nSave configuration?"));
    }

    // New is a new, unsaved, offline set-up, also on a wall that was 2 x 2 already.
    void newClearsTheWall_data() {
        QTest::addColumn<int>("across");
        QTest::addColumn<int>("down");
        QTest::newRow("2x2") << 2 << 2;
        QTest::newRow("3x3") << 3 << 3;
    }
    void newClearsTheWall() {
        QFETCH(int, across);
        QFETCH(int, down);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        QVERIFY(SetWallSize(*f, across, down));
        AutoNumberLineAddresses(f->LineAddresses, across, down, 1);
        f->PgText->SetEditorText(0, 0, 0, "HELLO");
        f->Online = true;
        f->ConfigModified = false;
        QVERIFY(ClickAction(*f, f->Nuovo));
        QVERIFY(prompter.messages.empty());
        QCOMPARE(f->Across(), 2);
        QCOMPARE(f->Down(), 2);
        QVERIFY(!f->Online);
        QVERIFY(f->ConfigModified);
        QCOMPARE(Lines(*f, 0, 0), (std::vector<int>{-1, -1, -1, -1}));
        QVERIFY(f->PgText->EditorTable[0][0][0]->text().isEmpty());
    }

    // Changing the wall size empties the line editors: with modified texts it asks first.
    void wallSizeChangeAsksAboutTexts_data() {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("down");  // after the change
        QTest::newRow("not modified") << false << int(TAnswer::No) << 3;
        QTest::newRow("modified, no") << true << int(TAnswer::No) << 2;
        QTest::newRow("modified, yes") << true << int(TAnswer::Yes) << 3;
    }
    void wallSizeChangeAsksAboutTexts() {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(int, down);
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        f->PgText->SetEditorText(0, 0, 0, "HELLO");
        f->TextModified = modified;
        f->ConfigModified = false;
        prompter.answers = {TAnswer(answer)};
        QTest::keyClick(f->PgConf->CSVert, Qt::Key_Up);
        QCOMPARE(prompter.messages.size(), size_t(modified));
        if (modified) QCOMPARE(prompter.messages[0], std::string("All changes will be lost.\r\nContinue?"));
        QCOMPARE(f->Down(), down);
        const bool changed = down == 3;
        QCOMPARE(f->PgText->EditorTable[0][0][0]->text().isEmpty(), changed);
        QCOMPARE(f->ConfigModified, changed);
        // Across as well; and Open keeps the page when the operator keeps the texts.
        if (!changed) {
            prompter.answers = {TAnswer::No};
            QTest::keyClick(f->PgConf->CSHor, Qt::Key_Up);
            QCOMPARE(f->Across(), 2);
            const QString path = app.Path("big.vis");
            WriteAll(path, "[Display]\r\nX=3\r\nY=3\r\n");
            prompter.answers = {TAnswer::No};
            prompter.openAnswers = {S(path)};
            f->ApriExecute();
            QCOMPARE(f->Down(), 2);
            QVERIFY(f->ConfigFileName.empty());
            QCOMPARE(f->PgText->EditorTable[0][0][0]->text(), QString("HELLO"));
        }
    }

    // Exit ends the program at once: no question, no settings file written.
    void exitSkipsTheCloseHandling() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        app.WriteSettings("[Communication]\r\nCom=3\r\n");
        const QByteArray before = app.ReadSettings();
        f->ConfigModified = true;
        f->TextModified = true;
        int ended = 0;
        f->PgConf->EndProgram = [&] { ++ended; };
        QVERIFY(ClickAction(*f, f->Exit));
        QCOMPARE(ended, 1);
        QVERIFY(prompter.messages.empty());
        QCOMPARE(app.ReadSettings(), before);
        // What the fixture's clean-up closes is not the test's concern.
        f->ConfigModified = f->TextModified = false;
    }

    // Create lines numbers the lines as the dialog says; the brightness dialog marks the change.
    void createLinesAndBrightness() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        TModalScript modal;
        modal.drive = [](QDialog* d) {
            if (d == FrmCreaLinee) {
                FrmCreaLinee->RBBasso->setChecked(true);
                FrmCreaLinee->GBOk->click();
            } else if (d == FrmLux) {
                FrmLux->GBOk->click();
            }
        };
        f->ConfigModified = false;
        f->PgConf->GBCreaLinee->setEnabled(true);
        QTest::mouseClick(f->PgConf->GBCreaLinee, Qt::LeftButton);
        QCOMPARE(modal.shown, 1);
        QVERIFY(!HasRepeatedLineAddresses(f->LineAddresses, 2, 2));
        QVERIFY(!HasUndefinedLineAddresses(f->LineAddresses, 2, 2));
        QVERIFY(!f->ConfigModified);
        QTest::mouseClick(f->PgConf->GLLux, Qt::LeftButton);
        QCOMPARE(modal.shown, 2);
        QVERIFY(f->ConfigModified);
    }

    // The line-address combos take digits and '.' only.
    void lineAddressCombosTakeDigits() {
        TAppFixture app;
        TForm1* f = Start(app);
        QVERIFY(f);
        QComboBox* cb = f->PgConf->CBLinea[0];
        QLineEdit* edit = cb->lineEdit();
        f->activateWindow();
        cb->setFocus();
        QTRY_VERIFY(cb->hasFocus());
        edit->clear();
        // Keys reach the combo, or its editor.
        QTest::keyClicks(cb, "1a%(b");
        QTest::keyClicks(edit, "x2.");
        QCOMPARE(edit->text(), QString("12."));
        QTest::keyClick(cb, Qt::Key_Backspace);
        QTest::keyClick(cb, Qt::Key_Left);
        QTest::keyClick(cb, Qt::Key_Delete);
        QCOMPARE(edit->text(), QString("1"));
        // Delete as the X11 platform delivers it: with the DEL character as its text.
        edit->setText("34");
        edit->setCursorPosition(0);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
        QApplication::sendEvent(edit, &del);
        QCOMPARE(edit->text(), QString("4"));
    }
};

QTEST_MAIN(TestConf)
#include "tst_conf.moc"
