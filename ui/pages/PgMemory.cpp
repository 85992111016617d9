// "Memory Manag." page: the bank list, running and stopping a stored program, erasing banks.
#include "PgMemory.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "Controls.h"
#include "LedMatrix.h"
#include "PgPrograms.h"
#include "PgService.h"
#include "PgText.h"
#include "Platform.h"
#include "ProgramImages.h"
#include "QtPlatform.h"
#include "Unit1.h"
#include "Unitglmod.h"
#include "Unitsrv.h"
#include "Utils.h"
#include "WidgetState.h"

namespace {

// Banks run from 1 to 16. Row r of SGProgRead shows bank r, and row 0 holds the titles, so the
// bank arrays are indexed by r - 1.
constexpr int BankCount = 16;
const char* const ErasedName = "    ";  // the name of an erased bank's header

}  // namespace

TPgMemory::TPgMemory(TForm1& form, QWidget* tab) : TPage(form, tab) {
    auto* layout = new QHBoxLayout(tab);

    // Left half: the programs and the banks they go to.
    auto* send = new QGroupBox("Send programs", tab);
    send->setObjectName("GBSendGroup");
    auto* s = new QVBoxLayout(send);
    SGProg = new QTableWidget(1, 3, send);
    SGProg->setObjectName("SGProg");
    SGProg->horizontalHeader()->hide();
    SGProg->verticalHeader()->hide();
    SGProg->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key press starts editing a cell, so a bank number can be typed into column 1 without a
    // double click.
    SGProg->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    SGProg->setColumnWidth(0, 190);
    SGProg->setColumnWidth(1, 95);
    SGProg->setColumnWidth(2, 40);
    SGProg->setMinimumWidth(345);
    SGProg->verticalHeader()->setDefaultSectionSize(24);
    s->addWidget(SGProg, 1);
    auto* sendRow = new QHBoxLayout;
    GBInviaPrg = MakeButton(send, "GBInviaPrg", "Send to bank", "Send checked programs to their banks");
    GLInvio = MakeLabel(send, "GLInvio");
    sendRow->addWidget(GBInviaPrg);
    sendRow->addWidget(GLInvio, 1);
    s->addLayout(sendRow);
    layout->addWidget(send);

    // Right half: what the banks hold.
    auto* banks = new QGroupBox("Programs in memory", tab);
    banks->setObjectName("GBMemoryGroup");
    auto* m = new QVBoxLayout(banks);
    auto* buttons = new QHBoxLayout;
    GBLeggi = MakeButton(banks, "GBLeggi", "Read", "Read program list");
    GBCancProg = MakeButton(banks, "GBCancProg", "Erase", "Erase selected program");
    GBCancProgMenu = new QToolButton(banks);
    GBCancProgMenu->setObjectName("GBCancProgMenu");
    GBCancProgMenu->setPopupMode(QToolButton::InstantPopup);
    GBCancProgMenu->setArrowType(Qt::DownArrow);
    auto* cancMenu = new QMenu(GBCancProgMenu);
    cancMenu->addAction(F.CancAllProg);
    GBCancProgMenu->setMenu(cancMenu);
    CPMem = new QProgressBar(banks);
    CPMem->setObjectName("CPMem");
    // A range of 0 to 0 makes the bar a busy indicator; TickPage shows it only while the form is
    // Busy.
    CPMem->setRange(0, 0);
    CPMem->setMaximumWidth(90);
    CPMem->hide();
    CPMem->setEnabled(false);
    buttons->addWidget(GBLeggi);
    buttons->addWidget(GBCancProg);
    buttons->addWidget(GBCancProgMenu);
    buttons->addStretch();
    buttons->addWidget(CPMem);
    m->addLayout(buttons);
    // Seventeen rows: the titles in row 0, then one row per bank.
    SGProgRead = new QTableWidget(BankCount + 1, 5, banks);
    SGProgRead->setObjectName("SGProgRead");
    SGProgRead->horizontalHeader()->hide();
    SGProgRead->verticalHeader()->hide();
    SGProgRead->setSelectionMode(QAbstractItemView::SingleSelection);
    SGProgRead->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGProgRead->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGProgRead->setIconSize(QSize(16, 16));
    SGProgRead->verticalHeader()->setDefaultSectionSize(24);
    SGProgRead->horizontalHeader()->setStretchLastSection(true);
    const char* titles[] = {"Bank", "Play", "Program Name", "Size (%)", "Date"};
    const int widths[] = {45, 40, 170, 75, 140};
    for (int c = 0; c < 5; ++c) {
        SGProgRead->setItem(0, c, GridTitleItem(titles[c]));
        SGProgRead->setColumnWidth(c, widths[c]);
    }
    // Column 0 holds the bank number from the start, before any list is read.
    for (int r = 1; r <= BankCount; ++r) SetReadCell(r, 0, std::to_string(r));
    SGProgRead->setMinimumWidth(480);
    // A cell written by anyone but the recolouring has its looks set again at the next tick.
    const QAbstractItemModel* banksModel = SGProgRead->model();
    // The flag makes RefreshProgramListColours redo every cell's colour, font and hint, even when
    // no bank flag has changed.
    const auto stale = [this] { bankLooksStale_ = true; };
    QObject::connect(banksModel, &QAbstractItemModel::dataChanged, tab, stale);
    QObject::connect(banksModel, &QAbstractItemModel::rowsInserted, tab, stale);
    QObject::connect(banksModel, &QAbstractItemModel::modelReset, tab, stale);
    QObject::connect(banksModel, &QAbstractItemModel::layoutChanged, tab, stale);
    m->addWidget(SGProgRead, 1);
    GLLettura = MakeLabel(banks, "GLLettura");
    GLSendProgram = MakeLabel(banks, "GLSendProgram");
    GLSendProgram->hide();
    m->addWidget(GLLettura);
    m->addWidget(GLSendProgram);
    layout->addWidget(banks, 1);

    PMProgRead = new QMenu(SGProgRead);
    PMProgRead->setObjectName("PMProgRead");
    PMProgRead->addAction(F.LeggiListaProg);
    PMProgRead->addAction(F.Run);
    // Stop has no form action; it is created here and connected to GBStopProgClick below.
    StopItem = PMProgRead->addAction("Stop");
    StopItem->setObjectName("StopItem");
    PMProgRead->addAction(F.CancProg);
    PMProgRead->addAction(F.CancAllProg);
    SGProgRead->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(SGProgRead, &QWidget::customContextMenuRequested, Tab, [this](const QPoint& at) {
        const QModelIndex index = SGProgRead->indexAt(at);
        // A right click on a bank row selects that row first, so the menu's Run, Stop and Erase
        // act on that bank; the title row is never selected this way.
        if (index.row() >= 1) SGProgRead->selectRow(index.row());
        PMProgRead->popup(SGProgRead->viewport()->mapToGlobal(at));
    });
    QObject::connect(SGProgRead, &QTableWidget::cellClicked, Tab,
                     [this](int row, int col) { F.SGProgReadClickCell(row, col); });

    BuildSendGrid();

    // Connects an action to a TForm1 handler; the form's handlers forward back to this page.
    auto on = [this](QAction* a, void (TForm1::*handler)()) {
        QObject::connect(a, &QAction::triggered, Tab, [this, handler] { (F.*handler)(); });
    };
    on(F.LeggiListaProg, &TForm1::LeggiListaProgExecute);
    on(F.Run, &TForm1::RunExecute);
    on(StopItem, &TForm1::GBStopProgClick);
    on(F.CancProg, &TForm1::CancProgExecute);
    on(F.CancAllProg, &TForm1::CancAllProgExecute);
    on(F.RunStop, &TForm1::RunStopExecute);
    on(F.CancAllBanks, &TForm1::CancAllBanksExecute);
    QObject::connect(GBLeggi, &QPushButton::clicked, Tab, [this] { F.LeggiListaProgExecute(); });
    QObject::connect(GBCancProg, &QPushButton::clicked, Tab, [this] { F.CancProgExecute(); });
    QObject::connect(GBInviaPrg, &QPushButton::clicked, Tab, [this] { F.GBInviaPrgClick(); });
}

