#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FakeClock.h"
#include "Files.h"
#include "SheetClamp.h"
#include "SheetRecords.h"
#include "TempDir.h"
#include "XlsReader.h"
#include "XlsTools.h"
#include "XlsWriter.h"

namespace {

// Writes an .xls with Debian's python3-xlwt from a script body that fills `sheet`.
bool WriteXlsScript(const std::string& path, const std::string& body) {
    TTempDir dir;
    std::string out;
    return RunPython(dir / "make.py",
                     "# -*- coding: utf-8 -*-\n"
                     "import sys, xlwt\n"
                     "book = xlwt.Workbook(encoding='utf-8')\n"
                     "sheet = book.add_sheet('Lines')\n" +
                         body + "book.save(sys.argv[1])\n",
                     {path}, out);
}

// The offset of the first record of type in the worksheet of an xlwt file (after its BOF).
size_t SheetRecord(const std::string& bytes, uint16_t type) {
    size_t p = bytes.find(std::string("\x09\x08\x10\x00\x00\x06\x10\x00", 8));
    while (p != std::string::npos && p + 4 <= bytes.size()) {
        const auto t = static_cast<uint16_t>(uint8_t(bytes[p]) | uint8_t(bytes[p + 1]) << 8);
        const auto l = static_cast<size_t>(uint8_t(bytes[p + 2]) | uint8_t(bytes[p + 3]) << 8);
        if (t == type) return p;
        p += 4 + l;
    }
    return std::string::npos;
}

// Column B of rows 1..5 holds "B1".."B5".
std::string ColumnBSheet(const std::string& path) {
    if (!WriteXlsScript(path, "for r in range(5): sheet.write(r, 1, u'B%d' % (r + 1))\n")) return "";
    std::string bytes;
    return ReadFileBytes(path, bytes) ? bytes : "";
}

// Replaces the reader with a shell script for one test.
class TScriptReader {
public:
    TScriptReader(const TTempDir& dir, const std::string& body, int timeoutMs = 2000) {
        const std::string path = dir.Write("reader.sh", "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        SetXlsReaderProgram(path, timeoutMs);
    }
    ~TScriptReader() { SetXlsReaderProgram(""); }
};

}  // namespace

TEST(XlsReader, ReadsTextsAndNumbersAsTheProgramDoes) {
    TTempDir dir;
    const std::string path = dir / "sheet.xls";
    ASSERT_TRUE(WriteXlsScript(path,
                         "sheet.write(0, 0, u'Caf\\u00e9 \\u00c0\\u00df')\n"
                         "sheet.write(1, 0, 3)\n"
                         "sheet.write(2, 0, 2.5)\n"
                         "sheet.write(3, 2, u'\\u20ac 5')\n"
                         "sheet.write(4, 0, 1e20)\n"
                         "sheet.write(5, 0, -0.1)\n"
                         "sheet.write(6, 1, u'')\n"
                         "sheet.write(1, 1, u'')\n"))
        << "python3-xlwt is needed";
    XlsSheet s;
    std::string err;
    ASSERT_TRUE(ReadXlsSheet(path, s, &err)) << err;
    EXPECT_EQ(s.rows, 6);  // the empty text of the last row is not used
    EXPECT_EQ(s.columns, 3);
    EXPECT_EQ(s.At(0, 0).kind, XlsCell::Kind::Text);
    EXPECT_EQ(s.At(0, 0).text, "Caf\xE9 \xC0\xDF");  // Windows-1252 bytes
    EXPECT_EQ(s.At(1, 0).kind, XlsCell::Kind::Number);
    EXPECT_EQ(s.At(1, 0).text, "3");
    EXPECT_DOUBLE_EQ(s.At(1, 0).number, 3);
    EXPECT_EQ(s.At(2, 0).text, "2.5");
    EXPECT_EQ(s.At(3, 2).text, "\x80 5");
    EXPECT_EQ(s.At(4, 0).text, "1e+20");
    EXPECT_EQ(s.At(5, 0).text, "-0.1");
    EXPECT_EQ(s.At(1, 1).kind, XlsCell::Kind::Empty);  // an empty text is an empty cell
    EXPECT_EQ(s.At(3, 0).kind, XlsCell::Kind::Empty);
    EXPECT_EQ(s.At(3, 0).text, "");
    // Outside the sheet: an empty cell.
    EXPECT_EQ(s.At(100, 0).kind, XlsCell::Kind::Empty);
    EXPECT_EQ(s.At(-1, -1).text, "");
}

TEST(XlsReader, FilesThatAreNoSheetGiveAMessage) {
    TTempDir dir;
    const std::string notXls = dir.Write("text.xls", "just some text, not a workbook\n");
    const std::string empty = dir.Write("empty.xls", "");
    for (const std::string& path : {notXls, empty, dir / "missing.xls", dir.path()}) {
        XlsSheet s;
        s.rows = 5;
        std::string err;
        EXPECT_FALSE(ReadXlsSheet(path, s, &err)) << path;
        EXPECT_FALSE(err.empty()) << path;
        EXPECT_EQ(s.rows, 0);
        EXPECT_TRUE(s.cells.empty());
    }
}

// A sheet whose cell was written twice: freexl opens it without a handle; that is
// a clear failure, not a crash.
TEST(XlsReader, ASheetFreexlRefusesGivesAMessage) {
    TTempDir dir;
    const std::string path = dir / "twice.xls";
    ASSERT_TRUE(WriteXlsScript(path, "sheet = book.get_sheet(0)\n"
                               "sheet._cell_overwrite_ok = True\n"
                               "sheet.write(0, 0, u'A')\n"
                               "sheet.write(0, 0, 42)\n"));
    XlsSheet s;
    std::string err;
    EXPECT_FALSE(ReadXlsSheet(path, s, &err));
    EXPECT_NE(err.find("Excel sheet"), std::string::npos) << err;
}

// Numbers read as a person reads them in the sheet: at most 15 significant digits, no
// trailing zeros.
TEST(XlsReader, NumbersReadAsTheSheetShowsThem) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.1 + 0.2, "0.3"},      {3, "3"},          {2.5, "2.5"},         {-0.1, "-0.1"},
                 {1.0 / 3, "0.333333333333333"}, {-0.0, "0"}, {1e20, "1e+20"},  {123456789012345, "123456789012345"},
                 {0.000125, "0.000125"}};
    for (const auto& c : cases) EXPECT_EQ(XlsNumberText(c.value), c.text) << c.text;
    TTempDir dir;
    const std::string path = dir / "sum.xls";
    ASSERT_TRUE(WriteXlsScript(path, "sheet.write(0, 0, 0.1 + 0.2)\n"));
    XlsSheet s;
    ASSERT_TRUE(ReadXlsSheet(path, s));
    EXPECT_EQ(s.At(0, 0).text, "0.3");
}

// Only the rows and columns asked for are read; the sheet holds the used part of them.
TEST(XlsReader, ReadsOnlyTheCellsAskedFor) {
    TTempDir dir;
    const std::string path = dir / "grid.xls";
    ASSERT_TRUE(WriteXlsScript(path, "for r in range(6):\n"
                                     "    for c in range(5): sheet.write(r, c, u'%d,%d' % (r, c))\n"));
    XlsCellRange range;
    range.firstRow = 1;
    range.lastRow = 2;
    range.columns = {3, 1};
    XlsSheet s;
    std::string err;
    ASSERT_TRUE(ReadXlsSheet(path, range, s, &err)) << err;
    EXPECT_EQ(s.rows, 3);
    EXPECT_EQ(s.columns, 4);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c) {
            const bool asked = (r == 1 || r == 2) && (c == 1 || c == 3);
            EXPECT_EQ(s.At(r, c).text, asked ? std::to_string(r) + "," + std::to_string(c) : "") << r << "," << c;
        }
}

// A crafted sheet never reaches this process: one that crashes the parser (a record
// longer than the stream). Under the sanitizer build this process reports nothing.
TEST(XlsReader, ACraftedSheetIsReadApart) {
    TTempDir dir;
    std::string crash = ColumnBSheet(dir / "b.xls");
    ASSERT_FALSE(crash.empty()) << "python3-xlwt is needed";
    const size_t footer = SheetRecord(crash, 0x0015);
    ASSERT_NE(footer, std::string::npos);
    crash[footer + 2] = '\x80';
    XlsSheet s;
    std::string err;
    const std::string path = dir.Write("crash.xls", crash);
    EXPECT_FALSE(ReadXlsSheet(path, s, &err));
    EXPECT_EQ(err, "The file " + path + " is not an Excel sheet that can be read");
    EXPECT_EQ(s.rows, 0);
}

// Sheets that declare every cell of the format (65,536 x 256) and hold a few: a crafted
// DIMENSION, and a genuine one that a cell in the last row and column makes. The parser
// sets up every declared cell it is handed, but only the asked rows and columns are, so
// the read answers at once.
TEST(XlsReaderRealTime, AnOverDeclaredSheetAnswersAtOnce) {
    TTempDir dir;
    std::string over = ColumnBSheet(dir / "b.xls");
    ASSERT_FALSE(over.empty()) << "python3-xlwt is needed";
    const size_t dim = SheetRecord(over, 0x0200);
    ASSERT_NE(dim, std::string::npos);
    over.replace(dim + 4, 14, std::string("\0\0\0\0\0\0\1\0\0\0\0\1\0\0", 14));  // rows 0..65535, columns 0..255
    const std::string corner = dir / "corner.xls";
    ASSERT_TRUE(WriteXlsScript(corner, "for r in range(5): sheet.write(r, 1, u'B%d' % (r + 1))\n"
                                       "sheet.write(65535, 255, u'far')\nsheet.write(300, 1, 7)\n"));
    for (const std::string& path : {dir.Write("over.xls", over), corner}) {
        XlsCellRange lines;
        lines.firstRow = 1;
        lines.lastRow = 40;
        lines.columns = {1};
        XlsSheet s;
        std::string err;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(ReadXlsSheet(path, lines, s, &err)) << err;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_LT(ms.count(), 500) << path;
        EXPECT_EQ(s.rows, 5) << path;
        EXPECT_EQ(s.At(0, 1).text, "") << path;  // row 1 was not asked for
        EXPECT_EQ(s.At(1, 1).text, "B2") << path;
        EXPECT_EQ(s.At(4, 1).text, "B5") << path;
    }
    // A later row is there for a caller that asks for it.
    XlsCellRange later;
    later.firstRow = 300;
    later.lastRow = 300;
    later.columns = {1};
    XlsSheet s;
    std::string err;
    ASSERT_TRUE(ReadXlsSheet(corner, later, s, &err)) << err;
    EXPECT_EQ(s.At(300, 1).text, "7");
}

