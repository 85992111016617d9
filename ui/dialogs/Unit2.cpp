/*
 * The About dialog, built on first use through its slot. Each time it is shown, FormShow refreshes
 * the version text from Global and hides the web-site label when WebAddress is empty. Clicking the
 * label opens the address in the desktop browser only when IsWebAddress accepts it, and Ok or Esc
 * close the dialog with accept.
 */
#include "Unit2.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "Global.h"
#include "QtPlatform.h"

TDialogSlot<TFrmAbout> FrmAbout;

bool IsWebAddress(const std::string& address) {
    // StrictMode rejects loosely formed input instead of repairing it; only http or https with a
    // non-empty host passes.
    const QUrl url(Q(address), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

TFrmAbout::TFrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmAbout");
    setWindowTitle("About");
    setModal(true);
    UseDialogFrame(this);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    auto* name = new QLabel("<b>Panelwright</b>", this);
    Versione = new QLabel(this);
    Versione->setObjectName("Versione");
    auto* fixed = new QLabel("Set-up and live texts for LED dot-matrix walls.", this);
    StaticText1 = new TClickLabel("Web site", this);
    StaticText1->setObjectName("StaticText1");
    StaticText1->setCursor(Qt::PointingHandCursor);
    StaticText1->setStyleSheet("color: blue; text-decoration: underline;");
    DBStopLettura = new QPushButton("Ok", this);
    DBStopLettura->setObjectName("DBStopLettura");

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(Versione);
    texts->addWidget(fixed);
    texts->addWidget(StaticText1);
    top->addLayout(texts);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(ButtonRow({DBStopLettura}));

    connect(StaticText1, &TClickLabel::clicked, this, [this] { StaticText1Click(); });
    connect(DBStopLettura, &QPushButton::clicked, this, [this] { DBStopLetturaClick(); });
}

void TFrmAbout::showEvent(QShowEvent* event) {
    // The base handler runs first, then FormShow, on every show rather than once.
    QDialog::showEvent(event);
    FormShow();
}

// Esc closes; Enter does nothing of its own.
void TFrmAbout::keyPressEvent(QKeyEvent* event) {
    // Esc closes through the Ok button's path, so the dialog ends accepted, not rejected.
    if (event->key() == Qt::Key_Escape) {
        DBStopLetturaClick();
        return;
    }
    // Accepting Enter here keeps QDialog's own handling from triggering a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmAbout::FormShow() {
    // Without Global the version line is blank.
    const QString text = Global ? Q(Global->VersionDateText) : QString();
    if (Versione->text() != text) Versione->setText(text);
    StaticText1->setVisible(!WebAddress.empty());
}

void TFrmAbout::StaticText1Click() {
    if (!IsWebAddress(WebAddress)) return;
    QDesktopServices::openUrl(QUrl(Q(WebAddress)));
}

void TFrmAbout::DBStopLetturaClick() { accept(); }
