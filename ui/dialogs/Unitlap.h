#pragma once
// The lap dialog: start number and alignment of a lap-counter field.
#include <QDialog>

#include <string>

#include "DialogSlot.h"

class QComboBox;
class QPushButton;
class QSpinBox;
class QTimer;

class TFrmLap : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLap(QWidget* parent = nullptr);

    bool Confirmed = false;
    std::string Format;  // always empty
    int Alignment = 0;

    QSpinBox* SECont = nullptr;
    QComboBox* CBAll = nullptr;
    QPushButton *AdvGlowButton11 = nullptr, *AdvGlowButton2 = nullptr, *AdvGlowButton1 = nullptr;
    QTimer* Timer1 = nullptr;

    void FormShow();
    void AdvGlowButton11Click();  // Insert
    void AdvGlowButton2Click();   // Start: confirms like Insert
    void AdvGlowButton1Click();   // Cancel
    void Timer1Timer();

    static std::string FormatLap(long long number, const std::string& format, int alignment);

protected:
    void showEvent(QShowEvent* event) override;
};

extern TDialogSlot<TFrmLap> FrmLap;  // made on first use