// Part of a sheet reads as the same cells of the whole sheet: for sheets of xlwt (its
// runs of numbers, texts and blanks, rows of their own) and of the program's writer.
TEST(XlsReader, PartOfASheetReadsAsTheWholeSheetHasIt) {
    TTempDir dir;
    const std::string xlwt = dir / "xlwt.xls";
    ASSERT_TRUE(WriteXlsScript(xlwt, "for r in range(150):\n"
                                     "    for c in range(6):\n"
                                     "        if (r + c) % 4 == 0: sheet.write(r, c, u'%d,%d' % (r, c))\n"
                                     "        elif (r + c) % 4 == 1: sheet.write(r, c, r * 10 + c)\n"
                                     "        elif (r + c) % 4 == 2: sheet.write(r, c, r + c / 8.0)\n"
                                     "        else: sheet.write(r, c, None, xlwt.easyxf('font: bold on'))\n"
                                     "sheet.write(2, 40, u'wide')\n"));
    XlsSheet written;
    written.rows = 150;
    written.columns = 6;
    written.cells.resize(900);
    for (int r = 0; r < 150; ++r)
        for (int c = 0; c < 6; ++c) {
            XlsCell& cell = written.cells[static_cast<size_t>(r * 6 + c)];
            if ((r + c) % 3 == 0) continue;
            cell.kind = (r + c) % 3 == 1 ? XlsCell::Kind::Number : XlsCell::Kind::Text;
            cell.number = r * 10 + c;
            cell.text = (r + c) % 3 == 1 ? std::to_string(r * 10 + c) : "Comp\xE9titeur " + std::to_string(r);
        }
    const std::string own = dir / "own.xls";
    std::string err;
    ASSERT_TRUE(WriteXlsSheet(own, written, &err)) << err;
    const struct {
        int firstRow, lastRow;
        std::vector<int> columns;
    } ranges[] = {{1, 40, {1}}, {0, 0, {0, 1}}, {2, 10, {0, 2, 5}}, {60, 149, {3, 40}}, {149, 149, {5}}, {89, 200, {2}}};
    for (const std::string& path : {xlwt, own}) {
        XlsSheet whole;
        ASSERT_TRUE(ReadXlsSheet(path, whole, &err)) << err;
        for (const auto& r : ranges) {
            XlsCellRange range;
            range.firstRow = r.firstRow;
            range.lastRow = r.lastRow;
            range.columns = r.columns;
            XlsSheet part;
            ASSERT_TRUE(ReadXlsSheet(path, range, part, &err)) << err;
            int cells = 0;
            for (int row = r.firstRow; row <= r.lastRow; ++row)
                for (int column : r.columns) {
                    const XlsCell& want = whole.At(row, column);
                    const XlsCell& got = part.At(row, column);
                    EXPECT_EQ(int(got.kind), int(want.kind)) << path << " " << row << "," << column;
                    EXPECT_EQ(got.text, want.text) << path << " " << row << "," << column;
                    cells += want.kind != XlsCell::Kind::Empty;
                }
            EXPECT_GT(cells, 0) << path << " " << r.firstRow;
        }
    }
}

// The reader's answer is taken only when it is whole and asked for; a reader that crashes,
// floods or ends badly is "not a sheet that can be read", and is always reaped.
TEST(XlsReader, AReaderThatFailsIsStoppedAndReaped) {
    TTempDir dir;
    const std::string sheet = dir.Write("any.xls", "x");
    XlsCellRange range;
    range.firstRow = 0;
    range.lastRow = 9;
    range.columns = {0, 1};
    {
        TScriptReader reader(dir, "printf 'ok\\nT 1 1 3\\nabcN 2 0 3ff8000000000000\\nend\\n'");
        XlsSheet s;
        std::string err;
        ASSERT_TRUE(ReadXlsSheet(sheet, range, s, &err)) << err;
        EXPECT_EQ(s.At(1, 1).text, "abc");
        EXPECT_EQ(s.At(2, 0).text, "1.5");
    }
    const char* const failing[] = {
        "kill -SEGV $$",                                   // crashes
        "exec cat /dev/zero",                              // floods
        "printf 'ok\\nT 1 1 3\\nabc'",                     // no end
        "printf 'ok\\nT 1 1 99999999\\nabc\\nend\\n'",      // a text longer than its answer
        "printf 'ok\\nT 20 1 1\\nxend\\n'",                // a row not asked for
        "printf 'ok\\nT 1 5 1\\nxend\\n'",                 // a column not asked for
        "printf 'ok\\nN 1 1 3ff\\nend\\n'",                // a short number
        "printf 'ok\\nend\\n'; exit 3",                   // a failing exit
        "printf 'what\\n'",                              // not an answer
    };
    {
        SetXlsReaderProgram(dir / "no-reader");
        XlsSheet s;
        std::string err;
        EXPECT_FALSE(ReadXlsSheet(sheet, range, s, &err));
        EXPECT_EQ(err, "The sheet reader " + dir / "no-reader" + " cannot be started");
        SetXlsReaderProgram("");
    }
    for (const char* body : failing) {
        TScriptReader reader(dir, body, 1000);
        XlsSheet s;
        std::string err;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ReadXlsSheet(sheet, range, s, &err)) << body;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_LT(ms.count(), 10000) << body;
        EXPECT_EQ(err, "The file " + sheet + " is not an Excel sheet that can be read") << body;
        EXPECT_TRUE(s.cells.empty()) << body;
        errno = 0;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << body;  // no child left behind
        EXPECT_EQ(errno, ECHILD) << body;
    }
}

// The window lives while a reader works: the wait pumps the message loop (a frozen
// program clock does not stop the reader's real deadline), and a read started from
// inside the pump (a second click) is refused, not nested.
TEST(XlsReader, TheWaitPumpsAndRefusesASecondRead) {
    TTempDir dir;
    const std::string sheet = dir.Write("any.xls", "x");
    XlsCellRange range;
    range.lastRow = 9;
    range.columns = {1};
    TFakeClock clock;  // virtual time that never moves
    std::vector<std::string> nested;
    clock.onPump = [&] {
        XlsSheet other;
        std::string err;
        if (!ReadXlsSheet(sheet, range, other, &err)) nested.push_back(err);
    };
    {
        TScriptReader reader(dir, "sleep 0.8; printf 'ok\\nT 1 1 3\\nabcend\\n'");
        XlsSheet s;
        std::string err;
        ASSERT_TRUE(ReadXlsSheet(sheet, range, s, &err)) << err;
        EXPECT_EQ(s.At(1, 1).text, "abc");
        EXPECT_GE(clock.pumps, 4);  // at least every 200 ms
        ASSERT_EQ(nested.size(), static_cast<size_t>(clock.pumps));
        EXPECT_EQ(nested.front(), "A sheet is being read: try again when it has been read");
    }
    {
        TScriptReader reader(dir, "exec sleep 30", 1000);
        XlsSheet s;
        std::string err;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ReadXlsSheet(sheet, range, s, &err));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(err, "The file " + sheet + " takes too long to be read as a sheet (over 1 s)");
    }
    // Once a read is over the next one runs.
    clock.onPump = nullptr;
    TScriptReader reader(dir, "printf 'ok\\nend\\n'");
    XlsSheet s;
    EXPECT_TRUE(ReadXlsSheet(sheet, range, s));
}

namespace {

std::string DataFile(const std::string& name) { return std::string(PW_TEST_DATA_DIR) + name; }

std::string DataBytes(const std::string& name) {
    std::string bytes;
    return ReadFileBytes(DataFile(name), bytes) ? bytes : "";
}

// The same sheet of formulas from two other spreadsheet writers (data/README.md).
const char* const FormulaSheets[] = {"formulas-gnumeric.xls", "formulas-libreoffice.xls"};

// What the formula sheet shows, cell by cell: the kind ('N' number, 'T' text) and the text.
struct TShownCell {
    int row, column;
    char kind;
    const char* text;
};
const TShownCell FormulaSheetShows[] = {
    {0, 0, 'N', "6"},          {0, 1, 'T', "Name"},        // a number and a text, no formulas
    {1, 0, 'N', "12"},         {1, 1, 'T', "Caf\xE9"},     // =A1*2, ="Caf"&"e acute"
    {1, 2, 'N', "1.5"},        {2, 0, 'T', "TRUE"},        // =A1/4, =A1>3
    {2, 1, 'T', "FALSE"},      {3, 2, 'N', "0.3"},         // =A1<3, =0.1+0.2
    {4, 1, 'T', "Line 6"},     {4, 2, 'T', "\x80 5"},      // ="Line "&A1, ="euro "&(A1-1)
    {9, 0, 'N', "1"},          {10, 0, 'N', "2"},          // a run filled down from A10
    {10, 1, 'T', "N2"},        {11, 0, 'N', "3"},          //
    {11, 1, 'T', "N3"},        {12, 0, 'N', "4"},          //
    {12, 1, 'T', "N4"},        {80, 0, 'N', "106"},        // past the line rows: =A1+100
    {80, 1, 'T', "Far 6"},     {81, 2, 'T', "TRUE"},       // ="Far "&A1, =A1>0
};
// A4 (=1/0) and B4 (="") show no value: they read as empty cells.

void ExpectShows(const XlsSheet& s, const XlsCellRange& range, const std::string& what) {
    int cells = 0;
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 4; ++c) {
            const bool asked = r >= range.firstRow && r <= range.lastRow &&
                               std::find(range.columns.begin(), range.columns.end(), c) != range.columns.end();
            const TShownCell* want = nullptr;
            for (const TShownCell& w : FormulaSheetShows)
                if (w.row == r && w.column == c) want = &w;
            const XlsCell& got = s.At(r, c);
            if (!asked || !want) {
                EXPECT_EQ(int(got.kind), int(XlsCell::Kind::Empty)) << what << " " << r << "," << c << ": " << got.text;
                continue;
            }
            ++cells;
            EXPECT_EQ(int(got.kind), int(want->kind == 'N' ? XlsCell::Kind::Number : XlsCell::Kind::Text))
                << what << " " << r << "," << c;
            EXPECT_EQ(got.text, want->text) << what << " " << r << "," << c;
            EXPECT_FALSE(got.outside1252) << what << " " << r << "," << c;
        }
    EXPECT_GT(cells, 0) << what;
}

XlsCellRange Range(int firstRow, int lastRow, std::vector<int> columns) {
    XlsCellRange r;
    r.firstRow = firstRow;
    r.lastRow = lastRow;
    r.columns = std::move(columns);
    return r;
}

}  // namespace

// Formula cells read as the sheet shows them: the cached number, the text (in the record
// after the formula, 8-bit or 16-bit characters, after a shared formula too), TRUE or
// FALSE; an error and an empty text are empty cells. Whole sheets, the line rows, and
// formulas of rows past those.
TEST(XlsReader, FormulaCellsReadAsTheSheetShowsThem) {
    const XlsCellRange ranges[] = {WholeXlsSheet(), Range(1, 40, {1}), Range(0, 4, {0, 1, 2}), Range(80, 81, {0, 1, 2}),
                                   Range(2, 12, {0, 2})};
    for (const char* name : FormulaSheets)
        for (const XlsCellRange& range : ranges) {
            XlsSheet s;
            std::string err;
            ASSERT_TRUE(ReadXlsSheet(DataFile(name), range, s, &err)) << name << ": " << err;
            ExpectShows(s, range, std::string(name) + " rows " + std::to_string(range.firstRow) + ".." +
                                      std::to_string(range.lastRow));
        }
}

