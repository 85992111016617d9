// The link against the controller simulator, over real TCP loopback and a real
// pseudo-terminal. Virtual time unless a test says otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "TextLine.h"
#include "test_link_kit.h"

namespace {

class LinkEndToEnd : public ::testing::TestWithParam<TTransport> {
protected:
    void SetUp() override {
        s = std::make_unique<TSimLink>(GetParam());
        ASSERT_TRUE(s->link.Connect());
    }
    TSA& link() { return s->link; }
    TControllerSim& sim() { return s->sim; }
    std::unique_ptr<TSimLink> s;
};

std::string TransportName(const ::testing::TestParamInfo<TTransport>& info) {
    return info.param == TTransport::Tcp ? "Tcp" : "Pty";
}

}  // namespace

TEST_P(LinkEndToEnd, ConfigurationReadThenSend) {
    DisplayConfiguration c;
    ASSERT_TRUE(link().ReadConfiguration(c));
    EXPECT_EQ(link().LastError, 0);
    EXPECT_EQ(c.Across, 1);
    EXPECT_EQ(c.Down, 1);
    for (int l = 0; l < 4; ++l) EXPECT_EQ(c.Address[l][0], 1 + l);
    EXPECT_EQ(c.Brightness[1], 70);

    c.Across = 3;
    c.Down = 2;
    c.Vertical = 1;
    // (-1 would come back as 127: the page maps that back, not the codec.)
    for (int k = 0; k < 6; ++k)
        for (int l = 0; l < 4; ++l) c.Address[l][k] = 1 + 4 * k + l;
    c.Address[2][4] = 33;
    c.Height[5] = 2;
    c.ShowsCp540[5] = 1;
    c.Cp540Unit = 2;
    c.Brightness[0] = 15;
    ASSERT_TRUE(link().SendConfiguration(c));
    const std::string block = sim().ConfigBlock();
    ASSERT_EQ(block.size(), 272u);
    EXPECT_EQ(static_cast<uint8_t>(block[0]), 0x83);
    EXPECT_EQ(static_cast<uint8_t>(block[1]), 0x82);
    EXPECT_EQ(block[3], '1');
    EXPECT_EQ(static_cast<uint8_t>(block[4]), 0x80 + 15);
    EXPECT_EQ(static_cast<uint8_t>(block[16 + 64 + 3]), 0x80 + 33);
    EXPECT_EQ(static_cast<uint8_t>(block[16 + 80 + 5]), 0x81);
    EXPECT_EQ(block[16 + 80 + 6], '2');

    DisplayConfiguration back;
    ASSERT_TRUE(link().ReadConfiguration(back));
    EXPECT_FALSE(TSA::ConfigurationsDiffer(c, back));
    // The 'S' frame is a code frame of 279 bytes.
    EXPECT_EQ(sim().Frames()[1].raw.size(), 279u);
}

TEST_P(LinkEndToEnd, ClockWriteThenRead) {
    TDateParts now;
    now.year = 2026, now.month = 2, now.day = 28, now.hour = 7, now.minute = 5, now.second = 9;
    SetLocalNowOverride(&now);
    ASSERT_TRUE(link().SetClock());
    SetLocalNowOverride(nullptr);
    EXPECT_EQ(sim().ClockDigits(), "090507280226");
    EXPECT_EQ(sim().Frames().back().body, "OW090507280226");
    link().LastError = 99;
    const auto t = link().ReadClock();
    ASSERT_TRUE(t);
    EXPECT_EQ(link().LastError, 0);
    EXPECT_EQ(DateText(*t), "2026-02-28 07:05:09");

    // A clock text that does not decode is error 10.
    sim().SetClockDigits("000000000000");
    EXPECT_FALSE(link().ReadClock());
    EXPECT_EQ(link().LastError, LinkNoReply);

    // A PC year that two digits cannot carry: clear failure, nothing sent.
    now.year = 2100;
    SetLocalNowOverride(&now);
    const size_t frames = sim().FrameCount();
    EXPECT_FALSE(link().SetClock());
    SetLocalNowOverride(nullptr);
    EXPECT_EQ(sim().FrameCount(), frames);
}

