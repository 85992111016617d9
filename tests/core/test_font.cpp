// The panel font module, and the font file as the build writes it from
// resources/font/glyphs.txt.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "PanelFont.h"
#include "TempDir.h"
#include "Unitsrv.h"

namespace {

// ctest passes the path; a direct run of core_tests finds it in the build tree.
std::string FontPath() {
    if (const char *env = std::getenv("PW_FONT_FILE"); env && *env) return env;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path() / ".." / ".." / "Font" / "Internaz.tft").string();
}

std::vector<uint8_t> LoadFont() {
    std::ifstream in(FontPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Blank(const std::vector<uint8_t> &f, int code) {
    for (int r = 0; r < 8; ++r)
        if (f[code * 8 + r]) return false;
    return true;
}

// Font codes the character table sends Windows characters 128..255 to.
constexpr int MapTargets[] = {238, 155, 156, 157, 124, 166, 174, 170, 196, 248, 241, 230, 249, 167, 175, 172,
                               171, 168, 181, 182, 142, 143, 128, 144, 215, 209, 165, 224, 226, 153, 233, 154,
                               237, 225, 133, 160, 131, 132, 134, 145, 135, 138, 130, 136, 137, 141, 161, 140,
                               139, 164, 149, 162, 147, 148, 246, 151, 163, 150, 129, 236, 152};

}  // namespace

TEST(Font, BuiltFileFitsTheCellAndDrawsEveryMappedCharacter) {
    const std::vector<uint8_t> f = LoadFont();
    ASSERT_EQ(f.size(), 2048u) << FontPath();

    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(f[code * 8 + 7], 0) << "byte 7 of code " << code;
        for (int r = 0; r < 7; ++r) EXPECT_EQ(f[code * 8 + r] & 0xC0, 0) << "code " << code << " row " << r;
    }

    EXPECT_TRUE(Blank(f, 32));
    for (int code = 33; code <= 126; ++code) EXPECT_FALSE(Blank(f, code)) << "ASCII " << code;
    for (int code : MapTargets) EXPECT_FALSE(Blank(f, code)) << "font code " << code;
    EXPECT_EQ(std::size(MapTargets), 61u);

    // Characters keep the sixth column free so neighbours never touch; only
    // the box line that stands for the soft hyphen runs the full width.
    std::vector<int> spaced;
    for (int code = 33; code <= 126; ++code) spaced.push_back(code);
    for (int code : MapTargets)
        if (code != 196) spaced.push_back(code);
    for (int code : spaced)
        for (int r = 0; r < 7; ++r) EXPECT_EQ(f[code * 8 + r] & 0x20, 0) << "code " << code << " row " << r;
    EXPECT_EQ(f[196 * 8 + 3], 0x3F);

    // Orientation: bit 0 is the leftmost dot, byte 0 the top row.
    const uint8_t *L = &f['L' * 8];
    for (int r = 0; r < 7; ++r) EXPECT_EQ(L[r] & 0x01, 1) << "'L' stem, row " << r;
    EXPECT_EQ(L[0], 0x01);
    EXPECT_EQ(L[6], 0x1F);
    const uint8_t *underscore = &f['_' * 8];
    for (int r = 0; r < 6; ++r) EXPECT_EQ(underscore[r], 0) << "'_' row " << r;
    EXPECT_NE(underscore[6], 0);
}

TEST(Font, CharMapCases) {
    const std::array<int, 256>& m = CharMap;
    const std::vector<std::pair<int, int>> cases = {
        {65, 65}, {0, 0}, {126, 126}, {127, 32}, {128, 238}, {164, 32}, {167, 32}, {176, 248},
        {199, 128}, {233, 130}, {252, 129}, {255, 152}, {254, 32},
    };
    for (const auto& c : cases) EXPECT_EQ(m[c.first], c.second) << c.first;
    int mapped = 0;
    for (int i = 127; i < 256; ++i) mapped += m[i] != 32;
    EXPECT_EQ(mapped, 61);
    // Every mapped ANSI code above 126 and its font code.
    const std::vector<std::pair<int, int>> table = {
        {128, 238}, {162, 155}, {163, 156}, {165, 157}, {166, 124}, {170, 166}, {171, 174}, {172, 170},
        {173, 196}, {176, 248}, {177, 241}, {181, 230}, {183, 249}, {186, 167}, {187, 175}, {188, 172},
        {189, 171}, {191, 168}, {193, 181}, {194, 182}, {196, 142}, {197, 143}, {199, 128}, {201, 144},
        {206, 215}, {208, 209}, {209, 165}, {211, 224}, {212, 226}, {214, 153}, {218, 233}, {220, 154},
        {221, 237}, {223, 225}, {224, 133}, {225, 160}, {226, 131}, {228, 132}, {229, 134}, {230, 145},
        {231, 135}, {232, 138}, {233, 130}, {234, 136}, {235, 137}, {236, 141}, {237, 161}, {238, 140},
        {239, 139}, {241, 164}, {242, 149}, {243, 162}, {244, 147}, {246, 148}, {247, 246}, {249, 151},
        {250, 163}, {251, 150}, {252, 129}, {253, 236}, {255, 152},
    };
    ASSERT_EQ(table.size(), 61u);
    for (const auto& c : table) EXPECT_EQ(m[c.first], c.second) << c.first;
    for (int i = 0; i <= 126; ++i) EXPECT_EQ(m[i], i) << i;
}

