// Identification: the grid of the "System check" tab, the scan of the "Update
// System" tab and the simple identification.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>

#include "Global.h"
#include "PgSystem.h"
#include "QtPlatform.h"
#include "Unit1.h"
#include "Unitsrv.h"
#include "WidgetState.h"

void TPgSystem::IdentificaExecute() {
    // Shows "System check" first so the grid fills in view.
    F.PC->setCurrentWidget(F.TSIdentifica);
    // Two tries with the identification time-out; nothing is asked when the action cannot start.
    TDeviceAction action(F, NoAddress, 2, F.IdentificationTimeout);
    if (!action) return;
    IdentifyWork();
    SetCaption(LStato, "");
}

bool TPgSystem::IdentifyWork() {
    // Sets the same address, tries and time-out again, because IdentifyWork also runs after a
    // firmware update, inside that update's action.
    SA->TargetAddress = NoAddress;
    SA->Tries = 2;
    SA->ReplyTimeout = LinkTimeout(F.IdentificationTimeout);
    for (QLabel* l : GLPower) l->clear();
    SetCaption(LStato, "Identification ...");
    ClearIdGrid();
    Found.Clear();
    SA->EnterLoader();

    // The search stops at the first power unit that does not answer; k counts the
    // units asked after the first.
    SA->TargetAddress = ControllerAddress;
    GLPower[0]->setText(Q(CleanVersionText(SA->ReadVersion())));
    int k = 0;
    for (int i = 1; i < 4; ++i) {
        // A unit is asked only when the one before it answered. For example, replies from units 1
        // and 2 but not 3 give k = 2, and the fourth label is cleared.
        if (!GLPower[i - 1]->text().isEmpty()) {
            SA->TargetAddress = ControllerAddress + i;
            GLPower[i]->setText(Q(CleanVersionText(SA->ReadVersion())));
            ++k;
        } else {
            GLPower[i]->clear();
        }
    }

    SA->EnterLoader();
    // Without a second power unit no display is polled; otherwise MaxBoardRows gives how many
    // display addresses to try.
    const int n = k == 0 ? 0 : MaxBoardRows(k, F.MaxDisplays);
    int r = 1;
    for (int d = 1; d <= n; ++d) {
        SetIdCell(IdColAddress, r, std::to_string(d));
        const std::string v = CleanVersionText(SA->ReadVersionAt(d));
        if (!v.empty()) {
            SetIdCell(IdColDisplay, r, v);
            // A display that answers takes its own row plus one row per LED board, so r moves by 1
            // + MaxBoards.
            r += 1 + ReadBoardVersions(r, d);
            Found.Display[d - 1] = true;
            Found.Board[d - 1][0] = true;
        } else {
            SetIdCell(IdColDisplay, r, "----");
            SetIdCell(IdColLed, r, "");
            r += 1;
        }
    }
    F.repaint();
    // The loader is left on every path here, and the identification always reports true.
    SA->LeaveLoader();
    return true;
}

int TPgSystem::ReadBoardVersions(int r, int d) {
    // The rows for this display's boards are added first, so the writes below land inside the
    // grid.
    SGId->setRowCount(SGId->rowCount() + F.MaxBoards);
    for (int b = 1; b <= F.MaxBoards; ++b) {
        SetIdCell(IdColDisplay, r + b, std::to_string(b) + ".", Qt::AlignRight);
        const std::string v = CleanVersionText(SA->ReadSubBoardVersion(d, b));
        SetIdCell(IdColLed, r + b, v);
        // Found is zero-based: display d, board b is Board[d-1][b-1], and true means a version
        // came back.
        Found.Board[d - 1][b - 1] = !v.empty();
    }
    return F.MaxBoards;
}

TSistema TPgSystem::ScanWork() {
    MSistema->setPlainText("\n\n");
    TScanView view;
    // ScanSystemVersions reaches the widgets only through these callbacks.
    view.PowerLabel = [this](const std::string& t) { SetCaption(GLUnita, Q(t)); };
    view.DisplayLabel = [this](const std::string& t) { SetCaption(GLDisplay, Q(t)); };
    view.PowerBar = [this](int v) { PBUnita->setValue(v); };
    view.DisplayBar = [this](int v) { PBUnita1->setValue(v); };
    view.Report = [this](const TSistema& s) { ShowSystemReport(s); };
    view.Repaint = [this] { F.repaint(); };
    return ScanSystemVersions(*SA, Found, view);
}

void TPgSystem::ShowSystemReport(const TSistema& s) {
    // Lowest power, CPU and LED-board versions, one a line; the memo changes only when they do.
    const std::string boards = s.BoardCount > 0 ? s.LowestBoard + " (" + std::to_string(s.BoardCount) + ")" : "";
    const QString text = Q(s.LowestPower + "\n" + s.LowestCpu + "\n" + boards);
    // Skips rewriting an unchanged memo, so repeated reports leave its text and cursor alone.
    if (MSistema->toPlainText() != text) MSistema->setPlainText(text);
}

void TPgSystem::IdentificaSimpleExecute() {
    ResetUpgradeStatus(true);
    // Also when an exception passes.
    struct TReset {
        TPgSystem& p;
        ~TReset() { p.ResetUpgradeStatus(false); }
    } reset{*this};
    TDeviceAction action(F, NoAddress, 2, 350);
    if (!action) return;
    const TSistema s = ScanWork();
    const UpdateState u = SystemNeedsUpdate(s, CurrentFirmwareVersions(*Global));
    // When everything is current nothing is shown; otherwise each kind that is out of date is
    // listed.
    if (u.All) return;
    std::string text = "Some units have not been updated : ";
    if (!u.Power) text += "Power, ";
    if (!u.Displays) text += "Display, ";
    if (!u.Boards) text += "Led";
    ShowMessage(text);
}

// ---- Entry points of the window ----

void TForm1::IdentificaExecute() { PgSystem->IdentificaExecute(); }
void TForm1::IdentificaSimpleExecute() { PgSystem->IdentificaSimpleExecute(); }
