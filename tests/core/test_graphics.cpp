#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakeClock.h"
#include "Files.h"
#include "TempDir.h"
#include "Unitgraphic.h"
#include "Utils.h"

namespace {

namespace fs = std::filesystem;

// A program folder of its own for each test (PANELWRIGHT_HOME).
struct Home : TTempHome {
    Home() : TTempHome("pw-graphics") {}
};

void WriteFile(const std::string& path, const std::string& bytes) { TTempDir::WriteBytes(path, bytes); }

// Fixture font: the blank (32) has no dots; every other code draws its own
// number in rows 0 and 1 and a full row 6, so a drawn glyph can be read back.
std::string FixtureFont() {
    std::string font(256 * 8, '\0');
    for (int code = 0; code < 256; ++code) {
        if (code == 32) continue;
        font[code * 8 + 0] = static_cast<char>(code & 0x3F);
        font[code * 8 + 1] = static_cast<char>(code >> 6);
        font[code * 8 + 6] = 0x3F;
        font[code * 8 + 7] = static_cast<char>(0xFF);  // never drawn
    }
    return font;
}

// The font code drawn at (x, y) with dots of scale x scale in colour on: 32 for
// no dot, -1 for something that is no glyph of the fixture.
int GlyphAt(const TBitmap& b, int x, int y, TColor on, int scale = 1) {
    int rows[7] = {};
    bool any = false;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 6; ++c)
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    const bool lit = b.Pixel(x + c * scale + dx, y + r * scale + dy) == on;
                    if (dx == 0 && dy == 0) {
                        if (lit) rows[r] |= 1 << c, any = true;
                    } else if (lit != bool((rows[r] >> c) & 1)) {
                        return -1;  // not a whole scale x scale dot
                    }
                }
    if (!any) return 32;
    if (rows[6] != 0x3F || rows[2] || rows[3] || rows[4] || rows[5]) return -1;
    return rows[0] | (rows[1] << 6);
}

std::string TextAt(const TBitmap& b, int x, int y, int count, TColor on, int scale = 1) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        const int code = GlyphAt(b, x + i * 6 * scale, y, on, scale);
        s += code < 0 ? '?' : static_cast<char>(code);
    }
    return s;
}

int CountColour(const TBitmap& b, TColor c, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += b.Pixel(x, y) == c;
    return n;
}

// A renderer with the fixture font on a wall of across x down.
struct Renderer {
    Home home;
    TGrafici g;
    Renderer(int across, int down) {
        WriteFile(home / "Font/Internaz.tft", FixtureFont());
        g.SetModules(across, down);
    }
    std::string Page(const std::string& name, const std::string& text) {
        const std::string path = g.GeometryFolder() + name;
        WriteFile(path, text);
        return path;
    }
    TBitmap Render(const std::string& text) {
        TBitmap b;
        g.RenderTextFile(b, Page("p.txt", text));
        return b;
    }
    // Drawn into a 24-bit bitmap so that the colours show.
    TBitmap RenderColour(const std::vector<std::string>& lines) {
        if (g.Font.Empty()) g.LoadFont();
        TBitmap b(g.Geometry.WallWidth(), g.Geometry.WallHeight(), TPixelFormat::pf24bit, clWhite);
        g.RenderTextLines(b, lines);
        return b;
    }
};

}  // namespace

TEST(Graphics, GeometryAndFolder) {
    Home home;
    TGrafici g;
    EXPECT_EQ(g.GeometryFolder(), home / "Images_0_0/");  // before the first tick
    g.SetModules(2, 1);
    EXPECT_EQ(g.GeometryFolder(), home / "Images_192_16/");
    g.SetModules(2, 2);
    EXPECT_EQ(g.GeometryFolder(), home / "Images_192_32/");
    EXPECT_EQ(g.FontFile, home / "Font/Internaz.tft");
    EXPECT_EQ(g.BlinkColour, 0xFF0000u);
    EXPECT_EQ(g.ScrollRow, -1);
    const PanelGeometry& p = g.Geometry;
    EXPECT_EQ(p.WallWidth(), 192);
    EXPECT_EQ(p.WallHeight(), 32);
    EXPECT_EQ(p.CellX(1, 3), 144);
    EXPECT_EQ(p.CellY(0, 3), 8);
    EXPECT_EQ(p.CellX(0, 1), 48);
    EXPECT_EQ(p.CellY(1, 1), 16);
}

