// The "Text" page against the controller simulator: live sending (byte-exact
// frames over TCP and a pseudo-terminal), counters on virtual time, one device
// action at a time, the page file through the file selection dialog, lines
// from an Excel sheet, and screenshots.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "Files.h"
#include "ImageGroupBox.h"
#include "LedMatrix.h"
#include "TextPage.h"
#include "UiTestSupport.h"
#include "WidgetState.h"
#include "Unitfile.h"
#include "Unitcount.h"
#include "Unitcreazionelinee.h"
#include "Unitdisp.h"
#include "Unitgraphic.h"
#include "Unitimposta.h"
#include "Unitlap.h"
#include "Unitradar.h"
#include "Unitselect.h"

namespace {

TDateTime Hms(int h, int m, int s) { return (h * 3600 + m * 60 + s) / 86400.0; }

// Shows a printable form of frames on failure.
QString Hex(const std::vector<std::string>& frames) {
    QStringList out;
    for (const std::string& f : frames) out << QByteArray::fromStdString(f).toHex(' ');
    return out.join(" | ");
}

}  // namespace

class TestText : public QObject {
    Q_OBJECT
private:
    // ONLINE, counters' and tick's timers stopped (the tests call them), every line numbered.
    static TForm1* Ready(TAppFixture& app, int across, int down) {
        TForm1* f = app.Start();
        if (!f) return nullptr;
        f->Timer1->stop();
        f->TmUpDs->stop();
        SetWallSize(*f, across, down);
        f->LineAddresses.Reset();
        int a = 1;
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 5; ++y)
                for (int n = 0; n < 4; ++n) f->LineAddresses.Address[x][y][n] = a++ % 40 + 1;
        f->Online = true;
        f->PC->setCurrentWidget(f->TSTesto);
        f->WallTick();
        return f;
    }

    static std::vector<std::string> Frames(TUiSim& link, size_t n) {
        link.sim.WaitFrames(n, 3000);
        link.sim.WaitIdle(500);
        return link.sim.TextLines();
    }

    TPgText& T(TForm1* f) { return *f->PgText; }

    // A click on a page's tab.
    static void ClickTab(TForm1* f, QWidget* page) {
        QTabBar* bar = f->PC->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(f->PC->indexOf(page)).center());
    }

    // A click on a spin box's up or down arrow.
    static void ClickArrow(QSpinBox* box, bool up) {
        QStyleOptionSpinBox o;
        o.initFrom(box);
        o.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame |
                        QStyle::SC_SpinBoxEditField;
        o.frame = box->hasFrame();
        o.buttonSymbols = box->buttonSymbols();
        o.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        const QRect arrow = box->style()->subControlRect(QStyle::CC_SpinBox, &o,
                                                         up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, arrow.center());
    }

    // Opens the popup menu of a widget with the right mouse button, as the platform does, and
    // clicks the item with the text; false when no such item showed.
    static bool ChooseFromPopup(TForm1* f, QWidget* w, const QString& item) {
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions())
                if (a->text() == item && a->isEnabled()) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    chosen = true;
                    return;
                }
            menu->close();
        });
        const QPoint at = w->mapTo(f, w->rect().center());
        QTest::mouseClick(f->windowHandle(), Qt::RightButton, {}, at);
        QCoreApplication::processEvents();
        return chosen;
    }

