// Seeded faults of the controller, frame by frame, against both links over the pty
// and TCP, in the link's time: every operation gives its right answer or fails
// cleanly, judged by what the simulated controller itself holds, and an upload that
// says it made good has had its own commit answered. Also against controllers that read
// banks their own way.
//
// A failing seed prints how to replay it: PW_FAULT_SEED=<seed> runs that seed alone
// (with its profile and line), and the fault log lists what the controller did to
// each frame, as the cases of a literal SimFaultScript.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>

#include "Configuration.h"
#include "MemoryStream.h"
#include "RandomBytes.h"
#include "SystemIdentity.h"
#include "transfer_rig.h"

namespace {

constexpr int TimeoutMs = 1000;  // both links' reply time-out

// How the controller reads banks: as asked, or as other controllers do.
enum class TBankReads { AsAsked, WholeHeader, UnusedCountsSilent, SilentWhileRunning };

struct TProfile {
    const char* name;
    SimFaultRanges ranges;
    bool exactUploads;  // no lost or repeated answers: an upload's success follows its commit's 06
    bool repeats;       // answers repeated: what no check tells apart may be taken
    TBankReads reads = TBankReads::AsAsked;
    int seeds = 24;
};

// The bound the links hold to: lateness varying up to 2.5 time-outs, one stall of up to
// 30 s, replies in up to three parts with gaps of up to half a time-out.
SimFaultRanges WithinTheBound() {
    SimFaultRanges r;
    r.lateMinMs = 0;
    r.lateMaxMs = TimeoutMs * 5 / 2;
    r.split = 0.3;
    r.maxParts = 3;
    r.partGapMaxMs = TimeoutMs / 2;
    r.stallMs = 30000;
    r.stallWithinFrames = 60;
    return r;
}

// Beyond it: frames and replies lost, check bytes spoiled, with the same lateness.
SimFaultRanges LossesAndDamage() {
    SimFaultRanges r = WithinTheBound();
    r.stallMs = 0;
    r.lateMaxMs = TimeoutMs * 3 / 2;
    r.lostFrame = 0.05;
    r.lostReply = 0.05;
    r.badCheck = 0.05;
    return r;
}

// Replies sent twice, the second after a gap: the counting takes a repeated
// acknowledgement for the next one's (no check tells two apart); the data replies are
// told apart by their unit, length and bank.
SimFaultRanges Duplicates() {
    SimFaultRanges r;
    r.lateMaxMs = TimeoutMs / 2;
    r.duplicate = 0.1;
    r.duplicateGapMaxMs = TimeoutMs * 2;
    return r;
}

// The bound's lateness and parts without its stall, which would leave the line silent
// for many operations: the unanswered tries that lateness leaves make the link get back
// in step often.
SimFaultRanges LateAndInParts() {
    SimFaultRanges r = WithinTheBound();
    r.stallMs = 0;
    return r;
}

// Other controllers' bank reads, with fewer seeds: a header answered whole whatever the
// count, counts the system never asks unanswered, no read answered while a program runs
// (Run and Stop among the operations there).
const TProfile Profiles[] = {
    {"WithinTheBound", WithinTheBound(), true, false},
    {"LossesAndDamage", LossesAndDamage(), false, false},
    {"Duplicates", Duplicates(), false, true},
    {"WholeHeader", LateAndInParts(), true, false, TBankReads::WholeHeader, 4},
    {"UnusedCountsSilent", LateAndInParts(), true, false, TBankReads::UnusedCountsSilent, 4},
    {"SilentWhileRunning", LateAndInParts(), true, false, TBankReads::SilentWhileRunning, 4},
};

struct TFaultCase {
    TTransport transport;
    int profile;
};

std::string Name(const ::testing::TestParamInfo<TFaultCase>& info) {
    return std::string(TransportName(info.param.transport)) + Profiles[info.param.profile].name;
}

std::string SizeText(const std::vector<uint8_t>& v) {
    std::ostringstream o;
    o << v.size() << " bytes";
    return o.str();
}

class TFaultRun {
public:
    TFaultRun(const TFaultCase& c, uint64_t seed) : rig(c.transport, true), rng(seed), profile(Profiles[c.profile]) {
        TSA& sa = rig.sa();
        sa.ReplyTimeout = TimeoutMs;
        sa.Tries = 2;
        sa.LanSendPause = c.transport == TTransport::Tcp ? 350 : 0;
        rig.gl.ReplyTimeout = TimeoutMs;
        rig.gl.Tries = 2;
        rig.gl.LanSendPause = c.transport == TTransport::Tcp ? 600 : 0;
        rig.gl.PanelAcross = 1;
        rig.gl.PanelDown = 1;
        sim().SetVersion(0x81, "1.7");
        sim().SetSubVersion(0x81, 0x81, "2.40");
        sim().SetPlayState('4');
        sim().UseLinkTime();
        sim().SetFaults(TControllerSim::RandomFaults(seed, profile.ranges));
        // The bank part that answers is the rig's own (its handler comes first).
        rig.banks.SetWholeHeaderAlways(profile.reads == TBankReads::WholeHeader);
        rig.banks.SetUnusedCountsSilent(profile.reads == TBankReads::UnusedCountsSilent);
        rig.banks.SetSilentWhileRunning(profile.reads == TBankReads::SilentWhileRunning);
    }
    ~TFaultRun() {
        rig.gl.Disconnect();
        rig.sa().Disconnect();
    }

