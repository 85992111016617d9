#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Files.h"
#include "TempDir.h"
#include "TextPage.h"

namespace {

TDateTime Hms(int h, int m, int s) { return (h * 3600 + m * 60 + s) / 86400.0; }

// A page using every kind of cell on a 2 x 2 wall.
TextPage RichPage() {
    TextPage p;
    p.Cells[0][0][0].text = "HELLO";
    p.Cells[0][0][1].type = FieldType::Hour;
    p.Cells[1][0][2].text = "A=B";
    p.Cells[1][0][2].blink = true;
    LineField& c = p.Cells[0][1][3];
    c.type = FieldType::CountUp;
    c.format = "mm:ss";
    c.option = 1;
    c.start = Hms(0, 1, 30);
    c.stop = Hms(0, 5, 0);
    c.stopEnabled = true;
    LineField& lap = p.Cells[1][1][0];
    lap.type = FieldType::Lap;
    lap.format = "LAP";
    lap.start = 130;  // a lap number that looks like a row code
    LineField& r = p.Cells[1][1][1];
    r.type = FieldType::Radar;
    r.radarUnit = 1;
    r.radarText = "MPH";
    p.ScrollEnabled = true;
    p.ScrollRowCode = 131;
    p.ScrollHeight = 2;
    p.ScrollText = "NEWS OF THE DAY";
    return p;
}

}  // namespace

TEST(TextPage, ParsesRecordKeys) {
    struct Case {
        std::string line;
        bool ok;
        int column, row, slot;
    };
    const std::vector<Case> cells = {
        {"\xA7L1_0_3=ABCDEFGH", true, 1, 0, 3},
        {"\xA7L12_7_9=X", true, 12, 7, 9},  // beyond the wall: accepted here
        {"\xA7Lx_0_0=ABC", false, -1, 0, 0},
        {"\xA7L0_0=ABC", false, 0, 0, -1},
        {"\xA7L0_0_0", true, 0, 0, 0},  // no "=": the key runs to the end
        {"\xA7L99999999999_0_0=A", false, -1, 0, 0},  // too large: no position
        {"\xA7S129=\xA7H1\xA7TX", false, -1, -1, -1},
        {" \xA7L0_0_0=A", false, -1, -1, -1},  // the head opens the line
    };
    for (const Case& c : cells) {
        const CellKey k = ParseCellLine(c.line);
        EXPECT_EQ(k.ok, c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(k.column * 10000 + k.row * 100 + k.slot, c.column * 10000 + c.row * 100 + c.slot) << c.line;
        }
    }
    const RowRecord a = ParseRowLine("\xA7S129=\xA7H2\xA7TWELCOME");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.row, 1);
    EXPECT_EQ(a.height, 2);
    EXPECT_EQ(a.text, "WELCOME");
    const RowRecord b = ParseRowLine("\xA7S128=\xA7TPLAIN");
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.height, 1);
    EXPECT_EQ(b.text, "PLAIN");
    EXPECT_FALSE(ParseRowLine("\xA7S5=\xA7H1\xA7TX").ok);
    EXPECT_FALSE(ParseRowLine("\xA7T128=\xA7H1\xA7TX").ok);  // scrolling off
    EXPECT_FALSE(ParseRowLine("\xA7Sab=\xA7H1\xA7TX").ok);
    // A lap cell holds "S130" in its text: it stays a cell, not a row.
    EXPECT_FALSE(ParseRowLine("\xA7L0_0_0=\xA7ON\xA7" "F        \xA7" "A00\xA7S130").ok);
}

TEST(TextPage, WritesTheDocumentedBytes) {
    TextPage p;
    p.Cells[0][0][0].text = "HELLO";
    p.Cells[0][0][1].type = FieldType::Hour;
    p.ScrollEnabled = true;
    p.ScrollText = "NEWS";
    EXPECT_EQ(BuildTextPageText(p, 1, 1),
              "\xA7L0_0_0=HELLO\r\n\xA7L0_0_1=\xA7O4\r\n\xA7S128=\xA7H1\xA7TNEWS");
    // Cells outside the wall in use are not written; an enabled empty scroll is.
    p.Cells[1][0][0].text = "HIDDEN";
    p.ScrollText.clear();
    EXPECT_EQ(BuildTextPageText(p, 1, 1), "\xA7L0_0_0=HELLO\r\n\xA7L0_0_1=\xA7O4\r\n\xA7S128=\xA7H1\xA7T");
    // Empty page: empty file.
    EXPECT_EQ(BuildTextPageText(TextPage(), 3, 5), "");
    // Disabled scrolling with text on the lower row of module row 1.
    TextPage d;
    d.ScrollRowCode = 131;
    d.ScrollText = "ABC";
    EXPECT_EQ(BuildTextPageText(d, 1, 2), "\xA7T131=\xA7H1\xA7TABC");
    TextPage back;
    back.ScrollEnabled = true;
    ASSERT_TRUE(ParseTextPage(BuildTextPageText(d, 1, 2), 2, back));
    EXPECT_FALSE(back.ScrollEnabled);
    EXPECT_EQ(back.ScrollText, "ABC");
    EXPECT_EQ(back.ScrollRowCode, 131);
}

