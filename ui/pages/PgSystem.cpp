// "System check" and "Update System" pages: their controls and tick steps.
#include "PgSystem.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Controls.h"
#include "QtPlatform.h"
#include "Unit1.h"
#include "WidgetState.h"

namespace {

// Percentage bars for the scan's progress callbacks, starting at 0 of 0..100.
QProgressBar* MakeBar(QWidget* parent, const char* name) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

}  // namespace

TPgSystem::TPgSystem(TForm1& form, QWidget* tab, QWidget* updateTab) : TPage(form, tab), UpdateTab(updateTab) {
    // ---- "System check" ----
    auto* id = new QVBoxLayout(tab);
    auto* buttons = new QHBoxLayout;
    GBIdentifica = MakeButton(tab, "GBIdentifica", "Identify");
    AdvGlowButton2 = MakeButton(tab, "AdvGlowButton2", "Update Power");
    AdvGlowButton3 = MakeButton(tab, "AdvGlowButton3", "Update Display");
    AdvGlowButton9 = MakeButton(tab, "AdvGlowButton9", "Update led");
    for (QPushButton* b : {GBIdentifica, AdvGlowButton2, AdvGlowButton3, AdvGlowButton9}) {
        b->setMinimumWidth(110);
        buttons->addWidget(b);
    }
    // Each button fires its window action, so the button and the menu share one handler; those
    // handlers are connected at the end of the constructor.
    BindToAction(GBIdentifica, F.Identifica);
    BindToAction(AdvGlowButton2, F.AggiornaPower);
    BindToAction(AdvGlowButton3, F.AggiornaCpu);
    BindToAction(AdvGlowButton9, F.UpdateScheda);
    CHOpenDefault = MakeCheck(tab, "CHOpenDefault", "Open default drivers");
    // Checked at start, so InteractiveUpdate opens the file dialog at the record's default file
    // rather than the last one chosen.
    CHOpenDefault->setChecked(true);
    buttons->addSpacing(16);
    buttons->addWidget(CHOpenDefault);
    buttons->addStretch();
    id->addLayout(buttons);

    auto* power = new QGroupBox("Power units", tab);
    power->setObjectName("GBPower");
    auto* powerGrid = new QGridLayout(power);
    // The caption of unit k sits in column 2k and its label in column 2k+1. The stretch on column
    // 8 keeps the eight columns packed to the left.
    for (int i = 0; i < 4; ++i) {
        powerGrid->addWidget(new QLabel(QString("Unit %1 :").arg(i + 1), power), 0, 2 * i);
        GLPower[i] = MakeLabel(power, QString("GLPower%1").arg(i + 1).toLatin1().constData());
        GLPower[i]->setMinimumWidth(140);
        powerGrid->addWidget(GLPower[i], 0, 2 * i + 1);
    }
    powerGrid->setColumnStretch(8, 1);
    id->addWidget(power);

    auto* status = new QHBoxLayout;
    LStato = MakeLabel(tab, "LStato");
    // Hidden until TickBusyIndicator shows it together with the bar while the window is busy.
    LStato->hide();
    auto* cp = new QProgressBar(tab);
    cp->setObjectName("CPIdentifica");
    // A range of 0..0 makes the bar a busy indicator without a percentage.
    cp->setRange(0, 0);
    cp->setMaximumWidth(160);
    cp->hide();
    cp->setEnabled(false);
    CPIdentifica = cp;
    status->addWidget(LStato);
    status->addWidget(CPIdentifica);
    status->addStretch();
    // Kept so that PlaceStopButton can put GBStopUpgrade beside CPIdentifica during a one-board
    // update.
    StatusRow = status;
    id->addLayout(status);

    // Eleven rows hold the title row and the first entries. SetIdCell and ReadBoardVersions add
    // rows when a display's LED boards need more.
    SGId = new QTableWidget(11, 4, tab);
    SGId->setObjectName("SGId");
    SGId->horizontalHeader()->hide();
    SGId->verticalHeader()->hide();
    // Row height follows the font, so the grid scales with the system font size.
    SGId->verticalHeader()->setDefaultSectionSize(SGId->fontMetrics().height() + 8);
    SGId->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGId->setSelectionMode(QAbstractItemView::NoSelection);
    // Column 3 is hidden, and the width cap is the three visible columns plus 24.
    const int widths[] = {82, 175, 175, 3};
    for (int c = 0; c < 4; ++c) SGId->setColumnWidth(c, widths[c]);
    SGId->setColumnHidden(3, true);
    SGId->setMaximumWidth(82 + 175 + 175 + 24);
    SGId->setMinimumHeight(260);
    // Writes the bold title row before the first identification.
    ClearIdGrid();
    id->addWidget(SGId, 1);

    // ---- "Update System" ----
    auto* up = new QVBoxLayout(updateTab);
    GBGraphic = new QGroupBox("Graphic display", updateTab);
    GBGraphic->setObjectName("GBGraphic");
    auto* g = new QGridLayout(GBGraphic);
    GLUnita = MakeLabel(GBGraphic, "GLUnita");
    GLDisplay = MakeLabel(GBGraphic, "GLDisplay");
    PBUnita = MakeBar(GBGraphic, "PBUnita");
    PBUnita1 = MakeBar(GBGraphic, "PBUnita1");
    GLUnita->setMinimumWidth(180);
    g->addWidget(GLUnita, 0, 0);
    g->addWidget(PBUnita, 0, 1);
    g->addWidget(GLDisplay, 1, 0);
    g->addWidget(PBUnita1, 1, 1);
    CHShowFirmware = MakeCheck(GBGraphic, "CHShowFirmware", "Show firmware");
    g->addWidget(CHShowFirmware, 2, 0);
    MSistema = new QPlainTextEdit(GBGraphic);
    MSistema->setObjectName("MSistema");
    MSistema->setReadOnly(true);
    // Three empty lines, matching the three lines ShowSystemReport writes (power, CPU, boards);
    // the fixed height shows exactly three.
    MSistema->setPlainText("\n\n");
    MSistema->setFixedHeight(MSistema->fontMetrics().lineSpacing() * 3 + 16);
    MSistema->hide();
    g->addWidget(MSistema, 3, 0, 1, 2);
    // Created and bound to its action but never placed in the grid layout.
    GBIdentificaFacile = MakePlaceholder(GBGraphic, "GBIdentificaFacile", "Identify");
    BindToAction(GBIdentificaFacile, F.IdentificaSimple);
    g->setColumnStretch(1, 1);
    GBGraphic->setMaximumWidth(640);
    up->addWidget(GBGraphic);

    auto* run = new QHBoxLayout;
    CPControlla = new QProgressBar(updateTab);
    CPControlla->setObjectName("CPControlla");
    CPControlla->setRange(0, 0);
    CPControlla->setMaximumWidth(160);
    GBStopUpgrade = MakeButton(updateTab, "GBStopUpgrade", "Stop", "Stop updating");
    // The stop button goes through the window to GBStopUpdateClick, which asks for confirmation
    // before setting SA->Abort.
    QObject::connect(GBStopUpgrade, &QPushButton::clicked, updateTab, [this] { F.GBStopUpdateClick(); });
    GBStopUpgrade->hide();
    GBStopUpdate = MakeButton(updateTab, "GBStopUpdate", "Restore system", "Restore system");
    QFont bold = GBStopUpdate->font();
    bold.setBold(true);
    GBStopUpdate->setFont(bold);
    SetFontColour(GBStopUpdate, clRed);
    // Despite its name, this button starts a restore; ResetUpgradeStatus(false) keeps it hidden.
    QObject::connect(GBStopUpdate, &QPushButton::clicked, updateTab, [this] { F.UpdateTuttoExecute(); });
    GBStopUpdate->hide();
    AggiornaSistema = MakeButton(updateTab, "AggiornaSistema", "Restore system");
    AdvGlowButton44 = MakeButton(updateTab, "AdvGlowButton44", "Restore system");
    // The restore buttons are never shown; an upgrade switches to restoring by itself.
    for (QPushButton* b : {AggiornaSistema, AdvGlowButton44}) {
        BindToAction(b, F.UpdateTutto);
        b->hide();
    }
    run->addWidget(CPControlla);
    run->addWidget(GBStopUpgrade);
    // Kept so that PlaceStopButton(false) can put GBStopUpgrade back after CPControlla.
    RunRow = run;
    run->addWidget(GBStopUpdate);
    run->addWidget(AggiornaSistema);
    run->addWidget(AdvGlowButton44);
    run->addStretch();
    up->addLayout(run);

    GLReport = MakeLabel(updateTab, "GLReport");
    QFont big = GLReport->font();
    big.setBold(true);
    // The report caption is bold and 1.3 times the base size, so an outcome stands out.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    GLReport->setFont(big);
    GLReport->setWordWrap(true);
    up->addWidget(GLReport);
    up->addStretch();

    // Each action is connected once here. The handlers go through the window's entry points, which
    // forward back to this page.
    QObject::connect(F.Identifica, &QAction::triggered, tab, [this] { F.IdentificaExecute(); });
    QObject::connect(F.IdentificaSimple, &QAction::triggered, tab, [this] { F.IdentificaSimpleExecute(); });
    QObject::connect(F.AggiornaPower, &QAction::triggered, tab, [this] { F.AggiornaPowerExecute(); });
    QObject::connect(F.AggiornaCpu, &QAction::triggered, tab, [this] { F.AggiornaCpuExecute(); });
    QObject::connect(F.UpdateScheda, &QAction::triggered, tab, [this] { F.UpdateSchedaExecute(); });
    QObject::connect(F.ControllaSistema, &QAction::triggered, tab, [this] { F.ControllaSistemaExecute(); });
    QObject::connect(F.UpdateTutto, &QAction::triggered, tab, [this] { F.UpdateTuttoExecute(); });

    // Hides the run bar and the restore button before the first tick.
    ResetUpgradeStatus(false);
}

