#include "SheetClamp.h"

#include <algorithm>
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

uint16_t U16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
uint32_t U32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The compound file's sectors as the file holds them; every access checked.
class TCompound {
public:
    explicit TCompound(const std::string& bytes) : b_(bytes) {}

    bool Open() {
        static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (b_.size() < HeaderSize || b_.compare(0, 8, signature, 8) != 0) return false;
        const uint16_t shift = U16(b_, 0x1E);
        if ((shift != 9 && shift != 12) || U16(b_, 0x20) != 6 || U32(b_, 0x38) != MiniStreamCutoff) return false;
        sector_ = size_t(1) << shift;
        sectors_ = b_.size() / sector_ - 1;  // the header takes the first sector's place
        const uint32_t fatSectors = U32(b_, 0x2C);
        if (fatSectors == 0 || fatSectors > sectors_) return false;
        // The FAT's own sectors: 109 in the header, the others in the DIFAT chain.
        std::vector<uint32_t> fat;
        for (size_t i = 0; i < 109 && fat.size() < fatSectors; ++i) fat.push_back(U32(b_, 0x4C + 4 * i));
        uint32_t difat = U32(b_, 0x44);
        for (size_t steps = 0; fat.size() < fatSectors; ++steps) {
            if (steps > sectors_ || !Valid(difat)) return false;
            const size_t at = Offset(difat);
            for (size_t i = 0; i + 1 < sector_ / 4 && fat.size() < fatSectors; ++i) fat.push_back(U32(b_, at + 4 * i));
            difat = U32(b_, at + sector_ - 4);
        }
        for (uint32_t s : fat) {
            if (!Valid(s)) return false;
            for (size_t i = 0; i < sector_ / 4; ++i) fat_.push_back(U32(b_, Offset(s) + 4 * i));
        }
        return true;
    }

    // The file offsets of a chain's sectors, at least count of them; false when the chain
    // is shorter, loops or leaves the file.
    bool Chain(uint32_t start, size_t count, const std::vector<uint32_t>& table, std::vector<uint32_t>& out) const {
        out.clear();
        for (uint32_t s = start; out.size() < count; s = table[s]) {
            if (s >= table.size() || out.size() > table.size()) return false;
            out.push_back(s);
        }
        return true;
    }
    bool FatChain(uint32_t start, size_t count, std::vector<size_t>& offsets) const {
        std::vector<uint32_t> chain;
        if (!Chain(start, count, fat_, chain)) return false;
        offsets.clear();
        for (uint32_t s : chain) {
            if (!Valid(s)) return false;
            offsets.push_back(Offset(s));
        }
        return true;
    }
    // Every sector of a chain up to its end.
    bool WholeFatChain(uint32_t start, std::vector<size_t>& offsets) const {
        offsets.clear();
        for (uint32_t s = start; s != EndOfChain; s = fat_[s]) {
            if (s >= fat_.size() || !Valid(s) || offsets.size() > sectors_) return false;
            offsets.push_back(Offset(s));
        }
        return true;
    }

    // The file offsets of the Workbook stream's blocks and their size.
    bool Workbook(std::vector<size_t>& blocks, size_t& blockSize, uint32_t& size) const {
        std::vector<size_t> dir;
        if (!WholeFatChain(U32(b_, 0x30), dir) || dir.empty()) return false;
        const auto entry = [&](size_t i) { return dir[i / (sector_ / DirEntrySize)] + (i % (sector_ / DirEntrySize)) * DirEntrySize; };
        const size_t root = entry(0);
        if (uint8_t(b_[root + 0x42]) != 5) return false;
        static const char name[] = "Workbook";
        for (size_t i = 1; i < dir.size() * (sector_ / DirEntrySize); ++i) {
            const size_t e = entry(i);
            if (uint8_t(b_[e + 0x42]) != 2 || U16(b_, e + 0x40) != 18) continue;
            bool same = true;
            for (size_t c = 0; c < 8 && same; ++c) {
                const uint16_t u = U16(b_, e + 2 * c);
                same = u < 128 && (u | 0x20) == (uint16_t(name[c]) | 0x20);
            }
            if (!same) continue;
            size = U32(b_, e + 0x78);
            const uint32_t start = U32(b_, e + 0x74);
            if (size >= MiniStreamCutoff) {
                blockSize = sector_;
                return FatChain(start, (size + sector_ - 1) / sector_, blocks);
            }
            // A small stream lives in the mini stream, itself a chain of the root entry.
            std::vector<size_t> miniFatSectors, ministream;
            const uint32_t miniSize = U32(b_, root + 0x78);
            if (!WholeFatChain(U32(b_, 0x3C), miniFatSectors) ||
                !FatChain(U32(b_, root + 0x74), (size_t(miniSize) + sector_ - 1) / sector_, ministream))
                return false;
            std::vector<uint32_t> miniFat;
            for (size_t at : miniFatSectors)
                for (size_t k = 0; k < sector_ / 4; ++k) miniFat.push_back(U32(b_, at + 4 * k));
            std::vector<uint32_t> chain;
            if (!Chain(start, (size + MiniSectorSize - 1) / MiniSectorSize, miniFat, chain)) return false;
            blockSize = MiniSectorSize;
            blocks.clear();
            for (uint32_t m : chain) {
                const size_t inMini = size_t(m) * MiniSectorSize;
                if (inMini + MiniSectorSize > miniSize || inMini / sector_ >= ministream.size()) return false;
                blocks.push_back(ministream[inMini / sector_] + inMini % sector_);
            }
            return true;
        }
        return false;
    }

private:
    bool Valid(uint32_t s) const { return s < sectors_; }
    size_t Offset(uint32_t s) const { return (size_t(s) + 1) * sector_; }

