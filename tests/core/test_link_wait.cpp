// Reply waits, transactions and connecting, in virtual time against scripted peers.
#include <gtest/gtest.h>

#include <algorithm>

#include "test_link_kit.h"

namespace {

// A serial link on a pty that the test scripts by hand.
struct LinkSerial : ::testing::Test {
    void SetUp() override {
        link.LanFlag = 0;
        link.ComPort = 9;
        link.ReplyTimeout = 300;
        link.Tries = 3;
        TSA::PumpCounter = 0;
        ASSERT_TRUE(link.Connect());
    }
    void TearDown() override { link.Disconnect(); }
    // Writes bytes on the controller side and waits until the link sees them queued.
    void Deliver(const std::string& bytes) {
        const int before = link.BytesWaiting();
        pty.Send(bytes);
        SpinUntil([&] { return link.BytesWaiting() >= before + static_cast<int>(bytes.size()); });
    }
    TFakeClock clock;
    TPtyPeer pty{9};
    TSA link;
};

// A LAN link on a loopback peer that the test scripts by hand.
struct LinkLan : ::testing::Test {
    void SetUp() override {
        link.LanFlag = 1;
        link.IpAddress = "127.0.0.1";
        link.TcpPort = peer.port;
        link.Socket = &socket;
        link.ReplyTimeout = 1000;
        TSA::PumpCounter = 0;
        ASSERT_TRUE(link.Connect());
        peer.AcceptAll();
    }
    void Deliver(const std::string& bytes) {
        const int before = link.BytesWaiting();
        peer.Send(bytes);
        SpinUntil([&] { return link.BytesWaiting() >= before + static_cast<int>(bytes.size()); });
    }
    TFakeClock clock;
    TScriptedPeer peer;
    TClientSocket socket;
    TSA link;
};

int Count(const std::vector<int>& v, int x) { return static_cast<int>(std::count(v.begin(), v.end(), x)); }

}  // namespace

