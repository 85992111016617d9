// "Memory Manag." page: the send grid (programs, their banks, the check boxes) and the
// upload of the ticked programs into their banks.
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <memory>
#include <set>

#include "Files.h"
#include "MemoryStream.h"
#include "PgMemory.h"
#include "PgPrograms.h"
#include "Platform.h"
#include "ProgramImages.h"
#include "QtPlatform.h"
#include "StatusPanel.h"
#include "Unit1.h"
#include "Unitglmod.h"
#include "Unitgraphic.h"
#include "Unitsrv.h"
#include "Utils.h"
#include "WidgetState.h"

namespace {

// The bank cell takes digits, kept to 1..16 at every key release.
class TBankKeys final : public QObject {
public:
    using QObject::QObject;
    // The text is run through ClampBankText on each key release and written back only when that
    // changes it. Returning false lets the release go on to the editor.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease)
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
                const QString clamped = Q(ClampBankText(S(edit->text())));
                if (clamped != edit->text()) edit->setText(clamped);
            }
        return false;
    }
};

// Editors of the bank column get the shared numeric key filter and the clamp above. The clamp
// object is a child of the editor, so Qt deletes it along with the editor.
class TBankCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor) {
            InstallNumericKeyFilter(editor);
            editor->installEventFilter(new TBankKeys(editor));
        }
        return editor;
    }
};

// Keys on the grid itself: the name column takes none, the others digits only.
class TSendGridKeys final : public QObject {
public:
    // As a child of the grid, the filter lives as long as the grid does.
    explicit TSendGridKeys(QTableWidget* grid) : QObject(grid), grid_(grid) {}
    // Returning true swallows a key. Keys with no printable text, such as arrows, Tab or Enter,
    // always pass. In the name column every printable key is swallowed; elsewhere one passes only
    // when IsNumericKey accepts its first byte.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint()) return false;
        if (grid_->currentColumn() == 0) return true;
        const std::string ch = S(text.left(1));
        return ch.empty() || !IsNumericKey(static_cast<unsigned char>(ch[0]));
    }

private:
    QTableWidget* grid_;
};

// The cell can be ticked but not edited as text, and starts unchecked. Row 0 holds one as the
// tick-all box, and every data row gets its own.
QTableWidgetItem* CheckItem() {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

// An upload that compiled and fits, waiting for the link.
struct TUpload {
    // row is the send-grid row and bank the nonzero target bank. file is the file name with
    // extension. CompileProgram fills headers and writes the compiled bytes into stream, whose
    // size is checked against BankCapacityBytes.
    int row = 0;
    int bank = 0;
    std::string file;
    THeaders headers;
    TMemoryStream stream;
};

}  // namespace

// The grid is filled before itemChanged is connected, so building it raises no handler calls.
// Changes made while settingChecks_ is set are ignored. A tick change goes through the window to
// SGProgCheckBoxClick, and a data row's bank change goes to SGProgKeyUp.
void TPgMemory::BuildSendGrid() {
    SGProg->setItemDelegateForColumn(1, new TBankCellDelegate(SGProg));
    SGProg->installEventFilter(new TSendGridKeys(SGProg));
    FillSendGrid({});
    QObject::connect(SGProg, &QTableWidget::itemChanged, Tab, [this](QTableWidgetItem* item) {
        if (settingChecks_) return;
        if (item->column() == 2) F.SGProgCheckBoxClick(item->row());
        if (item->column() == 1 && item->row() >= 1) F.SGProgKeyUp(item->row());
    });
}

