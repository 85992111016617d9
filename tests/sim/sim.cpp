// The simulator's engine: sockets, the pseudo-terminal, frame splitting and
// reply scheduling. The controller's commands are in sim_device.cpp.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "Ncomm32.h"
#include "sim.h"

namespace {
// Used in Run: once the last byte on a line is at least this many milliseconds old, Feed is called
// with final set. For example, a last byte read at 1000 ms and a pass at 1050 ms flush the buffer.
constexpr int QuietFlushMs = 50;     // a partial frame this old is taken as it stands

// After the two 0x04 bytes and the address, these pairs mark frames that carry a two-byte
// big-endian length at bytes 5 and 6 and end in an 8-bit sum instead of ETX plus XOR.
bool IsLengthSumFrame(uint8_t a, uint8_t b) {
    return a == 'G' && (b == 'E' || b == 'W' || b == 'V' || b == 'A');
}

// Writes until every byte is out. MSG_NOSIGNAL turns a closed peer into an error instead of
// SIGPIPE. EINTR retries at once, and EAGAIN waits up to one second for room. Any other failure, a
// zero-byte write or a poll timeout drops the rest.
void WriteAll(int fd, const std::string& bytes, bool socket) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                                 : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0) continue;
        }
        return;  // peer gone: the reply is lost, as on a real line
    }
}
}  // namespace

// Monotonic milliseconds: readyAt_, each pending due time and every wait deadline in this file are
// counted in this clock, never in link time.
int64_t TControllerSim::Now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// XOR of count bytes starting at from, clipped at the end of the string; an empty range gives 0.
uint8_t TControllerSim::Xor(const std::string& bytes, size_t from, size_t count) {
    uint8_t x = 0;
    for (size_t i = from; i < from + count && i < bytes.size(); ++i) x ^= static_cast<uint8_t>(bytes[i]);
    return x;
}

// Sum of the first count bytes modulo 256; for example 0xF0 and 0x20 give 0x10.
uint8_t TControllerSim::Sum8(const std::string& bytes, size_t count) {
    unsigned s = 0;
    for (size_t i = 0; i < count && i < bytes.size(); ++i) s += static_cast<uint8_t>(bytes[i]);
    return static_cast<uint8_t>(s & 0xFF);
}

// Builds EOT EOT, address, STX, 'D', '0', data, ETX, then the XOR of everything from the address
// byte through ETX. That is the same span Feed checks on a command frame.
std::string TControllerSim::DataReply(uint8_t addressByte, const std::string& data) {
    std::string r = "\x04\x04";
    r += static_cast<char>(addressByte);
    r += '\x02';
    r += 'D';
    r += '0';  // the byte the link skips
    r += data;
    r += '\x03';
    r += static_cast<char>(Xor(r, 2, r.size() - 2));
    return r;
}

// The config block is 272 bytes: a 16-byte header and 16 entries of 16 bytes, entry k at 16 + 16k.
// Only entry 0 gets real line addresses, 0x81..0x84; the rest carry 0x7F in all four slots.
// Brightness is stored as 0x80 plus the percent.
TControllerSim::TControllerSim() {
    // Default wall: one display, lines 1..4 at addresses 1..4, brightness 40/70/100.
    config_.assign(272, '\x20');
    config_[0] = static_cast<char>(0x81);
    config_[1] = static_cast<char>(0x81);
    config_[3] = '0';
    config_[4] = static_cast<char>(0x80 + 40);
    config_[5] = static_cast<char>(0x80 + 70);
    config_[6] = static_cast<char>(0x80 + 100);
    for (int k = 0; k < 16; ++k) {
        const size_t e = 16 + 16 * static_cast<size_t>(k);
        config_[e] = '1';
        for (int l = 0; l < 4; ++l) config_[e + 1 + l] = static_cast<char>(k == 0 ? 0x80 + 1 + l : 0x7F);
        config_[e + 5] = static_cast<char>(0x80);
        config_[e + 6] = '0';
        config_[e + 7] = '1';
    }
    versions_[0x91] = "V 3.05";
}