namespace {

// Lists the records of the first worksheet of an .xls file (xlrd's reading of the compound
// file), one a line: "<type in hex>" and, for a cell, " <row>"; for the DIMENSION, its
// first row, the row past its last, its first column and the column past its last.
const char* const WorksheetRecordsScript = R"(
import struct, sys
from xlrd import compdoc
data = open(sys.argv[1], 'rb').read()
s = compdoc.CompDoc(data).get_named_stream('Workbook')
pos, kind = 0, None
cells = (0x0006, 0x00D6, 0x00FD, 0x0201, 0x0203, 0x0204, 0x0205, 0x027E, 0x00BD, 0x00BE)
while pos + 4 <= len(s):
    t, n = struct.unpack('<HH', s[pos:pos + 4])
    d = s[pos + 4:pos + 4 + n]
    if t == 0x0809:
        kind = struct.unpack('<H', d[2:4])[0]
    elif t == 0x000A and kind == 0x10:
        break
    elif kind == 0x10 and t == 0x0200:
        print('200 %d %d %d %d' % struct.unpack('<IIHH', d[:12]))
    elif kind == 0x10:
        print('%x' % t + (' %d' % struct.unpack('<H', d[:2])[0] if t in cells else ''))
    pos += 4 + n
)";

struct TRecord {
    std::string type;
    int row = -1;                                     // a cell's
    uint32_t firstRow = 0, pastRow = 0, firstColumn = 0, pastColumn = 0;  // the DIMENSION's
};
std::vector<TRecord> WorksheetRecords(const TTempDir& dir, const std::string& path) {
    std::string out;
    if (!RunPython(dir / "records.py", WorksheetRecordsScript, {path}, out)) return {};
    std::vector<TRecord> records;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        TRecord r;
        f >> r.type;
        if (r.type == "200") f >> r.firstRow >> r.pastRow >> r.firstColumn >> r.pastColumn;
        else f >> r.row;
        records.push_back(r);
    }
    return records;
}

}  // namespace

// The cut hands the parser value records only: no formula and no formula text is left,
// of the asked rows (they became their values) or of later ones (they went with their
// rows, the text after a cut formula too). Another reader reads the cut file as the sheet
// shows its asked rows.
TEST(XlsReader, FormulasPastTheAskedRowsGoWithTheirTexts) {
    TTempDir dir;
    for (const char* name : FormulaSheets) {
        std::string bytes = DataBytes(name);
        ASSERT_FALSE(bytes.empty()) << name;
        ASSERT_TRUE(ClampSheetsToRange(bytes, 40, 2)) << name;
        const std::string cut = dir.Write(std::string("cut-") + name, bytes);
        const std::vector<TRecord> records = WorksheetRecords(dir, cut);
        ASSERT_FALSE(records.empty()) << "python3-xlrd is needed";
        int cells = 0;
        for (const TRecord& r : records) {
            EXPECT_NE(r.type, "6") << name << ": a formula is left in row " << r.row;
            EXPECT_NE(r.type, "207") << name << ": a formula's text is left";
            if (r.type == "200") {
                EXPECT_EQ(r.pastRow, 41u) << name;
            }
            if (r.row >= 0) {
                ++cells;
                EXPECT_LE(r.row, 40) << name << ": a cell of a cut row is left, type " << r.type;
            }
        }
        EXPECT_GT(cells, 10) << name;
        std::string out;
        ASSERT_TRUE(RunPython(dir / "read.py", XlrdReadScript, {cut}, out));
        EXPECT_EQ(out,
                  "0 0 N 6\n0 1 T " + HexOf("Name") + "\n1 0 N 12\n1 1 T " + HexOf("Caf\xE9") + "\n1 2 N 1.5\n2 0 T " +
                      HexOf("TRUE") + "\n2 1 T " + HexOf("FALSE") + "\n3 2 N " +
                      (std::string(name) == "formulas-gnumeric.xls" ? "0.29999999999999999" : "0.30000000000000004") +
                      "\n4 1 T " + HexOf("Line 6") + "\n4 2 T " + HexOf("\x80 5") + "\n9 0 N 1\n10 0 N 2\n10 1 T " +
                      HexOf("N2") + "\n11 0 N 3\n11 1 T " + HexOf("N3") + "\n12 0 N 4\n12 1 T " + HexOf("N4") + "\n")
            << name;
    }
}

// A sheet whose used rows all lie below the asked ones (its DIMENSION begins past them)
// reads as an empty sheet, and its rows as they are when they are asked for. The cut
// sheet's DIMENSION is an empty one, not one that ends before it begins.
TEST(XlsReader, ASheetWhoseFirstRowLiesBelowTheAskedRowsReadsEmpty) {
    TTempDir dir;
    const std::string path = dir / "low.xls";
    ASSERT_TRUE(WriteXlsScript(path, "for r in range(50, 56): sheet.write(r, 1, u'B%d' % (r + 1))\n"));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    ASSERT_TRUE(ClampSheetsToRange(bytes, 40, 1));
    int dimensions = 0;
    for (const TRecord& r : WorksheetRecords(dir, dir.Write("cut.xls", bytes))) {
        if (r.type != "200") continue;
        ++dimensions;
        EXPECT_EQ(r.pastRow, 41u);
        EXPECT_LE(r.firstRow, r.pastRow);
        EXPECT_LE(r.firstColumn, r.pastColumn);
    }
    EXPECT_EQ(dimensions, 1);
    XlsSheet s;
    std::string err;
    ASSERT_TRUE(ReadXlsSheet(path, Range(1, 40, {1}), s, &err)) << err;
    EXPECT_EQ(s.rows, 0);
    EXPECT_TRUE(s.cells.empty());
    ASSERT_TRUE(ReadXlsSheet(path, Range(1, 50, {1}), s, &err)) << err;
    EXPECT_EQ(s.rows, 51);
    EXPECT_EQ(s.At(50, 1).text, "B51");
    EXPECT_EQ(s.At(51, 1).text, "");
}

namespace {

// Runs the reader program itself (no check of XlsReader before it) with a deadline; its
// answer, or "" when it had to be stopped.
// limits: shell commands run before it (ulimit), whose limits the reader keeps.
std::string RunReaderProgram(const std::string& path, const std::string& rows, const std::string& columns,
                             int seconds = 10, const std::string& limits = "") {
    const std::string command = limits + "timeout -s KILL " + std::to_string(seconds) + " " + ShellQuoted(PW_XLS_READER) + " " + ShellQuoted(path) + " " +
                                rows + " " + columns + " </dev/null 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

}  // namespace

// Only regular files are read. A FIFO, a device or a folder named as a sheet is "not an
// Excel sheet that can be read" at once, not after the reader's deadline; the reader
// program refuses them too, should one take a file's place after the check.
TEST(XlsReaderRealTime, AFifoOrADeviceIsRefusedAtOnce) {
    TTempDir dir;
    const std::string fifo = dir / "names.xls";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero"), dir.path()}) {
        XlsSheet s;
        std::string err;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ReadXlsSheet(path, Range(1, 40, {1}), s, &err)) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << path;
        EXPECT_EQ(err, "The file " + path + " is not an Excel sheet that can be read") << path;
    }
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunReaderProgram(path, "1 40", "1"), "not-xls\n") << path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << path;
    }
    // A missing file is still one that cannot be opened.
    XlsSheet s;
    std::string err;
    EXPECT_FALSE(ReadXlsSheet(dir / "missing.xls", s, &err));
    EXPECT_EQ(err, "It's not possible to open the file " + dir / "missing.xls");
}

// A file over 128 MB is refused with a message that says so, before anything of it is
// read; one of 128 MB is cut and read like any other (a sheet with zeros after its end:
// sparse files, so the test writes next to nothing).
TEST(XlsReaderRealTime, AFileOver128MBIsRefusedAsTooLarge) {
    TTempDir dir;
    const std::string sheet = ColumnBSheet(dir / "b.xls");
    ASSERT_FALSE(sheet.empty()) << "python3-xlwt is needed";
    constexpr off_t Limit = off_t(128) << 20;
    const std::string atLimit = dir.Write("limit.xls", sheet), over = dir.Write("over.xls", sheet);
    ASSERT_EQ(::truncate(atLimit.c_str(), Limit), 0);
    ASSERT_EQ(::truncate(over.c_str(), Limit + 1), 0);
    XlsSheet s;
    std::string err;
    ASSERT_TRUE(ReadXlsSheet(atLimit, Range(1, 40, {1}), s, &err)) << err;
    EXPECT_EQ(s.At(1, 1).text, "B2");
    EXPECT_EQ(s.At(4, 1).text, "B5");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReadXlsSheet(over, Range(1, 40, {1}), s, &err));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(err, "The file " + over + " is too large to be read as a sheet (over 128 MB)");
    EXPECT_TRUE(s.cells.empty());
}

// Sheets in compound files of 4096-byte sectors are cut (the Workbook in sectors of its
// own, and in the mini stream) and read as the same sheets in 512-byte sectors.
TEST(XlsReader, SheetsOf4096ByteSectorsReadAsTheirOriginals) {
    const struct {
        const char* big;
        const char* original;
    } pairs[] = {{"xls-seeds/lines-4096.xls", "xls-seeds/lines-xlwt.xls"},
                 {"xls-seeds/formulas-4096.xls", "formulas-libreoffice.xls"}};
    for (const auto& p : pairs) {
        std::string bytes = DataBytes(p.big);
        ASSERT_FALSE(bytes.empty()) << p.big;
        EXPECT_TRUE(ClampSheetsToRange(bytes, 40, 1)) << p.big;
        for (const XlsCellRange& range : {WholeXlsSheet(), Range(1, 40, {1}), Range(60, 90, {0, 2})}) {
            XlsSheet got, want;
            std::string err;
            ASSERT_TRUE(ReadXlsSheet(DataFile(p.big), range, got, &err)) << p.big << ": " << err;
            ASSERT_TRUE(ReadXlsSheet(DataFile(p.original), range, want, &err)) << p.original << ": " << err;
            EXPECT_GT(got.rows, 0) << p.big;
            EXPECT_EQ(got.rows, want.rows) << p.big;
            EXPECT_EQ(got.columns, want.columns) << p.big;
            for (int r = 0; r < want.rows; ++r)
                for (int c = 0; c < want.columns; ++c)
                    EXPECT_EQ(got.At(r, c).text, want.At(r, c).text) << p.big << " " << r << "," << c;
        }
    }
}

