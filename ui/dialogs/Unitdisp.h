#pragma once
// Height mode and line bus addresses of one display.
#include <QDialog>

#include <array>

#include "DialogSlot.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class TClickLabel;
class TLedMatrix;

class TFrmDisplay : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDisplay(QWidget* parent = nullptr);

    int Mode = 1;                     // 1 four lines, 2 one double-height line
    int Value1 = -1, Value2 = -1, Value3 = -1, Value4 = -1;
    bool Confirmed = false;

    QFrame *P1 = nullptr, *P2 = nullptr;
    std::array<QComboBox*, 5> CB{};  // CB1..CB5
    std::array<TLedMatrix*, 5> V{};  // V0..V4: one row of 8 LED characters, the address as two digits
    TClickLabel *GradientLabel1 = nullptr, *STId = nullptr;
    QPushButton *GBOk = nullptr, *GBEsc = nullptr;
    QTimer* Timer1 = nullptr;

    void FormShow();
    void P1Click();
    void Timer1Timer();
    void GBOkClick();
    void GBEscClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int ComboValue(int i) const;  // item index + 1 of the text typed or chosen, 0 for none
    int tickCount_ = 0;
};

extern TDialogSlot<TFrmDisplay> FrmDisplay;  // made on first use
