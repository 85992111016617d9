#pragma once
// The main window: state, pages, status bar, timers and the life cycle of the
// program. The wall preview, the line-address grid and the line editors live in
// Unit1_wall.cpp (their members are in the marked block below).
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "Bitmap.h"
#include "LineAddress.h"
#include "LineFields.h"
#include "MainLogic.h"
#include "MemoryStream.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class QWidget;
class TClientSocket;
class TQtProgress;
class TStatusPanel;
class TForm1;

using TStringList = std::vector<std::string>;

// The pattern of every device action: hourglass, connect (message on failure),
// Busy on, address / tries / time-out, ... and on leaving the scope: disconnect
// unless the clock is read continuously, Busy off, normal cursor. Refuses to
// start while another device action runs or connects (waits pump events, so a
// second click could otherwise start one inside the first).
class TDeviceAction {
public:
    // Device link SA; timeoutBase goes through LinkTimeout.
    TDeviceAction(TForm1& form, int address, int tries, int timeoutBase);
    // Another link: connect returns whether it is usable, disconnect closes it.
    TDeviceAction(TForm1& form, std::function<bool()> connect, std::function<void()> disconnect);
    ~TDeviceAction();
    TDeviceAction(const TDeviceAction&) = delete;
    TDeviceAction& operator=(const TDeviceAction&) = delete;

    explicit operator bool() const { return started_; }
    bool Started() const { return started_; }

private:
    void Start(const std::function<bool()>& connect);

    TForm1& form_;
    std::function<void()> disconnect_;
    bool started_ = false;
    bool cursor_ = false;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
    friend class TDeviceAction;

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- State (names shared by every part of the main window) ----
    bool ServiceMode = false;
    bool AdvancedServiceMode = false;
    bool Starting = false;
    bool Busy = false;
    bool Online = false;
    bool ConfigModified = false;
    bool TextModified = false;
    bool ProgramsModified = false;
    bool ImageModified = false;  // the bitmap editor's modified state until the image page exists
    TColor LitColour = 0x0000FF;
    TColor UnlitColour = 0x303030;
    int BlinkHalfPeriod = 5;
    int MaxAcross = 3;
    int MaxDown = 5;
    int MaxDisplays = 10;
    int MaxPowerUnits = 4;
    int MaxBoards = 6;
    int MinLineAddress = 1;
    int MaxLineAddress = 40;
    // Columns of the identification grid SGId (column 3 hidden).
    int IdColAddress = 0, IdColDisplay = 1, IdColLed = 2;
    int EditorCount = 60;
    int EditorsPerRow = 6;
    int StepEffectCount = 5;
    int StepCacheLimit = 200;
    // Columns of the step grid SGRif.
    int ColFile = 0, ColTime = 1, ColCancPrevious = 2, ColEffect = 3, ColSpeed = 4, ColPlayFile = 5,
        ColHidden6 = 6, ColHidden7 = 7;
    // Counter steps in milliseconds of a day: one second, one tenth, zero.
    int64_t CountStepSecond = 1000, CountStepTenth = 100, CountStepZero = 0;
    TStringList ImageNames, ProgramNames, StepLines;
    QImage WorkBitmap1, WorkBitmap2, ImportBitmap;
    TMemoryStream NamesStream;
    std::string DefaultConfigPath;
    std::string ConfigFileName, LastConfigFile, LastTextFile, SendFilePath;
    int IdentificationTimeout = 0;
    int SelectedX = 0, SelectedY = 0;
    // Height mode and line addresses of every display; field attributes of every line.
    LineAddressTable LineAddresses;
    LineFieldTable LineFields;
    // CP540 data of the configuration (unit, height, one value per display line).
    int Cp540Unit = 0;
    int Cp540Height = 1;
    int Cp540DisplayTable[3][5][4] = {};

