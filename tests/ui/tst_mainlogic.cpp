// The main window's rules that need no window, and the exception box.
#include <QAbstractButton>
#include <QClipboard>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include "IniFile.h"
#include "MainLogic.h"
#include "QtPlatform.h"
#include "UiTestSupport.h"

namespace {
// Throws from its event handler, as a faulty slot would.
class TThrower : public QObject {
public:
    // Two event types throw: QEvent::User throws a std::runtime_error that carries a message, and
    // User + 1 throws a bare int that carries none. Every other event goes to QObject as usual, so
    // the exception test can see how each kind of throw reaches the message box.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("broken handler");
        if (e->type() == QEvent::User + 1) throw 42;
        return QObject::event(e);
    }
};
}  // namespace

// Covers the window-free rules (settings, service words, link parsing, enabling, tick helpers,
// text codec) and the real Qt message and input boxes. The boxes are driven by zero-delay timers
// that run inside their modal loops.
class TestMainLogic : public QObject {
    Q_OBJECT
private slots:
    // Three views of one ini path: the defaults from an absent file, keys written directly, then
    // what WriteSettings writes over them and which keys it leaves alone.
    void settingsDefaultsAndRules() {
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/s.ini";
        {
            TIniFile ini(path);
            // A file with no keys gives every default; the first argument comes back as PowerPath.
            const TSettings s = ReadSettings(ini, "P", "C", "Q");
            QCOMPARE(s.Lan, false);
            QCOMPARE(s.ComPort, 1);
            QCOMPARE(s.TcpPort, 0);
            QCOMPARE(s.Brightness, 3);
            QCOMPARE(s.ScrollingSpeed, 1);
            QCOMPARE(s.PowerPath, std::string("P"));
            QCOMPARE(s.XlsToLine, 99);
            QVERIFY(s.XlsBefore);
            QVERIFY(s.LoadReverse);
            QCOMPARE(s.ServiceWords, std::string(DefaultServiceWords));
        }
        {
            TIniFile ini(path);
            ini.WriteString("Communication", "Type", "2");
            ini.WriteString("Test", "OnLine", "1");
            ini.WriteString("File", "Txt", "old.txt");
            ini.WriteString("File", "File", "keep.vis");
            // UpdateFile stores the keys before this object goes, so the TIniFile opened next on
            // the same path reads them.
            ini.UpdateFile();
        }
        TIniFile ini(path);
        TSettings s = ReadSettings(ini, "", "", "");
        QVERIFY(s.Lan);           // any value but 0 is LAN
        QVERIFY(!s.OnLine);       // "OnLine" counts only with "Test"
        QVERIFY(s.TextFile.empty());  // "Txt" is never read
        s.ConfigFile.clear();
        s.TestInterval = 2999;
        WriteSettings(ini, s);
        QCOMPARE(ini.ReadString("Communication", "Type", ""), std::string("1"));
        QCOMPARE(ini.ReadString("Test", "Interval", ""), std::string("2999"));
        QCOMPARE(ini.ReadString("File", "File", ""), std::string("keep.vis"));  // empty: key untouched
        QCOMPARE(ini.ReadString("File", "Txt", ""), std::string("old.txt"));
        QVERIFY(!ini.ValueExists("Options", "ServiceWords"));
        QCOMPARE(ini.ReadString("Test", "OnLine", ""), std::string("1"));  // never written, kept
        // 2999 is stored as it is, but 3000, 99 and -1 are each written as 500.
        for (int bad : {3000, 99, -1}) {
            s.TestInterval = bad;
            WriteSettings(ini, s);
            QCOMPARE(ini.ReadInteger("Test", "Interval", 0), 500);
        }
        // Once Test is 1, the OnLine key kept from before reads as true.
        ini.WriteString("Test", "Test", "1");
        QVERIFY(ReadSettings(ini, "", "", "").OnLine);
    }

