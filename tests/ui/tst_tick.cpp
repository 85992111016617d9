// The main tick as a table: a state of the window, one tick, and what the operator sees.
#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <set>

#include "ImageGroupBox.h"
#include "LedMatrix.h"
#include "StatusPanel.h"
#include "UiTestSupport.h"
#include "Unitlux.h"

namespace {
// One row of the tick table: name becomes the data tag, set runs on a freshly started window with
// its timer stopped, then exactly one tick runs, then check looks at what the tick left on screen.
struct TTickRow {
    const char* name;
    std::function<void(TForm1&)> set;    // the state before the tick
    std::function<void(TForm1&)> check;  // QVERIFY / QCOMPARE on what shows after it
};

// Both macros test the widget's own hidden flag, not whether its page or window is on screen, so a
// control on an inactive tab still counts as shown; the stringized argument names the widget in
// the failure message.
#define SHOWN(w) QVERIFY2(!(w)->isHidden(), #w)
#define HIDDEN(w) QVERIFY2((w)->isHidden(), #w)

// Built once on first use; tickShows_data stores only each row's position, and tickShows indexes
// the same vector, so a row's place in this list is its identity.
const std::vector<TTickRow>& Rows() {
    static const std::vector<TTickRow> rows = {
        {"online",
         [](TForm1& f) { f.Online = true; },
         [](TForm1& f) {
             // Panel 0 carries the link state as a text and an image index (52 online, 53
             // offline); the preview group's image and title change with it.
             QCOMPARE(f.StatusPanels[0]->Text(), QString("ONLINE"));
             QCOMPARE(f.StatusPanels[0]->Image(), 52);
             QCOMPARE(f.PgConf->GBPreview->Image(), 1);
             QCOMPARE(f.PgConf->GBPreview->title(),
                      QString("  ONLINE  -  In this modality you can send image/text to the graphic display"));
             HIDDEN(f.PgConf->IOnline);
             HIDDEN(f.PgConf->GLOnline);
             QVERIFY(f.PgText->GBStartCount->isEnabled() && f.PgText->CHAuto->isEnabled());
             QVERIFY(f.PgText->GBInviaTutti->isEnabled());
         }},
        {"online and busy",
         [](TForm1& f) {
             f.Online = true;
             f.Busy = true;
         },
         [](TForm1& f) {
             // While Busy, the device actions (counter start, auto, configuration read) are
             // disabled and the progress controls are shown.
             QVERIFY(!f.PgText->GBStartCount->isEnabled() && !f.PgText->CHAuto->isEnabled());
             QVERIFY(!f.PgConf->GBRead->isEnabled() && !f.LeggiConfigurazione->isEnabled());
             SHOWN(f.PgSystem->LStato);
             SHOWN(f.PgMemory->GLSendProgram);
             f.Busy = false;
         }},
        {"offline",
         [](TForm1& f) { f.Online = false; },
         [](TForm1& f) {
             // Going offline shows the hint picture and label that online mode hides, and disables
             // the sending controls on the Text page.
             QCOMPARE(f.StatusPanels[0]->Text(), QString("OFFLINE"));
             QCOMPARE(f.StatusPanels[0]->Image(), 53);
             QCOMPARE(f.PgConf->GBPreview->Image(), 2);
             QCOMPARE(f.PgConf->GBPreview->title(), QString("  OFFLINE"));
             SHOWN(f.PgConf->IOnline);
             QCOMPARE(f.PgConf->GLOnline->text(),
                      QString("OFFLINE - Read/Send graphic display configuration to select online modality"));
             QVERIFY(!f.PgText->GBStartCount->isEnabled() && !f.PgText->GBInviaTutti->isEnabled());
             QVERIFY(f.PgConf->GBRead->isEnabled());  // reading keeps its state
         }},
        {"serial link",
         [](TForm1&) {
             // SA is reached without the form, so its fields can outlive this window; the next
             // row's check puts LanFlag back to 0 for the same reason.
             SA->LanFlag = 0;
             SA->ComPort = 3;
         },
         [](TForm1& f) {
             QCOMPARE(f.StatusPanels[1]->Text(), QString("Com 3"));
             QCOMPARE(f.StatusPanels[1]->Image(), 65);
         }},
        {"lan not active",
         [](TForm1&) {
             SA->LanFlag = 1;
             SA->IpAddress = "10.0.0.1";
         },
         [](TForm1& f) {
             // With LanFlag 1 and no active LAN link, panel 1 shows the address after the fixed
             // text and image 64, where the serial link shows "Com N" and image 65.
             QCOMPARE(f.StatusPanels[1]->Text(), QString("Not Active LAN  : 10.0.0.1"));
             QCOMPARE(f.StatusPanels[1]->Image(), 64);
             SA->LanFlag = 0;
         }},
        {"wall size and pixels",
         [](TForm1& f) { QVERIFY(SetWallSize(f, 3, 2)); },
         [](TForm1& f) {
             // 3 x 2 displays give 288 x 32 pixels, that is 96 pixels across and 16 down per
             // display.
             QCOMPARE(f.StatusPanels[3]->Text(), QString("3 x 2 displays"));
             QCOMPARE(f.StatusPanels[4]->Text(), QString("288 x 32 pixels"));
             QCOMPARE(f.PgConf->LDisplay->text(), QString("Pixel Width : 288        Pixel Height : 32"));
         }},
        {"row test runs",
         [](TForm1& f) { f.PgDiagnostic->RowTestRunning = true; },
         [](TForm1& f) {
             // A running row test swaps both test buttons for both stop buttons and keeps the
             // graphic timer going.
             HIDDEN(f.PgDiagnostic->GBTestRighe);
             HIDDEN(f.PgDiagnostic->GBTestCol);
             SHOWN(f.PgDiagnostic->GBStop1);
             SHOWN(f.PgDiagnostic->GBStop2);
             QVERIFY(f.TmGraphic->isActive());
             f.PgDiagnostic->RowTestRunning = false;
         }},
        {"no test runs",
         [](TForm1& f) { f.PgDiagnostic->RowTestRunning = f.PgDiagnostic->ColumnTestRunning = false; },
         [](TForm1& f) {
             SHOWN(f.PgDiagnostic->GBTestRighe);
             HIDDEN(f.PgDiagnostic->GBStop1);
             // With no test, clock reading, preview or counter running, the tick leaves all four
             // work timers stopped.
             QVERIFY(!f.TmGraphic->isActive() && !f.TmOra->isActive() && !f.TmFile->isActive() &&
                     !f.TmUpDs->isActive());
         }},
        {"continuous clock reading",
         [](TForm1& f) { f.ContinuousClockReading = true; },
         [](TForm1& f) {
             HIDDEN(f.PgDiagnostic->DBLetturaOra);
             SHOWN(f.PgDiagnostic->DBStopReading);
             QVERIFY(f.TmOra->isActive());
             f.ContinuousClockReading = false;
         }},
        {"preview plays",
         [](TForm1& f) { f.PgPrograms->PreviewPlaying = true; },
         [](TForm1& f) {
             SHOWN(f.PgPrograms->GBStop);
             QVERIFY(f.TmFile->isActive());
             f.PgPrograms->PreviewPlaying = false;
         }},
        {"vertical mode hides the scrolling row",
         [](TForm1& f) {
             // Ticking vertical mode while scrolling is enabled on the Text page: the tick must
             // untick scrolling, hide its controls, show the vertical panel and disable both
             // height buttons.
             f.PC->setCurrentWidget(f.TSTesto);
             f.PgText->CHAbilitaScroll->setChecked(true);
             f.PgConf->CHVerticale->setChecked(true);
         },
         [](TForm1& f) {
             QVERIFY(!f.PgConf->TBx1->isEnabled() && !f.PgConf->TBx2->isEnabled());
             QVERIFY(!f.PgText->CHAbilitaScroll->isChecked());
             for (QWidget* w : std::initializer_list<QWidget*>{f.PgText->CHAbilitaScroll, f.PgText->GBInviaScrollText,
                                                               f.PgText->TBScroll, f.PgText->IScroll,
                                                               f.PgText->EdtScroll})
                 HIDDEN(w);
             SHOWN(f.PgText->PVertical);
             f.PgConf->CHVerticale->setChecked(false);
         }},
        {"the height buttons change the configuration",
         [](TForm1& f) {
             // Clicking the double-height button while online marks the configuration modified,
             // drops to offline and stores 2 for the selected display; the check clicks TBx1 to
             // put single height back.
             f.Online = true;
             f.ConfigModified = false;
             f.PgConf->TBx2->click();
         },
         [](TForm1& f) {
             QVERIFY(f.ConfigModified && !f.Online);
             QCOMPARE(f.LineAddresses.HeightMode[f.SelectedX][f.SelectedY], 2);
             QVERIFY(f.PgConf->TBx2->isChecked());
             f.PgConf->TBx1->click();
         }},
        {"the scrolling controls change the text",
         [](TForm1& f) {
             // Each scrolling control is checked on its own: TextModified is cleared before every
             // click, so a flag left by an earlier control cannot pass the next check.
             f.TextModified = false;
             f.PgText->CHAbilitaScroll->click();
         },
         [](TForm1& f) {
             QVERIFY(f.TextModified);
             f.TextModified = false;
             f.PgText->GBH2->click();
             QVERIFY(f.TextModified);
             f.PgText->GBH1->click();
         }},
        {"a transfer shows its percentage in the title",
         [](TForm1& f) {
             // Maximum 8 and value 4 give 4 / 8 = 50 %, shown in the title while the bar is
             // visible; once the bar is hidden the next tick goes back to the file title.
             f.ProgressBar1->setMaximum(8);
             f.ProgressBar1->setValue(4);
             f.ProgressBar1->show();
         },
         [](TForm1& f) {
             QCOMPARE(f.windowTitle(), QString("Panelwright 50 %"));
             f.ProgressBar1->hide();
             f.Timer1Timer();
             QVERIFY(f.windowTitle().endsWith(" - []"));
         }},
        {"a wall above 15 displays goes back",
         [](TForm1& f) {
             // The first tick accepts 3 x 2 as the current size; the signal blockers keep the
             // spinners' handlers from reacting to the 4 x 5 written under them.
             QVERIFY(SetWallSize(f, 3, 2));
             f.Timer1Timer();  // accepts 3 x 2
             // 4 x 5 = 20 (the spinners' own limits and handlers bypassed).
             const QSignalBlocker across(f.PgConf->CSHor), down(f.PgConf->CSVert);
             f.PgConf->CSHor->setMaximum(4);
             f.PgConf->CSHor->setValue(4);
             f.PgConf->CSVert->setValue(5);
         },
         [](TForm1& f) {
             // 4 x 5 = 20 is above 15 displays, so the tick falls back to the last accepted 3 x 2.
             QCOMPARE(f.Across(), 3);
             QCOMPARE(f.Down(), 2);
             // The raised limit is put back to MaxAcross.
             f.PgConf->CSHor->setMaximum(f.MaxAcross);
         }},
        {"service mode",
         [](TForm1& f) { f.ServiceMode = true; },
         [](TForm1& f) {
             // Service mode shows two extra tabs and hides the full-update control.
             QVERIFY(f.PC->isTabVisible(f.PC->indexOf(f.TSVesk)));
             QVERIFY(f.PC->isTabVisible(f.PC->indexOf(f.TSIdentifica)));
             QVERIFY(!f.UpdateTutto->isVisible());
             f.ServiceMode = false;
         }},
    };
    return rows;
}
// The preview of display (1, 0).
TLedMatrix* Preview(TForm1& f) { return f.PgConf->PreviewTable[1][0]; }

// Run after idleTickFollowsState's setup: a 3 x 2 wall, display (1, 0) with addresses 3, 7, -1, 12
// at single height, three settling ticks; each row then changes state straight on the window and
// expects the next tick to show it.
const std::vector<TTickRow>& IdleRows() {
    static const std::vector<TTickRow> rows = {
        {"an address",
         [](TForm1& f) { f.LineAddresses.Address[1][0][3] = 40; },
         [](TForm1& f) { QCOMPARE(Preview(f)->Line(1), std::string("__      40")); }},
        {"the double height",
         [](TForm1& f) { f.LineAddresses.HeightMode[1][0] = 2; },
         [](TForm1& f) { QCOMPARE(Preview(f)->Line(0), std::string("03")); }},
        {"a CP540 display",
         [](TForm1& f) { f.PgConf->CHCP540->setChecked(true); },
         [](TForm1& f) {
             // Ticking the box alone changes nothing on this display; a nonzero entry in its table
             // adds the marker, and unticking removes it at the next tick.
             QCOMPARE(Preview(f)->Line(0), std::string("      0307"));
             f.Cp540DisplayTable[1][0][0] = 4;
             f.Timer1Timer();
             QCOMPARE(Preview(f)->Line(0), std::string("      0307     *"));
             f.PgConf->CHCP540->setChecked(false);
             f.Timer1Timer();
             QCOMPARE(Preview(f)->Line(0), std::string("      0307"));
         }},
        {"a row written over",
         [](TForm1& f) { Preview(f)->SetLine(0, "x"); },
         [](TForm1& f) { QCOMPARE(Preview(f)->Line(0), std::string("      0307")); }},
        {"a repeated address blinks",
         [](TForm1& f) {
             // Slot 1 now repeats slot 0's 3; over 2 x BlinkHalfPeriod + 2 ticks, at least one
             // whole cycle, the line shows exactly two texts, lit and dark.
             f.PgConf->CHMostraRip->setChecked(true);
             f.LineAddresses.Address[1][0][1] = 3;
         },
         [](TForm1& f) {
             std::set<std::string> seen{Preview(f)->Line(0)};
             for (int i = 0; i < 2 * f.BlinkHalfPeriod + 2; ++i) {
                 f.Timer1Timer();
                 seen.insert(Preview(f)->Line(0));
             }
             QCOMPARE(seen, (std::set<std::string>{"      0303", "        "}));
         }},
        {"a smaller wall ends a repetition",
         [](TForm1& f) {
             f.PgConf->CHMostraRip->setChecked(true);
             f.LineAddresses.Address[2][0][0] = 7;
             f.BlinkPhase = f.BlinkHalfPeriod;  // the tick starts the dark half
         },
         [](TForm1& f) {
             QCOMPARE(Preview(f)->Line(0), std::string("      03"));
             {
                 const QSignalBlocker block(f.PgConf->CSHor);  // the wall only, the addresses stay
                 f.PgConf->CSHor->setValue(2);
             }
             // With across 2, display (2, 0) is outside the wall, so 07 is no longer repeated and
             // shows even in the dark half.
             f.Timer1Timer();  // still the dark half
             QCOMPARE(Preview(f)->Line(0), std::string("      0307"));
         }},
        {"the brightness levels",
         [](TForm1& f) {
             // Levels 10, 20 and 30 appear as percentages in the label, replacing the "x" written
             // over it.
             QVERIFY(FrmLux);
             FrmLux->Level1 = 10;
             FrmLux->Level2 = 20;
             FrmLux->Level3 = 30;
             f.PgConf->GLLux->setText("x");
         },
         [](TForm1& f) {
             QCOMPARE(f.PgConf->GLLux->text(),
                      QString("Modify brightness value of each brightness level (10% - 20% - 30%) ..."));
         }},
        {"the file",
         [](TForm1& f) { f.ConfigFileName = "/tmp/walls/hall.vis"; },
         [](TForm1& f) {
             // Panel 2 shows the full path; the title's bracket shows only the base name.
             QCOMPARE(f.StatusPanels[2]->Text(), QString("/tmp/walls/hall.vis"));
             QVERIFY2(f.windowTitle().endsWith(" - [hall.vis]"), qPrintable(f.windowTitle()));
         }},
        {"status texts written over",
         [](TForm1& f) {
             // All four texts are written over; the next tick builds them again from the 3 x 2
             // wall.
             f.StatusPanels[3]->SetText("x");
             f.StatusPanels[4]->SetText("x");
             f.PgConf->LDisplay->setText("x");
             f.setWindowTitle("x");
         },
         [](TForm1& f) {
             QCOMPARE(f.StatusPanels[3]->Text(), QString("3 x 2 displays"));
             QCOMPARE(f.StatusPanels[4]->Text(), QString("288 x 32 pixels"));
             QCOMPARE(f.PgConf->LDisplay->text(), QString("Pixel Width : 288        Pixel Height : 32"));
             QVERIFY2(f.windowTitle().endsWith(" - []"), qPrintable(f.windowTitle()));
         }},
    };
    return rows;
}
}  // namespace

