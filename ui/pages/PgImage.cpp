// "Image" page: the controls, the pictures between the editor and the image
// files, the image list and the page's steps of the window's timers.
#include "PgImage.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "BitmapImage.h"
#include "ColorToolbar.h"
#include "Controls.h"
#include "Files.h"
#include "Hourglass.h"
#include "Lists.h"
#include "PgImageLogic.h"
#include "QtPlatform.h"
#include "RowPressVeto.h"
#include "Unit1.h"
#include "Unitgraphic.h"
#include "WidgetState.h"

namespace {
// A button's caption and its tooltip. Tools is indexed by tool number, which is also the
// button-group id that ToolClick receives and the index into GBVal.
struct TToolInfo {
    const char* caption;
    const char* hint;
};
// By tool number.
const TToolInfo Tools[13] = {
    {"Zoom", "Zoom"},         {"Select", "Selection"},        {"Dropper", "Dropper"}, {"Eraser", "Eraser"},
    {"Pencil", "Pencil"},     {"Line", "Polyline"},           {"Brush", "Brush"},     {"Spray", "Spray"},
    {"Fill", "Fill"},         {"Rectangle", "Rectangle"},     {"Rounded", "RoundRectangle"},
    {"Ellipse", "Ellipse"},   {"Text", "Text"},
};
// The pen buttons' group ids are these sizes, not their indexes, so PenClick receives 1 to 9, and
// GBPen[0] is size 1.
const int PenSizes[5] = {1, 3, 5, 7, 9};
// Indexed by the tag that SelectionClick receives. Tag 4 has no caption or hint, and tags 4 and 5
// are hidden, so only tags 0 to 3 are placed on the bar.
const TToolInfo Selections[6] = {
    {"Delete", "Delete selection"}, {"Cut", "Cut selection"}, {"Copy", "Copy selection"},
    {"Paste", "Paste selection"},   {"", ""},                 {"Crop", "Crop to the selection"},
};

// Builds a text-only button that stretches across its cell. The tooltip is set only for a
// non-empty hint.
QToolButton* MakeToolButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                            bool checkable = false) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    if (!hint.isEmpty()) b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The editor keeps the focus (Delete and the clipboard act on it).
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The button takes its text, enabled state and click from the window's action, so enabling or
// disabling the action does the same to the button.
QToolButton* ActionButton(QWidget* parent, const char* name, QAction* action) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// An empty bar with a zero-margin grid. Callers reach the grid through layout() with a
// static_cast, which depends on it being a QGridLayout.
QWidget* OptionBar(QWidget* parent, const char* name) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* l = new QGridLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    return w;
}
}  // namespace

