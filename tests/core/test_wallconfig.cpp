// The wall configuration file: keys, defaults and what a save keeps of the file.
#include <gtest/gtest.h>

#include <string>

#include "Files.h"
#include "IniFile.h"
#include "TempDir.h"
#include "WallConfigFile.h"

namespace {

// A failed read is recorded as a test failure, and the test then goes on with whatever s holds.
std::string ReadAll(const std::string& path) {
    std::string s;
    EXPECT_TRUE(ReadFileBytes(path, s)) << path;
    return s;
}

// Writes cfg's keys into an INI file opened on path and returns whether UpdateFile succeeded.
bool Save(const WallConfigFile& cfg, const std::string& path) {
    TIniFile ini(path);
    cfg.Write(ini);
    return ini.UpdateFile();
}

// Starts from a default-constructed WallConfigFile, so any key the file lacks keeps its default.
WallConfigFile Load(const std::string& path) {
    WallConfigFile cfg;
    cfg.Read(TIniFile(path));
    return cfg;
}

// The lines of one section, header included, as the file has them; blank lines after it left out.
std::string Section(const std::string& text, const std::string& name) {
    // The header must match exactly, case included; the slice ends just after the CRLF that comes
    // before the next "[".
    const size_t at = text.find("[" + name + "]");
    if (at == std::string::npos) return "";
    const size_t end = text.find("\r\n[", at);
    std::string s = text.substr(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    while (s.size() >= 4 && s.compare(s.size() - 4, 4, "\r\n\r\n") == 0) s.resize(s.size() - 2);
    return s;
}

}  // namespace

TEST(WallConfigFile, ThreeByFiveRoundTripKeepsForeignSections) {
    TTempDir dir("pw-wallconf");
    // A file saved before for another wall, with sections of other owners around it.
    const std::string before =
        "; hand-written note\r\n"
        "[System]\r\nVelkran_0=V1.02\r\nQWT_0_1=V2.00\r\n\r\n"
        "[Display]\r\nX=1\r\nY=1\r\nLine_0_00=9\r\nLine_4_23=9\r\nStale=1\r\n\r\n"
        "[Crono]\r\nCrono_4_2=3\r\nOld=1\r\n\r\n"
        "[Other]\r\nkeep = this \r\n";
    // Write returns the path of the file it wrote, which is then used for both save and load.
    const std::string path = dir.Write("wall.vis", before);

    WallConfigFile cfg;
    cfg.Across = 3;
    cfg.Down = 5;
    cfg.VerticalMode = true;
    cfg.Brightness[0] = 10;
    cfg.Brightness[1] = 55;
    cfg.Brightness[2] = 95;
    int k = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x) {
            // Height modes alternate on a checkerboard: where x + y is odd the mode is 2,
            // elsewhere 1.
            cfg.LineAddresses.HeightMode[x][y] = (x + y) % 2 ? 2 : 1;
            // k counts 0..59, four per display, row by row; k % 41 gives 1..40, and k = 0 and k =
            // 41 (display x 1, y 3, slot 1) give -1.
            for (int n = 0; n < 4; ++n, ++k) cfg.LineAddresses.Address[x][y][n] = k % 41 ? k % 41 : -1;  // -1 among them
        }
    cfg.Cp540Unit = 2;
    cfg.Cp540Height = 2;
    // Four line values per display: display (2, 4) gets 1, 2, 2, 2, and display (0, 1) gets 1 in
    // its first line only.
    const int fourLines[4] = {1, 2, 2, 2};
    for (int j = 0; j < 4; ++j) cfg.Cp540DisplayTable[2][4][j] = fourLines[j];
    cfg.Cp540DisplayTable[0][1][0] = 1;
    ASSERT_TRUE(Save(cfg, path));

