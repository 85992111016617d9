/*
 * Builds the main window and runs its life cycle. The constructor creates the actions and menus,
 * then the tab pages, the status bar and the wall controls, hides three service tabs, starts five
 * repeating timers and installs an application-wide key filter. The first show runs FormShow once.
 * FormShow gives the SA and GLMOD links the window's progress bar and socket, reads the service
 * words and settings, builds the control tables and busy lists, reloads the last configuration and
 * lays out the preview. Closing asks about unsaved changes, and the destructor clears the links'
 * pointers into objects the window owns.
 */
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "ClientSocket.h"
#include "Files.h"
#include "IniFile.h"
#include "QtPlatform.h"
#include "StatusPanel.h"
#include "Unitsplash.h"
#include "Unitglmod.h"
#include "Unitsrv.h"
#include "Utils.h"

// Global pointer to the main window. The destructor resets it only while it still points at that
// window, so a second window's pointer is left alone.
TForm1* Form1 = nullptr;

namespace {
// Creates a push button parented to the given widget, so Qt's parent-child ownership deletes it
// with the page. The tooltip is set only when a hint is given.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint = {}) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

// The range is set before the value because a QSpinBox starts with the range 0..99. For example,
// CSVel asks for 100..100000 with the value 1000; setting the value first would clamp it to 99.
QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption = {}) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

// Key preview: the window sees the key presses of all its controls first.
class TFormKeyPreview final : public QObject {
public:
    explicit TFormKeyPreview(TForm1* form) : QObject(form), form_(form) {}
    // Returning false never consumes the event itself. Only what FormKeyDown answers can swallow a
    // key.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        // Keys meant for other top-level windows, such as dialogs, are ignored.
        if (static_cast<QWidget*>(watched)->window() != form_) return false;
        // Once per key: at its first delivery (the focused control, or the window itself).
        QWidget* focus = QApplication::focusWidget();
        // An application filter sees a key at every widget it propagates through: the focused
        // control, then each parent that does not accept it. Only the first delivery counts. That
        // is the focused widget when focus is inside this window, otherwise the window itself. A
        // key typed in CSHor that propagates up to the strip and TSConf therefore reaches
        // FormKeyDown once.
        const bool first = focus && focus->window() == form_ ? watched == focus : watched == form_;
        if (!first) return false;
        // FormKeyDown's answer decides whether the key is swallowed. As shown it returns false, so
        // every key passes on.
        return form_->FormKeyDown(static_cast<QKeyEvent*>(event)->key());
    }

private:
    TForm1* form_;
};

// A control that exists so every busy list is complete; its page does not show it yet.
QPushButton* Placeholder(QWidget* parent, const char* name, const QString& caption) {
    // Hidden buttons like this keep every entry of BusyButtons non-null even when the page does
    // not lay the control out.
    auto* b = Button(parent, name, caption);
    b->hide();
    return b;
}

// Lays the wall preview out again when its group changes size (a window resize, the
// first layout at show), so the previews never wait for the next tick to be centred.
class TPreviewResizeWatch final : public QObject {
public:
    explicit TPreviewResizeWatch(TForm1* form) : QObject(form), form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only resizes of the preview group count, and none while Busy. Returning false lets the
        // group handle its own resize as usual.
        if (event->type() == QEvent::Resize && watched == form_->GBPreview && !form_->Busy) form_->LayoutPreview();
        return false;
    }

private:
    TForm1* form_;
};
}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Form1");
    setWindowTitle("Panelwright");
    resize(1024, 734);
    // Centres the window on the primary screen's available area. Without a primary screen the
    // window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    DefaultConfigPath = ProgramFolder() + "System.ini";
    const QStringList args = QCoreApplication::arguments();
    // Only the first argument after the program name is kept. FormShow compares it with the
    // service words to decide ServiceMode.
    if (args.size() > 1) FirstArgument = S(args.at(1));
    CSocket = std::make_unique<TClientSocket>();
    // Socket errors go to CSocketError. The code is passed by reference, so the handler can change
    // it.
    CSocket->OnError = [this](int& code) { CSocketError(code); };

    // Actions come first because the page builders connect buttons to LeggiConfigurazione and
    // InviaConfigurazione, which would still be null otherwise. BuildWallControls comes last
    // because it fills GBPreview and GBEditing and wires controls the pages created.
    BuildActions();
    BuildPages();
    BuildStatusBar();
    BuildWallControls();

    // Selecting a tab here emits currentChanged, but shown_ is still false, so PCChange does not
    // run.
    PC->setCurrentWidget(TSConf);
    SetTabShown(TSCheck, false);
    SetTabShown(TSVesk, false);
    SetTabShown(TSIdentifica, false);

    // The timers start at once, but their timeouts can only fire once the event loop runs.
    BuildTimers();
    // Installed on the application object so key presses sent to any widget pass through the
    // filter. It is parented to the window, so it is deleted with it.
    qApp->installEventFilter(new TFormKeyPreview(this));
}

