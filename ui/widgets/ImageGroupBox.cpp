#include "ImageGroupBox.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include "StatusPanel.h"

void TImageGroupBox::SetImage(int index) {
    if (image_ == index) return;
    image_ = index;
    update();
}

void TImageGroupBox::paintEvent(QPaintEvent* event) {
    QGroupBox::paintEvent(event);
    if (image_ < 0) return;
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    const int size = 16;
    // Right after the caption, over the frame line (or at the top left when there is no caption).
    const QRect at(title().isEmpty() ? 8 : label.right() + 4, label.center().y() - size / 2, size, size);
    QPainter p(this);
    p.fillRect(at.adjusted(-2, 0, 2, 0), palette().window());
    p.drawPixmap(at.topLeft(), ImageListPixmap(image_, size));
}
