#pragma once
// Rules of the service page that need no widget: the captions of the factory test's
// steps, the identification time-out typed in and the setup parameter of the combo.
// Texts are Windows-1252.
#include <cstdint>
#include <optional>
#include <string>

#include "Configuration.h"
#include "Platform.h"

struct TStepResult {
    bool ok = false;
    std::string caption;
    bool operator==(const TStepResult&) const = default;
};

// The state step: "Flash error " and then "Sensor error" for the flags that are set; passes when empty.
TStepResult StatusStepResult(const ControllerStatus& status);

// The clock step from two readings 1.5 s apart (empty when a reading failed): passes when
// the clock advanced, with the difference shown when it is 1 s or less.
TStepResult ClockStepResult(const std::optional<TDateParts>& first, const std::optional<TDateParts>& second);

// A time difference as seconds and milliseconds without leading zeros ("1:0", "0:250").
std::string SecondsMillisecondsText(int64_t ms);
// Milliseconds from 1 January 1970 of a date and time (for differences).
int64_t DatePartsToMs(const TDateParts& t);

// The identification time-out typed in: a whole number of milliseconds in 50..10000.
constexpr int MinIdentificationTimeout = 50;
constexpr int MaxIdentificationTimeout = 10000;
bool ParseIdentificationTimeout(const std::string& text, int& ms);
std::string IdentificationTimeoutRangeText();

// "Allowed Morix": combo item 0 "x2" is the value 2, item 1 "x4" is 4; a value read back
// selects "x4" when it is 4, else "x2".
int SetupValueForItem(int item);
int SetupItemForValue(int value);

