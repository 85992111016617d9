// Wall preview, line-address grid and line editors of the main window.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QBoxLayout>
#include <QSpinBox>
#include <QToolButton>
#include <QValidator>

#include <cstdlib>

#include "Codec1252.h"
#include "Files.h"
#include "LedMatrix.h"
#include "Platform.h"
#include "QtPlatform.h"
#include "Radar.h"
#include "Unit1.h"
#include "Unitdisp.h"
#include "Unitgraphic.h"
#include "Utils.h"
#include "WallLayout.h"

namespace {

// Colours keep red in the low byte and blue in the third byte, as SetFontColour in the tick code
// decodes them: 0x0000FF is pure red, 0x800000 a dark blue.
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t Green = 0x008000;
constexpr uint32_t Black = 0x000000;
constexpr uint32_t Navy = 0x800000;
constexpr uint32_t Grey = 0x808080;

// Refuses, at the keyboard and on paste, characters that Windows-1252 cannot hold.
class TCp1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    // The whole input is rejected at the first character CanEncode1252 refuses, so a paste with a
    // single such character is refused entirely; Intermediate is never returned.
    State validate(QString& input, int&) const override {
        for (char32_t c : input.toUcs4())
            if (!CanEncode1252(c)) return Invalid;
        return Acceptable;
    }
};

// Editor text is held as single-byte Windows-1252 strings elsewhere; these convert between that
// form and QString by way of UTF-16.
std::string ToBytes(const QString& s) { return Utf16ToCp1252(s.toStdU16String()); }
QString FromBytes(const std::string& s) { return QString::fromStdU16String(Cp1252ToUtf16(s)); }

// Tab and Backtab both map to Tab, so the returned value does not tell the direction.
wall::NavKey NavKeyOf(int key) {
    switch (key) {
        case Qt::Key_Up: return wall::NavKey::Up;
        case Qt::Key_Down: return wall::NavKey::Down;
        case Qt::Key_Left: return wall::NavKey::Left;
        case Qt::Key_Right: return wall::NavKey::Right;
        case Qt::Key_Backspace: return wall::NavKey::Backspace;
        case Qt::Key_Home: return wall::NavKey::Home;
        case Qt::Key_End: return wall::NavKey::End;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return wall::NavKey::Tab;
        default: return wall::NavKey::Other;
    }
}

// Set a widget's geometry, visibility and font size only when they change (the tick runs 10 times a second).
void SetGeometryIfChanged(QWidget* w, const QRect& r) {
    if (w->geometry() != r) w->setGeometry(r);
}
void SetShown(QWidget* w, bool shown) {
    // isHidden reflects the widget's own hidden flag, so this works while a parent is hidden;
    // setVisible is called only when that flag must change.
    if (w->isHidden() == shown) w->setVisible(shown);
}
// A null widget counts as not shown.
bool Shown(const QWidget* w) { return w && !w->isHidden(); }

// Palette and font are replaced only when they differ; every call also forces the font bold.
void SetEditorLook(QLineEdit* ed, QColor text, QColor base, bool underline, bool italic) {
    QPalette pal = ed->palette();
    if (pal.color(QPalette::Text) != text || pal.color(QPalette::Base) != base) {
        pal.setColor(QPalette::Text, text);
        pal.setColor(QPalette::Base, base);
        ed->setPalette(pal);
    }
    QFont f = ed->font();
    if (f.underline() != underline || f.italic() != italic || !f.bold()) {
        f.setUnderline(underline);
        f.setItalic(italic);
        f.setBold(true);
        ed->setFont(f);
    }
}

std::string TimeText() {
    const TDateParts n = LocalNow();
    // Each part is zero-padded to two digits, for example 9 h 5 min 3 s gives "09:05:03".
    return IntToZeroPadded(n.hour, 2) + ":" + IntToZeroPadded(n.minute, 2) + ":" + IntToZeroPadded(n.second, 2);
}

std::string DateText() {
    const TDateParts n = LocalNow();
    // Day and month are padded to two digits and the year keeps only its last two digits (year %
    // 100).
    return IntToZeroPadded(n.day, 2) + "/" + IntToZeroPadded(n.month, 2) + "/" + IntToZeroPadded(n.year % 100, 2);
}

// One flag for the whole program: the caret already stood at a text edge before the last key.
bool EditorEdgeFlag = false;
// Step counter of the vertical preview, one for the program.
int VerticalCounter = 0;

}  // namespace

// ---------------------------------------------------------------- building

