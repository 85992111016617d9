/*
 * Writes and reads text page files. BuildTextPageText writes one record per non-empty cell of the
 * chosen wall size, then the scrolling-line record, and SaveTextPage checks every counter format
 * before writing anything. Reading goes through ForEachCell, which first checks that the file does
 * not end cut short and then decodes each cell record in file order, and through FindScrollRecord,
 * which searches only the row codes the wall height allows. ParseTextPage and ParseTextPageStep
 * fill a copy and assign it to the caller's object only when the whole page has read.
 */
#include "TextPage.h"

#include <algorithm>
#include <string_view>

#include "Files.h"
#include "Utils.h"

namespace {

const std::string CellHead = PW_SECT "L";
const std::string RowHead = PW_SECT "S";
// This head starts a disabled scrolling record and also marks where the scroll text begins.
const std::string OffHead = PW_SECT "T";

// A run of digits as a number; -1 when empty, not digits or too large to be a position.
int SmallNumber(std::string_view s) {
    if (s.empty()) return -1;
    int v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
        // The cap keeps the int from overflowing: "1234567" gives -1.
        if (v > 999999) return -1;
    }
    return v;
}

// Field n of text between '_' separators (empty when there are fewer), read in place:
// every line of every page compiled passes here.
std::string_view UnderscoreField(std::string_view text, int n) {
    size_t begin = 0;
    for (int field = 0; field < n; ++field) {
        const size_t p = text.find('_', begin);
        // A key with too few fields gives an empty view, which SmallNumber turns into -1.
        if (p == std::string_view::npos) return {};
        begin = p + 1;
    }
    const size_t end = text.find('_', begin);
    // For the key "2_3_1", field 1 is "3"; any fields beyond the third are ignored.
    return text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

}  // namespace

CellKey ParseCellLine(const std::string& line) {
    CellKey k;
    // The record head opens the line: a "\xA7L" inside another record's text is no cell.
    if (line.compare(0, CellHead.size(), CellHead) != 0) return k;
    // The key runs from the head to the first '=' (or the end of the line).
    const std::string_view rest = std::string_view(line).substr(CellHead.size());
    const std::string_view key = rest.substr(0, rest.find('='));
    if (!key.empty()) {
        k.column = SmallNumber(UnderscoreField(key, 0));
        k.row = SmallNumber(UnderscoreField(key, 1));
        k.slot = SmallNumber(UnderscoreField(key, 2));
    }
    // Only the presence of the parts is checked here; ForEachCell checks their range with
    // LineFieldTable::Valid.
    k.ok = k.column > -1 && k.row > -1 && k.slot > -1;
    return k;
}

RowRecord ParseRowLine(const std::string& line) {
    RowRecord r;
    // Only at the start of the line: a lap cell's "\xA7S130" is no scrolling row.
    if (line.compare(0, RowHead.size(), RowHead) != 0) return r;
    const std::string k = TextBetween(line, RowHead, "=");
    if (!k.empty()) {
        const int code = SmallNumber(k);
        // "\xA7S130=" gives row 2; a code below 128 gives a negative row, and ok stays false.
        if (code >= 0) r.row = code - 128;
        const std::string rest = TextAfter(line, "=");
        // The height is 2 only when "\xA7H2" appears in the value; anything else reads as 1.
        r.height = HasText(rest, PW_SECT "H2") ? 2 : 1;
        r.text = FieldByText(rest, 1, PW_SECT "T");
    }
    r.ok = r.row > -1 && r.height > -1;
    return r;
}

void ClearAllLines(TextPage& page) {
    page.ScrollEnabled = false;
    page.ScrollText.clear();
    // The whole grid is cleared, not only the cells of the current wall.
    for (auto& col : page.Cells)
        for (auto& row : col)
            for (auto& f : row) {
                f.text.clear();
                f.prefixText.clear();
                f.type = FieldType::Plain;
                f.blink = false;
            }
}

