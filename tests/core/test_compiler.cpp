#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Deadline.h"
#include "Files.h"
#include "TempDir.h"
#include "TextLine.h"
#include "Utils.h"
#include "Unitgraphic.h"

namespace {

namespace fs = std::filesystem;

void SetMtime(const std::string& path, time_t t) {
    utimbuf u{t, t};
    ASSERT_EQ(utime(path.c_str(), &u), 0);
}

std::vector<uint8_t> Hex(const std::string& s) {
    std::vector<uint8_t> v;
    std::istringstream in(s);
    std::string b;
    while (in >> b)
        if (b != "|") v.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
    return v;
}

std::vector<uint8_t> Slice(const TMemoryStream& s, size_t from, size_t n) {
    const auto& b = s.Bytes();
    if (from > b.size()) return {};
    return std::vector<uint8_t>(b.begin() + from, b.begin() + std::min(b.size(), from + n));
}

// A wall with a program folder, a line-address table and a compile helper.
struct Wall {
    TTempHome home{"pw-compiler"};
    TGrafici g;
    LineAddressTable table;
    TMemoryStream stream;
    THeaders headers;
    Wall(int across, int down) {
        g.SetModules(across, down);
        fs::create_directories(g.GeometryFolder());
    }
    std::string Path(const std::string& name) const { return g.GeometryFolder() + name; }
    void File(const std::string& name, const std::string& text) { TTempDir::WriteBytes(Path(name), text); }
    bool Compile(const std::string& program, const std::string& name = "Prog.prg") {
        File(name, program);
        headers.Name = name;
        return g.CompileProgram(stream, headers, table);
    }
    // The one page of a text page on its own, header included.
    std::vector<uint8_t> TextPage(const std::string& page) {
        File("Pg.txt", page);
        EXPECT_TRUE(Compile("Pg.txt/C5/E1/M0/S3")) << g.LastError;
        const size_t n = BytesToIntBE(stream.Memory() + 6, 2);
        return Slice(stream, 8, n);
    }
};

}  // namespace

TEST(Compiler, ParsesProgramLines) {
    struct Case {
        std::string line, name;
        int time, effect, speed;
        bool clear;
    };
    const std::vector<Case> cases = {
        {"Pg.txt/C5/E1/M0/S3", "Pg.txt", 5, 0, 3, true},
        {"Pg.txt", "Pg.txt", 2, 0, 3, false},
        {"Logo.bmp/C10/E0/M2/S5", "Logo.bmp", 10, 2, 5, false},
        {"Pg.txt/C 5/E1", "Pg.txt", 2, 0, 3, true},  // " 5" is not all digits
        {"Pg.txt/c5", "Pg.txt", 2, 0, 3, false},     // no upper-case C
        {"Pg.txt/C5C9/E 1 /M 4 /S 7 ", "Pg.txt", 5, 4, 7, true},
        {"Pg.txt/S5/C1/E1/M1", "Pg.txt", 2, 0, 3, false},  // positions count, not letters
        {" Pg.txt /C1", " Pg.txt ", 1, 0, 3, false},
        {"Pg.txt/C99999999999/E1/M4294967296/S2147483648", "Pg.txt", 2, 0, 3, true},  // overflow: defaults
        {"Pg.txt/C2147483647", "Pg.txt", 2147483647, 0, 3, false},
    };
    for (const Case& c : cases) {
        const ProgramStep s = TGrafici::ParseProgramLine(c.line);
        EXPECT_EQ(s.FileName, c.name) << c.line;
        EXPECT_EQ(s.Time, c.time) << c.line;
        EXPECT_EQ(s.Effect, c.effect) << c.line;
        EXPECT_EQ(s.Speed, c.speed) << c.line;
        EXPECT_EQ(s.ClearPrevious, c.clear) << c.line;
    }
}

