/*
 * Builds the names setup dialog. Its controls are a path to an .xls sheet, the columns holding
 * number, name and last name, a row range, name order and alignment, and a preview table of the
 * names these produce. Every option change goes through CBNumeroChange to LoadNamesFromXls. That
 * method rereads the sheet only for a new path, or when the options need cells outside those
 * already read, then rebuilds PreviewRows and RefusedRows from NamesWorkGrid and redraws the
 * table. Saved holds the settings as of the showing, Save or Load, and Cancel writes them back
 * into the controls. BuildNamesTable and SaveNamesToXls convert between the preview, a names table
 * stream and a sheet.
 */
#include "Unitfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Files.h"
#include "Hourglass.h"
#include "MemoryStream.h"
#include "QtPlatform.h"
#include "WidgetState.h"
#include "XlsWriter.h"

TDialogSlot<TFrmFile> FrmFile;

namespace {
QComboBox* MakeCombo(QWidget* parent, const char* name, const QStringList& items, int index) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    c->setCurrentIndex(index);
    return c;
}

// With the "-" entry first, index 0 means no column and index 1 is "A"; without it, index 0 is
// "A".
QStringList Letters(bool withNone) {
    QStringList l;
    if (withNone) l << "-";
    for (char c = 'A'; c <= 'Z'; ++c) l << QString(QChar(c));
    return l;
}

// Signals are blocked so that restoring settings does not start a reload. An index outside the
// list falls back to 0, which is "-" for the number combo and "A" for the others.
void SetIndexQuietly(QComboBox* c, int index) {
    const QSignalBlocker block(c);
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : 0);
}
}  // namespace

