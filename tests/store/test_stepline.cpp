/*
 * Table tests for the step-line parser and writer and for the store's name helpers; each case
 * gives a line and the fields, file name or rewritten text it should yield. The rewrite tests also
 * parse their own output, so they check the exact text and also that a reader sees the new values
 * with the untouched ones kept. The name tests cover which names count as bare, folder text with
 * one trailing slash, and a name set that sorts and compares without letter case.
 */
#include <gtest/gtest.h>

#include <string>

#include "StepLine.h"
#include "StoreFiles.h"

namespace {

// "C" plus 62 zeros and "7" makes a 64-character field, the most the parser examines, so the 7 is
// read and a trailing 'x' is not.
std::string Field64(const std::string& digits) { return "C" + digits; }

bool SameStep(const TParPasso& a, const TParPasso& b) {
    return a.File == b.File && a.C == b.C && a.M == b.M && a.V == b.V && a.L == b.L && a.S == b.S && a.O == b.O;
}

std::string Show(const TParPasso& p) {
    return p.File + " C" + std::to_string(p.C) + " M" + std::to_string(p.M) + " V" + std::to_string(p.V) + " L" +
           std::to_string(p.L) + " S" + std::to_string(p.S) + " O" + std::to_string(p.O);
}

}  // namespace

// The defaults are C 0, M 0, V 1, L 0, S 0 and O 0; a field whose value is not all digits, as "Mx"
// or "V12a", keeps its letter's default.
TEST(StepLine, ParsesFieldsByLetterWithDefaults) {
    // These put the 7 on the 64th and then the 65th character of a field; in the second case only
    // zeros are read, so V comes out 0 rather than its default 1.
    const std::string zeros62(62, '0'), zeros63(63, '0');
    const struct {
        std::string line;
        TParPasso want;
    } cases[] = {
        {"P1= Show_1.alf / C2 /M1/V3/L4/S5/O6", {"Show_1.alf", 2, 1, 3, 4, 5, 6}},
        {"P1=x.alf/C/Mx/V12a", {"x.alf", 0, 0, 1, 0, 0, 0}},
        {"P1=Show_1.alf/C1/M0/V1/L0", {"Show_1.alf", 1, 0, 1, 0, 0, 0}},
        {"ZZ=a.bmp/O9/S8/L7/V6/M5/C4", {"a.bmp", 4, 5, 6, 7, 8, 9}},   // any key, any order
        {"P1=a.alf/C1/C7", {"a.alf", 7, 0, 1, 0, 0, 0}},                // a repeated letter wins
        {"P1=a.alf/c1/M-1/V+2/ L 3/S 4", {"a.alf", 0, 0, 1, 0, 0, 0}},  // no lower case, sign or inner blank
        {"P1=a.alf//C3", {"a.alf", 3, 0, 1, 0, 0, 0}},                  // empty fields are skipped
        {"P1=a/f1/f2/f3/f4/f5/f6/C9", {"a", 0, 0, 1, 0, 0, 0}},         // only six fields after the file
        {"P1=a/C2147483647/V0", {"a", 2147483647, 0, 0, 0, 0, 0}},
        // Beyond 32 bits: the letter's default, also over an earlier value.
        {"P1=a/C2147483648/V99999999999/M5", {"a", 0, 5, 1, 0, 0, 0}},
        {"P1=a/V5/V4294967297", {"a", 0, 0, 1, 0, 0, 0}},
        // Only 64 characters of a field are examined.
        {"P1=a/" + Field64(zeros62 + "7") + "x", {"a", 7, 0, 1, 0, 0, 0}},
        {"P1=a/V" + zeros63 + "7", {"a", 0, 0, 0, 0, 0, 0}},
        {"x.alf/C3", {"", 0, 0, 1, 0, 0, 0}},  // no "=": no step
        {"", {"", 0, 0, 1, 0, 0, 0}},
    };
    // The line is parsed a second time only to show the result in the failure message.
    for (const auto& c : cases) EXPECT_TRUE(SameStep(ParseStepLine(c.line), c.want)) << c.line << " -> " << Show(ParseStepLine(c.line));
}

