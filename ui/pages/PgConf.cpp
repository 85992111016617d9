// "Line conf." page: wall preview, wall size and the line-address grid.
#include "PgConf.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <cstring>

#include "Controls.h"
#include "Hourglass.h"
#include "ImageGroupBox.h"
#include "LedMatrix.h"
#include "PgPrograms.h"
#include "PgText.h"
#include "Platform.h"
#include "QtPlatform.h"
#include "StatusPanel.h"
#include "Unit1.h"
#include "Unitdisp.h"
#include "Unitlux.h"
#include "WallLayout.h"
#include "WidgetState.h"

namespace {

// Lays the wall preview out again when its group changes size (a window resize, the
// first layout at show), so the previews never wait for the next tick to be centred.
class TPreviewResizeWatch final : public QObject {
public:
    // The page's tab is the filter's parent, so the filter is deleted along with the tab.
    TPreviewResizeWatch(TForm1& form, TPgConf& page) : QObject(page.Tab), form_(form), page_(page) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // No layout happens while Busy. Returning false lets the group handle its resize as usual.
        if (event->type() == QEvent::Resize && watched == page_.GBPreview && !form_.Busy) page_.LayoutPreview();
        return false;
    }

private:
    TForm1& form_;
    TPgConf& page_;
};
}  // namespace

