#include "LinkBase.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "LinkTrace.h"
#include "Utils.h"

const char* NoAnswerMessage(bool damaged) {
    return damaged ? "The display's replies are damaged, please check the cable or the line's speed."
                   : "The display is not answering, please check the connection.";
}

std::string WithDamageNote(const std::string& text, bool damaged) {
    return damaged ? text + "\r\n" + NoAnswerMessage(true) : text;
}

TLinkBase::TLinkBase(const char* traceName, const TLineRules& serialRules, const TLineRules& lanRules)
    : traceName_(traceName),
      serial_(Comm),
      lan_(Socket, IpAddress, TcpPort, [this] { Pump(); }),
      serialLine_{&serial_, serialRules},
      lanLine_{&lan_, lanRules} {
    Comm.SetByteSize(8);
    Comm.SetParity(0);
    Comm.SetStopBits(0);
}

// A link that goes leaves no reply owed to the next one (each test's links are new).
TLinkBase::~TLinkBase() {
    ledger_.Reset();
    assembler_.Clear();
    answers_.clear();
    connection_ = 0;
    line_ = NoLine;
}

// ---- The line ----

TLinkBase::TLine& TLinkBase::NamedLine() { return LanFlag ? lanLine_ : serialLine_; }

bool TLinkBase::LineOpen() { return NamedLine().transport->IsOpen(); }

TLinkBase::TLine& TLinkBase::Line() {
    return chosen_ && chosenAt_ == connects_ ? *chosen_ : NamedLine();
}

bool TLinkBase::OpenLine() {
    chosen_ = &NamedLine();
    chosenAt_ = ++connects_;
    // Another line than the last one: what that one owed never comes on this one, and
    // what waits here answers nothing sent since.
    const int line = LanFlag ? -1 : ComPort;
    if (line != line_) {
        if (line_ != NoLine) ForgetConnection();
        line_ = line;
    }
    // Each action may get the link in step once, on a silent line too.
    if (!chosen_->transport->Open(LastError)) return false;
    DrainInput();
    // The drain may find that the far end closed the connection (a controller that
    // restarted: its last bytes, then the close). Such a socket is connected anew now,
    // not found dead by the first frame of the action.
    if (!chosen_->transport->IsOpen()) {
        if (!chosen_->transport->Open(LastError)) return false;
        DrainInput();
    }
    const uint64_t connection = chosen_->transport->Connection();
    if (connection != 0 && connection != connection_) {
        if (connection_ != 0) ForgetConnection();
        connection_ = connection;
    }
    return true;
}

void TLinkBase::ForgetConnection() {
    ledger_.Forget();
    assembler_.Clear();
    answers_.clear();
}

void TLinkBase::CloseLine() {
    Line().transport->Close();
    chosen_ = nullptr;
}

int TLinkBase::BytesWaiting() { return Line().transport->BytesWaiting(); }

void TLinkBase::Trace(const char* direction, const uint8_t* bytes, int count) {
    if (LinkTraceOn()) LinkTrace(traceName_, direction, bytes, count);
}

void TLinkBase::DrainInput() {
    if (!Refused()) DropWaiting();
}

int TLinkBase::ReadInput() {
    uint8_t scratch[ReplyBufferSize];
    int read = 0;
    // In buffer-sized reads; bounded for a line that never falls quiet.
    for (int i = 0; i < 64; ++i) {
        const int n = Line().transport->ReadQueued(scratch, std::min(BytesWaiting(), ReplyBufferSize));
        if (n <= 0) break;
        const int64_t now = NowMs();
        BreakOffIfStale(now);
        ledger_.Input(now);
        std::vector<TReplyUnit> units;
        assembler_.Feed(scratch, n, units);
        Deliver(units);
        read += n;
    }
    return read;
}

int TLinkBase::DropWaiting() {
    const int read = ReadInput();
    // Nothing is waited for now: what came is nobody's answer.
    for (const TAnswer& a : answers_)
        Trace("drop", reinterpret_cast<const uint8_t*>(a.unit.bytes.data()), static_cast<int>(a.unit.bytes.size()));
    answers_.clear();
    return read;
}

void TLinkBase::SendRaw(const uint8_t* bytes, int length) {
    if (length <= 0 || Refused()) return;
    Line().transport->Send(bytes, length);
    Trace("send", bytes, length);
}

