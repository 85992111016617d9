// The controller simulator itself, driven with raw bytes (not the link's builders).
#include <gtest/gtest.h>

#include "test_link_kit.h"

namespace {

class TRawClient {
public:
    explicit TRawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~TRawClient() { ::close(fd_); }
    void Send(const std::string& b) { ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL); }
    std::string Read(int waitMs = 300) {
        std::string out;
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, waitMs) > 0) {
            char buf[2048];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
            waitMs = 30;
        }
        return out;
    }

private:
    int fd_ = -1;
};

std::string XorFrame(int a, const std::string& body) {
    std::string f = Bytes({4, 4, a, 2}) + body + "\x03";
    uint8_t x = 0;
    for (size_t i = 2; i < f.size(); ++i) x ^= static_cast<uint8_t>(f[i]);
    return f + static_cast<char>(x);
}

std::string SumFrame(int a, const std::string& body) {
    std::string f = Bytes({4, 4, a}) + body;
    unsigned s = 0;
    for (char c : f) s += static_cast<uint8_t>(c);
    return f + static_cast<char>(s & 0xFF);
}

}  // namespace

TEST(SimController, AnswersAndChecks) {
    TControllerSim sim;
    TRawClient c(sim.StartTcp());
    c.Send(XorFrame(0x91, "I"));
    const std::string want = Bytes({4, 4, 0x91, 2, 'D', '0'}) + "3.05" + "\x03";
    uint8_t x = 0;
    for (size_t i = 2; i < want.size(); ++i) x ^= static_cast<uint8_t>(want[i]);
    EXPECT_EQ(c.Read(), want + static_cast<char>(x));

    // A frame with a wrong XOR is recorded and not answered.
    std::string bad = XorFrame(0x91, "I");
    bad.back() = static_cast<char>(bad.back() ^ 1);
    c.Send(bad);
    EXPECT_EQ(c.Read(150), "");
    ASSERT_EQ(sim.FrameCount(), 2u);
    EXPECT_FALSE(sim.Frames()[1].checkOk);
}

TEST(SimController, SplitsFramesByTheirOwnRules) {
    TControllerSim sim;
    TRawClient c(sim.StartTcp());
    // Two sum frames and a text line in one write, the first holding 03 and 0A in its data.
    const std::string gw = SumFrame(0x30, Bytes({'G', 'W', 0, 7, 0xF0, 0, 0, 0, 3, 0x0A, 4}));
    const std::string ga = SumFrame(0x30, Bytes({'G', 'A', 0, 2, 0x11, 0x22}));
    const std::string text = Bytes({2, 'A', '1'}) + "abcdefgh\n";
    c.Send(gw + ga + text);
    // A command frame in pieces.
    const std::string cmd = XorFrame(0x91, "PR");
    c.Send(cmd.substr(0, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    c.Send(cmd.substr(3));
    ASSERT_TRUE(sim.WaitFrames(4, 1000));
    const auto f = sim.Frames();
    EXPECT_EQ(f[0].raw, gw);
    EXPECT_EQ(f[0].kind, SimFrameKind::Sum);
    EXPECT_TRUE(f[0].checkOk);
    EXPECT_EQ(f[1].raw, ga);
    EXPECT_EQ(f[1].body, Bytes({'G', 'A', 0, 2, 0x11, 0x22}));
    EXPECT_EQ(f[2].kind, SimFrameKind::TextLine);
    EXPECT_EQ(f[2].body, "A1abcdefgh");
    EXPECT_EQ(f[3].kind, SimFrameKind::Command);
    EXPECT_EQ(f[3].body, "PR");
    // A bad sum is flagged.
    std::string badSum = ga;
    badSum.back() = static_cast<char>(badSum.back() + 1);
    c.Send(badSum);
    ASSERT_TRUE(sim.WaitFrames(5, 1000));
    EXPECT_FALSE(sim.Frames()[4].checkOk);
    // A sum frame of unknown letters is taken whole after the line goes quiet.
    c.Send(SumFrame(0x30, "ZZ12"));
    ASSERT_TRUE(sim.WaitFrames(6, 1000));
    EXPECT_EQ(sim.Frames()[5].body, "ZZ12");
    EXPECT_TRUE(sim.Frames()[5].checkOk);
}

TEST(SimController, HandlersComeFirstAndBehaviourModes) {
    TControllerSim sim;
    TRawClient c(sim.StartTcp());
    sim.AddHandler([](const SimFrame& f) -> std::optional<std::string> {
        if (f.body == "I") return std::string("\x15");
        return std::nullopt;
    });
    c.Send(XorFrame(0x91, "I"));
    EXPECT_EQ(c.Read(), "\x15");
    c.Send(XorFrame(0x91, "T1\x80"));  // passed on to the built-ins
    EXPECT_EQ(c.Read(), "\x06");

    sim.SetTwoBursts(250);  // far above the reader's 30 ms gap, also on a loaded machine
    c.Send(XorFrame(0x91, "OR"));
    const std::string first = c.Read(300);  // the read stops at the gap
    EXPECT_EQ(first.size(), 10u);
    EXPECT_EQ(first + c.Read(600), TControllerSim::DataReply(0x91, "585923311211"));
    sim.SetTwoBursts(0);

    sim.SetBadCheck(true);
    c.Send(XorFrame(0x91, "OR"));
    std::string spoiled = TControllerSim::DataReply(0x91, "585923311211");
    spoiled.back() = static_cast<char>(spoiled.back() ^ 0xFF);
    EXPECT_EQ(c.Read(), spoiled);
}

TEST(SimController, DefaultsCarryNo03InData) {
    TControllerSim sim;
    const std::string block = sim.ConfigBlock();
    ASSERT_EQ(block.size(), 272u);
    EXPECT_EQ(block.find('\x03'), std::string::npos);
    EXPECT_EQ(block.find('\x00'), std::string::npos);
}

// One frame at a time, in the link's time: two frames sent together are answered
// their lateness apart, and a prompt answer after them still waits its turn.
TEST(SimController, ALateAnswerDelaysTheNext) {
    TControllerSim sim;
    TRawClient c(sim.StartTcp());
    sim.SetLateInLinkTime(1000);
    c.Send(XorFrame(0x91, "PR") + XorFrame(0x91, "?P"));
    ASSERT_TRUE(sim.WaitFrames(2, 2000));
    sim.SetLateInLinkTime(0);
    c.Send(XorFrame(0x91, "PR"));
    ASSERT_TRUE(sim.WaitFrames(3, 2000));
    const std::string setup = Bytes({4, 4, 0x91, 2, 'D', '0', 0x85, 3, 0x91 ^ 2 ^ 'D' ^ '0' ^ 0x85 ^ 3});
    const std::string play = Bytes({4, 4, 0x91, 2, 'D', '0', '1', 3, 0x91 ^ 2 ^ 'D' ^ '0' ^ '1' ^ 3});
    sim.AdvanceLinkTime(999);
    EXPECT_EQ(c.Read(100), "");
    sim.AdvanceLinkTime(1000);
    EXPECT_EQ(c.Read(), setup);
    sim.AdvanceLinkTime(1999);
    EXPECT_EQ(c.Read(100), "");
    sim.AdvanceLinkTime(2000);
    EXPECT_EQ(c.Read(), play + setup);
}
