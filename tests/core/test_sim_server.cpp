// The stand-alone simulator as the README has an operator start it: the built program
// in a process of its own, reached over the TCP port and the pseudo-terminal it prints,
// answering the program banks (17 too), the file slots, the loader and the units'
// versions to the program's own links, in real time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "Files.h"
#include "MemoryStream.h"
#include "PortMap.h"
#include "Unitglmod.h"
#include "Unitsrv.h"
#include "Utils.h"
#include "test_link_kit.h"

// Passed to posix_spawn so the server runs with this process's environment.
extern char** environ;

namespace {

// pwsim_server started as a process; where it listens, from what it prints.
class TServerProcess {
public:
    // Spawns the server binary with its standard output on a pipe and reads that output until it
    // has seen both the TCP port line and the tty line, the output ends, or 20 seconds pass. On
    // any failure tcpPort stays 0 or tty stays empty, which the tests assert against.
    TServerProcess() {
        int out[2];
        // O_CLOEXEC keeps both pipe ends out of the child; only the dup2 copy on its standard
        // output survives the exec.
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        char* argv[] = {const_cast<char*>(PW_SIM_SERVER), nullptr};
        if (posix_spawn(&pid_, PW_SIM_SERVER, &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // Both lines within a generous deadline.
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Polling in 100 ms steps keeps the deadline checked even while the server prints nothing.
        // Because the parent has already closed its write end, a read of 0 or less means the
        // child's output has closed, and it ends the wait.
        while (pid_ > 0 && (tcpPort == 0 || tty.empty()) && std::chrono::steady_clock::now() < end) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            // Output may arrive in pieces: whole lines are taken off the front of text, and a
            // partial line waits for the next read.
            text.append(buf, static_cast<size_t>(n));
            size_t eol;
            while ((eol = text.find('\n')) != std::string::npos) {
                const std::string line = text.substr(0, eol);
                text.erase(0, eol + 1);
                char path[200] = {};
                int port = 0;
                if (std::sscanf(line.c_str(), "tcp 127.0.0.1:%d", &port) == 1) tcpPort = port;
                // %199s leaves room for the terminator in path[200]; a line matching neither
                // pattern is ignored.
                if (std::sscanf(line.c_str(), "tty %199s", path) == 1) tty = path;
            }
        }
        ::close(out[0]);
    }
    // Stopping in the destructor keeps a failed ASSERT from leaving the server running.
    ~TServerProcess() { Stop(); }
    TServerProcess(const TServerProcess&) = delete;
    TServerProcess& operator=(const TServerProcess&) = delete;

    // SIGTERM, as Ctrl+C would; the exit status (-1: killed or not started).
    int Stop() {
        // A second call, or a process that never started, returns the stored status without
        // sending a signal.
        if (pid_ <= 0) return status_;
        ::kill(pid_, SIGTERM);
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        pid_t done = 0;
        // Waits in 10 ms steps for up to 20 seconds; if the server has not exited by then, it is
        // killed and reaped with a blocking wait.
        while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        // Only a normal exit yields its code. A death by signal gives -1, and so does the forced
        // kill above, where done stays 0. A test expecting 0 therefore checks that SIGTERM led to
        // a clean exit.
        status_ = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }

    // Both are filled by the constructor from the server's output; 0 and empty mean the line was
    // not seen.
    int tcpPort = 0;
    std::string tty;

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Both links of the program on one of the server's lines, with the time-outs the
// window gives them (2000 ms, 2000 more on LAN).
struct TServerLinks {
    // Sets up both links the same way: over TCP to the loopback port sharing one socket, or over
    // serial port 7, which the port-map override points at the server's tty.
    TServerLinks(const TServerProcess& server, TTransport t) : transport(t) {
        for (TLinkBase* l : {static_cast<TLinkBase*>(&sa), static_cast<TLinkBase*>(&gl)}) {
            if (t == TTransport::Tcp) {
                l->LanFlag = 1;
                l->IpAddress = "127.0.0.1";
                l->TcpPort = server.tcpPort;
                // Both links point at the socket member, which is declared before sa and gl and so
                // is destroyed after them.
                l->Socket = &socket;
            } else {
                l->LanFlag = 0;
                l->ComPort = 7;
            }
            l->Tries = 2;
            // 4000 ms on TCP is the window's 2000 plus the 2000 added for LAN.
            l->ReplyTimeout = t == TTransport::Tcp ? 4000 : 2000;
        }
        if (t == TTransport::Pty) {
            // Maps the server's pseudo-terminal path to COM7 so that ComPort 7 opens it. map is a
            // member, so the pointer handed to SetPortMapOverride stays valid until the destructor
            // clears it.
            map = {{server.tty, "COM7"}};
            SetPortMapOverride(&map);
        }
        sa.TargetAddress = ControllerAddress;
    }
    ~TServerLinks() {
        // The links are disconnected and the override is removed in the destructor body, before
        // map is destroyed, so no override outlives the table it points to.
        sa.Disconnect();
        gl.Disconnect();
        sa.Comm.Close();
        if (transport == TTransport::Pty) SetPortMapOverride(nullptr);
    }
    TTransport transport;
    TClientSocket socket;
    TSA sa;
    TGLMOD gl;
    std::vector<TPortEntry> map;
};

const char* Name(TTransport t) { return t == TTransport::Tcp ? "tcp" : "pty"; }

// Fills n bytes with (i * 37 + seed) mod 256; seed 3 gives 3, 40, 77. A different seed per bank
// makes each upload's content distinct.
std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 37 + seed) & 0xFF);
    return v;
}

