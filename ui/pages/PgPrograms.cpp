// "Programs" page: the program list, the step grid and the program actions.
#include "PgPrograms.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

#include "Controls.h"
#include "Files.h"
#include "Hourglass.h"
#include "LedBitmapView.h"
#include "LedMatrix.h"
#include "MemoryStream.h"
#include "PgImageLogic.h"
#include "PgMemory.h"
#include "Platform.h"
#include "ProgramImages.h"
#include "QtPlatform.h"
#include "RowPressVeto.h"
#include "Unit1.h"
#include "Unitgraphic.h"
#include "Unitselect.h"
#include "Utils.h"
#include "WidgetState.h"

namespace {

// Filter text for the file selection dialog in InsertOrAddFiles, with entries separated by '|'.
const char* const StepFilter = "Text File (*.txt)|Bmp File (*.bmp)|All file (*.txt;*.bmp)";
// ParseProgramLines shows this in GLAvviso when a step's file cannot be resolved. The caption is
// cleared at the start of each parse and each FillProgramLists.
const char* const MissingFilesWarning = "!   some files don't exist";

// The time and speed cells take digits only.
class TNumericCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the time and speed columns use this delegate. Cell makes only those cells editable.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor) InstallNumericKeyFilter(editor);
        return editor;
    }
};

}  // namespace

// Keys of the grids: the step grid's key down, key press and key up, the program list's key down.
class TProgramGridKeys final : public QObject {
public:
    // One filter serves both grids and tells them apart by watched. It is a child of the page's
    // tab.
    explicit TProgramGridKeys(TPgPrograms& page) : QObject(page.Tab), page_(page) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The program list reacts only to key presses, and its handler's return value decides
        // whether the key is swallowed.
        if (watched == page_.SGProgrammi) {
            if (event->type() != QEvent::KeyPress) return false;
            return page_.SGProgrammiKeyDown(key->key());
        }
        QTableWidget* grid = page_.SGRif;
        const int row = grid->currentRow(), col = grid->currentColumn();
        // A release is never swallowed. Only a real release rebuilds the step lines, since a held
        // key also sends auto-repeat releases.
        if (event->type() == QEvent::KeyRelease) {
            if (!key->isAutoRepeat()) page_.SGRifKeyUp(row);
            return false;
        }
        // A press goes first to SGRifKeyDown, which takes Delete in the file column. Its printable
        // character, if any, then goes to SGRifKeyPress, and either one returning true swallows
        // it. Arrows and other keys without text reach the grid.
        if (page_.SGRifKeyDown(row, col, key->key())) return true;
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            const std::string ch = S(text.left(1));
            if (!ch.empty() && page_.SGRifKeyPress(row, col, static_cast<unsigned char>(ch[0]))) return true;
        }
        return false;
    }

private:
    TPgPrograms& page_;
};

// ---------------------------------------------------------------- building

