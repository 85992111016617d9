// The page's wall set-up and the controller's record: the page's record, and how far
// a read record is applied to the page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Configuration.h"
#include "WallSetup.h"

namespace {

// A record of across x down whose display k has the addresses 4k+1 .. 4k+4 (those
// above 40 as -1), height 2 on odd k, CP540 on display 1.
DisplayConfiguration Record(int across, int down) {
    DisplayConfiguration c;
    c.Across = across;
    c.Down = down;
    c.Vertical = 0;
    c.Cp540Unit = 2;
    for (int k = 0; k < MaxConfiguredDisplays; ++k) {
        c.Height[k] = k % 2 ? 2 : 1;
        for (int l = 0; l < 4; ++l) c.Address[l][k] = 4 * k + l + 1 <= 40 ? 4 * k + l + 1 : -1;
        c.ShowsCp540[k] = k == 1;
        c.Cp540Height[k] = 2;
    }
    c.Brightness[0] = 10;
    c.Brightness[1] = 50;
    c.Brightness[2] = 90;
    return c;
}

WallSetup Page(int across, int down) {
    WallSetup p;
    p.Across = across;
    p.Down = down;
    p.LineAddresses.Reset();
    return p;
}

std::string Block(const DisplayConfiguration& c) {
    uint8_t b[ConfigurationBlockSize];
    EncodeConfiguration(c, b);
    return std::string(reinterpret_cast<char*>(b), sizeof b);
}

}  // namespace

TEST(WallSetup, PageRecordNumbersDisplaysRowByRow) {
    WallSetup page = Page(2, 3);
    page.VerticalMode = true;
    page.Cp540Unit = 3;
    page.Cp540Height = 2;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) {
            page.LineAddresses.HeightMode[x][y] = x == 1 && y == 2 ? 2 : 1;
            for (int l = 0; l < 4; ++l) page.LineAddresses.Address[x][y][l] = 10 * y + 4 * x + l + 1;
        }
    page.LineAddresses.Address[2][0][0] = 39;  // outside the wall: never in the record
    page.Cp540DisplayTable[1][1][0] = 1;
    page.Cp540DisplayTable[0][2][1] = 2;  // only slot 0 flags a display
    page.Brightness[1] = 33;

    const DisplayConfiguration c = ConfigurationOf(page);
    EXPECT_EQ(c.Across, 2);
    EXPECT_EQ(c.Down, 3);
    EXPECT_EQ(c.Vertical, 1);
    EXPECT_EQ(c.Cp540Unit, 3);
    EXPECT_EQ(c.Brightness[1], 33);
    for (int k = 0; k < MaxConfiguredDisplays; ++k) {
        SCOPED_TRACE(k);
        const int x = k % 2, y = k / 2;
        if (k < 6) {
            EXPECT_EQ(c.Height[k], k == 5 ? 2 : 1);
            for (int l = 0; l < 4; ++l) EXPECT_EQ(c.Address[l][k], 10 * y + 4 * x + l + 1);
            EXPECT_EQ(c.ShowsCp540[k], k == 3 ? 1 : 0);
            EXPECT_EQ(c.Cp540Height[k], 2);
        } else {
            EXPECT_EQ(c.Height[k], 1);
            for (int l = 0; l < 4; ++l) EXPECT_EQ(c.Address[l][k], -1);
            EXPECT_EQ(c.ShowsCp540[k], 0);
            EXPECT_EQ(c.Cp540Height[k], 1);
        }
    }
}

TEST(WallSetup, SpinnerTakesWhatFits) {
    const struct {
        int record, current, maximum, expected;
    } cases[] = {{3, 2, 3, 3}, {1, 2, 3, 1}, {0, 2, 3, 2}, {-1, 1, 3, 1}, {4, 2, 3, 3}, {127, 2, 5, 5}};
    for (const auto& c : cases) EXPECT_EQ(SpinnerValueFor(c.record, c.current, c.maximum), c.expected) << c.record;
}

// A record that fits the page goes onto it whole and comes back as the same 272 bytes.
TEST(WallSetup, WholeRecordRoundTrips) {
    for (const auto& [across, down] : {std::pair{1, 1}, {3, 3}, {2, 5}, {3, 1}}) {
        SCOPED_TRACE(std::to_string(across) + " x " + std::to_string(down));
        const DisplayConfiguration read = Record(across, down);
        WallSetup page = Page(across, down);
        const ConfigurationApplied applied = ApplyConfiguration(read, page);
        EXPECT_TRUE(applied.complete);
        EXPECT_TRUE(applied.leftOut.empty());
        EXPECT_EQ(ConfigurationLeftOutText(read, page, applied), "");
        // The unused entries of the block carry the page's defaults, the used ones the record.
        DisplayConfiguration expected = Record(across, down);
        for (int k = across * down; k < MaxConfiguredDisplays; ++k) {
            expected.Height[k] = 1;
            for (int l = 0; l < 4; ++l) expected.Address[l][k] = -1;
            expected.ShowsCp540[k] = 0;
            expected.Cp540Height[k] = 1;
        }
        EXPECT_EQ(Block(ConfigurationOf(page)), Block(expected));
    }
}