TEST(Compiler, TextPageVector) {
    Wall w(1, 1);
    w.table.Address[0][0][0] = 1;
    w.File("Pg.txt", "\xA7L0_0_0=HELLO");
    ASSERT_TRUE(w.Compile("Pg.txt/C5/E1/M0/S3"));
    std::vector<uint8_t> want = Hex("41 00 05 FF 33 31 00 0E | 02 31 30 48 45 4C 4C 4F 20 20 20 0A 0D 00");
    want.resize(256, 0x00);
    EXPECT_EQ(w.stream.Bytes(), want);

    // The step line alone: time 2, no clear, speed 3.
    ASSERT_TRUE(w.Compile("Pg.txt"));
    EXPECT_EQ(Slice(w.stream, 0, 6), Hex("41 00 02 FF 33 FF"));
    // A text page carries no effect; the 16-bit time wraps.
    ASSERT_TRUE(w.Compile("Pg.txt/C70000/E0/M7/S9"));
    EXPECT_EQ(Slice(w.stream, 0, 6), Hex("41 11 70 FF 39 FF"));
}

TEST(Compiler, TextPageFrames) {
    Wall w(1, 1);
    w.table.Address[0][0][0] = 1;
    w.table.Address[0][0][1] = 12;
    struct Case {
        const char* name;
        std::string page, payload;
    };
    const std::vector<Case> cases = {
        {"blink", "\xA7L0_0_0=\xA7" "BHELLO", "02 31 30 A7 42 48 45 4C 4C 4F 20 20 20 0A 0D 00"},
        {"hour stays for the controller", "\xA7L0_0_1=\xA7O4", "02 43 30 A7 4F 34 20 20 20 20 20 0A 0D 00"},
        {"count-up travels as blanks",
         "\xA7L0_0_1=\xA7OK\xA7" "F   mm:ss\xA7" "A01\xA7S00:01:30\xA7T00:05:00\xA7" "E1",
         "02 43 30 20 20 20 20 20 20 20 20 0A 0D 00"},
        {"blinking lap", "\xA7L0_0_1=\xA7" "B\xA7ON\xA7" "F        \xA7" "A00\xA7S12",
         "02 43 30 A7 42 20 20 20 20 20 20 20 20 0A 0D 00"},
        {"radar stays", std::string("\xA7L0_0_1=\xA7OR\x80KMH ", 16), "02 43 30 A7 4F 52 80 4B 4D 48 20 0A 0D 00"},
        {"scrolling row", "\xA7S130=\xA7H2\xA7TSALE", "02 82 30 32 53 41 4C 45 0A 0D 00"},
        {"line without address", "\xA7L0_0_2=AB", "02 2F 30 41 42 20 20 20 20 20 20 0A 0D 00"},
        {"cells before rows", "\xA7S128=\xA7H1\xA7TX\r\n\xA7L0_0_0=A",
         "02 31 30 41 20 20 20 20 20 20 20 0A 0D | 02 80 30 31 58 0A 0D 00"},
        {"scrolling off is not compiled", "\xA7T128=\xA7H1\xA7TX", "00"},
        {"empty page", "", "00"},
        {"beyond the table", "\xA7L10_0_0=A\r\n\xA7L0_10_0=A\r\n\xA7L0_0_4=A\r\n\xA7L9_9_3=A",
         "02 2F 30 41 20 20 20 20 20 20 20 0A 0D 00"},
    };
    for (const Case& c : cases) EXPECT_EQ(w.TextPage(c.page), Hex(c.payload)) << c.name;
    // The header counts the payload: 16 for the blinking cell.
    w.TextPage("\xA7L0_0_0=\xA7" "BHELLO");
    EXPECT_EQ(Slice(w.stream, 6, 2), Hex("00 10"));
}

TEST(Compiler, FieldCodeAfterTheFirstCharacter) {
    // The counted-field search steps past a code that is not a counter; one that sits
    // after the first character must not make it loop.
    auto payload = std::make_shared<std::vector<uint8_t>>();
    ASSERT_TRUE(FinishesWithin(std::chrono::seconds(5), [payload] {
        Wall w(1, 1);
        w.table.Address[0][0][0] = 1;
        *payload = w.TextPage("\xA7L0_0_0=AB\xA7OE");
    })) << "the compiler does not return";
    // The temperature stays for the controller to fill in: one 12-byte frame, 0x0D, 0x00.
    EXPECT_EQ(*payload, Hex("02 31 30 41 42 A7 4F 45 20 20 20 0A 0D 00"));
}