    // Tick state.
    int BlinkPhase = 0;
    int LastGoodAcross = 0, LastGoodDown = 0;
    int PixelWidth = 0, PixelHeight = 0;
    bool TextPageLoaded = false, ProgramListsLoaded = false, BankListRead = false;
    bool CounterFieldPresent = false, CounterRunning = false;
    int64_t LastCountTime = 0;  // whole seconds of the day
    std::string ApplicationTitle = "Panelwright";

    // State of pages whose handlers come with their pages.
    bool ContinuousClockReading = false;
    bool NamesSyncFlag = false;
    int NamesSyncIndex = -1;
    bool RowTestRunning = false, ColumnTestRunning = false;
    bool PreviewPlaying = false;
    int PreviewStep = 0;

    // The first command-line argument (tests set it before the window is shown).
    std::string FirstArgument;

    // Settings whose controls are not on the window yet (kept so the keys round-trip).
    TSettings Settings;
    bool TestSwitch = false;      // settings "Test"
    bool OnlineSwitch = false;    // settings "OnLine" (only with "Test")

    // ---- Controls ----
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

    // "Line conf." page. GBPreview holds the wall preview (Unit1_wall.cpp); the
    // controls below are created here and their handlers connected there.
    QGroupBox* GBPreview = nullptr;
    QSpinBox *CSHor = nullptr, *CSVert = nullptr;
    std::array<QComboBox*, 4> CBLinea{};  // CBLinea1..CBLinea4
    QToolButton *TBx1 = nullptr, *TBx2 = nullptr;
    QCheckBox *CHVerticale = nullptr, *CHMostraRip = nullptr, *CHCP540 = nullptr, *CHTutti = nullptr;
    QLabel *LDisplay = nullptr, *GLLux = nullptr, *IOnline = nullptr, *GLOnline = nullptr;
    QPushButton *GBRead = nullptr, *GBSend = nullptr, *GBCreaLinee = nullptr;

    // "Text" page. GBEditing holds the line editors (Unit1_wall.cpp).
    QGroupBox *GBEditing = nullptr, *GBTesto = nullptr, *GBCounter = nullptr, *GBScrolling = nullptr;
    QCheckBox* CHAuto = nullptr;
    QSlider *TBLum = nullptr, *TBScroll = nullptr;
    QPushButton *GBInviaTuttiTesti = nullptr, *GBInviaTutti = nullptr;
    QWidget* CPSendText = nullptr;
    QPushButton *GBResetCount = nullptr, *GBCountMeno = nullptr, *GBStartCount = nullptr,
                *GBStopCount = nullptr, *GBCountPiu = nullptr;

    // "Programs" and "Memory Manag." pages.
    QTableWidget *SGProgrammi = nullptr, *SGRif = nullptr;
    QPushButton *GBInvia = nullptr, *GBInviaPrg = nullptr, *GBCancProg = nullptr, *GBLeggi = nullptr,
                *GBStop = nullptr;
    QLabel* GLSendProgram = nullptr;
    QWidget* CPMem = nullptr;
    QMenu* PMProgRead = nullptr;

    // "Diagnostic" page.
    QPushButton *DBLetturaOra = nullptr, *DBStopReading = nullptr, *GBTestCol = nullptr, *GBTestRighe = nullptr,
                *GBStop1 = nullptr, *GBStop2 = nullptr;
    QSpinBox *CSTestRighe = nullptr, *CSTestColonne = nullptr, *CSVel = nullptr;

    // "CP540 conf." page.
    QPushButton *GBLeggiFile = nullptr, *GBInviaFile = nullptr, *GBSetup = nullptr, *GBSalvaFile = nullptr;
    QCheckBox* CHSincro = nullptr;
    QLabel *GLSinc = nullptr, *GLRead = nullptr;

    // Service pages.
    QPushButton *GBRead1 = nullptr, *GBSend1 = nullptr, *GBUpdateLux = nullptr;
    QWidget* CPIdentifica = nullptr;
    QLabel* LStato = nullptr;
    QGroupBox* GBAvanzato = nullptr;