TEST_P(LinkEndToEnd, StatusVersionsPlayState) {
    sim().SetStatus('x', 0x01, 'H' + 31);
    ControllerStatus st;
    link().LastError = 99;  // the status read leaves the last error as it was
    ASSERT_TRUE(link().ReadStatus(st));
    EXPECT_EQ(link().LastError, 99);
    EXPECT_EQ(st.Temperature, 31);
    EXPECT_TRUE(st.FlashError);
    EXPECT_FALSE(st.SensorError);

    EXPECT_EQ(link().ReadVersion(), "V 3.05");
    sim().SetVersion(0x82, "2.40");
    sim().SetSubVersion(0x82, 0x83, "1.7");
    EXPECT_EQ(link().ReadVersionAt(2), "2.40");
    EXPECT_EQ(link().ReadSubBoardVersion(2, 3), "1.7");
    const auto frames = sim().Frames();
    EXPECT_EQ(frames[frames.size() - 2].raw, Bytes({4, 4, 0x82, 2, 'I', 3, 0x82 ^ 2 ^ 'I' ^ 3}));
    EXPECT_EQ(frames.back().body, Bytes({'X', 0x83, 2, 'I'}));

    sim().SetPlayState('4');
    EXPECT_EQ(link().ReadPlayState(), '4');
    EXPECT_EQ(sim().Frames().back().body, "?P");

    // A unit that is not there stays silent: empty text after the tries.
    const size_t before = sim().FrameCount();
    EXPECT_EQ(link().ReadVersionAt(9), "");
    EXPECT_EQ(link().LastError, LinkNoReply);
    EXPECT_EQ(sim().FrameCount() - before, 2u);
}

TEST_P(LinkEndToEnd, SetupParameterAndTests) {
    ASSERT_TRUE(link().WriteSetupParameter(5));
    EXPECT_EQ(sim().SetupByte(), 0x85);
    EXPECT_EQ(sim().Frames().back().body, Bytes({'P', 'W', 0x85}) + std::string(7, ' '));
    link().LastError = 99;  // reading the setup parameter and the fan test leave it as it was
    EXPECT_EQ(link().ReadSetupParameter(), 5);
    sim().SetSetupByte(0x05);
    EXPECT_EQ(link().ReadSetupParameter(), 133);
    ASSERT_TRUE(link().SendFanTest(1));
    EXPECT_EQ(link().LastError, 99);

    const std::string expected[5] = {Bytes({'T', '1', 0x80}), Bytes({'T', '2', 0x80}), Bytes({'T', '3', 0x80}),
                                     Bytes({'T', '3', 0x87}), Bytes({'T', '4', 0x82})};
    const int values[5] = {9, 9, 9, 7, 2};
    for (int kind = 0; kind < 5; ++kind) {
        link().LastError = 99;
        ASSERT_TRUE(link().SendTestPattern(kind, values[kind])) << kind;
        EXPECT_EQ(link().LastError, 0);
        EXPECT_EQ(sim().Frames().back().body, expected[kind]) << kind;
        EXPECT_EQ(sim().Frames().back().address, 0x91);
    }
    ASSERT_TRUE(link().SendFanTest(3));
    EXPECT_EQ(sim().Frames().back().address, 0x80);
    EXPECT_EQ(sim().Frames().back().body, Bytes({'T', '5', 0x83}));
}

TEST_P(LinkEndToEnd, TextLinesArriveByteExact) {
    link().SendTextLine("", 96, false, 2, 1);
    link().SendTextLine("HELLO WORLD!", 10, true, 3, 1);
    link().SendTextLine("1234567890", 160, true, 1, 1);
    link().SendTextLine("1234567890", 144, false, 3, 1);
    link().SendTextLine("ab", -1, false, 1, 1);
    link().SendTextLine(std::string("\xA7" "B scroll \x80\xFF", 13), 129, false, 2, 2);
    ASSERT_TRUE(sim().WaitFrames(6, 2000));
    const std::vector<std::string> want = {
        Bytes({2, 0x97, '2'}) + "        \n",
        Bytes({2, 'A', '3', 0xA7, 'B'}) + "HELLO WO\n",
        Bytes({2, 0xA0, '1'}) + "12345678\n",
        Bytes({2, 0x90, '3', '1'}) + "1234567890\n",
        Bytes({2, '/', '1'}) + "ab      \n",
        Bytes({2, 0x81, '2', '2'}) + std::string("\xA7" "B scroll \x80\xFF", 13) + "\n",
    };
    EXPECT_EQ(sim().TextLines(), want);

    // A long-form text beyond the frame buffer is cut to the 1019 bytes that fit.
    std::string longText(1100, 'x');
    for (size_t i = 0; i < longText.size(); ++i) longText[i] = static_cast<char>('a' + i % 26);
    link().SendTextLine(longText, 130, false, 1, 1);
    ASSERT_TRUE(sim().WaitFrames(7, 2000));
    EXPECT_EQ(sim().TextLines().back(), Bytes({2, 130, '1', '1'}) + longText.substr(0, 1019) + "\n");
}

