#pragma once
// "Line conf." page: the wall preview V0..V99, the wall size, the line-address
// grid of the selected display, the brightness caption, the ONLINE lamp and the
// Read / Send buttons; the wall configuration file (PgConf_file.cpp), the
// configuration on the controller (PgConf_device.cpp) and the page's and the
// Configuration menu's small actions (PgConf_actions.cpp).
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <Qt>

#include "Configuration.h"
#include "LineAddress.h"
#include "Page.h"
#include "WallSetup.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class TDeviceAction;
class TImageGroupBox;
class TLedMatrix;

class TPgConf : public TPage {
public:
    TPgConf(TForm1& form, QWidget* tab);

    // ---- Controls ----
    TImageGroupBox* GBPreview = nullptr;
    QSpinBox *CSHor = nullptr, *CSVert = nullptr;
    std::array<QComboBox*, 4> CBLinea{};  // CBLinea1..CBLinea4
    QToolButton *TBx1 = nullptr, *TBx2 = nullptr;
    QCheckBox *CHVerticale = nullptr, *CHMostraRip = nullptr, *CHCP540 = nullptr, *CHTutti = nullptr;
    QLabel *LDisplay = nullptr, *GLLux = nullptr, *IOnline = nullptr, *GLOnline = nullptr;
    QPushButton *GBRead = nullptr, *GBSend = nullptr, *GBCreaLinee = nullptr;
    QPushButton* GBUpdateLux = nullptr;  // the "Brightness" group nothing shows
    std::array<TLedMatrix*, 100> V{};                               // V0..V99
    std::array<std::array<TLedMatrix*, 10>, 10> PreviewTable{};  // [x][y]

    // ---- State ----
    int PreviewWidth = 0, PreviewHeight = 0;
    bool ShowRepetition = false;
    int PreviousX = 0, PreviousY = 0;
    bool ClickIncrement = true;  // the last preview click: left button adds, others subtract
    // Opens the line-address dialog for mode and lines 1..4; true when confirmed
    // (replaceable so tests answer without a modal loop).
    std::function<bool(int& mode, int (&values)[4])> LineAddressDialog;

    // ---- Control tables ----
    // PreviewTable, the previews' tags and bevels, the selection at (0, 0), the line addresses reset.
    void BuildTables();

    // ---- Steps of the main tick ----
    void TickBrightnessCaption();  // GLLux
    void TickGridProduct();        // the wall-size rule of the spinners
    // CBLinea2..4 by the selected display's height mode, TBx1 / TBx2 by the vertical mode.
    void TickLineControlsEnabled();
    // The address combos of the selected display and the height buttons' state.
    void TickLineAddresses();
    void TickPixelSize();  // PixelWidth / PixelHeight and LDisplay
    // The preview group, the lamp and its caption by the modality.
    void TickModality();

    // ---- Wall preview ----
    void LayoutPreview();
    void ClampGridSize(bool acrossChanged);
    bool AnyCp540Display() const;

    // ---- Handlers ----
    void V0MouseDown(TLedMatrix* sender, Qt::MouseButton button, int X, int Y);
    void CycleLineAddressOnClick(int X, int Y);
    void CBLineaChange(int line);  // line 1..4
    void TBx1Click();
    void TBx2Click();
    void CHVerticaleClick();
    void CSHorChange();
    void CSVertChange();

    // ---- Wall configuration file (PgConf_file.cpp) ----
    // False (after telling the operator) when the file is no wall configuration file,
    // or the operator kept the texts; the page is then as it was.
    bool LoadConfigFile(const std::string& path);
    // False (after telling the operator) when the file could not be written.
    bool SaveConfigFile(const std::string& path);
    // Save as; false when the operator cancelled or the file could not be written.
    bool SalvaConNomeExecute();
    void ApriExecute();
    void SalvaExecute();
    // Saves into the current file when it is a .vis file, else through Save as; true
    // when the configuration was written (and is no longer marked modified).
    bool SaveCurrentConfiguration();

    // ---- The wall set-up ----
    // What the page holds (the spinners, the vertical mode, the window's tables, the levels).
    WallSetup PageSetup() const;
    // A set-up's brightness levels and CP540 data onto the page.
    void TakeLevelsAndCp540(const WallSetup& setup);

