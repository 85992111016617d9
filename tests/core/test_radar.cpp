/*
 * Checks the radar field codec. EncodeRadarField turns a field's decimal, unit and alignment
 * settings and its text into eight bytes, and DecodeRadarField reads such bytes back into a
 * LineField. RadarSampleText renders an eight-character preview. Expected bytes are compared as
 * spaced upper-case hex, so a failure shows the exact byte that differs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Radar.h"

namespace {

// Builds a radar-type field with only the four radar settings filled; every test feeds the codec
// through it.
LineField Radar(int decimal, int unit, int alignment, const std::string& text) {
    LineField f;
    f.type = FieldType::Radar;
    f.radarDecimal = decimal;
    f.radarUnit = unit;
    f.radarAlignment = alignment;
    f.radarText = text;
    return f;
}

// Renders bytes as upper-case hex pairs joined by single spaces: byte 0xA7 gives c >> 4 = 10, so
// 'A', and c & 15 = 7, so '7'. An empty input yields an empty string.
std::string Hex(const std::string& s) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

}  // namespace

TEST(Radar, EncodesFlagsAndText) {
    struct Case {
        int decimal, unit, alignment;
        std::string text, hex;
    };
    // In these expectations the fourth byte is 0x80 plus 0x08 for decimal, 0x04 for alignment, and
    // 0x01 or 0x02 for units 1 and 2, so settings 1, 2, 1 give 0x8E. The text fills four bytes,
    // padded with 0x20.
    const std::vector<Case> cases = {
        {1, 2, 1, "RAD", "A7 4F 52 8E 52 41 44 20"},
        {0, 0, 0, "KMH", "A7 4F 52 80 4B 4D 48 20"},
        {0, 1, 0, "", "A7 4F 52 81 20 20 20 20"},
        {1, 0, 0, "ABCD", "A7 4F 52 88 41 42 43 44"},
        {0, 0, 1, "ABCDEFG", "A7 4F 52 84 41 42 43 44"},  // only 4 characters fit
        {0, 7, 0, "X", "A7 4F 52 80 58 20 20 20"},        // an unknown unit sets no bit
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(EncodeRadarField(Radar(c.decimal, c.unit, c.alignment, c.text))), c.hex);
}

TEST(Radar, DecodesWhatItEncodesForEverySetting) {
    for (int decimal = 0; decimal <= 1; ++decimal)
        for (int unit = 0; unit <= 2; ++unit)
            for (int alignment = 0; alignment <= 1; ++alignment) {
                LineField f;
                // Round trip over all twelve settings; the text comes back padded to four
                // characters, hence the trailing blank.
                DecodeRadarField(EncodeRadarField(Radar(decimal, unit, alignment, "SPD")), f);
                EXPECT_EQ(f.radarDecimal, decimal);
                EXPECT_EQ(f.radarUnit, unit);
                EXPECT_EQ(f.radarAlignment, alignment);
                EXPECT_EQ(f.radarText, "SPD ");
            }
}

TEST(Radar, DecodesShortAndOddCodes) {
    LineField f;
    // Flags 0x83 set both unit bits and only two text bytes follow; the decoder takes unit 1 and
    // keeps the short text as it is.
    DecodeRadarField(std::string("\xA7OR\x83", 4) + "AB", f);
    EXPECT_EQ(f.radarUnit, 1);  // bit 0 wins over bit 1
    EXPECT_EQ(f.radarText, "AB");
    DecodeRadarField(std::string("\xA7OR\x80Z", 5), f);
    EXPECT_EQ(f.radarText, "Z");
    // 0x8A is 0x80 | 0x08 | 0x02, so decimal 1 and unit 2.
    DecodeRadarField(std::string("\xA7OR\x8A" "A\0CD", 8), f);
    EXPECT_EQ(f.radarText, "A");  // up to the first zero byte
    EXPECT_EQ(f.radarDecimal, 1);
    EXPECT_EQ(f.radarUnit, 2);
    // The same field is reused, so an empty input must reset the unit and text left over from the
    // previous decode.
    DecodeRadarField("", f);
    EXPECT_EQ(f.radarUnit, 0);
    EXPECT_EQ(f.radarText, "");
}

TEST(Radar, SampleTexts) {
    struct Case {
        int decimal, unit, alignment;
        std::string text, sample;
    };
    // Per these expectations, units 0, 1 and 2 show the values 51, 32 and 14, with one decimal
    // when decimal is set. With alignment 0 the text is on the left and the value on the right. In
    // the decimal cases no text is shown.
    const std::vector<Case> cases = {
        {0, 0, 0, "KMH", "KMH   51"},
        {0, 1, 1, "MPH", " 32 MPH "},
        {0, 2, 0, "MS  ", "MS    14"},  // trailing blanks of the text dropped first
        {1, 0, 0, "KMH", "    51.6"},
        {1, 1, 1, "MPH", " 32.0   "},
        {1, 2, 0, "", "    14.3"},
        {0, 0, 0, "TOOLONG", "TOOL  51"},
        {0, 5, 0, "AB", "AB      "},  // unknown unit: no value
    };
    for (const Case& c : cases) {
        const std::string s = RadarSampleText(Radar(c.decimal, c.unit, c.alignment, c.text));
        EXPECT_EQ(s, c.sample) << c.decimal << c.unit << c.alignment << c.text;
        // Every sample is exactly eight characters, whatever the settings.
        EXPECT_EQ(s.size(), 8u);
    }
}
