#pragma once
// Virtual time for protocol tests: sleeping advances the clock at once and
// records the sleeps; an optional hook runs on every sleep so a scripted
// peer can deliver bytes "while" the link waits, and another on every pump, as a
// timer or a click would run from inside a wait.
#include <functional>
#include <vector>

#include "Platform.h"
#include "ScriptedPrompter.h"

class TFakeClock : public TClock {
public:
    TFakeClock() { previous_ = InstallClock(this); }
    ~TFakeClock() override { InstallClock(previous_); }

    int64_t NowMs() override { return now; }
    void SleepMs(int ms) override {
        sleeps.push_back(ms);
        now += ms;
        if (onSleep) onSleep(now);
    }
    void ProcessMessages() override {
        ++pumps;
        if (onPump) onPump();
    }

    int64_t now = 0;
    int pumps = 0;
    std::vector<int> sleeps;
    std::function<void(int64_t)> onSleep;
    std::function<void()> onPump;

private:
    TClock* previous_ = nullptr;
};
