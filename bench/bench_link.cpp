// Time the link spends of its own per transaction against the simulator: the
// elapsed time minus the waits it must make (poll intervals, send pause).
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Platform.h"
#include "PortMap.h"
#include "Unitsrv.h"
#include "sim.h"

namespace {

using Steady = std::chrono::steady_clock;

double MsSince(Steady::time_point t0) {
    return std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
}

// The real clock, keeping account of the sleeps asked for and actually taken.
class TAccountingClock : public TClock {
public:
    TAccountingClock() { previous_ = InstallClock(this); }
    ~TAccountingClock() override { InstallClock(previous_); }
    int64_t NowMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch()).count();
    }
    void SleepMs(int ms) override {
        asked += ms;
        const auto t0 = Steady::now();
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        slept += MsSince(t0);
    }
    void ProcessMessages() override {}
    double asked = 0, slept = 0;

private:
    TClock* previous_ = nullptr;
};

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

void Run(const char* name, TSA& link) {
    const char* what[5] = {"version", "status", "clock", "config R", "pattern"};
    std::printf("%s\n  #  command    ok  elapsed ms  mandated ms  oversleep ms  own ms\n", name);
    double worst = 0, total = 0;
    for (int i = 0; i < 20; ++i) {
        TAccountingClock clock;
        const auto t0 = Steady::now();
        const bool ok = RunOne(link, i);
        const double elapsed = MsSince(t0);
        const double own = elapsed - clock.slept;
        worst = std::max(worst, own);
        total += own;
        std::printf("  %2d %-10s %-3s %10.2f %12.0f %13.3f %7.3f\n", i + 1, what[i % 5], ok ? "yes" : "NO", elapsed,
                    clock.asked, clock.slept - clock.asked, own);
    }
    std::printf("  own time per transaction: mean %.3f ms, worst %.3f ms (target < 2 ms)\n\n", total / 20, worst);
}

}  // namespace

int main() {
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
    Run("LAN 127.0.0.1 (poll 250 ms, send pause 350 ms)", lan);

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
    Run("Serial pty 9600 baud (poll 100 ms)", serial);
    serial.Disconnect();
    SetPortMapOverride(nullptr);
    sim.Stop();
    return 0;
}
