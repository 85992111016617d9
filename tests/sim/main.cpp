// Stand-alone controller simulator: serves TCP on 127.0.0.1 and a pseudo-terminal
// until SIGINT or SIGTERM; prints where it listens. Besides the controller's own
// commands it answers the file slots, the program banks (17 included), the boards'
// loaders and the version queries of a small installation; its clock starts at the
// PC's time.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "sim.h"
#include "sim_banks.h"
#include "sim_files.h"
#include "sim_loader.h"
#include "sim_units.h"

int main(int argc, char** argv) {
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--port N]\n", argv[0]);
            return 2;
        }
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // the simulator thread inherits this

    TControllerSim sim;
    TBankSim banks(sim);
    TFileSlotSim files(sim);
    TLoaderSim loader(sim);
    TUnitsSim units(sim, loader);
    // The controller's power unit at 17 (the version the controller reports) and
    // display 1 with its CPU board and six LED boards.
    units.SetPower(0, "V 3.05");
    units.AddDisplay(1, "V 1.14", "V 2.05");
    // The controller's clock starts at the PC's time and runs from there.
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char digits[80];
    std::snprintf(digits, sizeof digits, "%02d%02d%02d%02d%02d%02d", local.tm_sec % 60, local.tm_min, local.tm_hour,
                  local.tm_mday, local.tm_mon + 1, local.tm_year % 100);
    sim.SetClockDigits(digits);

    const int tcp = sim.StartTcp(port);
    const std::string tty = sim.StartPty();
    if (tcp == 0 || tty.empty()) {
        std::fprintf(stderr, "simulator: cannot start (tcp %d, tty '%s')\n", tcp, tty.c_str());
        sim.Stop();
        return 1;
    }
    std::printf("tcp 127.0.0.1:%d\ntty %s\n", tcp, tty.c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&set, &sig);
    // Before the parts whose handlers the simulator's thread calls go away.
    sim.Stop();
    return 0;
}
