// "Text" page: line editors, vertical previews and the scrolling row.
#include "PgText.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QValidator>

#include <cstring>

#include "ClientSocket.h"
#include "Files.h"
#include "Codec1252.h"
#include "Counters.h"
#include "Controls.h"
#include "ImageGroupBox.h"
#include "LedMatrix.h"
#include "PgConf.h"
#include "PgTextLogic.h"
#include "Platform.h"
#include "QtPlatform.h"
#include "Radar.h"
#include "Unit1.h"
#include "Unitsrv.h"
#include "Utils.h"
#include "WallLayout.h"
#include "WidgetState.h"

namespace {


// The line editors: what Windows-1252 holds, and no section sign typed or pasted (the page
// file reads one as the start of a field code). A text that holds one already (from a file)
// stays editable: only a sign more than the editor's text had is refused.
class TLineTextValidator : public TCp1252Validator {
public:
    // Keeps the editor so that validate can read the sign count that the editor's textChanged hook
    // and SetEditorText store as the "sectionSigns" property.
    explicit TLineTextValidator(QLineEdit* editor) : TCp1252Validator(editor), editor_(editor) {}
    // The base Windows-1252 check runs first; any result it does not refuse becomes Acceptable.
    // Then the section signs in the proposed text are compared with the count the editor's current
    // text holds. Example: the text holds one sign and a paste brings a second, so 2 > 1 and the
    // input is refused. Deleting that one sign gives 0 ≤ 1, which is accepted.
    State validate(QString& input, int& pos) const override {
        // The flag is cleared on every call, so an input refused only by the Windows-1252 check
        // does not bring up the section-sign message.
        refusedSection = false;
        if (TCp1252Validator::validate(input, pos) == Invalid) return Invalid;
        // A missing property reads as 0, so an editor without it refuses every section sign.
        if (input.count(SectionSign) > editor_->property(SectionCount).toInt()) {
            refusedSection = true;
            return Invalid;
        }
        return Acceptable;
    }
    // The character the page file reads as the start of a field code; the check counts this sign
    // only.
    static constexpr QChar SectionSign{0xA7};
    static constexpr const char* SectionCount = "sectionSigns";
    // The last input refused held a section sign more.
    mutable bool refusedSection = false;

private:
    // The editor whose "sectionSigns" property sets the allowed count.
    QLineEdit* editor_;
};

// Turns a Qt key code into the key set that wall::NavigateDecision understands. Tab and Backtab
// give the same NavKey, and every unlisted key gives Other.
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

// Calls setPalette and setFont only when a value differs, so repeated calls leave the widget
// untouched. Bold is always forced on, whatever the other flags are.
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

// Gives the local time as zero-padded HH:MM:SS, for example 9, 5 and 7 give "09:05:07".
std::string TimeText() {
    const TDateParts n = LocalNow();
    return IntToZeroPadded(n.hour, 2) + ":" + IntToZeroPadded(n.minute, 2) + ":" + IntToZeroPadded(n.second, 2);
}

// Gives dd/mm/yy: day and month are padded to two digits, and only the year's last two digits are
// kept (year % 100), also padded.
std::string DateText() {
    const TDateParts n = LocalNow();
    return IntToZeroPadded(n.day, 2) + "/" + IntToZeroPadded(n.month, 2) + "/" + IntToZeroPadded(n.year % 100, 2);
}

// One flag for the whole program: the caret already stood at a text edge before the last key.
bool EditorEdgeFlag = false;
// Step counter of the vertical preview, one for the program.
int VerticalCounter = 0;

}  // namespace

// The editors' and the scrolling text's keys and clicks.
class TEditorEvents final : public QObject {
public:
    // The filter is parented to the page's tab, so Qt deletes it with the tab. One instance serves
    // all 60 line editors and the scrolling editor.
    explicit TEditorEvents(TPgText& page) : QObject(page.Tab), page_(page) {}
    // Each watched event is passed to the page, which decides whether to consume it.
    bool eventFilter(QObject* watched, QEvent* event) override { return page_.FilterEditorEvent(watched, event); }

private:
    TPgText& page_;
};

// ---------------------------------------------------------------- building

