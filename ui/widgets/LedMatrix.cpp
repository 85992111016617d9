/*
 * Shows rows of text as 5 x 7 LED dot characters inside an optional bevel frame. Setters only
 * store state, then call Invalidate, which marks the dot image dirty, or Reshape, which also
 * resizes the widget to fit. paintEvent calls RenderDots to rebuild the cached dot image when it
 * is dirty or its pixel size no longer fits, then blits the image and paints the bevel. Dot
 * patterns come from one panel font shared by every matrix, or from a built-in table when the font
 * has no such code. Changes counts every visible change so that a layout can detect them cheaply.
 */
#include "LedMatrix.h"

#include <QMouseEvent>
#include <QPainter>

#include <array>
#include <cmath>

#include "PanelFont.h"

namespace {

TPanelFont& Font() {
    // A function-local static, so every matrix and every static loader share one font object,
    // built on first use.
    static TPanelFont font;
    return font;
}

// Built-in 5 x 7 characters for when the panel font is missing.
struct Fallback {
    char ch;
    // Seven strings of five characters, top row first; '#' marks a lit dot and column 0 is the
    // leftmost character.
    const char* rows[7];
};
const Fallback FallbackGlyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
    {'*', {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
};

const std::array<std::array<uint8_t, 7>, 256>& FallbackTable() {
    static const auto table = [] {
        // Zero-initialised, so every byte not listed draws as an all-unlit character.
        std::array<std::array<uint8_t, 7>, 256> t{};
        for (const auto& f : FallbackGlyphs)
            for (int r = 0; r < 7; ++r) {
                uint8_t bits = 0;
                for (int c = 0; c < 5; ++c)
                    if (f.rows[r][c] == '#') bits |= uint8_t(1u << c);
                t[uint8_t(f.ch)][r] = bits;
                // Each lower-case letter reuses its upper-case pattern.
                if (f.ch >= 'A' && f.ch <= 'Z') t[uint8_t(f.ch - 'A' + 'a')][r] = bits;
            }
        return t;
    }();
    return table;
}

}  // namespace

bool TLedMatrix::LoadPanelFont(const std::string& path) { return Font().LoadFromFile(path); }

bool TLedMatrix::LoadInstalledPanelFont() { return ::LoadInstalledPanelFont(Font()); }

void TLedMatrix::SetPanelFont(const std::vector<uint8_t>& data) { Font().SetData(data); }

bool TLedMatrix::HasPanelFont() { return !Font().Empty(); }

uint8_t TLedMatrix::GlyphRow(uint8_t ch, int row) {
    // Rows outside the font's glyph height read as empty rather than reaching into the tables.
    if (row < 0 || row >= TPanelFont::GlyphRows) return 0;
    const TPanelFont& font = Font();
    // Only the low five bits are kept, because DrawCharacterDots draws just columns 0..4.
    if (font.HasCode(CharMap[ch])) return font.CharRow(ch, row) & 0x1F;
    return FallbackTable()[ch][row];
}

TLedMatrix::TLedMatrix(QWidget* parent) : QWidget(parent) {
    // The widget starts at its natural size for the default 16 x 2 characters and bevel.
    resize(sizeHint());
}

std::string TLedMatrix::Line(int row) const {
    // Rows past the stored texts read as empty, so they draw as spaces.
    return row >= 0 && row < LineCount() ? lines_[size_t(row)] : std::string();
}

void TLedMatrix::SetLine(int row, const std::string& text) {
    if (row < 0) return;
    // Writing past the end adds empty rows up to this one. This counts as a change even when text
    // is empty.
    if (row >= LineCount()) {
        lines_.resize(size_t(row) + 1);
    } else if (lines_[size_t(row)] == text) {
        return;
    }
    lines_[size_t(row)] = text;
    Invalidate();
}

void TLedMatrix::SetLines(const std::vector<std::string>& lines) {
    if (lines == lines_) return;
    lines_ = lines;
    Invalidate();
}

void TLedMatrix::ClearLines() { SetLines({}); }

void TLedMatrix::SetColumns(int columns) {
    // At least one character across and down, so MatrixSize is never zero by way of these counts.
    if (columns < 1) columns = 1;
    if (columns == columns_) return;
    columns_ = columns;
    Reshape();
}

void TLedMatrix::SetRows(int rows) {
    if (rows < 1) rows = 1;
    if (rows == rows_) return;
    rows_ = rows;
    Reshape();
}

void TLedMatrix::SetGeometry(const wall::DotGeometry& g) {
    if (g == geometry_) return;
    geometry_ = g;
    Reshape();
}

void TLedMatrix::SetColours(QColor lit, QColor unlit, QColor background) {
    if (lit == lit_ && unlit == unlit_ && background == background_) return;
    lit_ = lit;
    unlit_ = unlit;
    background_ = background;
    Invalidate();
}

void TLedMatrix::SetBevelVisible(bool visible) {
    // Only the frame strips change, so the dot image is not marked dirty: the change is counted
    // and a repaint is scheduled.
    if (visible == bevelVisible_) return;
    bevelVisible_ = visible;
    ++changes_;
    update();
}

void TLedMatrix::SetBevel(QColor colour, int width) {
    if (width < 0) width = 0;
    if (colour == bevelColour_ && width == bevelWidth_) return;
    bevelColour_ = colour;
    ++changes_;
    // A new width changes the frame and so the widget's size. The dot area's position is taken
    // before and restored after, so the dots stay put on screen and the widget grows or shrinks
    // around them.
    if (width != bevelWidth_) {
        const QPoint at = MatrixPos();
        bevelWidth_ = width;
        Reshape();
        MoveMatrix(at);
    }
    update();
}

QSize TLedMatrix::MatrixSize() const {
    const wall::Size s = wall::MatrixSize(geometry_, columns_, rows_);
    return {s.width, s.height};
}

void TLedMatrix::MoveMatrix(QPoint p) {
    // p is where the dot area goes in parent coordinates. For example, with a frame of 2, p = (12,
    // 12) moves the widget to (10, 10).
    const QPoint to = p - QPoint(Frame(), Frame());
    if (pos() == to) return;
    move(to);
    ++changes_;
}

QSize TLedMatrix::sizeHint() const { return MatrixSize() + QSize(2 * Frame(), 2 * Frame()); }

void TLedMatrix::Invalidate() {
    // Drawing is deferred: RenderDots runs in the next paintEvent, so several setters in a row
    // cost one rebuild.
    dirty_ = true;
    ++changes_;
    update();
}

void TLedMatrix::Reshape() {
    resize(sizeHint());
    Invalidate();
}

// The dots of one character, its top left dot's corner at origin.
void TLedMatrix::DrawCharacterDots(QPainter& p, uint8_t ch, QPointF origin) const {
    const wall::DotGeometry& g = geometry_;
    // The distance from one dot's corner to the next dot's corner, both across and down.
    const int pitch = g.dotSize + g.dotSpacing;
    // Dots 3 or more wide are drawn as antialiased circles; smaller ones are drawn as plain
    // squares, so they stay crisp.
    const bool round = g.dotSize >= 3;
    p.setRenderHint(QPainter::Antialiasing, round);
    p.setPen(Qt::NoPen);
    const QBrush litBrush(lit_), unlitBrush(unlit_);
    for (int r = 0; r < 7; ++r) {
        const uint8_t bits = GlyphRow(ch, r);
        for (int c = 0; c < 5; ++c) {
            // Unlit dots are drawn too, so each character shows its full 5 x 7 grid.
            const QBrush& b = (bits >> c) & 1 ? litBrush : unlitBrush;
            const QRectF dot(origin.x() + c * pitch, origin.y() + r * pitch, g.dotSize, g.dotSize);
            if (round) {
                p.setBrush(b);
                p.drawEllipse(dot);
            } else {
                p.fillRect(dot, b);
            }
        }
    }
}

// Dots go into one cached image of the matrix; paint events only blit it. Each
// character is drawn once into an image of its own and copied wherever it stands:
// at a whole-number scale a copy is the very pixels drawing it there would give (no
// dot reaches beyond its square); at another scale every character is drawn in place.
void TLedMatrix::RenderDots() {
    ++renders_;
    const qreal dpr = devicePixelRatioF();
    const QSize size = MatrixSize();
    // Sized in device pixels while painting in logical units, so dots stay sharp on high-density
    // screens.
    dots_ = QImage(size * dpr, QImage::Format_RGB32);
    dots_.setDevicePixelRatio(dpr);
    dots_.fill(background_);
    QPainter p(&dots_);
    const wall::DotGeometry& g = geometry_;
    // One extra logical pixel of background is added beyond the character and line spacing. For
    // example, dotSize 2, dotSpacing 1 and charSpacing 1 give 10 + 4 + 1 + 1 = 16 per character,
    // where the character itself is 14 wide (cellSize).
    const int charW = 5 * g.dotSize + 4 * g.dotSpacing + 1 + g.charSpacing;
    const int lineH = 7 * g.dotSize + 6 * g.dotSpacing + 1 + g.lineSpacing;
    const QSize cellSize(5 * g.dotSize + 4 * g.dotSpacing, 7 * g.dotSize + 6 * g.dotSpacing);
    // Copying cells is used only when the device pixel ratio is a whole number. A fractional ratio
    // would put the cells on different sub-pixel offsets.
    const bool copies = dpr == std::floor(dpr);
    // The cells are rebuilt with every render, one per byte value, and made on first use, so a
    // repeated character is drawn only once.
    std::array<QImage, 256> cells;
    for (int row = 0; row < rows_; ++row) {
        const std::string text = Line(row);
        for (int col = 0; col < columns_; ++col) {
            // Columns past the end of the text draw as a space.
            const uint8_t ch = col < int(text.size()) ? uint8_t(text[size_t(col)]) : uint8_t(' ');
            const QPoint at(col * charW, row * lineH);
            if (!copies) {
                DrawCharacterDots(p, ch, at);
                continue;
            }
            QImage& cell = cells[ch];
            if (cell.isNull()) {
                cell = QImage(cellSize * dpr, QImage::Format_RGB32);
                cell.setDevicePixelRatio(dpr);
                cell.fill(background_);
                QPainter cp(&cell);
                DrawCharacterDots(cp, ch, QPointF(0, 0));
            }
            p.drawImage(at, cell);
        }
    }
    dirty_ = false;
}

void TLedMatrix::paintEvent(QPaintEvent*) {
    // The size check also rebuilds after a move to a screen with another pixel ratio, even when
    // nothing was marked dirty.
    if (dirty_ || dots_.size() != MatrixSize() * devicePixelRatioF()) RenderDots();
    QPainter p(this);
    const int f = Frame();
    p.drawImage(f, f, dots_);
    // When the bevel is hidden or the frame width is 0, the frame area is left unpainted.
    if (bevelVisible_ && f > 0) {
        const QRect m(QPoint(f, f), MatrixSize());
        p.fillRect(0, 0, width(), f, bevelColour_);
        // The bottom and right strips run from just past the dot area to the widget's edge, so
        // they also cover any extra size the widget was given.
        p.fillRect(0, m.bottom() + 1, width(), height() - m.bottom() - 1, bevelColour_);
        p.fillRect(0, 0, f, height(), bevelColour_);
        p.fillRect(m.right() + 1, 0, width() - m.right() - 1, height(), bevelColour_);
    }
}

void TLedMatrix::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    // The position is given relative to the dot area, not the widget: the frame is subtracted.
    emit mousePressed(this, event->button(), event->modifiers(),
                      event->position().toPoint() - QPoint(Frame(), Frame()));
}

void TLedMatrix::mouseReleaseEvent(QMouseEvent* event) {
    // Clicked needs a press on this widget and a release still inside it; the frame counts as
    // inside.
    if (pressed_ && rect().contains(event->position().toPoint())) emit clicked(this);
    pressed_ = false;
}

// The second press of a quick pair arrives as a double click only: it is a press all the same.
void TLedMatrix::mouseDoubleClickEvent(QMouseEvent* event) {
    // pressed_ is set here too, so the release that follows a double click also emits clicked.
    mousePressEvent(event);
    emit doubleClicked(this);
}
