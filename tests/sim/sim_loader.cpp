// Boot loaders: records wake-ups, erasures, written blocks and the final count and
// sum; numbers and data arrive as loader digits ('0' + 4-bit value).
#include "sim_loader.h"

namespace {

const std::string Ack(1, '\x06');

// n loader digits at s[at]; false when one is outside '0'..'?'.
bool Digits(const std::string& s, size_t at, size_t n, uint32_t& out) {
    // On a bad digit, out keeps the digits read so far; each digit is a nibble, so "1?" gives
    // 0x1F.
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = static_cast<uint8_t>(s[at + i]);
        if (c < 0x30 || c > 0x3F) return false;
        out = (out << 4) | (c - 0x30);
    }
    return true;
}

}  // namespace

TLoaderSim::TLoaderSim(TControllerSim& sim) {
    sim.AddHandler([this](const SimFrame& f) { return OnFrame(f); });
    // Two handlers: one answers loader commands, the other decides which frames a unit in its
    // loader leaves unanswered.
    sim.AddHandler([this](const SimFrame& f) { return OnlyLoaderFrames(f); });
}

std::optional<std::string> TLoaderSim::OnlyLoaderFrames(const SimFrame& f) {
    std::lock_guard<std::mutex> lock(mu_);
    // Taken before this frame updates the state, so the "H" that enters the loader is judged as
    // outside it.
    const bool inLoader = inLoader_ || stuck_;
    if (f.kind == SimFrameKind::Command && f.address == 0xA0 && (f.body == "H" || f.body == "H0"))
        inLoader_ = f.body == "H";
    if (!onlyLoaderFrames_ || !inLoader || f.kind == SimFrameKind::TextLine) return std::nullopt;
    const std::string& b = f.body;
    const bool version = b == "I" || (b.size() == 4 && b[0] == 'X' && b[2] == '\x02' && b[3] == 'I');
    const bool loader = f.address == 0xA0 || f.address == 0x80 || (f.address == 0x91 && b == "#I");
    // Passed through: version queries, any command at 0xA0 or 0x80, and the probe; any other
    // frame, including non-command kinds other than text lines, gets an empty reply.
    if (f.kind == SimFrameKind::Command && (version || loader)) return std::nullopt;
    return std::string();
}

void TLoaderSim::AnswerOnlyLoaderFrames(bool on) {
    std::lock_guard<std::mutex> lock(mu_);
    onlyLoaderFrames_ = on;
}

void TLoaderSim::SetStuck(bool stuck) {
    std::lock_guard<std::mutex> lock(mu_);
    stuck_ = stuck;
}

std::optional<std::string> TLoaderSim::OnFrame(const SimFrame& f) {
    if (f.kind != SimFrameKind::Command) return std::nullopt;
    const std::string& b = f.body;
    std::lock_guard<std::mutex> lock(mu_);
    LoaderEvent e;
    e.address = f.address;
    e.baud = f.baud;
    e.valid = f.checkOk;
    if (f.address == 0xA0 && (b == "H" || b == "H0")) {
        e.what = b;
        events_.push_back(e);
        // Switch frames are recorded even from a failed switch, which then answers nothing.
        return failed_.count(SimBoard::Switch) ? std::string() : Ack;
    }
    if (f.address == 0x91 && b == "#I") {
        e.board = SimBoard::Probe;
        e.what = "probe";
        events_.push_back(e);
        // On TCP the baud rate is not checked; on the tty only 115200 gets an answer.
        const bool fast = !f.tty || f.baud == 115200;
        return fast && !failed_.count(SimBoard::Probe) ? Ack : std::string();
    }
    if (f.address == 0x80 && b.size() >= 3 && b[0] == 'X' && b[1] == '0') {
        if (b[2] == '\x08' && b.substr(3) == "UQWT482") {
            e.board = SimBoard::Display;
            e.what = "wake";
            events_.push_back(e);
            // A display wake always starts a fresh image.
            boards_[SimBoard::Display] = BoardState{};
            return failed_.count(SimBoard::Display) ? std::string() : Ack;
        }
        if (b[2] == '\x02') return LoaderCommand(SimBoard::Display, f, b.substr(3));
        // Other forwarded frames are not loader frames and are left to other handlers.
        return std::nullopt;
    }
    if (f.address == 0xA0 || f.address == 0x80) {
        const SimBoard board = f.address == 0xA0 ? SimBoard::Power : SimBoard::Cpu;
        if (b == "UBELOR") {
            e.board = board;
            e.what = "wake";
            events_.push_back(e);
            // A repeated wake before any byte is written keeps the pages already erased; once
            // bytes were written or a finish came, the state starts over.
            if (!boards_.count(board) || boards_[board].count > 0 || boards_[board].finished)
                boards_[board] = BoardState{};
            return failed_.count(board) ? std::string() : Ack;
        }
        if (b.size() >= 2 && b[0] == '#') return LoaderCommand(board, f, b);
    }
    return std::nullopt;
}

