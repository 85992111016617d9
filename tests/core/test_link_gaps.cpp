// Reply judging at its edges, against the simulator over TCP and the pty in virtual time:
// a bank header read that finds a stale "GD" of another count first, a clock read that
// finds a data reply of another length first, a reply cut after its ETX, the damage note
// of an action whose later replies are not damaged, a header cut anywhere between two
// reads, replies that fit nothing owed beside the right answer, a try whose reply never
// comes and the next request of another form; and a serial device that hangs up while
// its path still names the same device.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "LinkIO.h"
#include "MemoryStream.h"
#include "TempDir.h"
#include "transfer_rig.h"

namespace {

// A "GD" data reply of the bank link: 04 04 '0' 'G' 'D', the count, the data, the 8-bit sum.
std::string GdReply(const std::string& data) {
    std::string r = "\x04\x04" "0GD";
    r += static_cast<char>((data.size() >> 8) & 0xFF);
    r += static_cast<char>(data.size() & 0xFF);
    r += data;
    return r + static_cast<char>(TControllerSim::Sum8(r, r.size()));
}

// A program's header in bank 3: 300 bytes made on 5/3/2012 14:07:08, for a wall of 1 x 1.
std::string ShowHeader() {
    std::string h(256, '\0');
    h[0] = '0';
    h[1] = static_cast<char>(0xF2);
    h[2] = 2;
    h[3] = static_cast<char>(0xFF);
    h.replace(4, 4, std::string("\x00\x00\x01\x2C", 4));  // 300 bytes
    h.replace(8, 4, std::string("\x40\x65\x70\xE4", 4));  // 2012-03-05 14:07:08
    h.replace(12, 4, std::string("\x00\x00\x12\x34", 4));
    h[16] = '1';
    h[17] = '1';
    for (int i = 18; i < 128; ++i) h[static_cast<size_t>(i)] = static_cast<char>(0xFF);
    h.replace(128, 8, "Show.prg");
    return h;
}

class LinkGaps : public ::testing::TestWithParam<TTransport> {
protected:
    void SetUp() override {
        rig = std::make_unique<TTransferRig>(GetParam());
        ASSERT_TRUE(rig->sa().Connect());
        rig->sa().Tries = 2;
        rig->sa().ReplyTimeout = 600;
        rig->sa().TargetAddress = ControllerAddress;
        rig->gl.Tries = 2;
        rig->gl.ReplyTimeout = 600;
        rig->gl.PanelAcross = 1;
        rig->gl.PanelDown = 1;
    }
    void TearDown() override {
        rig->sa().Disconnect();
        rig.reset();
    }
    TControllerSim& sim() { return rig->base.sim; }
    std::unique_ptr<TTransferRig> rig;
};

std::string Name(const ::testing::TestParamInfo<TTransport>& info) { return TransportName(info.param); }

}  // namespace

// The header read of bank 3 finds a block's late "GD" of 100 bytes before its own 256:
// the one of another count answers another request and is passed over.
TEST_P(LinkGaps, AGdReplyOfAnotherCountIsPassedOver) {
    const std::string stale = GdReply(std::string(100, 'x'));
    sim().AddHandler([stale](const SimFrame& f) -> std::optional<std::string> {
        if (f.kind == SimFrameKind::Sum && f.body.size() == 11 && f.body.compare(0, 5, std::string("GA\x00\x07R", 5)) == 0 &&
            f.body[5] == 2)
            return stale + GdReply(ShowHeader());
        return std::nullopt;
    });
    std::vector<std::string> names, info;
    ASSERT_TRUE(rig->gl.ReadBankList(nullptr, names, false, info)) << rig->gl.LastError;
    EXPECT_EQ(rig->gl.BanksRead, 16);
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names[2], "Show.prg");
    EXPECT_EQ(info[2], "0.46;14:07:08   05/03/12;1");
    EXPECT_EQ(names[1], "");
    EXPECT_EQ(names[3], "");
    EXPECT_FALSE(rig->gl.DamageSeen);
}

