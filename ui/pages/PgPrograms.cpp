// "Programs" page.
#include "PgPrograms.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "Controls.h"
#include "Unit1.h"
#include "WidgetState.h"

TPgPrograms::TPgPrograms(TForm1& form, QWidget* tab) : TPage(form, tab) {
    auto* layout = new QHBoxLayout(tab);
    auto* group = new QGroupBox("Build your programs ", tab);
    auto* g = new QHBoxLayout(group);
    SGProgrammi = new QTableWidget(1, 1, group);
    SGProgrammi->setObjectName("SGProgrammi");
    SGProgrammi->horizontalHeader()->hide();
    SGProgrammi->verticalHeader()->hide();
    SGProgrammi->setItem(0, 0, new QTableWidgetItem("Programs"));
    SGRif = new QTableWidget(1, 8, group);
    SGRif->setObjectName("SGRif");
    SGRif->horizontalHeader()->hide();
    SGRif->verticalHeader()->hide();
    const char* headings[] = {"File", "Time (Sec.)", "Canc previous", "Effect", "Speed (1-9)", "Play file"};
    for (int col = 0; col < 6; ++col) SGRif->setItem(0, col, new QTableWidgetItem(headings[col]));
    SGRif->setColumnHidden(ColHidden6, true);
    SGRif->setColumnHidden(ColHidden7, true);
    for (int col = 0; col < 8; ++col)
        if (auto* item = SGRif->item(0, col)) item->setTextAlignment(Qt::AlignCenter);
    g->addWidget(SGProgrammi, 1);
    g->addWidget(SGRif, 3);
    layout->addWidget(group);
    GBInvia = MakePlaceholder(tab, "GBInvia", "Send");
    GBStop = MakePlaceholder(tab, "GBStop", "Stop");
}

void TPgPrograms::TickPreviewStop() { SetShown(GBStop, PreviewPlaying); }