void TForm1::BuildWallControls() {
    // The panel font is loaded only when none is present yet.
    if (!TLedMatrix::HasPanelFont()) TLedMatrix::LoadInstalledPanelFont();
    if (!GBPreview) GBPreview = new QGroupBox(this);
    if (!GBEditing) GBEditing = new QGroupBox(this);

    // Creates preview matrices V0 to V99; BuildWallTables later reads n as column n % 10 and row n
    // / 10.
    for (int n = 0; n < 100; ++n) {
        auto* v = new TLedMatrix(GBPreview);
        v->setObjectName(QString("V%1").arg(n));
        v->SetColours(ColorFromWin(LitColour), ColorFromWin(Black), ColorFromWin(Black));
        v->SetBevel(QColor(0, 255, 0), 2);  // lime
        v->hide();
        connect(v, &TLedMatrix::mousePressed, this,
                [this](TLedMatrix* s, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint pos) {
                    // The press is forwarded with its position and button; modifiers are dropped.
                    V0MouseDown(s, b, pos.x(), pos.y());
                });
        V[size_t(n)] = v;
    }

    // Line editors: ED<10 r + c>, tab orders 1..60 after RB0.
    auto* validator = new TCp1252Validator(this);
    // One validator, parented to the form, is shared by every line editor and by EdtScroll.
    QFont edFont("Courier New");
    edFont.setStyleHint(QFont::TypeWriter);
    edFont.setBold(true);
    // Only columns c 0 to 5 are created, so names run ED0 to ED5, ED10 to ED15 and so on, with the
    // other numbers left empty in ED.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 6; ++c) {
            const int n = 10 * r + c;
            auto* ed = new QLineEdit(GBEditing);
            ed->setObjectName(QString("ED%1").arg(n));
            ed->setMaxLength(wall::LineEditorMaxLength);
            ed->setFont(edFont);
            ed->setFrame(false);
            ed->setValidator(validator);
            // The tabOrder property is what eventFilter uses to recognise a line editor and what
            // the keyboard navigation walks.
            ed->setProperty("tabOrder", r * wall::LineEditorsPerRow + c + 1);
            SetEditorLook(ed, ColorFromWin(Red), ColorFromWin(Black), false, false);
            // Key and mouse events of every editor pass through this form's eventFilter.
            ed->installEventFilter(this);
            ed->hide();
            ED[size_t(n)] = ed;
        }

    // Scroll-row choice RB0..RB9 (tab order 0).
    for (int i = 0; i < 10; ++i) {
        auto* rb = new QRadioButton(GBEditing);
        rb->setObjectName(QString("RB%1").arg(i));
        rb->setFixedSize(20, 20);
        rb->hide();
        connect(rb, &QRadioButton::clicked, this, [this] { RB0Click(); });
        RadioTable[size_t(i)] = rb;
    }
    // The first radio is checked so a scrolling row is chosen from the start.
    RadioTable[0]->setChecked(true);
    QWidget* prev = RadioTable[0];
    // For each order from 1 upward the ED array is scanned and matching editors are chained after
    // the previous one, starting from RB0; an order no editor holds is skipped.
    for (int t = 1; t <= wall::LineEditorCount; ++t)
        for (QLineEdit* ed : ED)
            if (ed && ed->property("tabOrder").toInt() == t) {
                setTabOrder(prev, ed);
                prev = ed;
            }

    // Vertical mode: one LED column per display (8 characters top to bottom); the
    // displays of a wall row stand side by side, the wall's columns one under another.
    PVertical = new QWidget(GBEditing);
    PVertical->setObjectName("PVertical");
    PVertical->hide();
    // Fifteen one-column, eight-row matrices, one per display of the vertical preview.
    for (int m = 0; m < 15; ++m) {
        auto* mm = new TLedMatrix(PVertical);
        mm->setObjectName(QString("M%1").arg(m));
        mm->SetColumns(1);
        mm->SetRows(8);
        mm->SetBevel(QColor(), 0);  // no frame: the widget is the matrix
        mm->SetColours(ColorFromWin(LitColour), ColorFromWin(Black), ColorFromWin(Grey));
        MemoTable[size_t(m)] = mm;
    }
    MOriz = new QLabel(tr("Horizontal"), GBEditing);
    MOriz->setObjectName("MOriz");
    MOriz->hide();
    MVert = new QLabel(tr("Vertical"), GBEditing);
    MVert->setObjectName("MVert");
    MVert->hide();

    // Scrolling row: its place on the wall and its LED preview.
    PPreviewScroll = new QWidget(GBEditing);
    PPreviewScroll->setObjectName("PPreviewScroll");
    PPreviewScroll->setAutoFillBackground(true);
    {
        QPalette pal = PPreviewScroll->palette();
        pal.setColor(QPalette::Window, Qt::black);
        PPreviewScroll->setPalette(pal);
    }
    PPreviewScroll->hide();
    GLPreviewScroll = new TLedMatrix(PPreviewScroll);
    GLPreviewScroll->setObjectName("GLPreviewScroll");
    GLPreviewScroll->SetRows(1);
    GLPreviewScroll->SetBevel(QColor(), 0);
    GLPreviewScroll->SetColours(ColorFromWin(LitColour), ColorFromWin(Black), ColorFromWin(Black));

    // The scrolling controls go into GBScrolling when it exists, otherwise into GBEditing.
    QWidget* scrollHost = GBScrolling ? static_cast<QWidget*>(GBScrolling) : static_cast<QWidget*>(GBEditing);
    CHAbilitaScroll = new QCheckBox(tr("Enable scrolling row"), scrollHost);
    CHAbilitaScroll->setObjectName("CHAbilitaScroll");
    EdtScroll = new QLineEdit(scrollHost);
    EdtScroll->setObjectName("EdtScroll");
    EdtScroll->setMaxLength(200);
    EdtScroll->setValidator(validator);
    EdtScroll->installEventFilter(this);
    GBH1 = new QToolButton(scrollHost);
    GBH1->setObjectName("GBH1");
    GBH1->setText("x1");
    GBH1->setCheckable(true);
    GBH1->setAutoExclusive(true);
    GBH1->setChecked(true);
    GBH2 = new QToolButton(scrollHost);
    GBH2->setObjectName("GBH2");
    GBH2->setText("x2");
    GBH2->setCheckable(true);
    GBH2->setAutoExclusive(true);
    GBInviaScrollText = new QPushButton(tr("Send"), scrollHost);
    GBInviaScrollText->setObjectName("GBInviaScrollText");
    GBInviaScrollText->setToolTip("Send scrolling row to the graphic display");
    GBStopScrollText = new QPushButton(tr("Stop"), scrollHost);
    GBStopScrollText->setObjectName("GBStopScrollText");
    GBStopScrollText->setToolTip("Stop scrolling row");
    IScroll = new QLabel(scrollHost);
    IScroll->setObjectName("IScroll");
    EdtScroll->setMinimumWidth(240);
    {
        const std::initializer_list<QWidget*> row{CHAbilitaScroll, EdtScroll, GBH1, GBH2, GBInviaScrollText,
                                                  GBStopScrollText, IScroll};
        // With a box layout the controls are inserted at its front in the order listed; without
        // one they are placed by hand, left to right at y 4, with 6 pixels between them.
        if (auto* box = GBScrolling ? qobject_cast<QBoxLayout*>(GBScrolling->layout()) : nullptr) {
            int i = 0;
            for (QWidget* w : row) box->insertWidget(i++, w);
        } else {
            int x = 4;
            for (QWidget* w : row) {
                w->adjustSize();
                w->move(x, 4);
                x += w->width() + 6;
            }
        }
    }
    // These clicks only mark the text as modified.
    connect(CHAbilitaScroll, &QCheckBox::clicked, this, [this] { RB0Click(); });
    connect(GBH1, &QToolButton::clicked, this, [this] { RB0Click(); });
    connect(GBH2, &QToolButton::clicked, this, [this] { RB0Click(); });

    // Controls of the line-address page created with the page.
    for (int i = 0; i < 4; ++i) {
        QComboBox* cb = CBLinea[size_t(i)];
        if (!cb) continue;
        // The list is filled only while empty, so a second build does not add the addresses twice.
        if (cb->count() == 0)
            for (int a = MinLineAddress; a <= MaxLineAddress; ++a) cb->addItem(QString::number(a));
        // Each combo reports its line as 1 to 4.
        connect(cb, &QComboBox::currentIndexChanged, this, [this, i] { CBLineaChange(i + 1); });
    }
    if (TBx1) connect(TBx1, &QToolButton::clicked, this, [this] { TBx1Click(); });
    if (TBx2) connect(TBx2, &QToolButton::clicked, this, [this] { TBx2Click(); });
    if (CHVerticale) connect(CHVerticale, &QCheckBox::clicked, this, [this] { CHVerticaleClick(); });
    if (CSHor) connect(CSHor, &QSpinBox::valueChanged, this, [this] { CSHorChange(); });
    if (CSVert) connect(CSVert, &QSpinBox::valueChanged, this, [this] { CSVertChange(); });

    // Copies the mode and four addresses into the dialog and clears Confirmed first, so an earlier
    // confirmation does not count; the arguments are written back only when the dialog is
    // confirmed, and false is returned when there is no dialog or it is cancelled.
    LineAddressDialog = [](int& mode, int (&values)[4]) {
        if (!FrmDisplay) return false;
        FrmDisplay->Mode = mode;
        FrmDisplay->Value1 = values[0];
        FrmDisplay->Value2 = values[1];
        FrmDisplay->Value3 = values[2];
        FrmDisplay->Value4 = values[3];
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
    BuildWallTables();
}

