#include <gtest/gtest.h>

#include "FakeClock.h"
#include "MemoryStream.h"

TEST(Platform, FakeClockMakesSleepsFreeAndCountsPumps) {
    TFakeClock clock;
    const int64_t pumpsBefore = PumpCount();
    Sleep(1500);
    ProcessMessages();
    EXPECT_EQ(NowMs(), 1500);
    EXPECT_EQ(clock.pumps, 1);
    EXPECT_EQ(PumpCount(), pumpsBefore + 1);
}

TEST(Platform, MemoryStreamReadsWritesAndGrows) {
    TMemoryStream s;
    s.Write("abc", 3);
    s.SetPosition(1);
    s.Write("XYZ", 3);
    EXPECT_EQ(s.Size(), 4u);
    s.SetPosition(0);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), "aXYZ");
    EXPECT_EQ(s.Read(buf, 1), 0u);
}
