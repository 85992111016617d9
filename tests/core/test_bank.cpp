// Program banks: header layout, decoding, the info line, and whole transfers
// against the simulated controller over TCP and a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "Files.h"
#include "MemoryStream.h"
#include "Utils.h"
#include "RandomBytes.h"
#include "transfer_rig.h"

namespace {

int32_t Dos(int y, int mo, int d, int h, int mi, int s) { return DateTimeToDosDateTime({y, mo, d, h, mi, s, 0}); }

// ---- Header layout ----

TEST(BankHeader, LayoutOfAProgramHeader) {
    TGLMOD gl;
    gl.Bank = 17;
    gl.PanelAcross = 3;
    gl.PanelDown = 2;
    TMemoryStream s(std::vector<uint8_t>{1, 2, 3, 250});
    uint8_t h[256];
    EXPECT_EQ(gl.BuildBankHeader(h, &s, 0x12345678, "C:\\x\\Names.prg"), 256);
    EXPECT_EQ(h[0], '0');
    EXPECT_EQ(h[1], 0xF2);
    EXPECT_EQ(h[2], 16);
    EXPECT_EQ(h[3], 0xFF);
    EXPECT_EQ(BytesToIntBE(h + 4, 4), 4u);
    EXPECT_EQ(BytesToIntBE(h + 8, 4), 0x12345678u);
    EXPECT_EQ(BytesToIntBE(h + 12, 4), 256u);
    EXPECT_EQ(h[16], '3');
    EXPECT_EQ(h[17], '2');
    for (int i = 18; i < 128; ++i) ASSERT_EQ(h[i], 0xFF) << i;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 128)), "C:\\x\\Names.prg");
    for (int i = 128 + 14; i < 256; ++i) ASSERT_EQ(h[i], 0) << i;
}

TEST(BankHeader, NoStreamGivesSizeAndSumZero) {
    TGLMOD gl;
    gl.Bank = 4;
    uint8_t h[256];
    gl.BuildBankHeader(h, nullptr, 0, "    ");
    EXPECT_EQ(BytesToIntBE(h + 4, 4), 0u);
    EXPECT_EQ(BytesToIntBE(h + 12, 4), 0u);
    EXPECT_EQ(h[2], 3);
    EXPECT_EQ(h[1], 0x00);
}

TEST(BankHeader, TypeFollowsTheExtension) {
    const std::pair<const char*, uint8_t> cases[] = {
        {"a.Prg", 0xF2}, {"a.PBF", 0xF2}, {"a.seq", 0xF8}, {"a.Cmd", 0xF8}, {"a.txt", 0x00}, {"noext", 0x00}};
    TGLMOD gl;
    uint8_t h[256];
    for (const auto& [name, type] : cases) {
        gl.BuildBankHeader(h, nullptr, 0, name);
        EXPECT_EQ(h[1], type) << name;
    }
}

TEST(BankHeader, LongNameIsCutTo126) {
    TGLMOD gl;
    uint8_t h[256];
    gl.BuildBankHeader(h, nullptr, 0, std::string(200, 'n') + ".prg");
    EXPECT_EQ(BankEntry(TGLMOD::DecodeBankHeader(h)).Name, std::string(126, 'n'));
    EXPECT_EQ(h[254], 0);
    EXPECT_EQ(h[255], 0);
}

TEST(BankHeader, DecodeRoundTripsAndEmptyBank) {
    TGLMOD gl;
    gl.Bank = 9;
    gl.PanelAcross = 2;
    gl.PanelDown = 5;
    TMemoryStream s(std::vector<uint8_t>(32640, 7));
    uint8_t h[256];
    const int32_t date = Dos(2012, 3, 5, 14, 7, 8);
    gl.BuildBankHeader(h, &s, date, "Show.prg");
    BankEntry e = TGLMOD::DecodeBankHeader(h);
    EXPECT_EQ(e.Name, "Show.prg");
    EXPECT_EQ(e.Bank, 9);
    EXPECT_EQ(e.Type, 0xF2);
    EXPECT_EQ(e.Size, 32640);
    EXPECT_EQ(e.Across, 2);
    EXPECT_EQ(e.Down, 5);
    EXPECT_EQ(e.DosDate, static_cast<uint32_t>(date));
    EXPECT_EQ(BankInfoText(e, 2, 5), "50.00;14:07:08   05/03/12;1");
    EXPECT_EQ(BankInfoText(e, 2, 4), "50.00;14:07:08   05/03/12;0");

    h[128] = 0xFF;  // empty bank, whatever byte 2 says
    e = TGLMOD::DecodeBankHeader(h);
    EXPECT_EQ(e.Name, "");
    EXPECT_EQ(e.Bank, 1);
    EXPECT_EQ(e.Type, 0xF2);
    EXPECT_EQ(e.Size, 0);
    EXPECT_EQ(e.Across, 1);
    EXPECT_EQ(e.Down, 1);
    EXPECT_EQ(e.DosDate, 0u);
}