// A record the page cannot take whole: each page display gets the record's display of
// its own column and row, the rest is named.
TEST(WallSetup, RecordLargerThanThePageIsAppliedAsFarAsItFits) {
    const struct {
        int recordAcross, recordDown, pageAcross, pageDown;
        size_t leftOut;
        const char* text;
    } cases[] = {
        // Across 3 and down 5 make 15 displays: the page's rule keeps 2 x 5.
        {3, 5, 2, 5, 5, "(column/row): 3/1, 3/2, 3/3, 3/4, 3/5"},
        {4, 2, 3, 2, 2, "(column/row): 4/1, 4/2"},
        {3, 7, 2, 5, 11, "(column/row): 3/1, 3/2, 3/3, 3/4, 3/5, 1/6, 2/6, 3/6, 1/7, 2/7, 3/7"},
        {40, 40, 2, 5, 1598, ", ..."},  // beyond the 16 entries of the block too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.recordAcross) + " x " + std::to_string(c.recordDown));
        const DisplayConfiguration read = Record(c.recordAcross, c.recordDown);
        WallSetup page = Page(c.pageAcross, c.pageDown);
        const ConfigurationApplied applied = ApplyConfiguration(read, page);
        EXPECT_FALSE(applied.complete);
        EXPECT_EQ(applied.leftOut.size(), c.leftOut);
        for (int y = 0; y < c.pageDown; ++y)
            for (int x = 0; x < c.pageAcross; ++x) {
                const int k = y * c.recordAcross + x;
                if (k >= MaxConfiguredDisplays) continue;
                EXPECT_EQ(page.LineAddresses.HeightMode[x][y], k % 2 ? 2 : 1) << x << y;
                for (int l = 0; l < 4; ++l) EXPECT_EQ(page.LineAddresses.Address[x][y][l], read.Address[l][k]);
                EXPECT_EQ(page.Cp540DisplayTable[x][y][0], k == 1 ? 1 : 0);
            }
        const std::string text = ConfigurationLeftOutText(read, page, applied);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_NE(text.find("this page holds " + std::to_string(c.pageAcross) + " x " + std::to_string(c.pageDown)),
                  std::string::npos)
            << text;
    }
}

TEST(WallSetup, RecordWithNoDisplaysChangesNoDisplay) {
    for (const auto& [across, down] : {std::pair{0, 2}, {2, 0}, {0, 0}}) {
        DisplayConfiguration read = Record(across, down);
        WallSetup page = Page(2, 2);
        page.LineAddresses.Address[1][1][2] = 17;
        const LineAddressTable before = page.LineAddresses;
        const ConfigurationApplied applied = ApplyConfiguration(read, page);
        EXPECT_FALSE(applied.complete);
        EXPECT_TRUE(page.LineAddresses == before);
        EXPECT_NE(ConfigurationLeftOutText(read, page, applied).find("no display of it was applied"),
                  std::string::npos);
    }
}

// What the controller sends is brought into the page's ranges.
TEST(WallSetup, ReadValuesComeIntoThePageRanges) {
    uint8_t block[ConfigurationBlockSize];
    EncodeConfiguration(Record(2, 1), block);
    block[16 + 0] = '3';        // height mode 3: four lines
    block[16 + 1] = 0x80 + 41;  // address 41
    block[16 + 2] = 0x7F;       // -1, read as 127
    block[16 + 3] = 0x80 + 40;  // 40 stays
    block[16 + 16 + 6] = '7';   // CP540 unit 7 of display 1
    block[16 + 7] = '0';        // CP540 height 0 of display 0
    const DisplayConfiguration read = DecodeConfiguration(block);
    WallSetup page = Page(2, 1);
    ASSERT_TRUE(ApplyConfiguration(read, page).complete);
    EXPECT_EQ(page.LineAddresses.HeightMode[0][0], 1);
    EXPECT_EQ(page.LineAddresses.HeightMode[1][0], 2);
    EXPECT_EQ(page.LineAddresses.Address[0][0][0], -1);
    EXPECT_EQ(page.LineAddresses.Address[0][0][1], -1);
    EXPECT_EQ(page.LineAddresses.Address[0][0][2], 40);
    EXPECT_EQ(page.Cp540Unit, 0);
    EXPECT_EQ(page.Cp540Height, 1);
    EXPECT_EQ(page.Brightness[0], 10);
}
