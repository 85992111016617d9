/*
 * Shows a picture in a scroll area at a whole zoom and lets drawing tools change it. image_ is the
 * committed picture. Two kinds of work are pending outside it: floating_ holds a paste not yet
 * placed, and polyline_ holds the vertices of an unfinished polyline. Commit folds both into
 * image_. preview_ is a throwaway copy shown while a shape or polyline is being dragged. Each
 * change calls BeginChange before touching image_, so history_ receives the picture from just
 * before the change. drag_ carries a gesture from press through move to release. ViewMap converts
 * between screen pixels and dots from scale_ and the scroll bars.
 */
#include "ImageEditor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "Platform.h"
#include "QtPlatform.h"

namespace {
// Backdrop painted first, seen around a picture smaller than the view.
constexpr QRgb ViewBackground = 0x585858;

TDot Clamped(TDot d, const QImage& image) {
    // std::max(0, …) keeps the clamp range valid for an empty picture, which then yields (0,0).
    return {std::clamp(d.x, 0, std::max(0, image.width() - 1)), std::clamp(d.y, 0, std::max(0, image.height() - 1))};
}

// Dots outside the picture are left out.
void PlotOn(QImage& image, const TDots& dots, QRgb colour) {
    for (const TDot& d : dots)
        if (image.valid(d.x, d.y)) image.setPixel(d.x, d.y, colour);
}
}  // namespace

TImageEditor::TImageEditor(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("Image");
    viewport()->setCursor(Qt::CrossCursor);
    // An opaque paint is possible because paintEvent first fills the whole viewport.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // A wall picture is small: drawn whole, without smoothing, every time.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QSize TImageEditor::sizeHint() const { return {600, 200}; }

// ---------------------------------------------------------------- picture

QImage TImageEditor::WithFloating() const {
    // The result is a copy with the paste stamped at floatAt_ and its off-picture parts dropped.
    // image_ stays untouched, so the paste can still move or be removed.
    if (floating_.isNull()) return image_;
    QImage out = image_;
    for (int y = 0; y < floating_.height(); ++y)
        for (int x = 0; x < floating_.width(); ++x) {
            const int tx = floatAt_.x() + x, ty = floatAt_.y() + y;
            if (out.valid(tx, ty)) out.setPixel(tx, ty, floating_.pixel(x, y));
        }
    return out;
}

QImage TImageEditor::GetImage() const { return WithFloating(); }

void TImageEditor::SetImage(const QImage& image, Update how) {
    // Load starts afresh and forgets all history. The other modes first commit pending work, and
    // Edit also records the old picture so the replacement can be undone.
    if (how == Update::Load) {
        floating_ = QImage();
        polyline_.clear();
        history_.Clear();
        selection_ = QRect();
    } else {
        Commit();
        if (how == Update::Edit) BeginChange();
    }
    preview_ = QImage();
    drag_ = Drag::None;
    // Every picture is held as RGB32, the form the pixel reads and writes here work in.
    image_ = image.convertToFormat(QImage::Format_RGB32);
    PictureReplaced();
}

void TImageEditor::PictureReplaced() {
    selection_ = ClipRect(selection_);
    UpdateScrollBars();
    viewport()->update();
}

void TImageEditor::SetModuleSize(int width, int height) {
    moduleWidth_ = width;
    moduleHeight_ = height;
    // Only painting uses the module size; a zero size hides the module edges.
    viewport()->update();
}

// ---------------------------------------------------------------- tools

void TImageEditor::SetTool(int tool) {
    // Switching tools finishes a pending paste or polyline and cancels any drag.
    Commit();
    drag_ = Drag::None;
    preview_ = QImage();
    tool_ = tool;
    viewport()->update();
}

// One value serves as the pen size, the spray size and the polyline width.
void TImageEditor::SetValue(int value) { value_ = std::clamp(value, 1, 99); }

void TImageEditor::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (readOnly) {
        // Pending work is committed before the mouse handlers start ignoring input.
        Commit();
        selection_ = QRect();
    }
    viewport()->setCursor(readOnly ? Qt::ArrowCursor : Qt::CrossCursor);
}

// ---------------------------------------------------------------- zoom

void TImageEditor::SetScale(double scale) {
    // Any explicit zoom ends fit mode, even when the scale is unchanged.
    fit_ = false;
    scale = std::clamp(scale, MinScale, MaxScale);
    if (scale == scale_) return;
    scale_ = scale;
    UpdateScrollBars();
    viewport()->update();
}

