// Time the link spends of its own per transaction against the simulator: the
// elapsed time outside the sleeps it asks for. The sleeps must be the waits the
// protocol fixes (LAN: a 350 ms send pause, then 250 ms polls; serial: 100 ms polls),
// valued at the fixed figures; the time the system takes beyond them to wake the
// link is shown beside, not counted as the link's. Goal: at most 0.3 ms a
// transaction, the median of one run of 20, on each line; the program exits 1 when
// either misses it (or asks for other sleeps).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Platform.h"
#include "PortMap.h"
#include "Unitsrv.h"
#include "sim.h"

namespace {

using Steady = std::chrono::steady_clock;

double MsSince(Steady::time_point t0) {
    return std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
}

constexpr double GoalMs = 0.3;

// The waits the protocol fixes on one line: a pause after each framed send, and
// the poll interval of the reply wait.
struct TFixedWaits {
    int pauseMs;
    int pollMs;
};
constexpr TFixedWaits LanWaits{350, 250};
constexpr TFixedWaits SerialWaits{0, 100};

bool RunOne(TSA& link, int i) {
    switch (i % 5) {
        case 0: return link.ReadVersion() == "3.05";
        case 1: {
            ControllerStatus s;
            return link.ReadStatus(s);
        }
        case 2: return link.ReadClock().has_value();
        case 3: {
            DisplayConfiguration c;
            return link.ReadConfiguration(c);
        }
        default: return link.SendTestPattern(3, 5);
    }
}

// Runs 20 transactions; true when all were answered and the median own time meets the goal.
bool Run(const char* name, TSA& link, const TFixedWaits& fixed) {
    const char* what[5] = {"version", "status", "clock", "config R", "pattern"};
    std::printf("%s\n  #  command    ok  elapsed ms  fixed waits ms  asked ms  slept ms  own ms\n", name);
    std::vector<double> owns;
    bool waitsOk = true;
    bool allOk = true;
    for (int i = 0; i < 20; ++i) {
        TCountingClock<TRealClock> clock;
        InstallClock(&clock);
        const auto t0 = Steady::now();
        const bool ok = RunOne(link, i);
        const double elapsed = MsSince(t0);
        InstallClock(nullptr);
        // One framed send a transaction answered at once: the pause, then polls.
        const int polls = clock.sleeps - (fixed.pauseMs > 0 ? 1 : 0);
        const double mandated = fixed.pauseMs + static_cast<double>(polls) * fixed.pollMs;
        const double own = elapsed - clock.slept;
        waitsOk = waitsOk && static_cast<double>(clock.asked) == mandated;
        owns.push_back(own);
        allOk = allOk && ok;
        std::printf("  %2d %-10s %-3s %10.2f %15.0f %9.0f %9.2f %7.3f\n", i + 1, what[i % 5], ok ? "yes" : "NO",
                    elapsed, mandated, static_cast<double>(clock.asked), clock.slept, own);
    }
    std::sort(owns.begin(), owns.end());
    const double median = (owns[9] + owns[10]) / 2;
    const bool pass = allOk && waitsOk && median <= GoalMs;
    std::printf("  own time per transaction: median %.3f ms (goal <= %.1f ms), worst %.3f ms: %s\n\n", median, GoalMs,
                owns.back(),
                pass ? "PASS" : !allOk ? "FAILED (unanswered)" : !waitsOk ? "FAILED (sleeps other than the fixed waits)" : "MISS");
    return pass;
}

}  // namespace

int main() {
    PromptWakeUps();
    TControllerSim sim;
    const int port = sim.StartTcp();
    const std::string tty = sim.StartPty();
    if (port == 0 || tty.empty()) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }

    TClientSocket socket;
    TSA lan;
    lan.LanFlag = 1;
    lan.IpAddress = "127.0.0.1";
    lan.TcpPort = port;
    lan.Socket = &socket;
    lan.TargetAddress = ControllerAddress;
    lan.Tries = 2;
    lan.ReplyTimeout = 2000;
    if (!lan.Connect()) {
        std::fprintf(stderr, "LAN connect failed\n");
        return 1;
    }
    const bool lanOk = Run("LAN 127.0.0.1 (poll 250 ms, send pause 350 ms)", lan, LanWaits);

    std::vector<TPortEntry> map = {{tty, "COM7"}};
    SetPortMapOverride(&map);
    TSA serial;
    serial.LanFlag = 0;
    serial.ComPort = 7;
    serial.TargetAddress = ControllerAddress;
    serial.Tries = 2;
    serial.ReplyTimeout = 2000;
    if (!serial.Connect()) {
        std::fprintf(stderr, "serial connect failed\n");
        return 1;
    }
    const bool serialOk = Run("Serial pty 9600 baud (poll 100 ms)", serial, SerialWaits);
    serial.Disconnect();
    SetPortMapOverride(nullptr);
    sim.Stop();
    return lanOk && serialOk ? 0 : 1;
}