TEST_P(LinkEndToEnd, SilentControllerGivesError10AfterTries) {
    sim().SetSilent(true);
    link().Tries = 3;
    EXPECT_EQ(link().ReadVersion(), "");
    EXPECT_EQ(link().LastError, LinkNoReply);
    ASSERT_TRUE(sim().WaitFrames(3, 1000));
    EXPECT_EQ(sim().FrameCount(), 3u);
}

TEST_P(LinkEndToEnd, AnswerOnSecondTry) {
    sim().SetIgnoreNext(1);
    EXPECT_EQ(link().ReadVersion(), "V 3.05");
    EXPECT_EQ(sim().FrameCount(), 2u);
}

TEST_P(LinkEndToEnd, BadCheckByteGivesError30) {
    sim().SetBadCheck(true);
    EXPECT_EQ(link().ReadVersion(), "");
    EXPECT_EQ(link().LastError, LinkWrongReply);
    DisplayConfiguration c;
    EXPECT_FALSE(link().ReadConfiguration(c));
    EXPECT_EQ(link().LastError, LinkWrongReply);
    // An acknowledgement where data is due is a wrong reply too.
    sim().SetBadCheck(false);
    sim().AddHandler([](const SimFrame& f) -> std::optional<std::string> {
        if (f.body == "?") return TControllerSim::Ack();
        return std::nullopt;
    });
    ControllerStatus st;
    EXPECT_FALSE(link().ReadStatus(st));
    EXPECT_EQ(link().LastError, LinkWrongReply);
}

// A data reply shorter than its command needs is wrong (30); where the command
// fixes the length (configuration, setup parameter, clock) a reply of another
// length is no answer to it at all: dropped, and the command goes unanswered (10).
TEST_P(LinkEndToEnd, ShortDataReplies) {
    sim().AddHandler([](const SimFrame& f) -> std::optional<std::string> {
        if (f.body == "R" || f.body == "?" || f.body == "PR" || f.body == "OR")
            return TControllerSim::DataReply(f.address, "ab");
        return std::nullopt;
    });
    ControllerStatus st;
    EXPECT_FALSE(link().ReadStatus(st));
    EXPECT_EQ(link().LastError, LinkWrongReply);
    DisplayConfiguration c;
    c.Across = 2;
    EXPECT_FALSE(link().ReadConfiguration(c));
    EXPECT_EQ(link().LastError, LinkNoReply);
    EXPECT_EQ(c.Across, 2);  // untouched
    EXPECT_FALSE(link().ReadClock());
    EXPECT_EQ(link().LastError, LinkNoReply);
    sim().AddHandler([](const SimFrame& f) -> std::optional<std::string> {
        if (f.body == "PR") return TControllerSim::DataReply(f.address, "");
        return std::nullopt;
    });
    EXPECT_EQ(link().ReadSetupParameter(), -1);
    EXPECT_EQ(link().LastError, LinkNoReply);
}

