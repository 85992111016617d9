// Firmware loader: whole update sequences recorded by the simulated boards, in
// virtual time (the fixed sleeps of seconds cost nothing), over the pseudo-terminal
// (which records the baud rate of every frame) and TCP.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "MemoryStream.h"
#include "SRecord.h"
#include "Utils.h"
#include "TempDir.h"
#include "srec_writer.h"
#include "RandomBytes.h"
#include "SystemIdentity.h"
#include "sim_units.h"
#include "transfer_rig.h"

namespace {

std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

// One line per loader event, for readable comparisons.
std::string Describe(const LoaderEvent& e, bool withBaud) {
    char buf[128];
    std::string what = e.what;
    if (e.what == "erase") what += " " + std::to_string(e.value);
    if (e.what == "write") {
        std::snprintf(buf, sizeof buf, " %X+%zu", e.value, e.data.size());
        what += buf;
    }
    if (e.what == "finish") {
        std::snprintf(buf, sizeof buf, " %X %u %04X", e.value, e.count, e.sum);
        what += buf;
    }
    std::snprintf(buf, sizeof buf, "@%02X", e.address);
    what += buf;
    if (withBaud) what += "/" + std::to_string(e.baud);
    if (!e.valid) what += " INVALID";
    return what;
}

class LoaderUpdate : public ::testing::TestWithParam<TTransport> {
public:
    void SetUp() override {
        rig = std::make_unique<TTransferRig>(GetParam());
        ASSERT_TRUE(rig->sa().Connect());
        rig->sa().Tries = 2;
        rig->sa().ReplyTimeout = 2000;
    }
    void TearDown() override {
        rig->sa().Disconnect();
        rig.reset();
    }
    std::string File(const std::string& name, const std::string& text) { return dir.Write(name, text); }
    bool Pty() const { return GetParam() == TTransport::Pty; }
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const auto& e : rig->loader.Events()) out.push_back(Describe(e, Pty()));
        return out;
    }
    std::string At(const char* what, int address, int baud) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s@%02X", what, address);
        return Pty() ? std::string(buf) + "/" + std::to_string(baud) : std::string(buf);
    }
    int64_t Now() { return rig->clock()->now; }
    int Sleeps(int ms) {
        const auto& s = rig->clock()->sleeps;
        return static_cast<int>(std::count(s.begin(), s.end(), ms));
    }

    TTempDir dir{"pw-loader"};
    std::unique_ptr<TTransferRig> rig;
};

// The frames of a main-board update, as the loader must send them.
std::vector<std::string> MainBoardSequence(LoaderUpdate& t, bool power, const std::vector<uint8_t>& code,
                                           uint32_t sum) {
    const int a = power ? 0xA0 : 0x80;
    const int fast = power ? 115200 : 9600;
    std::vector<std::string> v;
    for (int i = 0; i < 8; ++i) v.push_back(t.At("H", 0xA0, 9600));
    for (int i = 0; i < 6; ++i) v.push_back(t.At("wake", a, 9600));
    for (int p = 5; p <= 53; ++p) v.push_back(t.At(("erase " + std::to_string(p)).c_str(), a, fast));
    for (size_t off = 0; off < code.size(); off += 128) {
        char w[32];
        std::snprintf(w, sizeof w, "write %zX+%zu", 0x3000 + off, std::min<size_t>(128, code.size() - off));
        v.push_back(t.At(w, a, fast));
    }
    char f[48];
    std::snprintf(f, sizeof f, "finish 3000 %zu %04X", code.size(), sum);
    v.push_back(t.At(f, a, fast));
    if (!power)
        for (int i = 0; i < 8; ++i) v.push_back(t.At("H0", 0xA0, 9600));
    return v;
}

uint32_t Sum16(const std::vector<uint8_t>& v) {
    uint32_t s = 0;
    for (uint8_t b : v) s = (s + b) & 0xFFFF;
    return s;
}

