#include "SheetClamp.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr size_t HeaderSize = 512;
constexpr size_t DirEntrySize = 128;
constexpr size_t MiniSectorSize = 64;
constexpr uint32_t MiniStreamCutoff = 4096;

// A record type the parser does not know and skips: what a record of a cut row becomes.
constexpr uint16_t SkippedRecord = 0x00EF;

constexpr uint16_t Formula = 0x0006, String = 0x0207, Number = 0x0203, Label = 0x0204, Continue = 0x003C;
constexpr uint16_t RichLabel = 0x00D6, BoolErr = 0x0205;

// Little-endian reads that never leave the bytes: a read past the end gives 0 and marks
// the reader, and whoever walks the file gives up when it is marked.
class TBytes {
public:
    explicit TBytes(const std::string& b) : b_(b) {}
    size_t Size() const { return b_.size(); }
    // True when n bytes from at are inside.
    bool Holds(size_t at, size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
    uint8_t U8(size_t at) const { return Holds(at, 1) ? uint8_t(b_[at]) : Outside(); }
    uint16_t U16(size_t at) const {
        return Holds(at, 2) ? static_cast<uint16_t>(uint8_t(b_[at]) | uint8_t(b_[at + 1]) << 8) : Outside();
    }
    uint32_t U32(size_t at) const {
        if (!Holds(at, 4)) return Outside();
        return uint32_t(uint8_t(b_[at])) | uint32_t(uint8_t(b_[at + 1])) << 8 | uint32_t(uint8_t(b_[at + 2])) << 16 |
               uint32_t(uint8_t(b_[at + 3])) << 24;
    }
    bool Bad() const { return bad_; }

private:
    uint8_t Outside() const {
        bad_ = true;
        return 0;
    }
    const std::string& b_;
    mutable bool bad_ = false;
};

// The compound file's sectors as the file holds them; every access checked.
class TCompound {
public:
    explicit TCompound(const std::string& bytes) : b_(bytes) {}

    bool Open() {
        static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (b_.Size() < HeaderSize) return false;
        for (size_t i = 0; i < 8; ++i)
            if (b_.U8(i) != uint8_t(signature[i])) return false;
        const uint16_t shift = b_.U16(0x1E);
        if ((shift != 9 && shift != 12) || b_.U16(0x20) != 6 || b_.U32(0x38) != MiniStreamCutoff) return false;
        sector_ = size_t(1) << shift;
        // The header takes the first sector's place: a file shorter than one sector holds none.
        if (b_.Size() < sector_) return false;
        sectors_ = b_.Size() / sector_ - 1;
        const uint32_t fatSectors = b_.U32(0x2C);
        if (fatSectors == 0 || fatSectors > sectors_) return false;
        // The FAT's own sectors: 109 in the header, the others in the DIFAT chain.
        std::vector<uint32_t> fat;
        for (size_t i = 0; i < 109 && fat.size() < fatSectors; ++i) fat.push_back(b_.U32(0x4C + 4 * i));
        claimed_.assign(sectors_, false);
        uint32_t difat = b_.U32(0x44);
        while (fat.size() < fatSectors) {
            if (!Claim(difat)) return false;
            const size_t at = Offset(difat);
            for (size_t i = 0; i + 1 < sector_ / 4 && fat.size() < fatSectors; ++i) fat.push_back(b_.U32(at + 4 * i));
            difat = b_.U32(at + sector_ - 4);
        }
        for (uint32_t s : fat) {
            if (!Claim(s)) return false;
            for (size_t i = 0; i < sector_ / 4; ++i) fat_.push_back(b_.U32(Offset(s) + 4 * i));
        }
        return !b_.Bad();
    }

    // The chain's first count entries of table; false when the chain is shorter, loops or
    // leaves the table.
    static bool Chain(uint32_t start, size_t count, const std::vector<uint32_t>& table, std::vector<uint32_t>& out) {
        out.clear();
        if (count > table.size()) return false;
        std::vector<bool> seen(table.size());
        for (uint32_t s = start; out.size() < count; s = table[s]) {
            if (s >= table.size() || seen[s]) return false;
            seen[s] = true;
            out.push_back(s);
        }
        return true;
    }
    // The file offsets of a FAT chain's first count sectors, each claimed.
    bool FatChain(uint32_t start, size_t count, std::vector<size_t>& offsets) {
        offsets.clear();
        if (count > sectors_) return false;
        for (uint32_t s = start; offsets.size() < count; s = fat_[s]) {
            if (s >= fat_.size() || !Claim(s)) return false;
            offsets.push_back(Offset(s));
        }
        return true;
    }
    // Every sector of a FAT chain up to its end, each claimed.
    bool WholeFatChain(uint32_t start, std::vector<size_t>& offsets) {
        offsets.clear();
        for (uint32_t s = start; s != EndOfChain; s = fat_[s]) {
            if (s >= fat_.size() || !Claim(s)) return false;
            offsets.push_back(Offset(s));
        }
        return true;
    }

