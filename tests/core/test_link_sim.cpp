// The controller simulator itself, driven with raw bytes (not the link's builders).
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "TextLine.h"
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
    const std::string want = Bytes({4, 4, 0x91, 2, 'D', '0'}) + "V 3.05" + "\x03";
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

// ---- How other controllers read banks ----

namespace {

// The bank read 'R' of count bytes at offset (0xFFFFFF: the header) of bank n (1..17).
std::string BankRead(int bank, uint32_t offset, int count) {
    return SumFrame(0x30, Bytes({'G', 'A', 0, 7, 'R', bank - 1, static_cast<int>(offset >> 16) & 0xFF,
                                 static_cast<int>(offset >> 8) & 0xFF, static_cast<int>(offset) & 0xFF, count >> 8,
                                 count & 0xFF}));
}

// The data bytes of the simulator's answer to one frame once it has worked it: "-" when
// it answered nothing.
std::string AnswerTo(TControllerSim& sim, TRawClient& c, const std::string& frame) {
    const size_t sent = sim.AnswersSent().size(), frames = sim.FrameCount();
    c.Send(frame);
    EXPECT_TRUE(sim.WaitFrames(frames + 1, 5000));
    EXPECT_TRUE(sim.WaitIdle(5000));
    const auto answers = sim.AnswersSent();
    if (answers.size() == sent) return "-";
    c.Read();
    const std::string& a = answers.back().second;
    return a.size() > 8 && a.compare(0, 5, "\x04\x04" "0GD") == 0 ? a.substr(7, a.size() - 8) : a;
}

struct TBankModes {
    TBankModes() : c(sim.StartTcp()) {
        TBankSim::Bank b;
        b.header.assign(256, 0x41);
        b.data.assign(600, 0x42);
        banks.Put(2, b);
    }
    TControllerSim sim;
    TBankSim banks{sim};
    TRawClient c;
    std::string Read(uint32_t offset, int count) { return AnswerTo(sim, c, BankRead(2, offset, count)); }
};

const std::string Header(256, 0x41);

}  // namespace

TEST(SimBanks, HonourEveryCountByDefault) {
    TBankModes m;
    EXPECT_EQ(m.Read(0xFFFFFF, 256), Header);
    EXPECT_EQ(m.Read(0xFFFFFF, 1), "A");
    EXPECT_EQ(m.Read(0, 300), std::string(300, 0x42));
}

TEST(SimBanks, AHeaderWholeWhateverTheCount) {
    TBankModes m;
    m.banks.SetWholeHeaderAlways(true);
    for (int count : {1, 7, 255, 256}) EXPECT_EQ(m.Read(0xFFFFFF, count), Header) << count;
    EXPECT_EQ(m.Read(256, 7), std::string(7, 0x42));  // data blocks as asked
}

TEST(SimBanks, CountsNeverUsedLeftUnanswered) {
    TBankModes m;
    m.banks.SetUnusedCountsSilent(true);
    const struct {
        uint32_t offset;
        int count;
        bool answered;
    } reads[] = {
        {0xFFFFFF, 256, true}, {0xFFFFFF, 1, false}, {0xFFFFFF, 255, false}, {0xFFFFFF, 257, false},
        {0, 256, true},        {512, 88, true},      {0, 1, true},           {0, 0, false},
        {0, 257, false},
    };
    for (const auto& r : reads)
        EXPECT_EQ(m.Read(r.offset, r.count) != "-", r.answered) << r.offset << " " << r.count;
    EXPECT_EQ(m.banks.Reads(), 9);
}

