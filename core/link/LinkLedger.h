#pragma once
// The owed-try ledger: every frame sent owes one reply of its form, and the replies carry
// no request number, so which try a reply pays follows from the order of the tries alone
// (the controller answers one frame at a time, in order). No I/O and no clock: the link
// hands in every event with its time, and asks what a reply answered and what to send
// first to get back in step.
#include <cstdint>
#include <deque>

#include "LinkReplies.h"

class TOwedLedger {
public:
    // The longest a controller stalls before it works off its queue: an owed try is lost
    // when the line has been silent for this plus three of its time-outs.
    static constexpr int StallBoundMs = 30000;
    // The most tries kept owed (a last guard).
    static constexpr size_t MaxOwed = 512;
    // Transactions answered at once by their first try, with nothing owed before, after
    // which the lateness a late episode showed is forgotten.
    static constexpr int PromptToForget = 3;
    // Owed replies chased by one settling or resync at most.
    static constexpr int MaxOwedChased = 8;

    // What a reply did.
    enum TOutcome : uint8_t {
        Earlier,  // paid a try of an earlier request: dropped
        Claimed,  // the own header of a read an empty header paid: dropped
        Unowed,   // fits nothing owed and is no wrong answer of the request under way: dropped
        Answer,   // paid a try of the request under way
        Wrong,    // fits nothing owed: the request under way may take it as its wrong answer
    };

    // A new request; judged false when its replies are waited for but never judged (the
    // resync's: what fits nothing owed is then no wrong answer of it).
    void BeginRequest(bool judged = true);
    // A try of the request under way went out at sentAt; its wait ends at dueBy.
    void Owe(int64_t sentAt, int64_t dueBy, int timeoutMs, const TReplyForm& form);
    // Whether a try of the request under way has gone out.
    bool RequestSent() const { return requestSent_; }
    // Bytes came in.
    void Input(int64_t now) { inputAt_ = now; }
    // A wait ended without the reply it waited for.
    void GaveUp(int64_t now) { lastGiveUpAt_ = now; }
    // One reply the assembler cut: it pays the oldest owed try it fits, and the tries owed
    // before that one are lost.
    TOutcome Deliver(const TReplyUnit& unit, int64_t now);
    // Owed tries after which the line has been silent for the stall bound are lost.
    void Expire(int64_t now);
    // The line was connected anew, or another line taken: what the old one owed never comes.
    void Forget();
    // Everything, lateness too (a link that goes).
    void Reset();

    bool Empty() const { return owed_.empty(); }
    size_t Owed() const { return owed_.size(); }
    // Owed tries paid so far (a reply came that paid one).
    uint64_t Paid() const { return paid_; }
    int64_t InputAt() const { return inputAt_; }
    bool LateSeen() const { return lateSeen_; }
    int LatenessMs() const { return latenessMs_; }

    // The requests whose owed tries the reply of a request of this form could be taken for
    // (0 also when an owed try's reply tells nothing apart: no frame can settle it).
    int OutOfStep(const TReplyForm& request) const;

    // What goes out first to get back in step: a frame that any controller answers in
    // normal use, the controller's status query or the read of bank 1's header as the list
    // reads it, the one whose reply no owed try can take (else the one whose reply pays the
    // latest owed try), waited for with its own time-out: a prompt controller's reply ends
    // the wait at once.
    struct TResyncFrame {
        uint8_t bytes[16] = {};
        int length = 0;
        TReplyForm form;
        int timeoutMs = 0;  // its own, as where it is sent on its own
        int waitMs = 0;     // and one time-out of the request more after lateness
    };
    // The resync frames' own time-outs before what the line adds (LAN: 2000 ms): the
    // status query's on the clock and status page, the header read's in the bank list.
    static constexpr int StatusQueryTimeoutMs = 3000;
    static constexpr int HeaderReadTimeoutMs = 2000;
    // requestTimeoutMs: the time-out of the request it goes before; lineExtraMs: what the
    // line adds to a base time-out. In the loader's state (units that answer only the
    // loader's frames and version queries) the frame is the controller's version query,
    // waited for as the request it goes before.
    TResyncFrame ResyncFrame(int requestTimeoutMs, int lineExtraMs, bool loaderState = false) const;
    // The end of a resync's wait sent at sentAt: as long as owed replies keep coming, one
    // such wait for each, bounded.
    int64_t ResyncGiveUp(int64_t sentAt, int waitMs) const;
    // The resync's exchange ended; inputBefore: InputAt() when it went out.
    void ResyncEnded(int64_t inputBefore);

    // Whether a request of this form waits for owed replies first: lateness showed, and
    // tries are owed that its reply cannot be taken for.
    bool WantsSettle(const TReplyForm& request) const;
    // The settling before a request of time-out timeoutMs, begun at now: it ends when
    // every owed reply came, or the line has been quiet (since the last reply, the last
    // input or the last wait given up) for the longest lateness shown, at most twice a
    // wait, plus half a time-out; a line that never falls quiet is left after as many such
    // spans as replies were chased, plus one.
    struct TSettle {
        int64_t spanMs = 0;
        int64_t giveUpAt = 0;
        int64_t inputBefore = -1;
    };
    TSettle BeginSettle(int timeoutMs, int64_t now) const;
    // Whether the settling is over at now (frameInProgress: a reply is half read; aborted:
    // the operator stopped the action).
    bool SettleOver(const TSettle& settle, int64_t now, bool frameInProgress, bool aborted) const;
    // The settling ended: one that saw nothing come stops the settling until lateness shows again.
    void SettleEnded(const TSettle& settle);

    // The request under way was answered by its first try, nothing owed before it.
    void AnsweredAtOnce();

private:
    struct TOwedTry {
        int64_t sentAt;
        int64_t dueBy;
        int timeoutMs;
        TReplyForm form;
        uint64_t request;
        bool busy;  // a bank open answered "busy": its final answer may still come
    };
    bool JudgedAsWrong(const TReplyUnit& unit) const;

    // The tries whose replies have not come yet, oldest first.
    std::deque<TOwedTry> owed_;
    // Header reads paid by an empty header, which names no bank: a repeated reply of
    // another bank's may have paid them. Their own reply, a header that names their bank,
    // is still theirs when it comes; gone once a later try is paid.
    std::deque<TOwedTry> unproven_;
    uint64_t paid_ = 0;
    int64_t inputAt_ = -1;       // when input last came
    int64_t lastReplyAt_ = -1;   // when the last reply came
    int64_t lastGiveUpAt_ = -1;  // when a wait last ended without a reply
    int latenessMs_ = 0;         // the longest a late reply took from its send
    bool lateSeen_ = false;      // lateness shown and not yet forgotten
    int prompt_ = 0;             // prompt transactions since the last late reply
    bool lastPaidLate_ = false;
    // The request under way: its number, whether its first frame went out, whether it judges.
    uint64_t request_ = 0;
    bool requestSent_ = false;
    bool judged_ = true;
};
