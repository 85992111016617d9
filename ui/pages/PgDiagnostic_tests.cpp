// "Diagnostic" page: the test patterns, one at a time or the automatic row and column tests.
#include <QSpinBox>

#include "DeviceAction.h"
#include "PgDiagnostic.h"
#include "PgDiagnosticLogic.h"
#include "Unit1.h"
#include "Unitsrv.h"

namespace {
// Kinds of SendTestPattern.
constexpr int AddressPattern = 0, LinePattern = 1, RowPattern = 3, ColumnPattern = 4;

const char* const CommunicationError = "Communication error";
}  // namespace

void TPgDiagnostic::SendSinglePattern(int kind) {
    TDeviceAction action(F, ControllerAddress, 2, 2000);
    if (!action) return;
    if (!SA->SendTestPattern(kind, 0)) {
        action.Fail();
        ShowMessage(ActionFailureText(CommunicationError));
        F.repaint();
    }
}

void TPgDiagnostic::IndirizziDisplayExecute() { SendSinglePattern(AddressPattern); }

void TPgDiagnostic::TestLineaExecute() { SendSinglePattern(LinePattern); }

void TPgDiagnostic::SendChosenLine(int kind, int value) {
    // The automatic test's own changes of the spinners land here too.
    if (RowTestRunning || ColumnTestRunning) return;
    TDeviceAction action(F, ControllerAddress, 1, 1000);
    if (!action) return;
    if (!SA->SendTestPattern(kind, value - 1)) {
        action.Fail();
        ShowMessage(ActionFailureText(CommunicationError));
        F.repaint();
    }
}

void TPgDiagnostic::CSTestRigheChange() { SendChosenLine(RowPattern, CSTestRighe->value()); }

void TPgDiagnostic::CSTestColonneChange() { SendChosenLine(ColumnPattern, CSTestColonne->value()); }

void TPgDiagnostic::StartAutomaticTest(bool rows) {
    if (testAction_) return;
    // The test keeps the link and Busy until it stops, so no other device action
    // interleaves its frames with the steps; the cursor stays normal meanwhile.
    TActionStyle style;
    style.hourglass = false;
    auto action = std::make_unique<TDeviceAction>(F, ControllerAddress, 1, 800, style);
    if (!*action) return;
    const int kind = rows ? RowPattern : ColumnPattern;
    const int value = (rows ? CSTestRighe : CSTestColonne)->value() - 1;
    if (!SA->SendTestPattern(kind, value)) {
        action->Fail();
        ShowMessage(ActionFailureText(CommunicationError));
        return;  // the action closes the link
    }
    // Off without closing: the test holds the link now, and closes it at its stop.
    F.ContinuousClockReading = false;
    TestStepBusy = false;
    stopRequested_ = false;
    RowTestRunning = rows;
    ColumnTestRunning = !rows;
    TestFirstStep = true;
    TestElapsed = 0;
    testAction_ = std::move(action);
    F.KeepTimersForWork();
}

void TPgDiagnostic::GBTestRigheClick() { StartAutomaticTest(true); }

void TPgDiagnostic::GBTestColClick() { StartAutomaticTest(false); }

void TPgDiagnostic::GBStop1Click() {
    RowTestRunning = false;
    ColumnTestRunning = false;
    // A step waiting for its reply still uses the link: it finishes the stop when it returns.
    if (TestStepBusy) {
        stopRequested_ = true;
        return;
    }
    FinishStop();
}

void TPgDiagnostic::FinishStop() {
    stopRequested_ = false;
    // Closes the link (continuous reading went off at the start) and clears Busy.
    testAction_.reset();
    F.KeepTimersForWork();
}

void TPgDiagnostic::TmGraphicTimer() {
    if (CSVel->value() < 100) CSVel->setValue(100);
    const bool running = RowTestRunning || ColumnTestRunning;
    const bool due = CountTestInterval(TestElapsed, running, CSVel->value());
    if (!running || !due || TestStepBusy || !testAction_) return;
    TestStepBusy = true;
    const bool rows = RowTestRunning;
    QSpinBox* spin = rows ? CSTestRighe : CSTestColonne;
    const int value = NextTestLine(spin->value(), spin->maximum(), TestFirstStep);
    if (spin->value() != value) spin->setValue(value);
    const bool sent =
        testAction_->Step([&] { return SA->SendTestPattern(rows ? RowPattern : ColumnPattern, value - 1); });
    TestStepBusy = false;
    if (stopRequested_) {
        FinishStop();
        return;
    }
    if (!sent && (rows ? RowTestRunning : ColumnTestRunning)) {
        ShowMessage(ActionFailureText(CommunicationError));
        GBStop1Click();
    }
}

// ---------------------------------------------------------------- the window's entry points

void TForm1::IndirizziDisplayExecute() { PgDiagnostic->IndirizziDisplayExecute(); }
void TForm1::TestLineaExecute() { PgDiagnostic->TestLineaExecute(); }
void TForm1::CSTestRigheChange() { PgDiagnostic->CSTestRigheChange(); }
void TForm1::CSTestColonneChange() { PgDiagnostic->CSTestColonneChange(); }
void TForm1::GBTestRigheClick() { PgDiagnostic->GBTestRigheClick(); }
void TForm1::GBTestColClick() { PgDiagnostic->GBTestColClick(); }
void TForm1::GBStop1Click() { PgDiagnostic->GBStop1Click(); }