TEST(StepLine, FileFieldForStepsAndForReferences) {
    const struct {
        const char* line;
        const char* step;
        const char* reference;
    } cases[] = {
        {"P1=Show_1.alf/C1/M0/V1/L0", "Show_1.alf", "Show_1.alf"},
        {"  P9 = show_1.ALF / C1 ", "show_1.ALF", "show_1.ALF"},
        {"=x.alf", "x.alf", "x.alf"},
        {"P1=a=b.alf/C1", "a=b.alf", "a=b.alf"},
        {"Show_2.bmp/C0/M0", "", "Show_2.bmp"},  // no key: no step, still a reference
        {" Show_2.bmp ", "", "Show_2.bmp"},
        {"P1=", "", ""},
        {"P1=/C1", "", ""},
        {"   ", "", ""},
    };
    for (const auto& c : cases) {
        // The file is cut at the first "=" ("a=b.alf" stays whole); a line with no "=" gives no
        // step, but ReferencedFile still takes its trimmed text, and a key with an empty file
        // gives neither.
        EXPECT_EQ(StepFile(c.line), c.step) << c.line;
        EXPECT_EQ(ReferencedFile(c.line), c.reference) << c.line;
    }
}

TEST(StepLine, StepsCountOnlyLinesWithAFile) {
    const TStringList noSteps = {"", "P1=/C1"};
    // Lines with an empty file are not steps, so the index is -1 and the count is 0.
    EXPECT_EQ(StepLineIndex(noSteps, 0), -1);
    EXPECT_EQ(CountSteps(noSteps), 0);
    // With no step, the program values fall back to S0/O0.
    EXPECT_EQ(ProgramValuesText(noSteps), "S0/O0");
    EXPECT_EQ(StepLineIndex({}, 0), -1);

    const TStringList mixed = {"P1=", "P1=a.alf/C1/S4/O5", "", "b.alf/C1", "X=c.alf", "P1=d.bmp/S9"};
    const struct {
        int n, index;
    } cases[] = {{0, 1}, {1, 4}, {2, 5}, {3, -1}, {-1, -1}};
    // A negative n, or one past the last step, gives -1.
    for (const auto& c : cases) EXPECT_EQ(StepLineIndex(mixed, c.n), c.index) << c.n;
    EXPECT_EQ(CountSteps(mixed), 3);
    EXPECT_EQ(ProgramValuesText(mixed), "S4/O5");  // S and O of step 0 only
}

TEST(StepLine, RewritingFieldsPlacesEachLetterOnce) {
    const struct {
        const char* line;
        const char* file;
        int C, M, V, L;
        const char* want;
    } cases[] = {
        // Lines in the writer's order keep six places, padding with empty ones.
        {"P1=a.alf/C1/M0/V1/L0", "", 2, -1, -1, -1, "P1=a.alf/C2/M0/V1/L0//"},
        {"P1=a.alf/C1/M0/V1/L0/S3/O4", "", -1, -1, -1, -1, "P1=a.alf/C1/M0/V1/L0/S3/O4"},
        {"P1=a.alf/C1/M0/V1/L0", "b.bmp", -1, 5, -1, -1, "P1=b.bmp/C1/M5/V1/L0//"},
        {"P1=a.alf", "", 2, -1, -1, -1, "P1=a.alf/C2/////"},
        {"P1=a.alf/C1", "", -1, -1, -1, 7, "P1=a.alf/C1///L7//"},
        {" P1 = a.alf / C1 / M0 ", "", -1, -1, -1, -1, "P1=a.alf/C1/M0////"},
        {"P1=a/C1/M0/V1/L0/S0/O0/X9", "", -1, -1, -1, -1, "P1=a/C1/M0/V1/L0/S0/O0"},
        // Other orders: the value goes where its letter stands.
        {"P1=a.alf/M0/C1/V1/L0", "", 2, -1, -1, -1, "P1=a.alf/M0/C2/V1/L0//"},
        {"P1=a.alf/C1/M0/C5", "", 9, -1, -1, -1, "P1=a.alf/C9/M0/C9///"},
        // A missing letter whose place holds another letter takes the first free place.
        {"P1=a.alf/M3", "", 2, -1, -1, -1, "P1=a.alf/M3/C2////"},
        {"P1=a.alf/xx/M0", "", 2, -1, -1, -1, "P1=a.alf/C2/M0////"},
        {"P1=a.alf/C1/C2/V1/L0/S0/O0", "", -1, 5, -1, -1, "P1=a.alf/M5/C2/V1/L0/S0/O0"},
        {"P1=a/O1/S2/L3/V4/M5", "", 6, -1, -1, -1, "P1=a/O1/S2/L3/V4/M5/C6"},
    };
    for (const auto& c : cases) {
        // -1 leaves a value as it was, and an empty file keeps the old name.
        const std::string got = RewriteStepFields(c.line, c.file, c.C, c.M, c.V, c.L);
        EXPECT_EQ(got, c.want) << c.line;
        // Whatever the layout, a reader now sees the new values and the old ones elsewhere.
        TParPasso want = ParseStepLine(c.line);
        // An empty C string here means the file name is kept.
        if (*c.file) want.File = c.file;
        if (c.C >= 0) want.C = c.C;
        if (c.M >= 0) want.M = c.M;
        if (c.V >= 0) want.V = c.V;
        if (c.L >= 0) want.L = c.L;
        EXPECT_TRUE(SameStep(ParseStepLine(got), want)) << c.line << " -> " << got;
    }
}