    // The bytes of the tables it keeps.
    size_t HeldBytes() const { return fat_.capacity() * sizeof(uint32_t) + claimed_.capacity() / 8; }

    // The file offsets of the Workbook stream's blocks and their size.
    bool Workbook(std::vector<size_t>& blocks, size_t& blockSize, uint32_t& size) {
        return FindWorkbook(blocks, blockSize, size) && !b_.Bad();
    }

private:
    // The sectors of what the parser reads (the FAT and its DIFAT, the directory, the mini
    // FAT and the mini stream where the Workbook lives in it, the Workbook) are each taken
    // once: false for a sector outside the file or taken before, so that a chain that loops
    // or runs into another is refused. The cut writes in the Workbook's sectors alone, and
    // with each its own, what it holds is no larger than the file.
    bool Claim(uint32_t s) {
        if (!Valid(s) || claimed_[s]) return false;
        claimed_[s] = true;
        return true;
    }

    bool FindWorkbook(std::vector<size_t>& blocks, size_t& blockSize, uint32_t& size) {
        std::vector<size_t> dir;
        if (!WholeFatChain(b_.U32(0x30), dir) || dir.empty()) return false;
        const size_t perSector = sector_ / DirEntrySize;
        const auto entry = [&](size_t i) { return dir[i / perSector] + (i % perSector) * DirEntrySize; };
        const size_t root = entry(0);
        if (b_.U8(root + 0x42) != 5) return false;
        static const char name[] = "Workbook";
        for (size_t i = 1; i < dir.size() * perSector; ++i) {
            const size_t e = entry(i);
            if (b_.U8(e + 0x42) != 2 || b_.U16(e + 0x40) != 18) continue;
            bool same = true;
            for (size_t c = 0; c < 8 && same; ++c) {
                const uint16_t u = b_.U16(e + 2 * c);
                same = u < 128 && (u | 0x20) == (uint16_t(name[c]) | 0x20);
            }
            if (!same) continue;
            size = b_.U32(e + 0x78);
            const uint32_t start = b_.U32(e + 0x74);
            if (size >= MiniStreamCutoff) {
                blockSize = sector_;
                return FatChain(start, (size_t(size) + sector_ - 1) / sector_, blocks);
            }
            // A small stream lives in the mini stream, itself a chain of the root entry.
            std::vector<size_t> miniFatSectors, ministream;
            const uint32_t miniSize = b_.U32(root + 0x78);
            if (!WholeFatChain(b_.U32(0x3C), miniFatSectors) ||
                !FatChain(b_.U32(root + 0x74), (size_t(miniSize) + sector_ - 1) / sector_, ministream))
                return false;
            std::vector<uint32_t> miniFat;
            for (size_t at : miniFatSectors)
                for (size_t k = 0; k < sector_ / 4; ++k) miniFat.push_back(b_.U32(at + 4 * k));
            std::vector<uint32_t> chain;
            if (!Chain(start, (size_t(size) + MiniSectorSize - 1) / MiniSectorSize, miniFat, chain)) return false;
            blockSize = MiniSectorSize;
            blocks.clear();
            for (uint32_t m : chain) {
                const size_t inMini = size_t(m) * MiniSectorSize;
                if (inMini >= miniSize || miniSize - inMini < MiniSectorSize || inMini / sector_ >= ministream.size())
                    return false;
                blocks.push_back(ministream[inMini / sector_] + inMini % sector_);
            }
            return true;
        }
        return false;
    }

    bool Valid(uint32_t s) const { return s < sectors_; }
    // Valid sectors only: (s + 2) sectors fit in the file.
    size_t Offset(uint32_t s) const { return (size_t(s) + 1) * sector_; }

