#pragma once
// "CP540 conf." page: the names file on the controller (bank 17) with its Excel sheets,
// and which displays show the CP540 timer's data, on a small preview of the wall.
#include <array>
#include <string>

#include "MemoryStream.h"
#include "Page.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TLedMatrix;

class TPgCp540 : public TPage {
public:
    TPgCp540(TForm1& form, QWidget* tab);

    // ---- Controls ----
    // "Names File"
    QPushButton *GBLeggiFile = nullptr, *GBInviaFile = nullptr, *GBSetup = nullptr, *GBSalvaFile = nullptr;
    QCheckBox* CHSincro = nullptr;
    QLabel *GLSinc = nullptr, *GLRead = nullptr, *GLInfo1 = nullptr;
    // "CP540 property "
    QGroupBox* GBCp540 = nullptr;
    QWidget* PCrono = nullptr;  // the area the cells and the unit and height controls are placed in
    std::array<TLedMatrix*, 100> CR{};  // CR<10 r + c>: 60 cells, r 0..9 line rows, c 0..5 line columns
    QComboBox *CBMisura = nullptr, *CBH = nullptr;
    QLabel *LMisura = nullptr, *LH = nullptr, *GLCP540 = nullptr, *LCp540Setup = nullptr;
    QPushButton *GBRead1 = nullptr, *GBSend1 = nullptr;
    // On "Line conf.", never shown: the CP540's simulated timing record on the serial port.
    QPushButton* GBConcorrente = nullptr;

    // ---- State ----
    TMemoryStream NamesTableRead;  // the names file last read from the controller
    std::string LastNamesXlsPath;  // the sheet "Save" last wrote
    bool NamesSyncFlag = false;
    int NamesSyncIndex = -1;
    // The cells by module column, module row and line.
    TLedMatrix* CellTable[3][5][4] = {};

    // ---- Steps of the main tick ----
    void TickNamesSync();
    // The clock tick: nothing is sent on the names synchronisation, so every tick ends it.
    void ClockTick() { NamesSyncFlag = false; }
    void TickPage();
    void TickPreview();        // the preview, unless a device action runs
    void TickHeightItems();    // "2" only on walls of at least 2 x 2
    void TickNoDisplayHint();  // GLCP540

    // ---- Preview ----
    void BuildCronoPreviewTables();
    void DrawCronoPreview();
    void CR0Click(TLedMatrix* sender);
    void CBMisuraChange();
    void CBHClick();

    // ---- Names file ----
    void GBInviaFileClick();  // "Load"
    void GBLeggiFileClick();  // "Read names file"
    void GBSalvaFileClick();  // "Save"
    void GBConcorrenteClick();
    // Reads the names bank into the labels and NamesTableRead on a link already open;
    // false (after telling the operator) when the controller did not answer.
    bool ReadNamesFileWork();

private:
    void SetUpBankLink();

    // What the preview's cells were last drawn and placed for.
    struct TCellsKey {
        int across = -1, down = -1, width = -1, height = -1;  // the wall, PCrono's size
        int table[3][5][4] = {};
        bool operator==(const TCellsKey&) const = default;
    };
    TCellsKey cellsKey_;
    bool cellsKeySet_ = false;
    unsigned cellChanges_ = 0;
    unsigned CellChanges() const;  // of every cell, summed
    // The wall, table and row flags the tick last fitted off the page.
    int fittedAcross_ = -1, fittedDown_ = -1;
    int fittedTable_[3][5][4] = {};
    bool fittedFlags_[5][2] = {};
    void DrawCells(int across, int down);
};