TEST(Graphics, AskImageFileNameProposesWritesAndConfirms) {
    Home home;
    TGrafici g;
    g.SetModules(1, 1);
    const std::string folder = g.GeometryFolder();
    WriteFile(folder + "Image_1.bmp", "x");
    WriteFile(folder + "Image_2.bmp", "x");
    TBitmap picture(96, 16, TPixelFormat::pf24bit, 0x303030);

    TScriptedPrompter p;
    p.inputs = {"Image_3"};
    EXPECT_EQ(g.AskImageFileName(picture), folder + "Image_3.bmp");
    ASSERT_EQ(p.proposals.size(), 1u);
    EXPECT_EQ(p.proposals[0], "Image_3");
    EXPECT_EQ(p.prompts[0], "Write a name");
    TBitmap back;
    ASSERT_TRUE(back.LoadFromFile(folder + "Image_3.bmp"));
    EXPECT_EQ(back, picture);  // in its own pixel format: 24 bits

    // An existing name: No writes nothing, Yes overwrites.
    p.inputs = {"Image_1"};
    p.answers = {TAnswer::No};
    EXPECT_EQ(g.AskImageFileName(picture), "");
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(folder + "Image_1.bmp", bytes));
    EXPECT_EQ(bytes, "x");
    EXPECT_EQ(p.messages.back(), "Write in the existing file?");
    EXPECT_EQ(p.captions.back(), "Panelwright");
    p.inputs = {"Image_1"};
    p.answers = {TAnswer::Yes};
    EXPECT_EQ(g.AskImageFileName(picture), folder + "Image_1.bmp");
    ASSERT_TRUE(ReadFileBytes(folder + "Image_1.bmp", bytes));
    EXPECT_EQ(bytes.size(), 54u + 96 * 3 * 16);

    // A typed extension stays in front of the added one.
    p.inputs = {"Logo.bmp"};
    EXPECT_EQ(g.AskImageFileName(picture), folder + "Logo.bmp.bmp");
}

TEST(Graphics, AskProgramFileNameCreatesEmptyFiles) {
    Home home;
    TGrafici g;
    g.SetModules(3, 5);
    const std::string folder = g.GeometryFolder();
    ASSERT_FALSE(DirectoryExists(folder));
    TScriptedPrompter p;
    // Cancel: nothing written, but the missing folder has been created.
    EXPECT_EQ(g.AskProgramFileName(), "");
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_EQ(p.proposals[0], "Program_1");
    p.inputs = {"Show"};
    EXPECT_EQ(g.AskProgramFileName(), folder + "Show.prg");
    EXPECT_TRUE(FileExists(folder + "Show.prg"));
    WriteFile(folder + "Show.prg", "Pg.txt/C5\r\n");
    p.inputs = {"Show"};
    p.answers = {TAnswer::Yes};
    EXPECT_EQ(g.AskProgramFileName(), folder + "Show.prg");
    std::string bytes = "?";
    ASSERT_TRUE(ReadFileBytes(folder + "Show.prg", bytes));
    EXPECT_EQ(bytes, "");  // emptied
}