// The clock read finds a status reply (3 bytes) in front of the clock's 12 digits: only
// the reply of the clock's own length is its answer.
TEST_P(LinkGaps, AClockReadTakesOnlyTheReplyOfTwelveDigits) {
    sim().AddHandler([](const SimFrame& f) -> std::optional<std::string> {
        if (f.kind != SimFrameKind::Command || f.body != "OR") return std::nullopt;
        return TControllerSim::DataReply(0x91, "\x40\x40\x61") + TControllerSim::DataReply(0x91, "585923311211");
    });
    const auto t = rig->sa().ReadClock();
    ASSERT_TRUE(t.has_value()) << rig->sa().LastError;
    EXPECT_EQ(DateText(*t), "2011-12-31 23:59:58");
    EXPECT_EQ(rig->sa().LastError, LinkSuccess);
    EXPECT_FALSE(rig->sa().DamageSeen);
}

// A clock reply that lost a digit and its check byte ends at its ETX: it is this
// request's answer, found damaged, not another request's passed over in silence.
TEST_P(LinkGaps, AReplyCutAfterItsEtxIsJudgedDamaged) {
    sim().AddHandler([](const SimFrame& f) -> std::optional<std::string> {
        if (f.kind != SimFrameKind::Command || f.body != "OR") return std::nullopt;
        return std::string("\x04\x04\x91\x02" "D0" "58592331121" "\x03", 18);
    });
    EXPECT_FALSE(rig->sa().ReadClock().has_value());
    EXPECT_EQ(rig->sa().LastError, LinkWrongReply);
    EXPECT_TRUE(rig->sa().ReplyDamaged);
    EXPECT_TRUE(rig->sa().DamageSeen);
    size_t asked = 0;
    for (const SimFrame& f : sim().Frames()) asked += f.body == "OR";
    EXPECT_EQ(asked, 1u);  // judged at the first try
}

// In one action: a status reply with a spoilt check, then a play state answered by a
// stray byte, then a version query nobody answers. The action's failure still tells
// that replies came damaged.
TEST_P(LinkGaps, TheDamageNoteOutlivesLaterRepliesThatAreNotDamaged) {
    TSA& sa = rig->sa();
    sa.DamageSeen = false;  // as a device action starts
    sim().SetBadCheck(true);
    ControllerStatus status;
    EXPECT_FALSE(sa.ReadStatus(status));
    EXPECT_TRUE(sa.ReplyDamaged);
    EXPECT_TRUE(sa.DamageSeen);
    sim().SetBadCheck(false);

    sim().AddHandler([](const SimFrame& f) -> std::optional<std::string> {
        if (f.kind == SimFrameKind::Command && f.body == "?P") return std::string("\x15");
        return std::nullopt;
    });
    EXPECT_EQ(sa.ReadPlayState(), 0);
    EXPECT_EQ(sa.LastError, LinkWrongReply);
    EXPECT_FALSE(sa.ReplyDamaged);
    EXPECT_TRUE(sa.DamageSeen);

    sim().SetSilent(true);
    EXPECT_EQ(sa.ReadVersion(), "");
    EXPECT_EQ(sa.LastError, LinkNoReply);
    EXPECT_FALSE(sa.ReplyDamaged);
    EXPECT_TRUE(sa.DamageSeen);
    EXPECT_EQ(WithDamageNote("Communication error", sa.DamageSeen),
              "Communication error\r\nThe display's replies are damaged, please check the cable or the line's speed.");
}

// A frame whose reply is waited for but not judged (as the loader's are) still owes
// it: its 06, come after its wait, is not the acknowledgement of the command after it,
// which the controller leaves unanswered.
TEST_P(LinkGaps, AnUnjudgedFramesLateAcknowledgementIsNotTheNextCommands) {
    TSA& sa = rig->sa();
    sa.Tries = 1;
    sa.ReplyTimeout = 1000;
    // Prompt before and after: the command is acknowledged and the version read.
    const auto prompt = [&] {
        EXPECT_TRUE(sa.SendTestPattern(0, 0)) << sa.LastError;
        EXPECT_EQ(sa.ReadVersion(), "V 3.05") << sa.LastError;
    };
    prompt();
    sim().SetFaults([](const SimFrame&, int index) {
        SimFault f;
        if (index == 0) f.lateMs = 1500;  // past its wait, inside the next command's
        return f;
    });
    sa.FrameAddress = ControllerAddress;
    sa.SetCommand(std::string("T1\x80", 3));
    EXPECT_FALSE(sa.SendAndAwait(&TSA::BuildCommandFrame, false));
    sim().SetIgnoreNext(1);
    EXPECT_FALSE(sa.SendTestPattern(0, 0));
    EXPECT_EQ(sa.LastError, LinkNoReply);
    sim().SetFaults(nullptr);
    Sleep(10000);
    ASSERT_TRUE(sim().WaitIdle(5000));
    prompt();
}

