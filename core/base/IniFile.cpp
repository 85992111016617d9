/*
 * Keeps an INI file as its list of text lines and answers every read or write by parsing those
 * lines again, so lines nobody touches survive byte for byte. The constructor loads the bytes
 * once, decoding UTF-16 when a byte-order mark is present. FindSection, SectionEnd and FindKey
 * locate a header, the end of its section and a key line; the Write, Erase, Clear and Delete
 * methods edit Lines and set Dirty. UpdateFile joins the lines, re-encodes UTF-16 in the original
 * byte order and writes atomically, and the destructor calls it while changes are pending.
 */
#include "IniFile.h"

#include <cstdint>

#include "Codec1252.h"
#include "Files.h"
#include "Utils.h"

namespace {

const size_t npos = std::string::npos;

// Equal length and each byte pair equal after FoldCase; nothing is trimmed here.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs count as blanks, so CR and other whitespace are kept; an all-blank string
// gives an empty one.
std::string TrimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// A line break inside a name or value would split the line and forge other keys.
std::string OneLine(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

// Bare: a line in a section with no '=' (a key without a value).
enum class Kind { Other, Header, Key, Bare };

struct Parsed {
    Kind kind = Kind::Other;
    std::string name;   // section or key, trimmed
    std::string value;  // trimmed
};

// Leading blanks are skipped; an empty line, an all-blank line or one starting with ';' is Other.
// A '[' line is a header even without ']', its name then running to the line's end. A line "=5"
// has an empty name and stays Other, never matching a key. The value is everything after the first
// '=', so "a=b=c" gives key a with value "b=c".
Parsed Parse(const std::string& line) {
    Parsed p;
    size_t b = 0;
    while (b < line.size() && IsBlank(line[b])) ++b;
    if (b == line.size() || line[b] == ';') return p;
    if (line[b] == '[') {
        const size_t close = line.find(']', b + 1);
        p.kind = Kind::Header;
        p.name = TrimBlanks(line.substr(b + 1, close == npos ? npos : close - b - 1));
        return p;
    }
    const size_t eq = line.find('=', b);
    if (eq == npos) {
        p.kind = Kind::Bare;
        p.name = TrimBlanks(line.substr(b));
        return p;
    }
    p.name = TrimBlanks(line.substr(b, eq - b));
    if (p.name.empty()) return p;
    p.kind = Kind::Key;
    p.value = TrimBlanks(line.substr(eq + 1));
    return p;
}

// As the Windows profile reader: one pair of matching outer quotes (" or ') is dropped.
std::string Unquoted(const std::string& value) {
    // A single quote character alone is kept; "x" loses its quotes, a value opening with " and
    // closing with ' is kept, and only the outer pair goes.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

enum class Utf16 { None, LittleEndian, BigEndian };

Utf16 Utf16Form(const std::string& bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return Utf16::LittleEndian;
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return Utf16::BigEndian;
    return Utf16::None;
}

// The text of a UTF-16 file (after its byte-order mark) in Windows-1252; false when
// the bytes are no whole UTF-16 text or hold a character 1252 has not.
bool DecodeUtf16(const std::string& bytes, Utf16 form, std::string& text) {
    // An odd byte count cannot hold whole 16-bit units. Decoding starts at byte 2 to skip the
    // mark; little-endian FF FE 41 00 gives unit 0x0041.
    if (bytes.size() % 2 != 0) return false;
    std::u16string units;
    units.reserve(bytes.size() / 2 - 1);
    for (size_t i = 2; i < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(form == Utf16::LittleEndian ? a | (b << 8) : (a << 8) | b);
    }
    bool exact = false;
    text = Utf16ToCp1252(units, &exact);
    return exact;
}

// The mark comes first, then each unit as two bytes in the file's own order, so a UTF-16 file goes
// back in the form it was read.
std::string EncodeUtf16(const std::string& text, Utf16 form) {
    std::string bytes = form == Utf16::LittleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : Cp1252ToUtf16(text)) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        bytes += form == Utf16::LittleEndian ? std::string{lo, hi} : std::string{hi, lo};
    }
    return bytes;
}

// Adds the name unless the list already holds it in some letter case.
void AddOnce(std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (SameName(n, name)) return;
    names.push_back(name);
}

// Blanks around the number, one sign, then decimal digits or hex after "0x", "0X" or "$". A sign
// or prefix with no digits, any other character, or more than 32 bits gives false. Decimal keeps
// the int32 range: "-2147483648" passes, "2147483648" fails. Hex wraps, so "0xFFFFFFFF" and "-0x1"
// both give -1.
bool ParseInt(const std::string& text, int& out) {
    const std::string s = TrimBlanks(text);
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    bool hex = false;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    } else if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    }
    if (i == s.size()) return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        // Hex covers the full 32 bits: 0xFFFFFFFF is -1.
        const uint32_t u = static_cast<uint32_t>(v);
        out = static_cast<int32_t>(neg ? 0u - u : u);
        return true;
    }
    // The negative limit is one above the positive one; subtracting from 0u yields the
    // two's-complement pattern, so 2147483648 negated becomes INT_MIN.
    if (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull) return false;
    out = static_cast<int32_t>(neg ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v));
    return true;
}

}  // namespace

