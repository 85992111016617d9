/*
 * Builds and runs the main window: the constructor sizes and centres it, creates the client
 * socket, then builds the actions and menus, the tabbed pages (each a scroll area whose body a
 * page object fills), the status bar and the timers, and installs an application-wide key filter.
 * On the first show the frame is fitted to the screen's free area, and FormShow hands the progress
 * bar and socket to SA and GLMOD, builds the control tables, loads the settings and the last
 * configuration file, and connects when the link is LAN. Tab changes reach PCChange only after
 * that first show. Closing asks about unsaved changes. Destruction stops the timers, deletes the
 * pages' controls and clears the links' pointers to objects the window owns.
 */
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include "ClientSocket.h"
#include "Files.h"
#include "LedMatrix.h"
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
#include "Unitglmod.h"
#include "Unitsplash.h"
#include "Unitsrv.h"

// The destructor clears this only when it still points to the window being destroyed.
TForm1* Form1 = nullptr;

namespace {
// The widget inside a tab's scroll area that a page builds its controls in.
QWidget* PageBody(QWidget* tab) { return static_cast<QScrollArea*>(tab)->widget(); }

// Key preview: the window sees the key presses of all its controls first.
class TFormKeyPreview final : public QObject {
public:
    // Parented to the form, so the filter is deleted with the window, and Qt then takes it off the
    // application's filter list.
    explicit TFormKeyPreview(TForm1* form) : QObject(form), form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning false leaves the event to its normal delivery; only key presses aimed at
        // widgets are looked at.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        // Keys going to other top-level windows, such as dialogs, are left alone.
        if (static_cast<QWidget*>(watched)->window() != form_) return false;
        // Once per key: at its first delivery (the focused control, or the window itself).
        QWidget* focus = QApplication::focusWidget();
        // An application filter sees a key at every widget it propagates to (the focused control,
        // then each parent that ignores it). Only the delivery to the focused control counts when
        // the focus is inside this window; otherwise only the delivery to the window itself
        // counts. Example: with an editor focused, its parent page's delivery gives first ==
        // false.
        const bool first = focus && focus->window() == form_ ? watched == focus : watched == form_;
        if (!first) return false;
        // True from FormKeyDown swallows the key, so the focused control never receives it.
        return form_->FormKeyDown(static_cast<QKeyEvent*>(event)->key());
    }

private:
    TForm1* form_;
};

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Form1");
    setWindowTitle("Panelwright");
    // 1024 x 734, centred, and always inside the screen's free area (a small or scaled screen
    // gets a smaller window: the pages scroll).
    resize(1024, 734);
    // With no primary screen the window keeps 1024 x 734 at its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        // boundedTo takes the smaller value of each dimension: a free area of 1366 x 728 gives
        // 1024 x 728.
        resize(size().boundedTo(free.size()));
        move(free.center() - rect().center());
    }

    // The path is the program folder string followed directly by the file name.
    DefaultConfigPath = ProgramFolder() + "System.ini";
    const QStringList args = QCoreApplication::arguments();
    // Element 0 is the program itself; only the first real argument is kept. FormShow tests it for
    // service mode once the settings are loaded.
    if (args.size() > 1) FirstArgument = S(args.at(1));
    CSocket = std::make_unique<TClientSocket>();
    // Socket errors are routed to CSocketError, which the header documents as feeding the status
    // bar.
    CSocket->OnError = [this](int& code) { CSocketError(code); };

    BuildActions();
    BuildPages();
    BuildStatusBar();

    // shown_ is still false here, so the currentChanged this may emit does not run PCChange.
    PC->setCurrentWidget(TSConf);
    // These three tabs start hidden; SetTabShown touches a tab only when its visibility really
    // changes.
    SetTabShown(TSCheck, false);
    SetTabShown(TSVesk, false);
    SetTabShown(TSIdentifica, false);

    BuildTimers();
    // Installed on the whole application, so key presses sent to any control of this window reach
    // FormKeyDown before the control.
    qApp->installEventFilter(new TFormKeyPreview(this));
}