TForm1::~TForm1() {
    // The links keep plain pointers to the socket and the progress bar.
    if (SA && SA->Socket == CSocket.get()) SA->Socket = nullptr;
    // Each pointer is cleared only when it still points at this window's object. Pointers a link
    // received elsewhere stay untouched.
    if (GLMOD && GLMOD->Socket == CSocket.get()) GLMOD->Socket = nullptr;
    if (SA && SA->Progress == Progress.get()) SA->Progress = nullptr;
    if (GLMOD && GLMOD->Progress == Progress.get()) GLMOD->Progress = nullptr;
    if (Form1 == this) Form1 = nullptr;
}

// ---- Building the window ----

void TForm1::BuildActions() {
    // Each action is owned by the window and given an object name. The caption is the menu text.
    auto make = [this](QAction*& a, const char* name, const QString& caption) {
        a = new QAction(caption, this);
        a->setObjectName(name);
    };
    make(Action1, "Action1", "Setup");
    make(About, "About", "About");
    make(LoadReverse, "LoadReverse", "Reverse");
    // Checkable and checked from the start.
    LoadReverse->setCheckable(true);
    LoadReverse->setChecked(true);

    // Most of these actions are on no menu. They exist so BusyActions can disable them and so
    // buttons and tool buttons can trigger or show them.
    make(LeggiConfigurazione, "LeggiConfigurazione", "Read configuration");
    make(InviaConfigurazione, "InviaConfigurazione", "Send configuration");
    make(AggiornaOra, "AggiornaOra", "Update date and time");
    make(IndirizziDisplay, "IndirizziDisplay", "Address visualization");
    make(TestLinea, "TestLinea", "Line test");
    make(Temperature, "Temperature", "Temperature");
    make(Xls, "Xls", "Xls");
    make(Identifica, "Identifica", "Identify");
    make(AggiornaPower, "AggiornaPower", "Update power board");
    make(AggiornaCpu, "AggiornaCpu", "Update CPU board");
    make(UpdateScheda, "UpdateScheda", "Update LED board");
    make(LeggiOra, "LeggiOra", "Read date and time");
    make(ImportaImmagine, "ImportaImmagine", "Import image");
    make(NuovaImmagine, "NuovaImmagine", "New image");
    make(SalvaImmagine, "SalvaImmagine", "Save image");
    make(InviaImmagine, "InviaImmagine", "Send image");
    make(InviaFileBmp, "InviaFileBmp", "Send bitmap file");
    make(SalvaImmagineCome, "SalvaImmagineCome", "Save image as ...");
    make(IdentificaSimple, "IdentificaSimple", "Identify");
    make(UpdateTutto, "UpdateTutto", "Restore system");
    make(ControllaSistema, "ControllaSistema", "Check system");

    QMenu* configuration = menuBar()->addMenu("Configuration");
    // Open, Save and Save as are local actions, not members. They are connected straight to their
    // handlers and are not in BusyActions.
    auto* apri = configuration->addAction("Open");
    apri->setObjectName("Apri");
    connect(apri, &QAction::triggered, this, [this] { ApriExecute(); });
    auto* salva = configuration->addAction("Save");
    salva->setObjectName("Salva");
    connect(salva, &QAction::triggered, this, [this] { SalvaExecute(); });
    auto* salvaCome = configuration->addAction("Save as ...");
    salvaCome->setObjectName("SalvaConNome");
    connect(salvaCome, &QAction::triggered, this, [this] { SalvaConNomeExecute(); });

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

    QMenu* setup = menuBar()->addMenu("Setup");
    setup->addAction(Action1);
    QMenu* help = menuBar()->addMenu("Help");
    help->addAction(About);

    // Only Setup and About get handlers here. The diagnostic actions are triggered through their
    // buttons.
    connect(Action1, &QAction::triggered, this, [this] { Action1Execute(); });
    connect(About, &QAction::triggered, this, [this] { AboutExecute(); });
}

void TForm1::BuildPages() {
    PC = new QTabWidget(this);
    PC->setObjectName("PC");
    setCentralWidget(PC);
    // Each page is added as a tab in call order, so the tab order follows these lines.
    auto page = [this](QWidget*& w, const char* name, const QString& caption) {
        w = new QWidget(PC);
        w->setObjectName(name);
        PC->addTab(w, caption);
    };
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

    // The page builders fill the page widgets created above, so they must run after them.
    BuildLineConfPage();
    BuildTextPage();
    BuildProgramPages();
    BuildDiagnosticPage();
    BuildCp540Page();
    BuildServicePages();

    // Adding the first tab and the constructor's setCurrentWidget both emit currentChanged. The
    // shown_ check keeps PCChange from running before the first show.
    connect(PC, &QTabWidget::currentChanged, this, [this] {
        if (shown_) PCChange();
    });
}

