// The identification record: version rules, comparisons, the backup section of an
// INI file that may hold other sections, the firmware-file search, and the scan
// against simulated units.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <set>

#include "Files.h"
#include "Global.h"
#include "Installation.h"
#include "SystemIdentity.h"
#include "TempDir.h"
#include "Utils.h"
#include "sim_units.h"
#include "transfer_rig.h"

namespace {

TEST(SystemVersions, LowestVersionRule) {
    const struct {
        const char* lowest;
        const char* text;
        const char* result;
    } cases[] = {
        {"", "V1.14", "V1.14"},     // the first number above 0 replaces an empty lowest
        {"V1.14", "V1.09", "V1.09"},
        {"V1.09", "V1.14", "V1.09"},
        {"V1.09", "", "V1.09"},     // a silent unit
        {"", "x2", ""},             // no number: never the lowest
        {"", "V0", ""},             // 0 is not above 0
        {"abc", "V1.2", "V1.2"},    // a lowest without a number is replaced
        {"V1.10", "V1.9", "V1.10"}, // numbers, not text order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lowest) + " <- " + c.text);
        std::string lowest = c.lowest;
        ApplyLowestVersion(lowest, c.text);
        EXPECT_EQ(lowest, c.result);
    }
}

TEST(SystemVersions, DisplaysAskedBehindThePowerUnits) {
    const int expected[] = {0, 4, 8, 10, 10};
    for (int n = 0; n <= 4; ++n) EXPECT_EQ(MaxBoardRows(n), expected[n]) << n;
}

TEST(SystemVersions, RepliesAreCutToPrintableText) {
    const struct {
        std::string raw, clean;
    } cases[] = {
        {"V1.14", "V1.14"},
        {"  V2.05 \r\n", "V2.05"},
        {"V1.09~b", "V1.09~b"},  // '~' is the last printable ASCII character
        {std::string("V1.\x01\x02" "14\x7F", 8), "V1.14"},
        {std::string(100, 'A'), std::string(MaxVersionText, 'A')},
        {std::string("\x01\x02\x1B", 3), "?"},  // answered, with nothing printable
        {"", ""},
        {"Velkran \xA7 V1.09", "Velkran \xA7 V1.09"},  // 1252 letters stay
    };
    for (const auto& c : cases) EXPECT_EQ(CleanVersionText(c.raw), c.clean) << c.raw;
}

TEST(SystemVersions, VersionsCompareAsNumbersWhateverTheLocale) {
    // A locale with a decimal comma must not change what a version text reads as.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    for (const char* name : {"de_DE.UTF-8", "it_IT.UTF-8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) break;
    EXPECT_TRUE(VersionMatches("V1.09", 1.09f));
    EXPECT_TRUE(VersionMatches("V1,09", 1.09f));
    EXPECT_TRUE(VersionMatches("Morix V1.1", 1.10f));
    EXPECT_FALSE(VersionMatches("V1.1", 1.09f));
    EXPECT_FALSE(VersionMatches("x", 1.09f));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Versions are written with two decimals: the double a reply reads as and the float a
// firmware record keeps are the same version when they agree to the hundredth.
TEST(SystemVersions, VersionsCompareInHundredths) {
    const struct {
        const char* text;
        float carried;
        int order;  // of the text against the carried version
    } cases[] = {
        {"V 1.08", 1.09f, -1},
        {"V 1.09", 1.09f, 0},  // 1.09 as a double is below 1.09f
        {"V 1.10", 1.09f, 1},
        {"V 2", 2.00f, 0},
        {"V1.1", 1.10f, 0},
        {"V1.14", 1.14f, 0},   // 1.14f is below 1.14
        {"V2.04", 2.05f, -1},
        {"V2.05", 2.05f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const int order = CompareVersions(TextToFloat(c.text), c.carried);
        EXPECT_EQ((order > 0) - (order < 0), c.order);
        EXPECT_EQ(VersionMatches(c.text, c.carried), c.order == 0);
        EXPECT_EQ(ControllerNeedsUpgrade(c.text, c.carried), c.order < 0);
    }
    // A text without a number above 0 is never offered the upgrade.
    EXPECT_FALSE(ControllerNeedsUpgrade("V0", 1.09f));
    EXPECT_FALSE(ControllerNeedsUpgrade("no number", 1.09f));
    EXPECT_FALSE(ControllerNeedsUpgrade("", 1.09f));
    // The upgrade's check: units at the carried versions are current.
    const UpdateState u = SystemNeedsUpdate(Installation(1, 1, 1, "V 1.09", "V 1.14", "V 2.05"), {1.09f, 1.14f, 2.05f});
    EXPECT_TRUE(u.All);
}

TEST(SystemVersions, WhichKindsNeedAnUpdate) {
    const FirmwareVersions newest{1.09f, 1.14f, 2.05f};
    struct Case {
        const char* name;
        TSistema s;
        FirmwareVersions versions;
        UpdateState expected;
    };
    TSistema oldPower = Installation(2, 3, 6);
    oldPower.PowerVersions[1] = "V1.05";
    TSistema oldLed = Installation(4, 10, 6);
    oldLed.BoardVersions[9][5] = "V2.00";
    TSistema oddCpu = Installation(1, 2, 6);
    oddCpu.CpuVersions[1] = "no number";  // reads as -1: differs
    const Case cases[] = {
        {"all current", Installation(2, 3, 6), newest, {}},
        {"empty entries never count", Installation(1, 1, 1), newest, {}},
        {"one power unit old", oldPower, newest, {false, false, true, true}},
        {"the last LED board old", oldLed, newest, {false, true, true, false}},
        {"a CPU text without a number", oddCpu, newest, {false, true, false, true}},
        {"no file of a kind", oldLed, {1.09f, 1.14f, -1}, {}},
        {"everything old", Installation(1, 1, 1, "V1.0", "V1.0", "V1.0"), newest,
         {false, false, false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(SystemNeedsUpdate(c.s, c.versions), c.expected) << c.name;
}

// Whether the identification after an update found the updated kind of board answering.
TEST(SystemVersions, UpdatedBoardsThatStayedSilent) {
    TFoundUnits two, none, first;
    two.Display[0] = two.Display[1] = true;
    two.Board[0][0] = two.Board[1][5] = true;
    first.Display[0] = true;
    first.Board[0][0] = true;
    const struct {
        const char* name;
        bool leds;
        const TFoundUnits& before;
        const TFoundUnits& after;
        bool silent;
    } cases[] = {
        {"displays as before", false, two, two, false},
        {"no display answers", false, two, none, true},
        {"one display of two is gone", false, two, first, true},
        {"nothing known before, one answers", false, none, first, false},
        {"nothing known before, none answers", false, none, none, true},
        {"led boards as before", true, two, two, false},
        {"a led board is gone", true, two, first, true},
        {"no led board answers", true, first, none, true},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdatedBoardsSilent(c.leds, c.before, c.after), c.silent) << c.name;
}

TEST(SystemVersions, WhichKindsAreStillPresent) {
    const TSistema reference = Installation(2, 3, 6);
    TSistema extra = reference;
    extra.CpuVersions[5] = "V1.14";
    TSistema noDisplay = reference;
    noDisplay.CpuVersions[2] = "";
    TSistema otherVersions = Installation(2, 3, 6, "V9", "V9", "V9");
    TSistema noBoard = reference;
    noBoard.BoardVersions[0][3] = "";
    TSistema noPower = reference;
    noPower.PowerVersions[1] = "";
    const struct {
        const char* name;
        const TSistema& found;
        PresenceState expected;
    } cases[] = {
        {"the same", reference, {}},
        {"an extra display", extra, {}},
        {"another version text", otherVersions, {}},
        {"a display missing", noDisplay, {false, true, false, true}},
        {"an LED board missing", noBoard, {false, true, true, false}},
        {"a power unit missing", noPower, {false, false, true, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareSystemIdentities(reference, c.found), c.expected) << c.name;

    // A found record without any unit of a kind is never complete.
    PresenceState c = CompareSystemIdentities(TSistema{}, Installation(1, 0, 0));
    EXPECT_TRUE(c.All);
    RequireEveryKind(c, Installation(1, 0, 0));
    EXPECT_EQ(c, (PresenceState{false, true, false, false}));
}

class SystemBackup : public ::testing::Test {
protected:
    TTempDir dir{"pw-sysini"};
    const std::string path = dir / "System.ini";
};

TEST_F(SystemBackup, KeysInOrderAndTheCountsOfALoadedRecord) {
    TSistema s = Installation(2, 3, 6);
    s.BoardVersions[2][5] = "";
    s.LowestPower = "V1.09";
    ASSERT_TRUE(SaveSystemIdentity(path, s));

    std::string text;
    ASSERT_TRUE(ReadFileBytes(path, text));
    const std::vector<std::string> lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 1u + 4 + 10 * 7);
    EXPECT_EQ(lines[0], "[System]");
    EXPECT_EQ(lines[1], "Velkran_0=V1.09");
    EXPECT_EQ(lines[3], "Velkran_2=");
    EXPECT_EQ(lines[5], "Morix_0=V1.14");
    EXPECT_EQ(lines[6], "QWT_0_0=V2.05");
    EXPECT_EQ(lines[11], "QWT_0_5=V2.05");
    EXPECT_EQ(lines[12], "Morix_1=V1.14");
    EXPECT_EQ(lines.back(), "QWT_9_5=");

    const TSistema back = LoadSystemIdentity(path);
    EXPECT_EQ(back.PowerVersions, s.PowerVersions);
    EXPECT_EQ(back.CpuVersions, s.CpuVersions);
    EXPECT_EQ(back.BoardVersions, s.BoardVersions);
    EXPECT_EQ(back.PowerCount, 2);
    EXPECT_EQ(back.DisplayCount, 3);
    EXPECT_EQ(back.BoardCount, 17);
    EXPECT_TRUE(back.LowestPower.empty());

    const TSistema none = LoadSystemIdentity(dir / "missing.ini");
    EXPECT_EQ(none.PowerCount + none.DisplayCount + none.BoardCount, 0);
    EXPECT_TRUE(none.CpuVersions[0].empty());
}

TEST_F(SystemBackup, SharesTheFileWithAWallConfiguration) {
    const std::string wall = "[Display]\r\nAcross=2\r\n[Brightness]\r\nLevel1=40\r\n";
    TTempDir::WriteBytes(path, wall);
    EXPECT_FALSE(SystemIdentityExists(path));  // the file alone is no backup
    ASSERT_TRUE(SaveSystemIdentity(path, Installation(1, 1, 6)));
    EXPECT_TRUE(SystemIdentityExists(path));
    EXPECT_EQ(LoadSystemIdentity(path).DisplayCount, 1);

    ASSERT_TRUE(EraseSystemIdentity(path));
    EXPECT_FALSE(SystemIdentityExists(path));
    std::string text;
    ASSERT_TRUE(ReadFileBytes(path, text));
    EXPECT_EQ(text.substr(0, wall.size()), wall);  // the wall configuration as it was
    EXPECT_EQ(text.find_first_not_of("\r\n", wall.size()), std::string::npos);

    // Alone in its file, the section takes the file with it.
    const std::string alone = dir / "alone.ini";
    ASSERT_TRUE(SaveSystemIdentity(alone, Installation(1, 1, 6)));
    ASSERT_TRUE(EraseSystemIdentity(alone));
    EXPECT_FALSE(FileExists(alone));
    EXPECT_TRUE(EraseSystemIdentity(alone));  // nothing to erase
}

TEST(SystemFirmwareFiles, NewestOfEachKindAndMissingKinds) {
    TTempHome home{"pw-sysfw"};
    TGlobal g;
    for (const char* name : {"Velkran V1.09.s1x", "Velkran V1.10.s1x", "Morix V1.20.s1x", "Morix V1.3.s19"})
        home.Write(std::string("Driver/") + name, "S0");
    EXPECT_FALSE(FindFirmwareFiles(g));
    EXPECT_EQ(g.Power.FileName, "Velkran V1.10.s1x");
    EXPECT_FLOAT_EQ(g.Power.Version, 1.10f);
    EXPECT_EQ(g.Power.DefaultPath, g.FirmwareFolder + "Velkran V1.10.s1x");
    EXPECT_EQ(g.Cpu.FileName, "Morix V1.20.s1x");
    EXPECT_EQ(g.Qwt.FileName, "");
    EXPECT_EQ(g.Qwt.Version, -1);
    // With no display-board file, no LED board counts as out of date.
    TSistema s = Installation(1, 1, 6, "V1.10", "V1.20", "V0.5");
    EXPECT_TRUE(SystemNeedsUpdate(s, CurrentFirmwareVersions(g)).All);

    home.Write("Driver/QWT V2.10.s19", "S0");
    EXPECT_TRUE(FindFirmwareFiles(g));
    EXPECT_FLOAT_EQ(g.Qwt.Version, 2.10f);
    EXPECT_FALSE(SystemNeedsUpdate(s, CurrentFirmwareVersions(g)).Boards);
}

// The scan against simulated units: who is asked, what is counted.
class SystemScan : public ::testing::Test {
protected:
    std::vector<uint8_t> AskedDisplays() {
        std::vector<uint8_t> out;
        for (const SimFrame& f : rig.base.sim.Frames())
            if (f.kind == SimFrameKind::Command && f.body == "I" && f.address >= 0x81 && f.address <= 0x8A)
                out.push_back(f.address);
        return out;
    }
    // Distinct LED boards asked (a silent one is asked once a try).
    int AskedBoards() {
        std::set<std::pair<uint8_t, std::string>> asked;
        for (const SimFrame& f : rig.base.sim.Frames())
            if (f.kind == SimFrameKind::Command && f.body.size() == 4 && f.body[0] == 'X') asked.insert({f.address, f.body});
        return static_cast<int>(asked.size());
    }

    TTransferRig rig{TTransport::Tcp};
    TUnitsSim units{rig.base.sim, rig.loader};
};

TEST_F(SystemScan, PowerUnitsDecideWhichDisplaysAreAsked) {
    ASSERT_TRUE(rig.sa().Connect());
    for (int d = 1; d <= 10; ++d) units.AddDisplay(d, "V1." + std::to_string(20 + d), "V2.05", d == 2 ? 3 : 6);
    const size_t expected[] = {0, 4, 8, 10, 10};
    for (int powers = 0; powers <= 4; ++powers) {
        SCOPED_TRACE(powers);
        for (int i = 0; i < 4; ++i)
            units.SetPower(i, "V1.0" + std::to_string(i), i < powers ? SimUnitState::Present : SimUnitState::Absent);
        rig.base.sim.ClearRecords();
        TFoundUnits found;
        found.Display[12] = true;  // cleared by the scan
        std::vector<std::string> labels;
        TScanView view;
        view.PowerLabel = view.DisplayLabel = [&](const std::string& t) { labels.push_back(t); };
        const TSistema s = ScanSystemVersions(rig.sa(), found, view);
        EXPECT_EQ(AskedDisplays().size(), expected[powers]);
        EXPECT_EQ(s.PowerCount, powers);
        EXPECT_EQ(s.DisplayCount, static_cast<int>(expected[powers]));
        EXPECT_EQ(s.LowestPower, powers ? "V1.00" : "");
        EXPECT_EQ(s.LowestCpu, powers ? "V1.21" : "");
        const int boards = powers == 0 ? 0 : static_cast<int>(expected[powers]) * 6 - 3;
        EXPECT_EQ(s.BoardCount, boards);
        EXPECT_EQ(AskedBoards(), static_cast<int>(expected[powers]) * 6);
        EXPECT_FALSE(found.Display[12]);
        EXPECT_EQ(found.Display[0], powers > 0);
        EXPECT_EQ(found.Board[1][0], powers > 0);
        EXPECT_FALSE(found.Board[1][3]);  // the scan marks only the displays' first entry
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels.back(), "Display : " + std::to_string(expected[powers]));
        EXPECT_NE(std::find(labels.begin(), labels.end(), "Dravik : " + std::to_string(powers)), labels.end());
    }
}

}  // namespace
