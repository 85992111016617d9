// File slots: reassembled per slot, the end frame's size and 16-bit sum checked.
#include "sim_files.h"

namespace {

// Big-endian value of n bytes starting at at; callers check that the body is long enough first.
uint32_t BE(const std::string& s, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

// Wire byte plus 16, modulo 256: 0xF0 maps to slot 0 and 0x01 to slot 17.
int SlotOf(char wire) { return (static_cast<uint8_t>(wire) + 16) & 0xFF; }

const std::string Ack(1, '\x06');
const std::string Nak(1, '\x15');

}  // namespace

TFileSlotSim::TFileSlotSim(TControllerSim& sim) {
    sim.AddHandler([this](const SimFrame& f) { return OnFrame(f); });
}

std::optional<std::string> TFileSlotSim::OnFrame(const SimFrame& f) {
    const std::string& b = f.body;
    // Any other frame returns nullopt and is left to other handlers.
    if (f.kind != SimFrameKind::Sum || b.size() < 5 || b[0] != 'G' || (b[1] != 'E' && b[1] != 'W' && b[1] != 'V'))
        return std::nullopt;
    std::lock_guard<std::mutex> lock(mu_);
    // The count runs only while silencing is on; an empty reply answers nothing.
    if (silentFrom_ >= 0 && seen_++ >= silentFrom_) return std::string();
    // Bytes 2..3 must give the body length minus these four header bytes; a bad check or a bad
    // length gets no answer, not a Nak.
    if (!f.checkOk || BE(b, 2, 2) != b.size() - 4) return std::string();
    const int slot = SlotOf(b[4]);
    if (b[1] == 'E') {
        if (b.size() != 5) return Nak;
        ++begins_;
        // A begin creates the slot, or drops whatever an earlier unfinished transfer wrote into
        // it.
        open_[slot].clear();
        return Ack;
    }
    auto it = open_.find(slot);
    if (b[1] == 'W') {
        // A block carries a 3-byte offset at 5..7 and 1 to 128 data bytes from 8; a write to a
        // slot with no begin is refused.
        if (b.size() < 9 || b.size() > 8 + 128 || it == open_.end()) return Nak;
        const uint32_t offset = BE(b, 5, 3);
        const size_t n = b.size() - 8;
        blocks_.push_back({slot, offset, n, f.address});
        std::vector<uint8_t>& file = it->second;
        // A block past the end grows the file with zeros: a 3-byte block at offset 2 leaves a
        // 5-byte file whose first two bytes add 0 to the sum.
        if (file.size() < offset + n) file.resize(offset + n, 0);
        for (size_t i = 0; i < n; ++i) file[offset + i] = static_cast<uint8_t>(b[8 + i]);
        return Ack;
    }
    // End: size and sum of everything written.
    if (b.size() != 10 || it == open_.end()) return Nak;
    // Counted before the check, so a refused end shows in both Ends and RefusedEnds.
    ++ends_;
    const uint32_t size = BE(b, 5, 3);
    const uint32_t sum = BE(b, 8, 2);
    uint32_t have = 0;
    for (uint8_t x : it->second) have = (have + x) & 0xFFFF;
    // On a mismatch the slot stays open with its data, so a later end for it is checked again.
    if (size != it->second.size() || sum != have) {
        ++refused_;
        return Nak;
    }
    // Replaces any earlier completed file of the slot.
    done_[slot] = it->second;
    open_.erase(it);
    return Ack;
}

bool TFileSlotSim::Completed(int slot, std::vector<uint8_t>& out) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = done_.find(slot);
    if (it == done_.end()) return false;
    out = it->second;
    return true;
}
int TFileSlotSim::Begins() {
    std::lock_guard<std::mutex> lock(mu_);
    return begins_;
}
int TFileSlotSim::Ends() {
    std::lock_guard<std::mutex> lock(mu_);
    return ends_;
}
int TFileSlotSim::RefusedEnds() {
    std::lock_guard<std::mutex> lock(mu_);
    return refused_;
}
std::vector<TFileSlotSim::Block> TFileSlotSim::Blocks() {
    std::lock_guard<std::mutex> lock(mu_);
    return blocks_;
}
void TFileSlotSim::SilentFrom(int n) {
    std::lock_guard<std::mutex> lock(mu_);
    silentFrom_ = n;
    seen_ = 0;
}
