/*
 * Turns a bitmap into a grid of lit or unlit flags and draws it as LEDs. SetBitmap reads every
 * pixel once through IsLitColour. Pitch and Origin fit that grid, with square dots, into the
 * widget and centre it. Setters and resizes only drop the cached image. paintEvent redraws the
 * dots into the cache when the cache's size no longer matches the widget, then copies the cache to
 * the screen.
 */
#include "LedBitmapView.h"

#include <QPainter>

#include <algorithm>

#include "Bitmap.h"

TLedBitmapView::TLedBitmapView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // paintEvent always covers the whole widget, because the cache is filled with the background
    // first, so Qt can skip erasing beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLedBitmapView::SetBitmap(const TBitmap& bitmap) {
    width_ = bitmap.Width();
    height_ = bitmap.Height();
    // The flags are row-major, width_ per row; the product is taken in size_t so that large
    // pictures don't overflow int.
    dots_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), false);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) dots_[static_cast<size_t>(y) * width_ + x] = IsLitColour(bitmap.Pixel(x, y));
    // A null cache has a size that never matches the widget's, so the next paint redraws every
    // dot.
    cache_ = QImage();
    update();
}

void TLedBitmapView::Clear() {
    width_ = height_ = 0;
    dots_.clear();
    cache_ = QImage();
    update();
}

void TLedBitmapView::SetColours(QColor lit, QColor unlit, QColor background) {
    lit_ = lit;
    unlit_ = unlit;
    background_ = background;
    cache_ = QImage();
    update();
}

bool TLedBitmapView::Lit(int x, int y) const {
    // Out-of-range coordinates read as unlit rather than indexing past the vector.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return dots_[static_cast<size_t>(y) * width_ + x];
}

int TLedBitmapView::LitCount() const { return static_cast<int>(std::count(dots_.begin(), dots_.end(), true)); }

double TLedBitmapView::Pitch() const {
    if (width_ <= 0 || height_ <= 0) return 0;
    // The smaller of the two scales keeps dots square. For example, a 480 x 120 widget and a 96 x
    // 16 bitmap give min(5, 7.5) = 5.
    return std::min(static_cast<double>(width()) / width_, static_cast<double>(height()) / height_);
}

QPointF TLedBitmapView::Origin() const {
    const double p = Pitch();
    // The leftover space is split evenly. With the example above the origin is ((480 - 480) / 2,
    // (120 - 80) / 2) = (0, 20).
    return {(width() - p * width_) / 2.0, (height() - p * height_) / 2.0};
}

QRectF TLedBitmapView::DotRect(int x, int y) const {
    const double p = Pitch();
    const QPointF o = Origin();
    return {o.x() + x * p, o.y() + y * p, p, p};
}

void TLedBitmapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // This forces a redraw at the new size, because Pitch and Origin depend on width() and
    // height().
    cache_ = QImage();
}

void TLedBitmapView::paintEvent(QPaintEvent*) {
    // The dots are drawn once per picture and size; repaints only copy them.
    if (cache_.size() != size()) {
        cache_ = QImage(size(), QImage::Format_RGB32);
        cache_.fill(background_);
        const double p = Pitch();
        // With an empty bitmap the pitch is 0 and only the background is drawn.
        if (p > 0) {
            QPainter dp(&cache_);
            dp.setPen(Qt::NoPen);
            // Small pitches fill the dot's square; larger ones draw a round LED with a gap.
            const bool round = p >= 3.0;
            // At pitch 5 the gap is max(0.5, 0.75) = 0.75 on each side of the dot, giving a
            // 3.5-wide LED.
            const double gap = round ? std::max(0.5, p * 0.15) : 0.0;
            if (round) dp.setRenderHint(QPainter::Antialiasing);
            for (int y = 0; y < height_; ++y)
                for (int x = 0; x < width_; ++x) {
                    dp.setBrush(Lit(x, y) ? lit_ : unlit_);
                    const QRectF r = DotRect(x, y).adjusted(gap, gap, -gap, -gap);
                    if (round)
                        dp.drawEllipse(r);
                    else
                        dp.drawRect(r);
                }
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, cache_);
}