TPgText::TPgText(TForm1& form, QWidget* tab) : TPage(form, tab) {
    // The widgets are built first, then actions and buttons are connected to the form's handlers.
    // BuildTables comes last because it reads the filled ED array.
    auto* layout = new QVBoxLayout(tab);

    // File, alignment, field and blink buttons of the page.
    TBTesto = new QToolBar(tab);
    TBTesto->setObjectName("TBTesto");
    TBTesto->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Short captions on the buttons (the whole row fits a 1024-pixel window), the hints in full.
    auto tool = [this](QAction* a, const char* caption, const char* hint) {
        a->setIconText(caption);
        a->setToolTip(hint);
        TBTesto->addAction(a);
    };
    tool(F.NuovoFile, "New", "New");
    tool(F.ApriTesto, "Open", "Open");
    tool(F.SalvaTesto, "Save", "Save");
    tool(F.SalvaTestoConNome, "Save as", "Save as ...");
    tool(F.CancellaTesto, "Erase", "Clear al lines");
    TBTesto->addSeparator();
    tool(F.AllineaSx, "Left", "Align to left");
    tool(F.Giustifica, "Centre", "Centre text");
    tool(F.AllineaDx, "Right", "Align to right");
    TBTesto->addSeparator();
    tool(F.InserisciOra, "Hour", "Insert hour");
    tool(F.InserisciData, "Date", "Insert date");
    tool(F.InserisciTemperatura, "Temp.", "Insert temperature");
    tool(F.InserisciUmidita, "Hum.", "Insert humidity");
    tool(F.InserisciRadar, "Radar", "Insert radar speed");
    tool(F.InserisciUp, "Up", "Insert count up");
    tool(F.InserisciDown, "Down", "Insert count down");
    tool(F.LapUp, "Lap", "Insert lap counter");
    TBTesto->addSeparator();
    // MenuButtonPopup splits the button: its main part toggles blink for one cell, and its arrow
    // opens the menu that sets blink for all cells.
    TBBlink = new QToolButton(TBTesto);
    TBBlink->setObjectName("TBBlink");
    TBBlink->setText("Blink");
    TBBlink->setToolTip("Enable/Disable blink property");
    TBBlink->setCheckable(true);
    TBBlink->setPopupMode(QToolButton::MenuButtonPopup);
    PMBlinkAll = new QMenu(TBBlink);
    PMBlinkAll->setObjectName("PMBlinkAll");
    AbilitaBlink = PMBlinkAll->addAction("Enable blink property for all cells");
    AbilitaBlink->setObjectName("AbilitaBlink");
    DisabilitaBlink = PMBlinkAll->addAction("Disable blink property for all cells");
    DisabilitaBlink->setObjectName("DisabilitaBlink");
    TBBlink->setMenu(PMBlinkAll);
    TBTesto->addWidget(TBBlink);
    TBTesto->addSeparator();
    // Kept out of the focus chain, so pressing it leaves the focus in the line editor that was in
    // use.
    GBReset = MakeButton(TBTesto, "GBReset", "Clear display");
    GBReset->setFocusPolicy(Qt::NoFocus);
    TBTesto->addWidget(GBReset);
    layout->addWidget(TBTesto);

    // Stretch factor 1 gives this group all the spare height of the page; the toolbar and the
    // bottom groups keep their own size.
    GBEditing = new TImageGroupBox({}, tab);
    GBEditing->setObjectName("GBEditing");
    GBEditing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(GBEditing, 1);

    auto* bottom = new QHBoxLayout;
    GBTesto = new TImageGroupBox("Text", tab);
    GBTesto->setObjectName("GBTesto");
    auto* t = new QGridLayout(GBTesto);
    GBInviaTuttiTesti = MakeButton(GBTesto, "GBInviaTuttiTesti", "Send", "Send not empty lines");
    GBInviaTutti = MakeButton(GBTesto, "GBInviaTutti", "All", "Send all lines");
    CHAuto = MakeCheck(GBTesto, "CHAuto", "Send  on changing text");
    // Brightness goes from 1 to 3 and starts at the top value. Each change calls the form's
    // TBLumChange.
    TBLum = new QSlider(Qt::Horizontal, GBTesto);
    TBLum->setObjectName("TBLum");
    TBLum->setRange(1, 3);
    TBLum->setValue(3);
    TBLum->setPageStep(1);
    t->addWidget(GBInviaTuttiTesti, 0, 0);
    t->addWidget(GBInviaTutti, 0, 1);
    t->addWidget(CHAuto, 1, 0, 1, 2);
    t->addWidget(new QLabel("Brightness", GBTesto), 2, 0);
    t->addWidget(TBLum, 2, 1);
    CPSendText = new QProgressBar(GBTesto);
    CPSendText->setObjectName("CPSendText");
    // A QProgressBar with range 0..0 shows a busy indicator instead of a percentage. TickPage
    // shows it only while auto-send is on.
    static_cast<QProgressBar*>(CPSendText)->setRange(0, 0);
    CPSendText->hide();
    CPSendText->setEnabled(false);
    t->addWidget(CPSendText, 3, 0, 1, 2);
    // A send-arrow label kept hidden here.
    ISend = MakeLabel(GBTesto, "ISend", QString::fromUtf8("\u27a4"));
    ISend->hide();
    t->addWidget(ISend, 0, 2);
    // These two buttons are placed in GBTesto but added to no layout. They are still connected
    // below, to GBSelTestoClick and XlsExecute.
    GBSelTesto = MakePlaceholder(GBTesto, "GBSelTesto", "Send selected text");
    AdvGlowButton11 = MakePlaceholder(GBTesto, "AdvGlowButton11", "Xls");
    // Without focus, pressing a send button does not take the focus from the line editor whose
    // text is being sent.
    for (QPushButton* b : {GBInviaTuttiTesti, GBInviaTutti}) b->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(GBTesto);

    GBCounter = new TImageGroupBox("Counter", tab);
    GBCounter->setObjectName("GBCounter");
    auto* cg = new QGridLayout(GBCounter);
    auto* c = new QHBoxLayout;
    GBResetCount = MakeButton(GBCounter, "GBResetCount", "Reset");
    GBCountMeno = MakeButton(GBCounter, "GBCountMeno", "-");
    GBStartCount = MakeButton(GBCounter, "GBStartCount", "Start");
    GBStopCount = MakeButton(GBCounter, "GBStopCount", "Stop");
    GBCountPiu = MakeButton(GBCounter, "GBCountPiu", "+");
    for (auto* b : {GBResetCount, GBCountMeno, GBStartCount, GBStopCount, GBCountPiu}) {
        c->addWidget(b);
        // Those with tabOrder take the focus; keeping these buttons out of focus leaves that
        // editor focused.
        b->setFocusPolicy(Qt::NoFocus);  // they act on the focused counter editor
        b->hide();  // the counter panel shows them for a counter cell
    }
    GLInfo = MakeLabel(GBCounter, "GLInfo", "Select a counter or a lap field to use it");
    GLTipoCont = MakeLabel(GBCounter, "GLTipoCont", "Up +");
    GLStop = MakeLabel(GBCounter, "GLStop", "No stop");
    GBStato = MakeLabel(GBCounter, "GBStato", "Pause");
    // The counter state labels start hidden, like the buttons; only GLInfo shows at first.
    for (QLabel* l : {GLTipoCont, GLStop, GBStato}) l->hide();
    CHTuttiCont = MakeCheck(GBCounter, "CHTuttiCont", "Apply to all counters");
    CHTuttiCont->setFocusPolicy(Qt::NoFocus);
    cg->addWidget(GLInfo, 0, 0, 1, 3);
    cg->addWidget(GLTipoCont, 1, 0);
    cg->addWidget(GLStop, 1, 1);
    cg->addWidget(GBStato, 1, 2);
    cg->addLayout(c, 2, 0, 1, 3);
    cg->addWidget(CHTuttiCont, 3, 0, 1, 3);
    bottom->addWidget(GBCounter);

    GBScrolling = new TImageGroupBox("Scrolling", tab);
    GBScrolling->setObjectName("GBScrolling");
    auto* s = new QHBoxLayout(GBScrolling);
    // Scroll speed goes from 1 to 9 and starts at 1. Each change calls TBScrollChange.
    TBScroll = new QSlider(Qt::Horizontal, GBScrolling);
    TBScroll->setObjectName("TBScroll");
    TBScroll->setRange(1, 9);
    TBScroll->setValue(1);
    TBScroll->setPageStep(1);
    s->addWidget(new QLabel("Speed", GBScrolling));
    s->addWidget(TBScroll);
    // The stretch pushes the Text and Counter groups to the left. GBScrolling is added below them
    // as its own full-width row.
    bottom->addStretch();
    layout->addLayout(bottom);
    layout->addWidget(GBScrolling);

    // Line editors: ED<10 r + c>, tab orders 1..60 after RB0.
    auto* events = new TEditorEvents(*this);
    // Only the scrolling text uses the plain Windows-1252 validator; each line editor gets its own
    // TLineTextValidator below.
    auto* validator = new TCp1252Validator(tab);  // the scrolling text
    QFont edFont("Courier New");
    edFont.setStyleHint(QFont::TypeWriter);
    edFont.setBold(true);
    // Editors are created only for columns 0..5 of each ten, so n = 10r + c gives ED0..ED5,
    // ED10..ED15 and so on up to ED95. For example r = 3, c = 2 gives ED32. Numbers with n % 10 of
    // 6..9 get no editor.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 6; ++c) {
            const int n = 10 * r + c;
            auto* ed = new QLineEdit(GBEditing);
            ed->setObjectName(QString("ED%1").arg(n));
            ed->setMaxLength(wall::LineEditorMaxLength);
            ed->setFont(edFont);
            ed->setFrame(false);
            auto* lineValidator = new TLineTextValidator(ed);
            ed->setValidator(lineValidator);
            // Set before any text exists so the validator's first check sees a count of 0.
            ed->setProperty(TLineTextValidator::SectionCount, 0);
            // After every accepted change the stored count follows the new text, so the next edit
            // is measured against what the editor holds now.
            QObject::connect(ed, &QLineEdit::textChanged, ed, [ed](const QString& text) {
                ed->setProperty(TLineTextValidator::SectionCount, int(text.count(TLineTextValidator::SectionSign)));
            });
            // inputRejected also fires for characters outside Windows-1252. The message appears
            // only when the section check did the refusing, and the flag is cleared so a later,
            // different refusal stays silent.
            QObject::connect(ed, &QLineEdit::inputRejected, ed, [lineValidator] {
                if (!lineValidator->refusedSection) return;
                lineValidator->refusedSection = false;
                ShowMessage("The character \xA7 cannot be used in a line: the text page reads it as a field code.");
            });
            // The tab order is 1-based and runs row by row. For example, with LineEditorsPerRow of
            // 6, ED10 gets 7. FilterEditorEvent also uses the presence of this property to
            // recognise a line editor.
            ed->setProperty("tabOrder", r * wall::LineEditorsPerRow + c + 1);
            // Red text on black is only the starting look; from then on RenderLineTexts sets the
            // colours from the cell's field.
            SetEditorLook(ed, ColorFromWin(clRed), ColorFromWin(clBlack), false, false);
            ed->installEventFilter(events);
            // The popup menu of the editors: send the selected line.
            ed->setContextMenuPolicy(Qt::ActionsContextMenu);
            ed->addAction(F.InviaLinea);
            // Hidden until LayoutScrollPreview shows the editors that the wall's size uses.
            ed->hide();
            ED[size_t(n)] = ed;
        }

    // Scroll-row choice RB0..RB9 (tab order 0).
    for (int i = 0; i < 10; ++i) {
        // Created in GBEditing like the editors. As QRadioButtons with the same parent, they are
        // auto-exclusive, so at most one is checked.
        auto* rb = new QRadioButton(GBEditing);
        rb->setObjectName(QString("RB%1").arg(i));
        rb->setFixedSize(20, 20);
        rb->hide();
        // A click marks the text as modified through the form's RB0Click; the layout reads the new
        // choice at the next tick.
        QObject::connect(rb, &QRadioButton::clicked, tab, [this] { F.RB0Click(); });
        RadioTable[size_t(i)] = rb;
    }
    RadioTable[0]->setChecked(true);
    // The tab chain starts at RB0 and then links the editors in tabOrder 1..LineEditorCount. A tab
    // order that no editor holds is skipped, and the chain goes on from the last editor linked.
    QWidget* prev = RadioTable[0];
    for (int t = 1; t <= wall::LineEditorCount; ++t)
        for (QLineEdit* ed : ED)
            if (ed && ed->property("tabOrder").toInt() == t) {
                QWidget::setTabOrder(prev, ed);
                prev = ed;
            }

    // Vertical mode: one LED column per display (8 characters top to bottom); the
    // displays of a wall row stand side by side, the wall's columns one under another.
    PVertical = new QWidget(GBEditing);
    PVertical->setObjectName("PVertical");
    PVertical->hide();
    // Fifteen memos, each one LED column of 8 rows. Memo number m belongs to wall position x = m /
    // MaxDown, y = m % MaxDown, as RenderVerticalPreview uses it.
    for (int m = 0; m < 15; ++m) {
        auto* mm = new TLedMatrix(PVertical);
        mm->setObjectName(QString("M%1").arg(m));
        mm->SetColumns(1);
        mm->SetRows(8);
        mm->SetBevel(QColor(), 0);  // no frame: the widget is the matrix
        mm->SetColours(ColorFromWin(F.LitColour), ColorFromWin(clBlack), ColorFromWin(clGray));
        MemoTable[size_t(m)] = mm;
    }
    // Both labels start hidden; the layout shows MVert only in vertical mode and keeps MOriz
    // hidden in both modes.
    MOriz = new QLabel("Horizontal", GBEditing);
    MOriz->setObjectName("MOriz");
    MOriz->hide();
    MVert = new QLabel("Vertical", GBEditing);
    MVert->setObjectName("MVert");
    MVert->hide();

    // Scrolling row: its place on the wall and its LED preview.
    PPreviewScroll = new QWidget(GBEditing);
    PPreviewScroll->setObjectName("PPreviewScroll");
    // With autoFillBackground, the palette's Window colour paints the panel black behind the LED
    // preview.
    PPreviewScroll->setAutoFillBackground(true);
    {
        QPalette pal = PPreviewScroll->palette();
        pal.setColor(QPalette::Window, Qt::black);
        PPreviewScroll->setPalette(pal);
    }
    PPreviewScroll->hide();
    // A single LED row; LayoutScrollPreview sets its dot geometry and column count from the wall's
    // width and the row height.
    GLPreviewScroll = new TLedMatrix(PPreviewScroll);
    GLPreviewScroll->setObjectName("GLPreviewScroll");
    GLPreviewScroll->SetRows(1);
    GLPreviewScroll->SetBevel(QColor(), 0);
    GLPreviewScroll->SetColours(ColorFromWin(F.LitColour), ColorFromWin(clBlack), ColorFromWin(clBlack));

    QWidget* scrollHost = GBScrolling;
    CHAbilitaScroll = new QCheckBox("Enable scrolling row", scrollHost);
    CHAbilitaScroll->setObjectName("CHAbilitaScroll");
    EdtScroll = new QLineEdit(scrollHost);
    EdtScroll->setObjectName("EdtScroll");
    // The scrolling text is limited to 200 characters, unlike the line editors, which use
    // wall::LineEditorMaxLength.
    EdtScroll->setMaxLength(200);
    EdtScroll->setValidator(validator);
    EdtScroll->installEventFilter(events);
    // GBH1 and GBH2 share a parent and are auto-exclusive, so checking one unchecks the other. x1
    // is checked at the start.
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
    GBInviaScrollText = new QPushButton("Send", scrollHost);
    GBInviaScrollText->setObjectName("GBInviaScrollText");
    GBInviaScrollText->setToolTip("Send scrolling row to the graphic display");
    GBStopScrollText = new QPushButton("Stop", scrollHost);
    GBStopScrollText->setObjectName("GBStopScrollText");
    GBStopScrollText->setToolTip("Stop scrolling row");
    IScroll = new QLabel(scrollHost);
    IScroll->setObjectName("IScroll");
    EdtScroll->setMinimumWidth(240);
    {
        // The widgets are inserted at positions 0, 1, 2 and so on, in front of the Speed label and
        // slider added earlier, so the box reads left to right in this order.
        const std::initializer_list<QWidget*> row{CHAbilitaScroll, EdtScroll, GBH1, GBH2, GBInviaScrollText,
                                                  GBStopScrollText, IScroll};
        // The cast holds because GBScrolling's layout is the QHBoxLayout created with it above.
        auto* box = static_cast<QBoxLayout*>(GBScrolling->layout());
        int i = 0;
        for (QWidget* w : row) box->insertWidget(i++, w);
    }
    // The scroll switch and the height buttons only mark the text as modified. The layout picks up
    // their new state at its next tick.
    QObject::connect(CHAbilitaScroll, &QCheckBox::clicked, tab, [this] { F.RB0Click(); });
    QObject::connect(GBH1, &QToolButton::clicked, tab, [this] { F.RB0Click(); });
    QObject::connect(GBH2, &QToolButton::clicked, tab, [this] { F.RB0Click(); });
    for (QWidget* w : std::initializer_list<QWidget*>{GBH1, GBH2, GBInviaScrollText, GBStopScrollText})
        w->setFocusPolicy(Qt::NoFocus);

    // Actions and buttons to the window's entry points.
    auto on = [this](QAction* a, void (TForm1::*handler)()) {
        QObject::connect(a, &QAction::triggered, Tab, [this, handler] { (F.*handler)(); });
    };
    on(F.NuovoFile, &TForm1::NuovoFileExecute);
    on(F.ApriTesto, &TForm1::ApriTestoExecute);
    on(F.SalvaTesto, &TForm1::SalvaTestoExecute);
    on(F.SalvaTestoConNome, &TForm1::SalvaTestoConNomeExecute);
    on(F.CancellaTesto, &TForm1::CancellaTestoExecute);
    on(F.AllineaSx, &TForm1::AllineaSxExecute);
    on(F.Giustifica, &TForm1::GiustificaExecute);
    on(F.AllineaDx, &TForm1::AllineaDxExecute);
    on(F.InserisciOra, &TForm1::InserisciOraExecute);
    on(F.InserisciData, &TForm1::InserisciDataExecute);
    on(F.InserisciTemperatura, &TForm1::InserisciTemperaturaExecute);
    on(F.InserisciUmidita, &TForm1::InserisciUmiditaExecute);
    on(F.InserisciRadar, &TForm1::InserisciRadarExecute);
    on(F.InserisciUp, &TForm1::InserisciUpExecute);
    on(F.InserisciDown, &TForm1::InserisciDownExecute);
    on(F.LapUp, &TForm1::LapUpExecute);
    on(F.Lampeggio, &TForm1::LampeggioExecute);
    on(F.InviaLinea, &TForm1::InviaLineaExecute);
    on(F.Xls, &TForm1::XlsExecute);
    on(AbilitaBlink, &TForm1::AbilitaBlinkClick);
    on(DisabilitaBlink, &TForm1::DisabilitaBlinkClick);
    // The button is checkable, so the click has already flipped it; flipping it back undoes that.
    // After the Lampeggio action runs, RenderLineTexts sets the button from the focused cell's
    // blink flag.
    QObject::connect(TBBlink, &QToolButton::clicked, Tab, [this] {
        TBBlink->setChecked(!TBBlink->isChecked());  // the editors' refresh shows the cell's state
        F.Lampeggio->trigger();
    });
    auto click = [this](QAbstractButton* b, void (TForm1::*handler)()) {
        QObject::connect(b, &QAbstractButton::clicked, Tab, [this, handler] { (F.*handler)(); });
    };
    click(GBInviaTuttiTesti, &TForm1::GBInviaTuttiTestiClick);
    click(GBInviaTutti, &TForm1::GBInviaTuttiClick);
    click(GBSelTesto, &TForm1::GBSelTestoClick);
    // The placeholder and the F.Xls action run the same handler.
    click(AdvGlowButton11, &TForm1::XlsExecute);
    click(GBInviaScrollText, &TForm1::GBInviaScrollTextClick);
    click(GBStopScrollText, &TForm1::GBStopScrollTextClick);
    click(GBReset, &TForm1::GBResetClick);
    click(GBResetCount, &TForm1::GBResetCountClick);
    click(GBStartCount, &TForm1::GBStartCountClick);
    click(GBStopCount, &TForm1::GBStopCountClick);
    click(GBCountPiu, &TForm1::GBCountPiuClick);
    click(GBCountMeno, &TForm1::GBCountMenoClick);
    // The lux button belongs to the configuration page and is connected only if that page and the
    // button exist.
    if (F.PgConf && F.PgConf->GBUpdateLux) click(F.PgConf->GBUpdateLux, &TForm1::GBUpdateLuxClick);
    QObject::connect(TBLum, &QSlider::valueChanged, Tab, [this] { F.TBLumChange(); });
    QObject::connect(TBScroll, &QSlider::valueChanged, Tab, [this] { F.TBScrollChange(); });
    // Double-clicking a field opens the dialog of its insert action. CountUpTenths opens the
    // CountUp dialog, and any other type does nothing.
    FieldDialogHook = [this](int type) {
        if (type == FieldType::CountUp || type == FieldType::CountUpTenths) F.InserisciUpExecute();
        else if (type == FieldType::CountDown) F.InserisciDownExecute();
        else if (type == FieldType::Lap) F.LapUpExecute();
        else if (type == FieldType::Radar) F.InserisciRadarExecute();
    };

    // Must follow the creation of ED, since it copies those pointers into EditorTable.
    BuildTables();
}

