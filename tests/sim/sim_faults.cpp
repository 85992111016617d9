// Per-frame faults: the seeded draws and the log a failing test prints to replay them.
#include <algorithm>
#include <cstdio>

#include "sim.h"

namespace {
// Scrambles a 64-bit value so that nearby inputs, such as consecutive counters or frame indices,
// give unrelated outputs; the generator and both seeds below go through it.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A small generator of its own, so the draws are the same with every standard library.
class TDraw {
public:
    explicit TDraw(uint64_t seed) : state_(seed) {}
    // Each draw mixes the counter and then steps it, so a generator made from the same seed
    // repeats the same sequence.
    uint64_t Next() { return Mix(state_++); }
    // Uniform in lo..hi (hi < lo: lo).
    int Between(int lo, int hi) {
        if (hi <= lo) return lo;
        // Takes the draw modulo the span hi - lo + 1: for lo 2 and hi 5, a draw of 13 gives 2 + 13
        // % 4 = 3.
        return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1));
    }
    // The top 53 bits scaled by 2^-53 give a value in [0, 1), so p 0 never hits and p 1 always
    // does.
    bool Chance(double p) { return static_cast<double>(Next() >> 11) * 0x1.0p-53 < p; }

private:
    uint64_t state_;
};
}  // namespace

SimFaultScript TControllerSim::RandomFaults(uint64_t seed, const SimFaultRanges& r) {
    int stallAt = -1;
    // Drawn once per script from its own seed, so only one frame index, within the first
    // stallWithinFrames, gets the stall; -1 matches no index.
    if (r.stallMs > 0 && r.stallWithinFrames > 0) stallAt = TDraw(Mix(seed ^ 0x5374616C6Cull)).Between(0, r.stallWithinFrames - 1);
    return [seed, r, stallAt](const SimFrame&, int index) {
        // Seeded from the script seed and the frame index alone, so a frame's fault depends
        // neither on the order nor on the number of earlier calls.
        TDraw d(Mix(seed) ^ Mix(static_cast<uint64_t>(index) + 1));
        // Every draw is made whatever came before, so one range does not shift another.
        SimFault f;
        f.lateMs = d.Between(r.lateMinMs, r.lateMaxMs);
        const bool lostFrame = d.Chance(r.lostFrame);
        const bool lostReply = d.Chance(r.lostReply);
        const bool duplicate = d.Chance(r.duplicate);
        const int duplicateGap = d.Between(0, r.duplicateGapMaxMs);
        const bool split = d.Chance(r.split);
        // With maxParts below 2, Between returns 2, so the loop still draws at least one gap.
        const int parts = d.Between(2, r.maxParts);
        std::vector<int> gaps;
        for (int k = 0; k + 1 < std::max(parts, 2); ++k) gaps.push_back(d.Between(0, r.partGapMaxMs));
        f.badCheck = d.Chance(r.badCheck);
        f.lostFrame = lostFrame;
        // A lost frame cannot also have its reply lost.
        f.lostReply = !lostFrame && lostReply;
        // duplicateAfterMs is left as it was unless a duplicate was drawn; LogFault prints it only
        // when it is 0 or more.
        if (duplicate) f.duplicateAfterMs = duplicateGap;
        if (split) f.partGapsMs = gaps;
        if (index == stallAt) f.stallMs = r.stallMs;
        return f;
    };
}

void TControllerSim::LogFault(const SimFrame& frame, const SimFault& f) {
    std::string fields;
    auto add = [&](const std::string& s) { fields += (fields.empty() ? "" : ", ") + s; };
    if (f.stallMs != 0) add(".stallMs = " + std::to_string(f.stallMs));
    if (f.lateMs != 0) add(".lateMs = " + std::to_string(f.lateMs));
    if (f.lostFrame) add(".lostFrame = true");
    if (f.lostReply) add(".lostReply = true");
    if (!f.partGapsMs.empty()) {
        std::string g;
        for (int ms : f.partGapsMs) g += (g.empty() ? "" : ", ") + std::to_string(ms);
        add(".partGapsMs = {" + g + "}");
    }
    if (f.duplicateAfterMs >= 0) add(".duplicateAfterMs = " + std::to_string(f.duplicateAfterMs));
    if (f.badCheck) add(".badCheck = true");
    // A frame with no fault leaves no line.
    if (fields.empty()) return;
    std::string hex;
    const size_t shown = std::min<size_t>(frame.raw.size(), 8);
    for (size_t i = 0; i < shown; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", static_cast<uint8_t>(frame.raw[i]));
        hex += b;
    }
    if (frame.raw.size() > shown) hex += " ..";
    // Each line is a switch case returning the same fault, followed by at most eight raw bytes in
    // hex and " .." when the frame was longer.
    faultLog_ += "case " + std::to_string(faultIndex_) + ": return SimFault{" + fields + "};  // " + hex + "\n";
}
