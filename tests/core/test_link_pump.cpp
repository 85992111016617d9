// The window answers while a device action runs: the links pump its messages about
// every 1.5 s of the action, whatever its waits and pauses are made of, on both links
// and across all of an action's requests. In the link's time against the simulator,
// over the pty and TCP, with the waits, tries and pauses the window sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "MemoryStream.h"
#include "RandomBytes.h"
#include "SystemIdentity.h"
#include "TempDir.h"
#include "sim_units.h"
#include "srec_writer.h"
#include "transfer_rig.h"

namespace {

// When the window's messages were pumped: each pump, and the slices of every sleep of a
// second or more, which the window's clock pumps every 100 ms (TQtClock).
class TPumpLog {
public:
    // Hooks the clock so every pump and every long sleep lands in the log; the clock must outlive
    // this log because both hooks keep a reference to it.
    explicit TPumpLog(TFakeClock& clock) : clock_(clock) {
        // A pump is logged at the clock's time when it happens.
        clock.onPump = [this] { at_.push_back(clock_.now); };
        // The sleep hook already set on the clock is kept and called after this one, so chaining
        // the log onto it does not stop it from running.
        auto inner = clock.onSleep;
        // The hook is given the time at the end of the sleep, and the sleep's length is the last
        // entry in the clock's sleeps.
        clock.onSleep = [this, inner](int64_t now) {
            const int ms = clock_.sleeps.back();
            // Only sleeps of 1000 ms or more are logged as pumps every 100 ms. For example, a 1000
            // ms sleep ending at 5000 logs 4100, 4200 … 5000, which is ten entries. A shorter
            // sleep logs nothing and counts as a stretch without a pump.
            if (ms >= 1000)
                for (int64_t t = now - ms + 100; t <= now; t += 100) at_.push_back(t);
            // The sleep's slices are recorded before the earlier hook runs.
            if (inner) inner(now);
        };
    }
    // The longest stretch without a pump from `from` to now.
    int64_t LongestStretch(int64_t from) const {
        // Pumps before `from` are left out, so earlier activity cannot shorten the measured
        // stretch.
        std::vector<int64_t> at;
        for (int64_t t : at_)
            if (t >= from) at.push_back(t);
        // Slices are logged when their sleep ends, with times earlier than that, so entries are
        // sorted before neighbours are compared.
        std::sort(at.begin(), at.end());
        // The first gap is measured from `from`, so a late first pump still counts.
        int64_t longest = 0, last = from;
        for (int64_t t : at) {
            longest = std::max(longest, t - last);
            last = t;
        }
        // The gap after the last pump up to now also counts, and with no pumps at all the whole
        // span is one stretch. For example, from 0 with pumps at 400 and 1900 and now at 2500, the
        // gaps are 400, 1500 and 600, so the result is 1500.
        return std::max(longest, clock_.now - last);
    }

private:
    TFakeClock& clock_;
    std::vector<int64_t> at_;
};

// Returns the string's bytes without its terminating zero.
std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

// Both links set as the window sets them before its actions: bank actions tries 2 and a
// time-out of 2000 ms (4000 on LAN), the send pauses of each link on LAN.
struct TPumpRig {
    // `rig` is declared before `log`, so the rig's clock exists when the log hooks into it.
    explicit TPumpRig(TTransport t) : rig(t, true), log(*rig.clock()) {
        TSA& s = sa();
        s.LanSendPause = 350;
        s.Tries = 2;
        s.TargetAddress = ControllerAddress;
        TGLMOD& g = gl();
        g.LanSendPause = 600;
        g.Tries = 2;
        // The reply timeout is 2000 ms on the pty and 4000 ms over TCP.
        g.ReplyTimeout = 2000 + (t == TTransport::Tcp ? 2000 : 0);
        g.PanelAcross = 1;
        g.PanelDown = 1;
        // The counter is static, so it carries over between rigs unless it is reset here.
        TSA::PumpCounter = 0;
    }
    // The bank link is disconnected before the device link, whose line the bank link can be
    // talking on.
    ~TPumpRig() {
        gl().Disconnect();
        sa().Disconnect();
    }
    TSA& sa() { return rig.sa(); }
    TGLMOD& gl() { return rig.gl; }
    bool Tcp() const { return rig.base.transport == TTransport::Tcp; }
    // For example, 350 gives 350 ms on the pty and 2350 ms over TCP.
    int DeviceTimeout(int baseMs) const { return baseMs + (Tcp() ? 2000 : 0); }
    // Builds a 256-byte header: byte 2 holds the bank minus one, bytes 4–7 hold the size high byte
    // first (2000 gives 00 00 07 D0), and the name starts at byte 128. The data is random, seeded
    // by the bank number, so it repeats from run to run.
    void Hold(int bank, const std::string& name, size_t size) {
        TBankSim::Bank b;
        b.header.assign(256, 0);
        b.header[2] = static_cast<uint8_t>(bank - 1);
        for (int i = 0; i < 4; ++i) b.header[4 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
        std::memcpy(b.header.data() + 128, name.data(), name.size());
        b.data = RandomBytes(size, static_cast<uint32_t>(bank));
        rig.banks.Put(bank, b);
    }
    // A failed read is recorded as a test failure, and the names are returned anyway. The info
    // list is dropped.
    std::vector<std::string> List(bool namesBankOnly = false) {
        std::vector<std::string> names, info;
        EXPECT_TRUE(gl().ReadBankList(nullptr, names, namesBankOnly, info));
        return names;
    }

    TTransferRig rig;
    TPumpLog log;
};

// One device action, named for the trace, together with the poll interval that widens its bound. A
// `pollMs` of 0 means the device link's own poll interval is used.
struct TAction {
    const char* what;
    // The longest poll interval the action's waits use.
    int pollMs;
    void (*run)(TPumpRig&);
};

// Entry i is bank i+1, and it must match what HoldSome puts in the banks.
const std::vector<std::string> HeldNames{"One.prg", "", "Three.prg", "", "", "", "", "", "", "", "", "", "", "",
                                         "", "Sixteen.prg"};

// Fills banks 1, 3 and 16 and leaves bank 2 empty for the upload.
void HoldSome(TPumpRig& r) {
    r.Hold(1, "One.prg", 100);
    r.Hold(3, "Three.prg", 2000);
    r.Hold(16, "Sixteen.prg", 40);
}

const TAction Actions[] = {
    {"bank list", TGLMOD::BlockPollMs,
     [](TPumpRig& r) {
         ASSERT_EQ(r.gl().Connect(), 0);
         EXPECT_EQ(r.List(), HeldNames);
         // All 16 banks are read to build the list.
         EXPECT_EQ(r.gl().BanksRead, 16);
     }},
    {"full-bank upload and the list after it", TGLMOD::OpenPollMs,
     [](TPumpRig& r) {
         const std::vector<uint8_t> bytes = RandomBytes(BankCapacityBytes, 77);
         TMemoryStream s(bytes);
         ASSERT_EQ(r.gl().Connect(), 0);
         r.gl().Bank = 2;
         ASSERT_TRUE(r.gl().SendFile(&s, "Full.prg", 0)) << r.gl().LastError;
         EXPECT_EQ(r.rig.banks.Get(2).data, bytes);
         std::vector<std::string> names = HeldNames;
         // Index 1 is bank 2.
         names[1] = "Full.prg";
         EXPECT_EQ(r.List(), names);
     }},
    {"full-bank read-back", TGLMOD::BlockPollMs,
     [](TPumpRig& r) {
         // Replaces HoldSome's empty bank 2 with a full one.
         r.Hold(2, "Full.prg", BankCapacityBytes);
         ASSERT_EQ(r.gl().Connect(), 0);
         r.gl().Bank = 2;
         TMemoryStream back;
         ASSERT_TRUE(r.gl().ReceiveFile(back)) << r.gl().LastError;
         EXPECT_EQ(back.Bytes(), r.rig.banks.Get(2).data);
     }},
    {"names table to bank 17 and back", TGLMOD::OpenPollMs,
     [](TPumpRig& r) {
         // 999 names; the bank link talks on the line the device link opened.
         std::vector<uint8_t> table(999 * 16, ' ');
         // Each 16-byte record starts with a letter from A to Z in turn, so record 26 gets A again
         // and record 27 gets B.
         for (size_t i = 0; i < table.size(); i += 16) table[i] = static_cast<uint8_t>('A' + i / 16 % 26);
         TMemoryStream s(table);
         // Only the device link connects, and the bank link works over its line.
         ASSERT_TRUE(r.sa().Connect());
         r.gl().Bank = NamesTableBank;
         ASSERT_TRUE(r.gl().SendFile(&s, "Names.prg", 0)) << r.gl().LastError;
         EXPECT_EQ(r.List(true), std::vector<std::string>{"Names.prg"});
         TMemoryStream back;
         r.gl().Bank = NamesTableBank;
         ASSERT_TRUE(r.gl().ReceiveFile(back)) << r.gl().LastError;
         EXPECT_EQ(back.Bytes(), table);
     }},
    {"identification", 0,
     [](TPumpRig& r) {
         // Two power units, two displays, one with three of its six LED boards.
         TUnitsSim units{r.rig.base.sim, r.rig.loader};
         // Power units 0 and 1 are present, while 2 and 3 are absent.
         for (int i = 0; i < 4; ++i) units.SetPower(i, "V1.09", i < 2 ? SimUnitState::Present : SimUnitState::Absent);
         units.AddDisplay(1, "V1.14", "V2.05", 6);
         units.AddDisplay(2, "V1.15", "V2.06", 3);
         ASSERT_TRUE(r.sa().Connect());
         r.sa().ReplyTimeout = r.DeviceTimeout(350);
         TFoundUnits found;
         const TSistema s = ScanSystemVersions(r.sa(), found, {});
         EXPECT_EQ(s.PowerCount, 2);
         EXPECT_EQ(s.DisplayCount, 2);
         // The displays have 6 + 3 boards.
         EXPECT_EQ(s.BoardCount, 9);
         EXPECT_EQ(s.CpuVersions[1], "V1.15");
         EXPECT_EQ(s.BoardVersions[1][2], "V2.06");
         // The second display has only three boards, so index 3 is empty.
         EXPECT_EQ(s.BoardVersions[1][3], "");
     }},
    {"power-board firmware update", 0,
     [](TPumpRig& r) {
         TTempDir dir{"pw-pump"};
         const auto code = RandomBytes(4096, 3);
         const std::string path =
             dir.Write("Velkran.s19", WriteSRecords({{0x200, Text("Velkran V1.10")}, {0x3000, code}}));
         ASSERT_TRUE(r.sa().Connect());
         r.sa().Tries = 1;
         r.sa().ReplyTimeout = r.DeviceTimeout(300);
         ASSERT_TRUE(r.sa().UpdateMainBoardFirmware(path, true, nullptr)) << r.sa().LastError;
         const auto board = r.rig.loader.Board(SimBoard::Power);
         EXPECT_TRUE(board.finishOk);
         // Checks the last byte of the code placed at 0x3000.
         EXPECT_EQ(board.memory.at(0x3000 + 4095), code[4095]);
     }},
    {"LED-board firmware update", 0,
     [](TPumpRig& r) {
         TTempDir dir{"pw-pump"};
         std::vector<uint8_t> code = RandomBytes(2048, 4);
         std::memcpy(code.data() + 100, "QWT482", 6);
         const std::string path = dir.Write("Qwt.s19", WriteSRecords({{0xC200, code}}));
         ASSERT_TRUE(r.sa().Connect());
         r.sa().Tries = 1;
         r.sa().ReplyTimeout = r.DeviceTimeout(300);
         ASSERT_TRUE(r.sa().UpdateSubBoardFirmware(path, true, nullptr)) << r.sa().LastError;
         EXPECT_TRUE(r.rig.loader.Board(SimBoard::Display).finishOk);
     }},
    {"image into file slot 0", 0,
     [](TPumpRig& r) {
         const std::vector<uint8_t> image = RandomBytes(8000, 5);
         TMemoryStream s(image);
         ASSERT_TRUE(r.sa().Connect());
         r.sa().ReplyTimeout = r.DeviceTimeout(1000);
         ASSERT_TRUE(r.sa().SendFile(s, 0)) << r.sa().LastError;
         std::vector<uint8_t> got;
         ASSERT_TRUE(r.rig.files.Completed(0, got));
         EXPECT_EQ(got, image);
     }},
};

class LinkPump : public ::testing::TestWithParam<TTransport> {};

// Each action is bounded by one pump interval plus the longest poll its waits use.
TEST_P(LinkPump, NoDeviceActionLeavesTheWindowUnpumpedForLongerThanAPumpAndAPoll) {
    for (const TAction& a : Actions) {
        SCOPED_TRACE(a.what);
        // A fresh rig for each action keeps the pump log and the simulators from carrying over.
        TPumpRig r(GetParam());
        HoldSome(r);
        // The stretch is measured from here, so anything logged while the rig was built is left
        // out.
        const int64_t t0 = NowMs();
        a.run(r);
        const int64_t longest = r.log.LongestStretch(t0);
        // A `pollMs` of 0 falls back to the device link's poll interval.
        const int poll = a.pollMs > 0 ? a.pollMs : r.sa().Rules().PollMs;
        EXPECT_LE(longest, TLinkBase::PumpEveryMs + poll);
        // Reports the duration and the longest stretch without a pump for each action and link,
        // whether the check passed or not.
        std::printf("%-42s %s %8.1f s, longest without a pump %5.2f s\n", a.what, r.Tcp() ? "LAN" : "pty",
                    static_cast<double>(NowMs() - t0) / 1000.0, static_cast<double>(longest) / 1000.0);
    }
}

// Tests are named after the transport.
INSTANTIATE_TEST_SUITE_P(Link, LinkPump, ::testing::Values(TTransport::Pty, TTransport::Tcp),
                         [](const auto& info) { return TransportName(info.param); });

}  // namespace
