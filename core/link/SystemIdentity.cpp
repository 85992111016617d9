/*
 * Holds the firmware version texts of a system's power units, displays and each display's boards
 * in a TSistema. These are filled by scanning the controller through TSA, or from an ini file's
 * System section. They are judged against the newest firmware files, against a stored reference,
 * and across an update. Both ways in clean the texts with CleanVersionText, and unit counts come
 * from the non-empty texts.
 */
#include "SystemIdentity.h"

#include <algorithm>

#include "Files.h"
#include "Global.h"
#include "IniFile.h"
#include "Unitsrv.h"
#include "Utils.h"

namespace {

const char* const Section = "System";

std::string PowerKey(int i) { return "Velkran_" + std::to_string(i); }
std::string CpuKey(int i) { return "Morix_" + std::to_string(i); }
std::string BoardKey(int i, int j) { return "QWT_" + std::to_string(i) + "_" + std::to_string(j); }

// Keeps 0x20 to 0x7E and 0xA0 up; controls and 0x7F to 0x9F are dropped.
bool Printable(uint8_t c) { return (c >= 0x20 && c <= 0x7E) || c >= 0xA0; }

// Callbacks of a TScanView may be empty; these skip them.
void Call(const std::function<void(const std::string&)>& f, const std::string& s) {
    if (f) f(s);
}
void Call(const std::function<void(int)>& f, int v) {
    if (f) f(v);
}

}  // namespace

FirmwareVersions CurrentFirmwareVersions(const TGlobal& global) {
    return {global.Power.Version, global.Cpu.Version, global.Qwt.Version};
}

std::string CleanVersionText(const std::string& raw) {
    std::string out;
    for (char ch : raw) {
        if (out.size() >= MaxVersionText) break;
        if (Printable(static_cast<uint8_t>(ch))) out += ch;
    }
    out = Trim(out);
    // A unit that answered with nothing printable shows as "?", so it stays counted as present
    // instead of becoming an empty slot.
    if (out.empty() && !raw.empty()) return "?";
    return out;
}

bool VersionMatches(const std::string& text, float version) {
    return CompareVersions(TextToFloat(text), version) == 0;
}

bool ControllerNeedsUpgrade(const std::string& text, float carried) {
    const double v = TextToFloat(text);
    // A text not above zero never asks for an upgrade.
    return v > 0 && CompareVersions(v, carried) < 0;
}

void ApplyLowestVersion(std::string& lowest, const std::string& text) {
    const double v = TextToFloat(text);
    const double l = TextToFloat(lowest);
    // Replaced when text reads above zero and lower, or when lowest reads as -1.
    if (v > 0 && (CompareVersions(v, l) < 0 || l == -1)) lowest = text;
}

// Four display rows per power unit, capped: one unit with a cap of 6 gives 4.
int MaxBoardRows(int n, int maxDisplays) { return std::min(4 * n, maxDisplays); }

UpdateState SystemNeedsUpdate(const TSistema& s, const FirmwareVersions& newest) {
    UpdateState u;
    auto check = [&u](const std::string& text, float version, bool& kind) {
        // Empty slots and kinds with no firmware file (version -1, as FindFirmwareFiles leaves it)
        // clear nothing; any other mismatch clears its kind and All. Cpu texts decide Displays.
        if (text.empty() || version == -1 || VersionMatches(text, version)) return;
        kind = false;
        u.All = false;
    };
    for (const std::string& t : s.PowerVersions) check(t, newest.Power, u.Power);
    for (const std::string& t : s.CpuVersions) check(t, newest.Cpu, u.Displays);
    for (const auto& display : s.BoardVersions)
        for (const std::string& t : display) check(t, newest.Board, u.Boards);
    return u;
}