    TControllerSim& sim() { return rig.base.sim; }
    TSA& sa() { return rig.sa(); }
    TGLMOD& gl() { return rig.gl; }
    int Draw(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // One operation drawn from the seed; a wrong answer is a test failure, a failure a
    // count. Returns a line saying what it did.
    std::string Step() {
        const bool runs = profile.reads == TBankReads::SilentWhileRunning;
        switch (Draw(0, runs ? 15 : 13)) {
            case 0: return Status();
            case 1: return Text("version", sa().ReadVersion(), "V 3.05", true);
            case 2: return Text("version of display 1", sa().ReadVersionAt(1), "1.7");
            case 3: return Text("LED board 1 of display 1", sa().ReadSubBoardVersion(1, 1), "2.40");
            case 4: return Clock();
            case 5: return ReadConfiguration();
            case 6: return SendConfiguration();
            case 7: return SetupParameter();
            case 8: return Judge("test pattern", sa().SendTestPattern(Draw(0, 2), 0), true);
            case 9:
            case 10: return Upload(Draw(1, 16));
            case 11: return BankList();
            case 12: return ReadBack(Draw(1, 16));
            case 13: return FileSlot(Draw(0, 3));
            case 14: return RunLine("\xA7PRG" + std::to_string(Draw(1, 16)));
            default: return RunLine("\xA7PRG99");
        }
    }

    int failures = 0, successes = 0, alike = 0;

private:
    // alike: the wrong answer is a repeated reply that no check can tell from the right
    // one's (an empty bank header, another data reply of the controller as its version
    // text); taken only where answers are repeated.
    std::string Judge(const std::string& what, bool ok, bool right, bool alikeWrong = false) {
        if (!ok) {
            ++failures;
            return what + ": failed";
        }
        ++successes;
        if (!right && alikeWrong && profile.repeats) {
            ++alike;
            return what + ": a repeated reply like the right one's";
        }
        EXPECT_TRUE(right) << what << " gave a wrong answer";
        return what + (right ? ": right" : ": WRONG");
    }
    std::string Text(const std::string& what, const std::string& got, const std::string& want, bool controller = false) {
        if (got.empty()) {
            EXPECT_NE(sa().LastError, LinkSuccess) << what << " failed without an error";
        }
        const std::string status("\x40\x40\x61", 3);
        // The controller's clock, status, setup parameter, play state or configuration.
        const bool alikeWrong = controller && (got.size() == 12 || got == status || got.size() == 1 ||
                                               got.size() == ConfigurationBlockSize);
        return Judge(what + " \"" + got + "\"", !got.empty(), got == want, alikeWrong);
    }
    std::string Status() {
        ControllerStatus s;
        const bool ok = sa().ReadStatus(s);
        return Judge("status " + std::to_string(s.Temperature), ok, ok && s.Temperature == 25 && !s.FlashError &&
                                                                    !s.SensorError);
    }
    std::string Clock() {
        const auto before = DigitsToDateTime(sim().ClockDigits());
        const auto t = sa().ReadClock();
        const auto after = DigitsToDateTime(sim().ClockDigits());
        const auto key = [](const TDateParts& d) { return DateText(d); };
        const bool right = t && before && after && key(*before) <= key(*t) && key(*t) <= key(*after);
        return Judge("clock " + (t ? DateText(*t) : std::string("-")), t.has_value(), right);
    }
    std::string ReadConfiguration() {
        DisplayConfiguration c;
        const bool ok = sa().ReadConfiguration(c);
        const std::string block = sim().ConfigBlock();
        const DisplayConfiguration held = DecodeConfiguration(reinterpret_cast<const uint8_t*>(block.data()));
        return Judge("configuration read", ok, ok && !TSA::ConfigurationsDiffer(c, held));
    }
    std::string SendConfiguration() {
        const std::string block = sim().ConfigBlock();
        DisplayConfiguration c = DecodeConfiguration(reinterpret_cast<const uint8_t*>(block.data()));
        c.Brightness[0] = Draw(5, 100);
        const bool ok = sa().SendConfiguration(c);
        uint8_t want[ConfigurationBlockSize];
        EncodeConfiguration(c, want);
        const std::string held = sim().ConfigBlock();
        return Judge("configuration sent", ok,
                     held == std::string(reinterpret_cast<const char*>(want), sizeof want));
    }
    std::string SetupParameter() {
        const int value = Draw(0, 100);
        const bool written = sa().WriteSetupParameter(value);
        std::string line = Judge("setup parameter " + std::to_string(value) + " written", written,
                                 sim().SetupByte() == (value | 0x80));
        const int read = sa().ReadSetupParameter();
        return line + "; " + Judge("setup parameter read " + std::to_string(read), read >= 0,
                                   read == (sim().SetupByte() + 0x80) % 256);
    }
    std::string Upload(int bank) {
        const std::vector<uint8_t> bytes = RandomBytes(static_cast<size_t>(Draw(1, 700)), static_cast<uint32_t>(rng()));
        const std::string name = "P" + std::to_string(Draw(0, 999)) + ".prg";
        TMemoryStream s(bytes);
        gl().Bank = bank;
        const size_t sentBefore = sim().AnswersSent().size();
        const bool ok = gl().SendFile(&s, name, 0);
        bool right = true;
        std::string why;
        if (ok) {
            const TBankSim::Bank held = rig.banks.Get(bank);
            if (held.data != bytes || TGLMOD::DecodeBankHeader(held.header.data()).Name != name)
                why = " (the bank does not hold it)";
            // Its own commit was answered, with 06, before the link said so.
            if (profile.exactUploads) {
                const auto sent = sim().AnswersSent();
                bool acknowledged = false;
                for (size_t i = sentBefore; i < sent.size(); ++i) {
                    const std::string& frame = sent[i].first;
                    // This upload's commit: 'C' and the header of this bank and size (an
                    // earlier upload's retried commit may still be answered meanwhile).
                    const auto at = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(frame[i])); };
                    if (frame.size() > 16 && frame[3] == 'G' && frame[7] == 'C' && at(10) == static_cast<uint32_t>(bank - 1) &&
                        (at(12) << 24 | at(13) << 16 | at(14) << 8 | at(15)) == bytes.size()) {
                        acknowledged = sent[i].second == "\x06";
                        break;
                    }
                }
                if (!acknowledged) why += " (before its commit was acknowledged)";
            }
            right = why.empty();
        } else {
            EXPECT_NE(gl().LastError, LinkSuccess) << "upload failed without an error";
        }
        return Judge("upload of " + SizeText(bytes) + " to bank " + std::to_string(bank) + why, ok, right);
    }
    std::string BankList() {
        std::vector<std::string> names, info;
        EXPECT_TRUE(gl().ReadBankList(nullptr, names, false, info));
        std::string wrong;
        bool onlyEmpty = true;  // every wrong row an empty header for a written bank
        int answered = 0;
        for (int i = 0; i < 16 && i < static_cast<int>(gl().BankAnswered.size()); ++i) {
            if (!gl().BankAnswered[static_cast<size_t>(i)]) continue;
            ++answered;
            const TBankSim::Bank held = rig.banks.Get(i + 1);
            const std::string want = TGLMOD::DecodeBankHeader(held.header.data()).Name;
            if (names[static_cast<size_t>(i)] != want) onlyEmpty = onlyEmpty && names[static_cast<size_t>(i)].empty();
            if (names[static_cast<size_t>(i)] != want)
                wrong += " bank " + std::to_string(i + 1) + " \"" + names[static_cast<size_t>(i)] + "\" for \"" + want +
                         "\"";
        }
        return Judge("bank list (" + std::to_string(answered) + " answered)" + wrong, answered > 0, wrong.empty(),
                     onlyEmpty);
    }
    std::string ReadBack(int bank) {
        TMemoryStream back;
        gl().Bank = bank;
        const bool ok = gl().ReceiveFile(back);
        const std::vector<uint8_t> held = rig.banks.Get(bank).data;
        return Judge("read-back of bank " + std::to_string(bank) + " (" + SizeText(back.Bytes()) + ")", ok,
                     back.Bytes() == held);
    }
    // Run or Stop, as the program memory page sends them: no reply to judge.
    std::string RunLine(const std::string& text) {
        sa().SendTextLine(text, 1, false, 4, 1);
        return "text line " + text.substr(1) + ": program " + std::to_string(sim().ProgramRunning()) + " running";
    }
    std::string FileSlot(int slot) {
        const std::vector<uint8_t> bytes = RandomBytes(static_cast<size_t>(Draw(1, 400)), static_cast<uint32_t>(rng()));
        TMemoryStream s(bytes);
        sa().TargetAddress = NoAddress;
        const bool ok = sa().SendFile(s, slot);
        sa().TargetAddress = ControllerAddress;
        std::vector<uint8_t> held;
        const bool complete = rig.files.Completed(slot, held);
        return Judge("file slot " + std::to_string(slot) + " of " + SizeText(bytes), ok, complete && held == bytes);
    }

