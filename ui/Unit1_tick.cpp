// The 100 ms refresh of the main window and the online modality.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include "ClientSocket.h"
#include "Global.h"
#include "QtPlatform.h"
#include "StatusPanel.h"
#include "Unit1.h"
#include "Unitglmod.h"
#include "Unitgraphic.h"
#include "Unitlux.h"
#include "Unitsplash.h"
#include "Unitsrv.h"

namespace {
void SetShown(QWidget* w, bool shown) {
    if (w && w->isVisibleTo(w->parentWidget()) != shown) w->setVisible(shown);
}
void SetEnabled(QWidget* w, bool enabled) {
    if (w && w->isEnabled() != enabled) w->setEnabled(enabled);
}
void SetEnabled(QAction* a, bool enabled) {
    if (a && a->isEnabled() != enabled) a->setEnabled(enabled);
}
void SetCaption(QLabel* l, const QString& text) {
    if (l && l->text() != text) l->setText(text);
}
void SetCaption(QGroupBox* g, const QString& text) {
    if (g && g->title() != text) g->setTitle(text);
}
void SetFontColour(QWidget* w, TColor colour) {
    const QColor c(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    QPalette p = w->palette();
    if (p.color(QPalette::WindowText) == c) return;
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}
// The group's image-list index, kept as a property (set only when it changes).
void SetGroupImage(QWidget* w, int index) {
    if (w && w->property("imageIndex").toInt() != index + 1000) w->setProperty("imageIndex", index + 1000);
}

int SecondOfDay() {
    const TDateParts now = LocalNow();
    return now.hour * 3600 + now.minute * 60 + now.second;
}
}  // namespace

void TForm1::Timer1Timer() {
    // The splash goes at the latest now.
    if (FrmSplash && FrmSplash->isVisible()) FrmSplash->close();

    // The renderer's grid.
    if (Grafici) Grafici->SetModules(CSHor->value(), CSVert->value());

    // Brightness levels.
    if (FrmLux) SetCaption(GLLux, Q(BrightnessCaption(FrmLux->Level1, FrmLux->Level2, FrmLux->Level3)));

    // Blink phase.
    BlinkPhase = NextBlinkPhase(BlinkPhase, BlinkHalfPeriod);

    // Wall size: product at most 15, each spinner within its maximum.
    {
        int across = CSHor->value(), down = CSVert->value();
        ApplyGridProductRule(across, down, LastGoodAcross, LastGoodDown, CSHor->maximum(), CSVert->maximum());
        if (CSVert->value() != down) CSVert->setValue(down);
        if (CSHor->value() != across) CSHor->setValue(across);
    }

    // Height buttons follow the vertical mode; the wall does its own share of the tick.
    const bool vertical = CHVerticale->isChecked();
    SetEnabled(TBx1, !vertical);
    SetEnabled(TBx2, !vertical);
    WallTick();

    // Size in dots.
    PixelHeight = CSVert->value() * 16;
    PixelWidth = CSHor->value() * 96;
    SetCaption(LDisplay, Q(PixelText(PixelWidth, PixelHeight)));

    UpdateStatusBar();

    // Clock reading buttons.
    SetShown(DBLetturaOra, !ContinuousClockReading);
    SetShown(DBStopReading, ContinuousClockReading);

    // Names-file synchronisation: the names dialog brings its Excel file; until then none.
    if (CHSincro->isChecked() != NamesSyncFlag) CHSincro->setChecked(NamesSyncFlag);
    if (Settings.XlsFile.empty()) {
        SetEnabled(CHSincro, false);
        NamesSyncFlag = false;
        NamesSyncIndex = -1;
    } else {
        SetEnabled(CHSincro, true);
    }
    if (!NamesSyncFlag) SetCaption(GLSinc, QString());
    SetShown(GLSinc, NamesSyncFlag);

    SetOnlineModality();

    // Automatic tests.
    const bool testRuns = RowTestRunning || ColumnTestRunning;
    SetShown(GBTestRighe, !testRuns);
    SetShown(GBTestCol, !testRuns);
    SetShown(GBStop1, testRuns);
    SetShown(GBStop2, testRuns);

    // CP540 page.
    if (PC->currentWidget() == TSCP540) {
        SetEnabled(GBSalvaFile, NamesStream.Size() > 0);
        if (GLRead->toolTip() != GLRead->text()) GLRead->setToolTip(GLRead->text());
    }

    // Text page.
    if (PC->currentWidget() == TSTesto) {
        SetGroupImage(GBTesto, Online ? 60 : -1);
        SetGroupImage(GBCounter, Online ? 60 : -1);
        SetGroupImage(GBScrolling, Online && CHAbilitaScroll && CHAbilitaScroll->isChecked() ? 60 : -1);
        const bool autoSend = Online && CHAuto->isChecked();
        SetGroupImage(GBEditing, autoSend ? 60 : 0);
        SetShown(CPSendText, autoSend);
        SetEnabled(CPSendText, autoSend);
    } else {
        SetShown(CPSendText, false);
        SetEnabled(CPSendText, false);
    }

    // Memory page: only its busy indicator until the page comes.
    if (PC->currentWidget() == TSMemoria) {
        SetShown(CPMem, Busy);
        SetEnabled(CPMem, Busy);
        if (!Online) BankListRead = false;
    } else {
        SetShown(CPMem, false);
        SetEnabled(CPMem, false);
    }

    // Service tabs, advanced group, preview stop.
    SetTabShown(TSVesk, ServiceMode);
    SetTabShown(TSIdentifica, ServiceMode);
    if (ServiceMode && UpdateTutto->isVisible()) UpdateTutto->setVisible(false);
    SetShown(GBAvanzato, AdvancedServiceMode);
    SetShown(GBStop, PreviewPlaying);

    // Application title.
    ApplicationTitle = ApplicationTitleFor(ProgressBar1->isVisibleTo(BarraStato), ProgressBar1->value(),
                                           ProgressBar1->maximum());

    // Counter scans; a running counter keeps the link open.
    CounterFieldPresent = AnyCounterField();
    CounterRunning = AnyCounterRunning();
    if (CounterRunning && SA && !SA->Comm.Enabled()) {
        SA->TargetAddress = ControllerAddress;
        SA->Connect();
    }

    // Whole seconds since the last count (hours dropped).
    const int now = SecondOfDay();
    int elapsed = now - static_cast<int>(LastCountTime);
    if (elapsed < 0) elapsed += 24 * 3600;
    const int seconds = (elapsed % 3600 / 60) * 60 + elapsed % 60;
    if (seconds >= 1) {
        LastCountTime = now;
        // Counting up and down belongs to the counters; they advance here once they exist.
    }
}

void TForm1::UpdateStatusBar() {
    // Modality.
    StatusPanels[0]->SetImage(Online ? 52 : 53);
    StatusPanels[0]->SetText(Online ? "ONLINE" : "OFFLINE");

    // File and caption.
    StatusPanels[2]->SetText(Q(ConfigFileName));
    const QString caption = Q(WindowCaption(Global ? Global->TitleText : "Panelwright", ConfigFileName));
    if (windowTitle() != caption) setWindowTitle(caption);

    // Link.
    const bool lan = SA && SA->LanFlag;
    const bool active = lan && CSocket->Active();
    StatusPanels[1]->SetText(Q(LinkPanelText(lan, active, SA ? SA->ComPort : 1, SA ? SA->IpAddress : "")));
    StatusPanels[1]->SetImage(LinkPanelImage(lan, active));

    // Size.
    StatusPanels[3]->SetText(QString("%1 x %2 displays").arg(CSHor->value()).arg(CSVert->value()));
    StatusPanels[4]->SetText(QString("%1 x %2 pixels").arg(PixelWidth).arg(PixelHeight));
}

void TForm1::SetOnlineModality() {
    // Busy indicators.
    SetShown(CPIdentifica, Busy);
    SetEnabled(CPIdentifica, Busy);
    SetShown(LStato, Busy);

    // The busy lists.
    for (QAction* a : BusyActions) {
        const bool sending = a == InviaImmagine || a == InviaFileBmp;
        SetEnabled(a, BusyControlEnabled(Online, Busy, sending, a->isEnabled()));
    }
    for (QWidget* w : BusyButtons) {
        const bool sending = w == GBInviaTuttiTesti || w == GBInvia || w == GBInviaTutti || w == GBInviaPrg ||
                             w == GBCancProg || w == GBLeggi;
        SetEnabled(w, BusyControlEnabled(Online, Busy, sending, w->isEnabled()));
    }

    // Program sending state and the bank menu.
    SetShown(GLSendProgram, Online && Busy);
    for (QAction* item : PMProgRead->actions()) SetEnabled(item, GBCancProg->isEnabled());

    // The preview group, the lamp and the counter buttons.
    QWidget* counters[] = {GBResetCount, GBCountMeno, GBStartCount, GBStopCount, GBCountPiu, CHAuto};
    if (Online) {
        SetGroupImage(GBPreview, 1);
        SetCaption(GBPreview, "  ONLINE  -  In this modality you can send image/text to the graphic display");
        SetFontColour(GBPreview, 0x008000);
        if (IOnline->property("imageIndex").toInt() != 1) {
            IOnline->setProperty("imageIndex", 1);
            IOnline->setPixmap(ImageListPixmap(1, 32));
        }
        SetShown(IOnline, false);
        SetShown(GLOnline, false);
        for (QWidget* w : counters) SetEnabled(w, !Busy);
    } else {
        SetGroupImage(GBPreview, 2);
        SetCaption(GBPreview, "  OFFLINE");
        SetFontColour(GBPreview, 0x0000FF);
        if (IOnline->property("imageIndex").toInt() != 2) {
            IOnline->setProperty("imageIndex", 2);
            IOnline->setPixmap(ImageListPixmap(2, 32));
        }
        SetShown(IOnline, true);
        SetShown(GLOnline, true);
        SetCaption(GLOnline, "OFFLINE - Read/Send graphic display configuration to select online modality");
        for (QWidget* w : counters) SetEnabled(w, false);
    }
}

bool TForm1::AnyCounterField() {
    for (int x = 0; x < MaxAcross; ++x)
        for (int y = 0; y < MaxDown; ++y)
            for (int n = 0; n < 4; ++n)
                if (IsCounterType(LineFields.Cells[x][y][n].type)) return true;
    return false;
}

bool TForm1::AnyCounterRunning() {
    for (int x = 0; x < MaxAcross; ++x)
        for (int y = 0; y < MaxDown; ++y)
            for (int n = 0; n < 4; ++n) {
                const auto& c = LineFields.Cells[x][y][n];
                if (IsCounterType(c.type) && c.running) return true;
            }
    return false;
}

// Tenths counters, automatic tests, continuous clock reading and the program
// preview step here once their pages exist.
void TForm1::TmUpDsTimer() {}
void TForm1::TmGraphicTimer() {}
void TForm1::TmOraTimer() {}
void TForm1::TmFileTimer() {}
