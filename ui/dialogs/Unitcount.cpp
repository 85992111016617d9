/*
 * Builds the counter dialog, where a counter field's start and stop times, tenths display,
 * alignment and format are edited. Timer1Timer is the central refresh: it copies the combos into
 * Format and Alignment, renders the start time into the red-on-black GLOra label, and enables the
 * stop edit and the format combo from the check boxes. The dialog timer calls it, and so do
 * FormShow and Accept, so they work on current values. FormShow resets the answer on each showing
 * and sets the tenths box from Mode. Insert and Start both go through Accept, and the caller then
 * reads Confirmed, StartNow, Mode, Format, Alignment and the times.
 */
#include "Unitcount.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "Controls.h"
#include "Counters.h"
#include "Platform.h"
#include "QtPlatform.h"
#include "WidgetState.h"

TDialogSlot<TFrmCount> FrmCount;

namespace {

// A time edit that shows hours, minutes and seconds only, with no date part.
QTimeEdit* MakeTime(QWidget* parent, const char* name) {
    auto* t = new QTimeEdit(parent);
    t->setObjectName(name);
    t->setDisplayFormat("HH:mm:ss");
    return t;
}

// Converts a QTime to a day fraction, which is how TDateTime holds a time of day; for example
// 12:00:00 is 43200000 ms, which gives 0.5.
TDateTime TimeOf(const QTime& t) { return t.msecsSinceStartOfDay() / 86400000.0; }
// Scales the result of TimeToTenths by 100 into milliseconds since midnight, which is what QTime
// is built from.
QTime QTimeOf(TDateTime v) { return QTime::fromMSecsSinceStartOfDay(int(TimeToTenths(v) * 100)); }

}  // namespace

TFrmCount::TFrmCount(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmCount");
    setWindowTitle("Counter");
    UseDialogFrame(this);
    setModal(true);

    auto* times = new QGroupBox("Start and stop time", this);
    auto* tg = new QGridLayout(times);
    SEHour = MakeTime(times, "SEHour");
    SEStop = MakeTime(times, "SEStop");
    CHStop = MakeCheck(times, "CHStop", "Stop time");
    GLOra = MakeLabel(times, "GLOra", "00:00:00");
    QFont mono("Courier New");
    mono.setStyleHint(QFont::TypeWriter);
    mono.setBold(true);
    mono.setPointSize(14);
    GLOra->setFont(mono);
    GLOra->setTextFormat(Qt::PlainText);
    GLOra->setStyleSheet("QLabel { background: black; color: red; padding: 2px 6px; }");
    tg->addWidget(new QLabel("Select start time", times), 0, 0);
    tg->addWidget(SEHour, 0, 1);
    tg->addWidget(CHStop, 1, 0);
    tg->addWidget(SEStop, 1, 1);
    tg->addWidget(GLOra, 0, 2, 2, 1, Qt::AlignCenter);

    auto* options = new QGroupBox("Options", this);
    auto* og = new QGridLayout(options);
    CHShow = MakeCheck(options, "CHShow", "Show 1/10 sec.");
    CBAll = new QComboBox(options);
    CBAll->setObjectName("CBAll");
    CBAll->addItems({"Left", "Centre", "Right"});
    CBFormato = new QComboBox(options);
    CBFormato->setObjectName("CBFormato");
    // Editable but read-only: the caller may put a stored format that is not in the list.
    CBFormato->setEditable(true);
    CBFormato->lineEdit()->setReadOnly(true);
    CBFormato->addItems({"hh", "mm", "ss", "mm:ss", "hh:mm", "hh:mm:ss"});
    // Index 5 is "hh:mm:ss", which matches the default value of Format.
    CBFormato->setCurrentIndex(5);
    // The combo boxes change only through their lists.
    SwallowKeys(CBAll);
    SwallowKeys(CBFormato);
    og->addWidget(CHShow, 0, 0, 1, 2);
    og->addWidget(new QLabel("Alignment", options), 1, 0);
    og->addWidget(CBAll, 1, 1);
    og->addWidget(new QLabel("Format", options), 2, 0);
    og->addWidget(CBFormato, 2, 1);

    AdvGlowButton11 = MakeButton(this, "AdvGlowButton11", "Insert");
    AdvGlowButton1 = MakeButton(this, "AdvGlowButton1", "Cancel");
    AdvGlowButton2 = MakeButton(this, "AdvGlowButton2", "Start");
    QHBoxLayout* buttons = ButtonRow({AdvGlowButton11, AdvGlowButton1, AdvGlowButton2});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(times);
    layout->addWidget(options);
    layout->addLayout(buttons);

    connect(AdvGlowButton11, &QPushButton::clicked, this, [this] { AdvGlowButton11Click(); });
    connect(AdvGlowButton2, &QPushButton::clicked, this, [this] { AdvGlowButton2Click(); });
    connect(AdvGlowButton1, &QPushButton::clicked, this, [this] { AdvGlowButton1Click(); });
    InstallOkCancelKeys(this, [this] { AdvGlowButton11Click(); }, [this] { AdvGlowButton1Click(); });

    // Each tick refreshes the preview label and the enabled states while the dialog is open.
    Timer1 = DialogTimer(this, [this] { Timer1Timer(); });
}

