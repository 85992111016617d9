#pragma once
// The radar field dialog: decimal, unit, alignment and text of a radar-speed
// field, with a live LED preview.
#include <QDialog>

#include "DialogSlot.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TLedMatrix;

class TFrmRadar : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRadar(QWidget* parent = nullptr);

    bool Confirmed = false;

    QCheckBox* CHDecimale = nullptr;
    QComboBox *CBAll = nullptr, *CBVel = nullptr;
    QLineEdit* EdtTesto = nullptr;
    TLedMatrix* MLinea = nullptr;
    QPushButton *GBOk = nullptr, *GBAnnulla = nullptr;
    QTimer* Timer1 = nullptr;

    void FormShow();
    void GBOkClick();
    void GBAnnullaClick();
    void Timer1Timer();
    // Decimal unticked, alignment 0, text empty, unit 0.
    void ResetRadarDialog();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TDialogSlot<TFrmRadar> FrmRadar;  // made on first use
