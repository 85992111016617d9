#include "LinkBase.h"

#include <algorithm>
#include <cstring>

#include "LinkTrace.h"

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

TLinkBase::~TLinkBase() = default;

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
    if (Refused()) return;
    uint8_t scratch[ReplyBufferSize];
    // In buffer-sized reads; bounded for a line that never falls quiet.
    for (int i = 0; i < 64; ++i) {
        const int n = Line().transport->ReadQueued(scratch, std::min(BytesWaiting(), ReplyBufferSize));
        if (n <= 0) break;
        Trace("drop", scratch, n);
    }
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

bool TLinkBase::WaitQuiet(int intervalMs, int& pumpCounter, const bool* abort) {
    if (Refused()) return false;
    int remaining = ReplyTimeout;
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
    if (!WaitQuiet(intervalMs, pumpCounter, abort)) {
        LastError = LinkNoReply;
        return false;
    }
    ReplyLength = Line().transport->ReadQueued(ReplyBuffer, std::min(BytesWaiting(), ReplyBufferSize));
    Trace("recv", ReplyBuffer, ReplyLength);
    return true;
}

bool TLinkBase::SendAndRead(const uint8_t* frame, int length, bool fast) {
    if (Refused()) return false;
    DrainInput();
    SendFrame(frame, length);
    return ReadLinkReply(fast);
}

bool TLinkBase::Exchange(const uint8_t* frame, int length, bool fast, int pauseMs,
                         const std::function<bool()>& accepted) {
    if (Refused()) return false;
    // With no try at all, an earlier reply must not pass for this one's.
    std::memset(ReplyBuffer, 0, sizeof ReplyBuffer);
    ReplyLength = 0;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        if (SendAndRead(frame, length, fast) && (!accepted || accepted())) return true;
        if (attempt + 1 < Tries && pauseMs > 0) Sleep(pauseMs);
    }
    LastError = LinkNoReply;
    return false;
}