    TTransferRig rig;
    std::mt19937 rng;
    const TProfile& profile;
};

class LinkFaults : public ::testing::TestWithParam<TFaultCase> {};

TEST_P(LinkFaults, EveryOperationRightOrACleanFailure) {
    const char* only = std::getenv("PW_FAULT_SEED");
    const uint64_t first = only ? std::strtoull(only, nullptr, 10) : 1000u * (GetParam().profile + 1);
    const uint64_t count = only ? 1 : static_cast<uint64_t>(Profiles[GetParam().profile].seeds);
    int failures = 0, successes = 0, alike = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        TFaultRun run(GetParam(), seed);
        ASSERT_TRUE(run.sa().Connect());
        ASSERT_EQ(run.gl().Connect(), 0);
        std::string steps;
        const int before = ::testing::Test::HasFailure() ? 1 : 0;
        for (int i = 0; i < 12; ++i) steps += "  " + run.Step() + "\n";
        failures += run.failures;
        successes += run.successes;
        alike += run.alike;
        if (::testing::Test::HasFailure() && !before) {
            ADD_FAILURE() << "seed " << seed << " went wrong; replay with PW_FAULT_SEED=" << seed
                          << " --gtest_filter='*" << Name(::testing::TestParamInfo<TFaultCase>(GetParam(), 0)) << "*'\n"
                          << steps << "fault log:\n"
                          << run.sim().FaultLog();
            return;
        }
    }
    // The faults must leave the links something to get right.
    EXPECT_GT(successes, failures / 4) << successes << " right, " << failures << " failed";
    std::printf("%d operations right, %d failed cleanly, %d took a repeated reply no check tells apart\n",
                successes - alike, failures, alike);
}

INSTANTIATE_TEST_SUITE_P(Link, LinkFaults,
                         ::testing::Values(TFaultCase{TTransport::Pty, 0}, TFaultCase{TTransport::Tcp, 0},
                                           TFaultCase{TTransport::Pty, 1}, TFaultCase{TTransport::Tcp, 1},
                                           TFaultCase{TTransport::Pty, 2}, TFaultCase{TTransport::Tcp, 2},
                                           TFaultCase{TTransport::Pty, 3}, TFaultCase{TTransport::Tcp, 3},
                                           TFaultCase{TTransport::Pty, 4}, TFaultCase{TTransport::Tcp, 4},
                                           TFaultCase{TTransport::Pty, 5}, TFaultCase{TTransport::Tcp, 5}),
                         Name);

}  // namespace
