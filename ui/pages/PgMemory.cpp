// "Memory Manag." page.
#include "PgMemory.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Controls.h"
#include "Unit1.h"
#include "WidgetState.h"

TPgMemory::TPgMemory(TForm1& form, QWidget* tab) : TPage(form, tab) {
    auto* mem = new QVBoxLayout(tab);
    auto* memButtons = new QHBoxLayout;
    GBLeggi = MakeButton(tab, "GBLeggi", "Read", "Read program list");
    GBCancProg = MakeButton(tab, "GBCancProg", "Erase", "Erase selected program");
    GBInviaPrg = MakeButton(tab, "GBInviaPrg", "Send to bank");
    for (auto* b : {GBLeggi, GBCancProg, GBInviaPrg}) memButtons->addWidget(b);
    memButtons->addStretch();
    mem->addLayout(memButtons);
    GLSendProgram = MakeLabel(tab, "GLSendProgram");
    GLSendProgram->hide();
    mem->addWidget(GLSendProgram);
    auto* cpMem = new QProgressBar(tab);
    cpMem->setObjectName("CPMem");
    cpMem->setRange(0, 0);
    cpMem->hide();
    cpMem->setEnabled(false);
    CPMem = cpMem;
    mem->addWidget(CPMem);
    mem->addStretch();
    PMProgRead = new QMenu(tab);
    PMProgRead->setObjectName("PMProgRead");
}

void TPgMemory::TickPage() {
    if (F.PC->currentWidget() == F.TSMemoria) {
        SetShown(CPMem, F.Busy);
        SetEnabled(CPMem, F.Busy);
        if (!F.Online) BankListRead = false;
    } else {
        SetShown(CPMem, false);
        SetEnabled(CPMem, false);
    }
}
