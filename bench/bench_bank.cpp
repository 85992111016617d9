// Uploads a full 65280-byte program bank over a pseudo-terminal to the simulated
// controller in real time and compares the wall time with the waits the bank
// link's protocol fixes: every reply costs two poll intervals (the one in
// which it arrives and one quiet one), at 100 ms for the open and 50 ms for the
// blocks and the commit. Our own overhead must stay under 5% of that floor; the
// program exits 1 when it does not (or when the upload fails).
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

constexpr double GoalPercent = 5.0;

}  // namespace

int main() {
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
    const int64_t floorMs = BankUploadFloorMs(blocks);
    const double wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    const double overhead = (wallMs - static_cast<double>(floorMs)) / static_cast<double>(floorMs) * 100.0;
    const bool stored = banks.Get(5).data == program;
    std::printf("bank upload over pty: %d bytes, %d blocks, %s, stored %s\n", BankCapacityBytes, blocks,
                ok ? "acknowledged" : "FAILED", stored ? "byte-equal" : "DIFFERENT");
    std::printf("wall time            %10.1f ms\n", wallMs);
    std::printf("mandated waits floor %10lld ms (sleeps requested by the link: %lld ms)\n",
                static_cast<long long>(floorMs), static_cast<long long>(clock.asked));
    const bool pass = ok && stored && overhead < GoalPercent;
    std::printf("overhead             %10.2f %% of the floor (goal < %.0f %%): %s\n", overhead, GoalPercent,
                pass ? "PASS" : (ok && stored ? "MISS" : "FAILED (transfer)"));
    return pass ? 0 : 1;
}
