// The program-bank link: frame, reply wait and read, reply parser, connect.
#include <gtest/gtest.h>

#include <cstring>

#include "MemoryStream.h"
#include "Utils.h"
#include "transfer_rig.h"

namespace {

// Builds a reply frame: two 0x04 bytes, "0GD", the data length as a high byte then a low byte, the
// data, and a last byte that is SumChecksum over everything before it. For "ABC" that is 2 + 3 + 2
// + 3 = 10 bytes, with length bytes 0x00 0x03, then the checksum as byte 11.
std::string GdReply(const std::string& data) {
    std::string r = "\x04\x04" "0GD";
    r += static_cast<char>(data.size() >> 8);
    r += static_cast<char>(data.size() & 0xFF);
    r += data;
    r += static_cast<char>(SumChecksum(reinterpret_cast<const uint8_t*>(r.data()), static_cast<int>(r.size())));
    return r;
}

// Puts bytes in ReplyBuffer as if they had come from the line. The buffer is zeroed first, so
// whatever lies past the reply reads as 0. Longer input is cut to the buffer's size, and
// ReplyLength is the count actually copied.
void Load(TGLMOD& gl, const std::string& bytes) {
    std::memset(gl.ReplyBuffer, 0, sizeof gl.ReplyBuffer);
    const size_t n = std::min(bytes.size(), sizeof gl.ReplyBuffer);
    std::memcpy(gl.ReplyBuffer, bytes.data(), n);
    gl.ReplyLength = static_cast<int>(n);
}

// The two 0x15 bytes come before the header and must be skipped. The payload is copied out with a
// 0 written after its last byte.
TEST(GlmodParser, FindsTheReplyAfterStrayBytes) {
    TGLMOD gl;
    Load(gl, "\x15\x15" + GdReply("ABC"));
    int n = -1;
    ASSERT_TRUE(gl.ExtractBlockData(n));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(gl.Payload), 3), "ABC");
    EXPECT_EQ(gl.Payload[3], 0);
}

// Each reply must fail with BankLinkBadData and leave n at 0, not at -1. The empty reply has a
// valid checksum but a zero length, and noHeader has "0GX" where "0GD" belongs.
TEST(GlmodParser, RefusesWrongIncompleteOversizedOrEmptyReplies) {
    std::string wrongSum = GdReply("ABC");
    // Adding one to the last byte breaks only the checksum.
    wrongSum.back() = static_cast<char>(wrongSum.back() + 1);
    const std::string cut = GdReply(std::string(200, 'x')).substr(0, 100);  // length says 200, 93 came
    std::string oversized = GdReply(std::string(300, 'y'));                 // more than the payload holds
    const std::string empty = GdReply("");
    const std::string noHeader = "\x04\x04" "0GX\x00\x01" "A";
    for (const std::string* r : std::vector<const std::string*>{&wrongSum, &cut, &oversized, &empty, &noHeader}) {
        TGLMOD gl;
        Load(gl, *r);
        int n = -1;
        EXPECT_FALSE(gl.ExtractBlockData(n)) << r->size();
        EXPECT_EQ(gl.LastError, BankLinkBadData);
        EXPECT_EQ(n, 0);
    }
}

TEST(GlmodParser, LengthFieldOutsideTheBufferIsNotRead) {
    // A header at the very end of the buffer with a length pointing past it.
    TGLMOD gl;
    // The string is 1024 bytes, and the header's seven bytes are its last ones, with a length
    // field of 0xFFFF.
    std::string bytes(1024 - 7, '\0');
    bytes += std::string("\x04\x04" "0GD\xFF\xFF", 7);
    Load(gl, bytes);
    int n = -1;
    EXPECT_FALSE(gl.ExtractBlockData(n));
    EXPECT_EQ(n, 0);
}

TEST(GlmodLink, DefaultsAndDeviceNames) {
    TGLMOD gl;
    EXPECT_EQ(gl.Tries, 2);
    EXPECT_EQ(gl.ReplyTimeout, 2000);
    EXPECT_EQ(gl.PollInterval, 200);
    EXPECT_EQ(gl.LanSendPause, 600);
    EXPECT_EQ(gl.CommandLength, 1);
    EXPECT_EQ(gl.Comm.Baud(), 9600u);
    EXPECT_EQ(gl.BankCapacity, 65280);
    const std::vector<TPortEntry> none;
    // An empty port map means COM9 cannot be opened, so Connect returns 1 with LinkPortNotOpened.
    // The device name is still set, which lets the test check both spellings.
    SetPortMapOverride(&none);
    gl.ComPort = 9;
    EXPECT_EQ(gl.Connect(), 1);
    EXPECT_EQ(gl.LastError, LinkPortNotOpened);
    EXPECT_EQ(gl.Comm.DeviceName, "COM9");
    gl.ComPort = 10;
    gl.Connect();
    EXPECT_EQ(gl.Comm.DeviceName, "\\\\.\\COM10");
    // Clears the override so that later tests see the normal port map.
    SetPortMapOverride(nullptr);
}

