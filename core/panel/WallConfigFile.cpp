/*
 * Reads and writes a wall's settings as INI keys and brings loaded values into range. Read fills
 * every display up to MaxDown by MaxAcross. Write stores only the wall's Down by Across displays
 * and rewrites the Display and Crono sections whole. The free functions check a chosen file, word
 * the result of that check, and handle the .vis extension on save.
 */
#include "WallConfigFile.h"

#include <algorithm>
#include <string>

#include "Files.h"
#include "Utils.h"

namespace {

std::string Display(int y, int x) { return std::to_string(y) + "_" + std::to_string(x); }
std::string LineKey(int y, int x, int n) { return "Line_" + Display(y, x) + std::to_string(n); }
std::string DimKey(int y, int x) { return "Dim_" + Display(y, x); }
std::string CronoKey(int y, int x) { return "Crono_" + Display(y, x); }
// Brightness levels 0..2 are the keys "1" to "3".
std::string LevelKey(int level) { return std::to_string(level + 1); }

}  // namespace

void WallConfigFile::Read(const TIniFile& ini) {
    // Key X holds Down and key Y holds Across, in Write as well.
    Down = ini.ReadInteger("Display", "X", 1);
    Across = ini.ReadInteger("Display", "Y", 1);
    VerticalMode = ini.ReadBool("Display", "VerticalMode", false);
    for (int i = 0; i < 3; ++i) Brightness[i] = ini.ReadInteger("Brightness", LevelKey(i), DefaultBrightness[i]);
    // The window takes the displays of the wall it ends up with, which its limits may
    // make smaller than the file's: read them all.
    for (int y = 0; y < MaxDown; ++y)
        for (int x = 0; x < MaxAcross; ++x) {
            // A missing address defaults to the slot number plus one, and a missing height mode to
            // 1.
            for (int n = 0; n < LineSlots; ++n) LineAddresses.Address[x][y][n] = ini.ReadInteger("Display", LineKey(y, x, n), n + 1);
            LineAddresses.HeightMode[x][y] = ini.ReadInteger("Display", DimKey(y, x), 1);
        }
    Cp540Unit = ini.ReadInteger("Crono", "CronoMode", 0);
    Cp540Height = ini.ReadInteger("Crono", "Height", 1);
    for (int x = 0; x < MaxAcross; ++x)
        for (int y = 0; y < MaxDown; ++y) {
            // The file keeps one Crono value per display, and it is copied to every line slot.
            const int v = ini.ReadInteger("Crono", CronoKey(y, x), 0);
            for (int j = 0; j < LineSlots; ++j) Cp540DisplayTable[x][y][j] = v;
        }
}

void WallConfigFile::Write(TIniFile& ini) const {
    // Display and Crono are rewritten whole where they stand (whatever else they held
    // goes), so saving the same wall again writes the same bytes.
    ini.ClearSection("Display");
    ini.WriteInteger("Display", "X", Down);
    ini.WriteInteger("Display", "Y", Across);
    ini.WriteBool("Display", "VerticalMode", VerticalMode);
    for (int i = 0; i < 3; ++i) ini.WriteInteger("Brightness", LevelKey(i), Brightness[i]);
    // Only the wall's own displays are written, with Down and Across clamped to the table.
    // Displays outside it read back with their defaults.
    const int down = std::clamp(Down, 0, MaxDown), across = std::clamp(Across, 0, MaxAcross);
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x) {
            for (int n = 0; n < LineSlots; ++n) ini.WriteInteger("Display", LineKey(y, x, n), LineAddresses.Address[x][y][n]);
            ini.WriteInteger("Display", DimKey(y, x), LineAddresses.HeightMode[x][y]);
        }
    ini.ClearSection("Crono");
    ini.WriteInteger("Crono", "CronoMode", Cp540Unit);
    ini.WriteInteger("Crono", "Height", Cp540Height);
    // The key has no line: the last line above 0 gives the display's value.
    for (int x = 0; x < MaxAcross; ++x)
        for (int y = 0; y < MaxDown; ++y)
            for (int j = 0; j < LineSlots; ++j)
                if (Cp540DisplayTable[x][y][j] > 0) ini.WriteInteger("Crono", CronoKey(y, x), Cp540DisplayTable[x][y][j]);
}

void WallConfigFile::KeepInRanges() {
    for (int x = 0; x < LineAddressColumns; ++x)
        for (int y = 0; y < LineAddressRows; ++y) {
            int& mode = LineAddresses.HeightMode[x][y];
            // Any height mode but 2 becomes 1, and an address outside
            // MinLineAddress..MaxLineAddress becomes -1.
            if (mode != 2) mode = 1;
            for (int& a : LineAddresses.Address[x][y])
                if (a < MinLineAddress || a > MaxLineAddress) a = -1;
        }
    // Brightness 0 becomes 5 and 150 becomes 100; Crono values outside 0..2 become 0.
    for (int& b : Brightness) b = std::clamp(b, 5, 100);
    for (auto& column : Cp540DisplayTable)
        for (auto& display : column)
            for (int& v : display)
                if (v < 0 || v > 2) v = 0;
    if (Cp540Unit < 0 || Cp540Unit > 3) Cp540Unit = 0;
    if (Cp540Height != 2) Cp540Height = 1;
}

WallConfigFileCheck CheckWallConfigFile(const std::string& path) {
    std::string bytes;
    // Checks run in order and the first failing one is named: unreadable, not INI text, then no
    // Display section. The last check reads the file again through TIniFile.
    if (!ReadFileBytes(path, bytes)) return WallConfigFileCheck::Unreadable;
    if (!IsIniText(bytes)) return WallConfigFileCheck::NotText;
    if (!TIniFile(path).SectionExists("Display")) return WallConfigFileCheck::NoDisplaySection;
    return WallConfigFileCheck::Ok;
}

std::string WallConfigFileCheckText(WallConfigFileCheck check, const std::string& path) {
    switch (check) {
        case WallConfigFileCheck::Ok: return "";
        case WallConfigFileCheck::Unreadable: return "The file " + path + " cannot be read.";
        case WallConfigFileCheck::NotText:
            return "The file " + path + " is not a configuration file (it is not INI text).";
        case WallConfigFileCheck::NoDisplaySection:
            return "The file " + path + " is not a configuration file (it has no Display section).";
    }
    // A value outside the enumeration gives no text.
    return "";
}

// The extension is compared case-folded, so "WALL.VIS" counts.
bool HasWallConfigExtension(const std::string& path) { return FoldCase(ExtractFileExt(path)) == ".vis"; }

std::string WithWallConfigExtension(const std::string& path) {
    // "wall" becomes "wall.vis", while "wall.vis" is kept as it is.
    return HasWallConfigExtension(path) ? path : ChangeFileExt(path, ".vis");
}

std::string SaveAsOverwriteQuestion(const std::string& chosen, const std::string& written) {
    // A question is needed only when the extension changed the chosen name and the changed name
    // exists. For example, "wall" written as an existing "wall.vis" asks about "wall.vis".
    if (written == chosen || !FileExists(written)) return "";
    return ExtractFileName(written) + " already exists.\r\nDo you want to replace it?";
}