TForm1::~TForm1() {
    // Stopping every timer first means no tick runs against half-destroyed pages.
    for (QTimer* t : {Timer1, TmUpDs, TmGraphic, TmOra, TmFile}) t->stop();
    // The pages' controls go while the pages still exist: no signal reaches a page that is gone.
    delete takeCentralWidget();
    // The links keep plain pointers to the socket and the progress bar.
    if (SA && SA->Socket == CSocket.get()) SA->Socket = nullptr;
    if (GLMOD && GLMOD->Socket == CSocket.get()) GLMOD->Socket = nullptr;
    if (SA && SA->Progress == Progress.get()) SA->Progress = nullptr;
    if (GLMOD && GLMOD->Progress == Progress.get()) GLMOD->Progress = nullptr;
    if (Form1 == this) Form1 = nullptr;
}

// ---- Building the window ----

void TForm1::BuildActions() {
    // Each action is owned by the window (parent this) and gets an object name matching its
    // member.
    auto make = [this](QAction*& a, const char* name, const QString& caption) {
        a = new QAction(caption, this);
        a->setObjectName(name);
    };
    make(Action1, "Action1", "Setup");
    make(About, "About", "About");
    make(LoadReverse, "LoadReverse", "Reverse");
    // "Reverse" is a toggle that starts switched on.
    LoadReverse->setCheckable(true);
    LoadReverse->setChecked(true);

    make(LeggiConfigurazione, "LeggiConfigurazione", "Read configuration");
    make(InviaConfigurazione, "InviaConfigurazione", "Send configuration");
    make(AggiornaOra, "AggiornaOra", "Update date and time");
    make(IndirizziDisplay, "IndirizziDisplay", "Address visualization");
    make(TestLinea, "TestLinea", "Line test");
    make(Temperature, "Temperature", "Temperature");
    make(Xls, "Xls", "Read from Xls");
    make(Identifica, "Identifica", "Identify");
    make(AggiornaPower, "AggiornaPower", "Update Power");
    make(AggiornaCpu, "AggiornaCpu", "Update Cpu");
    make(UpdateScheda, "UpdateScheda", "Update scheda");
    make(LeggiOra, "LeggiOra", "Read date and time");
    make(ImportaImmagine, "ImportaImmagine", "Import image");
    ImportaImmagine->setToolTip("Select and import an image");
    make(NuovaImmagine, "NuovaImmagine", "New image");
    make(SalvaImmagine, "SalvaImmagine", "Save image");
    make(InviaImmagine, "InviaImmagine", "Send");
    InviaImmagine->setToolTip("Send image in the box");
    make(InviaFileBmp, "InviaFileBmp", "Load");
    InviaFileBmp->setToolTip("Load a graphic monochrome file");
    make(SalvaImmagineCome, "SalvaImmagineCome", "Save image as");
    make(EliminaImmagine, "EliminaImmagine", "Delete image");
    make(CancellaImmagine, "CancellaImmagine", "Clear");
    make(IdentificaSimple, "IdentificaSimple", "Identify");
    make(UpdateTutto, "UpdateTutto", "Restore system");
    UpdateTutto->setToolTip("Restore system");
    make(ControllaSistema, "ControllaSistema", "Check graphic display");
    ControllaSistema->setToolTip("Upgrade graphic display");

    // "Text": the page's tool buttons and the editors' popup menu.
    make(NuovoFile, "NuovoFile", "New file");
    make(ApriTesto, "ApriTesto", "Open");
    make(SalvaTesto, "SalvaTesto", "Save");
    make(SalvaTestoConNome, "SalvaTestoConNome", "Save as ...");
    make(CancellaTesto, "CancellaTesto", "Erase all");
    make(AllineaSx, "AllineaSx", "Align to left");
    make(Giustifica, "Giustifica", "Centre the text");
    make(AllineaDx, "AllineaDx", "Align to right");
    make(InserisciOra, "InserisciOra", "Hour");
    make(InserisciData, "InserisciData", "Date");
    make(InserisciTemperatura, "InserisciTemperatura", "Temperature");
    make(InserisciUmidita, "InserisciUmidita", "Humidity");
    make(InserisciRadar, "InserisciRadar", "Radar");
    make(InserisciUp, "InserisciUp", "Count up");
    make(InserisciDown, "InserisciDown", "Count down");
    make(LapUp, "LapUp", "Lap");
    make(Lampeggio, "Lampeggio", "Blink");
    make(InviaLinea, "InviaLinea", "Send selected line");
    // "Programs" (category "Programmi") and "Memory Manag." (category "Memory").
    make(NuovoProgramma, "NuovoProgramma", "New program");
    make(SalvaProgramma, "SalvaProgramma", "Save program");
    make(EliminaProgramma, "EliminaProgramma", "Delete program");
    make(InserisciFile, "InserisciFile", "Insert file");
    InserisciFile->setToolTip("Insert text and image in the program");
    make(AggiungiFile, "AggiungiFile", "Add file");
    AggiungiFile->setToolTip("Add text and image in the program");
    make(SpostaSu, "SpostaSu", "Move file up");
    make(SpostaGiu, "SpostaGiu", "Move file down");
    make(RinominaProgramma, "RinominaProgramma", "Rename program");
    make(LeggiListaProg, "LeggiListaProg", "Read program list");
    make(Run, "Run", "Run");
    make(CancProg, "CancProg", "Erase program");
    make(CancAllProg, "CancAllProg", "Erase all programs");
    make(RunStop, "RunStop", "Run/Stop");
    make(CancAllBanks, "CancAllBanks", "Erase all banks");
    make(Sblocca1, "Sblocca1", "Sblocca1");
    // Ctrl+Alt+Fn switches the console in the usual X keymaps and never reaches the
    // program there: Ctrl+Shift+Fn does the same.
    Sblocca1->setShortcuts({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F12), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12)});
    make(SbloccaAvanzato, "SbloccaAvanzato", "Sblocca avanzato");
    SbloccaAvanzato->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F10), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F10)});
    // Shortcuts of an action work only once it is added to a widget, so the two service switches
    // are added to the window itself even though they sit in no menu.
    addAction(Sblocca1);
    addAction(SbloccaAvanzato);

    QMenu* configuration = menuBar()->addMenu("Configuration");
    make(Nuovo, "Nuovo", "New");
    configuration->addAction(Nuovo);
    connect(Nuovo, &QAction::triggered, this, [this] { NuovoExecute(); });
    // Open, Save and Save as are created by the menu and owned by it; they are not kept as
    // members.
    auto* apri = configuration->addAction("Open");
    apri->setObjectName("Apri");
    connect(apri, &QAction::triggered, this, [this] { ApriExecute(); });
    auto* salva = configuration->addAction("Save");
    salva->setObjectName("Salva");
    connect(salva, &QAction::triggered, this, [this] { SalvaExecute(); });
    auto* salvaCome = configuration->addAction("Save as ...");
    salvaCome->setObjectName("SalvaConNome");
    connect(salvaCome, &QAction::triggered, this, [this] { SalvaConNomeExecute(); });
    configuration->addSeparator();
    make(Exit, "Exit", "Exit");
    configuration->addAction(Exit);
    connect(Exit, &QAction::triggered, this, [this] { ExitExecute(); });
    make(ScriviLineeInOrdine, "ScriviLineeInOrdine", "Create lines");
    ScriviLineeInOrdine->setToolTip("Automatic creation of lines number");

    QMenu* diagnostic = menuBar()->addMenu("Diagnostic");
    diagnostic->addAction(LeggiConfigurazione);
    diagnostic->addAction(InviaConfigurazione);
    diagnostic->addSeparator();
    diagnostic->addAction(AggiornaOra);
    diagnostic->addAction(LeggiOra);
    diagnostic->addAction(IndirizziDisplay);
    diagnostic->addAction(TestLinea);

    QMenu* loadFile = menuBar()->addMenu("Load file");
    loadFile->addAction(LoadReverse);

    QMenu* upgrade = menuBar()->addMenu("Upgrade");
    upgrade->setObjectName("MUpgrade");
    upgrade->addAction(ControllaSistema);

    QMenu* setup = menuBar()->addMenu("Setup");
    setup->addAction(Action1);
    QMenu* help = menuBar()->addMenu("Help");
    help->addAction(About);

    connect(Action1, &QAction::triggered, this, [this] { Action1Execute(); });
    connect(About, &QAction::triggered, this, [this] { AboutExecute(); });
}

