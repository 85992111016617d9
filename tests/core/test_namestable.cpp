// The names table: sheet rows to preview rows, preview rows to the 16-byte records,
// records back to a sheet that re-imports with the default columns.
#include <gtest/gtest.h>

#include "NamesTable.h"
#include "TempDir.h"
#include "XlsTools.h"
#include "XlsWriter.h"

namespace {

// A sheet from rows of cells: "#n" a number cell, "" empty, anything else a text.
XlsSheet SheetOf(const std::vector<std::vector<std::string>>& rows) {
    XlsSheet s;
    s.rows = static_cast<int>(rows.size());
    for (const auto& r : rows) s.columns = std::max(s.columns, static_cast<int>(r.size()));
    s.cells.resize(static_cast<size_t>(s.rows * s.columns));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            XlsCell& cell = s.cells[r * static_cast<size_t>(s.columns) + c];
            const std::string& v = rows[r][c];
            if (v.empty()) continue;
            if (v[0] == '#') {
                cell.kind = XlsCell::Kind::Number;
                cell.text = v.substr(1);
                cell.number = std::stod(cell.text);
            } else {
                cell.kind = XlsCell::Kind::Text;
                cell.text = v;
            }
        }
    return s;
}

std::string Record(const std::string& text) { return text + std::string(16 - text.size(), ' '); }

}  // namespace

TEST(NamesTable, ColumnLettersAndNumbers) {
    const struct {
        const char* text;
        int index;
    } letters[] = {{"A", 0}, {"B", 1}, {"Z", 25}, {"-", -1}, {"@", -1}, {"", -1}};
    for (const auto& l : letters) EXPECT_EQ(ColumnLetterIndex(l.text), l.index) << l.text;

    const struct {
        const char* text;
        int number;
    } numbers[] = {{"1", 1},   {"999", 999}, {"0", 0},   {"1000", 0}, {"007", 7},
                   {"2.5", 0}, {" 3", 0},    {"-3", 0},  {"", 0},     {"3a", 0},
                   {"12345678901234567890123", 0}, {"000000000000000000000042", 42}};
    for (const auto& n : numbers) EXPECT_EQ(NameNumber(n.text), n.number) << n.text;
}

TEST(NamesTable, PreviewRowsFollowTheOptions) {
    const XlsSheet sheet = SheetOf({
        {"Number", "Name", "Last"},
        {"#7", "ABCD", "EFGHIJK"},
        {"#3", "Anna", ""},
        {"x", "skipped", "row"},
        {"#1000", "too", "high"},
        {"#3", "Bob", "Last wins"},
        {"", "", ""},
        {"#12", "ABCDEFGHIJKLMNOPQRST", ""},
    });
    TNamesOptions o;  // number A, name B, last name C, name first, centred
    struct Case {
        const char* what;
        TNamesOptions options;
        std::vector<TNamesRow> rows;
    };
    TNamesOptions lastFirstLeft = o;
    lastFirstLeft.nameFirst = false;
    lastFirstLeft.alignment = 0;
    TNamesOptions right = o;
    right.alignment = 2;
    right.lastNameColumn = -1;
    TNamesOptions byRange = o;
    byRange.numberColumn = -1;
    byRange.fromRow = 2;
    byRange.toRow = 4;
    TNamesOptions noName = o;
    noName.nameColumn = noName.lastNameColumn = -1;
    const Case cases[] = {
        {"defaults",
         o,
         {{"7", "  ABCD EFGHIJK"}, {"3", "      Anna"}, {"3", " Bob Last wins"}, {"12", "ABCDEFGHIJKLMNOP"}}},
        {"last name first, left",
         lastFirstLeft,
         {{"7", "EFGHIJK ABCD    "}, {"3", "Anna            "}, {"3", "Last wins Bob   "}, {"12", "ABCDEFGHIJKLMNOP"}}},
        {"right, no last name",
         right,
         {{"7", "            ABCD"}, {"3", "            Anna"}, {"3", "             Bob"}, {"12", "ABCDEFGHIJKLMNOP"}}},
        {"rows 2 to 4 numbered in order", byRange, {{"1", "  ABCD EFGHIJK"}, {"2", "      Anna"}, {"3", "  skipped row"}}},
        {"no name column", noName, {}},
    };
    for (const Case& c : cases) {
        const TNamesPreview p = BuildNamesPreview(sheet, c.options);
        EXPECT_EQ(p.rows, c.rows) << c.what;
        EXPECT_TRUE(p.refusedRows.empty()) << c.what;
    }

    // Rows beyond the sheet are skipped: From 5 To 10 on an 8-row sheet gives four names.
    TNamesOptions tail = byRange;
    tail.fromRow = 5;
    tail.toRow = 10;
    EXPECT_EQ(BuildNamesPreview(sheet, tail).rows.size(), 4u);
}

