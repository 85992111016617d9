/*
 * Draws the image-list pictures as cached, outlined circles whose colour is chosen by index, and
 * builds a status panel from an icon label and a text label laid out in a row. SetImage shows or
 * hides the icon through that cache, and a mouse release over the panel emits its index.
 */
#include "StatusPanel.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

QPixmap ImageListPixmap(int index, int size) {
    static QHash<qint64, QPixmap> cache;
    // Index sits above bit 16 and size below, so index 2 at size 16 gives key 0x20010 and each
    // index and size pair is drawn once.
    const qint64 key = (static_cast<qint64>(index) << 16) | size;
    if (auto it = cache.find(key); it != cache.end()) return *it;
    QColor colour;
    switch (index) {
        case 1: case 52: case 60: case 63: colour = QColor(0x00, 0xA0, 0x00); break;  // online, active
        case 2: case 53: colour = QColor(0xD0, 0x00, 0x00); break;                     // offline
        case 64: colour = QColor(0x80, 0x80, 0x80); break;                             // LAN not active
        case 65: colour = QColor(0x20, 0x50, 0xC0); break;                             // serial port
        default: colour = QColor(0xB0, 0xB0, 0xB0); break;
    }
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(150));
    p.setBrush(colour);
    // Inset by one pixel so the outline pen stays inside the pixmap.
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    cache.insert(key, pm);
    return pm;
}

TStatusPanel::TStatusPanel(int index, QWidget* parent)
    : QWidget(parent), index_(index), icon_(new QLabel(this)), text_(new QLabel(this)) {
    setObjectName(QString("Panel%1").arg(index));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    layout->addWidget(icon_);
    layout->addWidget(text_);
    // Starts hidden to match image_ = -1 until SetImage gets an index of zero or more.
    icon_->hide();
}

void TStatusPanel::SetText(const QString& text) {
    if (text_->text() != text) text_->setText(text);
}

void TStatusPanel::SetImage(int index) {
    if (image_ == index) return;
    image_ = index;
    if (index < 0) {
        icon_->hide();
        return;
    }
    icon_->setPixmap(ImageListPixmap(index));
    icon_->show();
}

QString TStatusPanel::Text() const { return text_->text(); }

void TStatusPanel::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Emits only when the release lands inside the panel, so a press dragged off the panel does
    // nothing.
    if (rect().contains(event->position().toPoint())) emit clicked(index_);
}
