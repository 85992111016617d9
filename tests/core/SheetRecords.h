#pragma once
// Sheets built record by record for the cutter's tests: a BIFF8 workbook of one worksheet
// whose records the test gives, in a compound file of 512-byte sectors (with DIFAT sectors
// when the FAT outgrows the header), as other writers lay them out.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace sheet_records {

inline std::string U16(uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
inline std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
inline std::string F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(uint32_t(bits)) + U32(uint32_t(bits >> 32));
}
inline std::string Record(uint16_t type, const std::string& data) {
    return U16(type) + U16(static_cast<uint32_t>(data.size())) + data;
}
// Row, column and format of a cell.
inline std::string Cell(uint16_t row, uint16_t column) { return U16(row) + U16(column) + U16(15); }
inline std::string Number(uint16_t row, uint16_t column, double v) { return Record(0x0203, Cell(row, column) + F64(v)); }
// A LABEL of 8-bit characters.
inline std::string Label(uint16_t row, uint16_t column, const std::string& text) {
    return Record(0x0204, Cell(row, column) + U16(static_cast<uint32_t>(text.size())) + std::string(1, '\0') + text);
}
// A FORMULA (=A1, its tokens do not matter) whose cached result is a text: the STRING after it holds it.
inline std::string TextFormula(uint16_t row, uint16_t column) {
    return Record(0x0006, Cell(row, column) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + U16(0) + U32(0) + U16(3) +
                              std::string("\x44\0\0", 3));
}
// A FORMULA whose cached result is a number.
inline std::string NumberFormula(uint16_t row, uint16_t column, double v) {
    return Record(0x0006, Cell(row, column) + F64(v) + U16(0) + U32(0) + U16(3) + std::string("\x1E\x07\0", 3));
}
// A FORMULA whose cached result is an error (#DIV/0!).
inline std::string ErrorFormula(uint16_t row, uint16_t column) {
    return Record(0x0006, Cell(row, column) + std::string("\x02\0\x07\0\0\0\xFF\xFF", 8) + U16(0) + U32(0) + U16(3) +
                              std::string("\x1E\x07\0", 3));
}
// A STRING record's data: count, flags, then the characters as given.
inline std::string StringData(uint16_t chars, uint8_t flags, const std::string& bytes) {
    return U16(chars) + std::string(1, char(flags)) + bytes;
}
inline std::string Wide(const std::string& latin1) {
    std::string out;
    for (char c : latin1) out += std::string{c, '\0'};
    return out;
}

inline std::string Dimension(uint32_t firstRow, uint32_t pastRow, uint16_t firstColumn, uint16_t pastColumn) {
    return Record(0x0200, U32(firstRow) + U32(pastRow) + U16(firstColumn) + U16(pastColumn) + U16(0));
}

// One sheet of a workbook: its name, its kind in the workbook's list (0 worksheet or
// dialog sheet, 1 macro sheet, 2 chart), the kind its BOF gives (0x0010 worksheet or
// dialog sheet, 0x0020 chart, 0x0040 macro sheet) and its records after the BOF.
struct TSheetPart {
    std::string name;
    uint8_t listed = 0;
    uint16_t kind = 0x0010;
    std::string records;
    bool withEof = true;
};

// The Workbook stream: the globals (code page, one font, the 16 style and one cell format,
// the sheets' entries, then the records in globals, an SST for one) and each sheet's
// records between its BOF and EOF.
inline std::string SheetsStream(const std::vector<TSheetPart>& sheets, const std::string& globalRecords = "") {
    const auto bof = [](uint16_t kind) { return Record(0x0809, U16(0x0600) + U16(kind) + U16(0x0DBB) + U16(0x07CC) + U32(0) + U32(6)); };
    std::string globals = bof(0x0005) + Record(0x0042, U16(1200));
    globals += Record(0x0031, U16(200) + U16(0) + U16(0x7FFF) + U16(400) + U16(0) + std::string(3, '\0') +
                                  std::string(1, '\0') + std::string(1, char(5)) + std::string(1, '\0') + "Arial");
    for (int i = 0; i < 16; ++i)
        globals += Record(0x00E0, U16(0) + U16(0) + U16(i < 15 ? 0xFFF5 : 0x0001) + U16(0x0020) + U16(0) + U32(0) +
                                      U32(0) + U16(0x20C0));
    // The padding keeps the stream out of the mini stream.
    globals += Record(0x00EF, std::string(4096, '\0'));
    size_t entries = 0;
    for (const TSheetPart& p : sheets) entries += 4 + 4 + 2 + 2 + p.name.size();
    size_t sheetAt = globals.size() + entries + globalRecords.size() + 4;  // after the entries and the EOF
    std::string substreams;
    for (const TSheetPart& p : sheets) {
        globals += Record(0x0085, U32(static_cast<uint32_t>(sheetAt)) + std::string(1, '\0') + std::string(1, char(p.listed)) +
                                      std::string(1, char(p.name.size())) + std::string(1, '\0') + p.name);
        const std::string substream = bof(p.kind) + p.records + (p.withEof ? Record(0x000A, "") : "");
        sheetAt += substream.size();
        substreams += substream;
    }
    globals += globalRecords;
    globals += Record(0x000A, "");
    return globals + substreams;
}

