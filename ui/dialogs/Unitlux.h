/*
 * Brightness dialog declaration: Level1 to Level3 start at DefaultBrightness and keep the
 * confirmed percentages between showings; MinLevel is the lowest value the dialog keeps on a
 * slider.
 */
#pragma once
// The three brightness levels of the wall, in percent.
#include <QDialog>

#include <array>

#include "Configuration.h"
#include "DialogSlot.h"

class QLabel;
class QPushButton;
class QSlider;
class QTimer;

class TFrmLux : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLux(QWidget* parent = nullptr);

    // Lower bound for each level, in percent.
    int MinLevel = 5;
    int Level1 = DefaultBrightness[0], Level2 = DefaultBrightness[1], Level3 = DefaultBrightness[2];
    bool Confirmed = false;

    std::array<QSlider*, 3> TB{};  // TB1..TB3
    std::array<QLabel*, 3> GL{};   // GL1..GL3
    QPushButton *GBOk = nullptr, *GBAnnulla = nullptr;
    QTimer* Timer1 = nullptr;

    void FormShow();
    void Timer1Timer();
    void GBOkClick();
    void GBAnnullaClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

extern TDialogSlot<TFrmLux> FrmLux;  // made on first use