// ---------------------------------------------------------------- the bank link

bool TPgMemory::ConnectBankLink() { return GLMOD && GLMOD->Connect() == 0; }

void TPgMemory::DisconnectBankLink() {
    if (GLMOD) GLMOD->Disconnect();
}

// ---------------------------------------------------------------- cells

QTableWidgetItem* TPgMemory::ReadCell(int row, int col) const {
    // Cells are created on first use: centred, selectable but not editable, and with no picture.
    // Callers therefore never get a null item.
    QTableWidgetItem* item = SGProgRead->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setData(ImageRole, -1);
        SGProgRead->setItem(row, col, item);
    }
    return item;
}

void TPgMemory::SetReadCell(int row, int col, const std::string& text) {
    QTableWidgetItem* item = ReadCell(row, col);
    // Text is written only when it differs, so an unchanged cell is not touched and does not mark
    // the looks stale.
    if (item->text() != Q(text)) item->setText(Q(text));
}

void TPgMemory::ClearReadRow(int row) {
    // Column 0, the bank number, is kept.
    for (int c = 1; c < 5; ++c) {
        QTableWidgetItem* item = ReadCell(row, c);
        item->setText(QString());
        SetCellPicture(item, -1);
        item->setToolTip(QString());
    }
}

int TPgMemory::SelectedBankRow() const {
    const int row = SGProgRead->currentRow();
    // Row 0 (the titles) or no current row (-1) gives 0, which callers take to mean no bank is
    // selected.
    return row >= 1 && row <= BankCount ? row : 0;
}