std::optional<std::string> TLoaderSim::LoaderCommand(SimBoard board, const SimFrame& f, const std::string& c) {
    LoaderEvent e;
    e.board = board;
    e.address = f.address;
    e.baud = f.baud;
    e.valid = f.checkOk;
    // Creates the board's state if no wake came first; the caller holds mu_.
    BoardState& s = boards_[board];
    if (c.size() < 2 || c[0] != '#') return std::nullopt;
    if (c[1] == '!') {
        e.what = "erase";
        if (board == SimBoard::Display) {
            // Each '?' is digit 15, so the only accepted erase sets all six digits to their
            // highest value, recorded as 0xFFFFFF.
            e.valid = e.valid && c.substr(2) == "??????";
            e.value = 0xFFFFFF;
            // Erasing the whole board starts a new image (later attempts do not wake it first).
            if (e.valid) s = BoardState{};
            // An invalid erase keeps the data but clears erasedAll, so the board counts as not
            // erased.
            s.erasedAll = e.valid;
        } else {
            e.valid = e.valid && c.size() == 6 && Digits(c, 2, 4, e.value);
            if (e.valid) s.erasedPages.insert(e.value);
        }
    } else if (c[1] == 'W') {
        e.what = "write";
        // "#W", six address digits, then two digits per byte; length 10 or more with an even tail
        // means at least one whole byte, as "#W0000101?" writes 0x1F at 0x10.
        e.valid = e.valid && c.size() >= 10 && (c.size() - 8) % 2 == 0 && Digits(c, 2, 6, e.value);
        for (size_t i = 8; e.valid && i + 1 < c.size(); i += 2) {
            uint32_t v = 0;
            // The loop stops at the first bad pair, but that pair's partial value is still pushed
            // into the event's data.
            e.valid = Digits(c, i, 2, v);
            e.data.push_back(static_cast<uint8_t>(v));
        }
        if (e.valid) {
            for (size_t i = 0; i < e.data.size(); ++i) {
                s.memory[e.value + static_cast<uint32_t>(i)] = e.data[i];
                s.sum = (s.sum + e.data[i]) & 0xFFFF;
            }
            // Bytes written twice to one address count twice in both count and sum.
            s.count += static_cast<uint32_t>(e.data.size());
        }
    } else if (c[1] == '?') {
        e.what = "finish";
        uint32_t first = 0;
        // Six digits of first address, six of count and four of sum, plus "#?", make 18
        // characters.
        e.valid = e.valid && c.size() == 18 && Digits(c, 2, 6, first) && Digits(c, 8, 6, e.count) &&
                  Digits(c, 14, 4, e.sum);
        e.value = first;
        // Set even for an invalid finish, so the next wake of a main board starts over.
        s.finished = true;
        const uint32_t expectedFirst = board == SimBoard::Display ? 0xC200 : 0x3000;
        // count and sum are the running totals since the state was last reset.
        s.finishOk = e.valid && first == expectedFirst && e.count == s.count && e.sum == s.sum;
        if (s.finishOk && board == SimBoard::Power && !failed_.count(board)) stuck_ = false;
        // The hook runs while mu_ is held, so it must not call this object's locking methods.
        if (s.finishOk && complete_ && !failed_.count(board)) complete_(board, s);
    } else {
        // An unknown command records no event.
        return std::nullopt;
    }
    events_.push_back(e);
    // A failed board records the command but answers nothing.
    return failed_.count(board) ? std::string() : Ack;
}

void TLoaderSim::FailBoard(SimBoard board, bool failed) {
    std::lock_guard<std::mutex> lock(mu_);
    if (failed)
        failed_.insert(board);
    else
        failed_.erase(board);
}
std::vector<LoaderEvent> TLoaderSim::Events() {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
}
TLoaderSim::BoardState TLoaderSim::Board(SimBoard board) {
    std::lock_guard<std::mutex> lock(mu_);
    // operator[] adds a default state for a board never seen.
    return boards_[board];
}
void TLoaderSim::OnComplete(std::function<void(SimBoard, const BoardState&)> hook) {
    std::lock_guard<std::mutex> lock(mu_);
    complete_ = std::move(hook);
}
void TLoaderSim::Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    // Failed boards, the hook and the loader flags are kept.
    events_.clear();
    boards_.clear();
}
