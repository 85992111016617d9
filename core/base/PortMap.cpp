/*
 * Builds the map from COM numbers to serial device paths from three sources, each overriding the
 * one before: a scan of /dev, the ports.map file in the program folder, and the environment
 * variable. A test override replaces the whole map, and the variable set to none empties it. A
 * std::map keyed by COM number keeps the result ordered, and Assign keeps each device under a
 * single number. Every query rebuilds the map through PortMapEntries, so added or removed devices
 * and edited files show at the next call.
 */
#include "PortMap.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include <dirent.h>
#include <sys/stat.h>

#include "Files.h"
#include "Utils.h"

namespace {

// When set, it is returned unchanged by PortMapEntries, and PortMapExists reports true even if the
// variable says none.
std::optional<std::vector<TPortEntry>> g_override;

// "COM3", "com3", "\\.\COM3" -> 3; 0 when the text is no port name.
int ComNumber(const std::string& portName) {
    std::string s = Trim(portName);
    // Drops the Win32 device prefix, so "\\.\COM12" is read as "COM12", giving 12.
    if (s.compare(0, 4, "\\\\.\\") == 0) s.erase(0, 4);
    if (s.size() < 4) return 0;
    // OR with 0x20 lower-cases ASCII letters, so "COM", "Com" and "com" all match. The rest must
    // be digits up to 9999. "COMX" and "COM0" give 0, which callers treat as no port.
    for (int i = 0; i < 3; ++i)
        if ((s[i] | 0x20) != "com"[i]) return 0;
    return DigitsValue(s.substr(3), 0, 9999);
}

void Assign(std::map<int, std::string>& map, int number, const std::string& device) {
    // Removes the device from any other number first, so it moves instead of appearing twice. For
    // example, {3:/dev/ttyUSB0} followed by Assign(5, "/dev/ttyUSB0") leaves {5:/dev/ttyUSB0}. The
    // assignment below then overwrites any earlier device held by that number.
    for (auto it = map.begin(); it != map.end();)
        it = (it->second == device && it->first != number) ? map.erase(it) : std::next(it);
    map[number] = device;
}

// One "COMn=/dev/path" entry; malformed ones are skipped.
void AddEntry(std::map<int, std::string>& map, const std::string& entry) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) return;
    const int number = ComNumber(entry.substr(0, eq));
    const std::string device = Trim(entry.substr(eq + 1));
    // Skips entries with no COM number (0), such as "LPT1=/dev/x", and entries with an empty
    // device.
    if (number > 0 && !device.empty()) Assign(map, number, device);
}

bool MapDisabled() {
    const char* env = std::getenv("PANELWRIGHT_PORTS");
    if (!env) return false;
    std::string s = Trim(env);
    // Blanks around the value are trimmed and the comparison ignores case, so " NONE " also
    // disables the map.
    for (char& c : s) c = static_cast<char>(c | 0x20);
    return s == "none";
}

std::vector<TPortEntry> ToEntries(const std::map<int, std::string>& map) {
    std::vector<TPortEntry> out;
    for (const auto& [number, device] : map) out.push_back({device, "COM" + std::to_string(number)});
    return out;
}

}  // namespace

