/*
 * Small byte and text helpers: big-endian packing, XOR and additive checksums, digit text, lenient
 * number parsing, and field or token extraction from Windows-1252 byte strings. Every routine
 * works byte by byte. FoldCase also covers 1252 letters, while UpperCase changes only ASCII.
 * Failures give fallback values (-1, "" or a caller's default) instead of throwing. The stream
 * sums set the position themselves: StreamSum16 rewinds first, and StreamSum32 leaves the position
 * at the end.
 */
#include "Utils.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "Files.h"
#include "MemoryStream.h"

namespace {

// The cast makes bytes 0x80..0xFF compare as 128..255 rather than as negative chars.
unsigned char U(char c) { return static_cast<unsigned char>(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Search without regard to letter case (FoldCase); npos when absent.
size_t FindNoCase(const std::string& text, const std::string& key) {
    if (key.size() > text.size()) return std::string::npos;
    for (size_t i = 0; i + key.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < key.size() && FoldCase(text[i + k]) == FoldCase(key[k])) ++k;
        if (k == key.size()) return i;
    }
    return std::string::npos;
}

}  // namespace

// ---- Check bytes and byte packing ----

void IntToBytesBE(uint32_t value, uint8_t* dest, int n) {
    // Most significant byte first. 0x12345678 with n=4 gives 12 34 56 78; with n=6 it gives 00 00
    // 12 34 56 78, because shifts of 32 or more are replaced by 0 rather than performed.
    for (int i = 0; i < n; ++i) {
        const int shift = 8 * (n - 1 - i);
        dest[i] = shift < 32 ? static_cast<uint8_t>(value >> shift) : 0;
    }
}

uint32_t BytesToIntBE(const uint8_t* src, int n) {
    uint32_t v = 0;
    // With n above 4, the earlier bytes are shifted out and only the last four remain.
    for (int i = 0; i < n; ++i) v = (v << 8) | src[i];
    return v;
}

uint8_t XorChecksum(const uint8_t* buffer, int start, int count) {
    uint8_t x = 0;
    for (int i = 0; i < count; ++i) x ^= buffer[start + i];
    return x;
}

uint8_t SumChecksum(const uint8_t* buffer, int count) {
    uint8_t s = 0;
    // Sum modulo 256: bytes 0xFF and 0x02 give 0x01.
    for (int i = 0; i < count; ++i) s = static_cast<uint8_t>(s + buffer[i]);
    return s;
}

void SumChecksum(uint8_t& dest, const uint8_t* buffer, int count) { dest = SumChecksum(buffer, count); }

void StreamSum16(uint8_t* dest2, TMemoryStream& stream, size_t limit) {
    // Rewinds and reads at most limit bytes, leaving the position at the smaller of size and
    // limit.
    stream.SetPosition(0);
    uint16_t sum = 0;
    uint8_t b = 0;
    while (stream.Position() < stream.Size() && stream.Position() < limit && stream.Read(&b, 1) == 1)
        sum = static_cast<uint16_t>(sum + b);
    // Stored big-endian; the 16-bit sum wraps modulo 65536.
    dest2[0] = static_cast<uint8_t>(sum >> 8);
    dest2[1] = static_cast<uint8_t>(sum);
}

void StreamSum32(uint8_t* dest4, TMemoryStream& stream) {
    uint32_t sum = 0;
    // Sums all bytes whatever the current position, then moves the position to the end.
    for (uint8_t b : stream.Bytes()) sum += b;
    stream.SetPosition(stream.Size());
    IntToBytesBE(sum, dest4, 4);
}

// Maps '0'..'9' to 0..9 and 'A'..'Z' to 10..35. Lower-case letters give larger values.
int NibbleValue(char c) { return U(c) > '9' ? U(c) - 0x37 : U(c) - '0'; }

void IntToNibbleText(uint8_t* dest, int n, uint32_t value) {
    for (int i = 0; i < n; ++i) {
        const int shift = 4 * (n - 1 - i);
        const uint32_t digit = shift < 32 ? (value >> shift) & 15u : 0u;
        // Digits above 9 do not become letters: '0' + 10 is ':', so value 0x1A with n=2 gives
        // "1:".
        dest[i] = static_cast<uint8_t>('0' + digit);
    }
}

void BytesToNibbleText(uint8_t* dest, const uint8_t* src, int start, int count) {
    for (int i = 0; i < count; ++i) {
        const uint8_t b = src[start + i];
        // OR with 0x30 equals '0' + nibble here, so 0xAB gives ":;".
        dest[2 * i] = static_cast<uint8_t>((b >> 4) | 0x30);
        dest[2 * i + 1] = static_cast<uint8_t>((b & 15) | 0x30);
    }
}

// ---- Checks and key filters ----

bool IsDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

bool IsSignedNumber(const std::string& text) {
    // The first blank ends the check, so "12 abc" passes. At most one sign is allowed, anywhere,
    // so "1-2" and "+" pass.
    if (text.empty() || text[0] == ' ') return false;
    int signs = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') break;  // never at index 0, checked above
        if (c == '+' || c == '-') {
            if (++signs > 1) return false;
        } else if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

// 8 and 13 are ASCII backspace and carriage return.
bool IsNumericKey(int ch) { return ch == 8 || ch == 13 || ch == '.' || (ch >= '0' && ch <= '9') || (ch >= 37 && ch <= 40); }

// ---- Numbers and digits ----

std::string IntToZeroPadded(long long value, int width) {
    std::string s = std::to_string(value);
    if (width < 0) width = 0;
    const size_t w = static_cast<size_t>(width);
    // A width shorter than the number truncates on the right: 12345 with width 3 gives "123".
    if (s.size() < w) return std::string(w - s.size(), '0') + s;
    return s.substr(0, w);
}

std::string DigitToBase36Text(int value) {
    if (value >= 0 && value <= 9) return std::string(1, static_cast<char>('0' + value));
    // 10 gives 'A' and 35 gives 'Z'.
    return std::string(1, static_cast<char>(value + 0x37));
}

int Base36DigitValue(char c) { return IsDigit(c) ? c - '0' : U(c) - 0x37; }

int32_t DigitsValue(const std::string& text, int32_t fallback, int32_t max) {
    if (!IsDigits(text)) return fallback;
    int64_t v = 0;
    for (char c : text) {
        // Accumulated in 64 bits and checked at each digit, so a long string returns fallback
        // before it can overflow. With max 9999, "99999" gives fallback and "007" gives 7.
        v = v * 10 + (c - '0');
        if (v > max) return fallback;
    }
    return static_cast<int32_t>(v);
}

long long FirstNumberIn(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && !IsDigit(text[i])) ++i;
    long long v = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const int d = text[i] - '0';
        if (v > (LLONG_MAX - d) / 10) return LLONG_MAX;  // saturate instead of overflowing
        v = v * 10 + d;
    }
    return v;
}

