/*
 * Turns shapes, strokes, sprays and fills into lists of picture dots, and maps zoom and screen
 * positions. Outline functions build raw dots, then pass them through UniqueDots so each dot
 * appears once. StrokeDots stamps a pen at each dot of such a path. The zoom functions step
 * through a fixed table of whole scales clamped to MinScale..MaxScale. TViewMap converts between
 * screen pixels and dots using a scale and an origin.
 */
#include "EditorLogic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace {

void Add(TDots& dots, int x, int y) { dots.push_back({x, y}); }

// The box of two corners, left <= right and top <= bottom.
struct TBox {
    int x0, y0, x1, y1;
};
TBox BoxOf(TDot a, TDot b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}; }

// The ellipse inside a box, corner dots included (Bresenham's midpoint method for a rectangle).
void EllipseInBox(TDots& out, int x0, int y0, int x1, int y1) {
    // 64-bit arithmetic keeps products such as 4 * a * b * b from overflowing on large boxes.
    int64_t a = std::abs(x1 - x0), b = std::abs(y1 - y0);
    const int64_t b1 = b & 1;
    int64_t dx = 4 * (1 - a) * b * b, dy = 4 * (b1 + 1) * a * a;
    int64_t err = dx + dy + b1 * a * a;
    if (x0 > x1) {
        x0 = x1;
        x1 += static_cast<int>(a);
    }
    if (y0 > y1) y0 = y1;
    // Both rows start at the vertical centre. For height b = 4 they are the same row; for b = 5
    // (rows 0..5) y0 = 3 and y1 = 2.
    y0 += static_cast<int>((b + 1) / 2);
    y1 = y0 - static_cast<int>(b1);
    const int64_t a8 = 8 * a * a, b8 = 8 * b * b;
    // Each pass plots four mirrored dots, moving the two columns inward and the two rows outward
    // as the error term decides, until the columns cross.
    do {
        Add(out, x1, y0);
        Add(out, x0, y0);
        Add(out, x0, y1);
        Add(out, x1, y1);
        const int64_t e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --y1;
            err += dy += a8;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            err += dx += b8;
        }
    } while (x0 <= x1);
    // Flat ellipses stop early: finish the tips.
    while (y0 - y1 <= b) {
        Add(out, x0 - 1, y0);
        Add(out, x1 + 1, y0++);
        Add(out, x0 - 1, y1);
        Add(out, x1 + 1, y1--);
    }
}

const double ZoomSteps[] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32};

}  // namespace

TDots UniqueDots(const TDots& dots) {
    std::set<std::pair<int, int>> seen;
    TDots out;
    out.reserve(dots.size());
    for (const TDot& d : dots)
        if (seen.insert({d.x, d.y}).second) out.push_back(d);
    return out;
}

