#pragma once
// The pattern of every device action: hourglass, connect (message on failure),
// Busy on, address / tries / time-out, ... and on leaving the scope: disconnect
// unless the clock is read continuously, Busy off, normal cursor. Refuses to
// start while another device action runs or connects (waits pump events, so a
// second click could otherwise start one inside the first).
//
// An action that goes on with another action's work (the bank list after an
// upload, a read-back after a write) runs it as a Step: inside the Busy it holds,
// on the link it opened. A step never clears that Busy, and a step that cannot
// run or fails makes the whole action a failure.
#include <functional>
#include <string>

class TForm1;

// How an action shows itself. A timer step that keeps working on the link between
// ticks (the continuous clock reading) neither shows the hourglass nor reports a link
// that does not open (it tries again on the next tick), and opens the link only when
// it is closed; a long action that waits for the operator between its steps (an
// automatic test) keeps the normal cursor.
struct TActionStyle {
    bool hourglass = true;
    bool reportConnection = true;
    bool reuseOpenLink = false;
};

class TDeviceAction {
public:
    // Device link SA; timeoutBase goes through LinkTimeout.
    TDeviceAction(TForm1& form, int address, int tries, int timeoutBase, TActionStyle style = {});
    // Another link: connect returns whether it is usable, disconnect closes it.
    TDeviceAction(TForm1& form, std::function<bool()> connect, std::function<void()> disconnect);
    ~TDeviceAction();
    TDeviceAction(const TDeviceAction&) = delete;
    TDeviceAction& operator=(const TDeviceAction&) = delete;

    explicit operator bool() const { return started_; }
    bool Started() const { return started_; }

    // Runs work as a step of this action; false when the action did not start or the work failed.
    bool Step(const std::function<bool()>& work);
    // Marks the action failed (a command or a step did not succeed).
    void Fail() { failed_ = true; }
    // Started and nothing failed.
    bool Succeeded() const { return started_ && !failed_; }
    // Closes the link and opens it again inside the action's Busy (the system upgrade
    // does so around each board's transfer); OpenLink is false when it did not open.
    void CloseLink();
    bool OpenLink();

private:
    void Start(const std::function<bool()>& connect);

    TForm1& form_;
    TActionStyle style_;
    std::function<bool()> connect_;
    std::function<void()> close_;
    std::function<void()> disconnect_;
    bool started_ = false;
    bool failed_ = false;
    bool cursor_ = false;
};

// The message of a failed device action: the failure's own text and, when a reply
// of the action came damaged (on the device or the bank link), a line saying so.
std::string ActionFailureText(const std::string& text);
