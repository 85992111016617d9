/*
 * Tests for the wall layout helpers in namespace wall: dot geometry and sizes of the display
 * previews, hit testing and cycling of line addresses, the text preview of addresses, clamping of
 * the grid size, numbering, tab order, fonts and rectangles of the line editors, the caret
 * navigation decision and vertical text. Each helper is checked as a plain function on tables of
 * inputs against expected outputs, with no state shared between tests.
 */
#include <gtest/gtest.h>

#include "WallLayout.h"

using namespace wall;

// The geometry shrinks as the wall grows: 1 x 1 and 1 x 2 get the largest dots, while 4 x 1 and 1
// x 6 get all ones.
TEST(WallLayoutDots, GeometryTableFirstMatchWins) {
    struct Case { int across, down; DotGeometry g; } cases[] = {
        {1, 1, {6, 3, 3, 3}}, {1, 2, {6, 3, 3, 3}}, {2, 1, {3, 2, 2, 2}}, {1, 3, {3, 2, 2, 2}},
        {2, 3, {3, 2, 2, 2}}, {2, 2, {3, 2, 2, 2}}, {3, 1, {2, 1, 1, 1}}, {3, 3, {2, 1, 1, 1}},
        {2, 5, {2, 1, 1, 1}}, {3, 5, {2, 1, 1, 1}}, {1, 4, {2, 1, 1, 1}}, {4, 1, {1, 1, 1, 1}},
        {1, 6, {1, 1, 1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewDotGeometry(c.across, c.down), c.g) << c.across << " x " << c.down;
}

TEST(WallLayoutDots, PreviewSizeAndMatrixSizeAgree) {
    // 1 x 1 wall: 6 x 80 + 3 x 64 + 3 x 15 + 16 = 733 wide, 6 x 14 + 3 x 12 + 3 + 2 = 125 high.
    EXPECT_EQ(PreviewSize(PreviewDotGeometry(1, 1)), (Size{733, 125}));
    // With a geometry {a, b, c, d}, width is a x 80 + b x 64 + c x 15 + 16 and height is a x 14 +
    // b x 12 + d + 2; here {3, 2, 2, 2} for a 2 x 2 wall.
    EXPECT_EQ(PreviewSize(PreviewDotGeometry(2, 2)), (Size{80 * 3 + 64 * 2 + 15 * 2 + 16, 14 * 3 + 12 * 2 + 2 + 2}));
    EXPECT_EQ(PreviewSize(PreviewDotGeometry(3, 3)), (Size{80 * 2 + 64 + 15 + 16, 28 + 12 + 1 + 2}));
    for (int across = 1; across <= 3; ++across)
        for (int down = 1; down <= 5; ++down) {
            const DotGeometry g = PreviewDotGeometry(across, down);
            // A matrix of 16 columns and 2 rows gives exactly the preview size, for every wall up
            // to 3 x 5.
            EXPECT_EQ(MatrixSize(g, 16, 2), PreviewSize(g));
            // A double-height preview (8 columns, 1 row, doubled values) fits in the four-line one.
            const Size d = MatrixSize(Doubled(g), 8, 1);
            const Size p = PreviewSize(g);
            EXPECT_LE(d.width, p.width);
            EXPECT_LE(d.height, p.height);
        }
}

TEST(WallLayoutDots, PreviewPositionsCentreTheGrid) {
    const Size p{100, 40};
    // The grid is centred on the previews alone: (400 - 2 x 100) / 2 = 100 and (200 - 2 x 40) / 2
    // = 60; cell (1, 1) lies 106 further in each direction.
    EXPECT_EQ(PreviewPosition(0, 0, 2, 2, p, 400, 200), (Point{100, 60}));
    EXPECT_EQ(PreviewPosition(1, 1, 2, 2, p, 400, 200), (Point{206, 106}));
    // Odd remainders round toward zero, also below zero.
    EXPECT_EQ(PreviewPosition(0, 0, 3, 1, p, 299, 39), (Point{0, 0}));
    EXPECT_EQ(PreviewPosition(0, 0, 3, 1, p, 297, 37), (Point{-1, -1}));
}

TEST(WallLayoutAddress, HitAreas) {
    const int W = 733, H = 125;  // W / 8 = 91, W / 2 = 366, H / 2 = 62
    struct Case { int mode, x, y, slot; } cases[] = {
        {1, 0, 0, 0},     {1, 90, 61, 0},   {1, 91, 0, -1},   {1, 90, 62, 2},   {1, 0, 124, 2},
        {1, 365, 0, -1},  {1, 366, 0, 1},   {1, 456, 61, 1},  {1, 457, 0, -1},  {1, 366, 62, 3},
        {1, 456, 124, 3}, {1, 700, 10, -1}, {2, 0, 0, 0},     {2, 182, 120, 0}, {2, 183, 0, -1},
        {2, 400, 0, -1},
    };
    // Mode 1 has four boxes W / 8 wide and H / 2 high, at x 0..90 and 366..456, slots 0 and 1
    // above and 2 and 3 below; mode 2 has one full-height box at x 0..182 for slot 0; every other
    // point gives -1.
    for (const auto& c : cases) EXPECT_EQ(HitLine(c.mode, c.x, c.y, W, H), c.slot) << c.mode << " " << c.x << "," << c.y;
}

TEST(WallLayoutAddress, CyclingWrapsInsideOneToForty) {
    struct Case { int from; bool inc; int to; } cases[] = {
        {-1, true, 1}, {-1, false, 40}, {1, false, 40}, {40, true, 1}, {7, true, 8}, {7, false, 6}, {0, false, 40},
        {0, true, 1},
    };
    // Going up from 40 wraps to 1 and going down from 1 wraps to 40; -1 and 0 go to 1 upwards and
    // to 40 downwards.
    for (const auto& c : cases) EXPECT_EQ(CycleLineAddress(c.from, c.inc), c.to) << c.from;
}

TEST(WallLayoutAddress, PreviewRows) {
    const bool none[4] = {false, false, false, false};
    {
        const int a[4] = {-1, 7, -1, -1};
        // Mode 1 gives two rows, the first for slots 0 and 1 and the second for slots 2 and 3; -1
        // shows as "__" and an address as two digits.
        EXPECT_EQ(AddressPreviewRows(1, a, none, true),
                  (std::vector<std::string>{"__      07     *", "__      __"}));
        EXPECT_EQ(AddressPreviewRows(1, a, none, false), (std::vector<std::string>{"__      07", "__      __"}));
    }
    {
        const int a[4] = {3, 12, 3, 40};
        const bool off[4] = {true, false, true, false};
        EXPECT_EQ(AddressPreviewRows(1, a, none, false),
                  (std::vector<std::string>{"      03" "12", "      03" "40"}));
        EXPECT_EQ(AddressPreviewRows(1, a, off, false),
                  (std::vector<std::string>{std::string(8, ' ') + "12", std::string(8, ' ') + "40"}));
        const bool offRight[4] = {false, true, false, false};
        EXPECT_EQ(AddressPreviewRows(1, a, offRight, true)[0], "      03");
    }
    {
        const int a[4] = {5, 1, 2, 3};
        // Mode 2 shows slot 0 alone in a single row.
        EXPECT_EQ(AddressPreviewRows(2, a, none, true), (std::vector<std::string>{"05     *"}));
        const int b[4] = {-1, 1, 2, 3};
        EXPECT_EQ(AddressPreviewRows(2, b, none, false), (std::vector<std::string>{"__"}));
        const bool off[4] = {true, false, false, false};
        // With slot 0 off, mode 2 leaves its one row empty; mode 3 gives no rows at all.
        EXPECT_EQ(AddressPreviewRows(2, a, off, true), (std::vector<std::string>{""}));
        EXPECT_TRUE(AddressPreviewRows(3, a, none, true).empty());
    }
}

TEST(WallLayoutGrid, ClampKeepsTenDisplays) {
    struct Case { GridSize in; bool acrossChanged; GridSize out; } cases[] = {
        {{3, 4}, true, {3, 3}},   // across set to 3 while down is 4: down falls to 3
        {{3, 5}, false, {2, 5}},  // down set to 5 while across is 3: across falls to 2
        {{2, 5}, true, {2, 5}},   {{3, 3}, false, {3, 3}}, {{1, 1}, true, {1, 1}},
        {{3, 6}, true, {3, 5}},   // maximum first, and nothing else on that call
        {{4, 2}, false, {3, 2}},  {{3, 5}, true, {3, 3}},
    };
    // The side not just changed gives way: setting across to 3 cuts down to 3 (3 x 3 = 9), and
    // setting down to 5 cuts across to 2 (2 x 5 = 10).
    for (const auto& c : cases)
        EXPECT_EQ(ClampGridSize(c.in, c.acrossChanged), c.out) << c.in.across << " x " << c.in.down;
    // Every pair the spinners can produce ends at ten displays or fewer after one more change.
    for (int a = 1; a <= 3; ++a)
        for (int d = 1; d <= 5; ++d)
            for (bool ac : {false, true}) {
                const GridSize g = ClampGridSize({a, d}, ac);
                EXPECT_LE(g.across * g.down, MaxDisplays);
            }
}

TEST(WallLayoutEditors, NumbersCellsAndTabOrders) {
    struct Case { int n; EditorCell cell; int tab; } cases[] = {
        {0, {0, 0, 0}, 1},   {1, {0, 0, 1}, 2},   {10, {0, 0, 2}, 7},  {11, {0, 0, 3}, 8},  {2, {1, 0, 0}, 3},
        {13, {1, 0, 3}, 10}, {20, {0, 1, 0}, 13}, {31, {0, 1, 3}, 20}, {5, {2, 0, 1}, 6},   {95, {2, 4, 3}, 60},
        {90, {0, 4, 2}, 55},
    };
    for (const auto& c : cases) {
        // From the cases, n = 20y + 10(slot / 2) + 2x + slot % 2, and the tab order is 12y +
        // 6(slot / 2) + 2x + slot % 2 + 1: (2, 4, 3) gives 95 and tab 60.
        EXPECT_EQ(EditorCellOf(c.n), c.cell) << "ED" << c.n;
        EXPECT_EQ(EditorNumber(c.cell), c.n);
        EXPECT_EQ(EditorTabOrder(c.cell), c.tab) << "ED" << c.n;
    }
    // All 60 cells give distinct tab orders 1..60.
    std::vector<int> seen(61, 0);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 5; ++y)
            for (int s = 0; s < 4; ++s) ++seen[EditorTabOrder({x, y, s})];
    for (int t = 1; t <= 60; ++t) EXPECT_EQ(seen[t], 1) << t;
}

TEST(WallLayoutEditors, FontAndSizeByGrid) {
    struct Case { int across, down; bool vertical; int fs; Size size; } cases[] = {
        {1, 1, false, 36, {252, 73}}, {1, 2, true, 36, {252, 73}},  {2, 2, false, 20, {140, 41}},
        {1, 3, false, 20, {140, 41}}, {3, 3, false, 16, {112, 32}}, {3, 3, true, 14, {98, 28}},
        {2, 4, false, 16, {112, 32}}, {3, 5, false, 14, {98, 28}},  {2, 5, false, 14, {98, 28}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditorFontSize(c.across, c.down, c.vertical), c.fs) << c.across << " x " << c.down;
        // Editor width is seven times the font size (36 gives 252); the vertical 3 x 3 wall gets
        // 14 where the horizontal one gets 16.
        EXPECT_EQ(EditorSize(c.fs), c.size);
    }
}

TEST(WallLayoutEditors, PositionsInsideTheGroup) {
    // 2 x 2 wall in a 700 x 400 group: W 140, H 41.
    const EditorLayout l = LayoutEditors(2, 2, false, 700, 400, 0);
    // Each display is two editors wide (2 x 140) and two high (2 x 41); the remaining space is
    // split evenly on both sides.
    EXPECT_EQ(l.leftMargin, (700 - 2 * 280 - 2 - 5) / 2);
    EXPECT_EQ(l.topMargin, (400 - 2 * 82 - 2 - 5) / 2);
    const int L = l.leftMargin, T = l.topMargin;
    // The first display's editors start 5 left of and above the margins, each step is W + 1 or H +
    // 1, and a mode-2 editor doubles to 280 x 82 with steps of 281 and 83.
    struct Case { int x, y, slot, mode; Rect r; } cases[] = {
        {0, 0, 0, 1, {L - 5, T - 5, 140, 41}},
        {0, 0, 1, 1, {L - 5 + 141, T - 5, 140, 41}},
        {0, 0, 2, 1, {L - 5, T - 5 + 42, 140, 41}},
        {0, 0, 3, 1, {L - 5 + 141, T - 5 + 42, 140, 41}},
        {1, 0, 0, 1, {280 + L + 1, T - 5, 140, 41}},
        {0, 1, 3, 1, {L - 5 + 141, 82 + T + 1 + 42, 140, 41}},  // ED31
        {1, 1, 0, 2, {280 + L + 1, 82 + T + 1, 280, 82}},
        {1, 1, 3, 2, {280 + L + 1 + 281, 82 + T + 1 + 83, 280, 82}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorRect(l, c.x, c.y, c.slot, c.mode), c.r) << c.x << "," << c.y << "," << c.slot;
    EXPECT_EQ(EditorFontFor(l, 1), 20);
    // The mode-2 editor font is twice the mode-1 one.
    EXPECT_EQ(EditorFontFor(l, 2), 40);
    // Vertical mode leaves room for the memo panel on the right.
    EXPECT_EQ(LayoutEditors(2, 2, true, 700, 400, 100).leftMargin, (700 - 2 * 280 - 2 - 5 - 100) / 2);
    EXPECT_EQ(ScrollPanelLeft(3, 50), 56);
    EXPECT_EQ(ScrollPanelLeft(1, 50), 50);
}

TEST(WallLayoutNavigation, KeyDecisions) {
    struct Case { NavKey key; int caret, len; bool edgeIn; NavMove move; bool edgeOut; } cases[] = {
        {NavKey::Down, 3, 5, false, {6, -1}, false},
        {NavKey::Up, 0, 0, true, {-6, -1}, true},
        {NavKey::Backspace, 0, 3, false, {-1, -1}, true},
        {NavKey::Backspace, 2, 3, true, {0, 0}, false},  // ordinary key: edge = caret at the end
        {NavKey::Left, 0, 4, false, {0, 0}, true},       // first Left at the start only arms
        {NavKey::Left, 0, 4, true, {-1, -1}, true},
        {NavKey::Left, 2, 4, true, {0, 0}, false},
        {NavKey::Right, 4, 4, false, {0, 0}, true},
        {NavKey::Right, 4, 4, true, {1, 1}, true},
        {NavKey::Right, 8, 8, true, {1, 1}, true},
        {NavKey::Other, 8, 8, false, {1, 1}, false},     // the eighth character goes on
        {NavKey::End, 8, 8, false, {0, 0}, true},
        {NavKey::Left, 8, 8, false, {0, 0}, true},
        {NavKey::Home, 0, 5, false, {0, 0}, true},
        {NavKey::End, 5, 5, false, {0, 0}, true},
        {NavKey::Tab, 8, 8, false, {0, 0}, false},
        {NavKey::Other, 3, 3, false, {0, 0}, true},
        {NavKey::Other, 2, 3, true, {0, 0}, false},
    };
    int i = 0;
    for (const auto& c : cases) {
        // edge is passed by reference and updated, so each case starts from its own copy and the
        // new value is checked afterwards.
        bool edge = c.edgeIn;
        // From the cases: Up and Down move at once; Left at caret 0 and Right at the end move only
        // on a second press, the first just setting edge; an ordinary key sets edge when the caret
        // ends the text and clears it otherwise, and at the limit of 8 it moves on.
        EXPECT_EQ(NavigateDecision(c.key, c.caret, c.len, 8, edge), c.move) << "case " << i;
        EXPECT_EQ(edge, c.edgeOut) << "case " << i;
        ++i;
    }
}

TEST(WallLayoutVertical, OneCharacterALine) {
    EXPECT_EQ(VerticalText(""), "");
    EXPECT_EQ(VerticalText("AB"), "A\r\nB\r\n");
    // Each character is followed by CRLF, and only the first eight are kept, so ten characters
    // give eight lines.
    EXPECT_EQ(VerticalText("ABCDEFGHIJ"), "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\n");
    EXPECT_EQ(VerticalText("\xA7" "B"), "\xA7\r\nB\r\n");
}