    // Actions (menus); those of BusyActions are created here.
    QAction *Action1 = nullptr, *About = nullptr, *LoadReverse = nullptr;
    QAction *LeggiConfigurazione = nullptr, *InviaConfigurazione = nullptr, *AggiornaOra = nullptr,
            *IndirizziDisplay = nullptr, *TestLinea = nullptr, *Temperature = nullptr, *Xls = nullptr,
            *Identifica = nullptr, *AggiornaPower = nullptr, *AggiornaCpu = nullptr, *UpdateScheda = nullptr,
            *LeggiOra = nullptr, *ImportaImmagine = nullptr, *NuovaImmagine = nullptr, *SalvaImmagine = nullptr,
            *InviaImmagine = nullptr, *InviaFileBmp = nullptr, *SalvaImmagineCome = nullptr,
            *IdentificaSimple = nullptr, *UpdateTutto = nullptr, *ControllaSistema = nullptr;

    std::vector<QWidget*> BusyButtons;
    std::vector<QAction*> BusyActions;

    // ---- wall preview, line-address grid, line editors (Unit1_wall.cpp) ----
    // Owned by Unit1_wall.cpp: members may be added only inside this block.
    // Builds the previews V0..V99 in GBPreview, the line editors, memos and
    // scroll-row controls in GBEditing, and connects the handlers of the
    // line-address controls created by the page (CSHor, CSVert, CBLinea,
    // TBx1, TBx2, CHVerticale, CHMostraRip, CHCP540, CHTutti). Called once by
    // the constructor, after the pages exist.
    void BuildWallControls();
    // The wall's share of BuildControlTables: PreviewTable, EditorTable,
    // MemoTable, RadioTable, preview tags and bevels, editor texts emptied,
    // SelectedX/SelectedY and the previous click at (0, 0), LineAddressTable reset.
    void BuildWallTables();
    // The wall's steps of the main tick, in this order: CBLinea2..4 enabled by
    // the selected display's height mode; unless Busy, LayoutPreview and
    // LayoutScrollPreview; RenderLineTexts(false); the address combos of the
    // selected display (0 becomes 1, -1 empty, not while dropped down); TBx1/TBx2
    // down by its height mode.
    void WallTick();

    // Wall preview ("Line conf.").
    std::array<class TLedMatrix*, 100> V{};                       // V0..V99
    std::array<std::array<class TLedMatrix*, 10>, 10> PreviewTable{};  // [x][y]
    int PreviewWidth = 0, PreviewHeight = 0;
    bool ShowRepetition = false;
    int PreviousX = 0, PreviousY = 0;
    bool ClickIncrement = true;  // the last preview click: left button adds, others subtract
    // CP540 row flags (top and bottom line pair of each module row), kept by the CP540 page.
    bool Cp540RowFlags[5][2] = {};
    // Opens the line-address dialog for mode and lines 1..4; true when confirmed
    // (replaceable so tests answer without a modal loop).
    std::function<bool(int& mode, int (&values)[4])> LineAddressDialog;
    void LayoutPreview();
    void RenderAddressPreview(int x, int y);
    void ClampGridSize(bool acrossChanged);
    bool AnyCp540Display();
    void V0MouseDown(class TLedMatrix* sender, Qt::MouseButton button, int X, int Y);
    void CycleLineAddressOnClick(int X, int Y);
    void CBLineaChange(int line);  // line 1..4
    void CBLinea1Change() { CBLineaChange(1); }
    void CBLinea2Change() { CBLineaChange(2); }
    void CBLinea3Change() { CBLineaChange(3); }
    void CBLinea4Change() { CBLineaChange(4); }
    void TBx1Click();
    void TBx2Click();
    void CHVerticaleClick();
    void CSHorChange();
    void CSVertChange();