// The answer to a try that came during the pause before the retry is taken there: the
// command is not sent a second time.
TEST_P(LinkGaps, AnAnswerComeDuringThePauseSparesTheRetry) {
    TSA& sa = rig->sa();
    // Past the wait (its 600 ms and the send pause on LAN), inside the 200 ms pause.
    const int late = 600 + (sa.Rules().PauseAfterFrames ? sa.LanSendPause : 0) + 100;
    sim().SetFaults([late](const SimFrame&, int index) {
        SimFault f;
        if (index == 0) f.lateMs = late;
        return f;
    });
    sim().ClearRecords();
    EXPECT_EQ(sa.ReadSetupParameter(), 5);
    EXPECT_EQ(sim().FrameCount(), 1u);
}

// One reply ten times late teaches the link that the line may be late, but a settling
// waits at most about twice a try's wait for what is owed: a silent controller's
// request then fails within that and the read that would bring the line back in step,
// waited for with its own time-out, not ten time-outs.
TEST_P(LinkGaps, OneVeryLateReplyDoesNotStretchTheSettling) {
    TSA& sa = rig->sa();
    sa.Tries = 1;
    sim().SetFaults([](const SimFrame&, int index) {
        SimFault f;
        if (index == 0) f.lateMs = 6000;
        return f;
    });
    ControllerStatus s;
    EXPECT_FALSE(sa.ReadStatus(s));
    Sleep(7000);
    EXPECT_EQ(sa.ReadSetupParameter(), 5);  // the status's reply ten time-outs late comes first
    sim().SetSilent(true);
    EXPECT_FALSE(sa.ReadStatus(s));
    const int64_t t0 = NowMs();
    EXPECT_FALSE(sa.ReadStatus(s));
    EXPECT_EQ(sa.LastError, LinkNoReply);
    const int pause = sa.Rules().PauseAfterFrames ? sa.LanSendPause : 0;
    const int wait = 600 + pause;
    // The read of bank 1's header waits its own time-out: 2000 ms, on LAN 4000 ms.
    const int resync = (sa.Rules().PauseAfterFrames ? 4000 : 2000) + pause;
    EXPECT_LT(NowMs() - t0, 2 * wait + 600 / 2 + resync + 400);
}

// A frame sent once the operator has stopped is not waited for (the loader's after the
// stop), but it still owes its reply: its 06, come during the next command's wait, is
// not that command's acknowledgement. The controller refuses the command.
TEST_P(LinkGaps, AFrameSentWithoutAWaitStillOwesItsAcknowledgement) {
    TSA& sa = rig->sa();
    sa.Tries = 1;
    sa.ReplyTimeout = 1000;
    // After the command went out (and its send pause on LAN), inside its wait.
    const int late = (sa.Rules().PauseAfterFrames ? sa.LanSendPause : 0) + 400;
    sim().SetFaults([late](const SimFrame&, int index) {
        SimFault f;
        if (index == 0) f.lateMs = late;
        return f;
    });
    sim().AddHandler([](const SimFrame& f) -> std::optional<std::string> {
        if (f.kind == SimFrameKind::Command && f.body == "T1\x80") return std::string("\x15");
        return std::nullopt;
    });
    sa.FrameAddress = ControllerAddress;
    sa.SetCommand(std::string("T2\x80", 3));
    sa.ExpectReply(TReplyForm::Acknowledgement());
    sa.SendWithoutWait(&TSA::BuildCommandFrame);
    EXPECT_FALSE(sa.SendTestPattern(0, 0));
    EXPECT_EQ(sa.LastError, LinkWrongReply);  // the refusal, not the 06 owed before it
}