// Packs a calendar date and time with DateTimeToDosDateTime for the dates the uploads carry.
int32_t Dos(int y, int mo, int d, int h, int mi, int s) { return DateTimeToDosDateTime({y, mo, d, h, mi, s, 0}); }

}  // namespace

TEST(SimServerRealTime, StartsPrintsWhereItListensAndEndsOnSigterm) {
    TServerProcess server;
    ASSERT_GT(server.tcpPort, 0);
    // rfind at position 0 tests that the path starts with /dev/pts/.
    EXPECT_EQ(server.tty.rfind("/dev/pts/", 0), 0u) << server.tty;
    // 0 means the server exited normally with status 0 after SIGTERM.
    EXPECT_EQ(server.Stop(), 0);
}

// The server's clock starts at the PC's local time and runs on with it.
TEST(SimServerRealTime, TheClockRunsFromThePcsTime) {
    auto local = [] {
        const time_t now = time(nullptr);
        tm t{};
        // localtime_r gives the PC's local calendar time, the same kind of value the server's
        // clock is read as.
        localtime_r(&now, &t);
        return t;
    };
    auto seconds = [](const tm& t) {
        tm c = t;
        // tm_isdst = -1 lets mktime decide daylight saving, so the bounds and the server's reading
        // are converted the same way.
        c.tm_isdst = -1;
        return static_cast<int64_t>(mktime(&c));
    };
    // before and after bracket the request, so the server's clock, read to the second, must fall
    // between them.
    const int64_t before = seconds(local());
    TServerProcess server;
    ASSERT_GT(server.tcpPort, 0);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(server.tcpPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // A raw frame sent without the link classes; its last byte is the XOR of the bytes from 0x91
    // onward.
    const std::string read = Bytes({4, 4, 0x91, 2, 'O', 'R', 3, 0x91 ^ 2 ^ 'O' ^ 'R' ^ 3});
    ::send(fd, read.data(), read.size(), MSG_NOSIGNAL);
    std::string reply;
    pollfd p{fd, POLLIN, 0};
    // Reads until the whole 20-byte reply has arrived, the peer closes, or 10 seconds pass without
    // data.
    while (reply.size() < 20 && ::poll(&p, 1, 10000) > 0) {
        char buf[64];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        reply.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    const int64_t after = seconds(local());
    ASSERT_EQ(reply.size(), 20u);
    // Bytes 6 to 17 of the reply hold twelve digits, read in pairs as seconds, minutes, hours,
    // day, month and two-digit year.
    const std::string d = reply.substr(6, 12);
    tm t{};
    t.tm_sec = std::stoi(d.substr(0, 2));
    t.tm_min = std::stoi(d.substr(2, 2));
    t.tm_hour = std::stoi(d.substr(4, 2));
    t.tm_mday = std::stoi(d.substr(6, 2));
    // tm_mon counts from 0 and tm_year from 1900, hence the -1 here and the 100 added to a
    // two-digit year below: 12 becomes 112.
    t.tm_mon = std::stoi(d.substr(8, 2)) - 1;
    t.tm_year = 100 + std::stoi(d.substr(10, 2));
    const int64_t clock = seconds(t);
    EXPECT_GE(clock, before) << d;
    EXPECT_LE(clock, after) << d;
    EXPECT_EQ(server.Stop(), 0);
}

// One server, both lines: what one line wrote the other reads back.
TEST(SimServerRealTime, ProgramBanksAndTheNamesBank) {
    TServerProcess server;
    ASSERT_GT(server.tcpPort, 0);
    ASSERT_FALSE(server.tty.empty());
    // Each upload goes over its own transport to its own bank, so the listing afterwards shows
    // both lines reaching one server state.
    const struct {
        TTransport transport;
        int bank;
        size_t size;
        const char* name;
        int32_t date;
    } uploads[] = {
        {TTransport::Tcp, 3, 300, "Show.prg", Dos(2012, 3, 5, 14, 7, 8)},
        {TTransport::Pty, 5, 6528, "Night.prg", Dos(2013, 11, 30, 23, 59, 58)},
    };
    for (const auto& u : uploads) {
        SCOPED_TRACE(Name(u.transport));
        // Links are built per iteration, and their destructor disconnects them and, for the pty,
        // removes the port override before the next line is tried.
        TServerLinks links(server, u.transport);
        TGLMOD& gl = links.gl;
        ASSERT_EQ(gl.Connect(), 0);
        gl.PanelAcross = 1;
        gl.PanelDown = 1;
        const std::vector<uint8_t> program = Pattern(u.size, static_cast<unsigned>(u.bank));
        TMemoryStream s(program);
        gl.Bank = u.bank;
        // LastError is streamed only when the assertion fails, to show the link's reason.
        ASSERT_TRUE(gl.SendFile(&s, u.name, u.date)) << gl.LastError;

        TMemoryStream back;
        ASSERT_TRUE(gl.ReceiveFile(back)) << gl.LastError;
        // Reading the same bank back must return exactly the uploaded bytes.
        EXPECT_EQ(back.Bytes(), program);
    }
    // The list, over each line, shows both uploads.
    for (TTransport t : {TTransport::Tcp, TTransport::Pty}) {
        SCOPED_TRACE(Name(t));
        TServerLinks links(server, t);
        TGLMOD& gl = links.gl;
        ASSERT_EQ(gl.Connect(), 0);
        gl.PanelAcross = 1;
        gl.PanelDown = 1;
        std::vector<std::string> names, info;
        // With false, the list covers the 16 program banks; entry i is bank i + 1, so banks 3 and
        // 5 land at entries 2 and 4.
        ASSERT_TRUE(gl.ReadBankList(nullptr, names, false, info)) << gl.LastError;
        EXPECT_EQ(gl.BanksRead, 16);
        ASSERT_EQ(names.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            const char* name = i == 2 ? "Show.prg" : i == 4 ? "Night.prg" : "";
            // In these expectations the first field matches the size scaled so that 6528 bytes
            // reads 10.00 (300 gives 0.46). It is followed by the upload's time and its date as
            // day/month/two-digit year.
            const char* line = i == 2 ? "0.46;14:07:08   05/03/12;1" : i == 4 ? "10.00;23:59:58   30/11/13;1" : "";
            EXPECT_EQ(names[static_cast<size_t>(i)], name) << i;
            EXPECT_EQ(info[static_cast<size_t>(i)], line) << i;
        }
    }
    // The names table in bank 17, written over the pty and listed over TCP.
    {
        // Scoped so that the pty links are torn down and the override removed before the TCP links
        // below are built.
        TServerLinks links(server, TTransport::Pty);
        ASSERT_EQ(links.gl.Connect(), 0);
        TMemoryStream s(Pattern(16 * 20, 17));
        links.gl.Bank = NamesTableBank;
        ASSERT_TRUE(links.gl.SendFile(&s, "Names.tab", Dos(2012, 1, 19, 8, 30, 0))) << links.gl.LastError;
    }
    TServerLinks links(server, TTransport::Tcp);
    ASSERT_EQ(links.gl.Connect(), 0);
    std::vector<std::string> names, info;
    // With true, only the names bank is listed: one entry, whose 0.49 matches its 320 bytes on the
    // same scale as above.
    ASSERT_TRUE(links.gl.ReadBankList(nullptr, names, true, info)) << links.gl.LastError;
    EXPECT_EQ(names, std::vector<std::string>{"Names.tab"});
    EXPECT_EQ(info, std::vector<std::string>{"0.49;08:30:00   19/01/12;1"});
    links.gl.Bank = NamesTableBank;
    TMemoryStream back;
    ASSERT_TRUE(links.gl.ReceiveFile(back)) << links.gl.LastError;
    EXPECT_EQ(back.Bytes(), Pattern(16 * 20, 17));
    // The server still exits cleanly after serving both lines.
    EXPECT_EQ(server.Stop(), 0);
}

// A file slot takes a file whose size and sum it checks, the loader's switch and probe
// answer, and the units on the bus give their versions, on each line.
TEST(SimServerRealTime, FileSlotsLoaderAndUnits) {
    TServerProcess server;
    ASSERT_GT(server.tcpPort, 0);
    ASSERT_FALSE(server.tty.empty());
    for (TTransport t : {TTransport::Tcp, TTransport::Pty}) {
        SCOPED_TRACE(Name(t));
        TServerLinks links(server, t);
        TSA& sa = links.sa;
        // sa.Connect reports success as a bool, while gl.Connect returns 0.
        ASSERT_TRUE(sa.Connect());

        TMemoryStream image(Pattern(300, 9));
        // Slot 0 takes a 300-byte image; both the call succeeding and LastError equal to
        // LinkSuccess are checked.
        EXPECT_TRUE(sa.SendFile(image, 0)) << sa.LastError;
        EXPECT_EQ(sa.LastError, LinkSuccess);

        // The expected texts are the versions the simulator reports for these arguments.
        EXPECT_EQ(sa.ReadVersionAt(17), "V 3.05");
        EXPECT_EQ(sa.ReadVersionAt(1), "V 1.14");
        EXPECT_EQ(sa.ReadSubBoardVersion(1, 6), "V 2.05");

        // The switch acknowledges every "H"; the loader's probe answers.
        EXPECT_TRUE(sa.EnterLoader());
        // ReplyBuffer holds the raw reply of ReplyLength bytes; the answer expected is the single
        // byte 0x06.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sa.ReplyBuffer), static_cast<size_t>(sa.ReplyLength)),
                  "\x06");
        EXPECT_TRUE(sa.ProbeLoader()) << sa.LastError;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sa.ReplyBuffer), static_cast<size_t>(sa.ReplyLength)),
                  "\x06");
        sa.Disconnect();
    }
    EXPECT_EQ(server.Stop(), 0);
}