std::string BuildTextPageText(const TextPage& page, int across, int down) {
    // Clamping keeps the loops inside the fixed arrays.
    across = std::clamp(across, 0, MaxAcross);
    down = std::clamp(down, 0, MaxDown);
    std::string out;
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x)
            for (int n = 0; n < LineSlots; ++n) {
                const std::string coded = EncodeLineAttributes(page.Cells[x][y][n]);
                // A cell whose encoding is empty gets no record; when the page is read,
                // ClearAllLines leaves such a cell empty.
                if (coded.empty()) continue;
                out += CellHead + std::to_string(x) + "_" + std::to_string(y) + "_" + std::to_string(n) + "=" +
                       coded + "\r\n";
            }
    if (page.ScrollEnabled || !page.ScrollText.empty()) {
        // A disabled line that still has text is written with the "\xA7T" head, so it reads back
        // disabled; for example, row 129 at height 2 with the text "HI" gives
        // "\xA7T129=\xA7H2\xA7THI", with no line end.
        out += (page.ScrollEnabled ? RowHead : OffHead) + std::to_string(page.ScrollRowCode) + "=";
        out += page.ScrollHeight == 2 ? PW_SECT "H2" : PW_SECT "H1";
        out += OffHead + page.ScrollText;
    }
    return out;
}

bool SaveTextPage(const std::string& fileName, const TextPage& page, int across, int down, std::string* error) {
    across = std::clamp(across, 0, MaxAcross);
    down = std::clamp(down, 0, MaxDown);
    // Every cell is checked before anything is written, so a bad format leaves the file untouched.
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x)
            for (int n = 0; n < LineSlots; ++n) {
                const LineField& f = page.Cells[x][y][n];
                std::string why;
                if (IsCounterType(f.type) && !CheckCounterFormat(f.format, &why)) {
                    if (error)
                        *error = why + " Line " + std::to_string(x) + "_" + std::to_string(y) + "_" +
                                 std::to_string(n) + ": " + fileName + " was not written.";
                    return false;
                }
            }
    if (WriteFileAtomic(fileName, BuildTextPageText(page, across, down))) return true;
    if (error) *error = "Cannot write " + fileName;
    return false;
}

namespace {

struct ScrollFound {
    bool found = false;
    bool enabled = false;
    int rowCode = 128;
    int height = 1;
    std::string text;
};

ScrollFound FindScrollRecord(const std::string& all, int down) {
    ScrollFound r;
    // The search tries codes 128 up to 128 + 2 x down - 1 (128..133 when down is 3), lowest first;
    // for each code it tries the disabled form before the enabled one, and the first record found
    // wins.
    for (int k = 128; k < 128 + 2 * std::max(0, down); ++k) {
        const std::string code = std::to_string(k) + "=";
        std::string rec = FieldByText(all, 1, OffHead + code);
        bool enabled = false;
        if (rec.empty()) {
            rec = FieldByText(all, 1, RowHead + code);
            enabled = true;
        }
        if (rec.empty()) continue;
        const size_t eol = rec.find_first_of("\r\n");
        // The record is cut at its line end so that lines after it do not become part of the
        // scroll text.
        if (eol != std::string::npos) rec.erase(eol);
        r.found = true;
        r.enabled = enabled;
        r.rowCode = k;
        r.height = TextAfterToken(rec, 1, PW_SECT "H") == "2" ? 2 : 1;
        r.text = TextAfter(rec, OffHead);
        return r;
    }
    return r;
}

// Every cell record ends with a line end and only the scrolling-line record may
// stand last without one, whole ("\xA7S" or "\xA7T", digits, "=", "\xA7H1|2", "\xA7T"):
// anything else at the end is a file cut short.
bool EndsWhole(const std::string& bytes, const std::vector<std::string>& lines, std::string* error) {
    // An empty file, one ending in CR or LF, or one without lines counts as whole.
    if (bytes.empty() || bytes.back() == '\n' || bytes.back() == '\r' || lines.empty()) return true;
    const std::string& last = lines.back();
    bool whole = false;
    if (last.compare(0, RowHead.size(), RowHead) == 0 || last.compare(0, OffHead.size(), OffHead) == 0) {
        const size_t eq = last.find('=');
        // The code is read from byte 2 up to '='. For "\xA7S130=\xA7H1\xA7THELLO" it is "130", and
        // the rest must hold at least 5 bytes: the height token followed by "\xA7T".
        const std::string code = eq == std::string::npos ? "" : last.substr(2, eq - 2);
        const std::string rest = eq == std::string::npos ? "" : last.substr(eq + 1);
        whole = IsDigits(code) && rest.size() >= 5 && (rest.compare(0, 3, PW_SECT "H1") == 0 ||
                                                       rest.compare(0, 3, PW_SECT "H2") == 0) &&
                rest.compare(3, 2, OffHead) == 0;
    }
    // lines.size() is the number of the last line, counted from 1.
    if (!whole && error) *error = "The file ends in the middle of line " + std::to_string(lines.size());
    return whole;
}

// Cell records of the page in file order; false on a file cut short or a record that does not decode.
template <class F>
bool ForEachCell(const std::string& bytes, std::string* error, F f) {
    const std::vector<std::string> lines = SplitLines(bytes);
    if (!EndsWhole(bytes, lines, error)) return false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const CellKey k = ParseCellLine(line);
        // Lines that are not cell records, and cells outside the table, are skipped silently; only
        // a record that fails to decode stops the read.
        if (!k.ok || !LineFieldTable::Valid(k.column, k.row, k.slot)) continue;
        LineField field;
        // The value is everything after the first '='.
        if (!DecodeLineAttributes(TextAfterNthChar(line, 1, '='), field)) {
            if (error) *error = "Invalid counter time in line " + std::to_string(i + 1) + ": " + line;
            return false;
        }
        f(k, field);
    }
    return true;
}

