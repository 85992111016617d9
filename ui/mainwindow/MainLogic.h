#pragma once
// Rules of the main window that need no widget: the settings file mapping, the
// service switch, the online-modality enabling, the close question, the link
// settings taken from the setup dialog and the small rules of the main tick.
// Texts are Windows-1252 byte strings.
#include <string>

class TIniFile;

// The words that, as the first command-line argument, show the service tabs.
// The settings may name others (section "Options", key "ServiceWords").
inline const char* const DefaultServiceWords = "KALM,VESK";

// The program's own settings file (every key the main window keeps).
struct TSettings {
    // File
    std::string ConfigFile;   // "File": read into LastConfigFile, written from ConfigFileName when set
    std::string PowerPath, CpuPath, QwtPath;
    std::string TextFile;     // "Txt": written when set, never read
    std::string ImportPicture;  // "Immagine"
    std::string SendFile;       // "SendFile"
    // Communication
    bool Lan = false;
    int ComPort = 1;
    std::string IpAddress;
    int TcpPort = 0;
    int Brightness = 3;
    int ScrollingSpeed = 1;
    // Form
    bool AutoSend = false;
    // Xls
    std::string XlsFile, XlsFileSave;
    int XlsColNumber = 1, XlsColName = 1, XlsColLastName = 2;
    bool XlsBefore = true;
    int XlsAlignment = 1, XlsFromLine = 1, XlsToLine = 99;
    // Test
    int TestInterval = 500;
    bool Test = false;     // read only
    bool OnLine = false;   // read only, and only when Test is on
    // Options
    bool ShowRepetition = false, ShowCp540 = false, ResizeAll = false;
    bool ImpShowOpenDialog = false;
    int ImpPosition = 1;
    bool ImpReverse = false, ImpOnlyTurnedOn = false;
    std::string ServiceWords = DefaultServiceWords;  // read only
    // LoadFile
    bool LoadReverse = true;
};

// The settings file for a path: its extension changed to ".ini"; an empty path
// means the program's own path.
std::string SettingsFilePath(const std::string& path);

// Reads every key (the firmware paths default to the given default paths).
TSettings ReadSettings(const TIniFile& ini, const std::string& defaultPower, const std::string& defaultCpu,
                       const std::string& defaultQwt);
// Writes every key but "Test", "OnLine" and "ServiceWords", by the write rules:
// "File", "Txt", "Immagine", "SendFile" only when not empty; "Interval" as its
// value when 100 <= value < 3000, else 500. Keys not written keep their value.
void WriteSettings(TIniFile& ini, const TSettings& s);

// Whether the first command-line argument switches service mode on: it matches
// one of the comma-separated words, letter case ignored (blanks around words ignored).
bool IsServiceArgument(const std::string& argument, const std::string& words);

// Link settings as typed in the setup dialog; false (out untouched) when the COM
// number or the TCP port is not a decimal number.
struct TLinkSettings {
    bool Lan = false;
    int ComPort = 1;
    std::string IpAddress;
    int TcpPort = 0;
};
bool ParseLinkSettings(bool lan, const std::string& comText, const std::string& ip, const std::string& portText,
                       TLinkSettings& out);

// ONLINE, every busy control is enabled exactly when no device operation runs;
// OFFLINE a sending control is disabled and any other keeps its state.
bool BusyControlEnabled(bool online, bool busy, bool sendingControl, bool currentlyEnabled);

// The changes named by the close question, in its order ("" when none).
std::string ChangesList(bool text, bool image, bool programs);
// The close question for that list.
std::string CloseQuestion(const std::string& changes);

// The message for a file that could not be written.
std::string WriteFailedText(const std::string& path);
// The message for a program folder whose name Windows-1252 cannot hold (shown: the
// folder with those characters as '?').
std::string UnusableProgramFolderText(const std::string& shown);

// "Panelwright" or, while the progress bar is shown, "Panelwright 50 %".
std::string ApplicationTitleFor(bool progressShown, int position, int maximum);

// The blink phase after one tick: 0, 1, ..., 2 * half + 1, 0, ...
int NextBlinkPhase(int phase, int halfPeriod);

// The tick's wall-size rule: a pair whose product exceeds 15 goes back to the
// last good pair; a good pair is remembered; then each value is capped.
void ApplyGridProductRule(int& across, int& down, int& lastGoodAcross, int& lastGoodDown, int maxAcross,
                          int maxDown);

// Texts of the status bar and the caption.
std::string LinkPanelText(bool lan, bool socketActive, int comPort, const std::string& ip);
int LinkPanelImage(bool lan, bool socketActive);
std::string WindowCaption(const std::string& title, const std::string& configFileName);
std::string BrightnessCaption(int level1, int level2, int level3);
std::string PixelText(int width, int height);
