#pragma once
// "Diagnostic" page: the controller's clock and the LED test patterns.
#include "Page.h"

class QPushButton;
class QSpinBox;

class TPgDiagnostic : public TPage {
public:
    TPgDiagnostic(TForm1& form, QWidget* tab);

    // ---- Controls ----
    QPushButton *DBLetturaOra = nullptr, *DBStopReading = nullptr, *GBTestCol = nullptr, *GBTestRighe = nullptr,
                *GBStop1 = nullptr, *GBStop2 = nullptr;
    QSpinBox *CSTestRighe = nullptr, *CSTestColonne = nullptr, *CSVel = nullptr;

    // ---- State ----
    bool RowTestRunning = false, ColumnTestRunning = false;

    // ---- Steps of the main tick ----
    void TickClockButtons();
    void TickTestButtons();

    // ---- Handlers ----
    // Stops an automatic row or column test (both Stop buttons).
    void GBStop1Click();
};