    TBytes b_;
    size_t sector_ = 512, sectors_ = 0;
    std::vector<uint32_t> fat_;
    std::vector<bool> claimed_;
};

bool IsSingleCell(uint16_t type) {
    switch (type) {
        case Formula:
        case 0x00D6:  // RSTRING
        case 0x00FD:  // LABELSST
        case 0x0201:  // BLANK
        case Number:
        case Label:
        case 0x0205:  // BOOLERR
        case 0x027E:  // RK
            return true;
        default:
            return false;
    }
}

// The records that may stand between a formula and the STRING that holds its text.
bool BelongsToFormula(uint16_t type) {
    return type == 0x04BC || type == 0x0221 || type == 0x0236;  // SHRFMLA, ARRAY, TABLE
}

// The parser stops at a record longer than this, and reads nothing after it.
constexpr size_t MaxRecordData = 8224;
// The most characters of one width that one record carries as a cell's text.
constexpr size_t MaxLabelBytes = MaxRecordData - 9;

constexpr size_t Absent = ~size_t(0);  // no such size, no such place

// The data of a worksheet record of a fixed size; Absent for the others.
size_t FixedData(uint16_t type) {
    switch (type) {
        case 0x0809:  // BOF
        case 0x0208:  // ROW
            return 16;
        case 0x000A:  // EOF
            return 0;
        case 0x0200:  // DIMENSION
        case Number:
            return 14;
        case 0x00FD:  // LABELSST
        case 0x027E:  // RK
            return 10;
        case 0x0205:  // BOOLERR
            return 8;
        case 0x0201:  // BLANK
            return 6;
        default:
            return Absent;
    }
}

// The cut's writes, made in the file's own bytes at the places of the stream's offsets;
// the walk reads the stream's copy, which the writes leave as it was.
class TOut {
public:
    TOut(std::string& file, const std::vector<size_t>& blocks, size_t blockSize, size_t size)
        : file_(file), blocks_(blocks), blockSize_(blockSize), size_(size) {}
    void Put8(size_t at, uint8_t v) {
        if (at >= size_) {
            bad_ = true;
            return;
        }
        file_[blocks_[at / blockSize_] + at % blockSize_] = char(v);
    }
    void Put16(size_t at, uint16_t v) {
        Put8(at, uint8_t(v));
        Put8(at + 1, uint8_t(v >> 8));
    }
    // A record header at pos: type and data length.
    void Header(size_t pos, uint16_t type, size_t length) {
        Put16(pos, type);
        Put16(pos + 2, static_cast<uint16_t>(length));
    }
    // The bytes from pos on, header included (at least 4), as records the parser skips:
    // as many as it takes to keep each within what the parser reads.
    void Skip(size_t pos, size_t bytes) {
        while (bytes > 4 + MaxRecordData) {
            const size_t one = std::min(4 + MaxRecordData, bytes - 4);  // leaves a header's room
            Header(pos, SkippedRecord, one - 4);
            pos += one;
            bytes -= one;
        }
        Header(pos, SkippedRecord, bytes - 4);
    }
    bool Bad() const { return bad_; }

private:
    std::string& file_;
    const std::vector<size_t>& blocks_;
    size_t blockSize_, size_;
    bool bad_ = false;
};

// A worksheet record longer than the parser reads: one of a fixed size keeps that size,
// the rest of its bytes skipped; any other is skipped whole. True when it stays what it was.
bool FitRecord(uint16_t type, size_t pos, size_t length, TOut& out) {
    if (length <= MaxRecordData) return true;
    const size_t fixed = FixedData(type);
    if (fixed == Absent) {
        out.Skip(pos, 4 + length);
        return false;
    }
    out.Header(pos, type, fixed);
    out.Skip(pos + 4 + fixed, length - fixed);
    return true;
}

// A LABEL as the parser can read it. The parser reads as many characters as the count
// says, past the record's end from whatever its buffer held before: the count becomes the
// characters the record holds. A record longer than the parser reads keeps the characters
// that fit, the rest of its bytes skipped. A LABEL so changed is a plain one (its rich
// text or phonetic runs dropped). A RSTRING (a LABEL with formatting runs after its
// characters, which the parser reads as an empty cell) becomes a LABEL so, its runs a
// skipped record where they leave room for one. False, nothing written, when it holds no
// character (the parser refuses an empty LABEL): an empty cell.
bool FitLabel(const TBytes& s, size_t pos, size_t length, TOut& out) {
    const size_t data = pos + 4;
    const bool rich = s.U16(pos) == RichLabel;
    if (length < 9) return false;
    const uint8_t flags = s.U8(data + 8);
    const size_t width = flags & 1 ? 2 : 1;
    const size_t first = 9 + (flags & 0x08 ? 2 : 0) + (flags & 0x04 ? 4 : 0);  // where its characters begin
    if (length < first) return false;
    const size_t count = s.U16(data + 6);
    size_t kept = std::min(count, (length - first) / width);
    if (!rich && kept == count && length <= MaxRecordData) return count > 0;
    size_t newLength = length;
    if (length > MaxRecordData) {
        kept = std::min(kept, (std::min(MaxRecordData, length - 4) - 9) / width);  // room for a skipped record
        newLength = 9 + kept * width;
    } else if (rich && length - (9 + kept * width) >= 4) {
        newLength = 9 + kept * width;
    }
    if (kept == 0) return false;
    out.Header(pos, Label, newLength);
    out.Put16(data + 6, static_cast<uint16_t>(kept));
    out.Put8(data + 8, flags & 1);
    if (first != 9)
        for (size_t i = 0; i < kept * width; ++i) out.Put8(data + 9 + i, s.U8(data + first + i));
    if (newLength < length) out.Skip(data + newLength, length - newLength);
    return true;
}

// The parser reads no formula: a kept FORMULA record (length at least 18) becomes the
// value record of the result the sheet holds, and the rest of its bytes a skipped record.
// A number stays where it is (a FORMULA begins as a NUMBER does); a boolean becomes the
// text the sheet shows. A text result is in the STRING that follows: the formula is
// skipped until then. An error or an empty text reads as an empty cell.
enum class TResult { Number, Boolean, Text, None };
TResult FormulaResult(const TBytes& s, size_t data) {
    if (s.U16(data + 12) != 0xFFFF) return TResult::Number;
    switch (s.U8(data + 6)) {
        case 0:
            return TResult::Text;
        case 1:
            return TResult::Boolean;
        default:
            return TResult::None;
    }
}

void RewriteFormula(const TBytes& s, size_t pos, size_t length, TOut& out) {
    const size_t data = pos + 4;
    const TResult result = FormulaResult(s, data);
    size_t kept = 0;  // bytes of data the value record keeps
    if (result == TResult::Number) {
        out.Header(pos, Number, 14);  // row, column, format, the double
        kept = 14;
    } else if (result == TResult::Boolean) {
        const std::string text = s.U8(data + 8) ? "TRUE" : "FALSE";
        kept = 9 + text.size();  // row, column, format, a string of 8-bit characters
        out.Header(pos, Label, kept);
        out.Put16(data + 6, static_cast<uint16_t>(text.size()));
        out.Put8(data + 8, 0);
        for (size_t i = 0; i < text.size(); ++i) out.Put8(data + 9 + i, uint8_t(text[i]));
    }
    if (kept == 0) out.Skip(pos, 4 + length);
    else out.Skip(data + kept, length - kept);
}

// One piece of a text: its characters at data, 8-bit or 16-bit.
struct TTextPart {
    size_t data, chars;
    bool wide;
};

// How many of a text's first characters fit in room bytes, and whether as 16-bit ones:
// 8-bit ones while no 16-bit piece starts among them (firstWide: the character where the
// first one starts, Absent for none), else whichever width keeps more.
std::pair<size_t, bool> FitText(size_t chars, size_t firstWide, size_t room) {
    const size_t narrow = std::min(chars, room);
    if (firstWide >= narrow) return {narrow, false};
    const size_t wide = std::min(chars, room / 2);
    if (firstWide > wide) return {firstWide, false};
    return {wide, true};
}

// Walks the pieces of the text of the STRING at pos: its own, then one per CONTINUE record
// after it (each begins with its own width flag). Calls each(part) for every piece; the
// offset past the last piece in end. False when the text is empty, a piece is damaged or
// the text has bytes past its characters.
template <class Each>
bool ForTextParts(const TBytes& s, size_t pos, size_t& end, Each each) {
    const uint16_t length = s.U16(pos + 2);
    if (length < 3) return false;
    const uint16_t chars = s.U16(pos + 4);
    const uint8_t flags = s.U8(pos + 6);
    // Rich text and phonetic runs have no place in a value record.
    if (chars == 0 || (flags & 0xFE) != 0) return false;
    size_t got = 0;
    size_t data = pos + 7, bytes = length - 3u;
    bool wide = flags & 1;
    for (end = pos + 4 + length;;) {
        const size_t width = wide ? 2 : 1;
        if (bytes % width != 0 || got + bytes / width > chars) return false;
        each(TTextPart{data, bytes / width, wide});
        got += bytes / width;
        if (got == chars) return !s.Bad();
        // The rest follows in a CONTINUE record: a width flag, then characters.
        if (!s.Holds(end, 4) || s.U16(end) != Continue) return false;
        const uint16_t next = s.U16(end + 2);
        if (next < 2 || !s.Holds(end + 4, next) || (s.U8(end + 4) & 0xFE) != 0) return false;
        wide = s.U8(end + 4) & 1;
        data = end + 5;
        bytes = next - 1u;
        end += 4 + size_t(next);
    }
}

// Makes the text of the kept formula whose cell is at textCell, in the STRING at pos (and
// the CONTINUE records that carry the rest of it), the cell's LABEL record: the whole text
// where one record carries it, else its first characters that one does. The LABEL ends
// where the text's last record ended (in end); the records from previous (the one before
// the STRING, whose bytes the parser does not read any more) up to it become skipped ones.
// A text in pieces of both widths is 16-bit throughout. False, and nothing written, when
// the text is empty or damaged.
bool TextToLabel(const TBytes& s, size_t previous, size_t pos, size_t textCell, size_t& end, TOut& out) {
    size_t chars = 0, firstWide = Absent;
    if (!ForTextParts(s, pos, end, [&](const TTextPart& p) {
            if (p.wide && p.chars && firstWide == Absent) firstWide = chars;
            chars += p.chars;
        }))
        return false;
    // Room for the LABEL, and before it for a skipped record's header.
    if (end - previous < 8 + 9 + 1) return false;
    const auto [kept, wide] = FitText(chars, firstWide, std::min(MaxRecordData, end - previous - 8) - 9);
    const size_t label = 9 + kept * (wide ? 2 : 1);  // row, column, format, count, flags, characters
    const size_t at = end - 4 - label;
    out.Skip(previous, at - previous);
    out.Header(at, Label, label);
    for (size_t k = 0; k < 6; ++k) out.Put8(at + 4 + k, s.U8(textCell + k));
    out.Put16(at + 10, static_cast<uint16_t>(kept));
    out.Put8(at + 12, wide ? 1 : 0);
    size_t to = at + 13, done = 0;
    ForTextParts(s, pos, end, [&](const TTextPart& p) {
        for (size_t c = 0; c < p.chars && done < kept; ++c, ++done) {
            out.Put8(to++, s.U8(p.data + c * (p.wide ? 2 : 1)));
            if (wide) out.Put8(to++, p.wide ? s.U8(p.data + 2 * c + 1) : 0);
        }
    });
    return true;
}

// The records of the shared-strings table: the SST and the CONTINUE records after it, read
// as one run.
class TSstCursor {
public:
    TSstCursor(const TBytes& s, size_t sst) : s_(s) { Enter(sst); }
    size_t At() const { return at_; }
    size_t Left() const { return end_ - at_; }
    size_t Record() const { return record_; }
    void Take(size_t n) { at_ += std::min(n, Left()); }
    // On to the next record of the run: false past its last.
    bool Next() {
        if (!s_.Holds(end_, 4) || s_.U16(end_) != Continue || !s_.Holds(end_ + 4, s_.U16(end_ + 2))) return false;
        Enter(end_);
        ++record_;
        return true;
    }
    // The offset past the run's last record.
    size_t RunEnd() const {
        TSstCursor c = *this;
        while (c.Next()) {
        }
        return c.end_;
    }

private:
    void Enter(size_t record) {
        at_ = record + 4;
        end_ = at_ + s_.U16(record + 2);
    }
    const TBytes& s_;
    size_t at_ = 0, end_ = 0, record_ = 0;
};

// One string of the table at c, its characters handed to each in pieces of one width; c is
// left after it. In *text: its characters, where its first 16-bit piece starts, and how many
// records it touches. False when it is not one this understands: its header split, a
// reserved flag, a character split, or the run ending before it does.
struct TSharedText {
    size_t chars = 0, firstWide = Absent, records = 0;
};
template <class Each>
bool ReadSharedString(const TBytes& s, TSstCursor& c, TSharedText& text, Each each) {
    if (c.Left() == 0 && !c.Next()) return false;  // a string may begin its record
    const size_t first = c.Record();
    if (c.Left() < 3) return false;
    const size_t chars = s.U16(c.At());
    const uint8_t flags = s.U8(c.At() + 2);
    if (flags & 0xF2) return false;
    const size_t header = 3 + (flags & 0x08 ? 2 : 0) + (flags & 0x04 ? 4 : 0);
    if (c.Left() < header) return false;
    const uint64_t runs = flags & 0x08 ? s.U16(c.At() + 3) : 0;
    const uint64_t phonetic = flags & 0x04 ? s.U32(c.At() + header - 4) : 0;
    c.Take(header);
    text = TSharedText{chars, Absent, 0};
    bool wide = flags & 1;
    for (size_t got = 0;;) {
        const size_t width = wide ? 2 : 1;
        const size_t n = std::min(chars - got, c.Left() / width);
        if (n && wide && text.firstWide == Absent) text.firstWide = got;
        if (n) each(TTextPart{c.At(), n, wide});
        c.Take(n * width);
        got += n;
        if (got == chars) break;
        // The rest in the next record, after its own width flag.
        if (c.Left() != 0 || !c.Next() || c.Left() == 0 || (s.U8(c.At()) & 0xFE) != 0) return false;
        wide = s.U8(c.At()) & 1;
        c.Take(1);
    }
    // Formatting and phonetic runs, over the records as they fall.
    for (uint64_t rest = runs * 4 + phonetic;;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(rest, c.Left()));
        c.Take(n);
        rest -= n;
        if (rest == 0) break;
        if (!c.Next()) return false;
    }
    text.records = c.Record() - first + 1;
    return true;
}

