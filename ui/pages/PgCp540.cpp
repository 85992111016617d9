// "CP540 conf." page.
#include "Hourglass.h"
#include "PgCp540.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstring>

#include "Controls.h"
#include "Cp540.h"
#include "DeviceAction.h"
#include "Files.h"
#include "LedMatrix.h"
#include "LinkFrames.h"
#include "PgConf.h"
#include "PgSystem.h"
#include "QtPlatform.h"
#include "Unit1.h"
#include "Unitfile.h"
#include "Unitglmod.h"
#include "Unitsrv.h"
#include "Utils.h"
#include "WidgetState.h"

namespace {
// Text of the red hint that TickNoDisplayHint puts in GLCP540 while the configuration page reports
// no CP540 display.
const char* const NoDisplayText =
    "! No display selected for CP540 property (Click a display if you want select a display)";

// The progress bar shown for the length of a names-file operation.
class TProgressShown {
public:
    // Resets the form's progress bar to 0 and shows it; the destructor hides it again on every
    // return path of the enclosing block, and copying is deleted so the hide happens once.
    explicit TProgressShown(TForm1& f) : f_(f) {
        f_.ProgressBar1->setValue(0);
        f_.ProgressBar1->show();
    }
    ~TProgressShown() { f_.ProgressBar1->hide(); }
    TProgressShown(const TProgressShown&) = delete;
    TProgressShown& operator=(const TProgressShown&) = delete;

private:
    TForm1& f_;
};
}  // namespace

