// "Diagnostic" page.
#include "PgDiagnostic.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "Controls.h"
#include "Unit1.h"
#include "Unitsrv.h"
#include "WidgetState.h"

TPgDiagnostic::TPgDiagnostic(TForm1& form, QWidget* tab) : TPage(form, tab) {
    auto* grid = new QGridLayout(tab);
    auto* clock = new QGroupBox("System time", tab);
    auto* c = new QHBoxLayout(clock);
    auto* update = new QToolButton(clock);
    update->setObjectName("AdvGlowButton4");
    update->setDefaultAction(F.AggiornaOra);
    c->addWidget(update);
    DBLetturaOra = MakeButton(clock, "DBLetturaOra", "Reading");
    DBStopReading = MakeButton(clock, "DBStopReading", "Stop reading");
    DBStopReading->hide();
    c->addWidget(DBLetturaOra);
    c->addWidget(DBStopReading);
    c->addStretch();
    grid->addWidget(clock, 0, 0);

    auto* tests = new QGroupBox("Visual led test", tab);
    auto* t = new QGridLayout(tests);
    CSTestRighe = MakeSpin(tests, "CSTestRighe", 1, 16, 1);
    CSTestColonne = MakeSpin(tests, "CSTestColonne", 1, 96, 1);
    GBTestRighe = MakeButton(tests, "GBTestRighe", "Test rows", "Begin test rows");
    GBTestCol = MakeButton(tests, "GBTestCol", "Test columns", "Begin test columns");
    GBStop1 = MakeButton(tests, "GBStop1", "Stop");
    GBStop2 = MakeButton(tests, "GBStop2", "Stop");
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
    grid->addWidget(tests, 1, 0);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    QObject::connect(GBStop1, &QPushButton::clicked, tab, [this] { F.GBStop1Click(); });
    QObject::connect(GBStop2, &QPushButton::clicked, tab, [this] { F.GBStop1Click(); });
}

void TPgDiagnostic::TickClockButtons() {
    SetShown(DBLetturaOra, !F.ContinuousClockReading);
    SetShown(DBStopReading, F.ContinuousClockReading);
}

void TPgDiagnostic::TickTestButtons() {
    const bool testRuns = RowTestRunning || ColumnTestRunning;
    SetShown(GBTestRighe, !testRuns);
    SetShown(GBTestCol, !testRuns);
    SetShown(GBStop1, testRuns);
    SetShown(GBStop2, testRuns);
}

void TPgDiagnostic::GBStop1Click() {
    if (SA) SA->Disconnect();
    F.Busy = false;
    RowTestRunning = false;
    ColumnTestRunning = false;
}

void TForm1::GBStop1Click() { PgDiagnostic->GBStop1Click(); }