double TextToFloat(const std::string& text) {
    std::string number;
    bool started = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!started) {
            if (!IsDigit(c)) continue;
            // A digit starts the number only after a blank (at index 2 or later) or with a 'V' one
            // or two places before. "Version 1.23" gives 1.23, "V1.5" gives 1.5, and "x12" gives
            // -1.
            const bool afterBlank = i >= 2 && text[i - 1] == ' ';
            const bool afterV = (i >= 1 && (text[i - 1] == 'V' || text[i - 1] == 'v')) ||
                                (i >= 2 && (text[i - 2] == 'V' || text[i - 2] == 'v'));
            if (!afterBlank && !afterV) continue;
            started = true;
            number += c;
        } else if (IsDigit(c)) {
            number += c;
        } else if (c == '.' || c == ',') {
            // A comma counts as a decimal point, so "V 2,5" gives 2.5.
            number += '.';
        } else {
            break;
        }
    }
    if (!started) return -1;
    // from_chars ignores the process locale (the UI may set one with a ',' separator).
    // A text such as "1.2.3" converts as far as it is a number.
    double v = -1;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), v);
    if (r.ec != std::errc()) return -1;
    return v;
}

int CompareVersions(double a, double b) {
    // Compares at two decimal places, so 1.234 and 1.23 are equal.
    const double ha = std::round(a * 100), hb = std::round(b * 100);
    return ha < hb ? -1 : ha > hb ? 1 : 0;
}

// ---- Fields and tokens ----

