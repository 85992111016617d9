/*
 * Keeps the process-wide clock and prompter as pointers to a built-in default: a real steady clock
 * and a silent prompter. Each install call swaps one, and nullptr puts the default back. Sleep,
 * NowMs and ProcessMessages all forward to the installed clock, and ProcessMessages also counts
 * its calls so tests can check pumping. LocalNow reads the system clock unless a fixed date has
 * been installed.
 */
#include "Platform.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {

// Without a UI nothing can be asked: messages are dropped and questions answered No.
class SilentPrompter final : public TPrompter {
public:
    // Ok-only boxes answer Ok; YesNo and YesNoCancel answer No, so nothing that needs consent goes
    // ahead.
    TAnswer Message(const std::string&, const std::string&, TButtons buttons) override {
        return buttons == TButtons::Ok ? TAnswer::Ok : TAnswer::No;
    }
    // Behaves as a cancelled box and leaves value as proposed.
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
};

TRealClock g_realClock;
TClock* g_clock = &g_realClock;
int64_t g_pumps = 0;
bool g_fixedNow = false;
TDateParts g_now;
SilentPrompter g_silent;
TPrompter* g_prompter = &g_silent;

}  // namespace

int64_t TRealClock::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TRealClock::SleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TClock& Clock() { return *g_clock; }

TClock* InstallClock(TClock* clock) {
    TClock* old = g_clock;
    g_clock = clock ? clock : &g_realClock;
    // The built-in clock is reported as nullptr, so a caller can later pass the returned value
    // straight back to restore whatever was in force before.
    return old == &g_realClock ? nullptr : old;
}

void Sleep(int ms) { g_clock->SleepMs(ms); }

void ProcessMessages() {
    // Counted before forwarding, so calls are counted even when the clock's pump does nothing, as
    // the real one does.
    ++g_pumps;
    g_clock->ProcessMessages();
}

int64_t NowMs() { return g_clock->NowMs(); }
int64_t PumpCount() { return g_pumps; }

bool LocalDateParts(int64_t unixSeconds, TDateParts& out) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return false;
    // Reset first so msec, which the tm fields cannot supply, is 0.
    out = TDateParts{};
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    return true;
}

TDateParts LocalNow() {
    if (g_fixedNow) return g_now;
    using namespace std::chrono;
    const auto now = system_clock::now();
    TDateParts p;
    // The conversion result is not checked; if it fails, the date fields stay 0 and only msec is
    // filled.
    LocalDateParts(static_cast<int64_t>(system_clock::to_time_t(now)), p);
    // Milliseconds within the second, e.g. 1700000000123 ms since the epoch gives 123.
    p.msec = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return p;
}

void SetLocalNowOverride(const TDateParts* fixed) {
    g_fixedNow = fixed != nullptr;
    if (fixed) g_now = *fixed;
}

TPrompter& Prompter() { return *g_prompter; }

TPrompter* SetPrompter(TPrompter* prompter) {
    TPrompter* old = g_prompter;
    g_prompter = prompter ? prompter : &g_silent;
    // Same convention as InstallClock: the silent default is returned as nullptr.
    return old == &g_silent ? nullptr : old;
}

void ShowMessage(const std::string& text) { g_prompter->Message(text, "Panelwright", TButtons::Ok); }

TAnswer MessageBox(const std::string& text, const std::string& caption, TButtons buttons) {
    return g_prompter->Message(text, caption, buttons);
}