void TForm1::BuildLineConfPage() {
    // The preview takes the page's whole width (a 2 x 1 wall needs about 840 pixels);
    // the controls stand in a strip of columns below it.
    auto* layout = new QVBoxLayout(TSConf);
    GBPreview = new QGroupBox("  OFFLINE", TSConf);
    GBPreview->setObjectName("GBPreview");
    GBPreview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Room for the widest wall (2 across at dot size 3: 838 pixels with the bevels) and the tallest (1 x 2).
    GBPreview->setMinimumSize(880, 300);
    layout->addWidget(GBPreview, 1);
    // The previews are centred on the group's size: lay them out again as soon as it changes.
    GBPreview->installEventFilter(new TPreviewResizeWatch(this));

    auto* strip = new QWidget(TSConf);
    strip->setObjectName("PLineConfControls");
    // A fixed vertical policy keeps the strip at its content height, so the preview group gets
    // every extra pixel.
    strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* columns = new QHBoxLayout(strip);
    columns->setContentsMargins(0, 0, 0, 0);
    // Every column is a grid added to the strip's row. Only the device column is given stretch 1
    // and takes the spare width.
    auto column = [&](int stretch = 0) {
        auto* g = new QGridLayout;
        g->setVerticalSpacing(4);
        columns->addLayout(g, stretch);
        return g;
    };
    auto separator = [&] {
        auto* line = new QFrame(strip);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        columns->addWidget(line);
    };

    // Wall size and height of the selected display.
    QGridLayout* wallColumn = column();
    // The spin box limits come from MaxAcross (3) and MaxDown (5). Both start at 2.
    CSHor = Spin(strip, "CSHor", 1, MaxAcross, 2);
    CSVert = Spin(strip, "CSVert", 1, MaxDown, 2);
    wallColumn->addWidget(new QLabel("Displays across", strip), 0, 0);
    wallColumn->addWidget(CSHor, 0, 1);
    wallColumn->addWidget(new QLabel("Displays down", strip), 1, 0);
    wallColumn->addWidget(CSVert, 1, 1);
    LDisplay = Label(strip, "LDisplay");
    // Reserves the width of the text PixelText gives for 288 and 80, plus 4 pixels. The label then
    // does not resize the strip as its text changes.
    LDisplay->setMinimumWidth(LDisplay->fontMetrics().horizontalAdvance(Q(PixelText(288, 80))) + 4);
    wallColumn->addWidget(LDisplay, 2, 0, 1, 2);
    auto* heights = new QHBoxLayout;
    heights->setSpacing(6);
    TBx1 = new QToolButton(strip);
    TBx1->setObjectName("TBx1");
    TBx1->setText("x1");
    // The two height buttons are not in an exclusive group. WallTick sets which one is down from
    // the selected display's height mode.
    TBx1->setCheckable(true);
    TBx1->setChecked(true);
    TBx2 = new QToolButton(strip);
    TBx2->setObjectName("TBx2");
    TBx2->setText("x2");
    TBx2->setCheckable(true);
    heights->addWidget(TBx1);
    heights->addWidget(TBx2);
    heights->addStretch();
    wallColumn->addLayout(heights, 3, 0, 1, 2);
    separator();

    // Addresses of the selected display's lines.
    QGridLayout* linesColumn = column();
    // One combo per line of the selected display.
    for (int i = 0; i < 4; ++i) {
        CBLinea[i] = new QComboBox(strip);
        CBLinea[i]->setObjectName(QString("CBLinea%1").arg(i + 1));
        CBLinea[i]->setEditable(true);
        // Editable combos with NoInsert let the operator type an address without adding it to the
        // list. The list holds MinLineAddress..MaxLineAddress, which is 40 entries for 1..40.
        CBLinea[i]->setInsertPolicy(QComboBox::NoInsert);
        // Wide enough for four digits plus 40 pixels for the arrow and frame.
        CBLinea[i]->setMinimumWidth(CBLinea[i]->fontMetrics().horizontalAdvance("0000") + 40);
        for (int a = MinLineAddress; a <= MaxLineAddress; ++a) CBLinea[i]->addItem(QString::number(a));
        linesColumn->addWidget(new QLabel(QString("Line %1").arg(i + 1), strip), i, 0);
        linesColumn->addWidget(CBLinea[i], i, 1);
    }
    separator();

    QGridLayout* optionsColumn = column();
    CHVerticale = Check(strip, "CHVerticale", "Vertical mode");
    CHMostraRip = Check(strip, "CHMostraRip", "Show repetition");
    CHCP540 = Check(strip, "CHCP540", "Show CP540 (*)");
    CHTutti = Check(strip, "CHTutti", "Apply to all");
    int row = 0;
    for (auto* c : {CHVerticale, CHMostraRip, CHCP540, CHTutti}) optionsColumn->addWidget(c, row++, 0);
    separator();

    // Line creation, brightness levels and the device buttons.
    QGridLayout* deviceColumn = column(1);
    GBCreaLinee = Button(strip, "GBCreaLinee", "Create lines", "Automatic creation of lines number");
    deviceColumn->addWidget(GBCreaLinee, 0, 0, 1, 2);
    GBRead = Button(strip, "GBRead", "Read");
    GBSend = Button(strip, "GBSend", "Send");
    deviceColumn->addWidget(GBRead, 1, 0);
    deviceColumn->addWidget(GBSend, 1, 1);
    // A clickable label stored through its QLabel member.
    auto* lux = new TClickLabel(strip);
    lux->setObjectName("GLLux");
    lux->setWordWrap(true);
    lux->setCursor(Qt::PointingHandCursor);
    lux->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    GLLux = lux;
    // At least two text lines high.
    GLLux->setMinimumHeight(GLLux->fontMetrics().height() * 2 + 4);
    deviceColumn->addWidget(GLLux, 2, 0, 2, 2);
    separator();

    // The state lamp (it also reads the configuration) and what OFFLINE means.
    auto* stateColumn = column();
    auto* online = new TClickLabel(strip);
    online->setObjectName("IOnline");
    online->setPixmap(ImageListPixmap(2, 32));
    online->setCursor(Qt::PointingHandCursor);
    IOnline = online;
    GLOnline = Label(strip, "GLOnline");
    GLOnline->setWordWrap(true);
    GLOnline->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The fixed width makes the word wrap break the OFFLINE explanation at that width. The minimum
    // height leaves room for four lines.
    GLOnline->setFixedWidth(GLOnline->fontMetrics().horizontalAdvance("display configuration to select "));
    GLOnline->setMinimumHeight(GLOnline->fontMetrics().height() * 4);
    // ONLINE hides both: the strip keeps its height, so the preview group does not move.
    for (QWidget* w : std::initializer_list<QWidget*>{IOnline, GLOnline}) {
        // Keeping the size while hidden stops the strip from shrinking when the window goes
        // ONLINE.
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
    stateColumn->addWidget(IOnline, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    stateColumn->addWidget(GLOnline, 1, 0, 3, 1);
    layout->addWidget(strip);

    // Actions of later work connect here; Read also from the online icon.
    connect(GBRead, &QPushButton::clicked, LeggiConfigurazione, &QAction::trigger);
    connect(GBSend, &QPushButton::clicked, InviaConfigurazione, &QAction::trigger);
    connect(online, &TClickLabel::clicked, LeggiConfigurazione, &QAction::trigger);
}

void TForm1::BuildTextPage() {
    auto* layout = new QVBoxLayout(TSTesto);
    GBEditing = new QGroupBox(TSTesto);
    GBEditing->setObjectName("GBEditing");
    GBEditing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(GBEditing, 1);

    auto* bottom = new QHBoxLayout;
    GBTesto = new QGroupBox("Text", TSTesto);
    GBTesto->setObjectName("GBTesto");
    auto* t = new QGridLayout(GBTesto);
    GBInviaTuttiTesti = Button(GBTesto, "GBInviaTuttiTesti", "Send", "Send not empty lines");
    GBInviaTutti = Button(GBTesto, "GBInviaTutti", "All", "Send all lines");
    CHAuto = Check(GBTesto, "CHAuto", "Send  on changing text");
    // Brightness runs 1..3 with one step per page and starts at the highest level.
    TBLum = new QSlider(Qt::Horizontal, GBTesto);
    TBLum->setObjectName("TBLum");
    TBLum->setRange(1, 3);
    TBLum->setValue(3);
    TBLum->setPageStep(1);
    t->addWidget(GBInviaTuttiTesti, 0, 0);
    t->addWidget(GBInviaTutti, 0, 1);
    t->addWidget(CHAuto, 1, 0, 1, 2);
    t->addWidget(new QLabel("Brightness", GBTesto), 2, 0);
    t->addWidget(TBLum, 2, 1);
    CPSendText = new QProgressBar(GBTesto);
    CPSendText->setObjectName("CPSendText");
    // A 0..0 range turns a QProgressBar into a busy indicator with no percentage. The cast is
    // needed because the member is declared as a QWidget pointer.
    static_cast<QProgressBar*>(CPSendText)->setRange(0, 0);
    CPSendText->hide();
    CPSendText->setEnabled(false);
    t->addWidget(CPSendText, 3, 0, 1, 2);
    bottom->addWidget(GBTesto);

    GBCounter = new QGroupBox("Counter", TSTesto);
    GBCounter->setObjectName("GBCounter");
    auto* c = new QHBoxLayout(GBCounter);
    GBResetCount = Button(GBCounter, "GBResetCount", "Reset");
    GBCountMeno = Button(GBCounter, "GBCountMeno", "-");
    GBStartCount = Button(GBCounter, "GBStartCount", "Start");
    GBStopCount = Button(GBCounter, "GBStopCount", "Stop");
    GBCountPiu = Button(GBCounter, "GBCountPiu", "+");
    // The counter buttons are laid out now but start hidden.
    for (auto* b : {GBResetCount, GBCountMeno, GBStartCount, GBStopCount, GBCountPiu}) {
        c->addWidget(b);
        b->hide();  // the counter panel shows them for a counter cell
    }
    bottom->addWidget(GBCounter);

    GBScrolling = new QGroupBox("Scrolling", TSTesto);
    GBScrolling->setObjectName("GBScrolling");
    auto* s = new QHBoxLayout(GBScrolling);
    TBScroll = new QSlider(Qt::Horizontal, GBScrolling);
    TBScroll->setObjectName("TBScroll");
    // Scroll speed runs 1..9, one step per page, starting at 1.
    TBScroll->setRange(1, 9);
    TBScroll->setValue(1);
    TBScroll->setPageStep(1);
    s->addWidget(new QLabel("Speed", GBScrolling));
    s->addWidget(TBScroll);
    // The stretch pushes the Text and Counter groups to the left. The Scrolling group becomes its
    // own row below them.
    bottom->addStretch();
    layout->addLayout(bottom);
    layout->addWidget(GBScrolling);
}

void TForm1::BuildProgramPages() {
    auto* layout = new QHBoxLayout(TSProgrammi);
    auto* group = new QGroupBox("Build your programs ", TSProgrammi);
    auto* g = new QHBoxLayout(group);
    // A one-cell table whose only item is the heading.
    SGProgrammi = new QTableWidget(1, 1, group);
    SGProgrammi->setObjectName("SGProgrammi");
    SGProgrammi->horizontalHeader()->hide();
    SGProgrammi->verticalHeader()->hide();
    SGProgrammi->setItem(0, 0, new QTableWidgetItem("Programs"));
    // Eight columns but only six headings. Columns 6 and 7 get no item and are hidden through
    // ColHidden6 and ColHidden7.
    SGRif = new QTableWidget(1, 8, group);
    SGRif->setObjectName("SGRif");
    SGRif->horizontalHeader()->hide();
    SGRif->verticalHeader()->hide();
    const char* headings[] = {"File", "Time (Sec.)", "Canc previous", "Effect", "Speed (1-9)", "Play file"};
    for (int col = 0; col < 6; ++col) SGRif->setItem(0, col, new QTableWidgetItem(headings[col]));
    SGRif->setColumnHidden(ColHidden6, true);
    SGRif->setColumnHidden(ColHidden7, true);
    // item() returns null for the two columns without an item, hence the check before aligning.
    for (int col = 0; col < 8; ++col)
        if (auto* item = SGRif->item(0, col)) item->setTextAlignment(Qt::AlignCenter);
    g->addWidget(SGProgrammi, 1);
    g->addWidget(SGRif, 3);
    layout->addWidget(group);
    // Send and Stop exist only as hidden placeholders on this page.
    GBInvia = Placeholder(TSProgrammi, "GBInvia", "Send");
    GBStop = Placeholder(TSProgrammi, "GBStop", "Stop");

    auto* mem = new QVBoxLayout(TSMemoria);
    auto* memButtons = new QHBoxLayout;
    GBLeggi = Button(TSMemoria, "GBLeggi", "Read", "Read program list");
    GBCancProg = Button(TSMemoria, "GBCancProg", "Erase", "Erase selected program");
    GBInviaPrg = Button(TSMemoria, "GBInviaPrg", "Send to bank");
    for (auto* b : {GBLeggi, GBCancProg, GBInviaPrg}) memButtons->addWidget(b);
    memButtons->addStretch();
    mem->addLayout(memButtons);
    GLSendProgram = Label(TSMemoria, "GLSendProgram");
    GLSendProgram->hide();
    mem->addWidget(GLSendProgram);
    // Another hidden busy indicator with a 0..0 range, stored as a QWidget pointer.
    auto* cpMem = new QProgressBar(TSMemoria);
    cpMem->setObjectName("CPMem");
    cpMem->setRange(0, 0);
    cpMem->hide();
    cpMem->setEnabled(false);
    CPMem = cpMem;
    mem->addWidget(CPMem);
    mem->addStretch();
    // The menu is created empty and owned by the window.
    PMProgRead = new QMenu(this);
    PMProgRead->setObjectName("PMProgRead");
}

void TForm1::BuildDiagnosticPage() {
    auto* grid = new QGridLayout(TSTime);
    auto* clock = new QGroupBox("System time", TSTime);
    auto* c = new QHBoxLayout(clock);
    auto* update = new QToolButton(clock);
    update->setObjectName("AdvGlowButton4");
    // The tool button mirrors the AggiornaOra action, so disabling the action also disables the
    // button.
    update->setDefaultAction(AggiornaOra);
    c->addWidget(update);
    DBLetturaOra = Button(clock, "DBLetturaOra", "Reading");
    DBStopReading = Button(clock, "DBStopReading", "Stop reading");
    DBStopReading->hide();
    c->addWidget(DBLetturaOra);
    c->addWidget(DBStopReading);
    c->addStretch();
    grid->addWidget(clock, 0, 0);

    auto* tests = new QGroupBox("Visual led test", TSTime);
    auto* t = new QGridLayout(tests);
    // Rows 1..16 and columns 1..96 for the visual test, each starting at 1.
    CSTestRighe = Spin(tests, "CSTestRighe", 1, 16, 1);
    CSTestColonne = Spin(tests, "CSTestColonne", 1, 96, 1);
    GBTestRighe = Button(tests, "GBTestRighe", "Test rows", "Begin test rows");
    GBTestCol = Button(tests, "GBTestCol", "Test columns", "Begin test columns");
    GBStop1 = Button(tests, "GBStop1", "Stop");
    GBStop2 = Button(tests, "GBStop2", "Stop");
    GBStop1->hide();
    GBStop2->hide();
    // Interval in milliseconds, 100..100000, in steps of 100, starting at 1000.
    CSVel = Spin(tests, "CSVel", 100, 100000, 1000);
    CSVel->setSingleStep(100);
    t->addWidget(new QLabel("Row", tests), 0, 0);
    t->addWidget(CSTestRighe, 0, 1);
    t->addWidget(GBTestRighe, 0, 2);
    t->addWidget(GBStop1, 0, 3);
    t->addWidget(new QLabel("Column", tests), 1, 0);
    t->addWidget(CSTestColonne, 1, 1);
    t->addWidget(GBTestCol, 1, 2);
    t->addWidget(GBStop2, 1, 3);
    t->addWidget(new QLabel("Interval (msec.)", tests), 2, 0);
    t->addWidget(CSVel, 2, 1);
    grid->addWidget(tests, 1, 0);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    // Both Stop buttons go to the same handler, which ends either test.
    connect(GBStop1, &QPushButton::clicked, this, [this] { GBStop1Click(); });
    connect(GBStop2, &QPushButton::clicked, this, [this] { GBStop1Click(); });
}

void TForm1::BuildCp540Page() {
    auto* layout = new QVBoxLayout(TSCP540);
    auto* names = new QGroupBox("Names File", TSCP540);
    auto* n = new QHBoxLayout(names);
    GLRead = Label(names, "GLRead", "----");
    GBLeggiFile = Button(names, "GBLeggiFile", "Read names file", "Read file");
    GBInviaFile = Button(names, "GBInviaFile", "Load", "Load file in the graphic display");
    GBSalvaFile = Button(names, "GBSalvaFile", "Save", "Save file");
    // Setup is a hidden placeholder. CHSincro and GLSinc are created hidden and left out of the
    // layout.
    GBSetup = Placeholder(names, "GBSetup", "Setup");
    CHSincro = Check(names, "CHSincro", "File syncronization");
    CHSincro->hide();
    GLSinc = Label(names, "GLSinc");
    GLSinc->hide();
    // Only these four widgets are laid out in the names row.
    for (QWidget* w : std::initializer_list<QWidget*>{GLRead, GBLeggiFile, GBInviaFile, GBSalvaFile}) n->addWidget(w);
    n->addStretch();
    layout->addWidget(names);
    layout->addStretch();
}

void TForm1::BuildServicePages() {
    auto* id = new QVBoxLayout(TSIdentifica);
    auto* idButtons = new QHBoxLayout;
    // One tool button per action for the five service actions. Each button follows its action's
    // enabled state.
    for (QAction* a : {Identifica, AggiornaPower, AggiornaCpu, UpdateScheda, UpdateTutto}) {
        auto* b = new QToolButton(TSIdentifica);
        b->setDefaultAction(a);
        idButtons->addWidget(b);
    }
    idButtons->addStretch();
    id->addLayout(idButtons);
    LStato = Label(TSIdentifica, "LStato");
    LStato->hide();
    // A hidden busy indicator for the identification page.
    auto* cp = new QProgressBar(TSIdentifica);
    cp->setObjectName("CPIdentifica");
    cp->setRange(0, 0);
    cp->hide();
    cp->setEnabled(false);
    CPIdentifica = cp;
    id->addWidget(LStato);
    id->addWidget(CPIdentifica);
    id->addStretch();

    auto* vesk = new QVBoxLayout(TSVesk);
    auto* vButtons = new QHBoxLayout;
    GBRead1 = Button(TSVesk, "GBRead1", "Read");
    GBSend1 = Button(TSVesk, "GBSend1", "Send");
    vButtons->addWidget(GBRead1);
    vButtons->addWidget(GBSend1);
    vButtons->addStretch();
    vesk->addLayout(vButtons);
    GBAvanzato = new QGroupBox("Advanced", TSVesk);
    GBAvanzato->setObjectName("GBAvanzato");
    GBAvanzato->hide();
    vesk->addWidget(GBAvanzato);
    vesk->addStretch();
    // The Vesk page's Read and Send repeat the Line conf. buttons through the same actions.
    connect(GBRead1, &QPushButton::clicked, LeggiConfigurazione, &QAction::trigger);
    connect(GBSend1, &QPushButton::clicked, InviaConfigurazione, &QAction::trigger);

    // The "Brightness" group that nothing shows.
    GBUpdateLux = Placeholder(TSConf, "GBUpdateLux", "Update ");
}

void TForm1::BuildStatusBar() {
    BarraStato = new QStatusBar(this);
    BarraStato->setObjectName("BarraStato");
    setStatusBar(BarraStato);
    // Five panels in index order. Panel 2 gets stretch 1 and takes the spare width of the bar.
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] = new TStatusPanel(i, BarraStato);
        BarraStato->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
        // The panel passes its own index. The action is looked up at click time, so it only has to
        // exist by then.
        connect(StatusPanels[i], &TStatusPanel::clicked, this, [this](int index) {
            // Panel 0 reads the configuration; the others do nothing.
            if (index == 0) LeggiConfigurazione->trigger();
        });
    }
    // A permanent widget stays at the right of the status bar. It is capped at 200 pixels and
    // hidden until a task shows it.
    ProgressBar1 = new QProgressBar(BarraStato);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setMaximumWidth(200);
    ProgressBar1->setValue(0);
    BarraStato->addPermanentWidget(ProgressBar1);
    ProgressBar1->hide();
    // The wrapper lets code outside the window report progress through ProgressBar1. FormShow
    // hands it to the links, and the destructor takes it back.
    Progress = std::make_unique<TQtProgress>(ProgressBar1);
}

