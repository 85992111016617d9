#pragma once
// What the benchmarks measure against: a clock that passes time, sleeps and pumps on
// to another clock and adds up the sleeps the links ask for, and the waits the bank
// link's protocol fixes for an upload.
#include <cstdint>

#include "Platform.h"
#include "Unitglmod.h"

template <class TInner>
class TCountingClock : public TClock {
public:
    int64_t NowMs() override { return inner.NowMs(); }
    void SleepMs(int ms) override {
        asked += ms;
        ++sleeps;
        inner.SleepMs(ms);
    }
    void ProcessMessages() override { inner.ProcessMessages(); }

    TInner inner;
    int64_t asked = 0;  // ms of sleep asked for
    int sleeps = 0;
};

// An upload of blocks bank blocks: every reply costs two poll intervals (the one in
// which it arrives and one quiet one), the open's at its poll, the blocks' and the commit's at theirs.
constexpr int64_t BankUploadFloorMs(int blocks) {
    return 2 * TGLMOD::OpenPollMs + blocks * 2 * TGLMOD::BlockPollMs + 2 * TGLMOD::BlockPollMs;
}
