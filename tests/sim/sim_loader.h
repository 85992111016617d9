#pragma once
// Boot loaders of the simulated boards: the loader switch ("H"/"H0" at 0xA0),
// the main boards' loader (wake-up "UBELOR", page erase, write, finish; power
// board at 0xA0, CPU board at 0x80) and the display board behind its CPU board's
// forwarding ('X' '0' then 08 or 02 and the loader command, at 0x80), plus the
// loader probe "#I" at 0x91, which answers only at 115200 baud on the tty.
// Every loader frame is recorded with the baud rate it came at.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sim.h"

enum class SimBoard { Switch, Power, Cpu, Display, Probe };

struct LoaderEvent {
    SimBoard board = SimBoard::Switch;
    std::string what;      // "H", "H0", "wake", "erase", "write", "finish", "probe"
    uint8_t address = 0;   // address byte of the frame
    uint32_t baud = 0;     // tty speed (0 on TCP)
    uint32_t value = 0;    // erase: page; write and finish: address
    std::vector<uint8_t> data;  // write: the bytes
    uint32_t count = 0, sum = 0;  // finish
    bool valid = true;     // digits well formed and the check byte right
};

class TLoaderSim {
public:
    struct BoardState {
        std::set<uint32_t> erasedPages;
        bool erasedAll = false;
        std::map<uint32_t, uint8_t> memory;
        uint32_t count = 0;  // bytes written since the wake-up
        uint32_t sum = 0;    // their 16-bit sum
        bool finished = false;
        bool finishOk = false;  // the finish frame's address, count and sum matched
    };

    explicit TLoaderSim(TControllerSim& sim);

    // A failed board records its frames and answers nothing.
    void FailBoard(SimBoard board, bool failed);
    // On: units in the loader's state (from "H" to "H0", and all along while the controller
    // is stuck in its loader) answer only the frames sent to them there: the loaders' and
    // the fan test at 0x80 and 0xA0, the probe and the version queries. Any other frame
    // (a status query, a bank read) goes unanswered.
    void AnswerOnlyLoaderFrames(bool on);
    // The controller is stuck in its loader until a complete power-board image arrives.
    void SetStuck(bool stuck);
    std::vector<LoaderEvent> Events();
    BoardState Board(SimBoard board);
    void Clear();
    // Called (with the lock held) when a board's finish frame matched what was written.
    void OnComplete(std::function<void(SimBoard, const BoardState&)> hook);

private:
    std::optional<std::string> OnFrame(const SimFrame& f);
    std::optional<std::string> OnlyLoaderFrames(const SimFrame& f);
    std::optional<std::string> LoaderCommand(SimBoard board, const SimFrame& f, const std::string& cmd);

    std::mutex mu_;
    std::vector<LoaderEvent> events_;
    std::map<SimBoard, BoardState> boards_;
    std::set<SimBoard> failed_;
    bool onlyLoaderFrames_ = false, inLoader_ = false, stuck_ = false;
    std::function<void(SimBoard, const BoardState&)> complete_;
};
