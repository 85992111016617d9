// "CP540 conf." page.
#include "PgCp540.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Controls.h"
#include "Unit1.h"
#include "WidgetState.h"

TPgCp540::TPgCp540(TForm1& form, QWidget* tab) : TPage(form, tab) {
    auto* layout = new QVBoxLayout(tab);
    auto* names = new QGroupBox("Names File", tab);
    auto* n = new QHBoxLayout(names);
    GLRead = MakeLabel(names, "GLRead", "----");
    GBLeggiFile = MakeButton(names, "GBLeggiFile", "Read names file", "Read file");
    GBInviaFile = MakeButton(names, "GBInviaFile", "Load", "Load file in the graphic display");
    GBSalvaFile = MakeButton(names, "GBSalvaFile", "Save", "Save file");
    GBSetup = MakePlaceholder(names, "GBSetup", "Setup");
    CHSincro = MakeCheck(names, "CHSincro", "File syncronization");
    CHSincro->hide();
    GLSinc = MakeLabel(names, "GLSinc");
    GLSinc->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{GLRead, GBLeggiFile, GBInviaFile, GBSalvaFile}) n->addWidget(w);
    n->addStretch();
    layout->addWidget(names);
    layout->addStretch();
}

void TPgCp540::TickNamesSync() {
    // The names dialog's Excel file (the settings' "Xls" key) enables the synchronisation.
    if (CHSincro->isChecked() != NamesSyncFlag) CHSincro->setChecked(NamesSyncFlag);
    if (F.Settings.XlsFile.empty()) {
        SetEnabled(CHSincro, false);
        NamesSyncFlag = false;
        NamesSyncIndex = -1;
    } else {
        SetEnabled(CHSincro, true);
    }
    if (!NamesSyncFlag) SetCaption(GLSinc, QString());
    SetShown(GLSinc, NamesSyncFlag);
}

void TPgCp540::TickPage() {
    if (F.PC->currentWidget() != F.TSCP540) return;
    SetEnabled(GBSalvaFile, NamesStream.Size() > 0);
    if (GLRead->toolTip() != GLRead->text()) GLRead->setToolTip(GLRead->text());
}
