/*
 * Builds and drives a modal file chooser that stays in one folder. The caller fills the public
 * fields (Folder, FilterText, FilterIndex, FileName, SaveMode, MultipleSelection, Title) before
 * showing it. showEvent then runs FormShow, which fills the type box, lists the matching files and
 * sets the title and button text for the mode. Picking an entry copies its name into the name box,
 * while typing clears the list selection so the typed name wins. GBApriClick turns the choice into
 * full paths, sets Confirmed, FileName and ChosenFiles, and accepts; done resets the mode fields
 * on every close.
 */
#include "Unitselect.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "Controls.h"
#include "FileSelect.h"
#include "Files.h"
#include "Platform.h"
#include "QtPlatform.h"
#include "Utils.h"
#include "WidgetState.h"

TDialogSlot<TFrmSelect> FrmSelect;

namespace {
// Any key in the name box: the typed name counts, not the list's selection.
class TNameKeys final : public QObject {
public:
    // The filter is parented to the dialog, so the dialog deletes it; it keeps a reference to that
    // same dialog.
    explicit TNameKeys(TFrmSelect& dialog) : QObject(&dialog), d_(dialog) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Press and release both clear the selection. GBApriClick takes its several-files branch
        // only with two or more selected entries, so after any typing it works from the typed
        // name.
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) d_.LBFiles->clearSelection();
        // On release the line edit already holds the new text, so the hint shows the path for what
        // is now typed.
        if (e->type() == QEvent::KeyRelease) d_.UpdateNameHint();
        // Returning false lets every key reach the line edit.
        return false;
    }

private:
    TFrmSelect& d_;
};
}  // namespace

TFrmSelect::TFrmSelect(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmSelect");
    setWindowTitle("Open file");
    UseDialogFrame(this);
    setModal(true);
    resize(520, 420);

    GLLan = MakeLabel(this, "GLLan", "Directory");
    LBDir = new QLineEdit(this);
    LBDir->setObjectName("LBDir");
    LBDir->setEnabled(false);  // the folder is shown, not chosen
    LBFiles = new QListWidget(this);
    LBFiles->setObjectName("LBFiles");
    GLNomeFile = MakeLabel(this, "GLNomeFile", "File Name");
    EdtNomeFile = new QLineEdit(this);
    EdtNomeFile->setObjectName("EdtNomeFile");
    GLTipo = MakeLabel(this, "GLTipo", "Type");
    CBTipo = new QComboBox(this);
    CBTipo->setObjectName("CBTipo");
    GBApri = MakeButton(this, "GBApri", "Open");
    GBAnnulla = MakeButton(this, "GBAnnulla", "Cancel");
    // With autoDefault off, a focused button does not become the dialog's default, so Return is
    // left to the key preview below.
    for (QPushButton* b : {GBApri, GBAnnulla}) b->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(GLLan, 0, 0);
    grid->addWidget(LBDir, 0, 1, 1, 2);
    grid->addWidget(LBFiles, 1, 0, 1, 3);
    grid->addWidget(GLNomeFile, 2, 0);
    grid->addWidget(EdtNomeFile, 2, 1);
    grid->addWidget(GBApri, 2, 2);
    grid->addWidget(GLTipo, 3, 0);
    grid->addWidget(CBTipo, 3, 1);
    grid->addWidget(GBAnnulla, 3, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);

    EdtNomeFile->installEventFilter(new TNameKeys(*this));
    // Each edit reruns the enable rules at once, without waiting for a timer tick.
    connect(EdtNomeFile, &QLineEdit::textChanged, this, [this] { Timer1Timer(); });
    connect(LBFiles, &QListWidget::itemClicked, this, [this] { LBFilesClick(); });
    // A double-click goes straight to GBApriClick, which reads the list selection and the name box
    // as they stand.
    connect(LBFiles, &QListWidget::itemDoubleClicked, this, [this] { GBApriClick(); });
    connect(CBTipo, &QComboBox::activated, this, [this] { CBTipoClick(); });
    connect(GBApri, &QPushButton::clicked, this, [this] { GBApriClick(); });
    connect(GBAnnulla, &QPushButton::clicked, this, [this] { GBAnnullaClick(); });
    InstallKeyPreview(this, [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // Nothing to confirm while the button is off.
            Timer1Timer();
            // Timer1Timer has just set the button from the current text, so a blank name confirms
            // nothing.
            if (GBApri->isEnabled()) GBApriClick();
            // Return is consumed even when nothing was confirmed, so it never reaches a child
            // widget.
            return true;
        }
        if (e->key() == Qt::Key_Escape) {
            GBAnnullaClick();
            return true;
        }
        return false;
    });

    // Besides the timer, Timer1Timer also runs on each text change, on Return and at the end of
    // FormShow.
    Timer1 = DialogTimer(this, [this] { Timer1Timer(); });
}

void TFrmSelect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs after the base class on every showing, so each showing starts from the fields the
    // caller has just set.
    FormShow();
}

