#pragma once
// The main window: the state that several pages share, the frame (page control,
// menus and actions, status bar, timers), the life cycle, the 100 ms tick and
// the online modality. Each page keeps its own controls, state and handlers in
// its class under ui/pages (TPgConf, TPgText, ...); the handler names of the
// window stay here as entry points into their page.
#include <QMainWindow>
#include <QMargins>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Configuration.h"
#include "DeviceAction.h"
#include "LineAddress.h"
#include "LineFields.h"
#include "MainLogic.h"

class QAction;
class QLineEdit;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QTimer;
class TClientSocket;
class TLedMatrix;
class TQtProgress;
class TStatusPanel;
class TPgConf;
class TPgText;
class TPgImage;
class TPgPrograms;
class TPgMemory;
class TPgDiagnostic;
class TPgCp540;
class TPgSystem;
class TPgService;

class TForm1 : public QMainWindow {
    Q_OBJECT
    friend class TDeviceAction;

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- State shared by the pages ----
    bool ServiceMode = false;
    bool AdvancedServiceMode = false;
    bool Starting = false;
    bool Busy = false;
    bool Online = false;
    bool ConfigModified = false;
    bool TextModified = false;
    bool ProgramsModified = false;
    bool ImageModified = false;  // the bitmap editor's modified state
    // The clock is read continuously: device actions leave the link open.
    bool ContinuousClockReading = false;
    TColor LitColour = clRed;
    TColor UnlitColour = 0x303030;
    int BlinkHalfPeriod = 5;
    int MaxAcross = 3;
    int MaxDown = 5;
    int MaxDisplays = 10;
    int MaxPowerUnits = 4;
    int MaxBoards = 6;
    int MinLineAddress = 1;
    int MaxLineAddress = 40;
    std::string DefaultConfigPath;
    std::string ConfigFileName, LastConfigFile, LastTextFile, SendFilePath;
    int IdentificationTimeout = 0;
    // The selected display of the wall.
    int SelectedX = 0, SelectedY = 0;
    // The text cell (column, row, slot) of the line editor that last gained the focus: the
    // field, blink, alignment, counter and line-sending actions work on it, since a click on
    // their buttons takes the keyboard focus away from the editor. found: an editor had it.
    struct TSelectedCell {
        int x = 0, y = 0, n = 0;
        bool found = false;
    };
    TSelectedCell SelectedCell;
    // Height mode and line addresses of every display; field attributes of every line.
    LineAddressTable LineAddresses;
    LineFieldTable LineFields;
    // CP540 data of the configuration (unit, height, one value per display line) and
    // the CP540 row flags (top and bottom line pair of each module row).
    int Cp540Unit = 0;
    int Cp540Height = 1;
    int Cp540DisplayTable[3][5][4] = {};
    bool Cp540RowFlags[5][2] = {};
    // Tick state.
    int BlinkPhase = 0;
    int LastGoodAcross = 0, LastGoodDown = 0;
    int PixelWidth = 0, PixelHeight = 0;
    std::string ApplicationTitle = "Panelwright";
    // The first command-line argument (tests set it before the window is shown).
    std::string FirstArgument;
    // The settings file's keys; the keys of controls the window does not have are kept here so they round-trip.
    TSettings Settings;
    bool TestSwitch = false;    // settings "Test"
    bool OnlineSwitch = false;  // settings "OnLine" (only with "Test")

    // Busy, or a device action is connecting: nothing else may use the link.
    bool DeviceActionRunning() const { return Busy || deviceConnecting_; }
    // Times the status bar's texts were built (tests check that idle ticks build none).
    int StatusBarBuildCount() const { return statusBarBuilds_; }
    // The wall size the spinners of "Line conf." give.
    int Across() const;
    int Down() const;

    // ---- Frame ----
    QTabWidget* PC = nullptr;
    QWidget *TSConf = nullptr, *TSTesto = nullptr, *TSImmagine = nullptr, *TSProgrammi = nullptr,
            *TSMemoria = nullptr, *TSTime = nullptr, *TSCP540 = nullptr, *TSIdentifica = nullptr,
            *TSVesk = nullptr, *TSCheck = nullptr;
    QStatusBar* BarraStato = nullptr;
    std::array<TStatusPanel*, 5> StatusPanels{};
    QProgressBar* ProgressBar1 = nullptr;
    std::unique_ptr<TQtProgress> Progress;  // ProgressBar1 as core's progress
    std::unique_ptr<TClientSocket> CSocket;
    QTimer *Timer1 = nullptr, *TmUpDs = nullptr, *TmGraphic = nullptr, *TmOra = nullptr, *TmFile = nullptr;

