// A controller that answers one frame at a time, with faults scripted frame by frame:
// a stall it then works off, lateness that varies from reply to reply, a reply in
// parts, a repeated reply. Over the pty and TCP, in the link's time. Each case is one
// sequence an operator met; where the link cannot know which request a reply answers
// it may fail, but it never passes one request's reply for another's.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "MemoryStream.h"
#include "RandomBytes.h"
#include "SystemIdentity.h"
#include "transfer_rig.h"

namespace {

// ---- Scripts ----

// Whether a frame is the bank request c ('S' open, 'W' write, 'C' commit, 'R' read),
// for the wire bank (bank - 1) when given, at the offset when given.
std::function<bool(const SimFrame&)> BankFrame(char c, int bank = 0, int offset = -1) {
    return [=](const SimFrame& f) {
        const std::string& b = f.body;
        if (f.kind != SimFrameKind::Sum || b.size() < 9 || b[0] != 'G' || b[1] != 'A' || b[4] != c) return false;
        if (bank > 0 && static_cast<uint8_t>(b[5]) != bank - 1) return false;
        if (offset >= 0) {
            const int at = (static_cast<uint8_t>(b[6]) << 16) | (static_cast<uint8_t>(b[7]) << 8) |
                           static_cast<uint8_t>(b[8]);
            if (at != offset) return false;
        }
        return true;
    };
}
std::function<bool(const SimFrame&)> Body(const std::string& body) {
    return [=](const SimFrame& f) { return f.body == body; };
}
const int HeaderOffset = 0xFFFFFF;

// Faults for the first frame a rule matches (that frame's index is kept, so asking
// for the same frame again gives the same fault), or for every frame it matches;
// other frames get the default. The first rule that takes a frame gives its fault.
class TScript {
public:
    explicit TScript(SimFault otherwise = {}) : otherwise_(otherwise) {}
    TScript& First(std::function<bool(const SimFrame&)> match, SimFault fault) {
        rules_.push_back({std::move(match), std::move(fault), -1, true});
        return *this;
    }
    TScript& Every(std::function<bool(const SimFrame&)> match, SimFault fault) {
        rules_.push_back({std::move(match), std::move(fault), -1, false});
        return *this;
    }
    SimFaultScript Script() {
        auto self = std::make_shared<TScript>(*this);
        return [self](const SimFrame& f, int index) {
            for (auto& r : self->rules_) {
                if (!r.match(f) || (r.once && r.index >= 0 && r.index != index)) continue;
                r.index = index;
                return r.fault;
            }
            return self->otherwise_;
        };
    }

private:
    struct TRule {
        std::function<bool(const SimFrame&)> match;
        SimFault fault;
        int index;
        bool once;
    };
    SimFault otherwise_;
    std::vector<TRule> rules_;
};

SimFault Late(int ms) {
    SimFault f;
    f.lateMs = ms;
    return f;
}
SimFault InTwoParts(int lateMs, int gapMs) {
    SimFault f = Late(lateMs);
    f.partGapsMs = {gapMs};
    return f;
}
SimFault Repeated(int afterMs) {
    SimFault f;
    f.duplicateAfterMs = afterMs;
    return f;
}
SimFault ReplyLost() {
    SimFault f;
    f.lostReply = true;
    return f;
}

// ---- The rig ----

struct TStepRig {
    TStepRig(TTransport t, int timeoutMs, int pauseMs = 0) : rig(t, true) {
        sa().ReplyTimeout = timeoutMs;
        sa().Tries = 2;
        sa().LanSendPause = pauseMs;
        gl().ReplyTimeout = timeoutMs;
        gl().Tries = 2;
        gl().LanSendPause = pauseMs;
        gl().PanelAcross = 1;
        gl().PanelDown = 1;
        sim().SetVersion(0x81, "1.7");
        sim().SetSubVersion(0x81, 0x81, "2.40");
        sim().SetPlayState('4');
        sim().UseLinkTime();
    }
    ~TStepRig() {
        gl().Disconnect();
        sa().Disconnect();
    }
    TSA& sa() { return rig.sa(); }
    TGLMOD& gl() { return rig.gl; }
    TControllerSim& sim() { return rig.base.sim; }
    void Faults(TScript s) { sim().SetFaults(s.Script()); }

    // A bank of the simulated controller filled directly.
    void Hold(int bank, const std::string& name, size_t size) {
        TBankSim::Bank b;
        b.header.assign(256, 0);
        b.header[2] = static_cast<uint8_t>(bank - 1);
        b.header[4] = static_cast<uint8_t>(size >> 24);
        b.header[5] = static_cast<uint8_t>(size >> 16);
        b.header[6] = static_cast<uint8_t>(size >> 8);
        b.header[7] = static_cast<uint8_t>(size);
        for (size_t i = 0; i < name.size(); ++i) b.header[128 + i] = static_cast<uint8_t>(name[i]);
        b.data = RandomBytes(size, static_cast<uint32_t>(bank));
        rig.banks.Put(bank, b);
    }

