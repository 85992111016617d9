#pragma once
// File slots of the simulated controller: "GE" begin, "GW" write block, "GV" end
// in sum frames, each acknowledged with 06; the end carries the size and the
// 16-bit sum, checked against what the blocks brought.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim.h"

class TFileSlotSim {
public:
    struct Block {
        int slot;
        uint32_t offset;
        size_t size;
        uint8_t address;
    };

    explicit TFileSlotSim(TControllerSim& sim);

    // The last file completed in a slot (slot number, not the wire byte).
    bool Completed(int slot, std::vector<uint8_t>& out);
    int Begins();
    int Ends();
    int RefusedEnds();  // end commands whose size or sum did not match
    std::vector<Block> Blocks();
    // Answer nothing to file frames from the n-th one on (counting from 0; -1: off).
    void SilentFrom(int n);

private:
    std::optional<std::string> OnFrame(const SimFrame& f);

    std::mutex mu_;
    std::map<int, std::vector<uint8_t>> open_;
    std::map<int, std::vector<uint8_t>> done_;
    std::vector<Block> blocks_;
    int begins_ = 0, ends_ = 0, refused_ = 0, seen_ = 0, silentFrom_ = -1;
};
