// The main window as the operator first meets it: start-up, settings file,
// link at show, connection errors, close questions and the online modality.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QProgressBar>

#include "ClientSocket.h"
#include "Global.h"
#include "IniFile.h"
#include "StatusPanel.h"
#include "UiTestSupport.h"
#include "Unitglmod.h"
#include "Unitimposta.h"
#include "Unitsplash.h"
#include "Unitsrv.h"
#include "sim.h"

namespace {
// Looks up the page's index in PC and asks whether that tab is visible; a page not in PC gives
// index -1, which reads as not shown.
bool TabShown(TForm1* f, QWidget* page) { return f->PC->isTabVisible(f->PC->indexOf(page)); }

// Builds a settings body that selects LAN (Type=1; serial is written as Type=0) to the loopback
// address on the given port, with the CRLF line ends used by every settings text in these tests.
QByteArray LanSettings(int port) {
    return "[Communication]\r\nType=1\r\nIpAddress=127.0.0.1\r\nPort=" + QByteArray::number(port) + "\r\n";
}

// A TCP port on 127.0.0.1 where nothing listens.
int ClosedPort() {
    // The simulator binds a free TCP port and is stopped at once, so the number is known but
    // nothing accepts on it and a connect there is refused.
    TControllerSim sim;
    const int port = sim.StartTcp();
    sim.Stop();
    return port;
}
}  // namespace