TEST(TextPage, WriteReadWriteGivesTheSameBytes) {
    const TextPage p = RichPage();
    const std::string first = BuildTextPageText(p, 2, 2);
    TextPage q;
    std::string err;
    ASSERT_TRUE(ParseTextPage(first, 2, q, &err)) << err;
    EXPECT_EQ(BuildTextPageText(q, 2, 2), first);
    EXPECT_EQ(q.Cells[0][0][0].text, "HELLO");
    EXPECT_EQ(q.Cells[1][0][2].text, "A=B");  // everything after the first "="
    EXPECT_TRUE(q.Cells[1][0][2].blink);
    EXPECT_EQ(q.Cells[0][1][3].format, "mm:ss");
    EXPECT_DOUBLE_EQ(q.Cells[0][1][3].start, Hms(0, 1, 30));
    EXPECT_TRUE(q.Cells[0][1][3].stopEnabled);
    EXPECT_DOUBLE_EQ(q.Cells[1][1][0].start, 130);
    EXPECT_EQ(q.Cells[1][1][1].radarUnit, 1);
    EXPECT_TRUE(q.ScrollEnabled);
    EXPECT_EQ(q.ScrollHeight, 2);
    EXPECT_EQ(q.ScrollRowCode, 131);
    EXPECT_EQ(q.ScrollText, "NEWS OF THE DAY");

    // Through a file, too.
    TTempDir dir("pw-textpage");
    ASSERT_TRUE(SaveTextPage(dir / "p.txt", p, 2, 2));
    TextPage r;
    ASSERT_TRUE(LoadTextPage(dir / "p.txt", 2, r));
    EXPECT_EQ(BuildTextPageText(r, 2, 2), first);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(dir / "p.txt", bytes));
    EXPECT_EQ(bytes, first);
}

TEST(TextPage, SavingRefusesWhatThePageCannotHold) {
    // Formats are stored as they stand: a section sign would open a field code.
    struct FormatCase {
        std::string format;
        bool storable;
    };
    const std::vector<FormatCase> formats = {
        {"hh:mm:ss", true}, {"", true}, {"LAP \xE9", true}, {"mm\xA7Tss", false}, {"\xA7S", false}, {"\xA7", false},
    };
    for (const FormatCase& c : formats) {
        std::string why;
        EXPECT_EQ(CheckCounterFormat(c.format, &why), c.storable) << c.format;
        EXPECT_EQ(why.empty(), c.storable) << c.format;
    }

    TTempDir dir("pw-textpage");
    struct Case {
        const char* name;
        int32_t type;
        std::string format;
        int column;  // of the cell on a 1 x 1 wall; 1 is outside it
        bool saved;
    };
    const std::vector<Case> cases = {
        {"count-up", FieldType::CountUp, "mm\xA7Tss", 0, false},
        {"count-down", FieldType::CountDown, "\xA7" "E1", 0, false},
        {"lap", FieldType::Lap, "L\xA7S9", 0, false},
        {"plain cell keeps no format", FieldType::Plain, "\xA7T", 0, true},
        {"cell outside the wall is not written", FieldType::CountUp, "\xA7T", 1, true},
        {"ordinary format", FieldType::CountUp, "hh:mm:ss", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("page.txt", "old page");
        TextPage p;
        LineField& f = p.Cells[c.column][0][1];
        f.type = c.type;
        f.text = "TEXT";
        f.format = c.format;
        std::string err;
        EXPECT_EQ(SaveTextPage(path, p, 1, 1, &err), c.saved);
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(path, bytes));
        if (c.saved) {
            EXPECT_TRUE(err.empty()) << err;
            TextPage back;
            EXPECT_TRUE(LoadTextPage(path, 1, back));
        } else {
            EXPECT_EQ(bytes, "old page");  // the file is not touched
            EXPECT_NE(err.find("\xA7"), std::string::npos) << err;
            EXPECT_NE(err.find("0_0_1"), std::string::npos) << err;  // which line
        }
    }

    // A folder that does not exist: no file, and a message that names it.
    std::string err;
    EXPECT_FALSE(SaveTextPage(dir / "missing/page.txt", RichPage(), 2, 2, &err));
    EXPECT_NE(err.find(dir / "missing/page.txt"), std::string::npos) << err;
    EXPECT_FALSE(FileExists(dir / "missing/page.txt"));
}