// A header declaring sectors larger than the file: the cutter refuses it and leaves it
// as it is, and the parser's refusal reaches the operator as a sheet that cannot be read.
TEST(XlsReader, AFileShorterThanItsSectorsIsRefused) {
    const std::string reproducer = DataBytes("xls-seeds/short-4096.xls");
    ASSERT_EQ(reproducer.size(), 512u);
    const std::string v4 = DataBytes("xls-seeds/lines-4096.xls"), v3 = DataBytes("xls-seeds/lines-xlwt.xls");
    const struct {
        std::string bytes;
        const char* what;
    } cases[] = {
        {reproducer, "the reproducer"},
        {reproducer + std::string(3583, '\0'), "4095 bytes of 4096-byte sectors"},
        {reproducer + std::string(3584, '\0'), "the header sector alone"},
        {reproducer + std::string(8191 - 512, '\0'), "a sector and a part"},
        {v4.substr(0, 4096), "a real header alone"},
        {v4.substr(0, v4.size() - 1), "a real file one byte short"},
        {v3.substr(0, 511), "less than a header"},
        {v3.substr(0, 1024), "512-byte sectors, two of them"},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        std::string bytes = c.bytes;
        EXPECT_FALSE(ClampSheetsToRange(bytes, 40, 1)) << c.what;
        EXPECT_EQ(bytes, c.bytes) << c.what;
    }
    const std::string path = dir.Write("short.xls", reproducer);
    XlsSheet s;
    std::string err;
    EXPECT_FALSE(ReadXlsSheet(path, Range(1, 40, {1}), s, &err));
    EXPECT_EQ(err, "The file " + path + " is not an Excel sheet that can be read");
}

namespace {

// Damage of the kinds that reach a cutter: bytes of the header, the directory and the
// records set to values at the edges, random bytes, a file cut short or grown.
class TDamage {
public:
    explicit TDamage(const std::string& seed) : seed_(seed) {
        for (size_t at : {0x1E, 0x20, 0x2C, 0x30, 0x38, 0x3C, 0x40, 0x44, 0x48, 0x4C, 0x50}) spots_.push_back(at);
        const size_t root = seed.find(std::string("R\0o\0o\0t\0", 8));
        if (root != std::string::npos)
            for (size_t entry : {root, root + 128})
                for (size_t at : {0x40, 0x42, 0x44, 0x48, 0x4C, 0x74, 0x78}) spots_.push_back(entry + at);
        // Record headers and cell fields: BOF, DIMENSION, FORMULA, STRING, LABEL, SST, rows.
        for (const std::string& mark : {std::string("\x09\x08", 2), std::string("\x00\x02\x0E\x00", 4),
                                        std::string("\x06\x00", 2), std::string("\x07\x02", 2),
                                        std::string("\x04\x02", 2), std::string("\xFC\x00", 2)})
            for (size_t at = seed.find(mark); at != std::string::npos; at = seed.find(mark, at + 1))
                for (size_t k : {0, 2, 4, 6, 10, 16, 18}) spots_.push_back(at + k);
    }

    std::string Next(std::mt19937& rng) const {
        static const uint32_t edges[] = {0,      1,      2,          3,          6,          9,          12,
                                         18,     0x7F,   0x80,       0xFF,       0x1000,     0x1FFF,     0xFFFF,
                                         0x10000, 0x7FFFFFFF, 0xFFFFFFFA, 0xFFFFFFFC, 0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFF};
        const auto pick = [&rng](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
        std::string b = seed_;
        const size_t rounds = 1 + pick(3);
        for (size_t r = 0; r < rounds; ++r) {
            const size_t at = pick(2) ? spots_[pick(spots_.size())] : pick(b.size());
            uint32_t value = pick(3) ? edges[pick(std::size(edges))] : static_cast<uint32_t>(rng());
            switch (pick(6)) {
                case 0:  // one byte
                    if (at < b.size()) b[at] = static_cast<char>(rng());
                    break;
                case 1:
                case 2: {  // a 16-bit or a 32-bit field
                    const size_t width = pick(2) ? 2 : 4;
                    for (size_t k = 0; k < width && at + k < b.size(); ++k, value >>= 8) b[at + k] = static_cast<char>(value);
                    break;
                }
                case 3:  // a field counted up or down by one
                    if (at < b.size()) b[at] = static_cast<char>(b[at] + (pick(2) ? 1 : -1));
                    break;
                case 4: {  // cut short: anywhere, or at a sector's edge
                    const size_t edge = (1 + pick(8)) * (pick(2) ? 512 : 4096) + pick(3) - 1;
                    b.resize(std::min(b.size(), pick(2) ? pick(b.size() + 1) : edge));
                    break;
                }
                default:  // grown by zeros or random bytes
                    b.append(pick(8192), pick(2) ? '\0' : static_cast<char>(rng()));
            }
        }
        return b;
    }

private:
    std::string seed_;
    std::vector<size_t> spots_;
};

}  // namespace

namespace {

// Sheets built for the damage: a table of shared strings the cut lays out anew, and
// LABELs, records and formula texts it fits to what the parser reads.
std::vector<std::pair<std::string, std::string>> BuiltSeeds() {
    using namespace sheet_records;
    std::string shared = Dimension(0, 6, 0, 1);
    for (uint16_t r = 0; r < 5; ++r) shared += LabelSst(r, 0, r);
    shared += Label(5, 0, "f6");
    std::string fitted = Dimension(0, 8, 0, 8) + Label(0, 0, std::string(100, 'Z')) +
                         Record(0x0204, Cell(1, 0) + U16(100) + std::string(1, '\0') + std::string(20, 'a')) +
                         Record(0x003C, std::string(1, '\0') + std::string(80, 'b')) +
                         Record(0x0204, Cell(2, 0) + U16(7) + std::string(1, '\x09') + U16(1) + Wide("abc")) +
                         Label(3, 0, std::string(9000, 'x')) + Record(0x0203, Cell(4, 0) + F64(5) + std::string(8986, '\0')) +
                         TextFormula(5, 0) + Record(0x0207, StringData(10000, 0, std::string(100, 'y'))) +
                         Record(0x003C, std::string(1, '\0') + std::string(9900, 'y')) + ErrorFormula(6, 7) + Label(7, 1, "h8");
    const std::string work = Dimension(0, 4, 0, 2) + Record(0x0205, Cell(0, 0) + std::string("\x01\x00", 2)) +
                             Record(0x0205, Cell(0, 1) + std::string("\x07\x01", 2)) +
                             Record(0x00D6, Cell(1, 0) + StringData(4, 0, "rich") + U16(1) + U16(0) + U16(5)) +
                             Label(2, 1, "c2") + ErrorFormula(3, 0);
    const std::string sheets = CompoundFile(SheetsStream({TSheetPart{"Chart", 2, 0x0020, Record(0x1002, std::string(16, '\0'))},
                                                          TSheetPart{"Dialog", 0, 0x0010, Record(0x0081, U16(0x0010))},
                                                          TSheetPart{"Work", 0, 0x0010, work}}));
    return {{"built: sheets before the worksheet, booleans, errors and rich texts", sheets},
            {"built: shared strings over three records",
             SheetFile(shared, true, SharedStrings({std::string(8205, 'a'), std::string(8230, 'b'), "c", std::string(20000, 'd'), "e"}))},
            {"built: records fitted", SheetFile(fitted)}};
}

}  // namespace

// Damaged sheets, made deterministically from the seed sheets: the cutter never reads
// outside the file (the sanitizer build and the library's bounds checks watch it in this
// process), never runs out of memory, ends at once, and leaves a file it refuses
// unchanged. A file it cut, cut again, stays as it is.
TEST(SheetClamp, DamagedSheetsAreCutOrLeftWithinTheirBytes) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(DataFile("xls-seeds")))
        if (e.path().extension() == ".xls") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 4u);
    for (std::string& s : names) s = "xls-seeds/" + s;
    for (const char* name : FormulaSheets) names.push_back(name);
    std::vector<std::pair<std::string, std::string>> seeds;
    for (const std::string& name : names) seeds.emplace_back(name, DataBytes(name));
    for (auto& built : BuiltSeeds()) seeds.push_back(std::move(built));
    constexpr int PerSeed = 3000;
    const uint32_t lastRows[] = {0, 40, 65535, 0xFFFFFFFF};
    const uint16_t lastColumns[] = {0, 1, 255};
    for (const auto& [name, seed] : seeds) {
        ASSERT_FALSE(seed.empty()) << name;
        const TDamage damage(seed);
        std::mt19937 rng(static_cast<uint32_t>(std::hash<std::string>{}(name) & 0xFFFFFFFF) ^ 0x5EEDu);
        int cut = 0;
        auto slowest = std::chrono::steady_clock::duration::zero();
        for (int i = 0; i < PerSeed; ++i) {
            const std::string damaged = damage.Next(rng);
            const uint32_t lastRow = lastRows[i % 4];
            const uint16_t lastColumn = lastColumns[(i / 4) % 3];
            std::string bytes = damaged;
            bool ok = false;
            const auto start = std::chrono::steady_clock::now();
            try {
                ok = ClampSheetsToRange(bytes, lastRow, lastColumn);
            } catch (const std::exception& e) {
                FAIL() << name << " #" << i << ": " << e.what();
            }
            slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
            ASSERT_EQ(bytes.size(), damaged.size()) << name << " #" << i;
            if (!ok) {
                ASSERT_TRUE(bytes == damaged) << name << " #" << i << ": refused, and changed";
                continue;
            }
            ++cut;
            std::string again = bytes;
            ASSERT_TRUE(ClampSheetsToRange(again, lastRow, lastColumn)) << name << " #" << i;
            ASSERT_TRUE(again == bytes) << name << " #" << i << ": a second cut changed the file";
        }
        // Each takes well under a millisecond; the bound leaves room for a loaded machine.
        EXPECT_LT(slowest, std::chrono::seconds(3)) << name;
        // The damage reaches past the header: some of the damaged files are still cut.
        if (name != "xls-seeds/short-4096.xls") {
            EXPECT_GT(cut, PerSeed / 10) << name;
        }
        std::printf("%s: %d of %d damaged files cut, the slowest in %.2f ms\n", name.c_str(), cut, PerSeed,
                    std::chrono::duration<double, std::milli>(slowest).count());
    }
}

namespace {

using namespace sheet_records;

// The cells of a sheet as XlrdReadScript prints them.
std::string CellLines(const XlsSheet& s) {
    std::string out;
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c) {
            const XlsCell& cell = s.At(r, c);
            char number[64];
            std::snprintf(number, sizeof number, "%.17g", cell.number);
            if (cell.kind == XlsCell::Kind::Text)
                out += std::to_string(r) + " " + std::to_string(c) + " T " + HexOf(cell.text) + "\n";
            else if (cell.kind == XlsCell::Kind::Number)
                out += std::to_string(r) + " " + std::to_string(c) + " N " + number + "\n";
        }
    return out;
}

