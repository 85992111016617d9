#pragma once
// Which text cells of an .xls sheet Windows-1252 cannot hold: the sheet reader turns
// such characters into '?', so a caller that must not send a changed text asks here.
#include <string>
#include <vector>

#include "XlsReader.h"

struct XlsCellRef {
    int row = 0, column = 0;  // from 0
    bool operator==(const XlsCellRef&) const = default;
};

// Text cells of a sheet read by ReadXlsSheet with a character outside Windows-1252, row by row.
std::vector<XlsCellRef> XlsCellsOutside1252(const XlsSheet& sheet);
// The same for the first worksheet of a file; empty when there are none or the file cannot be read.
std::vector<XlsCellRef> XlsCellsOutside1252(const std::string& path);