void TLinkBase::SendFrame(const uint8_t* frame, int length) {
    if (length <= 0 || Refused()) return;
    TLine& line = Line();
    line.transport->Send(frame, length);
    Trace("send", frame, length);
    if (line.rules.PauseAfterFrames) Pause(LanSendPause);
}

void TLinkBase::SendOnSerialPort(const uint8_t* bytes, int length) {
    if (Refused()) return;
    serial_.Send(bytes, length);
    Trace("send", bytes, length);
}

// ---- Guard ----

bool TLinkBase::Refused() {
    if (pumping_ == 0) return false;
    LastError = LinkBusy;
    return true;
}

void TLinkBase::Pump() {
    struct TPumping {
        explicit TPumping(TLinkBase& link) : link_(link), error_(link.LastError) { ++pumping_; }
        ~TPumping() {
            --pumping_;
            link_.LastError = error_;
        }
        TLinkBase& link_;
        int error_;
    } pumping(*this);
    PumpCounter = 0;
    ProcessMessages();
}

void TLinkBase::Pause(int ms) {
    if (PumpCounter + ms > PumpEveryMs) Pump();
    Sleep(ms);
    PumpCounter += std::max(ms, 0);
}

// ---- Owed tries and the replies that pay them ----

void TLinkBase::BeginRequest(bool judged) {
    // What the line still owes after the bound of silence never comes: forgotten by time
    // alone, not only when some byte arrives (bytes waiting unread came, so no silence).
    if (BytesWaiting() <= 0) ledger_.Expire(NowMs());
    ledger_.BeginRequest(judged);
    answers_.clear();
    replyMatched_ = false;
}

void TLinkBase::Owe(int64_t sentAt, const TReplyForm& form) {
    const int timeout = std::max(ReplyTimeout, 0);
    ledger_.Owe(sentAt, NowMs() + timeout, timeout, form);
    breakMs_ = timeout / 2;
}

void TLinkBase::GaveUp() { ledger_.GaveUp(NowMs()); }

void TLinkBase::BreakOffIfStale(int64_t now) {
    if (!assembler_.Incomplete() || ledger_.InputAt() < 0 || now - ledger_.InputAt() <= breakMs_) return;
    std::vector<TReplyUnit> units;
    assembler_.BreakOff(units);
    Deliver(units);
}

void TLinkBase::Deliver(std::vector<TReplyUnit>& units) {
    for (TReplyUnit& u : units) {
        switch (ledger_.Deliver(u, NowMs())) {
            case TOwedLedger::Answer: answers_.push_back({std::move(u), true}); break;
            case TOwedLedger::Wrong: answers_.push_back({std::move(u), false}); break;
            default:
                Trace("drop", reinterpret_cast<const uint8_t*>(u.bytes.data()), static_cast<int>(u.bytes.size()));
                break;
        }
    }
    units.clear();
}

bool TLinkBase::TakeAnswer(bool matchedOnly) {
    if (answers_.empty()) return false;
    // A reply that paid a try of this request comes before one that fits nothing.
    auto it = std::find_if(answers_.begin(), answers_.end(), [](const TAnswer& a) { return a.matched; });
    if (it == answers_.end()) {
        if (matchedOnly) return false;
        it = answers_.begin();
    }
    const std::string bytes = std::move(it->unit.bytes);
    replyMatched_ = it->matched;
    answers_.erase(it);
    std::memset(ReplyBuffer, 0, sizeof ReplyBuffer);
    ReplyLength = static_cast<int>(std::min<size_t>(bytes.size(), ReplyBufferSize));
    std::memcpy(ReplyBuffer, bytes.data(), static_cast<size_t>(ReplyLength));
    Trace("recv", ReplyBuffer, ReplyLength);
    return true;
}

// ---- Replies ----