// Writes a shared-strings table from its SST record's place on, in records of at most
// 8,224 bytes; one that does not write only counts. The last record is left open.
class TSstWriter {
public:
    TSstWriter(TOut& out, size_t at, bool write) : out_(out), at_(at), write_(write) { Start(0x00FC); }
    size_t End() const { return at_; }
    size_t Left() const { return MaxRecordData - (at_ - record_ - 4); }
    void Put8(uint8_t v) {
        if (write_) out_.Put8(at_, v);
        ++at_;
    }
    void Close() {
        if (write_) out_.Header(record_, type_, at_ - record_ - 4);
    }
    // The current record closed and a CONTINUE begun.
    void NextRecord() {
        Close();
        Start(Continue);
    }

private:
    void Start(uint16_t type) {
        record_ = at_;
        type_ = type;
        at_ += 4;
    }
    TOut& out_;
    size_t at_, record_ = 0;
    uint16_t type_ = 0;
    bool write_;
};

// Lays out the table of the SST at sst with unique strings through w: each string whole
// where it crosses one record's end at most (fresh: beginning a record of its own where
// that keeps it whole), else its first characters that one record carries. The offset past
// what it wrote.
size_t PackSharedStrings(const TBytes& s, size_t sst, uint32_t unique, bool fresh, TSstWriter& w) {
    for (size_t k = 0; k < 8; ++k) w.Put8(s.U8(sst + 4 + k));  // the counts
    TSstCursor c(s, sst);
    c.Take(8);
    // The characters of width bytes a string beginning with room bytes left in its record
    // carries, over that record and one more.
    const auto carried = [](size_t room, size_t width) {
        const size_t after = room >= 3 + width ? room - 3 : MaxRecordData - 3;
        return after / width + (MaxRecordData - 1) / width;
    };
    for (uint32_t i = 0; i < unique; ++i) {
        TSstCursor from = c;
        TSharedText text;
        ReadSharedString(s, c, text, [](const TTextPart&) {});
        size_t kept = text.chars;
        bool wide = text.firstWide != Absent;
        if (kept > carried(w.Left(), wide ? 2 : 1)) {
            if (fresh && kept <= carried(0, wide ? 2 : 1)) w.NextRecord();
            else std::tie(kept, wide) = FitText(text.chars, text.firstWide, MaxLabelBytes);
        }
        const size_t width = wide ? 2 : 1;
        if (w.Left() < 3 + (kept ? width : 0)) w.NextRecord();
        w.Put8(uint8_t(kept));
        w.Put8(uint8_t(kept >> 8));
        w.Put8(wide ? 1 : 0);
        size_t done = 0;
        ReadSharedString(s, from, text, [&](const TTextPart& p) {
            for (size_t k = 0; k < p.chars && done < kept; ++k, ++done) {
                if (w.Left() < width) {
                    w.NextRecord();
                    w.Put8(wide ? 1 : 0);
                }
                w.Put8(s.U8(p.data + k * (p.wide ? 2 : 1)));
                if (wide) w.Put8(p.wide ? s.U8(p.data + 2 * k + 1) : 0);
            }
        });
    }
    return w.End();
}

