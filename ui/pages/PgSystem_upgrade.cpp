// Firmware updates of one kind of board, the quiet variants, and the upgrade of
// the whole installation with its backup in section "System" of "System.ini".
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "Files.h"
#include "Global.h"
#include "PgSystem.h"
#include "QtPlatform.h"
#include "Unit1.h"
#include "Unitsrv.h"
#include "WidgetState.h"

namespace {

// What differs between the three kinds of board.
struct BoardKind {
    // A reference into the Global firmware records, so a new ChosenPath written through it
    // persists.
    FirmwareRecord& record;
    // The base of the reply time-out: TDeviceAction gets it in the interactive update, and
    // LinkTimeout turns it into SA->ReplyTimeout in the quiet one.
    int timeoutBase;
    const char* status;
    const char* failure;
    bool compareWithChosen;  // the chosen path changes when the file differs from it (else: from the default)
};

// Led is handled after the switch, so every path returns. The Cpu kind's captions speak of the
// display, as its button does.
BoardKind KindOf(UpgradeBoard board) {
    switch (board) {
        case UpgradeBoard::Power: return {Global->Power, 2000, "Updating Velkran ...", "Error updating Velkran", false};
        case UpgradeBoard::Cpu: return {Global->Cpu, 3000, "Updating display ...", "Error updating cpu", true};
        case UpgradeBoard::Led: break;
    }
    return {Global->Qwt, 2000, "Updating led ...", "Error updating led boards", false};
}

// Keeps the trailing slash: "/a/b.s19" gives "/a/", and a path without '/' gives an empty folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Runs at the end of a scope, also when an exception passes.
template <class F>
struct TAtExit {
    F f;
    ~TAtExit() { f(); }
};
// The deduction guide lets TAtExit take a lambda's type without naming it.
template <class F>
TAtExit(F) -> TAtExit<F>;

}  // namespace

// ---- One kind of board ----

void TPgSystem::InteractiveUpdate(UpgradeBoard board) {
    // The default files are the newest of the driver folder as it is now, not the names
    // the program was built with.
    FindFirmwareFiles(*Global);
    BoardKind kind = KindOf(board);
    std::string path = CHOpenDefault->isChecked() ? kind.record.DefaultPath : kind.record.ChosenPath;
    // Cancelling returns before the record or the link is touched.
    if (!Prompter().OpenFileName("", "Driver (*.s19, *.s1x)|*.s19;*.s1x", FolderOf(path), path)) return;
    const std::string& compareWith = kind.compareWithChosen ? kind.record.ChosenPath : kind.record.DefaultPath;
    // Power and Led keep ChosenPath when the default file is picked. Cpu stores any pick that
    // differs from the previous choice.
    if (path != compareWith) kind.record.ChosenPath = path;

    F.PC->setCurrentWidget(F.TSIdentifica);
    // One try only: a board in the middle of a transfer should not get its data twice.
    TDeviceAction action(F, NoAddress, 1, kind.timeoutBase);
    if (!action) return;
    SetCaption(LStato, kind.status);
    // A controller that stops answering makes the transfer long: the operator can stop it.
    PlaceStopButton(true);
    SetShown(GBStopUpgrade, true);
    SetEnabled(GBStopUpgrade, true);
    // Runs on every return after the action starts. Clearing Abort keeps a stop pressed now from
    // cancelling the next update.
    TAtExit clearStatus{[this] {
        SetCaption(LStato, "");
        SetShown(GBStopUpgrade, false);
        PlaceStopButton(false);
        if (SA) SA->Abort = false;
    }};
    // A snapshot of the units found before the update; UpdatedBoardsSilent compares the new
    // identification with it.
    const TFoundUnits before = Found;

    bool ok;
    if (board == UpgradeBoard::Led) {
        // The interactive LED update always passes true here; the quiet variant passes
        // firstAttempt instead.
        Found.Board[0][0] = true;
        ok = SA->UpdateSubBoardFirmware(path, Found.Board[0][0], F.Progress.get());
    } else {
        ok = SA->UpdateMainBoardFirmware(path, board == UpgradeBoard::Power, F.Progress.get());
    }
    if (!ok) {
        // A wrong file and an unreadable file get their own texts; any other failure gets the
        // kind's failure caption.
        ShowMessage(SA->LastError == LinkWrongFirmware ? "Select the correct file"
                    : SA->LastError == LinkFileNotRead ? TSA::FileNotReadText(path)
                                                       : ActionFailureText(kind.failure));
        action.Fail();
    }
    F.repaint();
    // After a Power update, or any failure, there is no new identification.
    if (!ok || board == UpgradeBoard::Power) return;
    SetShown(GBStopUpgrade, false);

    // The boards start their new firmware: identify the installation again.
    action.Step([&] {
        // The LED boards get 8 s to start their new firmware before they are polled.
        if (board == UpgradeBoard::Led) Sleep(8000);
        return IdentifyWork();
    });
    // The loader judges no reply: only the identification tells whether the boards came back.
    if (UpdatedBoardsSilent(board == UpgradeBoard::Led, before, Found)) {
        action.Fail();
        ShowMessage(board == UpgradeBoard::Led ? "The led boards do not answer after the update"
                                               : "The display does not answer after the update");
    }
}