void TForm1::BuildWallTables() {
    for (int n = 0; n < 100; ++n) {
        TLedMatrix* v = V[size_t(n)];
        if (!v) continue;
        // Example: V23 becomes column 3, row 2 of the preview table; every matrix copies V0's
        // bevel.
        PreviewTable[size_t(n % 10)][size_t(n / 10)] = v;
        v->SetTag(n);
        v->SetBevel(V[0]->BevelColour(), V[0]->BevelWidth());
    }
    for (int n = 0; n < 100; ++n) {
        // Skips column digits 6 to 9, which never had an editor.
        if (n % 10 >= 6 || !ED[size_t(n)]) continue;
        const wall::EditorCell c = wall::EditorCellOf(n);
        EditorTable[c.x][c.y][c.slot] = ED[size_t(n)];
    }
    // Clears every editor and resets the selection and all line addresses, so rebuilding the
    // tables starts an empty wall.
    for (int x = 0; x < MaxAcross; ++x)
        for (int y = 0; y < MaxDown; ++y)
            for (int s = 0; s < 4; ++s)
                if (EditorTable[x][y][s]) EditorTable[x][y][s]->clear();
    SelectedX = SelectedY = 0;
    PreviousX = PreviousY = 0;
    LineAddresses.Reset();
}

// ---------------------------------------------------------------- main tick

void TForm1::WallTick() {
    // The tick itself enables the height buttons by the vertical mode.
    const int mode = LineAddresses.HeightMode[SelectedX][SelectedY];
    for (int i = 1; i < 4; ++i)
        if (CBLinea[size_t(i)]) CBLinea[size_t(i)]->setEnabled(mode == 1);
    // The layouts are not redone while a device operation is busy.
    if (!Busy) {
        LayoutPreview();
        LayoutScrollPreview();
    }
    RenderLineTexts(false);
    for (int i = 0; i < 4; ++i) {
        QComboBox* cb = CBLinea[size_t(i)];
        // A combo whose popup is open is left alone, so the tick does not change the choice under
        // the user.
        if (!cb || cb->view()->isVisible()) continue;
        int& a = LineAddresses.Address[SelectedX][SelectedY][i];
        // An address of 0 is written back into the model as 1.
        if (a == 0) a = 1;
        // Address a selects item a − 1; for example, with 99 items address 3 selects item 2, while
        // address 104 gives index −1 and its number is shown as edit text on an editable combo.
        const int index = a >= 1 && a <= cb->count() ? a - 1 : -1;
        // An address beyond the list (automatic numbering of a large wall) still shows its number.
        const QString beyond = index < 0 && a > 0 ? QString::number(a) : QString();
        if (cb->currentIndex() != index || (!beyond.isEmpty() && cb->currentText() != beyond)) {
            // Blocked so that CBLineaChange does not run and store currentIndex() + 1, which would
            // be 0 for index −1.
            const QSignalBlocker block(cb);
            cb->setCurrentIndex(index);
            if (!beyond.isEmpty() && cb->isEditable()) cb->setEditText(beyond);
        }
    }
    const bool twoHigh = LineAddresses.HeightMode[SelectedX][SelectedY] == 2;
    // The height buttons are synced only when they are checkable.
    if (TBx2 && TBx2->isCheckable() && TBx2->isChecked() != twoHigh) TBx2->setChecked(twoHigh);
    if (TBx1 && TBx1->isCheckable() && TBx1->isChecked() == twoHigh) TBx1->setChecked(!twoHigh);
}