    const std::string text = ReadAll(path);
    // Foreign sections and the note are kept byte for byte; the old wall's keys are gone.
    EXPECT_EQ(text.rfind("; hand-written note\r\n[System]\r\nVelkran_0=V1.02\r\nQWT_0_1=V2.00\r\n\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("[Other]\r\nkeep = this \r\n"), std::string::npos) << text;
    for (const char* gone : {"Stale", "Old=", "Line_0_00=9", "Crono_4_2=3"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
    // "X" is the number down, "Y" the number across; display (x, y) is written row first.
    const std::string display = Section(text, "Display");
    // Keys take the form Line_<y>_<x><slot> and Dim_<y>_<x>, so Line_4_23 is display x 2, y 4,
    // slot 3, and Dim_1_0 is the height mode 2 of display (0, 1).
    EXPECT_EQ(display.rfind("[Display]\r\nX=5\r\nY=3\r\nVerticalMode=1\r\nLine_0_00=", 0), 0u) << display;
    EXPECT_NE(display.find("\r\nLine_4_23=" + std::to_string(cfg.LineAddresses.Address[2][4][3]) + "\r\nDim_4_2=1\r\n"),
              std::string::npos)
        << display;
    EXPECT_NE(display.find("\r\nDim_1_0=2\r\n"), std::string::npos) << display;
    // Brightness keys 1..3 hold Brightness[0..2] in order.
    EXPECT_EQ(Section(text, "Brightness"), "[Brightness]\r\n1=10\r\n2=55\r\n3=95\r\n");
    // One Crono key a display: the last line above 0.
    EXPECT_EQ(Section(text, "Crono"), "[Crono]\r\nCronoMode=2\r\nHeight=2\r\nCrono_1_0=1\r\nCrono_4_2=2\r\n");

    // On load one Crono value fills all four lines, so (2, 4) comes back as 2, 2, 2, 2 and (0, 1)
    // as 1, 1, 1, 1.
    WallConfigFile back = Load(path);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(back.Cp540DisplayTable[2][4][j], 2) << j;
        EXPECT_EQ(back.Cp540DisplayTable[0][1][j], 1) << j;
    }
    // Apart from the CP540 lines, everything comes back as it was written.
    for (int j = 0; j < 4; ++j) {
        // Putting back the line values that were written lets operator== compare everything else.
        back.Cp540DisplayTable[2][4][j] = fourLines[j];
        back.Cp540DisplayTable[0][1][j] = j == 0;
    }
    EXPECT_TRUE(back == cfg);

    // A second save of the same wall gives the same sections, in the same places.
    ASSERT_TRUE(Save(Load(path), path));
    const std::string again = ReadAll(path);
    for (const char* name : {"System", "Display", "Brightness", "Crono", "Other"})
        EXPECT_EQ(Section(again, name), Section(text, name)) << name;
    EXPECT_EQ(again, text);
}

TEST(WallConfigFile, SmallWallWritesOnlyItsDisplays) {
    TTempDir dir("pw-wallconf");
    WallConfigFile cfg;
    cfg.Across = 2;
    cfg.Down = 1;
    for (int x = 0; x < 2; ++x)
        for (int n = 0; n < 4; ++n) cfg.LineAddresses.Address[x][0][n] = 4 * x + n + 1;
    // Down is 1, so row y = 1 lies outside the wall and its address is not written.
    cfg.LineAddresses.Address[0][1][0] = 33;  // a display outside the wall
    const std::string path = dir / "small.vis";
    ASSERT_TRUE(Save(cfg, path));
    // Only the displays of row 0 appear, each with its four Line keys followed by its Dim key; the
    // default height mode is 1.
    EXPECT_EQ(Section(ReadAll(path), "Display"),
              "[Display]\r\nX=1\r\nY=2\r\nVerticalMode=0\r\n"
              "Line_0_00=1\r\nLine_0_01=2\r\nLine_0_02=3\r\nLine_0_03=4\r\nDim_0_0=1\r\n"
              "Line_0_10=5\r\nLine_0_11=6\r\nLine_0_12=7\r\nLine_0_13=8\r\nDim_0_1=1\r\n");
}

TEST(WallConfigFile, MissingKeysReadAsDefaults) {
    TTempDir dir("pw-wallconf");
    // Three sources: a missing file, a file without the sections read, and a file holding a few
    // keys.
    for (const std::string& path : {dir / "none.vis", dir.Write("empty.vis", "[System]\r\nx=1\r\n"),
                                    dir.Write("partial.vis", "[Display]\r\nY=2\r\nLine_0_11=17\r\n[Crono]\r\nCrono_0_1=4\r\n")}) {
        SCOPED_TRACE(path);
        const WallConfigFile cfg = Load(path);
        const bool partial = path == dir / "partial.vis";
        EXPECT_EQ(cfg.Down, 1);
        // The file's Y key is the number across, so partial.vis gives Across 2 while Down keeps
        // its default of 1.
        EXPECT_EQ(cfg.Across, partial ? 2 : 1);
        EXPECT_FALSE(cfg.VerticalMode);
        EXPECT_EQ(cfg.Brightness[0], 40);
        EXPECT_EQ(cfg.Brightness[1], 70);
        EXPECT_EQ(cfg.Brightness[2], 100);
        EXPECT_EQ(cfg.Cp540Unit, 0);
        EXPECT_EQ(cfg.Cp540Height, 1);
        // Every display of the largest wall: addresses 1..4, one four-line mode.
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 5; ++y) {
                EXPECT_EQ(cfg.LineAddresses.HeightMode[x][y], 1);
                for (int n = 0; n < 4; ++n) {
                    // Line_0_11 is y 0, x 1, slot 1, the only address partial.vis sets.
                    const int want = partial && x == 1 && y == 0 && n == 1 ? 17 : n + 1;
                    EXPECT_EQ(cfg.LineAddresses.Address[x][y][n], want) << x << y << n;
                    // Crono_0_1 (y 0, x 1) fills all four lines of that display with 4; every
                    // other display reads 0.
                    EXPECT_EQ(cfg.Cp540DisplayTable[x][y][n], partial && x == 1 && y == 0 ? 4 : 0);
                }
            }
    }
}

// What a hand-edited or foreign file may hold is brought into the program's ranges.
TEST(WallConfigFile, KeepInRangesBringsEveryValueIntoItsRange) {
    struct Case {
        const char* key;  // in section Display, Brightness or Crono
        const char* section;
        int value;
        int expected;
    };
    const Case cases[] = {
        {"Dim_0_0", "Display", 2, 2},       {"Dim_0_0", "Display", 3, 1},       {"Dim_0_0", "Display", 0, 1},
        {"Line_0_00", "Display", 1, 1},     {"Line_0_00", "Display", 40, 40},   {"Line_0_00", "Display", 41, -1},
        {"Line_0_00", "Display", 0, -1},    {"Line_0_00", "Display", -1, -1},   {"Line_0_00", "Display", -7, -1},
        {"1", "Brightness", 4, 5},          {"1", "Brightness", 5, 5},          {"1", "Brightness", 100, 100},
        {"1", "Brightness", 250, 100},      {"Crono_0_0", "Crono", 2, 2},       {"Crono_0_0", "Crono", 3, 0},
        {"Crono_0_0", "Crono", -1, 0},      {"CronoMode", "Crono", 3, 3},       {"CronoMode", "Crono", 7, 0},
        {"Height", "Crono", 2, 2},          {"Height", "Crono", 0, 1},
    };
    TTempDir dir("pw-wallconf");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key + "=" + std::to_string(c.value));
        const std::string line = std::string(c.key) + "=" + std::to_string(c.value) + "\r\n";
        const bool display = std::string(c.section) == "Display";
        // A Display key is placed straight into the Display section already begun; any other key
        // opens its own section.
        const std::string rest = display ? line : "[" + std::string(c.section) + "]\r\n" + line;
        // Each case writes over the same file, so one case's keys never leak into the next.
        const std::string path = dir.Write("ranges.vis", "[Display]\r\nX=1\r\nY=1\r\n" + rest);
        WallConfigFile cfg = Load(path);
        cfg.KeepInRanges();
        const std::string key = c.key;
        const int got = key == "Dim_0_0"        ? cfg.LineAddresses.HeightMode[0][0]
                        : key == "Line_0_00"    ? cfg.LineAddresses.Address[0][0][0]
                        : key == "1"            ? cfg.Brightness[0]
                        : key == "Crono_0_0"    ? cfg.Cp540DisplayTable[0][0][3]
                        : key == "CronoMode"    ? cfg.Cp540Unit
                                                : cfg.Cp540Height;
        EXPECT_EQ(got, c.expected);
    }
}