// The stream of one worksheet of the given records (withEof false leaves its EOF out).
inline std::string WorkbookStream(const std::string& cells, bool withEof = true, const std::string& globalRecords = "") {
    return SheetsStream({TSheetPart{"Sheet", 0, 0x0010, cells, withEof}}, globalRecords);
}

// The stream as the Workbook of a compound file of 512-byte sectors: the stream's sectors,
// the FAT, its DIFAT sectors past the header's 109, the directory; handed to put piece by
// piece.
template <class Put>
void CompoundPieces(const std::string& stream, Put put) {
    constexpr uint32_t Free = 0xFFFFFFFF, End = 0xFFFFFFFE, FatSector = 0xFFFFFFFD, DifatSector = 0xFFFFFFFC;
    const uint32_t size = static_cast<uint32_t>(stream.size());
    const uint32_t n = (size + 511) / 512;
    uint32_t fat = 1, difat = 0;
    for (;;) {
        const uint32_t needFat = (n + fat + difat + 1 + 127) / 128;
        const uint32_t needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fat && needDifat == difat) break;
        fat = needFat;
        difat = needDifat;
    }
    const uint32_t dir = n + fat + difat;
    std::string header = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(16, '\0') + U16(0x3E) + U16(3) + U16(0xFFFE) +
                         U16(9) + U16(6) + std::string(6, '\0') + U32(0) + U32(fat) + U32(dir) + U32(0) + U32(4096) +
                         U32(End) + U32(0) + U32(difat ? n + fat : End) + U32(difat);
    for (uint32_t i = 0; i < 109; ++i) header += U32(i < fat ? n + i : Free);
    put(header);
    put(stream);
    put(std::string(size_t(n) * 512 - size, '\0'));
    std::string table;
    for (uint32_t i = 0; i < fat * 128; ++i) {
        uint32_t v = Free;
        if (i < n) v = i + 1 == n ? End : i + 1;
        else if (i < n + fat) v = FatSector;
        else if (i < dir) v = DifatSector;
        else if (i == dir) v = End;
        table += U32(v);
    }
    for (uint32_t d = 0; d < difat; ++d) {
        for (uint32_t k = 0; k < 127; ++k) {
            const uint32_t i = 109 + d * 127 + k;
            table += U32(i < fat ? n + i : Free);
        }
        table += U32(d + 1 < difat ? n + fat + d + 1 : End);
    }
    put(table);
    const auto entry = [](const std::string& name, uint8_t type, uint32_t child, uint32_t start, uint32_t bytes) {
        std::string e;
        for (char c : name) e += std::string{c, '\0'};
        e.resize(64, '\0');
        e += U16(name.empty() ? 0 : static_cast<uint32_t>(2 * name.size() + 2)) + std::string(1, char(type)) +
             std::string(1, '\1') + U32(Free) + U32(Free) + U32(child) + std::string(16 + 4 + 16, '\0') + U32(start) +
             U32(bytes) + U32(0);
        return e;
    };
    put(entry("Root Entry", 5, 1, End, 0) + entry("Workbook", 2, Free, 0, size) + entry("", 0, Free, 0, 0) +
        entry("", 0, Free, 0, 0));
}

inline std::string CompoundFile(const std::string& stream) {
    std::string out;
    CompoundPieces(stream, [&out](const std::string& piece) { out += piece; });
    return out;
}

// The same, written to path; false when it could not be.
inline bool WriteCompoundFile(const std::string& path, const std::string& stream) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    CompoundPieces(stream, [&](const std::string& piece) { ok = ok && std::fwrite(piece.data(), 1, piece.size(), f) == piece.size(); });
    return std::fclose(f) == 0 && ok;
}

inline std::string SheetFile(const std::string& cells, bool withEof = true, const std::string& globalRecords = "") {
    return CompoundFile(WorkbookStream(cells, withEof, globalRecords));
}

// A LABELSST: the cell shows shared string index.
inline std::string LabelSst(uint16_t row, uint16_t column, uint32_t index) { return Record(0x00FD, Cell(row, column) + U32(index)); }

// The shared strings of 8-bit texts as an SST and its CONTINUE records, laid out as writers
// do: records of at most 8,224 bytes of data, a text that does not fit split where the
// record ends, its rest after a CONTINUE's own width flag (a text whose header does not fit
// starts the next record).
inline std::string SharedStrings(const std::vector<std::string>& texts, size_t recordData = 8224) {
    std::string out, data = U32(static_cast<uint32_t>(texts.size())) + U32(static_cast<uint32_t>(texts.size()));
    uint16_t type = 0x00FC;
    const auto flush = [&] {
        out += Record(type, data);
        data.clear();
        type = 0x003C;
    };
    for (const std::string& t : texts) {
        if (data.size() + 3 > recordData) flush();
        data += U16(static_cast<uint32_t>(t.size())) + std::string(1, '\0');
        for (size_t done = 0; done < t.size();) {
            if (data.size() == recordData) {
                flush();
                data += std::string(1, '\0');
            }
            const size_t n = std::min(t.size() - done, recordData - data.size());
            data += t.substr(done, n);
            done += n;
        }
    }
    flush();
    return out;
}

}  // namespace sheet_records
