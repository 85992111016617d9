/*
 * Implements the non-blocking IPv4 TCP client in three states: Open starts a connect, and
 * CheckConnect completes it by polling for writability. Active, SendBuf and ReceiveBuf each check
 * the state first and act only when connected, so a pending connect can finish during any of them.
 * Every error goes through Fail, which closes the socket before OnError hears of it, while a
 * peer's orderly close only closes. Each socket created takes the next number of a process-wide
 * counter.
 */
#include "ClientSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

TClientSocket::~TClientSocket() {
    if (fd_ >= 0) ::close(fd_);
}

// The handler gets a local copy of the code, so a handler that sets it to 0 changes nothing here.
void TClientSocket::Fail(int err) {
    Close();
    int code = err;
    if (OnError) OnError(code);
}

void TClientSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = State::Closed;
}

// Completes a pending connect, waiting at most waitMs. True when connected.
bool TClientSocket::CheckConnect(int waitMs) {
    // Connected answers true and Closed false without touching the socket.
    if (state_ != State::Connecting) return state_ == State::Connected;
    pollfd p{fd_, POLLOUT, 0};
    int r;
    do {
        r = ::poll(&p, 1, waitMs);
    } while (r < 0 && errno == EINTR);
    // A time-out leaves the state Connecting, so a later call polls again.
    if (r == 0) return false;
    int err = 0;
    socklen_t len = sizeof err;
    // When poll or getsockopt fails, errno stands for the connect's result; otherwise SO_ERROR
    // holds it.
    if (r < 0 || getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) {
        Fail(err);
        return false;
    }
    state_ = State::Connected;
    return true;
}

void TClientSocket::Open() {
    if (state_ != State::Closed) {
        CheckConnect(0);
        return;
    }
    // Port 0 is refused as well, since the default value means no port was set.
    if (Port <= 0 || Port > 65535) {
        Fail(EINVAL);
        return;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(Port));
    // Only dotted IPv4 text passes, because inet_pton returns 1 only for that; a host name fails
    // here.
    if (inet_pton(AF_INET, Address.c_str(), &addr.sin_addr) != 1) {
        Fail(EADDRNOTAVAIL);
        return;
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        Fail(errno);
        return;
    }
    // The number is taken as soon as a socket exists, even if the connect fails later, so the
    // first socket is numbered 1.
    connection_ = ++opened_;
    // Frames are small and each waits for its reply: send them at once.
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A non-blocking connect can still complete at once, so Connecting and the poll are skipped.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        state_ = State::Connected;
        return;
    }
    if (errno != EINPROGRESS) {
        Fail(errno);
        return;
    }
    state_ = State::Connecting;
    CheckConnect(ConnectWaitMs);
}

bool TClientSocket::Active() {
    if (state_ == State::Connecting) return CheckConnect(0);
    if (state_ != State::Connected) return false;
    // A peer that closed shows as readable with nothing to read.
    pollfd p{fd_, POLLIN, 0};
    // A zero time-out makes this a check only; no event at all means the connection is still up.
    if (::poll(&p, 1, 0) > 0) {
        if (p.revents & (POLLERR | POLLNVAL)) {
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
            Fail(err ? err : ECONNRESET);
            return false;
        }
        if (p.revents & (POLLIN | POLLHUP)) {
            char c;
            const ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
            // A peek that reads 0 bytes is the peer's orderly close, and MSG_PEEK leaves any real
            // data queued for ReceiveBuf.
            if (n == 0) {
                Close();
                return false;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                Fail(errno);
                return false;
            }
        }
    }
    return true;
}

int TClientSocket::SendBuf(const void* buffer, int count) {
    if (state_ == State::Connecting) CheckConnect(ConnectWaitMs);
    if (state_ != State::Connected) return -1;
    const auto* in = static_cast<const uint8_t*>(buffer);
    int done = 0;
    while (done < count) {
        const ssize_t n = ::send(fd_, in + done, static_cast<size_t>(count - done), MSG_NOSIGNAL);
        if (n >= 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Send queue full: wait a bounded time for room.
            pollfd p{fd_, POLLOUT, 0};
            // Each wait lasts up to 2000 ms, restarted whenever room appears, so a slow peer can
            // stretch the whole send.
            if (::poll(&p, 1, 2000) > 0 && (p.revents & POLLOUT)) continue;
            Fail(ETIMEDOUT);
            // A partial send reports the bytes that went, though the socket is now closed; -1
            // means nothing went.
            return done > 0 ? done : -1;
        }
        Fail(errno);
        return done > 0 ? done : -1;
    }
    return done;
}

int TClientSocket::ReceiveLength() {
    if (state_ != State::Connected) return 0;
    int n = 0;
    // An ioctl failure reads as nothing waiting.
    if (ioctl(fd_, FIONREAD, &n) != 0) return 0;
    return n;
}

int TClientSocket::ReceiveBuf(void* buffer, int count) {
    // A count of 0 or less returns 0 on a connected socket and -1 otherwise.
    if (state_ != State::Connected || count <= 0) return state_ == State::Connected ? 0 : -1;
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, static_cast<size_t>(count), MSG_DONTWAIT);
        if (n > 0) return static_cast<int>(n);
        if (n == 0) {
            Close();
            return -1;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        Fail(errno);
        return -1;
    }
}