// Called on each main tick; the bar and the status caption appear only while the window is busy.
void TPgSystem::TickBusyIndicator() {
    SetShown(CPIdentifica, F.Busy);
    SetEnabled(CPIdentifica, F.Busy);
    SetShown(LStato, F.Busy);
}

// The memo with the lowest versions follows the check box on each tick.
void TPgSystem::TickShowFirmware() { SetShown(MSistema, CHShowFirmware->isChecked()); }

// Grows the grid when the row is past the end and creates the item on first use. The vertical
// centring is always added to the alignment given.
void TPgSystem::SetIdCell(int col, int row, const std::string& text, Qt::Alignment align) {
    if (row >= SGId->rowCount()) SGId->setRowCount(row + 1);
    auto* item = SGId->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        SGId->setItem(row, col, item);
    }
    item->setText(Q(text));
    item->setTextAlignment(align | Qt::AlignVCenter);
}

void TPgSystem::ClearIdGrid() {
    // clearContents deletes the items but keeps the rows; resetting to 11 drops the rows that
    // ReadBoardVersions added.
    SGId->clearContents();
    SGId->setRowCount(11);
    const char* titles[] = {"Address", "Display", "Led"};
    for (int c = 0; c < 3; ++c) {
        SetIdCell(c, 0, titles[c]);
        QFont f = SGId->item(0, c)->font();
        f.setBold(true);
        SGId->item(0, c)->setFont(f);
        // The title row takes the palette's button colour so it reads as a header.
        SGId->item(0, c)->setBackground(SGId->palette().button());
    }
}