bool TLinkBase::WaitQuiet(int intervalMs, int& pumpCounter, const bool* abort, int* remainingMs) {
    if (Refused()) return false;
    int own = ReplyTimeout;
    int& remaining = remainingMs ? *remainingMs : own;
    if (remaining <= 0) return false;
    for (bool first = true;; first = false) {
        const int before = BytesWaiting();
        Sleep(intervalMs);
        const int after = BytesWaiting();
        if (first && pumpCounter >= PumpAtStartMs) {
            Pump();
            pumpCounter = 0;
        } else {
            if (pumpCounter < PumpEveryMs) pumpCounter += intervalMs;
            if (pumpCounter >= PumpEveryMs) {
                Pump();
                pumpCounter = 0;
            }
        }
        if (before == after && before > 0) return true;
        if (abort && *abort) return false;
        remaining -= std::max(intervalMs, 1);
        if (remaining <= 0) return false;
    }
}

bool TLinkBase::ReadQuietReply(int intervalMs, int& pumpCounter, const bool* abort) {
    if (Refused()) return false;
    std::memset(ReplyBuffer, 0, sizeof ReplyBuffer);
    ReplyLength = 0;
    replyMatched_ = false;
    if (!ledger_.RequestSent()) {
        // No request under way: the bytes as they came.
        if (!WaitQuiet(intervalMs, pumpCounter, abort)) {
            LastError = LinkNoReply;
            return false;
        }
        ReplyLength = Line().transport->ReadQueued(ReplyBuffer, std::min(BytesWaiting(), ReplyBufferSize));
        if (ReplyLength <= 0) {
            ReplyLength = 0;
            LastError = LinkNoReply;
            return false;
        }
        Trace("recv", ReplyBuffer, ReplyLength);
        std::vector<TReplyUnit> units;
        ledger_.Input(NowMs());
        assembler_.Feed(ReplyBuffer, ReplyLength, units);
        Deliver(units);
        answers_.clear();
        return true;
    }
    // A reply that fits nothing owed is this request's wrong answer only once the wait
    // is over: its own may still come, in this read or a later one.
    if (TakeAnswer(true)) return true;
    int remaining = ReplyTimeout;
    int64_t frameEnd = -1;  // the end of the wait for a frame in progress
    for (;;) {
        const bool quiet = WaitQuiet(intervalMs, pumpCounter, abort, &remaining);
        if (quiet) {
            ReadInput();
            if (TakeAnswer(true)) return true;
            // The poll that saw the stale input complete counts against the time-out.
            remaining -= std::max(intervalMs, 1);
            if (remaining > 0) continue;
        }
        const int64_t now = NowMs();
        if (!(abort && *abort) && waitForFrame_ && assembler_.Incomplete()) {
            // A frame in progress: its rest is waited for, up to half a time-out past the wait.
            if (frameEnd < 0) frameEnd = now + breakMs_;
            if (now < frameEnd && now - ledger_.InputAt() <= breakMs_) {
                remaining = std::max(intervalMs, 1);
                continue;
            }
            std::vector<TReplyUnit> units;
            assembler_.BreakOff(units);
            Deliver(units);
            if (TakeAnswer(true)) return true;
        }
        if (TakeAnswer(false)) return true;
        std::memset(ReplyBuffer, 0, sizeof ReplyBuffer);
        ReplyLength = 0;
        LastError = LinkNoReply;
        return false;
    }
}

bool TLinkBase::SendAndRead(const uint8_t* frame, int length, bool fast, const TReplyForm& form) {
    if (Refused()) return false;
    BeginRequest();
    DrainInput();
    const int64_t sentAt = NowMs();
    SendFrame(frame, length);
    Owe(sentAt, form);
    if (ReadLinkReply(fast)) return true;
    GaveUp();
    return false;
}

void TLinkBase::SendOwing(const uint8_t* frame, int length, const TReplyForm& form) {
    if (Refused()) return;
    BeginRequest();
    DrainInput();
    const int64_t sentAt = NowMs();
    SendFrame(frame, length);
    Owe(sentAt, form);
    GaveUp();
}

bool TLinkBase::TakeWaiting(bool fast) {
    if (TakeAnswer(true)) return true;
    // One poll: what is complete now is read and judged, anything else goes on waiting.
    const int timeout = ReplyTimeout;
    ReplyTimeout = 1;
    waitForFrame_ = false;  // a frame in progress is left to the retry's read
    const bool came = ReadLinkReply(fast);
    ReplyTimeout = timeout;
    waitForFrame_ = true;
    return came;
}

