/*
 * Asks how line addresses are created automatically: left to right, top to bottom, or cleared. OK
 * copies the checked radio button into Mode, sets Confirmed and closes the dialog. Cancel and
 * Escape close it without setting Confirmed, which FormShow resets on every showing.
 */
#include "Unitcreazionelinee.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "QtPlatform.h"

TDialogSlot<TFrmCreaLinee> FrmCreaLinee;

TFrmCreaLinee::TFrmCreaLinee(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmCreaLinee");
    setWindowTitle("Automatic creation of lines");
    setModal(true);
    UseDialogFrame(this);

    auto* group = new QGroupBox("Select creation modality", this);
    RBDestra = new QRadioButton("Left to right", group);
    RBDestra->setObjectName("RBDestra");
    // Left to right starts checked, which matches the default Mode of 1.
    RBDestra->setChecked(true);
    RBBasso = new QRadioButton("Top to Bottom", group);
    RBBasso->setObjectName("RBBasso");
    RBPulisci = new QRadioButton("Clear", group);
    RBPulisci->setObjectName("RBPulisci");
    auto* g = new QVBoxLayout(group);
    g->addWidget(RBDestra);
    g->addWidget(RBBasso);
    g->addWidget(RBPulisci);

    QHBoxLayout* buttons = OkCancelRow(this, GBOk, "GBOk", GBAnnulla, "GBAnnulla");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(GBOk, &QPushButton::clicked, this, [this] { GBOkClick(); });
    connect(GBAnnulla, &QPushButton::clicked, this, [this] { GBAnnullaClick(); });
    InstallOkCancelKeys(this, [this] { GBOkClick(); }, [this] { GBAnnullaClick(); });
}

void TFrmCreaLinee::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFrmCreaLinee::FormShow() { Confirmed = false; }

void TFrmCreaLinee::GBOkClick() {
    Confirmed = true;
    // The three radio buttons share one group and exclude each other, so exactly one of these
    // assignments takes effect: 0 clear, 1 left to right, 2 top to bottom.
    if (RBPulisci->isChecked()) Mode = 0;
    if (RBDestra->isChecked())
        Mode = 1;
    else if (RBBasso->isChecked())
        Mode = 2;
    accept();
}

void TFrmCreaLinee::GBAnnullaClick() { reject(); }
