/*
 * Draws the small program images by index as pixmaps, using QPainter shapes and keeping them in a
 * cache keyed by index and size. SetCellPicture puts one of them on a table cell as its icon and
 * records the index in ImageRole, so setting the same image again does nothing. GridTitleItem
 * builds grey, centred, non-editable header cells.
 */
#include "ProgramImages.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QTableWidgetItem>

namespace {

// An arrow across the square, pointing by angle (0 right, 90 down, ...).
void Arrow(QPainter& p, int size, qreal angle) {
    // Draws around the square's centre, so one set of coordinates serves every direction. The
    // angle is in degrees, and since y grows downward, 90 points down.
    p.translate(size / 2.0, size / 2.0);
    p.rotate(angle);
    // Half the square, less a margin. At size 16 this is 6.5, so the shaft runs from -6.5 to 5.5
    // and the head's tip is at 6.5.
    const qreal h = size / 2.0 - 1.5;
    p.drawLine(QPointF(-h, 0), QPointF(h - 1, 0));
    QPainterPath head;
    head.moveTo(h, 0);
    head.lineTo(h - size / 3.0, -size / 4.0);
    head.lineTo(h - size / 3.0, size / 4.0);
    head.closeSubpath();
    // The head is filled with the pen's colour, so it matches the shaft.
    p.fillPath(head, p.pen().color());
}

void Triangle(QPainter& p, int size, QColor colour) {
    // A right-pointing triangle inset within the square, outlined in a darker shade of its fill.
    QPainterPath t;
    t.moveTo(size * 0.25, size * 0.15);
    t.lineTo(size * 0.85, size * 0.5);
    t.lineTo(size * 0.25, size * 0.85);
    t.closeSubpath();
    p.fillPath(t, colour);
    p.setPen(colour.darker(150));
    p.drawPath(t);
}

}  // namespace

QPixmap ProgramImage(int index, int size) {
    static QHash<qint64, QPixmap> cache;
    // The index goes in the high bits and the size in the low 16. For example, index 2 at size 16
    // gives 131072 | 16 = 131088.
    const qint64 key = (static_cast<qint64>(index) << 16) | size;
    if (auto it = cache.find(key); it != cache.end()) return *it;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x20, 0x50, 0xC0);
    p.setPen(QPen(blue, 2));
    // Indexes without a case get a transparent pixmap, which is cached like the others.
    switch (index) {
        case 0:  // immediate: a flash
            p.setBrush(QColor(0xF0, 0xB0, 0x00));
            p.setPen(QColor(0xA0, 0x70, 0x00));
            p.drawPolygon(QPolygonF({QPointF(size * 0.55, 1), QPointF(size * 0.2, size * 0.55),
                                     QPointF(size * 0.5, size * 0.55), QPointF(size * 0.4, size - 1.0),
                                     QPointF(size * 0.8, size * 0.4), QPointF(size * 0.5, size * 0.4)}));
            break;
        case 1: Arrow(p, size, 180); break;  // right to left
        case 2: Arrow(p, size, 0); break;    // left to right
        case 3: Arrow(p, size, 270); break;  // bottom to top
        case 4: Arrow(p, size, 90); break;   // top to bottom
        case 16: Triangle(p, size, QColor(0xB0, 0xB0, 0xB0)); break;
        case 17: Triangle(p, size, QColor(0x00, 0xB0, 0x00)); break;
        case 56:  // stored: a square
            p.setPen(QColor(0x40, 0x40, 0x80));
            p.setBrush(QColor(0x80, 0x80, 0xC0));
            p.drawRect(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6));
            break;
        case 58: Triangle(p, size, QColor(0x00, 0xA0, 0x00)); break;
        default: break;
    }
    p.end();
    cache.insert(key, pm);
    return pm;
}

bool SetCellPicture(QTableWidgetItem* item, int image) {
    const QVariant shown = item->data(ImageRole);
    // Returns false when the cell already shows this image, so callers can tell whether anything
    // changed.
    if (shown.isValid() && shown.toInt() == image) return false;
    item->setData(ImageRole, image);
    // A negative index clears the icon.
    item->setIcon(image < 0 ? QIcon() : QIcon(ProgramImage(image)));
    return true;
}

QTableWidgetItem* GridTitleItem(const QString& text) {
    // Returned without an owner; placing it in a table with setItem hands ownership to that table.
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    // Enabled only, so the cell cannot be selected or edited.
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(QColor(0xE4, 0xE4, 0xE4));
    return item;
}
