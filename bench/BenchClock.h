#pragma once
// What the benchmarks measure against: a clock that passes time, sleeps and pumps on
// to another clock and adds up the sleeps the links ask for and the time they took, and
// what a real 9600-baud line would take for the bank link's exchanges.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include <sched.h>
#include <sys/prctl.h>

#include "Platform.h"
#include "Unitglmod.h"

template <class TInner>
class TCountingClock : public TClock {
public:
    int64_t NowMs() override { return inner.NowMs(); }
    void SleepMs(int ms) override {
        asked += ms;
        ++sleeps;
        const auto t0 = std::chrono::steady_clock::now();
        inner.SleepMs(ms);
        slept += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    void ProcessMessages() override { inner.ProcessMessages(); }

    TInner inner;
    int64_t asked = 0;  // ms of sleep asked for
    int sleeps = 0;
    double slept = 0;   // ms the sleeps took: what was asked and the system's lateness to wake
};

// Wake-ups as prompt as the system allows, so that other work on the machine delays the
// sleeps as little as it can: no timer slack, and real-time scheduling when permitted
// (threads started later, the simulator's, inherit it). Says which it got.
inline void PromptWakeUps() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    sched_param p{};
    p.sched_priority = 10;
    const bool rt = sched_setscheduler(0, SCHED_FIFO, &p) == 0;
    std::printf("scheduling: %s, timer slack 1 ns\n", rt ? "real-time (FIFO 10)" : "normal (real-time not permitted)");
}

// The serial line of the bank link: 9600 baud, 10 bits a byte (start, 8 data, stop).
constexpr int LineBaud = 9600;
constexpr int LineBitsPerByte = 10;
// An acknowledgement is the one byte 06.
constexpr int BankAckBytes = 1;
// A "GA" frame around n command bytes (starts, address, "GA", length, sum).
constexpr int BankFrameBytes(int commandBytes) {
    return commandBytes + TGLMOD::FrameBufferSize - TGLMOD::CommandBufferSize;
}

// One exchange on the line: the request and then its reply travel at the line rate
// while the wait polls; the poll in which the reply's last byte arrives sees it, and
// one quiet poll more completes it.
constexpr int64_t LineExchangeMs(int requestBytes, int replyBytes, int pollMs) {
    const int64_t bitsTimes1000 = int64_t(requestBytes + replyBytes) * LineBitsPerByte * 1000;
    const int64_t perPoll = int64_t(LineBaud) * pollMs;  // bits a poll, times 1000
    const int64_t pollsUntilThere = (bitsTimes1000 + perPoll - 1) / perPoll;
    return (pollsUntilThere + 1) * pollMs;
}

// An upload of bytes into a bank at the line rate: the open ('S' and the header, polled
// at the open's interval), one write a block ('W', bank, 3 offset bytes, the data) and
// the commit ('C' and the header), each answered by an acknowledgement.
constexpr int64_t BankUploadLineFloorMs(int bytes) {
    const int header = BankFrameBytes(1 + BankHeaderSize);
    int64_t ms = LineExchangeMs(header, BankAckBytes, TGLMOD::OpenPollMs);
    for (int at = 0; at < bytes; at += BankBlockSize) {
        const int data = bytes - at < BankBlockSize ? bytes - at : BankBlockSize;
        ms += LineExchangeMs(BankFrameBytes(5 + data), BankAckBytes, TGLMOD::BlockPollMs);
    }
    return ms + LineExchangeMs(header, BankAckBytes, TGLMOD::BlockPollMs);
}

// Reading one bank's header at the line rate: 'R', bank, 3 offset bytes, 2 count bytes,
// answered by a "GD" reply of 256 data bytes (5 header bytes, 2 length bytes, the sum).
constexpr int64_t BankHeaderReadLineMs() {
    return LineExchangeMs(BankFrameBytes(7), 5 + 2 + BankHeaderSize + 1, TGLMOD::BlockPollMs);
}

static_assert(BankUploadLineFloorMs(BankCapacityBytes) == 90000, "a full bank takes 90.0 s at 9600 baud");
