/*
 * Tests the list and file helpers: listing files that match a wildcard, appending raw bytes to a
 * file, cleaning, searching, sorting and comparing string lists, and listing serial ports from a
 * port map. The file tests work in a fresh temporary folder owned by the ListsFiles fixture. The
 * port tests install a map through SetPortMapOverride inside scope objects that clear it again
 * when they end. FakeDevices creates the device files, because a map entry is offered only when
 * its device path exists.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Files.h"
#include "Lists.h"
#include "PortMap.h"
#include "TempDir.h"

namespace {

class ListsFiles : public ::testing::Test {
protected:
    void Touch(const std::string& name) { dir.Write(name, "x"); }
    std::string Read(const std::string& name) {
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(folder + name, bytes));
        return bytes;
    }

    TTempDir dir{"pw-lists"};
    // Built from dir, so dir must stay declared before it. Names are appended to it with no
    // separator added.
    const std::string folder = dir.path();
};

// Installs a port map for one test and always removes it.
struct PortMapScope {
    // Keeps its own copy and installs a pointer to that member, so a test can change entries and
    // install them again while the scope lives.
    explicit PortMapScope(const std::vector<TPortEntry>& e) : entries(e) { SetPortMapOverride(&entries); }
    ~PortMapScope() { SetPortMapOverride(nullptr); }
    std::vector<TPortEntry> entries;
};

// Files standing for serial devices: the port list offers only devices that exist.
struct FakeDevices {
    FakeDevices() {
        for (const char* name : {"ttyUSB0", "ttyS2", "pts4", "ttyACM0"}) dir.Write(name, "");
    }
    std::string operator()(const char* name) const { return dir.path() + name; }
    TTempDir dir{"pw-devices"};
};

// Makes the port map absent for one test.
struct NoPortMapScope {
    NoPortMapScope() { SetPortMapOverride(nullptr); }
    // Besides clearing the override, this sets PANELWRIGHT_PORTS to "none". With both in place,
    // ListSerialPorts fails and RefreshPortList returns 0.
    TScopedEnv ports{"PANELWRIGHT_PORTS", "none"};
};

}  // namespace

TEST_F(ListsFiles, ListFilesFillsSortedNamesAndCountsWithoutAList) {
    Touch("b.prg");
    Touch("A.PRG");
    Touch("c.txt");
    std::filesystem::create_directory(dir / "d.prg");  // folders are not files

    // The stale entry shows that the list is replaced, not appended to.
    TStringList list = {"stale"};
    EXPECT_EQ(ListFiles(&list, false, folder + "*.prg"), 2);
    EXPECT_EQ(list, (TStringList{"A.PRG", "b.prg"}));

    EXPECT_EQ(ListFiles(&list, true, folder + "*.prg"), 2);
    EXPECT_EQ(list, (TStringList{folder + "A.PRG", folder + "b.prg"}));

    // A null list still yields the count.
    EXPECT_EQ(ListFiles(nullptr, false, folder + "*.prg"), 2);
    // Three files match: A.PRG, b.prg and c.txt. The d.prg folder is still left out.
    EXPECT_EQ(ListFiles(nullptr, false, folder + "*.*"), 3);

    // No match clears the list and returns 0. A missing folder also gives 0 rather than an error.
    EXPECT_EQ(ListFiles(&list, false, folder + "*.bmp"), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(ListFiles(&list, false, folder + "missing/*.*"), 0);
}

TEST_F(ListsFiles, AppendTextToFileCreatesThenAppendsBytes) {
    EXPECT_TRUE(AppendTextToFile(folder + "log.txt", "one\r\n"));
    EXPECT_TRUE(AppendTextToFile(folder + "log.txt", std::string("\xA7" "B\0x\r\n", 6)));
    EXPECT_TRUE(AppendTextToFile(folder + "log.txt", ""));
    // Five bytes, then six, are kept byte for byte, including the NUL and the 0xA7 byte. The empty
    // append adds nothing, so the file holds 11 bytes.
    EXPECT_EQ(Read("log.txt"), std::string("one\r\n\xA7" "B\0x\r\n", 11));

    EXPECT_FALSE(AppendTextToFile(folder + "no/such/dir/log.txt", "x"));
    EXPECT_FALSE(AppendTextToFile(folder, "x"));  // a folder
}

TEST(Lists, RemoveBlankLines) {
    TStringList blanks = {"", "   ", " "};
    RemoveBlankLines(blanks);
    EXPECT_TRUE(blanks.empty());

    TStringList mixed = {"a", "", " b ", "  ", "c"};
    RemoveBlankLines(mixed);
    EXPECT_EQ(mixed, (TStringList{"a", " b ", "c"}));
}

TEST(Lists, FindInListIsCaseSensitiveAndFindsTheFirst) {
    const TStringList list = {"Alpha", "beta", "alpha", "beta"};
    // -7 is a sentinel: a failed search must leave index untouched.
    int index = -7;
    EXPECT_TRUE(FindInList(list, "beta", index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(FindInList(list, "alpha", index));
    EXPECT_EQ(index, 2);
    index = -7;
    EXPECT_FALSE(FindInList(list, "BETA", index));
    EXPECT_EQ(index, -7);
    EXPECT_FALSE(FindInList({}, "", index));
}

TEST(Lists, SortByNumberIsNumeric) {
    struct Case { TStringList in; bool ascending; TStringList want; };
    const Case cases[] = {
        {{"10", "9", "100"}, true, {"9", "10", "100"}},
        {{"10", "9", "100"}, false, {"100", "10", "9"}},
        {{"-3", "2", "0", "-20"}, true, {"-20", "-3", "0", "2"}},
        {{"5", "5", "1"}, true, {"1", "5", "5"}},
        {{}, true, {}},
        {{"7"}, false, {"7"}},
    };
    for (const Case& c : cases) {
        TStringList list = c.in;
        SortByNumber(list, c.ascending);
        EXPECT_EQ(list, c.want);
    }
    TStringList odd = {"3", "x", "1"};  // a line that is no integer counts as 0; nothing throws
    SortByNumber(odd, true);
    EXPECT_EQ(odd, (TStringList{"x", "1", "3"}));
}

TEST(Lists, SameLists) {
    EXPECT_TRUE(SameLists({}, {}));
    EXPECT_TRUE(SameLists({"1", "3"}, {"1", "3"}));
    EXPECT_FALSE(SameLists({"1", "3"}, {"3", "1"}));
    EXPECT_FALSE(SameLists({"1"}, {"1", "3"}));
    EXPECT_FALSE(SameLists({"a"}, {"A"}));
}

TEST(Lists, ListSerialPortsNamesAndNumbers) {
    FakeDevices dev;
    PortMapScope map({{dev("ttyUSB0"), "COM10"}, {dev("ttyS2"), "COM3"}, {dev("pts4"), "COM7"},
                      {dev("ttyUSB9"), "COM4"}});  // no such device: not offered
    TStringList list = {"stale"};
    // With false, the port names come back sorted as text, so COM10 precedes COM3.
    ASSERT_TRUE(ListSerialPorts(list, "", false));
    EXPECT_EQ(list, (TStringList{"COM10", "COM3", "COM7"}));

    // With true, only the numbers are returned, sorted as numbers: 3, 7, 10.
    ASSERT_TRUE(ListSerialPorts(list, "", true));
    EXPECT_EQ(list, (TStringList{"3", "7", "10"}));

    // ttyUSB0 and ttyS2 contain "tty" and pts4 does not, so COM7 drops out.
    ASSERT_TRUE(ListSerialPorts(list, "tty", false));  // filter on the value name
    EXPECT_EQ(list, (TStringList{"COM10", "COM3"}));
    ASSERT_TRUE(ListSerialPorts(list, "nothing", true));
    EXPECT_TRUE(list.empty());
}

TEST(Lists, ListSerialPortsWithAnEmptyMap) {
    // An empty map counts as success with an empty list. With no map at all, the call returns
    // false and still clears the list.
    PortMapScope map({});
    TStringList list = {"stale"};
    EXPECT_TRUE(ListSerialPorts(list, "", true));
    EXPECT_TRUE(list.empty());
}

TEST(Lists, ListSerialPortsWithoutAPortMap) {
    NoPortMapScope none;
    TStringList list = {"stale"};
    EXPECT_FALSE(ListSerialPorts(list, "", true));
    EXPECT_TRUE(list.empty());
}

TEST(Lists, RefreshPortListReplacesOnlyOnChange) {
    FakeDevices dev;
    PortMapScope map({{dev("ttyUSB0"), "COM10"}, {dev("ttyS2"), "COM3"}});
    TStringList items;
    EXPECT_EQ(RefreshPortList(items, "", true), 2);
    EXPECT_EQ(items, (TStringList{"3", "10"}));

    // Unchanged: the very same storage stays (the combo box keeps its items and selection).
    const std::string* first = items.data();
    // The content is the same, so the list is not reassigned and the pointer to its first element
    // stays equal.
    EXPECT_EQ(RefreshPortList(items, "", true), 2);
    EXPECT_EQ(items.data(), first);

    // The new entry's device file exists, so the count rises to 3 and the numbers sort again as 3,
    // 5, 10.
    map.entries.push_back({dev("ttyACM0"), "COM5"});
    SetPortMapOverride(&map.entries);
    EXPECT_EQ(RefreshPortList(items, "", true), 3);
    EXPECT_EQ(items, (TStringList{"3", "5", "10"}));
}

TEST(Lists, RefreshPortListWithoutAPortMapLeavesTheItems) {
    NoPortMapScope none;
    TStringList items = {"1", "2"};
    // Without a map, the items are kept and 0 is returned.
    EXPECT_EQ(RefreshPortList(items, "", true), 0);
    EXPECT_EQ(items, (TStringList{"1", "2"}));
}