void TForm1::BuildTimers() {
    // Each timer is owned by the window, connected to its member handler through a member-function
    // pointer and started immediately. The intervals are 100, 20, 100, 1000 and 1000 ms.
    auto make = [this](QTimer*& t, const char* name, int ms, void (TForm1::*handler)()) {
        t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(ms);
        connect(t, &QTimer::timeout, this, handler);
        t->start();
    };
    make(Timer1, "Timer1", 100, &TForm1::Timer1Timer);
    make(TmUpDs, "TmUpDs", 20, &TForm1::TmUpDsTimer);
    make(TmGraphic, "TmGraphic", 100, &TForm1::TmGraphicTimer);
    make(TmOra, "TmOra", 1000, &TForm1::TmOraTimer);
    make(TmFile, "TmFile", 1000, &TForm1::TmFileTimer);
}

void TForm1::SetTabShown(QWidget* page, bool shown) {
    const int index = PC->indexOf(page);
    // indexOf returns -1 for a widget that is not a tab, and that case is ignored. Visibility is
    // changed only when it differs from the requested state.
    if (index >= 0 && PC->isTabVisible(index) != shown) PC->setTabVisible(index, shown);
}

// ---- Life cycle ----

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A show event can arrive more than once, for example after the window is restored. The shown_
    // flag makes FormShow run only at the first. It is set before FormShow, so tab changes during
    // FormShow already reach PCChange.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing goes ahead only when FormClose agrees. Otherwise the event is ignored and the window
    // stays open.
    if (FormClose())
        event->accept();
    else
        event->ignore();
}


