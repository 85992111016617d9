#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Deadline.h"
#include "Files.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// A hand-made bitmap file: header, colour table and raw rows as given.
std::vector<uint8_t> MakeBmp(int w, int h, int bits, const std::vector<uint32_t>& palette,
                             const std::vector<uint8_t>& rows, int compression = 0) {
    std::vector<uint8_t> v = {'B', 'M'};
    const uint32_t off = 14 + 40 + 4 * static_cast<uint32_t>(palette.size());
    Put32(v, off + static_cast<uint32_t>(rows.size()));
    Put32(v, 0);
    Put32(v, off);
    Put32(v, 40);
    Put32(v, static_cast<uint32_t>(w));
    Put32(v, static_cast<uint32_t>(h));
    Put16(v, 1);
    Put16(v, static_cast<uint32_t>(bits));
    Put32(v, static_cast<uint32_t>(compression));
    Put32(v, static_cast<uint32_t>(rows.size()));
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, static_cast<uint32_t>(palette.size()));
    Put32(v, 0);
    for (uint32_t c : palette) Put32(v, c);  // stored B, G, R, 0: 0x00RRGGBB little-endian
    v.insert(v.end(), rows.begin(), rows.end());
    return v;
}

// Bit fields: the three masks after a 40-byte header, as Windows writes them.
std::vector<uint8_t> MakeBitFieldBmp(int w, int h, int bits, const std::vector<uint32_t>& masks,
                                     const std::vector<uint8_t>& rows) {
    std::vector<uint8_t> v = MakeBmp(w, h, bits, masks, rows, 3);
    std::fill(v.begin() + 46, v.begin() + 50, 0);  // no colour table
    return v;
}

// The 12-byte core header (as OS/2 writes it) with a 3-byte-an-entry table.
std::vector<uint8_t> MakeCoreBmp(int w, int h, const std::vector<uint32_t>& palette, const std::vector<uint8_t>& rows) {
    std::vector<uint8_t> v = {'B', 'M'};
    const uint32_t off = 14 + 12 + 3 * static_cast<uint32_t>(palette.size());
    Put32(v, off + static_cast<uint32_t>(rows.size()));
    Put32(v, 0);
    Put32(v, off);
    Put32(v, 12);
    Put16(v, static_cast<uint32_t>(w));
    Put16(v, static_cast<uint32_t>(h));
    Put16(v, 1);
    Put16(v, 1);
    for (uint32_t c : palette) {
        v.push_back(c & 0xFF);
        v.push_back((c >> 8) & 0xFF);
        v.push_back((c >> 16) & 0xFF);
    }
    v.insert(v.end(), rows.begin(), rows.end());
    return v;
}

// What a 62-byte monochrome file of w x h dots begins with: bottom-up, black at index 0.
std::vector<uint8_t> MonoHeader(uint32_t w, uint32_t h) {
    const uint32_t image = (w + 31) / 32 * 4 * h;
    std::vector<uint8_t> v = {'B', 'M'};
    for (uint32_t x : {62 + image, 0u, 62u, 40u, w, h}) Put32(v, x);
    Put16(v, 1);
    Put16(v, 1);
    for (uint32_t x : {0u, image, 0u, 0u, 2u, 0u, 0x000000u, 0xFFFFFFu}) Put32(v, x);
    return v;
}

// Dots as text, top row first: '#' black, '.' white.
std::vector<std::string> Dots(const TBitmap& b) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
        std::string row;
        for (int x = 0; x < b.Width(); ++x) row += b.Pixel(x, y) == clBlack ? '#' : b.Pixel(x, y) == clWhite ? '.' : '?';
        rows.push_back(row);
    }
    return rows;
}

bool Load(TBitmap& b, const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
    return b.LoadFromBytes(bytes.data(), bytes.size(), error);
}

// The real ImageMagick, not a wrapper in front of it.
std::string ImageMagick(const std::string& tool) {
    const std::string real = "/usr/bin/" + tool;
    if (fs::exists(real)) return real;
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0 ? tool : "";
}

std::string RunOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

}  // namespace