    // An upload that says it made good left its bytes in the bank, under its name.
    bool Upload(int bank, const std::string& name, size_t size) {
        const std::vector<uint8_t> bytes = RandomBytes(size, static_cast<uint32_t>(bank));
        TMemoryStream s(bytes);
        gl().Bank = bank;
        const bool ok = gl().SendFile(&s, name, 0);
        if (ok) {
            const TBankSim::Bank held = rig.banks.Get(bank);
            EXPECT_EQ(held.data, bytes) << name << " reported good";
            EXPECT_EQ(TGLMOD::DecodeBankHeader(held.header.data()).Name, name) << name << " reported good";
        } else {
            EXPECT_NE(gl().LastError, LinkSuccess) << name << " failed without an error";
        }
        return ok;
    }
    // Every bank that answered shows the name the controller holds for it. Returns
    // how many answered.
    int ListIsRight() {
        std::vector<std::string> names, info;
        EXPECT_TRUE(gl().ReadBankList(nullptr, names, false, info));
        int answered = 0;
        for (int i = 0; i < 16 && i < static_cast<int>(gl().BankAnswered.size()) && i < static_cast<int>(names.size());
             ++i) {
            if (!gl().BankAnswered[static_cast<size_t>(i)]) {
                EXPECT_EQ(names[static_cast<size_t>(i)], "") << "bank " << i + 1 << " did not answer";
                continue;
            }
            ++answered;
            const std::string held = TGLMOD::DecodeBankHeader(rig.banks.Get(i + 1).header.data()).Name;
            EXPECT_EQ(names[static_cast<size_t>(i)], held) << "bank " << i + 1;
        }
        return answered;
    }
    // A read-back that says it made good brought the bank's own bytes.
    bool ReadBackIsRight(int bank) {
        TMemoryStream back;
        gl().Bank = bank;
        const bool ok = gl().ReceiveFile(back);
        if (ok)
            EXPECT_EQ(back.Bytes(), rig.banks.Get(bank).data) << "bank " << bank << " read back";
        else
            EXPECT_NE(gl().LastError, LinkSuccess) << "bank " << bank << " failed without an error";
        return ok;
    }
    // A text query: its right answer, or empty with an error.
    void TextIs(const std::string& what, const std::string& got, const std::string& right) {
        if (got.empty())
            EXPECT_NE(sa().LastError, LinkSuccess) << what << " failed without an error";
        else
            EXPECT_EQ(got, right) << what;
    }
    void StatusIsRight() {
        ControllerStatus s;
        if (sa().ReadStatus(s))
            EXPECT_EQ(s.Temperature, 25) << "status";
        else
            EXPECT_NE(sa().LastError, LinkSuccess) << "status failed without an error";
    }
    // Nothing the controller took is still to be answered (the operation waited for
    // its own last answer).
    void NothingToCome(const std::string& what) {
        EXPECT_TRUE(sim().WaitIdle(5000));
        EXPECT_EQ(sim().AnswersToCome(), 0u) << what << " reported good before its own answer";
    }
    // The faults off and every late answer out: from here on the controller answers
    // at once, and what any controller gets must come right.
    void EndFaults() {
        sim().SetFaults(nullptr);
        // The answers queued behind late ones each wait for those before them.
        for (int s = 0; s < 120 && (!sim().WaitIdle(5000) || sim().AnswersToCome() > 0); ++s) Sleep(1000);
        EXPECT_EQ(sim().AnswersToCome(), 0u);
        Sleep(1000);
    }
    // The answers a prompt controller gives (exact, so a link that takes nothing fails).
    void PromptStatusAndVersion() {
        ControllerStatus s;
        EXPECT_TRUE(sa().ReadStatus(s)) << sa().LastError;
        EXPECT_EQ(s.Temperature, 25);
        EXPECT_EQ(sa().ReadVersion(), "V 3.05") << sa().LastError;
    }

