#pragma once
// A list whose row may change only after a question (unsaved changes). A press on
// another row asks first; a refused press never reaches the view. Undoing the row
// change afterwards is not enough: the view selects the pressed row after its
// current-row signal, so the old row would be current and the pressed one lit.
#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <functional>
#include <utility>

class TRowPressVeto final : public QObject {
public:
    // allow(row): asked for a press on a row other than the current one; false swallows it.
    TRowPressVeto(QAbstractItemView* view, std::function<bool(int)> allow)
        : QObject(view), view_(view), allow_(std::move(allow)) {
        view->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
        const QModelIndex at = view_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (!at.isValid() || at.row() == view_->currentIndex().row()) return false;
        return !allow_(at.row());
    }

private:
    QAbstractItemView* view_;
    std::function<bool(int)> allow_;
};
