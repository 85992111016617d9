#pragma once
// Reading the first worksheet of an Excel .xls file (BIFF in an OLE2 compound file).
#include <string>
#include <vector>

// One worksheet of an .xls file, as the program reads sheets: cells by row and column from 0.
struct XlsCell {
    enum class Kind { Empty, Text, Number } kind = Kind::Empty;
    std::string text;   // Windows-1252; a number cell as its shortest decimal text ("3", "2.5")
    double number = 0;  // number cells
    bool outside1252 = false;  // a text with characters Windows-1252 has not: read as '?'
};
struct XlsSheet {
    int rows = 0, columns = 0;
    std::vector<XlsCell> cells;                 // rows * columns, row by row
    const XlsCell& At(int row, int column) const;  // an empty cell outside the sheet
};
// Reads the first worksheet. False, with a message for the operator in *error, when the file
// cannot be opened or is not an .xls sheet freexl can read; sheet is then empty.
bool ReadXlsSheet(const std::string& path, XlsSheet& sheet, std::string* error = nullptr);
