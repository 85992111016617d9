#pragma once
// Connection setup: serial port number, or LAN with IP address and TCP port.
#include <QComboBox>
#include <QDialog>

#include "DialogSlot.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

// The port combo refreshes its items when its list opens.
class TPortCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
};

class TFrmImposta : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImposta(QWidget* parent = nullptr);

    bool Confirmed = false;

    QRadioButton *RBCom = nullptr, *RBLan = nullptr;
    TPortCombo* CBCon = nullptr;
    QComboBox* CBComProtocolli = nullptr;  // filled like CBCon, never shown
    QLabel* LDevice = nullptr;             // the device of the chosen COM number
    QLineEdit *EdtIp = nullptr, *EdtPorta = nullptr;
    QPushButton *GBOk = nullptr, *GBEsc = nullptr;
    QTimer* Timer1 = nullptr;

    void FormShow();
    void CBConDropDown();
    void ShowDevice();
    void Timer1Timer();
    void GBOkClick();
    void AdvGlowButton1Click();  // Cancel

protected:
    void showEvent(QShowEvent* event) override;
};

extern TDialogSlot<TFrmImposta> FrmImposta;  // made on first use