    // Matching ignores case but needs the whole word: "KAL" fails against a list holding "KALM".
    // An empty argument or an empty list matches nothing, and blanks around comma-separated words
    // are dropped.
    void serviceArgument_data() {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("on");
        QTest::newRow("upper") << "KALM" << DefaultServiceWords << true;
        QTest::newRow("mixed") << "VeSk" << DefaultServiceWords << true;
        QTest::newRow("prefix") << "KAL" << DefaultServiceWords << false;
        QTest::newRow("empty") << "" << DefaultServiceWords << false;
        QTest::newRow("empty words") << "KALM" << "" << false;
        QTest::newRow("blanks") << "door" << " open , door " << true;
    }
    void serviceArgument() {
        QFETCH(QString, arg);
        QFETCH(QString, words);
        QFETCH(bool, on);
        QCOMPARE(IsServiceArgument(arg.toStdString(), words.toStdString()), on);
    }

    // A parse either fills the whole struct or changes none of it. After a refused port, ComPort
    // stays 3 and Lan stays true, although the call passed false and "4".
    void linkSettingsBothOrNone() {
        TLinkSettings l;
        QVERIFY(ParseLinkSettings(true, "3", "10.0.0.1", "8080", l));
        QCOMPARE(l.ComPort, 3);
        QCOMPARE(l.TcpPort, 8080);
        QVERIFY(l.Lan);
        // The refused inputs are empty, decimal, trailing letters, a number too large for an int,
        // and a leading bracket.
        for (const char* bad : {"", "8.0", "12a", "99999999999", "(5"}) {
            TLinkSettings m = l;
            QVERIFY(!ParseLinkSettings(false, "4", "x", bad, m));
            QVERIFY(!ParseLinkSettings(false, bad, "x", "1", m));
            QCOMPARE(m.ComPort, 3);
            QVERIFY(m.Lan);
        }
    }

    void busyControlRule() {
        // online, busy, sending, current -> enabled
        QCOMPARE(BusyControlEnabled(true, false, true, false), true);
        // Online and busy with current set gives disabled, while offline and busy gives enabled.
        QCOMPARE(BusyControlEnabled(true, true, false, true), false);
        QCOMPARE(BusyControlEnabled(false, false, true, true), false);
        QCOMPARE(BusyControlEnabled(false, true, false, true), true);
        QCOMPARE(BusyControlEnabled(false, false, false, false), false);
    }

    void smallTickRules() {
        QCOMPARE(ChangesList(true, false, true), std::string("Text, Programs"));
        QCOMPARE(ChangesList(true, true, true), std::string("Text, Image, Programs"));
        QCOMPARE(ChangesList(false, false, false), std::string());
        // Zero of zero gives 0 %, not a division by zero; 7 of 7 gives 100 %.
        QCOMPARE(ApplicationTitleFor(true, 0, 0), std::string("Panelwright 0 %"));
        QCOMPARE(ApplicationTitleFor(true, 7, 7), std::string("Panelwright 100 %"));
        // 0, 1, ..., 11, 0 with a half-period of 5.
        int phase = 0;
        for (int i = 1; i <= 11; ++i) QCOMPARE(phase = NextBlinkPhase(phase, 5), i);
        QCOMPARE(NextBlinkPhase(phase, 5), 0);
        // A negative phase restarts at 0 rather than counting up.
        QCOMPARE(NextBlinkPhase(-3, 5), 0);
        int across = 3, down = 5, la = 0, ld = 0;
        // A 3 x 5 grid is kept as it is. A 4 x 5 grid is put back to 3 x 5, the values passed as
        // the last two arguments.
        ApplyGridProductRule(across, down, la, ld, 3, 5);
        QCOMPARE(across * down, 15);
        across = 4;
        down = 5;
        ApplyGridProductRule(across, down, la, ld, 3, 5);
        QCOMPARE(across, 3);
        QCOMPARE(down, 5);
        // A serial link shows "Com" and its port; an active LAN shows the address after "Active
        // LAN", with two blanks before the colon.
        QCOMPARE(LinkPanelText(false, false, 4, "x"), std::string("Com 4"));
        QCOMPARE(LinkPanelText(true, true, 4, "1.2.3.4"), std::string("Active LAN  : 1.2.3.4"));
        QCOMPARE(WindowCaption("T", "/a/b.vis"), std::string("T - [b.vis]"));
        QCOMPARE(BrightnessCaption(40, 70, 100),
                 std::string("Modify brightness value of each brightness level (40% - 70% - 100%) ..."));
    }

