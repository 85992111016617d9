/*
 * Brightness dialog for the three wall levels. FormShow loads Level1 to Level3 into the sliders.
 * Timer1Timer keeps each slider at MinLevel or above and labels it in percent. Ok copies the
 * slider values back into the levels and sets Confirmed.
 */
#include "Unitlux.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "QtPlatform.h"
#include "WidgetState.h"

TDialogSlot<TFrmLux> FrmLux;

TFrmLux::TFrmLux(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmLux");
    setWindowTitle("Brightness");
    setModal(true);
    UseDialogFrame(this);

    auto* group = new QGroupBox("Modify brightness value of each level (5% to 100%)", this);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 3; ++i) {
        TB[i] = new QSlider(Qt::Horizontal, group);
        TB[i]->setObjectName(QString("TB%1").arg(i + 1));
        // The sliders themselves allow 0 to 100; Timer1Timer applies the MinLevel lower limit.
        TB[i]->setRange(0, 100);
        GL[i] = new QLabel(group);
        GL[i]->setObjectName(QString("GL%1").arg(i + 1));
        GL[i]->setMinimumWidth(50);
        grid->addWidget(new QLabel(QString("Level %1").arg(i + 1), group), i, 0);
        grid->addWidget(TB[i], i, 1);
        grid->addWidget(GL[i], i, 2);
    }

    // Pictures the level selector of the main window; nothing to operate.
    auto* selector = new QWidget(this);
    auto* sel = new QGridLayout(selector);
    auto* picture = new QSlider(Qt::Horizontal, selector);
    picture->setRange(1, 3);
    picture->setEnabled(false);
    sel->addWidget(picture, 0, 0, 1, 3);
    for (int i = 0; i < 3; ++i) sel->addWidget(new QLabel(QString::number(i + 1), selector), 1, i, Qt::AlignCenter);

    QHBoxLayout* buttons = OkCancelRow(this, GBOk, "GBOk", GBAnnulla, "GBAnnulla");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(selector);
    layout->addLayout(buttons);

    connect(GBOk, &QPushButton::clicked, this, [this] { GBOkClick(); });
    connect(GBAnnulla, &QPushButton::clicked, this, [this] { GBAnnullaClick(); });

    Timer1 = DialogTimer(this, [this] { Timer1Timer(); });
}

void TFrmLux::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// This dialog has no keys of its own: Esc does not close it.
void TFrmLux::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmLux::FormShow() {
    // Cleared on each showing so that only an Ok pressed during this showing counts.
    Confirmed = false;
    TB[0]->setValue(Level1);
    TB[1]->setValue(Level2);
    TB[2]->setValue(Level3);
}

void TFrmLux::Timer1Timer() {
    // Does nothing while the dialog is hidden.
    if (!isVisible()) return;
    for (int i = 0; i < 3; ++i) {
        // A value under MinLevel is lifted to it; with the default of 5, a slider at 2 jumps to 5
        // and its label reads "5 %".
        if (TB[i]->value() < MinLevel) TB[i]->setValue(MinLevel);
        SetCaption(GL[i], QString::number(TB[i]->value()) + " %");
    }
}

void TFrmLux::GBOkClick() {
    Confirmed = true;
    // Read only at Ok; Cancel leaves Level1 to Level3 unchanged, so the next showing loads the
    // last confirmed values.
    Level1 = TB[0]->value();
    Level2 = TB[1]->value();
    Level3 = TB[2]->value();
    accept();
}

void TFrmLux::GBAnnullaClick() { reject(); }
