// The 100 ms refresh of the main window and the online modality: the steps of
// each page, called in their order.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include "ClientSocket.h"
#include "Global.h"
#include "PgConf.h"
#include "PgCp540.h"
#include "PgDiagnostic.h"
#include "PgImage.h"
#include "PgMemory.h"
#include "PgPrograms.h"
#include "PgService.h"
#include "PgSystem.h"
#include "PgText.h"
#include "QtPlatform.h"
#include "StatusPanel.h"
#include "Unit1.h"
#include "Unitgraphic.h"
#include "Unitsplash.h"
#include "Unitsrv.h"
#include "WidgetState.h"

void TForm1::Timer1Timer() {
    // The splash goes at the latest now.
    if (FrmSplash && FrmSplash->isVisible()) FrmSplash->close();

    // The renderer's grid.
    if (Grafici) Grafici->SetModules(Across(), Down());

    PgConf->TickBrightnessCaption();
    BlinkPhase = NextBlinkPhase(BlinkPhase, BlinkHalfPeriod);
    PgConf->TickGridProduct();
    WallTick();
    PgConf->TickPixelSize();
    UpdateStatusBar();
    PgDiagnostic->TickClockButtons();
    PgCp540->TickNamesSync();
    SetOnlineModality();
    PgDiagnostic->TickTestButtons();
    PgCp540->TickPage();
    PgText->TickPage();
    PgImage->TickPage();
    PgPrograms->TickPage();
    PgMemory->TickPage();
    PgPrograms->TickPreviewSize();

    PgService->TickFanBox();

    // Service tabs, advanced group, preview stop.
    // Only this step shows or hides these two tabs.
    if (serviceTabsShown_ != int(ServiceMode)) {
        SetTabShown(TSVesk, ServiceMode);
        SetTabShown(TSIdentifica, ServiceMode);
        serviceTabsShown_ = int(ServiceMode);
    }
    if (ServiceMode) SetShown(UpdateTutto, false);
    PgService->TickAdvancedGroup();
    PgPrograms->TickPreviewStop();

    // The caption, and while a transfer runs the application title with its percentage
    // (on a Linux desktop the window title is what the task bar shows).
    const bool transfer = ProgressBar1->isVisibleTo(BarraStato);
    ApplicationTitle = ApplicationTitleFor(transfer, ProgressBar1->value(), ProgressBar1->maximum());
    if (transfer) {
        const QString caption = Q(ApplicationTitle);
        if (windowTitle() != caption) setWindowTitle(caption);
    } else {
        static const std::string fallback = "Panelwright";
        const std::string& title = Global ? Global->TitleText : fallback;
        if (!captionBuilt_ || title != captionTitle_ || ConfigFileName != captionFile_) {
            captionTitle_ = title;
            captionFile_ = ConfigFileName;
            caption_ = Q(WindowCaption(title, ConfigFileName));
            captionBuilt_ = true;
        }
        if (windowTitle() != caption_) setWindowTitle(caption_);
    }
    PgSystem->TickShowFirmware();

    // The CP540 preview and its height choices.
    PgCp540->TickPreview();
    PgCp540->TickHeightItems();
    PgCp540->TickNoDisplayHint();

    PgText->TickCounterPanel();
    PgText->TickCounterScan();
    PgText->TickCounting();
    KeepTimersForWork();
}

void TForm1::KeepTimersForWork() {
    auto keep = [](QTimer* t, bool work) {
        if (work && !t->isActive()) t->start();
        if (!work && t->isActive()) t->stop();
    };
    keep(TmUpDs, PgText->CounterRunning);
    // TmGraphic also switches the image page's option tool bars while that page shows.
    keep(TmGraphic, PgDiagnostic->RowTestRunning || PgDiagnostic->ColumnTestRunning ||
                        PC->currentWidget() == TSImmagine);
    // The clock tick also ends the names synchronisation.
    keep(TmOra, ContinuousClockReading || PgCp540->NamesSyncFlag);
    keep(TmFile, PgPrograms->PreviewPlaying);
}

void TForm1::WallTick() {
    PgConf->TickLineControlsEnabled();
    // The previews and the editors are seen on their own pages only (the editors follow the
    // previews): elsewhere the tick leaves them until their page is shown again.
    const QWidget* page = PC->currentWidget();
    const bool text = page == TSTesto, wall = text || page == TSConf;
    if (!Busy && wall) PgConf->LayoutPreview();
    if (text) {
        PgText->TickLayout();
        PgText->RenderLineTexts(false);
    }
    PgConf->TickLineAddresses();
}