TPgPrograms::TPgPrograms(TForm1& form, QWidget* tab) : TPage(form, tab) {
    // The toolbar, the PMProg menu and the handlers below share the window's QAction objects.
    // Enabling or disabling one in TickPage therefore acts on both toolbar and menu.
    auto* layout = new QVBoxLayout(tab);

    TBProgrammi = new QToolBar(tab);
    TBProgrammi->setObjectName("TBProgrammi");
    TBProgrammi->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : {F.NuovoProgramma, F.SalvaProgramma, F.RinominaProgramma, F.EliminaProgramma})
        TBProgrammi->addAction(a);
    TBProgrammi->addSeparator();
    for (QAction* a : {F.InserisciFile, F.AggiungiFile, F.SpostaSu, F.SpostaGiu}) TBProgrammi->addAction(a);
    layout->addWidget(TBProgrammi);

    // The programs and the steps of the selected one.
    auto* build = new QGroupBox("Build your programs ", tab);
    build->setObjectName("GBBuild");
    auto* b = new QVBoxLayout(build);
    auto* grids = new QHBoxLayout;
    // Row 0 is the heading, and FillProgramLists adds row i for ProgramNames[i - 1]. Cells are not
    // editable, so renaming goes through RinominaProgramma.
    SGProgrammi = new QTableWidget(1, 1, build);
    SGProgrammi->setObjectName("SGProgrammi");
    SGProgrammi->horizontalHeader()->hide();
    SGProgrammi->verticalHeader()->hide();
    SGProgrammi->horizontalHeader()->setStretchLastSection(true);
    SGProgrammi->setSelectionMode(QAbstractItemView::SingleSelection);
    SGProgrammi->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGProgrammi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGProgrammi->setFixedWidth(170);
    SGProgrammi->verticalHeader()->setDefaultSectionSize(24);
    SGProgrammi->setItem(0, 0, GridTitleItem("Programs"));

    // Row 0 holds the headings and row 1 starts as an empty data row. The six headings go into
    // columns 0 to 5 in order. ParseProgramLines puts a step's full path in ColHidden6 and its
    // effect number in ColHidden7, both hidden.
    SGRif = new QTableWidget(2, 8, build);
    SGRif->setObjectName("SGRif");
    SGRif->horizontalHeader()->hide();
    SGRif->verticalHeader()->hide();
    SGRif->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SGRif->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    SGRif->setItemDelegateForColumn(ColTime, new TNumericCellDelegate(SGRif));
    SGRif->setItemDelegateForColumn(ColSpeed, new TNumericCellDelegate(SGRif));
    const char* headings[] = {"File", "Time (Sec.)", "Canc previous", "Effect", "Speed (1-9)", "Play file"};
    const int widths[] = {150, 80, 95, 55, 80, 62};
    for (int col = 0; col < 6; ++col) {
        SGRif->setItem(0, col, GridTitleItem(headings[col]));
        SGRif->setColumnWidth(col, widths[col]);
    }
    // SGRifGridHint has text only for this heading cell.
    SGRif->item(0, ColSpeed)->setToolTip(Q(SGRifGridHint(0, ColSpeed)));
    SGRif->setColumnHidden(ColHidden6, true);
    SGRif->setColumnHidden(ColHidden7, true);
    SGRif->setFixedHeight(210);
    SGRif->setMinimumWidth(530);
    SGRif->setContextMenuPolicy(Qt::CustomContextMenu);
    SGRif->setIconSize(QSize(16, 16));
    SGRif->verticalHeader()->setDefaultSectionSize(24);

    auto* notes = new QVBoxLayout;
    GLNumFile = MakeLabel(build, "GLNumFile");
    L1 = MakeLabel(build, "L1");
    L2 = MakeLabel(build, "L2");
    GLAvviso = MakeLabel(build, "GLAvviso");
    SetFontColour(GLAvviso, 0x0000FF);
    for (QLabel* l : {L1, L2}) l->setWordWrap(true);
    for (QLabel* l : {GLNumFile, L1, L2, GLAvviso}) notes->addWidget(l);
    notes->addStretch();
    grids->addWidget(SGProgrammi);
    grids->addWidget(SGRif, 1);
    grids->addLayout(notes, 1);
    b->addLayout(grids);
    GLProprieta = MakeLabel(build, "GLProprieta",
                            "Click left/right mouse button to change Effect. Click left button to change Canc "
                            "Previous, if choose YES previous page will be cancelled.  ");
    GLProprieta->setWordWrap(true);
    b->addWidget(GLProprieta);
    layout->addWidget(build);

    // The preview of a step and the player.
    GBPreviewGroup = new QGroupBox("Preview  (Open Memory Manag. page to send program)", tab);
    GBPreviewGroup->setObjectName("GBPreviewGroup");
    auto* p = new QVBoxLayout(GBPreviewGroup);
    GLFile = MakeLabel(GBPreviewGroup, "GLFile");
    GLFile->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Preview = new TLedBitmapView(GBPreviewGroup);
    Preview->setObjectName("Preview");
    Preview->SetColours(ColorFromWin(F.LitColour), ColorFromWin(F.UnlitColour), Qt::black);
    Preview->setMinimumHeight(80);
    Preview->hide();
    auto* player = new QHBoxLayout;
    Nav = new QWidget(GBPreviewGroup);
    Nav->setObjectName("Nav");
    auto* nav = new QHBoxLayout(Nav);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(2);
    // Each button takes no focus, so clicking it leaves the keyboard focus on the grid. Its click
    // passes its TNavButton value as an int to the window's NavButtonClick.
    auto navButton = [this, nav](QToolButton*& button, const char* name, const QString& caption, const QString& hint,
                                 TNavButton which) {
        button = new QToolButton(Nav);
        button->setObjectName(name);
        button->setText(caption);
        button->setToolTip(hint);
        button->setFocusPolicy(Qt::NoFocus);
        nav->addWidget(button);
        QObject::connect(button, &QToolButton::clicked, Tab, [this, which] { F.NavButtonClick(int(which)); });
    };
    navButton(NavPlay, "NavPlay", QString::fromUtf8("\u25B6"), "Play", TNavButton::Play);
    navButton(NavPrev, "NavPrev", QString::fromUtf8("|\u25C0"), "First step", TNavButton::Prev);
    navButton(NavBack, "NavBack", QString::fromUtf8("\u25C0\u25C0"), "Previous step", TNavButton::Back);
    navButton(NavStep, "NavStep", QString::fromUtf8("\u25B6\u25B6"), "Next step", TNavButton::Step);
    navButton(NavNext, "NavNext", QString::fromUtf8("\u25B6|"), "Last step", TNavButton::Next);
    Nav->hide();
    GBStop = MakeButton(GBPreviewGroup, "GBStop", "Stop");
    GBStop->setFocusPolicy(Qt::NoFocus);
    GBStop->hide();
    GLSec = MakeLabel(GBPreviewGroup, "GLSec");
    GLSec->setMinimumWidth(80);
    // A range of 0 to 0 makes the bar a busy indicator. TickPage shows it only while
    // PreviewPlaying is set.
    CPPlay = new QProgressBar(GBPreviewGroup);
    CPPlay->setObjectName("CPPlay");
    CPPlay->setRange(0, 0);
    CPPlay->setMaximumWidth(80);
    CPPlay->hide();
    GBInvia = MakePlaceholder(GBPreviewGroup, "GBInvia", "Send file");
    GBInvia->setToolTip("Send the seleceted file");
    player->addWidget(Nav);
    player->addWidget(GBStop);
    player->addWidget(GLSec);
    player->addWidget(CPPlay);
    player->addStretch();
    p->addWidget(GLFile);
    p->addWidget(Preview, 1);
    p->addLayout(player);
    p->addStretch();
    layout->addWidget(GBPreviewGroup, 1);

    GBInviaProgramma = MakePlaceholder(tab, "GBInviaProgramma", "Save program");
    GBTest1 = MakePlaceholder(tab, "GBTest1", "Test");

    // The effects: menu item Tag = effect number, picture = image n.
    PMEffetti = new QMenu(SGRif);
    PMEffetti->setObjectName("PMEffetti");
    // Item n carries data n and the name MenuItem followed by 6 + n, e.g. MenuItem6 for effect 0.
    // Choosing it calls MenuItem6Click(n) through the window.
    for (int n = 0; n < StepEffectCount; ++n) {
        QAction* item = PMEffetti->addAction(QIcon(ProgramImage(n)), StepEffectCaptions[n]);
        item->setObjectName(QString("MenuItem%1").arg(6 + n));
        item->setData(n);
        QObject::connect(item, &QAction::triggered, Tab, [this, n] { F.MenuItem6Click(n); });
    }
    PMProg = new QMenu(SGProgrammi);
    PMProg->setObjectName("PMProg");
    for (QAction* a : {F.NuovoProgramma, F.SalvaProgramma, F.RinominaProgramma, F.EliminaProgramma,
                       F.InserisciFile, F.AggiungiFile, F.SpostaSu, F.SpostaGiu})
        PMProg->addAction(a);
    SGProgrammi->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(SGProgrammi, &QWidget::customContextMenuRequested, Tab,
                     [this](const QPoint& at) { PMProg->popup(SGProgrammi->viewport()->mapToGlobal(at)); });
    // MenuItem6Click applies the effect to SelectedStepRow, so a right click on a data row first
    // makes that cell current. A click on the heading or empty space keeps the current row.
    QObject::connect(SGRif, &QWidget::customContextMenuRequested, Tab, [this](const QPoint& at) {
        const QModelIndex index = SGRif->indexAt(at);
        if (index.row() >= 1) SGRif->setCurrentCell(index.row(), index.column());
        PMEffetti->popup(SGRif->viewport()->mapToGlobal(at));
    });

    auto* keys = new TProgramGridKeys(*this);
    SGRif->installEventFilter(keys);
    SGProgrammi->installEventFilter(keys);
    QObject::connect(SGRif, &QTableWidget::cellClicked, Tab, [this](int row, int col) { F.SGRifClickCell(row, col); });
    QObject::connect(SGRif, &QTableWidget::itemChanged, Tab, [this](QTableWidgetItem* item) {
        // A time or speed typed into its cell.
        if (item->row() < 1 || (item->column() != ColTime && item->column() != ColSpeed)) return;
        // Code writes to cells go through Cell or SetCell with signals blocked, so only the
        // operator's edits reach this handler and mark the program modified.
        F.ProgramsModified = true;
        BuildProgramLines();
    });
    // A row changed by key is put back when refused; a press on another row asks first.
    QObject::connect(SGProgrammi, &QTableWidget::currentCellChanged, Tab, [this](int row, int, int, int) {
        // filling_ is set while code moves the selection, so those moves neither ask nor load. A
        // refused move, to the heading or when SGProgrammiCellChanging says no, is undone by
        // selecting programRow_ again.
        if (filling_ || row == programRow_) return;
        if (row < 1 || !F.SGProgrammiCellChanging(row)) SelectProgramRow(programRow_);
    });
    new TRowPressVeto(SGProgrammi, [this](int row) { return row >= 1 && F.SGProgrammiCellChanging(row); });
    // Showing another page clears wallSaveFailed_, so AskSaveBeforeWallChange may ask again.
    QObject::connect(F.PC, &QTabWidget::currentChanged, Tab, [this] { wallSaveFailed_ = false; });

    // Connects an action to a window handler. The window's handlers at the end of this file
    // forward straight back to this page.
    auto on = [this](QAction* a, void (TForm1::*handler)()) {
        QObject::connect(a, &QAction::triggered, Tab, [this, handler] { (F.*handler)(); });
    };
    on(F.NuovoProgramma, &TForm1::NuovoProgrammaExecute);
    on(F.SalvaProgramma, &TForm1::SalvaProgrammaExecute);
    on(F.EliminaProgramma, &TForm1::EliminaProgrammaExecute);
    on(F.InserisciFile, &TForm1::InserisciFileExecute);
    on(F.AggiungiFile, &TForm1::AggiungiFileExecute);
    on(F.SpostaSu, &TForm1::SpostaSuExecute);
    on(F.SpostaGiu, &TForm1::SpostaGiuExecute);
    on(F.RinominaProgramma, &TForm1::RinominaProgrammaExecute);
    QObject::connect(GBStop, &QPushButton::clicked, Tab, [this] { F.GBStopClick(); });
    QObject::connect(GBInvia, &QPushButton::clicked, Tab, [this] { F.GBInviaClick(); });
    QObject::connect(GBInviaProgramma, &QPushButton::clicked, Tab, [this] { F.GBInviaProgrammaClick(); });
}