TEST(Bitmap, ColoursAreWindowsValues) {
    EXPECT_EQ(ColorToRgb(0x0000FF).r, 255);
    EXPECT_EQ(ColorToRgb(0x0000FF).b, 0);
    EXPECT_EQ(ColorToRgb(0xFF0000).b, 255);
    EXPECT_EQ(RgbToColor(0x12, 0x34, 0x56), 0x563412u);
    // What a colour becomes in a 1-bit bitmap.
    EXPECT_EQ(NearestMonochrome(0x0000FF), clBlack);  // red
    EXPECT_EQ(NearestMonochrome(0xFF0000), clBlack);  // blue (the blink colour)
    EXPECT_EQ(NearestMonochrome(0x303030), clBlack);
    EXPECT_EQ(NearestMonochrome(0xC0C0C0), clWhite);
    EXPECT_TRUE(IsLitColour(clBlack));
    EXPECT_FALSE(IsLitColour(0x010000));
    EXPECT_FALSE(IsLitColour(0x0000FF));
}

TEST(Bitmap, PixelAccessFillAndClipping) {
    TBitmap b(10, 4, TPixelFormat::pf24bit, 0x303030);
    EXPECT_EQ(b.Pixel(9, 3), 0x303030u);
    b.SetPixel(-1, 0, clBlack);  // outside: ignored
    b.SetPixel(10, 0, clBlack);
    b.FillRect(8, 2, 20, 10, 0x0000FF);
    EXPECT_EQ(b.Pixel(8, 2), 0x0000FFu);
    EXPECT_EQ(b.Pixel(9, 3), 0x0000FFu);
    EXPECT_EQ(b.Pixel(7, 3), 0x303030u);
    EXPECT_EQ(b.Pixel(50, 50), clWhite);
    b.SetPixelFormat(TPixelFormat::pf1bit);
    EXPECT_EQ(b.Pixel(8, 2), clBlack);
    b.SetPixel(0, 0, 0xF0F0F0);
    EXPECT_EQ(b.Pixel(0, 0), clWhite);
    b.SetSize(12, 2);  // keeps what fits, new dots white
    EXPECT_EQ(b.Pixel(0, 0), clWhite);
    EXPECT_EQ(b.Pixel(8, 1), clBlack);
    EXPECT_EQ(b.Pixel(11, 1), clWhite);
    // A bitmap with rows but no columns (a wall with no module across) takes fills harmlessly.
    TBitmap thin(0, 3);
    thin.FillRect(0, 0, 6, 3, clBlack);
    thin.Fill(clBlack);
    EXPECT_EQ(thin.Pixel(0, 0), clWhite);
    EXPECT_EQ(thin.SaveToBytes().size(), 54u);
}

