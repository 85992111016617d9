#pragma once
// The system upgrade: identify the installation, decide between upgrade and
// restore (a backup of an earlier run's identification names units that are
// missing now), reload the kinds of board that need it, check that every unit
// came back, up to 3 attempts. The procedure talks to the link and the window
// only through TUpgradeHooks, so its decisions are tested without either.
#include <optional>
#include <string>

#include "SystemIdentity.h"

enum class UpgradeBoard { Power, Cpu, Led };

class TUpgradeHooks {
public:
    virtual ~TUpgradeHooks() = default;
    virtual TSistema Scan() = 0;
    // The quiet update of one kind (its result is not looked at: the checks decide). It
    // returns what the operator must be told (a firmware file that cannot be read), or "".
    virtual std::string Flash(UpgradeBoard board, bool firstAttempt) = 0;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void LeaveLoader() = 0;
    virtual bool ProbeLoader() = 0;
    virtual bool Aborted() = 0;
    virtual void Wait(int ms) = 0;
    virtual void Pump() = 0;
    virtual void Repaint() = 0;
    virtual void Report(const std::string& text) = 0;
    virtual bool Ask(const std::string& question) = 0;
    virtual void Message(const std::string& text) = 0;
    virtual std::optional<TSistema> LoadBackup() = 0;
    virtual void SaveBackup(const TSistema& s) = 0;
    virtual void EraseBackup() = 0;
};

enum class UpgradeOutcome {
    Declined,    // nothing was tried: the operator said no, or nothing answered
    Updated,     // every unit of the target present and current
    NotUpdated,  // still missing or out of date after the attempts
    Stopped,     // the link's abort flag ended the run
};

struct UpgradeResult {
    UpgradeOutcome Outcome = UpgradeOutcome::Declined;
    bool Restore = false;
    int Attempts = 0;        // attempts that ran
    bool BackupErased = false;
};

// The report line, the tab caption and its colour (0x00BBGGRR) of an outcome;
// a stopped run changes neither caption nor colour.
struct UpgradeLook {
    std::string Report;
    std::string Caption;
    uint32_t Colour = 0;
    bool ChangesTab = true;
};
UpgradeLook LookOf(UpgradeOutcome outcome);

// "Attempt a/limit   -   ".
std::string AttemptPrefix(int attempt, int limit);

constexpr int UpgradeAttempts = 3;

UpgradeResult RunSystemUpgrade(bool restore, const FirmwareVersions& newest, TUpgradeHooks& hooks);
