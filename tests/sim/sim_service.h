#pragma once
// A controller clock that runs: every reading ("OR") answers the stored time and moves it
// on by a fixed number of seconds, so a test of the clock sees it advance between two
// readings however fast the virtual time of the test goes. Writing ("OW") sets it, as
// the built-in command does. Without this the simulator's clock stands still.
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
