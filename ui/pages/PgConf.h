#pragma once
// "Line conf." page: the wall preview V0..V99, the wall size, the line-address
// grid of the selected display, the brightness caption, the ONLINE lamp and the
// Read / Send buttons; the wall configuration file (PgConf_file.cpp).
#include <array>
#include <functional>
#include <string>

#include <Qt>

#include "Page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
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
    void RenderAddressPreview(int x, int y);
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
    void LoadConfigFile(const std::string& path);
    // False (after telling the operator) when the file could not be written.
    bool SaveConfigFile(const std::string& path);
    // Save as; false when the operator cancelled or the file could not be written.
    bool SalvaConNomeExecute();
    void ApriExecute();
    void SalvaExecute();

private:
    void SetHeightMode(int mode);
    std::string ConfigDialogFolder() const;
};