TEST(BankHeader, AcrossDownFFAndUnterminatedName) {
    uint8_t h[256];
    std::memset(h, 0xFF, sizeof h);
    std::memset(h + 128, 'A', 128);  // no terminating zero anywhere
    h[8] = h[9] = h[10] = h[11] = 0;
    const BankEntry e = TGLMOD::DecodeBankHeader(h);
    EXPECT_EQ(e.Name, std::string(128, 'A'));  // stops at the header's end
    EXPECT_EQ(e.Across, -1);
    EXPECT_EQ(e.Down, -1);
    EXPECT_EQ(e.DosDate, 0u);
    EXPECT_EQ(BankInfoText(e, 1, 1).substr(BankInfoText(e, 1, 1).size() - 2), ";0");
    // A zero date is the zero date-time.
    EXPECT_EQ(BankInfoText(BankEntry{}, 1, 1), "0.00;00:00:00   30/12/99;1");
}

// ---- Whole transfers against the simulator ----

class BankTransfer : public ::testing::TestWithParam<TTransport> {
protected:
    void SetUp() override {
        rig = std::make_unique<TTransferRig>(GetParam());
        ASSERT_EQ(rig->gl.Connect(), 0);
        rig->gl.Tries = 2;
        rig->gl.ReplyTimeout = 2000;
        rig->gl.PanelAcross = 2;
        rig->gl.PanelDown = 3;
    }
    void TearDown() override {
        rig->gl.Disconnect();
        rig.reset();
    }
    std::unique_ptr<TTransferRig> rig;
};

TEST_P(BankTransfer, FullBankUploadListReceiveAndErase) {
    TGLMOD& gl = rig->gl;
    const auto program = RandomBytes(BankCapacityBytes, 11);
    TMemoryStream s(program);
    const int32_t date = Dos(2012, 3, 5, 14, 7, 8);
    gl.Bank = 3;
    ASSERT_TRUE(gl.SendFile(&s, "Show.prg", date)) << gl.LastError;
    EXPECT_EQ(gl.PollInterval, 200);
    EXPECT_EQ(rig->glProgress.position, 0);
    const TBankSim::Bank stored = rig->banks.Get(3);
    EXPECT_EQ(stored.data, program);
    const auto sizes = rig->banks.WriteSizes();
    ASSERT_EQ(sizes.size(), 255u);
    EXPECT_TRUE(std::all_of(sizes.begin(), sizes.end(), [](size_t n) { return n == 256; }));
    EXPECT_EQ(rig->banks.WriteOffsets().back(), 254u * 256);
    EXPECT_EQ(rig->banks.Commits(), 1);

    std::vector<std::string> cleared{"x"}, names, info;
    ASSERT_TRUE(gl.ReadBankList(&cleared, names, false, info));
    EXPECT_TRUE(cleared.empty());
    ASSERT_EQ(names.size(), 16u);
    ASSERT_EQ(info.size(), 16u);
    EXPECT_EQ(names[2], "Show.prg");
    EXPECT_EQ(info[2], "100.00;14:07:08   05/03/12;1");
    EXPECT_EQ(names[0], "");
    EXPECT_EQ(gl.BanksRead, 16);  // the empty banks answered too
    EXPECT_EQ(gl.PollInterval, 50);

    TMemoryStream back;
    ASSERT_TRUE(gl.ReceiveFile(back)) << gl.LastError;
    EXPECT_EQ(back.Bytes(), program);
    EXPECT_EQ(gl.PollInterval, 200);

    const int commits = rig->banks.Commits();
    ASSERT_TRUE(gl.SendFile(nullptr, "    ", 0));
    EXPECT_TRUE(rig->banks.IsEmpty(3));
    EXPECT_EQ(rig->banks.Commits(), commits);  // an erase is an open with size 0, nothing more
    ASSERT_TRUE(gl.ReadBankList(nullptr, names, false, info));
    EXPECT_EQ(names[2], "");
    EXPECT_EQ(info[2], "");  // nothing stale from the first read
    EXPECT_EQ(info.size(), 16u);
    // An erased bank downloads as nothing, successfully.
    ASSERT_TRUE(gl.ReceiveFile(back));
    EXPECT_EQ(back.Size(), 0u);
}

