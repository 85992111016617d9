#pragma once
// "Text" page: the line editors ED0..ED59 of every display, the vertical-mode
// previews M0..M14, the scrolling row with its preview, the send, brightness,
// counter and scrolling controls.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "Page.h"
#include "TextPage.h"
#include "TextRows.h"

class QCheckBox;
class QEvent;
class QMenu;
class QToolBar;
class QAction;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;
class TImageGroupBox;
class TLedMatrix;

class TPgText : public TPage {
public:
    TPgText(TForm1& form, QWidget* tab);

    // ---- Controls ----
    TImageGroupBox *GBEditing = nullptr, *GBTesto = nullptr, *GBCounter = nullptr, *GBScrolling = nullptr;
    QCheckBox* CHAuto = nullptr;
    QSlider *TBLum = nullptr, *TBScroll = nullptr;
    QPushButton *GBInviaTuttiTesti = nullptr, *GBInviaTutti = nullptr;
    QWidget* CPSendText = nullptr;
    QPushButton *GBResetCount = nullptr, *GBCountMeno = nullptr, *GBStartCount = nullptr,
                *GBStopCount = nullptr, *GBCountPiu = nullptr;
    std::array<QLineEdit*, 100> ED{};  // ED<10 r + c>, 60 used
    QLineEdit* EditorTable[10][10][4] = {};
    // The editors that show the CP540 look (framed, navy), as last set by the layout.
    bool EditorCp540[10][10][4] = {};
    std::array<TLedMatrix*, 15> MemoTable{};     // M0..M14: vertical previews
    std::array<QRadioButton*, 10> RadioTable{};  // RB0..RB9
    QWidget *PVertical = nullptr, *PPreviewScroll = nullptr;
    QLabel *MOriz = nullptr, *MVert = nullptr, *IScroll = nullptr;
    TLedMatrix* GLPreviewScroll = nullptr;
    QLineEdit* EdtScroll = nullptr;
    QCheckBox* CHAbilitaScroll = nullptr;
    QToolButton *GBH1 = nullptr, *GBH2 = nullptr;
    QPushButton *GBInviaScrollText = nullptr, *GBStopScrollText = nullptr;
    QToolButton* TBBlink = nullptr;  // the blink button of the field actions
    QToolBar* TBTesto = nullptr;      // the page's file, alignment, field and blink buttons
    QMenu* PMBlinkAll = nullptr;
    QAction *AbilitaBlink = nullptr, *DisabilitaBlink = nullptr;
    QPushButton* GBReset = nullptr;  // "Clear display"
    QPushButton *GBSelTesto = nullptr, *AdvGlowButton11 = nullptr;  // hidden: nothing shows them
    QLabel* ISend = nullptr;         // the arrow shown while the focused line is sent
    // Counter panel.
    QLabel *GLInfo = nullptr, *GLTipoCont = nullptr, *GLStop = nullptr, *GBStato = nullptr;
    QCheckBox* CHTuttiCont = nullptr;

    // ---- State ----
    bool ScrollEnabled = false;
    int ScrollLineCode = 128;
    int ScrollHeight = 1;
    bool TextPageLoaded = false;
    bool CounterFieldPresent = false, CounterRunning = false;
    // Monotonic milliseconds of the last whole-second and tenth counting steps.
    int64_t LastCountTime = 0, LastTenthTime = 0;
    bool CountBaseSet = false, TenthBaseSet = false;
    // The text page last opened or saved ("" after New).
    std::string CurrentTextFile;
    ScrollPreviewState ScrollPreview;
    // The dialog a double click on a counter, lap or radar field opens (replaceable for tests).
    std::function<void(int type)> FieldDialogHook;

    // ---- Control tables ----
    // EditorTable, MemoTable and RadioTable; every line emptied with its field, and the
    // page no longer named as the current text file.
    void BuildTables();

    // ---- Steps of the main tick ----
    void TickLayout();  // the scrolling-row and editor layout (unless Busy)
    void TickPage();    // the group images and the sending indicator of the page
    void TickCounterPanel();
    void TickCounterScan();
    void TickCounting();        // whole-second counters (Timer1)
    void TickTenthCounters();   // tenths counters (TmUpDs)

    // ---- Layout and rendering ----
    void LayoutScrollPreview();
    void RenderVerticalPreview();
    std::string VerticalText(const std::string& text);
    // The selected cell (the cell of the line editor that last gained the focus); false when none
    // did, or its editor is hidden now.
    bool FindFocusedLineEditor(int& x, int& y, int& n);
    // The cell of a line editor; false for any other widget.
    bool CellOfEditor(const QWidget* editor, int& x, int& y, int& n) const;
    // A line editor gained the focus: its cell is the selected cell (any other widget changes nothing).
    void SelectLineEditor(const QWidget* editor);
    void RenderLineTexts(bool force);
    void NavigateLineEditors(QLineEdit* editor, int key);
    bool FocusLineEditorByTabOrder(int caretMode, int tabOrder);
    // The editor text of a cell as Windows-1252 bytes, and back (not cut: longer texts stay whole).
    std::string EditorText(int x, int y, int n) const;
    void SetEditorText(int x, int y, int n, const std::string& text);
    bool AnyCounterField() const;
    bool AnyCounterRunning() const;