std::vector<TPortEntry> ScanSerialDevices(const std::string& devDir, const std::string& sysTtyDir) {
    // The order of these prefixes is the order in which the groups receive COM numbers.
    static const char* const Groups[] = {"ttyS", "ttyUSB", "ttyACM"};
    std::vector<std::vector<std::pair<int, std::string>>> groups(3);
    if (DIR* dir = ::opendir(FsPath(devDir).c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            std::string name;
            if (!PathFromFs(e->d_name, name)) continue;
            for (int g = 0; g < 3; ++g) {
                const std::string prefix = Groups[g];
                // The prefix must be followed by at least one character, so a bare "ttyS" is
                // skipped. A name with a non-digit after the prefix fails DigitsValue below.
                if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
                const std::string digits = name.substr(prefix.size());
                // The fallback is -1 because 0 is a valid device number.
                const int number = DigitsValue(digits, -1, 9999);
                if (number < 0) continue;
                const std::string path = devDir + "/" + name;
                struct stat st;
                // stat follows links. Only character devices count, so ordinary files named like
                // ports are ignored.
                if (::stat(FsPath(path).c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
                if (g == 0) {
                    // Linux creates ttyS0..31 whether or not a UART is there; type 0 says none is.
                    std::string type;
                    // An unreadable type file keeps the port; only a readable 0 excludes it.
                    if (ReadFileBytes(sysTtyDir + "/" + name + "/type", type) && Trim(type) == "0")
                        continue;
                }
                groups[g].push_back({number, path});
            }
        }
        ::closedir(dir);
    }
    std::vector<TPortEntry> out;
    for (auto& group : groups) {
        // Sorting the (number, path) pairs orders each group numerically, so ttyS2 comes before
        // ttyS10.
        std::sort(group.begin(), group.end());
        // Numbers run on across groups: ttyS0, ttyS1 and ttyUSB0 become COM1, COM2 and COM3.
        for (const auto& [n, path] : group) out.push_back({path, "COM" + std::to_string(out.size() + 1)});
    }
    return out;
}

std::vector<TPortEntry> PortMapEntries() {
    // The override is checked before the disabling variable, so a test map is used whatever the
    // environment says.
    if (g_override) return *g_override;
    if (MapDisabled()) return {};
    std::map<int, std::string> map;
    // Scanned ports go through Assign like the other sources, so file and environment entries can
    // move or replace them.
    for (const TPortEntry& e : ScanSerialDevices()) Assign(map, ComNumber(e.port), e.name);
    std::string text;
    if (ReadFileBytes(ProgramFolder() + "ports.map", text)) {
        for (const std::string& raw : SplitLines(text)) {
            const std::string line = Trim(raw);
            // Blank lines and lines starting with ';' or '#' are comments.
            if (line.empty() || line[0] == ';' || line[0] == '#') continue;
            AddEntry(map, line);
        }
    }
    // ports.map is one of the program's files (1252); the environment is the system's (UTF-8).
    // An entry whose device 1252 cannot hold is left out.
    if (const char* env = std::getenv("PANELWRIGHT_PORTS")) {
        const std::string list = env;
        size_t start = 0;
        // Uses <= so the text after the last ';' is handled too. An empty variable yields one
        // empty entry, which AddEntry drops because it has no '='.
        while (start <= list.size()) {
            // When no ';' is left, npos is clamped to the end of the text, so this entry runs to
            // the end.
            const size_t semi = std::min(list.find(';', start), list.size());
            std::string entry;
            if (PathFromFs(list.substr(start, semi - start), entry)) AddEntry(map, entry);
            start = semi + 1;
        }
    }
    return ToEntries(map);
}

std::vector<TPortEntry> PresentPortEntries() {
    std::vector<TPortEntry> out;
    for (const TPortEntry& e : PortMapEntries()) {
        struct stat st;
        // Only existence is tested, not whether the device can be opened.
        if (::stat(FsPath(e.name).c_str(), &st) == 0) out.push_back(e);
    }
    return out;
}

bool PortMapExists() {
    if (g_override) return true;
    return !MapDisabled();
}

std::string DeviceForPort(const std::string& portName) {
    const int number = ComNumber(portName);
    if (number == 0) return "";
    // Compares numbers rather than text, so an entry written "com3" still matches a request for
    // "\\.\COM3".
    for (const TPortEntry& e : PortMapEntries())
        if (ComNumber(e.port) == number) return e.name;
    return "";
}

void SetPortMapOverride(const std::vector<TPortEntry>* entries) {
    if (entries) g_override = *entries;
    else g_override.reset();
}