// What xlrd reads of a sheet file.
std::string XlrdLines(const TTempDir& dir, const std::string& path) {
    std::string out;
    return RunPython(dir / "xlrd-read.py", XlrdReadScript, {path}, out) ? out : "xlrd failed\n";
}

// The sheet holds the cells xlrd reads of path, but that a text longer than one record
// carries reads as its first characters (4,107 of them at least); an empty text is an
// empty cell.
void ExpectCellsAsXlrdReads(const TTempDir& dir, const std::string& path, const XlsSheet& s, const std::string& what) {
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.size() < 3 || line.compare(line.size() - 3, 3, " T ") != 0) out.push_back(line);
        return out;
    };
    const std::vector<std::string> want = lines(XlrdLines(dir, path)), got = lines(CellLines(s));
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        const size_t hex = want[i].find(" T ");
        const bool firstCharacters = hex != std::string::npos && got[i].size() >= hex + 3 + 2 * 4107 &&
                                     got[i].size() < want[i].size() && want[i].compare(0, got[i].size(), got[i]) == 0;
        if (!firstCharacters) {
            EXPECT_EQ(got[i].substr(0, 200), want[i].substr(0, 200)) << what;
        }
    }
}

// The cells after the formula in A1: a text, a number and a second text formula.
std::string LaterCells() {
    return Label(1, 1, "after") + Number(2, 0, 7) + TextFormula(3, 1) + Record(0x0207, StringData(4, 0, "next")) +
           Label(4, 0, "last");
}

}  // namespace

// A formula's text reads whole, however its writer laid it out: in one STRING, or split
// into CONTINUE records (each piece 8-bit or 16-bit), as long as one record can carry it;
// a longer one reads as its first characters that one record carries, and a damaged one
// as an empty cell. Either way every later cell of the sheet reads, as xlrd reads it.
TEST(SheetClamp, FormulaTextsReadWholeOrAsTheirFirstCharacters) {
    const std::string y8215(8215, 'y'), y8216(8216, 'y'), y8218(8218, 'y'), y10000(10000, 'y');
    const struct {
        const char* what;
        std::string records;  // after the formula
        std::string text;     // what A1 reads, "" for an empty cell
        bool damaged = false;  // xlrd refuses the sheet or reads the text its own way
        const char* b1 = "";   // what B1 reads
    } cases[] = {
        {"a short text", Record(0x0207, StringData(5, 0, "Hello")), "Hello"},
        {"8,215 8-bit characters, a LABEL's most", Record(0x0207, StringData(8215, 0, y8215)), y8215},
        {"8,216 8-bit characters", Record(0x0207, StringData(8216, 0, y8216)), y8215},
        {"8,218 8-bit characters, a STRING of 8,221 bytes", Record(0x0207, StringData(8218, 0, y8218)), y8215},
        {"4,107 16-bit characters", Record(0x0207, StringData(4107, 1, Wide(std::string(4107, 'w')))),
         std::string(4107, 'w')},
        {"4,108 16-bit characters", Record(0x0207, StringData(4108, 1, Wide(std::string(4108, 'w')))),
         std::string(4107, 'w')},
        {"a short text split", Record(0x0207, StringData(5, 0, "Hel")) + Record(0x003C, std::string(1, '\0') + "lo"),
         "Hello"},
        {"split in three, the header alone first",
         Record(0x0207, StringData(5, 0, "")) + Record(0x003C, std::string(1, '\0') + "He") +
             Record(0x003C, std::string(1, '\0') + "llo"),
         "Hello"},
        {"8-bit, then 16-bit",
         Record(0x0207, StringData(6, 0, "Caf")) + Record(0x003C, "\x01" + Wide("\xE9 ") + std::string("\xAC\x20", 2)),
         "Caf\xE9 \x80"},
        {"16-bit, then 8-bit", Record(0x0207, StringData(4, 1, Wide("ab"))) + Record(0x003C, std::string(1, '\0') + "cd"),
         "abcd"},
        {"8,215 characters over three records",
         Record(0x0207, StringData(8215, 0, std::string(8000, 'y'))) + Record(0x003C, std::string(1, '\0') + std::string(200, 'y')) +
             Record(0x003C, std::string(1, '\0') + std::string(15, 'y')),
         y8215},
        {"9,000 8-bit characters in a STRING longer than the parser reads",
         Record(0x0207, StringData(9000, 0, std::string(9000, 'y'))), y8215},
        {"10,000 characters over two records",
         Record(0x0207, StringData(10000, 0, std::string(8221, 'y'))) + Record(0x003C, std::string(1, '\0') + std::string(1779, 'y')),
         y8215},
        {"100 characters, then 9,900 in a CONTINUE longer than the parser reads",
         Record(0x0207, StringData(10000, 0, std::string(100, 'y'))) + Record(0x003C, std::string(1, '\0') + std::string(9900, 'y')),
         y8215},
        {"8,000 8-bit characters, then 4,000 16-bit ones: the 8-bit ones",
         Record(0x0207, StringData(12000, 0, std::string(8000, 'y'))) + Record(0x003C, "\x01" + Wide(std::string(4000, 'z'))),
         std::string(8000, 'y')},
        {"100 8-bit characters, then 4,100 16-bit ones: 4,107 16-bit ones",
         Record(0x0207, StringData(4200, 0, std::string(100, 'y'))) + Record(0x003C, "\x01" + Wide(std::string(4100, 'z'))),
         std::string(100, 'y') + std::string(4007, 'z')},
        {"reserved flag bits", Record(0x0207, StringData(5, 0x02, "Hello")), "", true},
        {"rich text runs", Record(0x0207, StringData(5, 0x08, "Hello")), "", true},
        {"bytes past the text", Record(0x0207, StringData(5, 0, "Hello!!")), "", true},
        {"bytes past the text in its CONTINUE",
         Record(0x0207, StringData(5, 0, "Hel")) + Record(0x003C, std::string(1, '\0') + "lo!"), "", true},
        {"a CONTINUE's reserved flag bits",
         Record(0x0207, StringData(5, 0, "Hel")) + Record(0x003C, std::string(1, '\x04') + "lo"), "", true},
        {"half a 16-bit character", Record(0x0207, StringData(2, 1, std::string("a\0b", 3))), "", true},
        {"half a 16-bit character, a CONTINUE with the count's last one after it",
         Record(0x0207, StringData(2, 1, std::string("a\0b", 3))) + Record(0x003C, "\x01" + Wide("c")), "", true},
        {"its rest missing", Record(0x0207, StringData(5, 0, "Hel")), "", true},
        // Read as a CONTINUE, the LABEL after it would give the text its count.
        {"its rest missing, then a cell", Record(0x0207, StringData(16, 0, "Hel")) + Label(0, 1, "after"), "", true,
         "after"},
        {"an empty text", Record(0x0207, StringData(0, 0, "")), ""},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.Write("text.xls", SheetFile(Dimension(0, 5, 0, 2) + TextFormula(0, 0) + c.records + LaterCells()));
        XlsSheet s;
        std::string err;
        ASSERT_TRUE(ReadXlsSheet(path, s, &err)) << c.what << ": " << err;
        EXPECT_EQ(s.At(0, 0).text, c.text) << c.what;
        EXPECT_EQ(int(s.At(0, 0).kind), int(c.text.empty() ? XlsCell::Kind::Empty : XlsCell::Kind::Text)) << c.what;
        EXPECT_EQ(s.At(0, 1).text, c.b1) << c.what;
        EXPECT_EQ(s.At(1, 1).text, "after") << c.what;
        EXPECT_EQ(s.At(2, 0).text, "7") << c.what;
        EXPECT_EQ(s.At(3, 1).text, "next") << c.what;
        EXPECT_EQ(s.At(4, 0).text, "last") << c.what;
        // xlrd reads the same cells (it reads every text, a long one whole).
        if (!c.damaged) ExpectCellsAsXlrdReads(dir, path, s, c.what);
    }
}

// A LABEL reads as the characters its record holds: a count past them (the rest in a
// CONTINUE, or nowhere) never reads another cell's bytes, a count with none is an empty
// cell, and a record longer than the parser reads keeps the first characters that one
// carries, as any record of a fixed size keeps its own. Every later cell reads, as xlrd
// reads them.
TEST(SheetClamp, ALabelReadsTheCharactersItsRecordHolds) {
    const std::string a10(10, 'a'), a20(20, 'a');
    const struct {
        const char* what;
        std::string records;  // A2's
        std::string text;     // what A2 reads, "" for an empty cell
        bool number = false;
        bool damaged = false;  // xlrd refuses the sheet
    } cases[] = {
        {"count 100, 20 characters in the record, 80 in a CONTINUE",
         Record(0x0204, Cell(1, 0) + U16(100) + std::string(1, '\0') + a20) + Record(0x003C, std::string(1, '\0') + std::string(80, 'b')),
         a20},
        {"count one past its characters", Record(0x0204, Cell(1, 0) + U16(21) + std::string(1, '\0') + a20), a20},
        {"16-bit, count one past", Record(0x0204, Cell(1, 0) + U16(11) + std::string(1, '\1') + Wide(a10)), a10},
        {"16-bit, half a character at its end",
         Record(0x0204, Cell(1, 0) + U16(11) + std::string(1, '\1') + Wide(a10) + "a"), a10, false, true},
        {"rich text, count past its characters",
         Record(0x0204, Cell(1, 0) + U16(7) + std::string(1, '\x08') + U16(1) + "abcde"), "abcde"},
        {"a count and no character", Record(0x0204, Cell(1, 0) + U16(5) + std::string(1, '\0')), ""},
        {"no room for its flags", Record(0x0204, Cell(1, 0) + U16(3)), "", false, true},
        {"9,000 8-bit characters in one record", Label(1, 0, std::string(9000, 'x')), std::string(8215, 'x')},
        {"4,500 16-bit characters in one record",
         Record(0x0204, Cell(1, 0) + U16(4500) + std::string(1, '\1') + Wide(std::string(4500, 'w'))), std::string(4107, 'w')},
        {"a NUMBER of 9,000 bytes", Record(0x0203, Cell(1, 0) + F64(5) + std::string(8986, '\0')), "5", true},
        {"a record of no fixed size of 9,000 bytes, then the cell", Record(0x00EF, std::string(9000, '\0')) + Label(1, 0, "a2"),
         "a2"},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        const std::string path =
            dir.Write("label.xls", SheetFile(Dimension(0, 4, 0, 1) + Label(0, 0, std::string(100, 'Z')) + c.records +
                                             Label(2, 0, "after") + Number(3, 0, 7)));
        XlsSheet s;
        std::string err;
        ASSERT_TRUE(ReadXlsSheet(path, s, &err)) << c.what << ": " << err;
        EXPECT_EQ(s.At(1, 0).text, c.text) << c.what;
        const XlsCell::Kind kind = c.text.empty() ? XlsCell::Kind::Empty : c.number ? XlsCell::Kind::Number : XlsCell::Kind::Text;
        EXPECT_EQ(int(s.At(1, 0).kind), int(kind)) << c.what;
        EXPECT_EQ(s.At(0, 0).text, std::string(100, 'Z')) << c.what;
        EXPECT_EQ(s.At(2, 0).text, "after") << c.what;
        EXPECT_EQ(s.At(3, 0).text, "7") << c.what;
        if (!c.damaged) ExpectCellsAsXlrdReads(dir, path, s, c.what);
    }
}