    // ---- Handlers ----
    bool ED0KeyDown(QLineEdit* editor, int key);  // true: the key is swallowed
    void ED10Click();
    void ED0KeyUp(QLineEdit* editor, int key);
    void ED0DblClick();
    void EdtScrollKeyUp();
    void RB0Click();

    // ---- Text page file and actions (PgText_file.cpp) ----
    TextPage BuildPageModel();
    void ApplyPageModel(const TextPage& page);
    bool SaveTextPage(const std::string& fileName);
    // Loads a page into the editors, all or nothing; false (and a message) when it does not read.
    bool LoadTextPage(const std::string& fileName);
    void ClearAllLines();
    // One cell: its text, field, blink and counting gone.
    void ClearLine(int x, int y, int n);
    // Asks before the editors' texts are lost while they are modified; true to go on.
    bool ConfirmTextLoss();
    int CheckedScrollLineCode() const;
    void NuovoFileExecute();
    void ApriTestoExecute();
    void SalvaTestoExecute();
    bool SalvaTestoConNomeExecute();
    void CancellaTestoExecute();
    void AlignSelectedLine(int mode);
    struct TCell {
        int x, y, n;
    };
    // The cells of the text row of module row y whose slots are slot (0/1 or 2/3), left to right.
    std::vector<TCell> TextRowCells(int slot, int y) const;
    bool TextRowHasField(int slot, int y) const;
    void SpreadTextRow(int y, int slot, const std::string& text);

    // ---- Fields, blink and counters (PgText_fields.cpp) ----
    void SelectedOrFirstCell(int& x, int& y, int& n, bool focusFirstEditor);
    void FieldActionEnd(bool allLines);
    void ToggleField(int type);
    void InserisciOraExecute();
    void InserisciDataExecute();
    void InserisciTemperaturaExecute();
    void InserisciUmiditaExecute();
    void InserisciRadarExecute();
    void InserisciUpExecute();
    void InserisciDownExecute();
    void InsertCounter(bool down);
    void LapUpExecute();
    void LampeggioExecute();
    void AbilitaBlinkClick();
    void DisabilitaBlinkClick();
    // The counter buttons: on the focused counter, or on all with "Apply to all counters".
    enum class TCounterCommand { Reset, Minus, Start, Stop, Plus };
    void RunCounterCommand(TCounterCommand command);
    void GBResetCountClick();
    void GBStartCountClick();
    void GBStopCountClick();
    void GBCountPiuClick();
    void GBCountMenoClick();
    // One step of a counter by tenths (the stop test first), then shown and, with send, sent.
    void TickCounters(int x, int y, int n, int64_t tenths, bool send);
    void ShowCounterLine(int x, int y, bool send, int n);
    void StepLapCounter(int x, int y, int n, int delta);
    bool AnyRunning(int type) const;
    // A counter of the type is about to run: when none of its timer's counters runs, its step base is now.
    void CounterStarts(int type);

    // ---- Live sending (PgText_send.cpp) ----
    // One text-line frame at the brightness of TBLum and the scrolling height.
    void SendLine(const std::string& text, int lineCode, bool blink);
    // Whether the device link is open now (the tick sends counters only then).
    bool LinkOpen() const;
    void GBSelTestoClick();
    void InviaLineaExecute();
    void GBInviaTuttiTestiClick();
    void GBInviaTuttiClick();
    void SendWallLines(bool all);
    void SendScrollText(const std::string& text, bool start);
    void GBInviaScrollTextClick();
    void GBStopScrollTextClick();
    void TBLumChange();
    void GBUpdateLuxClick();
    void TBScrollChange();
    void GBResetClick();
    void XlsExecute();
    // The file "Read from Xls" takes its lines from (the names dialog's Excel file).
    std::string XlsSourceFile() const;
    void StepScrollPreview(bool restart);

private:
    bool FilterEditorEvent(QObject* watched, QEvent* event);
    friend class TEditorEvents;

    // What the last layout of the page was made from; a tick with the same lays out
    // nothing (the vertical previews and the scrolling row still step).
    struct TLayoutKey {
        int across = -1, down = -1;
        bool vertical = false, scrollOn = false, h2 = false, online = false;
        int editingWidth = -1, editingHeight = -1, panelWidth = -1, panelHeight = -1;
        unsigned radios = 0, radiosShown = 0;  // a bit each
        uint64_t previews[2] = {};  // shown, bit x * 10 + y
        int heightMode[10][10] = {};
        int cp540[3][5][4] = {};
        bool rowFlags[5][2] = {};
        bool operator==(const TLayoutKey& o) const;
    };
    TLayoutKey CurrentLayoutKey() const;
    TLayoutKey layoutKey_;
    bool layoutKeySet_ = false;
    bool scrollRowPlaced_ = false;
    // The look each line editor was last given, and what each vertical preview shows.
    struct TEditorLook {
        uint32_t text = 0, base = 0;
        bool underline = false, italic = false, set = false;
        bool operator==(const TEditorLook&) const = default;
    };
    TEditorLook editorLooks_[10][10][4] = {};
    struct TMemoShown {
        bool set = false, shown = false, blinkOff = false;
        QString text;
        unsigned changes = 0;  // the memo's Changes() after it
    };
    std::array<TMemoShown, 15> memosShown_{};
};