// One file a name whatever its letter case: another spelling of an existing name asks
// about that file and writes it under its own spelling; names with a blank at either
// end are refused with a message and write nothing.
TEST(Graphics, NewFileNamesFollowTheNameRule) {
    Home home;
    TGrafici g;
    g.SetModules(1, 1);
    const std::string folder = g.GeometryFolder();
    WriteFile(folder + "Alpha.prg", "Pg.txt/C5\r\n");
    WriteFile(folder + "Logo.bmp", "x");
    TScriptedPrompter p;
    for (const std::string typed : {"alpha", "ALPHA", "aLpHa"}) {
        p.messages.clear();
        p.inputs = {typed};
        p.answers = {TAnswer::No};
        EXPECT_EQ(g.AskProgramFileName(), "") << typed;
        EXPECT_EQ(p.messages, std::vector<std::string>{"Write in the existing file?"}) << typed;
    }
    p.inputs = {"ALPHA"};
    p.answers = {TAnswer::Yes};
    EXPECT_EQ(g.AskProgramFileName(), folder + "Alpha.prg");
    p.inputs = {"logo"};
    p.answers = {TAnswer::Yes};
    EXPECT_EQ(g.AskImageFileName(TBitmap(96, 16)), folder + "Logo.bmp");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha.prg", "Logo.bmp"}));
    EXPECT_EQ(fs::file_size(folder + "Alpha.prg"), 0u);  // the existing file, emptied
    EXPECT_GT(fs::file_size(folder + "Logo.bmp"), 1u);

    for (const std::string typed : {"Beta ", " Beta", "Beta\xA0", "  "}) {
        p.messages.clear();
        p.inputs = {typed};
        EXPECT_EQ(g.AskProgramFileName(), "") << typed;
        p.inputs = {typed};
        EXPECT_EQ(g.AskImageFileName(TBitmap(96, 16)), "") << typed;
        const std::string why =
            Trim(typed).empty() ? "Choose another name" : "A file name cannot begin or end with a blank.";
        EXPECT_EQ(p.messages, (std::vector<std::string>{why, why})) << typed;
    }
    names.clear();
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), 2u);
}

TEST(Graphics, TypedNamesStayInsideTheGeometryFolder) {
    Home home;
    TGrafici g;
    g.SetModules(1, 1);
    TScriptedPrompter p;
    const std::vector<std::string> names = {"../escape", "sub/name", "sub\\name", "..", std::string("a\0b", 3)};
    for (const std::string& name : names) {
        p.inputs = {name};
        const size_t before = p.messages.size();
        EXPECT_EQ(g.AskProgramFileName(), "") << name;
        EXPECT_EQ(p.messages.size(), before + 1) << name;  // told why
        p.inputs = {name};
        EXPECT_EQ(g.AskImageFileName(TBitmap(96, 16)), "") << name;
    }
    EXPECT_FALSE(FileExists(home / "escape.prg"));
    EXPECT_FALSE(FileExists(home / "escape.bmp"));
    EXPECT_TRUE(fs::is_empty(g.GeometryFolder()));
}

TEST(Graphics, PrepareBitmapForPanelMirrorsAndInverts) {
    Home home;
    TGrafici g;
    TBitmap b(96, 16, TPixelFormat::pf24bit, clWhite);
    b.SetPixel(5, 0, clBlack);
    b.SetPixel(7, 3, 0x0000FF);
    const TBitmap original = b;
    EXPECT_FALSE(g.PrepareBitmapForPanel(b, true));  // no modules yet
    EXPECT_EQ(b, original);

    g.SetModules(1, 1);
    ASSERT_TRUE(g.PrepareBitmapForPanel(b, false));
    EXPECT_EQ(b.Pixel(5, 15), clBlack);
    EXPECT_EQ(b.Pixel(5, 0), clWhite);
    EXPECT_EQ(b.Pixel(7, 12), 0x0000FFu);

    b = original;
    ASSERT_TRUE(g.PrepareBitmapForPanel(b, true));
    EXPECT_EQ(b.Pixel(5, 15), clWhite);  // black (lit) becomes white
    EXPECT_EQ(b.Pixel(7, 12), clBlack);  // red becomes black
    EXPECT_EQ(b.Pixel(0, 0), clBlack);   // white becomes black
    EXPECT_EQ(CountColour(b, clWhite, 0, 0, 96, 16), 1);
}

