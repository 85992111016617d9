// The CP540 display: the click rules on walls of 1 x 1, 2 x 2 and 3 x 5, the preview's
// rules, the row flags and the cell numbering.
#include <gtest/gtest.h>

#include <string>

#include "Cp540.h"

namespace {

// The table as one text per module row: modules left to right, four digits each.
std::string Rows(const Cp540Table& t) {
    // Rows gives five lines of three modules each, so the expected texts below assume a wall table
    // of three modules across and five down, indexed t[across][down][line].
    std::string out;
    for (int y = 0; y < Cp540MaxDown; ++y) {
        for (int x = 0; x < Cp540MaxAcross; ++x) {
            if (x) out += ' ';
            // Each line value becomes one digit counted from '0', which reads correctly only while
            // values stay 0 to 9; these tests use 0, 1 and 2.
            for (int l = 0; l < 4; ++l) out += char('0' + t[x][y][l]);
        }
        out += '\n';
    }
    return out;
}

}  // namespace

TEST(Cp540, ClicksChooseOneDisplay) {
    // The text of an all-zero table, expected for every case whose rows are nullptr.
    const std::string none = "0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n";
    struct Click {
        // The height value 0 picks one module and 1 picks a block two modules wide and two high,
        // as the expected rows show.
        int x, y, line, height;
    };
    const struct {
        const char* what;
        int across, down;
        std::vector<Click> clicks;
        const char* rows;
    } cases[] = {
        {"1x1 height 1", 1, 1, {{0, 0, 2, 0}},
         "1222 0000 0000\n0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n"},
        {"1x1 height 2 has no room", 1, 1, {{0, 0, 0, 1}}, nullptr},
        {"again on any line removes it", 2, 2, {{1, 1, 0, 0}, {1, 1, 3, 0}}, nullptr},
        {"2x2 height 2 from the corner", 2, 2, {{0, 0, 3, 1}},
         "1222 2222 0000\n2222 2222 0000\n0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n"},
        {"2x2 height 2 on the right column", 2, 2, {{1, 0, 0, 1}}, nullptr},
        {"2x2 height 2 on the bottom row", 2, 2, {{0, 1, 0, 1}}, nullptr},
        {"3x5 moves to the new module", 3, 5, {{0, 0, 0, 0}, {2, 4, 1, 0}},
         "0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n0000 0000 1222\n"},
        {"3x5 block inside the wall", 3, 5, {{1, 3, 2, 1}},
         "0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n0000 1222 2222\n0000 2222 2222\n"},
        {"3x5 block on the last row", 3, 5, {{1, 4, 0, 1}}, nullptr},
        {"clicking a covered module of a block removes it", 3, 5, {{0, 0, 0, 1}, {1, 1, 2, 0}}, nullptr},
        {"a failed block choice still clears", 3, 5, {{0, 0, 0, 0}, {2, 0, 0, 1}}, nullptr},
    };
    for (const auto& c : cases) {
        // Each case starts from a zeroed table, so no choice leaks from one case into the next.
        Cp540Table t = {};
        // Clicks run in order on the same table, so a later click can replace or remove what an
        // earlier one chose.
        for (const Click& k : c.clicks) Cp540Click(t, k.x, k.y, k.line, k.height, c.across, c.down);
        EXPECT_EQ(Rows(t), c.rows ? c.rows : none) << c.what;
    }
}

// A module is chosen first so that a click that wrongly cleared the table would also fail.
TEST(Cp540, ClicksOutsideTheTableChangeNothing) {
    struct Click {
        int x, y, line;
    };
    // Each click is out of range on x, y or line; the last is out on all three at once.
    const Click outside[] = {{-1, 0, 0}, {3, 0, 0}, {0, -1, 0}, {0, 5, 0}, {0, 0, -1}, {0, 0, 4}, {3, 5, 4}};
    for (const Click& k : outside) {
        Cp540Table t = {};
        Cp540Click(t, 1, 1, 0, 0, 3, 5);
        const std::string chosen = Rows(t);
        Cp540Click(t, k.x, k.y, k.line, 0, 3, 5);
        EXPECT_EQ(Rows(t), chosen) << k.x << " " << k.y << " " << k.line;
        Cp540Click(t, k.x, k.y, k.line, 1, 3, 5);
        EXPECT_EQ(Rows(t), chosen) << k.x << " " << k.y << " " << k.line;
    }
}

