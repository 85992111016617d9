#include "SystemUpgrade.h"

#include <algorithm>
#include <vector>

#include "Bitmap.h"

namespace {

bool Incomplete(const TSistema& s) { return s.PowerCount == 0 || s.DisplayCount == 0 || s.BoardCount == 0; }

}  // namespace

UpgradeLook LookOf(UpgradeOutcome outcome) {
    switch (outcome) {
        case UpgradeOutcome::Declined: return {"", "Upgrade", clNavy, true};
        case UpgradeOutcome::Updated:
            return {"The system has been updated and works correctly", "System Updated", clGreen, true};
        case UpgradeOutcome::NotUpdated: return {"! Not Updated", "! NOT UPDATED", clRed, true};
        case UpgradeOutcome::Stopped: break;
    }
    return {"Updating stopped", "", 0, false};
}

std::string AttemptPrefix(int attempt, int limit) {
    return "Attempt " + std::to_string(attempt) + "/" + std::to_string(limit) + "   -   ";
}

UpgradeResult RunSystemUpgrade(bool restore, const FirmwareVersions& newest, TUpgradeHooks& hooks) {
    UpgradeResult r;
    auto stopped = [&r] {
        r.Outcome = UpgradeOutcome::Stopped;
        return r;
    };

    hooks.Report("Identification ...  (Software has checking for components to update)");
    TSistema target = hooks.Scan();
    if (hooks.Aborted()) return stopped();

    // The backup, when there is one, names the units the installation had; a start
    // that misses any of them restores towards it.
    const std::optional<TSistema> backup = hooks.LoadBackup();
    PresenceState c = PresenceState::AllFalse();
    if (Incomplete(target)) {
        restore = true;
        if (backup) {
            hooks.Report("There was an error in previous updating.");
            target = *backup;
        } else {
            hooks.Report("The installation is incomplete: the system will be restored from the newest files.");
        }
    } else if (backup) {
        c = CompareSystemIdentities(*backup, target);
        if (!c.All) {
            hooks.Report("There was an error in previous updating. System will be restored.");
            restore = true;
            target = *backup;
        }
    }
    // Only a complete installation is kept as the backup.
    if (!backup && !Incomplete(target)) hooks.SaveBackup(target);

    int limit = UpgradeAttempts;
    UpdateState u;
    if (restore) {
        u = UpdateState::AllFalse();
    } else {
        c = PresenceState();
        u = SystemNeedsUpdate(target, newest);
    }

    if (!u.All || !c.All) {
        if (target.PowerCount == 0 && !hooks.ProbeLoader()) {
            hooks.Message("The display is not answering. Check connections.");
            limit = 0;
        } else if (!hooks.Ask("Upgrade graphic display?")) {
            limit = 0;
        }
    }

    std::vector<std::string> told;
    for (int a = 1; a <= limit && !(u.All && c.All); ++a) {
        r.Attempts = a;
        const std::string prefix = AttemptPrefix(a, limit);
        hooks.Pump();
        struct Phase {
            bool run;
            UpgradeBoard board;
            const char* text;
        } phases[] = {
            {!u.Power || !c.Power, UpgradeBoard::Power, "Updating Power ..."},
            {!u.Displays || !c.Displays, UpgradeBoard::Cpu, "Updating Display ..."},
            {!u.Boards || !c.Boards, UpgradeBoard::Led, "Updating Led ..."},
        };
        for (const Phase& p : phases) {
            if (!p.run) continue;
            // A stop before a phase erases nothing more.
            if (hooks.Aborted()) return stopped();
            hooks.Report(prefix + p.text);
            hooks.Wait(2000);
            hooks.Connect();
            const std::string fault = hooks.Flash(p.board, a == 1);
            hooks.Disconnect();
            // Each attempt meets the same fault: the operator is told once.
            if (!fault.empty() && std::find(told.begin(), told.end(), fault) == told.end()) {
                told.push_back(fault);
                hooks.Message(fault);
            }
            if (hooks.Aborted()) return stopped();
        }

        hooks.Disconnect();
        hooks.Report("Checking system (1) ...");
        hooks.Repaint();
        hooks.Connect();
        hooks.LeaveLoader();
        hooks.Wait(2000);
        TSistema check = hooks.Scan();
        if (hooks.Aborted()) return stopped();
        c = CompareSystemIdentities(target, check);
        RequireEveryKind(c, check);
        if (!c.All) {
            hooks.Report("Checking system (2) ...");
            hooks.Repaint();
            hooks.Wait(2000);
            check = hooks.Scan();
            if (hooks.Aborted()) return stopped();
            c = CompareSystemIdentities(target, check);
            RequireEveryKind(c, check);
        }
        u = SystemNeedsUpdate(check, newest);
    }

    r.Restore = restore;
    if (limit == 0)
        r.Outcome = UpgradeOutcome::Declined;
    else if (u.All && c.All)
        r.Outcome = UpgradeOutcome::Updated;
    else
        r.Outcome = UpgradeOutcome::NotUpdated;

    // The backup goes when this run ends with every unit of its target present, whatever
    // their versions: kept, it would turn a unit later removed on purpose into a restore
    // on every run. A restore that was declined or got no answer keeps it.
    if (c.All && !(restore && limit == 0)) {
        hooks.EraseBackup();
        r.BackupErased = true;
    }
    return r;
}
