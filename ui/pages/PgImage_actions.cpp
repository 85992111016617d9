// "Image" page: the handlers of its actions and buttons, and the images sent to
// the wall at once (file slot 0).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>

#include "BitmapImage.h"
#include "DeviceAction.h"
#include "Files.h"
#include "Hourglass.h"
#include "ImportLogic.h"
#include "MemoryStream.h"
#include "PgImage.h"
#include "PgPrograms.h"
#include "PgImageLogic.h"
#include "QtPlatform.h"
#include "Unit1.h"
#include "Unitgraphic.h"
#include "Unitimport.h"
#include "Unitsrv.h"

namespace {
// The file slot for both the editor picture and a bitmap file; SendPreparedBitmap passes it to
// SendFile.
constexpr int ImageSlot = 0;
// These are the tries and the base reply timeout that each wall send opens its TDeviceAction with.
constexpr int SendTries = 2;
constexpr int SendTimeoutBase = 2000;
}  // namespace

// ---------------------------------------------------------------- files

bool TPgImage::SaveImage(int across, int down) {
    THourglass hourglass;
    if (!EditorToBitmap(WorkBitmap, false)) {
        ShowMessage("Error");
        return false;
    }
    // With no image files listed, there is no row to overwrite, so a name is asked instead.
    // Grafici is set to the modules of the wall being saved for while it asks, then set back to
    // the current wall, even when the name is refused.
    if (ImageNames.empty()) {
        if (!Grafici) return false;
        Grafici->SetModules(across, down);
        const std::string path = Grafici->AskImageFileName(WorkBitmap);
        Grafici->SetModules(F.Across(), F.Down());
        if (path.empty()) return false;
        // A drawing of the wall before its size changed stays in that wall's folder.
        if (across != F.Across() || down != F.Down()) {
            Image->SetChanged(false);
            return true;
        }
        // The new file is found by its list name so it can be selected; an unknown name falls back
        // to row 0.
        RefreshImageList();
        const int row = FindRow(ImageListName(path));
        SelectRow(row >= 0 ? row : 0);
    }
    // A row outside the list writes nothing and leaves the drawing marked changed.
    if (ImageRow < 0 || ImageRow >= static_cast<int>(ImageNames.size())) return false;
    const std::string& path = ImageNames[size_t(ImageRow)];
    if (!WorkBitmap.SaveToFile(path)) {
        ShowMessage("Cannot write " + path);
        return false;
    }
    // Callers test the cleared changed mark to learn that the save succeeded
    // (NuovaImmagineExecute, SGImmaginiCellChanging).
    Image->SetChanged(false);
    return true;
}

void TPgImage::SalvaImmagineExecute() { SaveImage(F.Across(), F.Down()); }

void TPgImage::NuovaImmagineExecute() {
    if (Image->Changed()) {
        switch (MessageBox("Save changes?", "Panelwright", TButtons::YesNoCancel)) {
            case TAnswer::Yes:
                SalvaImmagineExecute();
                // A refused or failed save leaves the drawing changed, so no new image is started
                // and the drawing stays.
                if (Image->Changed()) return;
                break;
            case TAnswer::Cancel: return;
            default: break;
        }
    }
    THourglass hourglass;
    // NewBlankImage runs before the name is asked; when the name is refused, the selected row's
    // image is loaded again.
    NewBlankImage(false);
    if (!Grafici) return;
    Grafici->SetModules(F.Across(), F.Down());
    // Written as every page picture is: 1 bit a dot, all unlit.
    const std::string path = Grafici->AskImageFileName(BlankImageFile(WallWidth(), WallHeight()));
    if (path.empty()) {
        LoadSelectedImage(ImageRow);
        return;
    }
    RefreshImageList();
    int row = FindRow(ImageListName(path));
    if (row < 0) row = 0;
    SelectRow(row);
    LoadSelectedImage(row);
}

void TPgImage::SalvaImmagineComeExecute() {
    THourglass hourglass;
    if (!EditorToBitmap(WorkBitmap, false)) {
        ShowMessage("Error");
        return;
    }
    if (!Grafici) return;
    Grafici->SetModules(F.Across(), F.Down());
    const std::string path = Grafici->AskImageFileName(WorkBitmap);
    if (path.empty()) return;
    const int previous = ImageRow;
    RefreshImageList();
    int row = FindRow(ImageListName(path));
    // If the saved name is not found after the refresh, the previously selected row stays
    // selected.
    if (row < 0) row = previous;
    SelectRow(row);
    LoadSelectedImage(row);
}

