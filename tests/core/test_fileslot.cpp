// File slots: frames of the three commands and whole images into slot 0 of the
// simulated controller, over TCP and a pseudo-terminal.
#include <gtest/gtest.h>

#include <random>

#include "MemoryStream.h"
#include "RandomBytes.h"
#include "transfer_rig.h"

namespace {

// The sum frames the simulator recorded, as raw bytes.
std::vector<std::string> SumFrames(TControllerSim& sim) {
    // Only frames of kind Sum are kept, in the order the simulator recorded them, so tests can
    // count and compare the command frames sent.
    std::vector<std::string> out;
    for (const SimFrame& f : sim.Frames())
        if (f.kind == SimFrameKind::Sum) out.push_back(f.raw);
    return out;
}

// Each test runs once per transport, TCP and pseudo-terminal, against a fresh TTransferRig
// connected in SetUp.
class FileSlotSim : public ::testing::TestWithParam<TTransport> {
protected:
    void SetUp() override {
        rig = std::make_unique<TTransferRig>(GetParam());
        ASSERT_TRUE(rig->sa().Connect());
        // No target address, so every block records '0' as its address; two tries, so a command
        // left without reply goes out exactly twice before the send fails.
        rig->sa().TargetAddress = NoAddress;
        rig->sa().Tries = 2;
        rig->sa().ReplyTimeout = 2000;
    }
    void TearDown() override {
        rig->sa().Disconnect();
        rig.reset();
    }
    std::unique_ptr<TTransferRig> rig;
};

TEST_P(FileSlotSim, EveryWallSizeIntoSlotZero) {
    for (int across = 1; across <= 3; ++across) {
        for (int down = 1; down <= 5; ++down) {
            SCOPED_TRACE(std::to_string(across) + "x" + std::to_string(down));
            // across*96/8 bytes per row times down*16 rows: 1x1 gives 12*16 = 192 bytes, 3x5 gives
            // 36*80 = 2880.
            const size_t n = static_cast<size_t>(across * 96 / 8 * down * 16);
            const auto image = RandomBytes(n, static_cast<unsigned>(across * 10 + down));
            TMemoryStream s(image);
            ASSERT_TRUE(rig->sa().SendFile(s, 0)) << rig->sa().LastError;
            std::vector<uint8_t> got;
            ASSERT_TRUE(rig->files.Completed(0, got));
            EXPECT_EQ(got, image);
            EXPECT_EQ(rig->saProgress.max, 100);
            EXPECT_FALSE(rig->saProgress.visible);
        }
    }
    // Every end frame across all fifteen images was accepted by the simulated controller.
    EXPECT_EQ(rig->files.RefusedEnds(), 0);
    for (const auto& b : rig->files.Blocks()) ASSERT_EQ(b.address, '0');  // no address: '0'
}

TEST_P(FileSlotSim, BlocksOffsetsAndProgressOf129Bytes) {
    TMemoryStream s(RandomBytes(129, 1));
    ASSERT_TRUE(rig->sa().SendFile(s, 2));
    const auto blocks = rig->files.Blocks();
    // Data goes in blocks of at most 128 bytes: 129 bytes make a full block at offset 0 and a
    // one-byte block at offset 128.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].offset, 0u);
    EXPECT_EQ(blocks[0].size, 128u);
    EXPECT_EQ(blocks[1].offset, 128u);
    EXPECT_EQ(blocks[1].size, 1u);
    ASSERT_GE(rig->saProgress.maxes.size(), 1u);
    // The first progress maximum counts steps: begin, two blocks and end make 4, and the position
    // reaches it.
    EXPECT_EQ(rig->saProgress.maxes.front(), 4);
    EXPECT_EQ(rig->saProgress.position, 4);  // 1 + 2 blocks + 1
    std::vector<uint8_t> got;
    EXPECT_TRUE(rig->files.Completed(2, got));
}

TEST_P(FileSlotSim, EmptyStreamSendsBeginAndEndOnly) {
    TMemoryStream s;
    rig->sa().TargetAddress = 17;
    ASSERT_TRUE(rig->sa().SendFile(s, 7));
    const auto frames = SumFrames(rig->base.sim);
    // With no data only begin ('G' 'E') and end ('G' 'V') go out; slot 7 shows as 0xF7 and the end
    // carries size and sum zero.
    ASSERT_EQ(frames.size(), 2u);
    // The frame's last byte is its own sum, so it is taken from the frame rather than written out.
    EXPECT_EQ(frames[0], std::string("\x04\x04\x91GE\x00\x01\xF7", 8) + frames[0].back());
    EXPECT_EQ(frames[1].substr(0, 13), std::string("\x04\x04\x91GV\x00\x06\xF7\x00\x00\x00\x00\x00", 13));
    EXPECT_TRUE(rig->files.Blocks().empty());
}

TEST_P(FileSlotSim, EndCarriesSizeAndSixteenBitSum) {
    TMemoryStream s(std::vector<uint8_t>(300, 0xFF));
    ASSERT_TRUE(rig->sa().SendFile(s, 0));
    const auto frames = SumFrames(rig->base.sim);
    // 300 bytes split into 128, 128 and 44: begin, three blocks and end make five frames.
    ASSERT_EQ(frames.size(), 5u);
    // The end carries the 3-byte size 00 01 2C = 300 and the low 16 bits of the byte sum: 300 *
    // 0xFF = 76500 = 0x12AD4, kept as 2A D4.
    EXPECT_EQ(frames[4].substr(3, 10), std::string("GV\x00\x06\xF0\x00\x01\x2C\x2A\xD4", 10));
    // Write block: 'G' 'W', n + 4, slot, 3-byte offset, data.
    EXPECT_EQ(frames[3].substr(3, 8), std::string("GW\x00\x30\xF0\x00\x01\x00", 8));
    // The third block holds 44 bytes, so its length is 44 + 4 = 0x30 and its offset 256 = 00 01
    // 00; the frame is 3 header bytes, 8 command bytes, the data and one sum byte.
    EXPECT_EQ(frames[3].size(), 3u + 8 + 44 + 1);
}

TEST_P(FileSlotSim, UnacknowledgedCommandEndsWithErrorTen) {
    // 400 bytes make begin plus four blocks; frame index 2 is the second block.
    rig->files.SilentFrom(2);  // begin and the first block answered, then nothing
    TMemoryStream s(RandomBytes(400, 3));
    EXPECT_FALSE(rig->sa().SendFile(s, 0));
    EXPECT_EQ(rig->sa().LastError, LinkNoReply);
    // Tries is 2, so the unanswered block is sent twice and nothing after it goes out.
    EXPECT_EQ(SumFrames(rig->base.sim).size(), 2u + 2);  // the second block sent twice
    std::vector<uint8_t> got;
    EXPECT_FALSE(rig->files.Completed(0, got));
    EXPECT_FALSE(rig->saProgress.visible);
}

TEST_P(FileSlotSim, UnansweredEndFailsWithErrorTen) {
    rig->files.SilentFrom(2);  // begin and the one block answered, the end not
    TMemoryStream s(RandomBytes(10, 7));
    EXPECT_FALSE(rig->sa().SendFile(s, 0));
    EXPECT_EQ(rig->sa().LastError, LinkNoReply);
    const auto frames = SumFrames(rig->base.sim);
    // 10 bytes fit one block, so frame 2 is the end and frame 3 repeats it byte for byte.
    ASSERT_EQ(frames.size(), 4u);  // the end sent twice
    EXPECT_EQ(frames[2].substr(3, 2), "GV");
    EXPECT_EQ(frames[3], frames[2]);
    std::vector<uint8_t> got;
    EXPECT_FALSE(rig->files.Completed(0, got));
}

TEST_P(FileSlotSim, AbortFailsEveryCommandAfterOnePoll) {
    // With Abort set and the simulator silent, each try ends after one poll instead of waiting
    // ReplyTimeout, so the elapsed simulated time is exact.
    rig->sa().Abort = true;
    rig->base.sim.SetSilent(true);
    TMemoryStream s(RandomBytes(10, 3));
    const int64_t start = rig->clock()->now;
    EXPECT_FALSE(rig->sa().SendFile(s, 0));
    const int poll = GetParam() == TTransport::Tcp ? 250 : 20;
    const int pause = GetParam() == TTransport::Tcp ? 2 * 350 : 0;
    // The expected time is built from per-transport poll and pause values; changing either timing
    // changes this sum.
    EXPECT_EQ(rig->clock()->now - start, 2 * poll + 100 + pause);  // two tries, one pause
}

// The controller keeps a file only when the end's size and 16-bit sum match what
// the blocks brought: an end that does not is refused and the slot stays empty.
TEST(FileSlotEnd, AWrongSizeOrSumIsRefused) {
    // 04 04 A body S, S the 8-bit sum of all before it.
    auto frame = [](const std::string& body) {
        std::string f = std::string("\x04\x04\x91", 3) + body;
        // The closing byte is the 8-bit sum of every byte before it, header included.
        unsigned s = 0;
        for (char c : f) s += static_cast<uint8_t>(c);
        return f + static_cast<char>(s & 0xFF);
    };
    struct Case {
        const char* what;
        std::string sizeAndSum;  // 3-byte size, 2-byte sum
        bool kept;
    };
    // The blocks bring 10 20 30: 3 bytes, sum 0060.
    const Case cases[] = {
        {"right", std::string("\x00\x00\x03\x00\x60", 5), true},
        {"size one more", std::string("\x00\x00\x04\x00\x60", 5), false},
        {"size one less", std::string("\x00\x00\x02\x00\x60", 5), false},
        {"sum one more", std::string("\x00\x00\x03\x00\x61", 5), false},
        {"sum in the high byte", std::string("\x00\x00\x03\x01\x60", 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TControllerSim sim;
        TFileSlotSim files(sim);
        // A raw loopback TCP socket talks to the simulator directly, so frames with any size and
        // sum can be sent by hand.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(sim.StartTcp()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // Begin, one write of 10 20 30 at offset 0 into slot 0 (0xF0), and an end with the case's
        // size and sum, sent together.
        const std::string frames = frame(std::string("GE\x00\x01\xF0", 5)) +
                                   frame(std::string("GW\x00\x07\xF0\x00\x00\x00\x10\x20\x30", 11)) +
                                   frame(std::string("GV\x00\x06\xF0", 5) + c.sizeAndSum);
        ::send(fd, frames.data(), frames.size(), MSG_NOSIGNAL);
        std::string answers;
        pollfd p{fd, POLLIN, 0};
        // Reads until three reply bytes arrive, poll waits 5 s with no data, or the peer closes.
        while (answers.size() < 3 && ::poll(&p, 1, 5000) > 0) {
            char buf[16];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            answers.append(buf, static_cast<size_t>(n));
        }
        ::close(fd);
        // Begin and write are always answered 0x06 (ACK); only the end's reply depends on the
        // check, 0x15 (NAK) when refused.
        EXPECT_EQ(answers, std::string("\x06\x06") + (c.kept ? "\x06" : "\x15"));
        std::vector<uint8_t> got;
        EXPECT_EQ(files.Completed(0, got), c.kept);
        if (c.kept) {
            EXPECT_EQ(got, (std::vector<uint8_t>{0x10, 0x20, 0x30}));
        }
        // Each case has its own simulator, so a refused end counts exactly once.
        EXPECT_EQ(files.RefusedEnds(), c.kept ? 0 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(FileSlot, FileSlotSim, ::testing::Values(TTransport::Tcp, TTransport::Pty),
                         [](const auto& info) { return TransportName(info.param); });

// One real-time run on each line.
TEST(FileSlotRealTime, ImageIntoSlotZero) {
    for (TTransport t : {TTransport::Tcp, TTransport::Pty}) {
        SCOPED_TRACE(TransportName(t));
        TTransferRig rig(t, false);
        ASSERT_TRUE(rig.sa().Connect());
        rig.sa().LanSendPause = 0;
        rig.sa().ReplyTimeout = 2000;
        // 12 * 16 = 192 bytes, sent as blocks of 128 and 64.
        const auto image = RandomBytes(12 * 16, 4);  // one module
        TMemoryStream s(image);
        ASSERT_TRUE(rig.sa().SendFile(s, 0));
        std::vector<uint8_t> got;
        ASSERT_TRUE(rig.files.Completed(0, got));
        EXPECT_EQ(got, image);
        rig.sa().Disconnect();
    }
}

}  // namespace