// Builds the preview group and below it a strip of five columns, each column split from the next
// by a sunken line. It then wires the controls to the window's actions and handlers and creates
// the 100 matrices. BuildTables runs last because it reads V.
TPgConf::TPgConf(TForm1& form, QWidget* tab) : TPage(form, tab) {
    // The preview takes the page's whole width (a 2 x 1 wall needs about 840 pixels);
    // the controls stand in a strip of columns below it.
    auto* layout = new QVBoxLayout(tab);
    GBPreview = new TImageGroupBox("  OFFLINE", tab);
    GBPreview->setObjectName("GBPreview");
    GBPreview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Room for the widest wall (2 across at dot size 3: 838 pixels with the bevels) and the tallest (1 x 2).
    GBPreview->setMinimumSize(880, 300);
    layout->addWidget(GBPreview, 1);
    // The previews are centred on the group's size: lay them out again as soon as it changes.
    GBPreview->installEventFilter(new TPreviewResizeWatch(F, *this));

    auto* strip = new QWidget(tab);
    strip->setObjectName("PLineConfControls");
    strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* columns = new QHBoxLayout(strip);
    columns->setContentsMargins(0, 0, 0, 0);
    auto column = [&](int stretch = 0) {
        auto* g = new QGridLayout;
        g->setVerticalSpacing(4);
        columns->addLayout(g, stretch);
        return g;
    };
    auto separator = [&] {
        auto* line = new QFrame(strip);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        columns->addWidget(line);
    };

    // Wall size and height of the selected display.
    QGridLayout* wallColumn = column();
    CSHor = MakeSpin(strip, "CSHor", 1, F.MaxAcross, 2);
    CSVert = MakeSpin(strip, "CSVert", 1, F.MaxDown, 2);
    wallColumn->addWidget(new QLabel("Displays across", strip), 0, 0);
    wallColumn->addWidget(CSHor, 0, 1);
    wallColumn->addWidget(new QLabel("Displays down", strip), 1, 0);
    wallColumn->addWidget(CSVert, 1, 1);
    LDisplay = MakeLabel(strip, "LDisplay");
    // The width fits the text PixelText gives for 288 x 80, plus 4, so a changing caption never
    // widens its column.
    LDisplay->setMinimumWidth(LDisplay->fontMetrics().horizontalAdvance(Q(PixelText(288, 80))) + 4);
    wallColumn->addWidget(LDisplay, 2, 0, 1, 2);
    auto* heights = new QHBoxLayout;
    heights->setSpacing(6);
    TBx1 = new QToolButton(strip);
    TBx1->setObjectName("TBx1");
    TBx1->setText("x1");
    TBx1->setCheckable(true);
    // This is only the initial state. TickLineAddresses later sets both buttons from the selected
    // display's HeightMode.
    TBx1->setChecked(true);
    TBx2 = new QToolButton(strip);
    TBx2->setObjectName("TBx2");
    TBx2->setText("x2");
    TBx2->setCheckable(true);
    heights->addWidget(TBx1);
    heights->addWidget(TBx2);
    heights->addStretch();
    wallColumn->addLayout(heights, 3, 0, 1, 2);
    separator();

    // Addresses of the selected display's lines.
    QGridLayout* linesColumn = column();
    for (int i = 0; i < 4; ++i) {
        CBLinea[i] = new QComboBox(strip);
        CBLinea[i]->setObjectName(QString("CBLinea%1").arg(i + 1));
        CBLinea[i]->setEditable(true);
        // Typed text never adds an item. CBLineaChange looks the text up among the existing items.
        CBLinea[i]->setInsertPolicy(QComboBox::NoInsert);
        CBLinea[i]->setMinimumWidth(CBLinea[i]->fontMetrics().horizontalAdvance("0000") + 40);
        // Item i holds MinLineAddress + i. CBLineaChange and TickLineAddresses treat the item
        // index as the address minus 1.
        for (int a = F.MinLineAddress; a <= F.MaxLineAddress; ++a) CBLinea[i]->addItem(QString::number(a));
        linesColumn->addWidget(new QLabel(QString("Line %1").arg(i + 1), strip), i, 0);
        linesColumn->addWidget(CBLinea[i], i, 1);
    }
    separator();

    QGridLayout* optionsColumn = column();
    CHVerticale = MakeCheck(strip, "CHVerticale", "Vertical mode");
    CHMostraRip = MakeCheck(strip, "CHMostraRip", "Show repetition");
    CHCP540 = MakeCheck(strip, "CHCP540", "Show CP540 (*)");
    CHTutti = MakeCheck(strip, "CHTutti", "Apply to all");
    int row = 0;
    for (auto* c : {CHVerticale, CHMostraRip, CHCP540, CHTutti}) optionsColumn->addWidget(c, row++, 0);
    separator();

    // Line creation, brightness levels and the device buttons.
    QGridLayout* deviceColumn = column(1);
    GBCreaLinee = MakeButton(strip, "GBCreaLinee", "Create lines", "Automatic creation of lines number");
    deviceColumn->addWidget(GBCreaLinee, 0, 0, 1, 2);
    GBRead = MakeButton(strip, "GBRead", "Read");
    GBSend = MakeButton(strip, "GBSend", "Send");
    deviceColumn->addWidget(GBRead, 1, 0);
    deviceColumn->addWidget(GBSend, 1, 1);
    auto* lux = new TClickLabel(strip);
    lux->setObjectName("GLLux");
    lux->setWordWrap(true);
    lux->setCursor(Qt::PointingHandCursor);
    lux->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    GLLux = lux;
    GLLux->setMinimumHeight(GLLux->fontMetrics().height() * 2 + 4);
    deviceColumn->addWidget(GLLux, 2, 0, 2, 2);
    separator();

    // The state lamp (it also reads the configuration) and what OFFLINE means.
    auto* stateColumn = column();
    auto* online = new TClickLabel(strip);
    online->setObjectName("IOnline");
    online->setPixmap(ImageListPixmap(2, 32));
    online->setCursor(Qt::PointingHandCursor);
    IOnline = online;
    GLOnline = MakeLabel(strip, "GLOnline");
    GLOnline->setWordWrap(true);
    GLOnline->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    GLOnline->setFixedWidth(GLOnline->fontMetrics().horizontalAdvance("display configuration to select "));
    GLOnline->setMinimumHeight(GLOnline->fontMetrics().height() * 4);
    // ONLINE hides both: the strip keeps its height, so the preview group does not move.
    for (QWidget* w : std::initializer_list<QWidget*>{IOnline, GLOnline}) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
    stateColumn->addWidget(IOnline, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    stateColumn->addWidget(GLOnline, 1, 0, 3, 1);
    layout->addWidget(strip);

    // The "Brightness" group that nothing shows.
    GBUpdateLux = MakePlaceholder(tab, "GBUpdateLux", "Update ");

    // Read also from the online icon.
    BindToAction(GBRead, F.LeggiConfigurazione);
    BindToAction(GBSend, F.InviaConfigurazione);
    QObject::connect(online, &TClickLabel::clicked, F.LeggiConfigurazione, &QAction::trigger);
    // The action fires from the Read button and from a click on the state lamp alike.
    QObject::connect(F.LeggiConfigurazione, &QAction::triggered, tab, [this] { F.LeggiConfigurazioneExecute(); });
    QObject::connect(F.InviaConfigurazione, &QAction::triggered, tab, [this] { F.InviaConfigurazioneExecute(); });
    BindToAction(GBCreaLinee, F.ScriviLineeInOrdine);
    QObject::connect(F.ScriviLineeInOrdine, &QAction::triggered, tab, [this] { F.ScriviLineeInOrdineExecute(); });
    QObject::connect(lux, &TClickLabel::clicked, tab, [this] { F.GLLuxClick(); });
    // Exit ends the process here and now: no close handling, nothing written.
    EndProgram = [] { std::_Exit(0); };

    // The previews V0..V99.
    for (int n = 0; n < 100; ++n) {
        // Each matrix is a child of the preview group and stays hidden until LayoutPreview shows
        // those that lie inside the wall.
        auto* v = new TLedMatrix(GBPreview);
        v->setObjectName(QString("V%1").arg(n));
        v->SetColours(ColorFromWin(F.LitColour), ColorFromWin(clBlack), ColorFromWin(clBlack));
        // BuildTables copies V[0]'s bevel colour and width to every matrix.
        v->SetBevel(QColor(0, 255, 0), 2);  // lime
        v->hide();
        QObject::connect(v, &TLedMatrix::mousePressed, tab,
                         [this](TLedMatrix* s, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint pos) {
                             // Only the click position and the button reach the handler, and the
                             // keyboard modifiers are dropped.
                             F.V0MouseDown(s, b, pos.x(), pos.y());
                         });
        V[size_t(n)] = v;
    }

    // A choice from the list, and every way of leaving a typed text (Enter, Tab, a click elsewhere).
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value, so each combo calls its own line's handler.
        auto change = [this, i] {
            switch (i) {
                case 0: F.CBLinea1Change(); break;
                case 1: F.CBLinea2Change(); break;
                case 2: F.CBLinea3Change(); break;
                default: F.CBLinea4Change(); break;
            }
        };
        QObject::connect(CBLinea[size_t(i)], &QComboBox::currentIndexChanged, tab, change);
        // A pick and a finished edit can both fire for one change, and then CBLineaChange just
        // stores the same address again.
        QObject::connect(CBLinea[size_t(i)]->lineEdit(), &QLineEdit::editingFinished, tab, change);
    }
    // What the tick shows in the combos and height buttons is shown again after any of
    // them changed, or the focus moved (a typed text stays only while it is typed).
    for (QComboBox* cb : CBLinea) {
        QObject::connect(cb, &QComboBox::currentIndexChanged, tab, [this] { lineControlsStale_ = true; });
        QObject::connect(cb, &QComboBox::editTextChanged, tab, [this] { lineControlsStale_ = true; });
    }
    for (QToolButton* b : {TBx1, TBx2})
        QObject::connect(b, &QToolButton::toggled, tab, [this] { lineControlsStale_ = true; });
    // A focus change anywhere in the application marks the controls stale, not only a change on
    // this page.
    QObject::connect(qApp, &QApplication::focusChanged, tab, [this] { lineControlsStale_ = true; });
    QObject::connect(TBx1, &QToolButton::clicked, tab, [this] { F.TBx1Click(); });
    QObject::connect(TBx2, &QToolButton::clicked, tab, [this] { F.TBx2Click(); });
    QObject::connect(CHVerticale, &QCheckBox::clicked, tab, [this] { F.CHVerticaleClick(); });
    QObject::connect(CSHor, &QSpinBox::valueChanged, tab, [this] { F.CSHorChange(); });
    QObject::connect(CSVert, &QSpinBox::valueChanged, tab, [this] { F.CSVertChange(); });

    // Copies the mode and the four addresses into FrmDisplay and shows it modally. The new values
    // are written back, and true is returned, only when it was confirmed. With FrmDisplay null, or
    // on cancel, mode and values stay untouched.
    LineAddressDialog = [](int& mode, int (&values)[4]) {
        if (!FrmDisplay) return false;
        FrmDisplay->Mode = mode;
        FrmDisplay->Value1 = values[0];
        FrmDisplay->Value2 = values[1];
        FrmDisplay->Value3 = values[2];
        FrmDisplay->Value4 = values[3];
        // This is cleared first so that an earlier confirmation does not count.
        FrmDisplay->Confirmed = false;
        ShowModal(FrmDisplay);
        if (!FrmDisplay->Confirmed) return false;
        mode = FrmDisplay->Mode;
        values[0] = FrmDisplay->Value1;
        values[1] = FrmDisplay->Value2;
        values[2] = FrmDisplay->Value3;
        values[3] = FrmDisplay->Value4;
        return true;
    };
    InstallLineAddressKeyFilter();
    BuildTables();
}