TEST_P(LoaderUpdate, PowerBoardSequenceStepByStep) {
    const auto code = RandomBytes(300, 1);
    const std::string path = File("Velkran.s19", WriteSRecords({{0x200, Text("Velkran V1.10")}, {0x3000, code}}));
    TRecordingProgress progress;
    ASSERT_TRUE(rig->sa().UpdateMainBoardFirmware(path, true, &progress));
    EXPECT_EQ(rig->sa().LastError, LinkSuccess);
    EXPECT_EQ(Events(), MainBoardSequence(*this, true, code, Sum16(code)));
    const auto board = rig->loader.Board(SimBoard::Power);
    EXPECT_TRUE(board.finishOk);
    EXPECT_EQ(board.erasedPages.size(), 49u);
    for (size_t i = 0; i < code.size(); ++i) ASSERT_EQ(board.memory.at(0x3000 + static_cast<uint32_t>(i)), code[i]);
    EXPECT_EQ(rig->sa().Comm.Baud(), 9600u);  // back to the rate before the update
    EXPECT_EQ(Sleeps(2000), 1);
    EXPECT_EQ(progress.maxes.front(), 300 / 128 + 48);
    EXPECT_EQ(progress.position, 49 + 3);
    EXPECT_FALSE(progress.visible);
}

TEST_P(LoaderUpdate, CpuBoardSequenceStepByStep) {
    const auto code = RandomBytes(256 + 17, 2);
    const std::string path = File("Morix.s19", WriteSRecords({{0x2000, Text("Morix")}, {0x3000, code}}, true));
    ASSERT_TRUE(rig->sa().UpdateMainBoardFirmware(path, false, nullptr));
    EXPECT_EQ(rig->sa().LastError, LinkSuccess);
    EXPECT_EQ(Events(), MainBoardSequence(*this, false, code, Sum16(code)));
    EXPECT_TRUE(rig->loader.Board(SimBoard::Cpu).finishOk);
    EXPECT_EQ(rig->clock()->sleeps.back(), 5000);
    EXPECT_EQ(Sleeps(1000), 1);
}

TEST_P(LoaderUpdate, DisplayBoardSequenceWithAndWithoutWakeUp) {
    auto code = RandomBytes(600, 3);
    std::memcpy(code.data() + 10, "QWT482", 6);
    code[75] = 0x12;
    code[76] = 0x34;
    const std::string text = WriteSRecords({{0xC200, code}, {0xF800, RandomBytes(32, 4)}});
    const std::string path = File("QWT482.s19", text);
    auto expectImage = code;
    expectImage[75] = expectImage[76] = 0xFF;

    for (bool wake : {true, false}) {
        SCOPED_TRACE(wake ? "wake-up" : "no wake-up");
        rig->loader.Clear();
        rig->clock()->sleeps.clear();
        TRecordingProgress progress;
        ASSERT_TRUE(rig->sa().UpdateSubBoardFirmware(path, wake, &progress));
        // 96 for the wake-up, then one step a block of the image.
        EXPECT_EQ(progress.maxes, (std::vector<int>{96, 600 / 128}));
        EXPECT_EQ(progress.position, 5);
        EXPECT_FALSE(progress.visible);
        std::vector<std::string> v;
        for (int i = 0; i < 8; ++i) v.push_back(At("H", 0xA0, 9600));
        if (wake)
            for (int i = 0; i < 8; ++i) v.push_back(At("wake", 0x80, 9600));
        v.push_back(At("erase 16777215", 0x80, 9600));
        for (size_t off = 0; off < code.size(); off += 128) {
            char w[32];
            std::snprintf(w, sizeof w, "write %zX+%zu", 0xC200 + off, std::min<size_t>(128, code.size() - off));
            v.push_back(At(w, 0x80, 9600));
        }
        char f[48];
        std::snprintf(f, sizeof f, "finish C200 600 %04X", Sum16(expectImage));
        v.push_back(At(f, 0x80, 9600));
        for (int i = 0; i < 8; ++i) v.push_back(At("H0", 0xA0, 9600));
        EXPECT_EQ(Events(), v);
        const auto board = rig->loader.Board(SimBoard::Display);
        EXPECT_TRUE(board.erasedAll);
        EXPECT_TRUE(board.finishOk);
        EXPECT_EQ(board.memory.at(0xC24B), 0xFF);
        EXPECT_EQ(board.memory.at(0xC24C), 0xFF);
        EXPECT_EQ(board.memory.count(0xF800), 0u);
        EXPECT_EQ(Sleeps(500), 1);
        EXPECT_EQ(rig->clock()->sleeps.back(), 8000);
    }
}