void TForm1::FormShow() {
    // Starting stays true for the whole first-show sequence and is cleared at its end.
    Starting = true;
    // The links receive the progress wrapper and the socket only if they exist by the first show.
    if (SA) {
        SA->Progress = Progress.get();
        SA->Socket = CSocket.get();
    }
    if (GLMOD) {
        GLMOD->Progress = Progress.get();
        GLMOD->Socket = CSocket.get();
    }

    // The service words come from the settings, so they are looked up first.
    const std::string settingsPath = SettingsFilePath("");
    {
        // The settings file is opened in its own scope, so it is closed again before LoadSettings
        // reads it.
        const TIniFile ini(settingsPath);
        // ServiceMode depends on whether the first argument matches the service words in the
        // settings, or DefaultServiceWords when the key is missing.
        ServiceMode = IsServiceArgument(FirstArgument, ini.ReadString("Options", "ServiceWords", DefaultServiceWords));
    }

    // The tables are built before anything is loaded because BuildWallTables empties the editor
    // texts and resets LineAddressTable. Loading first would be wiped out.
    BuildControlTables();
    BuildBusyControlList();

    LoadSettings("");

    // The last configuration is reloaded only when one was remembered and the file still exists.
    // ConfigFileName is set only after the load.
    if (!LastConfigFile.empty() && FileExists(LastConfigFile)) {
        LoadConfigFile(LastConfigFile);
        ConfigFileName = LastConfigFile;
    }

    // One wall tick now lays out the preview at once instead of waiting for the first timer tick.
    WallTick();  // lays out the wall preview
    if (FrmSplash) FrmSplash->close();
    IdentificationTimeout = 350;

    // A failing socket reports through its error handler; the status bar shows it.
    if (SA && SA->LanFlag) SA->Connect();
    Starting = false;
}

