/*
 * Answers the clock reading "OR" with the simulator's clock digits, then moves that clock on by a
 * set number of seconds, so each reading returns the time before its own step.
 */
#include "sim_service.h"

#include <ctime>

namespace {

// ss mm hh DD MM YY moved on by seconds; the text as it was when it is not a time.
std::string Advanced(const std::string& digits, int seconds) {
    // Digits pair up as seconds, minutes, hours, day, month and a two-digit year read as 20YY;
    // timegm normalizes, so "555923311224" plus 10 seconds gives "050000010125".
    if (digits.size() != 12) return digits;
    auto field = [&](int i) { return std::stoi(digits.substr(static_cast<size_t>(2 * i), 2)); };
    std::tm t{};
    t.tm_sec = field(0);
    t.tm_min = field(1);
    t.tm_hour = field(2);
    t.tm_mday = field(3);
    t.tm_mon = field(4) - 1;
    t.tm_year = field(5) + 100;
    time_t at = timegm(&t);
    if (at == static_cast<time_t>(-1)) return digits;
    at += seconds;
    std::tm n{};
    gmtime_r(&at, &n);
    char out[64];
    std::snprintf(out, sizeof out, "%02d%02d%02d%02d%02d%02d", n.tm_sec, n.tm_min, n.tm_hour, n.tm_mday,
                  n.tm_mon + 1, n.tm_year % 100);
    return out;
}

}  // namespace

TRunningClockSim::TRunningClockSim(TControllerSim& sim, int secondsPerReading) : sim_(sim), step_(secondsPerReading) {
    sim_.AddHandler([this](const SimFrame& f) { return OnFrame(f); });
}

void TRunningClockSim::SetSecondsPerReading(int seconds) {
    std::lock_guard<std::mutex> lock(mu_);
    step_ = seconds;
}

int TRunningClockSim::Readings() {
    std::lock_guard<std::mutex> lock(mu_);
    return readings_;
}

std::optional<std::string> TRunningClockSim::OnFrame(const SimFrame& f) {
    if (f.kind != SimFrameKind::Command || !f.checkOk || f.body != "OR") return std::nullopt;
    // Held while the clock is read and set, so two readings through this handler never both see
    // the same time.
    std::lock_guard<std::mutex> lock(mu_);
    ++readings_;
    const std::string now = sim_.ClockDigits();
    sim_.SetClockDigits(Advanced(now, step_));
    return TControllerSim::DataReply(f.address, now);
}