TDots LineDots(TDot a, TDot b) {
    TDots out;
    // dy is negative, so err = dx + dy balances the two axes. Tracing (0,0) to (3,1) gives (0,0),
    // (1,0), (2,1), (3,1).
    const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    int x = a.x, y = a.y;
    for (;;) {
        Add(out, x, y);
        // The loop ends only on reaching b exactly, so the last dot is always b.
        if (x == b.x && y == b.y) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return out;
}

TDots PenDots(TDot centre, int size, bool round) {
    size = std::max(1, size);
    // Size 3 spans -1..1. Size 4 spans -1..2, which is where the extra dot right and down comes
    // from.
    const int lo = -(size - 1) / 2, hi = size / 2;
    const double mid = (lo + hi) / 2.0, r = size / 2.0;
    TDots out;
    for (int j = lo; j <= hi; ++j)
        for (int i = lo; i <= hi; ++i) {
            // The disc is centred on the span's middle. For size 4, mid = 0.5 and r = 2, so the
            // four corners (distance squared 4.5) drop out and 12 dots stay.
            if (round && (i - mid) * (i - mid) + (j - mid) * (j - mid) > r * r) continue;
            Add(out, centre.x + i, centre.y + j);
        }
    return out;
}

TDots StrokeDots(const TDots& path, int size, bool round) {
    TDots all;
    for (const TDot& p : path) {
        const TDots pen = PenDots(p, size, round);
        all.insert(all.end(), pen.begin(), pen.end());
    }
    // Overlapping stamps repeat dots; only the first of each is kept.
    return UniqueDots(all);
}

TDots RectangleDots(TDot a, TDot b) {
    const TBox k = BoxOf(a, b);
    TDots out;
    for (int x = k.x0; x <= k.x1; ++x) {
        Add(out, x, k.y0);
        Add(out, x, k.y1);
    }
    // The side loops skip the top and bottom rows, which the first loop already covered.
    for (int y = k.y0 + 1; y < k.y1; ++y) {
        Add(out, k.x0, y);
        Add(out, k.x1, y);
    }
    return UniqueDots(out);
}

TDots RoundRectangleDots(TDot a, TDot b) {
    const TBox k = BoxOf(a, b);
    // The sides are measured as corner differences: a 0..20 by 0..10 box gives r = 10 / 4 = 2.
    // Below 4 dots the radius is 0, and the shape falls back to a plain rectangle.
    const int r = std::min(k.x1 - k.x0, k.y1 - k.y0) / 4;
    if (r == 0) return RectangleDots(a, b);
    TDots out;
    // The four quarters of a circle of radius r, pushed out into the corners.
    TDots circle;
    EllipseInBox(circle, 0, 0, 2 * r, 2 * r);
    for (const TDot& c : circle) {
        const int xs[2] = {k.x0 + c.x, k.x1 - (2 * r - c.x)};
        const int ys[2] = {k.y0 + c.y, k.y1 - (2 * r - c.y)};
        // A circle dot left of the centre column goes to the left corners and one right of it to
        // the right corners. The dot on the centre column (-1) goes to both, joining the straight
        // edge. For r = 2, circle dot (0,2) lands at (x0, y0 + 2) and (x0, y1 - 2).
        const int xi = c.x < r ? 0 : (c.x > r ? 1 : -1);
        const int yi = c.y < r ? 0 : (c.y > r ? 1 : -1);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                if ((xi < 0 || xi == i) && (yi < 0 || yi == j)) Add(out, xs[i], ys[j]);
    }
    for (int x = k.x0 + r; x <= k.x1 - r; ++x) {
        Add(out, x, k.y0);
        Add(out, x, k.y1);
    }
    for (int y = k.y0 + r; y <= k.y1 - r; ++y) {
        Add(out, k.x0, y);
        Add(out, k.x1, y);
    }
    return UniqueDots(out);
}

TDots EllipseDots(TDot a, TDot b) {
    const TBox k = BoxOf(a, b);
    TDots out;
    EllipseInBox(out, k.x0, k.y0, k.x1, k.y1);
    return UniqueDots(out);
}

TDots PolylineDots(const TDots& vertices) {
    // A single vertex is returned as a dot; an empty list gives no dots.
    if (vertices.size() == 1) return vertices;
    TDots out;
    for (size_t i = 1; i < vertices.size(); ++i) {
        const TDots seg = LineDots(vertices[i - 1], vertices[i]);
        out.insert(out.end(), seg.begin(), seg.end());
    }
    return UniqueDots(out);
}

TDots SprayDots(TDot centre, int radius, int count, uint32_t& seed) {
    radius = std::max(0, radius);
    // Radius 0 makes span 1, so every dot lands on the centre.
    const uint32_t span = static_cast<uint32_t>(2 * radius + 1);
    auto next = [&seed, span] {
        seed = seed * 1664525u + 1013904223u;
        // The linear congruential step advances the caller's seed. The low 8 bits are dropped
        // before taking the offset.
        return static_cast<int>((seed >> 8) % span);
    };
    TDots out;
    for (int n = 0; n < count; ++n) {
        int dx, dy;
        do {
            dx = next() - radius;
            dy = next() - radius;
        } while (dx * dx + dy * dy > radius * radius);
        Add(out, centre.x + dx, centre.y + dy);
    }
    return out;
}

TDots FillRegion(int width, int height, TDot start, const std::function<uint32_t(int, int)>& valueAt) {
    TDots out;
    if (start.x < 0 || start.y < 0 || start.x >= width || start.y >= height) return out;
    const uint32_t value = valueAt(start.x, start.y);
    // A dot is marked when it is pushed, so no dot is pushed twice. The explicit stack also keeps
    // large regions off the call stack.
    std::vector<bool> seen(static_cast<size_t>(width) * static_cast<size_t>(height), false);
    TDots stack{start};
    seen[static_cast<size_t>(start.y) * width + start.x] = true;
    while (!stack.empty()) {
        const TDot d = stack.back();
        stack.pop_back();
        out.push_back(d);
        const TDot next[4] = {{d.x + 1, d.y}, {d.x - 1, d.y}, {d.x, d.y + 1}, {d.x, d.y - 1}};
        for (const TDot& n : next) {
            if (n.x < 0 || n.y < 0 || n.x >= width || n.y >= height) continue;
            const size_t i = static_cast<size_t>(n.y) * width + n.x;
            // Neighbours join only when their value equals the start dot's value exactly.
            if (seen[i] || valueAt(n.x, n.y) != value) continue;
            seen[i] = true;
            stack.push_back(n);
        }
    }
    return out;
}

double NextZoomIn(double scale) {
    for (double s : ZoomSteps)
        if (s > scale + 1e-9) return s;
    return MaxScale;
}

double NextZoomOut(double scale) {
    double best = MinScale;
    for (double s : ZoomSteps)
        if (s < scale - 1e-9) best = s;
    return best;
}

double FitScale(int imageWidth, int imageHeight, int viewWidth, int viewHeight) {
    if (imageWidth <= 0 || imageHeight <= 0) return MinScale;
    // Whole-number division: a 100x40 picture in a 650x300 view gives min(6, 7) = 6. A picture
    // larger than the view gives 0, which is clamped to 1.
    const int s = std::min(viewWidth / imageWidth, viewHeight / imageHeight);
    return std::clamp(static_cast<double>(s), MinScale, MaxScale);
}

TDot TViewMap::DotAt(int px, int py) const {
    // floor, not truncation, so positions left of or above the origin give negative dots. At scale
    // 4 with origin 10, px 9 gives -1, not 0.
    return {static_cast<int>(std::floor((px - originX) / scale)), static_cast<int>(std::floor((py - originY) / scale))};
}

int TViewMap::Left(int x) const { return originX + static_cast<int>(std::lround(x * scale)); }
int TViewMap::Top(int y) const { return originY + static_cast<int>(std::lround(y * scale)); }

int ViewOrigin(int contentSize, int viewSize, int scroll) {
    // Content 200 in a 300 view sits at 50; content 500 scrolled to 120 sits at -120.
    return contentSize <= viewSize ? (viewSize - contentSize) / 2 : -scroll;
}

bool PastedDotLit(uint32_t rgb, uint32_t litRgb) {
    // The alpha byte is masked away before comparing.
    rgb &= 0xFFFFFF;
    return rgb == (litRgb & 0xFFFFFF) || rgb == 0;
}