    // Actions (menus and tool buttons).
    QAction *Action1 = nullptr, *About = nullptr, *LoadReverse = nullptr;
    QAction *LeggiConfigurazione = nullptr, *InviaConfigurazione = nullptr, *AggiornaOra = nullptr,
            *IndirizziDisplay = nullptr, *TestLinea = nullptr, *Temperature = nullptr, *Xls = nullptr,
            *Identifica = nullptr, *AggiornaPower = nullptr, *AggiornaCpu = nullptr, *UpdateScheda = nullptr,
            *LeggiOra = nullptr, *ImportaImmagine = nullptr, *NuovaImmagine = nullptr, *SalvaImmagine = nullptr,
            *InviaImmagine = nullptr, *InviaFileBmp = nullptr, *SalvaImmagineCome = nullptr,
            *IdentificaSimple = nullptr, *UpdateTutto = nullptr, *ControllaSistema = nullptr;
    // Service switches (category "Sblocca"): fixed shortcuts, in no menu.
    QAction *Sblocca1 = nullptr, *SbloccaAvanzato = nullptr;
    QAction *EliminaImmagine = nullptr, *CancellaImmagine = nullptr;  // "Image": Delete, Clear
    // Menu Configuration and the "Line conf." page.
    QAction *Nuovo = nullptr, *Exit = nullptr, *ScriviLineeInOrdine = nullptr;

    std::vector<QWidget*> BusyButtons;
    std::vector<QAction*> BusyActions;
    // Shows or hides a tab of PC (only when that changes).
    void SetTabShown(QWidget* page, bool shown);

    // ---- Pages ----
    std::unique_ptr<TPgConf> PgConf;              // "Line conf."
    std::unique_ptr<TPgText> PgText;              // "Text"
    std::unique_ptr<TPgImage> PgImage;            // "Image"
    std::unique_ptr<TPgPrograms> PgPrograms;      // "Programs"
    std::unique_ptr<TPgMemory> PgMemory;          // "Memory Manag."
    std::unique_ptr<TPgDiagnostic> PgDiagnostic;  // "Diagnostic"
    std::unique_ptr<TPgCp540> PgCp540;            // "CP540 conf."
    std::unique_ptr<TPgSystem> PgSystem;          // "System check" and "Update System"
    std::unique_ptr<TPgService> PgService;        // "Vesk"

    // ---- Life cycle ----
    void FormShow();
    // Returns false when the window stays open (the close action "none").
    bool FormClose();
    void PCChange();
    // Sees every key press of the window first (key preview); true swallows the key.
    bool FormKeyDown(int key);
    void BuildControlTables();
    void BuildBusyControlList();

    // ---- Tick and modality ----
    void Timer1Timer();
    // The wall's steps of the tick (line controls, preview and editor layout, texts,
    // address combos); also run at show to lay the preview out.
    void WallTick();
    void TmUpDsTimer();
    void TmGraphicTimer();
    void TmOraTimer();
    void TmFileTimer();
    void SetOnlineModality();
    // TmUpDs, TmGraphic, TmOra and TmFile run only while they have work (a running
    // counter, an automatic test, continuous clock reading, a playing preview), so an
    // idle window wakes only for Timer1. Called by the tick and by whatever starts such work.
    void KeepTimersForWork();
    bool AnyCounterField();
    bool AnyCounterRunning();

    // ---- Settings and link ----
    void LoadSettings(const std::string& path);
    void SaveSettings(const std::string& path);
    void Action1Execute();  // Setup
    void AboutExecute();
    void ShowConnectionError(bool connected);
    void CSocketError(int& errorCode);
    // Copies the link settings of SA into GLMOD.
    void CopyLinkToGlmod();