TPgCp540::TPgCp540(TForm1& form, QWidget* tab) : TPage(form, tab) {
    auto* layout = new QVBoxLayout(tab);

    auto* names = new QGroupBox("Names File", tab);
    names->setObjectName("GBNamesFile");
    auto* n = new QHBoxLayout(names);
    GLRead = MakeLabel(names, "GLRead", "----");
    GLRead->setMinimumWidth(180);
    GLInfo1 = MakeLabel(names, "GLInfo1");
    GLInfo1->setMinimumWidth(240);
    GBLeggiFile = MakeButton(names, "GBLeggiFile", "Read names file", "Read file");
    GBInviaFile = MakeButton(names, "GBInviaFile", "Load", "Load file in the graphic display");
    GBSalvaFile = MakeButton(names, "GBSalvaFile", "Save", "Save file");
    GBSetup = MakePlaceholder(names, "GBSetup", "Setup");
    CHSincro = MakeCheck(names, "CHSincro", "File syncronization");
    // The checkbox starts hidden; TickNamesSync only enables or disables it and never shows it.
    CHSincro->hide();
    // GLSinc is shown by TickNamesSync only while NamesSyncFlag is set.
    GLSinc = MakeLabel(names, "GLSinc");
    GLSinc->hide();
    n->addWidget(GLRead);
    n->addWidget(GLInfo1);
    n->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{GBLeggiFile, GBInviaFile, GBSalvaFile}) n->addWidget(w);
    layout->addWidget(names);

    GBCp540 = new QGroupBox("CP540 property ", tab);
    GBCp540->setObjectName("GBCp540");
    auto* p = new QVBoxLayout(GBCp540);
    PCrono = new QWidget(GBCp540);
    PCrono->setObjectName("PCrono");
    // PCrono has no layout: DrawCells places the cells and the unit and height controls by
    // absolute moves, so this minimum keeps room for them.
    PCrono->setMinimumSize(930, 330);
    p->addWidget(PCrono, 1);
    LMisura = MakeLabel(PCrono, "LMisura", "Unity of measure");
    CBMisura = new QComboBox(PCrono);
    CBMisura->setObjectName("CBMisura");
    CBMisura->addItems({"Time", "Speed (Km/h)", "Speed (MPH)", "Speed (m/s)"});
    // Starts on "Speed (Km/h)"; DrawCronoPreview then sets the index from F.Cp540Unit.
    CBMisura->setCurrentIndex(1);
    LH = MakeLabel(PCrono, "LH", "Height");
    CBH = new QComboBox(PCrono);
    CBH->setObjectName("CBH");
    CBH->addItems({"1", "2"});
    // Without a layout these widgets keep the size given here, 115 wide and their hinted height.
    for (QWidget* w : std::initializer_list<QWidget*>{LMisura, CBMisura, LH, CBH}) w->resize(115, w->sizeHint().height());
    // Only indexes whose last digit is 0..5 get a cell, 10 rows by 6 = 60 cells: index 15 gets
    // one, 16 stays null. CellChanges skips the null slots.
    for (int i = 0; i < 100; ++i) {
        if (i / 10 >= 10 || i % 10 >= 6) continue;
        auto* cell = new TLedMatrix(PCrono);
        cell->setObjectName(QString("CR%1").arg(i));
        cell->SetBevel(QColor(0, 0, 0), 0);
        cell->SetColumns(8);
        cell->SetRows(1);
        cell->SetColours(ColorFromWin(clRed), ColorFromWin(clBlack), ColorFromWin(clBlack));
        cell->setCursor(Qt::PointingHandCursor);
        // Hidden until DrawCells shows the cells of modules inside the wall.
        cell->hide();
        // The click reaches CR0Click through the form, with the cell itself as sender so its tag
        // can be mapped back to module and line.
        QObject::connect(cell, &TLedMatrix::clicked, tab, [this](TLedMatrix* s) { F.CR0Click(s); });
        // The slot is the cell number, so BuildCronoPreviewTables can look cells up by
        // Cp540CellNumber.
        CR[size_t(i)] = cell;
    }

    auto* bottom = new QHBoxLayout;
    GBRead1 = MakeButton(GBCp540, "GBRead1", "Read");
    GBSend1 = MakeButton(GBCp540, "GBSend1", "Send");
    GLCP540 = MakeLabel(GBCp540, "GLCP540");
    GLCP540->setStyleSheet("color: #c00000;");
    LCp540Setup =
        MakeLabel(GBCp540, "LCp540Setup", "Configuration of the CP540 should be: RS232 / TAGHeuer HL960 / 990 - RS232");
    bottom->addWidget(GBRead1);
    bottom->addWidget(GBSend1);
    bottom->addSpacing(12);
    bottom->addWidget(GLCP540, 1);
    p->addLayout(bottom);
    p->addWidget(LCp540Setup);
    layout->addWidget(GBCp540, 1);

    BindToAction(GBRead1, F.LeggiConfigurazione);
    BindToAction(GBSend1, F.InviaConfigurazione);
    QObject::connect(GBLeggiFile, &QPushButton::clicked, tab, [this] { F.GBLeggiFileClick(); });
    QObject::connect(GBInviaFile, &QPushButton::clicked, tab, [this] { F.GBInviaFileClick(); });
    QObject::connect(GBSalvaFile, &QPushButton::clicked, tab, [this] { F.GBSalvaFileClick(); });
    // activated is emitted for the user's choice only, so the preview's own setCurrentIndex calls
    // never write back into F.
    QObject::connect(CBMisura, &QComboBox::activated, tab, [this] { F.CBMisuraChange(); });
    QObject::connect(CBH, &QComboBox::activated, tab, [this] { F.CBHClick(); });
    // The box only sets the flag; TickNamesSync mirrors the flag back onto the box on each tick.
    QObject::connect(CHSincro, &QCheckBox::clicked, tab, [this](bool on) { NamesSyncFlag = on; });

    // The button is parented to the configuration page's tab, so that page must exist before this
    // one is built.
    GBConcorrente = MakePlaceholder(F.PgConf->Tab, "GBConcorrente", "Concorrente");
    QObject::connect(GBConcorrente, &QPushButton::clicked, tab, [this] { GBConcorrenteClick(); });
}

// ---------------------------------------------------------------- main tick