TFrmFile::TFrmFile(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmFile");
    setWindowTitle("File setup");
    UseDialogFrame(this);
    setModal(true);

    auto* fileGroup = new QGroupBox("Select the file (xls)", this);
    auto* fileRow = new QHBoxLayout(fileGroup);
    EdtXls = new QLineEdit(fileGroup);
    EdtXls->setObjectName("EdtXls");
    EdtXlsButton = new QToolButton(fileGroup);
    EdtXlsButton->setObjectName("EdtXlsButton");
    EdtXlsButton->setText("...");
    fileRow->addWidget(EdtXls, 1);
    fileRow->addWidget(EdtXlsButton);

    auto* columns = new QGroupBox("Read names and position from", this);
    auto* g = new QGridLayout(columns);
    // By default the number is read from column A, the name from B and the last name from C,
    // matching the defaults of TNamesSettings.
    CBNumero = MakeCombo(columns, "CBNumero", Letters(true), 1);
    CBNome = MakeCombo(columns, "CBNome", Letters(false), 1);
    CBCognome = MakeCombo(columns, "CBCognome", Letters(false), 2);
    g->addWidget(new QLabel("Number", columns), 0, 0);
    g->addWidget(CBNumero, 1, 0);
    g->addWidget(new QLabel("Name", columns), 0, 1);
    g->addWidget(CBNome, 1, 1);
    g->addWidget(new QLabel("Last name", columns), 0, 2);
    g->addWidget(CBCognome, 1, 2);
    auto* rows = new QGroupBox("Rows", columns);
    auto* r = new QGridLayout(rows);
    CSFrom = new QSpinBox(rows);
    CSFrom->setObjectName("CSFrom");
    CSFrom->setRange(1, MaxNameNumber);
    CSFrom->setValue(1);
    CSTo = new QSpinBox(rows);
    CSTo->setObjectName("CSTo");
    CSTo->setRange(1, MaxNameNumber);
    CSTo->setValue(MaxNameNumber);
    r->addWidget(new QLabel("From", rows), 0, 0);
    r->addWidget(CSFrom, 0, 1);
    r->addWidget(new QLabel("To", rows), 1, 0);
    r->addWidget(CSTo, 1, 1);
    g->addWidget(rows, 0, 3, 2, 1);

    auto* options = new QGroupBox("Options", this);
    auto* o = new QGridLayout(options);
    CHPrima = new QCheckBox("Write name before the last name", options);
    CHPrima->setObjectName("CHPrima");
    CHPrima->setChecked(true);
    CBAll = MakeCombo(options, "CBAll", {"Align text to left", "Centre text ", "Align text to right"}, 1);
    o->addWidget(CHPrima, 0, 0, 1, 2);
    o->addWidget(new QLabel("Alignment text", options), 1, 0);
    o->addWidget(CBAll, 1, 1);

    auto* preview = new QGroupBox("Preview", this);
    auto* p = new QVBoxLayout(preview);
    SGFile = new QTableWidget(1, 2, preview);
    SGFile->setObjectName("SGFile");
    SGFile->setHorizontalHeaderLabels({"Number (1-999)", "Names"});
    SGFile->verticalHeader()->hide();
    SGFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGFile->horizontalHeader()->setStretchLastSection(true);
    SGFile->setColumnWidth(0, 120);
    SGFile->setMinimumHeight(220);
    p->addWidget(SGFile);

    GBLoad = new QPushButton("Load", this);
    GBLoad->setObjectName("GBLoad");
    GBLoad->setToolTip("Save and load file in the graphic display");
    // Not an auto-default button, so Enter never presses Load.
    GBLoad->setAutoDefault(false);
    QHBoxLayout* buttons = OkCancelRow(this, GBOk, "GBOk", GBAnnulla, "GBAnnulla", "Save");
    buttons->insertWidget(1, GBLoad);

    auto* top = new QHBoxLayout;
    top->addWidget(columns, 1);
    top->addWidget(options);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileGroup);
    layout->addLayout(top);
    layout->addWidget(preview, 1);
    layout->addLayout(buttons);
    resize(700, 520);

    // activated fires only on a user's choice, not on setCurrentIndex, so ApplySettings does not
    // trigger a rebuild here.
    for (QComboBox* c : {CBNumero, CBNome, CBCognome, CBAll})
        connect(c, &QComboBox::activated, this, [this] { CBNumeroChange(); });
    connect(CHPrima, &QCheckBox::clicked, this, [this] { CBNumeroChange(); });
    // valueChanged also fires on values set from code, which is why ApplySettings blocks these
    // spin boxes.
    for (QSpinBox* s : {CSFrom, CSTo}) connect(s, &QSpinBox::valueChanged, this, [this] { CBNumeroChange(); });
    // A path typed and left (Tab, a click elsewhere, Enter below) is read like a chosen one.
    connect(EdtXls, &QLineEdit::editingFinished, this, [this] { EdtXlsLeft(); });
    connect(EdtXlsButton, &QToolButton::clicked, this, [this] {
        std::string path = S(EdtXls->text());
        // Cancelling the file chooser leaves the path and the sheet as they were.
        if (!Prompter().OpenFileName("", "File xls (*.xls)|*.xls", "", path)) return;
        EdtXls->setText(Q(path));
        // A chosen path is read at once; a typed path waits until the edit is left.
        EdtXlsDialogExit();
    });
    connect(GBOk, &QPushButton::clicked, this, [this] { GBOkClick(); });
    connect(GBAnnulla, &QPushButton::clicked, this, [this] { GBAnnullaClick(); });
    connect(GBLoad, &QPushButton::clicked, this, [this] { GBLoadClick(); });
    InstallOkCancelKeys(
        this,
        [this] {
            // A path typed and confirmed with Enter is read before the settings are saved.
            // EdtXlsLeft clears the modified flag, so editingFinished does not read the same path
            // again.
            if (EdtXls->hasFocus()) EdtXlsLeft();
            GBOkClick();
        },
        [this] { GBAnnullaClick(); });

    Timer1 = DialogTimer(this, [this] { Timer1Timer(); });
    // Saved starts as the controls' defaults, so Cancel before any showing restores those.
    Saved = ControlSettings();
}

void TFrmFile::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// ---- Settings ----

void TFrmFile::ApplySettings(const TNamesSettings& s) {
    EdtXls->setText(Q(s.File));
    SetIndexQuietly(CBNumero, s.ColNumber);
    SetIndexQuietly(CBNome, s.ColName);
    SetIndexQuietly(CBCognome, s.ColLastName);
    CHPrima->setChecked(s.Before);
    SetIndexQuietly(CBAll, s.Alignment);
    // Without the blockers, each setValue would run CBNumeroChange and reload the sheet while the
    // settings are only half applied.
    const QSignalBlocker blockFrom(CSFrom), blockTo(CSTo);
    CSFrom->setValue(s.FromLine);
    CSTo->setValue(s.ToLine);
}

