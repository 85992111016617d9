// The program file as the program editor reads and writes it.
#include <gtest/gtest.h>

#include "ProgramFile.h"

TEST(ProgramFile, ReaderTakesLettersInAnyCaseAndItsOwnDefaults) {
    struct Case {
        std::string line;
        ProgramRowText row;
    };
    // Fields are taken by position after each slash. A wrong letter, a non-digit, a negative, or E
    // other than 0 or 1 falls back to the reader's defaults C1, E YES, M0, S3. Spaces are trimmed
    // and digits are kept as written, leading zeros included.
    const std::vector<Case> cases = {
        {"Logo.bmp/c7/e0/m2/s5", {"Logo.bmp", "7", "NO", "2", "5"}},
        {"Logo.bmp", {"Logo.bmp", "1", "YES", "0", "3"}},
        {"Page1.txt/C5/E1/M0/S3", {"Page1.txt", "5", "YES", "0", "3"}},
        {" Page1.txt /C 12 /E 0 /M 4/S 9 ", {"Page1.txt", "12", "NO", "4", "9"}},
        {"Page1.txt/Cx/E2/M-1/S", {"Page1.txt", "1", "YES", "0", "3"}},
        {"Page1.txt/S5/C1", {"Page1.txt", "1", "YES", "0", "3"}},  // by position, not by letter
        {"Page1.txt/C007/E0/M00/S03", {"Page1.txt", "007", "NO", "00", "03"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadProgramLine(c.line), c.row) << c.line;
}

TEST(ProgramFile, WriterAndStepTablesHaveTheirOwnDefaults) {
    struct Case {
        ProgramRowText row;
        std::string line;
        StepValues values;
    };
    // The writer's count default is 3, not 1. E is written as 0 only for exactly "NO", so "no"
    // gives E1. StepValuesOf parses the digits ("007" gives 7) but falls back to 3 on an
    // overflowing count, which the line still keeps as text.
    const std::vector<Case> cases = {
        {{"name", "abc", "YES", "", "12"}, "name/C3/E1/M0/S12", {3, true, 0, 12}},
        {{"Logo.bmp", "7", "NO", "2", "5"}, "Logo.bmp/C7/E0/M2/S5", {7, false, 2, 5}},
        {{"Pg.txt", "", "", "x", ""}, "Pg.txt/C3/E1/M0/S3", {3, true, 0, 3}},
        {{"Pg.txt", "007", "no", "00", "03"}, "Pg.txt/C007/E1/M00/S03", {7, true, 0, 3}},
        {{"Pg.txt", "99999999999", "NO", "1", "1"}, "Pg.txt/C99999999999/E0/M1/S1", {3, false, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteProgramLine(c.row), c.line) << c.line;
        EXPECT_EQ(StepValuesOf(c.row), c.values) << c.line;
    }
}

TEST(ProgramFile, WrittenStepsReadBackAsTheyWere) {
    const std::vector<std::string> lines = {"A.txt/C5/E1/M0/S3", "Logo.bmp/C10/E0/M4/S9", "B.txt/C0/E1/M0/S1"};
    const std::string text = ProgramFileText(lines);
    // Every line, the last one too, ends in CRLF.
    EXPECT_EQ(text, "A.txt/C5/E1/M0/S3\r\nLogo.bmp/C10/E0/M4/S9\r\nB.txt/C0/E1/M0/S1\r\n");
    // Blank and whitespace-only lines are dropped on reading.
    const std::vector<std::string> back = ProgramFileLines(text + "  \r\n\r\n");
    ASSERT_EQ(back, lines);
    for (const std::string& line : back) EXPECT_EQ(WriteProgramLine(ReadProgramLine(line)), line);
    EXPECT_TRUE(ProgramFileLines("").empty());
}

TEST(ProgramFile, EffectsCycleAndCellsKeepToTheirRange) {
    std::string effect = "0";
    std::vector<int> seen;
    // NextEffect steps 0 to 4 and wraps to 0; empty, out-of-range or overflowing text restarts at
    // 0.
    for (int i = 0; i < 5; ++i) seen.push_back(std::stoi(effect = std::to_string(NextEffect(effect))));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(NextEffect(""), 0);
    EXPECT_EQ(NextEffect("9"), 0);
    EXPECT_EQ(NextEffect("99999999999999999999"), 0);
    EXPECT_EQ(StepEffectCaptions[0], std::string("Immediate"));
    EXPECT_EQ(StepEffectCaptions[2], std::string("Scrolling from left to right "));

    const std::vector<std::pair<std::string, std::string>> times = {
        {"1000", "999"}, {"999", "999"}, {"00", "0"}, {"0", "0"}, {"005", "005"}, {"abc", "abc"},
        {"123456789012345", "999"}, {"", ""}};
    // Time text above 999, overflow included, becomes "999", and all zeros become "0". Other
    // digits keep their leading zeros, and non-numbers pass through unchanged.
    for (const auto& [in, out] : times) EXPECT_EQ(ValidTimeText(in), out) << in;
    const std::vector<std::pair<std::string, std::string>> speeds = {
        {"0", "1"}, {"00", "1"}, {"12", "9"}, {"9", "9"}, {"5", "5"}, {"x", "x"}, {"99999999999", "9"}};
    // Speed is held to 1..9; non-numbers pass through unchanged.
    for (const auto& [in, out] : speeds) EXPECT_EQ(ValidSpeedText(in), out) << in;

    EXPECT_TRUE(IsImageStep("Logo.bmp"));
    // The ".bmp" test is case-sensitive.
    EXPECT_FALSE(IsImageStep("Logo.BMP"));
    EXPECT_FALSE(IsImageStep("Page.txt"));
}

TEST(ProgramFile, TypedProgramNames) {
    for (const char* ok : {"Show", "Show 2", "caf\xE9"}) EXPECT_TRUE(IsUsableProgramName(ok)) << ok;
    // Empty or blank names, slashes of either kind, "..", and tabs are refused; a 1252 accented
    // byte is allowed.
    for (const char* bad : {"", "   ", "../Show", "a/b", "a\\b", "..", "a\tb"})
        EXPECT_FALSE(IsUsableProgramName(bad)) << bad;
}
