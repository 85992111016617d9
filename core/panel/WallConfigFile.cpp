#include "WallConfigFile.h"

#include <algorithm>
#include <string>

namespace {

std::string Display(int y, int x) { return std::to_string(y) + "_" + std::to_string(x); }
std::string LineKey(int y, int x, int n) { return "Line_" + Display(y, x) + std::to_string(n); }
std::string DimKey(int y, int x) { return "Dim_" + Display(y, x); }
std::string CronoKey(int y, int x) { return "Crono_" + Display(y, x); }
std::string LevelKey(int level) { return std::to_string(level + 1); }

}  // namespace

void WallConfigFile::Read(const TIniFile& ini) {
    Down = ini.ReadInteger("Display", "X", 1);
    Across = ini.ReadInteger("Display", "Y", 1);
    VerticalMode = ini.ReadBool("Display", "VerticalMode", false);
    for (int i = 0; i < 3; ++i) Brightness[i] = ini.ReadInteger("Brightness", LevelKey(i), DefaultBrightness[i]);
    // The window takes the displays of the wall it ends up with, which its limits may
    // make smaller than the file's: read them all.
    for (int y = 0; y < MaxDown; ++y)
        for (int x = 0; x < MaxAcross; ++x) {
            for (int n = 0; n < LineSlots; ++n) LineAddresses.Address[x][y][n] = ini.ReadInteger("Display", LineKey(y, x, n), n + 1);
            LineAddresses.HeightMode[x][y] = ini.ReadInteger("Display", DimKey(y, x), 1);
        }
    Cp540Unit = ini.ReadInteger("Crono", "CronoMode", 0);
    Cp540Height = ini.ReadInteger("Crono", "Height", 1);
    for (int x = 0; x < MaxAcross; ++x)
        for (int y = 0; y < MaxDown; ++y) {
            const int v = ini.ReadInteger("Crono", CronoKey(y, x), 0);
            for (int j = 0; j < LineSlots; ++j) Cp540DisplayTable[x][y][j] = v;
        }
}

void WallConfigFile::Write(TIniFile& ini) const {
    ini.EraseSection("Display");
    ini.WriteInteger("Display", "X", Down);
    ini.WriteInteger("Display", "Y", Across);
    ini.WriteBool("Display", "VerticalMode", VerticalMode);
    for (int i = 0; i < 3; ++i) ini.WriteInteger("Brightness", LevelKey(i), Brightness[i]);
    const int down = std::clamp(Down, 0, MaxDown), across = std::clamp(Across, 0, MaxAcross);
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x) {
            for (int n = 0; n < LineSlots; ++n) ini.WriteInteger("Display", LineKey(y, x, n), LineAddresses.Address[x][y][n]);
            ini.WriteInteger("Display", DimKey(y, x), LineAddresses.HeightMode[x][y]);
        }
    ini.EraseSection("Crono");
    ini.WriteInteger("Crono", "CronoMode", Cp540Unit);
    ini.WriteInteger("Crono", "Height", Cp540Height);
    // The key has no line: the last line above 0 gives the display's value.
    for (int x = 0; x < MaxAcross; ++x)
        for (int y = 0; y < MaxDown; ++y)
            for (int j = 0; j < LineSlots; ++j)
                if (Cp540DisplayTable[x][y][j] > 0) ini.WriteInteger("Crono", CronoKey(y, x), Cp540DisplayTable[x][y][j]);
}
