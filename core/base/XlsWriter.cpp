/*
 * Builds a one-sheet .xls file in memory. WorkbookStream turns an XlsSheet into BIFF8 records:
 * globals with fonts, formats and a shared-string table, then the worksheet with its cells.
 * CompoundFile wraps that stream in an OLE2 compound file with its FAT and a single directory
 * sector. XlsFileBytes checks the sheet's size before building, and WriteXlsSheet stores the bytes
 * with WriteFileAtomic. Every multi-byte number is little-endian.
 */
#include "XlsWriter.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "Codec1252.h"
#include "Files.h"

namespace {

using Bytes = std::string;

// Only the low 16 bits are kept: 0x12345 is written as 0x45 0x23.
void Put16(Bytes& b, uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// The IEEE bits go low word first, so the 8 bytes come out little-endian as a whole.
void PutDouble(Bytes& b, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put32(b, static_cast<uint32_t>(bits));
    Put32(b, static_cast<uint32_t>(bits >> 32));
}
// Patches 4 bytes in place, for offsets known only after later bytes are written; at + 4 must lie
// within b.
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// ---- BIFF8 records ----

constexpr uint16_t RecBof = 0x0809, RecEof = 0x000A, RecCodepage = 0x0042, RecWindow1 = 0x003D,
                   RecFont = 0x0031, RecXf = 0x00E0, RecStyle = 0x0293, RecBoundSheet = 0x0085,
                   RecSst = 0x00FC, RecContinue = 0x003C, RecExtSst = 0x00FF, RecDimensions = 0x0200,
                   RecWindow2 = 0x023E, RecLabelSst = 0x00FD, RecNumber = 0x0203;
// BIFF8 caps a record's data at 8224 bytes; the string table is split into CONTINUE records to
// stay under it.
constexpr size_t MaxRecordData = 8224;
// Must match WorkbookStream, which writes 15 style XFs at indices 0-14 and then this one cell XF.
constexpr uint16_t CellXf = 15;  // the first cell format after the 15 style formats

// The length field is 16 bits, so data must stay under 65536 bytes.
void Record(Bytes& out, uint16_t type, const Bytes& data) {
    Put16(out, type);
    Put16(out, static_cast<uint32_t>(data.size()));
    out += data;
}

Bytes Bof(uint16_t kind) {
    Bytes d;
    Put16(d, 0x0600);  // BIFF8
    Put16(d, kind);    // 0x0005 workbook globals, 0x0010 worksheet
    Put16(d, 0x0DBB);  // build
    Put16(d, 0x07CC);  // year
    Put32(d, 0);       // file history
    Put32(d, 0x0006);  // lowest version that can read it: BIFF8
    return d;
}

// An unformatted string: 2-byte length (1 byte in short form), option byte, characters:
// one byte each when every character fits in 8 bits, else UTF-16LE.
Bytes XlString(const std::string& cp1252, bool shortForm) {
    // Windows-1252 bytes 0x80-0x9F map to characters above 0xFF, for example "€" to U+20AC, which
    // makes the whole string wide. So "€5" becomes 02 00 01 AC 20 35 00. The count is in
    // characters, not bytes.
    const std::u16string u = Cp1252ToUtf16(cp1252);
    bool wide = false;
    for (char16_t c : u) wide = wide || c > 0xFF;
    Bytes d;
    // The short form keeps the count in one byte; it is used only for the fixed names "Arial" and
    // "Sheet1".
    if (shortForm)
        d += static_cast<char>(u.size());
    else
        Put16(d, static_cast<uint32_t>(u.size()));
    d += static_cast<char>(wide ? 1 : 0);
    for (char16_t c : u) {
        if (wide)
            Put16(d, c);
        else
            d += static_cast<char>(c);
    }
    return d;
}

Bytes FontRecord() {
    Bytes d;
    Put16(d, 200);     // 10 points in twips
    Put16(d, 0);       // no attributes
    Put16(d, 0x7FFF);  // automatic colour
    Put16(d, 400);     // normal weight
    Put16(d, 0);       // no super/subscript
    d += '\0';         // no underline
    d += '\0';         // family
    d += '\0';         // character set
    d += '\0';
    d += XlString("Arial", true);
    return d;
}

Bytes XfRecord(bool style) {
    Bytes d;
    Put16(d, 0);                        // font 0
    Put16(d, 0);                        // format "General"
    Put16(d, style ? 0xFFF5 : 0x0001);  // locked; a style format has no parent
    d += '\x20';                        // aligned at the bottom
    d += '\0';
    d += '\0';
    d += static_cast<char>(style ? 0xF4 : 0x00);
    Put32(d, 0);       // no borders
    Put32(d, 0);
    Put16(d, 0x20C0);  // automatic pattern colours
    return d;
}

// The shared-string table, split into CONTINUE records between strings, and its index.
void SharedStrings(Bytes& out, const std::vector<std::string>& strings, uint32_t references) {
    // This is the number of strings per EXTSST entry: at least 8, and large enough for at most
    // about 128 entries. For 2000 strings it is (2000 + 127) / 128 = 16.
    const size_t bucket = std::max<size_t>(8, (strings.size() + 127) / 128);
    Bytes ext;
    Put16(ext, static_cast<uint32_t>(bucket));

    Bytes data;
    // The total number of text cells comes first, then the number of distinct strings.
    Put32(data, references);
    Put32(data, static_cast<uint32_t>(strings.size()));
    uint16_t type = RecSst;
    size_t recordStart = out.size();  // where the record being filled will begin
    for (size_t i = 0; i < strings.size(); ++i) {
        const Bytes s = XlString(strings[i], false);
        // A string is never split across records: when it does not fit, the full record is flushed
        // and the rest go into CONTINUE records.
        if (data.size() + s.size() > MaxRecordData) {
            Record(out, type, data);
            data.clear();
            type = RecContinue;
            recordStart = out.size();
        }
        // This is checked after any flush, so the entry points into the record the string lands
        // in. The stream position adds the 4-byte record header to recordStart; the in-record
        // offset counts that header too.
        if (i % bucket == 0) {
            Put32(ext, static_cast<uint32_t>(recordStart + 4 + data.size()));  // stream position
            Put16(ext, static_cast<uint32_t>(4 + data.size()));                 // offset in the record
            Put16(ext, 0);
        }
        data += s;
    }
    // With no strings the SST still goes out, holding its 8 count bytes.
    Record(out, type, data);
    Record(out, RecExtSst, ext);
}

Bytes WorkbookStream(const XlsSheet& sheet) {
    // Strings in order of first use.
    std::vector<std::string> strings;
    std::map<std::string, uint32_t> index;
    uint32_t references = 0;
    for (const XlsCell& c : sheet.cells) {
        if (c.kind != XlsCell::Kind::Text) continue;
        ++references;
        // emplace keeps only the first index of a text. Cells "A", "B", "A" give strings [A, B],
        // indices 0, 1, 0 and references 3.
        if (index.emplace(c.text, static_cast<uint32_t>(strings.size())).second) strings.push_back(c.text);
    }

    Bytes out;
    Record(out, RecBof, Bof(0x0005));
    Bytes cp;
    // Codepage 1200 is UTF-16; XlString writes either form under it.
    Put16(cp, 1200);  // strings are Unicode
    Record(out, RecCodepage, cp);
    Bytes w1;
    for (uint32_t v : {0u, 0u, 0x3A5Cu, 0x23BEu, 0x0038u, 0u, 0u, 1u, 0x0258u}) Put16(w1, v);
    Record(out, RecWindow1, w1);
    for (int i = 0; i < 4; ++i) Record(out, RecFont, FontRecord());
    for (int i = 0; i < 15; ++i) Record(out, RecXf, XfRecord(true));
    Record(out, RecXf, XfRecord(false));
    Record(out, RecStyle, Bytes("\x00\x80\x00\xFF", 4));  // the built-in "Normal" style
    Bytes bound;
    Put32(bound, 0);  // the sheet's position, filled in below
    bound += '\0';    // visible
    bound += '\0';    // worksheet
    bound += XlString("Sheet1", true);
    // The offset of BOUNDSHEET's data, past its 4-byte header, where the placeholder sheet
    // position sits.
    const size_t boundAt = out.size() + 4;
    Record(out, RecBoundSheet, bound);
    SharedStrings(out, strings, references);
    Record(out, RecEof, {});

    // The worksheet's BOF begins right after the globals' EOF, so the current length is its stream
    // position.
    Set32(out, boundAt, static_cast<uint32_t>(out.size()));
    Record(out, RecBof, Bof(0x0010));
    // Used range: first row and column to one past the last.
    int firstRow = -1, lastRow = -1, firstCol = -1, lastCol = -1;
    for (int r = 0; r < sheet.rows; ++r)
        for (int c = 0; c < sheet.columns; ++c)
            if (sheet.At(r, c).kind != XlsCell::Kind::Empty) {
                if (firstRow < 0) firstRow = r;
                lastRow = r;
                // firstCol is the minimum over all rows, not just the first row. Cells only at
                // (2,3) and (5,1) give DIMENSIONS 2, 6, 1, 4; an empty sheet gives all zeros.
                if (firstCol < 0 || c < firstCol) firstCol = c;
                if (c > lastCol) lastCol = c;
            }
    Bytes dim;
    Put32(dim, firstRow < 0 ? 0 : static_cast<uint32_t>(firstRow));
    Put32(dim, firstRow < 0 ? 0 : static_cast<uint32_t>(lastRow + 1));
    Put16(dim, firstCol < 0 ? 0 : static_cast<uint32_t>(firstCol));
    Put16(dim, firstCol < 0 ? 0 : static_cast<uint32_t>(lastCol + 1));
    Put16(dim, 0);
    Record(out, RecDimensions, dim);
    // Cells are written row by row with columns ascending.
    for (int r = 0; r < sheet.rows; ++r)
        for (int c = 0; c < sheet.columns; ++c) {
            const XlsCell& cell = sheet.At(r, c);
            if (cell.kind == XlsCell::Kind::Empty) continue;
            Bytes d;
            Put16(d, static_cast<uint32_t>(r));
            Put16(d, static_cast<uint32_t>(c));
            Put16(d, CellXf);
            if (cell.kind == XlsCell::Kind::Text) {
                // This lookup always finds the text, because the first loop indexed every text
                // cell.
                Put32(d, index[cell.text]);
                Record(out, RecLabelSst, d);
            } else {
                // A number cell stores only its double; its text is not written.
                PutDouble(d, cell.number);
                Record(out, RecNumber, d);
            }
        }
    Bytes w2;
    for (uint32_t v : {0x06B6u, 0u, 0u, 0x40u, 0u, 0u, 0u, 0u, 0u}) Put16(w2, v);
    Record(out, RecWindow2, w2);
    Record(out, RecEof, {});
    return out;
}

// ---- OLE2 compound file: 512-byte sectors, the FAT, one directory sector, the stream ----

constexpr uint32_t SectorSize = 512;
// These are the compound file's reserved FAT values: end of a chain, an unused sector, a sector
// holding the FAT, and no sibling or child entry.
constexpr uint32_t EndOfChain = 0xFFFFFFFE, FreeSector = 0xFFFFFFFF, FatSector = 0xFFFFFFFD,
                   NoStream = 0xFFFFFFFF;
// The header holds the first 109 FAT sector numbers. Without further DIFAT sectors, that bounds
// the FAT.
constexpr uint32_t HeaderFatSlots = 109;
constexpr uint32_t MiniStreamCutoff = 4096;

Bytes DirectoryEntry(const std::u16string& name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
    Bytes e(128, '\0');
    for (size_t i = 0; i < name.size(); ++i) {
        e[2 * i] = static_cast<char>(name[i] & 0xFF);
        e[2 * i + 1] = static_cast<char>(name[i] >> 8);
    }
    // The length includes the UTF-16 terminator, so "Workbook" has 18. An empty name marks an
    // unused entry with length 0. Names must fit in the 64 name bytes.
    const uint32_t nameBytes = name.empty() ? 0 : static_cast<uint32_t>(2 * (name.size() + 1));
    e[64] = static_cast<char>(nameBytes & 0xFF);
    e[65] = static_cast<char>(nameBytes >> 8);
    e[66] = static_cast<char>(type);
    e[67] = static_cast<char>(type ? 1 : 0);  // black
    Set32(e, 68, NoStream);
    Set32(e, 72, NoStream);
    Set32(e, 76, child);
    Set32(e, 116, start);
    Set32(e, 120, size);
    return e;
}

// The layout is the header, then FAT sectors 0 to fatSectors-1, then the directory sector, then
// the stream's consecutive sectors. Sector n starts at byte 512 * (n + 1).
Bytes CompoundFile(Bytes stream, std::string* error) {
    // A stream below the cut-off would belong in the mini stream: pad it to whole regular sectors.
    size_t padded = std::max<size_t>(MiniStreamCutoff, (stream.size() + SectorSize - 1) / SectorSize * SectorSize);
    stream.resize(padded, '\0');
    const uint32_t streamSectors = static_cast<uint32_t>(padded / SectorSize);
    uint32_t fatSectors = 1;
    while (fatSectors * (SectorSize / 4) < fatSectors + 1 + streamSectors) ++fatSectors;
    if (fatSectors > HeaderFatSlots) {
        if (error) *error = "The sheet is too large to be written";
        return {};
    }
    const uint32_t dirSector = fatSectors;
    const uint32_t firstStreamSector = dirSector + 1;

    Bytes header(SectorSize, '\0');
    const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), signature, 8);
    header[24] = 0x3E;  // minor version
    header[26] = 0x03;  // major version 3: 512-byte sectors
    header[28] = static_cast<char>(0xFE);
    header[29] = static_cast<char>(0xFF);
    header[30] = 9;  // sector shift
    header[32] = 6;  // mini sector shift
    Set32(header, 44, fatSectors);
    Set32(header, 48, dirSector);
    Set32(header, 56, MiniStreamCutoff);
    Set32(header, 60, EndOfChain);  // no mini FAT
    Set32(header, 68, EndOfChain);  // no further FAT list
    // The header's FAT list names sectors 0 to fatSectors-1; the remaining slots are marked free.
    for (uint32_t i = 0; i < HeaderFatSlots; ++i) Set32(header, 76 + 4 * i, i < fatSectors ? i : FreeSector);