// Each created editor is placed in EditorTable at the cell wall::EditorCellOf gives for its
// number; numbers with n % 10 of 6..9 are skipped. Then every line in the MaxAcross by MaxDown
// range, slots 0..3, is cleared.
void TPgText::BuildTables() {
    for (int n = 0; n < 100; ++n) {
        if (n % 10 >= 6 || !ED[size_t(n)]) continue;
        const wall::EditorCell c = wall::EditorCellOf(n);
        EditorTable[c.x][c.y][c.slot] = ED[size_t(n)];
    }
    // The lines go with their fields, and the page they came from no longer holds them.
    for (int x = 0; x < F.MaxAcross; ++x)
        for (int y = 0; y < F.MaxDown; ++y)
            for (int s = 0; s < 4; ++s) ClearLine(x, y, s);
    // With the lines cleared, no file is current, so the group caption is blanked as well.
    CurrentTextFile.clear();
    if (GBEditing) SetCaption(GBEditing, "");
}


// ---------------------------------------------------------------- main tick

void TPgText::TickLayout() {
    // While the form is busy, the layout and the previews are left as they are; the next tick
    // catches up.
    if (!F.Busy) LayoutScrollPreview();
}

// Runs on every tick. It does its work only while the text tab is the current page, and otherwise
// it only hides the send indicator.
void TPgText::TickPage() {
    if (F.PC->currentWidget() == F.TSTesto) {
        // The flag is set before loading, so a missing or failing file is tried once only and not
        // again on each tick.
        if (!TextPageLoaded) {
            TextPageLoaded = true;
            // The file name is checked for being non-empty and existing before the load. The
            // caption and CurrentTextFile change only when the load succeeds.
            if (!F.LastTextFile.empty() && FileExists(F.LastTextFile) && LoadTextPage(F.LastTextFile)) {
                CurrentTextFile = F.LastTextFile;
                SetCaption(GBEditing, Q(ExtractFileName(CurrentTextFile)));
            }
        }
        GBTesto->SetImage(F.Online ? 60 : -1);
        GBCounter->SetImage(F.Online ? 60 : -1);
        GBScrolling->SetImage(F.Online && CHAbilitaScroll->isChecked() ? 60 : -1);
        // The busy indicator shows only when the form is online and auto-send is checked; in every
        // other case it stays hidden and disabled.
        const bool autoSend = F.Online && CHAuto->isChecked();
        GBEditing->SetImage(autoSend ? 60 : 0);
        SetShown(CPSendText, autoSend);
        SetEnabled(CPSendText, autoSend);
    } else {
        SetShown(CPSendText, false);
        SetEnabled(CPSendText, false);
    }
}