bool ReadPageFile(const std::string& fileName, std::string& bytes, std::string* error) {
    if (ReadFileBytes(fileName, bytes)) return true;
    if (error) *error = "Cannot read " + fileName;
    return false;
}

}  // namespace

bool ParseTextPage(const std::string& bytes, int down, TextPage& page, std::string* error) {
    // Working on a copy leaves the caller's page unchanged on failure; ClearAllLines keeps the
    // formats and other settings the page already had.
    TextPage p = page;
    ClearAllLines(p);
    const bool ok = ForEachCell(bytes, error,
                                [&](const CellKey& k, const LineField& f) { p.Cells[k.column][k.row][k.slot] = f; });
    if (!ok) return false;
    // The scrolling record is searched in the whole file, apart from the cell loop.
    const ScrollFound s = FindScrollRecord(bytes, down);
    if (s.found) {
        p.ScrollEnabled = s.enabled;
        p.ScrollHeight = s.height;
        p.ScrollText = s.text;
        p.ScrollRowCode = s.rowCode;
    } else {
        // With no scrolling record the line is turned off, its text emptied and its row code reset
        // to 128; the height stays as it was.
        p.ScrollEnabled = false;
        p.ScrollText.clear();
        p.ScrollRowCode = 128;
    }
    page = p;
    return true;
}

bool LoadTextPage(const std::string& fileName, int down, TextPage& page, std::string* error) {
    std::string bytes;
    // The page is parsed only after its file has been read.
    return ReadPageFile(fileName, bytes, error) && ParseTextPage(bytes, down, page, error);
}

bool ParseTextPageStep(const std::string& bytes, int down, LineFieldTable& table, std::string* error) {
    LineFieldTable t = table;
    ResetStepTexts(t);
    const bool ok = ForEachCell(bytes, error, [&](const CellKey& k, const LineField& f) {
        LineFieldEntry& e = t.Cells[k.column][k.row][k.slot];
        // Counter cells keep their text as the step text; all other cells keep their prefix text.
        e.stepText = IsCounterType(f.type) ? f.text : f.prefixText;
        e.stepBlink = f.blink;
    });
    if (!ok) return false;
    const ScrollFound s = FindScrollRecord(bytes, down);
    // When no scrolling record is found, this function does not set the step scroll fields.
    if (s.found) {
        t.StepScrollHeight = s.height;
        t.StepScrollText = s.text;
        t.StepScrollRow = s.rowCode;
    }
    table = t;
    return true;
}

bool LoadTextPageStep(const std::string& fileName, int down, LineFieldTable& table, std::string* error) {
    std::string bytes;
    return ReadPageFile(fileName, bytes, error) && ParseTextPageStep(bytes, down, table, error);
}
