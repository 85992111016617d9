// The panel font file as the build writes it from resources/font/glyphs.txt.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