// A font whose code c has the byte c + r in row r, so every row read back names its code.
std::vector<uint8_t> CountingFont(size_t bytes) {
    std::vector<uint8_t> f(bytes);
    for (size_t i = 0; i < bytes; ++i) f[i] = static_cast<uint8_t>(i / 8 + i % 8);
    return f;
}

std::string AsText(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST(Font, RowsOfCodesAndCharacters) {
    TPanelFont f;
    EXPECT_TRUE(f.Empty());
    EXPECT_EQ(f.CodeRow('A', 0), 0);  // no data: every dot off
    // 66 whole codes and 3 bytes of the 67th.
    f.SetData(CountingFont(66 * 8 + 3));
    EXPECT_TRUE(f.HasCode(65));
    EXPECT_FALSE(f.HasCode(66));
    EXPECT_FALSE(f.HasCode(-1));
    EXPECT_EQ(f.CodeRow(65, 0), 65);
    EXPECT_EQ(f.CodeRow(65, 6), 71);
    EXPECT_EQ(f.CodeRow(65, 7), 0);  // byte 7 is not a dot row
    EXPECT_EQ(f.CodeRow(66, 0), 0);  // cut short: blank, not the bytes that are there
    // Characters go through the character map: e acute is code 130, the section sign blank.
    f.SetData(CountingFont(256 * 8));
    EXPECT_EQ(f.CharRow(0xE9, 1), 131);
    EXPECT_EQ(f.CharRow(0xA7, 0), 32);
    EXPECT_EQ(f.CharRow('Z', 2), 'Z' + 2);
}

TEST(Font, LoadingKeepsTheFontWhenTheFileIsMissingOrEmpty) {
    TTempDir dir("pw-font");
    TPanelFont f;
    f.SetData(CountingFont(16));
    EXPECT_FALSE(f.LoadFromFile(dir / "none.tft"));
    EXPECT_FALSE(f.LoadFromFile(dir.Write("empty.tft", "")));
    EXPECT_FALSE(f.LoadFromFile(dir.path()));  // a folder
    EXPECT_EQ(f.Size(), 16u);
    ASSERT_TRUE(f.LoadFromFile(dir.Write("f.tft", AsText(CountingFont(256 * 8)))));
    EXPECT_EQ(f.Size(), 2048u);
    EXPECT_EQ(f.CodeRow(200, 3), 203);
}

TEST(Font, InstalledFontIsTheTestFileElseTheProgramFolders) {
    TTempHome home("pw-font");
    TTempDir other("pw-font");
    const std::string own = other.Write("test.tft", AsText(CountingFont(8 * 8)));
    home.Write("Font/Internaz.tft", AsText(CountingFont(256 * 8)));
    EXPECT_EQ(PanelFontFile(), home / "Font/Internaz.tft");
    struct Case {
        const char* name;
        const char* env;  // nullptr: not set
        size_t size;      // 0: nothing loads
    };
    const std::string missing = other / "missing.tft";
    const std::vector<Case> cases = {
        {"named file", own.c_str(), 64},
        {"named file missing", missing.c_str(), 2048},
        {"empty name", "", 2048},
        {"not set", nullptr, 2048},
    };
    for (const Case& c : cases) {
        TScopedEnv env("PW_FONT_FILE", c.env);
        TPanelFont f;
        EXPECT_TRUE(LoadInstalledPanelFont(f)) << c.name;
        EXPECT_EQ(f.Size(), c.size) << c.name;
    }
    std::filesystem::remove(home / "Font/Internaz.tft");
    TScopedEnv env("PW_FONT_FILE", missing);
    TPanelFont f;
    EXPECT_FALSE(LoadInstalledPanelFont(f));
    EXPECT_TRUE(f.Empty());
}

TEST(Font, DeviceLinkCharacterTablesFollowTheCharMap) {
    TSA sa;
    for (int i = 0; i < 256; ++i) {
        if (i != 0xA7) {
            EXPECT_EQ(sa.CharTable[i], CharMap[i] & 0xFF) << i;
        }
    }
    EXPECT_EQ(sa.CharTable[0xA7], 0xA7);  // the field-code introducer stays itself
    EXPECT_EQ(sa.CharTableInverse[130], 0xE9);
    EXPECT_EQ(sa.CharTableInverse['A'], 'A');
}