// A shared string over three records or more made the whole file unreadable to the parser.
// Each text reads whole where two records carry it (the table is laid out anew), else as
// its first characters that one record carries, and every other cell as it is: sheets of
// xlwt, which lays its texts out as other writers do, and xlrd reads them the same. A
// second cut changes nothing.
TEST(SheetClamp, SharedStringsOverThreeRecordsRead) {
    const struct {
        const char* what;
        const char* script;  // fills `sheet`
        std::vector<std::pair<int, size_t>> lengths;  // rows of column A and the length their text reads
    } cases[] = {
        {"8,230 characters after 8,205", "sheet.write(0, 0, u'a' * 8205)\nsheet.write(1, 0, u'b' * 8230)\n",
         {{0, 8205}, {1, 8230}}},
        {"8,214 16-bit characters", "sheet.write(0, 0, u'first')\nsheet.write(1, 0, u'\\u20ac' * 8214)\n", {{0, 5}, {1, 8214}}},
        {"20,000 characters", "sheet.write(0, 0, u'p' * 20000)\nsheet.write(1, 0, u'second')\n", {{0, 8215}, {1, 6}}},
        {"9,000 16-bit characters", "sheet.write(0, 0, u'first')\nsheet.write(1, 0, u'\\u20ac' * 9000)\n", {{0, 5}, {1, 4107}}},
        {"among 3,000 names", "for r in range(3000): sheet.write(r, 1, u'Name %d' % r)\nsheet.write(1500, 0, u'q' * 17000)\n",
         {{1500, 8215}}},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir / "shared.xls";
        ASSERT_TRUE(WriteXlsScript(path, std::string(c.script) + "sheet.write(3001, 0, u'third')\nsheet.write(3002, 0, 4)\n"))
            << c.what;
        XlsSheet s;
        std::string err;
        ASSERT_TRUE(ReadXlsSheet(path, s, &err)) << c.what << ": " << err;
        for (const auto& [row, length] : c.lengths) EXPECT_EQ(s.At(row, 0).text.size(), length) << c.what << " row " << row;
        EXPECT_EQ(s.At(3001, 0).text, "third") << c.what;
        EXPECT_EQ(s.At(3002, 0).text, "4") << c.what;
        ExpectCellsAsXlrdReads(dir, path, s, c.what);
        std::string once;
        ASSERT_TRUE(ReadFileBytes(path, once));
        ASSERT_TRUE(ClampSheetsToRange(once, 65535, 255)) << c.what;
        std::string twice = once;
        ASSERT_TRUE(ClampSheetsToRange(twice, 65535, 255)) << c.what;
        EXPECT_TRUE(twice == once) << c.what << ": a second cut changed the file";
    }
    // Long texts that would not all fit again were each one begun afresh: they are cut
    // where they fall.
    {
        const std::vector<std::string> texts = {std::string(14847, 'a'), std::string(13561, 'b'), "c", std::string(11491, 'd')};
        std::string cells = Dimension(0, 4, 0, 1);
        for (uint16_t r = 0; r < 4; ++r) cells += LabelSst(r, 0, r);
        const std::string path = dir.Write("long.xls", SheetFile(cells, true, SharedStrings(texts)));
        XlsSheet s;
        std::string err;
        ASSERT_TRUE(ReadXlsSheet(path, s, &err)) << err;
        EXPECT_EQ(s.At(0, 0).text.size(), 14847u);
        EXPECT_EQ(s.At(1, 0).text.size(), 8215u);
        EXPECT_EQ(s.At(2, 0).text, "c");
        ExpectCellsAsXlrdReads(dir, path, s, "long texts");
    }
    // A text over three records whose pieces change width at each CONTINUE (each record's
    // first byte gives its own): read whole, as xlrd reads it.
    {
        const struct {
            const char* what;
            std::vector<std::pair<bool, std::string>> pieces;  // 16-bit or not, the characters
            std::string text;
        } widths[] = {
            {"8-bit, then 16-bit, then 8-bit", {{false, "Caf"}, {true, "\xE9 "}, {false, "au lait"}}, "Caf\xE9 au lait"},
            {"16-bit, then 8-bit, then 8-bit", {{true, "Ab"}, {false, "cd"}, {false, "efgh"}}, "Abcdefgh"},
            {"16-bit, then 8-bit, then 16-bit", {{true, "Ab"}, {false, "cdef"}, {true, "gh"}}, "Abcdefgh"},
        };
        for (const auto& w : widths) {
            std::string table;
            for (size_t k = 0; k < w.pieces.size(); ++k) {
                const auto& [wide, chars] = w.pieces[k];
                const std::string bytes = wide ? Wide(chars) : chars;
                if (k == 0)
                    table += Record(0x00FC, U32(2) + U32(2) + U16(static_cast<uint32_t>(w.text.size())) +
                                                std::string(1, char(wide)) + bytes);
                else
                    table += Record(0x003C, std::string(1, char(wide)) + bytes +
                                                (k + 1 == w.pieces.size() ? U16(4) + std::string(1, '\0') + "next" : ""));
            }
            const std::string path =
                dir.Write("widths.xls", SheetFile(Dimension(0, 2, 0, 1) + LabelSst(0, 0, 0) + LabelSst(1, 0, 1), true, table));
            XlsSheet s;
            std::string err;
            EXPECT_TRUE(ReadXlsSheet(path, s, &err)) << w.what << ": " << err;
            EXPECT_EQ(s.At(0, 0).text, w.text) << w.what;
            EXPECT_EQ(s.At(1, 0).text, "next") << w.what;
            ExpectCellsAsXlrdReads(dir, path, s, w.what);
        }
    }
    // Phonetic runs over three records (which xlrd does not read): they count as the text's.
    const std::string phonetic(17000, 'e');
    std::string first = U32(3) + U32(3) + U16(5) + std::string(1, '\0') + "first" + U16(6) + std::string(1, '\x04') +
                        U32(static_cast<uint32_t>(phonetic.size())) + "second";
    const size_t room = 8224 - first.size();
    std::string table = Record(0x00FC, first + phonetic.substr(0, room));
    for (size_t done = room; done < phonetic.size(); done += 8224) table += Record(0x003C, phonetic.substr(done, 8224));
    table += Record(0x003C, U16(5) + std::string(1, '\0') + "third");
    const std::string path = dir.Write("phonetic.xls", SheetFile(Dimension(0, 3, 0, 1) + LabelSst(0, 0, 0) + LabelSst(1, 0, 1) +
                                                                     LabelSst(2, 0, 2), true, table));
    XlsSheet s;
    std::string err;
    ASSERT_TRUE(ReadXlsSheet(path, s, &err)) << err;
    EXPECT_EQ(s.At(0, 0).text, "first");
    EXPECT_EQ(s.At(1, 0).text, "second");
    EXPECT_EQ(s.At(2, 0).text, "third");
}

// The DIMENSION takes in the columns of the cells the parser is handed and no other: a
// formula that reads as an empty cell (an error, a damaged text) or a LABEL with no
// character leaves it as the asked columns make it, a kept cell widens it. A second cut
// finds the same, and changes nothing.
TEST(SheetClamp, OnlyTheCellsThatReadWidenTheDimension) {
    const struct {
        const char* what;
        std::string cell;  // in column H
        uint32_t pastColumn;
    } cases[] = {
        {"an error", ErrorFormula(0, 7), 2},
        {"a formula whose text is damaged", TextFormula(0, 7) + Record(0x0207, StringData(5, 0, "Hel")), 2},
        {"a LABEL with no character", Record(0x0204, Cell(0, 7) + U16(4) + std::string(1, '\0')), 2},
        {"a number formula", NumberFormula(0, 7, 3), 8},
        {"a text formula", TextFormula(0, 7) + Record(0x0207, StringData(2, 0, "ok")), 8},
        {"a LABEL", Label(0, 7, "h1"), 8},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        std::string bytes = SheetFile(Dimension(0, 2, 0, 8) + Label(0, 0, "a1") + c.cell + Label(1, 1, "b2"));
        ASSERT_TRUE(ClampSheetsToRange(bytes, 40, 1)) << c.what;
        int dimensions = 0;
        for (const TRecord& r : WorksheetRecords(dir, dir.Write("cut.xls", bytes))) {
            if (r.type != "200") continue;
            ++dimensions;
            EXPECT_EQ(r.pastColumn, c.pastColumn) << c.what;
        }
        EXPECT_EQ(dimensions, 1) << c.what;
        std::string again = bytes;
        ASSERT_TRUE(ClampSheetsToRange(again, 40, 1)) << c.what;
        EXPECT_TRUE(again == bytes) << c.what << ": a second cut changed the file";
    }
}

// A worksheet that ends with the stream, without its EOF, is cut as one with it: its
// DIMENSION of 65,536 x 256 cells ends after the asked rows, and its cells read.
TEST(SheetClamp, AWorksheetWithoutItsEofIsCut) {
    std::string cells = Dimension(0, 65536, 0, 256);
    for (uint16_t r = 0; r < 5; ++r) cells += Label(r, 1, "B" + std::to_string(r + 1));
    cells += Label(65535, 255, "far");
    TTempDir dir;
    for (const bool withEof : {true, false}) {
        const std::string what = withEof ? "with its EOF" : "without its EOF";
        const std::string path = dir.Write("open.xls", SheetFile(cells, withEof));
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(path, bytes));
        ASSERT_TRUE(ClampSheetsToRange(bytes, 40, 1)) << what;
        int dimensions = 0;
        for (const TRecord& r : WorksheetRecords(dir, dir.Write("cut.xls", bytes))) {
            if (r.type != "200") continue;
            ++dimensions;
            EXPECT_EQ(r.pastRow, 41u) << what;
            EXPECT_EQ(r.pastColumn, 2u) << what;
        }
        EXPECT_EQ(dimensions, 1) << what;
        XlsSheet s;
        std::string err;
        ASSERT_TRUE(ReadXlsSheet(path, Range(1, 40, {1}), s, &err)) << what << ": " << err;
        EXPECT_EQ(s.rows, 5) << what;
        EXPECT_EQ(s.At(1, 1).text, "B2") << what;
        EXPECT_EQ(s.At(4, 1).text, "B5") << what;
    }
}