// The time budget below is the serial line's: this case runs on the pty only.
class LoaderUpdateSerial : public LoaderUpdate {};

TEST_P(LoaderUpdateSerial, SilentBoardCostsOneTimeOutPerFrame) {
    const auto code = RandomBytes(300, 5);
    const std::string path = File("Velkran.s19", WriteSRecords({{0x200, Text("Velkran")}, {0x3000, code}}));
    // The switch stays silent too: an answered "H" may take one poll or two,
    // depending on when the reply lands, which would make the total vary.
    rig->loader.FailBoard(SimBoard::Switch, true);
    rig->loader.FailBoard(SimBoard::Power, true);
    const int64_t start = Now();
    ASSERT_TRUE(rig->sa().UpdateMainBoardFirmware(path, true, nullptr));
    EXPECT_EQ(rig->sa().LastError, LinkSuccess);
    // Each silent frame costs its whole time-out: 8 "H" of 200 and the 2 s sleep,
    // 6 wake-ups of 400, 49 erasures of 800, 3 blocks of 800 plus the 100 ms
    // pause, the finish of 2000.
    EXPECT_EQ(Now() - start, 8 * 200 + 2000 + 6 * 400 + 49 * 800 + 3 * (800 + 100) + 2000);
    EXPECT_EQ(Events().size(), 8u + 6 + 49 + 3 + 1);
}

// Stopped before the erasure, to a silent installation: the erase frames go out with
// no reply wait at all; every other wait ends after its first poll.
TEST_P(LoaderUpdateSerial, StoppedEraseWaitsForNoReply) {
    const std::string path = File("Morix.s19", WriteSRecords({{0x200, Text("Morix")}, {0x3000, RandomBytes(300, 6)}}));
    rig->base.sim.SetSilent(true);
    rig->sa().Abort = true;
    const int64_t start = Now();
    EXPECT_FALSE(rig->sa().UpdateMainBoardFirmware(path, false, nullptr));
    rig->sa().Abort = false;
    EXPECT_EQ(rig->sa().LastError, LinkStopped);
    // 8 "H" of one 100 ms poll and the 2 s sleep, 6 wake-ups of one poll, 49 erasures of
    // nothing, 8 "H0" of one poll and the 1 s sleep, then the CPU board's 5 s.
    EXPECT_EQ(Now() - start, 8 * 100 + 2000 + 6 * 100 + 8 * 100 + 1000 + 5000);
    int erase = 0;
    for (const SimFrame& f : rig->base.sim.Frames()) erase += f.body.rfind("#!", 0) == 0;
    EXPECT_EQ(erase, 49);
}

