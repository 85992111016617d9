// The owed-try ledger on its own: sequences of sends, replies and time passing, and
// what each reply paid. The replies are cut by the reply assembler from their bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LinkLedger.h"
#include "sim.h"

namespace {

using O = TOwedLedger;

std::string B(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}
// A "GD" reply with these data bytes.
std::string Gd(const std::string& data) {
    std::string r = "\x04\x04" "0GD";
    r += static_cast<char>(data.size() >> 8);
    r += static_cast<char>(data.size() & 0xFF);
    r += data;
    r += static_cast<char>(TControllerSim::Sum8(r, r.size()));
    return r;
}
// A bank header: byte 2 the bank byte, byte 128 the name's first byte.
std::string Header(int bankByte, int nameByte) {
    std::string d(256, '\0');
    d[2] = static_cast<char>(bankByte);
    d[128] = static_cast<char>(nameByte);
    return Gd(d);
}
const std::string EmptyBank = Gd(std::string(256, '\xFF'));
std::string Damaged(std::string reply) {
    reply.back() = static_cast<char>(reply.back() ^ 0x55);
    return reply;
}
const std::string Ack = "\x06", Refusal = "\x15";
const std::string Version17 = TControllerSim::DataReply(0x91, "3.05");
const std::string Status17 = TControllerSim::DataReply(0x91, std::string("\x40\x40\x61", 3));

TReplyForm HeaderRead(int bank) { return {TReplyForm::Gd, -1, 0, 256, false, bank - 1}; }
TReplyForm BlockRead(int count) { return {TReplyForm::Gd, -1, 0, count, false, -1}; }
const TReplyForm VersionForm = TReplyForm::DataReply(0x91, 1);
const TReplyForm StatusForm = TReplyForm::DataReply(0x91, 3);
const TReplyForm AckForm = TReplyForm::Acknowledgement();

TReplyUnit Unit(const std::string& bytes) {
    TReplyAssembler a;
    std::vector<TReplyUnit> out;
    a.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), out);
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? TReplyUnit{} : out[0];
}

// One event of a sequence: a new request and its first try, another try of the request
// under way, a reply (and what it must have paid), time passing, or an expiry check.
struct TStep {
    enum Kind { Request, Try, Reply, Pass, Expire, Forget } kind;
    TReplyForm form{};
    std::string bytes{};
    O::TOutcome want = O::Unowed;
    int ms = 0;
};
TStep Req(const TReplyForm& f, int timeoutMs = 1000) { return {TStep::Request, f, {}, O::Unowed, timeoutMs}; }
TStep Try(const TReplyForm& f, int timeoutMs = 1000) { return {TStep::Try, f, {}, O::Unowed, timeoutMs}; }
TStep Rep(const std::string& b, O::TOutcome want) { return {TStep::Reply, {}, b, want, 0}; }
TStep Pass(int ms) { return {TStep::Pass, {}, {}, O::Unowed, ms}; }
TStep ExpireAt() { return {TStep::Expire}; }
TStep ForgetAll() { return {TStep::Forget}; }

const char* Name(O::TOutcome o) {
    switch (o) {
        case O::Earlier: return "earlier";
        case O::Claimed: return "claimed";
        case O::Unowed: return "unowed";
        case O::Answer: return "answer";
        case O::Wrong: return "wrong";
    }
    return "?";
}

struct TBook {
    O ledger;
    int64_t now = 0;
    void Run(const std::vector<TStep>& steps) {
        int i = 0;
        for (const TStep& s : steps) {
            SCOPED_TRACE("step " + std::to_string(i++));
            switch (s.kind) {
                case TStep::Request: ledger.BeginRequest(); [[fallthrough]];
                case TStep::Try: ledger.Owe(now, now + s.ms, s.ms, s.form); break;
                case TStep::Reply:
                    ledger.Input(now);
                    EXPECT_EQ(std::string(Name(ledger.Deliver(Unit(s.bytes), now))), Name(s.want));
                    break;
                case TStep::Pass: now += s.ms; break;
                case TStep::Expire: ledger.Expire(now); break;
                case TStep::Forget: ledger.Forget(); break;
            }
        }
    }
};