bool TForm1::FormClose() {
    bool close = true;
    // Settings are saved on every close request, even when the close is then cancelled.
    SaveSettings("");

    // Yes saves to the current file, or asks for a file when there is none. A failed write or a
    // cancelled Save as keeps the window open and the change marked. No closes without saving.
    // Cancel keeps the window open.
    if (ConfigModified) {
        switch (MessageBox("Configuration has been modified.\r\nSave configuration?", "Panelwright",
                           TButtons::YesNoCancel)) {
            case TAnswer::Yes:
                // Nothing saved (Save as cancelled, or the file not written): the window
                // stays open and the change stays marked.
                if (!ConfigFileName.empty()) {
                    if (SaveConfigFile(ConfigFileName))
                        ConfigModified = false;
                    else
                        close = false;
                } else if (!SalvaConNomeExecute()) {
                    close = false;
                }
                break;
            case TAnswer::Cancel:
                close = false;
                break;
            default:
                break;
        }
    }

    // This question is asked regardless of the first answer. Any answer other than Yes keeps the
    // window open.
    if (ImageModified || ProgramsModified || TextModified) {
        const std::string changes = ChangesList(TextModified, ImageModified, ProgramsModified);
        if (MessageBox(CloseQuestion(changes), "Panelwright", TButtons::YesNo) != TAnswer::Yes) close = false;
    }
    return close;
}