void TPgImage::EliminaImmagineExecute() {
    if (MessageBox("Delete image?", "Panelwright", TButtons::YesNo) != TAnswer::Yes) return;
    const int row = ImageRow;
    if (row < 0 || row >= static_cast<int>(ImageNames.size())) return;
    // A failed delete is reported, but the list is still refreshed and the row before it is
    // selected.
    if (!DeleteFileAt(ImageNames[size_t(row)])) ShowMessage("Cannot delete " + ImageNames[size_t(row)]);
    RefreshImageList();
    const int next = RowAfterDelete(row);
    SelectRow(next);
    LoadSelectedImage(next);
}

// ---------------------------------------------------------------- picture

void TPgImage::CancellaImmagineExecute() {
    THourglass hourglass;
    // Clear and reverse work on a copy and go back as an Edit update, so Undo can take them back.
    ScratchBitmap = EditorPicture();
    ScratchBitmap.Fill(F.UnlitColour);
    SetEditorPicture(ScratchBitmap, TImageEditor::Update::Edit);
}

void TPgImage::ReverseClick() {
    THourglass hourglass;
    ScratchBitmap = EditorPicture();
    ReversePanelColours(ScratchBitmap, F.LitColour, F.UnlitColour);
    SetEditorPicture(ScratchBitmap, TImageEditor::Update::Edit);
}

void TPgImage::UndoClick() {
    THourglass hourglass;
    Image->Undo();
}

void TPgImage::RedoClick() {
    THourglass hourglass;
    Image->Redo();
}

void TPgImage::ImportaImmagineExecute() {
    if (!FrmImport) return;
    // The import form gets the wall in modules and in dots; for example, a wall 3 across and 2
    // down gives 4 rows and 48 columns.
    FrmImport->Rows = F.Down() * 2;
    FrmImport->Columns = F.Across() * 16;
    FrmImport->PixelWidth = WallWidth();
    FrmImport->PixelHeight = WallHeight();
    if (F.ConfigModified) FrmImport->Reset = true;
    ShowModal(FrmImport);
    if (!FrmImport->Confirmed) return;
    THourglass hourglass;
    if (!FrmImport->RenderImportedPicture(&WorkBitmap)) return;
    // With only-lit ticked the import does not replace, so the imported lit dots are laid over the
    // current drawing; otherwise the picture replaces it.
    BitmapToEditor(Image, &WorkBitmap, !FrmImport->CHImportaSoloAccesi->isChecked(), TImageEditor::Update::Edit);
    // After an import the pencil is chosen at pen size 1, with the first pen button checked to
    // match.
    ChooseTool(TImageEditor::ToolPencil);
    GBPen[0]->setChecked(true);
    Image->SetValue(1);
}

// ---------------------------------------------------------------- tools

void TPgImage::ToolClick(int tool) {
    // Every tool change resets the pen size to 1 and sets the size box to the text font's current
    // point size.
    ChooseTool(tool);
    Image->SetValue(1);
    GBPen[0]->setChecked(true);
    CBFont->setCurrentText(QString::number(Image->TextFont().pointSize()));
}

void TPgImage::PenClick(int size) { Image->SetValue(size); }

void TPgImage::SelectionClick(int tag) {
    switch (tag) {
        case 0: Image->DeleteClip(); break;
        case 1: Image->CutClipToClipboard(); break;
        case 2: Image->CopyClipToClipboard(); break;
        case 3: Image->PasteClipFromClipboard(); break;
        case 5: Image->CropBySelection(); break;
        default: break;
    }
}

void TPgImage::GBFontClick() {
    QFont font = Image->TextFont();
    if (!FontDialog || !FontDialog(font)) return;
    // The editor's scale is held at 1 while the font is set, then restored to its previous value.
    const double scale = Image->Scale();
    Image->SetScale(1);
    Image->SetTextFont(font);
    Image->SetScale(scale);
    Image->viewport()->update();
}

void TPgImage::CBFontChange() {
    QFont font = Image->TextFont();
    // Text that is not a number from 1 to 48 gives size 8; it never leaves the old size in place.
    font.setPointSize(FontSizeFromText(S(CBFont->currentText())));
    Image->SetTextFont(font);
    Image->viewport()->update();
}

