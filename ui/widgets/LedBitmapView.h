#pragma once
// A read-only LED view of a wall-size picture: every dot of a bitmap drawn as a lit
// or an unlit LED, scaled to the widget and centred, no editing. A dot is lit when it
// is exactly black, as the wall reads an image file.
#include <QImage>
#include <QWidget>

#include <vector>

class TBitmap;

class TLedBitmapView : public QWidget {
    Q_OBJECT
public:
    explicit TLedBitmapView(QWidget* parent = nullptr);

    void SetBitmap(const TBitmap& bitmap);
    void Clear();
    void SetColours(QColor lit, QColor unlit, QColor background);

    int DotsAcross() const { return width_; }
    int DotsDown() const { return height_; }
    bool Lit(int x, int y) const;
    int LitCount() const;
    // The widget rectangle a dot is drawn in (for tests that look at the picture).
    QRectF DotRect(int x, int y) const;

    QSize sizeHint() const override { return {480, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double Pitch() const;
    QPointF Origin() const;

    int width_ = 0, height_ = 0;
    std::vector<bool> dots_;  // row-major, top row first
    QColor lit_{255, 0, 0}, unlit_{48, 48, 48}, background_{0, 0, 0};
    QImage cache_;
};