TEST_F(LinkSerial, LinkWaitTimeoutZeroFailsAtOnce) {
    link.ReplyTimeout = 0;
    clock.sleeps.clear();
    EXPECT_FALSE(link.WaitReply(false));
    EXPECT_FALSE(link.ReadReply(false));
    EXPECT_EQ(link.LastError, LinkNoReply);
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(LinkSerial, LinkWaitAbortEndsAfterOnePoll) {
    link.Abort = true;
    clock.sleeps.clear();
    EXPECT_FALSE(link.WaitReply(false));
    EXPECT_EQ(clock.sleeps, std::vector<int>{100});
    // A complete reply already waiting is still taken.
    Deliver("\x06");
    clock.sleeps.clear();
    EXPECT_TRUE(link.WaitReply(false));
    EXPECT_EQ(clock.sleeps, std::vector<int>{100});
}

TEST_F(LinkSerial, LinkWaitPollIntervals) {
    clock.sleeps.clear();
    EXPECT_FALSE(link.WaitReply(false));
    EXPECT_EQ(clock.sleeps, (std::vector<int>{100, 100, 100}));
    clock.sleeps.clear();
    EXPECT_FALSE(link.WaitReply(true));
    EXPECT_EQ(clock.sleeps, std::vector<int>(15, 20));
}

TEST_F(LinkSerial, LinkTransactionTriesThreeWithoutReply) {
    link.FrameAddress = 17;
    link.SetCommand("?");
    clock.sleeps.clear();
    EXPECT_FALSE(link.TransactCommand());
    EXPECT_EQ(link.LastError, LinkNoReply);
    EXPECT_EQ(Count(clock.sleeps, 200), 2);  // a pause between tries, none after the last
    EXPECT_EQ(Count(clock.sleeps, 100), 9);
    EXPECT_EQ(pty.ReadAll(), Bytes({4, 4, 0x91, 2, 0x3F, 3, 0xAF}) + Bytes({4, 4, 0x91, 2, 0x3F, 3, 0xAF}) +
                                 Bytes({4, 4, 0x91, 2, 0x3F, 3, 0xAF}));

    link.Tries = 0;  // nothing is sent
    link.LastError = 0;
    EXPECT_FALSE(link.TransactCommand());
    EXPECT_EQ(link.LastError, LinkNoReply);
    EXPECT_EQ(pty.ReadAll(50), "");

    // Code frames pause 100 ms, data frames 200 ms (three 100 ms polls a try). Each
    // follows a transaction given up, on a line that has shown no lateness: nothing
    // settles first (what is still owed is paid when it comes).
    link.Tries = 2;
    clock.sleeps.clear();
    EXPECT_FALSE(link.TransactCodeFrame());
    EXPECT_EQ(clock.sleeps, (std::vector<int>{100, 100, 100, 100, 100, 100, 100}));
    clock.sleeps.clear();
    EXPECT_FALSE(link.TransactDataFrame());
    EXPECT_EQ(clock.sleeps, (std::vector<int>{100, 100, 100, 200, 100, 100, 100}));
}

TEST_F(LinkSerial, LinkTransactionStopsAtFirstReply) {
    link.Tries = 2;
    link.FrameAddress = 17;
    link.SetCommand("?");
    clock.onSleep = [&](int64_t) {
        if (link.BytesWaiting() == 0 && clock.sleeps.size() == 1) Deliver("\x06");
    };
    EXPECT_TRUE(link.TransactCommand());
    EXPECT_EQ(pty.ReadAll().size(), 7u);
    EXPECT_EQ(link.ReplyBuffer[0], 0x06);
}

TEST_F(LinkSerial, LinkLoaderTransactionWantsTheExpectedByte) {
    link.Tries = 2;
    link.FrameAddress = -1;
    link.SetCommand(Bytes({'G', 'E', 0, 1, 0xF0}));
    clock.sleeps.clear();
    clock.onSleep = [&](int64_t) {
        if (clock.sleeps.size() == 1) Deliver("\x15");  // not 06: a failed try
    };
    EXPECT_FALSE(link.TransactLoaderFrame(0x06));
    EXPECT_EQ(link.LastError, LinkNoReply);
    EXPECT_EQ(Count(clock.sleeps, 100), 1);
    EXPECT_EQ(pty.ReadAll().size(), 18u);
}

TEST_F(LinkSerial, LinkReplyThatPausesIsCut) {
    // Part one arrives in the first poll, part two only after a quiet poll.
    clock.onSleep = [&](int64_t) {
        if (clock.sleeps.size() == 1) Deliver("\x04\x04\x91\x02");
        if (clock.sleeps.size() == 3) Deliver("D0AB\x03");
    };
    clock.sleeps.clear();
    ASSERT_TRUE(link.ReadReply(false));
    EXPECT_EQ(link.ReplyLength, 4);
    EXPECT_EQ(clock.sleeps.size(), 2u);
    EXPECT_EQ(link.BytesWaiting(), 0);
}

TEST_F(LinkSerial, LinkReplyBufferCutAt1024) {
    std::string big;
    for (int i = 0; i < 1500; ++i) big += static_cast<char>(i & 0xFF);
    Deliver(big);
    ASSERT_TRUE(link.ReadReply(false));
    EXPECT_EQ(link.ReplyLength, 1024);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(link.ReplyBuffer), 1024), big.substr(0, 1024));
    EXPECT_EQ(link.BytesWaiting(), 476);
    link.DrainInput();
    EXPECT_EQ(link.BytesWaiting(), 0);
}

TEST_F(LinkSerial, LinkPumpCounterRule) {
    // 3000 ms of 100 ms polls: the counter reaches 1500 twice.
    link.ReplyTimeout = 3000;
    clock.pumps = 0;
    EXPECT_FALSE(link.WaitReply(false));
    EXPECT_EQ(clock.pumps, 2);
    EXPECT_EQ(TSA::PumpCounter, 0);
    // A wait that follows an earlier one pumps at its start.
    link.ReplyTimeout = 100;
    TSA::PumpCounter = 300;
    clock.pumps = 0;
    EXPECT_FALSE(link.WaitReply(false));
    EXPECT_EQ(clock.pumps, 1);
    EXPECT_EQ(TSA::PumpCounter, 0);
    TSA::PumpCounter = 299;
    clock.pumps = 0;
    EXPECT_FALSE(link.WaitReply(false));
    EXPECT_EQ(clock.pumps, 0);
    EXPECT_EQ(TSA::PumpCounter, 399);
}