TEST(TextPage, ReadingClearsLinesButKeepsSettings) {
    TextPage p = RichPage();
    p.Cells[2][4][3].text = "OLD";
    p.Cells[2][4][3].format = "ss";  // settings of a cell the file does not name stay
    ASSERT_TRUE(ParseTextPage("\xA7L0_0_0=NEW\r\n", 1, p));
    EXPECT_EQ(p.Cells[0][0][0].text, "NEW");
    EXPECT_EQ(p.Cells[2][4][3].text, "");
    EXPECT_EQ(p.Cells[2][4][3].format, "ss");
    EXPECT_EQ(p.Cells[0][0][1].type, FieldType::Plain);
    EXPECT_FALSE(p.Cells[1][0][2].blink);
    EXPECT_FALSE(p.ScrollEnabled);  // no scrolling record: off, empty, first row
    EXPECT_EQ(p.ScrollText, "");
    EXPECT_EQ(p.ScrollRowCode, 128);
    // Records beyond the table, lines that are no records, LF-only ends.
    ASSERT_TRUE(ParseTextPage("junk\n\xA7L3_0_0=X\n\xA7L0_5_0=Y\n\xA7L0_0_4=Z\n\xA7L2_4_3=W\n", 5, p));
    EXPECT_EQ(p.Cells[2][4][3].text, "W");
    EXPECT_EQ(p.Cells[0][0][0].text, "");
}

TEST(TextPage, ScrollRecordIsSearchedOnTheWallRowsOnly) {
    TextPage p;
    const std::string text = "\xA7L0_0_0=A\r\n\xA7S134=\xA7H2\xA7TFAR";
    ASSERT_TRUE(ParseTextPage(text, 2, p));  // two modules high: codes 128..131
    EXPECT_FALSE(p.ScrollEnabled);
    EXPECT_EQ(p.ScrollText, "");
    ASSERT_TRUE(ParseTextPage(text, 3, p));  // codes up to 133
    EXPECT_FALSE(p.ScrollEnabled);
    ASSERT_TRUE(ParseTextPage(text, 4, p));
    EXPECT_TRUE(p.ScrollEnabled);
    EXPECT_EQ(p.ScrollRowCode, 134);
    EXPECT_EQ(p.ScrollText, "FAR");
    // A record followed by another line is cut at its line end.
    ASSERT_TRUE(ParseTextPage("\xA7S129=\xA7H1\xA7TONE\r\n\xA7L0_0_0=B\r\n", 1, p));
    EXPECT_EQ(p.ScrollText, "ONE");
    EXPECT_EQ(p.ScrollHeight, 1);
    EXPECT_EQ(p.Cells[0][0][0].text, "B");
}