// Moves the one stop button between the two rows, and leaves it where it is when it is already in
// the row asked for.
void TPgSystem::PlaceStopButton(bool onCheckTab) {
    QHBoxLayout* row = onCheckTab ? StatusRow : RunRow;
    if (row->indexOf(GBStopUpgrade) >= 0) return;
    // Beside the busy bar of its tab.
    row->insertWidget(onCheckTab ? row->indexOf(CPIdentifica) + 1 : row->indexOf(CPControlla) + 1, GBStopUpgrade);
}

void TPgSystem::AggiornaPowerExecute() { InteractiveUpdate(UpgradeBoard::Power); }
void TPgSystem::AggiornaCpuExecute() { InteractiveUpdate(UpgradeBoard::Cpu); }
void TPgSystem::UpdateSchedaExecute() { InteractiveUpdate(UpgradeBoard::Led); }

// Always flashes the kind's default file with one try. It returns 0 on success, 1 for the wrong
// firmware and 2 for any other failure.
int TPgSystem::UpdateQuiet(UpgradeBoard board, bool firstAttempt) {
    const BoardKind kind = KindOf(board);
    SA->ReplyTimeout = LinkTimeout(kind.timeoutBase);
    SA->Tries = 1;
    bool ok;
    if (board == UpgradeBoard::Led) {
        Found.Board[0][0] = firstAttempt;
        ok = SA->UpdateSubBoardFirmware(kind.record.DefaultPath, Found.Board[0][0], F.Progress.get());
    } else {
        ok = SA->UpdateMainBoardFirmware(kind.record.DefaultPath, board == UpgradeBoard::Power, F.Progress.get());
    }
    if (ok) return 0;
    return SA->LastError == LinkWrongFirmware ? 1 : 2;
}

int TPgSystem::UpdatePowerBoardQuiet() { return UpdateQuiet(UpgradeBoard::Power, false); }
int TPgSystem::UpdateCpuBoardQuiet() { return UpdateQuiet(UpgradeBoard::Cpu, false); }
int TPgSystem::UpdateDisplayBoardQuiet(bool firstAttempt) { return UpdateQuiet(UpgradeBoard::Led, firstAttempt); }

// ---- The upgrade ----

namespace {

// The procedure's view of the window and the link, inside the running action.
class TWindowUpgradeHooks final : public TUpgradeHooks {
public:
    TWindowUpgradeHooks(TForm1& form, TPgSystem& page, TDeviceAction& action)
        : F(form), P(page), Action(action) {}

    TSistema Scan() override { return P.ScanWork(); }
    std::string Flash(UpgradeBoard board, bool firstAttempt) override {
        // Gives text only for an unreadable file; a success or any other failure returns "",
        // leaving the procedure to judge the board by its scan.
        if (P.UpdateQuiet(board, firstAttempt) == 0 || SA->LastError != LinkFileNotRead) return "";
        return TSA::FileNotReadText(KindOf(board).record.DefaultPath);
    }
    // The link is opened and closed through the running action, so the action keeps track of its
    // state.
    void Connect() override { Action.OpenLink(); }
    void Disconnect() override { Action.CloseLink(); }
    void LeaveLoader() override { SA->LeaveLoader(); }
    bool ProbeLoader() override { return SA->ProbeLoader(); }
    bool Aborted() override { return SA->Abort; }
    void Wait(int ms) override { Sleep(ms); }
    void Pump() override { ProcessMessages(); }
    void Repaint() override { F.repaint(); }
    void Report(const std::string& text) override { SetCaption(P.GLReport, Q(text)); }
    bool Ask(const std::string& question) override {
        return MessageBox(question, "Panelwright", TButtons::YesNo) == TAnswer::Yes;
    }
    void Message(const std::string& text) override { ShowMessage(ActionFailureText(text)); }
    // No saved identity means no backup; the procedure receives nullopt rather than an empty
    // system.
    std::optional<TSistema> LoadBackup() override {
        if (!SystemIdentityExists(F.DefaultConfigPath)) return std::nullopt;
        return LoadSystemIdentity(F.DefaultConfigPath);
    }
    void SaveBackup(const TSistema& s) override {
        if (!SaveSystemIdentity(F.DefaultConfigPath, s)) ShowMessage("Cannot write " + F.DefaultConfigPath);
    }
    void EraseBackup() override { EraseSystemIdentity(F.DefaultConfigPath); }

private:
    TForm1& F;
    TPgSystem& P;
    TDeviceAction& Action;
};

}  // namespace

// The tab is made visible before it is selected, since a hidden tab cannot be made current.
void TPgSystem::ShowUpdateTab() {
    F.SetTabShown(F.TSCheck, true);
    F.PC->setCurrentWidget(F.TSCheck);
}

