#pragma once
// Program banks of the simulated controller: "GA" requests (open, write block,
// commit, read) with the fixed address '0', "GD" data replies. Banks 1..16 hold
// programs, 17 the names table; on the wire a bank is bank - 1.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sim.h"

class TBankSim {
public:
    static constexpr uint32_t Capacity = 65280;

    struct Bank {
        std::vector<uint8_t> header = std::vector<uint8_t>(256, 0xFF);  // all 0xFF: empty
        std::vector<uint8_t> data;
    };
    // How one open is answered: the bytes, optionally in two halves gapMs apart
    // (a busy byte now, the acknowledgement later).
    struct OpenAnswer {
        std::string bytes;
        int gapMs = 0;
    };

    explicit TBankSim(TControllerSim& sim);

    // Answers for the next opens, one each (then the normal 06).
    void ScriptOpens(std::vector<OpenAnswer> answers);
    // Writes after the first n answer 0x15 (-1: never).
    void FailWritesAfter(int n);
    // Writes at or past this offset answer 0x15 (default: none).
    void RefuseWritesFrom(uint32_t offset);
    void SetCommitAnswer(const std::string& bytes);  // "" = the normal answer
    void SetSilentReads(bool on);
    // The header reads of these banks (1..17) get no answer; the others are answered.
    void SetSilentBanks(std::set<int> banks);
    // How other controllers read: every header read answered with the whole 256-byte
    // header, whatever count it asks; reads of a count the system never asks (a header
    // other than 256, a data block of 0 or over 256) left unanswered; no read answered
    // while a program runs (TControllerSim::ProgramRunning). All off by default.
    void SetWholeHeaderAlways(bool on);
    void SetUnusedCountsSilent(bool on);
    void SetSilentWhileRunning(bool on);
    // The header read of an empty bank refused (0x15) rather than answered with its header.
    void SetRefuseEmptyHeaders(bool on);

    Bank Get(int bank);
    void Put(int bank, const Bank& b);
    bool IsEmpty(int bank);

    int Opens();
    int Commits();
    int Reads();
    std::vector<uint32_t> WriteOffsets();
    std::vector<size_t> WriteSizes();

private:
    std::optional<std::string> OnFrame(const SimFrame& f);
    static std::string DataReply(const std::vector<uint8_t>& data);

    TControllerSim& sim_;
    std::mutex mu_;
    Bank banks_[17];
    // The upload under way (after an accepted open with a size).
    int openBank_ = -1;
    std::vector<uint8_t> openHeader_;
    std::vector<uint8_t> upload_;
    std::vector<bool> written_;
    std::vector<OpenAnswer> script_;
    int failWritesAfter_ = -1;
    uint32_t refuseFrom_ = 0xFFFFFFFF;
    std::string commitAnswer_;
    bool silentReads_ = false;
    std::set<int> silentBanks_;
    bool wholeHeader_ = false, unusedSilent_ = false, silentRunning_ = false, refuseEmpty_ = false;
    int opens_ = 0, commits_ = 0, reads_ = 0;
    std::vector<uint32_t> writeOffsets_;
    std::vector<size_t> writeSizes_;
};