// Row 0 holds the headings and the tick-all box, and row i holds names[i - 1]. rows collects each
// bank as it is chosen, so FreeBankNumber sees the banks given to earlier rows.
void TPgMemory::FillSendGrid(const std::vector<std::string>& names) {
    settingChecks_ = true;
    SGProg->clearContents();
    SGProg->setRowCount(static_cast<int>(names.size()) + 1);
    SGProg->setItem(0, 0, GridTitleItem("Programs"));
    SGProg->setItem(0, 1, GridTitleItem("Send to bank"));
    SGProg->setItem(0, 2, CheckItem());
    std::vector<TSendRow> rows(names.size());
    for (int i = 1; i <= static_cast<int>(names.size()); ++i) {
        auto* name = new QTableWidgetItem(QIcon(ImageListPixmap(1)), Q(names[size_t(i - 1)]));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        SGProg->setItem(i, 0, name);
        // Each program to its own bank; past 16 the first free one (nothing is ticked yet).
        const int bank = FreeBankNumber(i, i, true, rows);
        rows[size_t(i - 1)].bank = std::to_string(bank);
        auto* cell = new QTableWidgetItem(Q(rows[size_t(i - 1)].bank));
        cell->setTextAlignment(Qt::AlignCenter);
        SGProg->setItem(i, 1, cell);
        SGProg->setItem(i, 2, CheckItem());
        for (int c = 0; c < 3; ++c) SGProg->item(i, c)->setToolTip(Q(SGProgGridWideHint(i, c)));
    }
    settingChecks_ = false;
}

// There is one entry per data row, entry r - 1 for row r. A row without a bank cell gives an empty
// bank text.
std::vector<TSendRow> TPgMemory::SendRows() const {
    std::vector<TSendRow> rows;
    for (int r = 1; r < SGProg->rowCount(); ++r) {
        const QTableWidgetItem* bank = SGProg->item(r, 1);
        rows.push_back({bank ? S(bank->text()) : std::string(), SendTicked(r)});
    }
    return rows;
}

bool TPgMemory::SendTicked(int row) const {
    const QTableWidgetItem* box = SGProg->item(row, 2);
    return box && box->checkState() == Qt::Checked;
}

