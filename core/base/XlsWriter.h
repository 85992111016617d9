#pragma once
// Writing one worksheet as an Excel 97 .xls file: a BIFF8 workbook stream ("Workbook")
// with one sheet, in an OLE2 compound file. Text cells go to the shared-string table
// (Windows-1252 texts turned into the format's 8-bit or UTF-16 form), number cells as
// 64-bit floating-point numbers; empty cells are not written.
#include <cstddef>
#include <string>

#include "XlsReader.h"

// BIFF8 limits of one sheet.
constexpr int XlsMaxRows = 65536;
constexpr int XlsMaxColumns = 256;
// Longest text of a cell this writer stores (one record of the string table).
constexpr size_t XlsMaxTextLength = 4000;

// The whole file; "" with a message in *error when the sheet exceeds the format's limits.
std::string XlsFileBytes(const XlsSheet& sheet, std::string* error = nullptr);

// Writes the file through a temporary file beside it and a rename, so a failed write
// leaves a file already there as it was. False with a message for the operator in *error.
bool WriteXlsSheet(const std::string& path, const XlsSheet& sheet, std::string* error = nullptr);