void TImageEditor::ZoomAround(double scale, QPoint viewPos) {
    const TViewMap before = ViewMap();
    // fx, fy are the dot coordinates (fractional) under viewPos before the zoom.
    const double fx = (viewPos.x() - before.originX) / before.scale;
    const double fy = (viewPos.y() - before.originY) / before.scale;
    SetScale(scale);
    // Keep the dot under the pointer where it was.
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(fx * scale_ - viewPos.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(fy * scale_ - viewPos.y())));
}

void TImageEditor::ZoomIn() { ZoomAround(NextZoomIn(scale_), viewport()->rect().center()); }
void TImageEditor::ZoomOut() { ZoomAround(NextZoomOut(scale_), viewport()->rect().center()); }

void TImageEditor::FitToClient() {
    SetScale(FitScale(image_.width(), image_.height(), viewport()->width(), viewport()->height()));
    // Set after SetScale, which clears it. While it holds, each resize fits again.
    fit_ = true;
}

void TImageEditor::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (fit_)
        FitToClient();
    else
        UpdateScrollBars();
}

// The deltas are not needed: painting recomputes positions from the scroll values.
void TImageEditor::scrollContentsBy(int, int) { viewport()->update(); }

void TImageEditor::UpdateScrollBars() {
    const int cw = static_cast<int>(std::lround(image_.width() * scale_));
    const int ch = static_cast<int>(std::lround(image_.height() * scale_));
    const QSize v = viewport()->size();
    // A 100-dot width at scale 8 is 800 pixels; in a 600 view the range is 0..200. One arrow step
    // moves one dot.
    horizontalScrollBar()->setRange(0, std::max(0, cw - v.width()));
    verticalScrollBar()->setRange(0, std::max(0, ch - v.height()));
    horizontalScrollBar()->setPageStep(v.width());
    verticalScrollBar()->setPageStep(v.height());
    const int step = std::max(1, static_cast<int>(scale_));
    horizontalScrollBar()->setSingleStep(step);
    verticalScrollBar()->setSingleStep(step);
}

TViewMap TImageEditor::ViewMap() const {
    TViewMap m;
    m.scale = scale_;
    const QSize v = viewport()->size();
    m.originX = ViewOrigin(static_cast<int>(std::lround(image_.width() * scale_)), v.width(),
                           horizontalScrollBar()->value());
    m.originY = ViewOrigin(static_cast<int>(std::lround(image_.height() * scale_)), v.height(),
                           verticalScrollBar()->value());
    return m;
}

QPoint TImageEditor::DotCentre(int x, int y) const {
    const TViewMap m = ViewMap();
    return {(m.Left(x) + m.Left(x + 1)) / 2, (m.Top(y) + m.Top(y + 1)) / 2};
}

QRect TImageEditor::DotsToView(const QRect& dots) const {
    const TViewMap m = ViewMap();
    // QRect's right() is inclusive, so the next dot's left edge minus 1 is this dot's last pixel.
    return QRect(QPoint(m.Left(dots.left()), m.Top(dots.top())),
                 QPoint(m.Left(dots.right() + 1) - 1, m.Top(dots.bottom() + 1) - 1));
}

// ---------------------------------------------------------------- changes

void TImageEditor::SetChanged(bool changed) {
    // The signal fires only on a real change of the flag.
    if (changed_ == changed) return;
    changed_ = changed;
    emit changedFlagChanged(changed);
}

void TImageEditor::BeginChange() {
    // Must run before the picture changes. Pushing also empties redo.
    history_.Push(image_);
    SetChanged(true);
}

void TImageEditor::FinishDrawing() {
    viewport()->update();
    emit toolNameRequested();
}

void TImageEditor::Undo() {
    // Committing first makes a floating paste or polyline part of the picture. The undo then
    // reverts it, since each recorded its own BeginChange.
    Commit();
    if (history_.Undo(image_)) PictureReplaced();
}

void TImageEditor::Redo() {
    Commit();
    if (history_.Redo(image_)) PictureReplaced();
}

void TImageEditor::Plot(const TDots& dots, const QColor& colour) { PlotOn(image_, dots, colour.rgb()); }

// ---------------------------------------------------------------- selection and clipboard