TEST_P(LinkEndToEnd, EveryByteValuePassesBothWays) {
    // Sum frames carry any byte; the simulator finds their end by the length field.
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    const std::string special = Bytes({0x03, 0x04, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0xFF});
    std::string noEtx = special.substr(1) + all;
    noEtx.erase(std::remove(noEtx.begin(), noEtx.end(), '\x03'), noEtx.end());
    sim().AddHandler([&](const SimFrame& f) -> std::optional<std::string> {
        if (f.kind == SimFrameKind::Sum && f.body.compare(0, 2, "GW") == 0) return std::string("\x06");
        // A data reply ends at its 03: every other value inside.
        if (f.kind == SimFrameKind::Command && f.body == "I") return TControllerSim::DataReply(0x91, noEtx);
        return std::nullopt;
    });
    link().FrameAddress = -1;
    link().Tries = 1;
    for (int half = 0; half < 2; ++half) {
        std::string body = Bytes({'G', 'W', 0, 132, 0xF0, 0, 0, half * 128});
        body += all.substr(static_cast<size_t>(half) * 128, 128);
        link().SetCommand(body);
        ASSERT_TRUE(link().TransactLoaderFrame(0x06));
        ASSERT_EQ(link().ReplyLength, 1);
        const SimFrame f = sim().Frames().back();
        EXPECT_EQ(f.kind, SimFrameKind::Sum);
        EXPECT_TRUE(f.checkOk);
        EXPECT_EQ(f.body, body);
    }
    EXPECT_EQ(link().ReadVersion(), noEtx);
    EXPECT_EQ(noEtx.size(), 7u + 255u);
    link().SetCommand("\x03\x04\x0A\x0D\x11\x13\x7F\xFF");
    link().FrameAddress = 17;
    link().SendCommandFrame();
    ASSERT_TRUE(sim().WaitFrames(4, 1000));
    // The 03 inside ends the command frame where the simulator reads it.
    EXPECT_EQ(sim().Received().substr(sim().Received().size() - 14),
              Bytes({4, 4, 0x91, 2, 3, 4, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0xFF, 3,
                     0x91 ^ 2 ^ 3 ^ 4 ^ 0x0A ^ 0x0D ^ 0x11 ^ 0x13 ^ 0x7F ^ 0xFF ^ 3}));
}

TEST_P(LinkEndToEnd, NakToACommandIsAWrongReply) {
    sim().AddHandler([](const SimFrame& f) -> std::optional<std::string> {
        if (f.body[0] == 'S' || f.body.compare(0, 2, "PW") == 0) return std::string("\x15");
        return std::nullopt;
    });
    DisplayConfiguration c;
    EXPECT_FALSE(link().SendConfiguration(c));
    EXPECT_EQ(link().LastError, LinkWrongReply);
    link().LastError = 0;
    EXPECT_FALSE(link().WriteSetupParameter(4));
    EXPECT_EQ(link().LastError, LinkWrongReply);
    EXPECT_EQ(sim().Frames().back().body, Bytes({'P', 'W', 0x84}) + std::string(7, ' '));
    EXPECT_EQ(sim().FrameCount(), 2u);  // an answer, even a wrong one, ends the tries
}

TEST_P(LinkEndToEnd, ClockReplyOutsideTheCalendarDoesNotDecode) {
    for (const char* digits : {"585923321211", "585923311311"}) {  // day 32, month 13
        sim().SetClockDigits(digits);
        link().LastError = 0;
        EXPECT_FALSE(link().ReadClock()) << digits;
        EXPECT_EQ(link().LastError, LinkNoReply) << digits;
    }
}

TEST_P(LinkEndToEnd, PlayStateOfAFailedReadIsZero) {
    sim().SetPlayState('4');
    sim().SetSilent(true);
    EXPECT_EQ(link().ReadPlayState(), 0);
    EXPECT_EQ(link().LastError, LinkNoReply);
}

// A controller slower than the reply time-out: its answers come after the link
// gave up. The next command must not take them for its own.
TEST_P(LinkEndToEnd, LateAnswerIsNotTakenForTheNextCommand) {
    sim().SetLateInLinkTime(5000);
    DisplayConfiguration c;
    EXPECT_FALSE(link().ReadConfiguration(c));
    EXPECT_EQ(link().LastError, LinkNoReply);
    sim().SetLateInLinkTime(0);
    Sleep(12000);  // both tries' answers arrive now
    ASSERT_GT(link().BytesWaiting(), 0);
    EXPECT_EQ(link().ReadSetupParameter(), 5);  // not the configuration's first byte
    EXPECT_EQ(link().BytesWaiting(), 0);
}

INSTANTIATE_TEST_SUITE_P(Link, LinkEndToEnd, ::testing::Values(TTransport::Tcp, TTransport::Pty), TransportName);

