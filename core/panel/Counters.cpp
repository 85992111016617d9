/*
 * Counter arithmetic runs in whole tenths of a second: a time of day is turned into tenths,
 * stepped, wrapped into one day and turned back, so rounding never builds up over many steps.
 * StepCounter changes a CounterState in place. FormatCounterTime and FormatCounterTenths turn its
 * value into an 8-character text. DueSteps tells the caller how many steps are due since the last
 * call and keeps the leftover milliseconds in lastMs.
 */
#include "Counters.h"

#include <cmath>

#include "Utils.h"

namespace {

// The C++ remainder keeps the dividend's sign, so a negative value is lifted by one day: -5 gives
// 863995.
int64_t Wrap(int64_t tenths) {
    tenths %= TenthsPerDay;
    return tenths < 0 ? tenths + TenthsPerDay : tenths;
}

std::string TwoDigits(int64_t v) { return IntToZeroPadded(v, 2); }

}  // namespace

int64_t TimeToTenths(TDateTime t) {
    if (!std::isfinite(t)) return 0;
    // Only the time-of-day part counts. floor keeps the fraction of a negative value in 0..1.
    const double frac = t - std::floor(t);
    // A fraction just below 1 can round to exactly TenthsPerDay, which Wrap folds back to 0.
    return Wrap(std::llround(frac * double(TenthsPerDay)));
}

TDateTime TenthsToTime(int64_t tenths) { return double(Wrap(tenths)) / double(TenthsPerDay); }

bool StepCounter(CounterState& c, int64_t deltaTenths) {
    const bool up = c.type != FieldType::CountDown;
    int64_t cur = TimeToTenths(c.current);
    const int64_t stop = TimeToTenths(c.stop);
    if (c.stopEnabled && (up ? cur >= stop : cur <= stop)) {
        c.running = false;
        return false;
    }
    int64_t next = cur + deltaTenths;
    // Moving towards the stop never carries past it.
    if (c.stopEnabled) {
        if (up && deltaTenths > 0 && next >= stop) next = stop;
        if (!up && deltaTenths < 0 && next <= stop) next = stop;
    }
    // Wrapping comes after the clamp, so a count-down with no stop goes from 5 tenths to 863995
    // with a delta of -10.
    next = Wrap(next);
    // Types 20 and 21 show whole seconds: 12345 becomes 12340.
    if (c.type != FieldType::CountUpTenths) next -= next % TenthsPerSecond;
    c.current = TenthsToTime(next);
    return true;
}

std::string FormatCounterTime(TDateTime value, const std::string& format, int alignment) {
    const int64_t t = TimeToTenths(value) / TenthsPerSecond;
    const int64_t h = t / 3600, m = t / 60 % 60, s = t % 60;
    std::string out;
    for (size_t i = 0; i < format.size();) {
        char c = format[i];
        // Setting bit 0x20 folds ASCII capitals, so "HH" and "hh" act alike.
        const char lower = char(c | 0x20);
        if (lower == 'h' || lower == 'm' || lower == 'n' || lower == 's') {
            const char key = lower == 'm' ? 'n' : lower;
            size_t run = 1;
            while (i + run < format.size()) {
                const char l2 = char(format[i + run] | 0x20);
                if ((l2 == 'm' ? 'n' : l2) != key) break;
                ++run;
            }
            // With a run of three, "sss" at 7 seconds, the loop below writes "07" and then "7".
            const int64_t v = key == 'h' ? h : key == 'n' ? m : s;
            // One letter: no leading zero; two or more: two digits per pair.
            for (size_t k = 0; k < run; k += 2) out += (run - k >= 2) ? TwoDigits(v) : std::to_string(v);
            i += run;
            continue;
        }
        // A '.' is shown as ':', so "hh.mm" gives "05:30".
        out += c == '.' ? ':' : c;
        ++i;
    }
    return PadText(out, 8, alignment);
}

std::string FormatCounterTenths(TDateTime value, int alignment) {
    const int64_t t = TimeToTenths(value);
    const int64_t s = t / TenthsPerSecond;
    // Example: 1234 tenths gives 123 s, which is "02:03.4".
    return PadText(TwoDigits(s / 60 % 60) + ":" + TwoDigits(s % 60) + "." + std::to_string(t % TenthsPerSecond), 8,
                   alignment);
}

std::string FormatLap(long long number, int alignment) { return PadText(std::to_string(number), 8, alignment); }

bool StepLapText(const std::string& editorText, int delta, int alignment, std::string& out) {
    const std::string t = Trim(editorText);
    // A sign only in front, then digits (IsSignedNumber alone lets "1-2" and "+" through).
    const size_t digits = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    // The size test rejects an empty text and a lone sign. The 18-character limit keeps stoll
    // within long long.
    if (!IsSignedNumber(t) || t.size() <= digits || t.size() > 18 || !IsDigits(t.substr(digits))) return false;
    out = FormatLap(std::stoll(t) + delta, alignment);
    return true;
}

int64_t DueSteps(int64_t nowMs, int64_t& lastMs, int64_t unitMs) {
    // A unit of zero or less makes nothing due, which also avoids a division by zero.
    if (unitMs <= 0) return 0;
    if (nowMs < lastMs) {
        lastMs = nowMs;
        return 0;
    }
    // Example: last 1000, now 3500, unit 1000 gives 2 steps. last becomes 3000, and 500 ms carry
    // over to the next call.
    const int64_t n = (nowMs - lastMs) / unitMs;
    lastMs += n * unitMs;
    return n;
}
