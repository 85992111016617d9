#pragma once
// "Memory Manag." page: on the left the programs with the bank each one goes to and
// the upload; on the right what the controller's 16 program banks hold, and running,
// stopping and erasing the stored programs.
#include <array>
#include <string>
#include <vector>

#include "Page.h"
#include "PgProgramsLogic.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

class TPgMemory : public TPage {
public:
    TPgMemory(TForm1& form, QWidget* tab);

    // ---- Controls ----
    // Sending: the programs, their banks and check boxes.
    QTableWidget* SGProg = nullptr;
    QPushButton* GBInviaPrg = nullptr;
    QLabel* GLInvio = nullptr;
    // The banks.
    QTableWidget* SGProgRead = nullptr;
    QPushButton *GBLeggi = nullptr, *GBCancProg = nullptr;
    QToolButton* GBCancProgMenu = nullptr;  // the drop-down of GBCancProg: "Erase all programs"
    QLabel *GLLettura = nullptr, *GLSendProgram = nullptr;
    QProgressBar* CPMem = nullptr;
    QMenu* PMProgRead = nullptr;
    QAction* StopItem = nullptr;  // "Stop" of the popup menu

    // ---- State ----
    bool BankListRead = false;
    std::array<bool, 16> BankPlaying{};   // the row's program was last started here
    std::array<bool, 16> BankFitsWall{};  // the bank's program was made for this wall size
    std::array<std::string, 16> BankNames{};  // as stored, with extension ("" for none or not read)
    std::array<bool, 16> BankNotRead{};   // the bank's header did not come on the last read

    // ---- Steps of the main tick ----
    void TickPage();  // colours, the busy indicator, the list read once ONLINE, the bank numbers
    void RefreshProgramListColours();

    // ---- Banks ----
    void ClearBankFlags();
    void LeggiListaProgExecute();
    // The bank list into SGProgRead on the link already open; false (after telling
    // the operator) when the display did not answer for every bank: the banks that
    // answered are shown and the others marked not read (the grid stays when none answered).
    bool ReadBankListWork();
    void RunExecute();
    void GBStopProgClick();
    void RunStopExecute();
    void CancProgExecute();
    void CancAllProgExecute();
    void CancAllBanksExecute();
    // Erases banks 1..17 on the link already open, showing the progress on the service page.
    bool EraseAllBanksWork();
    void SGProgReadClickCell(int row, int col);
    std::string SGProgReadGridWideHint(int row, int col) const;

    // ---- Sending (PgMemory_send.cpp) ----
    // The programs (names without extension) into the send grid, each to its own bank.
    void FillSendGrid(const std::vector<std::string>& names);
    void GBInviaPrgClick();
    void SGProgKeyUp(int row);
    void SGProgCheckBoxClick(int row);
    std::string SGProgGridWideHint(int row, int col) const;
    // The send grid's data rows (row r is entry r - 1).
    std::vector<TSendRow> SendRows() const;
    bool SendTicked(int row) const;
    void SetSendTicked(int row, bool ticked);

private:
    // The device action's connect and disconnect of the bank link GLMOD.
    static bool ConnectBankLink();
    static void DisconnectBankLink();
    void BuildSendGrid();
    void ShowProgressBar(bool shown);
    void SetUpBankLink();
    bool EraseBank(int bank);
    // Banks 1..16 as the link's list read brings them, with which banks answered;
    // damaged: a reply came damaged.
    std::vector<TBankRead> ReadBankHeaders(bool& damaged);
    void SendRunLine(int row, bool stop);
    int SelectedBankRow() const;
    QTableWidgetItem* ReadCell(int row, int col) const;
    void SetReadCell(int row, int col, const std::string& text);
    void ClearReadRow(int row);  // all but the bank number
    // A bank the controller confirmed erasing: its row and its flags.
    void ClearErasedRow(int row);

    bool settingChecks_ = false;
    // What the bank rows' looks were last set from.
    struct TBankLooksKey {
        bool online = false;
        std::array<std::string, 16> names{};
        std::array<bool, 16> notRead{}, fits{}, playing{};
    };
    TBankLooksKey bankLooksKey_;
    bool bankLooksStale_ = true;
};