TControllerSim::~TControllerSim() { Stop(); }

// One byte on the non-blocking pipe makes Run's poll return early. A failed write is ignored: a
// full pipe already holds a pending wake.
void TControllerSim::Wake() {
    if (wake_[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
    }
}

// Returns the bound port, or 0 on failure. A second call reports the existing port. Port 0 lets
// the kernel choose, and getsockname reads the result back. The first Start of either kind starts
// the thread; later ones wake it so it rebuilds its poll set.
int TControllerSim::StartTcp(int port) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (listen_ >= 0) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return 0;
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    listen_ = fd;
    if (!running_) {
        if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return 0;
        running_ = true;
        thread_ = std::thread([this] { Run(); });
    } else {
        Wake();
    }
    return ntohs(a.sin_port);
}

// Opens the pseudo-terminal once and keeps the slave open in raw mode. It records the slave's
// device number and how many bytes TNComm32 had already written to it, so WaitIdle can compare
// later writes against ptyRead_. Returns the slave's path, or an empty string.
std::string TControllerSim::StartPty() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (master_ < 0) {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return "";
        // Keep our own slave descriptor so the master never sees a hang-up between opens.
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        ptyRead_ = 0;
        struct stat st {};
        slaveDevice_ = ::fstat(slave_, &st) == 0 ? static_cast<uint64_t>(st.st_rdev) : 0;
        serialBase_ = TNComm32::BytesWrittenTo(slaveDevice_);
    }
    if (!running_) {
        if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return "";
        running_ = true;
        thread_ = std::thread([this] { Run(); });
    } else {
        Wake();
    }
    return ttyname(slave_) ? std::string(ttyname(slave_)) : std::string();
}