PresenceState CompareSystemIdentities(const TSistema& reference, const TSistema& found) {
    PresenceState c;
    auto check = [&c](const std::string& ref, const std::string& got, bool& kind) {
        // Fails only where the reference had a unit and the scan found none; extra units pass.
        if (ref.empty() || !got.empty()) return;
        kind = false;
        c.All = false;
    };
    for (int i = 0; i < SystemPowerUnits; ++i) check(reference.PowerVersions[i], found.PowerVersions[i], c.Power);
    for (int d = 0; d < SystemDisplays; ++d) {
        check(reference.CpuVersions[d], found.CpuVersions[d], c.Displays);
        for (int b = 0; b < SystemBoards; ++b)
            check(reference.BoardVersions[d][b], found.BoardVersions[d][b], c.Boards);
    }
    return c;
}

void RequireEveryKind(PresenceState& c, const TSistema& found) {
    // A kind with no unit found fails even when the reference had none either.
    if (found.PowerCount == 0) c.Power = false;
    if (found.DisplayCount == 0) c.Displays = false;
    if (found.BoardCount == 0) c.Boards = false;
    if (!c.Power || !c.Displays || !c.Boards) c.All = false;
}

void CountUnits(TSistema& s) {
    auto nonEmpty = [](const auto& texts) {
        return static_cast<int>(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return !t.empty(); }));
    };
    s.PowerCount = nonEmpty(s.PowerVersions);
    s.DisplayCount = nonEmpty(s.CpuVersions);
    s.BoardCount = 0;
    for (const auto& display : s.BoardVersions) s.BoardCount += nonEmpty(display);
}

// True once a unit present before is missing after, or when nothing answers after. Without leds
// only displays are compared; with them, each board.
bool UpdatedBoardsSilent(bool leds, const TFoundUnits& before, const TFoundUnits& after) {
    bool any = false;
    for (size_t d = 0; d < after.Display.size(); ++d) {
        if (!leds) {
            if (before.Display[d] && !after.Display[d]) return true;
            any = any || after.Display[d];
            continue;
        }
        for (size_t b = 0; b < after.Board[d].size(); ++b) {
            if (before.Board[d][b] && !after.Board[d][b]) return true;
            any = any || after.Board[d][b];
        }
    }
    return !any;
}

bool FindFirmwareFiles(TGlobal& global) {
    struct Kind {
        FirmwareRecord& record;
        const char* mask;
    } kinds[] = {{global.Power, "Velkran*.s1x"}, {global.Cpu, "Morix*.s1x"}, {global.Qwt, "QWT*.s19"}};
    bool all = true;
    for (Kind& k : kinds) {
        float version = -1;
        k.record.FileName = FindLatestVersionFile(global.FirmwareFolder + k.mask, version);
        k.record.Version = version;
        k.record.DefaultPath = global.FirmwareFolder + k.record.FileName;
        // No file found leaves version at -1, which makes the call return false; the other kinds
        // are still filled.
        if (version == -1) all = false;
    }
    return all;
}

bool SaveSystemIdentity(const std::string& path, const TSistema& s) {
    TIniFile ini(path);
    // Empty slots are written too, so stale values are overwritten.
    for (int i = 0; i < SystemPowerUnits; ++i) ini.WriteString(Section, PowerKey(i), s.PowerVersions[i]);
    for (int i = 0; i < SystemDisplays; ++i) {
        ini.WriteString(Section, CpuKey(i), s.CpuVersions[i]);
        for (int j = 0; j < SystemBoards; ++j) ini.WriteString(Section, BoardKey(i, j), s.BoardVersions[i][j]);
    }
    return ini.UpdateFile();
}

TSistema LoadSystemIdentity(const std::string& path) {
    const TIniFile ini(path);
    TSistema s;
    auto read = [&ini](const std::string& key) { return CleanVersionText(ini.ReadString(Section, key, "")); };
    for (int i = 0; i < SystemPowerUnits; ++i) s.PowerVersions[i] = read(PowerKey(i));
    for (int i = 0; i < SystemDisplays; ++i) {
        s.CpuVersions[i] = read(CpuKey(i));
        for (int j = 0; j < SystemBoards; ++j) s.BoardVersions[i][j] = read(BoardKey(i, j));
    }
    // Counts are not stored; they are rebuilt from the loaded texts. Lowest versions are not
    // restored.
    CountUnits(s);
    return s;
}