TEST_P(BankTransfer, BlockWriteRetriesAnsweredFailuresOnly) {
    TGLMOD& gl = rig->gl;
    TMemoryStream s(RandomBytes(300, 6));
    ASSERT_EQ(gl.OpenBank(&s, 0, "a.prg"), 0);
    gl.PollInterval = 50;
    // Refused three times: three transactions, a 100 ms pause after the second and the third.
    rig->banks.FailWritesAfter(0);
    rig->clock()->sleeps.clear();
    s.SetPosition(0);
    EXPECT_FALSE(gl.WriteBlock(0, 256, s));
    EXPECT_EQ(rig->banks.WriteOffsets().size(), 3u);
    const auto& sleeps = rig->clock()->sleeps;
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 100), 2);
    // Silence ends the write after the tries of one transaction, without pauses.
    rig->base.sim.SetSilent(true);
    rig->clock()->sleeps.clear();
    s.SetPosition(0);
    EXPECT_FALSE(gl.WriteBlock(0, 256, s));
    EXPECT_EQ(gl.LastError, LinkNoReply);
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 100), 0);
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 300), 1);  // between the two tries
}

TEST_P(BankTransfer, NamesBankAloneAndSmallStreamBlocks) {
    TGLMOD& gl = rig->gl;
    gl.Bank = NamesTableBank;
    TMemoryStream s(RandomBytes(513, 5));
    ASSERT_TRUE(gl.SendFile(&s, "names.prg", Dos(2020, 1, 2, 3, 4, 6)));
    EXPECT_EQ(rig->banks.WriteOffsets(), (std::vector<uint32_t>{0, 256, 512}));
    EXPECT_EQ(rig->banks.WriteSizes(), (std::vector<size_t>{256, 256, 1}));
    std::vector<std::string> names{"old", "older"}, info{"stale"};
    ASSERT_TRUE(gl.ReadBankList(nullptr, names, true, info));
    EXPECT_EQ(names, std::vector<std::string>{"names.prg"});
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0], "0.79;03:04:06   02/01/20;1");
}

TEST_P(BankTransfer, OpenAnswersGiveTheirResults) {
    // Each open is sent up to the tries (2) until acknowledged, so a refusing
    // controller answers both.
    TGLMOD& gl = rig->gl;
    TMemoryStream s(RandomBytes(300, 2));
    rig->banks.ScriptOpens({{"\x09"}, {"\x09"}});
    EXPECT_EQ(gl.OpenBank(&s, 0, "a.prg"), 2);
    rig->banks.ScriptOpens({{"\x11"}, {"\x11"}});
    EXPECT_EQ(gl.OpenBank(&s, 0, "a.prg"), -1);
    rig->banks.ScriptOpens({{std::string("\x15\x15\x06", 3)}});  // 06 as the third byte
    EXPECT_EQ(gl.OpenBank(&s, 0, "a.prg"), 0);

    // Through SendFile: refused is error 43 and nothing written; nothing to write is success.
    rig->banks.ScriptOpens({{"\x09"}, {"\x09"}});
    EXPECT_FALSE(gl.SendFile(&s, "a.prg", 0));
    EXPECT_EQ(gl.LastError, BankLinkOpenFailed);
    rig->banks.ScriptOpens({{"\x11"}, {"\x11"}});
    EXPECT_TRUE(gl.SendFile(&s, "a.prg", 0));
    EXPECT_EQ(gl.LastError, LinkSuccess);  // a success leaves no error behind
    EXPECT_TRUE(rig->banks.WriteOffsets().empty());
}

TEST_P(BankTransfer, NoReplyToOpenIsResultOne) {
    rig->base.sim.SetSilent(true);
    TMemoryStream s(RandomBytes(10, 2));
    EXPECT_EQ(rig->gl.OpenBank(&s, 0, "a.prg"), 1);
    EXPECT_FALSE(rig->gl.SendFile(&s, "a.prg", 0));
    EXPECT_EQ(rig->gl.LastError, BankLinkOpenFailed);
}

