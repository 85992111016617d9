#pragma once
// Screenshots the window tests keep as artefacts ($PW_ARTIFACTS, else the temp
// folder), and what a test asserts about them.
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QString>
#include <QWidget>

inline QString ArtifactsFolder() {
    const QString dir = qEnvironmentVariable("PW_ARTIFACTS", QDir::tempPath());
    QDir().mkpath(dir);
    return dir;
}

// Grabs the widget, saves it as <name>.png among the artefacts and returns the picture.
inline QImage SaveArtifact(QWidget* w, const QString& name) {
    const QImage image = w->grab().toImage();
    image.save(ArtifactsFolder() + "/" + name + ".png", "PNG");
    return image;
}

// Pixels of the lit LED colour (red) in a picture or a part of it.
inline int LitDots(const QImage& image, QRect area = {}) {
    if (area.isNull()) area = image.rect();
    area &= image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
        }
    return n;
}

// Lays out every widget whose layout asked for it, until none asks: what a resize or
// a change of texts does to the geometry has happened when this returns.
inline void FlushLayouts() {
    for (int i = 0; i < 10; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}