// The loops stop at the first running counter. When one is found, a counter field has been seen
// too; when none is running, all positions are scanned, so CounterFieldPresent is still complete.
void TPgText::TickCounterScan() {
    // Both answers in one pass over the positions.
    CounterFieldPresent = CounterRunning = false;
    for (int x = 0; x < F.MaxAcross && !CounterRunning; ++x)
        for (int y = 0; y < F.MaxDown && !CounterRunning; ++y)
            for (int n = 0; n < 4 && !CounterRunning; ++n) {
                const auto& c = F.LineFields.Cells[x][y][n];
                if (!IsCounterType(c.type)) continue;
                CounterFieldPresent = true;
                CounterRunning = c.running;
            }
    // A running counter keeps the link open; never inside another device action (its
    // wait pumps this tick) and, on LAN, by the socket's state.
    if (!CounterRunning || !SA || F.DeviceActionRunning()) return;
    // An open line is left alone, so Connect is called only when the link is down.
    if (SA->LineOpen()) return;
    // The target is set before Connect so that the connection goes to the controller's address.
    SA->TargetAddress = ControllerAddress;
    SA->Connect();
}


// Scans the same ranges as TickCounterScan, but at call time, and returns at the first field of
// counter type.
bool TPgText::AnyCounterField() const {
    for (int x = 0; x < F.MaxAcross; ++x)
        for (int y = 0; y < F.MaxDown; ++y)
            for (int n = 0; n < 4; ++n)
                if (IsCounterType(F.LineFields.Cells[x][y][n].type)) return true;
    return false;
}