TEST(Compiler, StepNamesResolveWithoutRegardToCase) {
    Wall w(1, 1);
    w.table.Address[0][0][0] = 1;
    w.File("Page.txt", "\xA7L0_0_0=PAGE");
    ASSERT_TRUE(TBitmap(96, 16, TPixelFormat::pf1bit, clWhite).SaveToFile(w.Path("Logo.bmp")));
    // Written on a system whose names ignore letter case: one match is the file.
    ASSERT_TRUE(w.Compile("logo.bmp/C10/E0/M2/S5\r\npage.txt/C1")) << w.g.LastError;
    EXPECT_EQ(Slice(w.stream, 0, 8), Hex("42 00 0A 32 35 FF 00 FE"));
    EXPECT_EQ(Slice(w.stream, 262, 12), Hex("41 00 01 FF 33 FF 00 0E 02 31 30 50"));

    // Two names that differ only in case: the exact one wins when it is there.
    w.File("Dup.txt", "\xA7L0_0_0=MIXED");
    w.File("DUP.txt", "\xA7L0_0_0=UPPER");
    ASSERT_TRUE(w.Compile("DUP.txt")) << w.g.LastError;
    EXPECT_EQ(Slice(w.stream, 11, 5), Hex("55 50 50 45 52"));
    // Otherwise nothing can tell them apart: a clear error naming both.
    EXPECT_FALSE(w.Compile("dup.txt"));
    EXPECT_NE(w.g.LastError.find("dup.txt"), std::string::npos) << w.g.LastError;
    EXPECT_NE(w.g.LastError.find("DUP.txt"), std::string::npos) << w.g.LastError;
    EXPECT_NE(w.g.LastError.find("Dup.txt"), std::string::npos) << w.g.LastError;
    // No match at all stays a missing page.
    EXPECT_FALSE(w.Compile("nothing.txt"));
    EXPECT_NE(w.g.LastError.find("not found"), std::string::npos) << w.g.LastError;
}

TEST(Compiler, TextPagesBeyondTheBuffersAreRefused) {
    Wall w(1, 1);
    // 251 characters make a 256-byte row frame; 252 do not fit.
    w.File("Pg.txt", "\xA7S128=\xA7H1\xA7T" + std::string(251, 'x'));
    ASSERT_TRUE(w.Compile("Pg.txt"));
    EXPECT_EQ(BytesToIntBE(w.stream.Memory() + 6, 2), 256u + 1 + 1);
    w.File("Pg.txt", "\xA7S128=\xA7H1\xA7T" + std::string(252, 'x'));
    EXPECT_FALSE(w.Compile("Pg.txt"));
    EXPECT_NE(w.g.LastError.find("Pg.txt"), std::string::npos);
    // 315 cells of 13 bytes and the closing 0x00 fit in 4096; 316 do not.
    std::string page;
    for (int i = 0; i < 315; ++i) page += "\xA7L0_0_0=X\r\n";
    w.File("Pg.txt", page);
    ASSERT_TRUE(w.Compile("Pg.txt"));
    EXPECT_EQ(BytesToIntBE(w.stream.Memory() + 6, 2), 4096u);
    w.File("Pg.txt", page + "\xA7L0_0_0=X");
    EXPECT_FALSE(w.Compile("Pg.txt"));
}

