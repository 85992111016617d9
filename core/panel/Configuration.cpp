/*
 * Packs a display configuration into a fixed block and reads it back, decodes controller status
 * bytes, and converts date and time to and from a string of two-digit fields. Counts are stored
 * either with the high bit set or as ASCII digits ('0' + n), and bytes not written are spaces.
 * Decoding strips the high bit and replaces values out of range with defaults, so a decoded
 * configuration may differ from the one encoded.
 */
#include "Configuration.h"

#include <cstring>

#include "Utils.h"

int EncodeConfiguration(const DisplayConfiguration& c, uint8_t* block) {
    // Unwritten bytes, such as block[2] and bytes 8-15 of each display entry, stay spaces.
    std::memset(block, 0x20, ConfigurationBlockSize);
    auto b = [](int32_t v) { return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFF); };
    // The high bit marks the value, and decoding masks it off with 0x7F, so only values below 128
    // survive.
    block[0] = b(c.Across | 0x80);
    block[1] = b(c.Down | 0x80);
    block[3] = (c.Vertical & 0xFF) != 0 ? '1' : '0';
    for (int j = 0; j < 3; ++j) block[4 + j] = b(c.Brightness[j] | 0x80);
    for (int k = 0; k < MaxConfiguredDisplays; ++k) {
        // Display k has a 16-byte entry starting at byte 16.
        uint8_t* e = block + 16 + 16 * k;
        e[0] = b('0' + c.Height[k]);
        for (int l = 0; l < 4; ++l) e[1 + l] = b(c.Address[l][k] + 0x80);
        const bool cp540 = c.ShowsCp540[k] != 0;
        e[5] = cp540 ? 0x81 : 0x80;
        e[6] = cp540 ? b('0' + c.Cp540Unit) : '0';
        e[7] = b('0' + c.Cp540Height[k]);
    }
    return ConfigurationBlockSize;
}

DisplayConfiguration DecodeConfiguration(const uint8_t* block) {
    DisplayConfiguration c;
    c.Across = block[0] & 0x7F;
    c.Down = block[1] & 0x7F;
    c.Vertical = block[3] == '1' ? 1 : 0;
    c.Cp540Unit = 0;
    for (int j = 0; j < 3; ++j) {
        const int v = block[4 + j];
        // Valid bytes 133 to 228 give 5 to 100. Anything else gives the default for that slot.
        c.Brightness[j] = (v >= 133 && v <= 228) ? v - 128 : DefaultBrightness[j];
    }
    // Only the first Across * Down entries have their height and addresses read. The rest get
    // height 1 and address -1.
    const int used = c.Across * c.Down;
    for (int k = 0; k < MaxConfiguredDisplays; ++k) {
        const uint8_t* e = block + 16 + 16 * k;
        if (k < used) {
            c.Height[k] = e[0] - '0';
            for (int l = 0; l < 4; ++l) c.Address[l][k] = e[1 + l] & 0x7F;
        } else {
            c.Height[k] = 1;
            for (int l = 0; l < 4; ++l) c.Address[l][k] = -1;
        }
        c.ShowsCp540[k] = e[5] == 0x81 ? 1 : 0;
        if (c.ShowsCp540[k]) {
            const int unit = e[6] - '0';
            // There is one unit for the whole block, so the last entry showing Cp540 sets it. A
            // digit above 3 gives 0.
            c.Cp540Unit = (unit >= 0 && unit <= 3) ? unit : 0;
        }
        const int h = e[7] - '0';
        c.Cp540Height[k] = (h >= 0 && h <= 2) ? h : 1;
    }
    return c;
}

ControllerStatus DecodeStatus(const uint8_t* data) {
    ControllerStatus s;
    // Example: byte 100 gives 28.
    s.Temperature = static_cast<int>(data[2]) - 72;
    s.FlashError = (data[1] & 0x01) != 0;
    s.SensorError = (data[1] & 0x02) != 0;
    return s;
}

std::optional<DateTimeDigits> DateTimeToDigits(const TDateParts& t) {
    // The year is kept as two digits, so only 2000 to 2099 fit.
    if (t.year < 2000 || t.year > 2099) return std::nullopt;
    const int fields[6] = {t.second, t.minute, t.hour, t.day, t.month, t.year - 2000};
    DateTimeDigits text;
    for (int f : fields) {
        if (f < 0 || f > 99) return std::nullopt;
        text += IntToZeroPadded(f, 2);
    }
    return text;
}

namespace {
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}
}  // namespace

std::optional<TDateParts> DigitsToDateTime(const std::string& digits) {
    int f[6] = {};
    for (int i = 0; i < 6; ++i) {
        const size_t p = static_cast<size_t>(2 * i);
        // Missing or non-digit pairs leave 0, which then fails the day and month checks.
        if (p + 1 < digits.size() && digits[p] >= '0' && digits[p] <= '9' && digits[p + 1] >= '0' &&
            digits[p + 1] <= '9')
            f[i] = (digits[p] - '0') * 10 + (digits[p + 1] - '0');
    }
    TDateParts t;
    t.second = f[0];
    t.minute = f[1];
    t.hour = f[2];
    t.day = f[3];
    t.month = f[4];
    t.year = f[5] + 2000;
    t.msec = 0;
    // The month is checked before DaysInMonth is called, and the || chain stops early, so days[m -
    // 1] is never read out of range.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}