// ---- Replies that no check tells apart ----

// Request A sends two tries and request B two; the controller answers each try in
// order with the same bytes. Whatever the order of sends and replies (a reply comes
// after its own try), the first two replies pay A's tries and the last two B's: B
// never takes a reply of A's, and A's replies are its answers only while it is under way.
TEST(LinkLedger, RepliesNoCheckTellsApartPayTheTriesInOrderWhateverTheirTiming) {
    for (const std::string& reply : {Ack, Version17}) {
        const TReplyForm form = reply == Ack ? AckForm : VersionForm;
        int orders = 0;
        // Every interleaving of sends s0..s3 and replies r0..r3 with r_k after s_k.
        std::function<void(int, int, std::vector<int>&)> each = [&](int sent, int replied, std::vector<int>& seq) {
            if (sent == 4 && replied == 4) {
                ++orders;
                TBook book;
                std::string order;
                for (int e : seq) {
                    const bool send = e < 4;
                    const int k = send ? e : e - 4;
                    order += (send ? " s" : " r") + std::to_string(k);
                    if (send) {
                        if (k == 0 || k == 2) book.ledger.BeginRequest();
                        book.ledger.Owe(book.now, book.now + 1000, 1000, form);
                    } else {
                        book.ledger.Input(book.now);
                        const O::TOutcome got = book.ledger.Deliver(Unit(reply), book.now);
                        // B under way from s2 on: A's replies then paid an earlier request.
                        const bool bUnderWay = std::find(seq.begin(), seq.end(), 2) <
                                               std::find(seq.begin(), seq.end(), e);
                        const O::TOutcome want = k >= 2 ? O::Answer : bUnderWay ? O::Earlier : O::Answer;
                        EXPECT_EQ(std::string(Name(got)), Name(want)) << "reply " << k << " in" << order;
                    }
                    book.now += 100;
                }
                EXPECT_TRUE(book.ledger.Empty());
                return;
            }
            if (sent < 4) {
                seq.push_back(sent);
                each(sent + 1, replied, seq);
                seq.pop_back();
            }
            if (replied < sent) {
                seq.push_back(4 + replied);
                each(sent, replied + 1, seq);
                seq.pop_back();
            }
        };
        std::vector<int> seq;
        each(0, 0, seq);
        EXPECT_EQ(orders, 14);  // the Catalan number of 4
    }
}

// The reply assembler cuts the same replies whichever reads bring their bytes, so what
// each pays cannot depend on the split: two replies joined, or cut at every byte.
TEST(LinkLedger, WhatARepliesPaysDoesNotDependOnHowTheReadsFell) {
    const std::string both = Status17 + Version17;
    for (size_t cut = 0; cut <= both.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        O ledger;
        ledger.BeginRequest();
        ledger.Owe(0, 1000, 1000, StatusForm);
        ledger.BeginRequest();
        ledger.Owe(10, 1010, 1000, VersionForm);
        TReplyAssembler a;
        std::vector<TReplyUnit> units;
        a.Feed(reinterpret_cast<const uint8_t*>(both.data()), static_cast<int>(cut), units);
        a.Feed(reinterpret_cast<const uint8_t*>(both.data()) + cut, static_cast<int>(both.size() - cut), units);
        ASSERT_EQ(units.size(), 2u);
        EXPECT_EQ(units[0].bytes, Status17);
        EXPECT_EQ(ledger.Deliver(units[0], 20), O::Earlier);
        EXPECT_EQ(ledger.Deliver(units[1], 20), O::Answer);
    }
}

// ---- Sequences ----

struct TRow {
    const char* what;
    std::vector<TStep> steps;
    size_t owedAfter;
};

