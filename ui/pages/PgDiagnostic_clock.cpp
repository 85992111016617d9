// "Diagnostic" page: the controller's clock, its temperature and its status.
#include <QDateTime>
#include <QLabel>
#include <QLocale>

#include "DeviceAction.h"
#include "LedMatrix.h"
#include "PgCp540.h"
#include "PgDiagnostic.h"
#include "PgDiagnosticLogic.h"
#include "QtPlatform.h"
#include "Unit1.h"
#include "Unitsrv.h"
#include "WidgetState.h"

namespace {
const char* const CommunicationError = "Communication error";


// The date and time as the system writes them.
std::string SystemDateTimeText(const TDateParts& t) {
    const QDateTime dt(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
    return S(QLocale::system().toString(dt, QLocale::ShortFormat));
}
}  // namespace

void TPgDiagnostic::AggiornaOraExecute() {
    TDeviceAction action(F, ControllerAddress, 1, 3000);
    if (!action) return;
    if (!SA->SetClock()) {
        // The action closes the link at its end (unless the clock is read continuously).
        action.Fail();
        ShowMessage(ActionFailureText(CommunicationError));
        F.repaint();
    }
}

void TPgDiagnostic::LeggiOraExecute() {
    TDeviceAction action(F, ControllerAddress, 1, 2000);
    if (!action) return;
    const std::optional<TDateParts> t = SA->ReadClock();
    if (t) {
        ShowMessage(SystemDateTimeText(*t));
    } else {
        action.Fail();
        ShowMessage(ActionFailureText(CommunicationError));
    }
    F.repaint();
}

void TPgDiagnostic::DBLetturaOraClick() {
    TDeviceAction action(F, ControllerAddress, 1, 2000);
    if (!action) return;
    if (!SA->ReadClock()) {
        action.Fail();
        ShowMessage(ActionFailureText(CommunicationError));
        return;  // the action closes the link
    }
    // On before the action ends: it leaves the link open for the clock tick.
    F.ContinuousClockReading = true;
    F.KeepTimersForWork();
}

void TPgDiagnostic::DBStopReadingClick() {
    // While another action (or the clock tick's own read) runs, the link is that action's:
    // it closes the link itself at its end now that the flag is off.
    if (!F.DeviceActionRunning() && SA) SA->Disconnect();
    F.ContinuousClockReading = false;
    F.KeepTimersForWork();
}

void TPgDiagnostic::ReadAndShowClock(char timeSeparator, char dateSeparator) {
    if (!SA) return;
    SA->TargetAddress = ControllerAddress;
    SA->ReplyTimeout = LinkTimeout(300);
    SA->Tries = 1;
    const std::optional<TDateParts> t = SA->ReadClock();
    const std::string time = ClockTimeText(t, timeSeparator), date = ClockDateText(t, dateSeparator);
    if (MOra->Line(0) != time) MOra->SetLine(0, time);
    if (MData->Line(0) != date) MData->SetLine(0, date);
}

void TPgDiagnostic::TmOraTimer() {
    if (!F.ContinuousClockReading || F.DeviceActionRunning()) return;
    // The clock and the status are read under one Busy, on the link reading left open
    // (opened again when another action closed it), with no message on any tick.
    TDeviceAction action(F, ControllerAddress, 1, 300, {false, false, true});
    if (!action) {
        // No link (it will be tried again next second): the dashes.
        MOra->SetLine(0, ClockTimeText(std::nullopt, ':'));
        MData->SetLine(0, ClockDateText(std::nullopt, '/'));
        SetCaption(GLTemp, Q(TemperatureText(std::nullopt)));
        return;
    }
    // "Stop reading" stays usable under this Busy (the main tick asks for it), so the
    // reading may end while its clock read waits: the status is then not read.
    struct TReading {
        bool& on;
        explicit TReading(bool& flag) : on(flag) { on = true; }
        ~TReading() { on = false; }
    } reading(TickReading);
    ReadAndShowClock(':', '/');
    if (!F.ContinuousClockReading) return;
    ControllerStatus status;
    std::optional<int> temperature;
    if (SA->ReadStatus(status)) temperature = status.Temperature;
    SetCaption(GLTemp, Q(TemperatureText(temperature)));
}

// ---------------------------------------------------------------- the window's entry points

void TForm1::AggiornaOraExecute() { PgDiagnostic->AggiornaOraExecute(); }
void TForm1::LeggiOraExecute() { PgDiagnostic->LeggiOraExecute(); }
void TForm1::DBLetturaOraClick() { PgDiagnostic->DBLetturaOraClick(); }
void TForm1::DBStopReadingClick() { PgDiagnostic->DBStopReadingClick(); }
void TForm1::ReadAndShowClock(char timeSeparator, char dateSeparator) {
    PgDiagnostic->ReadAndShowClock(timeSeparator, dateSeparator);
}
void TForm1::TmOraTimer() {
    PgCp540->ClockTick();
    PgDiagnostic->TmOraTimer();
}
