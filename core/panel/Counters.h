#pragma once
// Counters and laps of the text page: their arithmetic in whole tenths of a
// second, their display texts, and how many steps a monotonic clock makes due.
#include <cstdint>
#include <string>

#include "LineFields.h"

constexpr int64_t TenthsPerDay = 864000;
constexpr int64_t TenthsPerSecond = 10;

// A time of day (fraction of a day) as whole tenths 0 .. TenthsPerDay - 1, and back.
int64_t TimeToTenths(TDateTime t);
TDateTime TenthsToTime(int64_t tenths);

// The counter of one cell, as the table keeps it.
struct CounterState {
    int type = FieldType::CountUp;  // 20 up, 21 down, 22 up in tenths
    TDateTime current = 0;
    TDateTime stop = 0;
    bool stopEnabled = false;
    bool running = false;
};

// One step of a counter by delta tenths. The stop test comes first: a count-up at or
// above its enabled stop (a count-down at or below it) stops and does not move, and the
// result is false. Otherwise the value moves, wrapping through midnight, and never
// beyond an enabled stop (a catch-up of several seconds ends exactly on it); types 20
// and 21 then drop their tenths. The result is true: the value is to be shown.
bool StepCounter(CounterState& c, int64_t deltaTenths);

// A count-up or count-down value in a counter format ("hh", "mm", "ss", "mm:ss",
// "hh:mm", "hh:mm:ss"; "m" and "n" both mean minutes), aligned in 8 characters
// (0 left, 1 centre, 2 right; a longer text is cut).
std::string FormatCounterTime(TDateTime value, const std::string& format, int alignment);
// A tenths counter: minutes, ":", seconds, ".", tenths; the hours are not shown.
std::string FormatCounterTenths(TDateTime value, int alignment);
// A lap number aligned in 8 characters.
std::string FormatLap(long long number, int alignment);
// The lap after a step: the editor text (blanks around ignored) must be a signed whole
// number; false (out untouched) when it is not.
bool StepLapText(const std::string& editorText, int delta, int alignment, std::string& out);

// How many whole units (of unitMs) a monotonic clock has made due since last; last
// moves on by exactly those units so the remainder carries over. A clock that went
// back restarts the count from now.
int64_t DueSteps(int64_t nowMs, int64_t& lastMs, int64_t unitMs);