TEST(Compiler, ImagePageVector) {
    Wall w(1, 1);
    TBitmap image(96, 16, TPixelFormat::pf1bit, clWhite);  // lit black, unlit white
    image.SetPixel(5, 0, clBlack);
    image.SetPixel(95, 15, clBlack);
    ASSERT_TRUE(image.SaveToFile(w.Path("Logo.bmp")));
    ASSERT_TRUE(w.Compile("Logo.bmp/C10/E0/M2/S5"));
    ASSERT_EQ(w.stream.Size(), 262u);
    EXPECT_EQ(Slice(w.stream, 0, 8), Hex("42 00 0A 32 35 FF 00 FE"));
    const std::vector<uint8_t> file = Slice(w.stream, 8, 254);
    const std::vector<uint8_t> saved = image.SaveToBytes();
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 62), std::vector<uint8_t>(saved.begin(), saved.begin() + 62));
    // First stored row is the picture's top row; lit dots are 1 bits, nothing else is.
    std::vector<uint8_t> pixels(192, 0);
    pixels[0] = 0x04;         // (5, 0)
    pixels[15 * 12 + 11] = 0x01;  // (95, 15)
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 62, file.end()), pixels);

    // An upper-case extension is no page: skipped, nothing written.
    fs::rename(w.Path("Logo.bmp"), w.Path("LOGO.BMP"));
    ASSERT_TRUE(w.Compile("LOGO.BMP/C10\r\nnotes.doc"));
    EXPECT_EQ(w.stream.Bytes(), std::vector<uint8_t>(256, 0));
}

TEST(Compiler, RepeatedPagesCarryTheirFileAndTheirStep) {
    Wall w(1, 1);
    w.table.Address[0][0][0] = 1;
    w.File("Pg.txt", "\xA7L0_0_0=HELLO");
    TBitmap logo(96, 16, TPixelFormat::pf1bit, clWhite);
    logo.SetPixel(5, 0, clBlack);
    ASSERT_TRUE(logo.SaveToFile(w.Path("Logo.bmp")));
    TBitmap other(96, 16, TPixelFormat::pf1bit, clWhite);
    other.SetPixel(95, 15, clBlack);
    ASSERT_TRUE(other.SaveToFile(w.Path("Other.bmp")));
    // The same files again and again, by other letter cases too, between other pages.
    ASSERT_TRUE(w.Compile("Logo.bmp/C10/E0/M2/S5\r\nPg.txt/C3\r\nLOGO.bmp/C7/E1/M1/S2\r\nOther.bmp/C4\r\n"
                          "logo.bmp/C1\r\nPg.txt/C9/E1"))
        << w.g.LastError;
    const std::vector<uint8_t> text = Hex("02 31 30 48 45 4C 4C 4F 20 20 20 0A 0D 00");
    std::vector<uint8_t> logoDots(192, 0), otherDots(192, 0);
    logoDots[0] = 0x04;           // (5, 0)
    otherDots[15 * 12 + 11] = 0x01;  // (95, 15)
    // 96 x 16 dots at 1 bit, bottom-up, black then white.
    const std::vector<uint8_t> head = Hex(
        "42 4D FE 00 00 00 00 00 00 00 3E 00 00 00 28 00 00 00 60 00 00 00 10 00 00 00 01 00 01 00 "
        "00 00 00 00 C0 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 FF FF FF 00");
    auto image = [&](const std::string& step, const std::vector<uint8_t>& dots) {
        std::vector<uint8_t> v = Hex(step);
        v.insert(v.end(), head.begin(), head.end());
        v.insert(v.end(), dots.begin(), dots.end());
        return v;
    };
    std::vector<uint8_t> want = image("42 00 0A 32 35 FF 00 FE", logoDots);
    for (const auto& page : {Hex("41 00 03 FF 33 FF 00 0E"), text, image("42 00 07 31 32 31 00 FE", logoDots),
                             image("42 00 04 30 33 FF 00 FE", otherDots), image("42 00 01 30 33 FF 00 FE", logoDots),
                             Hex("41 00 09 FF 33 31 00 0E"), text})
        want.insert(want.end(), page.begin(), page.end());
    EXPECT_EQ(w.stream.Bytes(), want);

    // A page changed between two compiles is read anew.
    logo.SetPixel(5, 0, clWhite);
    ASSERT_TRUE(logo.SaveToFile(w.Path("Logo.bmp")));
    ASSERT_TRUE(w.Compile("Logo.bmp"));
    EXPECT_EQ(Slice(w.stream, 8 + 62, 192), std::vector<uint8_t>(192, 0));
}