void TImageEditor::Commit() {
    // The paste's BeginChange already ran when it was pasted, so merging records nothing new. The
    // selection becomes the pasted area.
    if (!floating_.isNull()) {
        image_ = WithFloating();
        selection_ = ClipRect(QRect(floatAt_, floating_.size()));
        floating_ = QImage();
        FinishDrawing();
    }
    if (!polyline_.empty()) {
        const TDots vertices = polyline_;
        polyline_.clear();
        preview_ = QImage();
        BeginChange();
        // The polyline is drawn once with a square pen of value_; its own BeginChange makes it one
        // undo step.
        Plot(StrokeDots(PolylineDots(vertices), value_, false), fore_);
        FinishDrawing();
    }
}

void TImageEditor::DeleteClip() {
    if (!floating_.isNull()) {
        // A paste that still floats goes; the picture under it never changed.
        floating_ = QImage();
        selection_ = QRect();
        viewport()->update();
        return;
    }
    // Without a paste, the selected dots are painted with the back colour as one undoable change.
    if (!HasSelection()) return;
    BeginChange();
    const QRgb c = back_.rgb();
    for (int y = selection_.top(); y <= selection_.bottom(); ++y)
        for (int x = selection_.left(); x <= selection_.right(); ++x) image_.setPixel(x, y, c);
    FinishDrawing();
}

void TImageEditor::CopyClipToClipboard() {
    if (!HasSelection()) return;
    // The copy includes a paste that still floats.
    QGuiApplication::clipboard()->setImage(WithFloating().copy(selection_));
}

void TImageEditor::CutClipToClipboard() {
    if (!HasSelection()) return;
    CopyClipToClipboard();
    // Commit merges a floating paste, so the DeleteClip below paints the area with the back colour
    // instead of just dropping the paste.
    Commit();
    DeleteClip();
}

void TImageEditor::PasteClipFromClipboard() {
    if (readOnly_) return;
    const QImage clip = QGuiApplication::clipboard()->image();
    if (clip.isNull()) return;
    Commit();
    QImage dots = clip.convertToFormat(QImage::Format_RGB32);
    const QRgb lit = lit_.rgb(), unlit = unlit_.rgb();
    for (int y = 0; y < dots.height(); ++y)
        for (int x = 0; x < dots.width(); ++x)
            dots.setPixel(x, y, PastedDotLit(dots.pixel(x, y) & 0xFFFFFF, lit & 0xFFFFFF) ? lit : unlit);
    QPoint at = selection_.isEmpty() ? QPoint() : selection_.topLeft();
    if (selection_.isEmpty()) {
        // With no selection, the paste goes to the dot at the view's top-left corner, clamped into
        // the picture.
        const TDot corner = Clamped(ViewMap().DotAt(0, 0), image_);
        at = QPoint(corner.x, corner.y);
    }
    // The history entry is taken now, while image_ still lacks the paste, so undo after a later
    // Commit returns here.
    BeginChange();
    floating_ = dots;
    floatAt_ = at;
    selection_ = QRect(floatAt_, floating_.size());
    viewport()->update();
}

void TImageEditor::CropBySelection() {
    Commit();
    if (!HasSelection()) return;
    BeginChange();
    image_ = image_.copy(selection_);
    selection_ = QRect();
    UpdateScrollBars();
    FinishDrawing();
}

// ---------------------------------------------------------------- drawing

TDots TImageEditor::ShapeDots(TDot a, TDot b) const {
    TDots outline;
    switch (tool_) {
        case ToolRectangle: outline = RectangleDots(a, b); break;
        case ToolRoundRectangle: outline = RoundRectangleDots(a, b); break;
        case ToolEllipse: outline = EllipseDots(a, b); break;
        default: break;
    }
    // Any other tool gives an empty outline and so no dots.
    return StrokeDots(outline, value_, false);
}

void TImageEditor::StrokeTo(TDot dot) {
    switch (tool_) {
        // Spray ignores last_: value 3 gives radius 6 and 10 dots, drawn from spraySeed_.
        case ToolSpray: Plot(SprayDots(dot, std::max(1, 2 * value_), 4 + 2 * value_, spraySeed_), fore_); break;
        // Joining last_ to dot leaves no gaps when the pointer moves fast. The eraser paints in
        // the back colour.
        case ToolEraser: Plot(StrokeDots(LineDots(last_, dot), value_, false), back_); break;
        case ToolBrush: Plot(StrokeDots(LineDots(last_, dot), value_, true), fore_); break;
        default: Plot(StrokeDots(LineDots(last_, dot), value_, false), fore_); break;
    }
    last_ = dot;
    viewport()->update();
}