// True at the first counter-type field whose running flag is set; positions outside MaxAcross by
// MaxDown are not read.
bool TPgText::AnyCounterRunning() const {
    for (int x = 0; x < F.MaxAcross; ++x)
        for (int y = 0; y < F.MaxDown; ++y)
            for (int n = 0; n < 4; ++n) {
                const auto& c = F.LineFields.Cells[x][y][n];
                if (IsCounterType(c.type) && c.running) return true;
            }
    return false;
}

// ---------------------------------------------------------------- text page layout

TPgText::TLayoutKey TPgText::CurrentLayoutKey() const {
    // The key holds every input the layout reads, so an equal key means a new layout would place
    // everything the same way.
    TLayoutKey k;
    k.across = F.Across();
    k.down = F.Down();
    k.vertical = F.PgConf->CHVerticale->isChecked();
    k.scrollOn = CHAbilitaScroll->isChecked();
    k.h2 = GBH2->isChecked();
    k.online = F.Online;
    k.editingWidth = GBEditing->width();
    k.editingHeight = GBEditing->height();
    k.panelWidth = PVertical->width();
    k.panelHeight = PVertical->height();
    for (size_t i = 0; i < RadioTable.size(); ++i) {
        // Bit i stands for radio button i; the 10 buttons fit in 32 bits.
        if (RadioTable[i]->isChecked()) k.radios |= 1u << i;
        if (Shown(RadioTable[i])) k.radiosShown |= 1u << i;
    }
    for (int x = 0; x < F.MaxAcross; ++x)
        for (int y = 0; y < F.MaxDown; ++y)
            if (Shown(F.PgConf->PreviewTable[size_t(x)][size_t(y)])) {
                // Each wall position gets bit x * 10 + y across two 64-bit words. Example: x = 7,
                // y = 3 gives bit 73, which is bit 9 of previews[1]. Positions must keep x * 10 +
                // y under 128.
                const int bit = x * 10 + y;
                k.previews[bit / 64] |= uint64_t(1) << (bit % 64);
            }
    // The three tables are copied whole, so operator== can compare them with memcmp.
    std::memcpy(k.heightMode, F.LineAddresses.HeightMode, sizeof k.heightMode);
    std::memcpy(k.cp540, F.Cp540DisplayTable, sizeof k.cp540);
    std::memcpy(k.rowFlags, F.Cp540RowFlags, sizeof k.rowFlags);
    return k;
}

bool TPgText::TLayoutKey::operator==(const TLayoutKey& o) const {
    // The tables as bytes: this runs every tick.
    return across == o.across && down == o.down && vertical == o.vertical && scrollOn == o.scrollOn && h2 == o.h2 &&
           online == o.online && editingWidth == o.editingWidth && editingHeight == o.editingHeight &&
           panelWidth == o.panelWidth && panelHeight == o.panelHeight && radios == o.radios &&
           radiosShown == o.radiosShown &&
           previews[0] == o.previews[0] && previews[1] == o.previews[1] &&
           std::memcmp(heightMode, o.heightMode, sizeof heightMode) == 0 &&
           std::memcmp(cp540, o.cp540, sizeof cp540) == 0 && std::memcmp(rowFlags, o.rowFlags, sizeof rowFlags) == 0;
}