    TTransferRig rig;
};

class LinkSteps : public ::testing::TestWithParam<TTransport> {
protected:
    bool Tcp() const { return GetParam() == TTransport::Tcp; }
};

// ---- A stall, then the queue worked off ----

// Four uploads (bank time-out 2000 ms), the bank list, two read-backs and the list
// again; the controller stalls once on one frame, then answers the frames it queued
// meanwhile, in order.
TEST_P(LinkSteps, AStallLeavesUploadsListsAndReadBacksRight) {
    const struct {
        const char* what;
        std::function<bool(const SimFrame&)> frame;
        int lateMs;
    } stalls[] = {
        {"the second block of bank 2, 15 s", BankFrame('W', 2, 256), 15000},
        {"the second block of bank 2, 30 s", BankFrame('W', 2, 256), 30000},
        {"the block of bank 5, 30 s", BankFrame('W', 5, 0), 30000},
        {"the open of bank 6, 30 s", BankFrame('S', 6), 30000},
        {"the list's header of bank 1, 8 s", BankFrame('R', 1, HeaderOffset), 8000},
        {"the list's header of bank 2, 8 s", BankFrame('R', 2, HeaderOffset), 8000},
    };
    for (const auto& stall : stalls) {
        SCOPED_TRACE(stall.what);
        TStepRig r(GetParam(), 2000);
        ASSERT_EQ(r.gl().Connect(), 0);
        r.Faults(TScript().First(stall.frame, Late(stall.lateMs)));
        r.Upload(1, "One.prg", 100);
        r.Upload(2, "Two.prg", 300);
        r.Upload(5, "Five.prg", 40);
        r.Upload(6, "Six.prg", 20);
        r.ListIsRight();
        r.ReadBackIsRight(2);
        r.ReadBackIsRight(1);
        r.ListIsRight();
    }
}

// Time-out 300 ms, every other frame 380 ms late: four uploads, the list, two read-backs.
TEST_P(LinkSteps, EveryOtherFrameJustPastTheTimeOut) {
    TStepRig r(GetParam(), 300);
    ASSERT_EQ(r.gl().Connect(), 0);
    r.sim().SetFaults([](const SimFrame&, int index) { return index % 2 ? Late(380) : SimFault{}; });
    r.Upload(1, "One.prg", 100);
    r.Upload(2, "Two.prg", 300);
    r.Upload(5, "Five.prg", 40);
    r.Upload(6, "Six.prg", 20);
    r.ListIsRight();
    r.ReadBackIsRight(2);
    r.ReadBackIsRight(1);
    r.ListIsRight();
}

// ---- Lateness that varies (both time-outs 1000 ms) ----

// The status answered late past both its tries, then the version query's first try
// later still: the status reply is no version.
TEST_P(LinkSteps, ALateStatusIsNotTakenForTheVersion) {
    TStepRig r(GetParam(), 1000);
    ASSERT_TRUE(r.sa().Connect());
    r.PromptStatusAndVersion();
    r.Faults(TScript().Every(Body("?"), Late(Tcp() ? 1700 : 1300)).First(Body("I"), Late(Tcp() ? 3400 : 2400)));
    r.StatusIsRight();
    r.TextIs("version", r.sa().ReadVersion(), "V 3.05");
    r.TextIs("version again", r.sa().ReadVersion(), "V 3.05");
    r.EndFaults();
    r.PromptStatusAndVersion();
}

// Bank 2's upload with its last two frames (the last block, the commit) late.
TEST_P(LinkSteps, AnUploadWhoseLastFramesAreLateLeavesTheListRight) {
    TStepRig r(GetParam(), 1000);
    r.Hold(1, "One.prg", 100);
    r.Hold(3, "Three.prg", 50);
    ASSERT_EQ(r.gl().Connect(), 0);
    EXPECT_EQ(r.ListIsRight(), 16);
    r.Faults(TScript().First(BankFrame('W', 2, 256), Late(1500)).First(BankFrame('C', 2), Late(2400)));
    if (r.Upload(2, "Two.prg", 300)) r.NothingToCome("the upload");
    r.ListIsRight();
    r.ReadBackIsRight(2);
    // Prompt again: every bank answers the list, and a second upload of bank 2 and
    // both read-backs make good.
    r.EndFaults();
    EXPECT_EQ(r.ListIsRight(), 16);
    EXPECT_TRUE(r.Upload(2, "Two.prg", 300));
    EXPECT_TRUE(r.ReadBackIsRight(2));
    EXPECT_TRUE(r.ReadBackIsRight(3));
}

// The second and third frames late, the rest 300 ms: each block must have its own
// acknowledgement, and the upload its commit's.
TEST_P(LinkSteps, AnUploadIsGoodOnlyAfterItsOwnCommitIsAnswered) {
    TStepRig r(GetParam(), 1000);
    ASSERT_EQ(r.gl().Connect(), 0);
    r.sim().SetFaults([](const SimFrame&, int index) { return Late(index == 1 ? 1500 : index == 2 ? 2400 : 300); });
    if (r.Upload(2, "Two.prg", 700)) r.NothingToCome("the upload");
    r.ListIsRight();
}

// Random lateness 0..2000 ms on every reply against 800 ms, over bank lists.
TEST_P(LinkSteps, BankListsUnderVaryingLatenessShowEachBanksOwnProgram) {
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TStepRig r(GetParam(), 800);
        r.Hold(1, "One.prg", 100);
        r.Hold(2, "Two.prg", 300);
        r.Hold(4, "Four.prg", 60);
        r.Hold(5, "Five.prg", 40);
        r.Hold(9, "Nine.prg", 480);
        ASSERT_EQ(r.gl().Connect(), 0);
        EXPECT_EQ(r.ListIsRight(), 16);
        SimFaultRanges late;
        late.lateMaxMs = 2000;
        r.sim().SetFaults(TControllerSim::RandomFaults(seed, late));
        for (int i = 0; i < 2; ++i) r.ListIsRight();
        r.EndFaults();
        EXPECT_EQ(r.ListIsRight(), 16);
        EXPECT_TRUE(r.ReadBackIsRight(9));
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << r.sim().FaultLog();
            return;
        }
    }
}

// A test pattern's acknowledgement comes after both tries gave up; the configuration
// sent next is good only on its own.
TEST_P(LinkSteps, AConfigurationIsNotGoodOnALateTestPatternsAcknowledgement) {
    TStepRig r(GetParam(), 1000);
    ASSERT_TRUE(r.sa().Connect());
    EXPECT_TRUE(r.sa().SendTestPattern(0, 0)) << r.sa().LastError;
    r.Faults(TScript().Every(Body("T1\x80"), Late(2400)));
    const bool pattern = r.sa().SendTestPattern(0, 0);
    if (!pattern) {
        EXPECT_NE(r.sa().LastError, LinkSuccess);
    }
    const std::string block = r.sim().ConfigBlock();
    DisplayConfiguration c = DecodeConfiguration(reinterpret_cast<const uint8_t*>(block.data()));
    c.Brightness[0] = 77;
    if (r.sa().SendConfiguration(c)) {
        uint8_t want[ConfigurationBlockSize];
        EncodeConfiguration(c, want);
        EXPECT_EQ(r.sim().ConfigBlock(), std::string(reinterpret_cast<const char*>(want), sizeof want));
        r.NothingToCome("the configuration");
    } else {
        EXPECT_NE(r.sa().LastError, LinkSuccess);
    }
    // Prompt again: the test pattern and another configuration are acknowledged.
    r.EndFaults();
    EXPECT_TRUE(r.sa().SendTestPattern(0, 0)) << r.sa().LastError;
    c.Brightness[0] = 78;
    EXPECT_TRUE(r.sa().SendConfiguration(c)) << r.sa().LastError;
    uint8_t want[ConfigurationBlockSize];
    EncodeConfiguration(c, want);
    EXPECT_EQ(r.sim().ConfigBlock(), std::string(reinterpret_cast<const char*>(want), sizeof want));
}

// ---- A reply in two parts ----

// The status reply 1700 ms late in two halves 600 ms apart, then the version 1000 ms late.
TEST_P(LinkSteps, AStatusReplyInTwoPartsIsNotTakenForTheVersion) {
    TStepRig r(GetParam(), 1000);
    ASSERT_TRUE(r.sa().Connect());
    r.Faults(TScript()
                 .Every(Body("?"), InTwoParts(1700, 600))
                 .First(Body("I"), Late(1000)));
    r.StatusIsRight();
    r.TextIs("version", r.sa().ReadVersion(), "V 3.05");
    r.TextIs("version again", r.sa().ReadVersion(), "V 3.05");
}