// ---------------------------------------------------------------- cells

QTableWidgetItem* TPgPrograms::Cell(int row, int col) const {
    // Cells are made on first use: only time and speed are editable, and ImageRole starts at -1,
    // meaning no picture. The insertion runs with signals blocked so it cannot reach the
    // itemChanged handler.
    QTableWidgetItem* item = SGRif->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        const bool typed = col == ColTime || col == ColSpeed;
        item->setFlags(typed ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable
                             : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setData(ImageRole, -1);
        const QSignalBlocker quiet(SGRif);
        SGRif->setItem(row, col, item);
    }
    return item;
}

// Equal text is not rewritten, and writes run with signals blocked. A code write is therefore
// never taken for a typed time or speed.
void TPgPrograms::SetCell(int row, int col, const std::string& text) {
    QTableWidgetItem* item = Cell(row, col);
    const QString q = Q(text);
    if (item->text() == q) return;
    const QSignalBlocker quiet(SGRif);
    item->setText(q);
}

std::string TPgPrograms::CellText(int row, int col) const {
    const QTableWidgetItem* item = SGRif->item(row, col);
    return item ? S(item->text()) : std::string();
}

// ImageRole holds the effect whose picture the cell shows, so an unchanged effect does no work. An
// effect outside 0..StepEffectCount - 1, such as -1, clears the icon.
void TPgPrograms::SetEffectPicture(int row, int effect) {
    QTableWidgetItem* item = Cell(row, ColEffect);
    if (item->data(ImageRole).toInt() == effect) return;
    const QSignalBlocker quiet(SGRif);
    item->setData(ImageRole, effect);
    item->setIcon(effect >= 0 && effect < StepEffectCount ? QIcon(ProgramImage(effect)) : QIcon());
}

// The effect comes from the hidden ColHidden7, since the visible effect cell has only a picture
// and empty text.
ProgramRowText TPgPrograms::RowText(int row) const {
    return {CellText(row, ColFile), CellText(row, ColTime), CellText(row, ColCancPrevious), CellText(row, ColHidden7),
            CellText(row, ColSpeed)};
}

// Counts data rows only, never below 0.
int TPgPrograms::StepRowCount() const { return std::max(0, SGRif->rowCount() - 1); }

// The heading row or no current row (-1) both count as row 1.
int TPgPrograms::SelectedStepRow() const { return std::max(1, SGRif->currentRow()); }

// Also called for its side effect: Grafici gets the wall's modules across and down before its
// geometry folder is read. PreviewStepFile and NuovoProgrammaExecute call it without using the
// result. Without Grafici the plain program folder is returned.
std::string TPgPrograms::Folder() {
    if (!Grafici) return ProgramFolder();
    Grafici->SetModules(F.Across(), F.Down());
    return Grafici->GeometryFolder();
}

// An empty path, or a missing path without '/', gives "". As a worked example, "/p/b/Logo.BMP"
// would split into "/p/b/" and "Logo.BMP", the folder keeping its slash.
std::string TPgPrograms::ResolveStepPath(const std::string& path) const {
    if (path.empty()) return "";
    if (FileExists(path)) return path;
    // Names are matched the way the compiler matches them: exact, else the one that differs in case.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return ResolveFileName(path.substr(0, slash + 1), path.substr(slash + 1));
}