// Maps matrix n to column n % 10 and row n / 10. For example V23 goes to PreviewTable[3][2] with
// tag 23, which V0MouseDown decodes back. It also selects the top-left display and resets the
// line-address table.
void TPgConf::BuildTables() {
    for (int n = 0; n < 100; ++n) {
        TLedMatrix* v = V[size_t(n)];
        PreviewTable[size_t(n % 10)][size_t(n / 10)] = v;
        v->SetTag(n);
        v->SetBevel(V[0]->BevelColour(), V[0]->BevelWidth());
    }
    F.SelectedX = F.SelectedY = 0;
    PreviousX = PreviousY = 0;
    F.LineAddresses.Reset();
}

// ---------------------------------------------------------------- main tick

void TPgConf::TickBrightnessCaption() {
    if (!FrmLux) return;
    // The caption is rebuilt only when one of the three levels has changed.
    const std::array<int, 3> key{FrmLux->Level1, FrmLux->Level2, FrmLux->Level3};
    if (key != luxCaptionKey_) {
        luxCaptionKey_ = key;
        luxCaption_ = Q(BrightnessCaption(key[0], key[1], key[2]));
    }
    SetCaption(GLLux, luxCaption_);
}

// Corrections are applied through setValue without blocking signals, so the spinners' change
// handlers run for any value ApplyGridProductRule altered.
void TPgConf::TickGridProduct() {
    // Product at most 15, each spinner within its maximum.
    int across = CSHor->value(), down = CSVert->value();
    ApplyGridProductRule(across, down, F.LastGoodAcross, F.LastGoodDown, CSHor->maximum(), CSVert->maximum());
    if (CSVert->value() != down) CSVert->setValue(down);
    if (CSHor->value() != across) CSHor->setValue(across);
}

