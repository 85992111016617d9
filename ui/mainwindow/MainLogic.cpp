/*
 * Widget-free helpers behind the main window. They map TSettings to and from the ini file, parse
 * the link settings typed in the setup dialog, and hold the small rules and texts of the status
 * bar, caption and tick. Each takes its inputs as arguments and returns or fills its result.
 * ReadSettings and WriteSettings share the same sections and keys, except that "Txt" is only
 * written and "Test", "OnLine" and "ServiceWords" are only read.
 */
#include "MainLogic.h"

#include "Files.h"
#include "IniFile.h"
#include "Utils.h"

std::string SettingsFilePath(const std::string& path) {
    // The extension is swapped; for example, a program path ending "Panelwright.exe" gives one
    // ending "Panelwright.ini".
    return ChangeFileExt(path.empty() ? ProgramPath() : path, ".ini");
}

TSettings ReadSettings(const TIniFile& ini, const std::string& defaultPower, const std::string& defaultCpu,
                       const std::string& defaultQwt) {
    TSettings s;
    // A missing key reads as empty, meaning there is no last configuration file.
    s.ConfigFile = ini.ReadString("File", "File", "");
    s.PowerPath = ini.ReadString("File", "Power", defaultPower);
    s.CpuPath = ini.ReadString("File", "Cpu", defaultCpu);
    s.QwtPath = ini.ReadString("File", "Qwt", defaultQwt);
    s.ImportPicture = ini.ReadString("File", "Immagine", "");
    s.SendFile = ini.ReadString("File", "SendFile", "");

    // The link type is stored as an integer, and any non-zero value means LAN.
    s.Lan = ini.ReadInteger("Communication", "Type", 0) != 0;
    s.ComPort = ini.ReadInteger("Communication", "Com", 1);
    s.IpAddress = ini.ReadString("Communication", "IpAddress", "");
    s.TcpPort = ini.ReadInteger("Communication", "Port", 0);
    s.Brightness = ini.ReadInteger("Communication", "Brightness", 3);
    s.ScrollingSpeed = ini.ReadInteger("Communication", "ScrollingSpeed", 1);

    s.AutoSend = ini.ReadBool("Form", "Auto", false);

    s.XlsFile = ini.ReadString("Xls", "File", "");
    s.XlsFileSave = ini.ReadString("Xls", "FileSave", "");
    s.XlsColNumber = ini.ReadInteger("Xls", "ColNumber", 1);
    s.XlsColName = ini.ReadInteger("Xls", "ColName", 1);
    s.XlsColLastName = ini.ReadInteger("Xls", "ColLastName", 2);
    s.XlsBefore = ini.ReadBool("Xls", "Before", true);
    s.XlsAlignment = ini.ReadInteger("Xls", "Alignment", 1);
    s.XlsFromLine = ini.ReadInteger("Xls", "FromLine", 1);
    s.XlsToLine = ini.ReadInteger("Xls", "ToLine", 99);

    s.TestInterval = ini.ReadInteger("Test", "Interval", 500);

    s.ShowRepetition = ini.ReadBool("Options", "ShowRepetition", false);
    s.ShowCp540 = ini.ReadBool("Options", "ShowCP540", false);
    s.ResizeAll = ini.ReadBool("Options", "ResizeAll", false);
    s.ImpShowOpenDialog = ini.ReadBool("Options", "ShowOpenDialog", false);
    s.ImpPosition = ini.ReadInteger("Options", "ImpPosition", 1);
    s.ImpReverse = ini.ReadBool("Options", "ImpReverse", false);
    s.ImpOnlyTurnedOn = ini.ReadBool("Options", "ImpOnlyTurnedOn", false);
    // A missing key falls back to the built-in words.
    s.ServiceWords = ini.ReadString("Options", "ServiceWords", DefaultServiceWords);

    s.LoadReverse = ini.ReadBool("LoadFile", "Reverse", true);

    // The switches last; "OnLine" counts only with "Test" on.
    s.Test = ini.ReadBool("Test", "Test", false);
    // For example, OnLine=1 with Test=0 reads as OnLine false.
    s.OnLine = s.Test && ini.ReadBool("Test", "OnLine", false);
    return s;
}

