// The upgrade's decisions, run against scripted scans: mode, question, phases per
// attempt, checks, report and what happens to the backup.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "Installation.h"
#include "SystemUpgrade.h"

namespace {

// The newest firmware versions, passed unchanged to every RunSystemUpgrade call in these tests.
const FirmwareVersions Newest{1.09f, 1.14f, 2.05f};
// Current is the scan that leaves nothing to flash, as the first decision case shows. OldPower is
// built from the same three counts plus "V1.05", and in the cases it leads only to the power
// phase.
const TSistema Current = Installation(2, 3, 6);
const TSistema OldPower = Installation(2, 3, 6, "V1.05");
// A copy of Current with the CPU version and every board version at index 2 blanked, recounted by
// CountUnits before it is returned. The cases use it as a scan in which a display no longer
// answers.
TSistema WithoutDisplay3() {
    TSistema s = Current;
    s.CpuVersions[2] = "";
    for (auto& b : s.BoardVersions[2]) b = "";
    CountUnits(s);
    return s;
}
// A default scan, used where nothing in the installation answers.
const TSistema Nothing;

// Hooks that replay a script of scans and a queue of answers, and record flashes, waits, reports,
// questions, messages and backup saves so each test can compare them after the run.
class TScriptedUpgrade final : public TUpgradeHooks {
public:
    TSistema Scan() override {
        ++scans;
        // The front scan is returned and popped only while more than one remains. For {OldPower,
        // Current}, the first scan gives OldPower and every later one gives Current; an empty
        // script gives a default TSistema.
        TSistema s = script.size() > 1 ? script.front() : script.empty() ? TSistema{} : script.front();
        if (script.size() > 1) script.pop_front();
        // The check runs after the increment, so abortAtScan = 1 stops the run right after the
        // first scan.
        if (abortAtScan == scans) abort = true;
        return s;
    }
    std::string Flash(UpgradeBoard board, bool first) override {
        // Each flash adds two characters: the board letter, then "1" for a first flash and "0"
        // otherwise.
        flashes += board == UpgradeBoard::Power ? "P" : board == UpgradeBoard::Cpu ? "C" : "L";
        flashes += first ? "1" : "0";
        // The two-character record makes size / 2 the flash count while no separator has been
        // added. After "P1" it is 1, so abortAtFlash = 1 stops during the first flash.
        if (abortAtFlash == static_cast<int>(flashes.size() / 2)) abort = true;
        // Because of this mark, an expected record without "!" also shows that no transfer ran
        // while disconnected.
        if (!connected) flashes += "!";  // a transfer on a closed link
        // Only the power phase can return a fault text; the other boards always report success.
        return board == UpgradeBoard::Power ? powerFault : "";
    }
    void Connect() override { connected = true; }
    void Disconnect() override { connected = false; }
    void LeaveLoader() override {}
    // Counts calls so a test can require exactly one probe.
    bool ProbeLoader() override {
        ++probes;
        return probe;
    }
    bool Aborted() override { return abort; }
    void Wait(int ms) override { waited += ms; }
    void Pump() override {
        // Attempts are told apart in the flash record.
        if (!flashes.empty()) flashes += " ";
    }
    void Repaint() override {}
    void Report(const std::string& text) override { reports.push_back(text); }
    // Every question is recorded; once the queue is empty the answer is false, which declines.
    bool Ask(const std::string& q) override {
        questions.push_back(q);
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void Message(const std::string& text) override { messages.push_back(text); }
    // The backup lives only in this object: tests preset it and read has_value() at the end.
    std::optional<TSistema> LoadBackup() override { return backup; }
    void SaveBackup(const TSistema& s) override {
        ++saves;
        backup = s;
    }
    void EraseBackup() override { backup.reset(); }

    // Matches whole texts only, so "There was an error in previous updating." and Restoring are
    // told apart.
    bool Reported(const std::string& text) const {
        return std::find(reports.begin(), reports.end(), text) != reports.end();
    }

    std::deque<TSistema> script;  // the last one answers every later scan
    std::deque<bool> answers;
    bool probe = false;
    std::string powerFault;  // what the power phase's update tells
    // -1 never matches, because the scan and flash counts are at least 1 when compared.
    int abortAtFlash = -1, abortAtScan = -1;
    std::optional<TSistema> backup;

    bool abort = false, connected = true;
    int scans = 0, probes = 0, saves = 0, waited = 0;
    std::string flashes;
    std::vector<std::string> reports, questions, messages;
};

const char* const Restoring = "There was an error in previous updating. System will be restored.";
const char* const Check2 = "Checking system (2) ...";

// One decision row: inputs first (restore flag, starting backup, scan script, answers, loader
// probe, flash to stop at), then what the run must leave behind.
struct Case {
    const char* name;
    bool restore;
    std::optional<TSistema> backup;
    std::vector<TSistema> scans;
    std::vector<bool> answers;
    bool probe;
    int abortAtFlash;
    // expected
    UpgradeOutcome outcome;
    const char* flashes;  // per attempt, e.g. "P1C1L1 C0L0"
    // Counts Scan calls, including repeats of the last scripted scan. For the display that stays
    // missing, 7 = 1 initial scan + 3 attempts × 2 checks.
    int scansRun;
    int questions;
    // Whether a backup still exists after the run, not whether one was saved.
    bool backupLeft;
    int saves;
    std::vector<std::string> reported;
    std::vector<std::string> notReported;
};

TEST(SystemUpgrade, DecisionTable) {
    // In "all present, still not current" each attempt flashes only power and checks once: "P1 P0
    // P0" and 1 + 3 × 1 = 4 scans, with Check2 never reported.
    const Case cases[] = {
        {"everything current, no backup: saved, nothing asked, nothing flashed, backup gone", false, std::nullopt,
         {Current}, {}, false, -1, UpgradeOutcome::Updated, "", 1, 0, false, 1, {}, {Restoring}},
        {"operator declines in normal mode: backup gone", false, std::nullopt, {OldPower}, {false}, false, -1,
         UpgradeOutcome::Declined, "", 1, 1, false, 1, {}, {}},
        {"old power board: one phase, one check", false, std::nullopt, {OldPower, Current}, {true}, false, -1,
         UpgradeOutcome::Updated, "P1", 2, 1, false, 1,
         {"Attempt 1/3   -   Updating Power ...", "Checking system (1) ..."}, {Check2}},
        {"a backup display missing at start: restore, all three phases", false, Current,
         {WithoutDisplay3(), Current}, {true}, false, -1, UpgradeOutcome::Updated, "P1C1L1", 2, 1, false, 0,
         {Restoring}, {}},
        {"the display stays missing: 3 attempts, two checks each, backup kept", false, Current, {WithoutDisplay3()},
         {true}, false, -1, UpgradeOutcome::NotUpdated, "P1C1L1 C0L0 C0L0", 7, 1, true, 0,
         {"Attempt 2/3   -   Updating Display ...", "Attempt 3/3   -   Updating Led ...", Check2}, {}},
        {"the second check finds what the first missed", false, std::nullopt, {OldPower, WithoutDisplay3(), Current},
         {true}, false, -1, UpgradeOutcome::Updated, "P1", 3, 1, false, 1, {Check2}, {}},
        {"stopped during the power phase: the backup stays", false, std::nullopt, {OldPower}, {true}, false, 1,
         UpgradeOutcome::Stopped, "P1", 1, 1, true, 1, {}, {"Checking system (1) ..."}},
        {"nothing answers, no backup, no loader: nothing is tried or saved", false, std::nullopt, {Nothing}, {},
         false, -1, UpgradeOutcome::Declined, "", 1, 0, false, 0, {}, {}},
        {"nothing answers but the loader does: restored from the files", false, std::nullopt, {Nothing, Current},
         {true}, true, -1, UpgradeOutcome::Updated, "P1C1L1", 2, 1, false, 0, {}, {}},
        {"a kind missing: a check without it is no success", false, std::nullopt,
         {Nothing, Installation(2, 0, 0)}, {true}, true, -1, UpgradeOutcome::NotUpdated,
         "P1C1L1 C0L0 C0L0", 7, 1, false, 0, {}, {}},
        {"a kind missing with a backup: restores towards the backup, no probe", false, Current,
         {Installation(2, 0, 0), Current}, {true}, false, -1, UpgradeOutcome::Updated, "P1C1L1", 2, 1, false, 0,
         {"There was an error in previous updating."}, {}},
        {"all present, still not current: 3 attempts, backup gone", false, std::nullopt, {OldPower}, {true},
         false, -1, UpgradeOutcome::NotUpdated, "P1 P0 P0", 4, 1, false, 1, {"Attempt 3/3   -   Updating Power ..."}, {Check2}},
        {"restore asked for and declined: the backup stays", true, Current, {Current}, {false}, false, -1,
         UpgradeOutcome::Declined, "", 1, 1, true, 0, {}, {}},
        {"restore asked for: every kind is reloaded", true, Current, {Current}, {true}, false, -1,
         UpgradeOutcome::Updated, "P1C1L1", 2, 1, false, 0, {}, {Restoring}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh hook object per row, so counters and the backup never carry over between cases.
        TScriptedUpgrade h;
        h.backup = c.backup;
        h.script.assign(c.scans.begin(), c.scans.end());
        h.answers.assign(c.answers.begin(), c.answers.end());
        h.probe = c.probe;
        h.abortAtFlash = c.abortAtFlash;
        const UpgradeResult r = RunSystemUpgrade(c.restore, Newest, h);
        EXPECT_EQ(r.Outcome, c.outcome);
        EXPECT_EQ(h.flashes, c.flashes);
        EXPECT_EQ(h.scans, c.scansRun);
        EXPECT_EQ(static_cast<int>(h.questions.size()), c.questions);
        EXPECT_EQ(h.backup.has_value(), c.backupLeft);
        EXPECT_EQ(h.saves, c.saves);
        for (const std::string& t : c.reported) EXPECT_TRUE(h.Reported(t)) << t;
        for (const std::string& t : c.notReported) EXPECT_FALSE(h.Reported(t)) << t;
        // No row asks more than one question, so only the first is compared.
        if (c.questions) {
            EXPECT_EQ(h.questions[0], "Upgrade graphic display?");
        }
    }
}

// Each phase waits 2000 ms before its transfer, each check 2000 ms before its scan.
TEST(SystemUpgrade, WaitsOfPhasesAndChecks) {
    // Totals are 2000 ms per phase and per check. One phase and one check gives 4000; three phases
    // and one check give 3 × 2000 + 2000 = 8000; a run with nothing to flash waits 0.
    const struct {
        const char* name;
        bool restore;
        std::optional<TSistema> backup;
        std::vector<TSistema> scans;
        int waited;
    } cases[] = {
        {"one phase, one check", false, std::nullopt, {OldPower, Current}, 4000},
        {"one phase, two checks", false, std::nullopt, {OldPower, WithoutDisplay3(), Current}, 6000},
        {"three phases, one check", true, Current, {Current}, 8000},
        {"nothing to do", false, std::nullopt, {Current}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedUpgrade h;
        h.backup = c.backup;
        h.script.assign(c.scans.begin(), c.scans.end());
        // Every run accepts the question. The run with nothing to do is never asked, so its answer
        // goes unused.
        h.answers = {true};
        RunSystemUpgrade(c.restore, Newest, h);
        EXPECT_EQ(h.waited, c.waited);
    }
}

// A scan where nothing answers, with no backup and no loader: one probe, one message, the restore
// report, and the run declines.
TEST(SystemUpgrade, UnansweredInstallationSaysSoAndProbesOnce) {
    TScriptedUpgrade h;
    h.script = {Nothing};
    const UpgradeResult r = RunSystemUpgrade(false, Newest, h);
    EXPECT_EQ(r.Outcome, UpgradeOutcome::Declined);
    EXPECT_EQ(h.probes, 1);
    EXPECT_EQ(h.messages, std::vector<std::string>{"The display is not answering. Check connections."});
    EXPECT_TRUE(h.Reported("The installation is incomplete: the system will be restored from the newest files."));
    EXPECT_FALSE(h.backup);  // an incomplete scan is never the backup
}

// The power board's file cannot be read: every attempt meets it, the operator is told
// once which file it is, the other phases run, and the run ends not updated.
TEST(SystemUpgrade, AFileThatCannotBeReadIsToldOnce) {
    TScriptedUpgrade h;
    h.script = {OldPower};
    h.answers = {true};
    // Returned by every power flash; the test then requires that messages holds it exactly once.
    h.powerFault = "The firmware file /d/Velkran V1.10.s1x cannot be read.";
    const UpgradeResult r = RunSystemUpgrade(true, Newest, h);
    EXPECT_EQ(r.Outcome, UpgradeOutcome::NotUpdated);
    // Restore mode flashes all three kinds first; later attempts retry only power, because the
    // scan still shows OldPower.
    EXPECT_EQ(h.flashes, "P1C1L1 P0 P0");
    EXPECT_EQ(h.messages, std::vector<std::string>{h.powerFault});
}

TEST(SystemUpgrade, StopAfterTheFirstScanTouchesNothing) {
    TScriptedUpgrade h;
    h.script = {OldPower};
    // Stopping at the first scan must come before any save, question or flash.
    h.abortAtScan = 1;
    const UpgradeResult r = RunSystemUpgrade(false, Newest, h);
    EXPECT_EQ(r.Outcome, UpgradeOutcome::Stopped);
    EXPECT_EQ(h.saves, 0);
    EXPECT_TRUE(h.questions.empty());
    EXPECT_TRUE(h.flashes.empty());
}

// Each finished outcome has its own report, caption and colour and changes the tab; a stopped run
// leaves the tab as it is.
TEST(SystemUpgrade, LooksOfTheOutcomes) {
    const struct {
        UpgradeOutcome o;
        const char* report;
        const char* caption;
        uint32_t colour;
    } cases[] = {
        {UpgradeOutcome::Declined, "", "Upgrade", 0x800000},
        {UpgradeOutcome::Updated, "The system has been updated and works correctly", "System Updated", 0x008000},
        {UpgradeOutcome::NotUpdated, "! Not Updated", "! NOT UPDATED", 0x0000FF},
    };
    for (const auto& c : cases) {
        const UpgradeLook l = LookOf(c.o);
        EXPECT_EQ(l.Report, c.report);
        EXPECT_EQ(l.Caption, c.caption);
        EXPECT_EQ(l.Colour, c.colour);
        EXPECT_TRUE(l.ChangesTab);
    }
    EXPECT_FALSE(LookOf(UpgradeOutcome::Stopped).ChangesTab);
    // The prefix seen in reports such as "Attempt 2/3   -   Updating Display ...".
    EXPECT_EQ(AttemptPrefix(2, 3), "Attempt 2/3   -   ");
}

}  // namespace