    const std::string& b_;
    size_t sector_ = 512, sectors_ = 0;
    std::vector<uint32_t> fat_;
};

bool IsSingleCell(uint16_t type) {
    switch (type) {
        case 0x0006:  // FORMULA
        case 0x00D6:  // RSTRING
        case 0x00FD:  // LABELSST
        case 0x0201:  // BLANK
        case 0x0203:  // NUMBER
        case 0x0204:  // LABEL
        case 0x0205:  // BOOLERR
        case 0x027E:  // RK
            return true;
        default:
            return false;
    }
}

}  // namespace

bool ClampSheetsToRange(std::string& bytes, uint32_t lastRow, uint16_t lastColumn) {
    TCompound file(bytes);
    std::vector<size_t> blocks;
    size_t blockSize = 0;
    uint32_t size = 0;
    if (!file.Open() || !file.Workbook(blocks, blockSize, size)) return false;
    std::string stream;
    stream.reserve(size);
    for (size_t i = 0; i < blocks.size(); ++i)
        stream.append(bytes, blocks[i], std::min(blockSize, size_t(size) - i * blockSize));
    if (stream.size() != size) return false;

    // The changes, as (stream offset, new 16-bit value); applied once the whole walk held.
    std::vector<std::pair<size_t, uint16_t>> changes;
    std::vector<uint16_t> substreams;  // the kinds of the open BOF..EOF, innermost last
    size_t dimension = 0;              // the current worksheet's DIMENSION data, 0 for none yet
    uint32_t usedColumn = lastColumn;  // the last column the kept records of the worksheet use
    bool cutFormula = false;           // the last formula was cut: its STRING goes with it
    const auto closeWorksheet = [&] {
        if (!dimension) return;
        const uint32_t rowMac = U32(stream, dimension + 4), rowMic = U32(stream, dimension);
        const uint16_t colMac = U16(stream, dimension + 10), colMic = U16(stream, dimension + 8);
        const uint32_t rows = std::min(rowMac, lastRow + 1);
        const auto columns = static_cast<uint16_t>(std::min<uint32_t>(colMac, usedColumn + 1));
        const uint32_t firstRow = std::min(rowMic, rows);
        const uint16_t firstColumn = std::min(colMic, columns);
        changes.emplace_back(dimension, uint16_t(firstRow & 0xFFFF));
        changes.emplace_back(dimension + 2, uint16_t(firstRow >> 16));
        changes.emplace_back(dimension + 4, uint16_t(rows & 0xFFFF));
        changes.emplace_back(dimension + 6, uint16_t(rows >> 16));
        changes.emplace_back(dimension + 8, firstColumn);
        changes.emplace_back(dimension + 10, columns);
        dimension = 0;
    };
    for (size_t pos = 0; pos + 4 <= stream.size();) {
        const uint16_t type = U16(stream, pos), length = U16(stream, pos + 2);
        const size_t data = pos + 4;
        if (data + length > stream.size()) return false;
        const bool inWorksheet = !substreams.empty() && substreams.back() == 0x0010;
        if (type == 0x0809) {  // BOF
            if (length < 4 || U16(stream, data) != 0x0600) return false;
            if (substreams.size() >= 8) return false;
            substreams.push_back(U16(stream, data + 2));
            if (substreams.back() == 0x0010) {
                dimension = 0;
                usedColumn = lastColumn;
                cutFormula = false;
            }
        } else if (type == 0x000A) {  // EOF
            if (substreams.empty()) return false;
            if (inWorksheet) closeWorksheet();
            substreams.pop_back();
        } else if (inWorksheet) {
            bool cut = false;
            if (type == 0x0200) {  // DIMENSION: the first counts
                if (length < 14) return false;
                if (!dimension) dimension = data;
            } else if (IsSingleCell(type) || type == 0x00BD || type == 0x00BE || type == 0x0208) {
                if (length < (type == 0x00BD || type == 0x00BE || type == 0x0208 ? 6 : 4)) return false;
                const uint16_t row = U16(stream, data);
                cut = row > lastRow;
                if (!cut) {
                    uint32_t last = U16(stream, data + 2);  // a cell's column
                    if (type == 0x00BD || type == 0x00BE) last = U16(stream, data + length - 2);  // a run's last
                    if (type == 0x0208) last = U16(stream, data + 4) ? U16(stream, data + 4) - 1u : 0;  // past the last
                    usedColumn = std::max(usedColumn, last);
                }
                if (IsSingleCell(type) || type == 0x00BD || type == 0x00BE) cutFormula = cut && type == 0x0006;
            } else if (type == 0x0207) {  // STRING: the text result of the formula before it
                cut = cutFormula;
                cutFormula = false;
            }
            if (cut) changes.emplace_back(pos, SkippedRecord);
        }
        pos = data + length;
    }

    for (const auto& [at, value] : changes)
        for (size_t k = 0; k < 2; ++k) {
            const size_t s = at + k;
            bytes[blocks[s / blockSize] + s % blockSize] = static_cast<char>(value >> (8 * k));
        }
    return true;
}
