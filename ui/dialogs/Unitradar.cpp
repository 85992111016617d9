/*
 * Radar dialog: decimal display, alignment, a four-character text and the speed unit, previewed on
 * an eight-column LED line. Timer1Timer builds a radar LineField from the controls and has
 * RadarSampleText format the sample speed. It updates the preview only when the line differs, and
 * greys and disables the text while decimals are shown. ResetRadarDialog returns the controls to
 * their first items; Ok sets Confirmed.
 */
#include "Unitradar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Controls.h"
#include "LedMatrix.h"
#include "QtPlatform.h"
#include "Radar.h"
#include "WidgetState.h"

TDialogSlot<TFrmRadar> FrmRadar;

TFrmRadar::TFrmRadar(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmRadar");
    setWindowTitle("Radar");
    UseDialogFrame(this);
    setModal(true);

    auto* look = new QGroupBox("Select visualization settings", this);
    auto* lg = new QGridLayout(look);
    CHDecimale = MakeCheck(look, "CHDecimale", "Show decimal (1/10)");
    CBAll = new QComboBox(look);
    CBAll->setObjectName("CBAll");
    CBAll->addItems({"Right", "Left"});
    EdtTesto = new QLineEdit(look);
    EdtTesto->setObjectName("EdtTesto");
    // At most four characters, as the label asks.
    EdtTesto->setMaxLength(4);
    lg->addWidget(CHDecimale, 0, 0, 1, 2);
    lg->addWidget(new QLabel("Alignment", look), 1, 0);
    lg->addWidget(CBAll, 1, 1);
    lg->addWidget(new QLabel("Text (4 char.)", look), 2, 0);
    lg->addWidget(EdtTesto, 2, 1);

    auto* unit = new QGroupBox("Select unit of measurement of speed detected by radar", this);
    auto* ug = new QHBoxLayout(unit);
    CBVel = new QComboBox(unit);
    CBVel->setObjectName("CBVel");
    CBVel->addItems({"Km/h", "Mph", "m/s"});
    ug->addWidget(CBVel);

    auto* preview = new QWidget(this);
    preview->setObjectName("PPreview");
    auto* pl = new QVBoxLayout(preview);
    MLinea = new TLedMatrix(preview);
    MLinea->setObjectName("MLinea");
    // One row of eight character cells for the preview.
    MLinea->SetColumns(8);
    MLinea->SetRows(1);
    MLinea->SetGeometry({3, 1, 2, 1});
    MLinea->SetBevel(QColor(), 0);
    MLinea->SetColours(ColorFromWin(0x0000FF), ColorFromWin(0x303030), ColorFromWin(0));
    pl->addWidget(MLinea, 0, Qt::AlignHCenter);
    pl->addWidget(new QLabel("Preview (ex.: 51.6 Km/h)", preview), 0, Qt::AlignHCenter);

    QHBoxLayout* buttons = OkCancelRow(this, GBOk, "GBOk", GBAnnulla, "GBAnnulla");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(look);
    layout->addWidget(unit);
    layout->addWidget(preview);
    layout->addLayout(buttons);

    connect(GBOk, &QPushButton::clicked, this, [this] { GBOkClick(); });
    connect(GBAnnulla, &QPushButton::clicked, this, [this] { GBAnnullaClick(); });
    // Enter anywhere confirms; Esc does nothing here.
    InstallKeyPreview(this, [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            GBOkClick();
            return true;
        }
        // Returning true marks Escape as handled too, so it never reaches the dialog and does not
        // close it.
        return e->key() == Qt::Key_Escape;
    });

    Timer1 = DialogTimer(this, [this] { Timer1Timer(); });
}

void TFrmRadar::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFrmRadar::FormShow() {
    Confirmed = false;
}

void TFrmRadar::GBOkClick() {
    Confirmed = true;
    accept();
}

void TFrmRadar::GBAnnullaClick() { reject(); }

void TFrmRadar::Timer1Timer() {
    const bool decimal = CHDecimale->isChecked();
    SetEnabled(EdtTesto, !decimal);
    // Grey base while decimals disable the text, white otherwise; the palette is set only when the
    // colour differs, since Timer1Timer can run many times.
    const QColor base = decimal ? QColor(0x80, 0x80, 0x80) : QColor(0xFF, 0xFF, 0xFF);
    QPalette pal = EdtTesto->palette();
    if (pal.color(QPalette::Base) != base) {
        pal.setColor(QPalette::Base, base);
        EdtTesto->setPalette(pal);
    }
    LineField f;
    f.type = FieldType::Radar;
    f.radarDecimal = decimal ? 1 : 0;
    // An index of -1 (no current item) counts as 0 for both unit and alignment.
    f.radarUnit = CBVel->currentIndex() < 0 ? 0 : CBVel->currentIndex();
    f.radarAlignment = CBAll->currentIndex() < 0 ? 0 : CBAll->currentIndex();
    std::string text = S(EdtTesto->text());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    f.radarText = text;
    const std::string sample = RadarSampleText(f);
    // Compared first so an unchanged line is not set again on each run.
    if (MLinea->Line(0) != sample) MLinea->SetLine(0, sample);
}

void TFrmRadar::ResetRadarDialog() {
    // Back to the first items: no decimal, Right alignment, empty text and Km/h.
    CHDecimale->setChecked(false);
    CBAll->setCurrentIndex(0);
    EdtTesto->clear();
    CBVel->setCurrentIndex(0);
}