TEST_P(BankTransfer, BusyThenSilentEndsAfterTheOpenWait) {
    // Both opens answered "busy", then nothing: the wait ends after about 15 s with 3.
    rig->banks.ScriptOpens({{"\x15"}, {"\x15"}});
    TMemoryStream s(RandomBytes(10, 2));
    const int64_t start = rig->clock()->now;
    EXPECT_EQ(rig->gl.OpenBank(&s, 0, "a.prg"), 3);
    const int64_t waited = rig->clock()->now - start;
    EXPECT_GE(waited, 15000 + 2 * 200);
    EXPECT_LE(waited, 16000 + 2 * 2000 + 2 * 600 + 1000);
    EXPECT_EQ(rig->banks.Opens(), 2);
}

TEST_P(BankTransfer, FailedWriteCommitOrHeaderReadSetTheirErrors) {
    TGLMOD& gl = rig->gl;
    TMemoryStream s(RandomBytes(700, 4));
    rig->banks.FailWritesAfter(1);
    EXPECT_FALSE(gl.SendFile(&s, "a.prg", 0));
    EXPECT_EQ(gl.LastError, BankLinkWriteFailed);
    EXPECT_EQ(rig->banks.WriteOffsets(), (std::vector<uint32_t>{0, 256, 256, 256}));  // 3 attempts
    EXPECT_EQ(rig->banks.Commits(), 0);

    rig->banks.FailWritesAfter(-1);
    rig->banks.SetCommitAnswer("\x15");
    EXPECT_FALSE(gl.SendFile(&s, "a.prg", 0));
    EXPECT_EQ(gl.LastError, BankLinkCommitFailed);

    rig->banks.SetSilentReads(true);
    TMemoryStream back;
    EXPECT_FALSE(gl.ReceiveFile(back));
    EXPECT_EQ(gl.LastError, BankLinkHeaderNotRead);
}

TEST_P(BankTransfer, SpoiledSumsFailTheHeaderReadOnce) {
    TGLMOD& gl = rig->gl;
    TMemoryStream s(RandomBytes(300, 4));
    gl.Bank = 2;
    ASSERT_TRUE(gl.SendFile(&s, "a.prg", 0));
    rig->base.sim.SetBadCheck(true);
    const int reads = rig->banks.Reads();
    TMemoryStream header;
    EXPECT_FALSE(gl.ReadBlockToStream(header, BankHeaderOffset, BankHeaderSize));
    EXPECT_EQ(gl.LastError, BankLinkBadData);
    EXPECT_EQ(header.Size(), 0u);
    TMemoryStream back;
    EXPECT_FALSE(gl.ReceiveFile(back));
    EXPECT_EQ(gl.LastError, BankLinkHeaderNotRead);
    EXPECT_EQ(back.Size(), 0u);
    EXPECT_EQ(rig->banks.Reads() - reads, 2);  // one request each: a data reply is not asked again
}

TEST_P(BankTransfer, HeaderClaimingMoreThanABankIsRefused) {
    TBankSim::Bank b;
    b.header.assign(256, 0);
    b.header[0] = '0';
    IntToBytesBE(BankCapacityBytes + 1, b.header.data() + 4, 4);
    std::memcpy(b.header.data() + 128, "big.prg", 7);
    b.data.assign(BankCapacityBytes + 1, 1);
    rig->banks.Put(1, b);
    rig->gl.Bank = 1;
    TMemoryStream back;
    EXPECT_FALSE(rig->gl.ReceiveFile(back));
    EXPECT_EQ(rig->gl.LastError, BankLinkHeaderNotRead);
    EXPECT_EQ(back.Size(), 0u);
}

TEST_P(BankTransfer, FiveSilentBanksEndTheListEarly) {
    rig->banks.SetSilentReads(true);
    std::vector<std::string> names, info;
    EXPECT_TRUE(rig->gl.ReadBankList(nullptr, names, false, info));
    EXPECT_EQ(names, std::vector<std::string>(16));
    EXPECT_EQ(info, std::vector<std::string>(16));
    EXPECT_EQ(rig->banks.Reads(), 5 * 2);  // five banks, two tries each
    EXPECT_EQ(rig->gl.BanksRead, 0);           // which tells them from sixteen empty banks
    // Garbled answers are no headers either.
    rig->banks.SetSilentReads(false);
    rig->base.sim.SetBadCheck(true);
    EXPECT_TRUE(rig->gl.ReadBankList(nullptr, names, false, info));
    EXPECT_EQ(rig->gl.BanksRead, 0);
}