// ---------------------------------------------------------------- main tick

void TPgMemory::TickPage() {
    // While another tab is shown, only the progress bar is hidden; nothing is read or recoloured.
    if (F.PC->currentWidget() != F.TSMemoria) {
        SetShown(CPMem, false);
        SetEnabled(CPMem, false);
        return;
    }
    RefreshProgramListColours();
    SetShown(CPMem, F.Busy);
    SetEnabled(CPMem, F.Busy);
    // Going offline forgets that the list was read, so the first tick back online reads it again;
    // it also clears every bank's fits-wall flag.
    if (!F.Online) {
        BankListRead = false;
        ClearBankFlags();
    }
    // BankListRead is set before the read, so a read that fails is not retried every tick. The
    // list is read again only after going offline or after an erase of all banks.
    if (!BankListRead && F.Online && !F.DeviceActionRunning()) {
        BankListRead = true;
        F.LeggiListaProgExecute();
    }
    // Ticked programs go to banks of their own.
    std::vector<TSendRow> rows = SendRows();
    const int selected = SGProg->currentRow();
    // Each row other than the one being edited, whose bank cell is all digits, gets the bank that
    // FreeBankNumber returns. A 0, or the same number, leaves the cell unchanged.
    for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
        TSendRow& row = rows[size_t(r - 1)];
        if (r == selected || !IsDigits(row.bank)) continue;
        const int bank = FreeBankNumber(DigitsValue(row.bank, 0), r, true, rows);
        if (bank == 0 || std::to_string(bank) == row.bank) continue;
        // The local copy is updated too, so later rows are checked against the new number; the
        // cell is written with SGProg's signals blocked.
        row.bank = std::to_string(bank);
        const QSignalBlocker quiet(SGProg);
        SGProg->item(r, 1)->setText(Q(row.bank));
    }
}