TNamesSettings TFrmFile::ControlSettings() const {
    TNamesSettings s;
    s.File = S(EdtXls->text());
    s.ColNumber = CBNumero->currentIndex();
    s.ColName = CBNome->currentIndex();
    s.ColLastName = CBCognome->currentIndex();
    s.Before = CHPrima->isChecked();
    s.Alignment = CBAll->currentIndex();
    s.FromLine = CSFrom->value();
    s.ToLine = CSTo->value();
    return s;
}

TNamesOptions TFrmFile::Options() const {
    TNamesOptions o;
    // Unlike ControlSettings, these are indexes derived from the column letters; SaveNamesToXls
    // takes a negative number column to mean the "-" entry.
    o.numberColumn = ColumnLetterIndex(S(CBNumero->currentText()));
    o.nameColumn = ColumnLetterIndex(S(CBNome->currentText()));
    o.lastNameColumn = ColumnLetterIndex(S(CBCognome->currentText()));
    o.nameFirst = CHPrima->isChecked();
    o.alignment = CBAll->currentIndex();
    o.fromRow = CSFrom->value();
    o.toRow = CSTo->value();
    return o;
}

// ---- Names ----

bool TFrmFile::LoadNamesFromXls(const std::string& path, std::string* error) {
    bool ok = true;
    // Only the cells the options look at are read; options that look elsewhere read the
    // sheet again.
    const XlsCellRange wanted = NamesSheetRange(Options());
    // An explicit path is always read. Without one, the previous sheet is read again only when the
    // needed cells are not all in loadedRange_, for example when the last name moves to a column
    // outside the range read. Otherwise source is empty and the preview is rebuilt from the cells
    // already held.
    const std::string source =
        !path.empty() ? path : !loadedPath_.empty() && !XlsRangeCovers(loadedRange_, wanted) ? loadedPath_ : "";
    if (!source.empty()) {
        // Clearing before the read means a failed read leaves an empty grid and no loadedPath_, so
        // later option changes do not try that sheet again.
        ClearSheet();
        {
            // The busy cursor lasts only for the read.
            THourglass cursor;
            ok = ReadXlsSheet(source, wanted, NamesWorkGrid, error);
        }
        if (ok) {
            WorkGridOutside1252 = XlsCellsOutside1252(NamesWorkGrid);
            loadedPath_ = source;
            loadedRange_ = wanted;
        }
    }
    // The preview is rebuilt even when nothing was read, so it always follows the current options.
    const TNamesPreview p = BuildNamesPreview(NamesWorkGrid, Options(), WorkGridOutside1252);
    PreviewRows = p.rows;
    RefusedRows = p.refusedRows;
    ShowPreview();
    return ok;
}

void TFrmFile::ClearSheet() {
    NamesWorkGrid = XlsSheet{};
    WorkGridOutside1252.clear();
    loadedPath_.clear();
}

int TFrmFile::BuildNamesTable(TMemoryStream& stream) {
    const std::string table = ::BuildNamesTable(PreviewRows);
    stream.Clear();
    stream.Write(table.data(), table.size());
    // Rewinds the stream so the caller reads the table from its start.
    stream.SetPosition(0);
    // The count is the table's byte length divided by NameRecordSize; for example, 3 ×
    // NameRecordSize bytes gives 3.
    return static_cast<int>(table.size()) / NameRecordSize;
}

bool TFrmFile::SaveNamesToXls(const std::string& path, TMemoryStream& stream, std::string* error) {
    // The whole stream content is copied, whatever the stream's position.
    const std::string table(stream.Bytes().begin(), stream.Bytes().end());
    // With the number combo on "-", keepEmpty is passed as true to NamesTableRecords.
    const bool keepEmpty = ColumnLetterIndex(S(CBNumero->currentText())) < 0;
    // The work grid now holds the exported table, and loadedPath_ is cleared, so LoadNamesFromXls
    // no longer rereads the former sheet by itself.
    ClearSheet();
    NamesWorkGrid = NamesSheet(NamesTableRecords(table, keepEmpty));
    return WriteXlsSheet(path, NamesWorkGrid, error);
}

