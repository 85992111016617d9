#pragma once
// The panel font "Font\Internaz.tft" and the table that gives every Windows
// ANSI character its code in it: the one source of glyphs for the renderer,
// the LED previews and the device link's character tables.
//
// The file holds 8 bytes a font code, the code's bytes at code x 8; byte r
// (0..6) is dot row r from the top, bit c (0..5) dot column c, bit 0 leftmost.
// Byte 7 and bits 6..7 are not drawn.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace panel_font_detail {
constexpr std::array<int, 256> BuildCharMap() {
    std::array<int, 256> m{};
    for (int i = 0; i < 256; ++i) m[static_cast<size_t>(i)] = i <= 126 ? i : 32;
    constexpr int pairs[][2] = {
        {128, 238}, {162, 155}, {163, 156}, {165, 157}, {166, 124}, {170, 166}, {171, 174}, {172, 170}, {173, 196},
        {176, 248}, {177, 241}, {181, 230}, {183, 249}, {186, 167}, {187, 175}, {188, 172}, {189, 171}, {191, 168},
        {193, 181}, {194, 182}, {196, 142}, {197, 143}, {199, 128}, {201, 144}, {206, 215}, {208, 209}, {209, 165},
        {211, 224}, {212, 226}, {214, 153}, {218, 233}, {220, 154}, {221, 237}, {223, 225}, {224, 133}, {225, 160},
        {226, 131}, {228, 132}, {229, 134}, {230, 145}, {231, 135}, {232, 138}, {233, 130}, {234, 136}, {235, 137},
        {236, 141}, {237, 161}, {238, 140}, {239, 139}, {241, 164}, {242, 149}, {243, 162}, {244, 147}, {246, 148},
        {247, 246}, {249, 151}, {250, 163}, {251, 150}, {252, 129}, {253, 236}, {255, 152},
    };
    for (const auto& p : pairs) m[static_cast<size_t>(p[0])] = p[1];
    return m;
}
}  // namespace panel_font_detail

// ANSI code -> font code: 0..126 themselves, 61 letters and signs above to their
// glyphs, every other code (the section sign among them) to the blank.
inline constexpr std::array<int, 256> CharMap = panel_font_detail::BuildCharMap();

class TPanelFont {
public:
    static constexpr int CodeBytes = 8;
    static constexpr int GlyphColumns = 6;  // also the advance from one character to the next
    static constexpr int GlyphRows = 7;

    // Reads the whole file; false, and the font unchanged, when it cannot be read or is empty.
    bool LoadFromFile(const std::string& path);
    void SetData(std::vector<uint8_t> data) { data_ = std::move(data); }
    void Clear() { data_.clear(); }
    bool Empty() const { return data_.empty(); }
    size_t Size() const { return data_.size(); }

    // Whether the data holds all 8 bytes of the code.
    bool HasCode(int code) const {
        return code >= 0 && (static_cast<size_t>(code) + 1) * CodeBytes <= data_.size();
    }
    // Dot row (0..6) of a font code; 0 (all dots off) for a code the data does not hold.
    uint8_t CodeRow(int code, int row) const {
        if (row < 0 || row >= GlyphRows || !HasCode(code)) return 0;
        return data_[static_cast<size_t>(code) * CodeBytes + static_cast<size_t>(row)];
    }
    // Dot row of an ANSI character, through CharMap.
    uint8_t CharRow(uint8_t ansi, int row) const { return CodeRow(CharMap[ansi], row); }

private:
    std::vector<uint8_t> data_;
};

// "Font\Internaz.tft" in the program folder.
std::string PanelFontFile();
// Loads the font the program runs with: the file named by PW_FONT_FILE when that
// is set and loads (test builds), else PanelFontFile(). False when neither loads.
bool LoadInstalledPanelFont(TPanelFont& font);
