/*
 * Unit tests for the byte, checksum, digit, text and file-name helpers declared in Utils.h,
 * grouped by area. Most tests run a table of cases through one helper and compare each result,
 * naming the failing input in the message. The stream checksum tests read through a TMemoryStream
 * and also check where its position is left afterwards. The file-name tests use a fixture whose
 * TTempDir gives each test its own folder, so the files a test creates steer NextFreeFileName.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MemoryStream.h"
#include "TempDir.h"
#include "Utils.h"

namespace {

// Truncates each int to its low 8 bits, so byte tables can be written as plain literals such as
// {0x01, 0x23}.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> out;
    for (int b : v) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// Wraps n raw bytes as a std::string for comparison with literals; the explicit length keeps any
// zero bytes.
std::string Text(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

}  // namespace

// ---- Check bytes and byte packing ----

TEST(UtilsPacking, IntToBytesBEWritesLowBytesHighFirst) {
    // value is written into n bytes, high byte first: 74565 = 0x012345 gives 01 23 45, and 300 =
    // 0x12C with n = 1 keeps only the low byte 0x2C.
    struct Case { uint32_t value; int n; std::vector<uint8_t> want; };
    const Case cases[] = {
        {74565, 3, Bytes({0x01, 0x23, 0x45})},
        {16777215, 3, Bytes({0xFF, 0xFF, 0xFF})},
        {300, 1, Bytes({0x2C})},
        {0x12345678, 4, Bytes({0x12, 0x34, 0x56, 0x78})},
        {0x12345678, 6, Bytes({0, 0, 0x12, 0x34, 0x56, 0x78})},  // wider than 32 bits: leading zeros
    };
    for (const Case& c : cases) {
        // One byte more than the expected output, all preset to 0xEE; since want.size() equals n,
        // out[n] is a guard that must stay untouched.
        std::vector<uint8_t> out(c.want.size() + 1, 0xEE);
        IntToBytesBE(c.value, out.data(), c.n);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.n), c.want) << c.value << " n=" << c.n;
        EXPECT_EQ(out[c.n], 0xEE) << "wrote past n bytes";
    }
}

TEST(UtilsPacking, BytesToIntBEReadsUnsignedHighFirst) {
    const auto a = Bytes({0x01, 0x00});
    EXPECT_EQ(BytesToIntBE(a.data(), 2), 256u);
    const auto b = Bytes({0xFF, 0xFE, 0x80, 0x01});
    // A first byte of 0xFF would turn the result negative if it were sign-extended; the expected
    // value is the plain unsigned one.
    EXPECT_EQ(BytesToIntBE(b.data(), 4), 0xFFFE8001u);  // no sign extension
    // A count of zero reads no byte and yields 0.
    EXPECT_EQ(BytesToIntBE(b.data(), 0), 0u);
    uint8_t round[3];
    IntToBytesBE(0xABCDEF, round, 3);
    EXPECT_EQ(BytesToIntBE(round, 3), 0xABCDEFu);
}

TEST(UtilsChecksums, XorAndSumBytes) {
    const auto frame = Bytes({0x81, 0x02, 0x52, 0x03});
    // Arguments are start offset and count: 0x81 ^ 0x02 = 0x83, ^ 0x52 = 0xD1, ^ 0x03 = 0xD2; a
    // count of zero gives 0.
    EXPECT_EQ(XorChecksum(frame.data(), 0, 4), 0xD2);
    EXPECT_EQ(XorChecksum(frame.data(), 1, 2), 0x02 ^ 0x52);
    EXPECT_EQ(XorChecksum(frame.data(), 2, 0), 0);

    const auto slot = Bytes({0x04, 0x04, 0x30});
    uint8_t dest = 0xEE;
    // The out-parameter form replaces dest rather than adding to it: 0x04 + 0x04 + 0x30 = 0x38,
    // and the old 0xEE plays no part.
    SumChecksum(dest, slot.data(), 3);
    EXPECT_EQ(dest, 0x38);
    const auto wrap = Bytes({0xFF, 0x02, 0x80, 0x80});
    // 0xFF + 0x02 + 0x80 + 0x80 = 0x201, of which only the low byte 0x01 is kept.
    EXPECT_EQ(SumChecksum(wrap.data(), 4), 0x01);  // modulo 256
    EXPECT_EQ(SumChecksum(wrap.data(), 0), 0);
}

TEST(UtilsChecksums, StreamSum16StopsAtSizeOrLimitAndLeavesPosition) {
    // Each stream holds size bytes of 0xFF; at most limit of them are summed into a 16-bit result
    // written high byte first, and the carry above 16 bits is dropped (0x12AD4 gives 2A D4; two
    // bytes give 0x01FE).
    struct Case { size_t size; size_t limit; uint8_t hi, lo; size_t endPos; };
    const Case cases[] = {
        {0, 0, 0x00, 0x00, 0},
        {0, 100, 0x00, 0x00, 0},
        {300, 300, 0x2A, 0xD4, 300},   // 300 x 0xFF = 76500 = 0x12AD4
        {300, 1000, 0x2A, 0xD4, 300},  // limit beyond the size
        {300, 2, 0x01, 0xFE, 2},       // limit inside the stream
    };
    for (const Case& c : cases) {
        TMemoryStream s(std::vector<uint8_t>(c.size, 0xFF));
        s.SetPosition(c.size);  // the sum always starts from 0
        uint8_t out[2] = {0xEE, 0xEE};
        StreamSum16(out, s, c.limit);
        EXPECT_EQ(out[0], c.hi) << c.size << "/" << c.limit;
        EXPECT_EQ(out[1], c.lo) << c.size << "/" << c.limit;
        // The stream ends just past the last byte summed, that is at the smaller of size and
        // limit.
        EXPECT_EQ(s.Position(), c.endPos);
    }
}

TEST(UtilsChecksums, StreamSum32AddsAllBytesToTheEnd) {
    TMemoryStream s(std::vector<uint8_t>(70000, 0xFF));  // 17850000 = 0x01105E90
    // Starting at 123 still sums all 70000 bytes, as the expected total 70000 x 255 shows.
    s.SetPosition(123);
    uint8_t out[4];
    StreamSum32(out, s);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), Bytes({0x01, 0x10, 0x5E, 0x90}));
    EXPECT_EQ(s.Position(), s.Size());

    // out still holds the previous sum here, so the zeros also show that an empty stream
    // overwrites all four bytes.
    TMemoryStream empty;
    StreamSum32(out, empty);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), Bytes({0, 0, 0, 0}));
}

TEST(UtilsLoaderDigits, NibblesAndNibbleTexts) {
    EXPECT_EQ(NibbleValue('F'), 15);
    EXPECT_EQ(NibbleValue('A'), 10);
    EXPECT_EQ(NibbleValue('7'), 7);
    EXPECT_EQ(NibbleValue('0'), 0);

    // One character for each nibble, high nibble first, each being '0' plus the nibble value: 0xC
    // becomes '<' and 0x5 becomes '5'; a wider field pads with '0'.
    uint8_t out[8] = {};
    IntToNibbleText(out, 2, 0xC5);
    EXPECT_EQ(Text(out, 2), "<5");
    IntToNibbleText(out, 4, 0xC5);
    EXPECT_EQ(Text(out, 4), "00<5");
    IntToNibbleText(out, 8, 0xFEDCBA98);
    EXPECT_EQ(Text(out, 8), "?>=<;:98");

    const auto src = Bytes({0x00, 0xAF, 0x3F, 0x10});
    uint8_t text[9] = {};
    // Arguments are start and count: bytes 0xAF, 0x3F, 0x10 give two characters each, high nibble
    // first, so 0xA shows as ':' and 0xF as '?'.
    BytesToNibbleText(text, src.data(), 1, 3);
    EXPECT_EQ(Text(text, 6), ":?3?10");
    // The loader text never holds a zero byte or a byte above 0x3F.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> digits(512);
    // All 256 byte values give 512 characters, each of which must lie in '0'..'?'.
    BytesToNibbleText(digits.data(), all.data(), 0, 256);
    for (uint8_t d : digits) {
        EXPECT_GE(d, 0x30);
        EXPECT_LE(d, 0x3F);
    }
}

// ---- Checks and key filters ----

TEST(UtilsChecks, IsDigitsAndIsSignedNumber) {
    // Empty text fails both checks; "12-3" passes IsSignedNumber but "+-1" does not, so a single
    // sign anywhere is allowed and a second one is refused.
    struct Case { const char* text; bool digits; bool signedNumber; };
    const Case cases[] = {
        {"", false, false},
        {"0123", true, true},
        {"12a", false, false},
        {"12-3", false, true},   // a sign may stand anywhere
        {"+-1", false, false},   // two signs
        {"-5", false, true},
        {"12 abc", false, true}, // the check stops at the first blank
        {" 12", false, false},   // a leading blank
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDigits(c.text), c.digits) << '"' << c.text << '"';
        EXPECT_EQ(IsSignedNumber(c.text), c.signedNumber) << '"' << c.text << '"';
    }
}

TEST(UtilsChecks, IsNumericKeyPassesOnlyEditingAndDigitKeys) {
    std::string passed;
    // Every code 0..255 is offered to the filter, and the codes it passes are collected in order
    // into one string.
    for (int ch = 0; ch < 256; ++ch)
        if (IsNumericKey(ch)) passed += static_cast<char>(ch);
    // Exactly backspace, carriage return, the characters %&'( and '.', and the ten digits pass.
    EXPECT_EQ(passed, std::string("\x08\x0D%&'(.0123456789"));
}

// ---- Numbers and digits ----

TEST(UtilsNumbers, IntToZeroPadded) {
    struct Case { long long value; int width; const char* want; };
    // Beyond padding, the result is cut to width characters: 2012 at width 2 gives "20", the minus
    // sign counts towards the width, and width 0 gives "".
    const Case cases[] = {
        {7, 2, "07"}, {2012, 2, "20"}, {-5, 2, "-5"}, {0, 3, "000"}, {58, 2, "58"}, {123, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(IntToZeroPadded(c.value, c.width), c.want) << c.value << "/" << c.width;
}

TEST(UtilsNumbers, Base36Digits) {
    EXPECT_EQ(DigitToBase36Text(0), "0");
    EXPECT_EQ(DigitToBase36Text(9), "9");
    EXPECT_EQ(DigitToBase36Text(10), "A");
    EXPECT_EQ(DigitToBase36Text(27), "R");
    EXPECT_EQ(DigitToBase36Text(35), "Z");
    // The round trip over all 36 digits shows that Base36DigitValue inverts DigitToBase36Text.
    for (int v = 0; v < 36; ++v) EXPECT_EQ(Base36DigitValue(DigitToBase36Text(v)[0]), v);
}

TEST(UtilsNumbers, FirstNumberIn) {
    EXPECT_EQ(FirstNumberIn("COM3"), 3);
    // Only the first run of digits is read: "COM10x7" stops at 'x', a leading '-' is not taken as
    // a sign, and text without digits gives 0.
    EXPECT_EQ(FirstNumberIn("COM10x7"), 10);
    EXPECT_EQ(FirstNumberIn("-42"), 42);
    EXPECT_EQ(FirstNumberIn("none"), 0);
    EXPECT_EQ(FirstNumberIn(""), 0);
    EXPECT_EQ(FirstNumberIn("x99999999999999999999999"), LLONG_MAX);  // saturates, no overflow
}

TEST(UtilsNumbers, TextToFloat) {
    struct Case { const char* text; double want; };
    const Case cases[] = {
        {"V1.14", 1.14},
        {"word 3.5", 3.5},
        {"x2", -1},
        {"V 2.05", 2.05},
        {"V2,05", 2.05},        // ',' is taken as the decimal separator
        {"v3.10 beta", 3.10},   // any other character ends the number
        {"CPU V1.09", 1.09},
        {"ab 7", 7},
        {" 7", -1},             // a digit after a blank starts only from index 2
        {"12.5", -1},           // no 'V' and no blank in front
        {"", -1},
        {"Version", -1},
        {"V1.2.3", 1.2},        // converts as far as it is a number
        {"V1.", 1},
    };
    // -1 is the result whenever no number is found; EXPECT_DOUBLE_EQ lets 3.10 and 3.1 compare
    // equal.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(TextToFloat(c.text), c.want) << '"' << c.text << '"';
}

// ---- Fields and tokens ----

TEST(UtilsFields, FieldByCharAndFieldByText) {
    // Fields are counted from 0; an index past the last field, or a negative one, gives "", and
    // text without the separator is field 0 whole.
    EXPECT_EQ(FieldByChar("a;b;c", 0, ';'), "a");
    EXPECT_EQ(FieldByChar("a;b;c", 1, ';'), "b");
    EXPECT_EQ(FieldByChar("a;b;c", 2, ';'), "c");
    EXPECT_EQ(FieldByChar("a;b;c", 3, ';'), "");
    EXPECT_EQ(FieldByChar("a;;c", 1, ';'), "");
    EXPECT_EQ(FieldByChar("a;;c", 2, ';'), "c");
    EXPECT_EQ(FieldByChar("abc", 0, ';'), "abc");
    EXPECT_EQ(FieldByChar("abc", -1, ';'), "");

    EXPECT_EQ(FieldByText("a--b", 1, "--"), "b");
    EXPECT_EQ(FieldByText("a---b", 1, "--"), "-b");  // non-overlapping split
    // A trailing separator leaves an empty last field, and an index past that one is also "".
    EXPECT_EQ(FieldByText("a--b--", 2, "--"), "");
    EXPECT_EQ(FieldByText("a--b", 2, "--"), "");
}

TEST(UtilsFields, CountContainsHasAndSameBytes) {
    // Matches are counted without overlap: "aaaa" holds "aa" twice, "aaa" only once; an empty
    // pattern counts 0.
    EXPECT_EQ(CountText("aaaa", "aa"), 2);
    EXPECT_EQ(CountText("aaa", "aa"), 1);
    EXPECT_EQ(CountText("abc", "x"), 0);
    EXPECT_EQ(CountText("abc", ""), 0);

    // The first argument is looked for in the second, so ContainsText("xabc", "xab") fails because
    // the longer text does not fit.
    EXPECT_TRUE(ContainsText("ab", "xab"));   // the last position counts
    EXPECT_TRUE(ContainsText("xab", "xab"));
    EXPECT_FALSE(ContainsText("xabc", "xab"));
    EXPECT_TRUE(ContainsText("", "x"));       // empty s occurs in every non-empty text
    EXPECT_FALSE(ContainsText("", ""));       // an empty text contains nothing
    EXPECT_FALSE(ContainsText("a", ""));

    // Text comes first and pattern second here; the lower-case 'b' fails, so this match is case
    // sensitive.
    EXPECT_TRUE(HasText("ab\xA7" "Bcd", "\xA7" "B"));
    EXPECT_FALSE(HasText("ab\xA7" "b", "\xA7" "B"));

    // Only the first n bytes are compared, and n of zero or below always counts as equal.
    EXPECT_TRUE(SameBytes("abcX", "abcY", 3));
    EXPECT_FALSE(SameBytes("abcX", "abcY", 4));
    EXPECT_TRUE(SameBytes("a", "b", 0));
    EXPECT_TRUE(SameBytes("a", "b", -3));
}

TEST(UtilsFields, TextAfterFamily) {
    // Returns what follows the first match of the key, found without regard to case; a missing key
    // gives "".
    EXPECT_EQ(TextAfterKey("t12/S3", "s"), "3");
    EXPECT_EQ(TextAfterKey("Tmp_Prog.prg", "tmp_"), "Prog.prg");  // case ignored
    EXPECT_EQ(TextAfterKey("abc", "x"), "");

    // Returns what follows the nth occurrence of the character; too few occurrences, or a
    // character that ends the text, gives "".
    EXPECT_EQ(TextAfterNthChar("x_y_z", 2, '_'), "z");
    EXPECT_EQ(TextAfterNthChar("x_y_z", 1, '_'), "y_z");
    EXPECT_EQ(TextAfterNthChar("x_y_z", 3, '_'), "");
    EXPECT_EQ(TextAfterNthChar("x_y_", 2, '_'), "");

    // Runs from after the start token up to the end token, or to the end of the text when the end
    // token is absent.
    EXPECT_EQ(TextBetween("a[bc]d", "[", "]"), "bc");
    EXPECT_EQ(TextBetween("a[bc", "[", "]"), "bc");   // up to the end of the text
    EXPECT_EQ(TextBetween("abc", "[", "]"), "");
    EXPECT_EQ(TextBetween("[", "[", "]"), "");        // shorter than both tokens

    // Splits at the first '=' only, so later ones stay in the result.
    EXPECT_EQ(TextAfter("key=value=x", "="), "value=x");
    EXPECT_EQ(TextAfter("key", "="), "");

    // At most n characters after the token: n = 2 takes "cd" from "cdef", and an n past the rest
    // of the text takes whatever remains.
    EXPECT_EQ(TextAfterToken("ab:cdef", 2, ":"), "cd");
    EXPECT_EQ(TextAfterToken("ab:c", 5, ":"), "c");
    EXPECT_EQ(TextAfterToken("abc", 2, ":"), "");

    char buf[6] = {'#', '#', '#', '#', '#', '#'};
    // Copies up to n characters after the token into buf; it returns false only when the token is
    // absent, and "ab:" still succeeds with nothing to copy.
    EXPECT_TRUE(CopyAfterToken(buf, "ab:cdef", 3, ":"));
    EXPECT_EQ(std::string(buf, 6), "cde###");  // no terminator written
    EXPECT_TRUE(CopyAfterToken(buf, "ab:", 3, ":"));
    EXPECT_FALSE(CopyAfterToken(buf, "abc", 3, ":"));

    std::string s = "a.b.c";
    // The string is changed in place, every occurrence replaced.
    ReplaceChar(s, '.', ',');
    EXPECT_EQ(s, "a,b,c");
}

// ---- Layout ----

TEST(UtilsLayout, PadTextModes) {
    // Mode 0 pads on the right, mode 2 on the left, mode 1 adds only the leading half of the
    // blanks and mode 3 fills both sides ((5 - 2) / 2 = 1 blank before "ab", 2 after); every mode
    // cuts longer text to its first width characters.
    struct Case { const char* text; int width; int mode; const char* want; };
    const Case cases[] = {
        {"ab", 5, 0, "ab   "},
        {"ab", 5, 1, " ab"},      // centred, may be shorter than the width
        {"ab", 5, 2, "   ab"},
        {"ab", 5, 3, " ab  "},    // centred, exactly the width
        {"abcdef", 4, 0, "abcd"},
        {"abcdef", 4, 1, "abcd"},
        {"abcdef", 4, 2, "abcd"},
        {"abcdef", 4, 3, "abcd"},
        {"abcd", 4, 3, "abcd"},
        {"", 3, 0, "   "},
        {"ab", 0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadText(c.text, c.width, c.mode), c.want) << '"' << c.text << "\" " << c.width << " mode " << c.mode;
}

TEST(UtilsLayout, OverwriteText) {
    // Arguments are base, s, position and a maximum count n: the six characters go in at position
    // 0 and the last two blanks of the base stay.
    EXPECT_EQ(OverwriteText("        ", "\xA7" "OR" "\x81" "12", 0, 8), "\xA7" "OR" "\x81" "12  ");
    EXPECT_EQ(OverwriteText("abcdef", "XY", 2, 8), "abXYef");
    EXPECT_EQ(OverwriteText("abcdef", "XYZ", 2, 1), "abXdef");   // at most n characters
    EXPECT_EQ(OverwriteText("ab", "XY", 4, 2), "ab  XY");        // extended with blanks
    EXPECT_EQ(OverwriteText("ab", "XYZ", 1, 1), "aX  ");         // extended to position + length of s
    EXPECT_EQ(OverwriteText("abc", "XY", 0, 0), "abc");
    // Longer than the old fixed work buffer.
    const std::string big(2000, '.');
    // 2000 dots with 1500 'x' written at 1000 give 1000 + 1500 = 2500 characters: dots up to index
    // 999, 'x' from index 1000.
    const std::string out = OverwriteText(big, std::string(1500, 'x'), 1000, 1500);
    EXPECT_EQ(out.size(), 2500u);
    EXPECT_EQ(out.substr(995, 10), ".....xxxxx");
}

TEST(UtilsLayout, TrimAndUpperCase) {
    // Blanks, tabs, CR and LF go from both ends, while the blank inside is kept.
    EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(UpperCase(".bmp\xE9"), ".BMP\xE9");  // ASCII only
}

// Each test gets its own temporary folder; Touch creates a one-byte file so that the name counts
// as taken.
class UtilsNextFreeFileName : public ::testing::Test {
protected:
    void Touch(const std::string& name) { dir.Write(name, "x"); }

    TTempDir dir{"pw-utils"};
    // Members are initialised in declaration order, so dir exists before its path is read here.
    const std::string folder = dir.path();
};

TEST_F(UtilsNextFreeFileName, SkipsExistingNames) {
    // Appends _N to the name part, counting up from the start number, and returns the first name
    // not present in the folder: with 1, 2 and 4 taken, start 1 gives 3 and start 4 gives 5.
    EXPECT_EQ(NextFreeFileName("Image.bmp", 1, folder), "Image_1.bmp");
    Touch("Image_1.bmp");
    Touch("Image_2.bmp");
    Touch("Image_4.bmp");
    EXPECT_EQ(NextFreeFileName("Image.bmp", 1, folder), "Image_3.bmp");
    EXPECT_EQ(NextFreeFileName("Program.prg", 1, folder), "Program_1.prg");
    EXPECT_EQ(NextFreeFileName("Image.bmp", 4, folder), "Image_5.bmp");
    EXPECT_EQ(NextFreeFileName(folder + "Image.bmp", 1, folder), "Image_3.bmp");  // name part of the path only
}

TEST_F(UtilsNextFreeFileName, EmptyWhenAllNumbersBelow10000AreTaken) {
    Touch("P_9998.prg");
    Touch("P_9999.prg");
    // Numbers only run up to 9999: from 9998 both remaining names are taken, and a start of 10000
    // is already past the range.
    EXPECT_EQ(NextFreeFileName("P.prg", 9998, folder), "");
    EXPECT_EQ(NextFreeFileName("P.prg", 10000, folder), "");
    EXPECT_EQ(NextFreeFileName("P.prg", 9997, folder), "P_9997.prg");
}