// The right answer comes in one read behind a reply that fits nothing owed (a stray
// status reply, a stray 06, another unit's version text): the answer is taken, and the
// command, the query and the loader probe all make good.
TEST_P(LinkGaps, TheAnswerIsTakenBeforeAStrayReplyInTheSameRead) {
    TSA& sa = rig->sa();
    const std::string status("\x04\x04\x91\x02" "D0" "\x40\x40\x61" "\x03\x85", 11);
    const std::string otherUnit("\x04\x04\x81\x02" "D0" "1.7" "\x03\xDC", 11);
    sim().AddHandler([=](const SimFrame& f) -> std::optional<std::string> {
        if (f.kind != SimFrameKind::Command) return std::nullopt;
        if (f.body == "T1\x80") return status + "\x06";
        if (f.body == "?") return "\x06" + status;
        if (f.body == "#I") return otherUnit + "\x06";
        return std::nullopt;
    });
    ControllerStatus s;
    const struct {
        const char* what;
        std::function<bool()> made;
    } ops[] = {
        {"the command", [&] { return sa.SendTestPattern(0, 0); }},
        {"the status query", [&] { return sa.ReadStatus(s) && s.Temperature == 25; }},
        {"the loader probe", [&] { return sa.ProbeLoader(); }},
    };
    for (const auto& op : ops) EXPECT_TRUE(op.made()) << op.what << ", error " << sa.LastError;
    EXPECT_FALSE(sa.DamageSeen);
}

// The loader probe's only reply is another unit's version text: that unit answered
// another request, and no loader answered.
TEST_P(LinkGaps, TheProbeTakesNoOtherUnitsReplyForTheLoaders) {
    TSA& sa = rig->sa();
    sim().AddHandler([](const SimFrame& f) -> std::optional<std::string> {
        if (f.kind != SimFrameKind::Command || f.body != "#I") return std::nullopt;
        return std::string("\x04\x04\x81\x02" "D0" "1.7" "\x03\xDC", 11);
    });
    EXPECT_FALSE(sa.ProbeLoader());
    EXPECT_EQ(sa.LastError, LinkWrongReply);
}

// A refusal, then in the same read a 06 that no try is owed: the refusal is the answer,
// the 06 no acceptance. The bank's open and the file slot's start are refused at
// every try, and nothing is written.
TEST_P(LinkGaps, AStrayAcknowledgementAfterARefusalIsNoAcceptance) {
    rig->banks.ScriptOpens({{"\x09\x06", 0}, {"\x09\x06", 0}});
    TMemoryStream program(std::vector<uint8_t>(300, 0x5A));
    rig->gl.Bank = 3;
    EXPECT_FALSE(rig->gl.SendFile(&program, "Show.prg", 0));
    EXPECT_EQ(rig->gl.LastError, BankLinkOpenFailed);
    EXPECT_EQ(rig->banks.Opens(), 2);
    EXPECT_TRUE(rig->banks.WriteOffsets().empty());

    sim().AddHandler([](const SimFrame& f) -> std::optional<std::string> {
        if (f.kind == SimFrameKind::Sum && f.body.compare(0, 2, "GE") == 0) return std::string("\x15\x06");
        return std::nullopt;
    });
    TMemoryStream file(std::vector<uint8_t>(200, 0x33));
    EXPECT_FALSE(rig->sa().SendFile(file, 20));
    size_t starts = 0, blocks = 0;
    for (const SimFrame& f : sim().Frames()) {
        starts += f.body.compare(0, 2, "GE") == 0;
        blocks += f.body.compare(0, 2, "GW") == 0;
    }
    EXPECT_EQ(starts, 2u);
    EXPECT_EQ(blocks, 0u);
}

// Bank 3's header comes in two reads, cut at one place or another: after its first
// byte, inside its "GD", inside or after its count, and before its check byte alone.
// The two parts are one reply, read right, whichever cut.
TEST_P(LinkGaps, AHeaderInTwoReadsIsOneReplyWhereverItIsCut) {
    const std::string h = ShowHeader();
    TBankSim::Bank bank;
    bank.header.assign(h.begin(), h.end());
    rig->banks.Put(3, bank);
    const std::string read3("GA\x00\x07R\x02\xFF\xFF\xFF\x01\x00", 11);
    // The second part comes when the link has read the first: past the send pause on LAN.
    const int gap = (rig->gl.Rules().PauseAfterFrames ? rig->gl.LanSendPause : 0) + 150;
    for (const size_t cut : {1u, 2u, 4u, 5u, 6u, 7u, 8u, 263u}) {
        SCOPED_TRACE(cut);
        // 264 one-byte parts: those before the cut go out at once, the rest gap ms later.
        std::vector<int> gaps(263, 0);
        gaps[cut - 1] = gap;
        sim().SetFaults([read3, gaps](const SimFrame& f, int) {
            SimFault s;
            if (f.kind == SimFrameKind::Sum && f.body == read3) s.partGapsMs = gaps;
            return s;
        });
        rig->gl.DamageSeen = false;
        std::vector<std::string> names, info;
        ASSERT_TRUE(rig->gl.ReadBankList(nullptr, names, false, info)) << rig->gl.LastError;
        EXPECT_EQ(rig->gl.BanksRead, 16);
        ASSERT_EQ(names.size(), 16u);
        EXPECT_EQ(names[2], "Show.prg");
        EXPECT_EQ(info[2], "0.46;14:07:08   05/03/12;1");
        EXPECT_FALSE(rig->gl.DamageSeen);
    }
}

