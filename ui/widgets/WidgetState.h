#pragma once
// Setters the 100 ms tick and the pages use on their controls: each changes a
// control only when the value differs, so nothing repaints ten times a second.
// Also the one conversion of Windows colour values.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <cstdint>

// Windows colour value 0x00BBGGRR as a Qt colour (0x0000FF is red).
inline QColor ColorFromWin(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Shown or hidden by its own flag (what the parent would show, whether or not the parent is shown).
inline bool Shown(const QWidget* w) { return w && !w->isHidden(); }
inline void SetShown(QWidget* w, bool shown) {
    if (w && w->isHidden() == shown) w->setVisible(shown);
}
inline void SetShown(QAction* a, bool shown) {
    if (a && a->isVisible() != shown) a->setVisible(shown);
}
inline void SetEnabled(QWidget* w, bool enabled) {
    if (w && w->isEnabled() != enabled) w->setEnabled(enabled);
}
inline void SetEnabled(QAction* a, bool enabled) {
    if (a && a->isEnabled() != enabled) a->setEnabled(enabled);
}
inline void SetCaption(QLabel* l, const QString& text) {
    if (l && l->text() != text) l->setText(text);
}
inline void SetCaption(QGroupBox* g, const QString& text) {
    if (g && g->title() != text) g->setTitle(text);
}
inline void SetGeometryIfChanged(QWidget* w, const QRect& r) {
    if (w && w->geometry() != r) w->setGeometry(r);
}
// Text colour of a control as a Windows colour value 0x00BBGGRR.
inline void SetFontColour(QWidget* w, uint32_t colour) {
    if (!w) return;
    const QColor c = ColorFromWin(colour);
    QPalette p = w->palette();
    if (p.color(QPalette::WindowText) == c) return;
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}
