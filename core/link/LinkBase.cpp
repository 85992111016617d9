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
    owed_.clear();
    unproven_.clear();
    assembler_.Clear();
    answers_.clear();
    inputAt_ = lastReplyAt_ = lastGiveUpAt_ = -1;
    latenessMs_ = 0;
    lateSeen_ = lastPaidLate_ = requestSent_ = false;
    prompt_ = 0;
    connection_ = 0;
}

// ---- Cutting the byte stream into replies ----

namespace {
bool IsAckByte(uint8_t c) { return c == AckByte || c == 0x15 || c == 0x09 || c == 0x11; }
uint8_t U(const std::string& s, size_t i) { return static_cast<uint8_t>(s[i]); }
// What a whole, undamaged bank header tells: the bank it names, EmptyHeader when its name
// byte (0x80 or more) says it is empty and names none, NoHeader for any other reply.
constexpr int EmptyHeader = -1, NoHeader = -2;
int HeaderBank(const TReplyUnit& u) {
    const std::string& b = u.bytes;
    if (u.kind != TReplyUnit::Gd || u.damaged || b.size() != 8 + 256) return NoHeader;
    return U(b, 7 + 128) >= 0x80 ? EmptyHeader : (U(b, 7 + 2) & 0x7F);
}
// A frame start at i: 04 04 and a data reply's 02 or a "GD" after the address.
bool FrameStartAt(const std::string& s, size_t i) {
    if (i + 3 >= s.size() || U(s, i) != FrameStartByte || U(s, i + 1) != FrameStartByte) return false;
    return U(s, i + 3) == 0x02 || (U(s, i + 2) == '0' && U(s, i + 3) == 'G' && i + 4 < s.size() && U(s, i + 4) == 'D');
}
}  // namespace

void TReplyAssembler::Feed(const uint8_t* bytes, int count, std::vector<TReplyUnit>& out) {
    if (count > 0) held_.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    Cut(out);
}

void TReplyAssembler::BreakOff(std::vector<TReplyUnit>& out) {
    if (held_.empty()) return;
    out.push_back({TReplyUnit::Broken, held_, true});
    held_.clear();
}

void TReplyAssembler::Cut(std::vector<TReplyUnit>& out) {
    // Bytes outside frames that are no acknowledgement: one run of them is one unit.
    std::string noise;
    auto flushNoise = [&] {
        if (noise.empty()) return;
        noise_ += static_cast<int>(noise.size());
        out.push_back({TReplyUnit::Noise, noise, true});
        noise.clear();
    };
    struct TFlush {
        std::function<void()> f;
        ~TFlush() { f(); }
    } atEnd{flushNoise};
    while (!held_.empty()) {
        const std::string& h = held_;
        const uint8_t c = U(h, 0);
        size_t take = 0;
        TReplyUnit unit;
        if (c == FrameStartByte) {
            if (h.size() < 2) return;
            if (U(h, 1) != FrameStartByte) {
                noise += h[0];
                held_.erase(0, 1);
                continue;
            }
            if (h.size() < 4) return;
            if (U(h, 3) == 0x02) {
                size_t end = 4;
                while (end < h.size() && U(h, end) != 0x03 && !(end > 4 && FrameStartAt(h, end))) ++end;
                if (end < h.size() && U(h, end) != 0x03) {
                    // A new frame starts inside: this one broke off there.
                    flushNoise();
                    out.push_back({TReplyUnit::Broken, h.substr(0, end), true});
                    held_.erase(0, end);
                    continue;
                }
                if (end + 1 >= h.size()) {
                    if (h.size() >= static_cast<size_t>(LongestFrame)) {
                        flushNoise();
                        out.push_back({TReplyUnit::Broken, h.substr(0, LongestFrame), true});
                        held_.erase(0, LongestFrame);
                        continue;
                    }
                    return;
                }
                take = end + 2;
                unit.kind = TReplyUnit::Data;
                uint8_t x = 0;
                for (size_t i = 2; i <= end; ++i) x ^= U(h, i);
                unit.damaged = x != U(h, end + 1) || U(h, 4) != 'D' || end < 6;
            } else if (U(h, 2) == '0' && U(h, 3) == 'G') {
                if (h.size() < 5) return;
                if (U(h, 4) != 'D') {
                    ++noise_;
                    held_.erase(0, 1);
                    continue;
                }
                if (h.size() < 7) return;
                const size_t n = (static_cast<size_t>(U(h, 5)) << 8) | U(h, 6);
                if (n > 256) {
                    // No request asks for more: a length that is no length.
                    flushNoise();
                    out.push_back({TReplyUnit::Broken, h.substr(0, 7), true});
                    held_.erase(0, 7);
                    continue;
                }
                if (h.size() < 8 + n) return;
                flushNoise();
                take = 8 + n;
                unit.kind = TReplyUnit::Gd;
                unsigned sum = 0;
                for (size_t i = 0; i < 7 + n; ++i) sum += U(h, i);
                unit.damaged = static_cast<uint8_t>(sum & 0xFF) != U(h, 7 + n);
            } else {
                noise += h[0];
                held_.erase(0, 1);
                continue;
            }
        } else if (IsAckByte(c)) {
            take = 1;
            unit.kind = TReplyUnit::Ack;
        } else {
            noise += h[0];
            held_.erase(0, 1);
            continue;
        }
        flushNoise();
        unit.bytes = h.substr(0, take);
        held_.erase(0, take);
        out.push_back(std::move(unit));
    }
}