void TPgConf::TickLineControlsEnabled() {
    // Mode 1 enables line combos 2 to 4. Any other mode leaves only the first combo enabled.
    const int mode = F.LineAddresses.HeightMode[F.SelectedX][F.SelectedY];
    for (int i = 1; i < 4; ++i) SetEnabled(CBLinea[size_t(i)], mode == 1);
    const bool vertical = CHVerticale->isChecked();
    SetEnabled(TBx1, !vertical);
    SetEnabled(TBx2, !vertical);
}

void TPgConf::TickLineAddresses() {
    const auto shownKey = [this] {
        const int x = F.SelectedX, y = F.SelectedY;
        const auto& a = F.LineAddresses.Address[x][y];
        return TLineControlsKey{x, y, F.LineAddresses.HeightMode[x][y], {a[0], a[1], a[2], a[3]}};
    };
    // Returns early when no signal has marked the controls stale and the selected display's mode
    // and addresses are as last shown.
    if (!lineControlsStale_ && shownKey() == lineControlsKey_) return;
    bool skipped = false;
    for (int i = 0; i < 4; ++i) {
        QComboBox* cb = CBLinea[size_t(i)];
        // A combo whose list is open is left alone, so its items do not change under the operator.
        if (cb->view()->isVisible()) {
            skipped = true;
            continue;
        }
        int& a = F.LineAddresses.Address[F.SelectedX][F.SelectedY][i];
        // The 0 is written back into the table. A typed text that names no item therefore ends up
        // stored as address 1.
        if (a == 0) a = 1;
        // With 8 items, address 5 gives index 4. Address 300 gives -1, and its number is shown as
        // edit text.
        const int index = a >= 1 && a <= cb->count() ? a - 1 : -1;
        // An address beyond the list (automatic numbering of a large wall) still shows its number.
        const QString shown = index >= 0 ? cb->itemText(index) : a > 0 ? QString::number(a) : QString();
        // What the operator is typing stays until the combo is left; then the stored value shows.
        const bool typing = cb->hasFocus();
        // Signals are blocked so that showing the stored value does not run CBLineaChange and
        // store it again.
        if (cb->currentIndex() != index || (!typing && cb->currentText() != shown)) {
            const QSignalBlocker block(cb);
            cb->setCurrentIndex(index);
            if (cb->currentText() != shown) cb->setEditText(shown);
        }
    }
    const bool twoHigh = F.LineAddresses.HeightMode[F.SelectedX][F.SelectedY] == 2;
    // setChecked emits toggled but not clicked, so SetHeightMode does not run. The stale flag that
    // toggled raises is overwritten below.
    if (TBx2->isChecked() != twoHigh) TBx2->setChecked(twoHigh);
    if (TBx1->isChecked() == twoHigh) TBx1->setChecked(!twoHigh);
    lineControlsKey_ = shownKey();
    // A combo whose list is down is shown once the list closes.
    lineControlsStale_ = skipped;
}