TEST(Bitmap, PatternsDrawBlockByBlockClippedAtEveryEdge) {
    // Two rows of three columns, bit 0 leftmost: "#.#" over ".##".
    const uint8_t pattern[2] = {0x05, 0x06};
    TBitmap b(7, 5, TPixelFormat::pf1bit, clWhite);
    b.DrawPattern(-1, -1, pattern, 2, 3, 1, 1, clBlack, clWhite);  // its first row and column fall outside
    b.DrawPattern(3, 2, pattern, 2, 3, 2, 2, clBlack, 0xF0F0F0);   // 2 x 2 blocks, cut at the right and bottom
    const std::vector<std::string> want = {
        "##.....",
        ".......",
        "...##..",
        "...##..",
        ".....##",
    };
    EXPECT_EQ(Dots(b), want);
    // No dots for empty blocks; a 24-bit bitmap keeps the colours.
    b.DrawPattern(0, 0, pattern, 2, 3, 0, 1, clWhite, clWhite);
    EXPECT_EQ(Dots(b), want);
    TBitmap c(3, 1, TPixelFormat::pf24bit, clWhite);
    c.DrawPattern(0, 0, pattern, 1, 3, 1, 1, 0x0000FF, 0x303030);
    EXPECT_EQ(c.Pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(c.Pixel(1, 0), 0x303030u);
}

TEST(Bitmap, ResetGivesEveryDotTheFill) {
    TBitmap b(4, 2, TPixelFormat::pf24bit, 0x303030);
    b.Reset(3, 3, TPixelFormat::pf1bit, 0xF0F0F0);  // the nearest of black and white
    EXPECT_EQ(b, TBitmap(3, 3, TPixelFormat::pf1bit, clWhite));
    b.Reset(2, 1, TPixelFormat::pf24bit, 0x10FF0000);
    EXPECT_EQ(b, TBitmap(2, 1, TPixelFormat::pf24bit, 0xFF0000));
}

TEST(Bitmap, BlackAndWhiteFilesBecomePageFilesDirectly) {
    const uint32_t K = 0x000000, W = 0xFFFFFF;
    // 10 x 3, the file's rows bottom-up: bottom, middle, top.
    const std::vector<uint8_t> rows10 = {0xC0, 0x40, 0, 0, 0x81, 0xFF, 0, 0, 0x2A, 0x80, 0, 0};
    const std::vector<uint8_t> rows33 = {0xFF, 0x00, 0xAA, 0x55, 0x80, 0, 0, 0, 0x01, 0x02, 0x04, 0x08, 0xFF, 0, 0, 0};
    std::vector<uint8_t> uncounted = MakeBmp(10, 3, 1, {K, W}, rows10);
    uncounted[46] = 0;  // no colour count: two colours
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint32_t w, h;
        std::vector<uint8_t> rows;  // the page file's rows: the picture's top row first, a lit dot a 1 bit
    };
    const std::vector<Case> cases = {
        {"black first, bottom-up", MakeBmp(10, 3, 1, {K, W}, rows10), 10, 3,
         {0xD5, 0x40, 0, 0, 0x7E, 0x00, 0, 0, 0x3F, 0x80, 0, 0}},
        {"white first, bottom-up", MakeBmp(10, 3, 1, {W, K}, rows10), 10, 3,
         {0x2A, 0x80, 0, 0, 0x81, 0xC0, 0, 0, 0xC0, 0x40, 0, 0}},
        {"black first, top-down", MakeBmp(10, -3, 1, {K, W}, rows10), 10, 3,
         {0x3F, 0x80, 0, 0, 0x7E, 0x00, 0, 0, 0xD5, 0x40, 0, 0}},
        {"both colours black", MakeBmp(10, 3, 1, {K, K}, rows10), 10, 3,
         {0xFF, 0xC0, 0, 0, 0xFF, 0xC0, 0, 0, 0xFF, 0xC0, 0, 0}},
        {"both colours white", MakeBmp(10, 3, 1, {W, W}, rows10), 10, 3, std::vector<uint8_t>(12, 0)},
        {"no colour count", uncounted, 10, 3, {0xD5, 0x40, 0, 0, 0x7E, 0x00, 0, 0, 0x3F, 0x80, 0, 0}},
        {"33 dots a row", MakeBmp(33, 2, 1, {W, K}, rows33), 33, 2,
         {0x01, 0x02, 0x04, 0x08, 0x80, 0, 0, 0, 0xFF, 0x00, 0xAA, 0x55, 0x80, 0, 0, 0}},
        {"core header, one dot", MakeCoreBmp(1, 1, {W, K}, {0x80, 0, 0, 0}), 1, 1, {0x80, 0, 0, 0}},
        {"core header, black first", MakeCoreBmp(8, 2, {K, W}, {0x0F, 0, 0, 0, 0xF0, 0, 0, 0}), 8, 2,
         {0x0F, 0, 0, 0, 0xF0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> want = MonoHeader(c.w, c.h);
        want.insert(want.end(), c.rows.begin(), c.rows.end());
        std::vector<uint8_t> page;
        ASSERT_TRUE(MonochromePageFile(c.file.data(), c.file.size(), page));
        EXPECT_EQ(page, want);
    }
    // Anything else is left to the decoder, and out is left alone.
    std::vector<uint8_t> bitFields = MakeBmp(10, 3, 1, {K, W}, rows10, 3);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> others = {
        {"a colour other than black and white", MakeBmp(10, 3, 1, {K, 0x808080}, rows10)},
        {"one colour", MakeBmp(10, 3, 1, {K}, rows10)},
        {"4 bits", MakeBmp(2, 1, 4, std::vector<uint32_t>(16, W), {0x01, 0, 0, 0})},
        {"24 bits", TBitmap(8, 2, TPixelFormat::pf24bit).SaveToBytes()},
        {"rows cut short", MakeBmp(10, 3, 1, {K, W}, std::vector<uint8_t>(rows10.begin(), rows10.end() - 1))},
        {"bit fields", bitFields},
        {"not a bitmap", {'B', 'M', 1, 2, 3}},
    };
    for (const auto& [what, file] : others) {
        SCOPED_TRACE(what);
        std::vector<uint8_t> page = {1, 2, 3};
        EXPECT_FALSE(MonochromePageFile(file.data(), file.size(), page));
        EXPECT_EQ(page, (std::vector<uint8_t>{1, 2, 3}));
    }
}

TEST(Bitmap, MonochromeFileIsByteExact) {
    // One module: 96 x 16, 12 bytes a row, 62 + 192 = 254 bytes.
    TBitmap b(96, 16, TPixelFormat::pf1bit, clBlack);
    b.SetPixel(0, 0, clWhite);   // top row is stored last
    b.SetPixel(9, 15, clWhite);  // bottom row is stored first
    const std::vector<uint8_t> f = b.SaveToBytes();
    ASSERT_EQ(f.size(), 254u);
    const std::vector<uint8_t> header = {
        'B', 'M', 0xFE, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,              // file header
        40, 0, 0, 0, 96, 0, 0, 0, 16, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0,  // info header
        192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};  // black is index 0, white index 1
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 62), header);
    EXPECT_EQ(f[62], 0x00);
    EXPECT_EQ(f[63], 0x40);        // (9, 15): first stored row, bit 9
    EXPECT_EQ(f[62 + 15 * 12], 0x80);  // (0, 0): last stored row, bit 0

    // 33 dots need 5 bytes, padded to a stride of 8.
    TBitmap odd(33, 2, TPixelFormat::pf1bit, clBlack);
    odd.SetPixel(32, 0, clWhite);
    odd.SetPixel(0, 1, clWhite);
    const std::vector<uint8_t> o = odd.SaveToBytes();
    ASSERT_EQ(o.size(), 62u + 2 * 8);
    EXPECT_EQ(o[2], 62 + 16);
    EXPECT_EQ(o[34], 16);  // image size
    EXPECT_EQ(std::vector<uint8_t>(o.begin() + 62, o.end()),
              (std::vector<uint8_t>{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0}));
}