// ---------------------------------------------------------------- wall preview

void TForm1::LayoutPreview() {
    // Without the spinners a 2 by 2 grid is assumed.
    const int across = CSHor ? CSHor->value() : 2;
    const int down = CSVert ? CSVert->value() : 2;
    const wall::DotGeometry g = wall::PreviewDotGeometry(across, down);
    const wall::Size size = wall::PreviewSize(g);
    PreviewWidth = size.width;
    PreviewHeight = size.height;
    const bool vertical = CHVerticale && CHVerticale->isChecked();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            TLedMatrix* v = PreviewTable[size_t(x)][size_t(y)];
            if (!v) continue;
            if (x < across && y < down) {
                RenderAddressPreview(x, y);
                // In vertical mode every display inside the grid is forced to height mode 2, and
                // that value is written into the model.
                if (vertical) LineAddresses.HeightMode[x][y] = 2;
                // Mode 1 draws 16 columns by 2 rows with the base dot geometry; any other mode
                // draws 8 columns by 1 row with the doubled geometry. A matrix whose column count
                // is about to change is hidden first and shown again below.
                if (LineAddresses.HeightMode[x][y] == 1) {
                    if (v->Columns() != 16) v->hide();
                    v->SetGeometry(g);
                    v->SetColumns(16);
                    v->SetRows(2);
                } else {
                    if (v->Columns() != 8) v->hide();
                    v->SetColumns(8);
                    v->SetRows(1);
                    v->SetGeometry(wall::Doubled(g));
                }
                SetShown(v, true);
            } else {
                SetShown(v, false);
            }
        }
    // Positions are computed from the preview group's current size, 0 by 0 when it is missing.
    const int gw = GBPreview ? GBPreview->width() : 0, gh = GBPreview ? GBPreview->height() : 0;
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x) {
            TLedMatrix* v = PreviewTable[size_t(x)][size_t(y)];
            if (!v) continue;
            const wall::Point p = wall::PreviewPosition(x, y, across, down, size, gw, gh);
            v->MoveMatrix({p.x, p.y});
            v->SetColours(ColorFromWin(Red), ColorFromWin(Black), ColorFromWin(Black));
            // The bevel marks only the selected display.
            v->SetBevelVisible(x == SelectedX && y == SelectedY);
        }
}

void TForm1::RenderAddressPreview(int x, int y) {
    if (x < 0 || y < 0 || x >= 10 || y >= 10) return;
    TLedMatrix* v = PreviewTable[size_t(x)][size_t(y)];
    if (!v) return;
    ShowRepetition = CHMostraRip && CHMostraRip->isChecked();
    const int across = CSHor ? CSHor->value() : 2;
    const int down = CSVert ? CSVert->value() : 2;
    int addresses[4];
    bool off[4];
    for (int s = 0; s < 4; ++s) {
        addresses[s] = LineAddresses.Address[x][y][s];
        // With repetition display on, an address used by more than one display of the grid is
        // blanked while BlinkPhase is past half the period; an address set on two displays
        // therefore blinks on both.
        off[s] = ShowRepetition && CountLineAddressUse(LineAddresses, across, down, addresses[s]) > 1 &&
                 BlinkPhase > BlinkHalfPeriod;
    }
    // The star is possible only in the first 3 columns and 5 rows, where the CP540 table has
    // entries.
    const bool star = CHCP540 && CHCP540->isChecked() && x < 3 && y < 5 && Cp540DisplayTable[x][y][0] != 0;
    const std::vector<std::string> rows = wall::AddressPreviewRows(LineAddresses.HeightMode[x][y], addresses, off, star);
    for (size_t r = 0; r < rows.size(); ++r) v->SetLine(int(r), rows[r]);
}

