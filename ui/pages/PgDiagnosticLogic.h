#pragma once
// Rules of the "Diagnostic" page that need no widget: the clock and temperature
// texts, the order of date-times and the automatic tests' stepping. Texts are
// Windows-1252.
#include <optional>
#include <string>

#include "Platform.h"

// "hh:mm:ss" (with the given separator), "--:--:--" when there is no time.
std::string ClockTimeText(const std::optional<TDateParts>& t, char separator);
// "dd/mm/yy" (year - 2000, with the given separator), "--/--/--" when there is no time.
std::string ClockDateText(const std::optional<TDateParts>& t, char separator);
// "23 \xB0C", "--" when the status could not be read.
std::string TemperatureText(const std::optional<int>& celsius);

// Days since 30 December 1899 with the time as the fraction (the system's date-time value).
double DateTimeValue(const TDateParts& t);
// a strictly later than b.
bool LaterThan(double a, double b);

// The automatic tests' 100 ms timer: milliseconds counted since the last step (0
// while no test runs). Returns whether a step is due on this tick; with interval v a
// step comes every ceil((v - 1) / 100) + 1 ticks.
bool CountTestInterval(int& elapsed, bool testRunning, int interval);
// The row or column a step lights: the first step after a start repeats the current
// one (and clears the flag), every other advances, back to 1 after the maximum.
int NextTestLine(int current, int maximum, bool& firstStep);

