// .xls sheets: the BIFF8 writer read back by freexl and by xlrd, and sheets written by
// xlwt read here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "Files.h"
#include "TempDir.h"
#include "XlsReader.h"
#include "XlsText1252.h"
#include "XlsTools.h"
#include "XlsWriter.h"

namespace {

// Builds a text cell; its number keeps the default, so ExpectSameCells also checks that the reader
// leaves a text cell's number unset.
XlsCell Text(const std::string& t) {
    XlsCell c;
    c.kind = XlsCell::Kind::Text;
    c.text = t;
    return c;
}
XlsCell Number(double v, const std::string& text) {
    XlsCell c;
    c.kind = XlsCell::Kind::Number;
    c.number = v;
    c.text = text;
    return c;
}

// Cells are stored row by row, rows * columns of them, each starting as a default (empty) cell.
// Put and At index them as r * columns + c.
XlsSheet Sheet(int rows, int columns) {
    XlsSheet s;
    s.rows = rows;
    s.columns = columns;
    s.cells.resize(static_cast<size_t>(rows * columns));
    return s;
}
// Does no bounds check, so r and c must lie inside the sheet. In a 4 x 4 sheet, (1, 2) goes to
// index 1 * 4 + 2 = 6.
void Put(XlsSheet& s, int r, int c, XlsCell cell) { s.cells[static_cast<size_t>(r * s.columns + c)] = std::move(cell); }

// Every non-empty cell as xlrd prints it.
std::string XlrdLines(const XlsSheet& s) {
    std::ostringstream out;
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c) {
            const XlsCell& cell = s.At(r, c);
            // Empty cells print nothing, and rows then columns are walked in order, so the lines
            // come out in the same order as the xlrd script prints them.
            if (cell.kind == XlsCell::Kind::Text) out << r << ' ' << c << " T " << HexOf(cell.text) << '\n';
            if (cell.kind == XlsCell::Kind::Number) {
                char b[64];
                // %.17g prints enough digits to give back any double exactly, as Python's '%.17g'
                // does: 2.5 prints "2.5" and -1234567 prints "-1234567".
                std::snprintf(b, sizeof b, "%.17g", cell.number);
                out << r << ' ' << c << " N " << b << '\n';
            }
        }
    return out.str();
}

void ExpectSameCells(const XlsSheet& got, const XlsSheet& want) {
    // The sizes are asserted first so that At is never asked for cells of a sheet with other
    // bounds.
    ASSERT_EQ(got.rows, want.rows);
    ASSERT_EQ(got.columns, want.columns);
    for (int r = 0; r < want.rows; ++r)
        for (int c = 0; c < want.columns; ++c) {
            const XlsCell& g = got.At(r, c);
            const XlsCell& w = want.At(r, c);
            // Kinds are compared as int so that a failure prints a number.
            EXPECT_EQ(int(g.kind), int(w.kind)) << r << "," << c;
            EXPECT_EQ(g.text, w.text) << r << "," << c;
            EXPECT_EQ(g.number, w.number) << r << "," << c;
        }
}

class XlsTest : public ::testing::Test {
protected:
    // Each test gets its own folder; paths inside it are built with operator/.
    TTempDir tmp{"pw-xls"};
};

}  // namespace

// Latin letters of 8 bits, a euro sign (16-bit in the file), integers, fractions, an
// empty leading row and column; and a table long enough that the string table needs
// continuation records.
TEST_F(XlsTest, WrittenSheetReadsBackTheSameInFreexlAndXlrd) {
    // Row 0 and column 0 stay empty, so the writer must keep their place rather than start the
    // sheet at the first used cell.
    XlsSheet small = Sheet(4, 4);
    Put(small, 1, 1, Text("M\xFCller"));
    Put(small, 1, 2, Number(3, "3"));
    Put(small, 1, 3, Text("Jos\xE9 \xC6r\xF8"));
    Put(small, 2, 1, Text("Price \x80 5"));
    Put(small, 2, 2, Number(2.5, "2.5"));
    Put(small, 3, 2, Number(-1234567, "-1234567"));
    Put(small, 3, 3, Text("M\xFCller"));  // a shared string used twice

    XlsSheet big = Sheet(1000, 2);
    for (int r = 1; r < 1000; ++r) {
        Put(big, r, 0, Number(r, std::to_string(r)));
        Put(big, r, 1, Text("Comp\xE9titeur " + std::to_string(r)));
    }

    for (const XlsSheet* sheet : {&small, &big}) {
        // Both sheets are written to the same path, so the second write must replace the first
        // file whole.
        const std::string path = tmp / "out.xls";
        // Set to "x" beforehand so that the check after a good write shows the writer clears the
        // message.
        std::string error = "x";
        ASSERT_TRUE(WriteXlsSheet(path, *sheet, &error)) << error;
        EXPECT_EQ(error, "");

        XlsSheet back;
        ASSERT_TRUE(ReadXlsSheet(path, back, &error)) << error;
        ExpectSameCells(back, *sheet);

        std::string out;
        // Runs the xlrd script on the written file; out holds what it prints, which must match
        // XlrdLines line for line.
        ASSERT_TRUE(RunPython(tmp / "read.py", XlrdReadScript, {path}, out)) << out;
        EXPECT_EQ(out, XlrdLines(*sheet));
    }
}