// A controller slower than the reply time-out answers after the link gave up;
// those answers must not pass for the replies of the next requests.
TEST_P(BankTransfer, LateAnswersAreNotTakenForLaterRequests) {
    TGLMOD& gl = rig->gl;
    TBankSim::Bank one, two;
    for (auto* b : {&one, &two}) b->header.assign(256, 0);
    one.header[2] = 0;
    std::memcpy(one.header.data() + 128, "One.prg", 7);
    one.data = RandomBytes(300, 9);
    IntToBytesBE(300, one.header.data() + 4, 4);
    two.header[2] = 1;
    std::memcpy(two.header.data() + 128, "Two.prg", 7);
    rig->banks.Put(1, one);
    rig->banks.Put(2, two);

    // The read-back of bank 2 times out; its late header answers land afterwards
    // (one after the other: the second 20 s after the first).
    rig->base.sim.SetLateInLinkTime(20000);
    gl.Bank = 2;
    TMemoryStream back;
    EXPECT_FALSE(gl.ReceiveFile(back));
    EXPECT_EQ(gl.LastError, BankLinkHeaderNotRead);
    rig->base.sim.SetLateInLinkTime(0);
    Sleep(45000);
    std::vector<std::string> names, info;
    ASSERT_TRUE(gl.ReadBankList(nullptr, names, false, info));
    EXPECT_EQ(names[0], "One.prg");  // not bank 2's name a second time
    EXPECT_EQ(names[1], "Two.prg");

    // Reading the names bank alone times out; its late (empty) header must not
    // make the next read-back an empty success.
    rig->base.sim.SetLateInLinkTime(20000);
    ASSERT_TRUE(gl.ReadBankList(nullptr, names, true, info));
    EXPECT_EQ(names, std::vector<std::string>{""});
    rig->base.sim.SetLateInLinkTime(0);
    Sleep(45000);
    gl.Bank = 1;
    ASSERT_TRUE(gl.ReceiveFile(back)) << gl.LastError;
    EXPECT_EQ(back.Bytes(), one.data);
}

INSTANTIATE_TEST_SUITE_P(Bank, BankTransfer, ::testing::Values(TTransport::Tcp, TTransport::Pty),
                         [](const auto& info) { return TransportName(info.param); });

// Real time, short: the controller answers "busy" twice and acknowledges 0.6 s later.
TEST(BankRealTime, LateAcknowledgementOpensTheBank) {
    for (TTransport t : {TTransport::Tcp, TTransport::Pty}) {
        SCOPED_TRACE(TransportName(t));
        TTransferRig rig(t, false);
        ASSERT_EQ(rig.gl.Connect(), 0);
        rig.gl.LanSendPause = 0;
        rig.banks.ScriptOpens({{"\x15"}, {std::string("\x15\x06", 2), 600}});
        TMemoryStream s(RandomBytes(600, 8));
        rig.gl.Bank = 2;
        ASSERT_TRUE(rig.gl.SendFile(&s, "late.prg", 0)) << rig.gl.LastError;
        EXPECT_EQ(rig.banks.Get(2).data, s.Bytes());
        rig.gl.Disconnect();
    }
}