void TPgSystem::ApplyLook(const UpgradeLook& look) {
    SetCaption(GLReport, Q(look.Report));
    if (!look.ChangesTab) return;
    const int index = F.PC->indexOf(F.TSCheck);
    F.PC->setTabText(index, Q(look.Caption));
    const uint32_t c = look.Colour;
    // The colour keeps red in the low byte: 0x0000FF is red and 0xFF0000 is blue.
    F.PC->tabBar()->setTabTextColor(index, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
}

bool TPgSystem::UpgradeWork(TDeviceAction& action, bool restore) {
    // Shows the stop button for the whole run; the guard below hides it again even when an
    // exception passes.
    UpgradeRunning = true;
    SetShown(GBStopUpgrade, true);
    SetEnabled(GBStopUpgrade, true);
    TAtExit done{[this] {
        UpgradeRunning = false;
        SetShown(GBStopUpgrade, false);
    }};
    TWindowUpgradeHooks hooks(F, *this, action);
    const UpgradeResult r = RunSystemUpgrade(restore, CurrentFirmwareVersions(*Global), hooks);
    ApplyLook(LookOf(r.Outcome));
    // A declined upgrade counts as success, so the caller does not mark the action as failed.
    return r.Outcome == UpgradeOutcome::Updated || r.Outcome == UpgradeOutcome::Declined;
}

bool TPgSystem::UpgradeSystem(bool restore) {
    // Clock reading is stopped so that it does not use the link during the upgrade.
    F.ContinuousClockReading = false;
    ResetUpgradeStatus(true);
    TAtExit finish{[this] {
        ResetUpgradeStatus(false);
        if (SA) SA->Abort = false;
    }};
    TDeviceAction action(F, NoAddress, 2, 350);
    if (!action) return false;
    const bool ok = UpgradeWork(action, restore);
    if (!ok) action.Fail();
    return ok;
}

// Runs inside an action the caller already holds, as one of its steps, and never restores.
bool TPgSystem::UpgradeSystemInAction(TDeviceAction& action) {
    if (!action) return false;
    ShowUpdateTab();
    F.ContinuousClockReading = false;
    ResetUpgradeStatus(true);
    TAtExit finish{[this] {
        ResetUpgradeStatus(false);
        if (SA) SA->Abort = false;
    }};
    return action.Step([&] { return UpgradeWork(action, false); });
}

void TPgSystem::ControllaSistemaExecute() {
    // Checking needs every file, whereas UpdateTuttoExecute carries on even when the search
    // reports missing files.
    if (!FindFirmwareFiles(*Global)) {
        ShowMessage("There are some missing files. It's not possible to upgrade graphic display.");
        return;
    }
    if (MessageBox("Check graphic display?", "Panelwright", TButtons::YesNo) != TAnswer::Yes) return;
    ShowUpdateTab();
    UpgradeSystem(false);
}

void TPgSystem::UpdateTuttoExecute() {
    FindFirmwareFiles(*Global);
    if (MessageBox("Restore system?", "Panelwright", TButtons::YesNo) != TAnswer::Yes) return;
    UpgradeSystem(true);
}

void TPgSystem::ResetUpgradeStatus(bool running) {
    SetShown(CPControlla, running);
    SetEnabled(CPControlla, running);
    // Labels and bars stay visible whether or not a run is in progress.
    for (QWidget* w : std::initializer_list<QWidget*>{GLUnita, GLDisplay, PBUnita, PBUnita1}) SetShown(w, true);
    if (!running) {
        // At the end of a run the restore button is hidden and enabled again, undoing
        // GBStopUpdateClick.
        SetShown(GBStopUpdate, false);
        SetEnabled(GBStopUpdate, true);
    }
}

// After a confirmed stop, both buttons are disabled until the next run enables them again.
void TPgSystem::GBStopUpdateClick() {
    if (MessageBox("Stop updating?", "Panelwright", TButtons::YesNo) != TAnswer::Yes) return;
    if (SA) SA->Abort = true;
    SetEnabled(GBStopUpdate, false);
    SetEnabled(GBStopUpgrade, false);
}

// ---- Entry points of the window ----

void TForm1::AggiornaPowerExecute() { PgSystem->AggiornaPowerExecute(); }
void TForm1::AggiornaCpuExecute() { PgSystem->AggiornaCpuExecute(); }
void TForm1::UpdateSchedaExecute() { PgSystem->UpdateSchedaExecute(); }
void TForm1::ControllaSistemaExecute() { PgSystem->ControllaSistemaExecute(); }
void TForm1::UpdateTuttoExecute() { PgSystem->UpdateTuttoExecute(); }
void TForm1::GBStopUpdateClick() { PgSystem->GBStopUpdateClick(); }
void TForm1::ResetUpgradeStatus(bool running) { PgSystem->ResetUpgradeStatus(running); }
// Calls the free function with the global records; the qualifier keeps it from calling this member
// again.
bool TForm1::FindFirmwareFiles() { return ::FindFirmwareFiles(*Global); }
bool TForm1::UpgradeSystem(bool restore) { return PgSystem->UpgradeSystem(restore); }
bool TForm1::UpgradeSystemInAction(TDeviceAction& action) { return PgSystem->UpgradeSystemInAction(action); }