TEST_F(XlsTest, XlwtSheetReadsAsWindows1252WithNumbersWithoutDecimals) {
    const std::string path = tmp / "in.xls";
    std::string out;
    // Row 0: 7, "Ærø", 2.5; row 1 empty; row 2: "Łukasz" (no Windows-1252), 12, text "  x ".
    ASSERT_TRUE(RunPython(tmp / "write.py", XlwtWriteScript,
                          {path, "#7|" + HexOf("\xC6r\xF8") + "|#2.5", "", "u" + HexOf("\xC5\x81ukasz") + "|#12|" +
                                                                           HexOf("  x ")},
                          out))
        << out;
    XlsSheet s;
    std::string error;
    ASSERT_TRUE(ReadXlsSheet(path, s, &error)) << error;
    // The extent is that of the used cells: three rows of which the middle one is empty, and three
    // columns.
    EXPECT_EQ(s.rows, 3);
    EXPECT_EQ(s.columns, 3);
    const struct {
        int r, c;
        XlsCell::Kind kind;
        const char* text;
    } cases[] = {
        {0, 0, XlsCell::Kind::Number, "7"},   {0, 1, XlsCell::Kind::Text, "\xC6r\xF8"},
        {0, 2, XlsCell::Kind::Number, "2.5"}, {1, 0, XlsCell::Kind::Empty, ""},
        {2, 0, XlsCell::Kind::Text, "?ukasz"}, {2, 1, XlsCell::Kind::Number, "12"},
        {2, 2, XlsCell::Kind::Text, "  x "},  {5, 9, XlsCell::Kind::Empty, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(int(s.At(c.r, c.c).kind), int(c.kind)) << c.r << "," << c.c;
        EXPECT_EQ(s.At(c.r, c.c).text, c.text) << c.r << "," << c.c;
    }
    EXPECT_EQ(s.At(0, 2).number, 2.5);
    // Only the cell whose first letter has no Windows-1252 byte is reported; it reads with "?" in
    // that letter's place.
    EXPECT_EQ(XlsCellsOutside1252(path), (std::vector<XlsCellRef>{{2, 0}}));
}

TEST_F(XlsTest, UnreadableFilesGiveAMessageAndAnEmptySheet) {
    // A plain text file that only carries the .xls name.
    const std::string text = tmp.Write("names.xls", "Number;Name\r\n1;Anna\r\n");
    XlsSheet good = Sheet(1, 1);
    Put(good, 0, 0, Text("x"));
    const std::string bytes = XlsFileBytes(good);
    // The first 700 bytes of a real one-cell file, so the file starts well but ends short.
    const std::string cut = tmp.Write("cut.xls", bytes.substr(0, 700));
    for (const std::string& path : {tmp / "missing.xls", text, cut}) {
        // The read starts from a filled sheet, so the checks below show that a failed read empties
        // it.
        XlsSheet s = good;
        std::string error;
        EXPECT_FALSE(ReadXlsSheet(path, s, &error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(s.rows, 0);
        EXPECT_TRUE(s.cells.empty());
        EXPECT_TRUE(XlsCellsOutside1252(path).empty());
    }
}

TEST_F(XlsTest, FailedWriteLeavesTheOldFileAndSaysSo) {
    const std::string path = tmp.Write("old.xls", "old contents");
    XlsSheet s = Sheet(1, 1);
    Put(s, 0, 0, Text("new"));
    // A sheet beyond the format's limits is refused before anything is written.
    XlsSheet huge = Sheet(1, XlsMaxColumns + 1);
    XlsSheet longText = Sheet(1, 1);
    Put(longText, 0, 0, Text(std::string(XlsMaxTextLength + 1, 'a')));
    XlsSheet negative;
    negative.rows = -1;
    for (const XlsSheet* bad : {&huge, &longText, &negative}) {
        std::string error;
        EXPECT_FALSE(WriteXlsSheet(path, *bad, &error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // A missing folder makes the write fail, and the message names the path.
    EXPECT_FALSE(WriteXlsSheet(tmp / "no-such-folder/new.xls", s, &error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos);
    // None of the failed writes may have touched the existing file.
    std::string now;
    ASSERT_TRUE(ReadFileBytes(path, now));
    EXPECT_EQ(now, "old contents");
    // A good write replaces it whole.
    ASSERT_TRUE(WriteXlsSheet(path, s, &error)) << error;
    XlsSheet back;
    ASSERT_TRUE(ReadXlsSheet(path, back, &error)) << error;
    EXPECT_EQ(back.At(0, 0).text, "new");
}

// A sheet in a folder whose name goes beyond ASCII: written under the UTF-8 name, read back from it.
TEST_F(XlsTest, SheetBeyondAsciiNameWritesAndReadsBack) {
    XlsSheet sheet = Sheet(2, 2);
    Put(sheet, 1, 1, Text("M\xFCller"));
    ASSERT_TRUE(CreateDir(tmp / "R\xE9sultats"));
    const std::string path = tmp / "R\xE9sultats/L\xE4ufer.xls";
    std::string error;
    ASSERT_TRUE(WriteXlsSheet(path, sheet, &error)) << error;
    // The name was given with the 8-bit byte \xE9, and the file must be found on disk under its
    // UTF-8 bytes \xC3\xA9.
    EXPECT_TRUE(std::filesystem::is_regular_file(tmp / "R\xC3\xA9sultats/L\xC3\xA4ufer.xls"));
    XlsSheet back;
    ASSERT_TRUE(ReadXlsSheet(path, back, &error)) << error;
    ExpectSameCells(back, sheet);
}
