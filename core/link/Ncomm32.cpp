#include "Ncomm32.h"

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Files.h"
#include "Platform.h"
#include "PortMap.h"

namespace {

// The one port of the process, shared by every instance.
int g_port = -1;
// The path the port was opened by and the device it named then.
std::string g_path;
dev_t g_device = 0;
// Bytes written through any instance, in all and to each device.
std::atomic<uint64_t> g_written{0};
std::mutex g_writtenMutex;
std::map<uint64_t, uint64_t> g_writtenTo;

bool BaudToSpeed(uint32_t baud, speed_t& speed) {
    struct Rate {
        uint32_t baud;
        speed_t speed;
    };
    static const Rate rates[] = {
        {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
        {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
        {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const Rate& r : rates)
        if (r.baud == baud) {
            speed = r.speed;
            return true;
        }
    return false;
}

// Writes the line parameters into t; false when a value has no termios form.
bool SetLine(termios& t, uint32_t baud, uint8_t byteSize, uint8_t parity, uint8_t stopBits) {
    speed_t speed;
    if (!BaudToSpeed(baud, speed)) return false;
    if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return false;
    t.c_cflag &= ~CSIZE;
    switch (byteSize) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        case 8: t.c_cflag |= CS8; break;
        default: return false;
    }
    t.c_cflag &= ~(PARENB | PARODD);
    switch (parity) {
        case 0: break;
        case 1: t.c_cflag |= PARENB | PARODD; break;
        case 2: t.c_cflag |= PARENB; break;
        default: return false;  // mark and space have no portable form
    }
    if (stopBits == 0)
        t.c_cflag &= ~CSTOPB;
    else
        t.c_cflag |= CSTOPB;
    // No automatic modem-line control.
    t.c_cflag &= ~CRTSCTS;
    t.c_cflag |= CLOCAL | CREAD;
    return true;
}

}  // namespace

TNComm32::TNComm32() {
    // Every constructor starts from "no port"; a descriptor still open is released, not leaked.
    if (g_port >= 0) ::close(g_port);
    g_port = -1;
}

TNComm32::~TNComm32() = default;

int TNComm32::NumDaVet(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
    long long value = 0;
    while (*p && std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p - '0');
        if (value > 0x7FFFFFFF) return 0;
        ++p;
    }
    return static_cast<int>(value);
}

bool TNComm32::Enabled() const { return g_port >= 0; }

bool TNComm32::DeviceLost() const {
    if (g_port < 0) return false;
    pollfd p{g_port, 0, 0};  // hang-up and errors are reported whatever is asked
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return true;
    struct stat now;
    return ::stat(FsPath(g_path).c_str(), &now) != 0 || now.st_rdev != g_device;
}

bool TNComm32::IsCommActive() {
    if (g_port < 0) return false;
    termios t{};
    if (tcgetattr(g_port, &t) != 0) return false;
    dcb_ = t;
    haveDcb_ = true;
    return true;
}

bool TNComm32::Usable() { return !CheckAlways || IsCommActive(); }

bool TNComm32::ExistsCurrentPort() {
    if (!PortMapExists()) return true;
    for (const TPortEntry& e : PortMapEntries())
        if (NumDaVet(e.port.c_str()) == portNumber_) return true;
    return false;
}

void TNComm32::Close() {
    if (g_port >= 0) {
        if (CheckAlways || CheckOnOpen) IsCommActive();
        // The descriptor is released whatever the test says: keeping it would leak it.
        ::close(g_port);
    }
    g_port = -1;
    portNumber_ = 0;
}

int TNComm32::Open() {
    Close();
    if (CheckOnOpen || CheckAlways) {
        portNumber_ = NumDaVet(DeviceName.c_str());
        if (!ExistsCurrentPort()) return 1;
    }
    const std::string path = DeviceForPort(DeviceName);
    if (path.empty()) return 1;
    // O_NONBLOCK so a line without carrier does not hang the open; cleared below.
    int fd = ::open(FsPath(path).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 1;
    if (!isatty(fd)) {
        ::close(fd);
        return 1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    g_port = fd;
    struct stat st;
    g_path = path;
    g_device = ::fstat(fd, &st) == 0 ? st.st_rdev : 0;

    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        Close();
        return 2;
    }
    // Reads never block in the driver: Read waits with its own 250 ms inter-byte interval.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        Close();
        return 3;
    }
    if (tcgetattr(fd, &dcb_) != 0) {
        Close();
        return 4;
    }
    haveDcb_ = true;
    // Raw: every byte value passes unchanged, no echo, no line editing, no flow control.
    cfmakeraw(&dcb_);
    dcb_.c_iflag &= ~(IXON | IXOFF | IXANY);
    dcb_.c_cc[VMIN] = 0;
    dcb_.c_cc[VTIME] = 0;
    if (!SetLine(dcb_, baud_, byteSize_, parity_, stopBits_) || tcsetattr(fd, TCSANOW, &dcb_) != 0) {
        Close();
        return 5;
    }
    return 0;
}

bool TNComm32::Read(void* buffer, int count) {
    lastRead_ = 0;
    if (!Usable() || g_port < 0 || count <= 0) return false;
    if (InQueCount() <= 0) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    int got = 0;
    while (got < count) {
        const ssize_t n = ::read(g_port, out + got, static_cast<size_t>(count - got));
        if (n > 0) {
            got += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            lastRead_ = got;
            return false;
        }
        if (n < 0 && errno == EINTR) continue;
        // Nothing now: wait for the next byte at most the inter-byte interval.
        pollfd p{g_port, POLLIN, 0};
        const int r = ::poll(&p, 1, ReadIntervalMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || (p.revents & (POLLERR | POLLNVAL))) break;
        if ((p.revents & POLLIN) == 0) break;
    }
    lastRead_ = got;
    return true;
}

bool TNComm32::Write(const void* buffer, int count) {
    if (!Usable() || g_port < 0) return false;
    const auto* in = static_cast<const uint8_t*>(buffer);
    int done = 0;
    while (done < count) {
        const ssize_t n = ::write(g_port, in + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<int>(n);
        g_written += static_cast<uint64_t>(n);
        std::lock_guard<std::mutex> lock(g_writtenMutex);
        g_writtenTo[static_cast<uint64_t>(g_device)] += static_cast<uint64_t>(n);
    }
    return true;
}

uint64_t TNComm32::BytesWritten() { return g_written; }

uint64_t TNComm32::BytesWrittenTo(uint64_t device) {
    std::lock_guard<std::mutex> lock(g_writtenMutex);
    const auto it = g_writtenTo.find(device);
    return it == g_writtenTo.end() ? 0 : it->second;
}

bool TNComm32::WriteByte(uint8_t value) { return Write(&value, 1); }

int TNComm32::InQueCount() {
    if (g_port >= 0) {
        int n = 0;
        // A device that went away refuses the question: nothing is queued from it (a
        // stale count would pass for a reply that never stops coming).
        lastQueue_ = ioctl(g_port, FIONREAD, &n) == 0 ? n : 0;
    }
    return lastQueue_;
}

void TNComm32::PurgeIn() {
    if (g_port >= 0 && Usable()) tcflush(g_port, TCIFLUSH);
}

void TNComm32::PurgeOut() {
    if (g_port >= 0 && Usable()) tcflush(g_port, TCOFLUSH);
}

bool TNComm32::ModemLine(unsigned long request, int bits) {
    if (g_port < 0 || !Usable()) return true;
    return ioctl(g_port, request, &bits) == 0;
}

bool TNComm32::SetRTS() { return ModemLine(TIOCMBIS, TIOCM_RTS); }
bool TNComm32::ClearRTS() { return ModemLine(TIOCMBIC, TIOCM_RTS); }
bool TNComm32::SetDTR() { return ModemLine(TIOCMBIS, TIOCM_DTR); }
bool TNComm32::ClearDTR() { return ModemLine(TIOCMBIC, TIOCM_DTR); }

bool TNComm32::ApplyLine(const char* errorText) {
    if (g_port < 0 || !Usable()) return true;
    termios t{};
    bool ok = tcgetattr(g_port, &t) == 0;
    if (ok) {
        ok = SetLine(t, baud_, byteSize_, parity_, stopBits_) && tcsetattr(g_port, TCSADRAIN, &t) == 0;
        if (ok) dcb_ = t;
    }
    if (!ok) ShowMessage(errorText);
    return ok;
}

void TNComm32::SetBaud(uint32_t value) {
    baud_ = value;
    ApplyLine("Error Setting BaudRate");
}

void TNComm32::SetParity(uint8_t value) {
    parity_ = value;
    ApplyLine("Error Setting Parity");
}

void TNComm32::SetStopBits(uint8_t value) {
    stopBits_ = value;
    ApplyLine("Error Setting StopBits");
}

void TNComm32::SetByteSize(uint8_t value) {
    byteSize_ = value;
    ApplyLine("Error Setting ByteSize");
}
