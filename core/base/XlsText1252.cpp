/*
 * Lists, row by row, the text cells whose characters Windows-1252 lacks; the path form reads the
 * whole first worksheet first and yields nothing on failure.
 */
#include "XlsText1252.h"

std::vector<XlsCellRef> XlsCellsOutside1252(const XlsSheet& sheet) {
    std::vector<XlsCellRef> out;
    for (int r = 0; r < sheet.rows; ++r)
        for (int c = 0; c < sheet.columns; ++c)
            if (sheet.At(r, c).outside1252) out.push_back({r, c});
    return out;
}

std::vector<XlsCellRef> XlsCellsOutside1252(const std::string& path) {
    XlsSheet sheet;
    return ReadXlsSheet(path, sheet) ? XlsCellsOutside1252(sheet) : std::vector<XlsCellRef>{};
}
