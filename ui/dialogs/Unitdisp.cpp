/*
 * Edits a display's height mode and line addresses. Panel P1 holds four address combos, each with
 * a one-line LED preview, for Mode 1; P2 holds one combo with a double-height preview, for Mode 2.
 * The two header labels swap the panels. FormShow loads Value1 to Value4 into the combos and
 * disables the buttons. Timer1Timer, run by the dialog timer and again before OK, enables the
 * buttons after a few ticks, copies the combos back into Mode and the values, redraws the
 * previews, and pulls typed numbers back into 1 to MaxLineAddress.
 */
#include "Unitdisp.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Bitmap.h"
#include "LedMatrix.h"
#include "LineAddress.h"
#include "QtPlatform.h"
#include "Utils.h"
#include "WidgetState.h"

TDialogSlot<TFrmDisplay> FrmDisplay;

namespace {
// A line as the wall shows it: one row of 8 characters, red on black.
TLedMatrix* MakePreview(QWidget* parent, bool doubleHeight) {
    auto* v = new TLedMatrix(parent);
    v->SetColumns(8);
    v->SetRows(1);
    v->SetBevel(QColor(), 0);
    v->SetColours(ColorFromWin(clRed), ColorFromWin(clBlack), ColorFromWin(clBlack));
    const wall::DotGeometry g{2, 1, 2, 1};
    // The preview in P2 uses doubled dot geometry, to stand for a double-height line.
    v->SetGeometry(doubleHeight ? wall::Doubled(g) : g);
    // Shows "00" until the first tick writes the real address.
    v->SetLine(0, "00");
    v->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return v;
}

QComboBox* MakeCombo(QWidget* parent, int n) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString("CB%1").arg(n));
    c->setEditable(true);
    // Typed text never becomes a new item, so the list and its index-to-address mapping stay
    // fixed.
    c->setInsertPolicy(QComboBox::NoInsert);
    // The items run from "1" to MaxLineAddress, so an item's index is its address minus 1;
    // ComboValue relies on this.
    for (int a = 1; a <= MaxLineAddress; ++a) c->addItem(QString::number(a));
    InstallNumericKeyFilter(c);
    return c;
}
}  // namespace

TFrmDisplay::TFrmDisplay(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmDisplay");
    setWindowTitle("Display");
    setModal(true);
    UseDialogFrame(this);

    P1 = new QFrame(this);
    P1->setObjectName("P1");
    P1->setFrameShape(QFrame::StyledPanel);
    auto* g1 = new QGridLayout(P1);
    g1->addWidget(new QLabel("Setup", P1), 0, 0);
    GradientLabel1 = new TClickLabel("[]", P1);
    GradientLabel1->setObjectName("GradientLabel1");
    GradientLabel1->setToolTip("Click here to change display height");
    g1->addWidget(GradientLabel1, 0, 2);
    for (int i = 0; i < 4; ++i) {
        CB[i] = MakeCombo(P1, i + 1);
        V[i] = MakePreview(P1, false);
        V[i]->setObjectName(QString("V%1").arg(i));
        g1->addWidget(CB[i], i + 1, 0);
        g1->addWidget(V[i], i + 1, 1);
    }

    P2 = new QFrame(this);
    P2->setObjectName("P2");
    P2->setFrameShape(QFrame::StyledPanel);
    auto* g2 = new QGridLayout(P2);
    g2->addWidget(new QLabel("Setup", P2), 0, 0);
    STId = new TClickLabel("[]", P2);
    STId->setObjectName("STId");
    STId->setToolTip("Click here to change display height");
    g2->addWidget(STId, 0, 2);
    CB[4] = MakeCombo(P2, 5);
    V[4] = MakePreview(P2, true);
    V[4]->setObjectName("V4");
    g2->addWidget(CB[4], 1, 0);
    g2->addWidget(V[4], 1, 1);
    P2->hide();

    QHBoxLayout* buttons = OkCancelRow(this, GBOk, "GBOk", GBEsc, "GBEsc");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(P1);
    layout->addWidget(P2);
    layout->addLayout(buttons);

    connect(GBOk, &QPushButton::clicked, this, [this] { GBOkClick(); });
    connect(GBEsc, &QPushButton::clicked, this, [this] { GBEscClick(); });
    connect(GradientLabel1, &TClickLabel::clicked, this, [this] { P1Click(); });
    connect(STId, &TClickLabel::clicked, this, [this] { P1Click(); });
    InstallOkCancelKeys(this, [this] { GBOkClick(); }, [this] { GBEscClick(); });

    Timer1 = DialogTimer(this, [this] { Timer1Timer(); });
}