void TForm1::BuildPages() {
    PC = new QTabWidget(this);
    PC->setObjectName("PC");
    setCentralWidget(PC);
    // The LED previews draw with the panel font beside the program.
    if (!TLedMatrix::HasPanelFont()) TLedMatrix::LoadInstalledPanelFont();

    // Each tab scrolls its page when the window is smaller than the page wants.
    auto page = [this](QWidget*& w, const char* name, const QString& caption) {
        auto* scroll = new QScrollArea(PC);
        scroll->setObjectName(name);
        // The body stretches to fill the viewport, and scroll bars appear only when its minimum
        // size is larger than the viewport.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* body = new QWidget(scroll);
        // For example, the body of "TSConf" is named "TSConfBody".
        body->setObjectName(QString(name) + "Body");
        scroll->setWidget(body);
        // The tab stores the scroll area, not the body; PageBody casts back to QScrollArea, so
        // every tab must be made by this lambda.
        w = scroll;
        PC->addTab(w, caption);
    };
    // This order fixes the tab indexes, from "Line conf." at 0 to "Update System" at 9.
    page(TSConf, "TSConf", "Line conf.");
    page(TSTesto, "TSTesto", "Text");
    page(TSImmagine, "TSImmagine", "Image");
    page(TSProgrammi, "TSProgrammi", "Programs");
    page(TSMemoria, "TSMemoria", "Memory Manag.");
    page(TSTime, "TSTime", "Diagnostic");
    page(TSCP540, "TSCP540", "CP540 conf.");
    page(TSIdentifica, "TSIdentifica", "System check");
    page(TSVesk, "TSVesk", "Vesk");
    page(TSCheck, "TSCheck", "Update System");

    // Page objects are built after all the tabs exist; PgSystem fills two bodies, one for "System
    // check" and one for "Update System".
    PgConf = std::make_unique<TPgConf>(*this, PageBody(TSConf));
    PgText = std::make_unique<TPgText>(*this, PageBody(TSTesto));
    PgImage = std::make_unique<TPgImage>(*this, PageBody(TSImmagine));
    PgPrograms = std::make_unique<TPgPrograms>(*this, PageBody(TSProgrammi));
    PgMemory = std::make_unique<TPgMemory>(*this, PageBody(TSMemoria));
    PgDiagnostic = std::make_unique<TPgDiagnostic>(*this, PageBody(TSTime));
    PgCp540 = std::make_unique<TPgCp540>(*this, PageBody(TSCP540));
    PgSystem = std::make_unique<TPgSystem>(*this, PageBody(TSIdentifica), PageBody(TSCheck));
    PgService = std::make_unique<TPgService>(*this, PageBody(TSVesk));

    // currentChanged also fires while tabs are added and set during construction; shown_ keeps
    // PCChange out until the window has been shown.
    connect(PC, &QTabWidget::currentChanged, this, [this] {
        if (shown_) PCChange();
    });
}