// A step whose file was not found shows its file, time and clear texts in italics. The font is
// replaced only when its italic state differs, and four columns are centred on each call.
void TPgPrograms::SetStepTextsOfRow(int row, bool found) {
    const QSignalBlocker quiet(SGRif);
    for (int col : {ColFile, ColTime, ColCancPrevious}) {
        QTableWidgetItem* item = Cell(row, col);
        QFont font = item->font();
        if (font.italic() != !found) {
            font.setItalic(!found);
            item->setFont(font);
        }
    }
    for (int col : {ColFile, ColTime, ColCancPrevious, ColSpeed}) Cell(row, col)->setTextAlignment(Qt::AlignCenter);
}

// ---------------------------------------------------------------- program lists

void TPgPrograms::FillProgramLists() {
    // filling_ keeps the row changes made here from asking to save or loading. ProgramNames holds
    // full paths, and the list shows them without folder and extension.
    THourglass hourglass;
    filling_ = true;
    SetCaption(GLAvviso, QString());
    const std::string folder = Folder();
    ProgramNames = ListFilesByMask(folder + "*.prg", true);
    const int n = static_cast<int>(ProgramNames.size());
    SGProgrammi->setRowCount(n + 1);
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) {
        const std::string name = ChangeFileExt(ExtractFileName(ProgramNames[size_t(i - 1)]), "");
        names.push_back(name);
        auto* item = new QTableWidgetItem(Q(name));
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        SGProgrammi->setItem(i, 0, item);
    }
    // The memory page's send grid gets the same names, so its rows match this list row for row.
    F.PgMemory->FillSendGrid(names);
    // SelectProgramRow guards its own move. For example, programRow_ 5 with 3 programs found
    // selects row 3, and with none it selects row 0, clearing the selection.
    filling_ = false;
    // The selection keeps its place in the new list.
    SelectProgramRow(n == 0 ? 0 : std::clamp(programRow_, 1, n));
}

// Records programRow_ and moves the current cell only; the steps in SGRif are not reloaded. A row
// outside 1..rowCount - 1 clears the current cell.
void TPgPrograms::SelectProgramRow(int row) {
    filling_ = true;
    programRow_ = row;
    if (row >= 1 && row < SGProgrammi->rowCount())
        SGProgrammi->setCurrentCell(row, 0);
    else
        SGProgrammi->setCurrentCell(-1, -1);
    filling_ = false;
}

// loadedProgram_ is the program the grid's steps came from, and SaveProgramRow writes only there.
// A read failure leaves an empty grid and clears loadedProgram_, so nothing is saved over the
// unread file.
void TPgPrograms::LoadSelectedProgram(int row) {
    SelectProgramRow(row);
    const int i = row - 1;
    if (i >= 0 && i < static_cast<int>(ProgramNames.size())) {
        const std::string& path = ProgramNames[size_t(i)];
        std::string bytes;
        if (!ReadFileBytes(path, bytes)) {
            ShowMessage("Cannot read " + path);
            StepLines.clear();
            ParseProgramLines();
            loadedProgram_.clear();  // nothing to save over it
            F.ProgramsModified = false;
            return;
        }
        StepLines = SplitLines(bytes);
        ParseProgramLines();
        loadedProgram_ = path;
        // ParseProgramLines made row 1 current, so this previews the first step.
        PreviewStepFile("");
        F.ProgramsModified = false;
        return;
    }
    // A row with no program gives an empty grid and leaves ProgramsModified as it was.
    StepLines.clear();
    ParseProgramLines();
    loadedProgram_.clear();
}

// The grid goes back to the heading and one blank row. StepLines loses its blank lines, then fills
// one row per line, growing the grid as needed. With no lines, row 1 stays blank.
void TPgPrograms::ParseProgramLines() {
    const QSignalBlocker quiet(SGRif);
    SGRif->setRowCount(2);
    for (int col = 0; col < 8; ++col) {
        SetCell(1, col, "");
        if (col == ColEffect) SetEffectPicture(1, -1);
    }
    SetStepTextsOfRow(1, true);
    SetCaption(GLAvviso, QString());
    StepLines.erase(std::remove_if(StepLines.begin(), StepLines.end(),
                                   [](const std::string& l) { return Trim(l).empty(); }),
                    StepLines.end());
    const std::string folder = Folder();
    int row = 1;
    for (const std::string& line : StepLines) {
        if (row >= SGRif->rowCount()) SGRif->setRowCount(row + 1);
        const ProgramRowText t = ReadProgramLine(line);
        SetCell(row, ColFile, t.File);
        // The full path is the folder joined with the file name as written in the line.
        SetCell(row, ColHidden6, folder + t.File);
        SetCell(row, ColTime, t.Time);
        SetCell(row, ColCancPrevious, t.Clear);
        SetCell(row, ColHidden7, t.Effect);
        SetCell(row, ColEffect, "");
        // Only image steps show an effect picture. -1, DigitsValue's given default, leaves none.
        SetEffectPicture(row, IsImageStep(t.File) ? DigitsValue(t.Effect, -1) : -1);
        SetCell(row, ColSpeed, t.Speed);
        SetCell(row, ColPlayFile, "");
        SetCellPicture(Cell(row, ColPlayFile), -1);  // the tick shows this program's play states
        const bool found = !ResolveStepPath(folder + t.File).empty();
        SetStepTextsOfRow(row, found);
        if (!found) SetCaption(GLAvviso, MissingFilesWarning);
        ++row;
    }
    // Every step starts as not playing, with one flag per data row.
    StepPlaying.assign(size_t(StepRowCount()), false);
    SGRif->setCurrentCell(1, ColFile);
}

// StepLines gets one line per row with a file, in grid order. The four arrays get one entry per
// data row at r - 1, and rows without a file keep the defaults 3, true, 0, 3. For example, rows
// "a.txt", blank, "b.bmp" give 2 lines and arrays of 3. StepPlaying keeps its flags unless the row
// count changed.
bool TPgPrograms::BuildProgramLines() {
    StepLines.clear();
    const size_t rows = size_t(StepRowCount());
    StepTimes.assign(rows, 3);
    StepClearFlags.assign(rows, true);
    StepEffects.assign(rows, 0);
    StepSpeeds.assign(rows, 3);
    if (StepPlaying.size() != rows) StepPlaying.resize(rows, false);
    for (int r = 1; r <= static_cast<int>(rows); ++r) {
        const ProgramRowText t = RowText(r);
        if (t.File.empty()) continue;
        const size_t k = size_t(r - 1);
        const StepValues v = StepValuesOf(t);
        StepTimes[k] = v.Time;
        StepClearFlags[k] = v.Clear;
        StepEffects[k] = v.Effect;
        StepSpeeds[k] = v.Speed;
        StepLines.push_back(WriteProgramLine(t));
    }
    return true;
}

