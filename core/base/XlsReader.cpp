#include "XlsReader.h"

#include <freexl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Codec1252.h"

namespace {

// The shortest decimal text that reads back as the same double ("3", "2.5", "0.1").
std::string ShortestDecimal(double v) {
    if (std::isnan(v) || std::isinf(v)) return {};
    char buf[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

struct THandle {
    const void* h = nullptr;
    ~THandle() {
        if (h) freexl_close(h);
    }
};

}  // namespace

const XlsCell& XlsSheet::At(int row, int column) const {
    static const XlsCell empty;
    if (row < 0 || column < 0 || row >= rows || column >= columns) return empty;
    const size_t i = size_t(row) * size_t(columns) + size_t(column);
    return i < cells.size() ? cells[i] : empty;
}

bool ReadXlsSheet(const std::string& path, XlsSheet& sheet, std::string* error) {
    sheet = XlsSheet{};
    auto fail = [&](const std::string& why) {
        sheet = XlsSheet{};
        if (error) *error = why;
        return false;
    };
    THandle handle;
    // freexl wants the handle closed even after a failed open.
    const int opened = freexl_open(path.c_str(), &handle.h);
    // freexl can answer OK and still give no handle (a sheet whose string table it refuses).
    if (opened != FREEXL_OK || !handle.h)
        return fail(opened == FREEXL_FILE_NOT_FOUND ? "The file " + path + " cannot be opened"
                                                    : "The file " + path + " is not an Excel sheet that can be read");
    unsigned int sheets = 0;
    if (freexl_get_info(handle.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return fail("The file " + path + " holds no worksheet");
    if (freexl_select_active_worksheet(handle.h, 0) != FREEXL_OK)
        return fail("The first worksheet of " + path + " cannot be read");
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle.h, &rows, &columns) != FREEXL_OK)
        return fail("The first worksheet of " + path + " cannot be read");
    // A sheet far beyond what a wall or a names table uses is refused rather than held in memory.
    if (double(rows) * columns > 4.0e6) return fail("The worksheet of " + path + " is too large");

    XlsSheet s;
    s.rows = int(rows);
    s.columns = int(columns);
    s.cells.resize(size_t(rows) * columns);
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle.h, r, c, &v) != FREEXL_OK)
                return fail("The worksheet of " + path + " cannot be read");
            XlsCell& cell = s.cells[size_t(r) * columns + c];
            switch (v.type) {
                case FREEXL_CELL_INT:
                    cell.kind = XlsCell::Kind::Number;
                    cell.number = v.value.int_value;
                    cell.text = ShortestDecimal(cell.number);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.kind = XlsCell::Kind::Number;
                    cell.number = v.value.double_value;
                    cell.text = ShortestDecimal(cell.number);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    cell.kind = XlsCell::Kind::Text;
                    cell.text = Utf8ToCp1252(v.value.text_value ? v.value.text_value : "");
                    break;
                default: break;
            }
        }
    sheet = std::move(s);
    return true;
}