TEST(NamesTable, FromFiveToTenNumbersSixRows) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= 12; ++r) rows.push_back({"", "N" + std::to_string(r)});
    TNamesOptions o;
    o.numberColumn = -1;
    o.fromRow = 5;
    o.toRow = 10;
    o.alignment = 0;
    const TNamesPreview p = BuildNamesPreview(SheetOf(rows), o);
    ASSERT_EQ(p.rows.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(p.rows[size_t(i)].number, std::to_string(i + 1));
        EXPECT_EQ(p.rows[size_t(i)].text, Record("N" + std::to_string(i + 5)));
    }
}

TEST(NamesTable, NamesWindows1252CannotHoldAreRefusedWithTheirRow) {
    const XlsSheet sheet = SheetOf({{"#1", "Anna", ""}, {"#2", "?ukasz", "Nowak"}, {"#3", "Eva", "?"}, {"#4", "x", ""}});
    // The reader marked row 2's name and row 3's last name; row 4's number cell does not count.
    const TNamesPreview p = BuildNamesPreview(sheet, TNamesOptions{}, {{1, 1}, {2, 2}, {3, 0}});
    EXPECT_EQ(p.refusedRows, (std::vector<int>{2, 3}));
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].number, "1");
    EXPECT_EQ(p.rows[1].number, "4");
    EXPECT_NE(RefusedNamesText(p.refusedRows).find("2, 3"), std::string::npos);
}

TEST(NamesTable, TableRecordsAtTheirNumber) {
    // Numbers 3 and 7 only: 112 bytes, records 1, 2, 4, 5, 6 blank.
    const std::string t = BuildNamesTable({{"7", "  ABCD EFGHIJK"}, {"3", "Anna"}});
    ASSERT_EQ(t.size(), 112u);
    EXPECT_EQ(t.substr(32, 16), Record("Anna"));
    EXPECT_EQ(t.substr(96, 16), "  ABCD EFGHIJK  ");
    for (int blank : {0, 1, 3, 4, 5}) EXPECT_EQ(t.substr(size_t(blank) * 16, 16), std::string(16, ' '));
    // Order does not matter for distinct numbers; for a repeated number the last row wins;
    // rows without a valid number are left out.
    EXPECT_EQ(BuildNamesTable({{"3", "Anna"}, {"7", "  ABCD EFGHIJK"}}), t);
    EXPECT_EQ(BuildNamesTable({{"3", "Old"}, {"x", "No"}, {"0", "No"}, {"7", "  ABCD EFGHIJK"}, {"3", "Anna"}}), t);
    EXPECT_EQ(BuildNamesTable({{"1000", "No"}}), "");
    EXPECT_EQ(BuildNamesTable({}), "");
}

TEST(NamesTable, ExportKeepsBlankRecordsOnlyWithoutANumberColumn) {
    const std::string t = BuildNamesTable({{"3", "  Anna"}, {"1", "Bob"}});
    EXPECT_EQ(NamesTableRecords(t, false), (std::vector<std::pair<int, std::string>>{{1, "Bob"}, {3, "Anna"}}));
    EXPECT_EQ(NamesTableRecords(t, true),
              (std::vector<std::pair<int, std::string>>{{1, "Bob"}, {2, ""}, {3, "Anna"}}));
    const XlsSheet s = NamesSheet(NamesTableRecords(t, true));
    EXPECT_EQ(s.rows, 4);
    EXPECT_EQ(s.columns, 2);
    EXPECT_EQ(int(s.At(0, 0).kind), int(XlsCell::Kind::Empty));
    EXPECT_EQ(s.At(1, 0).number, 1);
    EXPECT_EQ(s.At(1, 1).text, "Bob");
    EXPECT_EQ(int(s.At(2, 1).kind), int(XlsCell::Kind::Empty));
    EXPECT_EQ(s.At(3, 0).text, "3");
    // No records, no rows.
    const XlsSheet none = NamesSheet(NamesTableRecords("", true));
    EXPECT_EQ(none.rows, 0);
    EXPECT_TRUE(none.cells.empty());
}

// Control bytes in a table read from the controller are exported as blanks, as the wall
// is sent them; a record of nothing else is empty. xlrd reads the file so.
TEST(NamesTable, ExportTurnsControlBytesIntoBlanks) {
    TTempDir tmp("pw-names");
    std::string table = Record(std::string("AB\0CD\x01\x1F" "E", 8)) + std::string(16, '\0') + Record("\tF\x7F\xE9\n");
    EXPECT_EQ(NamesTableRecords(table, false),
              (std::vector<std::pair<int, std::string>>{{1, "AB CD  E"}, {3, "F\x7F\xE9"}}));
    const std::string path = tmp / "export.xls";
    std::string error;
    ASSERT_TRUE(WriteXlsSheet(path, NamesSheet(NamesTableRecords(table, true)), &error)) << error;
    std::string out;
    ASSERT_TRUE(RunPython(tmp / "r.py", XlrdReadScript, {path}, out)) << out;
    EXPECT_EQ(out, "1 0 N 1\n1 1 T " + HexOf("AB CD  E") + "\n2 0 N 2\n3 0 N 3\n3 1 T " + HexOf("F\x7F\xE9") + "\n");
}