TEST(LinkLedger, SequencesOfSendsRepliesAndTime) {
    const TRow rows[] = {
        {"a reply pays the oldest try it fits; the tries before it are lost",
         {Req(AckForm), Req(VersionForm), Req(AckForm), Rep(Version17, O::Earlier), Rep(Ack, O::Answer)},
         0},
        {"the unit's reply that fits no owed form: the request's wrong answer",
         {Req(StatusForm), Rep(TControllerSim::DataReply(0x91, "A"), O::Wrong), Rep(Ack, O::Wrong)},
         1},
        {"another unit's reply answers another request", {Req(VersionForm), Rep(TControllerSim::DataReply(0x82, "1.7"), O::Unowed)}, 1},
        {"a reply of a fixed length is nobody's wrong answer",
         {Req(TReplyForm::DataReply(0x91, 0, 12)), Rep(Version17, O::Unowed)},
         1},
        {"a bank open answered busy, then accepted: both its answers",
         {Req({TReplyForm::Open}), Rep(Refusal, O::Answer), Rep(Ack, O::Answer), Rep(Ack, O::Unowed)},
         0},
        {"a header read paid by an empty header keeps its own header aside, whatever was sent since",
         {Req(HeaderRead(9)), Rep(EmptyBank, O::Answer), Req(HeaderRead(9)), Req(BlockRead(256)),
          Rep(Header(8, 'N'), O::Claimed), Rep(Header(8, 'N'), O::Earlier), Rep(Gd(std::string(256, 'x')), O::Answer)},
         0},
        // Bank 1 travels as bank byte 0: its header read is kept aside as any other's. Else
        // its own header is taken by the block read after it, and the bank reads back as
        // its header's bytes.
        {"bank 1's header read paid by a repeated empty header keeps its own header aside",
         {Req(HeaderRead(16)), Rep(EmptyBank, O::Answer), Req(HeaderRead(1)), Rep(EmptyBank, O::Answer),
          Req(HeaderRead(1)), Rep(Header(0, 'O'), O::Claimed), Rep(Header(0, 'O'), O::Answer), Req(BlockRead(256)),
          Rep(Gd(std::string(256, 'd')), O::Answer)},
         0},
        {"a try paid later than its wait shows lateness", {Req(AckForm), Pass(1500), Rep(Ack, O::Answer)}, 0},
        // A stall worked off: the replies of the tries before keep coming for longer than
        // the bound after the last try's send; silence is counted from the last of them.
        {"expiry counts from the last input, not only from the send",
         {Req(AckForm), Req(AckForm), Req(AckForm), Req(StatusForm), Pass(20000), Rep(Ack, O::Earlier), Pass(8000),
          Rep(Ack, O::Earlier), Pass(8000), Rep(Ack, O::Earlier), Pass(4000), Rep(Status17, O::Answer)},
         0},
        {"a try is lost after the bound of silence (30 s and three time-outs)",
         {Req(StatusForm), Pass(32999), ExpireAt(), Pass(1), ExpireAt()},
         0},
        {"but not a moment before", {Req(StatusForm), Pass(32999), ExpireAt()}, 1},
        {"a switch of line forgets what the old one owed",
         {Req(VersionForm), Pass(1500), ForgetAll(), Req(VersionForm), Rep(Version17, O::Answer), Pass(500),
          Rep(Version17, O::Unowed)},
         0},
        // A bank header's edge cases, against the header read of bank 5 (bank byte 4).
        {"a damaged header names no bank: it pays the read (which then fails on it)",
         {Req(HeaderRead(5)), Rep(Damaged(Header(2, 'N')), O::Answer)},
         0},
        {"a damaged header is no read's own header",
         {Req(HeaderRead(5)), Rep(EmptyBank, O::Answer), Req(BlockRead(100)), Rep(Damaged(Header(4, 'N')), O::Unowed)},
         1},
        {"a name byte of exactly 0x80 is an empty bank's: it names none",
         {Req(HeaderRead(5)), Rep(Header(2, 0x80), O::Answer), Req(BlockRead(100)), Rep(Header(4, 'N'), O::Claimed)},
         1},
        {"a name byte of 0x7F is a written header's: bank 3's is no answer to bank 5's read",
         {Req(HeaderRead(5)), Rep(Header(2, 0x7F), O::Unowed)},
         1},
        {"a bank byte with its top bit set names the bank of its low bits",
         {Req(HeaderRead(5)), Rep(Header(0x84, 'N'), O::Answer), Req(HeaderRead(5)), Rep(Header(0x82, 'N'), O::Unowed)},
         1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.what);
        TBook book;
        book.Run(row.steps);
        EXPECT_EQ(book.ledger.Owed(), row.owedAfter);
    }
}