void TPgCp540::TickNamesSync() {
    // The names dialog's sheet enables the synchronisation.
    if (CHSincro->isChecked() != NamesSyncFlag) CHSincro->setChecked(NamesSyncFlag);
    // Without the names dialog or a sheet named in it, synchronisation is switched off and its
    // index reset to -1.
    if (!FrmFile || FrmFile->EdtXls->text().isEmpty()) {
        SetEnabled(CHSincro, false);
        NamesSyncFlag = false;
        NamesSyncIndex = -1;
    } else {
        SetEnabled(CHSincro, true);
    }
    // With synchronisation off the label is emptied as well as hidden, so it shows no stale text
    // when it comes back.
    if (!NamesSyncFlag) SetCaption(GLSinc, QString());
    SetShown(GLSinc, NamesSyncFlag);
}

void TPgCp540::TickPage() {
    if (F.PC->currentWidget() != F.TSCP540) return;
    // "Save" writes NamesTableRead, so it is enabled only once a names table has been read.
    SetEnabled(GBSalvaFile, NamesTableRead.Size() > 0);
    // Compared first so setToolTip runs only when the label's text changed.
    if (GLRead->toolTip() != GLRead->text()) GLRead->setToolTip(GLRead->text());
}

void TPgCp540::TickPreview() {
    if (F.Busy) return;
    if (F.PC->currentWidget() == F.TSCP540) {
        DrawCronoPreview();
        return;
    }
    // Off its page the preview is not seen: only what the other pages read is kept up to
    // date, and only when the wall or the table changed since.
    if (F.Cp540Unit < 0 || F.Cp540Unit >= CBMisura->count()) F.Cp540Unit = 0;
    const int across = F.Across(), down = F.Down();
    // The fit below runs only when the wall size, the table or the row flags differ from the
    // copies taken after the last fit.
    if (fittedAcross_ == across && fittedDown_ == down &&
        std::memcmp(fittedTable_, F.Cp540DisplayTable, sizeof fittedTable_) == 0 &&
        std::memcmp(fittedFlags_, F.Cp540RowFlags, sizeof fittedFlags_) == 0)
        return;
    // The copies are taken after the fit and the flags, so an unchanged wall compares equal on the
    // next tick and nothing is fitted again.
    Cp540FitToWall(F.Cp540DisplayTable, across, down);
    Cp540RowFlags(F.Cp540DisplayTable, F.Cp540RowFlags);
    fittedAcross_ = across;
    fittedDown_ = down;
    std::memcpy(fittedTable_, F.Cp540DisplayTable, sizeof fittedTable_);
    std::memcpy(fittedFlags_, F.Cp540RowFlags, sizeof fittedFlags_);
}

void TPgCp540::TickHeightItems() {
    // A height of 2 is offered only from 2 x 2 up: a 3 x 1 wall lists "1" alone.
    const bool two = F.Across() >= 2 && F.Down() >= 2;
    // The list is rebuilt only when its size is wrong; signals are blocked so the rebuild does not
    // count as a choice, and index 0 is selected again.
    if (CBH->count() == (two ? 2 : 1)) return;
    const QSignalBlocker block(CBH);
    CBH->clear();
    CBH->addItem("1");
    if (two) CBH->addItem("2");
    CBH->setCurrentIndex(0);
}

void TPgCp540::TickNoDisplayHint() {
    if (F.PC->currentWidget() != F.TSCP540) return;
    // Built once and reused on every tick.
    static const QString noDisplay(NoDisplayText);
    SetCaption(GLCP540, F.PgConf->AnyCp540Display() ? QString() : noDisplay);
}

// ---------------------------------------------------------------- preview

void TPgCp540::BuildCronoPreviewTables() {
    // Fills CellTable for all 3 x 5 x 4 = 60 places and tags each cell with its number for
    // Cp540CellPlace; it must run before DrawCronoPreview, which draws nothing while
    // CellTable[0][0][0] is null.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 5; ++y)
            for (int l = 0; l < 4; ++l) {
                const int number = Cp540CellNumber(x, y, l);
                TLedMatrix* cell = CR[size_t(number)];
                cell->SetTag(number);
                CellTable[x][y][l] = cell;
            }
}

