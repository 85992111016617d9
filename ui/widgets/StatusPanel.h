#pragma once
// A status-bar panel (image and text, clickable) and the window's image list.
#include <QPixmap>
#include <QWidget>

class QLabel;

// The image of an image-list index (the status, group and icon images).
QPixmap ImageListPixmap(int index, int size = 16);

class TStatusPanel : public QWidget {
    Q_OBJECT
public:
    TStatusPanel(int index, QWidget* parent = nullptr);
    // Both set only when they differ, so the tick does not repaint.
    void SetText(const QString& text);
    void SetImage(int index);
    QString Text() const;
    int Image() const { return image_; }
    int Index() const { return index_; }

signals:
    void clicked(int index);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int index_;
    int image_ = -1;
    QLabel* icon_;
    QLabel* text_;
};
