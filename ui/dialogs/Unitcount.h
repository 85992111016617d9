#pragma once
// The counter dialog: start and stop time, tenths, alignment and format of a
// count-up or count-down field.
#include <QDialog>

#include <string>

#include "DialogSlot.h"
#include "LineFields.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimeEdit;
class QTimer;

class TFrmCount : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCount(QWidget* parent = nullptr);

    bool Confirmed = false;
    bool StartNow = false;
    int Mode = FieldType::CountUp;  // 20, 21 or 22
    std::string Format = "hh:mm:ss";
    int Alignment = 0;

    QTimeEdit *SEHour = nullptr, *SEStop = nullptr;
    QCheckBox *CHStop = nullptr, *CHShow = nullptr;
    QLabel* GLOra = nullptr;
    QComboBox *CBAll = nullptr, *CBFormato = nullptr;
    QPushButton *AdvGlowButton11 = nullptr, *AdvGlowButton2 = nullptr, *AdvGlowButton1 = nullptr;
    QTimer* Timer1 = nullptr;

    // The times of the spin edits as times of day.
    TDateTime StartTime() const;
    TDateTime StopTime() const;
    void SetStartTime(TDateTime t);
    void SetStopTime(TDateTime t);

    void FormShow();
    void AdvGlowButton11Click();  // Insert
    void AdvGlowButton2Click();   // Start
    void AdvGlowButton1Click();   // Cancel
    void Timer1Timer();

    // The counter and lap texts of every cell.
    static std::string FormatCounterTime(TDateTime value, const std::string& format, int alignment);
    static std::string FormatCounterTenths(TDateTime value, const std::string& format, int alignment);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool Accept(bool start);
};

extern TDialogSlot<TFrmCount> FrmCount;  // made on first use