// The parser reads a shared string over two records at most: one over three or more makes
// the whole file unreadable to it. A table that holds one is written anew over the bytes of
// its records: each text whole where two records carry it, else its first characters that
// one record carries (as a formula's text does), formatting and phonetic runs, which no
// cell read needs, left out; the bytes it no longer needs become skipped records (or, a few,
// the end of its last record). Left as it is when it holds none, is not one this
// understands, or does not fit.
void CutSharedStrings(const TBytes& s, size_t sst, TOut& out) {
    if (s.U16(sst + 2) < 8) return;
    const uint32_t unique = s.U32(sst + 8);
    TSstCursor c(s, sst);
    c.Take(8);
    bool over = false;
    for (uint32_t i = 0; i < unique; ++i) {
        TSharedText text;
        if (!ReadSharedString(s, c, text, [](const TTextPart&) {})) return;
        over = over || text.records > 2;
    }
    if (!over) return;
    const size_t end = c.RunEnd();
    for (const bool fresh : {true, false}) {
        TSstWriter count(out, sst, false);
        const size_t packed = PackSharedStrings(s, sst, unique, fresh, count);
        if (packed > end) continue;
        const size_t left = end - packed;
        const bool pad = left > 0 && left < 4;  // too few for a record of their own
        if (pad && count.Left() < left) continue;
        TSstWriter w(out, sst, true);
        PackSharedStrings(s, sst, unique, fresh, w);
        for (size_t k = 0; pad && k < left; ++k) w.Put8(0);
        w.Close();
        if (!pad && left) out.Skip(packed, left);
        return;
    }
}