TEST_P(LoaderUpdate, AbortStopsBeforeWritingAndKeepsItsError) {
    const auto code = RandomBytes(300, 6);
    const std::string path = File("Morix.s19", WriteSRecords({{0x200, Text("Morix")}, {0x3000, code}}));
    rig->sa().Abort = true;
    EXPECT_FALSE(rig->sa().UpdateMainBoardFirmware(path, false, nullptr));
    EXPECT_EQ(rig->sa().LastError, LinkStopped);
    int erase = 0, write = 0, finish = 0, leave = 0;
    for (const auto& e : rig->loader.Events()) {
        erase += e.what == "erase";
        write += e.what == "write";
        finish += e.what == "finish";
        leave += e.what == "H0";
    }
    EXPECT_EQ(erase, 49);  // the erase frames still go out
    EXPECT_EQ(write, 0);
    EXPECT_EQ(finish, 0);
    EXPECT_EQ(leave, 8);

    // The display board likewise: its erase-all goes out, nothing is written.
    rig->loader.Clear();
    auto qwt = RandomBytes(300, 9);
    std::memcpy(qwt.data(), "QWT482", 6);
    EXPECT_FALSE(rig->sa().UpdateSubBoardFirmware(File("q.s19", WriteSRecords({{0xC200, qwt}})), false, nullptr));
    EXPECT_EQ(rig->sa().LastError, LinkStopped);
    std::vector<std::string> what;
    for (const auto& e : rig->loader.Events())
        if (e.what != "H" && e.what != "H0") what.push_back(e.what);
    EXPECT_EQ(what, std::vector<std::string>{"erase"});
    rig->sa().Abort = false;
}

TEST_P(LoaderUpdate, AbortDuringWritingStopsAtTheNextBlock) {
    // A stop control sets the flag while the first block is under way: no second
    // block, no finish, error 41, and the power board's line back at its rate.
    const auto code = RandomBytes(600, 10);
    const std::string path = File("Velkran.s19", WriteSRecords({{0x200, Text("Velkran")}, {0x3000, code}}));
    TSA& sa = rig->sa();
    auto idle = rig->clock()->onSleep;
    rig->clock()->onSleep = [&](int64_t t) {
        idle(t);
        for (const auto& e : rig->loader.Events())
            if (e.what == "write") sa.Abort = true;
    };
    EXPECT_FALSE(sa.UpdateMainBoardFirmware(path, true, nullptr));
    rig->clock()->onSleep = idle;
    sa.Abort = false;
    EXPECT_EQ(sa.LastError, LinkStopped);
    int writes = 0, finish = 0;
    for (const auto& e : rig->loader.Events()) {
        writes += e.what == "write";
        finish += e.what == "finish";
    }
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(finish, 0);
    EXPECT_EQ(sa.Comm.Baud(), 9600u);
}

