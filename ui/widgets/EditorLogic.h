#pragma once
// The bitmap editor's geometry, free of Qt: which dots a stroke, an outline, a
// spray or a fill covers, where a dot sits on the screen at a zoom, the zoom
// steps and the bounded undo history. Dots are whole picture coordinates.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

struct TDot {
    int x = 0, y = 0;
    bool operator==(const TDot&) const = default;
};
using TDots = std::vector<TDot>;

// Bresenham line, both ends included.
TDots LineDots(TDot a, TDot b);
// A pen of the given size (at least 1) on a dot: a square, or a disc for a round pen.
// Even sizes reach one dot further right and down than left and up.
TDots PenDots(TDot centre, int size, bool round);
// The pen stamped at every dot of a path; each dot listed once, in order of first reach.
TDots StrokeDots(const TDots& path, int size, bool round);
// Outlines in the box spanned by two corner dots (in any order), one dot thick.
TDots RectangleDots(TDot a, TDot b);
// Corners rounded with a radius of a quarter of the shorter side.
TDots RoundRectangleDots(TDot a, TDot b);
// The ellipse that touches all four sides of the box.
TDots EllipseDots(TDot a, TDot b);
// Segments from vertex to vertex.
TDots PolylineDots(const TDots& vertices);
// count dots within a disc of the radius around the centre; seed is the
// generator's state (advanced), so a stroke is repeatable.
TDots SprayDots(TDot centre, int radius, int count, uint32_t& seed);
// The 4-connected region of dots whose value equals the start dot's (inside width x height).
TDots FillRegion(int width, int height, TDot start, const std::function<uint32_t(int, int)>& valueAt);
// Each dot once, in order of first appearance.
TDots UniqueDots(const TDots& dots);

// ---- Zoom and screen mapping ----
constexpr double MinScale = 1;
constexpr double MaxScale = 32;
// The zoom steps in and out of a scale (integer scales, so every dot has one size).
double NextZoomIn(double scale);
double NextZoomOut(double scale);
// The largest whole scale at which the picture fits the view (1 when nothing fits).
double FitScale(int imageWidth, int imageHeight, int viewWidth, int viewHeight);

// Where the picture lies on the view: origin is the screen position of dot (0, 0)'s corner.
struct TViewMap {
    double scale = 1;
    int originX = 0, originY = 0;
    // The dot under a screen position (may lie outside the picture).
    TDot DotAt(int px, int py) const;
    // Screen edges of a dot: [Left(x), Left(x + 1)) is dot column x.
    int Left(int x) const;
    int Top(int y) const;
};
// Origin of a picture of a size in a view: centred while it is smaller, else scrolled.
int ViewOrigin(int contentSize, int viewSize, int scroll);

// ---- Pasting ----
// A pasted dot is lit when it has the lit colour or is exactly black (how picture
// files mark lit dots); anything else comes in unlit. Colours as 0xRRGGBB.
bool PastedDotLit(uint32_t rgb, uint32_t litRgb);

// ---- Undo history ----
// The states before the last changes (at most limit of them) and the ones undone since.
template <class T>
class TBoundedHistory {
public:
    explicit TBoundedHistory(size_t limit) : limit_(limit ? limit : 1) {}

    // The state before a change; forgets what had been undone.
    void Push(T before) {
        undo_.push_back(std::move(before));
        if (undo_.size() > limit_) undo_.pop_front();
        redo_.clear();
    }
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // Replaces current with the state before the last change.
    bool Undo(T& current) { return Move(undo_, redo_, current); }
    bool Redo(T& current) { return Move(redo_, undo_, current); }
    void Clear() {
        undo_.clear();
        redo_.clear();
    }
    size_t UndoCount() const { return undo_.size(); }

private:
    bool Move(std::deque<T>& from, std::deque<T>& to, T& current) {
        if (from.empty()) return false;
        to.push_back(std::move(current));
        if (to.size() > limit_) to.pop_front();
        current = std::move(from.back());
        from.pop_back();
        return true;
    }

    size_t limit_;
    std::deque<T> undo_, redo_;
};
