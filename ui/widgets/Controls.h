#pragma once
// Controls made with the object name the window's code and tests find them by.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QString>

#include "WidgetState.h"

inline QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint = {}) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

inline QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

inline QSpinBox* MakeSpin(QWidget* parent, const char* name, int min, int max, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

inline QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption = {}) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

// A button that stands for an action: its click triggers the action, and it is enabled
// exactly while the action is (a button that looked enabled over a disabled action would
// do nothing when pressed). Whether it shows is the button's own.
inline void BindToAction(QAbstractButton* b, QAction* a) {
    QObject::connect(b, &QAbstractButton::clicked, a, &QAction::trigger);
    auto follow = [b, a] { SetEnabled(b, a->isEnabled()); };
    QObject::connect(a, &QAction::changed, b, follow);
    follow();
}

// A control that exists so every busy list is complete; its page does not show it.
inline QPushButton* MakePlaceholder(QWidget* parent, const char* name, const QString& caption) {
    auto* b = MakeButton(parent, name, caption);
    b->hide();
    return b;
}

// A combo box that changes only through its list: every key is swallowed, in its editor too.
class TSwallowKeys final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        return e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
    }
};
inline void SwallowKeys(QComboBox* combo) {
    auto* filter = new TSwallowKeys(combo);
    combo->installEventFilter(filter);
    if (combo->lineEdit()) combo->lineEdit()->installEventFilter(filter);
}