    // The FAT sectors are marked as FAT and the directory is a one-sector chain. The stream chains
    // each sector to the next, ending with EndOfChain.
    std::vector<uint32_t> fat(fatSectors * (SectorSize / 4), FreeSector);
    for (uint32_t i = 0; i < fatSectors; ++i) fat[i] = FatSector;
    fat[dirSector] = EndOfChain;
    for (uint32_t i = 0; i < streamSectors; ++i)
        fat[firstStreamSector + i] = i + 1 < streamSectors ? firstStreamSector + i + 1 : EndOfChain;

    Bytes out = header;
    // The FAT fills exactly fatSectors * 512 bytes, so the directory lands at sector dirSector.
    for (uint32_t v : fat) Put32(out, v);
    // Four 128-byte entries fill the one directory sector. The root has no mini stream, and its
    // child 1 is the Workbook entry.
    out += DirectoryEntry(u"Root Entry", 5, 1, EndOfChain, 0);
    // The recorded size is the padded length, which keeps the stream at or above the cut-off.
    out += DirectoryEntry(u"Workbook", 2, NoStream, firstStreamSector, static_cast<uint32_t>(padded));
    out += DirectoryEntry(u"", 0, NoStream, 0, 0);
    out += DirectoryEntry(u"", 0, NoStream, 0, 0);
    out += stream;
    return out;
}

}  // namespace