void WriteSettings(TIniFile& ini, const TSettings& s) {
    // Empty fields are not written, so the keys already in the file keep their values.
    if (!s.ConfigFile.empty()) ini.WriteString("File", "File", s.ConfigFile);
    ini.WriteString("File", "Power", s.PowerPath);
    ini.WriteString("File", "Cpu", s.CpuPath);
    ini.WriteString("File", "Qwt", s.QwtPath);
    if (!s.TextFile.empty()) ini.WriteString("File", "Txt", s.TextFile);
    if (!s.ImportPicture.empty()) ini.WriteString("File", "Immagine", s.ImportPicture);
    if (!s.SendFile.empty()) ini.WriteString("File", "SendFile", s.SendFile);

    ini.WriteInteger("Communication", "Type", s.Lan ? 1 : 0);
    ini.WriteInteger("Communication", "Com", s.ComPort);
    ini.WriteString("Communication", "IpAddress", s.IpAddress);
    ini.WriteInteger("Communication", "Port", s.TcpPort);
    ini.WriteInteger("Communication", "Brightness", s.Brightness);
    ini.WriteInteger("Communication", "ScrollingSpeed", s.ScrollingSpeed);

    ini.WriteBool("Form", "Auto", s.AutoSend);

    ini.WriteString("Xls", "File", s.XlsFile);
    ini.WriteString("Xls", "FileSave", s.XlsFileSave);
    ini.WriteInteger("Xls", "ColNumber", s.XlsColNumber);
    ini.WriteInteger("Xls", "ColName", s.XlsColName);
    ini.WriteInteger("Xls", "ColLastName", s.XlsColLastName);
    ini.WriteBool("Xls", "Before", s.XlsBefore);
    ini.WriteInteger("Xls", "Alignment", s.XlsAlignment);
    ini.WriteInteger("Xls", "FromLine", s.XlsFromLine);
    ini.WriteInteger("Xls", "ToLine", s.XlsToLine);

    // The accepted range is [100, 3000): 2999 is kept, while 3000 and 50 are written as 500.
    const bool intervalOk = s.TestInterval >= 100 && s.TestInterval < 3000;
    ini.WriteInteger("Test", "Interval", intervalOk ? s.TestInterval : 500);

    ini.WriteBool("Options", "ShowRepetition", s.ShowRepetition);
    ini.WriteBool("Options", "ShowCP540", s.ShowCp540);
    ini.WriteBool("Options", "ResizeAll", s.ResizeAll);
    ini.WriteBool("Options", "ShowOpenDialog", s.ImpShowOpenDialog);
    ini.WriteInteger("Options", "ImpPosition", s.ImpPosition);
    ini.WriteBool("Options", "ImpReverse", s.ImpReverse);
    ini.WriteBool("Options", "ImpOnlyTurnedOn", s.ImpOnlyTurnedOn);

    ini.WriteBool("LoadFile", "Reverse", s.LoadReverse);
}

bool IsServiceArgument(const std::string& argument, const std::string& words) {
    // An empty argument never matches, even when the list holds an empty word.
    const std::string arg = UpperCase(Trim(argument));
    if (arg.empty()) return false;
    size_t start = 0;
    // Using <= lets the loop take the word after the last comma. With "KALM,VESK" (size 9): start
    // 0 finds the comma at 4 and gives "KALM"; start 5 finds no comma, so comma is 9 and gives
    // "VESK"; start then becomes 10 and the loop ends.
    while (start <= words.size()) {
        size_t comma = words.find(',', start);
        if (comma == std::string::npos) comma = words.size();
        const std::string word = UpperCase(Trim(words.substr(start, comma - start)));
        // Empty words, such as the one between ",,", never match.
        if (!word.empty() && word == arg) return true;
        start = comma + 1;
    }
    return false;
}

namespace {
// A plain decimal number that fits an int (blanks around it allowed).
bool DecimalValue(const std::string& text, int& value) {
    const std::string t = Trim(text);
    // With at most nine characters, any all-digit text stays below one billion, inside int range,
    // so stoi cannot overflow.
    if (t.empty() || t.size() > 9 || !IsDigits(t)) return false;
    value = std::stoi(t);
    return true;
}
}  // namespace