namespace {

// A worksheet of rows x columns formulas with numbers as their results (row * 1000 +
// column), each 29 bytes, as a spreadsheet writes a sheet of formulas.
std::string FormulaGrid(uint16_t rows, uint16_t columns) {
    std::string stream = WorkbookStream("", false);
    stream.reserve(stream.size() + size_t(rows) * columns * 29 + 64);
    stream += Dimension(0, rows, 0, columns);
    for (uint16_t r = 0; r < rows; ++r)
        for (uint16_t c = 0; c < columns; ++c) stream += NumberFormula(r, c, r * 1000.0 + c);
    stream += Record(0x000A, "");
    return stream;
}

}  // namespace

// The cut writes in the file itself: beside it, whatever it changes, it holds no more than
// its copy of the stream and its tables, about the file's size (a record of each changed
// byte would be eight times a sheet of formulas).
TEST(SheetClamp, TheCutHoldsAboutTheFileWhateverItChanges) {
    const std::string file = CompoundFile(FormulaGrid(2000, 50));
    for (const uint32_t lastRow : {0u, 40u, 65535u}) {
        std::string bytes = file;
        size_t held = 0;
        ASSERT_TRUE(ClampSheetsToRange(bytes, lastRow, 2, &held)) << lastRow;
        EXPECT_GT(held, file.size() / 2) << lastRow;  // the stream's copy is counted
        EXPECT_LT(held, file.size() + file.size() / 16) << lastRow;
        EXPECT_NE(bytes, file) << lastRow;
    }
    // A file it refuses after it has written its cut (the stream's last record runs past
    // its end) costs no more and is put back as it was.
    const std::string stream = FormulaGrid(2000, 50);
    std::string damaged = CompoundFile(stream);
    damaged[512 + stream.size() - 2] = '\x10';
    const std::string before = damaged;
    size_t held = 0;
    EXPECT_FALSE(ClampSheetsToRange(damaged, 65535, 2, &held));
    EXPECT_LT(held, file.size() + file.size() / 16);
    EXPECT_TRUE(damaged == before);
}

namespace {

void Put32(std::string& b, size_t at, uint32_t v) { b.replace(at, 4, U32(v)); }

}  // namespace

// A compound file whose Workbook chain loops, or runs into the sectors of the FAT, its
// DIFAT or the directory, is refused and left as it is, before the cut holds more than the
// file: the chain of a small file that loops through a FAT named over and over would make
// its copy of the stream a hundred times the file. So is one whose mini stream's chain
// loops or runs into another.
TEST(SheetClamp, AChainThatLoopsOrRunsIntoAnotherIsRefused) {
    std::string stream;
    for (std::string a1 = "a"; stream.empty() || stream.size() % 4 != 0; a1 += "a")  // what follows it reads as records
        stream = WorkbookStream(Dimension(0, 1, 0, 1) + Label(0, 0, a1));
    const uint32_t n = static_cast<uint32_t>((stream.size() + 511) / 512);  // the stream's sectors, then the FAT's
    const std::string file = CompoundFile(stream);
    const size_t fat = 512 + size_t(n) * 512;
    const uint32_t dirSector = static_cast<uint32_t>(file.size() / 512 - 2);
    const size_t workbookEntry = file.size() - 512 + 128;
    // The FAT made 110 sectors long, so that its last is named by a DIFAT sector (at
    // difatSector, after the 109 sectors added for the FAT, which hold free entries).
    const uint32_t added = static_cast<uint32_t>(file.size() / 512 - 1);
    const uint32_t difatSector = added + 109;
    const auto withDifat = [&](std::string& b) {
        b.append(109 * 512, '\xFF');
        b += U32(added + 108) + std::string(4 * 126, '\xFF') + U32(0xFFFFFFFE);
        Put32(b, 0x2C, 110);
        for (uint32_t i = 1; i < 109; ++i) Put32(b, 0x4C + 4 * i, added + i - 1);
        Put32(b, 0x44, difatSector);
        Put32(b, 0x48, 1);
    };
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"into the DIFAT sector",  // whose first entry reads as a record of no data
         [&](std::string& b) {
             withDifat(b);
             Put32(b, fat + 4 * (n - 1), difatSector);
             Put32(b, workbookEntry + 0x78, n * 512 + 4);
         }},
        {"its last sector leads back to its first",
         [&](std::string& b) {
             Put32(b, fat + 4 * (n - 1), 0);
             Put32(b, workbookEntry + 0x78, 128 * 512);
         }},
        {"through the one FAT named 109 times",
         [&](std::string& b) {
             b.append(109 * 512, '\0');
             Put32(b, 0x2C, 109);
             for (size_t i = 0; i < 109; ++i) Put32(b, 0x4C + 4 * i, n);
             Put32(b, fat + 4 * (n - 1), 0);
             Put32(b, workbookEntry + 0x78, 109 * 128 * 512);
         }},
        {"into the FAT",  // whose first entries read as records of no data (up to the one that reads as an EOF)
         [&](std::string& b) {
             Put32(b, fat + 4 * (n - 1), n);
             Put32(b, workbookEntry + 0x78, n * 512 + 4 * std::min<uint32_t>(n - 1, 9));
         }},
        {"into the directory",
         [&](std::string& b) {
             Put32(b, fat + 4 * (n - 1), dirSector);
             Put32(b, workbookEntry + 0x78, static_cast<uint32_t>(stream.size() + 512));
         }},
    };
    for (const bool difat : {false, true}) {
        std::string bytes = file;
        if (difat) withDifat(bytes);
        ASSERT_TRUE(ClampSheetsToRange(bytes, 40, 1)) << difat;  // as it was made
    }
    // The Workbook in the mini stream: in a file of 4096-byte sectors, the mini stream in
    // sector 0, the directory in 1, the mini FAT in 2, the FAT in 3.
    const std::string mini = DataBytes("xls-seeds/formulas-4096.xls");
    ASSERT_EQ(mini.size(), 5u * 4096);
    const size_t miniFat = 4 * 4096, rootEntry = 2 * 4096;
    {
        std::string bytes = mini;
        ASSERT_TRUE(ClampSheetsToRange(bytes, 40, 1));
    }
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
    } miniCases[] = {
        {"the mini stream's chain leads back to its first sector",
         [&](std::string& b) {
             Put32(b, miniFat, 0);
             Put32(b, rootEntry + 0x78, 2 * 4096);
         }},
        {"the mini stream's chain runs into the mini FAT",
         [&](std::string& b) {
             Put32(b, miniFat, 2);
             Put32(b, rootEntry + 0x78, 2 * 4096);
         }},
    };
    const auto expectRefused = [](const std::string& base, const char* what, const std::function<void(std::string&)>& damage) {
        std::string damaged = base;
        damage(damaged);
        std::string bytes = damaged;
        size_t held = 0;
        EXPECT_FALSE(ClampSheetsToRange(bytes, 40, 1, &held)) << what;
        EXPECT_TRUE(bytes == damaged) << what;
        EXPECT_LE(held, damaged.size()) << what;
    };
    for (const auto& c : cases) expectRefused(file, c.what, c.damage);
    for (const auto& c : miniCases) expectRefused(mini, c.what, c.damage);
}

// A sheet of 126 MB, 21,695 rows of 200 formulas (in 512-byte sectors, so with DIFAT
// sectors), reads within the reader's limits of memory and processor time; in real time
// only so that it runs alone.
TEST(XlsReaderRealTime, ASheetOf126MBOfFormulasReads) {
    TTempDir dir;
    const std::string path = dir / "big.xls";
    {
        const std::string stream = FormulaGrid(21695, 200);
        ASSERT_GT(stream.size(), 125000000u);
        ASSERT_TRUE(WriteCompoundFile(path, stream));
    }
    std::string want = "ok\n";
    char line[64];
    for (int r = 0; r < 999; ++r)
        for (int c = 0; c < 3; ++c) {
            const double v = r * 1000.0 + c;
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            std::snprintf(line, sizeof line, "N %d %d %016llx\n", r, c, static_cast<unsigned long long>(bits));
            want += line;
        }
    EXPECT_EQ(RunReaderProgram(path, "0 998", "0,1,2", 120), want + "end\n");
    const double last = 21694 * 1000.0 + 199;
    uint64_t bits;
    std::memcpy(&bits, &last, sizeof bits);
    std::snprintf(line, sizeof line, "N 21694 199 %016llx\n", static_cast<unsigned long long>(bits));
    EXPECT_EQ(RunReaderProgram(path, "21694 21694", "199", 120), std::string("ok\n") + line + "end\n");
    // With less processor time or memory than a read takes, the reader says which it lacked
    // (it never takes more than it was started with). The line rows take about a second of
    // processor time, too close to the one second given: the whole sheet takes more.
    std::string everyColumn = "0";
    for (int c = 1; c < 200; ++c) everyColumn += "," + std::to_string(c);
    EXPECT_EQ(RunReaderProgram(path, "0 21694", everyColumn, 120, "ulimit -S -t 1; "), "too-slow\n");
    EXPECT_EQ(RunReaderProgram(path, "0 998", "0,1,2", 120, "ulimit -S -v 200000; "), "no-memory\n");
}

// The reader's word that the processor time or the memory ran out reaches the operator as
// what it is, not as a file that is no sheet.
TEST(XlsReader, AReaderOutOfTimeOrMemorySaysSo) {
    TTempDir dir;
    const std::string sheet = dir.Write("any.xls", "x");
    const struct {
        const char* status;
        std::string message;
    } cases[] = {
        {"too-slow", "The file " + sheet + " takes too long to be read as a sheet (over 10 s)"},
        {"no-memory", "The file " + sheet + " needs too much memory to be read as a sheet (over 768 MB)"},
    };
    for (const auto& c : cases) {
        TScriptReader reader(dir, std::string("printf '") + c.status + "\\n'");
        XlsSheet s;
        std::string err;
        EXPECT_FALSE(ReadXlsSheet(sheet, Range(1, 40, {1}), s, &err)) << c.status;
        EXPECT_EQ(err, c.message);
    }
    // A reader still at work at the deadline: on a busy machine the real time runs out
    // before the reader's processor time does. One that has closed its output and not
    // ended is at work as well, whatever it wrote.
    for (const char* body : {"exec sleep 30", "printf 'ok\\nend\\n'; exec sleep 30 >/dev/null",
                             "exec sleep 30 >/dev/null"}) {
        TScriptReader reader(dir, body, 300);
        XlsSheet s;
        std::string err;
        EXPECT_FALSE(ReadXlsSheet(sheet, Range(1, 40, {1}), s, &err)) << body;
        EXPECT_EQ(err, "The file " + sheet + " takes too long to be read as a sheet (over 0.3 s)") << body;
        EXPECT_TRUE(s.cells.empty()) << body;
        errno = 0;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << body;  // stopped and reaped
        EXPECT_EQ(errno, ECHILD) << body;
    }
}