// The bytes from pos on (records, at least 18 bytes) as an empty DIMENSION, and what is
// left as skipped records, or where too few for one, the DIMENSION's own.
void GiveDimension(size_t pos, size_t bytes, TOut& out) {
    const size_t left = bytes - 4 - 14;
    out.Header(pos, 0x0200, left < 4 ? bytes - 4 : 14);
    for (size_t k = 0; k < 14; ++k) out.Put8(pos + 4 + k, 0);
    if (left >= 4) out.Skip(pos + 18, left);
}

// The walk of the stream s: its worksheets cut, written through out, and in cut which sheet
// is the first worksheet and its booleans. False when the stream is not one this understands.
bool CutWorksheets(const TBytes& s, uint32_t lastRow, uint16_t lastColumn, TOut& out, TSheetCut& cut) {
    std::vector<uint16_t> substreams;  // the kinds of the open BOF..EOF, innermost last
    // The sheets the workbook lists (where each begins, and its kind: 0 for a worksheet or
    // a dialog sheet), and the substreams that begin at the top of the stream.
    struct TListed {
        uint32_t at;
        uint8_t kind;
    };
    struct TTop {
        size_t at;
        uint16_t kind;
        bool dialog;
    };
    std::vector<TListed> listed;
    std::vector<TTop> tops;
    std::vector<std::pair<size_t, TSheetCut::TBoolean>> booleans;  // and the top each is in
    // The parser loses the cells of the sheets after a substream without a DIMENSION (a
    // chart's): one of another kind than a worksheet gets an empty one, made of the records
    // from its BOF up to the next BOF or EOF, which the parser does not read.
    size_t otherRun = Absent, otherRunEnd = Absent;
    bool otherDimension = false;
    size_t dimension = 0;              // the current worksheet's DIMENSION data, 0 for none yet
    // The last column asked or of a cell the parser is handed: only those, so that a second
    // cut finds the same.
    uint32_t usedColumn = lastColumn;
    // A kept formula whose text the next STRING holds, as the cell at textCell (its row,
    // column and format). Any other STRING goes: its formula was cut or is none.
    bool textPending = false;
    size_t textCell = 0;
    size_t previous = 0;  // the record before this one
    size_t joined = 0;    // the end of the records a LABEL was joined from, which stay as written
    const auto closeWorksheet = [&] {
        if (!dimension) return;
        const uint32_t rowMac = s.U32(dimension + 4), rowMic = s.U32(dimension);
        const uint16_t colMac = s.U16(dimension + 10), colMic = s.U16(dimension + 8);
        const auto rows = static_cast<uint32_t>(std::min<uint64_t>(rowMac, uint64_t(lastRow) + 1));
        const auto columns = static_cast<uint16_t>(std::min<uint32_t>(colMac, usedColumn + 1));
        const uint32_t firstRow = std::min(rowMic, rows);
        const uint16_t firstColumn = std::min(colMic, columns);
        out.Put16(dimension, uint16_t(firstRow & 0xFFFF));
        out.Put16(dimension + 2, uint16_t(firstRow >> 16));
        out.Put16(dimension + 4, uint16_t(rows & 0xFFFF));
        out.Put16(dimension + 6, uint16_t(rows >> 16));
        out.Put16(dimension + 8, firstColumn);
        out.Put16(dimension + 10, columns);
        dimension = 0;
    };
    for (size_t pos = 0; s.Holds(pos, 4);) {
        const uint16_t type = s.U16(pos), length = s.U16(pos + 2);
        const size_t data = pos + 4;
        if (!s.Holds(data, length)) return false;
        const bool inWorksheet = !substreams.empty() && substreams.back() == 0x0010;
        if ((type == 0x0809 || type == 0x000A) && otherRun != Absent && otherRunEnd == Absent) otherRunEnd = pos;
        if (type == 0x0200 && otherRun != Absent) otherDimension = true;
        if (type == 0x0809) {  // BOF
            if (length < 4 || s.U16(data) != 0x0600) return false;
            if (substreams.size() >= 8) return false;
            substreams.push_back(s.U16(data + 2));
            if (substreams.size() == 1) tops.push_back(TTop{pos, substreams.back(), false});
            if (substreams.size() == 1 && substreams.back() != 0x0005 && substreams.back() != 0x0010) {
                otherRun = data + length;
                otherRunEnd = Absent;
                otherDimension = false;
            }
            if (substreams.back() == 0x0010) {
                dimension = 0;
                usedColumn = lastColumn;
                FitRecord(type, pos, length, out);
            }
            textPending = false;
        } else if (type == 0x000A) {  // EOF
            if (substreams.empty()) return false;
            if (inWorksheet) {
                closeWorksheet();
                FitRecord(type, pos, length, out);
            }
            if (substreams.size() == 1 && otherRun != Absent) {
                if (!otherDimension && otherRunEnd - otherRun >= 4 + 14) GiveDimension(otherRun, otherRunEnd - otherRun, out);
                otherRun = Absent;
            }
            substreams.pop_back();
            textPending = false;
        } else if (inWorksheet) {
            bool cut = false;
            const bool textBefore = textPending;
            if (!BelongsToFormula(type)) textPending = false;
            const bool top = substreams.size() == 1;
            if (type == 0x0081 && top && length >= 2 && (s.U16(data) & 0x0010)) tops.back().dialog = true;  // WSBOOL
            if (type == 0x0200) {  // DIMENSION: the first counts
                if (length < 14) return false;
                if (!dimension) dimension = data;
                FitRecord(type, pos, length, out);
            } else if (IsSingleCell(type) || type == 0x00BD || type == 0x00BE || type == 0x0208) {
                if (length < (type == 0x00BD || type == 0x00BE || type == 0x0208 ? 6 : 4)) return false;
                const uint16_t row = s.U16(data);
                // A formula too short to hold a result is an empty cell.
                cut = row > lastRow || (type == Formula && length < 18);
                if (!cut) {
                    uint32_t last = s.U16(data + 2);  // a cell's column
                    if (type == 0x00BD || type == 0x00BE) last = s.U16(data + length - 2);  // a run's last
                    if (type == 0x0208) last = s.U16(data + 4) ? s.U16(data + 4) - 1u : 0;  // past the last
                    bool kept = true;  // the parser is handed a cell (or a row) here
                    if (type == Formula) {
                        RewriteFormula(s, pos, length, out);
                        const TResult result = FormulaResult(s, data);
                        textPending = result == TResult::Text;
                        textCell = data;
                        kept = result == TResult::Number || result == TResult::Boolean;
                    } else if (type == Label || type == RichLabel) {
                        kept = FitLabel(s, pos, length, out);
                        cut = !kept;
                    } else if (type == BoolErr) {
                        // The parser reads an error as the number 1: it is an empty cell. A
                        // boolean it reads as 1 or 0; the reader is told it is one.
                        kept = length >= 8 && s.U8(data + 7) == 0;
                        cut = !kept;
                        if (kept) FitRecord(type, pos, length, out);
                        if (kept && top && s.U16(data + 2) <= lastColumn)
                            booleans.push_back({tops.size() - 1, {row, s.U16(data + 2), s.U8(data + 6) != 0}});
                    } else {
                        kept = FitRecord(type, pos, length, out);
                    }
                    if (kept) usedColumn = std::max(usedColumn, last);
                }
            } else if (type == String) {
                // Its text becomes the kept formula's cell; a text that cannot be carried,
                // an empty one too (the parser refuses an empty LABEL), an empty cell.
                size_t end = 0;
                cut = !(textBefore && TextToLabel(s, previous, pos, textCell, end, out));
                if (!cut) {
                    joined = end;
                    usedColumn = std::max<uint32_t>(usedColumn, s.U16(textCell + 2));
                }
            } else if (pos >= joined) {
                FitRecord(type, pos, length, out);
            }
            if (cut) out.Skip(pos, 4 + size_t(length));
        } else if (!substreams.empty() && substreams.back() == 0x0005 && type == 0x00FC) {  // SST
            CutSharedStrings(s, pos, out);
        } else if (!substreams.empty() && substreams.back() == 0x0005 && type == 0x0085 && length >= 6) {  // BOUNDSHEET
            listed.push_back({s.U32(data), s.U8(data + 5)});
        }
        previous = pos;
        pos = data + length;
    }
    // A worksheet the stream ends in without its EOF is cut all the same.
    closeWorksheet();
    if (s.Bad() || out.Bad()) return false;
    // The first listed sheet that is a worksheet, as far as the stream shows (a sheet whose
    // place holds no substream is taken as the parser takes it).
    cut = TSheetCut{-1, {}};
    for (size_t i = 0; i < listed.size() && cut.sheet < 0; ++i) {
        if (listed[i].kind != 0) continue;
        const auto it = std::find_if(tops.begin(), tops.end(), [&](const TTop& t) { return t.at == listed[i].at; });
        if (it != tops.end() && (it->kind != 0x0010 || it->dialog)) continue;
        cut.sheet = static_cast<int>(i);
        for (const auto& [top, b] : booleans)
            if (top == static_cast<size_t>(it - tops.begin())) cut.booleans.push_back(b);
    }
    return true;
}

}  // namespace

