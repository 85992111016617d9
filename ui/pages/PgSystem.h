#pragma once
// "System check" and "Update System" pages (service mode): identification of the
// installation's units, the firmware update of one kind of board at a time
// (PgSystem_identify.cpp) and the upgrade of the whole installation with its
// backup and restore (PgSystem_upgrade.cpp).
#include <array>
#include <string>

#include <Qt>

#include "Page.h"
#include "SystemIdentity.h"
#include "SystemUpgrade.h"

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TDeviceAction;
struct FirmwareRecord;

class TPgSystem : public TPage {
public:
    // tab: "System check"; updateTab: "Update System".
    TPgSystem(TForm1& form, QWidget* tab, QWidget* updateTab);

    QWidget* const UpdateTab;

    // ---- Controls: "System check" ----
    QPushButton *GBIdentifica = nullptr, *AdvGlowButton2 = nullptr, *AdvGlowButton3 = nullptr,
                *AdvGlowButton9 = nullptr;
    QCheckBox* CHOpenDefault = nullptr;
    std::array<QLabel*, 4> GLPower{};  // GLPower1..GLPower4
    QTableWidget* SGId = nullptr;
    QWidget* CPIdentifica = nullptr;
    QLabel* LStato = nullptr;

    // ---- Controls: "Update System" ----
    QGroupBox* GBGraphic = nullptr;  // "Graphic display"
    QLabel *GLUnita = nullptr, *GLDisplay = nullptr, *GLReport = nullptr;
    QProgressBar *PBUnita = nullptr, *PBUnita1 = nullptr;
    QCheckBox* CHShowFirmware = nullptr;
    QPlainTextEdit* MSistema = nullptr;
    QPushButton* GBIdentificaFacile = nullptr;  // never shown
    QProgressBar* CPControlla = nullptr;
    QPushButton *AggiornaSistema = nullptr, *AdvGlowButton44 = nullptr;  // "Restore system", hidden with the action
    QPushButton* GBStopUpdate = nullptr;   // kept hidden
    QPushButton* GBStopUpgrade = nullptr;  // the operator's stop, shown while an upgrade runs

    // ---- State ----
    // Columns of the identification grid SGId (column 3 hidden).
    int IdColAddress = 0, IdColDisplay = 1, IdColLed = 2;
    // Displays and LED boards that answered the last identification or scan.
    TFoundUnits Found;
    bool UpgradeRunning = false;

    // ---- Steps of the main tick ----
    void TickBusyIndicator();
    void TickShowFirmware();  // MSistema by CHShowFirmware

    // ---- Identification (PgSystem_identify.cpp) ----
    void IdentificaExecute();
    void IdentificaSimpleExecute();
    // The grid identification on the open link.
    bool IdentifyWork();
    int ReadBoardVersions(int r, int d);
    // The scan with the "Update System" tab's labels, bars and memo.
    TSistema ScanWork();
    void ShowSystemReport(const TSistema& s);

    // ---- Firmware updates and the upgrade (PgSystem_upgrade.cpp) ----
    void AggiornaPowerExecute();
    void AggiornaCpuExecute();
    void UpdateSchedaExecute();
    int UpdatePowerBoardQuiet();
    int UpdateCpuBoardQuiet();
    int UpdateDisplayBoardQuiet(bool firstAttempt);
    int UpdateQuiet(UpgradeBoard board, bool firstAttempt);
    void ControllaSistemaExecute();
    void UpdateTuttoExecute();
    bool UpgradeSystem(bool restore);
    bool UpgradeSystemInAction(TDeviceAction& action);
    bool UpgradeWork(TDeviceAction& action, bool restore);
    void ResetUpgradeStatus(bool running);
    void GBStopUpdateClick();
    void ShowUpdateTab();

private:
    // The stop button shows where the running update is watched: beside the status of
    // "System check" for one kind of board, on "Update System" for the upgrade.
    void PlaceStopButton(bool onCheckTab);
    void SetIdCell(int col, int row, const std::string& text, Qt::Alignment align = Qt::AlignCenter);
    void ClearIdGrid();
    void InteractiveUpdate(UpgradeBoard board);
    void ApplyLook(const UpgradeLook& look);

    QHBoxLayout *StatusRow = nullptr, *RunRow = nullptr;
};