void TFrmDisplay::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFrmDisplay::FormShow() {
    tickCount_ = 0;  // the buttons come back on the third tick of this showing
    GBOk->setEnabled(false);
    GBEsc->setEnabled(false);
    Confirmed = false;
    auto select = [](QComboBox* c, int value) {
        // An address out of range, such as the default of -1, leaves the combo with no selection
        // and empty text.
        if (value >= 1 && value <= MaxLineAddress)
            c->setCurrentIndex(value - 1);
        else {
            c->setCurrentIndex(-1);
            c->setEditText("");
        }
    };
    // Any Mode other than 1 shows the single double-height panel.
    if (Mode == 1) {
        P1->show();
        P2->hide();
        const int values[4] = {Value1, Value2, Value3, Value4};
        for (int i = 0; i < 4; ++i) select(CB[i], values[i]);
    } else {
        P1->hide();
        P2->show();
        select(CB[4], Value1);
    }
    tickCount_ = 0;
    QWidget* first = P1->isVisible() ? CB[0] : CB[4];
    if (first->isVisible() && first->isEnabled()) first->setFocus();
}

void TFrmDisplay::P1Click() {
    const bool oneShown = P1->isVisible();
    P1->setVisible(!oneShown);
    P2->setVisible(oneShown);
}

int TFrmDisplay::ComboValue(int i) const {
    // Only an exact item text counts. For example, "12" is at index 11 and gives 12, while "", "0"
    // or "007" match no item, so findText gives -1 and the result is 0.
    const int index = CB[i]->findText(CB[i]->currentText(), Qt::MatchExactly);
    return index + 1;
}

void TFrmDisplay::Timer1Timer() {
    // While the dialog is hidden the counter is reset and nothing else runs, so the values are not
    // overwritten between showings.
    if (isVisible()) {
        if (tickCount_ < 2)
            ++tickCount_;
        else {
            SetEnabled(GBOk, true);
            SetEnabled(GBEsc, true);
        }
    } else {
        tickCount_ = 0;
        return;
    }

    auto show = [this](int i, int value) {
        const std::string text = IntToZeroPadded(value, 2);
        // Redraws a preview only when its two-digit text changes; an address of 0 shows as "00".
        if (V[i]->Line(0) != text) V[i]->SetLine(0, text);
    };
    // The visible panel decides Mode, so swapping panels with the labels changes the mode. In Mode
    // 2 only Value1 is written.
    if (P1->isVisible()) {
        Mode = 1;
        int* values[4] = {&Value1, &Value2, &Value3, &Value4};
        for (int i = 0; i < 4; ++i) {
            *values[i] = ComboValue(i);
            show(i, *values[i]);
        }
    } else {
        Mode = 2;
        Value1 = ComboValue(4);
        show(4, Value1);
    }

    // Without focus, an empty combo goes to address 1. Digit text above MaxLineAddress goes to the
    // last item, and text below 1 goes to the first. Text longer than 9 digits counts as too large
    // before std::stoll runs, which keeps std::stoll from overflowing. The values were read above,
    // before this correction, so a corrected combo shows up in the values on the next call.
    for (QComboBox* c : CB) {
        const std::string text = c->currentText().toStdString();
        if (!c->hasFocus() && text.empty())
            c->setCurrentIndex(0);
        else if (IsDigits(text)) {
            const long long n = text.size() > 9 ? MaxLineAddress + 1 : std::stoll(text);
            if (n > MaxLineAddress)
                c->setCurrentIndex(MaxLineAddress - 1);
            else if (n < 1)
                c->setCurrentIndex(0);
        }
    }
}

void TFrmDisplay::GBOkClick() {
    Timer1Timer();  // take what was typed last
    Confirmed = true;
    accept();
}

void TFrmDisplay::GBEscClick() {
    // Escape reaches this too, through the key handler installed in the constructor.
    Confirmed = false;
    reject();
}