// Rows with a file get their time and speed replaced by ValidTimeText and ValidSpeedText. SetCell
// writes only real changes without signals, so this runs every tick without marking anything
// modified.
void TPgPrograms::ValidateStepRows() {
    for (int r = 1; r <= StepRowCount(); ++r) {
        if (CellText(r, ColFile).empty()) continue;
        const std::string time = CellText(r, ColTime), speed = CellText(r, ColSpeed);
        SetCell(r, ColTime, ValidTimeText(time));
        SetCell(r, ColSpeed, ValidSpeedText(speed));
    }
}

// Offline, or on a row with no file, the cell has no picture; otherwise 17 marks the playing step
// and 16 the others. The viewport is repainted only when SetCellPicture reports a change.
void TPgPrograms::RefreshPlayColumn() {
    bool changed = false;
    const QSignalBlocker quiet(SGRif);
    for (int r = 1; r <= StepRowCount(); ++r) {
        const bool playing = size_t(r - 1) < StepPlaying.size() && StepPlaying[size_t(r - 1)];
        const int image = !F.Online || CellText(r, ColFile).empty() ? -1 : (playing ? 17 : 16);
        if (SetCellPicture(Cell(r, ColPlayFile), image)) changed = true;
    }
    if (changed) SGRif->viewport()->update();
}

// The memory page's bank flags are cleared with the step flags, so a new start clears what either
// page showed as playing.
void TPgPrograms::ClearPlayFlags() {
    F.PgMemory->BankPlaying.fill(false);
    std::fill(StepPlaying.begin(), StepPlaying.end(), false);
}

// An empty path previews the selected step from its hidden full path. An unresolved file clears
// and hides the preview and returns false. An extension other than .txt and .bmp returns false
// with the preview untouched.
bool TPgPrograms::PreviewStepFile(const std::string& pathIn, bool) {
    THourglass hourglass;
    const std::string path = pathIn.empty() ? CellText(SelectedStepRow(), ColHidden6) : pathIn;
    const std::string file = ResolveStepPath(path);
    if (file.empty()) {
        Preview->Clear();
        SetShown(Preview, false);
        return false;
    }
    SetShown(Preview, true);
    SetCaption(GLFile, Q(ExtractFileName(path)));
    const std::string ext = ExtractFileExt(path);
    if (ext == ".txt") {
        // Called for Grafici's geometry, which the rendering uses.
        Folder();
        // The font the program runs with, as every LED view of the window draws with it.
        if (Grafici->Font.Empty()) LoadInstalledPanelFont(Grafici->Font);
        Grafici->RenderTextFile(PageBitmap, file);
        Grafici->StretchDoubleHeight(PageBitmap, F.LineAddresses);
    } else if (ext == ".bmp") {
        TBitmap picture;
        std::string why;
        // A picture that fails to load clears the preview but leaves it shown.
        if (!picture.LoadFromFile(file, &why)) {
            Preview->Clear();
            return false;
        }
        // As the wall shows it: placed into the wall's size from the top left corner.
        Folder();
        PageBitmap = FileBitmapToPicture(nullptr, &picture, true, Grafici->Geometry.WallWidth(),
                                         Grafici->Geometry.WallHeight(), clBlack, clWhite);
    } else {
        return false;
    }
    Preview->SetBitmap(PageBitmap);
    return true;
}

// Selected cells give one entry each, so rows are sorted bottom up and made unique; removing the
// lower row first keeps the rows above in place. For example, cells in rows 2, 5 and 2 remove row
// 5, then row 2. With nothing selected, the current data row is taken.
void TPgPrograms::DeleteSelectedSteps() {
    F.ProgramsModified = true;
    std::vector<int> rows;
    for (const QTableWidgetItem* item : SGRif->selectedItems())
        if (item->row() >= 1) rows.push_back(item->row());
    if (rows.empty() && SGRif->currentRow() >= 1) rows.push_back(SGRif->currentRow());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const QSignalBlocker quiet(SGRif);
    for (int row : rows) {
        // A row is removed only while another data row is left, and its play flag goes with it.
        if (StepRowCount() > 1) {
            SGRif->removeRow(row);
            if (size_t(row - 1) < StepPlaying.size()) StepPlaying.erase(StepPlaying.begin() + (row - 1));
        } else {
            // The grid keeps one data row.
            for (int col = 0; col < 8; ++col) SetCell(row, col, "");
            SetEffectPicture(row, -1);
            SetStepTextsOfRow(row, true);
        }
    }
    BuildProgramLines();
}

// ---------------------------------------------------------------- grid handlers

bool TPgPrograms::SGProgrammiCellChanging(int newRow) {
    // Returns false when the operator cancels or the save fails, and the caller then puts the
    // selection back on programRow_.
    if (!AskToSaveChanges()) return false;
    LoadSelectedProgram(newRow);
    return true;
}

// Delete removes the selected program after its own question and is swallowed. Every key press
// rebuilds the step lines.
bool TPgPrograms::SGProgrammiKeyDown(int key) {
    bool swallowed = false;
    if (key == Qt::Key_Delete) {
        F.EliminaProgrammaExecute();
        swallowed = true;
    }
    BuildProgramLines();
    return swallowed;
}

// Heading clicks do nothing. The file column previews the step, and the clear column switches YES
// and NO on a row with a file. In the effect column NextEffect follows the stored effect, applied
// only to image steps. Every click ends by rebuilding the lines.
void TPgPrograms::SGRifClickCell(int row, int col) {
    if (row < 1) return;
    if (col == ColFile) {
        PreviewStepFile("");
    } else if (col == ColCancPrevious) {
        F.ProgramsModified = true;
        if (!CellText(row, ColFile).empty()) SetCell(row, col, CellText(row, col) == "YES" ? "NO" : "YES");
    } else if (col == ColEffect) {
        F.ProgramsModified = true;
        const int n = NextEffect(CellText(row, ColHidden7));
        SetCell(row, ColEffect, "");
        if (IsImageStep(CellText(row, ColFile))) {
            SetCell(row, ColHidden7, std::to_string(n));
            SetEffectPicture(row, n);
        }
    } else if (col == ColPlayFile && F.Online && !CellText(row, ColFile).empty()) {
        // Clicking the playing step again clears all play flags and resets the wall. Clicking
        // another step clears the flags and plays that one.
        const size_t k = size_t(row - 1);
        if (StepPlaying.size() <= k) StepPlaying.resize(k + 1, false);
        const bool was = StepPlaying[k];
        ClearPlayFlags();
        if (was) {
            F.GBResetClick();
        } else {
            StepPlaying[k] = true;
            if (!GBInviaClick()) StepPlaying[k] = false;  // not on the wall: not shown as playing
        }
    }
    BuildProgramLines();
}