// Called on every tick that is not busy. With an unchanged key, only the memos are redrawn and the
// scroll preview is stepped. Otherwise the memos, editors, CP540 looks, vertical panel, scrolling
// row and radio buttons are all laid out again.
void TPgText::LayoutScrollPreview() {
    const TLayoutKey before = CurrentLayoutKey();
    if (layoutKeySet_ && before == layoutKey_) {
        RenderVerticalPreview();
        if (scrollRowPlaced_) StepScrollPreview(false);
        return;
    }
    const int across = F.Across();
    const int down = F.Down();
    const bool vertical = F.PgConf->CHVerticale->isChecked();
    {
        // Memo dots: the largest that lets three memos stand one under another.
        const wall::DotGeometry g = MemoDotGeometry(GBEditing->height() - 16);
        const wall::Size memo = wall::MatrixSize(g, 1, 8);
        for (int m = 0; m < 15; ++m) {
            TLedMatrix* mm = MemoTable[size_t(m)];
            mm->SetGeometry(g);
            // The wall's column x sets the memo's vertical place and the row y its horizontal
            // place, with 4-pixel gaps. Example: with MaxDown of 5, m = 7 gives x = 1, y = 2, so
            // the memo stands at (4 + 2 * (w + 4), 4 + 1 * (h + 4)).
            const int x = m / F.MaxDown, y = m % F.MaxDown;
            const QPoint at(4 + y * (memo.width + 4), 4 + x * (memo.height + 4));
            if (mm->pos() != at) mm->move(at);
        }
        // The panel holds 5 memos across and 3 down. Example: memos 10 by 40 give a 74 by 136
        // panel.
        const QSize panel(5 * (memo.width + 4) + 4, 3 * (memo.height + 4) + 4);
        if (PVertical->size() != panel) PVertical->resize(panel);
    }
    // The panel's width is passed in, so the editors' layout can take the vertical panel into
    // account.
    const wall::EditorLayout l =
        wall::LayoutEditors(across, down, vertical, GBEditing->width(), GBEditing->height(), PVertical->width());
    const int W = l.editor.width, H = l.editor.height;
    {
        // The group never gets smaller than the editors of the wall: a small window scrolls the page.
        const wall::Size need = wall::EditorsExtent(l, across, down, vertical, PVertical->width());
        // Adds 16 and 24 pixels to the editors' extent for the group's frame and caption.
        const QSize minimum(need.width + 16, need.height + 24);
        if (GBEditing->minimumSize() != minimum) GBEditing->setMinimumSize(minimum);
    }

    for (int y = 0; y < F.MaxDown; ++y)
        for (int x = 0; x < F.MaxAcross; ++x) {
            // The display's height mode selects both the editors' font size and their rectangles.
            const int mode = F.LineAddresses.HeightMode[x][y];
            const bool shown = Shown(F.PgConf->PreviewTable[size_t(x)][size_t(y)]);
            const int fs = wall::EditorFontFor(l, mode);
            for (int s = 0; s < 4; ++s) {
                QLineEdit* ed = EditorTable[x][y][s];
                if (!ed) continue;
                const wall::Rect r = wall::EditorRect(l, x, y, s, mode);
                SetGeometryIfChanged(ed, QRect(r.left, r.top, r.width, r.height));
                // The font is replaced only when the point size differs, which spares font-change
                // events on ticks that do not change it.
                if (ed->font().pointSize() != fs) {
                    QFont f = ed->font();
                    f.setPointSize(fs);
                    ed->setFont(f);
                }
                // In height mode 2 only slot 0 is shown; slots 1..3 stay hidden even on a shown
                // display.
                SetShown(ed, (mode == 2 && s > 0) ? false : shown);
            }
        }

    // CP540 look of the editors.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 5; ++y)
            for (int s = 0; s < 4; ++s) {
                QLineEdit* ed = EditorTable[x][y][s];
                if (!ed) continue;
                const bool cp = F.Cp540DisplayTable[x][y][s] != 0;
                if (EditorCp540[x][y][s] != cp) {
                    EditorCp540[x][y][s] = cp;
                    ed->setFrame(cp);
                    ed->setToolTip(cp ? "CP540" : "");
                }
            }

    // The panel stands 8 pixels from the group's right edge, centred vertically. It is moved even
    // when hidden so that it is in place when shown.
    PVertical->move(GBEditing->width() - PVertical->width() - 8, (GBEditing->height() - PVertical->height()) / 2);
    if (vertical) {
        SetShown(PVertical, true);
        SetShown(MOriz, false);
        SetShown(MVert, true);
        // Vertical mode turns the scroll switch off and hides the scrolling controls, so no
        // scrolling row can be placed below.
        if (CHAbilitaScroll->isChecked()) CHAbilitaScroll->setChecked(false);
        SetShown(CHAbilitaScroll, false);
        SetShown(GBInviaScrollText, false);
        SetShown(TBScroll, false);
        SetShown(IScroll, false);
        SetShown(EdtScroll, false);
    } else {
        SetShown(PVertical, false);
        SetShown(MOriz, false);
        SetShown(MVert, false);
        SetShown(GBInviaScrollText, true);
        SetShown(TBScroll, true);
        SetShown(IScroll, true);
        SetShown(CHAbilitaScroll, true);
        SetShown(EdtScroll, true);
    }
    RenderVerticalPreview();

    // Scrolling row.
    ScrollEnabled = false;
    const bool h2 = GBH2->isChecked();
    // The scrolling row covers one display line, or two with x2.
    ScrollHeight = h2 ? 2 : 1;
    bool placed = false;
    // The panel is across * 2 * W wide and ScrollHeight * H high. Its left edge comes from
    // wall::ScrollPanelLeft, using the x of the row's first editor, or 0 when there is none.
    auto place = [&](int top, QLineEdit* first) {
        ScrollEnabled = true;
        const int left = wall::ScrollPanelLeft(across, first ? first->x() : 0);
        SetGeometryIfChanged(PPreviewScroll, QRect(left, top, across * 2 * W, ScrollHeight * H));
        StepScrollPreview(false);
        placed = true;
    };
    // Radio 2r picks the upper line of wall row r and 2r + 1 the lower one. Example: r = 2 gives
    // the codes 132 (upper) and 133 (lower).
    for (int r = 0; r < F.MaxDown && !placed; ++r) {
        const int top = wall::DisplayTop(l, r);
        QRadioButton* upper = RadioTable[size_t(2 * r)];
        QRadioButton* lower = RadioTable[size_t(2 * r + 1)];
        // In x2 mode a row can start only on its upper line, so a lower choice moves up to the
        // upper button of the same row.
        if (h2 && lower->isChecked()) upper->setChecked(true);
        if (upper->isChecked()) {
            ScrollLineCode = 128 + 2 * r;
            // The code follows the checked button even when the scroll switch is off or the button
            // is hidden; only placing the preview needs both.
            if (CHAbilitaScroll->isChecked() && Shown(upper)) place(top, EditorTable[0][r][0]);
        } else if (lower->isChecked()) {
            ScrollLineCode = 129 + 2 * r;
            // The lower line starts one editor height plus 1 pixel below the display's top, the
            // same offset used for the lower radio button.
            if (CHAbilitaScroll->isChecked() && Shown(lower)) place(top + H + 1, EditorTable[0][r][2]);
        }
    }
    {
        // Dots of the scrolling row, as large as the panel lets them be.
        const ScrollRowDots dots = ScrollRowPreviewDots(across, ScrollHeight, l.editor);
        GLPreviewScroll->SetGeometry(dots.geometry);
        GLPreviewScroll->SetColumns(dots.columns);
        const QSize s = GLPreviewScroll->sizeHint();
        // The LED row is centred inside its panel.
        GLPreviewScroll->move((PPreviewScroll->width() - s.width()) / 2, (ScrollHeight * H - s.height()) / 2);
    }
    SetShown(PPreviewScroll, placed);

    const bool scrollOn = CHAbilitaScroll->isChecked();
    EdtScroll->setEnabled(scrollOn);
    SetShown(GBH1, scrollOn);
    SetShown(GBH2, scrollOn);
    GBInviaScrollText->setEnabled(scrollOn && F.Online);
    TBScroll->setEnabled(scrollOn && F.Online);
    // Stop stays enabled at all times, so a running scroll can be halted even when offline or with
    // the switch off.
    GBStopScrollText->setEnabled(true);

    for (int r = 0; r < F.MaxDown; ++r)
        for (int k = 0; k < 2; ++k) {
            QRadioButton* rb = RadioTable[size_t(2 * r + k)];
            QLineEdit* first = EditorTable[0][r][0];
            // A radio button shows only while scrolling is on and its row is within the wall's
            // height. The lower one is hidden in x2 mode, and so is any line whose CP540 row flag
            // is set.
            const bool show = scrollOn && !(k == 1 && h2) && r < down && !F.Cp540RowFlags[r][k];
            // Each radio button stands 25 pixels left of its row's first editor, with the lower
            // one H + 1 pixels down.
            const QPoint at((first ? first->x() : 0) - 25, wall::DisplayTop(l, r) + (H + 1) * k);
            if (rb->pos() != at) rb->move(at);
            SetShown(rb, show);
        }
    // What the layout changed of what it reads (the row choice it shows, a radio button or
    // the scroll box it sets) is laid out again at the next tick, as long as it changes.
    scrollRowPlaced_ = placed;
    // The key is taken again after the layout has run. It counts as cached only if the layout
    // changed none of its own inputs; otherwise the next tick lays out once more.
    layoutKey_ = CurrentLayoutKey();
    layoutKeySet_ = layoutKey_ == before;
}