// running_ is cleared under the lock, but the join happens outside it, because Run takes mu_ on
// every pass and would never see the flag. All descriptors go back to -1, and unsent answers are
// dropped. A second call finds nothing to join or close.
void TControllerSim::Stop() {
    {
        std::lock_guard<std::recursive_mutex> lock(mu_);
        running_ = false;
    }
    Wake();
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::recursive_mutex> lock(mu_);
    for (Conn& c : conns_) ::close(c.fd);
    conns_.clear();
    for (int* fd : {&listen_, &master_, &slave_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    pending_.clear();
}

// Maps the output speed set on the master to bits per second, and any other speed to 0. Feed
// stamps each terminal frame with it, so a test can see the rate the link chose.
uint32_t TControllerSim::TtyBaud() {
    termios t{};
    if (master_ < 0 || tcgetattr(master_, &t) != 0) return 0;
    switch (cfgetospeed(&t)) {
        case B1200: return 1200;
        case B2400: return 2400;
        case B4800: return 4800;
        case B9600: return 9600;
        case B19200: return 19200;
        case B38400: return 38400;
        case B57600: return 57600;
        case B115200: return 115200;
        case B230400: return 230400;
        default: return 0;
    }
}

// Splits complete frames off the front of buffer. final: the line has been quiet,
// so a partial frame is taken as it stands.
void TControllerSim::Feed(std::string& buf, bool tty, int fd, int connection, bool final) {
    // Feed takes no lock itself: it runs from Run with mu_ held and calls Handle, whose lock is
    // recursive.
    auto u = [&](size_t i) { return static_cast<uint8_t>(buf[i]); };
    while (!buf.empty()) {
        SimFrame f;
        f.tty = tty;
        f.connection = connection;
        f.baud = tty ? TtyBaud() : 0;
        size_t take = 0;
        if (u(0) == 0x04) {
            // A 0x04 not followed by a second 0x04 is dropped alone, so parsing picks up again at
            // the next byte. A lone 0x04 waits for more.
            if (buf.size() >= 2 && u(1) != 0x04) {
                take = 1;
                f.kind = SimFrameKind::Garbage;
            } else if (buf.size() >= 4 && u(3) == 0x02) {
                const size_t etx = buf.find('\x03', 4);
                if (etx != std::string::npos && etx + 1 < buf.size()) {
                    take = etx + 2;
                    f.kind = SimFrameKind::Command;
                    f.address = u(2);
                    f.body = buf.substr(4, etx - 4);
                    f.checkOk = Xor(buf, 2, etx - 1) == u(etx + 1);
                }
            } else if (buf.size() >= 5 && IsLengthSumFrame(u(3), u(4))) {
                if (buf.size() >= 7) {
                    // Total is 7 header bytes, plus the length, plus one sum byte; a length of 3
                    // gives 11. The body runs from the command letters up to, but not including,
                    // the sum. The sum covers every byte before it, the two 0x04s included.
                    const size_t total = 7 + ((static_cast<size_t>(u(5)) << 8) | u(6)) + 1;
                    if (buf.size() >= total) {
                        take = total;
                        f.kind = SimFrameKind::Sum;
                        f.address = u(2);
                        f.body = buf.substr(3, total - 4);
                        f.checkOk = Sum8(buf, total - 1) == u(total - 1);
                    }
                }
            } else if (final && buf.size() >= 5) {
                // A sum frame of unknown length: all that came before the pause.
                take = buf.size();
                f.kind = SimFrameKind::Sum;
                f.address = u(2);
                f.body = buf.substr(3, take - 4);
                f.checkOk = Sum8(buf, take - 1) == u(take - 1);
            }
        } else if (u(0) == 0x02) {
            // Text line: everything from STX up to and including LF. The body excludes both.
            const size_t lf = buf.find('\x0A', 1);
            if (lf != std::string::npos) {
                take = lf + 1;
                f.kind = SimFrameKind::TextLine;
                f.body = buf.substr(1, lf - 1);
            }
        } else {
            // A run of bytes that cannot start a frame is swallowed up to the next 0x04 or 0x02,
            // as one garbage frame.
            take = 1;
            while (take < buf.size() && u(take) != 0x04 && u(take) != 0x02) ++take;
            f.kind = SimFrameKind::Garbage;
        }
        // After a quiet spell, an unfinished frame becomes garbage, so it cannot block the line
        // for good.
        if (take == 0 && final) {
            take = buf.size();
            f.kind = SimFrameKind::Garbage;
        }
        // Not final: the partial frame stays in buf until more bytes come.
        if (take == 0) return;
        f.raw = buf.substr(0, take);
        buf.erase(0, take);
        Handle(f, fd);
    }
}

void TControllerSim::Handle(const SimFrame& f, int fd) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    // Every frame is recorded, including those the settings below keep from being answered.
    frames_.push_back(f);
    // One-shot, TCP only: the connection that carried this frame is closed and the frame goes
    // unanswered.
    if (closeOnFrame_ && !f.tty) {
        closeOnFrame_ = false;
        auto it = std::find_if(conns_.begin(), conns_.end(), [&](const Conn& c) { return c.fd == fd; });
        if (it != conns_.end()) {
            ::close(it->fd);
            conns_.erase(it);
        }
        return;
    }
    if (silent_) return;
    // Counts down one unanswered frame per call until it reaches zero.
    if (ignoreNext_ > 0) {
        --ignoreNext_;
        return;
    }
    // The script sees the frame and the running index. The index advances only for frames that are
    // lost, or answered while a script is set.
    const SimFault fault = faults_ ? faults_(f, faultIndex_) : SimFault{};
    if (fault.lostFrame) {
        LogFault(f, fault);
        ++faultIndex_;
        // The frame costs nothing, but a stall due here still holds the controller.
        if (fault.stallMs > 0) {
            if (LinkTimeOn())
                linkReadyAt_ = std::max(linkNow_, linkReadyAt_) + fault.stallMs;
            else
                readyAt_ = std::max(Now(), readyAt_) + fault.stallMs;
        }
        return;
    }
    std::optional<std::string> reply;
    // A copy, because a handler calling AddHandler would invalidate iteration over handlers_. The
    // newest handler is asked first, the first answer wins, and BuiltIn comes last.
    const std::vector<SimHandler> handlers = handlers_;  // a handler may add one
    for (auto it = handlers.rbegin(); it != handlers.rend() && !reply; ++it) reply = (*it)(f);
    if (!reply) reply = BuiltIn(f);
    // An empty answer means no answer, and the fault index stays put.
    if (!reply || reply->empty()) return;
    if (faults_) {
        LogFault(f, fault);
        ++faultIndex_;
    }
    Schedule(f, fd, *reply, fault);
}

// One frame at a time: the controller takes a frame when it has arrived and the
// answer before has wholly gone out, so a late answer delays the next.
void TControllerSim::Schedule(const SimFrame& f, int fd, std::string r, const SimFault& fault) {
    // Flips every bit of the final byte, the check byte in both frame forms, so the check fails.
    // Replies of one byte are left alone.
    if ((badCheck_ || fault.badCheck) && r.size() > 1) r.back() = static_cast<char>(static_cast<uint8_t>(r.back()) ^ 0xFF);
    // The fault's own times count in one clock: the link's once the test drives it.
    const bool faultLink = LinkTimeOn();
    const int faultStart = fault.stallMs + fault.lateMs;
    // Real start: the later of now and the end of the previous answer, plus the fixed delay and
    // the per-frame delay. The fault's own delays are added here only when link time is off.
    const int64_t start = std::max(Now(), readyAt_) + lateMs_ + (lateFor_ ? lateFor_(f) : 0) + (faultLink ? 0 : faultStart);
    // In the link's time every answer is held for it, a prompt one until the link's next sleep.
    int64_t linkStart = -1;
    // linkStart stays -1 unless link time is on, or a link-time stall still runs ahead of
    // linkNow_.
    if (faultLink || linkReadyAt_ > linkNow_)
        linkStart = std::max(linkNow_, linkReadyAt_) + lateLinkMs_ + (faultLink ? faultStart : 0);
    // A lost reply sends nothing, yet it still occupies the controller, so the ready times move on
    // as if it had been sent.
    if (fault.lostReply) {
        readyAt_ = start;
        if (linkStart >= 0) linkReadyAt_ = linkStart;
        return;
    }
    // The parts: bytes, and their offsets from the start in real and in link time.
    struct Part {
        std::string bytes;
        int64_t real, link;
    };
    std::vector<Part> parts;
    // The reply is split into one part per gap plus one, cut at k·size/n. For example, 10 bytes
    // with gaps {5, 7} give parts 0..3, 3..6 and 6..10 at offsets 0, 5 and 12. Empty parts are
    // skipped.
    if (!fault.partGapsMs.empty() && r.size() > 1) {
        const size_t n = fault.partGapsMs.size() + 1;
        int64_t at = 0;
        size_t from = 0;
        for (size_t k = 0; k < n; ++k) {
            if (k > 0) at += fault.partGapsMs[k - 1];
            const size_t to = (k + 1) * r.size() / n;
            if (to > from) parts.push_back({r.substr(from, to - from), faultLink ? 0 : at, faultLink ? at : 0});
            from = to;
        }
    } else if (burstGapMs_ > 0 && r.size() > 1) {
        const size_t half = r.size() / 2;
        parts.push_back({r.substr(0, half), 0, 0});
        parts.push_back({r.substr(half), burstGapMs_, 0});
    } else {
        parts.push_back({r, 0, 0});
    }
    // The whole reply goes out again, duplicateAfterMs after the last part, in whichever clock the
    // fault uses.
    if (fault.duplicateAfterMs >= 0) {
        const Part& last = parts.back();
        parts.push_back({r, last.real + (faultLink ? 0 : fault.duplicateAfterMs),
                         last.link + (faultLink ? fault.duplicateAfterMs : 0)});
    }
    // Only the last part of the answer proper carries the frame and the whole reply. sent_
    // therefore records each pair once, and never for the duplicate.
    const size_t answerParts = parts.size() - (fault.duplicateAfterMs >= 0 ? 1 : 0);
    for (size_t k = 0; k < parts.size(); ++k) {
        const Part& p = parts[k];
        const bool last = k + 1 == answerParts;
        pending_.push_back({start + p.real, fd, p.bytes, linkStart >= 0 ? linkStart + p.link : -1,
                            last ? f.raw : std::string(), last ? r : std::string(), linkRound_});
    }
    // The next answer cannot begin before the last part, the duplicate included, is due.
    readyAt_ = start + parts.back().real;
    if (linkStart >= 0) linkReadyAt_ = linkStart + parts.back().link;
}

void TControllerSim::Run() {
    for (;;) {
        std::vector<pollfd> fds;
        // The timeout is at most 10 ms, shortened to the earliest due answer not held for link
        // time.
        int timeout = 10;
        {
            std::lock_guard<std::recursive_mutex> lock(mu_);
            if (!running_) return;
            fds.push_back({wake_[0], POLLIN, 0});
            if (listen_ >= 0) fds.push_back({listen_, POLLIN, 0});
            if (master_ >= 0) fds.push_back({master_, POLLIN, 0});
            for (const Conn& c : conns_) fds.push_back({c.fd, POLLIN, 0});
            const int64_t now = Now();
            for (const Pending& p : pending_)
                if (!Held(p)) timeout = std::min<int>(timeout, static_cast<int>(std::max<int64_t>(0, p.due - now)));
        }
        ::poll(fds.data(), fds.size(), timeout);
        std::lock_guard<std::recursive_mutex> lock(mu_);
        if (!running_) return;
        // Seen by WaitIdle: a pass in progress means not idle.
        busy_ = true;
        char scratch[4096];
        // Drains every wake byte, so the next poll blocks again.
        while (::read(wake_[0], scratch, sizeof scratch) > 0) {
        }
        if (listen_ >= 0) {
            for (;;) {
                const int c = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (c < 0) break;
                // Answers go out as written: Nagle would hold a second answer until the
                // first is acknowledged, so "sent" would not mean "waiting at the link".
                int one = 1;
                setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                // Connections are numbered in the order they were accepted. Frames carry that
                // number.
                conns_.push_back({c, nextConn_++, {}, Now()});
            }
        }
        const int64_t now = Now();
        if (master_ >= 0) {
            for (;;) {
                const ssize_t n = ::read(master_, scratch, sizeof scratch);
                if (n <= 0) break;
                ptyBuffer_.append(scratch, static_cast<size_t>(n));
                received_.append(scratch, static_cast<size_t>(n));
                ptyRead_ += static_cast<uint64_t>(n);
                ptyLastByte_ = now;
            }
            // final only when bytes are waiting and none has come for QuietFlushMs.
            Feed(ptyBuffer_, true, master_, -1, !ptyBuffer_.empty() && now - ptyLastByte_ >= QuietFlushMs);
        }
        for (size_t i = 0; i < conns_.size();) {
            Conn& c = conns_[i];
            bool closed = false;
            bool got = false;
            for (;;) {
                const ssize_t n = ::recv(c.fd, scratch, sizeof scratch, MSG_DONTWAIT);
                if (n > 0) {
                    got = true;
                    c.buffer.append(scratch, static_cast<size_t>(n));
                    received_.append(scratch, static_cast<size_t>(n));
                    continue;
                }
                // Zero bytes or a hard error closes the connection. i is not advanced, since the
                // next connection slides into its place.
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed = true;
                break;
            }
            if (closed) {
                ::close(c.fd);
                conns_.erase(conns_.begin() + static_cast<long>(i));
                continue;
            }
            if (got) c.last = now;
            const int fd = c.fd;
            std::string buffer;
            // The buffer is swapped out because Handle may erase this connection, and with it c.
            // It goes back only if the fd is still present, and the loop resumes after its current
            // position.
            buffer.swap(c.buffer);
            Feed(buffer, false, fd, c.number, !buffer.empty() && now - c.last >= QuietFlushMs);
            // Feed may have closed the connection.
            auto it = std::find_if(conns_.begin(), conns_.end(), [&](const Conn& x) { return x.fd == fd; });
            if (it == conns_.end()) continue;
            it->buffer = std::move(buffer);
            i = static_cast<size_t>(it - conns_.begin()) + 1;
        }
        const int64_t later = Now();
        // Due answers not held for link time are removed before writing, and the rest stay queued.
        for (size_t i = 0; i < pending_.size();) {
            if (pending_[i].due > later || Held(pending_[i])) {
                ++i;
                continue;
            }
            const Pending p = pending_[i];
            pending_.erase(pending_.begin() + static_cast<long>(i));
            if (!p.frame.empty()) sent_.emplace_back(p.frame, p.whole);
            if (p.fd == master_) {
                // In the link's time the link does not read while it sleeps, so the queue
                // only grows: what was written is readable once the queue holds it.
                int queued = 0;
                // It watches only for link-held answers without a hook, recording the slave's
                // queue before the write so it can wait for the queue to grow by the answer's
                // size.
                const bool watch = p.linkDue >= 0 && !afterTtyWrite_ && ioctl(slave_, FIONREAD, &queued) == 0;
                WriteAll(p.fd, p.bytes, false);
                if (afterTtyWrite_) afterTtyWrite_();
                // The kernel passes the reply to the terminal's input a moment later, and
                // a reader asking how much is queued would see nothing yet. A poll on the
                // terminal pushes it through when nothing is queued there yet; in real time
                // the reply is then queued for the reader or the reader has it, and there
                // is no count to watch that a quick reader could empty between two looks.
                pollfd push{slave_, POLLIN, 0};
                ::poll(&push, 1, 0);
                // Behind bytes already queued the poll pushes nothing: the kernel's worker
                // passes them on when it gets a processor, late on a loaded machine.
                if (watch) WaitTtyQueued(queued + static_cast<int>(p.bytes.size()));
            } else if (std::any_of(conns_.begin(), conns_.end(), [&](const Conn& c) { return c.fd == p.fd; })) {
                // An answer whose connection has closed is dropped without a write.
                WriteAll(p.fd, p.bytes, true);
            }
        }
        busy_ = false;
    }
}

void TControllerSim::AddHandler(SimHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    handlers_.push_back(std::move(handler));
}

void TControllerSim::SetSilent(bool on) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    silent_ = on;
}
void TControllerSim::SetIgnoreNext(int frames) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    ignoreNext_ = frames;
}
void TControllerSim::SetLate(int ms) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    lateMs_ = ms;
}
void TControllerSim::SetLateFor(std::function<int(const SimFrame&)> delayMs) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    lateFor_ = std::move(delayMs);
}
void TControllerSim::SetLateInLinkTime(int ms) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    lateLinkMs_ = ms;
}
// Frames taken in before the new time must keep the old round and time. So, while anything is held
// for link time, it first waits up to 5 s for the thread to take in everything sent. Only then
// does it set the time, start a new round and wake the thread.
void TControllerSim::AdvanceLinkTime(int64_t nowMs) {
    bool holding;
    {
        std::lock_guard<std::recursive_mutex> lock(mu_);
        holding = LinkTimeOn() || std::any_of(pending_.begin(), pending_.end(), [](const Pending& p) { return p.linkDue >= 0; });
    }
    // Frames sent before this sleep are stamped with the time they were sent.
    if (holding) WaitIdle(5000);
    {
        std::lock_guard<std::recursive_mutex> lock(mu_);
        linkDriven_ = true;
        linkNow_ = nowMs;
        ++linkRound_;
    }
    Wake();
}