TEST(WallConfigFile, CheckRefusesWhatIsNoConfigurationFile) {
    TTempDir dir("pw-wallconf");
    // The start of an OLE2 compound file (an .xls sheet): binary, NUL bytes among the text.
    const char sheetBytes[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0[Display]\r\nX=1\r\n";
    // sizeof counts the closing zero byte, hence the - 1; the zeros inside the text are kept.
    const std::string sheet(sheetBytes, sizeof sheetBytes - 1);
    // "[Display]" and "X=2" as UTF-16 little-endian with its byte-order mark.
    std::string wide("\xFF\xFE", 2);
    // Each ASCII character followed by a zero byte is its UTF-16 little-endian form.
    for (char ch : std::string("[Display]\r\nX=2\r\n")) wide += std::string{ch, '\0'};
    // From the table: a lower-case header and an empty Display section still pass, and so does
    // UTF-16 text with a byte-order mark; binary with zero bytes is NotText, text without Display
    // (an empty file included) is NoDisplaySection, and a missing file is Unreadable.
    const struct {
        std::string path;
        WallConfigFileCheck expected;
    } cases[] = {
        {dir.Write("good.vis", "[Display]\r\nX=1\r\n"), WallConfigFileCheck::Ok},
        {dir.Write("empty-display.txt", "; note\r\n[display]\r\n"), WallConfigFileCheck::Ok},
        {dir.Write("wide.vis", wide), WallConfigFileCheck::Ok},
        {dir.Write("sheet.xls", sheet), WallConfigFileCheck::NotText},
        {dir.Write("other.vis", "[System]\r\nVelkran_0=V1.02\r\n"), WallConfigFileCheck::NoDisplaySection},
        {dir.Write("nothing.vis", ""), WallConfigFileCheck::NoDisplaySection},
        {dir / "missing.vis", WallConfigFileCheck::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CheckWallConfigFile(c.path), c.expected);
        // The message is empty only for Ok, and every other message names the path.
        const std::string text = WallConfigFileCheckText(c.expected, c.path);
        EXPECT_EQ(text.empty(), c.expected == WallConfigFileCheck::Ok) << text;
        if (!text.empty()) {
            EXPECT_NE(text.find(c.path), std::string::npos) << text;
        }
    }
}

TEST(WallConfigFile, OnlyVisFilesAreWrittenOver) {
    // ".vis" is matched regardless of case; another extension is replaced ("wall.xls" gives
    // "wall.vis"), only the last one counts ("wall.vis.txt" gives "wall.vis.vis"), and a dot in a
    // folder name is no extension.
    const struct {
        const char* path;
        bool vis;
        const char* saveName;
    } cases[] = {
        {"/w/wall.vis", true, "/w/wall.vis"},   {"/w/WALL.VIS", true, "/w/WALL.VIS"},
        {"/w/wall.xls", false, "/w/wall.vis"},  {"/w/wall.txt", false, "/w/wall.vis"},
        {"/w/wall", false, "/w/wall.vis"},      {"/w.d/wall", false, "/w.d/wall.vis"},
        {"/w/wall.vis.txt", false, "/w/wall.vis.vis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(HasWallConfigExtension(c.path), c.vis);
        EXPECT_EQ(WithWallConfigExtension(c.path), c.saveName);
    }
}

// Display and Crono are written whole where they stand: lines without '=', comments and a
// second copy of the section go, so the first save already gives what every later one gives.
TEST(WallConfigFile, SectionsAreRewrittenWhole) {
    TTempDir dir("pw-wallconf");
    const std::string path = dir.Write("hand.vis",
                                       "[Display]\r\nLine_0_00\r\n; old note\r\nX=1\r\nY=1\r\n\r\n"
                                       "[Brightness]\r\n1=40\r\n; levels\r\n\r\n"
                                       "[Crono]\r\nCrono_0_0\r\n; crono note\r\n\r\n"
                                       "[Other]\r\nk=v\r\n\r\n"
                                       "[display]\r\nLine_0_01=9\r\n");
    WallConfigFile cfg;
    // A default-constructed config is saved; it writes -1 for each address, whereas a load fills
    // missing addresses with 1..4.
    ASSERT_TRUE(Save(cfg, path));
    const std::string first = ReadAll(path);
    // Brightness keeps its comment and gains keys 2 and 3 after it, while Display and Crono lose
    // their stray lines and the second, lower-case Display copy disappears.
    EXPECT_EQ(first,
              "[Display]\r\nX=1\r\nY=1\r\nVerticalMode=0\r\n"
              "Line_0_00=-1\r\nLine_0_01=-1\r\nLine_0_02=-1\r\nLine_0_03=-1\r\nDim_0_0=1\r\n\r\n"
              "[Brightness]\r\n1=40\r\n; levels\r\n2=70\r\n3=100\r\n\r\n"
              "[Crono]\r\nCronoMode=0\r\nHeight=1\r\n\r\n"
              "[Other]\r\nk=v\r\n\r\n");
    // A load and save of the result must give the same bytes again.
    ASSERT_TRUE(Save(Load(path), path));
    EXPECT_EQ(ReadAll(path), first);
}
