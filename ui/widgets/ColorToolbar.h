#pragma once
// A bar of colour cells: a left click makes a cell's colour the editor's fore
// colour, a right click its back colour. The cells of the fore and back colours
// are marked.
#include <QColor>
#include <QWidget>

#include <vector>

class TImageEditor;

class TColorToolbar : public QWidget {
    Q_OBJECT
public:
    explicit TColorToolbar(QWidget* parent = nullptr);

    void SetEditor(TImageEditor* editor) { editor_ = editor; }
    void Clear();
    void AddColour(const QColor& colour);
    const std::vector<QColor>& Colours() const { return colours_; }
    // The cell under a point of the bar, -1 for none.
    int CellAt(QPoint pos) const;
    QRect CellRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QSize sizeHint() const override;

private:
    static constexpr int Cell = 26;
    std::vector<QColor> colours_;
    TImageEditor* editor_ = nullptr;
};