void TPgImage::SGImmaginiCellChanging(int, int newRow, bool& allow) {
    if (Image->Changed()) {
        switch (MessageBox("Save changes?", "Panelwright", TButtons::YesNoCancel)) {
            case TAnswer::Yes:
                SalvaImmagineExecute();
                // Not saved (no name given, the file not written): the drawing stays.
                if (Image->Changed()) {
                    allow = false;
                    return;
                }
                break;
            case TAnswer::Cancel: allow = false; return;
            default: break;
        }
    }
    // ImageRow follows the new row only once the change is allowed; a Cancel or a failed save
    // leaves both the row and the drawing as they were.
    ImageRow = newRow;
    LoadSelectedImage(newRow);
}

void TPgImage::StandardDrawer1GetToolName() {
    // Text comes in shades of the fore colour: every shade is lit.
    if (Image->Tool() == TImageEditor::ToolText) SnapToPanelColours();
}

// ---------------------------------------------------------------- images to the wall

bool TPgImage::SendPreparedBitmap(const TBitmap& prepared) {
    // Only the prepared bitmap's dots, without their file headers, go to slot 0 through SA.
    TMemoryStream stream(SlotPayload(prepared));
    if (!SA->SendFile(stream, ImageSlot)) {
        ShowMessage(ActionFailureText("Communication error"));
        return false;
    }
    // The wall shows this picture now, not a step of a program.
    F.PgPrograms->ClearPlayFlags();
    return true;
}

bool TPgImage::SendEditorPictureWork() {
    // Reversed here, so lit dots are written white; saving writes them black.
    if (!EditorToBitmap(WorkBitmap, true)) {
        ShowMessage("Load an image");
        return false;
    }
    if (Grafici) Grafici->SetModules(F.Across(), F.Down());
    // A missing Grafici counts as a failed preparation and shows the same message.
    if (!Grafici || !Grafici->PrepareBitmapForPanel(WorkBitmap, false)) {
        ShowMessage("Error creating image for graphic display");
        return false;
    }
    return SendPreparedBitmap(WorkBitmap);
}

void TPgImage::InviaImmagineExecute() {
    // A drawing in progress (a polyline, a floating paste) is finished first.
    const int previous = Image->Tool();
    Image->SetTool(TImageEditor::ToolPencil);
    Image->SetTool(previous);
    // The link opens only after the drawing is finished; a failed open returns without sending,
    // and a failed send marks the action failed.
    TDeviceAction action(F, NoAddress, SendTries, SendTimeoutBase);
    if (!action) return;
    if (!SendEditorPictureWork()) action.Fail();
}

void TPgImage::InviaFileBmpExecute() {
    // The file is chosen and checked before the link is opened: nothing holds the
    // link or Busy while the operator browses.
    std::string path = F.SendFilePath;
    if (!Prompter().OpenFileName("Importa file", PictureFileFilter(), PictureFolder(path), path)) return;
    QImage picture;
    if (!ReadPictureFile(path, picture)) {
        ShowMessage(PictureOpenErrorText);
        return;
    }
    if (!IsMonochromeImage(picture)) {
        ShowMessage("Select a monochrome file");
        return;
    }
    // The path is remembered only once the file has been read and found monochrome.
    F.SendFilePath = path;
    // The file is placed centred on a white bitmap of the wall's size; a file larger than the wall
    // gets negative offsets.
    const TBitmap source = MonochromeBitmapFromImage(picture);
    TBitmap wall(WallWidth(), WallHeight(), TPixelFormat::pf1bit, clWhite);
    if (Grafici) Grafici->SetModules(F.Across(), F.Down());
    if (!Grafici ||
        !Grafici->CopyBitmapAt(wall, source, CentredOffset(wall.Width(), source.Width()),
                               CentredOffset(wall.Height(), source.Height())) ||
        !Grafici->PrepareBitmapForPanel(wall, F.LoadReverse->isChecked())) {
        ShowMessage("Error creating image for graphic display");
        return;
    }
    TDeviceAction action(F, NoAddress, SendTries, SendTimeoutBase);
    if (!action) return;
    if (!SendPreparedBitmap(wall)) action.Fail();
}

// ---------------------------------------------------------------- the window's entry points

void TForm1::InviaImmagineExecute() { PgImage->InviaImmagineExecute(); }
void TForm1::InviaFileBmpExecute() { PgImage->InviaFileBmpExecute(); }
// The grid's column arguments are dropped; only the rows and Allow reach the page.
void TForm1::SGImmaginiCellChanging(int OldRow, int, int NewRow, int, bool& Allow) {
    PgImage->SGImmaginiCellChanging(OldRow, NewRow, Allow);
}
void TForm1::StandardDrawer1GetToolName() { PgImage->StandardDrawer1GetToolName(); }
