#pragma once
// "Image" page: the bitmap editor with its tools, the monochrome pictures of
// the wall's size in the geometry folder, picture import and the two ways of
// showing a picture on the wall at once (PgImage_actions.cpp).
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "ImageEditor.h"
#include "Page.h"

class QComboBox;
class QFont;
class QLabel;
class QMenu;
class QTableWidget;
class QToolButton;
class TColorToolbar;

class TPgImage : public TPage {
public:
    TPgImage(TForm1& form, QWidget* tab);

    // ---- Controls ----
    TImageEditor* Image = nullptr;
    TColorToolbar* CT = nullptr;
    QTableWidget* SGImmagini = nullptr;
    QWidget* TBStrumenti = nullptr;
    std::array<QToolButton*, 13> GBVal{};  // tool buttons by tool number (GBVal2, the dropper, hidden)
    // Option tool bars: one stands at the pen sizes' place at a time.
    QWidget *TBVal = nullptr, *TBZoom = nullptr, *TBFont = nullptr, *TBDropper = nullptr;
    std::array<QToolButton*, 5> GBPen{};  // GB1, GB3, GB5, GB7, GB9
    QToolButton *GBMeno = nullptr, *GBPiu = nullptr, *GBReal = nullptr, *GBFont = nullptr;
    QComboBox* CBFont = nullptr;          // hidden
    std::array<QToolButton*, 6> GBSel{};  // selection buttons by tag (4 and 5 hidden)
    QToolButton *GBReverse = nullptr, *GBUndo = nullptr, *GBRedo = nullptr;
    QToolButton *GBInviaImmagine = nullptr, *GBInviaBmp = nullptr;
    QMenu *PMLoad = nullptr, *PMImage = nullptr;
    QLabel* GLHelp = nullptr;

    // ---- State ----
    std::vector<std::string> ImageNames;  // full paths of the geometry folder's bitmaps, by name
    int ImageRow = 0;                     // the selected row of SGImmagini: the current image
    TBitmap WorkBitmap, ScratchBitmap;
    // Asks for the text tool's font; true on OK (replaceable so tests answer without a dialog).
    std::function<bool(QFont&)> FontDialog;

    // ---- Pictures ----
    // The editor's picture as an image file bitmap (lit black; reversed lit white), 1 bit a dot.
    bool EditorToBitmap(TBitmap& bitmap, bool reverse);
    // A picture of the wall's size into an editor (see FileBitmapToPicture); how says
    // whether it is a new picture or a change the operator can undo.
    bool BitmapToEditor(TImageEditor* editor, const TBitmap* source, bool replace,
                        TImageEditor::Update how = TImageEditor::Update::Load);
    void NewBlankImage(bool apply);
    void RefreshImageList();
    void LoadSelectedImage(int row);
    void SnapToPanelColours();
    // Selects a row of the image list without asking anything.
    void SelectRow(int row);

    // ---- Window steps ----
    void FormShowColours();      // the colour bar and the editor's colours
    void TickPage();             // the 100 ms refresh while the page is shown
    void TickOptionToolbars();   // the option tool bar of the current tool
    bool DeleteKey(int key);     // Delete on the image list; true when handled

    // ---- Handlers (PgImage_actions.cpp) ----
    void NuovaImmagineExecute();
    void SalvaImmagineExecute();
    void SalvaImmagineComeExecute();
    void EliminaImmagineExecute();
    void CancellaImmagineExecute();
    void ImportaImmagineExecute();
    void ReverseClick();
    void UndoClick();
    void RedoClick();
    void ToolClick(int tool);
    void PenClick(int size);
    void SelectionClick(int tag);
    void GBFontClick();
    void CBFontChange();
    void SGImmaginiCellChanging(int oldRow, int newRow, bool& allow);
    void StandardDrawer1GetToolName();
    // Images to the wall: the editor's picture, or a monochrome bitmap file.
    void InviaImmagineExecute();
    void InviaFileBmpExecute();

private:
    // Save for a picture of a wall of across x down modules (the current wall but
    // while the wall's size has just changed). True when it was written.
    bool SaveImage(int across, int down);
    // What Send does on the link the action opened.
    bool SendEditorPictureWork();
    bool SendPreparedBitmap(const TBitmap& prepared);
    void ChooseTool(int tool);
    bool AskSaveBeforeWallChange();
    TBitmap EditorPicture() const;
    void SetEditorPicture(const TBitmap& picture, TImageEditor::Update how);
    int FindRow(const std::string& listName) const;
    int WallWidth() const;
    int WallHeight() const;

    bool askingWallChange_ = false;
    bool wallSaveFailed_ = false;  // Yes at a wall-size change, and not saved: asked when a page is next shown
    bool selectingRow_ = false;
};
