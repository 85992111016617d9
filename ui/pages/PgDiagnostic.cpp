// "Diagnostic" page: its controls and its steps of the main tick.
#include "PgDiagnostic.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "Controls.h"
#include "DeviceAction.h"
#include "LedMatrix.h"
#include "Unit1.h"
#include "WidgetState.h"

namespace {
// Makes a text-only tool button driven by the action, so a click triggers the action and the
// button follows its enabled state.
QToolButton* ActionButton(QWidget* parent, const char* name, QAction* action, const QString& caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    // The button shows the short caption; the menu keeps the action's full text.
    action->setIconText(caption);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Wide enough for the caption's text plus 24 pixels of margin.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(caption) + 24);
    return b;
}

TLedMatrix* ClockMatrix(QWidget* parent, const char* name, uint32_t lit) {
    auto* m = new TLedMatrix(parent);
    m->setObjectName(name);
    m->SetColumns(8);
    m->SetRows(1);
    m->SetGeometry({4, 1, 4, 2});
    m->SetColours(ColorFromWin(lit), QColor(40, 40, 40), Qt::black);
    // A fixed size keeps the grid from stretching the matrix.
    m->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return m;
}
}  // namespace

TPgDiagnostic::TPgDiagnostic(TForm1& form, QWidget* tab) : TPage(form, tab) {
    auto* grid = new QGridLayout(tab);

    // The clock, the date and the temperature.
    auto* clock = new QGroupBox("System time", tab);
    clock->setObjectName("GBOra");
    auto* c = new QGridLayout(clock);
    AdvGlowButton4 = ActionButton(clock, "AdvGlowButton4", F.AggiornaOra, "Update");
    DBLetturaOra = MakeButton(clock, "DBLetturaOra", "Reading");
    DBStopReading = MakeButton(clock, "DBStopReading", "Stop reading");
    // Starts hidden; TickClockButtons swaps it with "Reading" while the clock is read
    // continuously.
    DBStopReading->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AdvGlowButton4);
    buttons->addWidget(DBLetturaOra);
    buttons->addWidget(DBStopReading);
    buttons->addStretch();
    c->addLayout(buttons, 0, 0, 1, 3);
    MOra = ClockMatrix(clock, "MOra", F.LitColour);
    MData = ClockMatrix(clock, "MData", F.LitColour);
    c->addWidget(new QLabel("Time", clock), 1, 0);
    c->addWidget(MOra, 1, 1, Qt::AlignLeft);
    c->addWidget(new QLabel("Date", clock), 2, 0);
    c->addWidget(MData, 2, 1, Qt::AlignLeft);
    c->addWidget(new QLabel("Temperature", clock), 3, 0);
    GLTemp = MakeLabel(clock, "GLTemp");
    // Sized for "-100 °C" plus 8, so the label does not change width as the temperature changes.
    GLTemp->setMinimumWidth(GLTemp->fontMetrics().horizontalAdvance("-100 \u00B0C") + 8);
    c->addWidget(GLTemp, 3, 1);
    c->setColumnStretch(2, 1);
    grid->addWidget(clock, 0, 0);

    // The address and line patterns.
    auto* lines = new QGroupBox("Address and Line ", tab);
    lines->setObjectName("GBIndirizzi");
    auto* l = new QHBoxLayout(lines);
    AdvGlowButton5 = ActionButton(lines, "AdvGlowButton5", F.IndirizziDisplay, "Address visualization");
    AdvGlowButton8 = ActionButton(lines, "AdvGlowButton8", F.TestLinea, "Line test");
    l->addWidget(AdvGlowButton5);
    l->addWidget(AdvGlowButton8);
    l->addStretch();
    grid->addWidget(lines, 1, 0);

    // One dot row or column, or all of them in turn.
    auto* tests = new QGroupBox("Visual led test", tab);
    tests->setObjectName("GBTest");
    auto* t = new QGridLayout(tests);
    // Rows run 1..16 and columns 1..96; the interval spin runs 100..100000 ms, starting at 1000
    // with steps of 100.
    CSTestRighe = MakeSpin(tests, "CSTestRighe", 1, 16, 1);
    CSTestColonne = MakeSpin(tests, "CSTestColonne", 1, 96, 1);
    GBTestRighe = MakeButton(tests, "GBTestRighe", "Test rows", "Begin test rows");
    GBTestCol = MakeButton(tests, "GBTestCol", "Test columns", "Begin test columns");
    GBStop1 = MakeButton(tests, "GBStop1", "Stop");
    GBStop2 = MakeButton(tests, "GBStop2", "Stop");
    // Hidden until a test runs; TickTestButtons swaps them with the start buttons.
    GBStop1->hide();
    GBStop2->hide();
    CSVel = MakeSpin(tests, "CSVel", 100, 100000, 1000);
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
    t->setColumnStretch(4, 1);
    grid->addWidget(tests, 2, 0);
    // The empty row 3 and column 1 take the spare space, keeping the three groups at the top left.
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);

    // The actions are connected here once, so the tool buttons, which only trigger them, reach the
    // same handlers.
    QObject::connect(F.AggiornaOra, &QAction::triggered, tab, [this] { F.AggiornaOraExecute(); });
    QObject::connect(F.LeggiOra, &QAction::triggered, tab, [this] { F.LeggiOraExecute(); });
    QObject::connect(DBLetturaOra, &QPushButton::clicked, tab, [this] { F.DBLetturaOraClick(); });
    QObject::connect(DBStopReading, &QPushButton::clicked, tab, [this] { F.DBStopReadingClick(); });
    QObject::connect(F.IndirizziDisplay, &QAction::triggered, tab, [this] { F.IndirizziDisplayExecute(); });
    QObject::connect(F.TestLinea, &QAction::triggered, tab, [this] { F.TestLineaExecute(); });
    QObject::connect(CSTestRighe, &QSpinBox::valueChanged, tab, [this] { F.CSTestRigheChange(); });
    QObject::connect(CSTestColonne, &QSpinBox::valueChanged, tab, [this] { F.CSTestColonneChange(); });
    QObject::connect(GBTestRighe, &QPushButton::clicked, tab, [this] { F.GBTestRigheClick(); });
    QObject::connect(GBTestCol, &QPushButton::clicked, tab, [this] { F.GBTestColClick(); });
    QObject::connect(GBStop1, &QPushButton::clicked, tab, [this] { F.GBStop1Click(); });
    // Both stop buttons call the same handler, which stops whichever test runs.
    QObject::connect(GBStop2, &QPushButton::clicked, tab, [this] { F.GBStop1Click(); });
}

TPgDiagnostic::~TPgDiagnostic() = default;

void TPgDiagnostic::TickClockButtons() {
    SetShown(DBLetturaOra, !F.ContinuousClockReading);
    SetShown(DBStopReading, F.ContinuousClockReading);
    // The clock timer runs only while reading continuously: the texts go here once it stops.
    if (!F.ContinuousClockReading) {
        if (!MOra->Line(0).empty()) MOra->SetLine(0, "");
        if (!MData->Line(0).empty()) MData->SetLine(0, "");
        SetCaption(GLTemp, QString());
    }
}

void TPgDiagnostic::TickTestButtons() {
    // While either test runs, both start buttons are hidden and both stop buttons shown.
    const bool testRuns = RowTestRunning || ColumnTestRunning;
    SetShown(GBTestRighe, !testRuns);
    SetShown(GBTestCol, !testRuns);
    SetShown(GBStop1, testRuns);
    SetShown(GBStop2, testRuns);
}
