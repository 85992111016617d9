#pragma once
// "Programs" page: the program list, the steps of the selected program (the step
// grid and the step tables the preview plays from), the preview of a step on a
// read-only LED view, playing the program on screen, and sending one step live.
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Page.h"
#include "PgProgramsLogic.h"
#include "ProgramFile.h"

class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QToolBar;
class QToolButton;
class TLedBitmapView;

class TPgPrograms : public TPage {
public:
    TPgPrograms(TForm1& form, QWidget* tab);

    // ---- Controls ----
    QToolBar* TBProgrammi = nullptr;  // the tab's tool bar of the program actions
    QTableWidget *SGProgrammi = nullptr, *SGRif = nullptr;
    QMenu *PMEffetti = nullptr, *PMProg = nullptr;
    QLabel *GLProprieta = nullptr, *GLAvviso = nullptr, *GLNumFile = nullptr, *L1 = nullptr, *L2 = nullptr;
    QGroupBox* GBPreviewGroup = nullptr;
    QLabel *GLFile = nullptr, *GLSec = nullptr;
    TLedBitmapView* Preview = nullptr;
    QWidget* Nav = nullptr;
    QToolButton *NavPlay = nullptr, *NavPrev = nullptr, *NavBack = nullptr, *NavStep = nullptr, *NavNext = nullptr;
    QProgressBar* CPPlay = nullptr;
    QPushButton *GBInvia = nullptr, *GBStop = nullptr;
    // Nothing shows these.
    QPushButton *GBInviaProgramma = nullptr, *GBTest1 = nullptr;

    // Columns of the step grid SGRif (6: the step's full path, 7: its effect number).
    static constexpr int ColFile = 0, ColTime = 1, ColCancPrevious = 2, ColEffect = 3, ColSpeed = 4,
                         ColPlayFile = 5, ColHidden6 = 6, ColHidden7 = 7;

    // ---- State ----
    std::vector<std::string> ProgramNames, StepLines;
    // The step tables, one entry per step row (step k is grid row k + 1), as last built
    // from the grid; they follow the grid, so there is room for every step.
    std::vector<int> StepTimes, StepEffects, StepSpeeds;
    std::vector<bool> StepClearFlags;
    // Per step row: its page was last sent to the wall from the "Play file" column.
    std::vector<bool> StepPlaying;
    bool ProgramListsLoaded = false;
    // The preview.
    bool PreviewPlaying = false;
    int PreviewStep = 0;
    int PreviewElapsed = 0;
    int PreviewStepTime = 0;
    bool StepSending = false;
    // The page bitmap the step previews are drawn into.
    TBitmap PageBitmap;

    // ---- Steps of the main tick ----
    void TickPage();         // the play column, the lists once, the actions and labels of the page
    void TickPreviewSize();  // the preview keeps to the width of its caption
    void TickPreviewStop();  // GBStop while the preview plays

    // ---- Operations ----
    void FillProgramLists();
    void LoadSelectedProgram(int row);
    void ParseProgramLines();
    bool BuildProgramLines();
    void ValidateStepRows();
    void RefreshPlayColumn();
    void ClearPlayFlags();
    // Draws a step's page into Preview ("" = the selected step); false when none was drawn.
    bool PreviewStepFile(const std::string& path, bool withoutEffect = false);
    void DeleteSelectedSteps();
    // The program folder of the current wall size (the renderer's geometry brought up to date).
    std::string Folder();
    // The SGProgrammi row whose program the step grid holds (0: none).
    int SelectedProgramRow() const { return programRow_; }
    void SelectProgramRow(int row);
    // The texts of a step row, and the row that a step line fills.
    ProgramRowText RowText(int row) const;
    int StepRowCount() const;  // data rows of SGRif
    int SelectedStepRow() const;

    // ---- Handlers ----
    bool SGProgrammiCellChanging(int newRow);  // false: the move is refused
    bool SGProgrammiKeyDown(int key);          // true: the key is swallowed
    void SGRifClickCell(int row, int col);
    bool SGRifKeyDown(int row, int col, int key);
    bool SGRifKeyPress(int row, int col, int ch);
    void SGRifKeyUp(int row);
    std::string SGRifGridHint(int row, int col) const;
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

    // ---- Preview and live send (PgPrograms_preview.cpp) ----
    void TmFileTimer();
    void NavButtonClick(TNavButton button);
    void GBStopClick();
    // Sends the selected step's page now; false when it was not sent.
    bool GBInviaClick();
    bool SendStepToDisplay(const std::string& path);

private:
    QTableWidgetItem* Cell(int row, int col) const;
    void SetCell(int row, int col, const std::string& text);
    std::string CellText(int row, int col) const;
    void SetEffectPicture(int row, int effect);
    void FillStepRow(int row, const std::string& path);
    void SwapStepRows(int a, int b);
    void InsertOrAddFiles(bool insert);
    bool AskToSaveChanges();  // false: cancelled, or Yes and the save failed
    // Before the programs of a new wall size replace the edited one; false: not now.
    bool AskSaveBeforeWallChange();
    bool SaveProgramRow(int row);
    void SetStepTextsOfRow(int row, bool found);
    std::string ResolveStepPath(const std::string& path) const;
    TPreviewState PreviewState() const;
    void SetPreviewState(const TPreviewState& s);

    int programRow_ = 0;
    std::string loadedProgram_;  // the file the step grid was loaded from or saved to
    bool filling_ = false;       // the program list is being filled or reselected
    bool askingWallChange_ = false;
    bool wallSaveFailed_ = false;  // Yes at a wall-size change, and not saved: asked when a page is next shown
};
