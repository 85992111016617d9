#pragma once
// The wall configuration file (".vis"): an INI file with the sections Display,
// Brightness and Crono. Display "X" holds the number of displays DOWN and "Y"
// the number ACROSS (the opposite of the controller's record). Per display,
// row y and column x: "Line_y_x" + n (n = 0..3) its line addresses, "Dim_y_x"
// its height mode, "Crono_y_x" its CP540 value. Writing erases Display and
// Crono first and keeps every other section of the file as it was.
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

    bool operator==(const WallConfigFile&) const = default;
};