void TForm1::BuildStatusBar() {
    BarraStato = new QStatusBar(this);
    BarraStato->setObjectName("BarraStato");
    setStatusBar(BarraStato);
    // There are five panels; panel 2 gets stretch 1 and takes the spare width, while the others
    // keep their natural width.
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] = new TStatusPanel(i, BarraStato);
        BarraStato->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
        // Each panel reports its own index, so one handler serves all five.
        connect(StatusPanels[i], &TStatusPanel::clicked, this, [this](int index) { BarraStatoPanelClick(index); });
    }
    // Permanent widgets sit at the right of the bar; the bar starts hidden and empty.
    ProgressBar1 = new QProgressBar(BarraStato);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setMaximumWidth(200);
    ProgressBar1->setValue(0);
    BarraStato->addPermanentWidget(ProgressBar1);
    ProgressBar1->hide();
    // Progress wraps this bar and is handed to SA and GLMOD in FormShow.
    Progress = std::make_unique<TQtProgress>(ProgressBar1);
}

void TForm1::BuildTimers() {
    // Timer1 runs from here to the end; the others while they have work (KeepTimersForWork).
    auto make = [this](QTimer*& t, const char* name, int ms, void (TForm1::*handler)()) {
        t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(ms);
        connect(t, &QTimer::timeout, this, handler);
    };
    // Timer1 is the 100 ms tick, TmUpDs runs at 20 ms, and TmOra and TmFile run at one second.
    make(Timer1, "Timer1", 100, &TForm1::Timer1Timer);
    make(TmUpDs, "TmUpDs", 20, &TForm1::TmUpDsTimer);
    make(TmGraphic, "TmGraphic", 100, &TForm1::TmGraphicTimer);
    make(TmOra, "TmOra", 1000, &TForm1::TmOraTimer);
    make(TmFile, "TmFile", 1000, &TForm1::TmFileTimer);
    // Only Timer1 starts here.
    Timer1->start();
}