bool ParseLinkSettings(bool lan, const std::string& comText, const std::string& ip, const std::string& portText,
                       TLinkSettings& out) {
    int com = 0, port = 0;
    // Both numbers must parse before out changes, so a bad port leaves out untouched even when the
    // COM number is good.
    if (!DecimalValue(comText, com) || !DecimalValue(portText, port)) return false;
    out.Lan = lan;
    out.ComPort = com;
    out.IpAddress = ip;
    out.TcpPort = port;
    return true;
}

bool BusyControlEnabled(bool online, bool busy, bool sendingControl, bool currentlyEnabled) {
    // While online, the control is enabled exactly when no device operation runs.
    if (online) return !busy;
    // While offline, a sending control is disabled and any other keeps its current state.
    return sendingControl ? false : currentlyEnabled;
}

std::string ChangesList(bool text, bool image, bool programs) {
    std::string list;
    // Entries are joined with ", "; for example, text and programs give "Text, Programs".
    auto add = [&list](const char* s) {
        if (!list.empty()) list += ", ";
        list += s;
    };
    if (text) add("Text");
    if (image) add("Image");
    if (programs) add("Programs");
    return list;
}

std::string CloseQuestion(const std::string& changes) {
    return "There are changes in: " + changes + ". These changes will be lost.\r\nClose application?";
}

std::string WriteFailedText(const std::string& path) { return "It's not possible to write the file " + path; }

std::string UnusableProgramFolderText(const std::string& shown) {
    return "The program cannot run in the folder " + shown +
           ": its name holds characters that file names in this program cannot hold (shown as ?). "
           "Move the program to another folder.";
}

std::string ApplicationTitleFor(bool progressShown, int position, int maximum) {
    if (!progressShown) return "Panelwright";
    // A maximum of 0 gives 0 instead of dividing by zero. The long long product keeps position *
    // 100 from overflowing, and division truncates, so 1 of 3 gives 33.
    const int percent = maximum == 0 ? 0 : static_cast<int>(static_cast<long long>(position) * 100 / maximum);
    return "Panelwright " + std::to_string(percent) + " %";
}

int NextBlinkPhase(int phase, int halfPeriod) {
    // A negative phase or one above 2 * half restarts at 0. With half 2 the phases run 0, 1, 2, 3,
    // 4, 5, then 5 > 4 gives 0.
    if (phase < 0 || phase > 2 * halfPeriod) return 0;
    return phase + 1;
}

void ApplyGridProductRule(int& across, int& down, int& lastGoodAcross, int& lastGoodDown, int maxAcross,
                          int maxDown) {
    // For example, 4 by 4 = 16 goes back to the last good pair, while 3 by 5 = 15 is kept and
    // remembered. The caps below apply afterwards and do not change the remembered pair.
    if (down * across > 15) {
        down = lastGoodDown;
        across = lastGoodAcross;
    } else {
        lastGoodDown = down;
        lastGoodAcross = across;
    }
    if (down > maxDown) down = maxDown;
    if (across > maxAcross) across = maxAcross;
}

std::string LinkPanelText(bool lan, bool socketActive, int comPort, const std::string& ip) {
    // For a serial link only the COM number is shown.
    if (!lan) return "Com " + std::to_string(comPort);
    return (socketActive ? "Active LAN  : " : "Not Active LAN  : ") + ip;
}

int LinkPanelImage(bool lan, bool socketActive) {
    if (!lan) return 65;
    return socketActive ? 63 : 64;
}

std::string WindowCaption(const std::string& title, const std::string& configFileName) {
    // Only the file-name part of the configuration path appears in the caption.
    return title + " - [" + ExtractFileName(configFileName) + "]";
}

std::string BrightnessCaption(int level1, int level2, int level3) {
    return "Modify brightness value of each brightness level (" + std::to_string(level1) + "% - " +
           std::to_string(level2) + "% - " + std::to_string(level3) + "%) ...";
}

std::string PixelText(int width, int height) {
    return "Pixel Width : " + std::to_string(width) + "        Pixel Height : " + std::to_string(height);
}
