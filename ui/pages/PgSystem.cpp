// "System check" and "Update System" pages.
#include "PgSystem.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Controls.h"
#include "Unit1.h"
#include "WidgetState.h"

TPgSystem::TPgSystem(TForm1& form, QWidget* tab, QWidget* updateTab) : TPage(form, tab), UpdateTab(updateTab) {
    auto* id = new QVBoxLayout(tab);
    auto* idButtons = new QHBoxLayout;
    for (QAction* a : {F.Identifica, F.AggiornaPower, F.AggiornaCpu, F.UpdateScheda, F.UpdateTutto}) {
        auto* b = new QToolButton(tab);
        b->setDefaultAction(a);
        idButtons->addWidget(b);
    }
    idButtons->addStretch();
    id->addLayout(idButtons);
    LStato = MakeLabel(tab, "LStato");
    LStato->hide();
    auto* cp = new QProgressBar(tab);
    cp->setObjectName("CPIdentifica");
    cp->setRange(0, 0);
    cp->hide();
    cp->setEnabled(false);
    CPIdentifica = cp;
    id->addWidget(LStato);
    id->addWidget(CPIdentifica);
    id->addStretch();
}

void TPgSystem::TickBusyIndicator() {
    SetShown(CPIdentifica, F.Busy);
    SetEnabled(CPIdentifica, F.Busy);
    SetShown(LStato, F.Busy);
}