    // Line editors, memos and scrolling row ("Text").
    std::array<class QLineEdit*, 100> ED{};  // ED<10 r + c>, 60 used
    class QLineEdit* EditorTable[10][10][4] = {};
    std::array<class TLedMatrix*, 15> MemoTable{};   // M0..M14: vertical previews
    std::array<class QRadioButton*, 10> RadioTable{};  // RB0..RB9
    bool SelectedCellFound = false;
    int SelectedCellX = 0, SelectedCellY = 0, SelectedCellN = 0;
    bool ScrollEnabled = false;
    int ScrollLineCode = 128;
    int ScrollHeight = 1;
    QWidget *PVertical = nullptr, *PPreviewScroll = nullptr;
    QLabel *MOriz = nullptr, *MVert = nullptr, *IScroll = nullptr;
    class TLedMatrix* GLPreviewScroll = nullptr;
    class QLineEdit* EdtScroll = nullptr;
    QCheckBox* CHAbilitaScroll = nullptr;
    QToolButton *GBH1 = nullptr, *GBH2 = nullptr;
    QPushButton *GBInviaScrollText = nullptr, *GBStopScrollText = nullptr;
    QToolButton* TBBlink = nullptr;  // the field actions' blink button, when it exists
    // Hooks of the live-sending and field actions (unset: nothing happens).
    std::function<void(bool restart)> StepScrollPreviewHook;
    std::function<void()> SendFocusedTextHook;     // typing with "Send on changing text"
    std::function<void(int type)> FieldDialogHook;  // double click on a counter, lap or radar
    void LayoutScrollPreview();
    void RenderVerticalPreview();
    std::string VerticalText(const std::string& text);
    bool FindFocusedLineEditor(int& x, int& y, int& n);
    void RenderLineTexts(bool force);
    void NavigateLineEditors(class QLineEdit* editor, int key);
    bool FocusLineEditorByTabOrder(int caretMode, int tabOrder);
    bool ED0KeyDown(class QLineEdit* editor, int key);  // true: the key is swallowed
    void ED10Click();
    void ED0KeyUp(class QLineEdit* editor, int key);
    void ED0DblClick();
    void EdtScrollKeyUp();
    void RB0Click();
    // The editor text of a cell as Windows-1252 bytes, and back (not cut: longer texts stay whole).
    std::string EditorText(int x, int y, int n) const;
    void SetEditorText(int x, int y, int n, const std::string& text);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // ---- end of wall block ----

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
    void TmUpDsTimer();
    void TmGraphicTimer();
    void TmOraTimer();
    void TmFileTimer();
    void SetOnlineModality();
    bool AnyCounterField();
    bool AnyCounterRunning();

    // ---- Settings and link ----
    void LoadSettings(const std::string& path);
    void SaveSettings(const std::string& path);
    void Action1Execute();   // Setup
    void AboutExecute();
    void ShowConnectionError(bool connected);
    void CSocketError(int& errorCode);
    // Copies the link settings of SA into GLMOD.
    void CopyLinkToGlmod();

    // ---- Wall configuration file (its reader and writer) ----
    void LoadConfigFile(const std::string& path);
    // False (after telling the operator) when the file could not be written.
    bool SaveConfigFile(const std::string& path);
    // Save as; false when the operator cancelled or the file could not be written.
    bool SalvaConNomeExecute();
    void ApriExecute();
    void SalvaExecute();

    // Stops an automatic row or column test (both Stop buttons).
    void GBStop1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildPages();
    void BuildLineConfPage();
    void BuildTextPage();
    void BuildProgramPages();
    void BuildDiagnosticPage();
    void BuildCp540Page();
    void BuildServicePages();
    void BuildActions();
    void BuildStatusBar();
    void BuildTimers();
    void UpdateStatusBar();
    void SetTabShown(QWidget* page, bool shown);
    std::string ConfigDialogFolder() const;

    bool shown_ = false;
    // A device action is connecting (its waits pump events before Busy is set).
    bool deviceConnecting_ = false;
};

extern TForm1* Form1;