// Any key pressed on a data row marks the program modified. Delete in the file column removes the
// selected steps, previews the step now selected and is swallowed.
bool TPgPrograms::SGRifKeyDown(int row, int col, int key) {
    if (row < 1) return false;
    F.ProgramsModified = true;
    if (col == ColFile && key == Qt::Key_Delete) {
        DeleteSelectedSteps();
        PreviewStepFile("");
        return true;
    }
    return false;
}

// true swallows the character: time and speed take only what IsNumericKey accepts, and the other
// columns take none.
bool TPgPrograms::SGRifKeyPress(int row, int col, int ch) {
    if (row < 1) return false;
    if (col == ColTime || col == ColSpeed) return !IsNumericKey(ch);
    return true;
}

void TPgPrograms::SGRifKeyUp(int row) {
    if (row >= 1) BuildProgramLines();
}

std::string TPgPrograms::SGRifGridHint(int row, int col) const {
    return row == 0 && col == ColSpeed ? "Scrolling Speed" : "";
}

// tag is the effect number from the item's data. Any step with a file stores it in ColHidden7, but
// only image steps show its picture. The program is marked modified even when the row has no file.
void TPgPrograms::MenuItem6Click(int tag) {
    F.ProgramsModified = true;
    const int row = SelectedStepRow();
    if (CellText(row, ColFile).empty()) return;
    SetCell(row, ColHidden7, std::to_string(tag));
    SetCell(row, ColEffect, "");
    if (IsImageStep(CellText(row, ColFile))) SetEffectPicture(row, tag);
    BuildProgramLines();
}

// ---------------------------------------------------------------- actions

bool TPgPrograms::AskToSaveChanges() {
    // true lets the caller go on. No, or any answer but Yes and Cancel, goes on unsaved and leaves
    // ProgramsModified for the caller to clear.
    if (!F.ProgramsModified) return true;
    switch (MessageBox("Save changes?", "Panelwright", TButtons::YesNoCancel)) {
        case TAnswer::Cancel: return false;
        // Not saved: the edit stays, and so does the program it belongs to.
        case TAnswer::Yes: return SaveProgramRow(programRow_);
        default: return true;
    }
}

// TickPage asks this before the program lists are filled. No clears ProgramsModified, so the steps
// are dropped when the lists are refilled.
bool TPgPrograms::AskSaveBeforeWallChange() {
    if (!F.ProgramsModified) return true;
    // The question is open (the tick runs inside it), or its save failed: not asked again
    // on every tick, which would leave the operator only No, but when a page is next shown.
    if (askingWallChange_ || wallSaveFailed_) return false;
    // Guards against the tick that runs while the box is open asking a second time.
    askingWallChange_ = true;
    bool go = true;
    // The steps go into the program of the size they were made for.
    if (MessageBox("Save changes?", "Panelwright", TButtons::YesNo) == TAnswer::Yes) {
        go = SaveProgramRow(programRow_);
        wallSaveFailed_ = !go;
    } else {
        F.ProgramsModified = false;  // discarded
    }
    askingWallChange_ = false;
    return go;
}

// If the row's file failed to load, loadedProgram_ is empty and matches no path, so the save is
// refused. The grid is turned into lines first so the file gets what is on screen.
bool TPgPrograms::SaveProgramRow(int row) {
    THourglass hourglass;
    const int i = row - 1;
    // The steps are written only into the program they were loaded from.
    if (i < 0 || i >= static_cast<int>(ProgramNames.size()) || ProgramNames[size_t(i)] != loadedProgram_) {
        ShowMessage("Error");
        return false;
    }
    BuildProgramLines();
    if (!WriteFileAtomic(loadedProgram_, ProgramFileText(StepLines))) {
        ShowMessage("Cannot write " + loadedProgram_);
        return false;
    }
    F.ProgramsModified = false;
    Sleep(100);
    return true;
}

// Changes were saved or declined by now, so ProgramsModified is cleared. After the refill, the row
// whose name matches is loaded; with no match or an empty name, the last row is loaded.
void TPgPrograms::NuovoProgrammaExecute() {
    if (!AskToSaveChanges()) return;
    THourglass hourglass;
    F.ProgramsModified = false;
    Folder();
    const std::string path = Grafici ? Grafici->AskProgramFileName() : std::string();
    const std::string name = ChangeFileExt(ExtractFileName(path), "");
    FillProgramLists();
    int row = SGProgrammi->rowCount() - 1;
    for (int r = 1; r < SGProgrammi->rowCount(); ++r)
        if (!name.empty() && S(SGProgrammi->item(r, 0)->text()) == name) row = r;
    LoadSelectedProgram(row);
}

void TPgPrograms::SalvaProgrammaExecute() { SaveProgramRow(programRow_); }

// FillProgramLists clamps programRow_ to the shorter list. For example, deleting row 3 of 3 loads
// row 2, and deleting the only program leaves row 0 and an empty grid.
void TPgPrograms::EliminaProgrammaExecute() {
    if (MessageBox("Delete program?", "Panelwright", TButtons::YesNo) != TAnswer::Yes) return;
    THourglass hourglass;
    const int i = programRow_ - 1;
    if (i < 0 || i >= static_cast<int>(ProgramNames.size())) {
        ShowMessage("Error");
        return;
    }
    if (!DeleteFileAt(ProgramNames[size_t(i)])) {
        ShowMessage("Cannot delete " + ProgramNames[size_t(i)]);
        return;
    }
    F.ProgramsModified = false;
    FillProgramLists();
    LoadSelectedProgram(programRow_);
}

