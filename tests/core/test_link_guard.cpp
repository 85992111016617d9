// The links refuse an operation started from inside another one's wait (a timer
// or a click run by the wait's message pump), across both links, since they share
// the line: nothing sent, nothing drained, and the first operation's reply intact.
#include <gtest/gtest.h>

#include <cstring>

#include "MemoryStream.h"
#include "RandomBytes.h"
#include "transfer_rig.h"

namespace {

class LinkGuard : public ::testing::TestWithParam<TTransport> {
protected:
    void SetUp() override {
        rig = std::make_unique<TTransferRig>(GetParam());
        ASSERT_TRUE(rig->sa().Connect());
        rig->gl.ReplyTimeout = 2000;
    }
    void TearDown() override {
        rig->clock()->onPump = nullptr;
        rig->sa().Disconnect();
        rig.reset();
    }
    TControllerSim& sim() { return rig->base.sim; }
    std::unique_ptr<TTransferRig> rig;
};

// Everything a pumped timer might start on either link, with what each must report.
struct TSecondTry {
    bool running = false;  // a timer does not fire again inside its own handler
    int pumps = 0;
    size_t framesBefore = 0, framesAfter = 0;
    int waitingBefore = 0, waitingAfter = 0;
    std::vector<int> saErrors, glErrors;
    std::vector<bool> results;
};

void TryEverything(TTransferRig& rig, TSecondTry& t) {
    if (t.running) return;
    t.running = true;
    TSA& sa = rig.sa();
    TGLMOD& gl = rig.gl;
    ++t.pumps;
    rig.base.sim.WaitIdle(300);
    t.framesBefore = rig.base.sim.FrameCount();
    t.waitingBefore = sa.BytesWaiting();
    ControllerStatus st;
    DisplayConfiguration c;
    TMemoryStream s(RandomBytes(20, 1));
    std::vector<std::string> names, info;
    const auto sa_ = [&](bool ok) {
        t.results.push_back(ok);
        t.saErrors.push_back(sa.LastError);
        sa.LastError = 0;
    };
    const auto gl_ = [&](bool ok) {
        t.results.push_back(ok);
        t.glErrors.push_back(gl.LastError);
        gl.LastError = 0;
    };
    sa_(sa.ReadStatus(st));
    sa_(sa.SendConfiguration(c));
    sa_(!sa.ReadVersion().empty());
    sa_(sa.SendFile(s, 0));
    sa_(sa.EnterLoader());
    sa_(sa.Connect());
    sa.SendTextLine("timer", 1, false, 1, 1);
    sa_(false);
    sa.DrainInput();
    sa_(false);
    gl_(gl.ReadBankList(nullptr, names, false, info));
    gl_(gl.SendFile(&s, "a.prg", 0));
    gl_(gl.Transact());
    gl_(gl.Connect() == 0);
    rig.base.sim.WaitIdle(300);
    t.framesAfter = rig.base.sim.FrameCount();
    t.waitingAfter = sa.BytesWaiting();
    t.running = false;
}

void ExpectAllRefused(const TSecondTry& t) {
    EXPECT_GE(t.pumps, 1);
    EXPECT_EQ(t.framesAfter, t.framesBefore);    // nothing sent
    EXPECT_EQ(t.waitingAfter, t.waitingBefore);  // nothing drained
    for (bool ok : t.results) EXPECT_FALSE(ok);
    for (int e : t.saErrors) EXPECT_EQ(e, LinkBusy);
    for (int e : t.glErrors) EXPECT_EQ(e, LinkBusy);
}

}  // namespace

TEST_P(LinkGuard, SecondOperationInsideADeviceLinkWaitIsRefused) {
    sim().SetStatus('x', 0x02, 'H' + 25);
    TSecondTry t;
    rig->clock()->onPump = [&] { TryEverything(*rig, t); };
    TSA::PumpCounter = TLinkBase::PumpAtStartMs;  // this wait pumps at its first poll
    rig->sa().LastError = 7;
    ControllerStatus st;
    ASSERT_TRUE(rig->sa().ReadStatus(st));
    EXPECT_EQ(st.Temperature, 25);
    EXPECT_TRUE(st.SensorError);
    EXPECT_EQ(rig->sa().LastError, 7);  // the status read leaves it; the refusals did not change it
    ExpectAllRefused(t);
    ASSERT_EQ(sim().FrameCount(), 1u);
    EXPECT_EQ(sim().Frames()[0].body, "?");
}

TEST_P(LinkGuard, SecondOperationInsideABankWaitIsRefused) {
    // The answer comes after the wait's pump (at 1.6 s), within its time-out.
    TBankSim::Bank b;
    b.header.assign(256, 0);
    std::memcpy(b.header.data() + 128, "Show.prg", 8);
    rig->banks.Put(1, b);
    sim().SetLateInLinkTime(1700 + (GetParam() == TTransport::Tcp ? 600 : 0));
    TSecondTry t;
    rig->clock()->onPump = [&] {
        sim().SetLateInLinkTime(0);
        TryEverything(*rig, t);
    };
    rig->gl.PollInterval = 200;
    rig->gl.ReplyTimeout = 3000;
    TMemoryStream header;
    ASSERT_TRUE(rig->gl.ReadBlockToStream(header, BankHeaderOffset, BankHeaderSize));
    EXPECT_EQ(TGLMOD::DecodeBankHeader(rig->gl.Payload).Name, "Show.prg");
    EXPECT_EQ(rig->gl.LastError, LinkSuccess);
    ExpectAllRefused(t);
    EXPECT_EQ(rig->banks.Reads(), 1);

    // Once the wait is over, both links work again.
    rig->clock()->onPump = nullptr;
    EXPECT_EQ(rig->sa().ReadVersion(), "V 3.05");
    std::vector<std::string> names, info;
    EXPECT_TRUE(rig->gl.ReadBankList(nullptr, names, false, info));
    EXPECT_EQ(names[0], "Show.prg");
}

INSTANTIATE_TEST_SUITE_P(Guard, LinkGuard, ::testing::Values(TTransport::Tcp, TTransport::Pty),
                         [](const auto& info) { return TransportName(info.param); });