// Checks the slave's input count every 100 µs until it reaches bytes, for at most 2 s, stopping
// early if ioctl fails. It runs on Run's thread with mu_ held, so setters wait too.
void TControllerSim::WaitTtyQueued(int bytes) {
    const int64_t deadline = Now() + 2000;
    for (;;) {
        int n = 0;
        if (ioctl(slave_, FIONREAD, &n) != 0 || n >= bytes || Now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}
// Splits each reply of more than one byte in halves, the second gapMs later; 0 turns it off.
void TControllerSim::SetTwoBursts(int gapMs) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    burstGapMs_ = gapMs;
}
void TControllerSim::SetBadCheck(bool on) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    badCheck_ = on;
}
void TControllerSim::SetCloseOnFrame(bool on) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    closeOnFrame_ = on;
}

std::vector<SimFrame> TControllerSim::Frames() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return frames_;
}

// Raw bytes, STX and LF included.
std::vector<std::string> TControllerSim::TextLines() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    std::vector<std::string> out;
    for (const SimFrame& f : frames_)
        if (f.kind == SimFrameKind::TextLine) out.push_back(f.raw);
    return out;
}

std::string TControllerSim::Received() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return received_;
}

// Answers already sent and answers still queued are kept. The fault script restarts at index 0.
void TControllerSim::ClearRecords() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    frames_.clear();
    received_.clear();
    faultIndex_ = 0;
    faultLog_.clear();
}