// The configuration read finds, in front of the configuration, a data reply of its
// length that holds a 00 (3 displays across): no configuration holds a 00, so that
// reply is passed over and the configuration read is the controller's (1 x 1).
TEST_P(LinkGaps, AReplyHoldingA00IsNoConfiguration) {
    const std::string config = sim().ConfigBlock();
    ASSERT_EQ(config.size(), 272u);
    ASSERT_EQ(config[0], '\x81');
    std::string other = config;
    other[0] = '\x83';
    other[200] = '\0';
    sim().AddHandler([=](const SimFrame& f) -> std::optional<std::string> {
        if (f.kind != SimFrameKind::Command || f.body != "R") return std::nullopt;
        return TControllerSim::DataReply(0x91, other) + TControllerSim::DataReply(0x91, config);
    });
    DisplayConfiguration c;
    ASSERT_TRUE(rig->sa().ReadConfiguration(c)) << rig->sa().LastError;
    EXPECT_EQ(c.Across, 1);
    EXPECT_EQ(c.Down, 1);
    EXPECT_EQ(c.Brightness[2], 100);
    EXPECT_FALSE(rig->sa().DamageSeen);
}

// A reply of the configuration's length whose check byte is right but whose 'D' is
// not there is damaged: the configuration read's damaged answer, judged at the first
// try (its 00 does not make it another request's), and the action tells of damage.
TEST_P(LinkGaps, ADataReplyWithoutItsDIsDamaged) {
    std::string r = TControllerSim::DataReply(0x91, sim().ConfigBlock());
    r[4] = 'd';
    r[206] = '\0';  // data byte 200
    r.back() = static_cast<char>(TControllerSim::Xor(r, 2, r.size() - 3));
    sim().AddHandler([r](const SimFrame& f) -> std::optional<std::string> {
        if (f.kind != SimFrameKind::Command || f.body != "R") return std::nullopt;
        return r;
    });
    TSA& sa = rig->sa();
    sa.DamageSeen = false;
    DisplayConfiguration c;
    EXPECT_FALSE(sa.ReadConfiguration(c));
    EXPECT_EQ(sa.LastError, LinkWrongReply);
    EXPECT_TRUE(sa.ReplyDamaged);
    EXPECT_TRUE(sa.DamageSeen);
    size_t asked = 0;
    for (const SimFrame& f : sim().Frames()) asked += f.body == "R";
    EXPECT_EQ(asked, 1u);
}

