#include "LinkLedger.h"

#include <algorithm>
#include <vector>

#include "LinkFrames.h"

void TOwedLedger::BeginRequest(bool judged) {
    ++request_;
    requestSent_ = false;
    judged_ = judged;
}

void TOwedLedger::Owe(int64_t sentAt, int64_t dueBy, int timeoutMs, const TReplyForm& form) {
    owed_.push_back({sentAt, dueBy, timeoutMs, form, request_, false});
    requestSent_ = true;
    while (owed_.size() > MaxOwed) owed_.pop_front();
}

void TOwedLedger::Expire(int64_t now) {
    const auto expired = [&](const TOwedTry& o) {
        const int64_t since = std::max(o.sentAt, std::max(lastReplyAt_, inputAt_));
        return now - since >= StallBoundMs + 3 * static_cast<int64_t>(o.timeoutMs);
    };
    while (!owed_.empty() && expired(owed_.front())) owed_.pop_front();
    while (!unproven_.empty() && expired(unproven_.front())) unproven_.pop_front();
}

void TOwedLedger::Forget() {
    owed_.clear();
    unproven_.clear();
}

void TOwedLedger::Reset() { *this = TOwedLedger{}; }

bool TOwedLedger::JudgedAsWrong(const TReplyUnit& u) const {
    if (!judged_ || !requestSent_) return false;
    // The form of this request's own tries decides what else it takes as a wrong answer.
    const TOwedTry* mine = nullptr;
    for (const TOwedTry& o : owed_)
        if (o.request == request_) mine = &o;
    if (!mine) return false;
    const TReplyForm& f = mine->form;
    switch (f.kind) {
        case TReplyForm::Data:
            // A reply of a fixed form answers nothing else; another unit's answers another request.
            if (f.exactLength >= 0) return false;
            if (u.kind == TReplyUnit::Data || u.kind == TReplyUnit::Broken)
                return u.bytes.size() > 2 && (f.address < 0 || static_cast<uint8_t>(u.bytes[2]) == f.address);
            return true;
        case TReplyForm::Gd: return false;
        default: return true;
    }
}

TOwedLedger::TOutcome TOwedLedger::Deliver(const TReplyUnit& u, int64_t now) {
    Expire(now);
    lastReplyAt_ = now;
    // The own reply of a try that an empty header paid: it is that try's, whichever read
    // brings it and whatever was sent since.
    const auto claimed =
        std::find_if(unproven_.begin(), unproven_.end(), [&](const TOwedTry& o) { return NamesItsBank(u, o.form); });
    if (claimed != unproven_.end()) {
        unproven_.erase(unproven_.begin(), claimed + 1);
        return Claimed;
    }
    size_t j = 0;
    while (j < owed_.size() && !ReplyFitsForm(u, owed_[j].form, owed_[j].busy)) ++j;
    if (j == owed_.size()) {
        // Fits nothing owed: a duplicate, noise in a frame's shape, or this request's
        // wrong answer; it pays nothing.
        return JudgedAsWrong(u) ? Wrong : Unowed;
    }
    // The controller answers in order: the tries before this one are lost.
    owed_.erase(owed_.begin(), owed_.begin() + static_cast<long>(j));
    ++paid_;
    unproven_.clear();
    const TOwedTry paid = owed_.front();
    // An empty header tells no bank: a repeated one from another bank may have paid this
    // try, and its own reply is still to come.
    if (paid.form.kind == TReplyForm::Gd && paid.form.bankByte >= 0 && HeaderBank(u) == EmptyHeader)
        unproven_.push_back(paid);
    const bool busy = paid.form.kind == TReplyForm::Open && u.kind == TReplyUnit::Ack &&
                      static_cast<uint8_t>(u.bytes[0]) == 0x15;
    if (busy) {
        owed_.front().busy = true;  // the final answer may still come
    } else {
        owed_.pop_front();
    }
    lastPaidLate_ = now > paid.dueBy;
    if (lastPaidLate_) {
        latenessMs_ = static_cast<int>(std::max<int64_t>(latenessMs_, now - paid.sentAt));
        lateSeen_ = true;
        prompt_ = 0;
    }
    return paid.request == request_ && requestSent_ ? Answer : Earlier;
}

int TOwedLedger::OutOfStep(const TReplyForm& request) const {
    std::vector<uint64_t> requests;
    for (const TOwedTry& o : owed_) {
        if (o.form.kind == TReplyForm::Any) return 0;  // nothing tells its reply from another
        if (FormsOverlap(o.form, request) && std::find(requests.begin(), requests.end(), o.request) == requests.end())
            requests.push_back(o.request);
    }
    return static_cast<int>(requests.size());
}

