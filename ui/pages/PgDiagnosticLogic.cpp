/*
 * Formats the clock, date and temperature texts, converts a set of date parts into the system's
 * day-count date-time, and runs the stepping of the automatic tests. None of it touches a widget
 * or the link. The callers pass the date-times, the milliseconds counter and the first-step flag,
 * and these functions update the counter and the flag in place.
 */
#include "PgDiagnosticLogic.h"

#include "Utils.h"

namespace {
std::string Two(int v) { return IntToZeroPadded(v, 2); }

// Days from 1 January 1970 of a civil date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    // Counts whole 400-year eras of 146097 days from a year that starts in March. For example, 1
    // January 1970 gives 719468, and subtracting the offset leaves 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153LL * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
}  // namespace

std::string ClockTimeText(const std::optional<TDateParts>& t, char separator) {
    const std::string s(1, separator);
    if (!t) return "--" + s + "--" + s + "--";
    return Two(t->hour) + s + Two(t->minute) + s + Two(t->second);
}

std::string ClockDateText(const std::optional<TDateParts>& t, char separator) {
    // The dashes keep the slash whatever separator the date has.
    if (!t) return "--/--/--";
    const std::string s(1, separator);
    return Two(t->day) + s + Two(t->month) + s + Two(t->year - 2000);
}

std::string TemperatureText(const std::optional<int>& celsius) {
    if (!celsius) return "--";
    return std::to_string(*celsius) + " \xB0" "C";
}

double DateTimeValue(const TDateParts& t) {
    constexpr long long DaysTo1970 = 25569;  // 30 December 1899 to 1 January 1970
    // For example, 1 January 1970 at 12:00 gives 25569 + 0.5 = 25569.5.
    const double day = double(DaysFromCivil(t.year, t.month, t.day) + DaysTo1970);
    const double ms = ((t.hour * 60.0 + t.minute) * 60.0 + t.second) * 1000.0 + t.msec;
    return day + ms / 86400000.0;
}

bool LaterThan(double a, double b) { return a > b; }

bool CountTestInterval(int& elapsed, bool testRunning, int interval) {
    if (!testRunning) {
        elapsed = 0;
        return false;
    }
    // A negative count, or one at interval - 1 or more, restarts at 0, and a step is due. With
    // interval 300 the count runs 100, 200, 300 and then 0, so a step comes on every fourth tick.
    if (elapsed < 0 || elapsed >= interval - 1)
        elapsed = 0;
    else
        elapsed += 100;
    return elapsed == 0;
}

int NextTestLine(int current, int maximum, bool& firstStep) {
    if (firstStep) {
        firstStep = false;
        return current;
    }
    return current >= maximum ? 1 : current + 1;
}