// A try whose reply is lost stays owed by its form. The next request, of another form
// and with one try, takes its own reply: unit 1's version text (3 bytes) fits no
// acknowledgement (a command, a frame waited for and not judged, a file slot's start,
// a bank's commit), not the loader probe's answer (06, or a data reply of the
// controller), and no "GD" (a block read of 3 bytes).
TEST_P(LinkGaps, ATryLeftUnansweredTakesNoReplyOfAnotherForm) {
    TSA& sa = rig->sa();
    TGLMOD& gl = rig->gl;
    sa.Tries = 1;
    gl.Tries = 1;
    sim().SetVersion(0x81, "1.7");
    TBankSim::Bank small;
    small.header.assign(256, 0);
    small.header[2] = 3;
    small.header[7] = 3;
    const std::string name = "T.prg";
    std::copy(name.begin(), name.end(), small.header.begin() + 128);
    small.data = {1, 2, 3};
    rig->banks.Put(4, small);
    const auto bankFrame = [](const SimFrame& f, char c) {
        return f.kind == SimFrameKind::Sum && f.body.size() > 4 && f.body.compare(0, 2, "GA") == 0 && f.body[4] == c;
    };
    const struct {
        const char* what;
        std::function<bool(const SimFrame&)> lost;
        std::function<bool()> first;
    } cases[] = {
        {"a command", [](const SimFrame& f) { return f.body == "T1\x80"; }, [&] { return sa.SendTestPattern(0, 0); }},
        {"a frame waited for, not judged (as the loader's)", [](const SimFrame& f) { return f.body == "T2\x80"; },
         [&] {
             sa.FrameAddress = ControllerAddress;
             sa.SetCommand(std::string("T2\x80", 3));
             sa.ExpectReply(TReplyForm::Acknowledgement());
             return sa.SendAndAwait(&TSA::BuildCommandFrame, false);
         }},
        {"a file slot's start", [](const SimFrame& f) { return f.body.compare(0, 2, "GE") == 0; },
         [&] {
             TMemoryStream file(std::vector<uint8_t>(20, 0x33));
             return sa.SendFile(file, 20);
         }},
        {"a bank's commit", [&](const SimFrame& f) { return bankFrame(f, 'C'); },
         [&] {
             TMemoryStream program(std::vector<uint8_t>(300, 0x5A));
             gl.Bank = 3;
             return gl.SendFile(&program, "Show.prg", 0);
         }},
        {"the loader probe", [](const SimFrame& f) { return f.body == "#I"; }, [&] { return sa.ProbeLoader(); }},
        {"a block read", [&](const SimFrame& f) { return bankFrame(f, 'R') && f.body[6] == 0; },
         [&] {
             TMemoryStream back;
             gl.Bank = 4;
             return gl.ReceiveFile(back);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lost = c.lost;
        sim().SetFaults([lost](const SimFrame& f, int) {
            SimFault s;
            s.lostReply = lost(f);
            return s;
        });
        EXPECT_FALSE(c.first());
        sim().SetFaults(nullptr);
        EXPECT_EQ(sa.ReadVersionAt(1), "1.7") << sa.LastError;
    }
}

INSTANTIATE_TEST_SUITE_P(Link, LinkGaps, ::testing::Values(TTransport::Tcp, TTransport::Pty), Name);

// ---- A device that hangs up under the same path and device number ----

namespace {

// The process's descriptors open on path.
std::set<int> DescriptorsOn(const std::string& path) {
    std::set<int> out;
    DIR* d = ::opendir("/proc/self/fd");
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        char target[512] = {};
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) out.insert(std::atoi(e->d_name));
    }
    ::closedir(d);
    return out;
}

}  // namespace

// The port is mapped to the pseudo-terminal multiplexer (its path and device number never
// change, as a re-plugged adapter's ttyUSB0 keeps both), so the port's handle is the master
// of a new pseudo-terminal. The far side opens, then closes: the handle has hung up though
// the path still names the same device; the link counts its line as closed, and the next
// connect opens a handle that works.
TEST(LinkGapsPort, AHangUpUnderTheSamePathAndDeviceIsALostDevice) {
    const std::string ptmx = "/dev/ptmx";
    struct stat st {};
    ASSERT_EQ(::stat(ptmx.c_str(), &st), 0);
    const std::vector<TPortEntry> map = {{ptmx, "COM4"}};
    SetPortMapOverride(&map);
    TSA link;
    link.LanFlag = 0;
    link.ComPort = 4;

    const std::set<int> before = DescriptorsOn(ptmx);
    ASSERT_TRUE(link.Connect());
    std::set<int> now = DescriptorsOn(ptmx);
    std::vector<int> added;
    for (int fd : now)
        if (!before.count(fd)) added.push_back(fd);
    ASSERT_EQ(added.size(), 1u);
    const int handle = added[0];
    ASSERT_EQ(::unlockpt(handle), 0);
    const std::string far = ::ptsname(handle);
    const int side = ::open(far.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(side, 0);
    EXPECT_FALSE(link.Comm.DeviceLost());
    EXPECT_TRUE(link.LineOpen());
    ASSERT_TRUE(link.Comm.Write("ok", 2));
    char got[2] = {};
    pollfd p{side, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    ASSERT_EQ(::read(side, got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "ok");

    ::close(side);  // hung up
    struct stat after {};
    ASSERT_EQ(::stat(ptmx.c_str(), &after), 0);
    EXPECT_EQ(after.st_rdev, st.st_rdev);  // the same path, the same device
    EXPECT_TRUE(link.Comm.Enabled());
    EXPECT_TRUE(link.Comm.DeviceLost());
    EXPECT_FALSE(link.LineOpen());

    // The next connect opens the path anew.
    ASSERT_TRUE(link.Connect());
    EXPECT_FALSE(link.Comm.DeviceLost());
    EXPECT_TRUE(link.LineOpen());
    link.Disconnect();
    SetPortMapOverride(nullptr);
}