private slots:
    // Typing with "Send  on changing text" sends the focused line on every key; the
    // editors' popup "Send selected line" sends it trimmed, with its blink code and a field.
    void typeAndSendALine_data() { AddTransports(); }
    void typeAndSendALine() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        T(f).CHAuto->setChecked(true);
        // No editor chosen yet: blink goes to the first cell, and its line is not sent.
        QTest::mouseClick(T(f).TBBlink, Qt::LeftButton);
        QVERIFY(f->LineFields.Cells[0][0][0].blink);
        QCOMPARE(prompter.messages, std::vector<std::string>{"Select the text to send"});
        QTest::mouseClick(T(f).TBBlink, Qt::LeftButton);
        QVERIFY(!f->LineFields.Cells[0][0][0].blink);
        prompter.messages.clear();

        QLineEdit* ed = T(f).EditorTable[0][0][0];
        QTest::mouseClick(ed, Qt::LeftButton);
        QTest::keyClicks(ed, QString::fromLatin1("CAF\xC9 "));
        std::vector<std::string> frames = Frames(link, 5);
        QVERIFY2(frames.size() == 5, qPrintable(Hex(frames)));
        QCOMPARE(frames.front(), std::string("\x02" "23" "C       " "\x0A"));
        QCOMPARE(frames.back(), std::string("\x02" "23" "CAF\xC9    " "\x0A"));
        QVERIFY(f->TextModified);
        QVERIFY(prompter.messages.empty());

        // An hour in slot 1, blinking, sent from the editor's popup menu.
        link.sim.ClearRecords();
        T(f).CHAuto->setChecked(false);
        QLineEdit* ed1 = T(f).EditorTable[0][0][1];
        QTest::mouseClick(ed1, Qt::LeftButton);
        QTest::mouseClick(T(f).TBTesto->widgetForAction(f->InserisciOra), Qt::LeftButton);
        QTest::mouseClick(T(f).TBBlink, Qt::LeftButton);
        QCOMPARE(f->LineFields.Cells[0][0][1].type, int(FieldType::Hour));
        QVERIFY(f->LineFields.Cells[0][0][1].blink);
        QVERIFY(ChooseFromPopup(f, ed1, "Send selected line"));
        frames = Frames(link, 1);
        QVERIFY2(frames == std::vector<std::string>{std::string("\x02" "33" "\xA7" "B" "\xA7O4     " "\x0A")},
                 qPrintable(Hex(frames)));
        QVERIFY(!f->Busy);

        // Typing in a line without an address: the automatic send says so and sends nothing.
        link.sim.ClearRecords();
        f->LineAddresses.Address[0][0][0] = -1;
        T(f).CHAuto->setChecked(true);
        QTest::mouseClick(ed, Qt::LeftButton);
        QTest::keyClick(ed, Qt::Key_X);
        QCOMPARE(prompter.messages, std::vector<std::string>{"There is no line. Set the number line in the page 'Line conf.'."});
        link.sim.WaitIdle(300);
        QCOMPARE(link.sim.FrameCount(), size_t(0));
    }

    // The field, alignment and counter buttons act on the cell the operator clicked
    // into last, although the click on a button takes the keyboard focus away from it.
    void buttonsActOnTheSelectedCell_data() { AddTransports(); }
    void buttonsActOnTheSelectedCell() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        auto button = [&](QAction* a) { return T(f).TBTesto->widgetForAction(a); };
        QLineEdit* first = T(f).EditorTable[0][0][0];
        QLineEdit* right2 = T(f).EditorTable[0][0][3];  // text row 2, right-hand cell
        QTest::mouseClick(first, Qt::LeftButton);
        QTest::keyClicks(first, "KEEP");
        QTest::mouseClick(right2, Qt::LeftButton);
        QTest::keyClicks(right2, "AB");
        T(f).CHAuto->setChecked(true);
        QTest::mouseClick(button(f->InserisciOra), Qt::LeftButton);
        QCOMPARE(f->LineFields.Cells[0][0][3].type, int(FieldType::Hour));
        QCOMPARE(f->LineFields.Cells[0][0][0].type, int(FieldType::Plain));
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("KEEP"));
        // The hour goes to line 5, the address of the cell (0, 0, 3).
        QCOMPARE(Frames(link, 1), std::vector<std::string>{std::string("\x02" "53" "\xA7O4     " "\x0A")});
        QTest::mouseClick(T(f).TBBlink, Qt::LeftButton);
        QVERIFY(f->LineFields.Cells[0][0][3].blink);
        QVERIFY(!f->LineFields.Cells[0][0][0].blink);
        QCOMPARE(Frames(link, 2).back(), std::string("\x02" "53" "\xA7" "B" "\xA7O4     " "\x0A"));
        T(f).CHAuto->setChecked(false);

        // Centring row 2 is not refused for a field in row 1.
        f->LineFields.Cells[0][0][0].type = FieldType::Date;
        f->LineFields.Cells[0][0][3].type = FieldType::Plain;
        f->LineFields.Cells[0][0][3].blink = false;
        T(f).SetEditorText(0, 0, 3, "AB");
        QTest::mouseClick(right2, Qt::LeftButton);
        QTest::mouseClick(button(f->Giustifica), Qt::LeftButton);
        QVERIFY(prompter.messages.empty());
        QCOMPARE(T(f).EditorText(0, 0, 2), std::string("       A"));
        QCOMPARE(T(f).EditorText(0, 0, 3), std::string("B"));

        // Two count-ups; the operator clicks into the second and drives it with the counter buttons.
        for (int n : {0, 1}) {
            LineFieldEntry& e = f->LineFields.Cells[0][0][n];
            e.type = FieldType::CountUp;
            e.format = "hh:mm:ss";
            e.current = e.start = Hms(0, 0, 10 * (n + 1));
            T(f).ShowCounterLine(0, 0, false, n);
        }
        QTest::mouseClick(T(f).EditorTable[0][0][1], Qt::LeftButton);
        f->Timer1Timer();  // the counter panel of the selected counter
        link.sim.ClearRecords();
        QVERIFY(T(f).GBStartCount->isVisible());
        QTest::mouseClick(T(f).GBStartCount, Qt::LeftButton);
        QVERIFY(f->LineFields.Cells[0][0][1].running);
        QVERIFY(!f->LineFields.Cells[0][0][0].running);
        f->Timer1Timer();
        QVERIFY(T(f).GBStopCount->isVisible());
        QTest::mouseClick(T(f).GBStopCount, Qt::LeftButton);
        QVERIFY(!f->LineFields.Cells[0][0][1].running);
        QTest::mouseClick(T(f).GBCountPiu, Qt::LeftButton);
        // Start, stop and plus each send the second counter's line (address 3).
        const std::vector<std::string> frames = Frames(link, 3);
        QVERIFY2(frames == (std::vector<std::string>{std::string("\x02" "33" "00:00:20" "\x0A"),
                                                      std::string("\x02" "33" "00:00:20" "\x0A"),
                                                      std::string("\x02" "33" "00:00:21" "\x0A")}),
                 qPrintable(Hex(frames)));
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("00:00:10"));
        QVERIFY(prompter.messages.empty());
    }

    // A section sign begins the page file's field codes: typed or pasted into a line it is
    // refused with a message, so what is saved reads back the same; a text that holds one
    // from a file loads and stays editable.
    void sectionSignIsRefusedInLines() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        const std::string refused = "The character \xA7 cannot be used in a line: the text page reads it as a field code.";
        QLineEdit* ed = T(f).EditorTable[0][0][0];
        QTest::mouseClick(ed, Qt::LeftButton);
        QTest::keyClicks(ed, QString::fromLatin1("A\xA7" "BC"));
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("ABC"));
        QCOMPARE(prompter.messages, std::vector<std::string>{refused});
        QApplication::clipboard()->setText(QString::fromLatin1("\xA7ODD"));
        QTest::keyClick(ed, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("ABC"));
        QCOMPARE(prompter.messages.size(), size_t(2));
        QApplication::clipboard()->setText("D");
        QTest::keyClick(ed, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("ABCD"));
        QCOMPARE(prompter.messages.size(), size_t(2));

        const std::string path = app.Path("signs.txt").toStdString();
        QVERIFY(T(f).SaveTextPage(path));
        QVERIFY(T(f).LoadTextPage(path));
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("ABCD"));
        QCOMPARE(f->LineFields.Cells[0][0][0].type, int(FieldType::Plain));
        QVERIFY(!f->LineFields.Cells[0][0][0].blink);

        // A page that holds a plain sign loads as it is, and the operator can go on typing in it.
        std::ofstream(path, std::ios::binary) << "\xA7L0_0_1=A=B \xA7 \xE9\r\n";
        QVERIFY(T(f).LoadTextPage(path));
        QCOMPARE(T(f).EditorText(0, 0, 1), std::string("A=B \xA7 \xE9"));
        QLineEdit* ed1 = T(f).EditorTable[0][0][1];
        QTest::mouseClick(ed1, Qt::LeftButton);
        QTest::keyClick(ed1, Qt::Key_End);
        QTest::keyClicks(ed1, "X");
        QCOMPARE(T(f).EditorText(0, 0, 1), std::string("A=B \xA7 \xE9X"));
        QCOMPARE(prompter.messages.size(), size_t(2));
    }

    // "All" and "Send not empty lines" on a 2 x 2 wall whose display (0, 0) is double
    // height: column by column, row by row, slot by slot.
    void wallLinesInTheirOrder_data() { AddTransports(); }
    void wallLinesInTheirOrder() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Ready(app, 2, 2);
        QVERIFY(f);
        f->LineAddresses.HeightMode[0][0] = 2;
        f->WallTick();
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        T(f).SetEditorText(0, 0, 0, "BIG");
        T(f).SetEditorText(0, 0, 1, "HIDDEN");  // the right slot of a double-height display is not sent
        T(f).SetEditorText(0, 1, 2, "   ");     // only blanks: an empty line
        T(f).SetEditorText(1, 0, 3, "R0S3  ");
        T(f).SetEditorText(1, 1, 0, "\xC0" "B");
        f->LineFields.Cells[1][1][0].blink = true;
        f->LineFields.Cells[0][1][1].type = FieldType::Temperature;
        f->LineAddresses.Address[1][1][3] = -1;  // goes out with the line character '/'

        // Column 0 row 0 (slot 0 only), column 0 row 1, column 1 row 0, column 1 row 1.
        const std::vector<std::string> all = {
            std::string("\x02" "23" "BIG     " "\x0A"),         std::string("\x02" "63" "        " "\x0A"),
            std::string("\x02" "73" "\xA7OE     " "\x0A"),     std::string("\x02" "83" "        " "\x0A"),
            std::string("\x02" "93" "        " "\x0A"),         std::string("\x02" "M3" "        " "\x0A"),
            std::string("\x02" "N3" "        " "\x0A"),         std::string("\x02" "O3" "        " "\x0A"),
            std::string("\x02" "P3" "R0S3    " "\x0A"),         std::string("\x02" "Q3" "\xA7" "B" "\xC0" "B      " "\x0A"),
            std::string("\x02" "R3" "        " "\x0A"),         std::string("\x02" "S3" "        " "\x0A"),
            std::string("\x02" "/3" "        " "\x0A"),
        };
        const std::vector<std::string> notEmpty = {all[0], all[2], all[8], all[9]};
        f->Timer1Timer();  // the buttons are enabled ONLINE and idle
        QVERIFY(T(f).GBInviaTutti->isEnabled());
        QTest::mouseClick(T(f).GBInviaTutti, Qt::LeftButton);
        std::vector<std::string> frames = Frames(link, 13);
        QCOMPARE(frames.size(), size_t(13));
        QVERIFY2(frames == all, qPrintable(Hex(frames)));

        link.sim.ClearRecords();
        QTest::mouseClick(T(f).GBInviaTuttiTesti, Qt::LeftButton);
        frames = Frames(link, 4);
        QCOMPARE(frames.size(), size_t(4));
        QVERIFY2(frames == notEmpty, qPrintable(Hex(frames)));
        QVERIFY(prompter.messages.empty());
        // The 10 ms pause after each frame.
        QVERIFY(std::count(clock.sleeps.begin(), clock.sleeps.end(), 10) >= 13 + 4);
    }

    // Brightness, speed, the scrolling line's start and stop, and clear display.
    void commandFrames_data() { AddTransports(); }
    void commandFrames() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Ready(app, 2, 2);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        T(f).TBLum->setValue(2);
        QCOMPARE(Frames(link, 1), std::vector<std::string>{std::string("\x02\x97" "2        \x0A", 12)});
        link.sim.ClearRecords();
        T(f).TBScroll->setValue(5);
        QCOMPARE(Frames(link, 1), std::vector<std::string>{std::string("\x02\x97" "25       \x0A", 12)});

        // The scrolling line on the upper row of module row 1, double height.
        link.sim.ClearRecords();
        T(f).CHAbilitaScroll->setChecked(true);
        T(f).RadioTable[2]->setChecked(true);
        T(f).GBH2->setChecked(true);
        T(f).EdtScroll->setText(QString::fromLatin1("NEWS \xE9"));
        f->WallTick();
        QCOMPARE(T(f).ScrollHeight, 2);
        T(f).GBInviaScrollText->setEnabled(true);
        QTest::mouseClick(T(f).GBInviaScrollText, Qt::LeftButton);
        std::vector<std::string> frames = Frames(link, 2);
        QVERIFY2(frames == (std::vector<std::string>{std::string("\x02\x82" "22NEWS \xE9\x0A"),
                                                      std::string("\x02\x97" "25       \x0A")}),
                 qPrintable(Hex(frames)));
        link.sim.ClearRecords();
        QTest::mouseClick(T(f).GBStopScrollText, Qt::LeftButton);
        QCOMPARE(Frames(link, 2), (std::vector<std::string>{std::string("\x02\x90" "2212345678\x0A"),
                                                             std::string("\x02\x97" "25       \x0A")}));

        // Clear display stops the running counters of the wall.
        link.sim.ClearRecords();
        f->LineFields.Cells[1][1][2].type = FieldType::CountUp;
        f->LineFields.Cells[1][1][2].running = true;
        QTest::mouseClick(T(f).GBReset, Qt::LeftButton);
        QCOMPARE(Frames(link, 2), (std::vector<std::string>{std::string("\x02\x90" "221234567890\x0A"),
                                                             std::string("\x02\xA0" "212345678\x0A")}));
        QVERIFY(!f->LineFields.Cells[1][1][2].running);
        QVERIFY(std::find(clock.sleeps.begin(), clock.sleeps.end(), 50) != clock.sleeps.end());
        QVERIFY(prompter.messages.empty());
    }

    // No dialog is made at the start: the counter's is made when the operator first opens
    // it and kept, so the alignment chosen before a Cancel is there at the next opening.
    void counterDialogMadeAtFirstOpeningAndKept() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        auto made = [] {
            int dialogs = 0, counters = 0;
            for (QWidget* w : QApplication::allWidgets()) {
                if (qobject_cast<TFrmDisplay*>(w) || qobject_cast<TFrmImposta*>(w) || qobject_cast<TFrmLap*>(w) ||
                    qobject_cast<TFrmRadar*>(w) || qobject_cast<TFrmSelect*>(w) || qobject_cast<TFrmCreaLinee*>(w))
                    ++dialogs;
                if (qobject_cast<TFrmCount*>(w)) ++counters;
            }
            return std::pair(dialogs, counters);
        };
        QCOMPARE(made(), std::pair(0, 0));
        TScriptedPrompter prompter;
        TModalScript modal;
        std::vector<TFrmCount*> opened;
        std::vector<int> alignments;
        modal.drive = [&](QDialog* d) {
            auto* c = qobject_cast<TFrmCount*>(d);
            QVERIFY(c);
            opened.push_back(c);
            alignments.push_back(c->CBAll->currentIndex());
            c->CBAll->setCurrentIndex(2);
            QTest::mouseClick(c->AdvGlowButton1, Qt::LeftButton);  // Cancel
        };
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(T(f).EditorTable[0][0][0], Qt::LeftButton);
            QTest::mouseClick(T(f).TBTesto->widgetForAction(f->InserisciUp), Qt::LeftButton);
        }
        QCOMPARE(opened.size(), size_t(2));
        QCOMPARE(opened[1], opened[0]);
        QCOMPARE(alignments, std::vector<int>({0, 2}));
        QCOMPARE(made(), std::pair(0, 1));
    }

    // A count-up put in with its dialog's Start sends once a second on the link the
    // tick keeps open, catches up after a blocked second and stops exactly at its stop.
    void countUpRunsToItsStop_data() { AddTransports(); }
    void countUpRunsToItsStop() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TModalScript modal;
        modal.drive = [](QDialog* d) {
            auto* c = qobject_cast<TFrmCount*>(d);
            QVERIFY(c);
            QCOMPARE(c->windowTitle(), QString("Count Up"));
            c->SetStartTime(Hms(0, 0, 56));
            c->CHStop->setChecked(true);
            c->SetStopTime(Hms(0, 1, 0));
            QTest::mouseClick(c->AdvGlowButton2, Qt::LeftButton);  // Start
        };
        QTest::mouseClick(T(f).EditorTable[0][0][0], Qt::LeftButton);
        QTest::mouseClick(T(f).TBTesto->widgetForAction(f->InserisciUp), Qt::LeftButton);
        const int64_t started = clock.now;  // the seconds count from the dialog's Start
        const LineFieldEntry& e = f->LineFields.Cells[0][0][0];
        QCOMPARE(e.type, int(FieldType::CountUp));
        QVERIFY(e.running);
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("00:00:56"));
        QCOMPARE(f->LineAddresses.Address[0][0][0], 2);  // line character '2'

        f->Timer1Timer();  // connects the link (its wait may take virtual time)
        QVERIFY(T(f).LinkOpen());
        QVERIFY(clock.now - started < 900);
        clock.now = started + 900;
        f->Timer1Timer();
        QCOMPARE(link.sim.FrameCount(), size_t(0));
        clock.now = started + 1000;
        f->Timer1Timer();
        QCOMPARE(Frames(link, 1), std::vector<std::string>{std::string("\x02" "23" "00:00:57" "\x0A")});
        clock.now += 1000;
        f->Timer1Timer();
        QCOMPARE(Frames(link, 2).back(), std::string("\x02" "23" "00:00:58" "\x0A"));
        // Blocked for three seconds: one catch-up step, which ends on the stop value.
        clock.now += 3000;
        f->Timer1Timer();
        QCOMPARE(Frames(link, 3).back(), std::string("\x02" "23" "00:01:00" "\x0A"));
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("00:01:00"));
        for (int i = 0; i < 3; ++i) {
            clock.now += 1000;
            f->Timer1Timer();
        }
        link.sim.WaitIdle(500);
        QCOMPARE(link.sim.FrameCount(), size_t(3));
        QVERIFY(!e.running);
        QCOMPARE(T(f).GBStato->text(), QString("Pause"));
        QVERIFY(prompter.messages.empty());

        // The counter buttons are device actions: reset sends the start value.
        link.sim.ClearRecords();
        QVERIFY(T(f).GBResetCount->isVisible());
        QTest::mouseClick(T(f).GBResetCount, Qt::LeftButton);
        QCOMPARE(Frames(link, 1), std::vector<std::string>{std::string("\x02" "23" "00:00:56" "\x0A")});
        QVERIFY(!f->Busy);
    }

    // The whole-second counters share one time base, and so do the tenths counters: a
    // counter started while another of its timer runs leaves the running one's steps where
    // they were, a count-down's too when a count-up starts; a counter started again after
    // a pause makes its next step a whole second after its Start, however the ticks fall.
    void countersStartedKeepTheirTimersBase() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport::Pty};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        auto& L = f->LineFields;
        auto counter = [&](int n, int type, TDateTime start) {
            LineFieldEntry& c = L.Cells[0][0][n];
            c.type = type;
            c.format = "hh:mm:ss";
            c.start = c.current = start;
            T(f).ShowCounterLine(0, 0, false, n);
        };
        counter(0, FieldType::CountDown, Hms(0, 0, 30));
        counter(1, FieldType::CountUp, Hms(0, 0, 10));
        counter(2, FieldType::CountUpTenths, 0);
        counter(3, FieldType::CountUpTenths, 0);
        // The operator clicks into the cell; the next tick shows the panel; Start, at the
        // virtual time the test set: the click itself takes none.
        auto start = [&](int n) {
            QTest::mouseClick(T(f).EditorTable[0][0][n], Qt::LeftButton);
            f->Timer1Timer();
            QVERIFY(T(f).GBStartCount->isVisible());
            const int64_t at = clock.now;
            QTest::mouseClick(T(f).GBStartCount, Qt::LeftButton);
            QCOMPARE(clock.now, at);
            QVERIFY(L.Cells[0][0][n].running);
        };
        auto tickAt = [&](int64_t ms) {
            clock.now = ms;
            f->Timer1Timer();
        };

        // A count-up started 900 ms after the running count-down's last step.
        const int64_t t0 = clock.now = 10000;
        start(0);
        tickAt(t0 + 1000);
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("00:00:29"));
        clock.now = t0 + 1900;
        start(1);
        tickAt(t0 + 2000);
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("00:00:28"));
        QCOMPARE(T(f).EditorText(0, 0, 1), std::string("00:00:11"));

        // Both stopped; three seconds of pause, the tick running; the count-up started
        // again 60 ms after a tick goes on from its stop value a second after its Start.
        QTest::mouseClick(T(f).CHTuttiCont, Qt::LeftButton, {}, QPoint(8, T(f).CHTuttiCont->height() / 2));
        QVERIFY(T(f).CHTuttiCont->isChecked());
        f->Timer1Timer();
        QTest::mouseClick(T(f).GBStopCount, Qt::LeftButton);
        QVERIFY(!L.Cells[0][0][0].running && !L.Cells[0][0][1].running);
        QTest::mouseClick(T(f).CHTuttiCont, Qt::LeftButton, {}, QPoint(8, T(f).CHTuttiCont->height() / 2));
        QVERIFY(!T(f).CHTuttiCont->isChecked());
        for (int64_t t = t0 + 2100; t <= t0 + 5000; t += 100) tickAt(t);
        clock.now = t0 + 5000;
        QTest::mouseClick(T(f).EditorTable[0][0][1], Qt::LeftButton);
        tickAt(t0 + 5000);
        clock.now = t0 + 5060;
        QTest::mouseClick(T(f).GBStartCount, Qt::LeftButton);
        QVERIFY(L.Cells[0][0][1].running);
        for (int64_t t = t0 + 5100; t <= t0 + 6000; t += 100) {
            tickAt(t);
            QCOMPARE(T(f).EditorText(0, 0, 1), std::string("00:00:11"));
        }
        tickAt(t0 + 6100);
        QCOMPARE(T(f).EditorText(0, 0, 1), std::string("00:00:12"));
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("00:00:28"));  // still stopped

        // A second tenths counter started 80 ms after the first one's last step.
        const int64_t s = clock.now = 20000;
        start(2);
        clock.now = s + 100;
        f->TmUpDsTimer();
        QCOMPARE(T(f).EditorText(0, 0, 2), std::string("00:00.1 "));
        clock.now = s + 180;
        f->TmUpDsTimer();
        start(3);
        clock.now = s + 200;
        f->TmUpDsTimer();
        QCOMPARE(T(f).EditorText(0, 0, 2), std::string("00:00.2 "));
        QCOMPARE(T(f).EditorText(0, 0, 3), std::string("00:00.1 "));
        QVERIFY(prompter.messages.empty());
    }

    // While another device action holds the link, nothing the operator or the tick
    // does sends a frame; counting waits and catches up afterwards.
    void nothingIsSentWhileAnotherActionRuns() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        T(f).SetEditorText(0, 0, 0, "TEXT");
        LineFieldEntry& e = f->LineFields.Cells[0][0][1];
        e.type = FieldType::CountDown;
        e.format = "hh:mm:ss";
        e.current = Hms(0, 0, 10);
        e.running = true;
        f->Timer1Timer();  // time base, link open
        {
            TDeviceAction other(*f, ControllerAddress, 2, 600);
            QVERIFY(other);
            // Called straight: the held action is no operator's, and the guard under test is in these handlers.
            T(f).EditorTable[0][0][0]->setFocus();
            f->GBSelTestoClick();
            f->InviaLineaExecute();
            f->GBInviaTuttiClick();
            f->GBInviaTuttiTestiClick();
            T(f).TBLum->setValue(1);
            f->GBResetClick();
            f->GBStopScrollTextClick();
            f->GBCountPiuClick();
            clock.now += 2000;
            f->Timer1Timer();
            link.sim.WaitIdle(500);
            QCOMPARE(link.sim.FrameCount(), size_t(0));
            QCOMPARE(T(f).EditorText(0, 0, 1), std::string(""));
            QVERIFY(f->Busy);
        }
        QVERIFY(prompter.messages.empty());
        f->Timer1Timer();
        QCOMPARE(f->LineAddresses.Address[0][0][1], 3);
        const std::vector<std::string> frames = Frames(link, 1);
        QVERIFY2(frames == std::vector<std::string>{std::string("\x02" "31" "00:00:08" "\x0A")}, qPrintable(Hex(frames)));
    }

    // The 20 ms timer counts tenths counters only, in whole tenths of the monotonic
    // clock; the minus and plus buttons move them by a whole second.
    void tenthsCounterOnTheTwentyMillisecondTimer() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        LineFieldEntry& t = f->LineFields.Cells[0][0][0];
        t.type = FieldType::CountUpTenths;
        t.running = true;
        LineFieldEntry& s = f->LineFields.Cells[0][0][1];
        s.type = FieldType::CountUp;
        s.format = "hh:mm:ss";
        s.running = true;
        // The operator clicks into the tenths counter; the main tick shows its panel.
        QTest::mouseClick(T(f).EditorTable[0][0][0], Qt::LeftButton);
        f->Timer1Timer();
        QVERIFY(T(f).GBCountPiu->isVisible() && T(f).GBStopCount->isVisible());
        f->TmUpDsTimer();  // the time base
        for (int i = 0; i < 75; ++i) {
            clock.now += 20;
            f->TmUpDsTimer();
        }
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("00:01.5 "));
        QCOMPARE(T(f).EditorText(0, 0, 1), std::string(""));  // whole seconds are the main tick's
        // The link the main tick opened for the running counters carried each tenth.
        QCOMPARE(Frames(link, 15).size(), size_t(15));
        link.sim.ClearRecords();
        QTest::mouseClick(T(f).CHTuttiCont, Qt::LeftButton, {}, QPoint(8, T(f).CHTuttiCont->height() / 2));
        QVERIFY(T(f).CHTuttiCont->isChecked());
        QTest::mouseClick(T(f).GBCountPiu, Qt::LeftButton);
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("00:02.5 "));
        QCOMPARE(T(f).EditorText(0, 0, 1), std::string("00:00:01"));
        QTest::mouseClick(T(f).GBStopCount, Qt::LeftButton);
        QVERIFY(!t.running && !s.running);
        QVERIFY(!f->Busy);
        QVERIFY(prompter.messages.empty());
        // Every value the buttons showed went to the wall.
        QCOMPARE(Frames(link, 4).size(), size_t(4));
    }

    // Alignment: a row with a field is refused; ONLINE with automatic sending the row
    // goes out through one device action, and a dead link gives one message and no frame.
    void alignment() {
        TAppFixture app;
        TForm1* f = Ready(app, 2, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        auto press = [&](QAction* a) { QTest::mouseClick(T(f).TBTesto->widgetForAction(a), Qt::LeftButton); };
        QLineEdit* ed = T(f).EditorTable[0][0][0];
        QTest::mouseClick(ed, Qt::LeftButton);
        QTest::keyClicks(ed, "AB");
        press(f->Giustifica);
        // Four cells of 8: "AB" centred in 32 gives 15 blanks in front.
        QCOMPARE(Q(T(f).EditorText(0, 0, 0)), QString(""));
        QCOMPARE(Q(T(f).EditorText(0, 0, 1)), QString(7, ' ') + "A");
        QCOMPARE(Q(T(f).EditorText(1, 0, 0)), QString("B"));
        press(f->AllineaDx);
        QCOMPARE(Q(T(f).EditorText(1, 0, 1)), QString(6, ' ') + "AB");
        QCOMPARE(Q(T(f).EditorText(0, 0, 0)), QString(""));

        f->LineFields.Cells[1][0][0].type = FieldType::Date;
        press(f->AllineaSx);
        QCOMPARE(prompter.messages, std::vector<std::string>{"It's not possible to align text. There is an ODT field."});
        QCOMPARE(Q(T(f).EditorText(1, 0, 1)), QString(6, ' ') + "AB");
        f->LineFields.Cells[1][0][0].type = FieldType::Plain;

        // Automatic sending over a link that does not open: one message, nothing sent, texts aligned.
        prompter.messages.clear();
        qputenv("PANELWRIGHT_PORTS", "COM9=/nonexistent/tty-for-test");
        SA->LanFlag = 0;
        SA->ComPort = 9;
        T(f).CHAuto->setChecked(true);
        press(f->AllineaSx);
        QCOMPARE(prompter.messages, std::vector<std::string>{"Check serial port"});
        QCOMPARE(Q(T(f).EditorText(0, 0, 0)), QString("AB"));
        QVERIFY(!f->Busy);
        qunsetenv("PANELWRIGHT_PORTS");

        // And over the simulator: the row's four cells, left to right.
        TUiSim link{TUiTransport::Tcp};
        TUiFakeClock clock(&link.sim);
        prompter.messages.clear();
        press(f->AllineaDx);
        const std::vector<std::string> frames = Frames(link, 4);
        QCOMPARE(frames, (std::vector<std::string>{std::string("\x02" "23" "        " "\x0A"),
                                                    std::string("\x02" "33" "        " "\x0A"),
                                                    std::string("\x02" "M3" "        " "\x0A"),
                                                    std::string("\x02" "N3" "      AB" "\x0A")}));
        QVERIFY(prompter.messages.empty());
    }

    // Every field kind, blink and the scrolling row: saved, reopened and saved again
    // byte for byte; a truncated or garbled file leaves the open page as it was.
    void pageFileRoundTripAndBadFiles() {
        TAppFixture app;
        TForm1* f = Ready(app, 2, 2);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TModalScript modal;
        auto press = [&](QAction* a) { QTest::mouseClick(T(f).TBTesto->widgetForAction(a), Qt::LeftButton); };
        auto& L = f->LineFields;
        T(f).SetEditorText(0, 0, 0, "HELLO");
        L.Cells[0][0][0].blink = true;
        L.Cells[0][0][1].type = FieldType::Hour;
        L.Cells[0][0][2].type = FieldType::Date;
        L.Cells[0][0][3].type = FieldType::Temperature;
        L.Cells[1][0][0].type = FieldType::Humidity;
        L.Cells[1][0][0].blink = true;
        auto counter = [&](int x, int y, int n, int type, const char* format, TDateTime start, TDateTime stop, bool on) {
            LineFieldEntry& c = L.Cells[x][y][n];
            c.type = type;
            c.format = format;
            c.option = 2;
            c.start = c.current = start;
            c.stop = stop;
            c.stopEnabled = on;
            T(f).ShowCounterLine(x, y, false, n);
        };
        counter(1, 0, 1, FieldType::CountUp, "mm:ss", Hms(0, 1, 30), Hms(0, 5, 0), true);
        counter(1, 0, 2, FieldType::CountDown, "hh:mm:ss", Hms(1, 0, 0), 0, false);
        counter(1, 0, 3, FieldType::CountUpTenths, "", Hms(0, 0, 5), Hms(0, 0, 20), true);
        L.Cells[0][1][0].type = FieldType::Lap;
        L.Cells[0][1][0].start = 12;
        L.Cells[0][1][0].option = 1;
        T(f).SetEditorText(0, 1, 0, "   12");
        LineFieldEntry& r = L.Cells[0][1][1];
        r.type = FieldType::Radar;
        r.radarDecimal = 1;
        r.radarUnit = 2;
        r.radarAlignment = 1;
        r.radarText = "KMH";
        T(f).SetEditorText(1, 1, 3, "A=B \xA7 \xE9");
        T(f).CHAbilitaScroll->setChecked(true);
        T(f).RadioTable[2]->setChecked(true);
        T(f).GBH2->setChecked(true);
        T(f).EdtScroll->setText(QString::fromLatin1("NEWS \xE0 LA UNE"));
        f->TextModified = true;

        // Save as "page" through the file selection dialog (Enter confirms).
        modal.drive = [](QDialog* d) {
            auto* s = qobject_cast<TFrmSelect*>(d);
            QVERIFY(s);
            QVERIFY(s->SaveMode);
            QCOMPARE(s->windowTitle(), QString("Save file"));
            QTest::mouseClick(s->EdtNomeFile, Qt::LeftButton);
            QTest::keyClicks(s->EdtNomeFile, "page");
            QTest::keyClick(s->EdtNomeFile, Qt::Key_Return);
        };
        press(f->SalvaTesto);
        const std::string file = T(f).CurrentTextFile;
        QVERIFY(!file.empty());
        QCOMPARE(QString::fromStdString(ExtractFileName(file)), QString("page.txt"));
        QCOMPARE(T(f).GBEditing->title(), QString("page.txt"));
        QVERIFY(!f->TextModified);
        const std::string first = ReadAll(file);
        QVERIFY(first.find("\xA7L0_0_0=\xA7" "BHELLO\r\n") != std::string::npos);
        QVERIFY(first.find("\xA7L1_1_3=A=B \xA7 \xE9\r\n") != std::string::npos);
        QVERIFY(first.size() > 150);
        QCOMPARE(first.substr(first.rfind('\n') + 1), std::string("\xA7S130=\xA7H2\xA7TNEWS \xE0 LA UNE"));

        // New empties the page; Open reads it back.
        press(f->NuovoFile);
        QVERIFY(prompter.messages.empty());  // nothing modified since the save
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string(""));
        QCOMPARE(L.Cells[1][0][1].type, int(FieldType::Plain));
        QVERIFY(T(f).CurrentTextFile.empty());
        modal.drive = [](QDialog* d) {
            auto* s = qobject_cast<TFrmSelect*>(d);
            QVERIFY(s && !s->SaveMode);
            QCOMPARE(s->LBFiles->count(), 1);
            QListWidgetItem* item = s->LBFiles->item(0);
            QTest::mouseClick(s->LBFiles->viewport(), Qt::LeftButton, {}, s->LBFiles->visualItemRect(item).center());
            QTest::mouseClick(s->GBApri, Qt::LeftButton);
        };
        press(f->ApriTesto);
        QCOMPARE(T(f).CurrentTextFile, file);
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("HELLO"));
        QCOMPARE(T(f).EditorText(1, 0, 1), std::string("   01:30"));
        QCOMPARE(T(f).EditorText(0, 1, 0), std::string("   12"));
        QCOMPARE(L.Cells[1][0][3].type, int(FieldType::CountUpTenths));
        QVERIFY(L.Cells[1][0][0].blink);
        QVERIFY(T(f).CHAbilitaScroll->isChecked());
        QVERIFY(T(f).RadioTable[2]->isChecked());
        press(f->SalvaTesto);
        QCOMPARE(ReadAll(file), first);

        // A page cut short and a page with a bad counter time: a message, and the open page stays.
        const std::string before = BuildTextPageText(T(f).BuildPageModel(), 3, 5);
        const std::string folder = file.substr(0, file.rfind('/') + 1);
        const size_t cut = first.find("\xA7L1_0_2");
        std::ofstream(folder + "cut.txt", std::ios::binary) << first.substr(0, cut + 12);
        std::string bad = first;
        bad.replace(bad.find("00:05:00"), 8, "00:5x:00");
        std::ofstream(folder + "bad.txt", std::ios::binary) << bad;
        for (const char* name : {"cut.txt", "bad.txt"}) {
            prompter.messages.clear();
            modal.drive = [name](QDialog* d) {
                auto* s = qobject_cast<TFrmSelect*>(d);
                QTest::mouseClick(s->EdtNomeFile, Qt::LeftButton);
                QTest::keyClicks(s->EdtNomeFile, name);
                QTest::mouseClick(s->GBApri, Qt::LeftButton);
            };
            press(f->ApriTesto);
            QCOMPARE(prompter.messages.size(), size_t(1));
            QVERIFY2(prompter.messages[0].find("cannot be read") != std::string::npos, prompter.messages[0].c_str());
            QVERIFY2(prompter.messages[0].find("line") != std::string::npos, prompter.messages[0].c_str());
            QCOMPARE(BuildTextPageText(T(f).BuildPageModel(), 3, 5), before);
            QCOMPARE(T(f).CurrentTextFile, file);
            QCOMPARE(T(f).GBEditing->title(), QString("page.txt"));
        }
    }

    // A page listed with an upper-case extension opens; saving it under its name typed
    // without the extension asks before overwriting it, and writes that file.
    void pageNamesWhateverTheirCase() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TModalScript modal;
        const std::string upper = WriteProgramFolderFile(*f, "UPPER.TXT", "\xA7L0_0_0=OLD\r\n");
        QVERIFY(!upper.empty());
        modal.drive = [](QDialog* d) {
            auto* s = qobject_cast<TFrmSelect*>(d);
            QVERIFY(s && !s->SaveMode);
            QCOMPARE(s->LBFiles->count(), 1);
            QListWidgetItem* item = s->LBFiles->item(0);
            QCOMPARE(item->text(), QString("UPPER.TXT"));
            QTest::mouseClick(s->LBFiles->viewport(), Qt::LeftButton, {}, s->LBFiles->visualItemRect(item).center());
            QCOMPARE(s->EdtNomeFile->text(), QString("UPPER.TXT"));
            QTest::mouseClick(s->GBApri, Qt::LeftButton);
        };
        QTest::mouseClick(T(f).TBTesto->widgetForAction(f->ApriTesto), Qt::LeftButton);
        QVERIFY2(prompter.messages.empty(), prompter.messages.empty() ? "" : prompter.messages[0].c_str());
        QCOMPARE(T(f).CurrentTextFile, upper);
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("OLD"));

        QLineEdit* ed = T(f).EditorTable[0][0][0];
        QTest::mouseClick(ed, Qt::LeftButton);
        QTest::keyClick(ed, Qt::Key_End);
        QTest::keyClicks(ed, "ER");
        modal.drive = [](QDialog* d) {
            auto* s = qobject_cast<TFrmSelect*>(d);
            QVERIFY(s && s->SaveMode);
            s->EdtNomeFile->clear();
            QTest::keyClicks(s->EdtNomeFile, "UPPER");
            QTest::mouseClick(s->GBApri, Qt::LeftButton);
        };
        prompter.answers = {TAnswer::Yes};
        QTest::mouseClick(T(f).TBTesto->widgetForAction(f->SalvaTestoConNome), Qt::LeftButton);
        QCOMPARE(prompter.messages, std::vector<std::string>{"Overwrite existing file?"});
        QCOMPARE(T(f).CurrentTextFile, upper);
        QCOMPARE(ReadAll(upper), std::string("\xA7L0_0_0=OLDER\r\n"));
        QVERIFY(!FileExists(upper.substr(0, upper.size() - 3) + "txt"));
    }

    // After Open and Erase all, the page is sent only ONLINE with automatic sending.
    void automaticSendsOnlyOnline() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TUiSim link{TUiTransport::Tcp};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        TModalScript modal;
        auto press = [&](QAction* a) { QTest::mouseClick(T(f).TBTesto->widgetForAction(a), Qt::LeftButton); };
        // Typed, and saved as "one" in the page folder, offline.
        f->Online = false;
        QLineEdit* ed = T(f).EditorTable[0][0][0];
        QTest::mouseClick(ed, Qt::LeftButton);
        QTest::keyClicks(ed, "ONE");
        auto choose = [](QDialog* d) {
            auto* s = qobject_cast<TFrmSelect*>(d);
            QVERIFY(s);
            QTest::mouseClick(s->EdtNomeFile, Qt::LeftButton);
            QTest::keyClicks(s->EdtNomeFile, "one");
            QTest::mouseClick(s->GBApri, Qt::LeftButton);
        };
        modal.drive = choose;
        press(f->SalvaTestoConNome);
        QVERIFY(!T(f).CurrentTextFile.empty());
        T(f).CHAuto->setChecked(true);
        press(f->ApriTesto);
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("ONE"));
        prompter.answers = {TAnswer::Yes};
        press(f->CancellaTesto);
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string(""));
        link.sim.WaitIdle(300);
        QCOMPARE(link.sim.FrameCount(), size_t(0));
        f->Online = true;
        press(f->ApriTesto);
        QCOMPARE(Frames(link, 1), std::vector<std::string>{std::string("\x02" "23" "ONE     " "\x0A")});
        prompter.answers = {TAnswer::Yes};
        press(f->CancellaTesto);
        QCOMPARE(Frames(link, 5).size(), size_t(5));  // "All": four blank lines after the one before
        QCOMPARE(prompter.messages, (std::vector<std::string>{"Clear all lines?", "Clear all lines?"}));
    }

    // An .xls sheet written by python3-xlwt feeds lines 1..40 from column B, rows 2..41 (the
    // first row and column A are not sent); numbers as the sheet shows them; a file that is
    // no sheet sends nothing.
    void linesFromASheet_data() { AddTransports(); }
    void linesFromASheet() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        const std::string xls = app.Path("lines.xls").toStdString();
        const std::string script = app.Path("make.py").toStdString();
        std::ofstream(script) << "import sys, xlwt\n"
                                 "b = xlwt.Workbook(encoding='utf-8')\n"
                                 "s = b.add_sheet('L')\n"
                                 "s.write(0, 0, u'Line')\n"
                                 "s.write(0, 1, u'Text')\n"
                                 "special = {2: 42, 3: u'A\\nB\\tC', 5: u'\\u20ac1', 6: 0.1 + 0.2, 7: 2.5}\n"
                                 "for r in range(1, 45):\n"
                                 "    s.write(r, 0, u'A%d' % (r + 1))\n"
                                 "    s.write(r, 1, special.get(r, u'B%d \\u00e9' % (r + 1)))\n"
                                 "b.save(sys.argv[1])\n";
        QCOMPARE(std::system(("/usr/bin/python3 '" + script + "' '" + xls + "'").c_str()), 0);
        TUiSim link{TUiTransport(transport)};
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        FrmFile->EdtXls->setText(QString::fromStdString(xls));  // the names dialog's sheet
        f->Xls->trigger();  // its only button is hidden: nothing the operator can click
        const std::vector<std::string> frames = Frames(link, 40);
        QVERIFY2(prompter.messages.empty(), prompter.messages.empty() ? "" : prompter.messages[0].c_str());
        QCOMPARE(frames.size(), size_t(40));
        // STX, the line character, brightness 3, the text in 8 places, LF.
        const std::string lineChars = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
        const std::map<int, std::string> special = {{1, std::string("\x02" "13B2 \xE9    \n")},
                                                    {2, std::string("\x02" "2342      \n")},
                                                    {3, std::string("\x02" "33A B C   \n")},
                                                    {5, std::string("\x02" "53\x80" "1      \n")},
                                                    {6, std::string("\x02" "630.3     \n")},
                                                    {7, std::string("\x02" "732.5     \n")},
                                                    {40, std::string("\x02" "_3B41 \xE9   \n")}};
        for (int r = 1; r <= 40; ++r) {
            std::string text = "B" + std::to_string(r + 1) + " \xE9";
            text += std::string(8 - text.size(), ' ');
            const std::string want =
                special.count(r) ? special.at(r) : "\x02" + lineChars.substr(size_t(r - 1), 1) + "3" + text + "\n";
            QVERIFY2(frames[size_t(r - 1)] == want, qPrintable(QString::number(r) + ": " + Hex({frames[size_t(r - 1)]})));
        }
        QVERIFY(prompter.messages.empty());

        // Not a sheet, or missing: a message, no connection, nothing sent.
        if (SA->LanFlag) f->CSocket->Close();
        SA->Disconnect();
        link.sim.ClearRecords();
        std::ofstream(app.Path("bad.xls").toStdString()) << "not a workbook";
        for (const QString& name : {QString("bad.xls"), QString("missing.xls")}) {
            prompter.messages.clear();
            FrmFile->EdtXls->setText(app.Path(name));
            f->XlsExecute();
            QCOMPARE(prompter.messages.size(), size_t(1));
            QVERIFY(!T(f).LinkOpen());
            QVERIFY(!f->Busy);
        }
        QCOMPARE(prompter.messages[0], std::string("Check the file"));
        QCOMPARE(link.sim.FrameCount(), size_t(0));

        // A line the display's character set cannot hold would go out changed: refused, nothing sent.
        const std::string foreign = app.Path("foreign.xls").toStdString();
        std::ofstream(script) << "import sys, xlwt\n"
                                 "b = xlwt.Workbook(encoding='utf-8')\n"
                                 "s = b.add_sheet('L')\n"
                                 "s.write(0, 1, u'\\u0416 the title row is not sent')\n"
                                 "for r in range(1, 10):\n"
                                 "    s.write(r, 1, u'\\u0416ar' if r in (6, 8) else u'L%d' % (r + 1))\n"
                                 "s.write(3, 0, u'\\u0416 nor column A')\n"
                                 "b.save(sys.argv[1])\n";
        QCOMPARE(std::system(("/usr/bin/python3 '" + script + "' '" + foreign + "'").c_str()), 0);
        prompter.messages.clear();
        FrmFile->EdtXls->setText(QString::fromStdString(foreign));
        f->XlsExecute();
        QCOMPARE(prompter.messages,
                 std::vector<std::string>{"These rows of the sheet have characters the display cannot show: 7, 9. "
                                          "Correct them in the sheet."});
        QVERIFY(!T(f).LinkOpen());
        QCOMPARE(link.sim.FrameCount(), size_t(0));
    }

    // A cell reached by the keyboard (Down, Tab, Enter at the end of a full cell) is the
    // selected cell: the field buttons act on it, not on the cell clicked before.
    void cellsReachedByKeyboardAreSelected() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        QVERIFY(QTest::qWaitForWindowActive(f));
        TScriptedPrompter prompter;
        auto button = [&](QAction* a) { return T(f).TBTesto->widgetForAction(a); };
        auto& L = f->LineFields;
        QLineEdit* first = T(f).EditorTable[0][0][0];

        QTest::mouseClick(first, Qt::LeftButton);
        QTest::keyClicks(first, "A");
        QTest::keyClick(first, Qt::Key_Down);  // to the lower text row
        QCOMPARE(QApplication::focusWidget(), T(f).EditorTable[0][0][2]);
        QTest::mouseClick(button(f->InserisciOra), Qt::LeftButton);
        QCOMPARE(L.Cells[0][0][2].type, int(FieldType::Hour));
        QCOMPARE(L.Cells[0][0][0].type, int(FieldType::Plain));

        QTest::mouseClick(first, Qt::LeftButton);
        QTest::keyClick(first, Qt::Key_Tab);  // to the right-hand cell
        QCOMPARE(QApplication::focusWidget(), T(f).EditorTable[0][0][1]);
        QTest::mouseClick(button(f->InserisciData), Qt::LeftButton);
        QCOMPARE(L.Cells[0][0][1].type, int(FieldType::Date));
        QCOMPARE(L.Cells[0][0][0].type, int(FieldType::Plain));

        // The hour cell is full (its time): Enter at its end goes on to the next cell.
        QLineEdit* hour = T(f).EditorTable[0][0][2];
        QTest::mouseClick(hour, Qt::LeftButton);
        QCOMPARE(hour->text().size(), 8);
        QTest::keyClick(hour, Qt::Key_End);
        QCOMPARE(QApplication::focusWidget(), hour);
        QTest::keyClick(hour, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), T(f).EditorTable[0][0][3]);
        QTest::mouseClick(button(f->InserisciTemperatura), Qt::LeftButton);
        QCOMPARE(L.Cells[0][0][3].type, int(FieldType::Temperature));
        QCOMPARE(L.Cells[0][0][2].type, int(FieldType::Hour));
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string("A"));
        QVERIFY(prompter.messages.empty());
    }

    // A cell of a display the wall no longer shows is no selection: after the wall lost
    // that display, a field button acts on the first cell, not on the hidden one.
    void aCellOutsideTheWallIsNoSelection() {
        TAppFixture app;
        TForm1* f = Ready(app, 2, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        auto& L = f->LineFields;
        QLineEdit* right = T(f).EditorTable[1][0][0];
        QTest::mouseClick(right, Qt::LeftButton);
        ClickTab(f, f->TSConf);
        ClickArrow(f->PgConf->CSHor, false);
        QCOMPARE(f->Across(), 1);
        ClickTab(f, f->TSTesto);
        f->Timer1Timer();
        QVERIFY(!Shown(right));
        QTest::mouseClick(T(f).TBTesto->widgetForAction(f->InserisciOra), Qt::LeftButton);
        QCOMPARE(L.Cells[1][0][0].type, int(FieldType::Plain));
        QCOMPARE(L.Cells[0][0][0].type, int(FieldType::Hour));
        // The counter panel has no counter to show either.
        f->Timer1Timer();
        QVERIFY(T(f).GBStartCount->isHidden());
        QVERIFY(prompter.messages.empty());
    }

    // A change of the wall size empties the lines with their fields: an hour field does not
    // stay in its cell. The page file the lines came from is no longer named as current.
    void wallSizeChangeEmptiesLinesAndFields() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TModalScript modal;
        auto button = [&](QAction* a) { return T(f).TBTesto->widgetForAction(a); };
        QLineEdit* hour = T(f).EditorTable[0][0][0];
        QLineEdit* text = T(f).EditorTable[0][0][1];
        QTest::mouseClick(hour, Qt::LeftButton);
        QTest::mouseClick(button(f->InserisciOra), Qt::LeftButton);
        QTest::mouseClick(text, Qt::LeftButton);
        QTest::keyClicks(text, "AB");
        QTest::mouseClick(T(f).TBBlink, Qt::LeftButton);
        f->Timer1Timer();
        QCOMPARE(f->LineFields.Cells[0][0][0].type, int(FieldType::Hour));
        QVERIFY(f->LineFields.Cells[0][0][1].blink);
        QCOMPARE(hour->text().size(), 8);  // the time it shows
        QVERIFY(f->TextModified);

        // One display more down; the texts are given up.
        ClickTab(f, f->TSConf);
        QCOMPARE(f->PC->currentWidget(), f->TSConf);
        prompter.answers = {TAnswer::Yes};
        ClickArrow(f->PgConf->CSVert, true);
        QCOMPARE(prompter.messages, std::vector<std::string>{"All changes will be lost.\r\nContinue?"});
        QCOMPARE(f->Down(), 2);
        ClickTab(f, f->TSTesto);
        f->Timer1Timer();
        f->Timer1Timer();
        for (int y = 0; y < 2; ++y)
            for (int n = 0; n < 4; ++n) {
                QCOMPARE(f->LineFields.Cells[0][y][n].type, int(FieldType::Plain));
                QVERIFY(!f->LineFields.Cells[0][y][n].blink);
                QCOMPARE(T(f).EditorText(0, y, n), std::string());
            }
        FlushLayouts();
        SaveArtifact(f, "text_page_after_wall_size_change");

        // A page saved, then the wall made larger again: no question, the lines go, and so
        // does the page's name; a Save now asks for a name instead of emptying that file.
        QTest::mouseClick(hour, Qt::LeftButton);
        QTest::keyClicks(hour, "HI");
        modal.drive = [](QDialog* d) {
            auto* s = qobject_cast<TFrmSelect*>(d);
            QVERIFY(s && s->SaveMode);
            QTest::mouseClick(s->EdtNomeFile, Qt::LeftButton);
            QTest::keyClicks(s->EdtNomeFile, "page");
            QTest::mouseClick(s->GBApri, Qt::LeftButton);
        };
        QTest::mouseClick(button(f->SalvaTesto), Qt::LeftButton);
        const std::string file = T(f).CurrentTextFile;
        QCOMPARE(QString::fromStdString(ExtractFileName(file)), QString("page.txt"));
        QCOMPARE(T(f).GBEditing->title(), QString("page.txt"));
        QVERIFY(!f->TextModified);
        const std::string saved = ReadAll(file);
        QVERIFY(saved.find("=HI\r\n") != std::string::npos);
        prompter.messages.clear();
        ClickTab(f, f->TSConf);
        ClickArrow(f->PgConf->CSVert, true);
        QVERIFY(prompter.messages.empty());
        QCOMPARE(f->Down(), 3);
        ClickTab(f, f->TSTesto);
        f->Timer1Timer();
        QCOMPARE(T(f).EditorText(0, 0, 0), std::string());
        QCOMPARE(T(f).GBEditing->title(), QString());
        QVERIFY(T(f).CurrentTextFile.empty());
        modal.drive = nullptr;  // the name is not given
        const int dialogs = modal.shown;
        QTest::mouseClick(button(f->SalvaTesto), Qt::LeftButton);
        QCOMPARE(modal.shown, dialogs + 1);
        QCOMPARE(ReadAll(file), saved);
    }

    // The page with fields in its editors, and the counter panel of a selected counter.
    void screenshot() {
        TAppFixture app;
        TForm1* f = Ready(app, 2, 2);
        QVERIFY(f);
        auto& L = f->LineFields;
        T(f).SetEditorText(0, 0, 0, "GATE 4");
        L.Cells[0][0][1].type = FieldType::Hour;
        L.Cells[0][0][2].type = FieldType::Date;
        L.Cells[1][0][0].type = FieldType::Temperature;
        L.Cells[1][0][1].type = FieldType::Humidity;
        L.Cells[0][1][0].type = FieldType::Radar;
        L.Cells[0][1][0].radarText = "KMH";
        L.Cells[1][1][0].type = FieldType::CountUp;
        L.Cells[1][1][0].format = "mm:ss";
        L.Cells[1][1][0].current = Hms(0, 12, 34);
        L.Cells[1][1][0].stopEnabled = true;
        L.Cells[1][1][0].stop = Hms(0, 20, 0);
        L.Cells[0][0][3].blink = true;
        T(f).SetEditorText(0, 0, 3, "BLINK");
        T(f).ShowCounterLine(1, 1, false, 0);
        T(f).EdtScroll->setText("WELCOME");  // the scrolling row is off: every editor shows
        T(f).EditorTable[1][1][0]->setFocus();
        T(f).ED10Click();
        f->Timer1Timer();
        f->Timer1Timer();
        QCOMPARE(T(f).EditorText(1, 1, 0), std::string("12:34   "));
        QVERIFY(T(f).EditorText(0, 0, 1).size() == 8 && T(f).EditorText(0, 0, 1)[2] == ':');
        QCOMPARE(T(f).GLTipoCont->text(), QString("Up +"));
        QCOMPARE(T(f).GLStop->text(), QString("Stop : 00:20:00"));
        QVERIFY(!T(f).GBStartCount->isHidden());
        QVERIFY(T(f).GLInfo->isHidden());
        FlushLayouts();
        const QImage shot = SaveArtifact(f, "text_page_fields");
        // The editors show their texts as lit (red) dots of the wall's look.
        QLineEdit* gate = T(f).EditorTable[0][0][0];
        QVERIFY(LitDots(shot, QRect(gate->mapTo(f, QPoint(0, 0)), gate->size())) > 20);
    }
};

QTEST_MAIN(TestText)
#include "tst_text.moc"
