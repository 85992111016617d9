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
// Rows of lit and unlit dots on a dark panel. Every row of dots but the unlit ones is the
// same strip, drawn once from one lit and one unlit dot and copied (no dot reaches beyond
// its square, so the copies are the pixels drawing each dot in place would give).
QPixmap Banner() {
    constexpr int Width = 850, Height = 114, Pitch = 8, Radius = 3;
    const QColor panel(0x10, 0x10, 0x10), lit(0xE0, 0x20, 0x20), unlit(0x30, 0x30, 0x30);
    auto dot = [&](const QColor& colour) {
        QPixmap d(2 * Radius, 2 * Radius);
        d.fill(panel);
        QPainter p(&d);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPoint(Radius, Radius), Radius, Radius);
        return d;
    };
    const QPixmap litDot = dot(lit), unlitDot = dot(unlit);
    auto strip = [&](bool anyLit) {
        QPixmap s(Width, 2 * Radius);
        s.fill(panel);
        QPainter p(&s);
        for (int x = Pitch; x < Width; x += Pitch)
            p.drawPixmap(x - Radius, 0, anyLit && (x / Pitch) % 12 < 7 ? litDot : unlitDot);
        return s;
    };
    const QPixmap litRow = strip(true), unlitRow = strip(false);
    QPixmap pm(Width, Height);
    pm.fill(panel);
    QPainter p(&pm);
    for (int y = Pitch; y < Height; y += Pitch) p.drawPixmap(0, y - Radius, (y / Pitch) % 4 != 0 ? litRow : unlitRow);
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