    // ---- "Line conf." (pages/PgConf.cpp) ----
    void V0MouseDown(TLedMatrix* sender, Qt::MouseButton button, int X, int Y);
    void CBLinea1Change();
    void CBLinea2Change();
    void CBLinea3Change();
    void CBLinea4Change();
    void TBx1Click();
    void TBx2Click();
    void CHVerticaleClick();
    void CSHorChange();
    void CSVertChange();
    void LayoutPreview();
    // False (after telling the operator) when the file is no wall configuration file.
    bool LoadConfigFile(const std::string& path);
    bool SaveConfigFile(const std::string& path);
    bool SalvaConNomeExecute();
    void ApriExecute();
    void SalvaExecute();
    // The page as the controller's record; a read record onto the page.
    DisplayConfiguration FormToConfiguration();
    void ConfigurationToForm(const DisplayConfiguration& config);
    void LeggiConfigurazioneExecute();
    void InviaConfigurazioneExecute();
    void NuovoExecute();
    void ExitExecute();
    void ScriviLineeInOrdineExecute();
    void GLLuxClick();
    // A click on the status bar: panel 0 reads the configuration.
    void BarraStatoPanelClick(int index);

    // ---- "Text" (pages/PgText.cpp) ----
    bool ED0KeyDown(QLineEdit* editor, int key);
    void ED10Click();
    void ED0KeyUp(QLineEdit* editor, int key);
    void ED0DblClick();
    void EdtScrollKeyUp();
    void RB0Click();
    void LayoutScrollPreview();
    void RenderLineTexts(bool force);
    QAction *NuovoFile = nullptr, *ApriTesto = nullptr, *SalvaTesto = nullptr, *SalvaTestoConNome = nullptr,
            *CancellaTesto = nullptr, *AllineaSx = nullptr, *Giustifica = nullptr, *AllineaDx = nullptr,
            *InserisciOra = nullptr, *InserisciData = nullptr, *InserisciTemperatura = nullptr,
            *InserisciUmidita = nullptr, *InserisciRadar = nullptr, *InserisciUp = nullptr,
            *InserisciDown = nullptr, *LapUp = nullptr, *Lampeggio = nullptr, *InviaLinea = nullptr;
    void NuovoFileExecute();
    void ApriTestoExecute();
    void SalvaTestoExecute();
    void SalvaTestoConNomeExecute();
    void CancellaTestoExecute();
    void AllineaSxExecute();
    void GiustificaExecute();
    void AllineaDxExecute();
    void InserisciOraExecute();
    void InserisciDataExecute();
    void InserisciTemperaturaExecute();
    void InserisciUmiditaExecute();
    void InserisciRadarExecute();
    void InserisciUpExecute();
    void InserisciDownExecute();
    void LapUpExecute();
    void LampeggioExecute();
    void AbilitaBlinkClick();
    void DisabilitaBlinkClick();
    void GBResetCountClick();
    void GBStartCountClick();
    void GBStopCountClick();
    void GBCountPiuClick();
    void GBCountMenoClick();
    void GBSelTestoClick();
    void InviaLineaExecute();
    void GBInviaTuttiTestiClick();
    void GBInviaTuttiClick();
    void GBInviaScrollTextClick();
    void GBStopScrollTextClick();
    void TBLumChange();
    void GBUpdateLuxClick();
    void TBScrollChange();
    void GBResetClick();
    void XlsExecute();

    // ---- "Image" (pages/PgImage_actions.cpp) ----
    void InviaImmagineExecute();
    void InviaFileBmpExecute();
    void SGImmaginiCellChanging(int OldRow, int OldCol, int NewRow, int NewCol, bool& Allow);
    void StandardDrawer1GetToolName();

    // ---- "Programs" (pages/PgPrograms.cpp, pages/PgPrograms_preview.cpp) ----
    QAction *NuovoProgramma = nullptr, *SalvaProgramma = nullptr, *EliminaProgramma = nullptr,
            *InserisciFile = nullptr, *AggiungiFile = nullptr, *SpostaSu = nullptr, *SpostaGiu = nullptr,
            *RinominaProgramma = nullptr;
    bool SGProgrammiCellChanging(int newRow);
    bool SGProgrammiKeyDown(int key);
    void SGRifClickCell(int row, int col);
    bool SGRifKeyDown(int row, int col, int key);
    bool SGRifKeyPress(int row, int col, int ch);
    void SGRifKeyUp(int row);
    std::string SGRifGridHint(int row, int col);
    void MenuItem6Click(int tag);
    void NuovoProgrammaExecute();
    void SalvaProgrammaExecute();
    void EliminaProgrammaExecute();
    void InserisciFileExecute();
    void AggiungiFileExecute();
    void SpostaSuExecute();
    void SpostaGiuExecute();
    void RinominaProgrammaExecute();
    void GBInviaProgrammaClick();
    void NavButtonClick(int button);
    void GBStopClick();
    void GBInviaClick();

