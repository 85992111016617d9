#pragma once
// "Diagnostic" page: the controller's clock and status (PgDiagnostic_clock.cpp) and
// the LED test patterns (PgDiagnostic_tests.cpp).
#include <functional>
#include <memory>

#include "Page.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class TDeviceAction;
class TLedMatrix;

class TPgDiagnostic : public TPage {
public:
    TPgDiagnostic(TForm1& form, QWidget* tab);
    ~TPgDiagnostic() override;

    // ---- Controls ----
    QToolButton *AdvGlowButton4 = nullptr, *AdvGlowButton5 = nullptr, *AdvGlowButton8 = nullptr;
    QPushButton *DBLetturaOra = nullptr, *DBStopReading = nullptr, *GBTestCol = nullptr, *GBTestRighe = nullptr,
                *GBStop1 = nullptr, *GBStop2 = nullptr;
    QSpinBox *CSTestRighe = nullptr, *CSTestColonne = nullptr, *CSVel = nullptr;
    TLedMatrix *MOra = nullptr, *MData = nullptr;  // time and date, 8 columns by 1 row
    QLabel* GLTemp = nullptr;

    // ---- State ----
    bool RowTestRunning = false, ColumnTestRunning = false;
    bool TestFirstStep = false;  // the next step repeats the current row or column
    bool TestStepBusy = false;   // a step waits for its reply
    int TestElapsed = 0;         // milliseconds since the last step
    bool TickReading = false;    // the clock tick's own read holds Busy

    // ---- Steps of the main tick ----
    void TickClockButtons();
    void TickTestButtons();

    // ---- Clock and status (PgDiagnostic_clock.cpp) ----
    void AggiornaOraExecute();
    void LeggiOraExecute();
    void DBLetturaOraClick();
    void DBStopReadingClick();
    // One clock read into MOra and MData on the link as it stands (opens and closes nothing).
    void ReadAndShowClock(char timeSeparator, char dateSeparator);
    void TmOraTimer();

    // ---- Test patterns (PgDiagnostic_tests.cpp) ----
    void IndirizziDisplayExecute();
    void TestLineaExecute();
    void CSTestRigheChange();
    void CSTestColonneChange();
    void GBTestRigheClick();
    void GBTestColClick();
    // Stops an automatic row or column test (both Stop buttons).
    void GBStop1Click();
    void TmGraphicTimer();

private:
    void SendSinglePattern(int kind);
    void SendChosenLine(int kind, int value);
    void StartAutomaticTest(bool rows);
    void FinishStop();

    // The automatic test holds the link and Busy from its first pattern to its stop.
    std::unique_ptr<TDeviceAction> testAction_;
    bool stopRequested_ = false;  // Stop pressed while a step waited for its reply
};