// Run and Stop are text lines ("\xA7PRG" and the bank, "\xA7PRG99"); while a program runs
// no bank read is answered, the device's own commands are.
TEST(SimBanks, NoReadAnsweredWhileAProgramRuns) {
    TBankModes m;
    m.banks.SetSilentWhileRunning(true);
    auto line = [&](const std::string& text) {
        const size_t frames = m.sim.FrameCount();
        m.c.Send(TextLineFrameBytes(text, false, 4, 1, 1));
        EXPECT_TRUE(m.sim.WaitFrames(frames + 1, 5000));
        EXPECT_TRUE(m.sim.WaitIdle(5000));
    };
    EXPECT_EQ(m.sim.ProgramRunning(), 0);
    EXPECT_EQ(m.Read(0xFFFFFF, 256), Header);
    line("\xA7PRG12");
    EXPECT_EQ(m.sim.ProgramRunning(), 12);
    EXPECT_EQ(m.Read(0xFFFFFF, 256), "-");
    EXPECT_EQ(m.Read(0, 10), "-");
    EXPECT_EQ(m.Read(0xFFFFFF, 1), "-");
    EXPECT_EQ(AnswerTo(m.sim, m.c, XorFrame(0x91, "?")), TControllerSim::DataReply(0x91, std::string("\x40\x40\x61", 3)));
    line("Other");  // another text line changes nothing
    EXPECT_EQ(m.sim.ProgramRunning(), 12);
    line("\xA7PRG99");
    EXPECT_EQ(m.sim.ProgramRunning(), 0);
    EXPECT_EQ(m.Read(0xFFFFFF, 256), Header);
    // The mode off: reads answered while a program runs.
    line("\xA7PRG3");
    EXPECT_EQ(m.sim.ProgramRunning(), 3);
    m.banks.SetSilentWhileRunning(false);
    EXPECT_EQ(m.Read(0, 10), std::string(10, 0x42));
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

// ---- Per-frame faults ----

namespace {

// The far end of the simulator's TCP port or pseudo-terminal, spoken to with raw bytes.
class TRawEnd {
public:
    TRawEnd(TControllerSim& sim, TTransport t) : socket_(t == TTransport::Tcp) {
        if (socket_) {
            fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(sim.StartTcp()));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        } else {
            fd_ = ::open(sim.StartPty().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            termios t{};
            tcgetattr(fd_, &t);
            cfmakeraw(&t);
            tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~TRawEnd() { ::close(fd_); }
    void Send(const std::string& b) {
        [[maybe_unused]] ssize_t n = socket_ ? ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL) : ::write(fd_, b.data(), b.size());
    }
    // What is waiting, and what follows within a short gap.
    std::string Read(int firstMs = 100) {
        std::string out;
        pollfd p{fd_, POLLIN, 0};
        int waitMs = firstMs;
        while (::poll(&p, 1, waitMs) > 0) {
            char buf[2048];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
            waitMs = 30;
        }
        return out;
    }
    int fd() const { return fd_; }
    // Bytes waiting to be read.
    int Queued() {
        int n = 0;
        return ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
    }

private:
    bool socket_;
    int fd_ = -1;
};

const std::string SetupReply = Bytes({4, 4, 0x91, 2, 'D', '0', 0x85, 3, 0x91 ^ 2 ^ 'D' ^ '0' ^ 0x85 ^ 3});
const std::string PlayReply = Bytes({4, 4, 0x91, 2, 'D', '0', '1', 3, 0x91 ^ 2 ^ 'D' ^ '0' ^ '1' ^ 3});
const std::string StartClock = "585923311211";
const std::string NewClock = "000000010126";

std::string ClockReply(const std::string& digits) {
    std::string r = Bytes({4, 4, 0x91, 2, 'D', '0'}) + digits + "\x03";
    uint8_t x = 0;
    for (size_t i = 2; i < r.size(); ++i) x ^= static_cast<uint8_t>(r[i]);
    return r + static_cast<char>(x);
}

// Faults by index; frames past the table have none.
SimFaultScript Script(std::vector<SimFault> faults) {
    return [faults](const SimFrame&, int index) {
        return index < static_cast<int>(faults.size()) ? faults[static_cast<size_t>(index)] : SimFault{};
    };
}

SimFault Late(int ms) {
    SimFault f;
    f.lateMs = ms;
    return f;
}

// The simulator in the link's time, spoken to over TCP or its pseudo-terminal.
class SimFaults : public ::testing::TestWithParam<TTransport> {
protected:
    void SetUp() override {
        sim.UseLinkTime();
        end = std::make_unique<TRawEnd>(sim, GetParam());
    }
    // Sends frames at the link time given, once the simulator has taken them in.
    void Send(int64_t at, const std::string& bytes, size_t frames) {
        sim.AdvanceLinkTime(at);
        const size_t before = sim.FrameCount();
        end->Send(bytes);
        ASSERT_TRUE(sim.WaitFrames(before + frames, 5000));
    }
    // What has gone out by link time t.
    std::string At(int64_t t) {
        sim.AdvanceLinkTime(t);
        EXPECT_TRUE(sim.WaitIdle(5000));
        return end->Read();
    }
    TControllerSim sim;
    std::unique_ptr<TRawEnd> end;
};

}  // namespace

TEST_P(SimFaults, EachFramesLatenessDelaysTheNext) {
    sim.SetFaults(Script({Late(300), Late(100)}));
    Send(0, XorFrame(0x91, "PR") + XorFrame(0x91, "?P"), 2);
    EXPECT_EQ(At(299), "");
    EXPECT_EQ(At(300), SetupReply);
    EXPECT_EQ(At(399), "");
    EXPECT_EQ(At(400), PlayReply);
    // A frame that comes when the controller is free is taken as it comes.
    Send(1000, XorFrame(0x91, "PR"), 1);
    EXPECT_EQ(At(1000), SetupReply);
}

// A link that looks for input before and after one sleep sees a prompt answer come in
// that sleep, never before it, however quickly the simulator worked (the simulator takes
// a frame and writes what is due in one turn of its thread, and a frame counts as taken
// after that turn); when the sleep ends the whole answer is waiting, also behind bytes
// the link has not read yet.
TEST_P(SimFaults, APromptAnswerComesInTheLinksNextSleepAndIsWaitingWhenItEnds) {
    for (int64_t at : {0, 200}) {
        Send(at, XorFrame(0x91, "PR"), 1);
        EXPECT_EQ(sim.AnswersToCome(), 1u);
        EXPECT_EQ(end->Read(0), "") << "handed over before the link slept";
        Send(at, XorFrame(0x91, "?P"), 1);  // in the sleep before it the first answer went out
        EXPECT_EQ(sim.AnswersToCome(), 1u);
        sim.AdvanceLinkTime(at + 100);
        EXPECT_TRUE(sim.WaitIdle(5000));
        EXPECT_EQ(end->Queued(), static_cast<int>(SetupReply.size() + PlayReply.size()));
        EXPECT_EQ(end->Read(0), SetupReply + PlayReply);
    }
}

TEST_P(SimFaults, AStallHoldsItsFrameAndTheOnesBehind) {
    SimFault stall = Late(50);
    stall.stallMs = 500;
    sim.SetFaults(Script({{}, stall}));
    Send(0, XorFrame(0x91, "PR") + XorFrame(0x91, "?P") + XorFrame(0x91, "PR"), 3);
    EXPECT_EQ(At(0), SetupReply);
    EXPECT_EQ(At(549), "");
    EXPECT_EQ(At(550), PlayReply + SetupReply);
}

TEST_P(SimFaults, ALostFrameIsNotWorkedAndTakesNoTime) {
    SimFault lost = Late(500);
    lost.lostFrame = true;
    sim.SetFaults(Script({lost}));
    Send(0, XorFrame(0x91, "OW" + NewClock) + XorFrame(0x91, "OR"), 2);
    EXPECT_EQ(At(0), ClockReply(StartClock));
    EXPECT_EQ(sim.ClockDigits(), StartClock);
    EXPECT_EQ(sim.FrameCount(), 2u);
}

TEST_P(SimFaults, ALostReplyIsWorkedAndNotAnswered) {
    SimFault lost = Late(200);
    lost.lostReply = true;
    sim.SetFaults(Script({lost}));
    Send(0, XorFrame(0x91, "OW" + NewClock) + XorFrame(0x91, "OR"), 2);
    EXPECT_EQ(At(199), "");
    EXPECT_EQ(sim.ClockDigits(), NewClock);
    // The controller was busy for the lost answer's lateness.
    EXPECT_EQ(At(200), ClockReply(NewClock));
}

TEST_P(SimFaults, AnAnswerInPartsWithGaps) {
    SimFault parts;
    parts.partGapsMs = {100, 200};
    SimFault ack;
    ack.partGapsMs = {100};
    sim.SetFaults(Script({parts, {}, ack}));
    Send(0, XorFrame(0x91, "OR") + XorFrame(0x91, "PR"), 2);
    const std::string whole = ClockReply(StartClock);  // 20 bytes: cut after 6 and 13
    EXPECT_EQ(At(0), whole.substr(0, 6));
    EXPECT_EQ(At(99), "");
    EXPECT_EQ(At(100), whole.substr(6, 7));
    EXPECT_EQ(At(299), "");
    // The next frame's answer waits for the last part.
    EXPECT_EQ(At(300), whole.substr(13) + SetupReply);
    // A 1-byte answer is never cut, and its gaps take no time.
    Send(1000, XorFrame(0x91, "OW" + NewClock) + XorFrame(0x91, "PR"), 2);
    EXPECT_EQ(At(1000), "\x06" + SetupReply);
}

TEST_P(SimFaults, ADuplicateAfterAGap) {
    SimFault dup;
    dup.duplicateAfterMs = 250;
    SimFault split = dup;
    split.partGapsMs = {100};
    split.duplicateAfterMs = 50;
    sim.SetFaults(Script({dup, {}, split}));
    Send(0, XorFrame(0x91, "PR") + XorFrame(0x91, "?P"), 2);
    EXPECT_EQ(At(0), SetupReply);
    EXPECT_EQ(At(249), "");
    EXPECT_EQ(At(250), SetupReply + PlayReply);
    // After an answer in parts, the duplicate counts from its last part.
    Send(1000, XorFrame(0x91, "PR"), 1);
    EXPECT_EQ(At(1000), SetupReply.substr(0, 4));
    EXPECT_EQ(At(1100), SetupReply.substr(4));
    EXPECT_EQ(At(1149), "");
    EXPECT_EQ(At(1150), SetupReply);
}

TEST_P(SimFaults, ABadCheckSpoilsTheLastByteOfADataAnswer) {
    SimFault bad;
    bad.badCheck = true;
    sim.SetFaults(Script({bad, bad}));
    Send(0, XorFrame(0x91, "PR") + XorFrame(0x91, "OW" + NewClock), 2);
    std::string spoiled = SetupReply;
    spoiled.back() = static_cast<char>(spoiled.back() ^ 0xFF);
    EXPECT_EQ(At(0), spoiled + "\x06");
}

TEST_P(SimFaults, FramesWithoutAnAnswerTakeNoIndex) {
    // The version query to an absent unit has no answer: the fault meant for the next
    // answered frame is not spent on it.
    sim.SetFaults(Script({Late(100)}));
    Send(0, XorFrame(0x95, "I") + XorFrame(0x91, "PR"), 2);
    EXPECT_EQ(At(99), "");
    EXPECT_EQ(At(100), SetupReply);
}

TEST_P(SimFaults, TheSameSeedGivesTheSameFaults) {
    SimFaultRanges r;
    r.lateMinMs = 0;
    r.lateMaxMs = 400;
    r.lostFrame = r.lostReply = r.duplicate = r.split = r.badCheck = 0.2;
    r.duplicateGapMaxMs = 300;
    r.partGapMaxMs = 100;
    r.stallMs = 2000;
    r.stallWithinFrames = 10;
    // Each run: 20 frames sent in link time, the link's time stepping 50 ms.
    auto run = [&](uint64_t seed) {
        TControllerSim s;
        s.UseLinkTime();
        TRawEnd e(s, GetParam());
        s.SetFaults(TControllerSim::RandomFaults(seed, r));
        std::string got;
        for (int i = 0; i < 20; ++i) {
            s.AdvanceLinkTime(i * 50);
            e.Send(XorFrame(0x91, i % 2 ? "PR" : "?P"));
            EXPECT_TRUE(s.WaitFrames(static_cast<size_t>(i) + 1, 5000));
        }
        for (int64_t t = 1000; t <= 20000; t += 1000) {
            s.AdvanceLinkTime(t);
            s.WaitIdle(5000);
            got += std::to_string(t) + ":" + e.Read(20) + "|";
        }
        return std::make_pair(s.FaultLog(), got);
    };
    const auto a = run(7), b = run(7), c = run(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a.first, c.first);
    EXPECT_NE(a.first, "");
}

INSTANTIATE_TEST_SUITE_P(Transports, SimFaults, ::testing::Values(TTransport::Tcp, TTransport::Pty),
                         [](const ::testing::TestParamInfo<TTransport>& i) {
                             return i.param == TTransport::Tcp ? "Tcp" : "Pty";
                         });

TEST(SimFaultDraws, SeededPerFrameAndInRange) {
    SimFaultRanges r;
    r.lateMinMs = 100;
    r.lateMaxMs = 300;
    r.lostFrame = 0.1;
    r.lostReply = 0.2;
    r.duplicate = 0.3;
    r.duplicateGapMaxMs = 50;
    r.split = 0.4;
    r.maxParts = 4;
    r.partGapMaxMs = 20;
    r.badCheck = 0.5;
    r.stallMs = 3000;
    r.stallWithinFrames = 40;
    const auto one = TControllerSim::RandomFaults(11, r), two = TControllerSim::RandomFaults(11, r);
    const SimFrame frame;
    const int n = 1000;
    int lostFrame = 0, lostReply = 0, dup = 0, split = 0, bad = 0, stalls = 0;
    for (int i = 0; i < n; ++i) {
        // Asked again, or in another order, a frame gets the same fault.
        const SimFault f = one(frame, i), g = two(frame, n - 1 - i), h = two(frame, i);
        EXPECT_EQ(f.lateMs, h.lateMs);
        EXPECT_EQ(f.partGapsMs, h.partGapsMs);
        EXPECT_EQ(f.duplicateAfterMs, h.duplicateAfterMs);
        EXPECT_EQ(std::tie(f.stallMs, f.lostFrame, f.lostReply, f.badCheck),
                  std::tie(h.stallMs, h.lostFrame, h.lostReply, h.badCheck));
        (void)g;
        EXPECT_GE(f.lateMs, 100);
        EXPECT_LE(f.lateMs, 300);
        EXPECT_FALSE(f.lostFrame && f.lostReply);
        lostFrame += f.lostFrame;
        lostReply += f.lostReply;
        if (f.duplicateAfterMs >= 0) {
            ++dup;
            EXPECT_LE(f.duplicateAfterMs, 50);
        }
        if (!f.partGapsMs.empty()) {
            ++split;
            EXPECT_LE(f.partGapsMs.size(), 3u);
            for (int ms : f.partGapsMs) EXPECT_LE(ms, 20);
        }
        bad += f.badCheck;
        if (f.stallMs) {
            ++stalls;
            EXPECT_EQ(f.stallMs, 3000);
            EXPECT_LT(i, 40);
        }
    }
    EXPECT_EQ(stalls, 1);
    // The seed is fixed, so these shares are too; wide bounds only say the odds are used.
    EXPECT_NEAR(lostFrame, 100, 40);
    EXPECT_NEAR(lostReply, 180, 50);
    EXPECT_NEAR(dup, 300, 50);
    EXPECT_NEAR(split, 400, 50);
    EXPECT_NEAR(bad, 500, 50);
    // Another seed, other faults.
    const auto other = TControllerSim::RandomFaults(12, r);
    int same = 0;
    for (int i = 0; i < 100; ++i) same += other(frame, i).lateMs == one(frame, i).lateMs;
    EXPECT_LT(same, 20);
}

TEST(SimFaultLog, OneReplayableLinePerFaultedFrame) {
    TControllerSim sim;
    sim.UseLinkTime();
    TRawEnd end(sim, TTransport::Tcp);
    SimFault first = Late(120);
    first.badCheck = true;
    SimFault third;
    third.lostFrame = true;
    third.partGapsMs = {5, 7};
    SimFault fourth;
    fourth.stallMs = 9;
    fourth.lostReply = true;
    fourth.duplicateAfterMs = 0;
    sim.SetFaults(Script({first, {}, third, fourth}));
    end.Send(XorFrame(0x91, "PR") + XorFrame(0x91, "PR") + XorFrame(0x91, "OW" + NewClock) + XorFrame(0x91, "OR"));
    ASSERT_TRUE(sim.WaitFrames(4, 5000));
    EXPECT_EQ(sim.FaultLog(),
              "case 0: return SimFault{.lateMs = 120, .badCheck = true};  // 04 04 91 02 50 52 03 92\n"
              "case 2: return SimFault{.lostFrame = true, .partGapsMs = {5, 7}};  // 04 04 91 02 4F 57 30 30 ..\n"
              "case 3: return SimFault{.stallMs = 9, .lostReply = true, .duplicateAfterMs = 0};  "
              "// 04 04 91 02 4F 52 03 8D\n");
    sim.ClearRecords();
    EXPECT_EQ(sim.FaultLog(), "");
}

// In real time the faults' times are the controller's own: no answer comes before
// its lateness, and each waits for the one before.
TEST(SimFaultsRealTime, LatenessHoldsEachAnswerAndTheNext) {
    TControllerSim sim;
    TRawEnd end(sim, TTransport::Tcp);
    sim.SetFaults(Script({Late(300), Late(200)}));
    const auto sent = std::chrono::steady_clock::now();
    end.Send(XorFrame(0x91, "PR") + XorFrame(0x91, "?P"));
    std::string got;
    std::vector<int64_t> arrivals;
    while (got.size() < SetupReply.size() + PlayReply.size() &&
           std::chrono::steady_clock::now() - sent < std::chrono::seconds(10)) {
        const std::string part = end.Read(1000);
        if (part.empty()) continue;
        got += part;
        for (size_t i = 0; i < part.size(); ++i)
            arrivals.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count());
    }
    ASSERT_EQ(got, SetupReply + PlayReply);
    EXPECT_GE(arrivals.front(), 300);
    EXPECT_GE(arrivals.back(), 500);
}

// A reader that takes a reply off the terminal the moment it is written leaves the
// simulator nothing queued to see: it must go on at once, not wait for the reply to show.
TEST(SimPtyRealTime, AReplyReadAtOnceDoesNotHoldTheSimulator) {
    TControllerSim sim;
    TRawEnd end(sim, TTransport::Pty);
    std::string taken;
    sim.SetAfterTtyWrite([&] {
        pollfd p{end.fd(), POLLIN, 0};
        char buf[256];
        while (taken.size() < SetupReply.size() && ::poll(&p, 1, 2000) > 0) {
            const ssize_t n = ::read(end.fd(), buf, sizeof buf);
            if (n <= 0) break;
            taken.append(buf, static_cast<size_t>(n));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    end.Send(XorFrame(0x91, "PR"));
    ASSERT_TRUE(sim.WaitFrames(1, 5000));
    EXPECT_TRUE(sim.WaitIdle(2000));
    EXPECT_EQ(taken, SetupReply);
    sim.SetAfterTtyWrite(nullptr);
    end.Send(XorFrame(0x91, "?P"));
    EXPECT_EQ(end.Read(2000), PlayReply);
    EXPECT_TRUE(sim.WaitIdle(2000));
    // A simulator that waited for the reply to show would be held for seconds (five
    // per missed reply): far more than these two exchanges take on a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}

// The controller's clock runs from the time it was set: in the link's time here, so
// reads between two steps of that time agree to the digit.
TEST(SimClock, RunsFromTheTimeItWasSetInLinkTime) {
    const struct {
        const char* set;
        int64_t afterMs;
        const char* read;
    } cases[] = {
        {"300000010126", 999, "300000010126"},    // less than a second: as set
        {"300000010126", 61000, "310100010126"},  // second and minute roll over
        {"585923311211", 61000, "590000010112"},  // ... hour, day, month and year too
        {"595923280224", 1000, "000000290224"},   // 29 February of a leap year
        {"595923280225", 1000, "000000010325"},   // and of another
        {"595923300426", 1000, "000000010526"},   // the end of a 30-day month
        {"000000000000", 5000, "000000000000"},   // no date: stands as set
        {"585923321211", 5000, "585923321211"},   // day 32
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        TControllerSim sim;
        sim.UseLinkTime();
        TRawClient raw(sim.StartTcp());
        // The clock read at link time t: the answer goes out at the link's next sleep.
        auto read = [&](int64_t t) {
            const size_t frames = sim.FrameCount();
            raw.Send(XorFrame(0x91, "OR"));
            EXPECT_TRUE(sim.WaitFrames(frames + 1, 5000));
            sim.AdvanceLinkTime(t);
            return raw.Read();
        };
        sim.AdvanceLinkTime(5000);
        sim.SetClockDigits(c.set);
        EXPECT_EQ(read(5000), ClockReply(c.set));
        sim.AdvanceLinkTime(5000 + c.afterMs);
        EXPECT_EQ(sim.ClockDigits(), c.read);
        EXPECT_EQ(read(5000 + c.afterMs), ClockReply(c.read));
        // Read again with no time gone: the same digits.
        EXPECT_EQ(read(5000 + c.afterMs), ClockReply(c.read));
    }
}

TEST(SimClock, TheClockCommandSetsItAndItRunsOn) {
    TControllerSim sim;
    sim.UseLinkTime();
    TRawClient raw(sim.StartTcp());
    EXPECT_EQ(sim.ClockDigits(), StartClock);
    sim.AdvanceLinkTime(30000);
    EXPECT_EQ(sim.ClockDigits(), StartClock);  // never set: stands at its default
    raw.Send(XorFrame(0x91, "OW" + NewClock));
    ASSERT_TRUE(sim.WaitFrames(1, 5000));
    sim.AdvanceLinkTime(30000);
    EXPECT_EQ(raw.Read(), "\x06");
    sim.AdvanceLinkTime(30000 + 3 * 3600 * 1000 + 2500);
    raw.Send(XorFrame(0x91, "OR"));
    ASSERT_TRUE(sim.WaitFrames(2, 5000));
    sim.AdvanceLinkTime(30000 + 3 * 3600 * 1000 + 2500);
    EXPECT_EQ(raw.Read(), ClockReply("020003010126"));
}

// In real time it runs with the PC's clock: what it reads lies between the seconds
// that had surely passed and those that may have.
TEST(SimClockRealTime, RunsWithRealTime) {
    TControllerSim sim;
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    sim.SetClockDigits("000000010126");
    const auto t1 = Clock::now();
    while (Clock::now() - t0 < std::chrono::milliseconds(2200)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    const int64_t least = ms(Clock::now() - t1);
    const std::string digits = sim.ClockDigits();
    const int64_t most = ms(Clock::now() - t0);
    ASSERT_EQ(digits.substr(2), "0000010126");
    const int seconds = std::stoi(digits.substr(0, 2));
    EXPECT_GE(seconds, least / 1000);
    EXPECT_LE(seconds, most / 1000);
}
