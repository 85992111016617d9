/*
 * Helpers of the service page that need no widget. The factory test's status flags and two clock
 * readings become pass or fail captions, a typed identification time-out is checked against its
 * bounds, and the setup combo's item maps to and from the stored value.
 */
#include "PgServiceLogic.h"

#include "Utils.h"

// The captions are appended, so both flags give "Flash error Sensor error"; the step passes only
// when neither flag is set.
TStepResult StatusStepResult(const ControllerStatus& status) {
    std::string caption;
    if (status.FlashError) caption += "Flash error ";
    if (status.SensorError) caption += "Sensor error";
    return {caption.empty(), caption};
}

int64_t DatePartsToMs(const TDateParts& t) {
    // Days from the civil date (proleptic Gregorian).
    const int y = t.month <= 2 ? t.year - 1 : t.year;
    // Floor division, so years before 0 fall in the right 400-year era: y = -1 gives (-400)/400 =
    // -1, not 0.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // The year starts in March (mp 0) and February is 11, so a leap day comes last. For example, 1
    // January 1970 gives y 1969, doe 135080 and days 0.
    const int mp = (t.month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + t.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = int64_t(era) * 146097 + doe - 719468;
    return ((days * 24 + t.hour) * 60 + t.minute) * 60000 + int64_t(t.second) * 1000 + t.msec;
}

std::string SecondsMillisecondsText(int64_t ms) {
    if (ms < 0) ms = -ms;
    // Seconds within the minute and milliseconds, unpadded; the sign is dropped. 61000 ms gives
    // "1:0" and 250 gives "0:250".
    return std::to_string((ms / 1000) % 60) + ":" + std::to_string(ms % 1000);
}

TStepResult ClockStepResult(const std::optional<TDateParts>& first, const std::optional<TDateParts>& second) {
    if (!first || !second) return {false, "Error reading date and time"};
    const int64_t d = DatePartsToMs(*second) - DatePartsToMs(*first);
    // A difference above 1000 ms passes silently and 1..1000 ms passes with the time shown. Zero
    // or backwards fails and shows the size of the difference.
    if (d > 1000) return {true, ""};
    if (d > 0) return {true, "Clock Power Ok (" + SecondsMillisecondsText(d) + " sec.)"};
    return {false, "Clock Power error (" + SecondsMillisecondsText(-d) + " sec.)"};
}

bool ParseIdentificationTimeout(const std::string& text, int& ms) {
    const std::string t = Trim(text);
    // The six-digit cap keeps std::stoi within int before the range check; on any failure ms is
    // left unchanged.
    if (!IsDigits(t) || t.size() > 6) return false;
    const int v = std::stoi(t);
    if (v < MinIdentificationTimeout || v > MaxIdentificationTimeout) return false;
    ms = v;
    return true;
}

std::string IdentificationTimeoutRangeText() {
    return "The time-out must be a whole number of milliseconds from " + std::to_string(MinIdentificationTimeout) +
           " to " + std::to_string(MaxIdentificationTimeout) + ". It stays as it was.";
}

// Any item other than 1 stores 2, and any value other than 4 selects item 0.
int SetupValueForItem(int item) { return item == 1 ? 4 : 2; }
int SetupItemForValue(int value) { return value == 4 ? 1 : 0; }

