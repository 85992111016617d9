/*
 * Cuts the controller's byte stream into replies and judges each one against the form a try
 * expects. TReplyAssembler keeps the bytes it has not cut yet in held_ across Feed calls, so a
 * frame split over several reads comes out once, whole. Cut classifies what it can and leaves an
 * unfinished frame waiting; BreakOff hands that remainder out as broken. ReplyFitsForm,
 * NamesItsBank and HeaderBank read the cut units. FormsOverlap compares two forms without any
 * bytes and tells whether one reply could answer both.
 */
#include "LinkReplies.h"

#include <algorithm>
#include <functional>

#include "LinkFrames.h"

// ---- Cutting the byte stream into replies ----

namespace {
bool IsAckByte(uint8_t c) { return c == AckByte || c == 0x15 || c == 0x09 || c == 0x11; }
uint8_t U(const std::string& s, size_t i) { return static_cast<uint8_t>(s[i]); }
// A frame start at i: 04 04 and a data reply's 02 or a "GD" after the address.
bool FrameStartAt(const std::string& s, size_t i) {
    // Needs the fourth byte in hand, so a candidate at the buffer's tail is not yet a start and
    // cannot cut the frame being scanned.
    if (i + 3 >= s.size() || U(s, i) != FrameStartByte || U(s, i + 1) != FrameStartByte) return false;
    return U(s, i + 3) == 0x02 || (U(s, i + 2) == '0' && U(s, i + 3) == 'G' && i + 4 < s.size() && U(s, i + 4) == 'D');
}
}  // namespace

int HeaderBank(const TReplyUnit& u) {
    const std::string& b = u.bytes;
    // Only an undamaged GD unit of exactly 8 + 256 bytes, a full 256-byte read, can be a header.
    if (u.kind != TReplyUnit::Gd || u.damaged || b.size() != 8 + 256) return NoHeader;
    // Example: data byte 2 (b[9]) 0x83 gives bank 3 when data byte 128 is below 0x80; data byte
    // 128 at 0x80 or more gives EmptyHeader whatever byte 2 holds.
    return U(b, 7 + 128) >= 0x80 ? EmptyHeader : (U(b, 7 + 2) & 0x7F);
}

void TReplyAssembler::Feed(const uint8_t* bytes, int count, std::vector<TReplyUnit>& out) {
    // With a count of zero or less nothing is appended, but Cut still runs over the held bytes.
    if (count > 0) held_.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    Cut(out);
}

void TReplyAssembler::BreakOff(std::vector<TReplyUnit>& out) {
    if (held_.empty()) return;
    // Whatever Cut left waiting becomes one damaged Broken unit, and the buffer empties so the
    // next Feed starts clean.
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
    // Runs flushNoise on every exit of Cut, the early returns that wait for more bytes included,
    // so a noise run is never held past one call.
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
            // A lone frame-start byte at the tail may still become a frame: wait for more.
            if (h.size() < 2) return;
            if (U(h, 1) != FrameStartByte) {
                noise += h[0];
                held_.erase(0, 1);
                continue;
            }
            // Under four bytes a data frame cannot yet be told from a GD reply.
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
                // Either no 03 yet, or its check byte has not arrived. Once LongestFrame bytes are
                // held without a close, the first LongestFrame go out as broken; otherwise wait.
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
                // Check byte is the XOR of address through 03: 01 02 44 05 03 gives 0x41, so frame
                // 04 04 01 02 44 05 03 41 is whole, with 0 data bytes.
                for (size_t i = 2; i <= end; ++i) x ^= U(h, i);
                // Also damaged when the byte after 02 is not 'D' or the frame has no byte before
                // its data (end < 6).
                unit.damaged = x != U(h, end + 1) || U(h, 4) != 'D' || end < 6;
            } else if (U(h, 2) == '0' && U(h, 3) == 'G') {
                if (h.size() < 5) return;
                if (U(h, 4) != 'D') {
                    // Counted as noise but dropped without a unit.
                    ++noise_;
                    held_.erase(0, 1);
                    continue;
                }
                if (h.size() < 7) return;
                // Big-endian data count: 01 00 gives 256, the most accepted; 01 01 (257) sends the
                // seven header bytes out as one broken unit.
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
                // Check byte is the low eight bits of the sum of every byte before it, frame start
                // included.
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
    // Acks and broken frames count; a tail still incomplete at the end does not.
    return static_cast<int>(std::count_if(units.begin(), units.end(), [](const TReplyUnit& u) { return u.kind != TReplyUnit::Noise; }));
}

