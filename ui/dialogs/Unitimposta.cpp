/*
 * Connection setup dialog: the user picks serial or LAN, then either a COM number or an IP address
 * and TCP port. Each showing refills the port list and shows, beside the combo, which present
 * device the typed COM number maps to. Opening the combo's list refreshes its items first.
 * Timer1Timer enables the COM or the LAN fields to match the chosen radio button, and Ok sets
 * Confirmed for the caller.
 */
#include "Unitimposta.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Lists.h"
#include "PortMap.h"
#include "QtPlatform.h"
#include "Utils.h"
#include "WidgetState.h"

TDialogSlot<TFrmImposta> FrmImposta;

namespace {
// Replaces the items but keeps the typed text: the combo is editable, so setCurrentText restores
// the text even when it is not among the new items.
void SetItems(QComboBox* combo, const TStringList& items) {
    QStringList list;
    for (const auto& s : items) list << Q(s);
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(list);
    combo->setCurrentText(text);
}
}  // namespace

void TPortCombo::showPopup() {
    // Only the setup dialog's own combo refreshes, and it does so before the base popup opens, so
    // the list shows the new items.
    if (FrmImposta && FrmImposta->CBCon == this) FrmImposta->CBConDropDown();
    QComboBox::showPopup();
}

TFrmImposta::TFrmImposta(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmImposta");
    setWindowTitle("Setup");
    setModal(true);
    UseDialogFrame(this);

    auto* group = new QGroupBox("Select communication (Com/Lan)", this);
    RBCom = new QRadioButton("Serial port", group);
    RBCom->setObjectName("RBCom");
    RBCom->setChecked(true);
    RBLan = new QRadioButton("LAN", group);
    RBLan->setObjectName("RBLan");
    CBCon = new TPortCombo(group);
    CBCon->setObjectName("CBCon");
    CBCon->setEditable(true);
    // NoInsert keeps a typed number from being added to the items.
    CBCon->setInsertPolicy(QComboBox::NoInsert);
    CBComProtocolli = new QComboBox(group);
    CBComProtocolli->setObjectName("CBComProtocolli");
    CBComProtocolli->hide();
    EdtIp = new QLineEdit(group);
    EdtIp->setObjectName("EdtIp");
    EdtPorta = new QLineEdit(group);
    EdtPorta->setObjectName("EdtPorta");

    auto* grid = new QGridLayout(group);
    grid->addWidget(RBCom, 0, 0);
    grid->addWidget(new QLabel("Com", group), 0, 1);
    grid->addWidget(CBCon, 0, 2);
    // The COM numbers are ours (the port map): the device the chosen one stands for.
    LDevice = new QLabel(group);
    LDevice->setObjectName("LDevice");
    grid->addWidget(LDevice, 0, 3);
    // Room for a usual device name from the start; a longer path widens the dialog (a fixed
    // minimum on the label itself would let the layout cut it).
    grid->setColumnMinimumWidth(3, LDevice->fontMetrics().horizontalAdvance("/dev/ttyUSB00") + 8);
    grid->addWidget(RBLan, 1, 0);
    grid->addWidget(new QLabel("IpAddress", group), 1, 1);
    grid->addWidget(EdtIp, 1, 2);
    grid->addWidget(new QLabel("Port", group), 2, 1);
    grid->addWidget(EdtPorta, 2, 2);

    QHBoxLayout* buttons = OkCancelRow(this, GBOk, "GBOk", GBEsc, "GBEsc");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(CBCon, &QComboBox::currentTextChanged, this, [this] { ShowDevice(); });
    connect(GBOk, &QPushButton::clicked, this, [this] { GBOkClick(); });
    connect(GBEsc, &QPushButton::clicked, this, [this] { AdvGlowButton1Click(); });

    InstallNumericKeyFilter(CBCon);
    InstallNumericKeyFilter(EdtPorta);
    InstallNumericKeyFilter(EdtIp, true);
    InstallOkCancelKeys(this, [this] { GBOkClick(); }, [this] { AdvGlowButton1Click(); });

    Timer1 = DialogTimer(this, [this] { Timer1Timer(); });
}

void TFrmImposta::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFrmImposta::FormShow() {
    Confirmed = false;
    TStringList ports;
    ListSerialPorts(ports, "", true);
    SetItems(CBCon, ports);
    // CBComProtocolli gets the same list as CBCon.
    SetItems(CBComProtocolli, ports);
    // Run after the refill because the present ports may have changed since the last showing.
    ShowDevice();
    Timer1Timer();
}

void TFrmImposta::CBConDropDown() {
    TStringList items;
    for (int i = 0; i < CBCon->count(); ++i) items.push_back(S(CBCon->itemText(i)));
    const TStringList before = items;
    RefreshPortList(items, "", true);
    // Refilled only when the port list changed, so an unchanged list is not cleared and rebuilt
    // while the popup opens.
    if (items != before) SetItems(CBCon, items);
}

void TFrmImposta::ShowDevice() {
    const QString number = CBCon->currentText().trimmed();
    QString device;
    // An empty combo leaves the label empty. Any other text shows "no device" unless a present
    // port's first number equals it, and the last matching entry wins; text that is not a number
    // converts to 0.
    if (!number.isEmpty()) {
        device = "no device";
        for (const TPortEntry& e : PresentPortEntries())
            if (FirstNumberIn(e.port) == number.toInt()) device = Q(e.name);
    }
    // Set only on a change, so repeated calls do not re-lay out the label.
    if (LDevice->text() != device) LDevice->setText(device);
}

void TFrmImposta::Timer1Timer() {
    // Does nothing while the dialog is hidden.
    if (!isVisible()) return;
    const bool com = RBCom->isChecked();
    SetEnabled(CBCon, com);
    SetEnabled(EdtIp, !com);
    SetEnabled(EdtPorta, !com);
}

void TFrmImposta::GBOkClick() {
    Confirmed = true;
    accept();
}

void TFrmImposta::AdvGlowButton1Click() { reject(); }