void TForm1::SetTabShown(QWidget* page, bool shown) {
    // indexOf gives -1 for a widget that is not a tab, and that case is ignored.
    const int index = PC->indexOf(page);
    if (index >= 0 && PC->isTabVisible(index) != shown) PC->setTabVisible(index, shown);
}

// ---- Life cycle ----

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Later shows, such as a restore after minimising, skip the one-time setup.
    if (shown_) return;
    // shown_ is set before fitting, so the move and resize events that setGeometry causes take the
    // refit path; those refits stop because the margins are recorded first.
    shown_ = true;
    FitFrameToScreen();
    FormShow();
}

QMargins TForm1::CurrentFrameMargins() const {
    // A set FrameMargins overrides what the platform reports.
    if (FrameMargins) return FrameMargins();
    const QRect frame = frameGeometry(), inner = geometry();
    // Example: a frame at (100,70) around a client area at (101,100) gives a left margin of 1 and
    // a top margin of 30.
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

void TForm1::FitFrameToScreen() {
    const QScreen* screen = this->screen();
    if (!screen) return;
    // The margins are recorded even when nothing moves, so move and resize events refit only after
    // the margins change.
    fittedMargins_ = CurrentFrameMargins();
    const QRect free = screen->availableGeometry();
    // The whole frame, title bar included, must lie inside the free area. Example: a client area
    // at y 0 with a 30-pixel top margin puts the frame at y -30, which is not contained, so the
    // window is moved.
    if (free.contains(geometry().marginsAdded(fittedMargins_))) return;
    // The client rectangle comes from FrameInside, given the free area, the margins and the
    // current size.
    setGeometry(FrameInside(free, fittedMargins_, size()));
}

void TForm1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // A plain move by the user, with the margins unchanged, is not pulled back; a window manager
    // adding its title bar after mapping changes the margins and triggers a refit.
    if (shown_ && CurrentFrameMargins() != fittedMargins_) FitFrameToScreen();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (shown_ && CurrentFrameMargins() != fittedMargins_) FitFrameToScreen();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (FormClose())
        event->accept();
    else
        event->ignore();
}


void TForm1::FormShow() {
    // Starting stays true for the whole show-time loading and is cleared at the end.
    Starting = true;
    // SA and GLMOD may be null; when present they get the window's progress bar and socket.
    if (SA) {
        SA->Progress = Progress.get();
        SA->Socket = CSocket.get();
    }
    if (GLMOD) {
        GLMOD->Progress = Progress.get();
        GLMOD->Socket = CSocket.get();
    }

    // The control tables and lists are built before the settings and configuration are loaded.
    BuildControlTables();
    BuildBusyControlList();
    BuildCronoPreviewTables();

    LoadSettings("");
    // The words that switch service mode on are among the settings.
    ServiceMode = IsServiceArgument(FirstArgument, Settings.ServiceWords);

    // The last configuration file is loaded only when the name is non-empty, the file exists and
    // it loads; otherwise ConfigFileName is left as it is.
    if (!LastConfigFile.empty() && FileExists(LastConfigFile) && LoadConfigFile(LastConfigFile))
        ConfigFileName = LastConfigFile;

    PgImage->FormShowColours();
    WallTick();  // lays out the wall preview
    if (FrmSplash) FrmSplash->close();
    IdentificationTimeout = 350;

    // A failing socket reports through its error handler; the status bar shows it.
    if (SA && SA->LanFlag) SA->Connect();
    Starting = false;
}