void TForm1::PCChange() {
    // Leaving a page stops work tied to the old page: continuous clock reading, names sync, a
    // running row or column test (which disconnects the link) and preview playback. PreviewStep is
    // set back to -1.
    if (ContinuousClockReading) ContinuousClockReading = false;
    NamesSyncFlag = false;
    if (RowTestRunning || ColumnTestRunning) GBStop1Click();
    PreviewPlaying = false;
    PreviewStep = -1;
}

bool TForm1::FormKeyDown(int key) {
    // Delete on the image list deletes the selected image; the image page adds it.
    (void)key;
    // The key is unused and false is returned, so no key is swallowed yet.
    return false;
}

void TForm1::BuildControlTables() {
    // The tables are the wall's: previews, editors, memos, radio buttons, selection, line addresses.
    BuildWallTables();
}

void TForm1::BuildBusyControlList() {
    // The widgets that device actions disable while Busy, spin boxes included. The list is built
    // after all pages exist, so every pointer, placeholders too, is set.
    BusyButtons = {GBRead,      GBSend,      DBLetturaOra, DBStopReading, GBInviaTuttiTesti, GBLeggiFile,
                   GBInviaFile, GBSetup,     CSTestRighe,  CSTestColonne, GBTestCol,         GBTestRighe,
                   GBCreaLinee, GBUpdateLux, GBInvia,      GBRead1,       GBSend1,           GBInviaTutti,
                   GBInviaPrg,  GBCancProg,  GBLeggi};
    BusyActions = {LeggiConfigurazione, InviaConfigurazione, AggiornaOra,       IndirizziDisplay, TestLinea,
                   Temperature,         Xls,                 Identifica,        AggiornaPower,    AggiornaCpu,
                   UpdateScheda,        LeggiOra,            ImportaImmagine,   NuovaImmagine,    SalvaImmagine,
                   InviaImmagine,       InviaFileBmp,        SalvaImmagineCome, IdentificaSimple, UpdateTutto,
                   ControllaSistema};
    // Marks every line field Plain across MaxAcross x MaxDown displays with 4 lines each, which is
    // 3 x 5 x 4 = 60 cells at the defaults.
    for (int x = 0; x < MaxAcross; ++x)
        for (int y = 0; y < MaxDown; ++y)
            for (int n = 0; n < 4; ++n) LineFields.Cells[x][y][n].type = FieldType::Plain;
}

void TForm1::GBStop1Click() {
    // Disconnects the link when there is one, then clears Busy and both test flags, whichever test
    // was running.
    if (SA) SA->Disconnect();
    Busy = false;
    RowTestRunning = false;
    ColumnTestRunning = false;
}