// On the pseudo-terminal: a controller that answers some requests after the link
// gave up. Up to half a time-out late, the line is let settle before the next
// request, so the late header does not land on the next bank's line nor pass for the
// header of the bank being received. Margins: 150 ms or more. In link time the
// outcome is exact; in real time a loaded machine may give up on more, so a bank
// shows its own name or none, and a read-back its own bytes or fails. Before and
// after the late ones, prompt requests with a time-out no loaded machine outlasts
// must give their answers in real time too.
void LateHeaders(bool linkTime) {
    TTransferRig rig(TTransport::Pty, linkTime);
    ASSERT_EQ(rig.gl.Connect(), 0);
    TGLMOD& gl = rig.gl;
    gl.Tries = 1;
    gl.ReplyTimeout = 600;
    for (int bank : {3, 4}) {
        TBankSim::Bank b;
        b.header.assign(256, 0);
        b.header[2] = static_cast<uint8_t>(bank - 1);
        const std::string name = bank == 3 ? "Three.prg" : "Four.prg";
        std::memcpy(b.header.data() + 128, name.data(), name.size());
        rig.banks.Put(bank, b);
    }
    TBankSim::Bank one;
    one.header.assign(256, 0);
    std::memcpy(one.header.data() + 128, "One.prg", 7);
    one.data = RandomBytes(600, 4);
    IntToBytesBE(600, one.header.data() + 4, 4);
    rig.banks.Put(1, one);
    // The header read of a bank: 'R', bank - 1, offset FFFFFF.
    auto headerOf = [](const SimFrame& f) {
        const std::string& b = f.body;
        return b.size() == 11 && b[4] == 'R' && b.compare(6, 3, "\xFF\xFF\xFF") == 0 ? b[5] + 1 : 0;
    };
    auto lateFor = [&](std::function<int(int)> ms) {
        if (!linkTime) {
            rig.base.sim.SetLateFor([=](const SimFrame& f) { return ms(headerOf(f)); });
            return;
        }
        rig.base.sim.UseLinkTime();
        rig.base.sim.SetFaults([=](const SimFrame& f, int) {
            SimFault fault;
            fault.lateMs = ms(headerOf(f));
            return fault;
        });
    };

    auto promptly = [&](auto run) {
        gl.ReplyTimeout = 4000;
        const auto got = run();
        gl.ReplyTimeout = 600;
        return got;
    };
    auto receiveOne = [&] {
        gl.Bank = 1;
        TMemoryStream back;
        return gl.ReceiveFile(back) ? back.Bytes() : std::vector<uint8_t>{};
    };
    EXPECT_EQ(promptly(receiveOne), one.data) << gl.LastError;

    // Bank 3's header 150 ms past the time-out, bank 4's within it.
    lateFor([](int bank) { return bank == 3 ? 750 : bank == 4 ? 400 : 0; });
    std::vector<std::string> names, info;
    gl.ReadBankList(nullptr, names, false, info);
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names[2], "");
    if (linkTime || gl.BankAnswered[3])
        EXPECT_EQ(names[3], "Four.prg");  // not bank 3's
    else
        EXPECT_EQ(names[3], "");
    if (linkTime)
        EXPECT_EQ(gl.BanksRead, 15);
    else
        EXPECT_LE(gl.BanksRead, 15);
    ASSERT_TRUE(rig.base.sim.WaitIdle(2000));

    // The names bank read alone, given up; its late empty header must not make the
    // receive of bank 1 an empty success. In real time a slow poll may still take that
    // header in its own wait: the names bank then shows empty, as it is.
    lateFor([](int bank) { return bank == NamesTableBank ? 750 : bank == 1 ? 400 : 0; });
    gl.ReadBankList(nullptr, names, true, info);
    if (linkTime)
        EXPECT_EQ(gl.BanksRead, 0);
    else
        EXPECT_LE(gl.BanksRead, 1);
    EXPECT_EQ(names, std::vector<std::string>{""});
    EXPECT_EQ(gl.BankAnswered, std::vector<bool>{gl.BanksRead == 1});
    gl.Bank = 1;
    TMemoryStream back;
    const bool received = gl.ReceiveFile(back);
    if (linkTime) {
        EXPECT_TRUE(received) << gl.LastError;
    }
    if (received) {
        EXPECT_EQ(back.Bytes(), one.data);
    } else {
        EXPECT_NE(gl.LastError, LinkSuccess);
    }

    // Every late answer out: every bank answers the list, and bank 1 reads back.
    lateFor([](int) { return 0; });
    ASSERT_TRUE(rig.base.sim.WaitIdle(10000));
    promptly([&] { return gl.ReadBankList(nullptr, names, false, info); });
    EXPECT_EQ(gl.BanksRead, 16);
    EXPECT_EQ(names, (std::vector<std::string>{"One.prg", "", "Three.prg", "Four.prg", "", "", "", "", "", "", "", "", "",
                                               "", "", ""}));
    EXPECT_EQ(promptly(receiveOne), one.data) << gl.LastError;
    gl.Disconnect();
}

TEST(BankLinkTime, LateHeadersAreNotTakenForTheNextRequest) { LateHeaders(true); }
TEST(BankRealTime, LateHeadersAreNotTakenForTheNextRequest) { LateHeaders(false); }

}  // namespace