// An empty result means failure, with *error set; a built file is never empty because its header
// alone is 512 bytes. Checking cells.size() against rows * columns lets At reach every stored
// cell.
std::string XlsFileBytes(const XlsSheet& sheet, std::string* error) {
    if (sheet.rows < 0 || sheet.columns < 0 || sheet.rows > XlsMaxRows || sheet.columns > XlsMaxColumns ||
        sheet.cells.size() != static_cast<size_t>(sheet.rows) * static_cast<size_t>(sheet.columns)) {
        if (error) *error = "The sheet is too large to be written";
        return {};
    }
    // A string must fit in one record of the string table.
    for (const XlsCell& c : sheet.cells)
        if (c.kind == XlsCell::Kind::Text && c.text.size() > XlsMaxTextLength) {
            if (error) *error = "A cell's text is too long to be written";
            return {};
        }
    // CompoundFile can still fail, when the stream needs more than 109 FAT sectors.
    return CompoundFile(WorkbookStream(sheet), error);
}

bool WriteXlsSheet(const std::string& path, const XlsSheet& sheet, std::string* error) {
    const std::string bytes = XlsFileBytes(sheet, error);
    // XlsFileBytes has already filled *error.
    if (bytes.empty()) return false;
    if (!WriteFileAtomic(path, bytes)) {
        if (error) *error = "It's not possible to write the file " + path;
        return false;
    }
    if (error) error->clear();
    return true;
}
