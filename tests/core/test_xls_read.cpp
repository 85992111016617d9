#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "XlsReader.h"
#include "XlsTools.h"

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
                         "sheet.write(6, 1, u'')\n"))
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