void TPgConf::TickPixelSize() {
    // Each display counts 96 x 16 pixels. For example, 3 across and 2 down give 288 x 32.
    F.PixelHeight = CSVert->value() * 16;
    F.PixelWidth = CSHor->value() * 96;
    const std::array<int, 2> key{F.PixelWidth, F.PixelHeight};
    if (key != pixelCaptionKey_) {
        pixelCaptionKey_ = key;
        pixelCaption_ = Q(PixelText(F.PixelWidth, F.PixelHeight));
    }
    SetCaption(LDisplay, pixelCaption_);
}

void TPgConf::TickModality() {
    const bool online = F.Online;
    // Image 1 marks ONLINE and image 2 OFFLINE. The lamp pixmap is reloaded only when the image
    // changes.
    const int image = online ? 1 : 2;
    GBPreview->SetImage(image);
    static const QString onlineCaption =
        QStringLiteral("  ONLINE  -  In this modality you can send image/text to the graphic display");
    static const QString offlineCaption = QStringLiteral("  OFFLINE");
    static const QString offlineHint =
        QStringLiteral("OFFLINE - Read/Send graphic display configuration to select online modality");
    SetCaption(GBPreview, online ? onlineCaption : offlineCaption);
    SetFontColour(GBPreview, online ? clGreen : clRed);
    if (lampImage_ != image) {
        lampImage_ = image;
        IOnline->setPixmap(ImageListPixmap(image, 32));
    }
    // ONLINE hides the lamp and what OFFLINE means.
    SetShown(IOnline, !online);
    SetShown(GLOnline, !online);
    if (!online) SetCaption(GLOnline, offlineHint);
}

// ---------------------------------------------------------------- wall preview