TEST(TextPage, AFailedReadLeavesThePreviousPage) {
    TextPage p = RichPage();
    const std::string before = BuildTextPageText(p, 2, 2);
    std::string err;
    EXPECT_FALSE(ParseTextPage("\xA7L0_0_0=OK\r\n\xA7L0_0_1=\xA7OK\xA7" "F\xA7" "A00\xA7S25:00:00\xA7T00:00:00\xA7" "E0\r\n",
                               2, p, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(BuildTextPageText(p, 2, 2), before);
    EXPECT_EQ(p.Cells[0][0][0].text, "HELLO");
    EXPECT_FALSE(LoadTextPage("/nonexistent/page.txt", 2, p, &err));
    EXPECT_EQ(BuildTextPageText(p, 2, 2), before);
}

TEST(TextPage, StepModeFillsOnlyTheStepCopy) {
    LineFieldTable t;
    t.Cells[0][0][0].type = FieldType::Date;  // the edit data stays
    t.Cells[2][2][2].stepText = "STALE";
    const std::string text = BuildTextPageText(RichPage(), 2, 2);
    ASSERT_TRUE(ParseTextPageStep(text, 2, t));
    EXPECT_EQ(t.Cells[0][0][0].type, FieldType::Date);
    EXPECT_EQ(t.Cells[0][0][0].stepText, "HELLO");
    EXPECT_EQ(t.Cells[0][0][1].stepText, "");  // hour: filled in by the controller
    EXPECT_EQ(t.Cells[1][0][2].stepText, "\xA7" "BA=B");
    EXPECT_TRUE(t.Cells[1][0][2].stepBlink);
    EXPECT_EQ(t.Cells[0][1][3].stepText, "");  // counters give an empty step text
    EXPECT_EQ(t.Cells[1][1][0].stepText, "");
    EXPECT_EQ(t.Cells[1][1][1].stepText, "");  // radar
    EXPECT_EQ(t.Cells[2][2][2].stepText, "");
    EXPECT_EQ(t.StepScrollText, "NEWS OF THE DAY");
    EXPECT_EQ(t.StepScrollHeight, 2);
    EXPECT_EQ(t.StepScrollRow, 131);
    // A disabled record still gives the step its text; none gives an empty one.
    ASSERT_TRUE(ParseTextPageStep("\xA7T129=\xA7H1\xA7TOFF", 1, t));
    EXPECT_EQ(t.StepScrollText, "OFF");
    EXPECT_EQ(t.StepScrollHeight, 1);
    ASSERT_TRUE(ParseTextPageStep("", 1, t));
    EXPECT_EQ(t.StepScrollText, "");
    // Failure: nothing changes.
    t.Cells[0][0][0].stepText = "KEEP";
    EXPECT_FALSE(ParseTextPageStep("\xA7L0_0_0=\xA7OL\xA7" "F\xA7" "A00\xA7Sxx:00:00\xA7T\xA7" "E0", 1, t));
    EXPECT_EQ(t.Cells[0][0][0].stepText, "KEEP");
}

// A page cut short anywhere but after a whole record is refused, and the open page
// stays; every whole prefix that ends after a record reads.
TEST(TextPage, ATruncatedFileIsRefused) {
    const std::string whole = BuildTextPageText(RichPage(), 2, 2);
    TextPage keep = RichPage();
    keep.Cells[2][4][3].text = "KEEP";
    const std::string before = BuildTextPageText(keep, 3, 5);
    int refused = 0;
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        const std::string part = whole.substr(0, cut);
        TextPage p = keep;
        std::string err;
        const bool endsAtRecord = part.back() == '\n';
        if (endsAtRecord) {
            EXPECT_TRUE(ParseTextPage(part, 2, p, &err)) << cut << ": " << err;
            continue;
        }
        // A cut inside the last record's text cannot be told from a shorter text.
        const size_t lastHead = whole.rfind("\xA7S131=\xA7H2\xA7T");
        if (cut >= lastHead + 11) continue;
        if (part.back() == '\r') continue;  // CR is a line end too
        EXPECT_FALSE(ParseTextPage(part, 2, p, &err)) << cut;
        EXPECT_NE(err.find("line"), std::string::npos) << err;
        EXPECT_EQ(BuildTextPageText(p, 3, 5), before) << cut;
        ++refused;
    }
    EXPECT_GT(refused, 50);
}

// Times are written with ':' always and read with ':' or '.' (a file from a system
// whose time separator is '.').
TEST(TextPage, CounterTimesReadWithEitherSeparator) {
    const std::string dotted = "\xA7L0_0_0=\xA7OK\xA7" "F   mm:ss\xA7" "A01\xA7S00.01.30\xA7T00.05.00\xA7" "E1\r\n";
    TextPage p;
    std::string err;
    ASSERT_TRUE(ParseTextPage(dotted, 1, p, &err)) << err;
    EXPECT_DOUBLE_EQ(p.Cells[0][0][0].start, Hms(0, 1, 30));
    EXPECT_DOUBLE_EQ(p.Cells[0][0][0].stop, Hms(0, 5, 0));
    EXPECT_TRUE(p.Cells[0][0][0].stopEnabled);
    EXPECT_EQ(BuildTextPageText(p, 1, 1),
              "\xA7L0_0_0=\xA7OK\xA7" "F   mm:ss\xA7" "A01\xA7S00:01:30\xA7T00:05:00\xA7" "E1\r\n");
    // A bad time names its line.
    EXPECT_FALSE(ParseTextPage("\xA7L0_0_0=A\r\n\xA7L0_0_1=\xA7OK\xA7" "F\xA7" "A00\xA7S00:7x:00\xA7T\xA7" "E0\r\n", 1,
                               p, &err));
    EXPECT_NE(err.find("line 2"), std::string::npos) << err;
}
