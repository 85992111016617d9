// Firmware-file settings: the delivered records and the newest-version search.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Global.h"
#include "TempDir.h"

namespace {

// Each test gets its own program folder. Touch writes a small file under it. home is declared
// before dir, so it exists when dir is set from its path.
class GlobalFolder : public ::testing::Test {
protected:
    void Touch(const std::string& name) { home.Write(name, "S0"); }

    TTempHome home{"pw-global"};
    const std::string dir = home.path();
};

// Every firmware record's paths come from the program folder plus "Driver/". ChosenPath stays
// empty until a file is chosen.
TEST_F(GlobalFolder, RecordsPointIntoTheDriverFolder) {
    TGlobal g;
    EXPECT_EQ(g.FirmwareFolder, dir + "Driver/");
    EXPECT_EQ(g.Power.FileName, "Velkran.s19");
    EXPECT_EQ(g.Power.DefaultPath, dir + "Driver/Velkran.s19");
    EXPECT_FLOAT_EQ(g.Power.Version, 1.09f);
    EXPECT_EQ(g.Cpu.DefaultPath, dir + "Driver/Morix.s19");
    EXPECT_FLOAT_EQ(g.Cpu.Version, 1.14f);
    EXPECT_EQ(g.Qwt.DefaultPath, dir + "Driver/QWT482.s19");
    EXPECT_FLOAT_EQ(g.Qwt.Version, 2.05f);
    EXPECT_TRUE(g.Power.ChosenPath.empty());
    EXPECT_EQ(g.TitleText, "Panelwright 2.10");
    EXPECT_EQ(g.VersionDateText, "Panelwright 2.10 - 19/01/12");
}

// 1.10 beats 1.09 as a number. "Velkran V1.9.s19" would be higher, but its extension does not
// match the mask.
TEST_F(GlobalFolder, HighestVersionWinsNumerically) {
    Touch("Velkran V1.09.s1x");
    Touch("Velkran V1.10.s1x");
    Touch("Velkran V1.9.s19");   // other extension: not listed
    Touch("Velkran.s1x");         // no number: ignored
    Touch("Morix V9.99.s1x");     // other kind
    float v = 0;
    EXPECT_EQ(FindLatestVersionFile(dir + "Velkran*.s1x", v), "Velkran V1.10.s1x");
    EXPECT_FLOAT_EQ(v, 1.10f);
}

// Both the name and the extension match regardless of letter case. The returned name keeps the
// spelling found on disk.
TEST_F(GlobalFolder, MasksIgnoreLetterCase) {
    Touch("VELKRAN V1.20.S1X");
    Touch("velkran v1.30.s1x");
    Touch("Morix V1.40.S1X");
    Touch("qwt482 V2.10.S19");
    float v = 0;
    EXPECT_EQ(FindLatestVersionFile(dir + "Velkran*.s1x", v), "velkran v1.30.s1x");
    EXPECT_FLOAT_EQ(v, 1.30f);
    EXPECT_EQ(FindLatestVersionFile(dir + "Morix*.s1x", v), "Morix V1.40.S1X");
    EXPECT_EQ(FindLatestVersionFile(dir + "QWT*.s19", v), "qwt482 V2.10.S19");
    EXPECT_FLOAT_EQ(v, 2.10f);
}

// An equal version does not replace the one found earlier.
TEST_F(GlobalFolder, SameVersionFirstListedWins) {
    Touch("QWT V2.05.s19");
    Touch("QWT 2.05.s19");  // ' ' sorts before 'V'
    float v = 0;
    EXPECT_EQ(FindLatestVersionFile(dir + "QWT*.s19", v), "QWT 2.05.s19");
    EXPECT_FLOAT_EQ(v, 2.05f);
}

// Files with no version number are skipped, so both masks give an empty name and -1.
TEST_F(GlobalFolder, NoMatchingFileGivesEmptyAndMinusOne) {
    Touch("Morix.s1x");
    float v = 0;
    EXPECT_EQ(FindLatestVersionFile(dir + "Velkran*.s1x", v), "");
    EXPECT_FLOAT_EQ(v, -1.0f);
    EXPECT_EQ(FindLatestVersionFile(dir + "Morix*.s1x", v), "");
    EXPECT_FLOAT_EQ(v, -1.0f);
}

}  // namespace