TEST(Graphics, CopyBitmapAtClips) {
    Home home;
    TGrafici g;
    TBitmap target(10, 5, TPixelFormat::pf24bit, clWhite);
    TBitmap source(3, 3, TPixelFormat::pf24bit, 0x0000FF);
    source.SetPixel(0, 0, clBlack);
    EXPECT_TRUE(g.CopyBitmapAt(target, source, 8, -1));
    EXPECT_EQ(CountColour(target, 0x0000FF, 0, 0, 10, 5), 4);  // 2 x 2 fits
    EXPECT_EQ(target.Pixel(8, 0), 0x0000FFu);
    EXPECT_TRUE(g.CopyBitmapAt(target, source, 2, 2));
    EXPECT_EQ(target.Pixel(2, 2), clBlack);
    EXPECT_EQ(target.Pixel(4, 4), 0x0000FFu);
}

TEST(Graphics, CellsDrawAtTheirOrigins) {
    Renderer r(2, 1);
    TBitmap b = r.Render("\xA7L1_0_3=ABCDEFGH");
    ASSERT_EQ(b.Width(), 192);
    ASSERT_EQ(b.Height(), 16);
    EXPECT_TRUE(b.Monochrome());
    EXPECT_EQ(TextAt(b, 144, 8, 8, clBlack), "ABCDEFGH");
    EXPECT_EQ(CountColour(b, clBlack, 0, 0, 144, 16), 0);
    EXPECT_EQ(CountColour(b, clBlack, 144, 0, 192, 8), 0);

    b = r.Render("\xA7L0_0_0=A=B\r\n\xA7L0_0_2=0123456789\r\n\xA7L1_0_1=\xA7" "B\r\n");
    EXPECT_EQ(TextAt(b, 0, 0, 8, clBlack), "A=B     ");
    EXPECT_EQ(TextAt(b, 0, 8, 8, clBlack), "01234567");  // cut at 8
    EXPECT_EQ(TextAt(b, 144, 0, 8, clBlack), "        ");

    // Records that are no cells, and cells beyond the wall, draw nothing.
    b = r.Render("\xA7Lx_0_0=ABC\r\n\xA7L0_0=ABC\r\nplain line\r\n\xA7L5_0_0=FAR\r\n\xA7L0_9_9=FAR");
    EXPECT_EQ(CountColour(b, clBlack, 0, 0, 192, 16), 0);
}

TEST(Graphics, LaterRecordsDrawOverEarlierOnes) {
    Renderer r(1, 1);
    TBitmap b = r.Render("\xA7L0_0_0=AAAAAAAA\r\n\xA7L0_0_0=BB");
    EXPECT_EQ(TextAt(b, 0, 0, 8, clBlack), "BB      ");  // unlit dots are painted too
}

TEST(Graphics, BlinkingCellsUseTheBlinkColour) {
    Renderer r(2, 1);
    TBitmap b = r.RenderColour({"\xA7L0_0_0=\xA7" "BABCDEFGH", "\xA7L1_0_0=\xA7" "BONE\xA7" "BTWO"});
    EXPECT_EQ(TextAt(b, 0, 0, 8, 0xFF0000), "ABCDEFGH");
    EXPECT_EQ(CountColour(b, clBlack, 0, 0, 192, 16), 0);
    EXPECT_EQ(CountColour(b, 0xFF0000, 48, 0, 96, 16), 0);  // nothing in slot 1's area
    EXPECT_EQ(TextAt(b, 96, 0, 8, 0xFF0000), "ONE     ");   // up to the second blink code
    // A blinking field draws its sample in the text colour.
    SetLocalNowOverride(nullptr);
    b = r.RenderColour({"\xA7L0_0_0=\xA7" "B\xA7OE"});
    EXPECT_EQ(CountColour(b, 0xFF0000, 0, 0, 48, 8), 0);
    EXPECT_GT(CountColour(b, clBlack, 0, 0, 48, 8), 0);
    // In the 1-bit page the blink colour shows lit.
    b = r.Render("\xA7L0_0_0=\xA7" "BABCDEFGH");
    EXPECT_EQ(TextAt(b, 0, 0, 8, clBlack), "ABCDEFGH");
}