void TForm1::UpdateStatusBar() {
    static const QString online = QStringLiteral("ONLINE"), offline = QStringLiteral("OFFLINE");
    const bool lan = SA && SA->LanFlag;
    const bool active = lan && CSocket->Active();
    const int comPort = SA ? SA->ComPort : 1, across = Across(), down = Down();
    static const std::string noIp;
    const std::string& ip = SA ? SA->IpAddress : noIp;
    const TStatusBarKey& k = statusBarKey_;
    // Compared in place: an idle tick copies no text.
    const bool same = statusBarBuilt_ && k.file == ConfigFileName && k.lan == lan && k.active == active &&
                      k.comPort == comPort && k.ip == ip && k.across == across && k.down == down &&
                      k.width == PixelWidth && k.height == PixelHeight;
    if (!same) {
        TStatusBarKey key{ConfigFileName, lan, active, comPort, ip, across, down, PixelWidth, PixelHeight};
        statusFile_ = Q(key.file);
        statusLink_ = Q(LinkPanelText(lan, active, key.comPort, key.ip));
        statusSize_ = QString("%1 x %2 displays").arg(key.across).arg(key.down);
        statusPixels_ = QString("%1 x %2 pixels").arg(key.width).arg(key.height);
        statusBarKey_ = std::move(key);
        statusBarBuilt_ = true;
        ++statusBarBuilds_;
    }

    // Modality.
    StatusPanels[0]->SetImage(Online ? 52 : 53);
    StatusPanels[0]->SetText(Online ? online : offline);

    // File.
    StatusPanels[2]->SetText(statusFile_);

    // Link.
    StatusPanels[1]->SetText(statusLink_);
    StatusPanels[1]->SetImage(LinkPanelImage(lan, active));

    // Size.
    StatusPanels[3]->SetText(statusSize_);
    StatusPanels[4]->SetText(statusPixels_);
}

void TForm1::SetOnlineModality() {
    PgSystem->TickBusyIndicator();

    // The busy lists.
    // ONLINE every entry follows Busy alone: which of them send matters only OFFLINE.
    for (QAction* a : BusyActions) {
        const bool sending = !Online && (a == InviaImmagine || a == InviaFileBmp);
        SetEnabled(a, BusyControlEnabled(Online, Busy, sending, a->isEnabled()));
    }
    const TPgText& t = *PgText;
    const TPgMemory& m = *PgMemory;
    const TPgDiagnostic& d = *PgDiagnostic;
    for (QWidget* w : BusyButtons) {
        // Stopping the continuous reading is always safe (its handler leaves the link to the
        // action under way), and on a slow line the reading is busy almost all the time: its
        // own Busy never takes the button away.
        if (w == d.DBStopReading && d.TickReading) {
            SetEnabled(w, true);
            continue;
        }
        const bool sending = !Online && (w == t.GBInviaTuttiTesti || w == PgPrograms->GBInvia ||
                                         w == t.GBInviaTutti || w == m.GBInviaPrg || w == m.GBCancProg ||
                                         w == m.GBLeggi);
        SetEnabled(w, BusyControlEnabled(Online, Busy, sending, w->isEnabled()));
    }

    // Program sending state and the bank menu.
    SetShown(m.GLSendProgram, Online && Busy);
    for (QAction* item : m.PMProgRead->actions()) SetEnabled(item, m.GBCancProg->isEnabled());

    // The preview group, the lamp and the counter buttons.
    PgConf->TickModality();
    QWidget* counters[] = {t.GBResetCount, t.GBCountMeno, t.GBStartCount, t.GBStopCount, t.GBCountPiu, t.CHAuto};
    for (QWidget* w : counters) SetEnabled(w, Online && !Busy);
}

// The tenths counters and the image page's option tool bars step here; the automatic
// tests (TmGraphicTimer) and the continuous clock reading (TmOraTimer) are also the
// "Diagnostic" page's.
void TForm1::TmUpDsTimer() { PgText->TickTenthCounters(); }
void TForm1::TmGraphicTimer() {
    PgDiagnostic->TmGraphicTimer();
    PgImage->TickOptionToolbars();
}