// Time 3, clear YES, effect 0 and speed 3 are the defaults BuildProgramLines assumes for rows
// without a file. The effect picture shows only for image steps.
void TPgPrograms::FillStepRow(int row, const std::string& path) {
    const std::string name = ExtractFileName(path);
    SetCell(row, ColFile, name);
    SetCell(row, ColTime, "3");
    SetCell(row, ColCancPrevious, "YES");
    SetCell(row, ColHidden6, path);
    SetCell(row, ColEffect, "");
    SetCell(row, ColHidden7, "0");
    SetEffectPicture(row, IsImageStep(name) ? 0 : -1);
    SetCell(row, ColSpeed, "3");
    SetCell(row, ColPlayFile, "");
    SetStepTextsOfRow(row, true);
}

// The folder is made when missing, before the dialog opens in it. A file goes into the selected
// row when that row has no file. Otherwise Insert opens a row at the selected one, and Add opens
// one after the last.
void TPgPrograms::InsertOrAddFiles(bool insert) {
    const std::string folder = Folder();
    if (!DirectoryExists(folder)) CreateDir(folder);
    if (!FrmSelect) return;
    FrmSelect->SaveMode = false;
    FrmSelect->MultipleSelection = true;
    FrmSelect->Title = insert ? "Select file to insert (text or image)" : "Select file to add (text or image)";
    FrmSelect->Folder = folder;
    FrmSelect->FileName.clear();
    FrmSelect->FilterText = StepFilter;
    ShowModal(FrmSelect);
    if (!FrmSelect->Confirmed) return;
    THourglass hourglass;
    F.ProgramsModified = true;
    std::vector<std::string> files = FrmSelect->ChosenFiles;
    // Insert puts every file at the same row, pushing earlier ones down. For example, with a, b, c
    // chosen and row 4 selected, c, then b, then a go into row 4. They end up as a, b, c in rows 4
    // to 6 above the old step.
    if (insert) std::reverse(files.begin(), files.end());
    const QSignalBlocker quiet(SGRif);
    for (const std::string& file : files) {
        int row = SelectedStepRow();
        if (!CellText(row, ColFile).empty()) {
            if (!insert) row = SGRif->rowCount();
            SGRif->insertRow(row);
            // A not-playing flag goes in at the new row's index, capped at the list's length, so
            // StepPlaying follows the rows.
            const size_t k = std::min(StepPlaying.size(), size_t(row - 1));
            StepPlaying.insert(StepPlaying.begin() + static_cast<long>(k), false);
        }
        // The new row becomes current, so the next file is placed relative to it and the preview
        // shows the last one.
        SGRif->setCurrentCell(row, ColFile);
        FillStepRow(row, file);
    }
    BuildProgramLines();
    PreviewStepFile("");
}

void TPgPrograms::InserisciFileExecute() { InsertOrAddFiles(true); }
void TPgPrograms::AggiungiFileExecute() { InsertOrAddFiles(false); }

// takeItem detaches each cell without deleting it, so the two rows exchange their cells whole, and
// their play flags too.
void TPgPrograms::SwapStepRows(int a, int b) {
    const QSignalBlocker quiet(SGRif);
    for (int col = 0; col < SGRif->columnCount(); ++col) {
        QTableWidgetItem* x = SGRif->takeItem(a, col);
        QTableWidgetItem* y = SGRif->takeItem(b, col);
        SGRif->setItem(a, col, y);
        SGRif->setItem(b, col, x);
    }
    const size_t ka = size_t(a - 1), kb = size_t(b - 1);
    if (ka < StepPlaying.size() && kb < StepPlaying.size()) {
        const bool t = StepPlaying[ka];
        StepPlaying[ka] = StepPlaying[kb];
        StepPlaying[kb] = t;
    }
}

// From row 1 the step wraps to the last row, and the two swap. With 4 rows, rows 1 and 4 change
// places; with one row nothing moves. The current column is kept, or the file column when none is
// current.
void TPgPrograms::SpostaSuExecute() {
    F.ProgramsModified = true;
    const int row = SelectedStepRow();
    const int target = row <= 1 ? StepRowCount() : row - 1;
    if (target == row) return;
    SwapStepRows(row, target);
    SGRif->setCurrentCell(target, SGRif->currentColumn() < 0 ? ColFile : SGRif->currentColumn());
    BuildProgramLines();
}

// From the last row the step wraps to row 1.
void TPgPrograms::SpostaGiuExecute() {
    F.ProgramsModified = true;
    const int row = SelectedStepRow();
    const int target = row >= StepRowCount() ? 1 : row + 1;
    if (target == row) return;
    SwapStepRows(row, target);
    SGRif->setCurrentCell(target, SGRif->currentColumn() < 0 ? ColFile : SGRif->currentColumn());
    BuildProgramLines();
}

// Asks until the name is usable and free, or the operator cancels. A typed extension is dropped.
void TPgPrograms::RinominaProgrammaExecute() {
    const int i = programRow_ - 1;
    if (i < 0 || i >= static_cast<int>(ProgramNames.size())) return;
    const std::string old = ProgramNames[size_t(i)];
    std::string typed = S(SGProgrammi->item(programRow_, 0)->text());
    for (;;) {
        if (!Prompter().InputQuery("Panelwright", "Digit a new name", typed)) return;
        const std::string name = ChangeFileExt(typed, "");
        if (!IsUsableProgramName(name)) {
            ShowMessage(Trim(name).empty() ? "Choose another name" : "Write a file name without folders.");
            continue;
        }
        // One program a name whatever its letter case: only the program itself may have
        // the new name in some case (renamed to another spelling of its own).
        bool exists = false;
        std::string why;
        const std::string taken = NewFilePath(Folder(), name + ".prg", exists, why);
        const std::string renamed = Folder() + name + ".prg";
        // renamed equal to old means the name typed is the program's own. An empty taken means
        // NewFilePath gave no path, and why says so.
        if (taken.empty() || (exists && taken != old) || renamed == old) {
            ShowMessage(taken.empty() ? why : "Choose another name");
            continue;
        }
        if (!RenameFile(old, renamed)) {
            ShowMessage("The program has not been renamed");
            return;
        }
        // The steps in the grid stay with the program they came from, under its new name.
        if (loadedProgram_ == old) loadedProgram_ = renamed;
        FillProgramLists();
        const auto at = std::find(ProgramNames.begin(), ProgramNames.end(), renamed);
        // The program is selected again without reloading, so the grid's steps stay.
        if (at != ProgramNames.end()) SelectProgramRow(static_cast<int>(at - ProgramNames.begin()) + 1);
        return;
    }
}