void TPgText::RenderVerticalPreview() {
    // The counter cycles 0..10, 11 steps, and advances even while the panel is hidden. A blinking
    // cell goes dark for steps 5..10.
    VerticalCounter = VerticalCounter >= 10 ? 0 : VerticalCounter + 1;
    // Hidden, the memos show nothing; the layout that shows their panel draws them.
    if (!Shown(PVertical)) return;
    for (int x = 0; x < F.MaxAcross; ++x)
        for (int y = 0; y < F.MaxDown; ++y) {
            const size_t number = size_t(x * F.MaxDown + y);
            TLedMatrix* m = MemoTable[number];
            if (!m) continue;
            QLineEdit* ed = EditorTable[x][y][0];
            // memosShown_ remembers what each memo last got. The memo is redrawn only when
            // visibility, blink phase, text or the matrix's own change count differ.
            TMemoShown& was = memosShown_[number];
            const bool shown = Shown(ed);
            const bool blinkOff = shown && F.LineFields.Cells[x][y][0].blink && VerticalCounter >= 5;
            const QString text = shown && !blinkOff ? ed->text() : QString();
            if (was.set && was.shown == shown && was.blinkOff == blinkOff && was.text == text &&
                was.changes == m->Changes())
                continue;
            if (shown) {
                std::vector<std::string> rows;
                if (!blinkOff) {
                    // One character a row: VerticalText gives each character followed by CR LF.
                    const std::string v = VerticalText(S(text));
                    // Each character comes followed by CR LF, so every third byte is a character.
                    // Example: "AB" gives "A\r\nB\r\n", which becomes the rows "A" and "B".
                    for (size_t i = 0; i < v.size(); i += 3) rows.push_back(v.substr(i, 1));
                }
                m->SetLines(rows);
                m->SetBackground(ColorFromWin(clBlack));
            } else {
                // A hidden editor's memo is emptied and painted grey, while a shown one gets a
                // black background.
                m->ClearLines();
                m->SetBackground(ColorFromWin(clGray));
            }
            was = {true, shown, blinkOff, text, m->Changes()};
        }
}

std::string TPgText::VerticalText(const std::string& text) { return wall::VerticalText(text); }

// ---------------------------------------------------------------- line editors

std::string TPgText::EditorText(int x, int y, int n) const {
    if (x < 0 || y < 0 || n < 0 || x >= 10 || y >= 10 || n >= 4 || !EditorTable[x][y][n]) return {};
    return S(EditorTable[x][y][n]->text());
}

void TPgText::SetEditorText(int x, int y, int n, const std::string& text) {
    if (x < 0 || y < 0 || n < 0 || x >= 10 || y >= 10 || n >= 4 || !EditorTable[x][y][n]) return;
    QLineEdit* ed = EditorTable[x][y][n];
    const QString s = Q(text);
    // setText cuts to maxLength: a longer text (from a file) widens the editor's limit instead.
    const int limit = std::max<int>(wall::LineEditorMaxLength, int(s.size()));
    if (ed->maxLength() != limit) ed->setMaxLength(limit);
    // The signs a page file put there are the text's own, not typed ones.
    ed->setProperty(TLineTextValidator::SectionCount, int(s.count(TLineTextValidator::SectionSign)));
    // Setting only a changed text spares textChanged and the caret reset on each tick's rewrite of
    // field samples.
    if (ed->text() != s) ed->setText(s);
}

// A linear search of EditorTable within MaxAcross by MaxDown, slots 0..3. It returns false for
// null or for a widget that is not a line editor, and then x, y and n are left unchanged.
bool TPgText::CellOfEditor(const QWidget* editor, int& x, int& y, int& n) const {
    if (!editor) return false;
    for (int ix = 0; ix < F.MaxAcross; ++ix)
        for (int iy = 0; iy < F.MaxDown; ++iy)
            for (int in = 0; in < 4; ++in)
                if (EditorTable[ix][iy][in] == editor) {
                    x = ix;
                    y = iy;
                    n = in;
                    return true;
                }
    return false;
}

// Records the editor's cell as the form's selected cell; a widget that is no line editor leaves
// the selection as it was.
void TPgText::SelectLineEditor(const QWidget* editor) {
    int x, y, n;
    if (!CellOfEditor(editor, x, y, n)) return;
    F.SelectedCell = {x, y, n, true};
}

// Reads the form's selected cell, not the current focus widget, and gives it only if it is valid
// and its editor is shown.
bool TPgText::FindFocusedLineEditor(int& x, int& y, int& n) {
    const TForm1::TSelectedCell& c = F.SelectedCell;
    // A cell whose editor the wall no longer shows is no choice of the operator's.
    if (!c.found || !LineFieldTable::Valid(c.x, c.y, c.n) || !Shown(EditorTable[c.x][c.y][c.n])) return false;
    x = c.x;
    y = c.y;
    n = c.n;
    return true;
}