std::string FieldByText(const std::string& text, int n, const std::string& delimiter) {
    if (n < 0) return "";
    // Fields are counted from 0: ("a;b;c", 1, ";") gives "b", and field 3 gives "". An empty
    // delimiter makes the whole text field 0.
    if (delimiter.empty()) return n == 0 ? text : "";
    size_t begin = 0;
    for (int field = 0; field < n; ++field) {
        const size_t p = text.find(delimiter, begin);
        if (p == std::string::npos) return "";
        begin = p + delimiter.size();
    }
    const size_t end = text.find(delimiter, begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string FieldByChar(const std::string& text, int n, char delimiter) {
    return FieldByText(text, n, std::string(1, delimiter));
}

int CountText(const std::string& text, const std::string& s) {
    if (s.empty()) return 0;
    int count = 0;
    // Matches do not overlap: "aaaa" holds "aa" twice.
    for (size_t p = text.find(s); p != std::string::npos; p = text.find(s, p + s.size())) ++count;
    return count;
}

bool SameBytes(const void* a, const void* b, int n) {
    if (n <= 0) return true;
    return std::memcmp(a, b, static_cast<size_t>(n)) == 0;
}

std::string TextAfterKey(const std::string& text, const std::string& key) {
    // Only the first case-insensitive match counts.
    const size_t p = FindNoCase(text, key);
    return p == std::string::npos ? "" : text.substr(p + key.size());
}

std::string TextAfterNthChar(const std::string& text, int n, char c) {
    // n counts from 1: ("a.b.c", 2, '.') gives "c".
    if (n < 1) return "";
    int seen = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == c && ++seen == n) return text.substr(i + 1);
    return "";
}

std::string TextBetween(const std::string& text, const std::string& startToken, const std::string& endToken) {
    if (text.size() < startToken.size() + endToken.size()) return "";
    const size_t p = text.find(startToken);
    if (p == std::string::npos) return "";
    const size_t begin = p + startToken.size();
    // An empty end token takes the rest of the text.
    const size_t end = endToken.empty() ? std::string::npos : text.find(endToken, begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string TextAfter(const std::string& text, const std::string& token) {
    const size_t p = text.find(token);
    return p == std::string::npos ? "" : text.substr(p + token.size());
}

std::string TextAfterToken(const std::string& text, int n, const std::string& token) {
    const size_t p = text.find(token);
    if (p == std::string::npos || n <= 0) return "";
    // Up to n characters after the first occurrence; substr clamps at the end of the text.
    return text.substr(p + token.size(), static_cast<size_t>(n));
}

bool CopyAfterToken(char* dest, const std::string& text, int n, const std::string& token) {
    // True whenever the token occurs, even if nothing is copied. dest receives at most n bytes and
    // no terminator.
    if (text.find(token) == std::string::npos) return false;
    const std::string part = TextAfterToken(text, n, token);
    if (!part.empty()) std::memcpy(dest, part.data(), part.size());
    return true;
}

bool ContainsText(const std::string& s, const std::string& text) {
    // Looks for s inside text; an empty text is false even for an empty s.
    if (text.empty()) return false;
    return text.find(s) != std::string::npos;
}

// Same test as ContainsText with the arguments in the other order.
bool HasText(const std::string& text, const std::string& s) { return ContainsText(s, text); }

void ReplaceChar(std::string& text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
}

// ---- Layout ----

std::string PadText(const std::string& text, int width, int mode) {
    const size_t w = width < 0 ? 0 : static_cast<size_t>(width);
    if (text.size() > w) return text.substr(0, w);
    size_t blanks = w - text.size();
    // Mode 0 aligns left and other modes pad on the left. Modes 1 and 3 put half the blanks in
    // front, and mode 3 adds the rest behind. ("ab", 7, 1) gives "  ab" and ("ab", 7, 3) gives "
    // ab   ".
    if (mode == 1 || mode == 3) blanks /= 2;
    std::string out = (mode == 0) ? text + std::string(blanks, ' ') : std::string(blanks, ' ') + text;
    if (mode == 3 && out.size() < w) out.append(w - out.size(), ' ');
    return out;
}

std::string OverwriteText(const std::string& base, const std::string& s, int position, int n) {
    // No fixed work buffer: any lengths are fine; a negative position writes from 0.
    const size_t pos = position < 0 ? 0 : static_cast<size_t>(position);
    std::string out = base;
    // The text grows with blanks to hold all of s even when n writes fewer: ("abc", "XYZ", 5, 1)
    // gives "abc  X  ".
    if (out.size() < pos + s.size()) out.resize(pos + s.size(), ' ');
    const size_t count = n <= 0 ? 0 : std::min(static_cast<size_t>(n), s.size());
    out.replace(pos, count, s, 0, count);
    return out;
}

std::string NextFreeFileName(const std::string& path, int firstNumber, const std::string& folder) {
    const std::string fileName = ExtractFileName(path);
    const std::string ext = ExtractFileExt(fileName);
    const std::string name = fileName.substr(0, fileName.size() - ext.size());
    // Returns only the new name, e.g. "log_1.txt" for ".../log.txt" with firstNumber 1, or ""
    // after 9999. folder is prepended as given, with no separator added.
    for (int i = firstNumber; i < 10000; ++i) {
        const std::string candidate = name + "_" + std::to_string(i) + ext;
        if (!FileExists(folder + candidate)) return candidate;
    }
    return "";
}

std::string Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && U(text[b]) <= ' ') ++b;
    while (e > b && U(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

std::string TrimRight(const std::string& text) {
    size_t e = text.size();
    while (e > 0 && U(text[e - 1]) <= ' ') --e;
    return text.substr(0, e);
}

std::string UpperCase(const std::string& text) {
    std::string out = text;
    // Only a..z change; 1252 letters are left as they are.
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

char FoldCase(char c) {
    const unsigned char u = U(c);
    // Adds 0x20 to ASCII capitals and to 0xC0..0xDE except 0xD7. Lower-case forms are never
    // changed, so folding twice gives the same result as folding once.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) return static_cast<char>(u + 0x20);
    if (u == 0x8A || u == 0x8C || u == 0x8E) return static_cast<char>(u + 0x10);  // S, OE, Z with their marks
    if (u == 0x9F) return static_cast<char>(0xFF);                                // Y with diaeresis
    return c;
}

std::string FoldCase(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = FoldCase(c);
    return out;
}