TEST(Cp540, PreviewRulesFitTheTableToTheWall) {
    Cp540Table t = {};
    t[0][0][0] = 1;            // lines 1..3 follow
    t[1][0][0] = 0;
    t[1][0][2] = 2;            // a stray line of a module without CP540 data goes
    t[2][1][0] = 1;            // outside a 2 x 2 wall
    t[0][1][0] = 2;            // covered by a block: left as it is
    t[0][1][3] = 0;
    // Fitting to a 2 x 2 wall gives 1222 at (0,0), drops the stray 2 at (1,0) and the 1 at (2,1),
    // and keeps (0,1) as it was.
    Cp540FitToWall(t, 2, 2);
    EXPECT_EQ(Rows(t), "1222 0000 0000\n2000 0000 0000\n0000 0000 0000\n0000 0000 0000\n0000 0000 0000\n");

    Cp540Flags flags;
    // A block at (0,3) replaces the fitted choice, so only rows 3 and 4 hold data when the flags
    // are read.
    Cp540Click(t, 0, 3, 0, 1, 3, 5);
    Cp540RowFlags(t, flags);
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(flags[y][0], y == 3 || y == 4) << y;
        EXPECT_EQ(flags[y][1], y == 3 || y == 4) << y;
    }
    EXPECT_TRUE(AnyCp540Module(t, 3, 5));
    // With only three rows the block in rows 3 and 4 lies outside the wall, so no module counts.
    EXPECT_FALSE(AnyCp540Module(t, 3, 3));
}

TEST(Cp540, CellsAndModuleNumbers) {
    const struct {
        int x, y, line, cell;
    } cells[] = {{0, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 2, 10}, {0, 0, 3, 11}, {1, 0, 0, 2}, {0, 1, 0, 20}, {2, 4, 3, 95}};
    for (const auto& c : cells) {
        EXPECT_EQ(Cp540CellNumber(c.x, c.y, c.line), c.cell);
        int x = -1, y = -1, l = -1;
        // Cp540CellPlace reverses the numbering for every listed cell, giving back the module and
        // line.
        ASSERT_TRUE(Cp540CellPlace(c.cell, x, y, l));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(l, c.line);
    }
    int x, y, l;
    // Cell 6 would lie at x = 3, past the three modules of a row, and 100 lies past the last row.
    for (int bad : {-1, 6, 100, 59 + 41}) EXPECT_FALSE(Cp540CellPlace(bad, x, y, l)) << bad;
    // On a wall two modules wide the numbers run 1, 2, 4, 5, 7, 8: three a module row.
    std::string shown;
    for (int yy = 0; yy < 3; ++yy)
        for (int xx = 0; xx < 2; ++xx) shown += std::to_string(Cp540ModuleNumber(xx, yy)) + " ";
    EXPECT_EQ(shown, "1 2 4 5 7 8 ");
}

TEST(Cp540, PreviewLayoutCentresTheBlock) {
    // Cells of 128 x 22: modules of 257 x 45, 5 apart.
    const Cp540PreviewLayout l = LayoutCp540Preview(128, 22, 2, 3, 900, 300);
    // The group is 900 wide less a 130 margin; the block is 2 * 257 + 5 = 519 wide, so left = 251
    // / 2 + 130 = 255.
    EXPECT_EQ(l.left, (900 - 130 - (2 * 257 + 5)) / 2 + 130);
    // The block is 3 * 45 + 2 * 5 = 145 high, so top = (300 - 50 - 145) / 2 + 20 = 52 + 20 = 72.
    EXPECT_EQ(l.top, (300 - 50 - (3 * 45 + 10)) / 2 + 20);
    EXPECT_EQ(l.Cell(0, 0, 0).x, l.left);
    EXPECT_EQ(l.Cell(0, 0, 1).x, l.left + 129);
    EXPECT_EQ(l.Cell(0, 0, 2).y, l.top + 23);
    // The next module starts 257 + 5 = 262 across, and a cell's second column sits 128 + 1 = 129
    // in.
    EXPECT_EQ(l.Cell(1, 2, 3).x, l.left + 262 + 129);
    // Module rows are 45 + 5 = 50 apart, and a module's second cell row starts 22 + 1 = 23 down.
    EXPECT_EQ(l.Cell(1, 2, 3).y, l.top + 2 * 50 + 23);
    EXPECT_EQ(l.HeightComboTop(), l.top + 63);
    // Halves round toward zero when the group is smaller than the block.
    const Cp540PreviewLayout small = LayoutCp540Preview(128, 22, 3, 5, 131, 51);
    // The block is 3 * 257 + 2 * 5 = 781 wide, so the difference is -780, its half -390, and left
    // lands at -260.
    EXPECT_EQ(small.left, (131 - 130 - 781) / 2 + 130);
}