// Rewrites the samples of Hour, Date, Temperature, Humidity and Radar fields, but not in the
// focused editor unless force is set, so typing there is not overwritten. Then each editor's
// colours and style are set from its field, and the blink button is set from the focused cell.
void TPgText::RenderLineTexts(bool force) {
    QWidget* focused = F.focusWidget();
    const bool blinkDark = F.BlinkPhase >= F.BlinkHalfPeriod;
    for (int x = 0; x < F.MaxAcross; ++x)
        for (int y = 0; y < F.MaxDown; ++y)
            for (int n = 0; n < 4; ++n) {
                QLineEdit* ed = EditorTable[x][y][n];
                if (!ed) continue;
                const LineFieldEntry& e = F.LineFields.Cells[x][y][n];
                const bool hasFocus = ed == focused;
                if ((!hasFocus || force) && e.type != FieldType::Plain) {
                    std::string sample;
                    bool replace = true;
                    switch (e.type) {
                        case FieldType::Hour: sample = TimeText(); break;
                        case FieldType::Date: sample = DateText(); break;
                        case FieldType::Temperature: sample = " +24\xB0" "C"; break;
                        case FieldType::Humidity: sample = " RH99%"; break;
                        case FieldType::Radar:
                            sample = RadarSampleText(BuildLineField(F.LineFields, x, y, n, EditorText(x, y, n)));
                            break;
                        default: replace = false;
                    }
                    if (replace) SetEditorText(x, y, n, sample);
                }
                uint32_t colour = clRed;
                // A focused editor shows green for types 20 to 22 and red otherwise. An unfocused
                // blinking cell goes black in the dark half of the form's blink phase.
                if (hasFocus) colour = (e.type >= 20 && e.type <= 22) ? clGreen : clRed;
                else if (e.blink && blinkDark) colour = clBlack;
                const uint32_t base = EditorCp540[x][y][n] ? clNavy : clBlack;
                // Only this sets the editors' colours and styles: a look once given stays.
                TEditorLook& was = editorLooks_[x][y][n];
                // Any field type of 0 or more is underlined; italic marks a blinking cell.
                const bool underline = e.type >= 0;
                if (force || !was.set || was.text != colour || was.base != base || was.underline != underline ||
                    was.italic != e.blink) {
                    SetEditorLook(ed, ColorFromWin(colour), ColorFromWin(base), underline, e.blink);
                    was = {colour, base, underline, e.blink, true};
                }
                if (hasFocus && TBBlink && TBBlink->isChecked() != e.blink) TBBlink->setChecked(e.blink);
            }
}

// Focuses the first shown editor with that tab order. Caret mode -1 puts the caret at the end of
// the text, and any other value at its start.
bool TPgText::FocusLineEditorByTabOrder(int caretMode, int tabOrder) {
    for (int y = 0; y < F.MaxDown; ++y)
        for (int x = 0; x < F.MaxAcross; ++x)
            for (int n = 0; n < 4; ++n) {
                QLineEdit* ed = EditorTable[x][y][n];
                if (!Shown(ed) || ed->property("tabOrder").toInt() != tabOrder) continue;
                ed->setFocus(Qt::OtherFocusReason);
                ed->deselect();
                ed->setCursorPosition(caretMode == -1 ? int(ed->text().size()) : 0);
                return true;
            }
    return false;
}

// NavigateDecision gives a step from the key, caret, length and edge flag. The walk then tries
// each tab order in that direction until a shown editor takes the focus. Example: from 7 with step
// -1 it tries 6, 5 and so on down to 1.
void TPgText::NavigateLineEditors(QLineEdit* editor, int key) {
    if (!editor) return;
    int p = editor->property("tabOrder").toInt();
    const wall::NavMove move = wall::NavigateDecision(NavKeyOf(key), editor->cursorPosition(),
                                                      int(editor->text().size()), wall::LineEditorMaxLength,
                                                      EditorEdgeFlag);
    if (move.step == 0) return;
    for (p += move.step; p >= 1 && p <= wall::LineEditorCount; p += move.step)
        if (FocusLineEditorByTabOrder(move.caretMode, p)) return;
}

// Returning true makes the filter consume the key, so the editor does not also delete a character.
// A negative type means plain text, and then the key passes through.
bool TPgText::ED0KeyDown(QLineEdit* editor, int key) {
    int x, y, n;
    if (!CellOfEditor(editor, x, y, n)) return false;
    LineFieldEntry& e = F.LineFields.Cells[x][y][n];
    if (e.type < 0 || (key != Qt::Key_Delete && key != Qt::Key_Backspace)) return false;
    // Delete or Backspace in a field removes the field.
    e.type = FieldType::Plain;
    SetEditorText(x, y, n, "");
    return true;
}

void TPgText::ED10Click() {
    // The clicked editor has the focus (also while the window is not active and no focus event came).
    SelectLineEditor(F.focusWidget());
}

// Marks the text as modified and, when online with auto-send checked, sends the selected text
// before the caret may move to another editor.
void TPgText::ED0KeyUp(QLineEdit* editor, int key) {
    F.TextModified = true;
    if (F.Online && CHAuto->isChecked()) F.GBSelTestoClick();
    NavigateLineEditors(editor, key);
}

// Acts only when the selected cell is valid and shown, and only for the field types that have a
// dialog.
void TPgText::ED0DblClick() {
    int x, y, n;
    if (!FindFocusedLineEditor(x, y, n)) return;
    const int type = F.LineFields.Cells[x][y][n].type;
    using namespace FieldType;
    const bool hasDialog = type == CountUp || type == CountDown || type == CountUpTenths || type == Lap || type == Radar;
    if (hasDialog && FieldDialogHook) FieldDialogHook(type);
}

void TPgText::EdtScrollKeyUp() { F.TextModified = true; }

void TPgText::RB0Click() { F.TextModified = true; }

// The scrolling editor gets only non-repeated key releases, and none of its events is consumed.
// Line editors are recognised by their tabOrder property, and a key press is consumed only when
// ED0KeyDown removed a field.
bool TPgText::FilterEditorEvent(QObject* watched, QEvent* event) {
    auto* ed = qobject_cast<QLineEdit*>(watched);
    if (ed && ed == EdtScroll) {
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) F.EdtScrollKeyUp();
        return false;
    }
    if (ed && ed->property("tabOrder").isValid()) {
        switch (event->type()) {
            case QEvent::KeyPress:
                if (F.ED0KeyDown(ed, static_cast<QKeyEvent*>(event)->key())) return true;
                break;
            case QEvent::KeyRelease: {
                auto* k = static_cast<QKeyEvent*>(event);
                if (!k->isAutoRepeat()) F.ED0KeyUp(ed, k->key());
                break;
            }
            case QEvent::FocusIn: SelectLineEditor(ed); break;
            case QEvent::MouseButtonRelease: F.ED10Click(); break;
            case QEvent::MouseButtonDblClick: F.ED0DblClick(); break;
            default: break;
        }
    }
    return false;
}

// ---------------------------------------------------------------- the window's entry points

bool TForm1::ED0KeyDown(QLineEdit* editor, int key) { return PgText->ED0KeyDown(editor, key); }
void TForm1::ED10Click() { PgText->ED10Click(); }
void TForm1::ED0KeyUp(QLineEdit* editor, int key) { PgText->ED0KeyUp(editor, key); }
void TForm1::ED0DblClick() { PgText->ED0DblClick(); }
void TForm1::EdtScrollKeyUp() { PgText->EdtScrollKeyUp(); }
void TForm1::RB0Click() { PgText->RB0Click(); }
// These entry points forward to the page, so the filter's calls through the form reach the
// handlers above.
void TForm1::LayoutScrollPreview() { PgText->LayoutScrollPreview(); }
void TForm1::RenderLineTexts(bool force) { PgText->RenderLineTexts(force); }
bool TForm1::AnyCounterField() { return PgText->AnyCounterField(); }
bool TForm1::AnyCounterRunning() { return PgText->AnyCounterRunning(); }
