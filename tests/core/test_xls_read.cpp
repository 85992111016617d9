#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "FakeClock.h"
#include "Files.h"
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
// hangs, floods or ends badly is "not a sheet that can be read", and is always reaped.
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
        "exec sleep 30",                                   // hangs
        "exec cat /dev/zero",                              // floods
        "printf 'ok\\nT 1 1 3\\nabc'",                     // no end
        "printf 'ok\\nT 1 1 99999999\\nabc\\nend\\n'",      // a text longer than its answer
        "printf 'ok\\nT 20 1 1\\nxend\\n'",                // a row not asked for
        "printf 'ok\\nT 1 5 1\\nxend\\n'",                 // a column not asked for
        "printf 'ok\\nN 1 1 3ff\\nend\\n'",                // a short number
        "printf 'ok\\nend\\n'; exit 3",                   // a failing exit
        "printf 'what\\n'",                              // not an answer
        "printf 'ok\\nend\\n'; exec sleep 30 >/dev/null",  // ends its answer but never exits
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
        EXPECT_EQ(err, "The file " + sheet + " is not an Excel sheet that can be read");
    }
    // Once a read is over the next one runs.
    clock.onPump = nullptr;
    TScriptReader reader(dir, "printf 'ok\\nend\\n'");
    XlsSheet s;
    EXPECT_TRUE(ReadXlsSheet(sheet, range, s));
}
