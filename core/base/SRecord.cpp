/*
 * Walks S-record text with a byte cursor and writes each data byte of an in-window record into a
 * vector at its address minus the window start. Gaps are filled with 0xFF as the vector grows.
 * Both public converters run the same Convert and differ only in whether S3 records are accepted
 * and sums checked, and in which stream receives the image. StreamContainsBytes is a separate
 * substring search over a stream.
 */
#include "SRecord.h"

#include <cstring>
#include <vector>

#include "MemoryStream.h"
#include "Utils.h"

namespace {

// Callers only see Ok as true; Malformed and BadSum both give false.
enum class Outcome { Ok, Malformed, BadSum };

struct Parser {
    const std::vector<uint8_t>& text;
    size_t pos = 0;

    bool AtEnd() const { return pos >= text.size(); }

    // Two hex digits, either letter case (tools write both); false when the text ends
    // or a character is no hex digit.
    bool Byte(uint8_t& out) {
        // On failure pos is not advanced.
        if (pos + 2 > text.size()) return false;
        int value = 0;
        for (int i = 0; i < 2; ++i) {
            char c = static_cast<char>(text[pos + i]);
            // Folded to upper case because NibbleValue maps only digits and capital letters to
            // 0..15.
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
            value = value * 16 + NibbleValue(c);
        }
        out = static_cast<uint8_t>(value);
        pos += 2;
        return true;
    }

    // Hex digits never contain 'S', so this stops only at the next record start or at the end of
    // the text. It also passes over line ends and skipped record types.
    void SkipToNextRecord() {
        while (pos < text.size() && text[pos] != 'S') ++pos;
    }
};

void PutByte(std::vector<uint8_t>& image, size_t at, uint8_t value) {
    // Growing fills every byte before at with 0xFF. Writing at 10 into a 4-byte image leaves bytes
    // 4..9 as 0xFF. A later record at a lower address can still overwrite bytes already written.
    if (at >= image.size()) image.resize(at + 1, 0xFF);
    image[at] = value;
}

// Shared walk over the records. s3 allows S3 records; testSum checks each record sum.
Outcome Convert(const std::vector<uint8_t>& text, std::vector<uint8_t>& image, uint32_t windowStart,
                uint32_t windowEnd, bool s3, bool testSum) {
    Parser p{text};
    if (text.empty() || text[0] != 'S') return Outcome::Malformed;
    while (!p.AtEnd()) {
        // p.pos is at an 'S'
        if (p.pos + 1 >= text.size()) return Outcome::Malformed;
        const char type = static_cast<char>(text[p.pos + 1]);
        // S1 carries 2 address bytes and S3 carries 4. Every other type, and S3 when s3 is false,
        // gets 0 and is skipped without being parsed or checked.
        const int addressBytes = type == '1' ? 2 : (type == '3' && s3) ? 4 : 0;
        p.pos += 2;
        if (addressBytes == 0) {
            p.SkipToNextRecord();
            continue;
        }
        uint8_t count = 0;
        if (!p.Byte(count)) return Outcome::Malformed;
        // count covers address, data and checksum, so it must leave room for at least the checksum
        // byte.
        if (count < addressBytes + 1) return Outcome::Malformed;
        // The sum runs over count, address, data and checksum, and its low byte must be 0xFF. For
        // example, count 04, address 00 10 and data AA add to 0xBE, so the checksum is 0x41, and
        // 0xBE + 0x41 = 0xFF.
        unsigned sum = count;
        uint32_t address = 0;
        for (int i = 0; i < addressBytes; ++i) {
            uint8_t b = 0;
            if (!p.Byte(b)) return Outcome::Malformed;
            address = (address << 8) | b;
            sum += b;
        }
        // Records below the window are skipped before their data or sum is read, so a bad sum
        // there goes unnoticed.
        if (address < windowStart) {
            p.SkipToNextRecord();
            continue;
        }
        // Stops at the first record at or past the window end. Later records are not read, even
        // those lower in memory.
        if (address >= windowEnd) return Outcome::Ok;
        const int dataBytes = count - addressBytes - 1;
        size_t at = address - windowStart;
        for (int i = 0; i < dataBytes; ++i) {
            uint8_t b = 0;
            if (!p.Byte(b)) return Outcome::Malformed;
            PutByte(image, at++, b);
            sum += b;
        }
        uint8_t check = 0;
        if (!p.Byte(check)) return Outcome::Malformed;
        sum += check;
        if (testSum && (sum & 0xFF) != 0xFF) return Outcome::BadSum;
        p.SkipToNextRecord();
    }
    return Outcome::Ok;
}

}  // namespace

bool SRecordsToImage(TMemoryStream& stream, uint32_t windowStart, uint32_t windowEnd) {
    std::vector<uint8_t> image;
    const Outcome o = Convert(stream.Bytes(), image, windowStart, windowEnd, true, true);
    // Replaced even on failure, so the stream then holds the image built up to the failing record.
    stream.Clear();
    stream.Write(image.data(), image.size());
    stream.SetPosition(0);
    return o == Outcome::Ok;
}

bool S1RecordsToImage(TMemoryStream& source, TMemoryStream& dest, uint32_t windowStart, uint32_t windowEnd) {
    std::vector<uint8_t> image;
    const Outcome o = Convert(source.Bytes(), image, windowStart, windowEnd, false, false);
    dest.Clear();
    dest.Write(image.data(), image.size());
    dest.SetPosition(0);
    return o == Outcome::Ok;
}

bool StreamContainsBytes(TMemoryStream& stream, const uint8_t* bytes, int n) {
    const auto& data = stream.Bytes();
    const auto* pattern = bytes;
    // An empty or negative pattern counts as found whenever the stream has any bytes.
    if (n <= 0) return !data.empty();
    const size_t len = static_cast<size_t>(n);
    // A pattern longer than the data never matches, because the loop does not run.
    for (size_t i = 0; i + len <= data.size(); ++i) {
        if (std::strncmp(reinterpret_cast<const char*>(&data[i]), reinterpret_cast<const char*>(pattern), len) == 0)
            return true;
    }
    return false;
}