TEST(Bitmap, TrueColourFileIsByteExact) {
    TBitmap b(5, 2, TPixelFormat::pf24bit, clWhite);
    b.SetPixel(0, 1, 0x0000FF);  // red at bottom left: stored first
    const std::vector<uint8_t> f = b.SaveToBytes();
    ASSERT_EQ(f.size(), 54u + 2 * 16);  // 15 bytes a row padded to 16
    EXPECT_EQ(f[10], 54);
    EXPECT_EQ(f[28], 24);
    EXPECT_EQ(f[46], 0);  // no colour table
    EXPECT_EQ(f[54], 0x00);
    EXPECT_EQ(f[55], 0x00);
    EXPECT_EQ(f[56], 0xFF);  // B, G, R
    EXPECT_EQ(f[54 + 15], 0x00);  // padding
}

TEST(Bitmap, SaveThenLoadKeepsEveryDot) {
    for (TPixelFormat pf : {TPixelFormat::pf1bit, TPixelFormat::pf24bit}) {
        TBitmap b(37, 9, pf, clWhite);
        for (int i = 0; i < 37; ++i) b.SetPixel(i, (i * 7) % 9, i % 2 ? 0x0000FF : 0x123456);
        TBitmap c;
        ASSERT_TRUE(Load(c, b.SaveToBytes()));
        EXPECT_EQ(c, b);
    }
}