bool TForm1::FormClose() {
    bool close = true;
    // The settings are saved on every close attempt, even one that is then cancelled.
    SaveSettings("");

    if (ConfigModified) {
        // Yes saves; Cancel keeps the window open; No falls to default and closes without saving.
        switch (MessageBox("Configuration has been modified.\r\nSave configuration?", "Panelwright",
                           TButtons::YesNoCancel)) {
            case TAnswer::Yes:
                // Nothing saved (Save as cancelled, or the file not written): the window
                // stays open and the change stays marked.
                if (!PgConf->SaveCurrentConfiguration()) close = false;
                break;
            case TAnswer::Cancel:
                close = false;
                break;
            default:
                break;
        }
    }

    // This second question is asked even after Cancel on the first one. close never returns to
    // true, so Cancel and then Yes still keeps the window open; any answer but Yes also keeps it
    // open.
    if (ImageModified || ProgramsModified || TextModified) {
        const std::string changes = ChangesList(TextModified, ImageModified, ProgramsModified);
        if (MessageBox(CloseQuestion(changes), "Panelwright", TButtons::YesNo) != TAnswer::Yes) close = false;
    }
    return close;
}

void TForm1::PCChange() {
    // Leaving a tab stops work tied to it: continuous clock reading, row and column tests, name
    // syncing and the program preview, which is rewound to step -1.
    if (ContinuousClockReading) DBStopReadingClick();
    PgCp540->NamesSyncFlag = false;
    if (PgDiagnostic->RowTestRunning || PgDiagnostic->ColumnTestRunning) GBStop1Click();
    PgPrograms->PreviewPlaying = false;
    PgPrograms->PreviewStep = -1;
}

bool TForm1::FormKeyDown(int key) {
    // Delete on the image list deletes the selected image.
    return PgImage->DeleteKey(key);
}

void TForm1::BuildControlTables() {
    PgConf->BuildTables();
    PgText->BuildTables();
}

void TForm1::BuildBusyControlList() {
    const TPgConf& c = *PgConf;
    const TPgText& t = *PgText;
    const TPgDiagnostic& d = *PgDiagnostic;
    const TPgCp540& cp = *PgCp540;
    const TPgMemory& m = *PgMemory;
    // These lists read members of the page objects, so they need the pages that BuildPages made.
    BusyButtons = {c.GBRead,       c.GBSend,        d.DBLetturaOra, d.DBStopReading,  t.GBInviaTuttiTesti,
                   cp.GBLeggiFile, cp.GBInviaFile,  cp.GBSetup,     d.CSTestRighe,    d.CSTestColonne,
                   d.GBTestCol,    d.GBTestRighe,   c.GBCreaLinee,  c.GBUpdateLux,    PgPrograms->GBInvia,
                   cp.GBRead1,     cp.GBSend1,      t.GBInviaTutti, m.GBInviaPrg,     m.GBCancProg,
                   m.GBLeggi};
    BusyActions = {LeggiConfigurazione, InviaConfigurazione, AggiornaOra,       IndirizziDisplay, TestLinea,
                   Temperature,         Xls,                 Identifica,        AggiornaPower,    AggiornaCpu,
                   UpdateScheda,        LeggiOra,            ImportaImmagine,   NuovaImmagine,    SalvaImmagine,
                   InviaImmagine,       InviaFileBmp,        SalvaImmagineCome, IdentificaSimple, UpdateTutto,
                   ControllaSistema};
    // Every slot of every display cell is reset to a plain field; with the defaults that is 3 x 5
    // x 4 = 60 slots.
    for (int x = 0; x < MaxAcross; ++x)
        for (int y = 0; y < MaxDown; ++y)
            for (int n = 0; n < 4; ++n) LineFields.Cells[x][y][n].type = FieldType::Plain;
}

// The wall size comes from the "Line conf." spinners, so it needs PgConf to exist.
int TForm1::Across() const { return PgConf->CSHor->value(); }
int TForm1::Down() const { return PgConf->CSVert->value(); }
