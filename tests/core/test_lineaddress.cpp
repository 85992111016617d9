/*
 * Tests LineAddressTable, which gives each display in a wall four line-address slots and a height
 * mode. AutoNumberLineAddresses fills the slots of a given width × height wall in an order picked
 * by its mode. The count and check functions then look for repeated or missing addresses within
 * that wall only.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LineAddress.h"

namespace {

// Collects the four slots of display (x, y) in slot order for a single vector comparison.
std::vector<int> Slots(const LineAddressTable& t, int x, int y) {
    return {t.Address[x][y][0], t.Address[x][y][1], t.Address[x][y][2], t.Address[x][y][3]};
}

}  // namespace

TEST(LineAddress, StartsWithFourLinesAndNoAddresses) {
    LineAddressTable t;
    EXPECT_EQ(t.HeightMode[9][9], 1);
    EXPECT_EQ(t.Address[9][9][3], -1);
    // At gives -1 for a display index past the table and for slot 4, past the last slot.
    EXPECT_EQ(t.At(10, 0, 0), -1);
    EXPECT_EQ(t.At(0, 0, 4), -1);
    t.Address[2][3][1] = 7;
    EXPECT_EQ(t.At(2, 3, 1), 7);
}

TEST(LineAddress, AutoNumberLeftToRightAndTopToBottom) {
    LineAddressTable t;
    AutoNumberLineAddresses(t, 2, 2, 1);
    // Mode 1 numbers slots 0-1 across every display of the top row, then slots 2-3: 1,2 to (0,0),
    // 3,4 to (1,0), 5,6 and 7,8 below them, then 9-16 for row y = 1.
    EXPECT_EQ(Slots(t, 0, 0), (std::vector<int>{1, 2, 5, 6}));
    EXPECT_EQ(Slots(t, 1, 0), (std::vector<int>{3, 4, 7, 8}));
    EXPECT_EQ(Slots(t, 0, 1), (std::vector<int>{9, 10, 13, 14}));
    EXPECT_EQ(Slots(t, 1, 1), (std::vector<int>{11, 12, 15, 16}));
    EXPECT_EQ(Slots(t, 2, 0), (std::vector<int>{-1, -1, -1, -1}));  // outside the wall

    AutoNumberLineAddresses(t, 2, 2, 2);
    // Mode 2 runs down columns. Slots 0 and 2 of (0,0) then of (0,1) get 1-4, and slots 1 and 3 of
    // the same displays get 5-8, before x = 1 takes 9-16.
    EXPECT_EQ(Slots(t, 0, 0), (std::vector<int>{1, 5, 2, 6}));
    EXPECT_EQ(Slots(t, 0, 1), (std::vector<int>{3, 7, 4, 8}));
    EXPECT_EQ(Slots(t, 1, 0), (std::vector<int>{9, 13, 10, 14}));
    EXPECT_EQ(Slots(t, 1, 1), (std::vector<int>{11, 15, 12, 16}));

    LineAddressTable u;
    AutoNumberLineAddresses(u, 2, 2, 7);  // any other mode numbers top to bottom
    EXPECT_EQ(Slots(u, 1, 1), (std::vector<int>{11, 15, 12, 16}));

    // Mode 0 resets every slot inside the wall to -1.
    AutoNumberLineAddresses(t, 2, 2, 0);
    EXPECT_EQ(Slots(t, 1, 1), (std::vector<int>{-1, -1, -1, -1}));
}

TEST(LineAddress, AutoNumberWithDoubleHeightDisplays) {
    LineAddressTable t;
    t.HeightMode[0][0] = 2;
    t.Address[0][0][3] = 33;  // other slots of a double-height display are left alone
    AutoNumberLineAddresses(t, 2, 1, 1);
    // The double-height display takes only slot 0, which is number 1. Display (1,0) then continues
    // from 2 in row order, or from 2, 4, 3, 5 in column order.
    EXPECT_EQ(Slots(t, 0, 0), (std::vector<int>{1, -1, -1, 33}));
    EXPECT_EQ(Slots(t, 1, 0), (std::vector<int>{2, 3, 4, 5}));
    AutoNumberLineAddresses(t, 2, 1, 2);
    EXPECT_EQ(Slots(t, 0, 0)[0], 1);
    EXPECT_EQ(Slots(t, 1, 0), (std::vector<int>{2, 4, 3, 5}));
    // 15 displays: numbers run past 40.
    LineAddressTable big;
    AutoNumberLineAddresses(big, 3, 5, 1);
    // 3 × 5 displays with 4 lines each end at 60, in the last slot of the last display.
    EXPECT_EQ(big.Address[2][4][3], 60);
}

TEST(LineAddress, CountsRepeatsAndUndefinedLinesOfTheWallOnly) {
    LineAddressTable t;
    AutoNumberLineAddresses(t, 2, 1, 1);
    EXPECT_EQ(CountLineAddressUse(t, 2, 1, 3), 1);
    // Once every line in the wall has an address, no line carries -1.
    EXPECT_EQ(CountLineAddressUse(t, 2, 1, -1), 0);
    EXPECT_FALSE(HasRepeatedLineAddresses(t, 2, 1));
    EXPECT_FALSE(HasUndefinedLineAddresses(t, 2, 1));

    t.Address[1][0][2] = 3;
    EXPECT_EQ(CountLineAddressUse(t, 2, 1, 3), 2);
    EXPECT_TRUE(HasRepeatedLineAddresses(t, 2, 1));
    EXPECT_EQ(CountLineAddressUse(t, 1, 1, 3), 0);  // display (1, 0) is outside a 1 x 1 wall

    // Two lines without address: undefined, not repeated.
    t.Address[1][0][2] = 7;
    t.Address[0][0][0] = -1;
    t.Address[0][0][1] = -1;
    // Unset slots (-1) are reported as undefined and are never counted as repeats of each other.
    EXPECT_FALSE(HasRepeatedLineAddresses(t, 2, 1));
    EXPECT_TRUE(HasUndefinedLineAddresses(t, 2, 1));

    // A double-height display uses slot 0 only: the other three are ignored.
    LineAddressTable d;
    d.HeightMode[0][0] = 2;
    d.Address[0][0][0] = 5;
    d.Address[0][0][1] = 5;
    EXPECT_EQ(CountLineAddressUse(d, 1, 1, 5), 1);
    EXPECT_FALSE(HasRepeatedLineAddresses(d, 1, 1));
    EXPECT_FALSE(HasUndefinedLineAddresses(d, 1, 1));
    // Wall sizes beyond the table are held to it.
    EXPECT_EQ(CountLineAddressUse(d, 99, 99, 5), 1);
}