void TLinkBase::Settle() {
    TOwedLedger::TSettle settle = ledger_.BeginSettle(ReplyTimeout, NowMs());
    for (;;) {
        if (BytesWaiting() > 0) DropWaiting();
        if (ledger_.SettleOver(settle, NowMs(), assembler_.Incomplete(), abortFlag_())) break;
        Pause(SettleStepMs);
    }
    ledger_.SettleEnded(settle);
}

bool TLinkBase::Resync(bool fast, const TReplyForm& request) {
    if (ledger_.Empty() || Refused() || loaderState_ == LoaderNoFrame) return true;
    const int out = ledger_.OutOfStep(request);
    if (out == 0) return true;
    // One exchange for each request left unanswered at most, within the tries.
    const int attempts = std::min(Tries, out);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) Pause(ResyncPauseMs);
        const TOwedLedger::TResyncFrame frame = ledger_.ResyncFrame(ReplyTimeout, Rules().ExtraTimeoutMs, loaderState_ == LoaderVersionQuery);
        BeginRequest(false);
        DrainInput();
        const int64_t sentAt = NowMs(), inputBefore = ledger_.InputAt();
        SendFrame(frame.bytes, frame.length);
        const int timeout = ReplyTimeout;
        ReplyTimeout = frame.timeoutMs;
        Owe(sentAt, frame.form);
        ReplyTimeout = frame.waitMs;
        // As long as owed replies keep coming, up to one such wait for each (bounded);
        // silence ends the wait.
        const int64_t giveUp = ledger_.ResyncGiveUp(sentAt, frame.waitMs);
        for (;;) {
            const uint64_t paidBefore = ledger_.Paid();
            if (ReadLinkReply(fast)) break;
            GaveUp();
            if (ledger_.Paid() == paidBefore || NowMs() >= giveUp) break;
        }
        ReplyTimeout = timeout;
        answers_.clear();
        ledger_.ResyncEnded(inputBefore);
        // A reply pays the oldest owed try it fits and loses those before it: once none
        // is left that this request's reply could be taken for, the line is in step.
        if (ledger_.OutOfStep(request) == 0) return true;
    }
    return false;
}

bool TLinkBase::Exchange(const uint8_t* frame, int length, bool fast, int pauseMs, const TReplyForm& form,
                         const std::function<bool()>& accepted) {
    if (Refused()) return false;
    // With no try at all, an earlier reply must not pass for this one's.
    std::memset(ReplyBuffer, 0, sizeof ReplyBuffer);
    ReplyLength = 0;
    ReplyDamaged = false;
    BeginRequest();
    if (Tries > 0 && unjudged_ == 0) {
        // What came meanwhile pays what it owes first.
        DropWaiting();
        // Owed replies this one cannot be taken for still delay it: they are waited for.
        // Where it could be taken for one, the resync waits instead.
        if (ledger_.WantsSettle(form)) Settle();
        // Out of step and the controller not answering even the read that would bring
        // the line back in step: this request fails unsent.
        if (!Resync(fast, form)) {
            BeginRequest();
            std::memset(ReplyBuffer, 0, sizeof ReplyBuffer);
            ReplyLength = 0;
            LastError = LinkNoReply;
            return false;
        }
        BeginRequest();
    }
    auto takes = [&] { return !accepted || accepted(); };
    bool nothingOwedBefore = false;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        if (attempt == 0) {
            DrainInput();
            nothingOwedBefore = ledger_.Empty();
        } else if (BytesWaiting() > 0 || !answers_.empty()) {
            // An earlier try's late answer came during the pause: the retry is not sent.
            while (TakeWaiting(fast))
                if (takes()) return true;
        }
        const int64_t sentAt = NowMs();
        SendFrame(frame, length);
        Owe(sentAt, form);
        bool came = ReadLinkReply(fast);
        if (!came) GaveUp();
        for (; came; came = TakeAnswer()) {
            if (!takes()) continue;
            // Answered at once, nothing owed before: after a few of these the lateness
            // a late episode showed is forgotten.
            if (attempt == 0 && nothingOwedBefore && replyMatched_) ledger_.AnsweredAtOnce();
            return true;
        }
        if (attempt + 1 < Tries && pauseMs > 0) Pause(pauseMs);
    }
    LastError = LinkNoReply;
    return false;
}