// The page grid has the tool bar in row 0 across all three columns. Row 1 holds the tool column,
// the editor and the image list. Only the editor's column and row 1 stretch, so the window's
// growth goes to the editor.
TPgImage::TPgImage(TForm1& form, QWidget* tab) : TPage(form, tab) {
    auto* grid = new QGridLayout(tab);

    // The page's tool bar above the editor.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    bar->addWidget(ActionButton(tab, "GBNuova", F.NuovaImmagine));
    bar->addWidget(ActionButton(tab, "GBSalva", F.SalvaImmagine));
    bar->addWidget(ActionButton(tab, "GBSalvaCome", F.SalvaImmagineCome));
    bar->addWidget(ActionButton(tab, "GBElimina", F.EliminaImmagine));
    bar->addWidget(ActionButton(tab, "GBCancella", F.CancellaImmagine));
    bar->addWidget(ActionButton(tab, "GBImporta", F.ImportaImmagine));
    // Adds a sunken vertical line to the tool bar at the current position. It captures bar by
    // reference.
    auto separator = [&] {
        auto* line = new QFrame(tab);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        bar->addWidget(line);
    };
    separator();
    GBReverse = MakeToolButton(tab, "GBReverse", "Reverse", "Reverse");
    GBUndo = MakeToolButton(tab, "GBUndo", "Undo", "Undo");
    GBRedo = MakeToolButton(tab, "GBRedo", "Redo", "Redo");
    // These three keep their natural width, unlike the expanding default of MakeToolButton.
    for (QToolButton* b : {GBReverse, GBUndo, GBRedo}) {
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        bar->addWidget(b);
    }
    bar->addStretch();
    GBInviaImmagine = ActionButton(tab, "GBInviaImmagine", F.InviaImmagine);
    GBInviaBmp = ActionButton(tab, "GBInviaBmp", F.InviaFileBmp);
    // With MenuButtonPopup the button's main part triggers InviaFileBmp, and its arrow opens this
    // menu holding LoadReverse.
    PMLoad = new QMenu(GBInviaBmp);
    PMLoad->setObjectName("PMLoad");
    PMLoad->addAction(F.LoadReverse);
    GBInviaBmp->setMenu(PMLoad);
    GBInviaBmp->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addWidget(GBInviaImmagine);
    bar->addWidget(GBInviaBmp);
    grid->addLayout(bar, 0, 0, 1, 3);

    // The tool column: tools, the option bar of the tool, the colours.
    auto* toolColumn = new QWidget(tab);
    toolColumn->setObjectName("PTools");
    auto* column = new QVBoxLayout(toolColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    TBStrumenti = new QWidget(tab);
    TBStrumenti->setObjectName("TBStrumenti");
    auto* tools = new QGridLayout(TBStrumenti);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(2);
    auto* toolGroup = new QButtonGroup(TBStrumenti);
    // Counts only the placed buttons, so the hidden dropper leaves no gap. Each button goes to row
    // cell / 2, column cell % 2, so twelve placed buttons fill six rows of two.
    int cell = 0;
    for (int t = 0; t < 13; ++t) {
        GBVal[size_t(t)] =
            MakeToolButton(TBStrumenti, QString("GBVal%1").arg(t), Tools[t].caption, Tools[t].hint, true);
        toolGroup->addButton(GBVal[size_t(t)], t);
        // The dropper button still joins the group, so ChooseTool can check it by its number even
        // though it is never shown.
        if (t == TImageEditor::ToolDropper) {
            GBVal[size_t(t)]->hide();
            continue;
        }
        tools->addWidget(GBVal[size_t(t)], cell / 2, cell % 2);
        ++cell;
    }
    column->addWidget(TBStrumenti);

    auto* options = new QWidget(tab);
    options->setObjectName("POptions");
    auto* optionLayout = new QVBoxLayout(options);
    optionLayout->setContentsMargins(0, 0, 0, 0);
    TBVal = OptionBar(options, "TBVal");
    auto* penGroup = new QButtonGroup(TBVal);
    for (int i = 0; i < 5; ++i) {
        const int size = PenSizes[i];
        // The object name comes from the size, for example "GB5" for the pen of size 5.
        GBPen[size_t(i)] = MakeToolButton(TBVal, QString("GB%1").arg(size), QString::number(size),
                                          QString("Pen size %1").arg(size), true);
        penGroup->addButton(GBPen[size_t(i)], size);
        static_cast<QGridLayout*>(TBVal->layout())->addWidget(GBPen[size_t(i)], 0, i);
    }
    GBPen[0]->setChecked(true);
    TBZoom = OptionBar(options, "TBZoom");
    GBMeno = MakeToolButton(TBZoom, "GBMeno", "Zoom -", "Zoom out");
    GBPiu = MakeToolButton(TBZoom, "GBPiu", "Zoom +", "Zoom in");
    GBReal = MakeToolButton(TBZoom, "GBReal", "Fit", "Fit to the window");
    // Places Zoom -, Zoom + and Fit side by side in row 0.
    for (int i = 0; i < 3; ++i)
        static_cast<QGridLayout*>(TBZoom->layout())->addWidget(std::array{GBMeno, GBPiu, GBReal}[size_t(i)], 0, i);
    TBFont = OptionBar(options, "TBFont");
    GBFont = MakeToolButton(TBFont, "GBFont", "Font ...", "Font");
    static_cast<QGridLayout*>(TBFont->layout())->addWidget(GBFont, 0, 0);
    CBFont = new QComboBox(TBFont);
    CBFont->setObjectName("CBFont");
    CBFont->setEditable(true);
    CBFont->setInsertPolicy(QComboBox::NoInsert);
    // Editable without inserting, so a typed size is not added to the list. The box starts hidden.
    for (const char* s : {"8", "10", "12", "14", "18", "20", "28", "32", "48"}) CBFont->addItem(s);
    InstallNumericKeyFilter(CBFont);
    CBFont->hide();
    TBDropper = OptionBar(options, "TBDropper");
    // Tags 0 to 3 fill a two-by-two grid: tag 2 goes to row 1, column 0.
    for (int tag = 0; tag < 6; ++tag) {
        GBSel[size_t(tag)] = MakeToolButton(TBDropper, QString("GBSel%1").arg(tag), Selections[tag].caption,
                                            Selections[tag].hint);
        if (tag >= 4) {
            GBSel[size_t(tag)]->hide();  // the crop button and one that does nothing
            continue;
        }
        static_cast<QGridLayout*>(TBDropper->layout())->addWidget(GBSel[size_t(tag)], tag / 2, tag % 2);
    }
    // Measures each bar's preferred height before hiding it, and keeps the tallest for the shared
    // place.
    int optionsHeight = 0;
    for (QWidget* w : {TBVal, TBZoom, TBFont, TBDropper}) {
        optionLayout->addWidget(w);
        optionsHeight = std::max(optionsHeight, w->sizeHint().height());
        w->hide();
    }
    // The pen-size bar is shown first, to match the pencil chosen at the end of the constructor
    // and the size-1 button checked above.
    TBVal->show();
    // The bars take turns at one place: the colours below do not move.
    options->setFixedHeight(optionsHeight);
    column->addWidget(options);

    CT = new TColorToolbar(tab);
    column->addWidget(new QLabel("Colours", tab));
    column->addWidget(CT);
    column->addStretch();
    // As wide as its widest option bar: the editor does not move when the bars take turns.
    int toolsWidth = TBStrumenti->sizeHint().width();
    for (QWidget* w : {TBVal, TBZoom, TBFont, TBDropper}) toolsWidth = std::max(toolsWidth, w->sizeHint().width());
    toolColumn->setFixedWidth(toolsWidth);
    grid->addWidget(toolColumn, 1, 0);

    // The editor with its help line.
    GLHelp = MakeLabel(tab, "GLHelp");
    // Reserves one text line even while the help is empty, so the editor below keeps its place.
    GLHelp->setMinimumHeight(GLHelp->fontMetrics().height() + 2);
    Image = new TImageEditor(tab);
    Image->SetModuleSize(96, 16);
    Image->setContextMenuPolicy(Qt::CustomContextMenu);
    CT->SetEditor(Image);
    auto* editorColumn = new QVBoxLayout;
    editorColumn->addWidget(GLHelp);
    editorColumn->addWidget(Image, 1);
    grid->addLayout(editorColumn, 1, 1);

    // The image list.
    SGImmagini = new QTableWidget(0, 1, tab);
    SGImmagini->setObjectName("SGImmagini");
    SGImmagini->setHorizontalHeaderLabels({"Images"});
    SGImmagini->horizontalHeader()->setStretchLastSection(true);
    SGImmagini->verticalHeader()->hide();
    SGImmagini->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGImmagini->setSelectionMode(QAbstractItemView::SingleSelection);
    SGImmagini->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGImmagini->setFixedWidth(200);
    grid->addWidget(SGImmagini, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    // The page's popup menu, on the editor.
    PMImage = new QMenu(tab);
    PMImage->setObjectName("PMImage");
    PMImage->addAction(F.InviaImmagine);
    PMImage->addSeparator();
    PMImage->addAction(F.ImportaImmagine);
    PMImage->addSeparator();
    PMImage->addAction(F.NuovaImmagine);
    PMImage->addAction(F.SalvaImmagine);
    PMImage->addAction(F.EliminaImmagine);
    // The popup appears only while the editor accepts changes.
    QObject::connect(Image, &QWidget::customContextMenuRequested, tab, [this] {
        if (!Image->ReadOnly()) PMImage->popup(QCursor::pos());
    });

    // Actions and buttons.
    QObject::connect(F.NuovaImmagine, &QAction::triggered, tab, [this] { NuovaImmagineExecute(); });
    QObject::connect(F.SalvaImmagine, &QAction::triggered, tab, [this] { SalvaImmagineExecute(); });
    QObject::connect(F.SalvaImmagineCome, &QAction::triggered, tab, [this] { SalvaImmagineComeExecute(); });
    QObject::connect(F.EliminaImmagine, &QAction::triggered, tab, [this] { EliminaImmagineExecute(); });
    QObject::connect(F.CancellaImmagine, &QAction::triggered, tab, [this] { CancellaImmagineExecute(); });
    QObject::connect(F.ImportaImmagine, &QAction::triggered, tab, [this] { ImportaImmagineExecute(); });
    QObject::connect(F.InviaImmagine, &QAction::triggered, tab, [this] { F.InviaImmagineExecute(); });
    QObject::connect(F.InviaFileBmp, &QAction::triggered, tab, [this] { F.InviaFileBmpExecute(); });
    QObject::connect(GBReverse, &QToolButton::clicked, tab, [this] { ReverseClick(); });
    QObject::connect(GBUndo, &QToolButton::clicked, tab, [this] { UndoClick(); });
    QObject::connect(GBRedo, &QToolButton::clicked, tab, [this] { RedoClick(); });
    QObject::connect(toolGroup, &QButtonGroup::idClicked, tab, [this](int tool) { ToolClick(tool); });
    QObject::connect(penGroup, &QButtonGroup::idClicked, tab, [this](int size) { PenClick(size); });
    for (int tag = 0; tag < 6; ++tag)
        QObject::connect(GBSel[size_t(tag)], &QToolButton::clicked, tab, [this, tag] { SelectionClick(tag); });
    QObject::connect(GBMeno, &QToolButton::clicked, tab, [this] { Image->ZoomOut(); });
    QObject::connect(GBPiu, &QToolButton::clicked, tab, [this] { Image->ZoomIn(); });
    QObject::connect(GBReal, &QToolButton::clicked, tab, [this] { Image->FitToClient(); });
    QObject::connect(GBFont, &QToolButton::clicked, tab, [this] { GBFontClick(); });
    QObject::connect(CBFont, &QComboBox::textActivated, tab, [this] { CBFontChange(); });

    // The editor's marks.
    QObject::connect(Image, &TImageEditor::changedFlagChanged, tab,
                     [this](bool changed) { F.ImageModified = changed; });
    QObject::connect(Image, &TImageEditor::toolNameRequested, tab, [this] { F.StandardDrawer1GetToolName(); });

    // There is no veto on a row change by key: a refused change selects the old row again.
    // A press on another row is asked about before the list moves.
    QObject::connect(SGImmagini, &QTableWidget::currentCellChanged, tab,
                     [this](int row, int column, int previousRow, int previousColumn) {
                         // Ignores the changes that RefreshImageList and SelectRow make
                         // themselves, and the row of -1 that clearing the list gives. When the
                         // change is refused, SelectRow puts back ImageRow under the same guard,
                         // so the return does not ask again.
                         if (selectingRow_ || row < 0) return;
                         bool allow = true;
                         F.SGImmaginiCellChanging(previousRow, previousColumn, row, column, allow);
                         if (!allow) SelectRow(ImageRow);
                     });
    // Asks before a press moves the list, using ImageRow as the previous row. When the answer is
    // yes it selects the pressed row itself. It returns the answer to the veto.
    new TRowPressVeto(SGImmagini, [this](int row) {
        bool allow = true;
        F.SGImmaginiCellChanging(ImageRow, 0, row, 0, allow);
        if (allow) SelectRow(row);
        return allow;
    });
    // Any tab change clears the failed-save mark, so the save question can come again once the
    // page is back.
    QObject::connect(F.PC, &QTabWidget::currentChanged, tab, [this] { wallSaveFailed_ = false; });

    // The font changes only when the dialog is accepted, and the return value tells the caller
    // whether it was.
    FontDialog = [this](QFont& font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, &F, "Font");
        if (ok) font = chosen;
        return ok;
    };
    // Starts with the pencil and checks its button.
    ChooseTool(TImageEditor::ToolPencil);
}

// The wall in pixels: for example, 3 modules across and 2 down give 288 by 32.
int TPgImage::WallWidth() const { return F.Across() * 96; }
int TPgImage::WallHeight() const { return F.Down() * 16; }

// ---------------------------------------------------------------- pictures

TBitmap TPgImage::EditorPicture() const { return BitmapFromImage(Image->GetImage()); }

void TPgImage::SetEditorPicture(const TBitmap& picture, TImageEditor::Update how) {
    Image->SetImage(ImageFromBitmap(picture), how);
}

// False when the conversion gives an empty bitmap.
bool TPgImage::EditorToBitmap(TBitmap& bitmap, bool reverse) {
    bitmap = PictureToFileBitmap(EditorPicture(), reverse, F.LitColour);
    return bitmap.Width() > 0 && bitmap.Height() > 0;
}

// With replace, the picture is built from the source alone. Otherwise the editor's current picture
// goes in with it. A null editor or an empty result returns false and leaves the editor as it was.
bool TPgImage::BitmapToEditor(TImageEditor* editor, const TBitmap* source, bool replace, TImageEditor::Update how) {
    if (!editor) return false;
    const TBitmap current = replace ? TBitmap() : BitmapFromImage(editor->GetImage());
    const TBitmap picture = FileBitmapToPicture(replace ? nullptr : &current, source, replace, WallWidth(),
                                                WallHeight(), F.LitColour, F.UnlitColour);
    if (picture.Width() <= 0 || picture.Height() <= 0) return false;
    editor->SetImage(ImageFromBitmap(picture), how);
    return true;
}

// WorkBitmap always becomes a wall-sized bitmap in the unlit colour. Only apply puts it in the
// editor, fitted to the window, with the pencil, pen size 1 and value 1.
void TPgImage::NewBlankImage(bool apply) {
    WorkBitmap = TBitmap(WallWidth(), WallHeight(), TPixelFormat::pf24bit, F.UnlitColour);
    if (!apply) return;
    SetEditorPicture(WorkBitmap, TImageEditor::Update::Load);
    Image->FitToClient();
    ChooseTool(TImageEditor::ToolPencil);
    GBPen[0]->setChecked(true);
    Image->SetValue(1);
}

// The module counts go to Grafici before the .bmp files of its geometry folder are listed. Without
// Grafici the pattern has no folder. The guard keeps the refilled rows from asking about a row
// change.
void TPgImage::RefreshImageList() {
    THourglass hourglass;
    if (Grafici) Grafici->SetModules(F.Across(), F.Down());
    ListFiles(&ImageNames, true, (Grafici ? Grafici->GeometryFolder() : std::string()) + "*.bmp");
    selectingRow_ = true;
    SGImmagini->setRowCount(static_cast<int>(ImageNames.size()));
    for (size_t i = 0; i < ImageNames.size(); ++i) {
        auto* item = new QTableWidgetItem(Q(ImageListName(ImageNames[i])));
        SGImmagini->setItem(static_cast<int>(i), 0, item);
    }
    selectingRow_ = false;
}

// A row outside the list or a missing file returns silently and leaves the editor alone. A read
// failure shows the file name and the reason. A loaded picture replaces the editor's, and the
// changed flag is cleared.
void TPgImage::LoadSelectedImage(int row) {
    if (row < 0 || row >= static_cast<int>(ImageNames.size())) return;
    const std::string& path = ImageNames[size_t(row)];
    if (!FileExists(path)) return;
    THourglass hourglass;
    std::string why;
    if (!WorkBitmap.LoadFromFile(path, &why)) {
        ShowMessage("Cannot read " + ExtractFileName(path) + ": " + why);
        return;
    }
    BitmapToEditor(Image, &WorkBitmap, true);
    Image->SetChanged(false);
}

// The editor's picture goes through ScratchBitmap, is snapped to the lit and unlit colours, and is
// set back with Update::Amend.
void TPgImage::SnapToPanelColours() {
    ScratchBitmap = EditorPicture();
    ::SnapToPanelColours(ScratchBitmap, F.LitColour, F.UnlitColour);
    SetEditorPicture(ScratchBitmap, TImageEditor::Update::Amend);
}

// A row outside the list clears the current cell. ImageRow never goes below 0: row -1 leaves
// nothing selected but ImageRow at 0.
void TPgImage::SelectRow(int row) {
    selectingRow_ = true;
    if (row >= 0 && row < SGImmagini->rowCount())
        SGImmagini->setCurrentCell(row, 0);
    else
        SGImmagini->setCurrentCell(-1, -1);
    selectingRow_ = false;
    ImageRow = std::max(0, row);
}

// Compares against the names shown in the list, not the file paths, and returns -1 when none
// matches.
int TPgImage::FindRow(const std::string& listName) const {
    std::vector<std::string> names;
    for (const std::string& p : ImageNames) names.push_back(ImageListName(p));
    int index = -1;
    return FindInList(names, listName, index) ? index : -1;
}

void TPgImage::ChooseTool(int tool) {
    Image->SetTool(tool);
    // A tool number outside 0 to 12 still goes to the editor, but no button is checked.
    if (tool >= 0 && tool < 13) GBVal[size_t(tool)]->setChecked(true);
}

// ---------------------------------------------------------------- window steps

void TPgImage::FormShowColours() {
    // The colour bar lists unlit before lit. The editor's text font keeps its family and size,
    // with bold, italic, underline and strike-out cleared.
    const QColor lit(RgbOf(F.LitColour)), unlit(RgbOf(F.UnlitColour));
    CT->Clear();
    CT->AddColour(unlit);
    CT->AddColour(lit);
    Image->SetBackColour(unlit);
    Image->SetForeColour(lit);
    Image->SetPanelColours(lit, unlit);
    QFont font = Image->TextFont();
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    Image->SetTextFont(font);
}

// True lets the wall refresh go ahead. A drawing is offered for saving only when it is changed and
// sized in whole modules: 192 by 32 is asked about and saved as 2 by 2 modules, while 100 by 16
// returns true at once. Answering No keeps go true, so the drawing is dropped.
bool TPgImage::AskSaveBeforeWallChange() {
    const int w = Image->GetImageWidth(), h = Image->GetImageHeight();
    // Only a drawing of some wall is offered for saving; the refresh drops anything else.
    if (!Image->Changed() || w <= 0 || h <= 0 || w % 96 || h % 16) return true;
    // The question is open (the tick runs inside it), or its save failed: not asked again
    // on every tick, which would leave the operator only No, but when the page is next shown.
    if (askingWallChange_ || wallSaveFailed_) return false;
    askingWallChange_ = true;
    bool go = true;
    // A failed save returns false and sets wallSaveFailed_, which stops the question until the
    // next tab change.
    if (MessageBox("Save changes?", "Panelwright", TButtons::YesNo) == TAnswer::Yes) {
        go = SaveImage(w / 96, h / 16);
        wallSaveFailed_ = !go;
    }
    askingWallChange_ = false;
    return go;
}

// Runs only while the Image tab is shown. An editor size unlike the wall's means the geometry
// changed. The list is refreshed and a blank picture is marked unchanged before the first file
// loads, so a failed load leaves an unchanged blank.
void TPgImage::TickPage() {
    if (F.PC->currentWidget() != F.TSImmagine) return;
    if (Image->GetImageWidth() != WallWidth() || Image->GetImageHeight() != WallHeight()) {
        if (!AskSaveBeforeWallChange()) return;
        RefreshImageList();
        NewBlankImage(true);
        Image->SetChanged(false);
        LoadSelectedImage(0);
        SelectRow(0);
    }
    const int tool = Image->Tool();
    // The text tool draws on black, and every other tool draws on the unlit colour.
    Image->SetBackColour(tool == TImageEditor::ToolText ? QColor(Qt::black) : QColor(RgbOf(F.UnlitColour)));
    // The value is written back only when PenSizeForTool gives a different one.
    const int pen = PenSizeForTool(tool, Image->Value());
    if (pen != Image->Value()) Image->SetValue(pen);
    // Undo and Redo are enabled only while the drawing is changed.
    SetEnabled(GBUndo, Image->Changed() && Image->CanUndo());
    SetEnabled(GBRedo, Image->Changed() && Image->CanRedo());
    SetCaption(GLHelp, Q(ToolHelpText(tool)));
}

// Exactly one bar is shown, and the pen-size bar is the default.
void TPgImage::TickOptionToolbars() {
    QWidget* shown = TBVal;
    switch (OptionToolBarFor(Image->Tool())) {
        case OptionToolBar::Zoom: shown = TBZoom; break;
        case OptionToolBar::Font: shown = TBFont; break;
        case OptionToolBar::Dropper: shown = TBDropper; break;
        case OptionToolBar::PenSizes: break;
    }
    for (QWidget* w : {TBVal, TBZoom, TBFont, TBDropper}) SetShown(w, w == shown);
}

// Acts on Delete only while the focus is in the image list or inside it, and returns true when the
// key is used, so Delete in the editor is left to the editor.
bool TPgImage::DeleteKey(int key) {
    if (key != Qt::Key_Delete) return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != SGImmagini && !SGImmagini->isAncestorOf(focus))) return false;
    EliminaImmagineExecute();
    return true;
}