    // ---- Configuration on the controller (PgConf_device.cpp) ----
    DisplayConfiguration FormToConfiguration() const;
    enum class TApplied { Whole, Partly, Declined };
    // Applies a read record as far as it fits the page; Partly after telling the
    // operator which displays were left out; Declined when the operator kept the texts.
    TApplied ConfigurationToForm(const DisplayConfiguration& config);
    void LeggiConfigurazioneExecute();
    // The read on the action's open link; true when the page now shows the whole configuration.
    bool ReadConfigurationWork(TDeviceAction& action);
    void InviaConfigurazioneExecute();
    // Repeated or undefined line addresses are told and refused before anything is sent.
    bool SendableLineAddresses();
    // The send on an open link; true when the controller acknowledged it.
    bool SendConfigurationWork();

    // ---- Page and menu actions (PgConf_actions.cpp) ----
    void NuovoExecute();
    void ExitExecute();
    // Ends the program at once, without the close handling (replaceable for tests).
    std::function<void()> EndProgram;
    void ScriviLineeInOrdineExecute();
    void GLLuxClick();
    // Swallows the keys the line-address combos do not take.
    void InstallLineAddressKeyFilter();

private:
    // What the address rows of the preview are drawn from; the rows are built again only
    // when it changes, so an idle tick builds none.
    struct TPreviewRowsKey {
        int across = -1, down = -1;
        bool blinkOff = false;  // repeated addresses blink and are in their dark half
        bool cp540 = false;
        LineAddressTable lines;
        int cp540Table[3][5][4] = {};
    };
    // Whether previewRowsKey_ is what the page holds now; else takes it.
    bool TakePreviewRowsKey();
    // The rows of display (x, y) for previewRowsKey_.
    std::vector<std::string> AddressPreviewRows(int x, int y) const;
    TPreviewRowsKey previewRowsKey_;
    // What the last layout of the previews was made for; a tick with the same, the same
    // rows and previews nobody changed since lays out nothing.
    struct TPreviewLayoutKey {
        int across = -1, down = -1;
        bool vertical = false;
        int selectedX = -1, selectedY = -1;
        int width = -1, height = -1;  // GBPreview's
        bool operator==(const TPreviewLayoutKey&) const = default;
    };
    TPreviewLayoutKey previewLayoutKey_;
    std::array<std::array<unsigned, 10>, 10> previewChanges_{};  // [x][y], each preview's Changes() after it
    bool PreviewsAsLaidOut() const;
    // What the address combos and the height buttons last showed; shown again when it or
    // the controls changed.
    struct TLineControlsKey {
        int x = -1, y = -1, mode = 0;
        std::array<int, 4> addresses{};
        bool operator==(const TLineControlsKey&) const = default;
    };
    TLineControlsKey lineControlsKey_;
    bool lineControlsStale_ = true;
    std::array<std::array<std::vector<std::string>, 10>, 10> previewRows_;  // [x][y]
    int lampImage_ = -1;
    // The tick's captions, with what they were built from.
    std::array<int, 3> luxCaptionKey_{-1, -1, -1};
    QString luxCaption_;
    std::array<int, 2> pixelCaptionKey_{-1, -1};
    QString pixelCaption_;

    void SetHeightMode(int mode);
    std::string ConfigDialogFolder() const;
    // The spinners' change went through (asked when needed); false after putting them back.
    bool AcceptWallSizeChange();
    void RememberWallSize();
    // The rest of a change of either spinner: a new wall, line tables and editors empty.
    void WallSizeChanged();

    // A caller that changes the wall size itself asked its own question.
    friend struct TWallSizeQuestionAsked;
    bool wallSizeQuestionAsked_ = false;
    int acceptedAcross_ = 2, acceptedDown_ = 2;
};

// While alive, the wall-size spinners do not ask about the texts (the caller did).
struct TWallSizeQuestionAsked {
    explicit TWallSizeQuestionAsked(TPgConf& page) : page_(page), before_(page.wallSizeQuestionAsked_) {
        page_.wallSizeQuestionAsked_ = true;
    }
    ~TWallSizeQuestionAsked() { page_.wallSizeQuestionAsked_ = before_; }
    TWallSizeQuestionAsked(const TWallSizeQuestionAsked&) = delete;
    TWallSizeQuestionAsked& operator=(const TWallSizeQuestionAsked&) = delete;

private:
    TPgConf& page_;
    bool before_;
};
