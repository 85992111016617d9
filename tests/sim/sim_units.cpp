// Units on the bus: version replies, and new versions when a complete image arrives.
#include "sim_units.h"

#include <cctype>

namespace {

// Units answer "V " and their version number, as a controller's units do; an image
// holds the number after the board's marker, with or without a 'V' before it.
std::string VersionAfterMarker(const std::map<uint32_t, uint8_t>& memory, const std::string& marker) {
    std::string bytes;
    // Bytes are joined in address order with gaps closed, so text split across distant addresses
    // reads as one run.
    for (const auto& [address, value] : memory) bytes += static_cast<char>(value);
    const size_t at = bytes.find(marker);
    // Only the first occurrence of the marker counts.
    if (at == std::string::npos) return "";
    size_t i = at + marker.size();
    while (i < bytes.size() && bytes[i] == ' ') ++i;
    if (i < bytes.size() && (bytes[i] == 'V' || bytes[i] == 'v')) ++i;
    while (i < bytes.size() && bytes[i] == ' ') ++i;
    std::string number;
    for (; i < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == '.'); ++i)
        number += bytes[i];
    // "Velkran V 1.10" gives "V 1.10"; no digits, or a number that starts with '.', gives "".
    return number.empty() || number[0] == '.' ? "" : "V " + number;
}

}  // namespace

TUnitsSim::TUnitsSim(TControllerSim& sim, TLoaderSim& loader) {
    sim.AddHandler([this](const SimFrame& f) { return OnFrame(f); });
    // OnComplete keeps one hook, so this replaces any hook set earlier on the same loader;
    // Complete runs with the loader's lock held.
    loader.OnComplete([this](SimBoard b, const TLoaderSim::BoardState& s) { Complete(b, s); });
}

void TUnitsSim::SetPower(int i, const std::string& version, SimUnitState state) {
    std::lock_guard<std::mutex> lock(mu_);
    // Power units use board 0 in the key.
    units_[SimUnitKind::Power][{i, 0}] = {state, version};
}
void TUnitsSim::SetCpu(int d, const std::string& version, SimUnitState state) {
    std::lock_guard<std::mutex> lock(mu_);
    units_[SimUnitKind::Cpu][{d, 0}] = {state, version};
}
void TUnitsSim::SetLed(int d, int b, const std::string& version, SimUnitState state) {
    std::lock_guard<std::mutex> lock(mu_);
    units_[SimUnitKind::Led][{d, b}] = {state, version};
}
void TUnitsSim::AddDisplay(int d, const std::string& cpu, const std::string& led, int boards) {
    // Each call takes the lock on its own, so another thread may see the display half added.
    SetCpu(d, cpu);
    for (int b = 1; b <= boards; ++b) SetLed(d, b, led);
}

std::string TUnitsSim::Version(SimUnitKind kind, int index, int board) {
    std::lock_guard<std::mutex> lock(mu_);
    // operator[] adds an Absent unit with no version for a key never set, so an unknown unit reads
    // as Absent and "".
    return units_[kind][{index, board}].version;
}
SimUnitState TUnitsSim::State(SimUnitKind kind, int index, int board) {
    std::lock_guard<std::mutex> lock(mu_);
    return units_[kind][{index, board}].state;
}
int TUnitsSim::Images(SimUnitKind kind) {
    std::lock_guard<std::mutex> lock(mu_);
    return images_[kind];
}

std::optional<std::string> TUnitsSim::Answer(uint8_t address, SimUnitKind kind, Key key) {
    std::lock_guard<std::mutex> lock(mu_);
    const auto& units = units_[kind];
    const auto it = units.find(key);
    // Silent units are answered for too: nothing else on the bus may reply for them.
    if (it == units.end() || it->second.state != SimUnitState::Present) return std::string();
    return TControllerSim::DataReply(address, it->second.version);
}

std::optional<std::string> TUnitsSim::OnFrame(const SimFrame& f) {
    if (f.kind != SimFrameKind::Command || !f.checkOk) return std::nullopt;
    const uint8_t a = f.address;
    const std::string& b = f.body;
    // Addresses 0x91..0x94 map to power units 0..3.
    if (b == "I" && a >= 0x91 && a <= 0x94) return Answer(a, SimUnitKind::Power, {a - 0x91, 0});
    if (a < 0x81 || a > 0x8A) return std::nullopt;
    // Addresses 0x81..0x8A give displays 1..10.
    const int display = a - 0x80;
    if (b == "I") return Answer(a, SimUnitKind::Cpu, {display, 0});
    if (b.size() == 4 && b[0] == 'X' && b[2] == '\x02' && b[3] == 'I') {
        // The top bit of the board byte is dropped, so 0x83 is board 3.
        const int board = static_cast<uint8_t>(b[1]) & 0x7F;
        return Answer(a, SimUnitKind::Led, {display, board});
    }
    // Other commands to a display are left to other handlers.
    return std::nullopt;
}

void TUnitsSim::Complete(SimBoard board, const TLoaderSim::BoardState& s) {
    SimUnitKind kind;
    std::string marker;
    bool erased;
    switch (board) {
        case SimBoard::Power:
            kind = SimUnitKind::Power;
            marker = "Velkran";
            // A main board's image counts only when exactly 49 pages were erased since its wake.
            erased = s.erasedPages.size() == 49;
            break;
        case SimBoard::Cpu:
            kind = SimUnitKind::Cpu;
            marker = "Morix";
            erased = s.erasedPages.size() == 49;
            break;
        case SimBoard::Display:
            kind = SimUnitKind::Led;
            marker = "QWT482";
            erased = s.erasedAll;
            break;
        default:
            return;
    }
    if (!erased) return;
    // Read before taking mu_, which guards only units_ and images_.
    const std::string version = VersionAfterMarker(s.memory, marker);
    std::lock_guard<std::mutex> lock(mu_);
    // Counted even when the image holds no version number.
    ++images_[kind];
    // Every LED board of every display takes the image, not only the boards of one display;
    // waiting units become present.
    for (auto& [key, unit] : units_[kind]) {
        if (unit.state == SimUnitState::Absent) continue;
        unit.state = SimUnitState::Present;
        if (!version.empty()) unit.version = version;
    }
}
