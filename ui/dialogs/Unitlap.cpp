/*
 * Lap-counter dialog: start number and alignment of a lap-counter field. Timer1Timer clears Format
 * and copies the alignment index into Alignment. Insert and Start both run it first, check the
 * counter format and confirm.
 */
#include "Unitlap.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "Controls.h"
#include "Counters.h"
#include "Platform.h"
#include "QtPlatform.h"

TDialogSlot<TFrmLap> FrmLap;

TFrmLap::TFrmLap(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmLap");
    setWindowTitle("Lap Counter");
    UseDialogFrame(this);
    setModal(true);

    auto* group = new QGroupBox("Set start number", this);
    auto* g = new QGridLayout(group);
    // Start numbers from 0 to 99999999, starting at 0.
    SECont = MakeSpin(group, "SECont", 0, 99999999, 0);
    CBAll = new QComboBox(group);
    CBAll->setObjectName("CBAll");
    // Indices 0, 1 and 2 become Alignment: left, centre, right.
    CBAll->addItems({"Left", "Centre", "Right"});
    SwallowKeys(CBAll);
    g->addWidget(new QLabel("Select start number", group), 0, 0);
    g->addWidget(SECont, 0, 1);
    g->addWidget(new QLabel("Alignment", group), 1, 0);
    g->addWidget(CBAll, 1, 1);

    AdvGlowButton11 = MakeButton(this, "AdvGlowButton11", "Insert");
    AdvGlowButton2 = MakeButton(this, "AdvGlowButton2", "Start");
    AdvGlowButton1 = MakeButton(this, "AdvGlowButton1", "Cancel");
    QHBoxLayout* buttons = ButtonRow({AdvGlowButton11, AdvGlowButton2, AdvGlowButton1});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(AdvGlowButton11, &QPushButton::clicked, this, [this] { AdvGlowButton11Click(); });
    connect(AdvGlowButton2, &QPushButton::clicked, this, [this] { AdvGlowButton2Click(); });
    connect(AdvGlowButton1, &QPushButton::clicked, this, [this] { AdvGlowButton1Click(); });
    InstallOkCancelKeys(this, [this] { AdvGlowButton11Click(); }, [this] { AdvGlowButton1Click(); });

    Timer1 = DialogTimer(this, [this] { Timer1Timer(); });
}

void TFrmLap::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFrmLap::FormShow() {
    Confirmed = false;
    Timer1Timer();
}

void TFrmLap::AdvGlowButton11Click() {
    // Run first so Format and Alignment reflect the controls even if the timer has not ticked; a
    // failed check shows the reason and keeps the dialog open.
    Timer1Timer();
    if (std::string why; !CheckCounterFormat(Format, &why)) {
        ShowMessage(why);
        return;
    }
    Confirmed = true;
    accept();
}

void TFrmLap::AdvGlowButton2Click() { AdvGlowButton11Click(); }
void TFrmLap::AdvGlowButton1Click() { reject(); }

void TFrmLap::Timer1Timer() {
    Format.clear();
    // currentIndex is -1 when no item is current, and that counts as 0, left.
    Alignment = CBAll->currentIndex() < 0 ? 0 : CBAll->currentIndex();
}

std::string TFrmLap::FormatLap(long long number, const std::string&, int alignment) {
    // The format argument is ignored; number and alignment go to the free function, reached with
    // :: because this static member hides it.
    return ::FormatLap(number, alignment);
}
