#pragma once
// What the program knows about the firmware it can load into each kind of board.
#include <string>

struct FirmwareRecord {
    std::string FileName;     // default firmware file name
    std::string DefaultPath;  // firmware folder + file name
    std::string ChosenPath;   // the operator's choice, kept in the settings file
    float Version = 0;        // version delivered with the program
};

class TGlobal {
public:
    TGlobal();

    FirmwareRecord Power;  // power board
    FirmwareRecord Cpu;    // CPU board
    FirmwareRecord Qwt;    // display board
    std::string FirmwareFolder;   // program folder + "Driver" + separator
    std::string VersionDateText;  // shown by the about box
    std::string TitleText;        // main window title
};

// Created by main before any window; never freed before exit.
extern TGlobal* Global;

// The file (name only) among those matching pathMask (folder + name mask) whose
// name without extension reads as the highest version (TextToFloat); the first
// listed wins a tie. No file or no number: "" and version -1.
std::string FindLatestVersionFile(const std::string& pathMask, float& version);