TEST_P(LinkSteps, AHeaderInTwoPartsDoesNotShiftTheBankList) {
    TStepRig r(GetParam(), 1000);
    r.Hold(1, "One.prg", 100);
    r.Hold(2, "Two.prg", 300);
    r.Hold(3, "Three.prg", 30);
    ASSERT_EQ(r.gl().Connect(), 0);
    r.Faults(TScript()
                 .Every(BankFrame('R', 1, HeaderOffset), InTwoParts(1700, 600))
                 .First(BankFrame('R', 2, HeaderOffset), Late(1000)));
    r.ListIsRight();
    r.ListIsRight();
}

// ---- Replies of another request from the same unit ----

// A board's version comes with its display's address: it is not the display's version.
TEST_P(LinkSteps, ABoardsVersionIsNotTheDisplays) {
    TStepRig r(GetParam(), 1000);
    r.sim().SetVersion(0x82, "1.7");
    r.sim().SetSubVersion(0x82, 0x83, "2.3");
    ASSERT_TRUE(r.sa().Connect());
    r.Faults(TScript()
                 .Every(Body(std::string("X\x83\x02I")), Late(Tcp() ? 1700 : 1300))
                 .First(Body("I"), Late(Tcp() ? 3400 : 2400)));
    r.TextIs("LED board 3 of display 2", r.sa().ReadSubBoardVersion(2, 3), "2.3");
    r.TextIs("version of display 2", r.sa().ReadVersionAt(2), "1.7");
    r.TextIs("version of display 2 again", r.sa().ReadVersionAt(2), "1.7");
}

// The setup parameter's reply (0x87) is no play state.
TEST_P(LinkSteps, TheSetupReplyIsNoPlayState) {
    TStepRig r(GetParam(), 1000);
    r.sim().SetSetupByte(0x87);
    ASSERT_TRUE(r.sa().Connect());
    r.Faults(TScript().Every(Body("PR"), Late(Tcp() ? 1700 : 1300)).First(Body("?P"), Late(Tcp() ? 3400 : 2400)));
    const int setup = r.sa().ReadSetupParameter();
    if (setup < 0)
        EXPECT_NE(r.sa().LastError, LinkSuccess);
    else
        EXPECT_EQ(setup, 7);
    for (int i = 0; i < 2; ++i) {
        const int play = r.sa().ReadPlayState();
        if (play == 0)
            EXPECT_NE(r.sa().LastError, LinkSuccess);
        else
            EXPECT_EQ(play, 52);
    }
}

// A version reply sent twice, the second time late. The controller's version text and
// its status are both data replies of unit 17 of no fixed form: no check tells the
// repeated "V 3.05" from a status, so the status after it is right, failed, or that text
// read as a status ('3' - 72 degrees). The one after that is the controller's own.
TEST_P(LinkSteps, ARepeatedVersionReplyIsTakenOnlyForTheStatusRightAfterIt) {
    for (int gapMs : {300, 700, 1200, 1800, 2600}) {
        SCOPED_TRACE("repeated after " + std::to_string(gapMs) + " ms");
        TStepRig r(GetParam(), 1000);
        ASSERT_TRUE(r.sa().Connect());
        r.Faults(TScript().First(Body("I"), Repeated(gapMs)));
        r.TextIs("version", r.sa().ReadVersion(), "V 3.05");
        ControllerStatus s;
        if (r.sa().ReadStatus(s)) {
            EXPECT_TRUE(s.Temperature == 25 || s.Temperature == -21) << s.Temperature;
        }
        r.StatusIsRight();
    }
}

// ---- A repeated bank header ----

// An empty bank's header sent twice, the second time late. An empty header carries
// nothing of its bank (a written one carries it in byte 2), so the read right after
// it may take the repeat: bank 9, which holds 480 bytes, then reads as empty. The
// read after that is bank 9's own, whole.
TEST_P(LinkSteps, ARepeatedEmptyHeaderIsTakenOnlyByTheReadRightAfterIt) {
    for (int gapMs : {300, 1000, 2200, 3000}) {
        SCOPED_TRACE("repeated after " + std::to_string(gapMs) + " ms");
        TStepRig r(GetParam(), 2000);
        r.Hold(1, "One.prg", 100);
        r.Hold(9, "Nine.prg", 480);
        ASSERT_EQ(r.gl().Connect(), 0);
        r.Faults(TScript().First(BankFrame('R', 16, HeaderOffset), Repeated(gapMs)));
        r.ListIsRight();
        TMemoryStream back;
        r.gl().Bank = 9;
        if (r.gl().ReceiveFile(back)) {
            EXPECT_TRUE(back.Size() == 480 || back.Size() == 0) << back.Size();
        }
        EXPECT_TRUE(r.ReadBackIsRight(9));
    }
}

// ---- Identification against a very late controller ----

// Every frame 2300 ms late against the scan's 350 ms: the loader switch's late 06 is no
// version, and every unit reported is there with its own version.
TEST_P(LinkSteps, IdentificationAgainstAVeryLateControllerReportsOnlyWhatIsThere) {
    TStepRig r(GetParam(), 350);
    ASSERT_TRUE(r.sa().Connect());
    // Prompt, the scan finds the power unit, display 1 and its LED board 1.
    const auto promptScan = [&] {
        TFoundUnits found;
        const TSistema s = ScanSystemVersions(r.sa(), found, {});
        EXPECT_EQ(s.PowerVersions[0], "V 3.05");
        EXPECT_EQ(s.PowerCount, 1);
        EXPECT_EQ(s.CpuVersions[0], "1.7");
        EXPECT_EQ(s.DisplayCount, 1);
        EXPECT_EQ(s.BoardVersions[0][0], "2.40");
        EXPECT_EQ(s.BoardCount, 1);
    };
    promptScan();
    r.sim().SetFaults([](const SimFrame&, int) { return Late(2300); });
    TFoundUnits found;
    const TSistema s = ScanSystemVersions(r.sa(), found, {});
    EXPECT_TRUE(s.PowerVersions[0] == "V 3.05" || s.PowerVersions[0] == "") << s.PowerVersions[0];
    for (int i = 1; i < 4; ++i) EXPECT_EQ(s.PowerVersions[i], "") << "power unit " << i + 1;
    EXPECT_EQ(s.PowerCount, s.PowerVersions[0].empty() ? 0 : 1);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(s.CpuVersions[d], "") << "display " << d + 1;
    EXPECT_EQ(s.DisplayCount, 0);
    EXPECT_EQ(s.BoardCount, 0);
    r.EndFaults();
    promptScan();
}

