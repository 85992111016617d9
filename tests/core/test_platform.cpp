/*
 * Tests the platform layer's swappable hooks and helpers: a fake clock that turns sleeps into
 * advanced time and counts message pumps, clock and prompter installations that stack and restore
 * the previous one when their scope ends, a local-time override, and an in-memory byte stream with
 * file load and save. Fakes are held as locals, so each test's scope end undoes what it installed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "FakeClock.h"
#include "Files.h"
#include "MemoryStream.h"
#include "TempDir.h"

TEST(Platform, FakeClockMakesSleepsFreeAndCountsPumps) {
    TFakeClock clock;
    const int64_t pumpsBefore = PumpCount();
    // With the fake installed, Sleep(1500) moves NowMs from 0 to 1500 without waiting, and one
    // ProcessMessages raises both the fake's own count and the global PumpCount by one.
    Sleep(1500);
    ProcessMessages();
    EXPECT_EQ(NowMs(), 1500);
    EXPECT_EQ(clock.pumps, 1);
    EXPECT_EQ(PumpCount(), pumpsBefore + 1);
}

TEST(Platform, HooksRestoreWhatWasInstalledBefore) {
    TClock& real = Clock();
    {
        TFakeClock outer;
        {
            TFakeClock inner;
            // Each new fake becomes Clock(); leaving its scope restores the one installed before
            // it, ending at the real clock.
            EXPECT_EQ(&Clock(), &inner);
        }
        EXPECT_EQ(&Clock(), &outer);
    }
    EXPECT_EQ(&Clock(), &real);

    // Without a UI nothing is asked: a message is acknowledged, a question answered No.
    EXPECT_EQ(MessageBox("m", "c", TButtons::Ok), TAnswer::Ok);
    // With no prompter installed, an Ok box answers Ok, a question box answers No, and InputQuery
    // returns false.
    EXPECT_EQ(MessageBox("Save changes?", "c", TButtons::YesNoCancel), TAnswer::No);
    std::string value = "proposal";
    EXPECT_FALSE(Prompter().InputQuery("c", "p", value));
    {
        TScriptedPrompter p;
        // Scripted answers are used in order; once they run out, Ok boxes give Ok and questions
        // give No, and every text, ShowMessage included, is recorded.
        p.answers = {TAnswer::Yes};
        EXPECT_EQ(MessageBox("q", "c", TButtons::YesNo), TAnswer::Yes);
        ShowMessage("hello");  // nothing scripted left: acknowledged
        EXPECT_EQ(MessageBox("m", "c", TButtons::Ok), TAnswer::Ok);
        EXPECT_EQ(MessageBox("q2", "c", TButtons::YesNo), TAnswer::No);
        EXPECT_EQ(p.messages, (std::vector<std::string>{"q", "hello", "m", "q2"}));
        // ShowMessage's box carries the caption "Panelwright", since it takes none of its own.
        EXPECT_EQ(p.captions[1], "Panelwright");
    }
    EXPECT_EQ(MessageBox("q", "c", TButtons::YesNo), TAnswer::No);  // silent default again
}

TEST(Platform, LocalNowOverrideAndLocalDateParts) {
    const TDateParts fixed{2024, 2, 29, 23, 59, 58, 500};
    SetLocalNowOverride(&fixed);
    const TDateParts now = LocalNow();
    // Clearing the override with nullptr brings back the real local time.
    SetLocalNowOverride(nullptr);
    EXPECT_EQ(now.year, 2024);
    EXPECT_EQ(now.day, 29);
    EXPECT_EQ(now.msec, 500);
    EXPECT_GE(LocalNow().year, 2024);

    std::tm tm{};
    tm.tm_year = 2031 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 2;
    tm.tm_hour = 3;
    tm.tm_min = 4;
    tm.tm_sec = 5;
    // A tm_isdst of -1 lets mktime settle daylight saving, so the fields come back unchanged;
    // month is 1-based (tm_mon 0 gives 1) and msec is 0 for whole seconds.
    tm.tm_isdst = -1;
    TDateParts p;
    ASSERT_TRUE(LocalDateParts(static_cast<int64_t>(std::mktime(&tm)), p));
    EXPECT_EQ(p.year, 2031);
    EXPECT_EQ(p.month, 1);
    EXPECT_EQ(p.day, 2);
    EXPECT_EQ(p.hour, 3);
    EXPECT_EQ(p.minute, 4);
    EXPECT_EQ(p.second, 5);
    EXPECT_EQ(p.msec, 0);
}

TEST(Platform, MemoryStreamReadsWritesAndGrows) {
    TMemoryStream s;
    s.Write("abc", 3);
    s.SetPosition(1);
    // Writing at position 1 overwrites two bytes and appends one: "abc" becomes "aXYZ", size 4.
    s.Write("XYZ", 3);
    EXPECT_EQ(s.Size(), 4u);
    s.SetPosition(0);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), "aXYZ");
    EXPECT_EQ(s.Read(buf, 1), 0u);

    s.SetPosition(6);  // past the end: a write fills the gap with zeros
    s.WriteByte('!');
    EXPECT_EQ(std::string(s.Bytes().begin(), s.Bytes().end()), std::string("aXYZ\0\0!", 7));
    // Shrinking to 2 pulls the position back from 7 to the new end.
    s.SetSize(2);
    EXPECT_EQ(s.Position(), 2u);  // never left beyond the end
    EXPECT_EQ(s.Read(buf, 1), 0u);
}

TEST(Platform, MemoryStreamFileIo) {
    const TTempDir tmp("pw-stream");
    const std::string& dir = tmp.path();

    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    const TMemoryStream out(all);
    ASSERT_TRUE(out.SaveToFile(dir + "s.bin"));
    TMemoryStream in(std::vector<uint8_t>{1, 2, 3});
    in.SetPosition(3);
    // Loading replaces the old three bytes entirely and rewinds to 0.
    ASSERT_TRUE(in.LoadFromFile(dir + "s.bin"));
    EXPECT_EQ(in.Bytes(), all);
    EXPECT_EQ(in.Position(), 0u);

    // A folder or a missing file fails cleanly and leaves the stream as it was.
    TMemoryStream kept(std::vector<uint8_t>{7});
    EXPECT_FALSE(kept.LoadFromFile(dir));
    EXPECT_FALSE(kept.LoadFromFile(dir + "none"));
    EXPECT_EQ(kept.Bytes(), std::vector<uint8_t>{7});

    EXPECT_FALSE(out.SaveToFile(dir + "no/such.bin"));
    // dir ends in a separator (dir + "s.bin" is inside it), so dropping the last character names
    // the folder itself.
    EXPECT_FALSE(out.SaveToFile(dir.substr(0, dir.size() - 1)));  // a folder
}