bool ClampSheetsToRange(std::string& bytes, uint32_t lastRow, uint16_t lastColumn, size_t* heldBytes,
                        TSheetCut* cut) {
    if (heldBytes) *heldBytes = 0;
    if (cut) *cut = TSheetCut{};
    TCompound file(bytes);
    std::vector<size_t> blocks;
    size_t blockSize = 0;
    uint32_t size = 0;
    if (!file.Open() || !file.Workbook(blocks, blockSize, size)) return false;
    // The stream as it was: the walk reads it while the cut is written in the file, and a
    // walk that fails puts it back.
    std::string stream;
    stream.reserve(size);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const size_t n = std::min(blockSize, size_t(size) - stream.size());
        if (blocks[i] > bytes.size() || n > bytes.size() - blocks[i]) return false;
        stream.append(bytes, blocks[i], n);
    }
    if (stream.size() != size) return false;
    if (heldBytes) *heldBytes = stream.capacity() + file.HeldBytes() + blocks.capacity() * sizeof(size_t);
    const TBytes s(stream);
    TOut out(bytes, blocks, blockSize, stream.size());
    TSheetCut found;
    if (CutWorksheets(s, lastRow, lastColumn, out, found)) {
        if (heldBytes) *heldBytes += found.booleans.capacity() * sizeof(TSheetCut::TBoolean);
        if (cut) *cut = std::move(found);
        return true;
    }
    for (size_t at = 0; at < stream.size(); at += blockSize)
        bytes.replace(blocks[at / blockSize], std::min(blockSize, stream.size() - at), stream, at,
                      std::min(blockSize, stream.size() - at));
    return false;
}
