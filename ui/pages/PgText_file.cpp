// "Text" page: the text page file and the page's actions (new, open, save, save
// as, erase all, the three alignments).
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <optional>

#include "Counters.h"
#include "Files.h"
#include "Hourglass.h"
#include "ImageGroupBox.h"
#include "MainLogic.h"
#include "PgText.h"
#include "Platform.h"
#include "QtPlatform.h"
#include "TextRows.h"
#include "Unit1.h"
#include "Unitgraphic.h"
#include "Unitselect.h"
#include "Unitsrv.h"
#include "Utils.h"
#include "WidgetState.h"

namespace {
// File filter handed to the select dialog for both Open and Save As.
const char* const TextFilter = "Text File (*.txt)";

// The geometry folder of the current wall, created when missing; without its final separator.
std::string TextFolder(TForm1& f) {
    // With no Grafici the program folder is returned as it is, and no folder is created.
    if (!Grafici) return ProgramFolder();
    // The modules are set to the wall's current across and down before asking for the geometry
    // folder, so the folder follows the current wall size.
    Grafici->SetModules(f.Across(), f.Down());
    std::string folder = Grafici->GeometryFolder();
    CreateDir(folder);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}
}  // namespace

// ---------------------------------------------------------------- page model

int TPgText::CheckedScrollLineCode() const {
    // Returns 128 plus the index of the first checked radio button, so the third button gives 130;
    // with none checked it gives 128, the same code as the first button. ApplyPageModel subtracts
    // the 128 back.
    for (int i = 0; i < int(RadioTable.size()); ++i)
        if (RadioTable[size_t(i)] && RadioTable[size_t(i)]->isChecked()) return 128 + i;
    return 128;
}

// Snapshots every slot of the full MaxAcross by MaxDown grid, not only the wall's current size,
// plus the scrolling line settings. Saving writes this model, and loading starts from it.
TextPage TPgText::BuildPageModel() {
    TextPage p;
    for (int x = 0; x < MaxAcross; ++x)
        for (int y = 0; y < MaxDown; ++y)
            for (int n = 0; n < LineSlots; ++n) p.Cells[x][y][n] = BuildLineField(F.LineFields, x, y, n, EditorText(x, y, n));
    p.ScrollEnabled = CHAbilitaScroll->isChecked();
    p.ScrollRowCode = CheckedScrollLineCode();
    // The height is 2 only when GBH2 is checked; anything else is stored as 1.
    p.ScrollHeight = GBH2->isChecked() ? 2 : 1;
    p.ScrollText = S(EdtScroll->text());
    return p;
}

// Clears the page first, then stores each field and fills its editor: plain text as it is, a lap
// as formatted from its start and option, and any other type through ShowCounterLine.
void TPgText::ApplyPageModel(const TextPage& page) {
    ClearAllLines();
    for (int x = 0; x < MaxAcross; ++x)
        for (int y = 0; y < MaxDown; ++y)
            for (int n = 0; n < LineSlots; ++n) {
                const LineField& f = page.Cells[x][y][n];
                StoreLineField(F.LineFields, x, y, n, f);
                // A loaded counter is never left running, whatever the file stored.
                F.LineFields.Cells[x][y][n].running = false;
                if (f.type == FieldType::Plain)
                    SetEditorText(x, y, n, f.text);
                else if (f.type == FieldType::Lap)
                    SetEditorText(x, y, n, FormatLap(static_cast<long long>(f.start), f.option));
                else
                    ShowCounterLine(x, y, false, n);
            }
    CHAbilitaScroll->setChecked(page.ScrollEnabled);
    // A text from a file is never cut by the edit's limit.
    const QString text = Q(page.ScrollText);
    // The limit only grows to fit the text and never shrinks.
    if (EdtScroll->maxLength() < text.size()) EdtScroll->setMaxLength(int(text.size()));
    EdtScroll->setText(text);
    // Height and row are restored only when the page has scrolling enabled or a scroll text;
    // otherwise the first row button is checked.
    if (page.ScrollEnabled || !page.ScrollText.empty()) {
        (page.ScrollHeight == 2 ? GBH2 : GBH1)->setChecked(true);
        // Code 130 selects row 2; a code outside the button table falls back to the first button.
        const int row = page.ScrollRowCode - 128;
        QRadioButton* rb = row >= 0 && row < int(RadioTable.size()) ? RadioTable[size_t(row)] : nullptr;
        (rb ? rb : RadioTable[0])->setChecked(true);
    } else {
        RadioTable[0]->setChecked(true);
    }
    // Line texts are redrawn once, after every cell has been stored.
    RenderLineTexts(true);
}