    void textCodecAtTheEdge() {
        // These are Windows-1252 bytes: 0x80, 0xA7 and 0xE8 become the euro sign, the section sign
        // and e grave. Converting back gives the same bytes.
        const std::string bytes = "\x80 \xA7O4 \xE8";
        QCOMPARE(Q(bytes), QString::fromUtf8("\u20AC \u00A7O4 \u00E8"));
        QCOMPARE(S(Q(bytes)), bytes);
        // Each "description|pattern" pair keeps only its description, and the descriptions are
        // joined with ";;".
        QCOMPARE(QtFileFilter("File conf (*.vis)|*.vis|File txt (*.txt)|*.txt"),
                 QString("File conf (*.vis);;File txt (*.txt)"));
    }

    // The real message box: CR LF breaks the line, the caption is kept, the buttons map to the answers.
    void messageBoxShowsTheQuestion() {
        TQtPrompter prompter;
        QString text, title;
        QList<QAbstractButton*> buttons;
        // The timer fires only once Message has opened its modal box. The lambda reads the box and
        // then presses Cancel; without the click, Message would never return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            text = box->text();
            title = box->windowTitle();
            buttons = box->buttons();
            box->button(QMessageBox::Cancel)->click();
        });
        const TAnswer a = prompter.Message("Configuration has been modified.\r\nSave configuration?", "Panelwright",
                                           TButtons::YesNoCancel);
        QCOMPARE(a, TAnswer::Cancel);
        QCOMPARE(text, QString("Configuration has been modified.\nSave configuration?"));
        QCOMPARE(title, QString("Panelwright"));
        QCOMPARE(buttons.size(), 3);

        // The second box is answered Yes, so the two-button form maps Yes through as well.
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        QCOMPARE(prompter.Message("Delete image?", "Panelwright", TButtons::YesNo), TAnswer::Yes);
    }

    // The real input box takes only what Windows-1252 holds, typed or pasted: "\u0141\u00F3d\u017A"
    // typed keeps "\u00F3d" (no 1252 byte for \u0141 or \u017A), a paste holding one is refused
    // whole, and what the line shows is what the program gets.
    void inputBoxRefusesWhat1252CannotHold() {
        TQtPrompter prompter;
        QString shown, pasted;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            auto* line = box ? box->findChild<QLineEdit*>() : nullptr;
            if (!line) return;
            line->selectAll();
            TypeText(line, QString::fromUtf8("\u0141\u00F3d\u017A"));
            shown = line->text();
            QApplication::clipboard()->setText(QString::fromUtf8("\u20AC\u0107"));
            line->paste();
            pasted = line->text();
            // Every character here exists in 1252, so this paste is appended whole.
            QApplication::clipboard()->setText(QString::fromUtf8("\u20AC\u00E8"));
            line->paste();
            QTest::keyClick(line, Qt::Key_Return);
        });
        std::string value = "old";
        QVERIFY(prompter.InputQuery("Panelwright", "Name", value));
        QCOMPARE(shown, QString::fromUtf8("\u00F3d"));
        QCOMPARE(pasted, QString::fromUtf8("\u00F3d"));
        // The value is the shown text as Windows-1252 bytes: 0xF3, 'd', the euro byte 0x80 and e
        // grave 0xE8.
        QCOMPARE(value, std::string("\xF3" "d\x80\xE8"));
    }

    void exceptionsStopAtTheEventLoop() {
        TScriptedPrompter prompter;
        TThrower t;
        QEvent e(QEvent::User);
        // The throwing handler leaves sendEvent returning false, and the exception goes no
        // further.
        QCOMPARE(QCoreApplication::sendEvent(&t, &e), false);
        QEvent other(QEvent::Type(QEvent::User + 1));
        QCoreApplication::sendEvent(&t, &other);
        QCOMPARE(prompter.messages.size(), size_t(2));
        QCOMPARE(prompter.messages[0], std::string("broken handler"));
        // The int carries no text, so its message is empty.
        QCOMPARE(prompter.messages[1], std::string());
        QCOMPARE(prompter.captions[0], std::string("Panelwright"));
    }
};

int main(int argc, char** argv) {
    // A TPwApplication is built here instead of the one QTEST_MAIN would make.
    // exceptionsStopAtTheEventLoop depends on it to turn throws from event handlers into messages.
    TPwApplication app(argc, argv);
    TestMainLogic test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainlogic.moc"
