/*
 * Checks TIniFile by writing fixture files into a fresh temporary folder with Put, opening them,
 * and comparing what is read or what UpdateFile writes back. The cases cover several behaviours:
 * rewrites keep foreign lines and comments, names match without regard to case, numbers and
 * booleans are parsed loosely, output uses CRLF, one pair of outer quotes is dropped, and UTF-16
 * files round-trip. A write that fails or would lose unseen content leaves the old file as it was.
 * Pending changes reach the disk through UpdateFile or when the object is destroyed, so several
 * tests close a block before reading the file back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Files.h"
#include "IniFile.h"
#include "TempDir.h"

namespace {

class IniTest : public ::testing::Test {
protected:
    // TearDown runs even after an ASSERT has ended a test early, so a failure between the chmod
    // calls cannot leave the folder without write permission.
    void TearDown() override { chmod(dir.c_str(), 0700); }  // so the folder can be removed
    std::string Read(const std::string& name) {
        std::string s;
        ReadFileBytes(dir + name, s);
        return s;
    }
    // A failed ASSERT_TRUE inside this void helper returns only from Put; the failure is recorded,
    // but the test body goes on.
    void Put(const std::string& name, const std::string& s) { ASSERT_TRUE(WriteFileAtomic(dir + name, s)); }
    // tmp is declared before dir, so dir is initialised from a temporary folder that already
    // exists.
    TTempDir tmp{"pw-ini"};
    const std::string dir = tmp.path();
};

}  // namespace

// The input uses bare LF line ends and has no line end after the last line, yet every line written
// back ends in CRLF.
TEST_F(IniTest, WritesKeepForeignSectionsCommentsAndOddLines) {
    Put("a.vis",
        "; written by hand\n"
        "[System]\n"
        "Velkran_0 = V1.2 \xA7x\n"
        "odd line without equals\n"
        "\n"
        "[Display]\n"
        "X=1\n"
        ";inner comment\n"
        "Y=1\n"
        "\n"
        "[Other]\n"
        "k=v");
    {
        TIniFile ini(dir + "a.vis");
        EXPECT_EQ(ini.ReadString("System", "Velkran_0", ""), "V1.2 \xA7x");
        ini.WriteInteger("Display", "Y", 2);      // replaced in place
        ini.WriteBool("Display", "VerticalMode", true);  // new key before the blank line
        ini.WriteString("Crono", "CronoMode", "0");      // new section at the end
        // A successful write clears the pending-change flag, so destroying the object afterwards
        // has nothing left to write.
        EXPECT_TRUE(ini.UpdateFile());
        EXPECT_FALSE(ini.Modified());
    }
    EXPECT_EQ(Read("a.vis"),
              "; written by hand\r\n"
              "[System]\r\n"
              "Velkran_0 = V1.2 \xA7x\r\n"
              "odd line without equals\r\n"
              "\r\n"
              "[Display]\r\n"
              "X=1\r\n"
              ";inner comment\r\n"
              "Y=2\r\n"
              "VerticalMode=1\r\n"
              "\r\n"
              "[Other]\r\n"
              "k=v\r\n"
              "\r\n"
              "[Crono]\r\n"
              "CronoMode=0\r\n");

    // Erasing a section takes its comments along and leaves the others; writing it again appends it.
    TIniFile ini(dir + "a.vis");
    // The section name is given in lower case yet erases "Display", together with its comment
    // line.
    ini.EraseSection("display");
    EXPECT_FALSE(ini.SectionExists("Display"));
    ini.WriteInteger("Display", "X", 3);
    // A section written again after being erased goes to the end of the list, not back to its old
    // place.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"System", "Other", "Crono", "Display"}));
    ASSERT_TRUE(ini.UpdateFile());
    const std::string text = Read("a.vis");
    EXPECT_EQ(text.find("inner comment"), std::string::npos);
    EXPECT_NE(text.find("odd line without equals\r\n"), std::string::npos);
    // 16 is the length of "[Display]\r\nX=3\r\n" (9 + 2 + 3 + 2), so the re-added section must
    // close the file.
    EXPECT_EQ(text.substr(text.size() - 16), "[Display]\r\nX=3\r\n");
}

TEST_F(IniTest, LookupIgnoresCaseAndKeepsFileOrder) {
    Put("b.ini", "[FILE]\r\nfile = C:\\a.vis\r\nPower=p.s19\r\nEmpty=\r\nEq=a=b\r\n[communication]\r\nCom=3\r\n");
    TIniFile ini(dir + "b.ini");
    // Spaces around '=' are trimmed on both sides, so "file = C:\a.vis" reads as "C:\a.vis".
    EXPECT_EQ(ini.ReadString("File", "File", "-"), "C:\\a.vis");
    EXPECT_EQ(ini.ReadString("file", "POWER", "-"), "p.s19");
    EXPECT_EQ(ini.ReadString("File", "Empty", "-"), "");  // present but empty: not the default
    // Only the first '=' splits the key from the value; the rest belongs to the value.
    EXPECT_EQ(ini.ReadString("File", "Eq", "-"), "a=b");
    EXPECT_EQ(ini.ReadString("File", "Missing", "-"), "-");
    EXPECT_EQ(ini.ReadString("Nowhere", "File", "-"), "-");
    EXPECT_EQ(ini.ReadInteger("Communication", "com", 1), 3);
    EXPECT_TRUE(ini.ValueExists("file", "empty"));
    // Lookup is scoped to the section: "Com" exists, but only under [communication].
    EXPECT_FALSE(ini.ValueExists("File", "Com"));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"FILE", "communication"}));
    // Key names come back spelled as in the file, in file order.
    EXPECT_EQ(ini.ReadSection("File"), (std::vector<std::string>{"file", "Power", "Empty", "Eq"}));
    EXPECT_EQ(ini.ReadSectionValues("Communication"), (std::vector<std::string>{"Com=3"}));

    ini.WriteString("file", "FILE", "b.vis");  // same key: replaced, spelled as in the file
    EXPECT_EQ(ini.ReadSection("File").size(), 4u);
    ini.DeleteKey("FILE", "power");
    EXPECT_FALSE(ini.ValueExists("File", "Power"));
    ASSERT_TRUE(ini.UpdateFile());
    // Only the rewritten line loses its spaces around '='; the deleted key's line is gone and
    // every other line is kept byte for byte.
    EXPECT_EQ(Read("b.ini"), "[FILE]\r\nfile=b.vis\r\nEmpty=\r\nEq=a=b\r\n[communication]\r\nCom=3\r\n");
}

// Letters beyond ASCII fold in Windows-1252 too: the Latin-1 letters and the four of 0x8A..0x9F;
// the multiplication and division signs are no letters.
TEST_F(IniTest, NamesFoldWindows1252Letters) {
    const struct {
        const char* written;
        const char* asked;
        bool same;
    } cases[] = {
        {"\x8C", "\x9C", true},  {"\x9C", "\x8C", true}, {"\x8A", "\x9A", true}, {"\x8E", "\x9E", true},
        {"\x9F", "\xFF", true},  {"\xC9", "\xE9", true}, {"\xC0", "\xE0", true}, {"\xDE", "\xFE", true},
        {"\xD7", "\xF7", false}, {"\x8C", "\x9A", false}, {"\x8D", "\x9D", false},
    };
    // Each case overwrites f.ini and opens a new object, so no case sees another's file.
    for (const auto& c : cases) {
        Put("f.ini", std::string("[S") + c.written + "]\r\nK" + c.written + "=1\r\n");
        TIniFile ini(dir + "f.ini");
        // The ASCII prefixes are written upper case and asked lower case, so ASCII folding is
        // checked together with each byte pair.
        const std::string section = std::string("s") + c.asked, key = std::string("k") + c.asked;
        EXPECT_EQ(ini.ReadString(section, key, "-"), c.same ? "1" : "-") << c.written << " " << c.asked;
        EXPECT_EQ(ini.ValueExists(section, key), c.same) << c.written << " " << c.asked;
    }
}

TEST_F(IniTest, NumbersAndBooleansFollowTheTolerantRules) {
    // "$10" is hex and gives 16, and "0xFFFFFFFF" fits 32 bits and wraps to -1. "0x100000000" and
    // "2147483648" overflow, while trailing text, inner spaces and decimals all give the default
    // 77.
    const struct { const char* text; int expect; } cases[] = {
        {"12", 12}, {"  12  ", 12}, {"+5", 5}, {"-5", -5}, {"0x1F", 31}, {"0XfF", 255},
        {"$10", 16}, {"-0x10", -16}, {"0xFFFFFFFF", -1}, {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN}, {"2147483648", 77}, {"0x100000000", 77}, {"12abc", 77},
        {"abc", 77}, {"", 77}, {"0x", 77}, {"-", 77}, {"1 2", 77}, {"1.5", 77},
    };
    std::string text = "[N]\r\n";
    // Key k<i> holds case i, so a failure names its text through the streamed message.
    for (size_t i = 0; i < std::size(cases); ++i) text += "k" + std::to_string(i) + "=" + cases[i].text + "\r\n";
    // b2 shows that any nonzero number reads as true. "yes" is not a number, so it yields whatever
    // default is passed.
    text += "b0=0\r\nb2=2\r\nbyes=yes\r\n";
    Put("n.ini", text);
    TIniFile ini(dir + "n.ini");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.ReadInteger("N", "k" + std::to_string(i), 77), cases[i].expect) << cases[i].text;
    EXPECT_EQ(ini.ReadInteger("N", "missing", 77), 77);
    EXPECT_FALSE(ini.ReadBool("N", "b0", true));
    EXPECT_TRUE(ini.ReadBool("N", "b2", false));
    EXPECT_TRUE(ini.ReadBool("N", "byes", true));
    EXPECT_FALSE(ini.ReadBool("N", "byes", false));
    EXPECT_TRUE(ini.ReadBool("N", "missing", true));
    // WriteBool stores "1" or "0", replacing the earlier "0" and "2".
    ini.WriteBool("N", "b0", true);
    ini.WriteBool("N", "b2", false);
    EXPECT_EQ(ini.ReadString("N", "b0", ""), "1");
    EXPECT_EQ(ini.ReadString("N", "b2", ""), "0");
}

TEST_F(IniTest, MissingFileIsEmptyAndLfFilesRead) {
    {
        TIniFile ini(dir + "none.ini");
        EXPECT_TRUE(ini.ReadSections().empty());
        EXPECT_EQ(ini.ReadInteger("Communication", "Com", 1), 1);
        EXPECT_FALSE(ini.SectionExists("Communication"));
        // Reads against a missing file return defaults without creating the file.
        EXPECT_FALSE(FileExists(dir + "none.ini"));  // reading creates nothing
        ini.WriteString("S", "K", "V");
        // pending changes reach the file when the object goes
    }
    EXPECT_EQ(Read("none.ini"), "[S]\r\nK=V\r\n");

    Put("lf.ini", "[A]\nx=1\n[B]\ny=2");
    {
        TIniFile ini(dir + "lf.ini");
        EXPECT_EQ(ini.ReadInteger("B", "y", 0), 2);
        EXPECT_FALSE(ini.Modified());
    }
    // An LF file that was only read is not rewritten, so it keeps its LF line ends.
    EXPECT_EQ(Read("lf.ini"), "[A]\nx=1\n[B]\ny=2");  // only read: left as it was
}

TEST_F(IniTest, LineBreaksInValuesCannotForgeKeys) {
    TIniFile ini(dir + "c.ini");
    // The value carries CRLF and a section header; reading it back must find neither a new section
    // nor an extra key.
    ini.WriteString("File", "Txt", "a.txt\r\n[Communication]\r\nType=1");
    ASSERT_TRUE(ini.UpdateFile());
    TIniFile back(dir + "c.ini");
    EXPECT_FALSE(back.SectionExists("Communication"));
    EXPECT_EQ(back.ReadSection("File"), (std::vector<std::string>{"Txt"}));
}

TEST_F(IniTest, FailedWriteReturnsFalseAndKeepsTheOldFile) {
    const std::string old = "[Keep]\r\nk=old\r\n";
    Put("s.ini", old);
    TIniFile ini(dir + "s.ini");
    // A 4000-byte value pushes the file well past the 1024-byte limit set below.
    ini.WriteString("Keep", "k", std::string(4000, 'n'));

    // A write cut short (here by a file-size limit) must leave neither a half file nor a temporary one.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ would otherwise end the process when the limit is exceeded; ignored, the write
    // simply fails.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    // No ASSERT sits between setting and restoring the limit, so the limit is always lifted before
    // any later write.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = ini.UpdateFile();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    // The change stays pending after the failure, which lets the retry at the end succeed with the
    // same object.
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(Read("s.ini"), old);
    // The folder holds only the original file, so no temporary file survived the failed write.
    EXPECT_EQ(ListFilesByMask(dir + "*", false), (std::vector<std::string>{"s.ini"}));

    // A folder that cannot be written to (root writes anywhere, so only as a normal user).
    if (geteuid() != 0) {
        // 0500 gives read and search but no write, so no file can be created in the folder.
        ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
        EXPECT_FALSE(ini.UpdateFile());
        chmod(dir.c_str(), 0700);
        EXPECT_EQ(Read("s.ini"), old);
    }
    // A path whose parent folder does not exist cannot be written.
    TIniFile elsewhere(dir + "no-such-folder/s.ini");
    elsewhere.WriteString("A", "b", "c");
    EXPECT_FALSE(elsewhere.UpdateFile());

    EXPECT_TRUE(ini.UpdateFile());
    // The check reads through a fresh object, with the section and key asked in other case.
    EXPECT_EQ(TIniFile(dir + "s.ini").ReadString("keep", "K", "").size(), 4000u);
}

TEST_F(IniTest, FileThatCannotBeReadIsNeverWrittenOver) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string old = "[Display]\r\nX=3\r\n";
    Put("locked.vis", old);
    // 0200 leaves the file writable but not readable, so the object sees an empty file.
    ASSERT_EQ(chmod((dir + "locked.vis").c_str(), 0200), 0);  // writable, not readable
    {
        TIniFile ini(dir + "locked.vis");
        EXPECT_EQ(ini.ReadInteger("Display", "X", 1), 1);
        ini.WriteInteger("Display", "Y", 2);
        // Writing would replace the unseen X=3 with only Y=2, so the update is refused.
        EXPECT_FALSE(ini.UpdateFile());
    }  // nor at destruction
    ASSERT_EQ(chmod((dir + "locked.vis").c_str(), 0600), 0);
    EXPECT_EQ(Read("locked.vis"), old);
}

TEST_F(IniTest, OneOuterPairOfQuotesIsDroppedOnReading) {
    Put("q.ini",
        "[Q]\r\n"
        "Path=\"C:\\My Files\\a.vis\"\r\n"
        "Port=\"10001\"\r\n"
        "Single='text'\r\n"
        "Blank = \"  padded  \" \r\n"
        "Twice=\"\"x\"\"\r\n"
        "Mixed=\"x'\r\n"
        "One=\"\r\n"
        "Empty=\"\"\r\n"
        "Inner=a \"b\" c\r\n"
        "On=\"1\"\r\n");
    TIniFile ini(dir + "q.ini");
    const struct { const char* key; const char* value; } cases[] = {
        {"Path", "C:\\My Files\\a.vis"}, {"Port", "10001"}, {"Single", "text"}, {"Blank", "  padded  "},
        {"Twice", "\"x\""}, {"Mixed", "\"x'"}, {"One", "\""}, {"Empty", ""}, {"Inner", "a \"b\" c"},
    };
    for (const auto& c : cases) EXPECT_EQ(ini.ReadString("Q", c.key, "-"), c.value) << c.key;
    // The number and boolean readers read the same text.
    EXPECT_EQ(ini.ReadInteger("Q", "Port", 0), 10001);
    EXPECT_TRUE(ini.ReadBool("Q", "On", false));
    // Index 1 is the second line, Port, shown without its quotes.
    EXPECT_EQ(ini.ReadSectionValues("Q")[1], "Port=10001");
}

TEST_F(IniTest, BareKeyLineIsTheKeyWhenWritten) {
    // The bare line "  Other  " is trimmed to the key "Other", which the write below then matches.
    Put("k.ini", "[S]\r\nAutoStart\r\n  Other  \r\nz=1\r\n[T]\r\nAutoStart\r\n");
    TIniFile ini(dir + "k.ini");
    // No value to read: the default, as for a missing key.
    EXPECT_EQ(ini.ReadString("S", "autostart", "-"), "-");
    EXPECT_EQ(ini.ReadInteger("S", "AutoStart", 7), 7);
    ini.WriteInteger("S", "autostart", 1);  // replaced in place, spelled as in the file
    ini.WriteString("S", "Other", "v");
    EXPECT_EQ(ini.ReadInteger("S", "AutoStart", 7), 1);
    ini.DeleteKey("T", "AUTOSTART");
    ASSERT_TRUE(ini.UpdateFile());
    // Rewritten bare keys gain "=value" and keep their file spelling, while deleting T's only key
    // leaves an empty [T] header.
    EXPECT_EQ(Read("k.ini"), "[S]\r\nAutoStart=1\r\nOther=v\r\nz=1\r\n[T]\r\n");
}

TEST_F(IniTest, Utf16FilesAreDecodedOrNeverWrittenOver) {
    // Builds a byte-order mark followed by each UTF-16 code unit in the chosen byte order;
    // surrogate pairs are not needed by the texts used here.
    auto utf16 = [](const std::u16string& text, bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t c : text) {
            const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
            bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        return bytes;
    };
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        // Text that Windows-1252 holds: read, and written back in the file's own form.
        const std::string readable = utf16(u"[File]\r\nFile=C:\\Caf\u00e9.vis\r\n[Communication]\r\nCom=3\r\n", bigEndian);
        Put("w.ini", readable);
        {
            TIniFile ini(dir + "w.ini");
            EXPECT_EQ(ini.ReadString("File", "File", ""), "C:\\Caf\xE9.vis");
            EXPECT_EQ(ini.ReadInteger("Communication", "Com", 1), 3);
            ini.WriteInteger("Communication", "Com", 4);
            ASSERT_TRUE(ini.UpdateFile());
        }
        // A modified UTF-16 file is written back as UTF-16 with the same mark and byte order.
        EXPECT_EQ(Read("w.ini"), utf16(u"[File]\r\nFile=C:\\Caf\u00e9.vis\r\n[Communication]\r\nCom=4\r\n", bigEndian));

        // Text it cannot hold (a Greek letter, a cut-off last character): left alone.
        for (const std::string& unreadable :
             {utf16(u"[File]\r\nFile=\u03a9.vis\r\n", bigEndian), readable.substr(0, readable.size() - 1)}) {
            Put("u.ini", unreadable);
            {
                TIniFile ini(dir + "u.ini");
                // A file it cannot decode reads as having no sections at all.
                EXPECT_TRUE(ini.ReadSections().empty());
                ini.WriteInteger("Communication", "Com", 4);
                EXPECT_FALSE(ini.UpdateFile());
            }  // nor at destruction
            // Neither UpdateFile nor the destructor touched the undecodable file.
            EXPECT_EQ(Read("u.ini"), unreadable);
        }
    }
}
