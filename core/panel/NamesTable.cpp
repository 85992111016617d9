/*
 * Turns a spreadsheet of names into the fixed-width names table and back. BuildNamesPreview reads
 * the chosen columns into numbered rows and skips rows whose cells the caller lists as outside
 * Windows-1252. BuildNamesTable puts each row's text at the record its number selects.
 * NamesTableRecords splits a table back into numbered records, and NamesSheet lays them out as a
 * two-column sheet. NamesSheetRange names the cells a reader must load, and XlsRangeCovers checks
 * a loaded range against that.
 */
#include "NamesTable.h"

#include <algorithm>

#include "TextRows.h"
#include "Utils.h"

int ColumnLetterIndex(const std::string& comboText) {
    if (comboText.empty()) return -1;
    const unsigned char c = static_cast<unsigned char>(comboText[0]);
    // "A" gives 0 and "C" gives 2. An empty text or a first character up to '@' gives -1.
    // Lower-case letters give 32 and above.
    return c <= 0x40 ? -1 : c - 'A';
}

// Callers take 0 to mean no number and skip the row.
int NameNumber(const std::string& text) { return DigitsValue(text, 0, MaxNameNumber); }

std::string AlignName(const std::string& text, int alignment) {
    // Any alignment other than 0 or 2 is centred.
    const int mode = alignment == 0 ? 0 : alignment == 2 ? 2 : 1;
    return PadText(text, NameWidth, mode);
}

XlsCellRange NamesSheetRange(const TNamesOptions& o) {
    XlsCellRange r;
    // Rows are limited to fromRow..toRow, turned from 1-based to 0-based, only when there is no
    // number column. With a number column the range keeps its default rows, since every row is
    // read then.
    if (o.numberColumn < 0) {
        r.firstRow = std::max(0, o.fromRow - 1);
        r.lastRow = o.toRow - 1;
    }
    // Each chosen column is listed once, and unset columns (-1) are left out.
    for (int c : {o.numberColumn, o.nameColumn, o.lastNameColumn})
        if (c >= 0 && std::find(r.columns.begin(), r.columns.end(), c) == r.columns.end()) r.columns.push_back(c);
    return r;
}

bool XlsRangeCovers(const XlsCellRange& range, const XlsCellRange& wanted) {
    // An empty wanted range counts as covered by any range.
    if (wanted.firstRow > wanted.lastRow || wanted.columns.empty()) return true;
    if (wanted.firstRow < range.firstRow || wanted.lastRow > range.lastRow) return false;
    for (int c : wanted.columns)
        if (std::find(range.columns.begin(), range.columns.end(), c) == range.columns.end()) return false;
    return true;
}

TNamesPreview BuildNamesPreview(const XlsSheet& sheet, const TNamesOptions& o,
                                const std::vector<XlsCellRef>& outside1252) {
    TNamesPreview out;
    if (o.nameColumn < 0 && o.lastNameColumn < 0) return out;
    const bool numbered = o.numberColumn >= 0;
    // Without a number column, rows fromRow..toRow are numbered 1, 2, ... in order. With a number
    // column, every row is read and its number comes from the sheet.
    const int first = numbered ? 0 : std::max(0, o.fromRow - 1);
    const int last = numbered ? sheet.rows - 1 : std::min(sheet.rows, o.toRow) - 1;
    auto refused = [&](int row, int column) {
        return column >= 0 && std::find(outside1252.begin(), outside1252.end(), XlsCellRef{row, column}) !=
                                  outside1252.end();
    };
    int next = 1;
    for (int r = first; r <= last; ++r) {
        int number;
        if (numbered) {
            number = NameNumber(sheet.At(r, o.numberColumn).text);
            if (number == 0) continue;
        } else {
            // The number is taken before the refusal test, so a refused row still uses up its
            // number.
            number = next++;
        }
        if (refused(r, o.nameColumn) || refused(r, o.lastNameColumn)) {
            // The refused row is kept 1-based, for the operator's message.
            out.refusedRows.push_back(r + 1);
            continue;
        }
        const std::string name = o.nameColumn >= 0 ? sheet.At(r, o.nameColumn).text : "";
        const std::string lastName = o.lastNameColumn >= 0 ? sheet.At(r, o.lastNameColumn).text : "";
        // Trim drops the joining blank when either part is empty.
        const std::string text = Trim(o.nameFirst ? name + " " + lastName : lastName + " " + name);
        out.rows.push_back({std::to_string(number), AlignName(text, o.alignment)});
    }
    return out;
}

std::string BuildNamesTable(const std::vector<TNamesRow>& rows) {
    std::string table;
    for (const TNamesRow& row : rows) {
        const int number = NameNumber(row.number);
        if (number == 0) continue;
        // Number 3 writes at 2 * NameRecordSize. Records for numbers not given stay blank, and a
        // later row with the same number overwrites the earlier one.
        const size_t at = static_cast<size_t>(number - 1) * NameRecordSize;
        if (table.size() < at + NameRecordSize) table.resize(at + NameRecordSize, ' ');
        table.replace(at, NameRecordSize, PadText(row.text, NameWidth, 0));
    }
    return table;
}

std::vector<std::pair<int, std::string>> NamesTableRecords(const std::string& table, bool keepEmpty) {
    std::vector<std::pair<int, std::string>> out;
    // k counts records from 1, matching the number - 1 offset used by BuildNamesTable.
    for (size_t at = 0, k = 1; at < table.size(); at += NameRecordSize, ++k) {
        const std::string text = Trim(FrameSafeText(table.substr(at, NameRecordSize)));
        if (keepEmpty || !text.empty()) out.emplace_back(static_cast<int>(k), text);
    }
    return out;
}

XlsSheet NamesSheet(const std::vector<std::pair<int, std::string>>& records) {
    XlsSheet s;
    // Row 0 is an empty header row. Record i goes in row i + 1, with its number in column 0 and
    // its text in column 1.
    s.rows = records.empty() ? 0 : static_cast<int>(records.size()) + 1;
    s.columns = records.empty() ? 0 : 2;
    s.cells.resize(static_cast<size_t>(s.rows) * static_cast<size_t>(s.columns));
    for (size_t i = 0; i < records.size(); ++i) {
        XlsCell& number = s.cells[(i + 1) * 2];
        number.kind = XlsCell::Kind::Number;
        number.number = records[i].first;
        number.text = std::to_string(records[i].first);
        // An empty text leaves its cell at the default.
        if (!records[i].second.empty()) {
            XlsCell& text = s.cells[(i + 1) * 2 + 1];
            text.kind = XlsCell::Kind::Text;
            text.text = records[i].second;
        }
    }
    return s;
}

std::string RefusedNamesText(const std::vector<int>& rows) {
    std::string list;
    // Rows are listed in the given order, separated by ", ".
    for (int r : rows) list += (list.empty() ? "" : ", ") + std::to_string(r);
    return "The names in these rows of the sheet have characters the display cannot show: " + list +
           ". Correct them in the sheet.";
}