void TPgCp540::DrawCronoPreview() {
    if (!CellTable[0][0][0]) return;
    const int across = F.Across(), down = F.Down();
    // The table is fitted to the current wall on every draw, before it is shown or used as the
    // key.
    Cp540FitToWall(F.Cp540DisplayTable, across, down);

    // While a combo's list is open the index is left alone, so the tick does not change what the
    // operator is picking.
    if (!CBMisura->view()->isVisible()) {
        if (F.Cp540Unit < 0 || F.Cp540Unit >= CBMisura->count()) F.Cp540Unit = 0;
        if (CBMisura->currentIndex() != F.Cp540Unit) {
            const QSignalBlocker block(CBMisura);
            CBMisura->setCurrentIndex(F.Cp540Unit);
        }
    }
    if (!CBH->view()->isVisible()) {
        // Height 1 or 2 maps to index 0 or 1; height 2 on a wall listing only "1" gives index 1,
        // out of range, and so 0.
        int index = F.Cp540Height - 1;
        if (index < 0 || index >= CBH->count()) index = 0;
        if (CBH->currentIndex() != index) {
            const QSignalBlocker block(CBH);
            CBH->setCurrentIndex(index);
        }
    }

    Cp540RowFlags(F.Cp540DisplayTable, F.Cp540RowFlags);

    // The cells follow the wall, its CP540 table and the panel's size alone: unchanged,
    // and no cell changed since, there is nothing to draw or place.
    TCellsKey key;
    key.across = across;
    key.down = down;
    // PCrono's size is in the key, so resizing the page places the cells again.
    key.width = PCrono->width();
    key.height = PCrono->height();
    std::memcpy(key.table, F.Cp540DisplayTable, sizeof key.table);
    if (cellsKeySet_ && key == cellsKey_ && CellChanges() == cellChanges_) return;
    cellsKey_ = key;
    cellsKeySet_ = true;
    DrawCells(across, down);
    // Read after DrawCells, whose own SetLine and SetColours calls may raise the counts; storing
    // the sum afterwards keeps them from forcing another draw next tick.
    cellChanges_ = CellChanges();
}

unsigned TPgCp540::CellChanges() const {
    // Each cell's count only grows: any change shows in the sum.
    unsigned sum = 0;
    // Only the 60 created cells count; the other 40 slots are null.
    for (const TLedMatrix* cell : CR)
        if (cell) sum += cell->Changes();
    return sum;
}

void TPgCp540::DrawCells(int across, int down) {
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 5; ++y)
            for (int l = 0; l < 4; ++l) SetShown(CellTable[x][y][l], x < across && y < down);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x) {
            // The first line cell of each module carries the module's number.
            CellTable[x][y][0]->SetLine(0, std::to_string(Cp540ModuleNumber(x, y)));
            for (int l = 0; l < 4; ++l) {
                const int v = F.Cp540DisplayTable[x][y][l];
                // The second colour is blue for table values 1 and 2, black for any other value.
                CellTable[x][y][l]->SetColours(ColorFromWin(clRed), ColorFromWin(v == 1 || v == 2 ? clBlue : clBlack),
                                               ColorFromWin(clBlack));
            }
        }

    // Every cell is taken to have the first cell's matrix size.
    const QSize cell = CR[0]->MatrixSize();
    const Cp540PreviewLayout layout =
        LayoutCp540Preview(cell.width(), cell.height(), across, down, PCrono->width(), PCrono->height());
    const wall::Point first = layout.Cell(0, 0, 0);
    // When the first cell and the unit label already sit where the layout puts them, nothing is
    // moved.
    if (CR[0]->MatrixPos() == QPoint(first.x, first.y) && LMisura->y() == layout.UnitLabelTop()) return;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 5; ++y)
            for (int l = 0; l < 4; ++l) {
                const wall::Point at = layout.Cell(x, y, l);
                CellTable[x][y][l]->MoveMatrix({at.x, at.y});
            }
    // The unit and height controls stay at x = 10, with tops from the same layout as the cells.
    LMisura->move(10, layout.UnitLabelTop());
    CBMisura->move(10, layout.UnitComboTop());
    LH->move(10, layout.HeightLabelTop());
    CBH->move(10, layout.HeightComboTop());
}