// The cells a preview reads: every row of the chosen columns with a number column, the
// rows From..To without one; a read of more covers a read of less.
TEST(NamesTable, TheSheetIsReadWhereThePreviewLooks) {
    TNamesOptions o;  // number A, name B, last name C
    XlsCellRange r = NamesSheetRange(o);
    EXPECT_EQ(r.firstRow, 0);
    EXPECT_EQ(r.lastRow, 65535);
    EXPECT_EQ(r.columns, (std::vector<int>{0, 1, 2}));
    o.numberColumn = -1;
    o.nameColumn = 4;
    o.lastNameColumn = 4;
    o.fromRow = 5;
    o.toRow = 10;
    const XlsCellRange rows = NamesSheetRange(o);
    EXPECT_EQ(rows.firstRow, 4);
    EXPECT_EQ(rows.lastRow, 9);
    EXPECT_EQ(rows.columns, std::vector<int>{4});
    EXPECT_FALSE(XlsRangeCovers(r, rows));  // column E was not read
    r.columns.push_back(4);
    EXPECT_TRUE(XlsRangeCovers(r, rows));
    EXPECT_FALSE(XlsRangeCovers(rows, r));
    o.toRow = 11;
    EXPECT_FALSE(XlsRangeCovers(rows, NamesSheetRange(o)));
}

// An exported sheet, written by the program's writer, re-imports with the default
// columns to the same table; so does an operator's sheet written by xlwt.
TEST(NamesTable, SheetsRoundTripThroughTheDefaultColumns) {
    TTempDir tmp("pw-names");
    TNamesOptions defaults;
    const std::string table =
        BuildNamesTable(BuildNamesPreview(SheetOf({{"#2", "Jos\xE9", "M\xFCller"}, {"#5", "\xC6sa", ""}}), defaults).rows);
    ASSERT_EQ(table.size(), 80u);

    const std::string exported = tmp / "export.xls";
    std::string error;
    ASSERT_TRUE(WriteXlsSheet(exported, NamesSheet(NamesTableRecords(table, false)), &error)) << error;
    XlsSheet back;
    ASSERT_TRUE(ReadXlsSheet(exported, back, &error)) << error;
    EXPECT_EQ(BuildNamesTable(BuildNamesPreview(back, defaults).rows), table);

    const std::string operatorSheet = tmp / "operator.xls";
    std::string out;
    ASSERT_TRUE(RunPython(tmp / "w.py", XlwtWriteScript,
                          {operatorSheet, HexOf("Nr") + "|" + HexOf("Name") + "|" + HexOf("Surname"),
                           "#2|" + HexOf("Jos\xE9") + "|" + HexOf("M\xFCller"), "#5|" + HexOf("\xC6sa")},
                          out))
        << out;
    ASSERT_TRUE(ReadXlsSheet(operatorSheet, back, &error)) << error;
    EXPECT_EQ(BuildNamesTable(BuildNamesPreview(back, defaults).rows), table);
    EXPECT_EQ(table.substr(16, 16), std::string("  Jos\xE9 M\xFCller   ", 16));
}

// A sheet whose number column holds errors (#DIV/0!, #N/A) and booleans, as a spreadsheet
// writes them: those rows have no number, so none becomes record 1 (an error read as the
// number 1 put a wrong name on the wall); the rows with numbers are the table.
TEST(NamesTable, ErrorAndBooleanNumberCellsGiveNoRecord) {
    TTempDir tmp("pw-names");
    const std::string path = tmp / "numbers.xls";
    std::string out;
    ASSERT_TRUE(RunPython(tmp / "w.py",
                          "import sys, xlwt\n"
                          "book = xlwt.Workbook()\n"
                          "sheet = book.add_sheet('Names')\n"
                          "sheet.row(0).set_cell_error(0, '#DIV/0!')\nsheet.write(0, 1, 'Wrong')\n"
                          "sheet.row(1).set_cell_error(0, 0x2A)\nsheet.write(1, 1, 'Missing')\n"
                          "sheet.write(2, 0, True)\nsheet.write(2, 1, 'Yes')\n"
                          "sheet.write(3, 0, False)\nsheet.write(3, 1, 'No')\n"
                          "sheet.write(4, 0, 2)\nsheet.write(4, 1, 'Right')\n"
                          "book.save(sys.argv[1])\n",
                          {path}, out))
        << "python3-xlwt is needed";
    const TNamesOptions options;  // number A, name B, last name C
    XlsSheet sheet;
    std::string error;
    ASSERT_TRUE(ReadXlsSheet(path, NamesSheetRange(options), sheet, &error)) << error;
    const TNamesPreview preview = BuildNamesPreview(sheet, options);
    EXPECT_EQ(preview.rows, (std::vector<TNamesRow>{{"2", AlignName("Right", 1)}}));
    EXPECT_EQ(BuildNamesTable(preview.rows), std::string(16, ' ') + Record("     Right"));
}
