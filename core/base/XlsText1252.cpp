#include "XlsText1252.h"

#include <freexl.h>

#include "Codec1252.h"

std::vector<XlsCellRef> XlsCellsOutside1252(const std::string& path) {
    std::vector<XlsCellRef> out;
    const void* handle = nullptr;
    if (freexl_open(path.c_str(), &handle) != FREEXL_OK || !handle) {
        if (handle) freexl_close(handle);
        return out;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, 0) == FREEXL_OK &&
        freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK) {
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) continue;
                if (v.type != FREEXL_CELL_TEXT && v.type != FREEXL_CELL_SST_TEXT) continue;
                if (!v.value.text_value) continue;
                bool exact = true;
                Utf8ToCp1252(v.value.text_value, &exact);
                if (!exact) out.push_back({static_cast<int>(r), static_cast<int>(c)});
            }
    }
    freexl_close(handle);
    return out;
}