TEST(Bitmap, LoadsEveryDepthBottomUpAndTopDown) {
    // 3 x 2 picture: top row black, white, red; bottom row red, black, white.
    const std::vector<TColor> want = {clBlack, clWhite, 0x0000FF, 0x0000FF, clBlack, clWhite};
    const std::vector<uint32_t> pal = {0x000000, 0xFFFFFF, 0xFF0000};  // 0x00RRGGBB as stored
    struct Case {
        const char* name;
        int bits;
        bool topDown;
        std::vector<uint8_t> rows;  // first stored row first
    };
    const std::vector<Case> cases = {
        {"4 bits", 4, false, {0x20, 0x10, 0, 0, 0x01, 0x20, 0, 0}},
        {"8 bits", 8, false, {2, 0, 1, 0, 0, 1, 2, 0}},
        {"8 bits top-down", 8, true, {0, 1, 2, 0, 2, 0, 1, 0}},
        {"24 bits", 24, false, {0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 0}},
        {"32 bits", 32, false, {0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> f = MakeBmp(3, c.topDown ? -2 : 2, c.bits, c.bits <= 8 ? pal : std::vector<uint32_t>{}, c.rows);
        TBitmap b;
        std::string err;
        ASSERT_TRUE(Load(b, f, &err)) << err;
        ASSERT_EQ(b.Width(), 3);
        ASSERT_EQ(b.Height(), 2);
        EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(b.Pixel(i % 3, i / 3), want[i]) << i;
    }
}

TEST(Bitmap, BitFieldMasksOfAnyWidthDecode) {
    // A 2 x 2 grey picture whose three masks are 0xFFFFFFFF: all 32 bits one channel.
    std::string fixture;
    ASSERT_TRUE(ReadFileBytes(PW_TEST_DATA_DIR "bitfields-mask32.bmp", fixture));
    ASSERT_EQ(fixture.size(), 82u);
    auto grey = std::make_shared<TBitmap>();
    auto loaded = std::make_shared<bool>(false);
    ASSERT_TRUE(FinishesWithin(std::chrono::seconds(5), [grey, loaded, fixture] {
        *loaded = grey->LoadFromBytes(reinterpret_cast<const uint8_t*>(fixture.data()), fixture.size());
    })) << "the load does not return";
    ASSERT_TRUE(*loaded);
    EXPECT_EQ(grey->Pixel(0, 0), RgbToColor(0x80, 0x80, 0x80));  // the top 8 of the 32 bits
    EXPECT_EQ(grey->Pixel(1, 0), RgbToColor(0x12, 0x12, 0x12));
    EXPECT_EQ(grey->Pixel(0, 1), clBlack);
    EXPECT_EQ(grey->Pixel(1, 1), clWhite);

    // Red masks of every width 1..32, at the bottom and at the top of the pixel: a full
    // channel is 255, an empty one 0, the top bit alone at least half.
    struct Result {
        int width, shift;
        bool ok;
        TColor full, empty, top;
    };
    auto results = std::make_shared<std::vector<Result>>();
    ASSERT_TRUE(FinishesWithin(std::chrono::seconds(5), [results] {
        for (int w = 1; w <= 32; ++w)
            for (int shift : {0, 32 - w}) {
                const uint32_t mask = static_cast<uint32_t>(((uint64_t(1) << w) - 1) << shift);
                const uint32_t top = uint32_t(1) << (shift + w - 1);
                std::vector<uint8_t> rows;
                for (uint32_t px : {mask, 0u, top}) Put32(rows, px);
                Put32(rows, 0);  // the fourth dot, unused
                TBitmap b;
                const bool ok = Load(b, MakeBitFieldBmp(4, 1, 32, {mask, 0, 0}, rows));
                results->push_back({w, shift, ok, b.Pixel(0, 0), b.Pixel(1, 0), b.Pixel(2, 0)});
            }
    })) << "a mask width hangs the decoder";
    ASSERT_EQ(results->size(), 64u);
    for (const Result& r : *results) {
        SCOPED_TRACE("width " + std::to_string(r.width) + " shift " + std::to_string(r.shift));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.full, RgbToColor(255, 0, 0));
        EXPECT_EQ(r.empty, clBlack);
        EXPECT_GE(ColorToRgb(r.top).r, 128);
        if (r.width >= 8) {
            EXPECT_EQ(r.top, RgbToColor(128, 0, 0));
        }
    }
}

TEST(Bitmap, SixteenBitFilesLoad) {
    // Four dots in one row: black, white, then two mixed colours. 5 bits: 16 is 132
    // (bits repeated from the top), 6 bits: 32 is 130.
    auto px16 = [](std::initializer_list<uint16_t> v) {
        std::vector<uint8_t> rows;
        for (uint16_t p : v) Put16(rows, p);
        return rows;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<TColor> want;
    };
    const std::vector<Case> cases = {
        {"5-5-5 without bit fields", MakeBmp(4, 1, 16, {}, px16({0x0000, 0x7FFF, 0x4010 | 0x0200, 0x001F | 0x8000})),
         {clBlack, clWhite, RgbToColor(132, 132, 132), RgbToColor(0, 0, 255)}},
        {"5-5-5 bit fields", MakeBitFieldBmp(4, 1, 16, {0x7C00, 0x03E0, 0x001F}, px16({0x0000, 0x7FFF, 0x4210, 0x7C00})),
         {clBlack, clWhite, RgbToColor(132, 132, 132), RgbToColor(255, 0, 0)}},
        {"5-6-5 bit fields", MakeBitFieldBmp(4, 1, 16, {0xF800, 0x07E0, 0x001F}, px16({0x0000, 0xFFFF, 0x8410, 0x07E0})),
         {clBlack, clWhite, RgbToColor(132, 130, 132), RgbToColor(0, 255, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap b;
        std::string err;
        ASSERT_TRUE(Load(b, c.file, &err)) << err;
        ASSERT_EQ(b.Width(), 4);
        EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(b.Pixel(x, 0), c.want[x]) << x;
    }
    // Rows of an odd width are padded to 4 bytes: 3 dots take 8 bytes a row.
    TBitmap b;
    ASSERT_TRUE(Load(b, MakeBmp(3, 2, 16, {}, {0, 0, 0, 0, 0, 0, 0xAA, 0xAA, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(b.Pixel(0, 0), clWhite);  // first dot of the second stored row, the top one
    EXPECT_EQ(b.Pixel(0, 1), clBlack);
}

TEST(Bitmap, OneBitFileLoadsByColourWhateverThePaletteOrder) {
    // White first in the table: bit 1 is black. The dots keep their colours.
    std::vector<uint8_t> f = MakeBmp(8, 1, 1, {0xFFFFFF, 0x000000}, {0x81, 0, 0, 0});
    TBitmap b;
    ASSERT_TRUE(Load(b, f));
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf1bit);
    EXPECT_EQ(b.Pixel(0, 0), clBlack);
    EXPECT_EQ(b.Pixel(1, 0), clWhite);
    EXPECT_EQ(b.Pixel(7, 0), clBlack);
    // Written back in our order the bits flip, the picture does not.
    TBitmap c;
    ASSERT_TRUE(Load(c, b.SaveToBytes()));
    EXPECT_EQ(c, b);
    EXPECT_EQ(b.SaveToBytes()[62], 0x7E);
    // A 1-bit file in other colours is kept as colours (24 bits in core).
    ASSERT_TRUE(Load(b, MakeBmp(8, 1, 1, {0x0000FF, 0x303030}, {0x80, 0, 0, 0})));
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(b.Pixel(0, 0), 0x303030u);
    EXPECT_EQ(b.Pixel(1, 0), 0xFF0000u);
}

TEST(Bitmap, RunLengthFilesLoad) {
    // 8 bits: row 0 (bottom) = 3 x index 1, then absolute 2, 0, 1 + pad; end of line; row 1 = 6 x 2; end.
    std::vector<uint8_t> rle8 = {3, 1, 0, 3, 2, 0, 1, 0, 0, 0, 6, 2, 0, 1};
    TBitmap b;
    std::string err;
    ASSERT_TRUE(Load(b, MakeBmp(6, 2, 8, {0x000000, 0xFFFFFF, 0xFF0000}, rle8, 1), &err)) << err;
    const TColor W = clWhite, K = clBlack, R = 0x0000FF;
    const std::vector<TColor> bottom = {W, W, W, R, K, W}, top = {R, R, R, R, R, R};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(b.Pixel(x, 1), bottom[x]) << x;
        EXPECT_EQ(b.Pixel(x, 0), top[x]) << x;
    }
    // 4 bits: 4 dots alternating indexes 1 and 2, end of bitmap (row 1 stays colour 0).
    ASSERT_TRUE(Load(b, MakeBmp(4, 2, 4, {0x000000, 0xFFFFFF, 0xFF0000}, {4, 0x12, 0, 1}, 2), &err)) << err;
    EXPECT_EQ(b.Pixel(0, 1), W);
    EXPECT_EQ(b.Pixel(1, 1), R);
    EXPECT_EQ(b.Pixel(3, 1), R);
    EXPECT_EQ(b.Pixel(0, 0), K);

    // A delta moves right and up (rows count from the bottom): one dot at the bottom
    // left, then 3 columns on and 2 rows up, one more dot; the rest keeps colour 0.
    ASSERT_TRUE(Load(b, MakeBmp(6, 4, 8, {0x000000, 0xFFFFFF, 0xFF0000}, {1, 1, 0, 2, 3, 2, 1, 2, 0, 1}, 1), &err))
        << err;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const TColor want = x == 0 && y == 3 ? W : x == 4 && y == 1 ? R : K;
            EXPECT_EQ(b.Pixel(x, y), want) << x << "," << y;
        }
}

TEST(Bitmap, BadFilesFailClearlyAndLeaveTheBitmap) {
    const std::vector<uint8_t> good = MakeBmp(3, 2, 8, {0, 0xFFFFFF}, {0, 1, 0, 0, 1, 0, 1, 0});
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = good;
        for (size_t i = 0; i < bytes.size(); ++i) f[at + i] = bytes[i];
        return f;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"not BM", with(0, {'X', 'M'})},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"zero width", with(18, {0, 0, 0, 0})},
        {"huge size", with(18, {0xFF, 0xFF, 0, 0})},
        {"2 bits", with(28, {2, 0})},
        {"unknown compression", with(30, {4, 0, 0, 0})},
        {"index beyond the table", with(good.size() - 8, {5})},
        {"colour table too long", with(46, {0, 1, 0, 0})},
        {"data offset past the end", with(10, {0xFF, 0xFF, 0, 0})},
        {"bad header size", with(14, {20, 0, 0, 0})},
    };
    TBitmap b(2, 2, TPixelFormat::pf1bit, clBlack);
    const TBitmap before = b;
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(Load(b, c.bytes, &err)) << c.name;
        EXPECT_FALSE(err.empty()) << c.name;
        EXPECT_EQ(b, before) << c.name;
    }
    // Every cut of a good file fails without reading past it (checked under ASan).
    for (const std::vector<uint8_t>& f : {good, TBitmap(33, 5, TPixelFormat::pf1bit).SaveToBytes(),
                                          MakeBmp(6, 2, 8, {0, 0xFFFFFF, 0xFF0000}, {3, 1, 0, 3, 2, 0, 1, 0, 0, 0, 6, 2, 0, 1}, 1)}) {
        for (size_t n = 0; n < f.size(); ++n) {
            std::vector<uint8_t> cut(f.begin(), f.begin() + n);
            EXPECT_FALSE(Load(b, cut)) << n;
        }
    }
    EXPECT_FALSE(b.LoadFromFile("/nonexistent/none.bmp"));
}

TEST(Bitmap, ImageMagickReadsOurFiles) {
    const std::string identify = ImageMagick("identify");
    if (identify.empty()) GTEST_SKIP() << "ImageMagick identify not installed";
    TTempDir dir("pw-bitmap");
    TBitmap mono(192, 32, TPixelFormat::pf1bit, clWhite);
    mono.FillRect(0, 0, 10, 3, clBlack);
    ASSERT_TRUE(mono.SaveToFile(dir / "mono.bmp"));
    EXPECT_EQ(RunOutput(identify + " -format '%w %h %z' " + dir / "mono.bmp"), "192 32 1");
    TBitmap colour(288, 80, TPixelFormat::pf24bit, 0x0000FF);
    ASSERT_TRUE(colour.SaveToFile(dir / "colour.bmp"));
    EXPECT_EQ(RunOutput(identify + " -format '%w %h %z' " + dir / "colour.bmp"), "288 80 8");
    // The dots come back: black at (0, 0) and (9, 2), white at (10, 0).
    const std::string convert = ImageMagick("convert");
    if (convert.empty()) return;
    const std::string txt = RunOutput(convert + " " + dir / "mono.bmp" + " -crop 11x1+0+0 txt:-");
    EXPECT_NE(txt.find("0,0: (0,0,0)"), std::string::npos) << txt;
    EXPECT_NE(txt.find("10,0: (255,255,255)"), std::string::npos) << txt;
}

TEST(Bitmap, ImageMagickFilesLoadWithTheRightDots) {
    const std::string convert = ImageMagick("convert");
    if (convert.empty()) GTEST_SKIP() << "ImageMagick convert not installed";
    TTempDir dir("pw-bitmap");
    // Source picture: row 0 every third dot black, else white; row 1 many colours
    // (so that the palette form needs 8 bits); row 2 pure black then near-black.
    const int w = 24;
    std::vector<TColor> want;
    std::ofstream ppm(dir / "src.ppm");
    ppm << "P3\n" << w << " 3\n255\n";
    for (int x = 0; x < w; ++x) {
        const TColor c = x % 3 == 0 ? clBlack : clWhite;
        want.push_back(c);
        ppm << (x % 3 == 0 ? "0 0 0 " : "255 255 255 ");
    }
    for (int x = 0; x < w; ++x) {
        const int r = x * 10 + 1, g = 200 - x * 5;
        want.push_back(RgbToColor(r, g, 0));
        ppm << r << " " << g << " 0 ";
    }
    for (int x = 0; x < w; ++x) {
        want.push_back(x < 12 ? clBlack : RgbToColor(1, 0, 0));
        ppm << (x < 12 ? "0 0 0 " : "1 0 0 ");
    }
    ppm.close();
    struct Case {
        const char* name;
        std::string args;
        int bits;
        int rows;       // rows converted (the 1-bit case takes the black and white row only)
        bool lossless;  // the file keeps every colour of the source (a palette may merge close ones)
        bool plainRgb = false;  // made a 16-bit file without bit fields (always 5-5-5) afterwards
    };
    const std::vector<Case> cases = {
        {"1 bit", "-crop " + std::to_string(w) + "x1+0+0 +repage -type bilevel BMP3:", 1, 1, true},
        {"8 bits run-length", "-type palette BMP3:", 8, 3, false},
        {"8 bits", "-type palette -compress none BMP3:", 8, 3, false},
        {"24 bits", "-type truecolor BMP3:", 24, 3, true},
        {"24 bits, version 5 header", "-type truecolor ", 24, 3, true},
        {"16 bits 5-6-5 bit fields", "-define bmp:subtype=RGB565 ", 16, 3, false},
        {"16 bits 5-5-5 bit fields", "-define bmp:subtype=RGB555 ", 16, 3, false},
        {"16 bits 5-5-5", "-define bmp:subtype=RGB555 ", 16, 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir / "out.bmp";
        fs::remove(out);
        ASSERT_EQ(std::system((convert + " " + dir / "src.ppm" + " " + c.args + out + " 2>/dev/null").c_str()), 0);
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(out, bytes));
        ASSERT_GT(bytes.size(), 30u);
        if (c.plainRgb) {
            ASSERT_EQ(bytes[30], 3);  // bit fields, masks 5-5-5: dropping them keeps the meaning
            bytes[30] = 0;
            ASSERT_TRUE(WriteFileAtomic(out, bytes));
        }
        EXPECT_EQ(static_cast<uint8_t>(bytes[28]), c.bits);
        TBitmap b;
        std::string err;
        ASSERT_TRUE(b.LoadFromFile(out, &err)) << err;
        ASSERT_EQ(b.Width(), w);
        ASSERT_EQ(b.Height(), c.rows);
        // ImageMagick's own reading of its file is the reference.
        const std::string txt = RunOutput(convert + " " + out + " -depth 8 txt:-");
        int seen = 0;
        size_t at = 0;
        while ((at = txt.find('\n', at)) != std::string::npos) {
            ++at;
            int x, y, r, g, bl;
            if (std::sscanf(txt.c_str() + at, "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &bl) != 5) continue;
            ++seen;
            EXPECT_EQ(b.Pixel(x, y), RgbToColor(r, g, bl)) << x << "," << y;
        }
        EXPECT_EQ(seen, w * c.rows);
        for (int x = 0; x < w; ++x) EXPECT_EQ(b.Pixel(x, 0), want[x]) << x;  // black and white always survive
        if (c.lossless) {
            for (int y = 0; y < c.rows; ++y)
                for (int x = 0; x < w; ++x) EXPECT_EQ(b.Pixel(x, y), want[y * w + x]) << x << "," << y;
            // Exactly black is lit: the near-black dots are not black.
            if (c.rows == 3) {
                EXPECT_NE(b.Pixel(20, 2), clBlack);
            }
        }
    }
}