// Also restarts the index, so the script counts from the first frame after this call.
void TControllerSim::SetFaults(SimFaultScript script) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    faults_ = std::move(script);
    faultIndex_ = 0;
    faultLog_.clear();
}
void TControllerSim::SetAfterTtyWrite(std::function<void()> hook) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    afterTtyWrite_ = std::move(hook);
}
void TControllerSim::UseLinkTime(bool on) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    useLinkTime_ = on;
}
std::vector<std::pair<std::string, std::string>> TControllerSim::AnswersSent() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return sent_;
}

// Counts answers held for link time as well.
size_t TControllerSim::AnswersToCome() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return pending_.size();
}

std::string TControllerSim::FaultLog() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return faultLog_;
}

size_t TControllerSim::FrameCount() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return frames_.size();
}

// Checks every 200 µs. With a timeout of 0 it returns true only if n frames are already recorded.
bool TControllerSim::WaitFrames(size_t n, int timeoutMs) {
    const int64_t deadline = Now() + timeoutMs;
    while (FrameCount() < n) {
        if (Now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Idle must hold on four checks in a row, 250 µs apart: no pass running, no due answer, no pty
// bytes unparsed or unread, no serial bytes written but not read, no unaccepted connection, and no
// unread or buffered TCP bytes. Returns false when the deadline passes first.
bool TControllerSim::WaitIdle(int timeoutMs) {
    const int64_t deadline = Now() + timeoutMs;
    int quiet = 0;
    while (Now() < deadline) {
        bool idle;
        {
            std::lock_guard<std::recursive_mutex> lock(mu_);
            // An answer held for link time is still inside the controller: nothing to wait for.
            const bool sending = std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) { return !Held(p); });
            idle = !busy_ && !sending && ptyBuffer_.empty();
            // Serial bytes written to this terminal and not yet read: still inside the
            // pty driver, however long a starved machine keeps them there.
            if (master_ >= 0 && ptyRead_ + serialBase_ < TNComm32::BytesWrittenTo(slaveDevice_)) idle = false;
            // A connection not yet accepted may already carry a frame.
            pollfd pl{listen_, POLLIN, 0};
            if (listen_ >= 0 && ::poll(&pl, 1, 0) > 0) idle = false;
            for (const Conn& c : conns_) {
                int n = 0;
                if (!c.buffer.empty() || (ioctl(c.fd, FIONREAD, &n) == 0 && n > 0)) idle = false;
            }
            int n = 0;
            if (master_ >= 0 && ioctl(master_, FIONREAD, &n) == 0 && n > 0) idle = false;
            // Everything taken in: the answers due by the link's time now go out.
            if (idle && std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) {
                    // Once everything is taken in, answers due by the current link time in this
                    // round get a new round and a wake. This check counts as busy, so the wait
                    // goes on.
                    return p.linkDue >= 0 && p.linkDue <= linkNow_ && p.round == linkRound_;
                })) {
                ++linkRound_;
                Wake();
                idle = false;
            }
        }
        quiet = idle ? quiet + 1 : 0;
        if (quiet >= 4) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    return false;
}