// ---- What a late episode costs afterwards ----

// One header answered 20 s late, then a while of prompt lists; then the controller falls
// silent: its bank list fails within its tries plus at most one time-out.
TEST_P(LinkSteps, AfterALateEpisodeASilentBankListFailsWithinItsTries) {
    const int timeout = Tcp() ? 4000 : 2000;
    TStepRig r(GetParam(), timeout, Tcp() ? 600 : 0);
    r.Hold(1, "One.prg", 100);
    ASSERT_EQ(r.gl().Connect(), 0);
    r.Faults(TScript().First(BankFrame('R', 3, HeaderOffset), Late(20000)));
    // While the controller stalls, the banks read fail (the second list may still meet
    // the stall: silent banks cost their tries and one exchange each).
    r.ListIsRight();
    r.ListIsRight();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.ListIsRight(), 16);
    r.sim().SetSilent(true);
    const int64_t t0 = NowMs();
    std::vector<std::string> names, info;
    r.gl().ReadBankList(nullptr, names, false, info);
    const int64_t took = NowMs() - t0;
    EXPECT_EQ(r.gl().BanksRead, 0);
    // Five silent banks end the list, two tries each, each try its time-out and the send
    // pause; then at most one time-out more.
    EXPECT_LE(took, Tcp() ? 5 * 2 * (4000 + 600) + 4000 : 5 * 2 * 2000 + 2000);
    std::printf("silent bank list after a late episode: %lld ms\n", static_cast<long long>(took));
}

// A prompt controller: the query after an absent unit's costs what it costs alone.
TEST_P(LinkSteps, TheQueryAfterAnAbsentUnitsCostsItsOwnExchange) {
    TStepRig r(GetParam(), Tcp() ? 4000 : 2000, Tcp() ? 350 : 0);
    ASSERT_TRUE(r.sa().Connect());
    int64_t t0 = NowMs();
    EXPECT_EQ(r.sa().ReadVersion(), "V 3.05");
    const int64_t alone = NowMs() - t0;
    EXPECT_EQ(alone, Tcp() ? 600 : 200);
    EXPECT_EQ(r.sa().ReadVersionAt(2), "");
    EXPECT_EQ(r.sa().LastError, LinkNoReply);
    t0 = NowMs();
    EXPECT_EQ(r.sa().ReadVersion(), "V 3.05");
    EXPECT_EQ(NowMs() - t0, Tcp() ? 600 : 200);
}

// ---- Getting back in step ----

// The frames the link sent since the records were cleared, as bodies.
std::vector<std::string> Bodies(TControllerSim& sim) {
    std::vector<std::string> out;
    for (const SimFrame& f : sim.Frames()) out.push_back(f.body);
    return out;
}
const std::string StatusQuery = "?";
const std::string BankOneHeaderRead = Bytes({'G', 'A', 0, 7, 'R', 0, 0xFF, 0xFF, 0xFF, 0x01, 0x00});

// After an absent unit, the next query to the same address is preceded by one frame
// every controller answers in use: the status query; after silent bank reads, before
// the next bank read, the status query too. A device query after an unanswered status
// gets the read of bank 1's header as the list reads it.
TEST_P(LinkSteps, BackInStepWithFramesOfNormalUse) {
    TStepRig r(GetParam(), 600);
    r.Hold(1, "One.prg", 100);
    ASSERT_TRUE(r.sa().Connect());
    r.sim().ClearRecords();
    EXPECT_EQ(r.sa().ReadSubBoardVersion(1, 4), "");  // board 4 of display 1 absent
    EXPECT_EQ(r.sa().ReadSubBoardVersion(1, 1), "2.40");
    const std::string board4 = Bytes({'X', 0x84, 0x02, 'I'}), board1 = Bytes({'X', 0x81, 0x02, 'I'});
    EXPECT_EQ(Bodies(r.sim()), (std::vector<std::string>{board4, board4, StatusQuery, board1}));

    // A status query left unanswered, then the version query of the same unit.
    r.sim().ClearRecords();
    r.Faults(TScript().Every(Body(StatusQuery), ReplyLost()));
    ControllerStatus status;
    EXPECT_FALSE(r.sa().ReadStatus(status));
    EXPECT_EQ(r.sa().ReadVersion(), "V 3.05");
    EXPECT_EQ(Bodies(r.sim()), (std::vector<std::string>{StatusQuery, StatusQuery, BankOneHeaderRead, "I"}));
}

// After silent header reads of one bank, the read of another is preceded by the status
// query, whose reply no owed header read can take.
TEST_P(LinkSteps, ABankReadAfterSilentBankReadsIsPrecededByTheStatusQuery) {
    TStepRig r(GetParam(), 600);
    r.Hold(2, "Two.prg", 100);
    ASSERT_EQ(r.gl().Connect(), 0);
    r.sim().ClearRecords();
    r.Faults(TScript().Every(BankFrame('R', 1, HeaderOffset), ReplyLost()));
    r.gl().Bank = 1;
    TMemoryStream back;
    EXPECT_FALSE(r.gl().ReceiveFile(back));
    EXPECT_TRUE(r.ReadBackIsRight(2));
    const std::vector<std::string> bodies = Bodies(r.sim());
    ASSERT_GE(bodies.size(), 4u);
    EXPECT_EQ(bodies[0], BankOneHeaderRead);
    EXPECT_EQ(bodies[1], BankOneHeaderRead);
    EXPECT_EQ(bodies[2], StatusQuery);
    EXPECT_EQ(bodies[3], Bytes({'G', 'A', 0, 7, 'R', 1, 0xFF, 0xFF, 0xFF, 0x01, 0x00}));
}