TEST(LinkEndToEndTcp, ClosedConnectionFailsWithoutCrash) {
    TSimLink s(TTransport::Tcp);
    ASSERT_TRUE(s.link.Connect());
    s.sim.SetCloseOnFrame(true);
    EXPECT_EQ(s.link.ReadVersion(), "");
    EXPECT_NE(s.link.LastError, 0);
    // Sending on the closed connection neither raises nor kills the process.
    s.link.SendTextLine("after", 1, false, 1, 1);
    EXPECT_EQ(s.link.ReadVersion(), "");
    // The next connect notices and reconnects.
    ASSERT_TRUE(s.link.Connect());
    EXPECT_EQ(s.link.ReadVersion(), "V 3.05");
}

TEST(LinkEndToEndPty, BaudRecordedPerFrame) {
    TSimLink s(TTransport::Pty);
    ASSERT_TRUE(s.link.Connect());
    EXPECT_EQ(s.link.ReadVersion(), "V 3.05");
    s.link.Comm.SetBaud(115200);  // on the open port
    EXPECT_EQ(s.link.ReadVersion(), "V 3.05");
    s.link.Comm.SetBaud(9600);
    s.link.SendSimulatedTimingRecord();
    ASSERT_TRUE(s.sim.WaitFrames(3, 1000));
    const auto f = s.sim.Frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_TRUE(f[0].tty);
    EXPECT_EQ(f[0].baud, 9600u);
    EXPECT_EQ(f[1].baud, 115200u);
    EXPECT_EQ(f[2].baud, 9600u);
    EXPECT_EQ(f[2].kind, SimFrameKind::TextLine);
    EXPECT_EQ(f[2].raw, Bytes({2, 'L', '0', 9, 'A', ' ', ' ', '1', 9}) + "12:11:11.111" + Bytes({9, 0x0D, 0x0A}));
}

TEST(LinkEndToEndPty, SimulatedTimingRecordGoesToSerialAlsoOnLan) {
    TSimLink s(TTransport::Pty);
    s.link.LanFlag = 1;  // the record still goes to the serial port
    s.link.Comm.DeviceName = "COM7";
    ASSERT_EQ(s.link.Comm.Open(), 0);
    s.link.SendSimulatedTimingRecord();
    ASSERT_TRUE(s.sim.WaitFrames(1, 1000));
    EXPECT_EQ(s.sim.Frames()[0].raw.size(), 24u);
}

// Real time, short: a reply that pauses longer than the poll interval is cut,
// so its check fails (30); a late but steady reply within the time-out is taken.
// The margins (a 400 ms gap against a 300 ms wait, a 150 ms late reply against a
// 1000 ms time-out) leave room for a loaded machine.
TEST(LinkEndToEndRealTime, BurstsAndLateReplies) {
    TSimLink s(TTransport::Pty, false);
    ASSERT_TRUE(s.link.Connect());
    s.link.Tries = 1;
    s.link.ReplyTimeout = 300;
    s.sim.SetTwoBursts(400);
    EXPECT_EQ(s.link.ReadVersion(), "");
    EXPECT_EQ(s.link.LastError, LinkWrongReply);
    // Let the second half arrive, then drop it.
    ASSERT_TRUE(s.sim.WaitIdle(2000));
    SpinUntil([&] { return s.link.BytesWaiting() > 0; });
    s.link.DrainInput();
    EXPECT_EQ(s.link.BytesWaiting(), 0);
    s.sim.SetTwoBursts(0);
    s.sim.SetLate(150);
    s.link.ReplyTimeout = 1000;
    const int64_t t1 = NowMs();
    EXPECT_EQ(s.link.ReadVersion(), "V 3.05");
    EXPECT_GE(NowMs() - t1, 150);
    s.sim.SetLate(0);
    s.sim.SetSilent(true);
    s.link.ReplyTimeout = 300;
    const int64_t t0 = NowMs();
    EXPECT_EQ(s.link.ReadVersion(), "");
    EXPECT_EQ(s.link.LastError, LinkNoReply);
    EXPECT_GE(NowMs() - t0, 290);
}