void TForm1::ClampGridSize(bool acrossChanged) {
    if (!CSHor || !CSVert) return;
    // acrossChanged tells wall::ClampGridSize which spinner the user changed.
    const wall::GridSize g = wall::ClampGridSize({CSHor->value(), CSVert->value()}, acrossChanged, CSHor->maximum(),
                                                 CSVert->maximum(), MaxDisplays);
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

bool TForm1::AnyCp540Display() {
    const int across = CSHor ? CSHor->value() : 0, down = CSVert ? CSVert->value() : 0;
    // Bounded both by the grid size and by the 3 by 5 extent of the CP540 table.
    for (int x = 0; x < across && x < 3; ++x)
        for (int y = 0; y < down && y < 5; ++y)
            if (Cp540DisplayTable[x][y][0] != 0) return true;
    return false;
}

void TForm1::CSHorChange() {
    // Clamps favouring the across spinner, then runs the common change handling, which clamps
    // again with acrossChanged false.
    ClampGridSize(true);
    CSVertChange();
}

void TForm1::CSVertChange() {
    // Ignored while the form is still starting.
    if (Starting) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ClampGridSize(false);
    if (GBPreview) GBPreview->hide();
    // Rebuilding marks the configuration changed and drops the online state, so it must be read or
    // sent again; the selection then returns to the top-left display.
    BuildControlTables();
    LayoutPreview();
    LayoutScrollPreview();
    ConfigModified = true;
    Online = false;
    ProgramListsLoaded = false;
    repaint();
    if (GBPreview) GBPreview->show();
    SelectedX = SelectedY = 0;
    QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------- line-address grid

void TForm1::V0MouseDown(TLedMatrix* sender, Qt::MouseButton button, int X, int Y) {
    // ClickIncrement is true only for the left button and is passed to CycleLineAddress.
    ClickIncrement = button == Qt::LeftButton;
    if (sender) {
        // Restarts the blink cycle so the repetition blink begins visibly on the clicked display.
        BlinkPhase = 0;
        SelectedY = sender->Tag() / 10;
        SelectedX = sender->Tag() % 10;
    }
    // Runs before PreviousX and PreviousY are updated: the first click on a display only selects
    // it, and a further click on the same display changes an address.
    CycleLineAddressOnClick(X, Y);
    ConfigModified = true;
    Online = false;
    PreviousX = SelectedX;
    PreviousY = SelectedY;
}

void TForm1::CycleLineAddressOnClick(int X, int Y) {
    if (SelectedX != PreviousX || SelectedY != PreviousY) return;
    const int x = SelectedX, y = SelectedY;
    // A hit on a line cycles that line's address; a miss (negative slot) opens the address dialog
    // instead.
    const int slot = wall::HitLine(LineAddresses.HeightMode[x][y], X, Y, PreviewWidth, PreviewHeight);
    if (slot >= 0) {
        int& a = LineAddresses.Address[x][y][slot];
        a = wall::CycleLineAddress(a, ClickIncrement);
        return;
    }
    int mode = LineAddresses.HeightMode[x][y];
    int values[4] = {LineAddresses.Address[x][y][0], LineAddresses.Address[x][y][1], LineAddresses.Address[x][y][2],
                     LineAddresses.Address[x][y][3]};
    if (LineAddressDialog && LineAddressDialog(mode, values)) {
        LineAddresses.HeightMode[x][y] = mode;
        for (int s = 0; s < 4; ++s) LineAddresses.Address[x][y][s] = values[s];
    }
}

void TForm1::CBLineaChange(int line) {
    QComboBox* cb = CBLinea[size_t(line - 1)];
    if (!cb) return;
    // No selection (index −1) stores address 0, which WallTick then turns into 1.
    LineAddresses.Address[SelectedX][SelectedY][line - 1] = cb->currentIndex() + 1;
    ConfigModified = true;
    Online = false;
}

// The height buttons: every display of the grid with "Apply to all", else the selected one.
static void SetHeightMode(TForm1& f, int mode) {
    // With "Apply to all" checked, every display within the current grid gets the mode; otherwise
    // only the selected one.
    if (f.CHTutti && f.CHTutti->isChecked() && f.CSHor && f.CSVert) {
        for (int x = 0; x < f.CSHor->value(); ++x)
            for (int y = 0; y < f.CSVert->value(); ++y) f.LineAddresses.HeightMode[x][y] = mode;
    } else {
        f.LineAddresses.HeightMode[f.SelectedX][f.SelectedY] = mode;
    }
    f.ConfigModified = true;
    f.Online = false;
}

void TForm1::TBx1Click() { SetHeightMode(*this, 1); }

void TForm1::TBx2Click() { SetHeightMode(*this, 2); }

// Only marks the change; LayoutPreview applies vertical mode to the height modes on its next run.
void TForm1::CHVerticaleClick() {
    ConfigModified = true;
    Online = false;
}

// ---------------------------------------------------------------- text page layout

void TForm1::LayoutScrollPreview() {
    if (!GBEditing) return;
    const int across = CSHor ? CSHor->value() : 2;
    const int down = CSVert ? CSVert->value() : 2;
    const bool vertical = CHVerticale && CHVerticale->isChecked();
    {
        // Memo dots: the largest that lets three memos stand one under another.
        const int room = GBEditing->height() - 16;
        // Tries dot geometry {2,1,1,1} first and drops to {1,1,1,1} when three memo heights plus
        // 4-pixel gaps exceed the group height minus 16.
        wall::DotGeometry g{2, 1, 1, 1};
        if (3 * (wall::MatrixSize(g, 1, 8).height + 4) > room) g = {1, 1, 1, 1};
        const wall::Size memo = wall::MatrixSize(g, 1, 8);
        for (int m = 0; m < 15; ++m) {
            TLedMatrix* mm = MemoTable[size_t(m)];
            mm->SetGeometry(g);
            // Memo m stands for display x = m / MaxDown, y = m % MaxDown; y sets its horizontal
            // place and x its vertical one, matching the index RenderVerticalPreview uses.
            const int x = m / MaxDown, y = m % MaxDown;
            const QPoint at(4 + y * (memo.width + 4), 4 + x * (memo.height + 4));
            if (mm->pos() != at) mm->move(at);
        }
        // The panel is sized for 5 memos across and 3 down, with 4-pixel gaps and margins.
        const QSize panel(5 * (memo.width + 4) + 4, 3 * (memo.height + 4) + 4);
        if (PVertical->size() != panel) PVertical->resize(panel);
    }
    const wall::EditorLayout l =
        wall::LayoutEditors(across, down, vertical, GBEditing->width(), GBEditing->height(), PVertical->width());
    const int W = l.editor.width, H = l.editor.height;

    for (int y = 0; y < MaxDown; ++y)
        for (int x = 0; x < MaxAcross; ++x) {
            const int mode = LineAddresses.HeightMode[x][y];
            const bool shown = Shown(PreviewTable[size_t(x)][size_t(y)]);
            const int fs = wall::EditorFontFor(l, mode);
            for (int s = 0; s < 4; ++s) {
                QLineEdit* ed = EditorTable[x][y][s];
                if (!ed) continue;
                const wall::Rect r = wall::EditorRect(l, x, y, s, mode);
                SetGeometryIfChanged(ed, QRect(r.left, r.top, r.width, r.height));
                if (ed->font().pointSize() != fs) {
                    QFont f = ed->font();
                    f.setPointSize(fs);
                    ed->setFont(f);
                }
                // In height mode 2 only slot 0 is shown; every other editor follows the visibility
                // of its display's preview matrix.
                SetShown(ed, (mode == 2 && s > 0) ? false : shown);
            }
        }

    // CP540 look of the editors.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 5; ++y)
            for (int s = 0; s < 4; ++s) {
                QLineEdit* ed = EditorTable[x][y][s];
                if (!ed) continue;
                const bool cp = Cp540DisplayTable[x][y][s] != 0;
                // The cp540 property caches the state, so frame and tooltip change only on a
                // transition; RenderLineTexts reads it to choose the navy background.
                if (ed->property("cp540").toBool() != cp) {
                    ed->setProperty("cp540", cp);
                    ed->setFrame(cp);
                    ed->setToolTip(cp ? "CP540" : "");
                }
            }

    // The vertical panel sits 8 pixels from the group's right edge, centred vertically.
    PVertical->move(GBEditing->width() - PVertical->width() - 8, (GBEditing->height() - PVertical->height()) / 2);
    if (vertical) {
        SetShown(PVertical, true);
        SetShown(MOriz, false);
        SetShown(MVert, true);
        // Vertical mode turns the scrolling row off and hides its controls.
        if (CHAbilitaScroll->isChecked()) CHAbilitaScroll->setChecked(false);
        SetShown(CHAbilitaScroll, false);
        SetShown(GBInviaScrollText, false);
        if (TBScroll) SetShown(TBScroll, false);
        SetShown(IScroll, false);
        SetShown(EdtScroll, false);
    } else {
        SetShown(PVertical, false);
        SetShown(MOriz, false);
        SetShown(MVert, false);
        SetShown(GBInviaScrollText, true);
        if (TBScroll) SetShown(TBScroll, true);
        SetShown(IScroll, true);
        SetShown(CHAbilitaScroll, true);
        SetShown(EdtScroll, true);
    }
    RenderVerticalPreview();

    // Scrolling row.
    ScrollEnabled = false;
    const bool h2 = GBH2->isChecked();
    ScrollHeight = h2 ? 2 : 1;
    bool placed = false;
    // Places the scrolling panel across the full width of the wall row at one or two editor
    // heights, marks scrolling enabled and asks the hook to redraw the preview.
    auto place = [&](int top, QLineEdit* first) {
        ScrollEnabled = true;
        const int left = wall::ScrollPanelLeft(across, first ? first->x() : 0);
        SetGeometryIfChanged(PPreviewScroll, QRect(left, top, across * 2 * W, ScrollHeight * H));
        if (StepScrollPreviewHook) StepScrollPreviewHook(false);
        placed = true;
    };
    // Stops at the first wall row whose scrolling row is placed.
    for (int r = 0; r < MaxDown && !placed; ++r) {
        const int top = wall::DisplayTop(l, r);
        QRadioButton* upper = RadioTable[size_t(2 * r)];
        QRadioButton* lower = RadioTable[size_t(2 * r + 1)];
        // At double height the choice moves from the lower radio to the upper one, since a
        // two-line row starts on the upper line.
        if (h2 && lower->isChecked()) upper->setChecked(true);
        if (upper->isChecked()) {
            // The code is 128 + 2r for the upper line and 129 + 2r for the lower, so the lower
            // line of row 2 gives 133; it is set even when scrolling is off.
            ScrollLineCode = 128 + 2 * r;
            if (CHAbilitaScroll->isChecked() && Shown(upper)) place(top, EditorTable[0][r][0]);
        } else if (lower->isChecked()) {
            ScrollLineCode = 129 + 2 * r;
            if (CHAbilitaScroll->isChecked() && Shown(lower)) place(top + H + 1, EditorTable[0][r][2]);
        }
    }
    {
        // Dots of the scrolling row: 16 characters a display at single height, 8 at double,
        // as large as the panel lets them be.
        const int rowH = ScrollHeight * H;
        // Example: 3 displays across at double height give 3 × 16 / 2 = 24 characters, each
        // getting the panel width divided by 24.
        const int chars = across * 16 / ScrollHeight;
        const int perChar = (across * 2 * W) / chars;
        wall::DotGeometry g{1, 1, 1, 1};
        // Tries dot sizes from 12 down to 1 and keeps the first whose 5 by 7 character fits both
        // the width per character and the row height; for size 6, spacing 2, that is 42 wide and
        // 55 high. If none fits, {1,1,1,1} stays.
        for (int ds = 12; ds >= 1; --ds) {
            const int sp = std::max(1, ds / 3);
            const wall::DotGeometry t{ds, sp, sp + 1, sp};
            if (5 * ds + 4 * sp + 1 + t.charSpacing <= perChar && 7 * ds + 6 * sp + 1 <= rowH) {
                g = t;
                break;
            }
        }
        GLPreviewScroll->SetGeometry(g);
        GLPreviewScroll->SetColumns(chars);
        const QSize s = GLPreviewScroll->sizeHint();
        // The LED row is centred inside the panel.
        GLPreviewScroll->move((PPreviewScroll->width() - s.width()) / 2, (rowH - s.height()) / 2);
    }
    SetShown(PPreviewScroll, placed);

    const bool scrollOn = CHAbilitaScroll->isChecked();
    EdtScroll->setEnabled(scrollOn);
    SetShown(GBH1, scrollOn);
    SetShown(GBH2, scrollOn);
    GBInviaScrollText->setEnabled(scrollOn && Online);
    if (TBScroll) TBScroll->setEnabled(scrollOn && Online);
    // Stop stays enabled whether or not scrolling is on.
    GBStopScrollText->setEnabled(true);

    for (int r = 0; r < MaxDown; ++r)
        for (int k = 0; k < 2; ++k) {
            QRadioButton* rb = RadioTable[size_t(2 * r + k)];
            QLineEdit* first = EditorTable[0][r][0];
            // A radio appears only with scrolling on, within the grid, outside rows flagged for
            // CP540, and for the lower line only at single height.
            const bool show = scrollOn && !(k == 1 && h2) && r < down && !Cp540RowFlags[r][k];
            // Radios stand 25 pixels left of the row's first editor, the lower one an editor
            // height plus one pixel below the upper.
            const QPoint at((first ? first->x() : 0) - 25, wall::DisplayTop(l, r) + (H + 1) * k);
            if (rb->pos() != at) rb->move(at);
            SetShown(rb, show);
        }
}

void TForm1::RenderVerticalPreview() {
    // The counter runs 0 to 10 and wraps; blinking cells are blank for counts 5 to 10, six of
    // every eleven calls.
    VerticalCounter = VerticalCounter >= 10 ? 0 : VerticalCounter + 1;
    for (int x = 0; x < MaxAcross; ++x)
        for (int y = 0; y < MaxDown; ++y) {
            TLedMatrix* m = MemoTable[size_t(x * MaxDown + y)];
            if (!m) continue;
            // A display whose first editor is hidden gets an empty grey memo.
            if (Shown(EditorTable[x][y][0])) {
                std::vector<std::string> rows;
                if (!(LineFields.Cells[x][y][0].blink && VerticalCounter >= 5)) {
                    // One character a row: VerticalText gives each character followed by CR LF.
                    const std::string v = VerticalText(EditorText(x, y, 0));
                    // Example: "AB" becomes "A\r\nB\r\n", and taking every third byte gives the
                    // rows "A" and "B".
                    for (size_t i = 0; i < v.size(); i += 3) rows.push_back(v.substr(i, 1));
                }
                m->SetLines(rows);
                m->SetBackground(ColorFromWin(Black));
            } else {
                m->ClearLines();
                m->SetBackground(ColorFromWin(Grey));
            }
        }
}

std::string TForm1::VerticalText(const std::string& text) { return wall::VerticalText(text); }

// ---------------------------------------------------------------- line editors

std::string TForm1::EditorText(int x, int y, int n) const {
    // Out-of-range coordinates or a missing editor give an empty string.
    if (x < 0 || y < 0 || n < 0 || x >= 10 || y >= 10 || n >= 4 || !EditorTable[x][y][n]) return {};
    return ToBytes(EditorTable[x][y][n]->text());
}

void TForm1::SetEditorText(int x, int y, int n, const std::string& text) {
    if (x < 0 || y < 0 || n < 0 || x >= 10 || y >= 10 || n >= 4 || !EditorTable[x][y][n]) return;
    QLineEdit* ed = EditorTable[x][y][n];
    const QString s = FromBytes(text);
    // setText cuts to maxLength: a longer text (from a file) widens the editor's limit instead.
    const int limit = std::max<int>(wall::LineEditorMaxLength, int(s.size()));
    if (ed->maxLength() != limit) ed->setMaxLength(limit);
    if (ed->text() != s) ed->setText(s);
}

// Besides the outputs, records the cell in the SelectedCell members; when focus is not on a line
// editor, only SelectedCellFound changes and the outputs are left untouched.
bool TForm1::FindFocusedLineEditor(int& x, int& y, int& n) {
    QWidget* f = focusWidget();
    for (int ix = 0; ix < MaxAcross; ++ix)
        for (int iy = 0; iy < MaxDown; ++iy)
            for (int in = 0; in < 4; ++in)
                if (f && EditorTable[ix][iy][in] == f) {
                    x = SelectedCellX = ix;
                    y = SelectedCellY = iy;
                    n = SelectedCellN = in;
                    SelectedCellFound = true;
                    return true;
                }
    SelectedCellFound = false;
    return false;
}

void TForm1::RenderLineTexts(bool force) {
    QWidget* focused = focusWidget();
    for (int x = 0; x < MaxAcross; ++x)
        for (int y = 0; y < MaxDown; ++y)
            for (int n = 0; n < 4; ++n) {
                QLineEdit* ed = EditorTable[x][y][n];
                if (!ed) continue;
                const LineFieldEntry& e = LineFields.Cells[x][y][n];
                const bool hasFocus = ed == focused;
                // The focused editor is not overwritten unless forced, so typing is not lost;
                // hour, date, temperature, humidity and radar fields get sample text on each call,
                // and other types keep theirs.
                if (!hasFocus || force) {
                    std::string sample;
                    bool replace = true;
                    switch (e.type) {
                        case FieldType::Hour: sample = TimeText(); break;
                        case FieldType::Date: sample = DateText(); break;
                        // The literal is split so that 'C' is not read as part of the hex escape.
                        case FieldType::Temperature: sample = " +24\xB0" "C"; break;
                        case FieldType::Humidity: sample = " RH99%"; break;
                        case FieldType::Radar:
                            sample = RadarSampleText(BuildLineField(LineFields, x, y, n, EditorText(x, y, n)));
                            break;
                        default: replace = false;
                    }
                    if (replace) SetEditorText(x, y, n, sample);
                }
                // Types 20 to 22 turn green when focused, others red; an unfocused blinking field
                // turns black, the background colour, in the second half of the blink cycle.
                const uint32_t focusColour = (e.type >= 20 && e.type <= 22) ? Green : Red;
                uint32_t colour = Red;
                if (hasFocus) colour = focusColour;
                else if (e.blink && BlinkPhase >= BlinkHalfPeriod) colour = Black;
                const uint32_t base = ed->property("cp540").toBool() ? Navy : Black;
                // Any field (type 0 or above) is underlined; a blinking one is also italic.
                SetEditorLook(ed, ColorFromWin(colour), ColorFromWin(base), e.type >= 0, e.blink);
                if (hasFocus && TBBlink && TBBlink->isChecked() != e.blink) TBBlink->setChecked(e.blink);
            }
}

bool TForm1::FocusLineEditorByTabOrder(int caretMode, int tabOrder) {
    for (int y = 0; y < MaxDown; ++y)
        for (int x = 0; x < MaxAcross; ++x)
            for (int n = 0; n < 4; ++n) {
                QLineEdit* ed = EditorTable[x][y][n];
                if (!Shown(ed) || ed->property("tabOrder").toInt() != tabOrder) continue;
                ed->setFocus(Qt::OtherFocusReason);
                ed->deselect();
                // caretMode −1 puts the caret at the end of the text; any other value puts it at
                // the start.
                ed->setCursorPosition(caretMode == -1 ? int(ed->text().size()) : 0);
                return true;
            }
    return false;
}

void TForm1::NavigateLineEditors(QLineEdit* editor, int key) {
    if (!editor) return;
    int p = editor->property("tabOrder").toInt();
    const wall::NavMove move = wall::NavigateDecision(NavKeyOf(key), editor->cursorPosition(),
                                                      int(editor->text().size()), wall::LineEditorMaxLength,
                                                      EditorEdgeFlag);
    if (move.step == 0) return;
    // Walks the tab orders in the step's direction, skipping hidden editors, until one takes focus
    // or the order leaves 1 to LineEditorCount.
    for (p += move.step; p >= 1 && p <= wall::LineEditorCount; p += move.step)
        if (FocusLineEditorByTabOrder(move.caretMode, p)) return;
}

bool TForm1::ED0KeyDown(QLineEdit*, int key) {
    int x, y, n;
    if (!FindFocusedLineEditor(x, y, n)) return false;
    LineFieldEntry& e = LineFields.Cells[x][y][n];
    // Plain text (type below 0) and other keys go on to the editor; returning true makes
    // eventFilter swallow the key.
    if (e.type < 0 || (key != Qt::Key_Delete && key != Qt::Key_Backspace)) return false;
    // Delete or Backspace in a field removes the field.
    e.type = FieldType::Plain;
    SetEditorText(x, y, n, "");
    return true;
}

void TForm1::ED10Click() {
    int x, y, n;
    // A click only refreshes the SelectedCell members.
    FindFocusedLineEditor(x, y, n);
}

void TForm1::ED0KeyUp(QLineEdit* editor, int key) {
    TextModified = true;
    // While online with auto-send checked, every key release sends the focused text through the
    // hook.
    if (Online && CHAuto && CHAuto->isChecked() && SendFocusedTextHook) SendFocusedTextHook();
    NavigateLineEditors(editor, key);
}

void TForm1::ED0DblClick() {
    int x, y, n;
    if (!FindFocusedLineEditor(x, y, n)) return;
    const int type = LineFields.Cells[x][y][n].type;
    // Only types 20 to 23 and 27 open a field dialog.
    if ((type == 20 || type == 21 || type == 22 || type == 23 || type == 27) && FieldDialogHook) FieldDialogHook(type);
}

void TForm1::EdtScrollKeyUp() { TextModified = true; }

void TForm1::RB0Click() { TextModified = true; }

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    auto* ed = qobject_cast<QLineEdit*>(watched);
    if (ed && ed == EdtScroll) {
        // Auto-repeat releases are ignored, so a held key counts once, at its final release.
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) EdtScrollKeyUp();
        return QMainWindow::eventFilter(watched, event);
    }
    // Other line editors are recognised by their tabOrder property; a key press is consumed only
    // when ED0KeyDown handled it.
    if (ed && ed->property("tabOrder").isValid()) {
        switch (event->type()) {
            case QEvent::KeyPress:
                if (ED0KeyDown(ed, static_cast<QKeyEvent*>(event)->key())) return true;
                break;
            case QEvent::KeyRelease: {
                auto* k = static_cast<QKeyEvent*>(event);
                if (!k->isAutoRepeat()) ED0KeyUp(ed, k->key());
                break;
            }
            case QEvent::MouseButtonRelease: ED10Click(); break;
            case QEvent::MouseButtonDblClick: ED0DblClick(); break;
            default: break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
