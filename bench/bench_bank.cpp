// Uploads a full 65280-byte program bank over a pseudo-terminal to the simulated
// controller in real time. The link's own share is the processor time of the thread
// that runs it (its framing, polls and writes), over the sleeps it asked for: it must
// stay at or under 0.5 %. A loaded machine wakes the sleeps late and keeps the thread
// waiting for a processor, which lengthens the wall time but not this share. Beside
// it: the wall time beyond the sleeps (shown, not judged) and the floor a real
// 9600-baud line would set (every byte on the line, every reply polled), which the
// pseudo-terminal does not impose. The program exits 1 on a miss (or when the upload
// fails).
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
    const double cpu0 = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = gl.SendFile(&stream, "bench.prg", 0x40A57000);
    const auto end = std::chrono::steady_clock::now();
    const double cpuMs = ThreadCpuMs() - cpu0;
    InstallClock(nullptr);
    gl.Disconnect();
    sim.Stop();
    SetPortMapOverride(nullptr);

    const int blocks = (BankCapacityBytes + BankBlockSize - 1) / BankBlockSize;
    const double wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    const double asked = static_cast<double>(clock.asked);
    const double share = asked > 0 ? cpuMs / asked * 100.0 : 100.0;
    const bool stored = banks.Get(5).data == program;
    std::printf("bank upload over pty: %d bytes, %d blocks, %s, stored %s\n", BankCapacityBytes, blocks,
                ok ? "acknowledged" : "FAILED", stored ? "byte-equal" : "DIFFERENT");
    std::printf("wall time                  %10.1f ms\n", wallMs);
    std::printf("sleeps asked by the link   %10.0f ms in %d sleeps (they took %.1f ms: %.1f ms waking late)\n", asked,
                clock.sleeps, clock.slept, clock.slept - asked);
    std::printf("wall time beyond the sleeps %9.1f ms (%.3f %% of the sleeps; waits for a processor included, not judged)\n",
                wallMs - clock.slept, asked > 0 ? (wallMs - clock.slept) / asked * 100.0 : 0.0);
    std::printf("line-rate floor at %d baud %8.1f s (%d bits a byte; not imposed by the pty)\n", LineBaud,
                static_cast<double>(BankUploadLineFloorMs(BankCapacityBytes)) / 1000.0, LineBitsPerByte);
    std::printf("processor time of the link %10.1f ms\n", cpuMs);
    const bool pass = ok && stored && share <= GoalPercent;
    std::printf("link's own share of the sleeps %6.3f %% (goal <= %.1f %%): %s\n", share, GoalPercent,
                pass ? "PASS" : (ok && stored ? "MISS" : "FAILED (transfer)"));
    return pass ? 0 : 1;
}