// ---- Out of step, and the frame that gets the line back in step ----

TEST(LinkLedger, OutOfStepCountsTheRequestsWhoseTriesTheReplyCouldBeTakenFor) {
    const struct {
        const char* what;
        std::vector<TStep> steps;
        TReplyForm request;
        int out;
    } rows[] = {
        {"nothing owed", {}, VersionForm, 0},
        {"two tries of one request", {Req(VersionForm), Try(VersionForm)}, StatusForm, 1},
        {"two requests", {Req(VersionForm), Req(StatusForm)}, StatusForm, 2},
        {"another unit's tries", {Req(TReplyForm::DataReply(0x82, 1))}, VersionForm, 0},
        {"header reads against a device query", {Req(HeaderRead(3))}, StatusForm, 0},
        {"a try whose reply tells nothing apart", {Req(TReplyForm{}), Req(VersionForm)}, VersionForm, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TBook book;
        book.Run(row.steps);
        EXPECT_EQ(book.ledger.OutOfStep(row.request), row.out);
    }
}

TEST(LinkLedger, TheResyncFrameIsTheOneWhoseReplyNoOwedTryCanTake) {
    const std::string status = B({0x04, 0x04, 0x91, 0x02, '?', 0x03, 0xAF});
    const std::string header = B({0x04, 0x04, '0', 'G', 'A', 0, 7, 'R', 0, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x17});
    const struct {
        const char* what;
        std::vector<TStep> steps;
        const std::string& frame;
    } rows[] = {
        {"owed header reads: the status query", {Req(HeaderRead(2)), Req(HeaderRead(3))}, status},
        {"an owed version query: bank 1's header read", {Req(VersionForm)}, header},
        {"an owed header read, then a version query: the status query, which pays the latest",
         {Req(HeaderRead(2)), Req(VersionForm)},
         status},
        {"a version query, then a header read: the header read, which pays the latest",
         {Req(VersionForm), Req(HeaderRead(2))},
         header},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TBook book;
        book.Run(row.steps);
        const O::TResyncFrame f = book.ledger.ResyncFrame(800, 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.bytes), static_cast<size_t>(f.length)), row.frame);
    }
}

// Each resync frame is waited for with the time-out it has where it goes out on its own
// (the status query 3000 ms, the header read 2000 ms, 2000 ms more on LAN), and after
// lateness one time-out of the request more.
TEST(LinkLedger, TheResyncFrameIsWaitedForWithItsOwnTimeOut) {
    const struct {
        const char* what;
        std::vector<TStep> steps;
        int lineExtraMs, timeoutMs, waitMs;
    } rows[] = {
        {"the status query", {Req(HeaderRead(2))}, 0, 3000, 3000},
        {"the status query on LAN", {Req(HeaderRead(2))}, 2000, 5000, 5000},
        {"the header read", {Req(VersionForm)}, 0, 2000, 2000},
        {"the header read on LAN", {Req(VersionForm)}, 2000, 4000, 4000},
        {"after lateness, one time-out of the request at most", {Req(AckForm), Pass(1700), Rep(Ack, O::Answer), Req(VersionForm)}, 0, 2000, 2800},
        {"after lateness shorter than the request's time-out",
         {Req(AckForm, 500), Pass(600), Rep(Ack, O::Answer), Req(VersionForm)},
         2000,
         4000,
         4600},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TBook book;
        book.Run(row.steps);
        const O::TResyncFrame f = book.ledger.ResyncFrame(800, row.lineExtraMs);
        EXPECT_EQ(f.timeoutMs, row.timeoutMs);
        EXPECT_EQ(f.waitMs, row.waitMs);
    }
}