// Only S and O change, with -1 keeping the old value; a line with fewer than six fields after the
// file is padded with empty places first.
TEST(StepLine, RewritingProgramValues) {
    const struct {
        const char* line;
        int S, O;
        const char* want;
    } cases[] = {
        {"P1=a.alf/C2/M0/V1/L0//", 5, -1, "P1=a.alf/C2/M0/V1/L0/S5/"},
        {"P1=a.alf/C1/M0/V1/L0/S0/O0", 3, 4, "P1=a.alf/C1/M0/V1/L0/S3/O4"},
        {"P1=a.alf/C1/M0/V1/L0", -1, -1, "P1=a.alf/C1/M0/V1/L0//"},
        {"P1=a.alf/S1/O2/C1", 7, -1, "P1=a.alf/S7/O2/C1///"},
        {"P1=a.alf/C1/M0/V1/L0/O2/S1", 8, 9, "P1=a.alf/C1/M0/V1/L0/O9/S8"},
    };
    for (const auto& c : cases) {
        const std::string got = RewriteProgramValues(c.line, c.S, c.O);
        EXPECT_EQ(got, c.want) << c.line;
        const TParPasso p = ParseStepLine(got), old = ParseStepLine(c.line);
        EXPECT_EQ(p.S, c.S >= 0 ? c.S : old.S) << got;
        EXPECT_EQ(p.O, c.O >= 0 ? c.O : old.O) << got;
    }
}

TEST(StoreNames, BareNamesOnly) {
    const struct {
        std::string name;
        bool bare;
    } cases[] = {
        {"Show", true}, {"Show_1.alf", true}, {"Show 2", true}, {"x=y.alf", true}, {"caf\xE9", true},
        {"", false}, {".", false}, {"..", false}, {"../x", false}, {"a/b", false}, {"a\\b", false},
        {"a..b", false}, {"a\tb", false}, {"a\r\nb", false}, {std::string("a\0b", 3), false}, {"a\x1F", false}, {"a\x7F", false},
        {"/etc/passwd", false},
    };
    // Bare names may hold blanks, '=' and bytes above 0x7F; empty names, ".", any "..", slashes of
    // either kind and control bytes, NUL and 0x7F included, are refused; the NUL case is built
    // with a length so the string keeps its third byte.
    for (const auto& c : cases) EXPECT_EQ(IsBareName(c.name), c.bare) << c.name;

    // FolderText adds a trailing slash only when it is missing and leaves an empty folder empty.
    EXPECT_EQ(FolderText("/p/q"), "/p/q/");
    EXPECT_EQ(FolderText("/p/q/"), "/p/q/");
    EXPECT_EQ(FolderText(""), "");
}

TEST(StoreNames, SortedSetIgnoresLetterCase) {
    TSortedNames set;
    EXPECT_TRUE(set.Add("b"));
    EXPECT_TRUE(set.Add("Show"));
    EXPECT_TRUE(set.Add("A"));
    // Duplicates are found without letter case; Add returns false and keeps the first spelling.
    EXPECT_FALSE(set.Add("SHOW"));  // the first spelling stays
    EXPECT_TRUE(set.Add("c"));
    // Names come back sorted without letter case, so "c" falls before "Show".
    EXPECT_EQ(set.Names(), (TStringList{"A", "b", "c", "Show"}));
    EXPECT_TRUE(set.Contains("show"));
    EXPECT_FALSE(set.Contains("d"));
    EXPECT_TRUE(set.Remove("C"));
    // A second removal finds nothing and returns false.
    EXPECT_FALSE(set.Remove("C"));
    EXPECT_EQ(set.Names(), (TStringList{"A", "b", "Show"}));
    // LinesText ends every line with CR LF, empty lines included.
    EXPECT_EQ(LinesText({"a", "", "b"}), "a\r\n\r\nb\r\n");
}