void TPgMemory::RefreshProgramListColours() {
    // The looks follow the banks' flags and the modality alone: unchanged, and no cell
    // written since, there is nothing to set.
    if (!bankLooksStale_ && bankLooksKey_.online == F.Online && bankLooksKey_.names == BankNames &&
        bankLooksKey_.notRead == BankNotRead && bankLooksKey_.fits == BankFitsWall &&
        bankLooksKey_.playing == BankPlaying)
        return;
    bankLooksKey_ = {F.Online, BankNames, BankNotRead, BankFitsWall, BankPlaying};
    bool repaint = false;
    for (int r = 1; r <= BankCount; ++r) {
        const size_t i = size_t(r - 1);
        // A row's look comes from its name and its read, fits and playing flags. The play cell's
        // text is always cleared, and an empty bank's picture is not set here.
        const TBankRowLook look = BankRowLook(BankNames[i], !BankNotRead[i], BankFitsWall[i], BankPlaying[i]);
        const TRowStyle style = BankRowStyle(look);
        QTableWidgetItem* play = ReadCell(r, 1);
        if (!play->text().isEmpty()) play->setText(QString());
        // A true result from SetCellPicture means the picture changed, and then the viewport is
        // repainted once after the loop.
        if (look != TBankRowLook::Empty && SetCellPicture(play, style.image)) repaint = true;
        const QColor colour = ColorFromWin(style.colour);
        for (int c = 0; c < 5; ++c) {
            QTableWidgetItem* item = ReadCell(r, c);
            // Each property is written only when it differs, which keeps the model quiet when
            // nothing changed.
            if (item->foreground().color() != colour) item->setForeground(colour);
            QFont font = item->font();
            if (font.bold() != style.bold || font.underline() != style.underline) {
                font.setBold(style.bold);
                font.setUnderline(style.underline);
                item->setFont(font);
            }
            const QString hint = Q(SGProgReadGridWideHint(r, c));
            if (item->toolTip() != hint) item->setToolTip(hint);
        }
    }
    if (repaint) SGProgRead->viewport()->update();
    bankLooksStale_ = false;  // the writes above were the looks themselves
}

// ---------------------------------------------------------------- the bank list

void TPgMemory::ClearBankFlags() { BankFitsWall.fill(false); }

void TPgMemory::SetUpBankLink() {
    if (!GLMOD) return;
    // Two tries, a reply timeout built by LinkTimeout from 2000, and the wall's modules across and
    // down are set before each bank operation.
    GLMOD->Tries = 2;
    GLMOD->ReplyTimeout = LinkTimeout(2000);
    GLMOD->PanelAcross = F.Across();
    GLMOD->PanelDown = F.Down();
}

void TPgMemory::ShowProgressBar(bool shown) {
    F.ProgressBar1->setValue(0);
    SetShown(F.ProgressBar1, shown);
}

void TPgMemory::LeggiListaProgExecute() {
    // The link opens through ConnectBankLink, where 0 from Connect means success, and
    // DisconnectBankLink is given as the closing step.
    TDeviceAction action(F, ConnectBankLink, DisconnectBankLink);
    if (!action) return;
    if (!ReadBankListWork()) action.Fail();
}

bool TPgMemory::ReadBankListWork() {
    if (!GLMOD) return false;
    SetCaption(GLSendProgram, "Reading ...");
    ShowProgressBar(true);
    // What a message box closed just before uncovered is painted before the link waits.
    F.repaint();
    ProcessMessages();
    SetUpBankLink();
    GLMOD->Bank = 1;
    SetCaption(GLLettura, "Reading name programs ...");
    GLLettura->repaint();
    bool damaged = false;
    // ReadBankHeaders fills damaged from ReplyDamaged; it only affects the message built below.
    const std::vector<TBankRead> banks = ReadBankHeaders(damaged);
    SetCaption(GLLettura, QString());
    ShowProgressBar(false);
    // When no bank answered the list stays as it was; else the silent banks are marked.
    const bool anyRead = std::any_of(banks.begin(), banks.end(), [](const TBankRead& b) { return b.read; });
    // For example, if bank 5 did not answer but others did, row 5 gets BankNotRead set and every
    // row is rewritten from what was read.
    if (anyRead) {
        ClearBankFlags();
        for (int r = 1; r <= BankCount; ++r) {
            const size_t i = size_t(r - 1);
            const TBankListRow row = BankListRowOf(banks[i]);
            SetReadCell(r, 0, std::to_string(r));
            SetReadCell(r, 1, row.play);
            SetReadCell(r, 2, row.name);
            SetReadCell(r, 3, row.size);
            SetReadCell(r, 4, row.date);
            SetCellPicture(ReadCell(r, 1), row.stored ? StoredImage : -1);
            BankFitsWall[i] = row.fits;
            BankNotRead[i] = !row.read;
            // A bank's name is kept only when BankListRowOf reports that a program is stored
            // there.
            BankNames[i] = row.stored ? banks[i].name : std::string();
            for (int c = 0; c < 5; ++c) ReadCell(r, c)->setTextAlignment(Qt::AlignCenter);
        }
    }
    const std::string message = BankListReadMessage(banks, damaged);
    // An empty message means success; any other text is shown and the action fails.
    if (message.empty()) return true;
    ShowMessage(message);
    return false;
}

