// The serial-port component on a real pseudo-terminal, and the client socket on loopback.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "LinkIO.h"
#include "TempDir.h"
#include "test_link_kit.h"

namespace {
uint32_t MasterBaud(int master) {
    termios t{};
    tcgetattr(master, &t);
    return cfgetospeed(&t) == B115200 ? 115200 : cfgetospeed(&t) == B9600 ? 9600 : cfgetospeed(&t) == B38400 ? 38400 : 0;
}
}  // namespace

TEST(CommPort, NumDaVet) {
    EXPECT_EQ(TNComm32::NumDaVet("COM12"), 12);
    EXPECT_EQ(TNComm32::NumDaVet("\\\\.\\COM3"), 3);
    EXPECT_EQ(TNComm32::NumDaVet("COM"), 0);
    EXPECT_EQ(TNComm32::NumDaVet("COM1X2"), 1);
    EXPECT_EQ(TNComm32::NumDaVet(""), 0);
}

TEST(CommPort, OpenSteps) {
    TPtyPeer pty(3);
    TNComm32 c;
    c.DeviceName = "COM5";  // not in the map
    EXPECT_EQ(c.Open(), 1);
    EXPECT_FALSE(c.Enabled());
    c.CheckOnOpen = true;
    EXPECT_EQ(c.Open(), 1);
    EXPECT_EQ(c.PortNumber(), 5);
    for (const char* name : {"COM3", "\\\\.\\COM3", "com3"}) {
        c.DeviceName = name;
        EXPECT_EQ(c.Open(), 0) << name;
        EXPECT_TRUE(c.Enabled());
    }
    c.Close();
    EXPECT_FALSE(c.Enabled());
    EXPECT_EQ(c.PortNumber(), 0);
}

