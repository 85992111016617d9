/*
 * Turns wall sizes into pixel geometry and input decisions with plain integer arithmetic. Preview
 * sizes come from a dot geometry chosen by wall size, and previews and line editors are centred in
 * a group box. LayoutEditors must run first, because DisplayLeft, DisplayTop and EditorRect read
 * the editor size and margins it stores. NavigateDecision keeps its only state in the caller's
 * edgeFlag, so one flag must be shared by all editors between key releases.
 */
#include "WallLayout.h"

#include "Utils.h"

namespace wall {

DotGeometry PreviewDotGeometry(int across, int down) {
    // The first band that matches wins: a 1 x 2 wall gets 6,3,3,3, while a 2 x 3 wall fails the
    // first band (across < 2) and gets 3,2,2,2.
    if (down <= 2 && across < 2) return {6, 3, 3, 3};
    if (down <= 3 && across < 3) return {3, 2, 2, 2};
    if (down <= 5 && across <= 3) return {2, 1, 1, 1};
    return {1, 1, 1, 1};
}

DotGeometry Doubled(const DotGeometry& g) {
    return {2 * g.dotSize, 2 * g.dotSpacing, 2 * g.charSpacing, 2 * g.lineSpacing};
}

Size MatrixSize(const DotGeometry& g, int columns, int rows) {
    // Counts below 1 become 1, so the (count - 1) spacing terms never go negative.
    if (columns < 1) columns = 1;
    if (rows < 1) rows = 1;
    // A character cell is 5 x 7 dots plus one pixel; the spacings stand between cells.
    const int w = columns * (5 * g.dotSize + 4 * g.dotSpacing + 1) + (columns - 1) * g.charSpacing;
    const int h = rows * (7 * g.dotSize + 6 * g.dotSpacing + 1) + (rows - 1) * g.lineSpacing;
    return {w, h};
}

Size PreviewSize(const DotGeometry& g) {
    // This equals MatrixSize(g, 16, 2): 16 cells of 5 dots and 4 gaps, 15 character spacings and
    // 16 edge pixels; two rows of 7 dots and one line spacing.
    return {80 * g.dotSize + 64 * g.dotSpacing + 15 * g.charSpacing + 16,
            14 * g.dotSize + 12 * g.dotSpacing + g.lineSpacing + 2};
}

Point PreviewPosition(int x, int y, int across, int down, Size preview, int groupW, int groupH) {
    // The margins centre across x width only and leave out the 6-pixel gaps added below; they go
    // negative when the previews outgrow the group.
    const int left0 = (groupW - across * preview.width) / 2;
    const int top0 = (groupH - down * preview.height) / 2;
    return {(preview.width + 6) * x + left0, (preview.height + 6) * y + top0};
}

int HitLine(int heightMode, int X, int Y, int W, int H) {
    // With W = 160 and H = 40 in mode 1, X < 20 gives slot 0 above Y = 20 and slot 2 below it, and
    // 80 <= X < 100 gives slot 1 or 3; mode 2 answers only in the left quarter.
    if (heightMode == 2) return X < W / 4 ? 0 : -1;
    const bool upper = Y < H / 2;
    if (X < W / 8) return upper ? 0 : 2;
    if (X >= W / 2 && X < W / 2 + W / 8) return upper ? 1 : 3;
    return -1;
}

int CycleLineAddress(int address, bool increment) {
    // Having no address (-1) counts as 0, so an increment gives MinLineAddress and a decrement
    // wraps to MaxLineAddress.
    if (address == -1) address = 0;
    address += increment ? 1 : -1;
    if (address > MaxLineAddress) address = MinLineAddress;
    if (address < MinLineAddress) address = MaxLineAddress;
    return address;
}

std::vector<std::string> AddressPreviewRows(int heightMode, const int addresses[4], const bool blinkOff[4],
                                            bool cp540Star) {
    const std::string star = "     *";
    std::vector<std::string> rows;
    if (heightMode == 1) {
        for (int row = 0; row < 2; ++row) {
            const int a = addresses[2 * row], b = addresses[2 * row + 1];
            std::string left, right;
            // The left part is always 8 characters wide, so the right addresses of both rows line
            // up; "__" marks a display line without an address.
            if (a == -1) left = "__      ";
            else if (blinkOff[2 * row]) left = std::string(8, ' ');
            else left = std::string(6, ' ') + IntToZeroPadded(a, 2);
            // A blinked-off right address leaves its part empty, and the star goes with it; only
            // row 0 carries the star.
            if (!blinkOff[2 * row + 1]) {
                right = b == -1 ? std::string("__") : IntToZeroPadded(b, 2);
                if (row == 0 && cp540Star) right += star;
            }
            rows.push_back(left + right);
        }
    } else if (heightMode == 2) {
        std::string r;
        if (!blinkOff[0]) {
            r = addresses[0] == -1 ? std::string("__") : IntToZeroPadded(addresses[0], 2);
            if (cp540Star) r += star;
        }
        rows.push_back(r);
    }
    return rows;
}

GridSize ClampGridSize(GridSize g, bool acrossChanged, int maxAcross, int maxDown, int maxDisplays) {
    // Each limit returns at once without the product check, so one call lowers at most one
    // spinner.
    if (g.down > maxDown) {
        g.down = maxDown;
        return g;
    }
    if (g.across > maxAcross) {
        g.across = maxAcross;
        return g;
    }
    // With maxDisplays 10, across changed to 4 and down 3, v falls from 3 to 2 (4 * 2 = 8); the
    // loop can reach 0 if across alone exceeds maxDisplays.
    if (acrossChanged) {
        int v = g.down;
        while (v >= 1 && g.across * v > maxDisplays) --v;
        g.down = v;
    } else {
        int v = g.across;
        while (v >= 1 && g.down * v > maxDisplays) --v;
        g.across = v;
    }
    return g;
}

int EditorNumber(const EditorCell& c) {
    // Each display has 2 x 2 editors: x = 1, y = 2, slot 3 gives text row 5 and column 3, so 53;
    // EditorCellOf(53) gives back x 1, y 2 and slot 2 * 1 + 1 = 3.
    const int r = 2 * c.y + (c.slot >= 2 ? 1 : 0);
    const int col = 2 * c.x + (c.slot % 2);
    return 10 * r + col;
}

EditorCell EditorCellOf(int n) {
    const int r = n / 10, c = n % 10;
    return {c / 2, r / 2, 2 * (r % 2) + (c % 2)};
}

int EditorTabOrder(const EditorCell& c) {
    const int n = EditorNumber(c);
    // Editor 53 gets tab order 5 * 6 + 3 + 1 = 34.
    return (n / 10) * LineEditorsPerRow + n % 10 + 1;
}

int EditorFontSize(int across, int down, bool vertical) {
    if (down <= 2 && across < 2) return 36;
    if (down <= 3 && across < 3) return 20;
    // Vertical mode matters only in this band.
    if (down < 5 && across < 5) return vertical ? 14 : 16;
    return 14;
}

Size EditorSize(int fontSize) {
    // Font 14 gives 98 x 28 (28.7 truncated); font 36 gives 252 x 73.
    return {static_cast<int>(fontSize * 7.0), static_cast<int>(fontSize * 8.2 * 0.25)};
}

Size EditorsExtent(const EditorLayout& l, int across, int down, bool vertical, int verticalPanelWidth) {
    const int W = l.editor.width, H = l.editor.height;
    // Per display: two editors, 1 pixel between them and 5 pixels to the next display; across 2
    // with W 98 gives 2 * 2 * 98 + 2 + 5 = 399. The vertical panel joins the extent and so narrows
    // the left margin.
    return {across * 2 * W + across + (across - 1) * 5 + (vertical ? verticalPanelWidth : 0),
            down * 2 * H + down + (down - 1) * 5};
}

EditorLayout LayoutEditors(int across, int down, bool vertical, int groupW, int groupH, int verticalPanelWidth) {
    EditorLayout l;
    l.fontSize = EditorFontSize(across, down, vertical);
    l.editor = EditorSize(l.fontSize);
    const Size e = EditorsExtent(l, across, down, vertical, verticalPanelWidth);
    l.leftMargin = (groupW - e.width) / 2;
    l.topMargin = (groupH - e.height) / 2;
    return l;
}

// With x = 1, W = 98 and margin 10: 196 + 10 + 1 + 0 = 207.
int DisplayLeft(const EditorLayout& l, int x) { return x * 2 * l.editor.width + l.leftMargin + x + (x - 1) * 5; }

int DisplayTop(const EditorLayout& l, int y) { return y * 2 * l.editor.height + l.topMargin + y + (y - 1) * 5; }

Rect EditorRect(const EditorLayout& l, int x, int y, int slot, int heightMode) {
    // Mode 2 doubles the size, so slot 0 spans the display and the other slots' offsets push them
    // past it.
    const int k = heightMode == 2 ? 2 : 1;
    const int W = k * l.editor.width, H = k * l.editor.height;
    const int left = DisplayLeft(l, x) + (slot % 2 ? W + 1 : 0);
    const int top = DisplayTop(l, y) + (slot >= 2 ? H + 1 : 0);
    return {left, top, W, H};
}

int EditorFontFor(const EditorLayout& l, int heightMode) { return heightMode == 2 ? 2 * l.fontSize : l.fontSize; }

NavMove NavigateDecision(NavKey key, int caret, int textLength, int maxLength, bool& edgeFlag) {
    // Tab already moved the focus before the release arrives.
    if (key == NavKey::Tab) return {};
    // Up and Down jump one text row of six tab orders, whatever the caret is.
    if (key == NavKey::Down) return {LineEditorsPerRow, -1};
    if (key == NavKey::Up) return {-LineEditorsPerRow, -1};
    // Backspace at the start moves back at once, with no arming.
    if (key == NavKey::Backspace && caret == 0) {
        edgeFlag = true;
        return {-1, -1};
    }
    if (key == NavKey::Left && caret == 0) {
        // The first press at the edge only arms the move.
        if (edgeFlag) return {-1, -1};
        edgeFlag = true;
        return {};
    }
    if (key == NavKey::Right && caret >= textLength) {
        if (edgeFlag) return {1, 1};
        edgeFlag = true;
        return {};
    }
    // A full editor moves on for any key but Left; End only arms.
    if (caret == maxLength && key != NavKey::Left) {
        if (key == NavKey::End) {
            edgeFlag = true;
            return {};
        }
        return {1, 1};
    }
    // The flag is armed whenever the caret ends at the text's end or after Home or End, so the
    // next Right or Left at that edge moves on the first press.
    if (key == NavKey::Home || key == NavKey::End) edgeFlag = true;
    else edgeFlag = caret == textLength;
    return {};
}

std::string VerticalText(const std::string& text) {
    std::string out;
    // At most 8 characters, each on its own line.
    for (size_t i = 0; i < text.size() && i < 8; ++i) {
        out += text[i];
        out += "\r\n";
    }
    return out;
}

// Integer division: across 4 gives (3 * 6) / 2 = 9 pixels right of editorLeft.
int ScrollPanelLeft(int across, int editorLeft) { return ((across - 1) * 6) / 2 + editorLeft; }

}  // namespace wall