void TPgConf::LayoutPreview() {
    // Sizes the dots for the wall and sets each display's rows, columns and geometry from its
    // height mode. It then places and colours the displays in the group and records each matrix's
    // Changes count. The work is skipped when the rows key, the layout key and those counts all
    // still match.
    const int across = CSHor->value();
    const int down = CSVert->value();
    const wall::DotGeometry g = wall::PreviewDotGeometry(across, down);
    const wall::Size size = wall::PreviewSize(g);
    PreviewWidth = size.width;
    PreviewHeight = size.height;
    const bool vertical = CHVerticale->isChecked();
    ShowRepetition = CHMostraRip->isChecked();
    // Taken before the loop changes the height modes, as the rows of each display were.
    const bool rebuild = !TakePreviewRowsKey();
    const TPreviewLayoutKey layoutKey{across, down, vertical, F.SelectedX, F.SelectedY, GBPreview->width(),
                                      GBPreview->height()};
    if (!rebuild && layoutKey == previewLayoutKey_ && PreviewsAsLaidOut()) return;
    previewLayoutKey_ = layoutKey;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            TLedMatrix* v = PreviewTable[size_t(x)][size_t(y)];
            if (x < across && y < down) {
                std::vector<std::string>& rows = previewRows_[size_t(x)][size_t(y)];
                // Without a rebuild, the cached rows are written again. The text only needs
                // recomputing when the rows key changed.
                if (rebuild) rows = AddressPreviewRows(x, y);
                for (size_t r = 0; r < rows.size(); ++r) v->SetLine(int(r), rows[r]);
                // Vertical mode writes height mode 2 into the line-address table itself, not only
                // into the preview.
                if (vertical) F.LineAddresses.HeightMode[x][y] = 2;
                if (F.LineAddresses.HeightMode[x][y] == 1) {
                    // A matrix whose column count changes is hidden first. SetShown below shows it
                    // again once it is reshaped.
                    if (v->Columns() != 16) v->hide();
                    v->SetGeometry(g);
                    v->SetColumns(16);
                    v->SetRows(2);
                } else {
                    if (v->Columns() != 8) v->hide();
                    v->SetColumns(8);
                    v->SetRows(1);
                    // Mode 2 shows one row of 8 columns at doubled dot geometry.
                    v->SetGeometry(wall::Doubled(g));
                }
                SetShown(v, true);
            } else {
                SetShown(v, false);
            }
        }
    const int gw = GBPreview->width(), gh = GBPreview->height();
    const QColor lit = ColorFromWin(clRed), dark = ColorFromWin(clBlack);
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x) {
            TLedMatrix* v = PreviewTable[size_t(x)][size_t(y)];
            const wall::Point p = wall::PreviewPosition(x, y, across, down, size, gw, gh);
            v->MoveMatrix({p.x, p.y});
            v->SetColours(lit, dark, dark);
            // Only the selected display shows its bevel.
            v->SetBevelVisible(x == F.SelectedX && y == F.SelectedY);
        }
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x)
            previewChanges_[size_t(x)][size_t(y)] = PreviewTable[size_t(x)][size_t(y)]->Changes();
}

// Returns false as soon as any display inside the last laid-out wall reports a Changes count
// different from the recorded one.
bool TPgConf::PreviewsAsLaidOut() const {
    const int across = previewLayoutKey_.across, down = previewLayoutKey_.down;
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x)
            if (PreviewTable[size_t(x)][size_t(y)]->Changes() != previewChanges_[size_t(x)][size_t(y)]) return false;
    return true;
}

// Returns true when nothing that feeds the rows has changed. Otherwise it stores the new key and
// returns false. AddressPreviewRows reads this stored key, so it has to be called after this
// function.
bool TPgConf::TakePreviewRowsKey() {
    TPreviewRowsKey& k = previewRowsKey_;
    const int across = CSHor->value(), down = CSVert->value();
    // The off phase is the second half of the blink period, and it counts only while repetitions
    // are shown.
    const bool blinkOff = ShowRepetition && F.BlinkPhase > F.BlinkHalfPeriod, cp540 = CHCP540->isChecked();
    // Both tables are plain ints.
    if (k.across == across && k.down == down && k.blinkOff == blinkOff && k.cp540 == cp540 &&
        std::memcmp(&k.lines, &F.LineAddresses, sizeof k.lines) == 0 &&
        std::memcmp(k.cp540Table, F.Cp540DisplayTable, sizeof k.cp540Table) == 0)
        return true;
    k.across = across;
    k.down = down;
    k.blinkOff = blinkOff;
    k.cp540 = cp540;
    k.lines = F.LineAddresses;
    std::memcpy(k.cp540Table, F.Cp540DisplayTable, sizeof k.cp540Table);
    return false;
}

std::vector<std::string> TPgConf::AddressPreviewRows(int x, int y) const {
    const TPreviewRowsKey& key = previewRowsKey_;
    int addresses[4];
    bool off[4];
    for (int s = 0; s < 4; ++s) {
        addresses[s] = key.lines.Address[x][y][s];
        // In the off phase, only an address used more than once on the wall goes dark, so repeated
        // addresses blink.
        off[s] = key.blinkOff && CountLineAddressUse(key.lines, key.across, key.down, addresses[s]) > 1;
    }
    // The star marks a display within the first 3 columns and 5 rows whose CP540 table entry is
    // nonzero, provided CP540 display is enabled.
    const bool star = key.cp540 && x < 3 && y < 5 && key.cp540Table[x][y][0] != 0;
    return wall::AddressPreviewRows(key.lines.HeightMode[x][y], addresses, off, star);
}

