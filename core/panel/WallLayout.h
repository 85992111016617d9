#pragma once
// Layout arithmetic of the wall views of the main window: the LED previews of
// the line-address page, the line editors of the text page and the rules that
// the handlers apply (grid clamp, hit areas, address cycling, keyboard moves).
// Pure functions, no widgets: the window calls them and the tests table them.
#include <string>
#include <vector>

#include "LineAddress.h"

namespace wall {

constexpr int LineEditorCount = 60;     // tab orders 1..60
constexpr int LineEditorsPerRow = 6;    // one text row in tab order
constexpr int LineEditorMaxLength = 8;

// ---- LED matrix geometry (5 x 7 dot characters) ----
struct DotGeometry {
    int dotSize = 1;
    int dotSpacing = 1;
    int charSpacing = 1;
    int lineSpacing = 1;
    bool operator==(const DotGeometry&) const = default;
};

// Dot size and spacings of a four-line preview for a wall of across x down.
DotGeometry PreviewDotGeometry(int across, int down);
// The same values doubled (double-height previews).
DotGeometry Doubled(const DotGeometry& g);

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Natural size of a matrix of columns x rows characters (cells of 5 x 7 dots and one pixel).
Size MatrixSize(const DotGeometry& g, int columns, int rows);
// One display's preview in four-line mode (16 columns, 2 rows).
Size PreviewSize(const DotGeometry& g);

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Top left of display (x, y)'s preview, the grid centred in a group of groupW x groupH.
Point PreviewPosition(int x, int y, int across, int down, Size preview, int groupW, int groupH);

// ---- Line-address grid ----
// Slot hit by a click at (X, Y) in a preview of W x H (height mode 1 or 2); -1 for none.
int HitLine(int heightMode, int X, int Y, int W, int H);
// One click on a line's address: -1 counts as 0, then +1 or -1 with wrap inside 1..40.
int CycleLineAddress(int address, bool increment);

// Rows written into a display's preview. addresses[4] of the display; blinkOff[4] is
// true for an address that is blinked off in this phase; cp540Star appends the mark.
// Height modes other than 1 and 2 give no rows.
std::vector<std::string> AddressPreviewRows(int heightMode, const int addresses[4], const bool blinkOff[4],
                                            bool cp540Star);

// ---- Wall size ----
struct GridSize {
    int across = 1;
    int down = 1;
    bool operator==(const GridSize&) const = default;
};
// The spinners' clamp: first the maxima, else keep across x down within maxDisplays
// by lowering the spinner that did not change.
GridSize ClampGridSize(GridSize g, bool acrossChanged, int maxAcross = MaxAcross, int maxDown = MaxDown,
                       int maxDisplays = MaxDisplays);

// ---- Line editors ----
struct EditorCell {
    int x = 0;     // display column
    int y = 0;     // display row
    int slot = 0;  // 0 top left, 1 top right, 2 bottom left, 3 bottom right
    bool operator==(const EditorCell&) const = default;
};
// ED<n> with n = 10 * text row + text column.
int EditorNumber(const EditorCell& c);
EditorCell EditorCellOf(int editorNumber);  // editorNumber must be 10 * r + c, r < 10, c < 6
int EditorTabOrder(const EditorCell& c);     // 1..60: r * 6 + c + 1

// Editor font size for the wall; vertical mode narrows the middle sizes.
int EditorFontSize(int across, int down, bool vertical);
Size EditorSize(int fontSize);  // W = FS * 7.0, H = FS * 8.2 * 0.25, truncated

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

struct EditorLayout {
    int fontSize = 0;
    Size editor;      // W x H of a single-height editor
    int leftMargin = 0;
    int topMargin = 0;
};
// verticalPanelWidth is subtracted from the width in vertical mode (0 otherwise).
EditorLayout LayoutEditors(int across, int down, bool vertical, int groupW, int groupH, int verticalPanelWidth);
// Width and height the editors of a wall take (without margins).
Size EditorsExtent(const EditorLayout& l, int across, int down, bool vertical, int verticalPanelWidth);
int DisplayLeft(const EditorLayout& l, int x);
int DisplayTop(const EditorLayout& l, int y);
// Place of the editor of (x, y, slot); a double-height display gives slot 0 the whole
// display and the doubled size to the (hidden) other slots.
Rect EditorRect(const EditorLayout& l, int x, int y, int slot, int heightMode);
int EditorFontFor(const EditorLayout& l, int heightMode);

// ---- Keyboard navigation between editors ----
enum class NavKey { Other, Up, Down, Left, Right, Backspace, Home, End, Tab };

struct NavMove {
    int step = 0;        // tab-order step; 0 means stay
    int caretMode = 0;   // -1 caret at the end, 1 at the start
    bool operator==(const NavMove&) const = default;
};
// Decision for a released key in an editor with the caret at caret and text of
// textLength characters (maxLength the editor's limit). edgeFlag is the shared flag.
NavMove NavigateDecision(NavKey key, int caret, int textLength, int maxLength, bool& edgeFlag);

// ---- Vertical preview ----
// The first 8 characters, each followed by CR LF.
std::string VerticalText(const std::string& text);

// ---- Scrolling row ----
// Left of the scroll panel for a row whose first editor is at editorLeft.
int ScrollPanelLeft(int across, int editorLeft);

}  // namespace wall