// A UTF-16 mark is checked first because such files hold NUL bytes.
bool IsIniText(const std::string& bytes) {
    return Utf16Form(bytes) != Utf16::None || bytes.find('\0') == std::string::npos;
}

TIniFile::TIniFile(const std::string& path) : Path(path) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) {
        // A missing file is an empty INI that a later write may create; only a file that exists
        // but cannot be read is barred from being overwritten.
        Unreadable = FileExists(path);
        return;
    }
    const Utf16 form = Utf16Form(bytes);
    if (form == Utf16::None) {
        Lines = SplitLines(bytes);
        return;
    }
    std::string text;
    if (DecodeUtf16(bytes, form, text)) {
        Lines = SplitLines(text);
        Wide = true;
        BigEndian = form == Utf16::BigEndian;
    } else {
        Unreadable = true;  // what we cannot read we must not write over
    }
}

TIniFile::~TIniFile() {
    // A failed write here goes unreported; callers needing the result call UpdateFile first.
    if (Dirty) UpdateFile();
}

size_t TIniFile::FindSection(const std::string& section, size_t from) const {
    for (size_t i = from; i < Lines.size(); ++i) {
        const Parsed p = Parse(Lines[i]);
        if (p.kind == Kind::Header && SameName(p.name, section)) return i;
    }
    return npos;
}

// One past the section's last line: the next header's index, or Lines.size() for the last section.
// Comments and blank lines before the next header belong to the section.
size_t TIniFile::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < Lines.size() && Parse(Lines[i]).kind != Kind::Header) ++i;
    return i;
}