// A short ConnectWaitMs keeps the failed TCP attempt quick. The fake clock records three 500 ms
// waits, and LastError keeps the 77 set beforehand.
TEST(GlmodLink, SocketThatNeverConnectsGivesOneAndLeavesTheError) {
    TFakeClock clock;
    TClientSocket socket;
    socket.ConnectWaitMs = 10;
    TGLMOD gl;
    gl.LanFlag = 1;
    gl.Socket = &socket;
    gl.IpAddress = "127.0.0.1";
    gl.TcpPort = 1;  // nothing listens there
    gl.LastError = 77;
    EXPECT_EQ(gl.Connect(), 1);
    EXPECT_EQ(gl.LastError, 77);
    EXPECT_EQ(std::count(clock.sleeps.begin(), clock.sleeps.end(), 500), 3);
}

// Runs each test once over TCP and once over a pseudo-terminal. A failed Connect in SetUp stops
// that test before its body runs.
class GlmodSim : public ::testing::TestWithParam<TTransport> {
protected:
    void SetUp() override {
        rig = std::make_unique<TTransferRig>(GetParam());
        ASSERT_EQ(rig->gl.Connect(), 0);
    }
    std::unique_ptr<TTransferRig> rig;
};

// With a silent simulator both tries go unanswered. The frame is "0GA", a 7-byte length, and the 7
// command bytes (14 bytes in all), then a checksum. There is one 300 ms pause between the two
// tries, and on TCP a 600 ms send pause before each frame.
TEST_P(GlmodSim, FrameLayoutAndTwoTriesWithOnePause) {
    TGLMOD& gl = rig->gl;
    rig->base.sim.SetSilent(true);
    const uint8_t cmd[] = {'R', 0x00, 0xFF, 0xFF, 0xFF, 0x01, 0x00};
    std::memcpy(gl.CommandBytes, cmd, sizeof cmd);
    gl.CommandLength = sizeof cmd;
    rig->clock()->sleeps.clear();
    EXPECT_FALSE(gl.Transact());
    EXPECT_EQ(gl.LastError, LinkNoReply);
    ASSERT_TRUE(rig->base.sim.WaitFrames(2, 1000));
    const auto frames = rig->base.sim.Frames();
    ASSERT_EQ(frames.size(), 2u);
    const std::string expect = std::string("\x04\x04" "0GA\x00\x07R\x00\xFF\xFF\xFF\x01\x00", 14);
    EXPECT_EQ(frames[0].raw.substr(0, 14), expect);
    EXPECT_EQ(static_cast<uint8_t>(frames[0].raw[14]),
              SumChecksum(reinterpret_cast<const uint8_t*>(expect.data()), 14));
    EXPECT_TRUE(frames[0].checkOk);
    const auto& s = rig->clock()->sleeps;
    EXPECT_EQ(std::count(s.begin(), s.end(), 300), 1);
    if (GetParam() == TTransport::Tcp) {
        EXPECT_EQ(std::count(s.begin(), s.end(), 600), 2);  // send pause
    }
}

// A 3000 ms timeout polled every 200 ms gives 15 sleeps of 200. A timeout of 0 returns at once
// without sleeping.
TEST_P(GlmodSim, WaitRunsInPollsAndPumpsEveryOneAndAHalfSeconds) {
    TFakeClock& clock = *rig->clock();
    TGLMOD& gl = rig->gl;
    rig->base.sim.SetSilent(true);
    gl.ReplyTimeout = 3000;
    gl.PollInterval = 200;
    clock.sleeps.clear();
    clock.pumps = 0;
    EXPECT_FALSE(gl.ReadReply());
    EXPECT_EQ(gl.LastError, LinkNoReply);
    EXPECT_EQ(clock.sleeps, std::vector<int>(15, 200));
    EXPECT_EQ(clock.pumps, 1);  // at 1600 ms; the next would be at 3200

    clock.sleeps.clear();
    gl.ReplyTimeout = 0;
    EXPECT_FALSE(gl.WaitReply());
    EXPECT_TRUE(clock.sleeps.empty());
}