TDateTime TFrmCount::StartTime() const { return TimeOf(SEHour->time()); }
TDateTime TFrmCount::StopTime() const { return TimeOf(SEStop->time()); }
void TFrmCount::SetStartTime(TDateTime t) { SEHour->setTime(QTimeOf(t)); }
void TFrmCount::SetStopTime(TDateTime t) { SEStop->setTime(QTimeOf(t)); }

void TFrmCount::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFrmCount::FormShow() {
    // Reset on every showing, so a showing that ends with Cancel or Escape leaves Confirmed false.
    Confirmed = false;
    StartNow = false;
    // Only the two count-up modes allow the tenths box; for any other Mode it is unchecked and
    // disabled.
    if (Mode == FieldType::CountUp) {
        CHShow->setChecked(false);
        CHShow->setEnabled(true);
    } else if (Mode == FieldType::CountUpTenths) {
        CHShow->setChecked(true);
        CHShow->setEnabled(true);
    } else {
        CHShow->setChecked(false);
        CHShow->setEnabled(false);
    }
    // A format stored with "nn" for minutes shows as "mm".
    CBFormato->setEditText(CBFormato->currentText().replace('n', 'm'));
    // Refreshes the label and Format at once instead of waiting for the first tick.
    Timer1Timer();
}

bool TFrmCount::Accept(bool start) {
    // Refreshing first makes Format and Alignment match the combos at the moment of the click.
    Timer1Timer();
    // On a rejected format the message is shown and the dialog stays open with Confirmed still
    // false.
    if (std::string why; !CheckCounterFormat(Format, &why)) {
        ShowMessage(why);
        return false;
    }
    Confirmed = true;
    StartNow = start;
    // Mode is rewritten from the tenths box, so a Mode other than the two count-up ones comes back
    // as CountUp.
    Mode = CHShow->isChecked() ? FieldType::CountUpTenths : FieldType::CountUp;
    accept();
    return true;
}

void TFrmCount::AdvGlowButton11Click() { Accept(false); }
void TFrmCount::AdvGlowButton2Click() { Accept(true); }
void TFrmCount::AdvGlowButton1Click() { reject(); }

void TFrmCount::Timer1Timer() {
    Format = S(CBFormato->currentText());
    // The combo gives -1 when nothing is selected; that case is stored as 0.
    Alignment = CBAll->currentIndex() < 0 ? 0 : CBAll->currentIndex();
    const std::string text = CHShow->isChecked() ? FormatCounterTenths(StartTime(), Format, Alignment)
                                                 : FormatCounterTime(StartTime(), Format, Alignment);
    SetCaption(GLOra, Q(text));
    // The stop time can be edited only while its box is checked.
    SetEnabled(SEStop, CHStop->isChecked());
    SetEnabled(CBFormato, !CHShow->isChecked());
}

std::string TFrmCount::FormatCounterTime(TDateTime value, const std::string& format, int alignment) {
    return ::FormatCounterTime(value, format, alignment);
}

// The format parameter is unnamed and ignored, so the tenths text depends only on the value and
// the alignment.
std::string TFrmCount::FormatCounterTenths(TDateTime value, const std::string&, int alignment) {
    return ::FormatCounterTenths(value, alignment);
}
