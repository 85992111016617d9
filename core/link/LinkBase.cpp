#include "LinkBase.h"

#include <algorithm>
#include <cstring>

#include "LinkTrace.h"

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
TLinkBase::~TLinkBase() { owedUntil_ = -1; }

// ---- The line ----

TLinkBase::TLine& TLinkBase::NamedLine() { return LanFlag ? lanLine_ : serialLine_; }

bool TLinkBase::LineOpen() { return NamedLine().transport->IsOpen(); }

TLinkBase::TLine& TLinkBase::Line() {
    return chosen_ && chosenAt_ == connects_ ? *chosen_ : NamedLine();
}

bool TLinkBase::OpenLine() {
    chosen_ = &NamedLine();
    chosenAt_ = ++connects_;
    if (!chosen_->transport->Open(LastError)) return false;
    DrainInput();
    return true;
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

int TLinkBase::DropWaiting() {
    uint8_t scratch[ReplyBufferSize];
    int dropped = 0;
    // In buffer-sized reads; bounded for a line that never falls quiet.
    for (int i = 0; i < 64; ++i) {
        const int n = Line().transport->ReadQueued(scratch, std::min(BytesWaiting(), ReplyBufferSize));
        if (n <= 0) break;
        Trace("drop", scratch, n);
        dropped += n;
    }
    return dropped;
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
    if (line.rules.PauseAfterFrames) Sleep(LanSendPause);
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
    ProcessMessages();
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
    int remaining = ReplyTimeout;
    for (;;) {
        std::memset(ReplyBuffer, 0, sizeof ReplyBuffer);
        ReplyLength = 0;
        if (!WaitQuiet(intervalMs, pumpCounter, abort, &remaining)) {
            LastError = LinkNoReply;
            return false;
        }
        ReplyLength = Line().transport->ReadQueued(ReplyBuffer, std::min(BytesWaiting(), ReplyBufferSize));
        // A read that brought nothing (the line closed under it) is no reply either.
        if (ReplyLength > 0 && ReplyFits()) {
            Trace("recv", ReplyBuffer, ReplyLength);
            return true;
        }
        if (ReplyLength > 0) Trace("drop", ReplyBuffer, ReplyLength);
        // The poll that saw the stale input complete counts against the time-out.
        remaining -= std::max(intervalMs, 1);
        if (remaining <= 0) {
            std::memset(ReplyBuffer, 0, sizeof ReplyBuffer);
            ReplyLength = 0;
            LastError = LinkNoReply;
            return false;
        }
    }
}

bool TLinkBase::SendAndRead(const uint8_t* frame, int length, bool fast) {
    if (Refused()) return false;
    DrainInput();
    SendFrame(frame, length);
    return ReadLinkReply(fast);
}

void TLinkBase::Owe(int64_t waitStart) {
    if (unjudged_ > 0 || ReplyTimeout <= 0) return;
    const int late = ReplyTimeout / 2;
    owedUntil_ = std::max(owedUntil_, waitStart + ReplyTimeout + late);
    owedSpanMs_ = std::max(owedSpanMs_, ReplyTimeout + late);
}

void TLinkBase::Settle() {
    if (owedUntil_ < 0 || unjudged_ > 0) return;
    const int64_t start = NowMs();
    // Never longer than one owed span from now, whatever clock the moment came from.
    const int64_t until = std::min(owedUntil_, start + owedSpanMs_);
    // A line that never falls quiet is left after one more span.
    const int64_t giveUp = until + owedSpanMs_;
    owedUntil_ = -1;
    owedSpanMs_ = 0;
    int pump = 0;
    for (;;) {
        const bool came = DropWaiting() > 0;
        const int64_t now = NowMs();
        if ((!came && now >= until) || now >= giveUp || (abort_ && *abort_)) return;
        // Past the moment, one more step tells whether the input has stopped.
        const int step = now >= until ? SettleStepMs : static_cast<int>(std::min<int64_t>(SettleStepMs, until - now));
        Sleep(step);
        pump += step;
        if (pump >= PumpEveryMs) {
            Pump();
            pump = 0;
        }
    }
}

bool TLinkBase::Exchange(const uint8_t* frame, int length, bool fast, int pauseMs,
                         const std::function<bool()>& accepted) {
    if (Refused()) return false;
    // With no try at all, an earlier reply must not pass for this one's.
    std::memset(ReplyBuffer, 0, sizeof ReplyBuffer);
    ReplyLength = 0;
    ReplyDamaged = false;
    bool unanswered = false;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        if (attempt == 0) Settle();
        DrainInput();
        SendFrame(frame, length);
        const int64_t waitStart = NowMs();
        const bool came = ReadLinkReply(fast);
        if (!came) {
            unanswered = true;
            Owe(waitStart);
        }
        if (came && (!accepted || accepted())) {
            // After an unanswered round the reply taken may be that round's, late:
            // this round's own may still come.
            if (unanswered) Owe(waitStart);
            return true;
        }
        if (attempt + 1 < Tries && pauseMs > 0) Sleep(pauseMs);
    }
    LastError = LinkNoReply;
    return false;
}
