#pragma once
// The units of an installation on the bus: power units at 17..20, the CPU boards
// of displays 1..10 at the display's number, and up to 6 LED boards behind each
// CPU board. Each answers the version query ("I"; an LED board: 'X', board | 0x80,
// 02, 'I' to its display) with its version text. A waiting unit (an interrupted
// update left it in its loader) answers nothing until a complete image of its kind
// arrives. A complete image (erased, every block written, the finish matching)
// gives every present or waiting unit of its kind the version number that follows
// the board's marker in the image, answered as "V 1.10" (an image with no number
// there leaves their versions as they were).
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "sim.h"
#include "sim_loader.h"

enum class SimUnitKind { Power, Cpu, Led };
enum class SimUnitState { Absent, Present, Waiting };

class TUnitsSim {
public:
    TUnitsSim(TControllerSim& sim, TLoaderSim& loader);

    // Power unit i (0..3, bus address 17 + i).
    void SetPower(int i, const std::string& version, SimUnitState state = SimUnitState::Present);
    // The CPU board of display d (1..10).
    void SetCpu(int d, const std::string& version, SimUnitState state = SimUnitState::Present);
    // LED board b (1..6) of display d.
    void SetLed(int d, int b, const std::string& version, SimUnitState state = SimUnitState::Present);
    // Display d with its CPU board and LED boards 1..boards.
    void AddDisplay(int d, const std::string& cpu, const std::string& led, int boards = 6);

    std::string Version(SimUnitKind kind, int index, int board = 0);
    SimUnitState State(SimUnitKind kind, int index, int board = 0);
    // Complete images received of a kind.
    int Images(SimUnitKind kind);

private:
    struct Unit {
        SimUnitState state = SimUnitState::Absent;
        std::string version;
    };
    using Key = std::pair<int, int>;  // (index, board)

    std::optional<std::string> OnFrame(const SimFrame& f);
    std::optional<std::string> Answer(uint8_t address, SimUnitKind kind, Key key);
    void Complete(SimBoard board, const TLoaderSim::BoardState& state);

    std::mutex mu_;
    std::map<SimUnitKind, std::map<Key, Unit>> units_;
    std::map<SimUnitKind, int> images_;
};