int CountReplies(const uint8_t* bytes, int count) {
    TReplyAssembler a;
    std::vector<TReplyUnit> units;
    a.Feed(bytes, count, units);
    return static_cast<int>(std::count_if(units.begin(), units.end(), [](const TReplyUnit& u) { return u.kind != TReplyUnit::Noise; }));
}

bool ReplyFitsForm(const TReplyUnit& u, const TReplyForm& f, bool busy) {
    const std::string& b = u.bytes;
    const bool ack = u.kind == TReplyUnit::Ack;
    const bool dataFrame = u.kind == TReplyUnit::Data || (u.kind == TReplyUnit::Broken && b.size() >= 4 && U(b, 3) == 0x02);
    const bool gdFrame = u.kind == TReplyUnit::Gd || (u.kind == TReplyUnit::Broken && b.size() >= 4 && U(b, 3) == 'G');
    auto dataFits = [&] {
        if (!dataFrame) return false;
        if (f.address >= 0 && U(b, 2) != f.address) return false;
        // A frame that broke off is matched by its class and unit only.
        if (u.kind == TReplyUnit::Broken) return true;
        const int n = static_cast<int>(b.size()) - 8;
        if (n < f.minLength || (f.exactLength >= 0 && n != f.exactLength)) return false;
        if (f.noZero && !u.damaged && b.find('\0', 6) < b.size() - 2) return false;
        return true;
    };
    if (u.kind == TReplyUnit::Noise) return false;
    switch (f.kind) {
        case TReplyForm::Any: return true;
        case TReplyForm::Ack: return ack;
        case TReplyForm::Open: return ack && (!busy || U(b, 0) != 0x15);
        case TReplyForm::Data: return dataFits();
        case TReplyForm::AckOrData: return ack || dataFits();
        case TReplyForm::Gd: {
            if (!gdFrame) return false;
            if (u.kind == TReplyUnit::Broken) return true;
            const int n = static_cast<int>(b.size()) - 8;
            if (f.exactLength >= 0 && n != f.exactLength) return false;
            // A written bank header names its bank; an empty one (name byte 0x80 or
            // more) tells nothing.
            if (f.bankByte >= 0 && HeaderBank(u) >= 0 && HeaderBank(u) != f.bankByte) return false;
            return true;
        }
    }
    return false;
}

