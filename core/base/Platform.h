#pragma once
// Process-wide hooks that stand in for the windowing platform: time, sleeping,
// pumping the message loop, message boxes and progress bars. The UI installs
// Qt-backed versions; tests install virtual ones so waits of seconds cost nothing.
#include <cstdint>
#include <string>

// Time source and sleeper. Sleep and ProcessMessages below always go through it.
class TClock {
public:
    virtual ~TClock() = default;
    virtual int64_t NowMs() = 0;          // monotonic milliseconds
    virtual void SleepMs(int ms) = 0;
    virtual void ProcessMessages() = 0;   // the application's message pump
};

// Steady milliseconds and real sleeps; pumps nothing (core has no message loop).
class TRealClock : public TClock {
public:
    int64_t NowMs() override;
    void SleepMs(int ms) override;
    void ProcessMessages() override {}
};

// The clock in force; a real one (steady_clock, nanosleep, no pump) unless replaced.
TClock& Clock();
// Installs a clock (nullptr restores the real one). Returns the previous one.
TClock* InstallClock(TClock* clock);

void Sleep(int ms);
void ProcessMessages();
int64_t NowMs();

// Counts pumps; tests read it to check the pumping rules.
int64_t PumpCount();

// Wall-clock date and time as the PC sees it (local time), overridable for tests.
struct TDateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
};
TDateParts LocalNow();
// Local date and time of a moment in seconds since 1970 (msec 0); false when it cannot be converted.
bool LocalDateParts(int64_t unixSeconds, TDateParts& out);
// Installs a fixed "now" for tests; nullptr returns to the real clock.
void SetLocalNowOverride(const TDateParts* fixed);

// Message boxes and input boxes (the UI shows Qt dialogs, tests script the answers).
enum class TAnswer { Ok, Cancel, Yes, No };
enum class TButtons { Ok, YesNo, YesNoCancel };

class TPrompter {
public:
    virtual ~TPrompter() = default;
    // Texts and captions are Windows-1252 byte strings.
    virtual TAnswer Message(const std::string& text, const std::string& caption, TButtons buttons) = 0;
    // Returns false when the operator cancelled; value holds the proposal on entry.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
    // File dialogs. filter as "Name (*.ext)|*.ext|..."; path holds the proposal on entry
    // and the chosen file on return. False when cancelled (the default: nothing to ask).
    virtual bool OpenFileName(const std::string& /*caption*/, const std::string& /*filter*/,
                              const std::string& /*folder*/, std::string& /*path*/) { return false; }
    virtual bool SaveFileName(const std::string& /*caption*/, const std::string& /*filter*/,
                              const std::string& /*defaultExt*/, const std::string& /*folder*/,
                              std::string& /*path*/) { return false; }
};

TPrompter& Prompter();
TPrompter* SetPrompter(TPrompter* prompter);

// Shortcuts used by core where the system shows a message box.
void ShowMessage(const std::string& text);
TAnswer MessageBox(const std::string& text, const std::string& caption, TButtons buttons);

// Progress bar handed to the links by the main window.
class TProgress {
public:
    virtual ~TProgress() = default;
    virtual void SetMax(int max) = 0;
    virtual int Max() const = 0;
    virtual void SetPosition(int position) = 0;
    virtual int Position() const = 0;
    virtual void SetVisible(bool visible) = 0;
    void StepIt() { SetPosition(Position() + 1); }
};