TEST(Compiler, ImagesOfOtherFormats) {
    Wall w(1, 1);
    // A 24-bit image travels in its own format, inverted: exactly black lit.
    TBitmap colour(96, 16, TPixelFormat::pf24bit, 0x303030);
    colour.SetPixel(0, 0, clBlack);
    colour.SetPixel(1, 0, 0x0000FF);
    ASSERT_TRUE(colour.SaveToFile(w.Path("New.bmp")));
    ASSERT_TRUE(w.Compile("New.bmp/C1"));
    EXPECT_EQ(BytesToIntBE(w.stream.Memory() + 6, 2), 54u + 96 * 3 * 16);
    TBitmap back;
    ASSERT_TRUE(back.LoadFromBytes(w.stream.Memory() + 8, w.stream.Size() - 8));
    EXPECT_EQ(back.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(back.Pixel(0, 15), clWhite);
    EXPECT_EQ(back.Pixel(1, 15), clBlack);

    // A 24-bit picture of a 3 x 5 wall would wrap the 16-bit length: refused.
    Wall big(3, 5);
    ASSERT_TRUE(TBitmap(288, 80, TPixelFormat::pf24bit).SaveToFile(big.Path("Big.bmp")));
    EXPECT_FALSE(big.Compile("Big.bmp"));
    EXPECT_NE(big.g.LastError.find("too large"), std::string::npos);
    // A damaged image fails the compile with a reason.
    w.File("Bad.bmp", "BM not really");
    EXPECT_FALSE(w.Compile("Bad.bmp"));
    EXPECT_NE(w.g.LastError.find("Bad.bmp"), std::string::npos);
}

TEST(Compiler, MissingFilesAndUnsafeNames) {
    Wall w(1, 1);
    w.table.Address[0][0][0] = 1;
    w.File("Pg.txt", "\xA7L0_0_0=HELLO");
    EXPECT_FALSE(w.Compile("Pg.txt\r\nGone.txt"));
    EXPECT_EQ(Slice(w.stream, 0, 22), Hex("41 00 02 FF 33 FF 00 0E 02 31 30 48 45 4C 4C 4F 20 20 20 0A 0D 00"));
    EXPECT_EQ(w.stream.Size(), 256u);
    EXPECT_NE(w.g.LastError.find("Gone.txt"), std::string::npos);

    // No program file: false, not an exception.
    w.headers.Name = "Nothing.prg";
    EXPECT_FALSE(w.g.CompileProgram(w.stream, w.headers, w.table));
    // Step names leave the geometry folder: refused.
    w.home.Write("Secret.txt", "\xA7L0_0_0=SECRET");
    // ('/' separates the fields of a step line, so a name never holds one.)
    const std::vector<std::string> steps = {"..\\Secret.txt", "sub\\Pg.txt", "..Secret.bmp"};
    for (const std::string& step : steps) {
        EXPECT_FALSE(w.Compile(step + "/C1")) << step;
        EXPECT_NE(w.g.LastError.find("Invalid"), std::string::npos) << step;
    }
    w.headers.Name = "../Prog.prg";
    EXPECT_FALSE(w.g.CompileProgram(w.stream, w.headers, w.table));
}

TEST(Compiler, NewestDateAndEmptyPrograms) {
    Wall w(1, 1);
    const time_t base = 1767225600;  // 2026-01-01
    w.File("A.txt", "\xA7L0_0_0=A");
    w.File("B.bmp", "");
    ASSERT_TRUE(TBitmap(96, 16, TPixelFormat::pf1bit).SaveToFile(w.Path("B.bmp")));
    // Empty program: 256 zero bytes and the program's own date.
    w.File("Prog.prg", "\r\n   \r\n");
    SetMtime(w.Path("Prog.prg"), base);
    w.headers.Name = "Prog.prg";
    ASSERT_TRUE(w.g.CompileProgram(w.stream, w.headers, w.table));
    EXPECT_EQ(w.stream.Bytes(), std::vector<uint8_t>(256, 0));
    EXPECT_EQ(w.headers.Date, FileAge(w.Path("Prog.prg")));

    w.File("Prog.prg", "A.txt/C1\r\nB.bmp/C1\r\n");
    SetMtime(w.Path("Prog.prg"), base);
    SetMtime(w.Path("A.txt"), base + 3600);
    SetMtime(w.Path("B.bmp"), base - 3600);
    ASSERT_TRUE(w.g.CompileProgram(w.stream, w.headers, w.table));
    EXPECT_EQ(w.headers.Date, FileAge(w.Path("A.txt")));
    SetMtime(w.Path("B.bmp"), base + 7200);
    ASSERT_TRUE(w.g.CompileProgram(w.stream, w.headers, w.table));
    EXPECT_EQ(w.headers.Date, FileAge(w.Path("B.bmp")));
    EXPECT_EQ(w.stream.Size(), 8 + 14u + 8 + 254);  // past 256: no padding
    // A failed compile leaves the date alone.
    w.headers.Date = 12345;
    w.File("Prog.prg", "A.txt\r\nMissing.bmp");
    EXPECT_FALSE(w.g.CompileProgram(w.stream, w.headers, w.table));
    EXPECT_EQ(w.headers.Date, 12345);
}

TEST(Compiler, MixedProgramOnEveryWallSize) {
    for (int across = 1; across <= 3; ++across)
        for (int down = 1; down <= 5 && across * down <= 15; ++down) {
            SCOPED_TRACE(std::to_string(across) + " x " + std::to_string(down));
            Wall w(across, down);
            AutoNumberLineAddresses(w.table, across, down, 1);
            std::string page;
            for (int y = 0; y < down; ++y)
                for (int x = 0; x < across; ++x)
                    for (int n = 0; n < 4; ++n)
                        page += "\xA7L" + std::to_string(x) + "_" + std::to_string(y) + "_" + std::to_string(n) + "=C" +
                                std::to_string(x) + std::to_string(y) + std::to_string(n) + "\r\n";
            page += "\xA7S" + std::to_string(128 + 2 * down - 1) + "=\xA7H2\xA7TBOTTOM";
            w.File("Text.txt", page);
            TBitmap image(across * 96, down * 16, TPixelFormat::pf1bit, clWhite);
            image.SetPixel(0, 0, clBlack);  // top left lit
            ASSERT_TRUE(image.SaveToFile(w.Path("Pic.bmp")));
            ASSERT_TRUE(w.Compile("Text.txt/C3/E0/M0/S1\r\nPic.bmp/C4/E1/M3/S2\r\nText.txt\r\n")) << w.g.LastError;

            const uint8_t* s = w.stream.Memory();
            size_t at = 0;
            // Text page: one 13-byte cell frame per line in file order, then the row frame.
            ASSERT_EQ(s[at], 'A');
            const size_t cells = static_cast<size_t>(across * down * 4);
            const size_t textLength = cells * 13 + (6 + 5 + 1) + 1;
            ASSERT_EQ(BytesToIntBE(s + at + 6, 2), textLength);
            const uint8_t* p = s + at + 8;
            size_t i = 0;
            for (int y = 0; y < down; ++y)
                for (int x = 0; x < across; ++x)
                    for (int n = 0; n < 4; ++n, ++i) {
                        const int address = w.table.Address[x][y][n];
                        const std::string frame = TextLineFrameBytes(
                            "C" + std::to_string(x) + std::to_string(y) + std::to_string(n), false, 0, -1, address);
                        ASSERT_EQ(std::string(reinterpret_cast<const char*>(p + i * 13), 12), frame) << x << y << n;
                        ASSERT_EQ(p[i * 13 + 12], 0x0D);
                    }
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + cells * 13), 12),
                      "\x02" + std::string(1, static_cast<char>(0x80 + 2 * down - 1)) + "02BOTTOM\n\r");
            EXPECT_EQ(p[textLength - 1], 0x00);
            at += 8 + textLength;
            // Image page: the prepared 1-bit file.
            ASSERT_EQ(s[at], 'B');
            EXPECT_EQ(std::vector<uint8_t>(s + at + 1, s + at + 6), Hex("00 04 33 32 31"));
            const size_t stride = static_cast<size_t>(across) * 12;
            const size_t imageLength = 62 + stride * down * 16;
            ASSERT_EQ(BytesToIntBE(s + at + 6, 2), imageLength);
            TBitmap expected = image;
            ASSERT_TRUE(w.g.PrepareBitmapForPanel(expected, true));
            const std::vector<uint8_t> file = expected.SaveToBytes();
            EXPECT_EQ(std::vector<uint8_t>(s + at + 8, s + at + 8 + imageLength), file);
            EXPECT_EQ(s[at + 8 + 62], 0x80);  // the picture's top left dot: first stored row, first bit
            at += 8 + imageLength;
            // The text page again with the default step values.
            EXPECT_EQ(std::vector<uint8_t>(s + at, s + at + 6), Hex("41 00 02 FF 33 FF"));
            at += 8 + textLength;
            EXPECT_EQ(w.stream.Size(), std::max<size_t>(at, 256));
        }
}

