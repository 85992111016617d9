#pragma once
// The CP540 names file: one 16-byte record per competitor number 1..999, the record of
// number n at byte (n - 1) * 16, the name padded with blanks, no header; 16 x the highest
// number present bytes long. Built from the rows of an Excel sheet, and turned back into
// a sheet. Texts are Windows-1252 bytes.
#include <string>
#include <utility>
#include <vector>

#include "XlsReader.h"
#include "XlsText1252.h"

constexpr int NameRecordSize = 16;
constexpr int NameWidth = 16;
constexpr int MaxNameNumber = 999;

// Column of a column-letter combo's text: "A" is 0; "-" (any first character at or below
// 0x40) or an empty text is -1, no column.
int ColumnLetterIndex(const std::string& comboText);

// How the rows of a sheet become names.
struct TNamesOptions {
    int numberColumn = 0;    // -1: no number column, the rows are numbered in order
    int nameColumn = 1;      // -1: none
    int lastNameColumn = 2;  // -1: none
    bool nameFirst = true;   // name + " " + last name, else last name + " " + name
    int alignment = 1;       // 0 left, 1 centre, 2 right
    int fromRow = 1, toRow = MaxNameNumber;  // sheet rows from 1, used without a number column
};

// One row of the preview: the number in decimal and the aligned text.
struct TNamesRow {
    std::string number;
    std::string text;
    bool operator==(const TNamesRow&) const = default;
};

struct TNamesPreview {
    std::vector<TNamesRow> rows;
    // Sheet rows (from 1) left out because a name cell holds characters Windows-1252
    // cannot hold (the reader turned them into '?').
    std::vector<int> refusedRows;
};

// The number a cell gives: its text is digits only and worth 1..999; else 0. A digit
// string of any length is judged without overflow.
int NameNumber(const std::string& text);

// The text aligned in 16 characters: left (blanks appended), centre (half the room
// rounded down in front, none appended), right (all in front); a longer text is cut.
std::string AlignName(const std::string& text, int alignment);

// The cells of a sheet the preview of these options reads: with a number column every
// row, else the rows From..To; the chosen columns.
XlsCellRange NamesSheetRange(const TNamesOptions& options);
// Whether a sheet read with range holds every cell one read with wanted would.
bool XlsRangeCovers(const XlsCellRange& range, const XlsCellRange& wanted);

// The preview rows of a sheet. outside1252 lists the text cells the reader could not
// hold in Windows-1252; a taken row whose name or last-name cell is among them is refused.
TNamesPreview BuildNamesPreview(const XlsSheet& sheet, const TNamesOptions& options,
                                const std::vector<XlsCellRef>& outside1252 = {});

// The names table of the preview rows with a valid number (the last row of a number wins);
// the record count is its size / 16.
std::string BuildNamesTable(const std::vector<TNamesRow>& rows);

// The records of a table: number k from 1 and the text with control bytes (below 0x20)
// turned into blanks, as the wall is sent them, and blanks removed at both ends; a record
// with an empty text is kept only when keepEmpty.
std::vector<std::pair<int, std::string>> NamesTableRecords(const std::string& table, bool keepEmpty);

// The sheet an exported table is written as, so that it reads back with the dialog's
// default columns: row 1 free, then each record's number in column A and its text in B.
XlsSheet NamesSheet(const std::vector<std::pair<int, std::string>>& records);

// The message for refused rows.
std::string RefusedNamesText(const std::vector<int>& rows);
