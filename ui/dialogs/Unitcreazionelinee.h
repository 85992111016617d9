#pragma once
// Choice of an automatic numbering of the line addresses.
#include <QDialog>

#include "DialogSlot.h"

class QPushButton;
class QRadioButton;

class TFrmCreaLinee : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCreaLinee(QWidget* parent = nullptr);

    bool Confirmed = false;
    int Mode = 1;  // 0 clear, 1 left to right, 2 top to bottom

    QRadioButton *RBDestra = nullptr, *RBBasso = nullptr, *RBPulisci = nullptr;
    QPushButton *GBOk = nullptr, *GBAnnulla = nullptr;

    void FormShow();
    void GBOkClick();
    void GBAnnullaClick();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TDialogSlot<TFrmCreaLinee> FrmCreaLinee;  // made on first use