TEST(Compiler, LiveStepHeader) {
    ProgramStep step;
    step.Time = 10;
    step.Effect = 2;
    step.Speed = 5;
    step.ClearPrevious = true;
    uint8_t h[8];
    EXPECT_EQ(BuildLiveStepHeader(h, step, 192), 8);
    EXPECT_EQ(std::vector<uint8_t>(h, h + 8), Hex("42 00 0A 32 35 31 00 C8"));
    step.ClearPrevious = false;
    step.Time = 65537;
    BuildLiveStepHeader(h, step, 2880);
    EXPECT_EQ(std::vector<uint8_t>(h, h + 8), Hex("42 00 01 32 35 FF 0B 48"));
    // Values are cut to their field.
    step.Effect = 2147483647;
    step.Speed = 256 + 5;
    BuildLiveStepHeader(h, step, 65530);
    EXPECT_EQ(std::vector<uint8_t>(h, h + 8), Hex("42 00 01 2F 35 FF 00 02"));
    step.Effect = 2;
    step.Speed = 5;
    // The compiled form of the same step counts the payload alone.
    const PageHeader c = MakePageHeader(true, step, 254);
    EXPECT_EQ(std::vector<uint8_t>(c.begin(), c.end()), Hex("42 00 01 32 35 FF 00 FE"));
}