void TImageEditor::PreviewPolyline(TDot pointer) {
    // The segments so far and one from the last vertex to the pointer.
    preview_ = image_;
    TDots vertices = polyline_;
    vertices.push_back(pointer);
    PlotOn(preview_, StrokeDots(PolylineDots(vertices), value_, false), fore_.rgb());
}

void TImageEditor::DrawText(TDot at) {
    std::string text;
    // A cancelled or empty prompt returns before BeginChange, leaving no history entry.
    if (!Prompter().InputQuery("Text", "Write the text", text) || text.empty()) return;
    BeginChange();
    {
        QPainter p(&image_);
        QFont f = textFont_;
        // No antialiasing, so the text adds only the fore colour, never blended dots.
        f.setStyleStrategy(QFont::NoAntialias);
        p.setFont(f);
        p.setPen(fore_);
        p.drawText(QRect(at.x, at.y, image_.width(), image_.height()), Qt::AlignLeft | Qt::AlignTop, Q(text));
    }
    FinishDrawing();
}

void TImageEditor::mousePressEvent(QMouseEvent* event) {
    // Other buttons, a read-only editor or an empty picture leave the press to the base class.
    if (readOnly_ || image_.isNull() || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const TDot dot = ViewMap().DotAt(pos.x(), pos.y());
    // dot may lie off the picture; tools that need a real dot check inside.
    const bool inside = image_.valid(dot.x, dot.y);
    switch (tool_) {
        case ToolZoom: ZoomAround(NextZoomIn(scale_), pos); break;
        case ToolSelection:
            // A press on the floating paste starts moving it, keeping the grab offset. A press
            // elsewhere commits it and anchors a new selection.
            if (!floating_.isNull() && QRect(floatAt_, floating_.size()).contains(dot.x, dot.y)) {
                drag_ = Drag::MoveFloating;
                dragOffset_ = QPoint(dot.x, dot.y) - floatAt_;
            } else {
                Commit();
                anchor_ = Clamped(dot, image_);
                selection_ = QRect();
                drag_ = Drag::Select;
            }
            break;
        case ToolDropper:
            if (inside) fore_ = image_.pixelColor(dot.x, dot.y);
            break;
        case ToolEraser:
        case ToolPencil:
        case ToolBrush:
        case ToolSpray:
            // One history entry covers the whole drag; the press itself already marks a dot.
            BeginChange();
            drag_ = Drag::Stroke;
            last_ = dot;
            StrokeTo(dot);
            break;
        case ToolPolyline:
            // Repeated clicks on the same dot add no vertex.
            if (polyline_.empty() || !(polyline_.back() == dot)) polyline_.push_back(dot);
            PreviewPolyline(dot);
            break;
        case ToolFill:
            if (inside) {
                BeginChange();
                Plot(FillRegion(image_.width(), image_.height(), dot,
                                [this](int x, int y) { return static_cast<uint32_t>(image_.pixel(x, y)); }),
                     fore_);
                FinishDrawing();
            }
            break;
        case ToolRectangle:
        case ToolRoundRectangle:
        case ToolEllipse:
            // The anchor is not clamped; outline dots off the picture drop out when plotted.
            anchor_ = dot;
            drag_ = Drag::Shape;
            preview_ = image_;
            break;
        case ToolText:
            if (inside) DrawText(dot);
            break;
        default: break;
    }
    viewport()->update();
}

void TImageEditor::mouseMoveEvent(QMouseEvent* event) {
    if (readOnly_ || image_.isNull()) return;
    const QPoint pos = event->position().toPoint();
    const TDot dot = ViewMap().DotAt(pos.x(), pos.y());
    switch (drag_) {
        // StrokeTo repaints by itself.
        case Drag::Stroke: StrokeTo(dot); return;
        case Drag::Shape:
            // Rebuilt from image_ on every move, so the previous outline vanishes.
            preview_ = image_;
            PlotOn(preview_, ShapeDots(anchor_, dot), fore_.rgb());
            break;
        case Drag::Select: {
            const TDot end = Clamped(dot, image_);
            // normalized keeps the size positive when dragging up or left.
            selection_ = QRect(QPoint(anchor_.x, anchor_.y), QPoint(end.x, end.y)).normalized();
            break;
        }
        case Drag::MoveFloating:
            // floatAt_ may go negative; the parts off the picture are dropped when merged.
            floatAt_ = QPoint(dot.x, dot.y) - dragOffset_;
            selection_ = QRect(floatAt_, floating_.size());
            break;
        case Drag::None:
            if (tool_ == ToolPolyline && !polyline_.empty()) {
                PreviewPolyline(dot);
                break;
            }
            return;
    }
    viewport()->update();
}

void TImageEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (readOnly_ || event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const TDot dot = ViewMap().DotAt(pos.x(), pos.y());
    const Drag drag = drag_;
    // Reset before acting, so a release always ends the gesture.
    drag_ = Drag::None;
    switch (drag) {
        case Drag::Stroke: FinishDrawing(); break;
        case Drag::Shape:
            preview_ = QImage();
            // The shape enters the picture only on release, as one undoable change.
            BeginChange();
            Plot(ShapeDots(anchor_, dot), fore_);
            FinishDrawing();
            break;
        case Drag::Select:
            // A click without a drag drops the selection.
            if (Clamped(dot, image_) == anchor_) selection_ = QRect();
            viewport()->update();
            break;
        default: break;
    }
}

void TImageEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a quick pair arrives here only: it is a press too.
    if (readOnly_ || event->button() != Qt::LeftButton) return;
    if (tool_ != ToolPolyline) {
        // Other tools treat a double click as a second press.
        mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const TDot dot = ViewMap().DotAt(pos.x(), pos.y());
    // The double click adds the last vertex and ends the polyline.
    if (polyline_.empty() || !(polyline_.back() == dot)) polyline_.push_back(dot);
    Commit();
}

// ---------------------------------------------------------------- painting

void TImageEditor::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(ViewBackground));
    // A shape or polyline drag shows preview_; otherwise the picture with any floating paste.
    const QImage shown = preview_.isNull() ? WithFloating() : preview_;
    if (shown.isNull()) return;
    const TViewMap m = ViewMap();
    const int w = shown.width(), h = shown.height();
    const QRect target(QPoint(m.Left(0), m.Top(0)), QPoint(m.Left(w) - 1, m.Top(h) - 1));
    // Scaling without smoothing keeps dots as hard-edged squares.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, shown);

    const QSize v = viewport()->size();
    // Only visible columns and rows get lines. At scale 4 with origin 0 in a 100-wide view, last.x
    // = 25, so x1 = min(w, 26) also draws the closing line.
    const TDot first = m.DotAt(0, 0), last = m.DotAt(v.width(), v.height());
    const int x0 = std::max(0, first.x), x1 = std::min(w, last.x + 1);
    const int y0 = std::max(0, first.y), y1 = std::min(h, last.y + 1);
    // The dot grid, when the dots are large enough to leave room for it.
    if (scale_ >= 4) {
        p.setPen(QColor(0, 0, 0, 150));
        for (int x = x0; x <= x1; ++x) p.drawLine(m.Left(x), target.top(), m.Left(x), target.bottom());
        for (int y = y0; y <= y1; ++y) p.drawLine(target.left(), m.Top(y), target.right(), m.Top(y));
    }
    // Module edges, so the operator sees where one module ends.
    if (scale_ >= 2 && moduleWidth_ > 0 && moduleHeight_ > 0) {
        p.setPen(QColor(0, 200, 0));
        // Lines fall at each whole multiple of the module size inside the picture, skipping 0 and
        // w.
        for (int x = moduleWidth_; x < w; x += moduleWidth_)
            p.drawLine(m.Left(x), target.top(), m.Left(x), target.bottom());
        for (int y = moduleHeight_; y < h; y += moduleHeight_)
            p.drawLine(target.left(), m.Top(y), target.right(), m.Top(y));
    }
    if (!selection_.isEmpty()) {
        const QRect r = DotsToView(selection_);
        // Drawn twice, white dashes over black dots, so the frame shows on any colour.
        p.setPen(QPen(Qt::white, 1, Qt::DashLine));
        p.drawRect(r);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(r);
    }
}
