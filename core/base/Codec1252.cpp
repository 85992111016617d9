/*
 * Converts between single-byte 1252 text and Unicode through one 32-entry table for bytes
 * 0x80..0x9F; every other byte maps to its own code point. Decoding looks a byte up directly.
 * Encoding tests the two direct ranges and then searches the table, giving -1 when no byte fits.
 * The UTF-8 and UTF-16 wrappers build on these two lookups, turning anything unencodable or
 * malformed into '?' and clearing the exact flag.
 */
#include "Codec1252.h"

namespace {

// 0x80..0x9F; every other byte is its own code point.
const char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two bytes for U+0080..U+07FF: U+00E9 gives 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {  // the table holds nothing above U+FFFF
        // Three bytes for the rest: U+20AC gives 0xE2 0x82 0xAC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char EncodeOne(char32_t c, bool& exact) {
    int b = UnicodeToCp1252(c);
    if (b < 0) {
        // exact is only ever cleared, so one failure anywhere marks the whole result inexact.
        exact = false;
        return '?';
    }
    return static_cast<char>(b);
}

}  // namespace

char32_t Cp1252ToUnicode(uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) return High[byte - 0x80];
    return byte;
}

int UnicodeToCp1252(char32_t code) {
    // U+0080..U+009F is not taken directly; only the code points the table holds encode. For
    // example, U+0081 gives 0x81, while U+0080 gives -1.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
    for (int i = 0; i < 32; ++i)
        if (High[i] == code) return 0x80 + i;
    return -1;
}

bool CanEncode1252(char32_t code) { return UnicodeToCp1252(code) >= 0; }

std::string Cp1252ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) AppendUtf8(out, Cp1252ToUnicode(b));
    return out;
}

std::u16string Cp1252ToUtf16(const std::string& bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) out += static_cast<char16_t>(Cp1252ToUnicode(b));
    return out;
}

std::string Utf8ToCp1252(const std::string& utf8, bool* ok) {
    std::string out;
    out.reserve(utf8.size());
    bool exact = true;
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        int len = 0;
        char32_t c = 0, min = 0;
        // The lead byte gives the sequence length and the smallest code point that length may
        // carry. A continuation byte or a byte 0xF8..0xFF leaves len at 0, which makes the
        // sequence invalid.
        if (b < 0x80) { len = 1; c = b; }
        else if ((b & 0xE0) == 0xC0) { len = 2; c = b & 0x1F; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { len = 3; c = b & 0x0F; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { len = 4; c = b & 0x07; min = 0x10000; }
        bool valid = len > 0 && i + len <= n;
        for (int k = 1; valid && k < len; ++k) {
            const unsigned char cb = static_cast<unsigned char>(utf8[i + k]);
            if ((cb & 0xC0) != 0x80) valid = false;
            else c = (c << 6) | (cb & 0x3F);
        }
        // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values above U+10FFFF and
        // surrogate code points.
        if (valid && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
        if (!valid) {
            // One '?' for the bad lead byte; resynchronise on the next byte.
            out += '?';
            exact = false;
            ++i;
            continue;
        }
        out += EncodeOne(c, exact);
        i += len;
    }
    if (ok) *ok = exact;
    return out;
}

std::string Utf16ToCp1252(const std::u16string& utf16, bool* ok) {
    std::string out;
    out.reserve(utf16.size());
    bool exact = true;
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        // A valid pair stands for a code point above U+FFFF, which the table never holds, so both
        // units become one '?'.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() &&
            utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            ++i;  // a pair is one character, never in 1252
            out += '?';
            exact = false;
            continue;
        }
        out += EncodeOne(u, exact);  // a lone surrogate is not in the table either
    }
    if (ok) *ok = exact;
    return out;
}
