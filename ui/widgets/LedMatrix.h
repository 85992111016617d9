#pragma once
// LED-look dot-matrix control: rows of 5 x 7 dot characters drawn with the
// panel font, lit and unlit dots on a background, an optional selection bevel
// and a Tag. Used for the wall previews and every other LED preview.
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "WallLayout.h"
#include "WidgetState.h"  // ColorFromWin

class QPainter;

class TLedMatrix : public QWidget {
    Q_OBJECT
public:
    explicit TLedMatrix(QWidget* parent = nullptr);

    // Panel font shared by every matrix (core's TPanelFont, characters through its
    // CharMap). Columns 0..4, rows 0..6 are drawn. Without a font (or a code beyond
    // it) a built-in set draws digits, letters and a few signs.
    static bool LoadPanelFont(const std::string& path);  // false when the file cannot be read
    static bool LoadInstalledPanelFont();                // the program's own font file
    static void SetPanelFont(const std::vector<uint8_t>& data);
    static bool HasPanelFont();

    // Texts are Windows-1252 byte strings, one per character row.
    int LineCount() const { return static_cast<int>(lines_.size()); }
    std::string Line(int row) const;
    void SetLine(int row, const std::string& text);  // adds rows as needed
    void SetLines(const std::vector<std::string>& lines);
    void ClearLines();

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    void SetColumns(int columns);
    void SetRows(int rows);

    wall::DotGeometry Geometry() const { return geometry_; }
    void SetGeometry(const wall::DotGeometry& g);

    QColor LitColour() const { return lit_; }
    QColor UnlitColour() const { return unlit_; }
    QColor Background() const { return background_; }
    void SetColours(QColor lit, QColor unlit, QColor background);
    void SetLitColour(QColor c) { SetColours(c, unlit_, background_); }
    void SetUnlitColour(QColor c) { SetColours(lit_, c, background_); }
    void SetBackground(QColor c) { SetColours(lit_, unlit_, c); }

    // Selection bevel: a border of the given width and colour.
    bool BevelVisible() const { return bevelVisible_; }
    void SetBevelVisible(bool visible);
    void SetBevel(QColor colour, int width);
    QColor BevelColour() const { return bevelColour_; }
    int BevelWidth() const { return bevelWidth_; }

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    // The matrix resizes itself to its natural size when geometry, columns or rows
    // change. The widget is larger by a frame of the bevel's width on every side,
    // so the bevel never covers dots: place and measure the matrix itself with
    // these (mouse positions are reported relative to the matrix too).
    QSize MatrixSize() const;
    QPoint MatrixPos() const { return pos() + QPoint(Frame(), Frame()); }
    void MoveMatrix(QPoint p);
    int Frame() const { return bevelWidth_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Times the dot image was rebuilt (tests check that idle refreshes cost nothing).
    int RenderCount() const { return renders_; }
    // Grows with every change of what the matrix shows (texts, look, size, place, bevel):
    // whoever laid it out can tell whether anything changed it since, without comparing.
    unsigned Changes() const { return changes_; }

    // Dot pattern of one character as drawn (7 rows, bit c = column c); for tests.
    static uint8_t GlyphRow(uint8_t ch, int row);

signals:
    void mousePressed(TLedMatrix* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void clicked(TLedMatrix* sender);
    void doubleClicked(TLedMatrix* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Invalidate();
    void Reshape();
    void RenderDots();
    void DrawCharacterDots(QPainter& p, uint8_t ch, QPointF origin) const;

    std::vector<std::string> lines_;
    int columns_ = 16;
    int rows_ = 2;
    wall::DotGeometry geometry_{2, 1, 1, 1};
    QColor lit_{255, 0, 0};
    QColor unlit_{48, 48, 48};
    QColor background_{0, 0, 0};
    bool bevelVisible_ = false;
    QColor bevelColour_{0, 255, 0};
    int bevelWidth_ = 2;
    int tag_ = 0;
    QImage dots_;
    bool dirty_ = true;
    bool pressed_ = false;
    int renders_ = 0;
    unsigned changes_ = 0;
};