// Hands the spinner values, which spinner changed, both maximums and MaxDisplays to
// wall::ClampGridSize, then applies the result.
void TPgConf::ClampGridSize(bool acrossChanged) {
    const wall::GridSize g = wall::ClampGridSize({CSHor->value(), CSVert->value()}, acrossChanged, CSHor->maximum(),
                                                 CSVert->maximum(), F.MaxDisplays);
    // The caller goes on with the rest of the change; the other spinner's handler must not run again.
    if (g.down != CSVert->value()) {
        const QSignalBlocker block(CSVert);
        CSVert->setValue(g.down);
    }
    if (g.across != CSHor->value()) {
        const QSignalBlocker block(CSHor);
        CSHor->setValue(g.across);
    }
}

// Only the first 3 columns and 5 rows of the wall are checked against the CP540 table.
bool TPgConf::AnyCp540Display() const {
    const int across = CSHor->value(), down = CSVert->value();
    for (int x = 0; x < across && x < 3; ++x)
        for (int y = 0; y < down && y < 5; ++y)
            if (F.Cp540DisplayTable[x][y][0] != 0) return true;
    return false;
}

// This is the size AcceptWallSizeChange restores when the operator declines.
void TPgConf::RememberWallSize() {
    acceptedAcross_ = CSHor->value();
    acceptedDown_ = CSVert->value();
}

// Returns true without asking once wallSizeQuestionAsked_ is set. When the text loss is refused,
// both spinners go back with signals blocked, so their handlers do not rerun.
bool TPgConf::AcceptWallSizeChange() {
    // A change of the wall size empties every line editor.
    if (wallSizeQuestionAsked_ || F.PgText->ConfirmTextLoss()) return true;
    // Kept: both spinners back to the wall the editors are laid out for.
    const QSignalBlocker blockAcross(CSHor), blockDown(CSVert);
    CSHor->setValue(acceptedAcross_);
    CSVert->setValue(acceptedDown_);
    return false;
}

void TPgConf::CSHorChange() {
    // While Starting there is no question, no rebuild and no offline switch. Only the size limit
    // and the remembered size apply.
    if (F.Starting) {
        // While the window is being shown only the limit applies: a file's 3 x 5 opens as 3 x 3.
        ClampGridSize(true);
        RememberWallSize();
        return;
    }
    if (!AcceptWallSizeChange()) return;
    ClampGridSize(true);
    WallSizeChanged();
}

// No clamp here: WallSizeChanged clamps with acrossChanged false.
void TPgConf::CSVertChange() {
    if (F.Starting) {
        RememberWallSize();
        return;
    }
    if (!AcceptWallSizeChange()) return;
    WallSizeChanged();
}

// The group stays hidden while the control tables and both previews are rebuilt. The configuration
// is then marked modified and offline, and the program lists are marked for loading again.
void TPgConf::WallSizeChanged() {
    THourglass cursor;
    ClampGridSize(false);
    GBPreview->hide();
    F.BuildControlTables();
    LayoutPreview();
    F.PgText->LayoutScrollPreview();
    F.ConfigModified = true;
    F.Online = false;
    F.PgPrograms->ProgramListsLoaded = false;
    F.repaint();
    GBPreview->show();
    // Selection returns to the top-left display, and the new size becomes the accepted one.
    F.SelectedX = F.SelectedY = 0;
    RememberWallSize();
}

// ---------------------------------------------------------------- line-address grid

void TPgConf::V0MouseDown(TLedMatrix* sender, Qt::MouseButton button, int X, int Y) {
    // Only the left button sets ClickIncrement, which is passed to wall::CycleLineAddress.
    ClickIncrement = button == Qt::LeftButton;
    if (sender) {
        F.BlinkPhase = 0;
        // For example, tag 23 selects X 3 and Y 2.
        F.SelectedY = sender->Tag() / 10;
        F.SelectedX = sender->Tag() % 10;
    }
    CycleLineAddressOnClick(X, Y);
    F.ConfigModified = true;
    F.Online = false;
    // Previous is updated after the cycle. A first click on a new display therefore only selects
    // it, and a second click on the same display acts.
    PreviousX = F.SelectedX;
    PreviousY = F.SelectedY;
}