// Waits after a late episode that was not forgotten: a silent bank list within its
// tries plus one time-out, and a status query after a version query that failed in
// silence within its tries plus one time-out.
TEST_P(LinkSteps, AfterALateEpisodeSilenceCostsTheTriesAndOneTimeOutAtMost) {
    const int pause = Tcp() ? 600 : 0, bankTimeout = Tcp() ? 4000 : 2000, deviceTimeout = Tcp() ? 3000 : 1000;
    {
        TStepRig r(GetParam(), bankTimeout, pause);
        r.Hold(1, "One.prg", 100);
        ASSERT_EQ(r.gl().Connect(), 0);
        // Late by up to 4 s on some replies, then silent on bank reads.
        r.sim().SetFaults([](const SimFrame&, int index) { return Late(index % 5 == 2 ? 4000 : index % 5 == 4 ? 2600 : 0); });
        r.ListIsRight();
        r.sim().SetFaults([](const SimFrame& f, int) {
            SimFault s;
            s.lostReply = f.kind == SimFrameKind::Sum;
            return s;
        });
        const int64_t t0 = NowMs();
        std::vector<std::string> names, info;
        r.gl().ReadBankList(nullptr, names, false, info);
        const int64_t took = NowMs() - t0;
        EXPECT_EQ(r.gl().BanksRead, 0);
        // Five silent banks end the list: two tries each with the pause between them and
        // the send pause after every frame, then one time-out more.
        EXPECT_LE(took, 5 * (2 * (bankTimeout + pause) + 300) + bankTimeout) << "silent bank list";
        std::printf("silent bank list after a late episode: %lld ms\n", static_cast<long long>(took));
    }
    {
        TStepRig r(GetParam(), deviceTimeout, pause);
        ASSERT_TRUE(r.sa().Connect());
        r.Faults(TScript().First(Body(StatusQuery), Late(deviceTimeout * 17 / 10)));
        r.StatusIsRight();
        r.StatusIsRight();
        r.sim().SetSilent(true);
        EXPECT_EQ(r.sa().ReadVersion(), "");
        const int64_t t0 = NowMs();
        ControllerStatus status;
        EXPECT_FALSE(r.sa().ReadStatus(status));
        const int64_t took = NowMs() - t0;
        EXPECT_LE(took, 2 * (deviceTimeout + pause) + 200 + deviceTimeout) << "status after a silent version query";
        std::printf("status after a silent version query: %lld ms\n", static_cast<long long>(took));
    }
}

// A controller restarted on the same port: the old connection is seen closed when the
// action opens the line (at once, or by the drain once its last bytes are read), the
// line is connected anew, what the old connection owed is forgotten, and the next query
// goes out alone.
TEST(LinkStepsLan, AControllerRestartedOnTheSamePortOwesNothing) {
    for (bool lastBytes : {false, true}) {
        SCOPED_TRACE(lastBytes ? "its last replies, then the close" : "the close alone");
        TStepRig r(TTransport::Tcp, 600);
        ASSERT_TRUE(r.sa().Connect());
        if (lastBytes)
            r.Faults(TScript().First(Body("I"), Late(3000)));
        else
            r.sim().SetSilent(true);
        EXPECT_EQ(r.sa().ReadVersion(), "");
        r.sa().Disconnect();
        // The late replies go out; then the controller restarts.
        Sleep(4000);
        const int port = r.sa().TcpPort;
        r.sim().Stop();
        r.sim().SetSilent(false);
        r.sim().SetFaults(nullptr);
        ASSERT_EQ(r.sim().StartTcp(port), port);
        r.sim().UseLinkTime();
        ASSERT_TRUE(r.sa().Connect());
        r.sim().ClearRecords();
        EXPECT_EQ(r.sa().ReadVersion(), "V 3.05");
        EXPECT_EQ(Bodies(r.sim()), (std::vector<std::string>{"I"}));
    }
}

// A switch of line forgets what the old one owed: after version queries left unanswered
// on the serial port, the version query over LAN goes out alone.
TEST(LinkStepsSwitch, ASwitchOfLineForgetsWhatTheOldOneOwed) {
    TStepRig r(TTransport::Pty, 600);
    ASSERT_TRUE(r.sa().Connect());
    r.Faults(TScript().Every(Body("I"), Late(3000)));
    EXPECT_EQ(r.sa().ReadVersion(), "");
    EXPECT_EQ(r.sa().LastError, LinkNoReply);
    r.sa().Disconnect();
    Sleep(7000);  // the late replies wait on the terminal
    r.sim().SetFaults(nullptr);
    r.sa().LanFlag = 1;
    r.sa().IpAddress = "127.0.0.1";
    r.sa().TcpPort = r.sim().StartTcp();
    r.sa().Socket = &r.rig.base.socket;
    ASSERT_TRUE(r.sa().Connect());
    r.sim().ClearRecords();
    EXPECT_EQ(r.sa().ReadVersion(), "V 3.05");
    EXPECT_EQ(Bodies(r.sim()), (std::vector<std::string>{"I"}));
    // And back: the replies waiting on the terminal pay nothing the LAN owed.
    r.sa().Disconnect();
    r.sa().LanFlag = 0;
    ASSERT_TRUE(r.sa().Connect());
    r.sim().ClearRecords();
    EXPECT_EQ(r.sa().ReadVersion(), "V 3.05");
    EXPECT_EQ(Bodies(r.sim()), (std::vector<std::string>{"I"}));
}