TEST_F(LinkSerial, LinkConnectDrainsStaleInput) {
    link.Disconnect();
    pty.Send("stale");
    SpinUntil([&] { return pty.Queued() == 5; });
    ASSERT_EQ(pty.Queued(), 5);
    ASSERT_TRUE(link.Connect());
    EXPECT_EQ(link.BytesWaiting(), 0);
    EXPECT_TRUE(link.Comm.Enabled());
    link.Disconnect();
    EXPECT_FALSE(link.Comm.Enabled());
}

TEST(LinkConnect, SerialPortMissingGivesError1) {
    TFakeClock clock;
    std::vector<TPortEntry> none;
    SetPortMapOverride(&none);
    TSA link;
    link.LanFlag = 0;
    link.ComPort = 4;
    EXPECT_FALSE(link.Connect());
    EXPECT_EQ(link.LastError, LinkPortNotOpened);
    SetPortMapOverride(nullptr);
}

TEST_F(LinkLan, LinkLanPollAndSendPause) {
    link.FrameAddress = 17;
    link.SetCommand("?");
    link.Tries = 1;
    link.ReplyTimeout = 500;
    clock.sleeps.clear();
    EXPECT_FALSE(link.TransactCommand());
    EXPECT_EQ(clock.sleeps, (std::vector<int>{350, 250, 250}));
    // Text lines go without the pause.
    clock.sleeps.clear();
    link.SendTextLine("x", 1, false, 1, 1);
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(LinkLan, LinkLanNotReconnectedWhenSettingsMatch) {
    ASSERT_TRUE(socket.Active());
    EXPECT_TRUE(link.Connect());
    EXPECT_EQ(peer.AcceptAll(), 0);
    link.Disconnect();  // leaves the socket connected on LAN
    EXPECT_TRUE(socket.Active());

    TScriptedPeer other;
    link.TcpPort = other.port;
    EXPECT_TRUE(link.Connect());
    EXPECT_EQ(other.AcceptAll(), 1);
    EXPECT_TRUE(peer.PeerClosed());
    EXPECT_EQ(socket.Port, other.port);
}

TEST_F(LinkLan, LinkLanReplyRead) {
    clock.onSleep = [&](int64_t) {
        if (clock.sleeps.size() == 1) Deliver("\x06");
    };
    clock.sleeps.clear();
    EXPECT_TRUE(link.ReadReply(false));
    EXPECT_EQ(clock.sleeps, (std::vector<int>{250, 250}));
    EXPECT_EQ(link.ReplyLength, 1);
}

TEST(LinkConnect, LanFailureLeavesErrorZero) {
    TFakeClock clock;
    TClientSocket socket;
    TSA link;
    TRefusingPort refusing;
    link.LanFlag = 1;
    link.IpAddress = "127.0.0.1";
    link.TcpPort = refusing.port;
    link.Socket = &socket;
    link.LastError = 30;
    int errors = 0;
    socket.OnError = [&](int& code) {
        ++errors;
        code = 0;
    };
    EXPECT_FALSE(link.Connect());
    EXPECT_EQ(link.LastError, 0);
    EXPECT_EQ(errors, 3);
    EXPECT_EQ(Count(clock.sleeps, 500), 3);
}

TEST(LinkConnect, LanConnectClosesTheSharedSerialPort) {
    // The port handle is shared with the program-bank link: a LAN connect closes it too.
    TFakeClock clock;
    TPtyPeer pty(9);
    TScriptedPeer peer;
    TClientSocket socket;
    TSA link;
    TNComm32 other;
    other.DeviceName = "COM9";
    ASSERT_EQ(other.Open(), 0);
    link.LanFlag = 1;
    link.IpAddress = "127.0.0.1";
    link.TcpPort = peer.port;
    link.Socket = &socket;
    EXPECT_TRUE(link.Connect());
    EXPECT_FALSE(other.Enabled());
    EXPECT_EQ(link.Comm.DeviceName, "\\\\.\\COM1");
}
