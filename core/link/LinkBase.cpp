#include "LinkBase.h"

#include <algorithm>
#include <cstring>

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
    owed_.clear();
    lastReplyAt_ = lastGiveUpAt_ = -1;
    latenessMs_ = 0;
}

int CountReplies(const uint8_t* b, int n) {
    auto isAck = [](uint8_t c) { return c == AckByte || c == 0x15 || c == 0x09 || c == 0x11; };
    auto frameAt = [&](int i) { return i + 1 < n && b[i] == FrameStartByte && b[i + 1] == FrameStartByte; };
    int count = 0;
    for (int i = 0; i < n;) {
        if (frameAt(i)) {
            ++count;
            if (i + 6 < n && b[i + 3] == 'G' && b[i + 4] == 'D') {
                i += 8 + static_cast<int>(BytesToIntBE(b + i + 5, 2));
            } else if (i + 3 < n && b[i + 3] == 0x02) {
                i += 4;
                while (i < n && b[i] != 0x03) ++i;
                i += 2;
            } else {
                for (i += 2; i < n && !frameAt(i);) ++i;
            }
            continue;
        }
        int acks = 0;
        for (; i < n && !frameAt(i); ++i) acks += isAck(b[i]) ? 1 : 0;
        count += std::max(acks, 1);
    }
    return count;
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
        Received(scratch, n);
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
        if (ReplyLength > 0) Received(ReplyBuffer, ReplyLength);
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
    const int64_t sentAt = NowMs();
    SendFrame(frame, length);
    Owe(sentAt);
    if (ReadLinkReply(fast)) return true;
    lastGiveUpAt_ = NowMs();
    return false;
}

bool TLinkBase::TakeWaiting(bool fast) {
    // One poll: what is complete now is read and judged, anything else goes on waiting.
    const int timeout = ReplyTimeout;
    ReplyTimeout = 1;
    const bool came = ReadLinkReply(fast);
    ReplyTimeout = timeout;
    return came;
}

void TLinkBase::Owe(int64_t sentAt) {
    owed_.push_back({sentAt, NowMs() + std::max(ReplyTimeout, 0), std::max(ReplyTimeout, 0)});
    // Silent boards during a firmware update: what is older than this is not chased.
    while (owed_.size() > 64) owed_.pop_front();
}

void TLinkBase::Received(const uint8_t* bytes, int count) {
    const int64_t now = NowMs();
    for (int k = CountReplies(bytes, count); k > 0; --k) {
        lastReplyAt_ = now;
        if (owed_.empty()) break;
        const TOwedTry owed = owed_.front();
        owed_.pop_front();
        if (now > owed.dueBy) latenessMs_ = static_cast<int>(std::max<int64_t>(latenessMs_, now - owed.sentAt));
    }
}

void TLinkBase::Settle() {
    if (owed_.empty()) return;
    int timeout = std::max(ReplyTimeout, 0);
    int64_t wait = timeout;  // a try's wait: its time-out and, on LAN, the send pause
    for (const TOwedTry& o : owed_) {
        timeout = std::max(timeout, o.timeoutMs);
        wait = std::max(wait, o.dueBy - o.sentAt);
    }
    // Later than twice the longest wait is not chased: the span stays bounded.
    const int64_t span = std::min<int64_t>(latenessMs_, 2 * wait) + timeout / 2;
    const int64_t start = NowMs();
    const int64_t giveUp = start + (std::min<int64_t>(static_cast<int64_t>(owed_.size()), MaxOwedChased) + 1) * span;
    uint8_t pending[ReplyBufferSize];
    int held = 0;
    int64_t inputAt = -1;
    int pump = 0;
    for (;;) {
        const int n = Line().transport->ReadQueued(pending + held, std::min(BytesWaiting(), ReplyBufferSize - held));
        const int64_t now = NowMs();
        if (n > 0) {
            held += n;
            inputAt = now;
        }
        // Input that stopped growing (or fills the buffer) is one read.
        if (held > 0 && (n <= 0 || held == ReplyBufferSize)) {
            Trace("drop", pending, held);
            Received(pending, held);
            held = 0;
        }
        if (owed_.empty() && held == 0) break;
        const int64_t quietSince = std::max({lastReplyAt_, lastGiveUpAt_, inputAt});
        if ((held == 0 && now - quietSince >= span) || now >= giveUp || (abort_ && *abort_)) break;
        Sleep(SettleStepMs);
        pump += SettleStepMs;
        if (pump >= PumpEveryMs) {
            Pump();
            pump = 0;
        }
    }
    if (held > 0) Trace("drop", pending, held);
    owed_.clear();
}

bool TLinkBase::Exchange(const uint8_t* frame, int length, bool fast, int pauseMs,
                         const std::function<bool()>& accepted) {
    if (Refused()) return false;
    // With no try at all, an earlier reply must not pass for this one's.
    std::memset(ReplyBuffer, 0, sizeof ReplyBuffer);
    ReplyLength = 0;
    ReplyDamaged = false;
    if (Tries > 0 && unjudged_ == 0) Settle();
    for (int attempt = 0; attempt < Tries; ++attempt) {
        if (attempt == 0) {
            DrainInput();
        } else if (BytesWaiting() > 0 && TakeWaiting(fast) && (!accepted || accepted())) {
            // An earlier try's late answer came during the pause: the retry is not sent.
            return true;
        }
        const int64_t sentAt = NowMs();
        SendFrame(frame, length);
        Owe(sentAt);
        const bool came = ReadLinkReply(fast);
        if (!came) lastGiveUpAt_ = NowMs();
        if (came && (!accepted || accepted())) return true;
        if (attempt + 1 < Tries && pauseMs > 0) Sleep(pauseMs);
    }
    LastError = LinkNoReply;
    return false;
}