// A port mapped to a path (a symlink here, as udev names an adapter) whose device goes away
// and comes back: the open handle counts as lost, and a new Open reaches the new device.
TEST(CommPort, ALostDeviceIsSeenAndOpenedAgainUnderItsPath) {
    struct TPty {
        TPty() {
            char name[256] = {};
            openpty(&master, &slave, name, nullptr, nullptr);
            path = name;
        }
        ~TPty() { Close(); }
        void Close() {
            if (master >= 0) ::close(master);
            if (slave >= 0) ::close(slave);
            master = slave = -1;
        }
        int master = -1, slave = -1;
        std::string path;
    };
    TTempDir dir{"pw-ports"};
    const std::string link = dir / "ttyUSB0";
    const auto point = [&](const std::string& to) {
        std::filesystem::remove(link);
        std::filesystem::create_symlink(to, link);
    };
    const std::vector<TPortEntry> map = {{link, "COM4"}};
    SetPortMapOverride(&map);
    TNComm32 c;
    TSerialTransport line(c);
    c.DeviceName = "COM4";

    auto first = std::make_unique<TPty>();
    point(first->path);
    ASSERT_EQ(c.Open(), 0);
    EXPECT_FALSE(c.DeviceLost());
    EXPECT_TRUE(line.IsOpen());

    first->Close();  // the device goes away: the handle is still there, the line is not
    EXPECT_TRUE(c.Enabled());
    EXPECT_TRUE(c.DeviceLost());
    EXPECT_FALSE(line.IsOpen());

    TPty second;
    point(second.path);
    EXPECT_TRUE(c.DeviceLost());  // the old handle does not reach the new device
    int error = 0;
    ASSERT_TRUE(line.Open(error));
    EXPECT_FALSE(c.DeviceLost());
    ASSERT_TRUE(c.Write("ok", 2));
    char got[2] = {};
    pollfd p{second.master, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    ASSERT_EQ(::read(second.master, got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "ok");

    // The path moves to another device while the first is still there; then it goes.
    TPty third;
    point(third.path);
    EXPECT_TRUE(c.DeviceLost());
    point(second.path);
    EXPECT_FALSE(c.DeviceLost());
    std::filesystem::remove(link);
    EXPECT_TRUE(c.DeviceLost());
    c.Close();
    EXPECT_FALSE(c.DeviceLost());
    SetPortMapOverride(nullptr);
}

TEST(CommPort, PortMapAbsentMeansPortExists) {
    SetPortMapOverride(nullptr);
    const char* old = getenv("PANELWRIGHT_PORTS");
    const std::string saved = old ? old : "";
    setenv("PANELWRIGHT_PORTS", "none", 1);
    TNComm32 c;
    c.DeviceName = "COM44";
    c.CheckOnOpen = true;
    EXPECT_TRUE(c.ExistsCurrentPort());
    EXPECT_EQ(c.Open(), 1);  // passes the check, then no device
    if (old)
        setenv("PANELWRIGHT_PORTS", saved.c_str(), 1);
    else
        unsetenv("PANELWRIGHT_PORTS");
}

TEST(CommPort, OneHandleForTheProcess) {
    TPtyPeer pty(3);
    TNComm32 a, b;
    a.DeviceName = "COM3";
    b.DeviceName = "COM3";
    ASSERT_EQ(a.Open(), 0);
    ASSERT_EQ(b.Open(), 0);  // closes a's and opens anew
    EXPECT_TRUE(a.Enabled());
    EXPECT_TRUE(b.Enabled());
    EXPECT_TRUE(a.Write("x", 1));  // a writes on the port b opened
    EXPECT_EQ(pty.ReadAll(), "x");
    a.Close();
    EXPECT_FALSE(b.Enabled());
    EXPECT_FALSE(b.Write("x", 1));
}

TEST(CommPort, RawBytesBothWays) {
    TFakeClock clock;
    TPtyPeer pty(3);
    TNComm32 c;
    c.DeviceName = "COM3";
    ASSERT_EQ(c.Open(), 0);
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    all += "\r\n\x11\x13\x03\x04\x7F\xFF";
    ASSERT_TRUE(c.Write(all.data(), static_cast<int>(all.size())));
    EXPECT_EQ(pty.ReadAll(), all);

    uint8_t buf[512] = {};
    EXPECT_FALSE(c.Read(buf, 1));  // empty queue: false at once
    pty.Send(all);
    SpinUntil([&] { return c.InQueCount() == static_cast<int>(all.size()); });
    ASSERT_EQ(c.InQueCount(), static_cast<int>(all.size()));
    ASSERT_TRUE(c.Read(buf, c.InQueCount()));
    EXPECT_EQ(c.LastReadCount(), static_cast<int>(all.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), all.size()), all);
    EXPECT_EQ(c.InQueCount(), 0);
    c.Close();
    EXPECT_EQ(c.InQueCount(), 0);  // closed: the last count
}

TEST(CommPort, ReadEndsAfterTheInterByteInterval) {
    TPtyPeer pty(3);
    TNComm32 c;
    c.DeviceName = "COM3";
    ASSERT_EQ(c.Open(), 0);
    pty.Send("abcd");
    SpinUntil([&] { return c.InQueCount() == 4; });
    uint8_t buf[16];
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(c.Read(buf, 10));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(c.LastReadCount(), 4);
    EXPECT_GE(ms, 240);
    EXPECT_LT(ms, 600);
    c.Close();
}

TEST(CommPort, BaudChangesOnTheOpenPort) {
    TPtyPeer pty(3);
    TScriptedPrompter prompter;
    TNComm32 c;
    c.DeviceName = "COM3";
    c.SetBaud(9600);  // closed: stored only
    EXPECT_EQ(c.Baud(), 9600u);
    ASSERT_EQ(c.Open(), 0);
    EXPECT_EQ(MasterBaud(pty.master), 9600u);
    c.SetBaud(115200);
    EXPECT_EQ(MasterBaud(pty.master), 115200u);
    c.SetBaud(9600);
    EXPECT_EQ(MasterBaud(pty.master), 9600u);
    EXPECT_TRUE(prompter.messages.empty());
    c.SetBaud(12345);  // no such rate: the message box, the value stays stored
    EXPECT_EQ(prompter.messages, std::vector<std::string>{"Error Setting BaudRate"});
    EXPECT_EQ(c.Baud(), 12345u);
    EXPECT_EQ(MasterBaud(pty.master), 9600u);
    c.SetParity(7);
    EXPECT_EQ(prompter.messages.back(), "Error Setting Parity");
    c.Close();
    // Applied by the next open: an impossible rate fails step 5.
    EXPECT_EQ(c.Open(), 5);
    EXPECT_FALSE(c.Enabled());
}

// A port whose other side hung up with a reply still unread: nothing counts as queued
// from it, so a wait on it ends as a wait on a silent line does, at the abort flag too
// (a count kept from before the hang-up made every wait run to its time-out).
TEST(CommPort, AHungUpPortHasNothingQueued) {
    TFakeClock clock;
    TPtyPeer pty(3);
    TSA link;
    link.LanFlag = 0;
    link.ComPort = 3;
    link.ReplyTimeout = 3000;
    ASSERT_TRUE(link.Connect());
    pty.Send("\x06");
    SpinUntil([&] { return link.BytesWaiting() == 1; });
    ASSERT_EQ(link.BytesWaiting(), 1);
    ::close(pty.master);
    pty.master = -1;
    EXPECT_EQ(link.Comm.InQueCount(), 0);
    EXPECT_EQ(link.BytesWaiting(), 0);
    link.Abort = true;
    const int64_t start = clock.now;
    EXPECT_FALSE(link.ReadReply(false));
    EXPECT_EQ(clock.now - start, 100);  // one poll, then the abort flag
    link.Disconnect();
}

TEST(CommPort, ModemLinesReportTheirResult) {
    TNComm32 c;
    EXPECT_TRUE(c.SetDTR());  // closed: nothing done, true
    EXPECT_TRUE(c.ClearRTS());
}

TEST(SocketClient, ConnectSendReceiveClose) {
    TScriptedPeer peer;
    TClientSocket s;
    s.Address = "127.0.0.1";
    s.Port = peer.port;
    EXPECT_FALSE(s.Active());
    s.Open();
    EXPECT_TRUE(s.Active());
    EXPECT_EQ(peer.AcceptAll(), 1);
    EXPECT_EQ(s.SendBuf("hello", 5), 5);
    peer.Send(std::string("\x00\x03\xFF", 3));
    SpinUntil([&] { return s.ReceiveLength() == 3; });
    EXPECT_EQ(s.ReceiveLength(), 3);
    char buf[8];
    EXPECT_EQ(s.ReceiveBuf(buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), std::string("\x00\x03\xFF", 3));
    EXPECT_EQ(s.ReceiveBuf(buf, 8), 0);  // nothing waiting: no block
    s.Close();
    EXPECT_FALSE(s.Active());
    EXPECT_TRUE(peer.PeerClosed());
}

TEST(SocketClient, ErrorsNeverRaiseNorKill) {
    TRefusingPort refusing;
    const int port = refusing.port;
    TClientSocket s;
    std::vector<int> codes;
    s.OnError = [&](int& code) {
        codes.push_back(code);
        code = 0;
    };
    s.Address = "127.0.0.1";
    s.Port = port;
    s.Open();
    EXPECT_FALSE(s.Active());
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0], ECONNREFUSED);
    EXPECT_EQ(s.SendBuf("x", 1), -1);
    s.Address = "not an address";
    s.Open();
    EXPECT_FALSE(s.Active());

    // A peer that closed: sending does not raise SIGPIPE, Active turns false.
    TScriptedPeer peer;
    s.Address = "127.0.0.1";
    s.Port = peer.port;
    s.Open();
    ASSERT_TRUE(s.Active());
    peer.AcceptAll();
    peer.CloseConn();
    SpinUntil([&] { return !s.Active(); });
    EXPECT_FALSE(s.Active());
    std::string big(1 << 16, 'x');
    for (int i = 0; i < 4; ++i) s.SendBuf(big.data(), static_cast<int>(big.size()));
    EXPECT_EQ(s.ReceiveLength(), 0);
}

TEST(SocketClient, PendingConnectBecomesActiveWithoutBlocking) {
    TScriptedPeer peer;
    TClientSocket s;
    s.ConnectWaitMs = 0;  // return at once; Active completes it later
    s.Address = "127.0.0.1";
    s.Port = peer.port;
    s.Open();
    SpinUntil([&] { return s.Active(); });
    EXPECT_TRUE(s.Active());
}

// The port's device path is program text (1252); the open names it in UTF-8.
TEST(CommPort, DevicePathBeyondAsciiOpens) {
    TPtyPeer pty(3);
    char folder[] = "/tmp/pw-tty-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string link = std::string(folder) + "/R\xC3\xA9sultats";
    ASSERT_EQ(symlink(pty.path.c_str(), link.c_str()), 0);
    const std::vector<TPortEntry> map = {{std::string(folder) + "/R\xE9sultats", "COM3"}};
    SetPortMapOverride(&map);
    TNComm32 c;
    c.DeviceName = "COM3";
    EXPECT_EQ(c.Open(), 0);
    EXPECT_TRUE(c.Write("x", 1));
    EXPECT_EQ(pty.ReadAll(), "x");
    c.Close();
    ::unlink(link.c_str());
    ::rmdir(folder);
}