// Each slot builds its own TAppFixture, so every test starts from its own settings file and
// application objects; TScriptedPrompter records the messages and captions shown and hands out
// queued answers and save names instead of real dialogs.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // First start with no settings file: fixed 1024 x 734 size, configuration tab current, check
    // tab hidden, a 2 x 2 display grid, and both busy-control lists filled with 21 non-null
    // entries.
    void startsWithTheFrameAndState() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        QCOMPARE(f->size(), QSize(1024, 734));
        // Centred on the screen (the frame may shift it by its border).
        QVERIFY((f->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center())
                    .manhattanLength() <= 8);
        // The minimum size hint must fit inside the fixed width, or the layout could ask for a
        // wider window than 1024.
        QVERIFY(f->minimumSizeHint().width() <= 1024);
        QCOMPARE(f->PC->currentWidget(), f->TSConf);
        QCOMPARE(f->PC->tabText(f->PC->indexOf(f->TSConf)), QString("Line conf."));
        QVERIFY(!TabShown(f, f->TSCheck));
        QCOMPARE(f->PgConf->CSHor->value(), 2);
        QCOMPARE(f->PgConf->CSVert->value(), 2);
        QVERIFY(!f->Starting);
        QCOMPARE(f->IdentificationTimeout, 350);
        // These are the lists that onlineModalityEnablesTheBusyControls walks and toggles; a null
        // entry there would crash that loop.
        QCOMPARE(f->BusyButtons.size(), size_t(21));
        QCOMPARE(f->BusyActions.size(), size_t(21));
        for (QWidget* w : f->BusyButtons) QVERIFY(w != nullptr);
        for (QAction* a : f->BusyActions) QVERIFY(a != nullptr);
        // Splash closed at show; the links got the socket and the progress bar.
        QVERIFY(!FrmSplash->isVisible());
        // Both links must share the one socket held by the form in CSocket, not open their own.
        QCOMPARE(SA->Socket, f->CSocket.get());
        QCOMPARE(GLMOD->Socket, f->CSocket.get());
        QVERIFY(SA->Progress != nullptr && GLMOD->Progress == SA->Progress);
        // First start without a settings file: serial COM 1, sliders at their defaults.
        QCOMPARE(int(SA->LanFlag), 0);
        QCOMPARE(SA->ComPort, 1);
        QCOMPARE(int(GLMOD->LanFlag), 0);
        QCOMPARE(f->PgText->TBLum->value(), 3);
        QCOMPARE(f->PgText->TBScroll->value(), 1);
        QVERIFY(f->ConfigFileName.empty());
        // Timer1Timer is called directly instead of waiting for the timer, so the status panels
        // and caption are refreshed before they are read.
        f->Timer1Timer();
        QCOMPARE(f->StatusPanels[0]->Text(), QString("OFFLINE"));
        QCOMPARE(f->StatusPanels[1]->Text(), QString("Com 1"));
        QCOMPARE(f->StatusPanels[3]->Text(), QString("2 x 2 displays"));
        QCOMPARE(f->StatusPanels[4]->Text(), QString("192 x 32 pixels"));
        // The brackets hold the configuration file name, empty here because ConfigFileName is
        // empty; tickRules checks the filled case.
        QCOMPARE(f->windowTitle(), QString("Panelwright 2.10 - []"));
    }

    // Each row pairs a start argument with optional settings text; the argument is compared
    // without regard to case and must equal a whole word, so "kalmx" does not count.
    void serviceArgumentInAnyCase_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("service");
        QTest::newRow("KALM") << "KALM" << QByteArray() << true;
        QTest::newRow("kAlM") << "kAlM" << QByteArray() << true;
        QTest::newRow("vesk") << "vesk" << QByteArray() << true;
        QTest::newRow("other") << "kalmx" << QByteArray() << false;
        QTest::newRow("none") << "" << QByteArray() << false;
        // ServiceWords replaces the built-in list: "Open" matches "open" from "open, door", and
        // KALM stops matching once the list is only "door".
        QTest::newRow("words from settings") << "Open" << QByteArray("[Options]\r\nServiceWords=open, door\r\n")
                                             << true;
        QTest::newRow("default word replaced") << "KALM" << QByteArray("[Options]\r\nServiceWords=door\r\n")
                                               << false;
    }
    void serviceArgumentInAnyCase() {
        QFETCH(QString, argument);
        QFETCH(QByteArray, settings);
        QFETCH(bool, service);
        TAppFixture app;
        // An empty settings text writes no file, so those rows run with the built-in defaults.
        if (!settings.isEmpty()) app.WriteSettings(settings);
        TForm1* f = app.Start(argument.toStdString());
        QVERIFY(f);
        // After a tick, service mode shows the TSVesk and TSIdentifica tabs and hides UpdateTutto;
        // without it the reverse holds.
        f->Timer1Timer();
        QCOMPARE(f->ServiceMode, service);
        QCOMPARE(TabShown(f, f->TSVesk), service);
        QCOMPARE(TabShown(f, f->TSIdentifica), service);
        QCOMPARE(f->UpdateTutto->isVisible(), !service);
    }

    // Written at close, read at the next start; a foreign section survives.
    void settingsRoundTrip() {
        // Mixes a section the program does not own with known keys, including an out-of-range
        // interval, to see which values are rewritten and which survive.
        TAppFixture app;
        app.WriteSettings(
            "[Foreign]\r\nkeep=me\r\n[Communication]\r\nCom=4\r\nBrightness=2\r\nScrollingSpeed=7\r\n"
            "[Test]\r\nInterval=3000\r\n[Xls]\r\nToLine=42\r\n[File]\r\nFile=/old/place.vis\r\n");
        // The Power and Qwt default paths are captured while the form lives, so the written file
        // can be compared against them after teardown.
        QByteArray power, qwt;
        {
            TForm1* f = app.Start();
            QVERIFY(f);
            QCOMPARE(f->PgText->TBLum->value(), 2);
            QCOMPARE(f->PgText->TBScroll->value(), 7);
            QCOMPARE(SA->ComPort, 4);
            QCOMPARE(GLMOD->ComPort, 4);
            QCOMPARE(f->LastConfigFile, std::string("/old/place.vis"));
            f->PgText->CHAuto->setChecked(true);
            f->PgConf->CHMostraRip->setChecked(true);
            f->PgText->TBLum->setValue(1);
            power = QByteArray::fromStdString(Global->Power.DefaultPath);
            qwt = QByteArray::fromStdString(Global->Qwt.DefaultPath);
            // close() must accept; the settings are written during close, and app.Destroy removes
            // the objects before the file is read back.
            QVERIFY(f->close());
            app.Destroy();
        }
        const QByteArray text = app.ReadSettings();
        QVERIFY(text.contains("[Foreign]\r\nkeep=me"));
        QVERIFY(text.contains("Interval=500"));    // 3000 is out of range
        // Serial as 0, booleans as 1 / 0, firmware paths always (here their defaults).
        QVERIFY(text.contains("Type=0\r\n"));
        QVERIFY(text.contains("Auto=1\r\n"));
        QVERIFY(text.contains("ShowRepetition=1\r\nShowCP540=0\r\n"));
        // The LoadFile section did not exist in the input, so close writes it on its own.
        QVERIFY(text.contains("[LoadFile]\r\nReverse=1"));
        QVERIFY(!power.isEmpty());
        QVERIFY(text.contains("Power=" + power + "\r\n"));
        QVERIFY(text.contains("Qwt=" + qwt + "\r\n"));
        QVERIFY(text.contains("File=/old/place.vis"));  // no current file: the old key stays
        QVERIFY(text.contains("ToLine=42"));
        {
            // The second start reads back what the first close wrote: both checkboxes, brightness
            // 1 and the ToLine value kept from the input.
            TForm1* f = app.Start();
            QVERIFY(f);
            QVERIFY(f->PgText->CHAuto->isChecked());
            QVERIFY(f->PgConf->CHMostraRip->isChecked());
            QCOMPARE(f->PgText->TBLum->value(), 1);
            QCOMPARE(f->Settings.XlsToLine, 42);
        }
    }

    // The interval goes through its spinner (100..100000) and is written by the rule 100 <= v < 3000, else 500.
    void intervalThroughTheSpinner_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QByteArray>("written");
        // Trace of the rule: missing gives 500 shown and written; 50 is clamped by the spinner to
        // 100, inside 100..2999, so written as is; 2999 passes; 3000 is shown but fails v < 3000
        // and is written as 500.
        QTest::newRow("missing") << QByteArray() << 500 << QByteArray("Interval=500");
        QTest::newRow("below the spinner") << QByteArray("[Test]\r\nInterval=50\r\n") << 100
                                           << QByteArray("Interval=100");
        QTest::newRow("2999") << QByteArray("[Test]\r\nInterval=2999\r\n") << 2999 << QByteArray("Interval=2999");
        QTest::newRow("3000") << QByteArray("[Test]\r\nInterval=3000\r\n") << 3000 << QByteArray("Interval=500");
    }
    void intervalThroughTheSpinner() {
        QFETCH(QByteArray, settings);
        QFETCH(int, shown);
        QFETCH(QByteArray, written);
        TAppFixture app;
        if (!settings.isEmpty()) app.WriteSettings(settings);
        TForm1* f = app.Start();
        QVERIFY(f);
        QCOMPARE(f->PgDiagnostic->CSVel->value(), shown);
        QVERIFY(f->close());
        // The CRLF suffix keeps "Interval=500" from matching a longer value such as 5000.
        QVERIFY(app.ReadSettings().contains(written + "\r\n"));
    }

    // A file that cannot be written is reported and loses nothing: the change stays
    // marked and the window stays open.
    void writeFailuresAreReported() {
        // The configuration path points into a folder that does not exist, so every write to it
        // fails.
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        TScriptedPrompter prompter;
        const std::string conf = app.Path("no-such-folder/wall.vis").toStdString();
        f->ConfigFileName = conf;
        f->ConfigModified = true;
        // SalvaExecute reports the failure once and leaves ConfigModified set, so the change is
        // not lost.
        f->SalvaExecute();
        QVERIFY(f->ConfigModified);
        QCOMPARE(prompter.messages.size(), size_t(1));
        QCOMPARE(prompter.messages[0], "It's not possible to write the file " + conf);

        // saveAnswers feeds the file-name dialog; giving the same bad path makes
        // SalvaConNomeExecute return false without adopting the name as ConfigFileName.
        prompter.saveAnswers.push_back(conf);
        f->ConfigFileName.clear();
        QVERIFY(!f->SalvaConNomeExecute());
        QVERIFY(f->ConfigFileName.empty());
        QVERIFY(f->ConfigModified);

        // At close: the settings file cannot be replaced (a folder stands in its place).
        QFile::remove(app.SettingsPath());
        // A directory at the settings path makes replacing the settings file fail at close.
        QVERIFY(QDir().mkdir(app.SettingsPath()));
        f->ConfigFileName = conf;
        prompter.messages.clear();
        // One queued answer per prompt, in the expected order: acknowledge the settings error, Yes
        // to saving, acknowledge the configuration write error; the failed save keeps the window
        // open.
        prompter.answers = {TAnswer::Ok, TAnswer::Yes, TAnswer::Ok};
        QVERIFY(!f->close());
        QVERIFY(f->isVisible());
        QVERIFY(f->ConfigModified);
        const std::vector<std::string> expected = {
            "It's not possible to write the file " + app.SettingsPath().toStdString(),
            "Configuration has been modified.\r\nSave configuration?", "It's not possible to write the file " + conf};
        QCOMPARE(prompter.messages, expected);
        // Removes the folder so the settings path is no longer a directory.
        QDir().rmdir(app.SettingsPath());
    }

    // Loading the settings must not run the sliders' change handlers (they talk to the controller).
    void loadingSettingsSendsNothing() {
        TAppFixture app;
        app.WriteSettings("[Communication]\r\nBrightness=2\r\nScrollingSpeed=5\r\n");
        // CreateApplicationObjects is called instead of app.Start so the spies can attach to the
        // sliders before show, when the settings are loaded.
        CreateApplicationObjects();
        QSignalSpy lum(Form1->PgText->TBLum, &QSlider::valueChanged);
        QSignalSpy scroll(Form1->PgText->TBScroll, &QSlider::valueChanged);
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QCOMPARE(Form1->PgText->TBLum->value(), 2);
        QCOMPARE(Form1->PgText->TBScroll->value(), 5);
        // No valueChanged emission at all while the settings load, so no change handler could have
        // run.
        QCOMPARE(lum.count(), 0);
        QCOMPARE(scroll.count(), 0);
    }

    void lanSettingsConnectAtShow() {
        // A live simulator listens on loopback, so the connect at show succeeds.
        TControllerSim sim;
        const int port = sim.StartTcp();
        QVERIFY(port > 0);
        TAppFixture app;
        app.WriteSettings(LanSettings(port));
        TForm1* f = app.Start();
        QVERIFY(f);
        QCOMPARE(int(SA->LanFlag), 1);
        QCOMPARE(int(GLMOD->LanFlag), 1);
        QCOMPARE(GLMOD->TcpPort, port);
        // The socket is already connected right after start, before any device action.
        QVERIFY(f->CSocket->Active());
        f->Timer1Timer();
        // Panel 1 names the link state and address; its image index differs from the failed case
        // in lanFailureAtShowIsSilent.
        QCOMPARE(f->StatusPanels[1]->Text(), QString("Active LAN  : 127.0.0.1"));
        QCOMPARE(f->StatusPanels[1]->Image(), 63);
    }

    void lanFailureAtShowIsSilent() {
        TAppFixture app;
        app.WriteSettings(LanSettings(ClosedPort()));
        TScriptedPrompter prompter;
        TForm1* f = app.Start();
        QVERIFY(f);
        // The failed connect at show raises no message; it shows only in status panel 1.
        QVERIFY(prompter.messages.empty());
        f->Timer1Timer();
        QCOMPARE(f->StatusPanels[1]->Text(), QString("Not Active LAN  : 127.0.0.1"));
        QCOMPARE(f->StatusPanels[1]->Image(), 64);
    }

    void connectionErrors_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("message");
        // PANELWRIGHT_PORTS maps COM9 to a device path that does not exist, so opening the serial
        // link fails.
        QTest::newRow("serial") << QByteArray("[Communication]\r\nType=0\r\nCom=9\r\n") << "Check serial port";
        QTest::newRow("lan") << LanSettings(ClosedPort()) << "It's not possible to open connection";
    }
    void connectionErrors() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, message);
        // Set before the fixture starts, so the mapping is in place when the port is opened.
        qputenv("PANELWRIGHT_PORTS", "COM9=/nonexistent/tty-for-test");
        TAppFixture app;
        app.WriteSettings(settings);
        TForm1* f = app.Start();
        QVERIFY(f);
        TScriptedPrompter prompter;
        {
            // Arguments are the form, target address, tries and reply timeout; the object converts
            // to false when the link cannot be opened, and Busy must not stay set after that.
            TDeviceAction action(*f, 17, 2, 2000);
            QVERIFY(!action);
            QVERIFY(!f->Busy);
        }
        // The wait cursor must not remain after a failed start.
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(prompter.messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(prompter.messages[0]), message);
        // Every prompt carries the program name as its caption.
        QCOMPARE(prompter.captions[0], std::string("Panelwright"));
        qunsetenv("PANELWRIGHT_PORTS");
    }

    // The pattern of every device action: Busy around it, time-out by the link,
    // the link closed at the end unless the clock is read continuously, and no
    // second action while one runs.
    void deviceActionPattern() {
        TControllerSim sim;
        const int port = sim.StartTcp();
        TAppFixture app;
        app.WriteSettings(LanSettings(port));
        TForm1* f = app.Start();
        QVERIFY(f);
        TScriptedPrompter prompter;
        {
            // A successful start sets Busy and the wait cursor for the object's lifetime and
            // copies address and tries into SA.
            TDeviceAction action(*f, 17, 3, 2000);
            QVERIFY(action);
            QVERIFY(f->Busy);
            QCOMPARE(SA->TargetAddress, 17);
            QCOMPARE(SA->Tries, 3);
            QCOMPARE(SA->ReplyTimeout, 4000);  // 2000 more on LAN
            QVERIFY(QApplication::overrideCursor());
            // A second action while the first lives converts to false and must leave the first
            // one's Busy in place.
            TDeviceAction second(*f, 17, 1, 100);
            QVERIFY(!second);
            QVERIFY(f->Busy);
        }
        // Leaving the scope ends the action: Busy cleared and cursor restored, with no message.
        QVERIFY(!f->Busy);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(prompter.messages.empty());
        QVERIFY(f->CSocket->Active());  // the socket stays connected

        // Connecting pumps events before Busy is set: no second action starts meanwhile.
        bool nestedStarted = true;
        int closed = 0;
        {
            // This form takes a connect function returning success and a close function run when
            // the action ends.
            TDeviceAction action(
                *f,
                [&] {
                    // The nested action is tried from inside the outer connect step; its close
                    // function also counts, so a final count of 1 shows that only the outer close
                    // ran.
                    TDeviceAction nested(*f, [] { return true; }, [&] { ++closed; });
                    nestedStarted = nested.Started();
                    return true;
                },
                [&] { ++closed; });
            QVERIFY(action);
            QVERIFY(!nestedStarted);
        }
        QCOMPARE(closed, 1);
        QVERIFY(!f->Busy);
        QVERIFY(!QApplication::overrideCursor());

        // With continuous clock reading the link stays open at the end.
        f->ContinuousClockReading = true;
        {
            // With ContinuousClockReading set the close function is skipped, so closed stays at 1
            // from the block above.
            TDeviceAction action(*f, [] { return true; }, [&] { ++closed; });
            QVERIFY(action);
        }
        QCOMPARE(closed, 1);
        QVERIFY(!f->Busy);
    }

    // Each row sets the three modified flags, queues answers and a save name, then lists the
    // prompts expected in order, whether close succeeds and whether ConfigModified stays set.
    void closeQuestions_data() {
        QTest::addColumn<bool>("config");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("programs");
        QTest::addColumn<QList<int>>("answers");  // TAnswer values
        QTest::addColumn<QString>("saveAs");      // "" cancels the dialog
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("stillModified");
        // q1 asks about the configuration; q2 lists the other modified areas, Text and Programs
        // joined by ", ".
        const QString q1 = "Configuration has been modified.\r\nSave configuration?";
        auto q2 = [](const char* list) {
            return QString("There are changes in: ") + list + ". These changes will be lost.\r\nClose application?";
        };
        const int yes = int(TAnswer::Yes), no = int(TAnswer::No), cancel = int(TAnswer::Cancel);
        // Nothing modified closes with no prompt at all.
        QTest::newRow("nothing modified") << false << false << false << QList<int>{} << "" << QStringList{}
                                          << true << false;
        QTest::newRow("save as cancelled") << true << true << false << QList<int>{yes, yes} << ""
                                           << QStringList{q1, q2("Text")} << false << true;
        // Yes to q1 with a name given saves the file and clears ConfigModified; with nothing else
        // modified, q2 is never asked.
        QTest::newRow("save as done") << true << false << false << QList<int>{yes} << "saved.vis"
                                      << QStringList{q1} << true << false;
        // With only text and programs modified, q1 is skipped; No to q2 keeps the window open.
        QTest::newRow("text and programs") << false << true << true << QList<int>{no} << ""
                                           << QStringList{q2("Text, Programs")} << false << false;
        QTest::newRow("cancel then yes") << true << true << false << QList<int>{cancel, yes} << ""
                                         << QStringList{q1, q2("Text")} << false << true;
        // No to q1 leaves the configuration unsaved and still modified; Yes to q2 then closes the
        // window.
        QTest::newRow("no then yes") << true << false << true << QList<int>{no, yes} << ""
                                     << QStringList{q1, q2("Programs")} << true << true;
    }
    void closeQuestions() {
        QFETCH(bool, config);
        QFETCH(bool, text);
        QFETCH(bool, programs);
        QFETCH(QList<int>, answers);
        QFETCH(QString, saveAs);
        QFETCH(QStringList, expected);
        QFETCH(bool, closes);
        QFETCH(bool, stillModified);
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        TScriptedPrompter prompter;
        for (int a : answers) prompter.answers.push_back(TAnswer(a));
        // An empty name is queued when no file is wanted, so a save dialog, if shown, is
        // cancelled.
        prompter.saveAnswers.push_back(saveAs.isEmpty() ? "" : app.Path(saveAs).toStdString());
        f->ConfigModified = config;
        f->TextModified = text;
        f->ProgramsModified = programs;
        // Removing the settings file lets the later exists check show that close wrote it.
        QFile::remove(app.SettingsPath());
        QCOMPARE(f->close(), closes);
        QCOMPARE(f->isVisible(), !closes);
        QStringList asked;
        for (const auto& m : prompter.messages) asked << QString::fromStdString(m);
        QCOMPARE(asked, expected);
        for (const auto& c : prompter.captions) QCOMPARE(c, std::string("Panelwright"));
        QCOMPARE(f->ConfigModified, stillModified);
        // The settings are written first, whatever the answers.
        QVERIFY(QFile::exists(app.SettingsPath()));
        if (!saveAs.isEmpty()) {
            QVERIFY(QFile::exists(app.Path(saveAs)));
            QVERIFY(!app.ReadSettings().contains("saved.vis"));  // written before the question
        }
    }

    void onlineModalityEnablesTheBusyControls() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        // Online and Busy are set directly; each Timer1Timer call applies them to the controls.
        f->Online = true;
        f->Busy = false;
        f->Timer1Timer();
        for (QWidget* w : f->BusyButtons) QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        for (QAction* a : f->BusyActions) QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        QCOMPARE(f->StatusPanels[0]->Text(), QString("ONLINE"));
        // Online the preview title only starts with the mode name; offline it is exactly "
        // OFFLINE".
        QVERIFY(f->PgConf->GBPreview->title().startsWith("  ONLINE"));
        // IOnline is hidden online and visible offline.
        QVERIFY(!f->PgConf->IOnline->isVisibleTo(f));
        // CHAuto is enabled only while online and not busy, as the three ticks show.
        QVERIFY(f->PgText->CHAuto->isEnabled());

        f->Busy = true;
        f->Timer1Timer();
        for (QWidget* w : f->BusyButtons) QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        for (QAction* a : f->BusyActions) QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(!f->PgText->CHAuto->isEnabled());

        f->Busy = false;
        f->Timer1Timer();
        for (QWidget* w : f->BusyButtons) QVERIFY(w->isEnabled());

        // OFFLINE: the sending controls go off, the others keep their state.
        f->PgConf->GBSend->setEnabled(false);
        f->Online = false;
        f->Timer1Timer();
        for (QWidget* w : {f->PgText->GBInviaTuttiTesti, f->PgPrograms->GBInvia, f->PgText->GBInviaTutti, f->PgMemory->GBInviaPrg, f->PgMemory->GBCancProg,
                           f->PgMemory->GBLeggi})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        // GBRead and LeggiConfigurazione stay enabled offline, since reading is not among the
        // sending controls.
        QVERIFY(f->PgConf->GBRead->isEnabled());
        QVERIFY(!f->PgConf->GBSend->isEnabled());
        QVERIFY(!f->InviaImmagine->isEnabled());
        QVERIFY(!f->InviaFileBmp->isEnabled());
        QVERIFY(f->LeggiConfigurazione->isEnabled());
        QCOMPARE(f->StatusPanels[0]->Text(), QString("OFFLINE"));
        QCOMPARE(f->PgConf->GBPreview->title(), QString("  OFFLINE"));
        QVERIFY(f->PgConf->IOnline->isVisibleTo(f));
        QVERIFY(!f->PgText->CHAuto->isEnabled());
    }

    void tickRules() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        // 3 x 5 stays; the progress bar half full names the percentage.
        {
            // The spinners' own clamp would stop at 10; the tick's rule is 15.
            const QSignalBlocker h(f->PgConf->CSHor), v(f->PgConf->CSVert);
            f->PgConf->CSHor->setValue(3);
            f->PgConf->CSVert->setValue(5);
        }
        f->Timer1Timer();
        // After the tick the product is still 15, so 3 x 5 is kept and not clamped.
        QCOMPARE(f->PgConf->CSHor->value() * f->PgConf->CSVert->value(), 15);
        // 5 of 10 gives 50, shown in ApplicationTitle while the bar is visible; once hidden, the
        // title is the bare name.
        f->ProgressBar1->setMaximum(10);
        f->ProgressBar1->setValue(5);
        f->ProgressBar1->show();
        f->Timer1Timer();
        QCOMPARE(f->ApplicationTitle, std::string("Panelwright 50 %"));
        f->ProgressBar1->hide();
        f->Timer1Timer();
        QCOMPARE(f->ApplicationTitle, std::string("Panelwright"));
        // The caption names the configuration file.
        f->ConfigFileName = "/some/where/wall.vis";
        f->Timer1Timer();
        // Only the file name goes into the caption; the full path goes to status panel 2.
        QCOMPARE(f->windowTitle(), QString("Panelwright 2.10 - [wall.vis]"));
        QCOMPARE(f->StatusPanels[2]->Text(), QString("/some/where/wall.vis"));
        // The CP540 page: the read label's hint is its caption.
        f->PC->setCurrentWidget(f->TSCP540);
        f->PgCp540->GLRead->setText("names.dat");
        f->Timer1Timer();
        QCOMPARE(f->PgCp540->GLRead->toolTip(), QString("names.dat"));
        // The clock page's two buttons.
        f->ContinuousClockReading = true;
        f->Timer1Timer();
        // Continuous reading swaps the read button for the stop button on the clock page.
        QVERIFY(!f->PgDiagnostic->DBLetturaOra->isVisibleTo(f->TSTime));
        QVERIFY(f->PgDiagnostic->DBStopReading->isVisibleTo(f->TSTime));
        // A page change stops continuous reading, an automatic test and the preview.
        f->PgPrograms->PreviewPlaying = true;
        f->PgDiagnostic->RowTestRunning = true;
        // Changing the current page clears all three running states and resets PreviewStep to -1.
        f->PC->setCurrentWidget(f->TSTesto);
        QVERIFY(!f->ContinuousClockReading);
        QVERIFY(!f->PgPrograms->PreviewPlaying);
        QVERIFY(!f->PgDiagnostic->RowTestRunning);
        QCOMPARE(f->PgPrograms->PreviewStep, -1);
    }

    // Setup takes both links or neither; LAN connects now, serial closes the socket.
    void setupDialog() {
        TControllerSim sim;
        const int port = sim.StartTcp();
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        TScriptedPrompter prompter;
        TModalScript modal;
        // drive reads these captured values each time the dialog opens, so later steps change them
        // before calling Action1Execute again.
        QString com = "3", ip = "127.0.0.1", tcp = QString::number(port);
        bool lan = true;
        // drive runs against the modal dialog while it is shown; Confirmed is false on entry, and
        // GBOkClick confirms the choices set here.
        modal.drive = [&](QDialog* d) {
            auto* dlg = qobject_cast<TFrmImposta*>(d);
            QVERIFY(dlg);
            QVERIFY(!dlg->Confirmed);
            (lan ? dlg->RBLan : dlg->RBCom)->setChecked(true);
            dlg->CBCon->setEditText(com);
            dlg->EdtIp->setText(ip);
            dlg->EdtPorta->setText(tcp);
            dlg->GBOkClick();
        };
        f->Action1Execute();
        // Confirming with LAN applies COM 3 and the port to both links and connects the socket at
        // once.
        QCOMPARE(int(SA->LanFlag), 1);
        QCOMPARE(SA->ComPort, 3);
        QCOMPARE(SA->TcpPort, port);
        QCOMPARE(GLMOD->TcpPort, port);
        QCOMPARE(GLMOD->IpAddress, std::string("127.0.0.1"));
        QVERIFY(f->CSocket->Active());

        // A bad number changes neither link.
        lan = false;
        com = "5";
        // "80a" is not a number, so the whole dialog is rejected with one message and neither link
        // changes, not even the COM port.
        tcp = "80a";
        f->Action1Execute();
        QCOMPARE(int(SA->LanFlag), 1);
        QCOMPARE(SA->ComPort, 3);
        QCOMPARE(GLMOD->ComPort, 3);
        QCOMPARE(prompter.messages.size(), size_t(1));
        QVERIFY(f->CSocket->Active());

        // Serial: the socket closes at once.
        tcp = "0";
        // With a numeric port the serial choice is taken: both links switch to serial on COM 5 and
        // the socket closes.
        f->Action1Execute();
        QCOMPARE(int(SA->LanFlag), 0);
        QCOMPARE(int(GLMOD->LanFlag), 0);
        QCOMPARE(SA->ComPort, 5);
        QVERIFY(!f->CSocket->Active());

        // Cancel changes nothing.
        modal.drive = [](QDialog* d) { qobject_cast<TFrmImposta*>(d)->AdvGlowButton1Click(); };
        f->Action1Execute();
        QCOMPARE(SA->ComPort, 5);
    }

    // The last configuration file named in the settings is loaded at start.
    void lastConfigurationLoadedAtStart() {
        TAppFixture app;
        const QString conf = app.Path("wall.vis");
        {
            QFile c(conf);
            QVERIFY(c.open(QIODevice::WriteOnly));
            // The file gives X=1, Y=3 and one line address; System is a section the form does not
            // own.
            c.write("[Display]\r\nX=1\r\nY=3\r\nLine_0_00=7\r\n[Brightness]\r\n1=50\r\n[System]\r\nkeep=1\r\n");
        }
        app.WriteSettings("[File]\r\nFile=" + conf.toUtf8() + "\r\n");
        TForm1* f = app.Start();
        QVERIFY(f);
        QCOMPARE(f->ConfigFileName, conf.toStdString());
        // Y=3 lands in CSHor and X=1 in CSVert.
        QCOMPARE(f->PgConf->CSHor->value(), 3);
        QCOMPARE(f->PgConf->CSVert->value(), 1);
        // Line_0_00 sets Address[0][0][0] to 7; entries absent from the file take their defaults.
        QCOMPARE(f->LineAddresses.Address[0][0][0], 7);
        QCOMPARE(f->LineAddresses.Address[1][0][1], 2);  // default n + 1
        // Loading the file does not mark the configuration as changed.
        QVERIFY(!f->ConfigModified);
        // Saving keeps the foreign section.
        f->SaveConfigFile(conf.toStdString());
        QFile c(conf);
        QVERIFY(c.open(QIODevice::ReadOnly));
        const QByteArray text = c.readAll();
        QVERIFY(text.contains("[System]\r\nkeep=1"));
        // Writing back emits every address, including defaults such as Line_0_20=1 that were not
        // in the input.
        QVERIFY(text.contains("Line_0_20=1"));
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot, with each _data
// slot feeding rows to its test.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