TEST(Graphics, FieldSamplesWithAnInjectedClock) {
    Renderer r(1, 1);
    const TDateParts now{2026, 3, 4, 14, 5, 9, 0};
    SetLocalNowOverride(&now);
    struct Case {
        std::string text, shown;
    };
    const std::vector<Case> cases = {
        {"\xA7O4", "14:05:09"},
        {"\xA7OB", "04/03/26"},
        {"\xA7OE", std::string(" +24") + char(248) + "C  "},  // degree sign: font code 248
        {"\xA7OH", " RH99%  "},
        {std::string("\xA7OR\x80KMH ", 8), "KMH   51"},
        {std::string("\xA7" "B\xA7OR\x89KMH ", 10), "    32.0"},  // decoded past the blink code
        {"\xA7OK\xA7" "F   mm:ss\xA7" "A01\xA7S00:01:30\xA7T00:05:00\xA7" "E1", "        "},
        {"\xA7ON\xA7" "F        \xA7" "A00\xA7S12", "        "},
        {"XY\xA7O4", "14:05:09"},  // the code may stand anywhere
        {"\xE9\xA4\xB0", std::string(1, char(130)) + " " + char(248) + "     "},
    };
    for (const Case& c : cases) {
        const TBitmap b = r.Render("\xA7L0_0_1=" + c.text);
        EXPECT_EQ(TextAt(b, 48, 0, 8, clBlack), c.shown) << c.text;
    }
    SetLocalNowOverride(nullptr);
}

TEST(Graphics, ScrollingRowsAtBothHeights) {
    Renderer r(3, 2);
    TBitmap b = r.Render("\xA7S129=\xA7H2\xA7TWELCOME");
    EXPECT_EQ(r.g.ScrollRow, 1);
    EXPECT_EQ(TextAt(b, 0, 8, 7, clBlack, 2), "WELCOME");  // 12 dots a character
    EXPECT_EQ(CountColour(b, clBlack, 0, 0, 288, 8), 0);
    EXPECT_EQ(CountColour(b, clBlack, 84, 0, 288, 32), 0);
    EXPECT_EQ(CountColour(b, clBlack, 0, 22, 288, 32), 0);

    b = r.Render("\xA7L0_0_0=CELL\r\n\xA7S128=\xA7H1\xA7THI \xA7O4 THERE");
    EXPECT_EQ(r.g.ScrollRow, 0);
    // Codes are not read in a scrolling line; the section sign draws blank.
    EXPECT_EQ(TextAt(b, 0, 0, 13, clBlack), "HI  O4 THERE ");

    // A long text is clipped at the wall's edge.
    b = r.Render("\xA7S128=\xA7H1\xA7T" + std::string(250, 'W'));
    EXPECT_EQ(TextAt(b, 282, 0, 1, clBlack), "W");

    b = r.Render("\xA7S5=\xA7H1\xA7TNO\r\n\xA7T128=\xA7H1\xA7TOFF");
    EXPECT_EQ(r.g.ScrollRow, -1);
    EXPECT_EQ(CountColour(b, clBlack, 0, 0, 288, 32), 0);
}