namespace {

// Prints every cell xlrd reads of the sheet named argv[2] (the first sheet without it) by
// its kind: "row col T <cp1252 hex>", "N <%.17g>", "B <0 or 1>" (a boolean) or "E <code>"
// (an error).
const char* const XlrdKindsScript = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_name(sys.argv[2]) if len(sys.argv) > 2 else book.sheet_by_index(0)
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_TEXT and cell.value:
            print(r, c, 'T', cell.value.encode('cp1252').hex())
        elif cell.ctype == xlrd.XL_CELL_NUMBER:
            print(r, c, 'N', '%.17g' % cell.value)
        elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
            print(r, c, 'B', cell.value)
        elif cell.ctype == xlrd.XL_CELL_ERROR:
            print(r, c, 'E', cell.value)
)";

// The cells of a sheet as the program reads xlrd's: a boolean is the text a formula's
// boolean shows, an error an empty cell. Each line "row col T <hex>" or "row col N <%.17g>".
std::string XlrdCellsAsRead(const TTempDir& dir, const std::string& path, const std::string& sheetName = "") {
    std::string out;
    std::vector<std::string> args{path};
    if (!sheetName.empty()) args.push_back(sheetName);
    if (!RunPython(dir / "xlrd-kinds.py", XlrdKindsScript, args, out)) return "xlrd failed\n";
    std::string lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string row, column, kind, value;
        f >> row >> column >> kind >> value;
        if (kind == "B") lines += row + " " + column + " T " + HexOf(value == "1" ? "TRUE" : "FALSE") + "\n";
        else if (kind != "E") lines += line + "\n";
    }
    return lines;
}

}  // namespace

// Boolean and error cells as a spreadsheet writes them (xlwt writes them so): a boolean
// reads as "TRUE" or "FALSE", the text a formula's boolean reads as; an error (#DIV/0!,
// #N/A, ...) is never a number, but an empty cell, as an error a formula holds is. Whole
// sheets and parts, as xlrd reads them.
TEST(XlsReader, BooleanAndErrorCellsReadAsTextsAndEmptyCells) {
    TTempDir dir;
    const std::string path = dir / "kinds.xls";
    ASSERT_TRUE(WriteXlsScript(path, "sheet.write(0, 0, True)\nsheet.write(0, 1, False)\n"
                                     "sheet.row(1).set_cell_error(0, '#DIV/0!')\nsheet.row(1).set_cell_error(1, 0x2A)\n"
                                     "sheet.row(2).set_cell_error(0, '#VALUE!')\nsheet.write(2, 1, u'after')\n"
                                     "sheet.write(3, 0, 7)\nsheet.write(3, 1, True)\n"
                                     "sheet.row(4).set_cell_error(3, '#REF!')\nsheet.write(5, 2, False)\n"))
        << "python3-xlwt is needed";
    const std::string want = XlrdCellsAsRead(dir, path);
    EXPECT_EQ(want, "0 0 T " + HexOf("TRUE") + "\n0 1 T " + HexOf("FALSE") + "\n2 1 T " + HexOf("after") +
                        "\n3 0 N 7\n3 1 T " + HexOf("TRUE") + "\n5 2 T " + HexOf("FALSE") + "\n");
    XlsSheet s;
    std::string err;
    ASSERT_TRUE(ReadXlsSheet(path, s, &err)) << err;
    EXPECT_EQ(CellLines(s), want);
    for (const auto& [row, column] : {std::pair{1, 0}, {1, 1}, {2, 0}, {4, 3}})
        EXPECT_EQ(int(s.At(row, column).kind), int(XlsCell::Kind::Empty)) << row << "," << column;
    EXPECT_EQ(s.columns, 3);  // the error in column D is no used cell
    ASSERT_TRUE(ReadXlsSheet(path, Range(1, 3, {1}), s, &err)) << err;
    EXPECT_EQ(CellLines(s), "2 1 T " + HexOf("after") + "\n3 1 T " + HexOf("TRUE") + "\n");
    // Records built by hand: an error and a boolean among formulas of both kinds.
    const std::string built =
        dir.Write("built.xls", SheetFile(Dimension(0, 3, 0, 3) + ErrorFormula(0, 0) +
                                         Record(0x0205, Cell(0, 1) + std::string("\x2A\x01", 2)) +
                                         Record(0x0205, Cell(1, 0) + std::string("\x01\x00", 2)) +
                                         Record(0x0006, Cell(1, 1) + std::string("\x01\0\x01\0\0\0\xFF\xFF", 8) + U16(0) +
                                                            U32(0) + U16(3) + std::string("\x44\0\0", 3)) +
                                         Label(2, 2, "c3")));
    ASSERT_TRUE(ReadXlsSheet(built, s, &err)) << err;
    EXPECT_EQ(CellLines(s), XlrdCellsAsRead(dir, built));
    EXPECT_EQ(CellLines(s), "1 0 T " + HexOf("TRUE") + "\n1 1 T " + HexOf("TRUE") + "\n2 2 T " + HexOf("c3") + "\n");
}

namespace {

// A RSTRING: row, column, format, the text (count, flags, characters as given), then its
// formatting runs (the character each begins at, its font).
std::string RichText(uint16_t row, uint16_t column, uint16_t chars, uint8_t flags, const std::string& bytes, uint16_t runs) {
    std::string r = Cell(row, column) + StringData(chars, flags, bytes) + U16(runs);
    for (uint16_t k = 0; k < runs; ++k) r += U16(k) + U16(k % 2 ? 5 : 0);
    return Record(0x00D6, r);
}

}  // namespace

// Rich text cells (RSTRING, which spreadsheets write for a text with formatting of its
// own) read their texts, 8-bit or 16-bit, with or without runs, as xlrd reads them; one
// with no character is an empty cell, and the cells after each read as they are.
TEST(XlsReader, RichTextCellsReadTheirTexts) {
    const std::string euro("\xAC\x20", 2);
    const std::string cells = Dimension(0, 6, 0, 2) + RichText(0, 0, 9, 0, "Rich text", 2) + Label(0, 1, "b1") +
                              RichText(1, 0, 6, 1, Wide("Caf\xE9 ") + euro, 3) + Number(1, 1, 2) +
                              RichText(2, 0, 4, 0, "none", 0) + Label(2, 1, "b3") + RichText(3, 0, 0, 0, "", 1) +
                              RichText(4, 1, 9000, 0, std::string(9000, 'r'), 1) + Label(5, 0, "last");
    TTempDir dir;
    const std::string path = dir.Write("rich.xls", SheetFile(cells));
    XlsSheet s;
    std::string err;
    ASSERT_TRUE(ReadXlsSheet(path, s, &err)) << err;
    EXPECT_EQ(s.At(0, 0).text, "Rich text");
    EXPECT_EQ(s.At(1, 0).text, "Caf\xE9 \x80");
    EXPECT_EQ(s.At(2, 0).text, "none");
    EXPECT_EQ(int(s.At(3, 0).kind), int(XlsCell::Kind::Empty));
    EXPECT_EQ(s.At(4, 1).text, std::string(8215, 'r'));  // as much as one record carries
    EXPECT_EQ(s.At(5, 0).text, "last");
    ExpectCellsAsXlrdReads(dir, path, s, "rich texts");
    // The line rows alone, and a second cut that changes nothing.
    ASSERT_TRUE(ReadXlsSheet(path, Range(1, 2, {0, 1}), s, &err)) << err;
    EXPECT_EQ(CellLines(s), "1 0 T " + HexOf("Caf\xE9 \x80") + "\n1 1 N 2\n2 0 T " + HexOf("none") + "\n2 1 T " +
                                  HexOf("b3") + "\n");
    std::string once;
    ASSERT_TRUE(ReadFileBytes(path, once));
    ASSERT_TRUE(ClampSheetsToRange(once, 65535, 255));
    std::string twice = once;
    ASSERT_TRUE(ClampSheetsToRange(twice, 65535, 255));
    EXPECT_TRUE(twice == once);
}

// The sheet read is the workbook's first worksheet, whatever sheets its list names before
// it (a chart, a macro sheet, a dialog sheet), as xlrd reads it; a workbook of no worksheet
// says so.
TEST(XlsReader, TheFirstWorksheetIsReadWhateverSheetsComeBefore) {
    const std::string work = Dimension(0, 3, 0, 2) + Label(0, 0, "a1") + Number(1, 1, 5) +
                             Record(0x0205, Cell(2, 0) + std::string("\x00\x00", 2)) + Label(2, 1, "b3");
    const TSheetPart chart{"Chart", 2, 0x0020, Record(0x1002, std::string(16, '\0'))};
    const TSheetPart macro{"Macro", 1, 0x0040, Dimension(0, 1, 0, 1) + Label(0, 0, "in the macro sheet")};
    const TSheetPart dialog{"Dialog", 0, 0x0010, Record(0x0081, U16(0x04D0)) + Dimension(0, 1, 0, 1) + Label(0, 0, "in the dialog")};
    const TSheetPart worksheet{"Work", 0, 0x0010, Record(0x0081, U16(0x04C1)) + work};
    const TSheetPart after{"After", 0, 0x0010, Dimension(0, 1, 0, 1) + Label(0, 0, "in a later worksheet")};
    const struct {
        const char* what;
        std::vector<TSheetPart> sheets;
    } cases[] = {
        {"the worksheet alone", {worksheet, after}},
        {"a chart first", {chart, worksheet, after}},
        {"a chart first, the worksheet last", {chart, worksheet}},
        {"a macro sheet first", {macro, worksheet}},
        {"a dialog sheet first", {dialog, worksheet, after}},
        {"all three first", {chart, dialog, macro, worksheet, after}},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.Write("sheets.xls", CompoundFile(SheetsStream(c.sheets)));
        XlsSheet s;
        std::string err;
        ASSERT_TRUE(ReadXlsSheet(path, s, &err)) << c.what << ": " << err;
        EXPECT_EQ(CellLines(s), "0 0 T " + HexOf("a1") + "\n1 1 N 5\n2 0 T " + HexOf("FALSE") + "\n2 1 T " + HexOf("b3") + "\n")
            << c.what;
        EXPECT_EQ(CellLines(s), XlrdCellsAsRead(dir, path, "Work")) << c.what;
        ASSERT_TRUE(ReadXlsSheet(path, Range(1, 2, {1}), s, &err)) << c.what << ": " << err;
        EXPECT_EQ(CellLines(s), "1 1 N 5\n2 1 T " + HexOf("b3") + "\n") << c.what;
    }
    // xlrd reads sheets of the list that are no worksheet as no sheet: the worksheet is its first.
    const std::string path = dir.Write("chart.xls", CompoundFile(SheetsStream({chart, macro, worksheet})));
    XlsSheet s;
    ASSERT_TRUE(ReadXlsSheet(path, s));
    EXPECT_EQ(CellLines(s), XlrdCellsAsRead(dir, path));
    const std::string none = dir.Write("none.xls", CompoundFile(SheetsStream({chart, dialog})));
    std::string err;
    EXPECT_FALSE(ReadXlsSheet(none, s, &err));
    EXPECT_EQ(err, "The file " + none + " holds no worksheet that can be read");
}
