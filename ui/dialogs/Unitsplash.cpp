#include "Unitsplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

TFrmSplash* FrmSplash = nullptr;

namespace {
// A row of lit dots on a dark panel.
QPixmap Banner() {
    QPixmap pm(850, 114);
    pm.fill(QColor(0x10, 0x10, 0x10));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int y = 8; y < 114; y += 8)
        for (int x = 8; x < 850; x += 8) {
            const bool lit = ((x / 8) % 12 < 7) && ((y / 8) % 4 != 0);
            p.setBrush(lit ? QColor(0xE0, 0x20, 0x20) : QColor(0x30, 0x30, 0x30));
            p.drawEllipse(QPoint(x, y), 3, 3);
        }
    return pm;
}
}  // namespace

TFrmSplash::TFrmSplash(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("FrmSplash");
    setWindowTitle("Panelwright");
    auto* picture = new QLabel(this);
    picture->setPixmap(Banner());
    auto* name = new QLabel("<h2>Panelwright</h2>", this);
    auto* line1 = new QLabel("<i>Set-up and live texts for LED dot-matrix walls</i>", this);
    auto* line2 = new QLabel("Starting ...", this);
    line1->setTextFormat(Qt::RichText);
    line2->setTextFormat(Qt::RichText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(name);
    layout->addWidget(line1);
    layout->addWidget(line2);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrmSplash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TFrmSplash::FormShow() { repaint(); }