void TPgCp540::CR0Click(TLedMatrix* sender) {
    int x, y, line;
    // A null sender or a tag that maps to no place is ignored.
    if (!sender || !Cp540CellPlace(sender->Tag(), x, y, line)) return;
    THourglass cursor;
    // The height index (0 or 1) and the wall size go with the click; the preview is redrawn
    // straight after to show the change.
    Cp540Click(F.Cp540DisplayTable, x, y, line, CBH->currentIndex(), F.Across(), F.Down());
    DrawCronoPreview();
}

void TPgCp540::CBMisuraChange() {
    F.Cp540Unit = CBMisura->currentIndex();
    // The height is stored as the combo index plus one, so index 1 gives height 2.
    F.Cp540Height = CBH->currentIndex() + 1;
}

void TPgCp540::CBHClick() {
    // A height change empties the display table before the new unit and height are stored, so
    // displays must be picked again.
    ClearCp540Table(F.Cp540DisplayTable);
    F.Cp540Unit = CBMisura->currentIndex();
    F.Cp540Height = CBH->currentIndex() + 1;
}

// ---------------------------------------------------------------- names file

void TPgCp540::SetUpBankLink() {
    if (!GLMOD) return;
    // Two tries and a 2000 timeout on the names bank, with the wall size the panel needs.
    GLMOD->Tries = 2;
    GLMOD->ReplyTimeout = LinkTimeout(2000);
    GLMOD->Bank = NamesTableBank;
    GLMOD->PanelAcross = F.Across();
    GLMOD->PanelDown = F.Down();
}

void TPgCp540::GBInviaFileClick() {
    if (!FrmFile) return;
    ShowModal(FrmFile);
    // The window is repainted before the transfer, after the modal dialog closes.
    F.repaint();
    // Only the dialog's LoadToPanel choice starts a transfer; otherwise it was only a dialog.
    if (!FrmFile->LoadToPanel) return;
    // The bar (and the title's percentage) stands for the transfer, not for the dialog.
    TProgressShown progress(F);

    // The names go through the bank link on the port or socket the device link opens.
    TDeviceAction action(F, ControllerAddress, 2, 2000);
    // A false action means the link did not open and nothing is sent.
    if (!action) return;
    SetUpBankLink();
    TMemoryStream stream;
    FrmFile->LoadNamesFromXls(FrmFile->FileToSend);
    // Rows the sheet refused stop the load before anything is sent, and the action is marked
    // failed.
    if (!FrmFile->RefusedRows.empty()) {
        ShowMessage(RefusedNamesText(FrmFile->RefusedRows));
        action.Fail();
        return;
    }
    // A table built to zero bytes counts as a load error.
    if (FrmFile->BuildNamesTable(stream) == 0) {
        ShowMessage("Error loading file");
        action.Fail();
        return;
    }
    // The controller receives the sheet's name with a .prg extension: "race.xls" is sent as
    // "race.prg", stamped with the sheet's file age.
    const std::string name = ChangeFileExt(ExtractFileName(FrmFile->FileToSend), ".prg");
    if (!GLMOD || !GLMOD->SendFile(&stream, name, FileAge(FrmFile->FileToSend))) {
        ShowMessage(ActionFailureText("Communication error"));
        action.Fail();
        return;
    }
    // Show what the controller now holds.
    action.Step([this] { return ReadNamesFileWork(); });
}

void TPgCp540::GBLeggiFileClick() {
    TDeviceAction action(F, ControllerAddress, 2, 2000);
    if (!action) return;
    if (!ReadNamesFileWork()) action.Fail();
}