bool SystemIdentityExists(const std::string& path) {
    return FileExists(path) && TIniFile(path).SectionExists(Section);
}

bool EraseSystemIdentity(const std::string& path) {
    if (!FileExists(path)) return true;
    {
        TIniFile ini(path);
        if (!ini.SectionExists(Section)) return true;
        ini.EraseSection(Section);
        if (!ini.UpdateFile()) return false;
    }
    std::string rest;
    if (!ReadFileBytes(path, rest)) return false;
    // A file left with only whitespace is deleted.
    if (rest.find_first_not_of(" \t\r\n") == std::string::npos) return DeleteFileAt(path);
    return true;
}

TSistema ScanSystemVersions(TSA& sa, TFoundUnits& found, const TScanView& view) {
    TSistema s;
    found.Clear();
    Call(view.PowerBar, 0);
    Call(view.DisplayBar, 0);

    sa.TargetAddress = NoAddress;
    sa.ReplyTimeout = LinkTimeout(350);
    sa.Tries = 2;
    // Two tries with a 350 ms timeout per read, loader entered before the power units are asked.
    sa.EnterLoader();

    for (int i = 0; i < SystemPowerUnits; ++i) {
        Call(view.PowerLabel, "Searching Dravik ...");
        Call(view.PowerBar, i * 100 / SystemPowerUnits);
        sa.TargetAddress = ControllerAddress + i;
        s.PowerVersions[i] = CleanVersionText(sa.ReadVersion());
        if (!s.PowerVersions[i].empty()) ++s.PowerCount;
        ApplyLowestVersion(s.LowestPower, s.PowerVersions[i]);
        if (view.Report) view.Report(s);
    }
    Call(view.PowerLabel, "Dravik : " + std::to_string(s.PowerCount));
    Call(view.PowerBar, 100);
    sa.EnterLoader();

    // Displays are asked by number 1 to n, at most four per power unit that answered.
    const int n = MaxBoardRows(s.PowerCount);
    for (int d = 1; d <= n; ++d) {
        Call(view.DisplayLabel, "Searching display ...");
        Call(view.DisplayBar, (d - 1) * 100 / SystemDisplays);
        sa.Tries = 2;
        std::string& cpu = s.CpuVersions[d - 1];
        cpu = CleanVersionText(sa.ReadVersionAt(d));
        ApplyLowestVersion(s.LowestCpu, cpu);
        // A display with no version is skipped with its boards, after its empty text went through
        // ApplyLowestVersion.
        if (cpu.empty()) continue;
        ++s.DisplayCount;
        found.Display[d - 1] = true;
        // Board slot 0 is marked present with the display itself.
        found.Board[d - 1][0] = true;
        for (int b = 1; b <= SystemBoards; ++b) {
            sa.Tries = 2;
            std::string& board = s.BoardVersions[d - 1][b - 1];
            board = CleanVersionText(sa.ReadSubBoardVersion(d, b));
            ApplyLowestVersion(s.LowestBoard, board);
            if (!board.empty()) ++s.BoardCount;
            if (view.Report) view.Report(s);
        }
    }

    Call(view.DisplayLabel, "Display : " + std::to_string(s.DisplayCount));
    Call(view.PowerBar, 100);
    Call(view.DisplayBar, 100);
    if (view.Report) view.Report(s);
    if (view.Repaint) view.Repaint();
    sa.Tries = 2;
    // The scan ends by leaving the loader; the bars then go back to 0.
    sa.LeaveLoader();

    Call(view.PowerBar, 0);
    Call(view.DisplayBar, 0);
    return s;
}
