// The controller's built-in commands, answered from the wire tables.
#include "sim.h"

std::optional<std::string> TControllerSim::BuiltIn(const SimFrame& f) {
    if (f.kind != SimFrameKind::Command || !f.checkOk) return std::nullopt;
    std::lock_guard<std::recursive_mutex> lock(mu_);
    const std::string& b = f.body;
    const uint8_t a = f.address;
    auto starts = [&](const char* p) { return b.compare(0, std::char_traits<char>::length(p), p) == 0; };
    if (starts("OW") && b.size() == 14) {
        clock_ = b.substr(2);
        return Ack();
    }
    if (b == "OR") return DataReply(a, clock_);
    if (b == "?P") return DataReply(a, std::string(1, static_cast<char>(play_)));
    if (b == "?") return DataReply(a, status_);
    if (b.size() == 3 && b[0] == 'T' && b[1] >= '1' && b[1] <= '5') return Ack();
    if (b == "PR") return DataReply(a, std::string(1, static_cast<char>(setup_)));
    if (starts("PW") && b.size() == 10 && b.substr(3) == std::string(7, ' ')) {
        setup_ = static_cast<uint8_t>(b[2]);
        return Ack();
    }
    if (b == "R") return DataReply(a, config_);
    if (b.size() == 273 && b[0] == 'S') {
        config_ = b.substr(1);
        return Ack();
    }
    if (b == "I") {
        auto it = versions_.find(a);
        if (it == versions_.end()) return std::nullopt;
        return DataReply(a, it->second);
    }
    if (b.size() == 4 && b[0] == 'X' && b[2] == '\x02' && b[3] == 'I') {
        auto it = subVersions_.find({a, static_cast<uint8_t>(b[1])});
        if (it == subVersions_.end()) return std::nullopt;
        return DataReply(a, it->second);
    }
    return std::nullopt;
}

std::string TControllerSim::ConfigBlock() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return config_;
}
void TControllerSim::SetConfigBlock(const std::string& block) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    config_ = block;
}
std::string TControllerSim::ClockDigits() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return clock_;
}
void TControllerSim::SetClockDigits(const std::string& digits) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    clock_ = digits;
}
void TControllerSim::SetStatus(uint8_t b0, uint8_t b1, uint8_t b2) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    status_ = {static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2)};
}
uint8_t TControllerSim::SetupByte() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return setup_;
}
void TControllerSim::SetSetupByte(uint8_t b) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    setup_ = b;
}
void TControllerSim::SetPlayState(uint8_t b) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    play_ = b;
}
void TControllerSim::SetVersion(uint8_t addressByte, const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    versions_[addressByte] = text;
}
void TControllerSim::SetSubVersion(uint8_t addressByte, uint8_t subBoardByte, const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    subVersions_[{addressByte, subBoardByte}] = text;
}
