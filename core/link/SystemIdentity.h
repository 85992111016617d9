#pragma once
// The identification of an installation: which power units, display CPU boards
// and LED boards answer on the bus and which firmware each runs; the record's
// comparisons with the newest firmware files and with another record; its
// backup in section "System" of an INI file; and the scan that fills it.
#include <array>
#include <functional>
#include <string>

class TSA;
class TGlobal;

constexpr int SystemPowerUnits = 4;
constexpr int SystemDisplays = 10;
constexpr int SystemBoards = 6;
// The found tables have room for 16 displays (only 10 are ever asked).
constexpr int FoundTableDisplays = 16;
// Longest version text kept from a unit.
constexpr size_t MaxVersionText = 32;

struct TSistema {
    int PowerCount = 0;
    std::array<std::string, SystemPowerUnits> PowerVersions;
    std::string LowestPower;
    int DisplayCount = 0;
    std::array<std::string, SystemDisplays> CpuVersions;
    std::string LowestCpu;
    int BoardCount = 0;
    std::string LowestBoard;
    std::array<std::array<std::string, SystemBoards>, SystemDisplays> BoardVersions;
};

// Four flags, one for all kinds and one per kind (UpdateState: current;
// PresenceState: present).
struct KindFlags {
    bool All = true;
    bool Power = true;
    bool Displays = true;
    bool Boards = true;
    static KindFlags AllFalse() { return {false, false, false, false}; }
    bool operator==(const KindFlags&) const = default;
};
using UpdateState = KindFlags;
using PresenceState = KindFlags;

// The versions of the newest firmware files (-1: no file of that kind).
struct FirmwareVersions {
    float Power = -1;
    float Cpu = -1;
    float Board = -1;
};
FirmwareVersions CurrentFirmwareVersions(const TGlobal& global);

// A unit's reply as it may be shown and stored: printable characters only, at most
// MaxVersionText of them, trimmed. A reply with nothing printable becomes "?", so the
// unit still counts as answering.
std::string CleanVersionText(const std::string& raw);

// Versions compare as the numbers TextToFloat reads, in hundredths (CompareVersions),
// whatever the locale's decimal separator.
bool VersionMatches(const std::string& text, float version);
// A controller whose version text reads as a number above 0 and below the power-board
// firmware the program carries is offered the upgrade before its configuration is read.
bool ControllerNeedsUpgrade(const std::string& text, float carried);

// The lowest-version rule: text replaces lowest when its value is above 0 and below
// the lowest's (or the lowest holds no number).
void ApplyLowestVersion(std::string& lowest, const std::string& text);

// Displays asked behind n power units: 4 a unit, at most maxDisplays.
int MaxBoardRows(int n, int maxDisplays = SystemDisplays);

UpdateState SystemNeedsUpdate(const TSistema& s, const FirmwareVersions& newest);
PresenceState CompareSystemIdentities(const TSistema& reference, const TSistema& found);
// A kind of which found holds no unit at all is not present (an installation has
// units of every kind).
void RequireEveryKind(PresenceState& c, const TSistema& found);
// The counts as the number of non-empty entries of each kind.
void CountUnits(TSistema& s);

// The newest "Velkran*.s1x", "Morix*.s1x" and "QWT*.s19" of the firmware folder into
// the three records; false when a kind has no file.
bool FindFirmwareFiles(TGlobal& global);

// Section "System" of the INI file at path.
bool SaveSystemIdentity(const std::string& path, const TSistema& s);
// Missing keys give empty texts; the counts are those of the non-empty entries.
TSistema LoadSystemIdentity(const std::string& path);
bool SystemIdentityExists(const std::string& path);
// Removes the section; the file goes only when nothing else is left in it.
bool EraseSystemIdentity(const std::string& path);

// Which displays (and their LED boards) answered the last identification.
struct TFoundUnits {
    std::array<bool, FoundTableDisplays> Display{};
    std::array<std::array<bool, SystemBoards>, FoundTableDisplays> Board{};
    void Clear() { *this = TFoundUnits{}; }
};

// After an update of the CPU boards (leds false) or of the LED boards, judged by the
// identification that followed: true when no unit of that kind answered, or one that
// answered before the update is silent now.
bool UpdatedBoardsSilent(bool leds, const TFoundUnits& before, const TFoundUnits& after);

// What the scan shows while it runs (each may be empty).
struct TScanView {
    std::function<void(const std::string&)> PowerLabel, DisplayLabel;
    std::function<void(int)> PowerBar, DisplayBar;
    std::function<void(const TSistema&)> Report;
    std::function<void()> Repaint;
};

// Asks every power unit, the displays behind them and their LED boards. The link is
// open; the scan neither connects nor disconnects, and leaves SA's tries and time-out
// as it set them.
TSistema ScanSystemVersions(TSA& sa, TFoundUnits& found, const TScanView& view);
