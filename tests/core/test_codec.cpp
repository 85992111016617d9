/*
 * Tests the Windows-1252 codec in both directions. Every byte must survive a trip through UTF-8
 * and through UTF-16, and each byte must map to the code point Windows gives it. Text the code
 * page cannot hold, or that is malformed, must come back with '?' and a cleared ok flag. Before
 * each call, the flag is set to the opposite of the expected result, so each check proves the call
 * wrote it.
 */
#include <gtest/gtest.h>

#include "Codec1252.h"

TEST(Codec, AllBytesRoundTripThroughUtf8AndUtf16) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    bool ok = false;
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all), &ok), all);
    EXPECT_TRUE(ok);
    ok = false;
    EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all), &ok), all);
    EXPECT_TRUE(ok);
    for (int b = 0; b < 256; ++b) {
        const char32_t c = Cp1252ToUnicode(static_cast<uint8_t>(b));
        EXPECT_EQ(UnicodeToCp1252(c), b) << b;
    }
    // Exactly 256 code points are encodable: the table is one to one.
    int encodable = 0;
    // Only U+0000 to U+FFFF are scanned; supplementary code points such as U+1F600 are covered by
    // the case list in the next test.
    for (char32_t c = 0; c < 0x10000; ++c) encodable += CanEncode1252(c);
    EXPECT_EQ(encodable, 256);
}

TEST(Codec, BytesMapAsWindowsDoes) {
    const struct { uint8_t byte; char32_t code; const char* utf8; } cases[] = {
        {0x41, U'A', "A"},
        {0x80, 0x20AC, "\xE2\x82\xAC"},  // euro
        {0x81, 0x0081, "\xC2\x81"},      // undefined: C1 control, as Windows
        {0x8D, 0x008D, "\xC2\x8D"},
        {0x8F, 0x008F, "\xC2\x8F"},
        {0x90, 0x0090, "\xC2\x90"},
        {0x9D, 0x009D, "\xC2\x9D"},
        {0x8A, 0x0160, "\xC5\xA0"},
        {0x99, 0x2122, "\xE2\x84\xA2"},
        {0x9F, 0x0178, "\xC5\xB8"},
        {0xA7, 0x00A7, "\xC2\xA7"},      // section sign of the field codes
        {0xE0, 0x00E0, "\xC3\xA0"},
        {0xFF, 0x00FF, "\xC3\xBF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252ToUnicode(c.byte), c.code) << int(c.byte);
        // A byte that is an undefined slot, such as 0x81, still becomes a two-byte UTF-8 C1
        // control, not '?'.
        EXPECT_EQ(Cp1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
    }
}

TEST(Codec, ReportsWhatCp1252CannotHold) {
    const struct { char32_t code; bool can; } cases[] = {
        {U'a', true}, {0x20AC, true}, {0x0081, true}, {0x00A0, true},
        {0x0100, false}, {0x0080, false},  // U+0080 is not 0x80: that byte is the euro
        {0x009E, false}, {0x4E2D, false}, {0x1F600, false}, {0xD800, false},
    };
    for (const auto& c : cases) EXPECT_EQ(CanEncode1252(c.code), c.can) << uint32_t(c.code);

    bool ok = true;
    // The literal is split because a \x escape takes every following hex digit, and 'b' is one.
    EXPECT_EQ(Utf8ToCp1252("a\xC4\x80" "b", &ok), "a?b");  // U+0100
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(Utf16ToCp1252(u"x\u4E2Dy", &ok), "x?y");
    EXPECT_FALSE(ok);
    // The four UTF-8 bytes decode to one code point outside the code page, so the output is a
    // single '?'.
    EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80"), "?");  // one character, one '?'
}

TEST(Codec, MalformedInputBecomesQuestionMarksAndKeepsTheRest) {
    // Each byte that cannot start or finish a valid sequence gives its own '?'; "\xE2\x82z" gives
    // two, and 'z' is kept.
    const struct { std::string in, out; } cases[] = {
        {"a\x80z", "a?z"},                 // stray continuation byte
        {"a\xC3", "a?"},                   // cut short at the end
        {"a\xE2\x82z", "a??z"},            // cut short before ASCII
        {"\xC0\x80", "??"},                // overlong NUL
        {"\xED\xA0\x80", "???"},           // encoded surrogate
        {"\xF4\x90\x80\x80", "????"},      // above U+10FFFF
        {"\xFF", "?"},
    };
    for (const auto& c : cases) {
        bool ok = true;
        EXPECT_EQ(Utf8ToCp1252(c.in, &ok), c.out) << c.in;
        EXPECT_FALSE(ok) << c.in;
    }
    bool ok = true;
    // Each unpaired surrogate becomes '?' on its own, whether a high one is followed by 'b' or a
    // low one ends the string.
    EXPECT_EQ(Utf16ToCp1252(std::u16string{u'a', char16_t(0xD83D), u'b', char16_t(0xDE00)}, &ok), "a?b?");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Utf16ToCp1252(std::u16string{char16_t(0xD83D), char16_t(0xDE00)}), "?");
}
