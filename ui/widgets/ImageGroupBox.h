#pragma once
// A group box that shows an image of the window's image list beside its caption
// (the ONLINE / OFFLINE and sending-state images of the page groups).
#include <QGroupBox>

class TImageGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TImageGroupBox(const QString& title = {}, QWidget* parent = nullptr) : QGroupBox(title, parent) {}
    // -1: no image. Repaints only when it changes.
    void SetImage(int index);
    int Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int image_ = -1;
};