    // ---- "Memory Manag." (pages/PgMemory.cpp, pages/PgMemory_send.cpp) ----
    QAction *LeggiListaProg = nullptr, *Run = nullptr, *CancProg = nullptr, *CancAllProg = nullptr,
            *RunStop = nullptr, *CancAllBanks = nullptr;
    void LeggiListaProgExecute();
    void RunExecute();
    void GBStopProgClick();
    void RunStopExecute();
    void CancProgExecute();
    void CancAllProgExecute();
    void CancAllBanksExecute();
    void SGProgReadClickCell(int row, int col);
    std::string SGProgReadGridWideHint(int row, int col);
    void GBInviaPrgClick();
    void SGProgKeyUp(int row);
    void SGProgCheckBoxClick(int row);
    std::string SGProgGridWideHint(int row, int col);

    // ---- "Diagnostic" (pages/PgDiagnostic.cpp) ----
    void AggiornaOraExecute();
    void LeggiOraExecute();
    void DBLetturaOraClick();
    void DBStopReadingClick();
    void ReadAndShowClock(char timeSeparator, char dateSeparator);
    void IndirizziDisplayExecute();
    void TestLineaExecute();
    void CSTestRigheChange();
    void CSTestColonneChange();
    void GBTestRigheClick();
    void GBTestColClick();
    void GBStop1Click();

    // ---- "System check" and "Update System" (pages/PgSystem_identify.cpp, pages/PgSystem_upgrade.cpp) ----
    void IdentificaExecute();
    void IdentificaSimpleExecute();
    void AggiornaPowerExecute();
    void AggiornaCpuExecute();
    void UpdateSchedaExecute();
    void ControllaSistemaExecute();
    void UpdateTuttoExecute();
    void GBStopUpdateClick();
    void ResetUpgradeStatus(bool running);
    bool FindFirmwareFiles();
    // The upgrade in its own device action; false when it did not end updated (or declined).
    bool UpgradeSystem(bool restore);
    // The configuration read offers the upgrade: runs it (normal mode) on the read's
    // open link inside its Busy, with the "Update System" tab shown and active.
    bool UpgradeSystemInAction(TDeviceAction& action);

    // ---- "CP540 conf." (pages/PgCp540.cpp) ----
    void GBInviaFileClick();
    void GBLeggiFileClick();
    void GBSalvaFileClick();
    void CR0Click(TLedMatrix* sender);
    void CBMisuraChange();
    void CBHClick();
    void BuildCronoPreviewTables();
    void DrawCronoPreview();

    // ---- "Vesk" (pages/PgService.cpp) ----
    void GBTestClick();
    void GBWriteSetupClick();
    void GBReadSetupClick();
    void GBSendCurrentConfClick();
    void GBTestAllClick();
    void BModificaTimeOutClick();
    void Sblocca1Execute();
    void SbloccaAvanzatoExecute();

    // The window manager's frame around the window (title bar included), as the platform
    // reports it; tests stand in for a window manager that adds it after the window shows.
    std::function<QMargins()> FrameMargins;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildPages();
    void BuildActions();
    void BuildStatusBar();
    void BuildTimers();
    void UpdateStatusBar();
    // What the status bar's texts are built from; they are built again only when it changes,
    // so an idle tick builds none.
    struct TStatusBarKey {
        std::string file;
        bool lan = false, active = false;
        int comPort = 0;
        std::string ip;
        int across = 0, down = 0, width = 0, height = 0;
        bool operator==(const TStatusBarKey&) const = default;
    };
    TStatusBarKey statusBarKey_;
    bool statusBarBuilt_ = false;
    int statusBarBuilds_ = 0;
    QString statusFile_, statusLink_, statusSize_, statusPixels_;
    // The caption outside a transfer, with the title and file it was built from.
    std::string captionTitle_, captionFile_;
    bool captionBuilt_ = false;
    QString caption_;
    int serviceTabsShown_ = -1;  // ServiceMode when the service tabs were last set

    // Keeps the frame inside the screen's free area; again whenever the frame changes
    // (a window manager tells its title bar only once the window is mapped).
    void FitFrameToScreen();
    QMargins CurrentFrameMargins() const;

    bool shown_ = false;
    QMargins fittedMargins_;
    // A device action is connecting (its waits pump events before Busy is set).
    bool deviceConnecting_ = false;
};

extern TForm1* Form1;
