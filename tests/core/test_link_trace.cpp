// The wire trace: with PANELWRIGHT_TRACE set, one line per frame sent, reply read
// and stale input dropped, from both links; nothing at all when it is not set.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "LinkTrace.h"
#include "MemoryStream.h"
#include "RandomBytes.h"
#include "TempDir.h"
#include "transfer_rig.h"

namespace {

struct TTraceLine {
    long long ms;
    std::string link, direction, bytes;
};

// Reads a trace file back into lines. Each line must match the pattern or the test fails, but a
// bad line is skipped rather than stopping the read. For example "       0 SA    send 02 31" gives
// ms 0, link "SA", direction "send" and the two raw bytes 0x02 0x31.
std::vector<TTraceLine> ReadTrace(const std::string& path) {
    std::ifstream in(path);
    std::vector<TTraceLine> out;
    // The pattern is: leading spaces, a decimal time, the link SA or GLMOD, padding, the
    // direction, then at least one space-separated two-digit uppercase hex byte. A frame line with
    // no bytes fails the match.
    const std::regex form(R"(^ *(\d+) (SA|GLMOD) +(send|recv|drop)((?: [0-9A-F]{2})+)$)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, form)) << line;
        if (!m.empty()) {
            std::string bytes;
            std::istringstream hex(m[4].str());
            // std::hex stays set on the stream, so each token is read as one byte value from 0 to
            // 255.
            for (int b; hex >> std::hex >> b;) bytes += static_cast<char>(b);
            out.push_back({std::stoll(m[1].str()), m[2].str(), m[3].str(), bytes});
        }
    }
    return out;
}

// Sets the variable for one test and makes the links read it again, both ways.
class TTraceTarget {
public:
    // env_ is set in the initializer list, so the reload in the body already sees the new value.
    explicit TTraceTarget(const char* value) : env_("PANELWRIGHT_TRACE", value) { ReloadLinkTrace(); }
    ~TTraceTarget() { ReloadLinkTrace(); }

private:
    TScopedEnv env_;
};

}  // namespace

TEST(LinkTrace, BothLinksOneLinePerFrame) {
    for (TTransport t : {TTransport::Tcp, TTransport::Pty}) {
        SCOPED_TRACE(TransportName(t));
        TTempDir dir("pw-trace");
        const std::string path = dir / "wire.txt";
        TTraceTarget target(path.c_str());
        TTransferRig rig(t);
        ASSERT_TRUE(rig.sa().Connect());
        ControllerStatus st;
        ASSERT_TRUE(rig.sa().ReadStatus(st));
        TMemoryStream s(RandomBytes(10, 3));
        rig.gl.Bank = 2;
        ASSERT_TRUE(rig.gl.SendFile(&s, "a.prg", 0));
        // The answer comes 5000 ms late and only one try is allowed, so this read fails. The 6000
        // ms sleep then lets the late reply arrive and sit queued until the next frame drops it.
        rig.base.sim.SetLateInLinkTime(5000);  // a late answer, dropped before the next frame
        rig.sa().Tries = 1;
        EXPECT_EQ(rig.sa().ReadVersion(), "");
        rig.base.sim.SetLateInLinkTime(0);
        Sleep(6000);
        EXPECT_EQ(rig.sa().ReadVersion(), "V 3.05");

        const auto lines = ReadTrace(path);
        // The 12 lines are: a send and recv for the status read, three send/recv pairs for the
        // file, the unanswered version send, then drop, resend and recv.
        ASSERT_EQ(lines.size(), 2u + 6 + 1 + 3);
        EXPECT_EQ(lines[0].link, "SA");
        EXPECT_EQ(lines[0].direction, "send");
        EXPECT_EQ(lines[0].bytes, Bytes({4, 4, 0x91, 2, 0x3F, 3, 0xAF}));
        EXPECT_EQ(lines[1].direction, "recv");
        EXPECT_EQ(lines[1].bytes, TControllerSim::DataReply(0x91, std::string("\x40\x40\x61", 3)));
        for (int i = 2; i < 8; ++i) {
            EXPECT_EQ(lines[i].link, "GLMOD");
            EXPECT_EQ(lines[i].direction, i % 2 == 0 ? "send" : "recv");
            if (i % 2) {
                EXPECT_EQ(lines[i].bytes, "\x06");
            }
        }
        EXPECT_EQ(lines[2].bytes.substr(0, 8), std::string("\x04\x04" "0GA\x01\x01S", 8));  // the open
        EXPECT_EQ(lines[9].direction, "drop");
        EXPECT_EQ(lines[9].bytes, TControllerSim::DataReply(0x91, "V 3.05"));
        EXPECT_EQ(lines[11].bytes, TControllerSim::DataReply(0x91, "V 3.05"));
        // Every byte sent is in the trace, in order; times run on the link's clock.
        std::string sent;
        for (const auto& l : lines)
            if (l.direction == "send") sent += l.bytes;
        // Joining every sent frame must give exactly what the simulator received, so no frame is
        // missing, doubled or reordered.
        EXPECT_EQ(sent, rig.base.sim.Received());
        EXPECT_EQ(lines.front().ms, 0);
        for (size_t i = 1; i < lines.size(); ++i) EXPECT_GE(lines[i].ms, lines[i - 1].ms);
        // The drop is only logged after the 6000 ms sleep, so it is at least that far from the
        // timed-out send.
        EXPECT_GE(lines[9].ms - lines[8].ms, 6000);
    }
}

TEST(LinkTrace, StandardErrorAndOff) {
    TTransferRig rig(TTransport::Pty);
    ASSERT_TRUE(rig.sa().Connect());
    {
        TTraceTarget target("-");
        ::testing::internal::CaptureStderr();
        rig.sa().SendTextLine("ab", 1, false, 1, 1);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The time is right-aligned in eight columns and the link name is padded. The text "ab"
        // (61 62) is followed by space padding.
        EXPECT_EQ(err, "       0 SA    send 02 31 31 61 62 20 20 20 20 20 20 0A\n");
    }
    {
        // A null value unsets the variable, so nothing is written and tracing reports off.
        TTraceTarget target(nullptr);
        ::testing::internal::CaptureStderr();
        rig.sa().SendTextLine("ab", 1, false, 1, 1);
        EXPECT_EQ(rig.sa().ReadVersion(), "V 3.05");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(LinkTraceOn());
    }
}
