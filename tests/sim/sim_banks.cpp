// Program banks: the controller's side of the "GA"/"GD" exchange.
#include "sim_banks.h"

#include <algorithm>

namespace {

// Reads n bytes as one big-endian number, starting at `at`; the caller must make sure those bytes
// exist, and n is at most 4 so the value fits. For example, bytes 01 02 with n = 2 give 0x0102 =
// 258.
uint32_t BE(const std::string& s, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

// The same big-endian read over a byte vector, used on the 256-byte open and commit headers.
uint32_t BE(const std::vector<uint8_t>& s, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | s[at + static_cast<size_t>(i)];
    return v;
}

const std::string Nak(1, '\x15');

}  // namespace

// The lambda holds `this`, so this object has to stay alive for as long as the simulator can still
// run its handlers. Added handlers are tried before the built-in commands, so "GA" frames reach
// OnFrame first.
TBankSim::TBankSim(TControllerSim& sim) : sim_(sim) {
    sim_.AddHandler([this](const SimFrame& f) { return OnFrame(f); });
}

// Builds 04 04 '0' "GD", then the data length as two big-endian bytes, then the data. The last
// byte is the 8-bit sum of every byte before it, including the 04 04 prefix. A 256-byte header
// gives length bytes 01 00.
std::string TBankSim::DataReply(const std::vector<uint8_t>& data) {
    std::string r = "\x04\x04" "0GD";
    r += static_cast<char>((data.size() >> 8) & 0xFF);
    r += static_cast<char>(data.size() & 0xFF);
    r.append(data.begin(), data.end());
    r += static_cast<char>(TControllerSim::Sum8(r, r.size()));
    return r;
}

// The body is "GA", a two-byte length n, then n command bytes. Frames of any other kind, address
// or prefix return nullopt and pass on to the next handler.
std::optional<std::string> TBankSim::OnFrame(const SimFrame& f) {
    if (f.kind != SimFrameKind::Sum || f.address != '0' || f.body.size() < 4 || f.body[0] != 'G' ||
        f.body[1] != 'A')
        return std::nullopt;
    if (!f.checkOk) return std::string();  // a spoilt request gets no answer
    const size_t n = BE(f.body, 2, 2);
    // An empty string means handled with no reply. Because n is above 0, c[0] below always exists.
    if (f.body.size() != 4 + n || n == 0) return std::string();
    const std::string c = f.body.substr(4);
    const bool running = sim_.ProgramRunning() > 0;  // before our lock: it takes the simulator's
    std::lock_guard<std::mutex> lock(mu_);
    // Clears a split left by an earlier open, so that only an open answer scripted with gapMs goes
    // out in two halves.
    sim_.SetTwoBursts(0);

    // Open: 'S' followed by the 256-byte header. header[2] is the wire bank (bank - 1) and
    // header[4..7] is the upload size.
    if (c[0] == 'S' && c.size() == 257) {
        ++opens_;
        std::vector<uint8_t> header(c.begin() + 1, c.end());
        const int bank = header[2];
        const uint32_t size = BE(header, 4, 4);
        // Scripted answers are used up one per open, in order; once the script runs out, opens get
        // 06.
        OpenAnswer answer{"\x06", 0};
        if (!script_.empty()) {
            answer = script_.front();
            script_.erase(script_.begin());
        }
        // A bank past 16 on the wire, or a size over Capacity (65280), overrides any scripted
        // answer with 09.
        if (bank > 16 || size > Capacity) answer = {"\x09", 0};
        // Answers 09 and 11 leave the banks and any upload under way untouched. Every other
        // answer, a scripted busy byte included, acts on the open.
        if (answer.bytes != "\x09" && answer.bytes != "\x11") {
            if (size == 0) {
                banks_[bank] = Bank{};  // an empty header erases the bank
                openBank_ = -1;
            } else {
                openBank_ = bank;
                openHeader_ = header;
                // Unwritten bytes read as 0xFF, and written_ marks each byte so that commit can
                // demand every one was sent.
                upload_.assign(size, 0xFF);
                written_.assign(size, false);
            }
        }
        if (answer.gapMs > 0) sim_.SetTwoBursts(answer.gapMs);
        return answer.bytes;
    }
    // Write: 'W', the wire bank, a 3-byte offset, then the data. It is logged before any check, so
    // refused writes show up in WriteOffsets too.
    if (c[0] == 'W' && c.size() >= 6) {
        const int bank = static_cast<uint8_t>(c[1]);
        const uint32_t offset = BE(c, 2, 3);
        const size_t count = c.size() - 5;
        writeOffsets_.push_back(offset);
        writeSizes_.push_back(count);
        // Counts every logged write, refused ones included: with n = 2, the third write and all
        // later ones get 15.
        if (failWritesAfter_ >= 0 && static_cast<int>(writeOffsets_.size()) > failWritesAfter_) return Nak;
        if (offset >= refuseFrom_) return Nak;
        if (bank != openBank_ || count > 256 || offset + count > upload_.size()) return Nak;
        for (size_t i = 0; i < count; ++i) {
            upload_[offset + i] = static_cast<uint8_t>(c[5 + i]);
            written_[offset + i] = true;
        }
        return std::string("\x06");
    }
    // Commit: 'C' plus the header. It is counted even when SetCommitAnswer overrides the reply. A
    // refused commit keeps the upload open, so a later commit can still succeed.
    if (c[0] == 'C' && c.size() == 257) {
        ++commits_;
        if (!commitAnswer_.empty()) return commitAnswer_;
        std::vector<uint8_t> header(c.begin() + 1, c.end());
        const int bank = header[2];
        uint32_t sum = 0;
        // The 32-bit byte sum of the upload must equal header[12..15].
        for (uint8_t b : upload_) sum += b;
        bool complete = true;
        for (bool w : written_) complete = complete && w;
        if (bank != openBank_ || header != openHeader_ || BE(header, 4, 4) != upload_.size() ||
            BE(header, 12, 4) != sum || !complete)
            return Nak;
        banks_[bank].header = header;
        banks_[bank].data = upload_;
        openBank_ = -1;
        return std::string("\x06");
    }
    if (c[0] == 'R' && c.size() == 7) {
        ++reads_;
        // Counted before the silent checks, so unanswered reads still add to Reads().
        if (silentReads_ || (silentRunning_ && running)) return std::string();
        const int bank = static_cast<uint8_t>(c[1]);
        if (bank > 16) return Nak;
        const uint32_t offset = BE(c, 2, 3);
        // silentBanks_ uses the 1..17 numbering, hence bank + 1.
        if (offset == 0xFFFFFF && silentBanks_.count(bank + 1)) return std::string();
        // The same emptiness test as IsEmpty's header half; a fresh all-0xFF header is refused.
        if (offset == 0xFFFFFF && refuseEmpty_ && banks_[bank].header[128] >= 0x80) return Nak;
        uint32_t count = BE(c, 5, 2);
        // With this set, a header read must ask for exactly 256 bytes and a data read for 1..256,
        // or it gets no answer.
        if (unusedSilent_ && (offset == 0xFFFFFF ? count != 256 : count == 0 || count > 256)) return std::string();
        if (wholeHeader_ && offset == 0xFFFFFF) count = 256;
        const Bank& b = banks_[bank];
        if (offset == 0xFFFFFF) return DataReply(std::vector<uint8_t>(b.header.begin(), b.header.begin() + std::min<size_t>(count, 256)));
        std::vector<uint8_t> out;
        // Stops at the end of the stored data, so a read past it gets a shorter, possibly empty,
        // "GD" reply rather than 15.
        for (uint32_t i = offset; i < offset + count && i < b.data.size(); ++i) out.push_back(b.data[i]);
        return DataReply(out);
    }
    // Any other command letter, or a known one of the wrong length, is refused.
    return Nak;
}

void TBankSim::ScriptOpens(std::vector<OpenAnswer> answers) {
    std::lock_guard<std::mutex> lock(mu_);
    script_ = std::move(answers);
}
void TBankSim::FailWritesAfter(int n) {
    std::lock_guard<std::mutex> lock(mu_);
    failWritesAfter_ = n;
}
void TBankSim::RefuseWritesFrom(uint32_t offset) {
    std::lock_guard<std::mutex> lock(mu_);
    refuseFrom_ = offset;
}
void TBankSim::SetCommitAnswer(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mu_);
    commitAnswer_ = bytes;
}
void TBankSim::SetSilentReads(bool on) {
    std::lock_guard<std::mutex> lock(mu_);
    silentReads_ = on;
}
void TBankSim::SetSilentBanks(std::set<int> banks) {
    std::lock_guard<std::mutex> lock(mu_);
    silentBanks_ = std::move(banks);
}
void TBankSim::SetWholeHeaderAlways(bool on) {
    std::lock_guard<std::mutex> lock(mu_);
    wholeHeader_ = on;
}
void TBankSim::SetUnusedCountsSilent(bool on) {
    std::lock_guard<std::mutex> lock(mu_);
    unusedSilent_ = on;
}
void TBankSim::SetRefuseEmptyHeaders(bool on) {
    std::lock_guard<std::mutex> lock(mu_);
    refuseEmpty_ = on;
}
void TBankSim::SetSilentWhileRunning(bool on) {
    std::lock_guard<std::mutex> lock(mu_);
    silentRunning_ = on;
}
// Get, Put and IsEmpty take the 1..17 numbering and index banks_[bank - 1] without a range check.
TBankSim::Bank TBankSim::Get(int bank) {
    std::lock_guard<std::mutex> lock(mu_);
    return banks_[bank - 1];
}
void TBankSim::Put(int bank, const Bank& b) {
    std::lock_guard<std::mutex> lock(mu_);
    banks_[bank - 1] = b;
}
bool TBankSim::IsEmpty(int bank) {
    std::lock_guard<std::mutex> lock(mu_);
    return banks_[bank - 1].header[128] >= 0x80 && banks_[bank - 1].data.empty();
}
int TBankSim::Opens() {
    std::lock_guard<std::mutex> lock(mu_);
    return opens_;
}
int TBankSim::Commits() {
    std::lock_guard<std::mutex> lock(mu_);
    return commits_;
}
int TBankSim::Reads() {
    std::lock_guard<std::mutex> lock(mu_);
    return reads_;
}
std::vector<uint32_t> TBankSim::WriteOffsets() {
    std::lock_guard<std::mutex> lock(mu_);
    return writeOffsets_;
}
std::vector<size_t> TBankSim::WriteSizes() {
    std::lock_guard<std::mutex> lock(mu_);
    return writeSizes_;
}