// Each test starts its own fixture and window and stops Timer1, so only the explicit Timer1Timer
// calls tick.
class TestTick : public QObject {
    Q_OBJECT
private slots:
    void tickShows_data() {
        QTest::addColumn<int>("row");
        // The tag is the row's name; the data is its index into Rows().
        for (size_t i = 0; i < Rows().size(); ++i) QTest::newRow(Rows()[i].name) << int(i);
    }
    void tickShows() {
        QFETCH(int, row);
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        f->Timer1->stop();  // the test ticks
        const TTickRow& r = Rows()[size_t(row)];
        r.set(*f);
        // A QVERIFY failing inside set returns only from the lambda, so the test checks for
        // failure here before ticking.
        if (QTest::currentTestFailed()) return;
        f->Timer1Timer();
        r.check(*f);
    }

    // After idle ticks, a change made straight on the window's state shows at the next tick:
    // the tick builds its texts and preview rows again when what they come from changed.
    void idleTickFollowsState_data() {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < IdleRows().size(); ++i) QTest::newRow(IdleRows()[i].name) << int(i);
    }
    void idleTickFollowsState() {
        QFETCH(int, row);
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        f->Timer1->stop();
        f->PC->setCurrentWidget(f->TSConf);
        QVERIFY(SetWallSize(*f, 3, 2));
        f->PgConf->CHVerticale->setChecked(false);
        int seed[4] = {3, 7, -1, 12};
        for (int s = 0; s < 4; ++s) f->LineAddresses.Address[1][0][s] = seed[s];
        f->LineAddresses.HeightMode[1][0] = 1;
        for (int i = 0; i < 3; ++i) f->Timer1Timer();
        QCOMPARE(Preview(*f)->Line(0), std::string("      0307"));
        const TTickRow& r = IdleRows()[size_t(row)];
        r.set(*f);
        f->Timer1Timer();
        r.check(*f);
    }

    // Idle ticks build no status-bar texts; a change builds them once, then idle again.
    void idleTicksBuildNoStatusTexts() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        f->Timer1->stop();
        // The first ticks build the status texts at least once; 20 idle ticks build nothing more,
        // and one change of file name builds them exactly once more across the next 20.
        for (int i = 0; i < 3; ++i) f->Timer1Timer();
        const int built = f->StatusBarBuildCount();
        QVERIFY(built >= 1);
        for (int i = 0; i < 20; ++i) f->Timer1Timer();
        QCOMPARE(f->StatusBarBuildCount(), built);
        f->ConfigFileName = "/tmp/walls/hall.vis";
        for (int i = 0; i < 20; ++i) f->Timer1Timer();
        QCOMPARE(f->StatusBarBuildCount(), built + 1);
        QCOMPARE(f->StatusPanels[2]->Text(), QString("/tmp/walls/hall.vis"));
    }

    // A running counter keeps the link open: the tick reconnects a closed serial port,
    // but never while a device action holds the link.
    void counterReconnects() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        f->Timer1->stop();
        TUiSim link{TUiTransport::Pty};
        // A running count-down in cell (0, 0, 0) makes the tick want the link open.
        f->LineFields.Cells[0][0][0].type = FieldType::CountDown;
        f->LineFields.Cells[0][0][0].running = true;
        f->Busy = true;
        f->Timer1Timer();
        // While Busy the tick does not reopen the port; once Busy is clear it opens it, aims it at
        // ControllerAddress and starts TmUpDs.
        QVERIFY(!SA->Comm.Enabled());
        f->Busy = false;
        f->Timer1Timer();
        QVERIFY(SA->Comm.Enabled());
        QCOMPARE(SA->TargetAddress, ControllerAddress);
        QVERIFY(f->TmUpDs->isActive());
        // Stopping the counter stops TmUpDs but leaves the port open.
        f->LineFields.Cells[0][0][0].running = false;
        f->Timer1Timer();
        QVERIFY(!f->TmUpDs->isActive());
        QVERIFY(SA->Comm.Enabled());  // nothing in the tick closes it
    }
};

// QTEST_MAIN creates the application object the widgets need, where the logic-only test uses
// QTEST_APPLESS_MAIN.
QTEST_MAIN(TestTick)
#include "tst_tick.moc"