bool ReplyFitsForm(const TReplyUnit& u, const TReplyForm& f, bool busy) {
    const std::string& b = u.bytes;
    const bool ack = u.kind == TReplyUnit::Ack;
    // A broken unit is classed by its fourth byte, when it got that far.
    const bool dataFrame = u.kind == TReplyUnit::Data || (u.kind == TReplyUnit::Broken && b.size() >= 4 && U(b, 3) == 0x02);
    const bool gdFrame = u.kind == TReplyUnit::Gd || (u.kind == TReplyUnit::Broken && b.size() >= 4 && U(b, 3) == 'G');
    auto dataFits = [&] {
        if (!dataFrame) return false;
        if (f.address >= 0 && U(b, 2) != f.address) return false;
        // A frame that broke off is matched by its class and unit only.
        if (u.kind == TReplyUnit::Broken) return true;
        // Data bytes: the frame minus six header bytes, 03 and the check byte.
        const int n = static_cast<int>(b.size()) - 8;
        if (n < f.minLength || (f.exactLength >= 0 && n != f.exactLength)) return false;
        // A 00 from index 6 up to the byte before 03 rejects the reply; damaged frames are not
        // judged on it.
        if (f.noZero && !u.damaged && b.find('\0', 6) < b.size() - 2) return false;
        return true;
    };
    if (u.kind == TReplyUnit::Noise) return false;
    switch (f.kind) {
        case TReplyForm::Any: return true;
        case TReplyForm::Ack: return ack;
        // Once busy has been seen, a second 15 is not the final answer.
        case TReplyForm::Open: return ack && (!busy || U(b, 0) != 0x15);
        case TReplyForm::Data: return dataFits();
        case TReplyForm::AckOrData: return ack || dataFits();
        case TReplyForm::Gd: {
            if (f.refusal && ack && U(b, 0) == 0x15) return true;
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
    // Only a whole header naming exactly the bank asked; an empty header or any other reply never
    // does.
    return f.kind == TReplyForm::Gd && f.bankByte >= 0 && HeaderBank(u) == f.bankByte;
}

bool FormsOverlap(const TReplyForm& a, const TReplyForm& b) {
    using K = TReplyForm;
    if (a.kind == K::Any || b.kind == K::Any) return true;
    const auto acks = [](const TReplyForm& f) {
        return f.kind == K::Ack || f.kind == K::Open || f.kind == K::AckOrData || (f.kind == K::Gd && f.refusal);
    };
    const auto data = [](const TReplyForm& f) { return f.kind == K::Data || f.kind == K::AckOrData; };
    if (acks(a) && acks(b)) return true;
    if (data(a) && data(b)) {
        if (a.address >= 0 && b.address >= 0 && a.address != b.address) return false;
        const auto fits = [](const TReplyForm& f, int n) { return f.exactLength >= 0 ? n == f.exactLength : n >= f.minLength; };
        // Example: exact 4 against minLength 2 overlaps; exact 4 against exact 5 does not.
        if (a.exactLength >= 0) return fits(b, a.exactLength);
        if (b.exactLength >= 0) return fits(a, b.exactLength);
        return true;
    }
    if (a.kind == K::Gd && b.kind == K::Gd)
        return a.exactLength < 0 || b.exactLength < 0 || a.exactLength == b.exactLength;
    // Data forms never overlap GD forms, nor acknowledgement-only forms.
    return false;
}
