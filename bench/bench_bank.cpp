// Uploads a full 65280-byte program bank over a pseudo-terminal to the simulated
// controller in real time. The link's own share is its time between the sleeps it asked
// for (framing, writes, reading the replies): the wall time less what the sleeps took,
// over the sleeps asked. It must stay at or under 0.5 %. A sleep woken late is the
// system's, not the link's, and so is not counted; with real-time scheduling (see
// PromptWakeUps) a loaded machine does not keep the link waiting for a processor
// either, so the share stays put with the load. (Processor time is no better a measure
// here: on a virtual machine it grows with the load of the host.) Beside it: the floor
// a real 9600-baud line would set (every byte on the line, every reply polled), which
// the pseudo-terminal does not impose. The program exits 1 on a miss (or when the
// upload fails).
#include <chrono>
#include <cstdio>
#include <random>

#include "BenchClock.h"
#include "MemoryStream.h"
#include "Platform.h"
#include "PortMap.h"
#include "Unitglmod.h"
#include "sim.h"
#include "sim_banks.h"

namespace {

constexpr double GoalPercent = 0.5;

}  // namespace

int main() {
    PromptWakeUps();
    TControllerSim sim;
    TBankSim banks(sim);
    const std::string pty = sim.StartPty();
    if (pty.empty()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 2;
    }
    const std::vector<TPortEntry> map{{pty, "COM7"}};
    SetPortMapOverride(&map);

    std::vector<uint8_t> program(BankCapacityBytes);
    std::mt19937 rng(1);
    for (auto& b : program) b = static_cast<uint8_t>(rng());
    TMemoryStream stream(program);

    TGLMOD gl;
    gl.ComPort = 7;
    gl.Bank = 5;
    if (gl.Connect() != 0) {
        std::fprintf(stderr, "port did not open\n");
        return 2;
    }
    TCountingClock<TRealClock> clock;
    InstallClock(&clock);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = gl.SendFile(&stream, "bench.prg", 0x40A57000);
    const auto end = std::chrono::steady_clock::now();
    InstallClock(nullptr);
    gl.Disconnect();
    sim.Stop();
    SetPortMapOverride(nullptr);

    const int blocks = (BankCapacityBytes + BankBlockSize - 1) / BankBlockSize;
    const double wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    const double asked = static_cast<double>(clock.asked);
    // What the code did between the sleeps: the wall time less what the sleeps took.
    const double ownMs = wallMs - clock.slept;
    const double share = asked > 0 ? ownMs / asked * 100.0 : 100.0;
    const bool stored = banks.Get(5).data == program;
    std::printf("bank upload over pty: %d bytes, %d blocks, %s, stored %s\n", BankCapacityBytes, blocks,
                ok ? "acknowledged" : "FAILED", stored ? "byte-equal" : "DIFFERENT");
    std::printf("wall time                  %10.1f ms\n", wallMs);
    std::printf("sleeps asked by the link   %10.0f ms in %d sleeps (they took %.1f ms: %.1f ms waking late)\n", asked,
                clock.sleeps, clock.slept, clock.slept - asked);
    std::printf("line-rate floor at %d baud %8.1f s (%d bits a byte; not imposed by the pty)\n", LineBaud,
                static_cast<double>(BankUploadLineFloorMs(BankCapacityBytes)) / 1000.0, LineBitsPerByte);
    std::printf("own time between the sleeps %9.1f ms\n", ownMs);
    const bool pass = ok && stored && share <= GoalPercent;
    std::printf("link's own share of the sleeps %6.3f %% (goal <= %.1f %%): %s\n", share, GoalPercent,
                pass ? "PASS" : (ok && stored ? "MISS" : "FAILED (transfer)"));
    return pass ? 0 : 1;
}