TEST(Graphics, DoubleHeightModulesAreMagnified) {
    Renderer r(2, 2);
    LineAddressTable t;
    t.HeightMode[0][0] = 2;
    t.HeightMode[1][1] = 2;
    TBitmap b = r.Render("\xA7L0_0_0=AB\r\n\xA7L0_0_1=XX\r\n\xA7L1_0_0=CD\r\n\xA7L1_1_0=EF");
    const TBitmap before = b;
    r.g.StretchDoubleHeight(b, t);
    EXPECT_EQ(TextAt(b, 0, 0, 2, clBlack, 2), "AB");  // twice as high and wide
    // The whole module is rewritten from its top left quarter (read before writing).
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 96; ++x) ASSERT_EQ(b.Pixel(x, y), before.Pixel(x / 2, y / 2)) << x << "," << y;
    EXPECT_EQ(TextAt(b, 96, 0, 2, clBlack), "CD");         // four-line module untouched
    EXPECT_EQ(TextAt(b, 96, 16, 2, clBlack, 2), "EF");
    EXPECT_EQ(CountColour(b, clBlack, 0, 16, 96, 32), 0);

    // A module under the scrolling line is not magnified.
    for (const char* row : {"128", "129"}) {
        b = r.Render(std::string("\xA7L0_0_0=AB\r\n\xA7S") + row + "=\xA7H1\xA7TZZ\r\n\xA7L1_1_0=EF");
        const TBitmap plain = b;
        r.g.StretchDoubleHeight(b, t);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 96; ++x) ASSERT_EQ(b.Pixel(x, y), plain.Pixel(x, y)) << row;
        EXPECT_EQ(TextAt(b, 96, 16, 2, clBlack, 2), "EF") << row;
    }
}

TEST(Graphics, MissingFilesAndShortFonts) {
    Renderer r(1, 1);
    TBitmap b(5, 5, TPixelFormat::pf24bit, 0x0000FF);
    const TBitmap before = b;
    r.g.RenderTextFile(b, r.g.GeometryFolder() + "none.txt");
    EXPECT_EQ(b, before);

    // No font yet: the page is drawn with every dot off, and the font is read when it appears.
    fs::remove(r.home / "Font/Internaz.tft");
    b = r.Render("\xA7L0_0_0=ABC");
    EXPECT_EQ(CountColour(b, clBlack, 0, 0, 96, 16), 0);
    EXPECT_TRUE(r.g.Font.Empty());
    WriteFile(r.home / "Font/Internaz.tft", FixtureFont());
    b = r.Render("\xA7L0_0_0=ABC");
    EXPECT_EQ(TextAt(b, 0, 0, 3, clBlack), "ABC");

    // A font shorter than a code's 8 bytes draws that code blank.
    r.g.Font.SetData(std::vector<uint8_t>(66 * 8, 0x3F));
    b = r.Render("\xA7L0_0_0=AB");
    EXPECT_GT(CountColour(b, clBlack, 0, 0, 6, 8), 0);   // 'A' (65) is inside
    EXPECT_EQ(CountColour(b, clBlack, 6, 0, 12, 8), 0);  // 'B' (66) is not
}

TEST(Graphics, RealPanelFontDrawsText) {
    const char* font = std::getenv("PW_FONT_FILE");
    if (!font || !FileExists(font)) GTEST_SKIP() << "panel font not built (PW_FONT_FILE)";
    Home home;
    fs::create_directories(home / "Font");
    fs::copy_file(font, home / "Font/Internaz.tft");
    TGrafici g;
    g.SetModules(1, 1);
    WriteFile(g.GeometryFolder() + "p.txt", "\xA7L0_0_0=HELLO\r\n\xA7L0_0_3=\xE9");
    TBitmap b;
    g.RenderTextFile(b, g.GeometryFolder() + "p.txt");
    ASSERT_GE(g.Font.Size(), 256u * 8);
    for (int i = 0; i < 5; ++i) EXPECT_GT(CountColour(b, clBlack, i * 6, 0, i * 6 + 6, 7), 0) << i;
    EXPECT_EQ(CountColour(b, clBlack, 30, 0, 48, 8), 0);  // blanks
    EXPECT_EQ(CountColour(b, clBlack, 0, 7, 48, 8), 0);   // row 7 is never drawn
    EXPECT_GT(CountColour(b, clBlack, 48, 8, 54, 15), 0);  // e acute
}