// Stop while the link waits for owed replies before a command: the wait ends at once,
// and the command fails.
TEST_P(LinkSteps, StopDuringASettleEndsIt) {
    TStepRig r(GetParam(), 1000);
    ASSERT_TRUE(r.sa().Connect());
    // Each status reply 2500 ms after the one before: the second try's at about 5 s.
    r.Faults(TScript().Every(Body(StatusQuery), Late(2500)));
    ControllerStatus status;
    EXPECT_FALSE(r.sa().ReadStatus(status));
    Sleep(600);  // the first reply has come: the line has shown lateness
    const int64_t t0 = NowMs();
    auto& sleeps = r.rig.clock()->onSleep;
    const auto before = sleeps;
    sleeps = [&, before](int64_t now) {
        before(now);
        if (now >= t0 + 300) r.sa().Abort = true;
    };
    EXPECT_FALSE(r.sa().SendTestPattern(0, 0));
    const int64_t took = NowMs() - t0;
    sleeps = before;
    r.sa().Abort = false;
    // The settle would have waited for the second reply, about 2.2 s on.
    EXPECT_LT(took, 1500) << "the settle went on after Stop";
    std::printf("a command stopped during a settle: %lld ms\n", static_cast<long long>(took));
}

// A program runs and the controller answers no bank read meanwhile; a version query to
// the controller goes unanswered. Its tries are forgotten once the line has been silent
// for the bound (30 s and three of their time-outs), whether the operator read the status
// and the clock meanwhile (each failing after an unanswered header read) or not: from
// then on the reads are right.
TEST_P(LinkSteps, AnOwedTryEndsOnALineThatStaysSilent) {
    const int timeout = Tcp() ? 3000 : 1000;
    const int64_t bound = 30000 + 3 * timeout;
    for (bool readMeanwhile : {true, false}) {
        SCOPED_TRACE(readMeanwhile ? "status and clock read every 4 s" : "nothing sent meanwhile");
        TStepRig r(GetParam(), timeout);
        r.rig.banks.SetSilentWhileRunning(true);
        ASSERT_TRUE(r.sa().Connect());
        r.sa().SendTextLine("\xA7PRG3", 1, false, 4, 1);
        Sleep(100);
        ASSERT_EQ(r.sim().ProgramRunning(), 3);
        r.Faults(TScript().Every(Body("I"), ReplyLost()));
        EXPECT_EQ(r.sa().ReadVersion(), "");
        r.sim().SetFaults(nullptr);
        const int64_t silentSince = NowMs() - timeout;  // the last try's send
        int right = 0;
        while (NowMs() < silentSince + bound + 12000) {
            const bool due = NowMs() >= silentSince + bound;
            if (!readMeanwhile && !due) {
                Sleep(1000);
                continue;
            }
            ControllerStatus status;
            const bool statusRead = r.sa().ReadStatus(status);
            const auto clock = r.sa().ReadClock();
            const auto held = DigitsToDateTime(r.sim().ClockDigits());
            if (due) {
                EXPECT_TRUE(statusRead) << "status at " << NowMs() - silentSince << " ms of silence";
                EXPECT_TRUE(clock.has_value()) << "clock at " << NowMs() - silentSince << " ms of silence";
                right += statusRead && clock;
            }
            if (statusRead) {
                EXPECT_EQ(status.Temperature, 25);
            } else {
                EXPECT_NE(r.sa().LastError, LinkSuccess);
            }
            if (clock && held) {
                EXPECT_EQ(DateText(*clock), DateText(*held));
            }
            Sleep(4000);
        }
        EXPECT_GE(right, 2);
        r.sa().SendTextLine("\xA7PRG99", 1, false, 4, 1);
    }
}

// Bank 1 never written, and the controller refuses the header read of an empty bank
// (15). After a version query left unanswered, the header read that gets the line back
// in step is answered by that refusal, which loses the version query's tries: the status
// and clock reads are right at once.
TEST_P(LinkSteps, ARefusalAnswersTheResyncsHeaderRead) {
    TStepRig r(GetParam(), Tcp() ? 3000 : 1000);
    r.rig.banks.SetRefuseEmptyHeaders(true);
    ASSERT_TRUE(r.sa().Connect());
    r.Faults(TScript().Every(Body("I"), ReplyLost()));
    EXPECT_EQ(r.sa().ReadVersion(), "");
    r.sim().SetFaults(nullptr);
    r.sim().ClearRecords();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        ControllerStatus status;
        ASSERT_TRUE(r.sa().ReadStatus(status)) << r.sa().LastError;
        EXPECT_EQ(status.Temperature, 25);
        const auto clock = r.sa().ReadClock();
        const auto held = DigitsToDateTime(r.sim().ClockDigits());
        ASSERT_TRUE(clock && held);
        EXPECT_EQ(DateText(*clock), DateText(*held));
    }
    EXPECT_EQ(Bodies(r.sim()), (std::vector<std::string>{BankOneHeaderRead, "?", "OR", "?", "OR", "?", "OR"}));
}

// A controller whose status reply comes 1.5 time-outs late (1200 ms against 800 ms),
// every other reply prompt: the status query that gets the line back in step after an
// absent LED board is waited for with its own time-out, so the query to the present
// board after it is answered.
TEST_P(LinkSteps, TheResyncsStatusQueryIsWaitedForWithItsOwnTimeOut) {
    TStepRig r(GetParam(), 800);
    ASSERT_TRUE(r.sa().Connect());
    r.Faults(TScript().Every(Body(StatusQuery), Late(1200)));
    r.sim().ClearRecords();
    EXPECT_EQ(r.sa().ReadSubBoardVersion(1, 4), "");
    EXPECT_EQ(r.sa().ReadSubBoardVersion(1, 1), "2.40");
    const std::string board4 = Bytes({'X', 0x84, 0x02, 'I'}), board1 = Bytes({'X', 0x81, 0x02, 'I'});
    EXPECT_EQ(Bodies(r.sim()), (std::vector<std::string>{board4, board4, StatusQuery, board1}));
}