bool TPgCp540::ReadNamesFileWork() {
    SetUpBankLink();
    // The labels and the table are emptied first, so a failure leaves none of the previous read
    // showing.
    SetCaption(GLRead, QString());
    SetCaption(GLInfo1, QString());
    NamesTableRead.Clear();
    if (!GLMOD) return false;
    TProgressShown progress(F);
    std::vector<std::string> names, info;
    GLMOD->ReadBankList(nullptr, names, true, info);
    // An empty bank answers with an empty header; a silent or garbled link is an error.
    const bool answered = GLMOD->LastError == LinkSuccess;
    if (!answered) {
        ShowMessage(ActionFailureText("Communication error"));
        return false;
    }
    // Only the first name is used; an empty list leaves the labels blank.
    const std::string name = names.empty() ? "" : names[0];
    if (!name.empty()) {
        SetCaption(GLRead, Q(ChangeFileExt(name, ".prg")));
        // The label joins fields 0 and 1 of the first info entry: "40;x" shows as "40%    -    x".
        SetCaption(GLInfo1, Q(FieldByChar(info[0], 0, ';') + "%    -    " + FieldByChar(info[0], 1, ';')));
    }
    F.ProgressBar1->setValue(0);
    GLMOD->Bank = NamesTableBank;
    // With no name the bank is empty: success, with an empty table.
    if (GLRead->text().isEmpty()) return true;
    // A failed receive clears the labels and the table again, so "Save" stays disabled.
    if (!GLMOD->ReceiveFile(NamesTableRead)) {
        SetCaption(GLRead, QString());
        SetCaption(GLInfo1, QString());
        NamesTableRead.Clear();
        ShowMessage(ActionFailureText("Communication error"));
        return false;
    }
    return true;
}

void TPgCp540::GBSalvaFileClick() {
    std::string folder, path;
    if (!LastNamesXlsPath.empty()) {
        // The dialog opens in the folder of the sheet last saved, up to and including its last
        // '/'; before any save it gets an empty folder.
        const size_t slash = LastNamesXlsPath.rfind('/');
        folder = slash == std::string::npos ? "" : LastNamesXlsPath.substr(0, slash + 1);
    }
    if (!Prompter().SaveFileName("", "File xls (*.xls)|*.xls", "xls", folder, path)) return;
    // Whatever name was typed, the sheet is written with a .xls extension.
    path = ChangeFileExt(path, ".xls");
    // One file a name whatever its letter case: a name in use in another case is that file.
    bool existed = false;
    std::string why;
    const std::string target = NewFilePath(path, existed, why);
    // An empty target means the name cannot be used; NewFilePath's reason is shown.
    if (target.empty()) {
        ShowMessage(why);
        return;
    }
    path = target;
    // Remembered even when the overwrite question below is then declined.
    LastNamesXlsPath = path;
    if (existed && MessageBox("Save in the existing file?", "Panelwright", TButtons::YesNo) != TAnswer::Yes) return;
    // The sheet is replaced through a temporary file: a failed write keeps the old one.
    std::string error;
    bool ok = false;
    {
        THourglass cursor;
        // Without the names dialog nothing is written and ok stays false; the busy cursor lasts
        // only for the write, not for the messages.
        ok = FrmFile && FrmFile->SaveNamesToXls(path, NamesTableRead, &error);
    }
    if (ok) return;
    if (existed)
        ShowMessage("It's not possible to write in the exisiting file");
    else
        ShowMessage(error.empty() ? WriteFailedText(path) : error);
}

void TPgCp540::GBConcorrenteClick() {
    {
        // The action is scoped to this block, so it has ended before the status label is cleared.
        TDeviceAction action(F, NoAddress, 3, 300);
        if (!action) return;
        SA->SendSimulatedTimingRecord();
    }
    SetCaption(F.PgSystem->LStato, QString());
}

// ---------------------------------------------------------------- the window's entry points

void TForm1::GBInviaFileClick() { PgCp540->GBInviaFileClick(); }
// Thin entry points: each forwards the window's handler to this page.
void TForm1::GBLeggiFileClick() { PgCp540->GBLeggiFileClick(); }
void TForm1::GBSalvaFileClick() { PgCp540->GBSalvaFileClick(); }
void TForm1::CR0Click(TLedMatrix* sender) { PgCp540->CR0Click(sender); }
void TForm1::CBMisuraChange() { PgCp540->CBMisuraChange(); }
void TForm1::CBHClick() { PgCp540->CBHClick(); }
void TForm1::BuildCronoPreviewTables() { PgCp540->BuildCronoPreviewTables(); }
void TForm1::DrawCronoPreview() { PgCp540->DrawCronoPreview(); }
