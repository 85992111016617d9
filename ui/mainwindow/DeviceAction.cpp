/*
 * Implements the scoped device action. A constructor connects through a given function; on success
 * it sets the form's Busy and marks the action started. Steps and link reopening then run while
 * Busy stays set. The destructor disconnects and clears Busy only for a started action, and it
 * restores the cursor whenever Start changed it.
 */
#include "DeviceAction.h"

#include <QApplication>

#include "Unit1.h"
#include "Unitglmod.h"
#include "Unitsrv.h"

TDeviceAction::TDeviceAction(TForm1& form, int address, int tries, int timeoutBase, TActionStyle style)
    : form_(form), style_(style) {
    // CloseLink and OpenLink use connect_ and close_. The start uses its own function, which also
    // sets the address, tries and time-out.
    connect_ = [] { return SA && SA->Connect(); };
    close_ = [] {
        if (SA) SA->Disconnect();
    };
    Start([address, tries, timeoutBase, reuse = style.reuseOpenLink]() {
        if (!SA) return false;
        // With reuseOpenLink set and the line already open, no new Connect is made.
        if (!(reuse && SA->LineOpen()) && !SA->Connect()) return false;
        SA->TargetAddress = address;
        SA->Tries = tries;
        SA->ReplyTimeout = LinkTimeout(timeoutBase);
        return true;
    });
    // While the form reads the clock continuously, the link is left open for it.
    disconnect_ = [&form] {
        if (SA && !form.ContinuousClockReading) SA->Disconnect();
    };
}

TDeviceAction::TDeviceAction(TForm1& form, std::function<bool()> connect, std::function<void()> disconnect)
    : form_(form), connect_(connect), close_(disconnect) {
    Start(connect);
    disconnect_ = [&form, disconnect = std::move(disconnect)] {
        if (disconnect && !form.ContinuousClockReading) disconnect();
    };
}

void TDeviceAction::Start(const std::function<bool()>& connect) {
    // An action refused here stays unstarted, and its destructor leaves the running action's Busy
    // alone.
    if (form_.Busy || form_.deviceConnecting_) return;  // one device operation at a time
    // An earlier action's damaged replies are not this one's.
    if (SA) SA->DamageSeen = false;
    if (GLMOD) GLMOD->DamageSeen = false;
    if (style_.hourglass) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursor_ = true;
    }
    // The flag covers the connect call itself, during which events may be pumped.
    form_.deviceConnecting_ = true;
    bool connected = false;
    try {
        connected = connect();
    } catch (...) {
        // The destructor of a half-built action does not run: undo here.
        form_.deviceConnecting_ = false;
        if (cursor_) QApplication::restoreOverrideCursor();
        cursor_ = false;
        throw;
    }
    form_.deviceConnecting_ = false;
    // After a failed connect the action stays unstarted; the destructor still restores the cursor.
    if (!connected) {
        if (style_.reportConnection) form_.ShowConnectionError(false);
        return;
    }
    form_.Busy = true;
    started_ = true;
}

bool TDeviceAction::Step(const std::function<bool()>& work) {
    if (!started_) {
        failed_ = true;
        return false;
    }
    const bool ok = work && work();
    // The work may have cleared Busy, so it is set again to keep the link held by this action.
    form_.Busy = true;  // whatever the step did, the action still holds the link
    if (!ok) failed_ = true;
    return ok;
}

void TDeviceAction::CloseLink() {
    // Calls close_, not disconnect_, so the link closes even during continuous clock reading.
    if (started_ && close_) close_();
}

bool TDeviceAction::OpenLink() {
    if (!started_ || !connect_) return false;
    const bool ok = connect_();
    form_.Busy = true;
    return ok;
}

TDeviceAction::~TDeviceAction() {
    if (started_) {
        if (disconnect_) disconnect_();
        form_.Busy = false;
    }
    // The cursor is restored for a started or a failed action alike, since Start set it before
    // connecting.
    if (cursor_) QApplication::restoreOverrideCursor();
}

std::string ActionFailureText(const std::string& text) {
    // Both damage flags count; Start cleared them when this action began.
    return WithDamageNote(text, (SA && SA->DamageSeen) || (GLMOD && GLMOD->DamageSeen));
}
