/*
 * Tests how COM port names map to device paths. A scan of a device folder numbers serial devices
 * from COM1 upward; a ports.map file in the home folder and the PANELWRIGHT_PORTS variable then
 * add or replace entries, and the variable wins. " None " turns the map off, and an override list
 * replaces everything. The fixture gives each test a temporary home, clears the variable, and
 * clears the global override before and after.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "Files.h"
#include "PortMap.h"
#include "TempDir.h"

namespace {

class PortMapTest : public ::testing::Test {
protected:
    // The override is global state; clearing it on both sides keeps one test's list out of the
    // next.
    void SetUp() override { SetPortMapOverride(nullptr); }
    void TearDown() override { SetPortMapOverride(nullptr); }
    TTempHome home{"pw-ports"};
    const std::string dir = home.path();
    TScopedEnv ports{"PANELWRIGHT_PORTS", nullptr};  // the tests set it themselves
};

// Compares only name and port, in order.
bool SameEntries(const std::vector<TPortEntry>& a, const std::vector<TPortEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].port != b[i].port) return false;
    return true;
}

}  // namespace

TEST_F(PortMapTest, ScanNumbersCharacterDevicesGroupByGroupInNumericOrder) {
    const std::string dev = dir + "dev", sys = dir + "sys";
    ASSERT_TRUE(CreateDir(dev));
    ASSERT_TRUE(CreateDir(sys));
    // Links to /dev/null stand in for character devices.
    for (const char* n : {"ttyACM0", "ttyUSB1", "ttyS10", "ttyUSB0", "ttyS2", "ttyS3", "ttyS", "ttySX1"})
        ASSERT_EQ(symlink("/dev/null", (dev + "/" + n).c_str()), 0) << n;
    ASSERT_TRUE(WriteFileAtomic(dev + "/ttyS4", ""));  // not a character device
    // ttyS3 has no UART behind it, ttyS2 has one.
    for (const auto& [n, type] : {std::pair{"ttyS3", "0\n"}, std::pair{"ttyS2", "4\n"}}) {
        ASSERT_TRUE(CreateDir(sys + "/" + n));
        ASSERT_TRUE(WriteFileAtomic(sys + "/" + n + "/type", type));
    }
    // Kept are links to character devices whose suffix is a number and whose UART type, if one is
    // given, is not 0. ttyS3 (type 0), ttyS4 (a regular file), and ttyS and ttySX1 (no number) are
    // dropped, while ttyS10, with no type file, stays. Groups come ttyS, ttyUSB, ttyACM, each in
    // numeric order (2 before 10), and are numbered COM1 to COM5.
    const std::vector<TPortEntry> expected = {
        {dev + "/ttyS2", "COM1"}, {dev + "/ttyS10", "COM2"}, {dev + "/ttyUSB0", "COM3"},
        {dev + "/ttyUSB1", "COM4"}, {dev + "/ttyACM0", "COM5"},
    };
    EXPECT_TRUE(SameEntries(ScanSerialDevices(dev, sys), expected));
    // A missing device folder gives an empty list.
    EXPECT_TRUE(ScanSerialDevices(dir + "none", sys).empty());
}

TEST_F(PortMapTest, MapFileAndEnvironmentAddAndReplaceEntries) {
    // Lines starting with ';' or '#' are comments, CRLF endings are accepted, and keys and values
    // are trimmed and case-blind. COMX (no number), COM42 (no device), "garbage" (no '=') and a
    // last line without a newline are all tested here.
    ASSERT_TRUE(WriteFileAtomic(dir + "ports.map",
                                "; the bench\r\n"
                                "# another comment\n"
                                "COM40=/dev/pts/7\n"
                                " com41 = /dev/pts/8 \n"
                                "COMX=/dev/pts/1\n"
                                "COM42=\n"
                                "garbage\n"
                                "COM44=/dev/pts/4"));
    // Entries are split on ';' and an empty one is skipped. COM0 must not be listed, since the
    // ordering loop below starts from 0 and demands a strictly greater number.
    setenv("PANELWRIGHT_PORTS", "COM41=/dev/pts/9;;COM43=/dev/pts/7;COM0=/dev/pts/2", 1);
    const std::vector<TPortEntry> entries = PortMapEntries();
    EXPECT_TRUE(PortMapExists());

    // The environment wins over the file; a device named again moves to its new number.
    EXPECT_EQ(DeviceForPort("COM41"), "/dev/pts/9");
    EXPECT_EQ(DeviceForPort("com41"), "/dev/pts/9");
    EXPECT_EQ(DeviceForPort("\\\\.\\COM41"), "/dev/pts/9");
    EXPECT_EQ(DeviceForPort("COM43"), "/dev/pts/7");
    EXPECT_EQ(DeviceForPort("COM40"), "");
    EXPECT_EQ(DeviceForPort("COM44"), "/dev/pts/4");
    EXPECT_EQ(DeviceForPort("COM42"), "");
    // Empty text, a missing or non-numeric number, another prefix, an inner space or a device path
    // all give no device.
    for (const char* bad : {"", "COM", "COMX", "LPT1", "COM4 1", "/dev/pts/9"}) EXPECT_EQ(DeviceForPort(bad), "") << bad;

    // Ordered by COM number, every device once (the host's own ports come first here).
    int last = 0;
    int seen7 = 0;
    // Strictly rising numbers prove that no port repeats; counting /dev/pts/7 proves that each
    // device appears once.
    for (const TPortEntry& e : entries) {
        const int n = std::stoi(e.port.substr(3));
        EXPECT_GT(n, last) << e.port;
        last = n;
        seen7 += e.name == "/dev/pts/7";
    }
    EXPECT_EQ(seen7, 1);
    EXPECT_EQ(entries.back().port, "COM44");
}

TEST_F(PortMapTest, EntryReplacesTheScannedDeviceOfItsNumber) {
    // A variable entry for COM1 takes the place of the host's scanned COM1 rather than adding a
    // second.
    setenv("PANELWRIGHT_PORTS", "COM1=/dev/pts/5", 1);
    EXPECT_EQ(DeviceForPort("COM1"), "/dev/pts/5");
    const std::vector<TPortEntry> entries = PortMapEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().port, "COM1");
    EXPECT_EQ(entries.front().name, "/dev/pts/5");
}

TEST_F(PortMapTest, NoneMeansNoMapAndOverrideReplacesEverything) {
    // The value is trimmed; with None even scanned devices are gone.
    setenv("PANELWRIGHT_PORTS", " None ", 1);
    EXPECT_FALSE(PortMapExists());
    EXPECT_TRUE(PortMapEntries().empty());
    EXPECT_EQ(DeviceForPort("COM1"), "");

    const std::vector<TPortEntry> fixed = {{"/dev/pts/3", "COM3"}, {"/dev/pts/4", "COM10"}};
    // The override list is used as given, order kept, with no scan or variable. It is held by
    // pointer, so it is cleared at 504 while fixed still lives.
    SetPortMapOverride(&fixed);
    EXPECT_TRUE(PortMapExists());
    EXPECT_TRUE(SameEntries(PortMapEntries(), fixed));
    EXPECT_EQ(DeviceForPort("\\\\.\\COM10"), "/dev/pts/4");
    EXPECT_EQ(DeviceForPort("COM1"), "");

    SetPortMapOverride(nullptr);
    EXPECT_FALSE(PortMapExists());
}

// Device paths are program text (1252): the environment's come from the system in UTF-8,
// ports.map is one of the program's files; a path 1252 cannot hold is no entry.
TEST_F(PortMapTest, DevicePathsBeyondAsciiAreProgramText) {
    ASSERT_TRUE(WriteFileAtomic(dir + "ports.map", "COM47=/tmp/K\xF6nig\r\n"));
    // Variable text is UTF-8: the two-byte sequence in COM45 becomes one byte. COM46's three-byte
    // character has no 1252 form, so that entry is dropped. The file's bytes are taken as they
    // are.
    setenv("PANELWRIGHT_PORTS", "COM45=/tmp/R\xC3\xA9sultats/tty;COM46=/tmp/\xE4\xB8\xAD", 1);
    EXPECT_EQ(DeviceForPort("COM45"), "/tmp/R\xE9sultats/tty");
    EXPECT_EQ(DeviceForPort("COM46"), "");
    EXPECT_EQ(DeviceForPort("COM47"), "/tmp/K\xF6nig");
}