// Compiles the program on the current row and writes its bytes beside it with the .bin extension.
void TPgPrograms::GBInviaProgrammaClick() {
    const int row = SGProgrammi->currentRow();
    if (row < 1 || !Grafici) return;
    const std::string file = S(SGProgrammi->item(row, 0)->text()) + ".prg";
    const std::string path = Folder() + file;
    if (!FileExists(path)) {
        ShowMessage("File program doesn't exist!");
        return;
    }
    TMemoryStream stream;
    THeaders headers;
    headers.Name = file;
    if (!Grafici->CompileProgram(stream, headers, F.LineAddresses)) {
        ShowMessage("Error creating program");
        return;
    }
    const std::vector<uint8_t>& bytes = stream.Bytes();
    if (!WriteFileAtomic(ChangeFileExt(path, ".bin"), std::string(bytes.begin(), bytes.end())))
        ShowMessage("Cannot write " + ChangeFileExt(path, ".bin"));
}

// ---------------------------------------------------------------- main tick

void TPgPrograms::TickPage() {
    // Runs only while the Programs or Memory page is shown. The lists are filled on the first tick
    // that gets past AskSaveBeforeWallChange; while it returns false, later ticks try again.
    QWidget* page = F.PC->currentWidget();
    if (page != F.TSProgrammi && page != F.TSMemoria) return;
    RefreshPlayColumn();
    if (!ProgramListsLoaded) {
        if (!AskSaveBeforeWallChange()) return;
        ProgramListsLoaded = true;
        FillProgramLists();
        LoadSelectedProgram(programRow_);
    }
    SetShown(CPPlay, PreviewPlaying);
    QAction* editing[] = {F.SalvaProgramma, F.RinominaProgramma, F.EliminaProgramma, F.InserisciFile,
                          F.AggiungiFile,   F.SpostaSu,          F.SpostaGiu};
    // With no programs, every editing action is off and the preview and player are hidden.
    if (ProgramNames.empty()) {
        SetCaption(GLNumFile, QString());
        SetCaption(L1, "Create a program to send file to the graphic display");
        SetCaption(L2, QString());
        for (QAction* a : editing) SetEnabled(a, false);
        for (QWidget* w : {static_cast<QWidget*>(GLFile), static_cast<QWidget*>(Preview), Nav,
                           static_cast<QWidget*>(GBInvia)})
            SetShown(w, false);
        return;
    }
    // Only data rows with a file count as steps.
    int steps = 0;
    for (int r = 1; r <= StepRowCount(); ++r) steps += !CellText(r, ColFile).empty();
    SetCaption(GLNumFile, Q(StepCountText(steps)));
    for (QAction* a : {F.EliminaProgramma, F.InserisciFile, F.AggiungiFile}) SetEnabled(a, true);
    SetCaption(L1, "Insert a file (text or image) in  the program");
    SetCaption(L2, "You can create a new image in the page 'Image', a new txt file in the page 'Text'");
    if (steps >= 1) {
        ValidateStepRows();
        SetEnabled(F.SalvaProgramma, true);
        SetEnabled(F.RinominaProgramma, true);
        SetShown(GLFile, true);
        SetShown(Preview, true);
        SetShown(Nav, true);
    } else {
        SetShown(GLFile, false);
        SetShown(Preview, false);
        SetShown(Nav, false);
    }
    SetShown(GBInvia, false);
    // Moving a step needs at least two steps.
    SetEnabled(F.SpostaSu, steps >= 2);
    SetEnabled(F.SpostaGiu, steps >= 2);
}

void TPgPrograms::TickPreviewSize() {
    if (!Shown(Preview)) return;
    // At most as tall as the step grid beside its caption, and no taller than the wall's
    // dots need at the caption's width (the layout gives it that width).
    int height = SGRif->height() - GLFile->height() - 2;
    // This is the ceiling of caption width times DotsDown over DotsAcross. For example, width 390
    // with 64 by 16 dots gives (6240 + 63) / 64 = 98. With the grid at 210 and the caption at 20,
    // min(188, 98) is 98, above the minimum of 80.
    if (Preview->DotsAcross() > 0)
        height = std::min(height, (GLFile->width() * Preview->DotsDown() + Preview->DotsAcross() - 1) / Preview->DotsAcross());
    height = std::max(Preview->minimumHeight(), height);
    if (Preview->maximumHeight() != height) Preview->setMaximumHeight(height);
}

// The Stop button shows only while a preview plays.
void TPgPrograms::TickPreviewStop() { SetShown(GBStop, PreviewPlaying); }

// ---------------------------------------------------------------- the window's entry points

bool TForm1::SGProgrammiCellChanging(int newRow) { return PgPrograms->SGProgrammiCellChanging(newRow); }
// These forward the window's handlers to this page; the key filter and the actions above reach the
// page through them.
bool TForm1::SGProgrammiKeyDown(int key) { return PgPrograms->SGProgrammiKeyDown(key); }
void TForm1::SGRifClickCell(int row, int col) { PgPrograms->SGRifClickCell(row, col); }
bool TForm1::SGRifKeyDown(int row, int col, int key) { return PgPrograms->SGRifKeyDown(row, col, key); }
bool TForm1::SGRifKeyPress(int row, int col, int ch) { return PgPrograms->SGRifKeyPress(row, col, ch); }
void TForm1::SGRifKeyUp(int row) { PgPrograms->SGRifKeyUp(row); }
std::string TForm1::SGRifGridHint(int row, int col) { return PgPrograms->SGRifGridHint(row, col); }
void TForm1::MenuItem6Click(int tag) { PgPrograms->MenuItem6Click(tag); }
void TForm1::NuovoProgrammaExecute() { PgPrograms->NuovoProgrammaExecute(); }
void TForm1::SalvaProgrammaExecute() { PgPrograms->SalvaProgrammaExecute(); }
void TForm1::EliminaProgrammaExecute() { PgPrograms->EliminaProgrammaExecute(); }
void TForm1::InserisciFileExecute() { PgPrograms->InserisciFileExecute(); }
void TForm1::AggiungiFileExecute() { PgPrograms->AggiungiFileExecute(); }
void TForm1::SpostaSuExecute() { PgPrograms->SpostaSuExecute(); }
void TForm1::SpostaGiuExecute() { PgPrograms->SpostaGiuExecute(); }
void TForm1::RinominaProgrammaExecute() { PgPrograms->RinominaProgrammaExecute(); }
void TForm1::GBInviaProgrammaClick() { PgPrograms->GBInviaProgrammaClick(); }