TEST(LinkEndToEndRealTime, LanTransaction) {
    TSimLink s(TTransport::Tcp, false);
    s.link.LanSendPause = 20;
    // Already connected to the configured address and port: Connect keeps it, no 500 ms wait.
    s.socket.Address = s.link.IpAddress;
    s.socket.Port = s.link.TcpPort;
    s.socket.Open();
    ASSERT_TRUE(s.socket.Active());
    ASSERT_TRUE(s.link.Connect());
    EXPECT_EQ(s.link.ReadVersion(), "V 3.05");
    EXPECT_EQ(s.link.LastError, 0);
}

// On the pseudo-terminal: a controller slower than the reply time-out. Replies carry
// no request number, so a late answer must not pass for the next request's: up to
// half a time-out late the line is let settle first; later than that, a reply of
// another length than the request fixes is dropped. The margins are 100 ms or more
// against the 100 ms poll. In link time the outcome is exact; in real time a loaded
// machine may still poll past a margin, so each request gives its own answer or fails
// with its error, never another's. Before and after the late ones, prompt requests with
// a time-out no loaded machine outlasts must give their answers in real time too.
void LateAnswers(bool linkTime) {
    TSimLink s(TTransport::Pty, linkTime);
    ASSERT_TRUE(s.link.Connect());
    s.link.Tries = 1;
    auto promptly = [&](auto run) {
        const int timeout = s.link.ReplyTimeout;
        s.link.ReplyTimeout = 4000;
        const auto got = run();
        s.link.ReplyTimeout = timeout;
        return got;
    };
    EXPECT_EQ(promptly([&] { return s.link.ReadVersion(); }), "V 3.05") << s.link.LastError;
    auto lateFor = [&](const std::string& body, int ms, int othersMs) {
        if (!linkTime) {
            s.sim.SetLateFor([=](const SimFrame& f) { return f.body == body ? ms : othersMs; });
            return;
        }
        s.sim.UseLinkTime();
        s.sim.SetFaults([=](const SimFrame& f, int) {
            SimFault fault;
            fault.lateMs = f.body == body ? ms : othersMs;
            return fault;
        });
    };
    // The setup parameter: want, or in real time a failure with its error.
    auto setupIs = [&](int want) {
        const int got = s.link.ReadSetupParameter();
        if (linkTime || got >= 0)
            EXPECT_EQ(got, want);
        else
            EXPECT_NE(s.link.LastError, LinkSuccess);
        return got >= 0;
    };

    // The same form twice: the setup parameter given up (the reply 250 ms past the
    // 300 ms time-out, a margin a loaded machine's late polls do not eat), then asked
    // again after it changed.
    lateFor("PR", 550, 0);
    s.link.ReplyTimeout = 300;
    EXPECT_EQ(s.link.ReadSetupParameter(), -1);
    EXPECT_EQ(s.link.LastError, LinkNoReply);
    s.sim.SetSetupByte(0x87);
    lateFor("PR", 400, 0);
    s.link.ReplyTimeout = 1000;
    setupIs(7);  // not the late 5
    ASSERT_TRUE(s.sim.WaitIdle(2000));

    // Far later than half a time-out: the version's "V 3.05" lands inside the setup
    // parameter's wait, where one data byte is the answer.
    lateFor("I", 750, 700);
    s.link.ReplyTimeout = 300;
    EXPECT_EQ(s.link.ReadVersion(), "");
    s.link.ReplyTimeout = 1000;
    const int64_t t0 = NowMs();
    if (setupIs(7)) {                        // not 'V' + 0x80
        EXPECT_GE(NowMs() - t0, 150 + 700);  // the settling, then its own late reply
        ASSERT_TRUE(s.sim.WaitIdle(2000));
        EXPECT_EQ(s.link.BytesWaiting(), 0);
    }

    // Every late answer out: both forms answered again.
    lateFor("", 0, 0);
    ASSERT_TRUE(s.sim.WaitIdle(10000));
    EXPECT_EQ(promptly([&] { return s.link.ReadSetupParameter(); }), 7) << s.link.LastError;
    EXPECT_EQ(promptly([&] { return s.link.ReadVersion(); }), "V 3.05") << s.link.LastError;
}

TEST(LinkEndToEndLinkTime, LateAnswersAreNotTakenForTheNextRequest) { LateAnswers(true); }
TEST(LinkEndToEndRealTime, LateAnswersAreNotTakenForTheNextRequest) { LateAnswers(false); }