TEST_P(LoaderUpdate, FilesThatAreNotForTheBoardSendNothing) {
    const auto code = RandomBytes(300, 7);
    std::string badSum = WriteSRecords({{0x200, Text("Velkran")}, {0x3000, code}});
    const size_t rec = badSum.find("S1133010");
    ASSERT_NE(rec, std::string::npos);
    badSum[rec + 9] = badSum[rec + 9] == '0' ? '1' : '0';
    const struct {
        const char* name;
        std::string text;
        bool power;
    } cases[] = {
        {"wrong marker", WriteSRecords({{0x200, Text("Morix")}, {0x3000, code}}), true},
        {"bad record sum", badSum, true},
        {"truncated record", WriteSRecords({{0x200, Text("Velkran")}, {0x3000, code}}).substr(0, 120), true},
        {"blank first line", "\r\n" + WriteSRecords({{0x200, Text("Morix")}, {0x3000, code}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig->base.sim.ClearRecords();
        EXPECT_FALSE(rig->sa().UpdateMainBoardFirmware(File("fw.s19", c.text), c.power, nullptr));
        EXPECT_EQ(rig->sa().LastError, LinkWrongFirmware);
        EXPECT_EQ(rig->base.sim.FrameCount(), 0u);
    }
    EXPECT_FALSE(rig->sa().UpdateSubBoardFirmware(File("q.s19", WriteSRecords({{0xC200, Text("QWT48")}})), true,
                                                  nullptr));
    EXPECT_EQ(rig->sa().LastError, LinkWrongFirmware);
    EXPECT_EQ(rig->base.sim.FrameCount(), 0u);
    // A display-board file cut inside a record is not flashed in part, marker or not.
    auto qwt = RandomBytes(300, 9);
    std::memcpy(qwt.data(), "QWT482", 6);
    EXPECT_FALSE(rig->sa().UpdateSubBoardFirmware(File("cut.s19", WriteSRecords({{0xC200, qwt}}).substr(0, 200)),
                                                  true, nullptr));
    EXPECT_EQ(rig->sa().LastError, LinkWrongFirmware);
    EXPECT_EQ(rig->base.sim.FrameCount(), 0u);
}

// A file that cannot be read (gone, or a folder in its place) is not called the wrong
// one, and nothing is sent.
TEST_P(LoaderUpdate, AFileThatCannotBeReadIsToldSo) {
    const std::string folder = dir / "folder.s1x";
    std::filesystem::create_directory(folder);
    for (const std::string& path : {dir / "missing.s1x", folder}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(rig->sa().UpdateMainBoardFirmware(path, true, nullptr));
        EXPECT_EQ(rig->sa().LastError, LinkFileNotRead);
        EXPECT_FALSE(rig->sa().UpdateMainBoardFirmware(path, false, nullptr));
        EXPECT_EQ(rig->sa().LastError, LinkFileNotRead);
        EXPECT_FALSE(rig->sa().UpdateSubBoardFirmware(path, true, nullptr));
        EXPECT_EQ(rig->sa().LastError, LinkFileNotRead);
    }
    EXPECT_EQ(rig->base.sim.FrameCount(), 0u);
    EXPECT_EQ(TSA::FileNotReadText("/d/Velkran V1.10.s1x"), "The firmware file /d/Velkran V1.10.s1x cannot be read.");
}

TEST_P(LoaderUpdate, DisplayBoardIgnoresRecordSums) {
    auto code = RandomBytes(200, 8);
    std::memcpy(code.data(), "QWT482", 6);
    std::string text = WriteSRecords({{0xC200, code}});
    const size_t rec = text.find("S113C210");
    ASSERT_NE(rec, std::string::npos);
    text[rec + 9] = text[rec + 9] == '0' ? '1' : '0';  // a data digit: the sum no longer fits
    ASSERT_TRUE(rig->sa().UpdateSubBoardFirmware(File("q.s19", text), false, nullptr));
    EXPECT_TRUE(rig->loader.Board(SimBoard::Display).finishOk);
}

TEST_P(LoaderUpdate, WriteAndFinishFrameBytes) {
    // The edge cases: bytes 12 AB at 0x3000; then 300 bytes of FF.
    const std::string path =
        File("Velkran.s19", WriteSRecords({{0x100, Text("Velkran")}, {0x3000, {0x12, 0xAB}}}));
    ASSERT_TRUE(rig->sa().UpdateMainBoardFirmware(path, true, nullptr));
    std::string write, finish;
    for (const auto& f : rig->base.sim.Frames()) {
        if (f.kind == SimFrameKind::Command && f.body.rfind("#W", 0) == 0) write = f.raw;
        if (f.kind == SimFrameKind::Command && f.body.rfind("#?", 0) == 0) finish = f.raw;
    }
    const std::string body = "\x04\x04\xA0\x02#W003000" "12:;\x03";
    ASSERT_EQ(write.size(), body.size() + 1);
    EXPECT_EQ(write.substr(0, body.size()), body);
    EXPECT_EQ(static_cast<uint8_t>(write.back()),
              XorChecksum(reinterpret_cast<const uint8_t*>(body.data()), 2, static_cast<int>(body.size()) - 2));
    EXPECT_EQ(finish.substr(4, 18), "#?003000000002" "00;=");  // 0x12 + 0xAB = 0x00BD

    rig->base.sim.ClearRecords();
    const std::string ff =
        File("Velkran2.s19", WriteSRecords({{0x100, Text("Velkran")}, {0x3000, std::vector<uint8_t>(300, 0xFF)}}));
    ASSERT_TRUE(rig->sa().UpdateMainBoardFirmware(ff, true, nullptr));
    for (const auto& f : rig->base.sim.Frames())
        if (f.kind == SimFrameKind::Command && f.body.rfind("#?", 0) == 0) finish = f.raw;
    EXPECT_EQ(finish.substr(4, 18), "#?003000" "00012<" "2:=4");
}

TEST_P(LoaderUpdate, ImageEndingAtFirstAddressWritesNoBlock) {
    const std::string path = File("Morix.s19", WriteSRecords({{0x100, Text("Morix")}}));
    ASSERT_TRUE(rig->sa().UpdateMainBoardFirmware(path, false, nullptr));
    int writes = 0;
    std::string finish;
    for (const auto& e : rig->loader.Events()) {
        writes += e.what == "write";
        if (e.what == "finish") finish = Describe(e, false);
    }
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(finish, "finish 3000 0 0000@80");
}

INSTANTIATE_TEST_SUITE_P(Loader, LoaderUpdate, ::testing::Values(TTransport::Tcp, TTransport::Pty),
                         [](const auto& info) { return TransportName(info.param); });
INSTANTIATE_TEST_SUITE_P(Loader, LoaderUpdateSerial, ::testing::Values(TTransport::Pty),
                         [](const auto& info) { return TransportName(info.param); });

// ---- The loader switch and the probe, in virtual time on the pty ----

class LoaderSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<TTransferRig>(TTransport::Pty);
        ASSERT_TRUE(rig->sa().Connect());
    }
    std::unique_ptr<TTransferRig> rig;
};

TEST_F(LoaderSwitch, EnterAndLeaveSendEightFramesAndSleep) {
    TSA& sa = rig->sa();
    sa.Tries = 3;
    sa.ReplyTimeout = 1234;
    rig->loader.FailBoard(SimBoard::Switch, true);
    int64_t start = rig->clock()->now;
    EXPECT_TRUE(sa.EnterLoader());
    EXPECT_EQ(rig->clock()->now - start, 8 * 200 + 2000);  // each "H" one 200 ms time-out
    EXPECT_EQ(sa.Tries, 3);
    EXPECT_EQ(sa.ReplyTimeout, 1234);
    start = rig->clock()->now;
    EXPECT_TRUE(sa.LeaveLoader());
    EXPECT_EQ(rig->clock()->now - start, 8 * 200 + 1000);
    const auto events = rig->loader.Events();
    ASSERT_EQ(events.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(events[i].what, i < 8 ? "H" : "H0");
}

TEST_F(LoaderSwitch, ProbeRunsAtFastRateAndRestoresIt) {
    TSA& sa = rig->sa();
    ASSERT_EQ(sa.Comm.Baud(), 9600u);
    EXPECT_TRUE(sa.ProbeLoader());
    EXPECT_EQ(sa.Comm.Baud(), 9600u);
    ASSERT_FALSE(rig->loader.Events().empty());
    EXPECT_EQ(rig->loader.Events().back().baud, 115200u);
    rig->loader.FailBoard(SimBoard::Probe, true);
    EXPECT_FALSE(sa.ProbeLoader());
    EXPECT_EQ(sa.LastError, LinkNoReply);
    EXPECT_EQ(sa.Comm.Baud(), 9600u);
}

// The probe is answered only at the loader's fast rate: at the line's usual rate the
// boards stay silent, so only a link that switches the rate finds them.
TEST_F(LoaderSwitch, ProbeAtTheUsualRateGetsNoAnswer) {
    TSA& sa = rig->sa();
    const std::string probe = Bytes({4, 4, 0x91, 2, '#', 'I', 3, 0x91 ^ 2 ^ '#' ^ 'I' ^ 3});
    for (const uint32_t baud : {9600u, 115200u}) {
        SCOPED_TRACE(baud);
        sa.Comm.SetBaud(baud);
        ASSERT_TRUE(sa.Comm.Write(probe.data(), static_cast<int>(probe.size())));
        ASSERT_TRUE(rig->base.sim.WaitIdle(5000));
        ASSERT_FALSE(rig->loader.Events().empty());
        EXPECT_EQ(rig->loader.Events().back().what, "probe");
        EXPECT_EQ(rig->loader.Events().back().baud, baud);
        EXPECT_EQ(sa.Comm.InQueCount(), baud == 115200u ? 1 : 0);
        sa.Comm.PurgeIn();
    }
    sa.Comm.SetBaud(9600);
    // The link's probe switches to the fast rate for it, and back.
    EXPECT_TRUE(sa.ProbeLoader());
    EXPECT_EQ(rig->loader.Events().back().baud, 115200u);
    EXPECT_EQ(sa.Comm.Baud(), 9600u);
}

TEST_F(LoaderSwitch, ProbeTakesADataReplyWithTextAndRefusesOthers) {
    TSA& sa = rig->sa();
    std::string answer = TControllerSim::DataReply(0x91, "L1.0");
    rig->base.sim.AddHandler([&answer](const SimFrame& f) -> std::optional<std::string> {
        if (f.body == "#I") return answer;
        return std::nullopt;
    });
    EXPECT_TRUE(sa.ProbeLoader());
    answer = "\x15";
    EXPECT_FALSE(sa.ProbeLoader());
    EXPECT_EQ(sa.LastError, LinkWrongReply);
}

// A reply read that hands over a 06 that paid none of the probe's tries: what a wait
// hands over when a reply came that fits nothing owed and none of the request's own.
class TStrayAcknowledgementLink : public TSA {
protected:
    bool ReadLinkReply(bool) override {
        ReplyBuffer[0] = AckByte;
        ReplyLength = 1;
        return true;
    }
};

TEST(LoaderProbe, AnAcknowledgementThatPaidNoTryIsNoLoadersAnswer) {
    TStrayAcknowledgementLink sa;
    sa.Tries = 1;
    EXPECT_FALSE(sa.ProbeLoader());
    EXPECT_EQ(sa.LastError, LinkWrongReply);
}

// ---- The loader's state: units that answer only the loader's frames and version queries ----

std::string HexOf(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%s%02X", out.empty() ? "" : " ", c);
        out += b;
    }
    return out;
}

class LoaderState : public ::testing::TestWithParam<TTransport> {
public:
    void SetUp() override {
        rig = std::make_unique<TTransferRig>(GetParam());
        units = std::make_unique<TUnitsSim>(rig->base.sim, rig->loader);
        rig->loader.AnswerOnlyLoaderFrames(true);
        ASSERT_TRUE(rig->sa().Connect());
    }
    void TearDown() override {
        rig->sa().Disconnect();
        rig->base.sim.Stop();
    }
    // The frames the controller got between the last "H" and the first "H0" after it, in hex.
    std::vector<std::string> BetweenEnterAndLeave() {
        const std::vector<SimFrame> frames = rig->base.sim.Frames();
        size_t from = 0, to = frames.size();
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].body == "H") from = i + 1;
        for (size_t i = from; i < frames.size(); ++i)
            if (frames[i].body == "H0") {
                to = i;
                break;
            }
        std::vector<std::string> out;
        for (size_t i = from; i < to; ++i) out.push_back(HexOf(frames[i].raw));
        return out;
    }
    bool StatusQuerySent() {
        for (const SimFrame& f : rig->base.sim.Frames())
            if (f.raw == Bytes({4, 4, 0x91, 2, '?', 3, 0xAF})) return true;
        return false;
    }
    std::unique_ptr<TTransferRig> rig;
    std::unique_ptr<TUnitsSim> units;
};

