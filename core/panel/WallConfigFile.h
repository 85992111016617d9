#pragma once
// The wall configuration file (".vis"): an INI file with the sections Display,
// Brightness and Crono. Display "X" holds the number of displays DOWN and "Y"
// the number ACROSS (the opposite of the controller's record). Per display,
// row y and column x: "Line_y_x" + n (n = 0..3) its line addresses, "Dim_y_x"
// its height mode, "Crono_y_x" its CP540 value. Writing rewrites Display and Crono
// whole (each section keeps its place) and keeps every other section of the file as
// it was.
#include <string>

#include "Configuration.h"
#include "IniFile.h"
#include "LineAddress.h"

struct WallConfigFile {
    int Down = 1;    // "X"
    int Across = 1;  // "Y"
    bool VerticalMode = false;
    int Brightness[3] = {DefaultBrightness[0], DefaultBrightness[1], DefaultBrightness[2]};  // percent, levels 1..3
    // Height modes and line addresses. Read fills every display of the largest wall
    // (keys missing: addresses 1..4, mode 1); Write writes those of Across x Down.
    LineAddressTable LineAddresses;
    int Cp540Unit = 0;    // "CronoMode"
    int Cp540Height = 1;  // "Height"
    // [x][y][line]: one value a display in the file; read back into all four lines.
    int Cp540DisplayTable[MaxAcross][MaxDown][LineSlots] = {};

    // Every value from the file; a missing key (or file) gives its default, values as they stand.
    void Read(const TIniFile& ini);
    // Into the INI in memory; the caller writes it to disk (TIniFile::UpdateFile).
    void Write(TIniFile& ini) const;
    // Brings what a hand-edited or foreign file may hold into the program's ranges, so
    // that nothing the page or the controller cannot take gets further: height mode 2
    // else 1, line addresses 1..40 else -1, brightness clamped to 5..100, CP540 values
    // 0..2 else 0, CP540 unit 0..3 else 0, CP540 height 1..2 else 1.
    void KeepInRanges();

    bool operator==(const WallConfigFile&) const = default;
};

// Whether a file can be opened as a wall configuration file: it must be INI text
// (no NUL byte, unless it is UTF-16 with a byte-order mark) and hold a Display section.
enum class WallConfigFileCheck { Ok, Unreadable, NotText, NoDisplaySection };
WallConfigFileCheck CheckWallConfigFile(const std::string& path);
// The operator's message for a file that did not pass the check ("" for Ok).
std::string WallConfigFileCheckText(WallConfigFileCheck check, const std::string& path);

// Save writes INI text only over a ".vis" file (letter case ignored): a file opened
// as .xls or .txt is never written over.
bool HasWallConfigExtension(const std::string& path);
// The name Save as writes: the chosen name with the extension ".vis".
std::string WithWallConfigExtension(const std::string& path);
// The question to ask before Save as writes over an existing file the save dialog did
// not confirm (written differs from the chosen name); "" when there is nothing to ask.
std::string SaveAsOverwriteQuestion(const std::string& chosen, const std::string& written);