std::vector<TBankRead> TPgMemory::ReadBankHeaders(bool& damaged) {
    std::vector<std::string> names, info;
    // A bank counts as read only when BankAnswered has a true entry at its index.
    GLMOD->ReadBankList(nullptr, names, false, info);
    damaged = GLMOD->ReplyDamaged;
    std::vector<TBankRead> banks(BankCount);
    // Banks beyond the returned names stay default-constructed, which means unread with empty
    // text.
    for (size_t i = 0; i < banks.size() && i < names.size(); ++i)
        banks[i] = {i < GLMOD->BankAnswered.size() && GLMOD->BankAnswered[i], names[i], info[i]};
    return banks;
}

// ---------------------------------------------------------------- run and stop

void TPgMemory::SendRunLine(int row, bool stop) {
    // Unlike the bank list, run and stop go through ControllerAddress, with 2 tries and a timeout
    // base of 2000.
    TDeviceAction action(F, ControllerAddress, 2, 2000);
    if (!action) return;
    SetCaption(GLSendProgram, stop ? "Stop ..." : "Run ...");
    F.PgPrograms->ClearPlayFlags();
    // A stop sends one fixed line; a run appends the row number to the prefix, so row 7 sends the
    // prefix followed by 7.
    const std::string text = stop ? std::string("\xA7PRG99") : "\xA7PRG" + std::to_string(row);
    SA->SendTextLine(text, 1, false, F.PgText->TBLum->value(), 1);
    // The playing flag follows what was sent. A stop with row 0 changes no bank flag and only
    // clears the programs' play flags.
    if (row >= 1 && row <= BankCount) BankPlaying[size_t(row - 1)] = !stop;
}

void TPgMemory::RunExecute() {
    const int row = SelectedBankRow();
    if (row >= 1) SendRunLine(row, false);
}

void TPgMemory::GBStopProgClick() { SendRunLine(SelectedBankRow(), true); }

void TPgMemory::RunStopExecute() {
    const int row = SelectedBankRow();
    if (row < 1) return;
    // A playing bank is stopped and any other bank is started, so one command toggles the selected
    // bank.
    const bool playing = BankPlaying[size_t(row - 1)];
    F.PgPrograms->ClearPlayFlags();
    SendRunLine(row, playing);
}

void TPgMemory::SGProgReadClickCell(int row, int col) {
    // Only clicks on the play column of a bank row act.
    if (col != 1 || row < 1 || row > BankCount) return;
    const size_t i = size_t(row - 1);
    const TBankRowLook look = BankRowLook(BankNames[i], !BankNotRead[i], BankFitsWall[i], BankPlaying[i]);
    // Only Stored and Playing banks toggle; every other look does nothing.
    if (look == TBankRowLook::Stored || look == TBankRowLook::Playing) F.RunStopExecute();
}

std::string TPgMemory::SGProgReadGridWideHint(int row, int col) const {
    if (row < 1 || row > BankCount) return "";
    const size_t i = size_t(row - 1);
    return BankListHint(BankNames[i], col, F.Online, BankFitsWall[i]);
}

// ---------------------------------------------------------------- erasing

bool TPgMemory::EraseBank(int bank) {
    // Erasing writes a header whose name is four spaces, with no data and a size of 0.
    GLMOD->Bank = bank;
    return GLMOD->SendFile(nullptr, ErasedName, 0);
}

void TPgMemory::CancProgExecute() {
    const int row = SelectedBankRow();
    if (row < 1) return;
    TDeviceAction action(F, ConnectBankLink, DisconnectBankLink);
    if (!action) return;
    SetCaption(GLSendProgram, "Cancel ...");
    // Pending events are processed so the caption is shown before the link waits.
    ProcessMessages();
    SetUpBankLink();
    if (!EraseBank(row)) {
        ShowMessage(ActionFailureText("Error during cancellation\r\nBank " + std::to_string(row) + ": " +
                                      BankLinkErrorText(GLMOD->LastError)));
        action.Fail();
        // What the bank holds now, not what it held.
        action.Step([this] { return ReadBankListWork(); });
        return;
    }
    // A successful erase only clears this row locally; no list is read.
    ClearErasedRow(row);
}

