/*
 * Shows a row of square colour cells and passes clicks to the attached editor. A left click sets
 * the editor's fore colour and a right click its back colour. Without an editor, clicks and marks
 * do nothing. CellRect is the one layout rule: CellAt hit-tests with it and paintEvent draws with
 * it. Each repaint asks the editor for its current colours, so the marks follow whatever the
 * editor holds at that moment.
 */
#include "ColorToolbar.h"

#include <QMouseEvent>
#include <QPainter>

#include "ImageEditor.h"

TColorToolbar::TColorToolbar(QWidget* parent) : QWidget(parent) {
    setObjectName("CT");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip("Left click: drawing colour; right click: background colour");
}

void TColorToolbar::Clear() {
    colours_.clear();
    updateGeometry();
    update();
}

void TColorToolbar::AddColour(const QColor& colour) {
    colours_.push_back(colour);
    updateGeometry();
    update();
}

QSize TColorToolbar::sizeHint() const {
    // The bar is always at least two cells wide. With 3 colours it is 3 * 30 + 4 = 94 by 34; with
    // none it is 2 * 30 + 4 = 64.
    return {static_cast<int>(std::max<size_t>(colours_.size(), 2)) * (Cell + 4) + 4, Cell + 8};
}

// Cells are 26 square with a 4-dot gap, so cell 2 starts at x = 4 + 2 * 30 = 64.
QRect TColorToolbar::CellRect(int index) const { return {4 + index * (Cell + 4), 4, Cell, Cell}; }

int TColorToolbar::CellAt(QPoint pos) const {
    for (size_t i = 0; i < colours_.size(); ++i)
        if (CellRect(static_cast<int>(i)).contains(pos)) return static_cast<int>(i);
    return -1;
}

void TColorToolbar::mousePressEvent(QMouseEvent* event) {
    // A press outside every cell is ignored.
    const int i = CellAt(event->position().toPoint());
    if (i < 0) return;
    if (editor_) {
        if (event->button() == Qt::LeftButton) editor_->SetForeColour(colours_[size_t(i)]);
        if (event->button() == Qt::RightButton) editor_->SetBackColour(colours_[size_t(i)]);
    }
    update();
}

void TColorToolbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (size_t i = 0; i < colours_.size(); ++i) {
        const QRect r = CellRect(static_cast<int>(i));
        p.fillRect(r, colours_[i]);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        // Without an editor there are no fore or back colours to mark.
        if (!editor_) continue;
        // Fore colour: a solid frame; back colour: a dashed one inside it.
        if (editor_->ForeColour() == colours_[i]) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.drawRect(r.adjusted(-2, -2, 1, 1));
        }
        if (editor_->BackColour() == colours_[i]) {
            p.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DashLine));
            p.drawRect(r.adjusted(3, 3, -4, -4));
        }
    }
}