void TPgMemory::SetSendTicked(int row, bool ticked) {
    if (QTableWidgetItem* box = SGProg->item(row, 2)) box->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// The QSignalBlocker keeps the clamped setText from raising itemChanged, which would call this
// method again. Text already in range is left as it is.
void TPgMemory::SGProgKeyUp(int row) {
    QTableWidgetItem* bank = SGProg->item(row, 1);
    if (!bank) return;
    const QString clamped = Q(ClampBankText(S(bank->text())));
    if (clamped == bank->text()) return;
    const QSignalBlocker quiet(SGProg);
    bank->setText(clamped);
}

// Only row 0's box acts: every data row is set to its state. For example, ticking it with 5
// programs ticks rows 1 to 5, and settingChecks_ keeps those 5 changes out of the handler.
void TPgMemory::SGProgCheckBoxClick(int row) {
    if (row != 0) return;
    const bool all = SendTicked(0);
    settingChecks_ = true;
    for (int r = 1; r < SGProg->rowCount(); ++r) SetSendTicked(r, all);
    settingChecks_ = false;
}

// A data row's tick cell holds a check state and no text, so its hint is asked for with "x".
std::string TPgMemory::SGProgGridWideHint(int row, int col) const {
    const QTableWidgetItem* item = SGProg->item(row, col);
    const std::string text = item ? S(item->text()) : std::string();
    return SendGridHint(col == 2 && row >= 1 ? "x" : text, col);
}

// The first pass builds the TUpload list and reports each refused program. The second opens the
// link once and stores the uploads in order. When none is left, nothing is connected.
void TPgMemory::GBInviaPrgClick() {
    const std::string folder = F.PgPrograms->Folder();
    // Every ticked program is compiled and checked first: one that cannot go to a
    // bank is refused with its message before anything goes on the wire.
    bool ticked = false, found = false;
    std::set<int> banks;
    std::vector<std::unique_ptr<TUpload>> uploads;
    for (int row = 1; row < SGProg->rowCount(); ++row) {
        const QTableWidgetItem* name = SGProg->item(row, 0);
        if (!name || name->text().isEmpty() || !SendTicked(row)) continue;
        ticked = true;
        // The row is selected so that a message shown for it points at its program.
        SGProg->selectRow(row);
        const std::string file = S(name->text()) + ".prg";
        const std::string path = ResolveFileName(folder, file);
        if (path.empty()) {
            ShowMessage("File program doesn't exist!");
            continue;
        }
        found = true;
        auto up = std::make_unique<TUpload>();
        up->row = row;
        up->file = ExtractFileName(path);
        up->bank = BankOfRow(S(SGProg->item(row, 1)->text()), row);
        // A bank of 0, or one already taken by an accepted upload of this click, refuses the
        // program. For example, with rows 2 and 4 both on bank 5, row 2 goes and row 4 gets the
        // message. A refused program reserves no bank.
        if (up->bank == 0 || banks.count(up->bank)) {
            ShowMessage("No free bank for " + up->file + ". Give it a bank from 1 to 16 that no other program uses.");
            continue;
        }
        up->headers.Name = up->file;
        up->headers.Row = row;
        if (!Grafici || !Grafici->CompileProgram(up->stream, up->headers, F.LineAddresses)) {
            ShowMessage("Error creating " + up->file + ". Check files program." +
                        (Grafici && !Grafici->LastError.empty() ? "\r\n" + Grafici->LastError : std::string()));
            continue;
        }
        if (up->stream.Size() > static_cast<size_t>(BankCapacityBytes)) {
            ShowMessage("The size of the program is too long.");
            continue;
        }
        banks.insert(up->bank);
        uploads.push_back(std::move(up));
    }
    // ticked is false when no named row was ticked, and found is false when every ticked file was
    // missing. An empty uploads list after both means each program already had its message.
    if (!ticked) {
        ShowMessage("No program has been selected.\r\nSelect program to send clicking on check box.");
        return;
    }
    if (!found) {
        ShowMessage("No program has been created.\r\nCreate a new program in the page Programs");
        return;
    }
    if (uploads.empty()) return;

    // Its destructor hides the bar and clears both captions on every way out, including the return
    // when connecting fails. Being built before action, it is destroyed after it.
    struct TShown {
        TPgMemory& page;
        ~TShown() {
            page.ShowProgressBar(false);
            SetCaption(page.GLInvio, QString());
            SetCaption(page.GLSendProgram, QString());
        }
    } shown{*this};
    ShowProgressBar(true);
    TDeviceAction action(F, ConnectBankLink, DisconnectBankLink);
    if (!action) return;
    SetCaption(GLSendProgram, "Sending ...");
    // The repaint and ProcessMessages let the caption and bar show before the uploads block the
    // window.
    F.repaint();
    ProcessMessages();
    // The link and bank are set up before each SendFile. A failed send is reported and marks the
    // action failed, but the loop goes on with the remaining uploads.
    for (const auto& up : uploads) {
        SGProg->selectRow(up->row);
        SetUpBankLink();
        GLMOD->Bank = up->bank;
        SetCaption(GLInvio, Q(up->file + " ..."));
        GLInvio->repaint();
        if (!GLMOD->SendFile(&up->stream, up->file, up->headers.Date)) {
            ShowMessage(ActionFailureText("The program " + up->file + " was not stored in bank " +
                                          std::to_string(up->bank) + ": " + BankLinkErrorText(GLMOD->LastError) + "."));
            action.Fail();
        }
    }
    SetCaption(GLInvio, QString());
    SetCaption(GLSendProgram, "Reading ...");
    // The list shows what the banks hold now.
    action.Step([this] { return ReadBankListWork(); });
}

// ---------------------------------------------------------------- the window's entry points

void TForm1::GBInviaPrgClick() { PgMemory->GBInviaPrgClick(); }
// Each of these forwards the window's handler to this page.
void TForm1::SGProgKeyUp(int row) { PgMemory->SGProgKeyUp(row); }
void TForm1::SGProgCheckBoxClick(int row) { PgMemory->SGProgCheckBoxClick(row); }
std::string TForm1::SGProgGridWideHint(int row, int col) { return PgMemory->SGProgGridWideHint(row, col); }