void TPgMemory::ClearErasedRow(int row) {
    ClearReadRow(row);
    const size_t i = size_t(row - 1);
    // Every flag of the bank is reset and its name is emptied, so the row's look is redrawn at the
    // next tick.
    BankFitsWall[i] = BankPlaying[i] = false;
    BankNotRead[i] = false;  // known empty
    BankNames[i].clear();
}

void TPgMemory::CancAllProgExecute() {
    TDeviceAction action(F, ConnectBankLink, DisconnectBankLink);
    if (!action) return;
    SetCaption(GLSendProgram, "Cancel ...");
    ProcessMessages();
    SetUpBankLink();
    int failed = 0;
    std::string errors;
    // The loop stops after the second failure, so at most two errors are collected; if banks 4 and
    // 9 fail, banks 10 to 16 are not erased.
    for (int bank = 1; bank <= BankCount && failed < 2; ++bank) {
        SGProgRead->selectRow(bank);
        if (EraseBank(bank)) {
            ClearErasedRow(bank);  // at once: the list read after the loop may not come
        } else {
            ++failed;
            errors += "\r\nBank " + std::to_string(bank) + ": " + BankLinkErrorText(GLMOD->LastError);
        }
    }
    if (failed) {
        ShowMessage(ActionFailureText("Error during cancellation" + errors));
        action.Fail();
    }
    // The list is read after the loop whether or not any bank failed.
    action.Step([this] { return ReadBankListWork(); });
}

void TPgMemory::CancAllBanksExecute() {
    // Progress and result go to the service page's label and its test flag, not to this page.
    QLabel* progress = F.PgService->GLCanc;
    SetCaption(progress, "Erase ...");
    TDeviceAction action(F, ConnectBankLink, DisconnectBankLink);
    if (!action) {
        F.PgService->TestSequenceOk = false;
        SetCaption(progress, "Error!");
        return;
    }
    if (!EraseAllBanksWork()) {
        F.PgService->TestSequenceOk = false;
        // A failed erase clears the service test flag, just as a failed link open does.
        action.Fail();
    }
}

bool TPgMemory::EraseAllBanksWork() {
    if (!GLMOD) return false;
    QLabel* progress = F.PgService->GLCanc;
    ProcessMessages();
    SetUpBankLink();
    int failed = 0;
    int error = LinkSuccess;
    // Erases banks 1 to NamesTableBank and stops after the second failure; only the last failure's
    // error code is kept for the tooltip.
    for (int bank = 1; bank <= NamesTableBank && failed < 2; ++bank) {
        SetCaption(progress, QString("Erase bank %1/17  ...").arg(bank));
        // Repainted for each bank so the count shows while the loop runs.
        progress->repaint();
        if (!EraseBank(bank)) {
            ++failed;
            error = GLMOD->LastError;
        }
    }
    SetCaption(progress, failed ? "Error!" : "Ok");
    // The tooltip is cleared on success so an old error does not linger.
    progress->setToolTip(failed ? Q(BankLinkErrorText(error)) : QString());
    // The banks changed: the memory page reads them again when it is next shown ONLINE.
    BankListRead = false;
    return failed == 0;
}

// ---------------------------------------------------------------- the window's entry points

void TForm1::LeggiListaProgExecute() { PgMemory->LeggiListaProgExecute(); }
// Each of these TForm1 handlers forwards to this page, which is how the actions and grid signals
// connected above reach it.
void TForm1::RunExecute() { PgMemory->RunExecute(); }
void TForm1::GBStopProgClick() { PgMemory->GBStopProgClick(); }
void TForm1::RunStopExecute() { PgMemory->RunStopExecute(); }
void TForm1::CancProgExecute() { PgMemory->CancProgExecute(); }
void TForm1::CancAllProgExecute() { PgMemory->CancAllProgExecute(); }
void TForm1::CancAllBanksExecute() { PgMemory->CancAllBanksExecute(); }
void TForm1::SGProgReadClickCell(int row, int col) { PgMemory->SGProgReadClickCell(row, col); }
std::string TForm1::SGProgReadGridWideHint(int row, int col) { return PgMemory->SGProgReadGridWideHint(row, col); }
