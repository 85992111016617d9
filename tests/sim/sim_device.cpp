// The controller's built-in commands, answered from the wire tables.
#include <algorithm>
#include <cstdio>

#include "sim.h"

namespace {

// Days since 2000-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
    // Counts years from March so that a leap day falls at the end of the year, in 400-year eras of
    // 146097 days. The constant 730425 puts 2000-01-01 at day 0. For 2000-03-01: era 5, doy 0, 5 *
    // 146097 - 730425 = 60, which is 31 + 29 days.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<int64_t>(era) * 146097 + doe - 730425;
}

// The inverse of DaysFromCivil: the offset is added back first, so day 0 maps to 2000-01-01.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 730425;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = static_cast<int>(z - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400) + (m <= 2);
}

// Only two ASCII digits pass; the caller must make sure at + 1 is in range.
bool Two(const std::string& s, size_t at, int& v) {
    if (s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
    v = (s[at] - '0') * 10 + (s[at + 1] - '0');
    return true;
}

// digits (ss mm hh DD MM YY) moved on by seconds; nullopt when they are no date.
std::optional<std::string> ClockAfter(const std::string& digits, int64_t seconds) {
    int ss, mi, hh, dd, mo, yy;
    // The size check comes first, so Two never reads past the string.
    if (digits.size() != 12 || !Two(digits, 0, ss) || !Two(digits, 2, mi) || !Two(digits, 4, hh) ||
        !Two(digits, 6, dd) || !Two(digits, 8, mo) || !Two(digits, 10, yy))
        return std::nullopt;
    // The top of the day is not checked here; the round trip below catches it.
    if (ss > 59 || mi > 59 || hh > 23 || mo < 1 || mo > 12 || dd < 1) return std::nullopt;
    int y2, m2, d2;
    CivilFromDays(DaysFromCivil(2000 + yy, mo, dd), y2, m2, d2);
    if (d2 != dd || m2 != mo) return std::nullopt;  // day 31 of a 30-day month, 29 Feb of no leap year
    // Seconds since 2000-01-01. t is never negative, because the caller passes seconds of at least
    // 0. "595923311299" plus 1 s gives "000000010100": the year 2100 prints as 00.
    const int64_t t = DaysFromCivil(2000 + yy, mo, dd) * 86400 + hh * 3600 + mi * 60 + ss + seconds;
    const int64_t days = t / 86400, rest = t % 86400;
    CivilFromDays(days, y2, m2, d2);
    char out[80];
    std::snprintf(out, sizeof out, "%02d%02d%02d%02d%02d%02d", static_cast<int>(rest % 60),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest / 3600), d2, m2, y2 % 100);
    return std::string(out);
}

}  // namespace

// Before the first set, the default digits stand still. After it, the time since the set counts in
// link time or real time, whichever is on now, clamped at 0 and cut to whole seconds. Digits that
// are no date come back unchanged.
std::string TControllerSim::RunningClock() {
    if (!clockSet_) return clock_;
    const int64_t ms = LinkTimeOn() ? linkNow_ - clockSetAtLink_ : Now() - clockSetAt_;
    return ClockAfter(clock_, std::max<int64_t>(0, ms) / 1000).value_or(clock_);
}

// Run and Stop come as text lines: "\xA7PRG" and the bank, or 99 (no reply).
void TControllerSim::NoteTextLine(const SimFrame& f) {
    // Reads at most two digits: "PRG123" counts as 12, and "PRG0" or "PRG17" leave program_ as it
    // was.
    const size_t at = f.body.find("\xA7PRG");
    if (at == std::string::npos) return;
    int n = 0, digits = 0;
    for (size_t i = at + 4; i < f.body.size() && f.body[i] >= '0' && f.body[i] <= '9' && digits < 2; ++i, ++digits)
        n = n * 10 + (f.body[i] - '0');
    if (digits == 0) return;
    if (n == 99)
        program_ = 0;
    else if (n >= 1 && n <= 16)
        program_ = n;
}

std::optional<std::string> TControllerSim::BuiltIn(const SimFrame& f) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    // Text lines only update the program state; they fall through to nullopt and get no reply.
    if (f.kind == SimFrameKind::TextLine) NoteTextLine(f);
    if (f.kind != SimFrameKind::Command || !f.checkOk) return std::nullopt;
    const std::string& b = f.body;
    const uint8_t a = f.address;
    auto starts = [&](const char* p) { return b.compare(0, std::char_traits<char>::length(p), p) == 0; };
    // The digits are stored without any check; invalid ones are then reported back unchanged by
    // RunningClock.
    if (starts("OW") && b.size() == 14) {
        SetClockDigits(b.substr(2));
        return Ack();
    }
    if (b == "OR") return DataReply(a, RunningClock());
    if (b == "?P") return DataReply(a, std::string(1, static_cast<char>(play_)));
    if (b == "?") return DataReply(a, status_);
    // T1..T5 with any third byte is acknowledged and changes no state.
    if (b.size() == 3 && b[0] == 'T' && b[1] >= '1' && b[1] <= '5') return Ack();
    if (b == "PR") return DataReply(a, std::string(1, static_cast<char>(setup_)));
    if (starts("PW") && b.size() == 10 && b.substr(3) == std::string(7, ' ')) {
        setup_ = static_cast<uint8_t>(b[2]);
        return Ack();
    }
    if (b == "R") return DataReply(a, config_);
    // 'S' followed by exactly 272 bytes replaces the whole config block.
    if (b.size() == 273 && b[0] == 'S') {
        config_ = b.substr(1);
        return Ack();
    }
    if (b == "I") {
        auto it = versions_.find(a);
        // An address with no version returns nullopt, so the unit stays silent unless an added
        // handler answers.
        if (it == versions_.end()) return std::nullopt;
        return DataReply(a, it->second);
    }
    if (b.size() == 4 && b[0] == 'X' && b[2] == '\x02' && b[3] == 'I') {
        auto it = subVersions_.find({a, static_cast<uint8_t>(b[1])});
        if (it == subVersions_.end()) return std::nullopt;
        return DataReply(a, it->second);
    }
    return std::nullopt;
}

std::string TControllerSim::ConfigBlock() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return config_;
}
void TControllerSim::SetConfigBlock(const std::string& block) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    config_ = block;
}
std::string TControllerSim::ClockDigits() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return RunningClock();
}
// Both real and link times are kept, so RunningClock can count from whichever clock is on when it
// is read.
void TControllerSim::SetClockDigits(const std::string& digits) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    clock_ = digits;
    clockSet_ = true;
    clockSetAt_ = Now();
    clockSetAtLink_ = linkNow_;
}
void TControllerSim::SetStatus(uint8_t b0, uint8_t b1, uint8_t b2) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    status_ = {static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2)};
}
uint8_t TControllerSim::SetupByte() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return setup_;
}
void TControllerSim::SetSetupByte(uint8_t b) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    setup_ = b;
}
void TControllerSim::SetPlayState(uint8_t b) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    play_ = b;
}
int TControllerSim::ProgramRunning() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return program_;
}
void TControllerSim::SetVersion(uint8_t addressByte, const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    versions_[addressByte] = text;
}
void TControllerSim::SetSubVersion(uint8_t addressByte, uint8_t subBoardByte, const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    subVersions_[{addressByte, subBoardByte}] = text;
}
