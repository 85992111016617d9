// Turns the drawn panel font (glyphs.txt) into the binary font file the
// program loads: 256 codes x 8 bytes, byte r = dot row r, bit c = dot column c
// (bit 0 leftmost). Any fault in the source fails the build rather than
// shipping a font with a shifted or missing glyph.
//
//   make_font <glyphs.txt> <Internaz.tft>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kCodes = 256;
constexpr int kRows = 7;
constexpr int kColumns = 6;
constexpr int kBytesPerCode = 8;

struct Parser {
    std::string source;
    std::array<uint8_t, kCodes * kBytesPerCode> font{};
    std::array<bool, kCodes> defined{};
    std::vector<std::string> errors;

    bool inBlock = false;
    int code = -1;      // code of the open block; -1 when its header was bad
    int codeLine = 0;   // line of its header
    int rows = 0;       // rows read so far

    void Error(int line, const std::string &what) {
        errors.push_back(source + ":" + std::to_string(line) + ": " + what);
    }

    std::string Name() const { return code >= 0 ? "code " + std::to_string(code) : "block"; }

    void CloseBlock() {
        if (inBlock && rows < kRows)
            Error(codeLine, Name() + " has " + std::to_string(rows) + " rows, expected " +
                                std::to_string(kRows));
        inBlock = false;
        rows = 0;
    }

    // "code N", then the end of the line or a blank and a free note.
    bool IsHeader(const std::string &text) const {
        return text.compare(0, 4, "code") == 0 && (text.size() == 4 || text[4] == ' ' || text[4] == '\t');
    }

    void Header(const std::string &text, int line) {
        CloseBlock();
        inBlock = true;
        codeLine = line;
        code = -1;
        size_t i = 4;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const size_t start = i;
        long value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 4)
            value = value * 10 + (text[i++] - '0');
        if (i == start || (i < text.size() && text[i] != ' ' && text[i] != '\t')) {
            Error(line, "bad code number in \"" + text + "\"");
        } else if (value >= kCodes) {
            Error(line, "code " + std::to_string(value) + " is out of range 0.." + std::to_string(kCodes - 1));
        } else if (defined[value]) {
            Error(line, "duplicate code " + std::to_string(value));
        } else {
            defined[value] = true;
            code = static_cast<int>(value);
        }
    }

    void Row(const std::string &text, int line) {
        if (!inBlock) {
            Error(line, "row outside a block (no \"code N\" header above it)");
            return;
        }
        if (rows == kRows) {
            Error(line, Name() + " has more than " + std::to_string(kRows) + " rows");
            return;
        }
        const int r = rows++;
        if (text.size() != kColumns) {
            Error(line, "row is " + std::to_string(text.size()) + " dots wide, expected " + std::to_string(kColumns));
            return;
        }
        uint8_t bits = 0;
        for (int c = 0; c < kColumns; ++c) {
            if (text[c] == '#') {
                bits |= static_cast<uint8_t>(1u << c);
            } else if (text[c] != '.') {
                Error(line, std::string("bad dot '") + text[c] + "', expected '#' or '.'");
                return;
            }
        }
        if (code >= 0) font[code * kBytesPerCode + r] = bits;
    }

    void Line(std::string text, int line) {
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        if (text.empty() || text[0] == ';')
            CloseBlock();  // a block ends at the first gap
        else if (IsHeader(text))
            Header(text, line);
        else
            Row(text, line);
    }
};

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: make_font <glyphs.txt> <font file>\n";
        return 2;
    }
    Parser p;
    p.source = argv[1];
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot open\n";
        return 1;
    }
    std::string text;
    int line = 0;
    while (std::getline(in, text)) p.Line(text, ++line);
    if (in.bad()) {
        std::cerr << argv[1] << ": read error\n";
        return 1;
    }
    p.CloseBlock();
    if (!p.errors.empty()) {
        for (const auto &e : p.errors) std::cerr << e << "\n";
        std::cerr << "make_font: " << p.errors.size() << " error(s), no font written\n";
        return 1;
    }

    // Write beside the target and rename, so a failed run never leaves a
    // half-written font that looks up to date.
    const std::filesystem::path out(argv[2]);
    std::error_code ec;
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
    const std::filesystem::path tmp = out.string() + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char *>(p.font.data()), static_cast<std::streamsize>(p.font.size()));
        f.close();
        if (!f) {
            std::cerr << tmp.string() << ": cannot write\n";
            std::filesystem::remove(tmp, ec);
            return 1;
        }
    }
    std::filesystem::rename(tmp, out, ec);
    if (ec) {
        std::cerr << out.string() << ": cannot write: " << ec.message() << "\n";
        std::filesystem::remove(tmp, ec);
        return 1;
    }
    return 0;
}