// The error filled in by the file writer is not shown; the message names only the file.
bool TPgText::SaveTextPage(const std::string& fileName) {
    std::string error;
    if (::SaveTextPage(fileName, BuildPageModel(), F.Across(), F.Down(), &error)) return true;
    ShowMessage(WriteFailedText(fileName));
    return false;
}

bool TPgText::LoadTextPage(const std::string& fileName) {
    // The file is read into a model built from the current page, and the screen changes only after
    // the whole read succeeds.
    TextPage page = BuildPageModel();
    std::string error;
    if (!::LoadTextPage(fileName, F.Down(), page, &error)) {
        ShowMessage("The text page " + fileName + " cannot be read.\r\n" + error);
        return false;
    }
    ApplyPageModel(page);
    return true;
}

// Unchecks scrolling, empties its text and resets slots 0 to 3 of every module in the full grid;
// the height and row buttons keep their state.
void TPgText::ClearAllLines() {
    CHAbilitaScroll->setChecked(false);
    EdtScroll->clear();
    for (int x = 0; x < F.MaxAcross; ++x)
        for (int y = 0; y < F.MaxDown; ++y)
            for (int n = 0; n < 4; ++n) ClearLine(x, y, n);
}

// Resets one slot to an empty, plain, non-running, non-blinking entry with no step text; the
// entry's other fields keep their values.
void TPgText::ClearLine(int x, int y, int n) {
    SetEditorText(x, y, n, "");
    LineFieldEntry& e = F.LineFields.Cells[x][y][n];
    e.type = FieldType::Plain;
    e.running = false;
    e.blink = false;
    e.stepText.clear();
}

// ---------------------------------------------------------------- file actions

bool TPgText::ConfirmTextLoss() {
    // An unmodified page goes ahead without asking.
    if (!F.TextModified) return true;
    return MessageBox("All changes will be lost.\r\nContinue?", "Panelwright", TButtons::YesNo) == TAnswer::Yes;
}

// Forgets the current file, so the next Save asks for a name through Save As.
void TPgText::NuovoFileExecute() {
    if (!ConfirmTextLoss()) return;
    ClearAllLines();
    CurrentTextFile.clear();
    SetCaption(GBEditing, "");
}

void TPgText::ApriTestoExecute() {
    // Nothing happens when the user declines to lose changes or when the select dialog does not
    // exist.
    if (!ConfirmTextLoss() || !FrmSelect) return;
    FrmSelect->SaveMode = false;
    FrmSelect->Folder = TextFolder(F);
    FrmSelect->FileName.clear();
    FrmSelect->FilterText = TextFilter;
    ShowModal(FrmSelect);
    if (!FrmSelect->Confirmed) return;
    if (QWidget* w = F.focusWidget()) w->clearFocus();
    const std::string file = FrmSelect->FileName;
    // A page that does not read leaves everything as it was.
    if (!LoadTextPage(file)) return;
    CurrentTextFile = file;
    F.LastTextFile = file;
    SetCaption(GBEditing, Q(ExtractFileName(file)));
    // When online with automatic sending on, the loaded lines go out at once; that path skips
    // lines that are empty after trimming.
    if (F.Online && CHAuto->isChecked()) F.GBInviaTuttiTestiClick();
}

void TPgText::SalvaTestoExecute() {
    // A page with no file name yet is saved through Save As.
    if (CurrentTextFile.empty()) {
        SalvaTestoConNomeExecute();
        return;
    }
    THourglass cursor;
    // The page is marked unmodified only when the write succeeds, so a failed save keeps the
    // warning in ConfirmTextLoss.
    if (SaveTextPage(CurrentTextFile)) F.TextModified = false;
}

bool TPgText::SalvaTestoConNomeExecute() {
    if (!FrmSelect) return false;
    FrmSelect->SaveMode = true;
    FrmSelect->Folder = TextFolder(F);
    // Only the current file's name is proposed; the folder always comes from TextFolder.
    FrmSelect->FileName = CurrentTextFile.empty() ? std::string() : ExtractFileName(CurrentTextFile);
    FrmSelect->FilterText = TextFilter;
    ShowModal(FrmSelect);
    if (!FrmSelect->Confirmed) return false;
    THourglass cursor;
    const std::string file = FrmSelect->FileName;
    // On a failed write the current file, the caption and the modified flag stay as they were.
    if (!SaveTextPage(file)) return false;
    CurrentTextFile = file;
    F.LastTextFile = file;
    SetCaption(GBEditing, Q(ExtractFileName(file)));
    F.TextModified = false;
    return true;
}