// Only the given section is searched. Without bare, a line lacking '=' is not found, which is why
// reading such a key gives the default.
size_t TIniFile::FindKey(size_t header, const std::string& key, bool bare) const {
    const size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        const Parsed p = Parse(Lines[i]);
        if ((p.kind == Kind::Key || (bare && p.kind == Kind::Bare)) && SameName(p.name, key)) return i;
    }
    return npos;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    const size_t h = FindSection(section);
    if (h == npos) return def;
    const size_t k = FindKey(h, key);
    return k == npos ? def : Unquoted(Parse(Lines[k]).value);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    int v;
    // A missing key yields "" and fails ParseInt, so the default comes back, as it does for text
    // such as "abc".
    return ParseInt(ReadString(section, key, ""), v) ? v : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // def turns into 1 or 0 and takes the same path, so "yes" gives def and "2" gives true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    const std::string v = OneLine(value);
    size_t h = FindSection(section);
    if (h == npos) {
        // A blank separator line is added unless the file is empty or already ends blank.
        if (!Lines.empty() && !TrimBlanks(Lines.back()).empty()) Lines.emplace_back();
        Lines.push_back("[" + OneLine(section) + "]");
        Lines.push_back(OneLine(key) + "=" + v);
        Dirty = true;
        return;
    }
    // bare lets a line naming the key without '=' be rewritten in place instead of a second line
    // being added.
    const size_t k = FindKey(h, key, true);
    if (k != npos) {
        // Keep the key as the file spells it.
        const std::string line = Parse(Lines[k]).name + "=" + v;
        // Dirty is set only when the text changes; a line with blanks around '=' is rewritten
        // without them.
        if (line != Lines[k]) {
            Lines[k] = line;
            Dirty = true;
        }
        return;
    }
    // A new key goes after the section's last non-blank line, before the blank separator.
    size_t at = SectionEnd(h);
    while (at > h + 1 && TrimBlanks(Lines[at - 1]).empty()) --at;
    // Example: "[A]","x=1","","[B]" with key y: SectionEnd is 3, the blank at index 2 moves the
    // spot back to 2, and y lands between x=1 and the blank.
    Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(at), OneLine(key) + "=" + v);
    Dirty = true;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(const std::string& section) {
    // Every section of that name goes, so a later write cannot land in a leftover copy.
    for (size_t h = FindSection(section); h != npos; h = FindSection(section)) {
        // The search restarts from 0 because each erase shifts every later index.
        Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(h),
                    Lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(h)));
        Dirty = true;
    }
}

void TIniFile::ClearSection(const std::string& section) {
    const size_t h = FindSection(section);
    if (h == npos) return;
    // Later copies are erased first; h lies before them, so it stays valid.
    for (size_t later = FindSection(section, h + 1); later != npos; later = FindSection(section, h + 1)) {
        Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(later),
                    Lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(later)));
        Dirty = true;
    }
    // Trailing blanks are stepped over and kept: "[A]","x=1",";c","","[B]" becomes "[A]","","[B]".
    size_t end = SectionEnd(h);
    while (end > h + 1 && TrimBlanks(Lines[end - 1]).empty()) --end;
    if (end == h + 1) return;
    Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(h + 1), Lines.begin() + static_cast<std::ptrdiff_t>(end));
    Dirty = true;
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    const size_t h = FindSection(section);
    if (h == npos) return;
    // Every matching line of the first section goes, with or without '='; same-named sections
    // further down stay.
    for (size_t k = FindKey(h, key, true); k != npos; k = FindKey(h, key, true)) {
        Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(k));
        Dirty = true;
    }
}

bool TIniFile::SectionExists(const std::string& section) const { return FindSection(section) != npos; }

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    const size_t h = FindSection(section);
    return h != npos && FindKey(h, key) != npos;
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const std::string& line : Lines) {
        const Parsed p = Parse(line);
        if (p.kind == Kind::Header) AddOnce(names, p.name);
    }
    return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    const size_t h = FindSection(section);
    if (h == npos) return keys;
    const size_t end = SectionEnd(h);
    for (size_t i = h + 1; i < end; ++i) {
        const Parsed p = Parse(Lines[i]);
        if (p.kind == Kind::Key) AddOnce(keys, p.name);
    }
    return keys;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const {
    std::vector<std::string> out;
    // Values come back through ReadString, so quotes are stripped and a duplicated key shows its
    // first value.
    for (const std::string& key : ReadSection(section)) out.push_back(key + "=" + ReadString(section, key, ""));
    return out;
}

bool TIniFile::UpdateFile() {
    // Writing what little we hold over a file we could not read would lose it.
    if (Unreadable) return false;
    std::string text;
    // Every line, the last included, ends with CR LF.
    for (const std::string& line : Lines) {
        text += line;
        text += "\r\n";
    }
    // Dirty stays set on failure, so the destructor tries again.
    if (!WriteFileAtomic(Path, Wide ? EncodeUtf16(text, BigEndian ? Utf16::BigEndian : Utf16::LittleEndian) : text))
        return false;
    Dirty = false;
    return true;
}