// Each scripted open answers with 0x06 as its third byte, which counts as the acknowledgement.
// SendFile then stores the stream's bytes in bank 4.
TEST_P(GlmodSim, HeaderRequestAcknowledgedByThirdByte) {
    rig->banks.ScriptOpens({{std::string("\x00\x00\x06", 3)}});
    TMemoryStream s(std::vector<uint8_t>(10, 1));
    EXPECT_TRUE(rig->gl.SendBankHeader(&s, 0, "a.prg"));
    EXPECT_EQ(rig->banks.Opens(), 1);
    // "Nothing came back" is judged by the count, not by a first byte of 0.
    rig->banks.ScriptOpens({{std::string("\x00\x00\x06", 3)}});
    EXPECT_EQ(rig->gl.OpenBank(&s, 0, "a.prg"), 0);
    rig->banks.ScriptOpens({{std::string("\x00\x00\x06", 3)}});
    rig->gl.Bank = 4;
    EXPECT_TRUE(rig->gl.SendFile(&s, "a.prg", 0)) << rig->gl.LastError;
    EXPECT_EQ(rig->banks.Get(4).data, s.Bytes());
}

// With Tries at 0, Transact sends no frame and reports LinkNoReply.
TEST_P(GlmodSim, NoTriesSendNothingAndAStaleReplyDoesNotCount) {
    TGLMOD& gl = rig->gl;
    gl.Tries = 0;
    gl.LastError = 0;
    EXPECT_FALSE(gl.Transact());
    EXPECT_EQ(gl.LastError, LinkNoReply);
    // An acknowledgement left from an earlier exchange is not this open's answer.
    Load(gl, "\x06");
    TMemoryStream s(std::vector<uint8_t>(10, 1));
    EXPECT_EQ(gl.OpenBank(&s, 0, "a.prg"), 1);
    EXPECT_EQ(rig->base.sim.FrameCount(), 0u);
}

// The names file: the device link connects, the bank link talks on that line.
TEST(GlmodLine, TalksOnTheLineTheDeviceLinkOpened) {
    // For each transport, the device link opens the line and the bank link's list read uses it,
    // with one read on the simulator. Disconnecting the device link disables the line.
    for (TTransport t : {TTransport::Tcp, TTransport::Pty}) {
        SCOPED_TRACE(TransportName(t));
        TTransferRig rig(t);
        ASSERT_TRUE(rig.sa().Connect());
        std::vector<std::string> names, info;
        ASSERT_TRUE(rig.gl.ReadBankList(nullptr, names, true, info));
        EXPECT_EQ(rig.gl.LastError, LinkSuccess);
        EXPECT_EQ(rig.banks.Reads(), 1);
        rig.sa().Disconnect();
        EXPECT_EQ(rig.sa().Comm.Enabled(), false);
    }
}

// A connect of either link chooses the line for both: after switching to LAN,
// the bank link that last connected on the serial port follows the device link.
TEST(GlmodLine, FollowsTheLastConnectOfEitherLink) {
    // The first list read goes over the pseudo-terminal. After both links are pointed at the
    // simulator's TCP port and the device link reconnects, the bank link's next read arrives as a
    // non-tty frame.
    TTransferRig rig(TTransport::Pty);
    const int port = rig.base.sim.StartTcp();
    ASSERT_EQ(rig.gl.Connect(), 0);
    std::vector<std::string> names, info;
    ASSERT_TRUE(rig.gl.ReadBankList(nullptr, names, true, info));
    for (TLinkBase* link : std::initializer_list<TLinkBase*>{&rig.sa(), &rig.gl}) {
        link->LanFlag = 1;
        link->IpAddress = "127.0.0.1";
        link->TcpPort = port;
        link->Socket = &rig.base.socket;
    }
    ASSERT_TRUE(rig.sa().Connect());
    ASSERT_TRUE(rig.gl.ReadBankList(nullptr, names, true, info));
    const auto frames = rig.base.sim.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0].tty);
    EXPECT_FALSE(frames[1].tty);
}

// Test names come from TransportName, one per transport.
INSTANTIATE_TEST_SUITE_P(Glmod, GlmodSim, ::testing::Values(TTransport::Tcp, TTransport::Pty),
                         [](const auto& info) { return TransportName(info.param); });

}  // namespace
