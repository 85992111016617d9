#include "XlsReader.h"

#include <freexl.h>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "Codec1252.h"
#include "Files.h"

namespace {

// Shortest decimal text that reads back as the same double: 3 -> "3", 2.5 -> "2.5".
std::string NumberText(double v) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// Closes the freexl handle on every way out.
class TFreexlFile {
public:
    explicit TFreexlFile(const std::string& path) { status = freexl_open(FsPath(path).c_str(), &handle); }
    ~TFreexlFile() {
        if (handle) freexl_close(handle);
    }
    TFreexlFile(const TFreexlFile&) = delete;
    TFreexlFile& operator=(const TFreexlFile&) = delete;
    const void* handle = nullptr;
    int status = FREEXL_OK;
};

bool Fail(XlsSheet& sheet, std::string* error, const std::string& text) {
    sheet = XlsSheet{};
    if (error) *error = text;
    return false;
}

XlsCell CellFrom(const FreeXL_CellValue& v) {
    XlsCell c;
    switch (v.type) {
        case FREEXL_CELL_INT:
            c.kind = XlsCell::Kind::Number;
            c.number = v.value.int_value;
            c.text = std::to_string(v.value.int_value);
            break;
        case FREEXL_CELL_DOUBLE:
            c.kind = XlsCell::Kind::Number;
            c.number = v.value.double_value;
            c.text = std::isfinite(c.number) ? NumberText(c.number) : "";
            break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            if (v.value.text_value && *v.value.text_value) {
                c.kind = XlsCell::Kind::Text;
                bool exact = true;
                c.text = Utf8ToCp1252(v.value.text_value, &exact);
                c.outside1252 = !exact;
            }
            break;
        default:
            break;
    }
    return c;
}

}  // namespace

const XlsCell& XlsSheet::At(int row, int column) const {
    static const XlsCell empty;
    if (row < 0 || column < 0 || row >= rows || column >= columns) return empty;
    const size_t i = static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column);
    return i < cells.size() ? cells[i] : empty;
}

bool ReadXlsSheet(const std::string& path, XlsSheet& sheet, std::string* error) {
    sheet = XlsSheet{};
    TFreexlFile file(path);
    if (file.status == FREEXL_FILE_NOT_FOUND)
        return Fail(sheet, error, "It's not possible to open the file " + path);
    if (file.status != FREEXL_OK || !file.handle)
        return Fail(sheet, error, "The file " + path + " is not an Excel sheet that can be read");
    unsigned int password = 0;
    if (freexl_get_info(file.handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        return Fail(sheet, error, "The file " + path + " is protected by a password");
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(file.handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(file.handle, &rows, &columns) != FREEXL_OK)
        return Fail(sheet, error, "The file " + path + " holds no worksheet that can be read");

    // The sheet's declared size may be far larger than what it holds: keep the used part
    // (trailing empty rows and columns, and empty texts, are not used).
    std::vector<std::vector<XlsCell>> used;
    int width = 0;
    for (unsigned int r = 0; r < rows; ++r) {
        std::vector<XlsCell> line;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(file.handle, r, c, &v) != FREEXL_OK)
                return Fail(sheet, error, "The worksheet of " + path + " cannot be read");
            XlsCell cell = CellFrom(v);
            if (cell.kind == XlsCell::Kind::Empty) continue;
            if (line.size() <= c) line.resize(static_cast<size_t>(c) + 1);
            line[c] = std::move(cell);
        }
        if (!line.empty()) {
            used.resize(static_cast<size_t>(r) + 1);
            width = std::max(width, static_cast<int>(line.size()));
            used[r] = std::move(line);
        }
    }
    sheet.rows = static_cast<int>(used.size());
    sheet.columns = sheet.rows > 0 ? width : 0;
    sheet.cells.resize(static_cast<size_t>(sheet.rows) * static_cast<size_t>(sheet.columns));
    for (size_t r = 0; r < used.size(); ++r)
        for (size_t c = 0; c < used[r].size(); ++c)
            sheet.cells[r * static_cast<size_t>(sheet.columns) + c] = std::move(used[r][c]);
    if (error) error->clear();
    return true;
}