// Identification (time-out 350 ms) with the status reply at 1200 ms: display 2 has only
// its LED board 3, which is reported present after its absent boards 1 and 2.
TEST_P(LinkSteps, IdentificationWithALateStatusReplyFindsTheBoardAfterAbsentOnes) {
    TStepRig r(GetParam(), 350);
    r.sim().SetVersion(0x82, "1.8");
    r.sim().SetSubVersion(0x82, 0x83, "2.3");
    ASSERT_TRUE(r.sa().Connect());
    r.Faults(TScript().Every(Body(StatusQuery), Late(1200)));
    TFoundUnits found;
    const TSistema s = ScanSystemVersions(r.sa(), found, {});
    EXPECT_EQ(s.PowerVersions[0], "V 3.05");
    EXPECT_EQ(s.CpuVersions[0], "1.7");
    EXPECT_EQ(s.CpuVersions[1], "1.8");
    EXPECT_EQ(s.BoardVersions[0][0], "2.40");
    EXPECT_EQ(s.BoardVersions[1][2], "2.3") << "board 2.3";
    EXPECT_EQ(s.BoardCount, 2);
    EXPECT_EQ(s.DisplayCount, 2);
}

// A repeated empty header taken by the read after it: that read's own header, when it
// comes, is still that read's, whether it comes with the repeat, alone, or with the next
// read's own header, before or after the next request went out.
TEST_P(LinkSteps, ARepeatedHeaderReachesNoFurtherWhicheverReadsBringTheReplies) {
    for (int gapMs : {1000, 2200}) {
        std::vector<size_t> firstReadBack;
        for (int ownAfterRepeatMs : {0, 400})
            for (int nextAfterOwnMs : {0, 200}) {
                SCOPED_TRACE("repeated after " + std::to_string(gapMs) + " ms, its own header " +
                             std::to_string(ownAfterRepeatMs) + " ms after it, the next read's " +
                             std::to_string(nextAfterOwnMs) + " ms after that");
                TStepRig r(GetParam(), 2000);
                r.Hold(1, "One.prg", 100);
                r.Hold(9, "Nine.prg", 480);
                ASSERT_EQ(r.gl().Connect(), 0);
                // Frames 0..15 are the list's headers; 16 the first read-back's header, 17
                // the second's.
                r.sim().SetFaults([=](const SimFrame&, int index) {
                    if (index == 15) return Repeated(gapMs);
                    if (index == 16) return Late(ownAfterRepeatMs);
                    return index == 17 ? Late(nextAfterOwnMs) : SimFault{};
                });
                EXPECT_EQ(r.ListIsRight(), 16);
                TMemoryStream back;
                r.gl().Bank = 9;
                r.gl().ReceiveFile(back);
                firstReadBack.push_back(back.Size());
                EXPECT_TRUE(r.ReadBackIsRight(9));
            }
        for (size_t size : firstReadBack) EXPECT_EQ(size, firstReadBack[0]) << "repeated after " << gapMs << " ms";
    }
}

// A stray reply that fits nothing owed, before a command's acknowledgement: the command
// takes its own 06, whether the two come in one read or the stray several polls before.
TEST_P(LinkSteps, AStrayReplyBeforeTheAcknowledgementIsNotTheCommandsAnswer) {
    for (int ackAfterStrayMs : {0, 300}) {
        SCOPED_TRACE("the 06 " + std::to_string(ackAfterStrayMs) + " ms after the stray reply");
        TStepRig r(GetParam(), 1000);
        ASSERT_TRUE(r.sa().Connect());
        // The version reply goes out again 500 ms after it, while the test pattern waits.
        r.sim().SetFaults([=](const SimFrame& f, int) {
            if (f.body == "I") return Repeated(500);
            return f.body.rfind("T1", 0) == 0 ? Late(ackAfterStrayMs) : SimFault{};
        });
        EXPECT_EQ(r.sa().ReadVersion(), "V 3.05");
        EXPECT_TRUE(r.sa().SendTestPattern(0, 0)) << r.sa().LastError;
    }
}

// A prompt controller: identification of a display with absent LED boards finds every
// board that is there, and each absent board costs its own tries and at most one
// exchange more (the status query before the next board of the same display).
TEST_P(LinkSteps, IdentificationOfAbsentBoardsCostsOneExchangeEachAtMost) {
    for (int boards : {1, 6}) {
        SCOPED_TRACE(std::to_string(boards) + " of 6 boards");
        TStepRig r(GetParam(), 350, Tcp() ? 350 : 0);
        for (int b = 2; b <= boards; ++b) r.sim().SetSubVersion(0x81, static_cast<uint8_t>(0x80 + b), "2.4" + std::to_string(b));
        ASSERT_TRUE(r.sa().Connect());
        r.sim().ClearRecords();
        TFoundUnits found;
        const int64_t t0 = NowMs();
        const TSistema s = ScanSystemVersions(r.sa(), found, {});
        const int64_t took = NowMs() - t0;
        EXPECT_EQ(s.PowerVersions[0], "V 3.05");
        EXPECT_EQ(s.CpuVersions[0], "1.7");
        for (int b = 1; b <= 6; ++b)
            EXPECT_EQ(s.BoardVersions[0][b - 1], b == 1 ? "2.40" : b <= boards ? "2.4" + std::to_string(b) : "") << "board " << b;
        EXPECT_EQ(s.BoardCount, boards);
        int resyncs = 0;
        for (const std::string& body : Bodies(r.sim())) resyncs += body == StatusQuery || body == BankOneHeaderRead;
        // Boards 2..5 absent are each followed by a query to display 1.
        EXPECT_LE(resyncs, boards == 6 ? 0 : 4);
        std::printf("identification, %d of 6 boards, %s: %lld ms, %zu frames, %d resyncs\n", boards, Tcp() ? "LAN" : "pty",
                    static_cast<long long>(took), r.sim().Frames().size(), resyncs);
    }
}

INSTANTIATE_TEST_SUITE_P(Link, LinkSteps, ::testing::Values(TTransport::Pty, TTransport::Tcp),
                         [](const auto& info) { return TransportName(info.param); });

}  // namespace