void TPgConf::CycleLineAddressOnClick(int X, int Y) {
    // The click only selects when it lands on a different display from the last click.
    if (F.SelectedX != PreviousX || F.SelectedY != PreviousY) return;
    const int x = F.SelectedX, y = F.SelectedY;
    LineAddressTable& t = F.LineAddresses;
    // A hit on a line slot cycles that address. A click outside every slot opens the dialog for
    // the mode and all four addresses.
    const int slot = wall::HitLine(t.HeightMode[x][y], X, Y, PreviewWidth, PreviewHeight);
    if (slot >= 0) {
        int& a = t.Address[x][y][slot];
        a = wall::CycleLineAddress(a, ClickIncrement);
        return;
    }
    int mode = t.HeightMode[x][y];
    int values[4] = {t.Address[x][y][0], t.Address[x][y][1], t.Address[x][y][2], t.Address[x][y][3]};
    if (LineAddressDialog && LineAddressDialog(mode, values)) {
        t.HeightMode[x][y] = mode;
        for (int s = 0; s < 4; ++s) t.Address[x][y][s] = values[s];
    }
}

void TPgConf::CBLineaChange(int line) {
    QComboBox* cb = CBLinea[size_t(line - 1)];
    // The item the text names (a typed text that names none stores 0, shown as 1 at the next tick).
    F.LineAddresses.Address[F.SelectedX][F.SelectedY][line - 1] = cb->findText(cb->currentText(), Qt::MatchExactly) + 1;
    F.ConfigModified = true;
    F.Online = false;
}

// The height buttons: every display of the grid with "Apply to all", else the selected one.
void TPgConf::SetHeightMode(int mode) {
    // Apply to all covers the wall as the spinners give it now.
    if (CHTutti->isChecked()) {
        for (int x = 0; x < CSHor->value(); ++x)
            for (int y = 0; y < CSVert->value(); ++y) F.LineAddresses.HeightMode[x][y] = mode;
    } else {
        F.LineAddresses.HeightMode[F.SelectedX][F.SelectedY] = mode;
    }
    F.ConfigModified = true;
    F.Online = false;
}

void TPgConf::TBx1Click() { SetHeightMode(1); }

void TPgConf::TBx2Click() { SetHeightMode(2); }

// Only marks the configuration modified and offline. The next LayoutPreview applies vertical mode.
void TPgConf::CHVerticaleClick() {
    F.ConfigModified = true;
    F.Online = false;
}

// ---------------------------------------------------------------- the window's entry points

void TForm1::V0MouseDown(TLedMatrix* sender, Qt::MouseButton button, int X, int Y) {
    // The window's handlers only forward to the page, which holds the controls and the state.
    PgConf->V0MouseDown(sender, button, X, Y);
}
void TForm1::CBLinea1Change() { PgConf->CBLineaChange(1); }
void TForm1::CBLinea2Change() { PgConf->CBLineaChange(2); }
void TForm1::CBLinea3Change() { PgConf->CBLineaChange(3); }
void TForm1::CBLinea4Change() { PgConf->CBLineaChange(4); }
void TForm1::TBx1Click() { PgConf->TBx1Click(); }
void TForm1::TBx2Click() { PgConf->TBx2Click(); }
void TForm1::CHVerticaleClick() { PgConf->CHVerticaleClick(); }
void TForm1::CSHorChange() { PgConf->CSHorChange(); }
void TForm1::CSVertChange() { PgConf->CSVertChange(); }
void TForm1::LayoutPreview() { PgConf->LayoutPreview(); }
bool TForm1::LoadConfigFile(const std::string& path) { return PgConf->LoadConfigFile(path); }
bool TForm1::SaveConfigFile(const std::string& path) { return PgConf->SaveConfigFile(path); }
bool TForm1::SalvaConNomeExecute() { return PgConf->SalvaConNomeExecute(); }
void TForm1::ApriExecute() { PgConf->ApriExecute(); }
void TForm1::SalvaExecute() { PgConf->SalvaExecute(); }
