#pragma once
// The wall set-up as the controller stores it, the controller status and the
// clock text, with their wire codecs.
#include <cstdint>
#include <optional>
#include <string>

#include "Platform.h"

constexpr int ConfigurationBlockSize = 272;
constexpr int MaxConfiguredDisplays = 16;
// Brightness levels 1..3 in percent when nothing else is known.
constexpr int32_t DefaultBrightness[3] = {40, 70, 100};

// 107 signed 32-bit words, in this order; passed by value.
struct DisplayConfiguration {
    int32_t Across = 1;                          // 1..3
    int32_t Down = 1;                            // 1..5
    int32_t Height[MaxConfiguredDisplays];       // 1 four lines, 2 one double-height line
    int32_t Address[4][MaxConfiguredDisplays];   // [line][display]: 1..40, -1 none
    int32_t Vertical = 0;                        // first byte is the flag
    int32_t Cp540Unit = 0;                       // 0 time, 1 km/h, 2 MPH, 3 m/s
    int32_t Cp540Height[MaxConfiguredDisplays];  // 1..2
    uint8_t ShowsCp540[MaxConfiguredDisplays];   // 0 or 1
    int32_t Brightness[3] = {DefaultBrightness[0], DefaultBrightness[1], DefaultBrightness[2]};  // percent, 5..100

    DisplayConfiguration() {
        for (int k = 0; k < MaxConfiguredDisplays; ++k) {
            Height[k] = 1;
            for (int l = 0; l < 4; ++l) Address[l][k] = -1;
            Cp540Height[k] = 1;
            ShowsCp540[k] = 0;
        }
    }
};
static_assert(sizeof(DisplayConfiguration) == 107 * 4, "the record is 107 words");

// Writes the 272-byte block; returns 272.
int EncodeConfiguration(const DisplayConfiguration& config, uint8_t* block);
// Reads a 272-byte block.
DisplayConfiguration DecodeConfiguration(const uint8_t* block);

struct ControllerStatus {
    int32_t Temperature = 0;  // degrees Celsius
    bool FlashError = false;
    bool SensorError = false;
};
// data: at least 3 bytes of the status reply's data.
ControllerStatus DecodeStatus(const uint8_t* data);

// Twelve ASCII digits: second, minute, hour, day, month, year - 2000.
using DateTimeDigits = std::string;
// Empty when the year is outside 2000..2099 (two digits cannot carry it).
std::optional<DateTimeDigits> DateTimeToDigits(const TDateParts& t);
// Empty when the text does not give a valid date and time.
std::optional<TDateParts> DigitsToDateTime(const std::string& digits);
