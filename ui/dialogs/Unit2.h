#pragma once
// The about box.
#include <QDialog>

#include <string>

#include "DialogSlot.h"

class QLabel;
class QPushButton;
class TClickLabel;

class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget* parent = nullptr);

    // The maker's web page (from the settings); the link does nothing while it is empty.
    std::string WebAddress;

    QLabel* Versione = nullptr;
    TClickLabel* StaticText1 = nullptr;
    QPushButton* DBStopLettura = nullptr;

    void FormShow();
    void StaticText1Click();
    void DBStopLetturaClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Only web addresses are opened: http or https with a host.
bool IsWebAddress(const std::string& address);

extern TDialogSlot<TFrmAbout> FrmAbout;  // made on first use