// A controller refuses the header read of an empty bank (bank 1 may never be written):
// that refusal is the resync's answer, and the tries owed before it are lost. A bank
// list's own header read is not paid by it.
TEST(LinkLedger, TheResyncsHeaderReadIsAnsweredByItsRefusalToo) {
    TBook book;
    book.Run({Req(VersionForm), Try(VersionForm)});
    const O::TResyncFrame f = book.ledger.ResyncFrame(800, 0);
    ASSERT_EQ(f.form.kind, TReplyForm::Gd);
    book.ledger.BeginRequest(false);
    book.Run({Try(f.form), Rep(Refusal, O::Answer)});
    EXPECT_TRUE(book.ledger.Empty());
    EXPECT_EQ(book.ledger.OutOfStep(StatusForm), 0);
    // An owed command's refusal could be it too: the header read is no frame its reply
    // tells apart from that command's.
    book.Run({Req(AckForm)});
    EXPECT_EQ(book.ledger.ResyncFrame(800, 0).form.kind, TReplyForm::Data);
    TBook list;
    list.Run({Req(HeaderRead(1)), Rep(Refusal, O::Unowed)});
}

// ---- Settling ----

TEST(LinkLedger, SettlingWaitsForOwedRepliesOnlyAfterLateness) {
    TBook book;
    book.Run({Req(HeaderRead(2))});
    EXPECT_FALSE(book.ledger.WantsSettle(StatusForm)) << "no lateness shown";
    book.Run({Pass(1000), Req(StatusForm), Pass(1700), Rep(Header(1, 'N'), O::Earlier)});
    // Lateness 2700 ms; the status try is owed and a device query cannot take a header.
    EXPECT_EQ(book.ledger.LatenessMs(), 2700);
    EXPECT_TRUE(book.ledger.WantsSettle(HeaderRead(4)));
    EXPECT_FALSE(book.ledger.WantsSettle(VersionForm)) << "the resync's case";
    const O::TSettle s = book.ledger.BeginSettle(1000, book.now);
    EXPECT_EQ(s.spanMs, 2000 + 500);  // twice the wait at most, and half a time-out
    EXPECT_EQ(s.giveUpAt, book.now + 2 * 2500);
    EXPECT_FALSE(book.ledger.SettleOver(s, book.now + 2499, false, false));
    EXPECT_TRUE(book.ledger.SettleOver(s, book.now + 2500, false, false));
    EXPECT_FALSE(book.ledger.SettleOver(s, book.now + 2500, true, false)) << "a reply half read";
    EXPECT_TRUE(book.ledger.SettleOver(s, book.now + 5000, true, false)) << "bounded";
    EXPECT_TRUE(book.ledger.SettleOver(s, book.now + 50, false, true)) << "stopped by the operator";
    // A settling that saw nothing come stops the settling until lateness shows again.
    book.ledger.SettleEnded(s);
    EXPECT_FALSE(book.ledger.WantsSettle(HeaderRead(4)));
}

TEST(LinkLedger, LatenessIsForgottenAfterThreePromptAnswers) {
    TBook book;
    book.Run({Req(AckForm), Pass(1500), Rep(Ack, O::Answer)});
    ASSERT_TRUE(book.ledger.LateSeen());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(book.ledger.LateSeen()) << i;
        book.Run({Req(AckForm), Pass(100), Rep(Ack, O::Answer)});
        book.ledger.AnsweredAtOnce();
    }
    EXPECT_FALSE(book.ledger.LateSeen());
    EXPECT_EQ(book.ledger.LatenessMs(), 0);
}

}  // namespace
