#pragma once
// Reading cells of the first worksheet of an Excel .xls file (BIFF in an OLE2 compound file).
// The file is parsed by a reader program in a process of its own, with a memory limit and
// a deadline: whatever the file holds, this process only reads the reader's answer.
#include <string>
#include <vector>

// One worksheet of an .xls file, as the program reads sheets: cells by row and column from 0.
struct XlsCell {
    enum class Kind { Empty, Text, Number } kind = Kind::Empty;
    std::string text;   // Windows-1252; a number cell as a person reads it ("3", "2.5", "0.3")
    double number = 0;  // number cells
    bool outside1252 = false;  // a text with characters Windows-1252 has not: read as '?'
};
struct XlsSheet {
    int rows = 0, columns = 0;
    std::vector<XlsCell> cells;                 // rows * columns, row by row
    const XlsCell& At(int row, int column) const;  // an empty cell outside the sheet
};

// The cells a caller uses: rows firstRow..lastRow (from 0, both included) of the listed columns.
struct XlsCellRange {
    int firstRow = 0, lastRow = 65535;
    std::vector<int> columns;
};
// Every cell a sheet can hold.
XlsCellRange WholeXlsSheet();

// Reads the cells of range from the first worksheet (a chart, a macro or a dialog sheet
// before it is passed over): the sheet then has the used part of them (rows and columns up
// to the last non-empty cell asked for; the others are empty). False, with a message for
// the operator in *error, when the file cannot be opened or is not a sheet that can be
// read (anything but a regular file, and a reader that crashes, is one); a file over 128 MB
// is refused as too large, and one that takes the reader more processor time or memory
// than it may have, or keeps it past its deadline, with a message that says so; sheet is
// then empty. Formula cells read as the values the sheet holds for them; a boolean, a
// formula's or a cell's, as the text "TRUE" or "FALSE", an error (a formula's or a cell's)
// as an empty cell, never a number. The wait pumps the message loop (ProcessMessages); a
// read started from inside that pump is refused with a message.
bool ReadXlsSheet(const std::string& path, const XlsCellRange& range, XlsSheet& sheet,
                  std::string* error = nullptr);
// The whole sheet (to check a written file).
bool ReadXlsSheet(const std::string& path, XlsSheet& sheet, std::string* error = nullptr);

// A number cell's text as a person reads it in the sheet: at most 15 significant digits,
// no trailing zeros (0.1 + 0.2 is "0.3", 3 is "3").
std::string XlsNumberText(double value);

// How long a read may take before its reader is stopped.
constexpr int XlsReadTimeoutMs = 15000;
// The reader program: "" for the one beside the running program (or, for the tests, in
// the build tree); tests put another in its place, with another time-out, to play a
// reader that fails.
void SetXlsReaderProgram(const std::string& path, int timeoutMs = XlsReadTimeoutMs);