void TPgText::CancellaTestoExecute() {
    if (MessageBox("Clear all lines?", "Panelwright", TButtons::YesNo) != TAnswer::Yes) return;
    ClearAllLines();
    // Unlike the send after Open, this one also sends empty lines, so every cleared line goes out.
    if (F.Online && CHAuto->isChecked()) F.GBInviaTuttiClick();
}

// ---------------------------------------------------------------- alignment

std::vector<TPgText::TCell> TPgText::TextRowCells(int slot, int y) const {
    // Slots 0 and 1 form the upper row and slots 2 and 3 the lower one. For slot 3 the left slot
    // is 2, and each module adds slot 2 plus slot 3 when its editor is shown.
    const int left = slot < 2 ? 0 : 2;
    std::vector<TCell> cells;
    // Only modules inside both the wall's width and the editor grid's width belong to the row.
    for (int x = 0; x < std::min(F.Across(), F.MaxAcross); ++x) {
        cells.push_back({x, y, left});
        if (Shown(EditorTable[x][y][left + 1])) cells.push_back({x, y, left + 1});
    }
    return cells;
}

bool TPgText::TextRowHasField(int slot, int y) const {
    for (const TCell& c : TextRowCells(slot, y))
        if (F.LineFields.Cells[c.x][c.y][c.n].type >= 0) return true;
    return false;
}

void TPgText::AlignSelectedLine(int mode) {
    THourglass cursor;
    int x = 0, y = 0, n = 0;
    // With no focused line editor, the upper row of module 0,0 is aligned.
    if (!FindFocusedLineEditor(x, y, n)) x = y = n = 0;
    if (TextRowHasField(n, y)) {
        ShowMessage("It's not possible to align text. There is an ODT field.");
        return;
    }
    std::vector<std::string> texts;
    for (const TCell& c : TextRowCells(n, y)) texts.push_back(EditorText(c.x, c.y, c.n));
    const std::string joined = JoinRowTexts(texts);
    // The row is taken as 8 characters a cell, so three cells are aligned in 24 characters, then
    // split back over the same cells.
    SpreadTextRow(y, n, AlignRowText(joined, int(texts.size()) * 8, mode));
}

void TPgText::SpreadTextRow(int y, int slot, const std::string& text) {
    const std::vector<TCell> cells = TextRowCells(slot, y);
    // The text is split into exactly one part per cell, in the order TextRowCells returns them.
    const std::vector<std::string> parts = SpreadRowText(text, int(cells.size()));
    // With automatic sending the cells go out at once, as one device action.
    std::optional<TDeviceAction> action;
    // The device action uses 2 tries and a 2000 timeout and is opened only when online with
    // automatic sending; if it fails to open, the editors still change but nothing is sent.
    if (F.Online && CHAuto->isChecked()) action.emplace(F, ControllerAddress, 2, 2000);
    const bool send = action && *action;
    for (size_t i = 0; i < cells.size(); ++i) {
        const TCell& c = cells[i];
        SetEditorText(c.x, c.y, c.n, parts[i]);
        if (send) {
            SendLine(EncodeLineEditor(F.LineFields, c.x, c.y, c.n, parts[i]), F.LineAddresses.Address[c.x][c.y][c.n],
                     F.LineFields.Cells[c.x][c.y][c.n].blink);
            // A 10 pause separates the lines sent.
            Sleep(10);
        }
    }
    // The page is marked modified whether or not anything was sent.
    F.TextModified = true;
}

// ---------------------------------------------------------------- the window's entry points

void TForm1::NuovoFileExecute() { PgText->NuovoFileExecute(); }
void TForm1::ApriTestoExecute() { PgText->ApriTestoExecute(); }
void TForm1::SalvaTestoExecute() { PgText->SalvaTestoExecute(); }
void TForm1::SalvaTestoConNomeExecute() { PgText->SalvaTestoConNomeExecute(); }
void TForm1::CancellaTestoExecute() { PgText->CancellaTestoExecute(); }
// The mode numbers 0, 1 and 2 go unchanged to AlignRowText.
void TForm1::AllineaSxExecute() { PgText->AlignSelectedLine(0); }
void TForm1::GiustificaExecute() { PgText->AlignSelectedLine(1); }
void TForm1::AllineaDxExecute() { PgText->AlignSelectedLine(2); }
