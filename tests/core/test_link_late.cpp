// A controller late on every request, answering one frame at a time (a late answer
// delays the next), over TCP loopback and the pseudo-terminal: each operation gives
// its right answer or fails with its error, and no reply passes for another
// request's. Lateness just above the reply time-out and near twice it; in the link's
// virtual time with the line's own time-outs, and in real time with short ones, between
// prompt requests that must be answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Files.h"
#include "MemoryStream.h"
#include "NamesTable.h"
#include "RandomBytes.h"
#include "SystemIdentity.h"
#include "Utils.h"
#include "transfer_rig.h"

namespace {

// ---- Cutting the byte stream into replies ----

TEST(LinkReplyCount, FramesAndAcknowledgements) {
    const std::string data = TControllerSim::DataReply(0x91, "3.05");
    const std::string header = Bytes({4, 4, '0', 'G', 'D', 0, 3, 6, 6, 4, 0x59});
    const struct {
        const char* what;
        std::string bytes;
        int replies;
    } cases[] = {
        {"nothing", "", 0},
        {"one acknowledgement", "\x06", 1},
        {"three queued acknowledgements", "\x06\x15\x06", 3},
        {"an open answered on its third byte", Bytes({0, 0, 6}), 1},
        {"stray bytes are no reply", "ab", 0},
        {"a data reply", data, 1},
        {"two data replies", data + data, 2},
        {"an acknowledgement, then a data reply", "\x06" + data, 2},
        {"a bank reply whose data holds 04 04 and 06", header, 1},
        {"a bank reply and an acknowledgement", header + "\x06", 2},
        {"a data reply not yet complete", data.substr(0, 6), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountReplies(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int>(c.bytes.size())),
                  c.replies)
            << c.what;
}

// Replies whose parts come in separate reads: each is one reply, whole, and the
// acknowledgement-like bytes inside a frame count nothing.
TEST(LinkReplyAssembler, PartsJoinedAcrossReadsAreOneReply) {
    // A status reply whose data and check byte hold 06 and 15.
    const std::string status = TControllerSim::DataReply(0x91, "\x06\x15\x61");
    const std::string gd = Bytes({4, 4, '0', 'G', 'D', 0, 3, 6, 0x11, 9, 0xE6});
    const struct {
        const char* what;
        std::vector<std::string> parts;
        std::vector<std::string> replies;  // the whole replies, in order
        int brokenAfter;                   // replies a break-off of what is held adds
    } cases[] = {
        {"a data reply in three parts", {status.substr(0, 3), status.substr(3, 4), status.substr(7)}, {status}, 0},
        {"a bank reply in two parts, then an acknowledgement", {gd.substr(0, 6), gd.substr(6) + "\x06"}, {gd, "\x06"}, 0},
        {"an acknowledgement and the first half of a reply", {"\x06" + status.substr(0, 5)}, {"\x06"}, 1},
        {"a frame broken off by the next one", {status.substr(0, 7), status}, {status.substr(0, 7), status}, 0},
    };
    for (const auto& c : cases) {
        TReplyAssembler a;
        std::vector<TReplyUnit> units;
        for (const std::string& p : c.parts) a.Feed(reinterpret_cast<const uint8_t*>(p.data()), static_cast<int>(p.size()), units);
        std::vector<std::string> got;
        for (const TReplyUnit& u : units) got.push_back(u.bytes);
        EXPECT_EQ(got, c.replies) << c.what;
        const size_t before = units.size();
        a.BreakOff(units);
        EXPECT_EQ(static_cast<int>(units.size() - before), c.brokenAfter) << c.what;
        if (c.brokenAfter) {
            EXPECT_EQ(units.back().kind, TReplyUnit::Broken) << c.what;
            EXPECT_TRUE(units.back().damaged) << c.what;
        }
    }
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

// ---- The replying unit's address ----

// A data reply carries the address of the unit that sent it: another unit's reply
// answers another request, whatever its form, and the wait goes on past it.
TEST(LinkReplyAddress, ADataReplyFromAnotherUnitIsStale) {
    for (TTransport t : {TTransport::Tcp, TTransport::Pty}) {
        SCOPED_TRACE(TransportName(t));
        TSimLink s(t);
        ASSERT_TRUE(s.link.Connect());
        std::string answer;
        s.sim.AddHandler([&](const SimFrame& f) -> std::optional<std::string> {
            if (f.address == 0x82 && f.body == "I") return answer;
            return std::nullopt;
        });
        answer = TControllerSim::DataReply(0x81, "1.7");
        EXPECT_EQ(s.link.ReadVersionAt(2), "");
        EXPECT_EQ(s.link.LastError, LinkNoReply);
        // Display 2's two tries are still owed; the controller's answer to a later
        // request shows them lost (it answers in order).
        EXPECT_EQ(s.link.ReadVersion(), "V 3.05");
        answer = TControllerSim::DataReply(0x81, "1.7") + TControllerSim::DataReply(0x82, "2.2");
        EXPECT_EQ(s.link.ReadVersionAt(2), "2.2");
        // A board behind display 2's forwarding answers with the display's address.
        s.sim.SetSubVersion(0x82, 0x83, "4.1");
        EXPECT_EQ(s.link.ReadSubBoardVersion(2, 3), "4.1");
        // A frame without an address is answered by whoever listens.
        s.sim.SetVersion(0x30, "0.9");
        s.link.TargetAddress = NoAddress;
        s.sim.AddHandler([&](const SimFrame& f) -> std::optional<std::string> {
            if (f.address == 0x30 && f.body == "I") return TControllerSim::DataReply(0x91, "3.05");
            return std::nullopt;
        });
        EXPECT_EQ(s.link.ReadVersion(), "3.05");
    }
}

// ---- What the settling waits for (virtual time, the pseudo-terminal) ----

// A retry that took its first try's late answer leaves its own answer owed: the next
// request waits for it, and an answered request with no unanswered try pays nothing.
TEST(LinkSettling, TheRequestAfterARetryThatTookALateAnswerWaitsForTheRetrysOwn) {
    TSimLink s(TTransport::Pty);
    ASSERT_TRUE(s.link.Connect());
    s.link.ReplyTimeout = 1000;
    int64_t t0 = NowMs();
    EXPECT_EQ(s.link.ReadSetupParameter(), 5);
    EXPECT_EQ(s.link.ReadSetupParameter(), 5);
    EXPECT_LE(NowMs() - t0, 400);  // two polls each, nothing settled
    s.sim.SetLateInLinkTime(1500);
    EXPECT_EQ(s.link.ReadSetupParameter(), 5);  // try 1's, taken by try 2
    s.sim.SetLateInLinkTime(0);
    s.sim.SetSetupByte(0x87);
    EXPECT_EQ(s.link.ReadSetupParameter(), 7);  // not try 2's late 5
    t0 = NowMs();
    EXPECT_EQ(s.link.ReadSetupParameter(), 7);
    EXPECT_LE(NowMs() - t0, 200);
}

// A line that never falls quiet: every wait ends at its time-out.
TEST(LinkSettling, ALineThatNeverFallsQuietIsLeftAfterItsBound) {
    TFakeClock clock;
    TPtyPeer peer(9);
    TSA link;
    link.LanFlag = 0;
    link.ComPort = 9;
    link.Tries = 2;
    link.ReplyTimeout = 1000;
    ASSERT_TRUE(link.Connect());
    bool noise = false;
    clock.onSleep = [&](int64_t now) {
        if (!noise || now >= 60000) return;
        peer.Send("x");
        SpinUntil([&] { return peer.Queued() > 0; }, 1000);
    };
    EXPECT_EQ(link.ReadSetupParameter(), -1);
    EXPECT_EQ(link.LastError, LinkNoReply);
    noise = true;
    const int64_t t0 = NowMs();
    peer.ReadAll(50);
    EXPECT_EQ(link.ReadSetupParameter(), -1);
    // No lateness shown: nothing settles. The tries still owed make the link first ask
    // the controller's status, whose reply none of them can take: one exchange for the
    // one request left unanswered; unanswered, the request fails unsent, within its own
    // tries' time.
    EXPECT_EQ(link.LastError, LinkNoReply);
    EXPECT_LT(NowMs() - t0, 2 * 1000 + 300 + 1000);
    EXPECT_EQ(Hex(peer.ReadAll(50)), Hex(Bytes({4, 4, 0x91, 2, '?', 3, 0xAF})));
    link.Disconnect();
}

// ---- The late controller ----

struct TLateLine {
    TTransport transport;
    bool virtualTime;
    int timeoutMs;  // the reply time-out of the requests
    int pauseMs;    // the LAN send pause
    int lateMs;     // from a frame's arrival (or the answer before it) to its answer
};


struct TLateRig {
    explicit TLateRig(const TLateLine& line) : l(line), rig(line.transport, line.virtualTime) {
        sa().ReplyTimeout = l.timeoutMs;
        sa().Tries = 2;
        sa().LanSendPause = l.pauseMs;
        gl().ReplyTimeout = l.timeoutMs;
        gl().Tries = 2;
        gl().LanSendPause = l.pauseMs;
        gl().PanelAcross = 1;
        gl().PanelDown = 1;
    }
    ~TLateRig() {
        gl().Disconnect();
        sa().Disconnect();
    }
    void Late(int ms) {
        if (l.virtualTime)
            rig.base.sim.SetLateInLinkTime(ms);
        else
            rig.base.sim.SetLate(ms);
    }
    TSA& sa() { return rig.sa(); }
    TGLMOD& gl() { return rig.gl; }
    TControllerSim& sim() { return rig.base.sim; }
    TLateLine l;
    TTransferRig rig;
};

// What an operation gave, as a text: its value, or "failed" and its error code.
std::string Failed(int error) { return "failed " + std::to_string(error); }

// Around the late requests, requests the controller answers at once, with a reply
// time-out no loaded machine outlasts: in real time too they must give their answers,
// so a link that takes nothing fails the case. Before the late ones they show the line
// works; after them, with every late answer out, that the link is back in step.
constexpr int PromptTimeoutMs = 4000;

template <class Link, class Run>
auto Prompt(Link& link, Run run) {
    const int timeout = link.ReplyTimeout;
    link.ReplyTimeout = PromptTimeoutMs;
    auto got = run();
    link.ReplyTimeout = timeout;
    return got;
}

// The lateness off, and every late answer the controller still owes sent.
void EndLateness(TLateRig& r) {
    r.Late(0);
    ASSERT_TRUE(r.sim().WaitIdle(10000));
}

std::string PromptStatus(TSA& sa) {
    return Prompt(sa, [&] {
        ControllerStatus s;
        return sa.ReadStatus(s) ? std::to_string(s.Temperature) : Failed(sa.LastError);
    });
}

std::string PromptVersion(TSA& sa) {
    sa.TargetAddress = ControllerAddress;
    return Prompt(sa, [&] {
        const std::string v = sa.ReadVersion();
        return v.empty() ? Failed(sa.LastError) : v;
    });
}

// Bank 17 read alone: its name, once it answered.
std::string PromptNamesBank(TGLMOD& gl) {
    return Prompt(gl, [&] {
        std::vector<std::string> names, info;
        gl.ReadBankList(nullptr, names, true, info);
        if (gl.BanksRead != 1 || gl.BankAnswered != std::vector<bool>{true} || names.size() != 1) return Failed(gl.LastError);
        return names[0];
    });
}

// Bank 17 holds a named header, for the prompt reads.
void PutNamesBank(TLateRig& r) {
    TBankSim::Bank b;
    b.header.assign(256, 0);
    b.header[2] = NamesTableBank - 1;
    std::memcpy(b.header.data() + 128, "Names.prg", 9);
    r.rig.banks.Put(NamesTableBank, b);
}

// In link time the outcome is exact. In real time a loaded machine may poll too late
// for a reply the link would have taken: a failure with its error is clean there, any
// other answer must be the right one.
void ExpectOutcome(const TLateRig& r, const std::string& got, const std::string& expected, const std::string& what) {
    if (r.l.virtualTime || got.rfind("failed ", 0) != 0)
        EXPECT_EQ(got, expected) << what;
    else
        EXPECT_NE(got, Failed(LinkSuccess)) << what;
}

struct TQuery {
    const char* what;
    std::function<std::string(TSA&)> run;
    const char* expected;
};

const std::vector<TQuery>& DeviceQueries() {
    static const std::vector<TQuery> queries = {
        {"status",
         [](TSA& sa) {
             ControllerStatus s;
             if (!sa.ReadStatus(s)) return Failed(sa.LastError);
             return std::to_string(s.Temperature) + (s.FlashError ? " flash" : "") + (s.SensorError ? " sensor" : "");
         },
         "25"},
        {"play state", [](TSA& sa) { const int p = sa.ReadPlayState(); return p ? std::to_string(p) : Failed(sa.LastError); },
         "52"},
        {"version", [](TSA& sa) { const auto v = sa.ReadVersion(); return v.empty() ? Failed(sa.LastError) : v; }, "V 3.05"},
        {"version of display 2, which is not there",
         [](TSA& sa) { const auto v = sa.ReadVersionAt(2); return v.empty() ? Failed(sa.LastError) : v; }, "failed 10"},
        {"version of display 1",
         [](TSA& sa) { const auto v = sa.ReadVersionAt(1); return v.empty() ? Failed(sa.LastError) : v; }, "1.7"},
        {"LED board 1 of display 1",
         [](TSA& sa) { const auto v = sa.ReadSubBoardVersion(1, 1); return v.empty() ? Failed(sa.LastError) : v; },
         "2.40"},
        {"configuration",
         [](TSA& sa) {
             DisplayConfiguration c;
             if (!sa.ReadConfiguration(c)) return Failed(sa.LastError);
             return std::to_string(c.Across) + "x" + std::to_string(c.Down) + " " + std::to_string(c.Brightness[0]);
         },
         "2x1 45"},
        {"LED board 2 of display 1, which is not there",
         [](TSA& sa) { const auto v = sa.ReadSubBoardVersion(1, 2); return v.empty() ? Failed(sa.LastError) : v; },
         "failed 10"},
        {"clock",
         [](TSA& sa) { const auto t = sa.ReadClock(); return t ? DateText(*t) : Failed(sa.LastError); },
         "2011-12-31 23:59:58"},
        {"setup parameter", [](TSA& sa) { const int v = sa.ReadSetupParameter(); return v < 0 ? Failed(sa.LastError) : std::to_string(v); },
         "5"},
        {"setup parameter written", [](TSA& sa) { return sa.WriteSetupParameter(7) ? "done" : Failed(sa.LastError); },
         "done"},
        {"setup parameter again",
         [](TSA& sa) { const int v = sa.ReadSetupParameter(); return v < 0 ? Failed(sa.LastError) : std::to_string(v); },
         "7"},
        {"test pattern", [](TSA& sa) { return sa.SendTestPattern(0, 0) ? "done" : Failed(sa.LastError); }, "done"},
        {"status again",
         [](TSA& sa) {
             ControllerStatus s;
             return sa.ReadStatus(s) ? std::to_string(s.Temperature) : Failed(sa.LastError);
         },
         "25"},
    };
    return queries;
}

void RunDeviceQueries(TLateRig& r, size_t count) {
    TControllerSim& sim = r.sim();
    sim.SetPlayState('4');
    sim.SetVersion(0x81, "1.7");
    sim.SetSubVersion(0x81, 0x81, "2.40");
    std::string block = sim.ConfigBlock();
    block[0] = static_cast<char>(0x82);
    block[4] = static_cast<char>(0x80 + 45);
    sim.SetConfigBlock(block);
    ASSERT_TRUE(r.sa().Connect());
    EXPECT_EQ(PromptStatus(r.sa()), "25");
    r.Late(r.l.lateMs);
    const auto& queries = DeviceQueries();
    for (size_t i = 0; i < count && i < queries.size(); ++i)
        ExpectOutcome(r, queries[i].run(r.sa()), queries[i].expected, queries[i].what);
    EndLateness(r);
    EXPECT_EQ(PromptVersion(r.sa()), "V 3.05");
}

// Only the controller, power unit 1 at 17, is on the bus; the loader switch answers.
void RunIdentification(TLateRig& r) {
    ASSERT_TRUE(r.sa().Connect());
    EXPECT_EQ(PromptStatus(r.sa()), "25");
    r.Late(r.l.lateMs);
    TFoundUnits found;
    const TSistema s = ScanSystemVersions(r.sa(), found, {});
    // Real time: unit 17 found with its version, or not found.
    EXPECT_EQ(s.PowerVersions[0], r.l.virtualTime || !s.PowerVersions[0].empty() ? "V 3.05" : "");
    for (int i = 1; i < 4; ++i) EXPECT_EQ(s.PowerVersions[i], "") << "power unit " << i + 1;
    EXPECT_EQ(s.PowerCount, s.PowerVersions[0].empty() ? 0 : 1);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(s.CpuVersions[d], "") << "display " << d + 1;
    EXPECT_EQ(s.DisplayCount, 0);
    EXPECT_FALSE(found.Display[0]);
    EndLateness(r);
    EXPECT_EQ(PromptVersion(r.sa()), "V 3.05");
}

// Four uploads, the bank list and the read-back of two banks.
void RunBanks(TLateRig& r) {
    TGLMOD& gl = r.gl();
    PutNamesBank(r);
    ASSERT_EQ(gl.Connect(), 0);
    EXPECT_EQ(PromptNamesBank(gl), "Names.prg");
    r.Late(r.l.lateMs);
    const struct {
        int bank;
        const char* name;
        size_t size;
    } uploads[] = {{1, "One.prg", 100}, {2, "Two.prg", 300}, {5, "Five.prg", 40}, {6, "Six.prg", 20}};
    // Real time: what failed failed with its error, what made good is right.
    const bool exact = r.l.virtualTime;
    for (const auto& u : uploads) {
        TMemoryStream s(RandomBytes(u.size, u.bank));
        gl.Bank = u.bank;
        const bool ok = gl.SendFile(&s, u.name, 0);
        EXPECT_TRUE(ok || !exact) << u.name << " error " << gl.LastError;
        if (ok)
            EXPECT_EQ(r.rig.banks.Get(u.bank).data, RandomBytes(u.size, u.bank)) << u.name;
        else
            EXPECT_NE(gl.LastError, LinkSuccess) << u.name;
    }
    std::vector<std::string> names, info;
    gl.ReadBankList(nullptr, names, false, info);
    ASSERT_EQ(names.size(), 16u);
    if (exact) {
        EXPECT_EQ(gl.BanksRead, 16);
        EXPECT_EQ(names, (std::vector<std::string>{"One.prg", "Two.prg", "", "", "Five.prg", "Six.prg", "", "", "", "",
                                                   "", "", "", "", "", ""}));
    } else {
        for (int i = 0; i < 16; ++i) {
            const std::string held = TGLMOD::DecodeBankHeader(r.rig.banks.Get(i + 1).header.data()).Name;
            EXPECT_EQ(names[static_cast<size_t>(i)], gl.BankAnswered[static_cast<size_t>(i)] ? held : "")
                << "bank " << i + 1;
        }
    }
    for (int bank : {2, 1}) {
        gl.Bank = bank;
        TMemoryStream back;
        const bool ok = gl.ReceiveFile(back);
        EXPECT_TRUE(ok || !exact) << "bank " << bank << " error " << gl.LastError;
        if (ok)
            EXPECT_EQ(back.Bytes(), r.rig.banks.Get(bank).data) << "bank " << bank;
        else
            EXPECT_NE(gl.LastError, LinkSuccess) << "bank " << bank;
        if (exact) {
            EXPECT_EQ(back.Bytes(), RandomBytes(bank == 2 ? 300 : 100, bank)) << "bank " << bank;
        }
    }
    // Every bank answers the prompt list, with what the controller holds.
    EndLateness(r);
    Prompt(gl, [&] { return gl.ReadBankList(nullptr, names, false, info); });
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(gl.BanksRead, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(names[static_cast<size_t>(i)], TGLMOD::DecodeBankHeader(r.rig.banks.Get(i + 1).header.data()).Name)
            << "bank " << i + 1;
}

// The controller takes the first block and refuses the second, late as everything.
void RunRefusedBlock(TLateRig& r) {
    TGLMOD& gl = r.gl();
    PutNamesBank(r);
    ASSERT_EQ(gl.Connect(), 0);
    EXPECT_EQ(PromptNamesBank(gl), "Names.prg");
    r.Late(r.l.lateMs);
    r.rig.banks.RefuseWritesFrom(256);
    TMemoryStream s(RandomBytes(600, 3));
    gl.Bank = 3;
    EXPECT_FALSE(gl.SendFile(&s, "Three.prg", 0));
    const int error = gl.LastError;
    EndLateness(r);
    EXPECT_EQ(PromptNamesBank(gl), "Names.prg");
    EXPECT_EQ(r.rig.banks.Commits(), 0);
    EXPECT_TRUE(r.rig.banks.IsEmpty(3));
    // Real time: a loaded machine may give up before the refusal, on the open or the
    // first block; the upload still fails with its error and commits nothing.
    if (!r.l.virtualTime) {
        EXPECT_NE(error, LinkSuccess);
        return;
    }
    EXPECT_EQ(error, BankLinkWriteFailed);
    // The first block (once, or again when its first try went unanswered), then the
    // second on each of its three attempts, and no third block.
    std::vector<uint32_t> offsets = r.rig.banks.WriteOffsets();
    const auto firstBlock = std::count(offsets.begin(), offsets.end(), 0u);
    EXPECT_GE(firstBlock, 1);
    EXPECT_LE(firstBlock, 2);
    offsets.erase(offsets.begin(), offsets.begin() + firstBlock);
    EXPECT_GE(offsets.size(), 3u);
    EXPECT_EQ(std::count(offsets.begin(), offsets.end(), 256u), static_cast<long>(offsets.size()));
}

// The names table written to bank 17, listed alone and read back, as the CP540 page
// does: 18 records (a second block of 32 bytes), four of them named.
void RunNamesTable(TLateRig& r) {
    const std::string blank(16, ' ');
    std::string table = "ANNA            " "     BRUNO      " "    \xC9LISE SAL\xDC  ";
    for (int i = 3; i < 16; ++i) table += blank;
    table += "ZO\xCB             " + blank;
    ASSERT_EQ(table.size(), 18u * 16);
    const std::vector<uint8_t> bytes(table.begin(), table.end());
    TGLMOD& gl = r.gl();
    ASSERT_EQ(gl.Connect(), 0);
    r.Late(r.l.lateMs);
    TMemoryStream s(bytes);
    gl.Bank = NamesTableBank;
    ASSERT_TRUE(gl.SendFile(&s, "Names.prg", DateTimeToDosDateTime({2012, 1, 19, 8, 30, 0, 0})))
        << "error " << gl.LastError;
    EXPECT_EQ(r.rig.banks.Get(NamesTableBank).data, bytes);
    std::vector<std::string> names{"stale"}, info{"stale"};
    EXPECT_TRUE(gl.ReadBankList(nullptr, names, true, info));
    EXPECT_EQ(gl.LastError, LinkSuccess);
    EXPECT_EQ(gl.BanksRead, 1);
    EXPECT_EQ(names, std::vector<std::string>{"Names.prg"});
    EXPECT_EQ(info, std::vector<std::string>{"0.44;08:30:00   19/01/12;1"});
    gl.Bank = NamesTableBank;
    TMemoryStream back;
    ASSERT_TRUE(gl.ReceiveFile(back)) << "error " << gl.LastError;
    const std::string got(back.Bytes().begin(), back.Bytes().end());
    EXPECT_EQ(got, table);
    EXPECT_EQ(NamesTableRecords(got, false), (std::vector<std::pair<int, std::string>>{
                                                 {1, "ANNA"}, {2, "BRUNO"}, {3, "\xC9LISE SAL\xDC"}, {17, "ZO\xCB"}}));
}

// A picture into file slot 0 as the image page sends it (no address): 300 bytes in
// blocks of 128, 128 and 44, then the end with size and sum.
void RunFileSlot(TLateRig& r) {
    TSA& sa = r.sa();
    ASSERT_TRUE(sa.Connect());
    sa.TargetAddress = NoAddress;
    r.Late(r.l.lateMs);
    const std::vector<uint8_t> image = RandomBytes(300, 9);
    TMemoryStream s(image);
    ASSERT_TRUE(sa.SendFile(s, 0)) << "error " << sa.LastError;
    EXPECT_EQ(sa.LastError, LinkSuccess);
    std::vector<uint8_t> slot;
    ASSERT_TRUE(r.rig.files.Completed(0, slot));
    EXPECT_EQ(slot, image);
    EXPECT_EQ(r.rig.files.RefusedEnds(), 0);
    // Each block once, or again when its first try went unanswered; in order.
    std::vector<uint32_t> offsets;
    for (const auto& b : r.rig.files.Blocks())
        if (offsets.empty() || offsets.back() != b.offset) offsets.push_back(b.offset);
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 128, 256}));
    // The controller falls silent from the fourth frame of the next file, tries
    // counted: the send fails, whatever late acknowledgements are still to come.
    r.rig.files.SilentFrom(4);
    TMemoryStream next(RandomBytes(300, 10));
    EXPECT_FALSE(sa.SendFile(next, 1));
    EXPECT_EQ(sa.LastError, LinkNoReply);
    EXPECT_FALSE(r.rig.files.Completed(1, slot));
}

// One line and its lateness; a scenario takes its time-out, send pause and the two
// latenesses from its own table.
struct TLateCase {
    TTransport transport;
    bool virtualTime;
    bool nearTwice;  // late near twice the time-out, else just past the wait
};

struct TTimings {
    int timeoutMs, pauseMs, justAboveMs, nearTwiceMs;
};

TLateLine LineFor(const TLateCase& c, const TTimings& pty, const TTimings& tcp) {
    const TTimings& t = c.transport == TTransport::Tcp ? tcp : pty;
    return {c.transport, c.virtualTime, t.timeoutMs, t.pauseMs, c.nearTwice ? t.nearTwiceMs : t.justAboveMs};
}

std::string CaseName(const TLateCase& c) {
    return std::string(TransportName(c.transport)) + (c.nearTwice ? "NearTwiceTheTimeOut" : "JustPastTheTimeOut");
}

// In virtual time the lines' own time-outs: serial 1500 ms for device queries, LAN
// 2000 ms more and the 350 ms send pause; banks 2000 ms, LAN 4000 ms and 600 ms;
// identification 350 ms. In real time short ones (each wait still several polls),
// and fewer cases: each takes seconds.
class LateQueries : public ::testing::TestWithParam<TLateCase> {};
class LateBanks : public ::testing::TestWithParam<TLateCase> {};
class LateUpload : public ::testing::TestWithParam<TLateCase> {};
class LateIdentification : public ::testing::TestWithParam<TLateCase> {};
class LateNamesTable : public ::testing::TestWithParam<TLateCase> {};
class LateFileSlot : public ::testing::TestWithParam<TLateCase> {};

TEST_P(LateQueries, DeviceQueriesGiveTheirOwnAnswers) {
    const bool v = GetParam().virtualTime;
    TLateRig r(LineFor(GetParam(), v ? TTimings{1500, 0, 1700, 2900} : TTimings{300, 0, 450, 560},
                       v ? TTimings{3500, 350, 4100, 6800} : TTimings{500, 50, 700, 900}));
    RunDeviceQueries(r, v ? DeviceQueries().size() : 6);
}

TEST_P(LateBanks, BankListAndReadBackAfterFourUploads) {
    const bool v = GetParam().virtualTime;
    TLateRig r(LineFor(GetParam(), v ? TTimings{2000, 0, 2300, 3800} : TTimings{300, 0, 380, 400},
                       v ? TTimings{4000, 600, 4800, 7600} : TTimings{300, 50, 430, 450}));
    RunBanks(r);
}

TEST_P(LateUpload, UploadRefusedOnItsSecondBlockFails) {
    const bool v = GetParam().virtualTime;
    TLateRig r(LineFor(GetParam(), v ? TTimings{2000, 0, 2300, 3800} : TTimings{500, 0, 650, 800},
                       v ? TTimings{4000, 600, 4800, 7600} : TTimings{500, 50, 700, 850}));
    RunRefusedBlock(r);
}

TEST_P(LateIdentification, IdentificationFindsOnlyUnit17) {
    // The scan sets its own time-out, 350 ms.
    TLateRig r(LineFor(GetParam(), {350, 0, 500, 700}, {350, GetParam().virtualTime ? 350 : 50, 950, 1050}));
    RunIdentification(r);
}

// The CP540 page's bank link: 2000 ms, LAN 4000 ms and 600 ms, as for the banks.
TEST_P(LateNamesTable, NamesTableInBank17WrittenListedAndReadBack) {
    TLateRig r(LineFor(GetParam(), {2000, 0, 2300, 3800}, {4000, 600, 4800, 7600}));
    RunNamesTable(r);
}

// The image page's send: 2000 ms, LAN 2000 ms more and the 350 ms send pause.
TEST_P(LateFileSlot, FileSlotHoldsTheBytesSent) {
    TLateRig r(LineFor(GetParam(), {2000, 0, 2300, 3800}, {4000, 350, 4600, 7600}));
    RunFileSlot(r);
}

const auto EveryCase = ::testing::Values(TLateCase{TTransport::Pty, true, false}, TLateCase{TTransport::Pty, true, true},
                                         TLateCase{TTransport::Tcp, true, false}, TLateCase{TTransport::Tcp, true, true});
std::string CaseTestName(const ::testing::TestParamInfo<TLateCase>& info) { return CaseName(info.param); }

INSTANTIATE_TEST_SUITE_P(Link, LateQueries, EveryCase, CaseTestName);
INSTANTIATE_TEST_SUITE_P(Link, LateBanks, EveryCase, CaseTestName);
INSTANTIATE_TEST_SUITE_P(Link, LateUpload, EveryCase, CaseTestName);
INSTANTIATE_TEST_SUITE_P(Link, LateIdentification, EveryCase, CaseTestName);
INSTANTIATE_TEST_SUITE_P(Link, LateNamesTable, EveryCase, CaseTestName);
INSTANTIATE_TEST_SUITE_P(Link, LateFileSlot, EveryCase, CaseTestName);
// Real time: each scenario once on each line, the lateness alternating.
const TLateCase PtyJustPast{TTransport::Pty, false, false}, PtyNearTwice{TTransport::Pty, false, true};
const TLateCase TcpJustPast{TTransport::Tcp, false, false}, TcpNearTwice{TTransport::Tcp, false, true};
INSTANTIATE_TEST_SUITE_P(RealTime, LateQueries, ::testing::Values(PtyJustPast, TcpNearTwice), CaseTestName);
INSTANTIATE_TEST_SUITE_P(RealTime, LateUpload, ::testing::Values(PtyNearTwice, TcpJustPast), CaseTestName);
INSTANTIATE_TEST_SUITE_P(RealTime, LateBanks, ::testing::Values(PtyJustPast), CaseTestName);
INSTANTIATE_TEST_SUITE_P(RealTime, LateIdentification, ::testing::Values(PtyNearTwice), CaseTestName);

}  // namespace