void TFrmFile::ShowPreview() {
    SGFile->clearContents();
    // The table keeps at least one row, even when the preview is empty.
    SGFile->setRowCount(std::max<int>(1, static_cast<int>(PreviewRows.size())));
    // The names column uses a fixed-width font, so every character takes the same width.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (size_t i = 0; i < PreviewRows.size(); ++i) {
        auto* number = new QTableWidgetItem(Q(PreviewRows[i].number));
        auto* text = new QTableWidgetItem(Q(PreviewRows[i].text));
        text->setFont(fixed);
        SGFile->setItem(static_cast<int>(i), 0, number);
        SGFile->setItem(static_cast<int>(i), 1, text);
    }
}

void TFrmFile::ReportRefused() {
    if (!RefusedRows.empty()) MessageBox(RefusedNamesText(RefusedRows), "Panelwright", TButtons::Ok);
}

// ---- Handlers ----

void TFrmFile::FormShow() {
    // Reset on each showing, so LoadToPanel is true only after a Load in this showing.
    LoadToPanel = false;
    Saved = ControlSettings();
    const std::string path = S(EdtXls->text());
    // A sheet that exists is read. If the read fails, the error is shown and sheetLoaded_ is
    // false.
    sheetLoaded_ = FileExists(path);
    if (sheetLoaded_) {
        std::string error;
        sheetLoaded_ = LoadNamesFromXls(path, &error);
        if (!sheetLoaded_) MessageBox(error, "Panelwright", TButtons::Ok);
        ReportRefused();
    } else {
        // No names of a sheet the dialog no longer names.
        ClearSheet();
        // Rebuilds the preview from the now empty grid.
        LoadNamesFromXls("");
    }
}

void TFrmFile::CBNumeroChange() {
    std::string error;
    // With a sheet loaded, the preview is rebuilt from the held cells, and the sheet is reread
    // only when the options need cells outside loadedRange_.
    if (sheetLoaded_) {
        sheetLoaded_ = LoadNamesFromXls("", &error);
    } else {
        // The sheet named in the edit may have appeared since the dialog was shown.
        const std::string path = S(EdtXls->text());
        // If the file is still missing, the change is ignored and no message is shown.
        if (!FileExists(path)) return;
        sheetLoaded_ = LoadNamesFromXls(path, &error);
    }
    if (!sheetLoaded_) MessageBox(error, "Panelwright", TButtons::Ok);
    ReportRefused();
}

void TFrmFile::EdtXlsLeft() {
    // The modified flag is set only by user edits; clearing it here keeps a second editingFinished
    // from rereading the same path.
    if (!EdtXls->isModified()) return;
    EdtXls->setModified(false);
    EdtXlsDialogExit();
}

void TFrmFile::EdtXlsDialogExit() {
    const std::string path = S(EdtXls->text());
    // An empty path clears the sheet and leaves an empty preview.
    if (path.empty()) {
        ClearSheet();
        sheetLoaded_ = false;
        LoadNamesFromXls("");
        return;
    }
    std::string error;
    sheetLoaded_ = LoadNamesFromXls(path, &error);
    if (!sheetLoaded_) MessageBox(error, "Panelwright", TButtons::Ok);
    ReportRefused();
}

// Save only records the settings; the dialog stays open.
void TFrmFile::GBOkClick() { Saved = ControlSettings(); }

void TFrmFile::GBAnnullaClick() {
    // ApplySettings blocks the controls' signals, so the sheet is not reread while the old
    // settings are put back.
    ApplySettings(Saved);
    reject();
}

void TFrmFile::GBLoadClick() {
    std::string path;
    // When ChosenPath gives no path, nothing happens.
    if (!ChosenPath(EdtXls->text(), path)) return;
    if (!FileExists(path)) {
        ShowMessage("Select file to send");
        return;
    }
    Saved = ControlSettings();
    FileToSend = path;
    LoadToPanel = true;
    accept();
}

void TFrmFile::Timer1Timer() {
    // The row range can be edited only while the number combo is on "-" (index 0), the case where
    // rows are numbered in order.
    const bool range = CBNumero->currentIndex() == 0;
    SetEnabled(CSFrom, range);
    SetEnabled(CSTo, range);
}
