#pragma once
// A controller clock that jumps: every reading ("OR") answers the clock's time and moves
// it on by a fixed number of seconds, so a test of the clock sees it advance between two
// readings however little time the test lets pass. Writing ("OW") sets it, as the
// built-in command does (the simulator's own clock runs only with the time that passes).
#include <mutex>

#include "sim.h"

class TRunningClockSim {
public:
    TRunningClockSim(TControllerSim& sim, int secondsPerReading);
    void SetSecondsPerReading(int seconds);
    int Readings();

private:
    std::optional<std::string> OnFrame(const SimFrame& f);

    TControllerSim& sim_;
    std::mutex mu_;
    int step_ = 1;
    int readings_ = 0;
};
