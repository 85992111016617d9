#pragma once
// "Text" page: the line editors ED0..ED59 of every display, the vertical-mode
// previews M0..M14, the scrolling row with its preview, the send, brightness,
// counter and scrolling controls.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "Page.h"

class QCheckBox;
class QEvent;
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

    // ---- State ----
    int EditorCount = 60;
    int EditorsPerRow = 6;
    // Counter steps in milliseconds of a day: one second, one tenth, zero.
    int64_t CountStepSecond = 1000, CountStepTenth = 100, CountStepZero = 0;
    bool SelectedCellFound = false;
    int SelectedCellX = 0, SelectedCellY = 0, SelectedCellN = 0;
    bool ScrollEnabled = false;
    int ScrollLineCode = 128;
    int ScrollHeight = 1;
    bool TextPageLoaded = false;
    bool CounterFieldPresent = false, CounterRunning = false;
    int64_t LastCountTime = 0;  // whole seconds of the day
    // Hooks of the live-sending and field actions (unset: nothing happens).
    std::function<void(bool restart)> StepScrollPreviewHook;
    std::function<void()> SendFocusedTextHook;      // typing with "Send on changing text"
    std::function<void(int type)> FieldDialogHook;  // double click on a counter, lap or radar

    // ---- Control tables ----
    // EditorTable, MemoTable and RadioTable; every editor emptied.
    void BuildTables();

    // ---- Steps of the main tick ----
    void TickLayout();  // the scrolling-row and editor layout (unless Busy)
    void TickPage();    // the group images and the sending indicator of the page
    void TickCounterScan();
    void TickCounting();

    // ---- Layout and rendering ----
    void LayoutScrollPreview();
    void RenderVerticalPreview();
    std::string VerticalText(const std::string& text);
    bool FindFocusedLineEditor(int& x, int& y, int& n);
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

private:
    bool FilterEditorEvent(QObject* watched, QEvent* event);
    friend class TEditorEvents;
};