TOwedLedger::TResyncFrame TOwedLedger::ResyncFrame(int requestTimeoutMs, int lineExtraMs, bool loaderState) const {
    const auto waited = [&](TResyncFrame frame) {
        // Its reply comes after the late ones owed before it: on a line that has shown
        // lateness it is waited for up to one time-out more.
        frame.waitMs = frame.timeoutMs + (lateSeen_ ? std::min(latenessMs_, std::max(requestTimeoutMs, 0)) : 0);
        return frame;
    };
    if (loaderState) {
        TResyncFrame version;
        static const uint8_t ask[1] = {'I'};
        version.length = BuildXorFrame(version.bytes, BusAddressByte(ControllerAddress), ask, 1, nullptr, 0);
        version.form = TReplyForm::DataReply(BusAddressByte(ControllerAddress), 0);
        version.timeoutMs = std::max(requestTimeoutMs, 0);
        return waited(version);
    }
    // The controller's status query, and the read of bank 1's header as the list reads
    // it: what any controller answers, each in a form of its own.
    TResyncFrame status;
    static const uint8_t query[1] = {'?'};
    status.length = BuildXorFrame(status.bytes, BusAddressByte(ControllerAddress), query, 1, nullptr, 0);
    status.form = TReplyForm::DataReply(BusAddressByte(ControllerAddress), 3);
    status.timeoutMs = StatusQueryTimeoutMs + lineExtraMs;
    TResyncFrame header;
    static const uint8_t head[4] = {'G', 'A', 0, 7};
    static const uint8_t read[7] = {'R', 0, 0xFF, 0xFF, 0xFF, 0x01, 0x00};
    header.length = BuildSumFrame(header.bytes, '0', head, 4, read, 7);
    header.form.kind = TReplyForm::Gd;
    header.form.exactLength = 256;
    header.form.bankByte = 0;
    // Bank 1 may never have been written: a controller refuses the header read of an
    // empty bank, and the refusal answers it as its header would.
    header.form.refusal = true;
    header.timeoutMs = HeaderReadTimeoutMs + lineExtraMs;
    // The owed try its reply would pay first: the later, the more of what is owed its
    // reply settles (none: it settles all).
    const auto firstTaker = [&](const TReplyForm& form) {
        size_t i = 0;
        while (i < owed_.size() && !FormsOverlap(owed_[i].form, form)) ++i;
        return i;
    };
    return waited(firstTaker(header.form) > firstTaker(status.form) ? header : status);
}

int64_t TOwedLedger::ResyncGiveUp(int64_t sentAt, int waitMs) const {
    return sentAt + (std::min<int64_t>(static_cast<int64_t>(owed_.size()), MaxOwedChased) + 1) * waitMs;
}

void TOwedLedger::ResyncEnded(int64_t inputBefore) {
    // Nothing came at all: a silent line is not waited for longer again until it shows lateness.
    if (inputAt_ == inputBefore) lateSeen_ = false;
}

bool TOwedLedger::WantsSettle(const TReplyForm& request) const {
    return !owed_.empty() && lateSeen_ && OutOfStep(request) == 0;
}

TOwedLedger::TSettle TOwedLedger::BeginSettle(int timeoutMs, int64_t now) const {
    int timeout = std::max(timeoutMs, 0);
    int64_t wait = timeout;  // a try's wait: its time-out and, on LAN, the send pause
    for (const TOwedTry& o : owed_) {
        timeout = std::max(timeout, o.timeoutMs);
        wait = std::max(wait, o.dueBy - o.sentAt);
    }
    // Later than twice the longest wait is not chased: the request goes out and the
    // counting tells whose replies are whose.
    TSettle s;
    s.spanMs = std::min<int64_t>(latenessMs_, 2 * wait) + timeout / 2;
    s.giveUpAt = now + (std::min<int64_t>(static_cast<int64_t>(owed_.size()), MaxOwedChased) + 1) * s.spanMs;
    s.inputBefore = inputAt_;
    return s;
}

bool TOwedLedger::SettleOver(const TSettle& s, int64_t now, bool frameInProgress, bool aborted) const {
    if (owed_.empty() || aborted || now >= s.giveUpAt) return true;
    const int64_t quietSince = std::max({lastReplyAt_, lastGiveUpAt_, inputAt_});
    return !frameInProgress && now - quietSince >= s.spanMs;
}

void TOwedLedger::SettleEnded(const TSettle& s) {
    // Nothing came at all: a silent line is not waited for again until it shows lateness.
    if (inputAt_ == s.inputBefore && !owed_.empty()) lateSeen_ = false;
}

void TOwedLedger::AnsweredAtOnce() {
    if (!lastPaidLate_ && ++prompt_ >= PromptToForget) {
        latenessMs_ = 0;
        lateSeen_ = false;
    }
}
