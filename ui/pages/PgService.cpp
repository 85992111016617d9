// The service page ("Vesk").
#include "PgService.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "Controls.h"
#include "Unit1.h"
#include "WidgetState.h"

TPgService::TPgService(TForm1& form, QWidget* tab) : TPage(form, tab) {
    auto* vesk = new QVBoxLayout(tab);
    auto* vButtons = new QHBoxLayout;
    GBRead1 = MakeButton(tab, "GBRead1", "Read");
    GBSend1 = MakeButton(tab, "GBSend1", "Send");
    vButtons->addWidget(GBRead1);
    vButtons->addWidget(GBSend1);
    vButtons->addStretch();
    vesk->addLayout(vButtons);
    GBAvanzato = new QGroupBox("Advanced", tab);
    GBAvanzato->setObjectName("GBAvanzato");
    GBAvanzato->hide();
    vesk->addWidget(GBAvanzato);
    vesk->addStretch();
    QObject::connect(GBRead1, &QPushButton::clicked, F.LeggiConfigurazione, &QAction::trigger);
    QObject::connect(GBSend1, &QPushButton::clicked, F.InviaConfigurazione, &QAction::trigger);
}

void TPgService::TickAdvancedGroup() { SetShown(GBAvanzato, F.AdvancedServiceMode); }
