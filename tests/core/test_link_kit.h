#pragma once
// Shared pieces of the link tests: a scripted TCP peer, a pty peer, and a
// link wired to the controller simulator.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeClock.h"
#include "PortMap.h"
#include "Unitsrv.h"
#include "sim.h"
#include "sim_banks.h"

inline std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}

inline void SpinUntil(const std::function<bool()>& done, int ms = 500) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// A TCP socket bound to a free port of 127.0.0.1; returns the port.
inline int BoundLoopbackSocket(int& fd) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// A loopback listener the test drives by hand.
class TScriptedPeer {
public:
    TScriptedPeer() {
        port = BoundLoopbackSocket(listen_);
        ::listen(listen_, 4);
    }
    ~TScriptedPeer() {
        CloseConn();
        ::close(listen_);
    }
    // Accepts pending connections; returns how many came.
    int AcceptAll() {
        int n = 0;
        for (;;) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) return n;
            const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return n;
            CloseConn();
            conn_ = c;
            ++n;
        }
    }
    void Send(const std::string& bytes) {
        if (conn_ < 0) AcceptAll();
        ::send(conn_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Whether the link closed its end (what it sent before is read and dropped).
    bool PeerClosed() {
        char buf[4096];
        pollfd p{conn_, POLLIN, 0};
        while (::poll(&p, 1, 100) > 0) {
            const ssize_t n = ::recv(conn_, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0) return true;
            if (n < 0) return false;
        }
        return false;
    }
    void CloseConn() {
        if (conn_ >= 0) ::close(conn_);
        conn_ = -1;
    }
    int port = 0;

private:
    int listen_ = -1;
    int conn_ = -1;
};

// A loopback port that refuses connections: bound but not listening, and held so
// no other test process can take it meanwhile.
class TRefusingPort {
public:
    TRefusingPort() { port = BoundLoopbackSocket(fd_); }
    ~TRefusingPort() { ::close(fd_); }
    TRefusingPort(const TRefusingPort&) = delete;
    TRefusingPort& operator=(const TRefusingPort&) = delete;
    int port = 0;

private:
    int fd_ = -1;
};

inline std::string DateText(const TDateParts& t) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

// A pseudo-terminal mapped to a COM number.
class TPtyPeer {
public:
    explicit TPtyPeer(int com = 9) {
        char name[256] = {};
        openpty(&master, &keep_, name, nullptr, nullptr);
        termios t{};
        tcgetattr(keep_, &t);
        cfmakeraw(&t);
        tcsetattr(keep_, TCSANOW, &t);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        map_ = {{name, "COM" + std::to_string(com)}};
        SetPortMapOverride(&map_);
        path = name;
    }
    ~TPtyPeer() {
        SetPortMapOverride(nullptr);
        ::close(master);
        ::close(keep_);
    }
    void Send(const std::string& bytes) { [[maybe_unused]] ssize_t n = ::write(master, bytes.data(), bytes.size()); }
    // Bytes queued for the link on the terminal, whether or not the link has it open.
    int Queued() {
        int n = 0;
        return ioctl(keep_, FIONREAD, &n) == 0 ? n : -1;
    }
    std::string ReadAll(int waitMs = 200) {
        std::string out;
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, waitMs) > 0) {
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
            waitMs = 20;
        }
        return out;
    }
    int master = -1;
    std::string path;

private:
    int keep_ = -1;
    std::vector<TPortEntry> map_;
};

enum class TTransport { Tcp, Pty };

// A link talking to the simulator, in virtual time: every sleep of the link
// first lets the simulator finish answering what it has received.
struct TSimLink {
    explicit TSimLink(TTransport t, bool virtualTime = true) : transport(t) {
        if (virtualTime) {
            sim.UseLinkTime();
            clock = std::make_unique<TFakeClock>();
            clock->onSleep = [this](int64_t now) {
                sim.AdvanceLinkTime(now);
                sim.WaitIdle(5000);
            };
        }
        link.Tries = 2;
        link.ReplyTimeout = 600;
        link.TargetAddress = ControllerAddress;
        if (t == TTransport::Tcp) {
            link.LanFlag = 1;
            link.IpAddress = "127.0.0.1";
            link.TcpPort = sim.StartTcp();
            link.Socket = &socket;
        } else {
            link.LanFlag = 0;
            link.ComPort = 7;
            map = {{sim.StartPty(), "COM7"}};
            SetPortMapOverride(&map);
        }
    }
    ~TSimLink() {
        link.Disconnect();
        link.Comm.Close();
        if (transport == TTransport::Pty) SetPortMapOverride(nullptr);
        sim.Stop();
    }
    TTransport transport;
    std::unique_ptr<TFakeClock> clock;
    TControllerSim sim;
    // The controller's program banks (a test may put its own in front): the link reads
    // them to get back in step after unanswered requests.
    TBankSim banks{sim};
    TClientSocket socket;
    TSA link;
    std::vector<TPortEntry> map;
};