// A step that cannot be compiled is refused with its line in the program file; a
// missing or non-digit number takes its default, as program files rely on.
TEST(Compiler, RefusedStepsNameTheirLine) {
    Wall w(1, 1);
    w.table.Address[0][0][0] = 1;
    w.File("Pg.txt", "\xA7L0_0_0=HELLO");
    struct Case {
        const char* what;
        std::string program;
        std::string error;  // "" = compiles
    };
    const std::vector<Case> cases = {
        {"missing page on line 3 (blank line counted)", "Pg.txt\r\n\r\nGone.txt/C5", "line 3: "},
        {"folder in the name", "Pg.txt\r\n..\\Pg.txt", "line 2: Invalid"},
        {"no file name", "/C5/E1/M0/S3", "line 1: no usable file name"},
        {"blanks only before the fields", "Pg.txt\r\n   /C5", "line 2: no usable file name"},
        {"blanks around a page name", " Pg.txt /C1", "line 1: no usable file name"},
        {"control character", std::string("Pg\x01.txt/C1"), "line 1: no usable file name"},
        {"numbers missing or not digits take defaults", "Pg.txt/Cx/E/M?/S", ""},
        {"not a page: skipped", "notes.doc/C1\r\nPg.txt", ""},
    };
    for (const Case& c : cases) {
        const bool ok = w.Compile(c.program);
        EXPECT_EQ(ok, c.error.empty()) << c.what << ": " << w.g.LastError;
        if (!c.error.empty()) {
            EXPECT_EQ(w.g.LastError.rfind(c.error, 0), 0u) << c.what << ": " << w.g.LastError;
        }
    }
    // The missing page's reason stays in the message after its line.
    ASSERT_FALSE(w.Compile("Pg.txt\r\nGone.txt"));
    EXPECT_NE(w.g.LastError.find("Gone.txt"), std::string::npos) << w.g.LastError;
    // Defaults: time 2, no clear, speed 3.
    ASSERT_TRUE(w.Compile("Pg.txt/Cx/E/M?/S"));
    EXPECT_EQ(Slice(w.stream, 0, 6), Hex("41 00 02 FF 33 FF"));
}