void TFrmSelect::FormShow() {
    // Clearing these keeps a cancelled showing from returning an earlier showing's result.
    Confirmed = false;
    ChosenFiles.clear();
    CBTipo->clear();
    for (const std::string& item : FilterItems(FilterText)) CBTipo->addItem(Q(item));
    // With no filter entries, every file is listed with "*.*" and no default extension is added to
    // names.
    if (CBTipo->count() == 0) {
        DefaultExt.clear();
        ListFiles("*.*");
    } else {
        // An out-of-range index falls back to the first entry; for example, 3 with two entries
        // gives 0.
        if (FilterIndex < 0 || FilterIndex >= CBTipo->count()) FilterIndex = 0;
        CBTipo->setCurrentIndex(FilterIndex);
        ApplyFilter(FilterIndex);
    }
    LBDir->setText(Q(Folder));
    EdtNomeFile->setText(Q(FileName));
    UpdateNameHint();
    if (SaveMode) {
        setWindowTitle("Save file");
        GBApri->setText("Save");
        // Saving takes one name, so the list allows one selection. Opening allows extended
        // selection only when MultipleSelection is set.
        LBFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    } else {
        setWindowTitle("Open file");
        GBApri->setText("Open");
        LBFiles->setSelectionMode(MultipleSelection ? QAbstractItemView::ExtendedSelection
                                                    : QAbstractItemView::SingleSelection);
    }
    // A caller's Title replaces the mode title set just above.
    if (!Title.empty()) setWindowTitle(Q(Title));
    Timer1Timer();
}

void TFrmSelect::ApplyFilter(int index) {
    // The mask is taken from the chosen entry's text, and its default extension is kept for
    // completing typed names.
    const std::string mask = FilterMask(S(CBTipo->itemText(index)));
    DefaultExt = DefaultExtensionOf(mask);
    ListFiles(mask);
}

void TFrmSelect::ListFiles(const std::string& mask) {
    LBFiles->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    // ListMaskedFiles decides which names match; each entry gets the style's generic file icon.
    for (const std::string& name : ListMaskedFiles(Folder, mask)) LBFiles->addItem(new QListWidgetItem(icon, Q(name)));
}

void TFrmSelect::CBTipoClick() {
    // currentIndex is -1 when the box is empty, and then nothing is listed again.
    if (CBTipo->currentIndex() >= 0) ApplyFilter(CBTipo->currentIndex());
}

void TFrmSelect::LBFilesClick() {
    // With no current item the name box keeps its text, but the hint is still refreshed.
    if (QListWidgetItem* item = LBFiles->currentItem()) EdtNomeFile->setText(item->text());
    UpdateNameHint();
}

void TFrmSelect::UpdateNameHint() { EdtNomeFile->setToolTip(Q(AddDefaultExtension(S(EdtNomeFile->text())))); }

// Asks ResolveSelectedPath with the folder and the current default extension but, unlike
// GBApriClick, requests no error text.
std::string TFrmSelect::AddDefaultExtension(const std::string& name) const {
    // Masks list files without regard to letter case; a chosen name finds its file the same way.
    return ResolveSelectedPath(Folder, name, DefaultExt);
}

void TFrmSelect::GBApriClick() {
    // Selected entries are collected in list order.
    std::vector<QListWidgetItem*> selected;
    for (int i = 0; i < LBFiles->count(); ++i)
        if (LBFiles->item(i)->isSelected()) selected.push_back(LBFiles->item(i));
    std::string path;
    // When opening with two or more selected, every selected name becomes a path in ChosenFiles,
    // and the last in list order becomes FileName.
    if (!SaveMode && selected.size() >= 2) {
        for (QListWidgetItem* item : selected) ChosenFiles.push_back(AddDefaultExtension(S(item->text())));
        path = ChosenFiles.back();
    } else {
        std::string name;
        // A blank name or a false ChosenPath leaves the dialog open without a message.
        if (Trim(S(EdtNomeFile->text())).empty() || !ChosenPath(EdtNomeFile->text(), name)) return;
        // A typed name stays in this folder.
        if (!IsSelectableFileName(name)) {
            MessageBox("Type a file name only, without a folder.", "Warning", TButtons::Ok);
            return;
        }
        std::string why;
        // A non-empty reason means the name cannot become a path in this folder; it is shown and
        // the dialog stays open.
        path = ResolveSelectedPath(Folder, name, DefaultExt, &why);
        if (!why.empty()) {
            ShowMessage(why);
            return;
        }
        // A folder of that name does not count as an existing file.
        const bool exists = FileExists(path) && !DirectoryExists(path);
        if (SaveMode) {
            // A new file's name follows the file-name rule: no blank at either end, no folder in the way.
            bool taken = false;
            // An empty result means the name breaks the file-name rule; its reason is shown and
            // the dialog stays open.
            if (NewFilePath(path, taken, why).empty()) {
                ShowMessage(why);
                return;
            }
            // The question is asked only for an existing file; any answer but Yes keeps the dialog
            // open.
            if (exists && MessageBox("Overwrite existing file?", "Warning", TButtons::YesNo) != TAnswer::Yes) return;
            if (path.empty()) return;
        } else if (exists) {
            // A single opened file is also the only entry in ChosenFiles.
            ChosenFiles.push_back(path);
        } else {
            ShowMessage("The file doesn't exist");
            return;
        }
    }
    // The result is set only here; accept then closes the dialog through done.
    Confirmed = true;
    FileName = path;
    accept();
}

// reject also ends in done, so a cancel resets the mode fields too.
void TFrmSelect::GBAnnullaClick() { reject(); }

void TFrmSelect::done(int result) {
    // Because of this reset, callers must set SaveMode, MultipleSelection and Title before every
    // showing; Folder, FileName and the filter fields keep their values.
    SaveMode = false;
    MultipleSelection = false;
    Title.clear();
    QDialog::done(result);
}

void TFrmSelect::Timer1Timer() {
    // Open is enabled only while the name box holds a non-blank name.
    SetEnabled(GBApri, !Trim(S(EdtNomeFile->text())).empty());
    const QString folder = Q(Folder);
    for (QWidget* w : std::initializer_list<QWidget*>{LBDir, LBFiles, GLLan})
        if (w->toolTip() != folder) w->setToolTip(folder);
    // The type box is enabled only when there are at least two filters to choose between.
    SetEnabled(CBTipo, CBTipo->count() > 1);
}
