#pragma once
// Bitmap editor: a picture of dots (a QImage) drawn crisp at whole zooms, with
// the wall's module edges and, when zoomed in, the dot grid over it. Tools by
// number (SetTool), a pen size (SetValue), fore and back colours, a text font,
// zoom, a selection with the system clipboard, a bounded undo history and the
// changed flag. Read-only, it is a plain zoomable view of a picture.
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>

#include "EditorLogic.h"

class TImageEditor : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum Tools : int {
        ToolZoom = 0,
        ToolSelection = 1,
        ToolDropper = 2,
        ToolEraser = 3,
        ToolPencil = 4,
        ToolPolyline = 5,
        ToolBrush = 6,
        ToolSpray = 7,
        ToolFill = 8,
        ToolRectangle = 9,
        ToolRoundRectangle = 10,
        ToolEllipse = 11,
        ToolText = 12,
    };
    // How a new picture comes in: Load starts afresh (no history, selection dropped),
    // Edit is a change the operator can undo (it sets the changed flag), Amend
    // corrects the last change in place (no history step of its own).
    enum class Update { Load, Edit, Amend };
    static constexpr size_t HistoryLimit = 64;

    explicit TImageEditor(QWidget* parent = nullptr);

    // ---- Picture ----
    QImage GetImage() const;  // with a pasted selection that still floats
    void SetImage(const QImage& image, Update how = Update::Load);
    int GetImageWidth() const { return image_.width(); }
    int GetImageHeight() const { return image_.height(); }
    // The edges of the wall's modules, drawn over the picture.
    void SetModuleSize(int width, int height);

    // ---- Tools ----
    int Tool() const { return tool_; }
    // Finishes a polyline or a floating paste first.
    void SetTool(int tool);
    int Value() const { return value_; }
    void SetValue(int value);  // pen size, 1..99
    QColor ForeColour() const { return fore_; }
    QColor BackColour() const { return back_; }
    void SetForeColour(const QColor& c) { fore_ = c; }
    void SetBackColour(const QColor& c) { back_ = c; }
    QFont TextFont() const { return textFont_; }
    void SetTextFont(const QFont& font) { textFont_ = font; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // The two colours of a wall picture: a pasted picture comes in with these only.
    void SetPanelColours(const QColor& lit, const QColor& unlit) {
        lit_ = lit;
        unlit_ = unlit;
    }

    // ---- Zoom ----
    double Scale() const { return scale_; }
    void SetScale(double scale);
    void ZoomIn();
    void ZoomOut();
    void FitToClient();

    // ---- Changes ----
    bool Changed() const { return changed_; }
    void SetChanged(bool changed);
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    void Undo();
    void Redo();

    // ---- Selection and clipboard ----
    bool HasSelection() const { return !selection_.isEmpty(); }
    QRect Selection() const { return selection_; }
    bool Floating() const { return !floating_.isNull(); }
    // Back colour inside the selection.
    void DeleteClip();
    void CutClipToClipboard();
    void CopyClipToClipboard();
    // The clipboard's picture floats at the selection's corner (or the view's top left)
    // until it is dropped: by a click outside it, another tool or any other change.
    void PasteClipFromClipboard();
    // The picture becomes the selected part.
    void CropBySelection();
    // Drops a floating paste and finishes a polyline.
    void Commit();

    // ---- Screen mapping (for pointing at dots) ----
    TViewMap ViewMap() const;
    QPoint DotCentre(int x, int y) const;

signals:
    void changedFlagChanged(bool changed);
    // After every finished drawing (the page asks what the tool did).
    void toolNameRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    QSize sizeHint() const override;

private:
    void BeginChange();  // history step and changed flag for what follows
    void FinishDrawing();
    void PictureReplaced();  // the selection kept inside, scroll bars, repaint
    void Plot(const TDots& dots, const QColor& colour);
    void StrokeTo(TDot dot);
    TDots ShapeDots(TDot a, TDot b) const;
    void DrawText(TDot at);
    void PreviewPolyline(TDot pointer);
    void UpdateScrollBars();
    void ZoomAround(double scale, QPoint viewPos);
    QRect DotsToView(const QRect& dots) const;
    QRect ClipRect(QRect r) const { return r.intersected(image_.rect()); }
    QImage WithFloating() const;

    QImage image_;
    QImage preview_;  // the picture with the shape or polyline being drawn, or null
    QImage floating_;
    QPoint floatAt_;
    QPoint dragOffset_;
    QRect selection_;
    TBoundedHistory<QImage> history_{HistoryLimit};
    int tool_ = ToolPencil;
    int value_ = 1;
    QColor fore_{255, 0, 0};
    QColor back_{0x30, 0x30, 0x30};
    QColor lit_{255, 0, 0};
    QColor unlit_{0x30, 0x30, 0x30};
    QFont textFont_;
    bool readOnly_ = false;
    bool changed_ = false;
    double scale_ = 1;
    bool fit_ = false;  // the scale follows the view's size (FitToClient until a zoom)
    int moduleWidth_ = 96, moduleHeight_ = 16;

    enum class Drag { None, Stroke, Shape, Select, MoveFloating };
    Drag drag_ = Drag::None;
    TDot anchor_{}, last_{};
    TDots polyline_;
    uint32_t spraySeed_ = 12345;
};