// Display 1 lacks LED boards 3, 5 and 6, display 2 has all six, displays 3 and 4 none:
// the scan reports exactly those boards. Before a board that follows a silent one the
// link gets back in step with the controller's version query, never a status query.
TEST_P(LoaderState, IdentificationWithAbsentBoardsReportsTheBoardsThere) {
    units->SetPower(0, "V1.09");
    units->AddDisplay(1, "V1.14", "V2.05", 2);
    units->SetLed(1, 4, "V2.04");
    units->AddDisplay(2, "V1.15", "V2.05");
    TFoundUnits found;
    const TSistema s = ScanSystemVersions(rig->sa(), found, TScanView{});
    EXPECT_EQ(s.PowerCount, 1);
    EXPECT_EQ(s.DisplayCount, 2);
    EXPECT_EQ(s.CpuVersions[0], "V1.14");
    EXPECT_EQ(s.CpuVersions[1], "V1.15");
    EXPECT_EQ(s.CpuVersions[2], "");
    EXPECT_EQ(s.BoardVersions[0], (std::array<std::string, 6>{"V2.05", "V2.05", "", "V2.04", "", ""}));
    EXPECT_EQ(s.BoardVersions[1], (std::array<std::string, 6>{"V2.05", "V2.05", "V2.05", "V2.05", "V2.05", "V2.05"}));
    EXPECT_EQ(s.BoardCount, 9);
    EXPECT_FALSE(StatusQuerySent());
    const std::string version = "04 04 91 02 49 03 D9";
    const std::vector<std::string> display1 = {
        "04 04 81 02 49 03 C9",              // the CPU board
        "04 04 81 02 58 81 02 49 03 12",     // board 1
        "04 04 81 02 58 82 02 49 03 11",     // board 2
        "04 04 81 02 58 83 02 49 03 10",     // board 3, twice
        "04 04 81 02 58 83 02 49 03 10",
        version,                             // back in step
        "04 04 81 02 58 84 02 49 03 17",     // board 4
        "04 04 81 02 58 85 02 49 03 16",     // board 5, twice
        "04 04 81 02 58 85 02 49 03 16",
        version,
        "04 04 81 02 58 86 02 49 03 15",     // board 6, twice
        "04 04 81 02 58 86 02 49 03 15",
    };
    const std::vector<std::string> frames = BetweenEnterAndLeave();
    ASSERT_GE(frames.size(), display1.size());
    EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + static_cast<long>(display1.size())), display1);
    for (const std::string& f : frames) EXPECT_NE(f.substr(0, 14), "04 04 91 02 3F") << f;
}

// The service check's fan test after the last "H" went unacknowledged: the link gets in
// step with the version query, and the fan test is answered.
TEST_P(LoaderState, FanTestAfterALostAcknowledgementOfTheLoaderSwitch) {
    TSA& sa = rig->sa();
    units->SetPower(0, "V1.09");
    rig->base.sim.SetFaults([](const SimFrame& f, int i) {
        SimFault fault;
            fault.lostReply = f.body == "H" && i == 7;
            return fault;
    });
    sa.Tries = 2;
    sa.ReplyTimeout = 1000;
    ASSERT_TRUE(sa.EnterLoader());
    EXPECT_TRUE(sa.SendFanTest(3)) << sa.LastError;
    ASSERT_TRUE(sa.LeaveLoader());
    EXPECT_EQ(BetweenEnterAndLeave(), (std::vector<std::string>{"04 04 91 02 49 03 D9", "04 04 80 02 54 35 83 03 63"}));
    EXPECT_FALSE(StatusQuerySent());
}

INSTANTIATE_TEST_SUITE_P(Loader, LoaderState, ::testing::Values(TTransport::Tcp, TTransport::Pty),
                         [](const auto& info) { return TransportName(info.param); });

}  // namespace