bool NamesItsBank(const TReplyUnit& u, const TReplyForm& f) {
    return f.kind == TReplyForm::Gd && f.bankByte >= 0 && HeaderBank(u) == f.bankByte;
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
    owed_.clear();
    unproven_.clear();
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
        inputAt_ = now;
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

void TLinkBase::BeginRequest() {
    ++request_;
    requestSent_ = false;
    answers_.clear();
    replyMatched_ = false;
}

void TLinkBase::Owe(int64_t sentAt, const TReplyForm& form) {
    const int timeout = std::max(ReplyTimeout, 0);
    owed_.push_back({sentAt, NowMs() + timeout, timeout, form, request_, false});
    requestSent_ = true;
    breakMs_ = timeout / 2;
    while (owed_.size() > MaxOwed) owed_.pop_front();
}

void TLinkBase::ExpireOwed(int64_t now) {
    const auto expired = [&](const TOwedTry& o) {
        const int64_t since = std::max(o.sentAt, std::max(lastReplyAt_, inputAt_));
        return now - since >= StallBoundMs + 3 * static_cast<int64_t>(o.timeoutMs);
    };
    while (!owed_.empty() && expired(owed_.front())) owed_.pop_front();
    while (!unproven_.empty() && expired(unproven_.front())) unproven_.pop_front();
}

void TLinkBase::BreakOffIfStale(int64_t now) {
    if (!assembler_.Incomplete() || inputAt_ < 0 || now - inputAt_ <= breakMs_) return;
    std::vector<TReplyUnit> units;
    assembler_.BreakOff(units);
    Deliver(units);
}

bool TLinkBase::JudgedAsWrong(const TReplyUnit& u) const {
    // The resync's reply is waited for, never judged.
    if (resyncing_) return false;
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

void TLinkBase::Deliver(std::vector<TReplyUnit>& units) {
    for (TReplyUnit& u : units) {
        const int64_t now = NowMs();
        ExpireOwed(now);
        lastReplyAt_ = now;
        const auto* bytes = reinterpret_cast<const uint8_t*>(u.bytes.data());
        const int n = static_cast<int>(u.bytes.size());
        // The own reply of a try that an empty header paid: it is that try's, whichever
        // read brings it and whatever was sent since.
        const auto claimed = std::find_if(unproven_.begin(), unproven_.end(),
                                          [&](const TOwedTry& o) { return NamesItsBank(u, o.form); });
        if (claimed != unproven_.end()) {
            unproven_.erase(unproven_.begin(), claimed + 1);
            Trace("drop", bytes, n);
            continue;
        }
        size_t j = 0;
        while (j < owed_.size() && !ReplyFitsForm(u, owed_[j].form, owed_[j].busy)) ++j;
        if (j == owed_.size()) {
            // Fits nothing owed: a duplicate, noise in a frame's shape, or this request's
            // wrong answer; it pays nothing.
            if (requestSent_ && JudgedAsWrong(u)) {
                answers_.push_back({std::move(u), false});
            } else {
                Trace("drop", bytes, n);
            }
            continue;
        }
        // The controller answers in order: the tries before this one are lost.
        owed_.erase(owed_.begin(), owed_.begin() + static_cast<long>(j));
        ++paid_;
        unproven_.clear();
        TOwedTry paid = owed_.front();
        // An empty header tells no bank: a repeated one from another bank may have paid
        // this try, and its own reply is still to come.
        if (paid.form.kind == TReplyForm::Gd && paid.form.bankByte >= 0 && HeaderBank(u) == EmptyHeader)
            unproven_.push_back(paid);
        const bool busy = paid.form.kind == TReplyForm::Open && u.kind == TReplyUnit::Ack && bytes[0] == 0x15;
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
        if (paid.request == request_ && requestSent_) {
            answers_.push_back({std::move(u), true});
        } else {
            Trace("drop", bytes, n);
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
    if (!requestSent_) {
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
        inputAt_ = NowMs();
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
            if (now < frameEnd && now - inputAt_ <= breakMs_) {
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
    lastGiveUpAt_ = NowMs();
    return false;
}

void TLinkBase::SendOwing(const uint8_t* frame, int length, const TReplyForm& form) {
    if (Refused()) return;
    BeginRequest();
    DrainInput();
    const int64_t sentAt = NowMs();
    SendFrame(frame, length);
    Owe(sentAt, form);
    lastGiveUpAt_ = NowMs();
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
    if (owed_.empty() || !lateSeen_) return;
    int timeout = std::max(ReplyTimeout, 0);
    int64_t wait = timeout;  // a try's wait: its time-out and, on LAN, the send pause
    for (const TOwedTry& o : owed_) {
        timeout = std::max(timeout, o.timeoutMs);
        wait = std::max(wait, o.dueBy - o.sentAt);
    }
    // Later than twice the longest wait is not chased: the request goes out and the
    // counting tells whose replies are whose.
    const int64_t span = std::min<int64_t>(latenessMs_, 2 * wait) + timeout / 2;
    const int64_t start = NowMs();
    const int64_t giveUp = start + (std::min<int64_t>(static_cast<int64_t>(owed_.size()), MaxOwedChased) + 1) * span;
    const int64_t inputBefore = inputAt_;
    for (;;) {
        if (BytesWaiting() > 0) DropWaiting();
        const int64_t now = NowMs();
        if (owed_.empty()) break;
        const int64_t quietSince = std::max({lastReplyAt_, lastGiveUpAt_, inputAt_});
        if ((!assembler_.Incomplete() && now - quietSince >= span) || now >= giveUp || abortFlag_()) break;
        Pause(SettleStepMs);
    }
    // Nothing came at all: a silent line is not waited for again until it shows lateness.
    if (inputAt_ == inputBefore && !owed_.empty()) lateSeen_ = false;
}

bool FormsOverlap(const TReplyForm& a, const TReplyForm& b) {
    using K = TReplyForm;
    if (a.kind == K::Any || b.kind == K::Any) return true;
    const auto acks = [](const TReplyForm& f) { return f.kind == K::Ack || f.kind == K::Open || f.kind == K::AckOrData; };
    const auto data = [](const TReplyForm& f) { return f.kind == K::Data || f.kind == K::AckOrData; };
    if (acks(a) && acks(b)) return true;
    if (data(a) && data(b)) {
        if (a.address >= 0 && b.address >= 0 && a.address != b.address) return false;
        const auto fits = [](const TReplyForm& f, int n) { return f.exactLength >= 0 ? n == f.exactLength : n >= f.minLength; };
        if (a.exactLength >= 0) return fits(b, a.exactLength);
        if (b.exactLength >= 0) return fits(a, b.exactLength);
        return true;
    }
    if (a.kind == K::Gd && b.kind == K::Gd)
        return a.exactLength < 0 || b.exactLength < 0 || a.exactLength == b.exactLength;
    return false;
}

int TLinkBase::OutOfStep(const TReplyForm& request) const {
    std::vector<uint64_t> requests;
    for (const TOwedTry& o : owed_) {
        if (o.form.kind == TReplyForm::Any) return 0;  // nothing tells its reply from another
        if (FormsOverlap(o.form, request) && std::find(requests.begin(), requests.end(), o.request) == requests.end())
            requests.push_back(o.request);
    }
    return static_cast<int>(requests.size());
}

TLinkBase::TResyncFrame TLinkBase::ResyncFrame() const {
    if (loaderState_ == LoaderVersionQuery) {
        // In the loader's state: the controller's version query, as identification asks it.
        TResyncFrame version;
        static const uint8_t ask[1] = {'I'};
        version.length = BuildXorFrame(version.bytes, BusAddressByte(ControllerAddress), ask, 1, nullptr, 0);
        version.form = TReplyForm::DataReply(BusAddressByte(ControllerAddress), 0);
        return version;
    }
    // The controller's status query, and the read of bank 1's header as the list reads
    // it: what any controller answers, each in a form of its own.
    TResyncFrame status;
    static const uint8_t query[1] = {'?'};
    status.length = BuildXorFrame(status.bytes, BusAddressByte(ControllerAddress), query, 1, nullptr, 0);
    status.form = TReplyForm::DataReply(BusAddressByte(ControllerAddress), 3);
    TResyncFrame header;
    static const uint8_t head[4] = {'G', 'A', 0, 7};
    static const uint8_t read[7] = {'R', 0, 0xFF, 0xFF, 0xFF, 0x01, 0x00};
    header.length = BuildSumFrame(header.bytes, '0', head, 4, read, 7);
    header.form.kind = TReplyForm::Gd;
    header.form.exactLength = 256;
    header.form.bankByte = 0;
    // The owed try its reply would pay first: the later, the more of what is owed its
    // reply settles (none: it settles all).
    const auto firstTaker = [](const TReplyForm& form) {
        size_t i = 0;
        while (i < owed_.size() && !FormsOverlap(owed_[i].form, form)) ++i;
        return i;
    };
    return firstTaker(header.form) > firstTaker(status.form) ? header : status;
}

bool TLinkBase::Resync(bool fast, const TReplyForm& request) {
    if (owed_.empty() || Refused() || loaderState_ == LoaderNoFrame) return true;
    const int out = OutOfStep(request);
    if (out == 0) return true;
    // One exchange for each request left unanswered at most, within the tries.
    const int attempts = std::min(Tries, out);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) Pause(ResyncPauseMs);
        const TResyncFrame frame = ResyncFrame();
        BeginRequest();
        resyncing_ = true;
        DrainInput();
        const int64_t sentAt = NowMs(), inputBefore = inputAt_;
        SendFrame(frame.bytes, frame.length);
        Owe(sentAt, frame.form);
        // Its reply comes after the late ones owed before it: on a line that has shown
        // lateness it is waited for up to one time-out more, and as long as owed replies
        // keep coming, up to one such wait for each (bounded); silence ends the wait.
        const int timeout = ReplyTimeout;
        if (lateSeen_) ReplyTimeout += std::min(latenessMs_, std::max(timeout, 0));
        const int64_t giveUp =
            sentAt + (std::min<int64_t>(static_cast<int64_t>(owed_.size()), MaxOwedChased) + 1) * ReplyTimeout;
        for (;;) {
            const uint64_t paidBefore = paid_;
            if (ReadLinkReply(fast)) break;
            lastGiveUpAt_ = NowMs();
            if (paid_ == paidBefore || lastGiveUpAt_ >= giveUp) break;
        }
        ReplyTimeout = timeout;
        resyncing_ = false;
        answers_.clear();
        // Nothing came at all: a silent line is not waited for longer again until it
        // shows lateness.
        if (inputAt_ == inputBefore) lateSeen_ = false;
        // A reply pays the oldest owed try it fits and loses those before it: once none
        // is left that this request's reply could be taken for, the line is in step.
        if (OutOfStep(request) == 0) return true;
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
        if (OutOfStep(form) == 0) Settle();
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
            nothingOwedBefore = owed_.empty();
        } else if (BytesWaiting() > 0 || !answers_.empty()) {
            // An earlier try's late answer came during the pause: the retry is not sent.
            while (TakeWaiting(fast))
                if (takes()) return true;
        }
        const int64_t sentAt = NowMs();
        SendFrame(frame, length);
        Owe(sentAt, form);
        bool came = ReadLinkReply(fast);
        if (!came) lastGiveUpAt_ = NowMs();
        for (; came; came = TakeAnswer()) {
            if (!takes()) continue;
            // Answered at once, nothing owed before: after a few of these the lateness
            // a late episode showed is forgotten.
            if (attempt == 0 && nothingOwedBefore && replyMatched_ && !lastPaidLate_ && ++prompt_ >= PromptToForget) {
                latenessMs_ = 0;
                lateSeen_ = false;
            }
            return true;
        }
        if (attempt + 1 < Tries && pauseMs > 0) Pause(pauseMs);
    }
    LastError = LinkNoReply;
    return false;
}
