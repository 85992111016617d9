#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "Files.h"
#include "Lists.h"
#include "TempDir.h"

namespace {

class FilesTest : public ::testing::Test {
protected:
    void Touch(const std::string& name) { ASSERT_TRUE(WriteFileAtomic(dir + name, "x")); }
    TTempDir tmp{"pw-files"};
    const std::string dir = tmp.path();
    TScopedEnv home{"PANELWRIGHT_HOME"};  // the tests set it themselves
};

}  // namespace

TEST_F(FilesTest, ProgramFolderFollowsHomeOrTheExecutable) {
    unsetenv("PANELWRIGHT_HOME");
    const std::string exeFolder = ProgramFolder();
    ASSERT_FALSE(exeFolder.empty());
    EXPECT_EQ(exeFolder.back(), '/');
    EXPECT_EQ(ProgramPath(), exeFolder + "core_tests");
    EXPECT_TRUE(DirectoryExists(exeFolder));

    setenv("PANELWRIGHT_HOME", "/tmp/pw-home", 1);
    EXPECT_EQ(ProgramFolder(), "/tmp/pw-home/");
    EXPECT_EQ(ProgramPath(), "/tmp/pw-home/panelwright");
    setenv("PANELWRIGHT_HOME", "/tmp/pw-home/", 1);
    EXPECT_EQ(ProgramFolder(), "/tmp/pw-home/");
    setenv("PANELWRIGHT_HOME", "", 1);
    EXPECT_EQ(ProgramFolder(), exeFolder);

    EXPECT_EQ(NativePath("Font\\Internaz.tft"), "Font/Internaz.tft");
    EXPECT_EQ(NativePath("/a/b"), "/a/b");
}

TEST(FsPathTest, ProgramTextAndSystemNamesConvert) {
    EXPECT_EQ(FsPath("R\xE9sultats/L\xE4ufer.xls"), "R\xC3\xA9sultats/L\xC3\xA4ufer.xls");
    std::string back = "kept";
    EXPECT_TRUE(PathFromFs("R\xC3\xA9sultats/\xE2\x82\xAC", back));
    EXPECT_EQ(back, "R\xE9sultats/\x80");
    for (const char* fs : {"\xE4\xB8\xAD.txt", "bad\xE9.txt"}) {  // CJK; not UTF-8
        back = "kept";
        EXPECT_FALSE(PathFromFs(fs, back)) << fs;
        EXPECT_EQ(back, "kept");
    }
}

// Program paths are 1252; every call must reach the disk under the UTF-8 name, and
// names read back from a folder come back as 1252 (or not at all).
TEST_F(FilesTest, NamesBeyondAsciiReachTheDiskAsUtf8) {
    namespace fs = std::filesystem;
    const std::string folder = dir + "R\xE9sultats/";     // as the program holds it
    const std::string onDisk = dir + "R\xC3\xA9sultats/";  // as the file system does
    ASSERT_TRUE(CreateDir(folder));
    EXPECT_TRUE(fs::is_directory(onDisk));
    EXPECT_TRUE(DirectoryExists(folder));

    const std::string file = folder + "L\xE4ufer.xls";
    ASSERT_TRUE(WriteFileAtomic(file, "abc"));
    EXPECT_TRUE(fs::is_regular_file(onDisk + "L\xC3\xA4ufer.xls"));
    EXPECT_TRUE(AppendTextToFile(file, "de"));
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(file, bytes));
    EXPECT_EQ(bytes, "abcde");
    EXPECT_TRUE(FileExists(file));
    EXPECT_NE(FileAge(file), -1);
    EXPECT_EQ(ResolveFileName(folder, "l\xE4ufer.XLS"), file);

    // On disk: a name 1252 cannot hold, and one that is not UTF-8 at all; both left out.
    for (const char* other : {"\xE4\xB8\xAD.xls", "bad\xE9.xls"}) TTempDir::WriteBytes(onDisk + other, "x");
    EXPECT_EQ(ListFilesByMask(folder + "*.xls", true), std::vector<std::string>{file});
    EXPECT_EQ(ListFilesByMask(folder + "*.*", false), std::vector<std::string>{"L\xE4ufer.xls"});

    const std::string renamed = folder + "K\xF6nig \x80.xls";
    ASSERT_TRUE(RenameFile(file, renamed));
    EXPECT_TRUE(fs::is_regular_file(onDisk + "K\xC3\xB6nig \xE2\x82\xAC.xls"));
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(DeleteFileAt(renamed));
    EXPECT_FALSE(fs::exists(onDisk + "K\xC3\xB6nig \xE2\x82\xAC.xls"));
    EXPECT_FALSE(RenameFile(renamed, file));  // nothing there any more
}

// The system gives the program folder in UTF-8; inside it is 1252, and a folder 1252
// cannot hold is reported, since no program path could name its files.
TEST_F(FilesTest, ProgramFolderComesBackAs1252) {
    setenv("PANELWRIGHT_HOME", "/tmp/R\xC3\xA9sultats", 1);
    EXPECT_EQ(ProgramFolder(), "/tmp/R\xE9sultats/");
    EXPECT_EQ(ProgramPath(), "/tmp/R\xE9sultats/panelwright");
    EXPECT_TRUE(ProgramFolderUsable());
    setenv("PANELWRIGHT_HOME", "/tmp/\xC5\x81\xC3\xB3" "d\xC5\xBA", 1);  // Łódź
    EXPECT_FALSE(ProgramFolderUsable());
    EXPECT_EQ(ProgramFolder(), "/tmp/?\xF3" "d?/");
    unsetenv("PANELWRIGHT_HOME");
    EXPECT_TRUE(ProgramFolderUsable());
}

TEST_F(FilesTest, MasksMatchAsOnWindows) {
    const struct { const char* name; const char* mask; bool match; } cases[] = {
        {"a.TXT", "*.txt", true}, {"x.s19", "*.S19", true}, {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false}, {".txt", "?.txt", false}, {"readme", "*.*", true},
        {"readme", "readme.*", true}, {"a.b.c", "*.c", true}, {"a.txt", "*.bmp", false},
        {"abxc", "a*c", true}, {"abcd", "a*c", false}, {"aaa", "a*a*a", true},
        {"aa", "a*a*a", false}, {"anything", "*", true}, {"Power_V2.s19", "power*.s19", true},
        {"ab", "abc", false}, {"abc", "ab", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " / " << c.mask;
}

// Letters compare as the system that wrote the names does: the 1252 letters beyond
// ASCII in either case too (with the ASCII ones, every pair below), nothing else.
TEST_F(FilesTest, MasksFoldThe1252LettersAndNothingElse) {
    std::vector<std::pair<int, int>> pairs = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
    for (int c = 'A'; c <= 'Z'; ++c) pairs.push_back({c, c + 0x20});
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) pairs.push_back({c, c + 0x20});  // 0xD7 and 0xF7 are the signs x and /
    const auto paired = [&pairs](int a, int b) {
        for (const auto& [upper, lower] : pairs)
            if ((a == upper && b == lower) || (a == lower && b == upper)) return true;
        return false;
    };
    for (int n = 1; n < 256; ++n)
        for (int m = 1; m < 256; ++m) {
            if (m == '*' || m == '?') continue;
            const bool want = n == m || paired(n, m);
            const std::string name(1, static_cast<char>(n)), mask(1, static_cast<char>(m));
            ASSERT_EQ(MatchesMask("x" + name + ".txt", "X" + mask + ".TXT"), want) << std::hex << n << " / " << m;
        }
}

// A name finds its file the way the system that wrote it would: exact first, else the
// one name that differs only in letter case, accented letters included.
TEST_F(FilesTest, ResolvingANameFindsItWhateverTheLetterCase) {
    const struct {
        const char* onDisk;
        const char* asked;
        bool found;
    } cases[] = {
        {"caf\xE9.txt", "CAF\xC9.txt", true},
        {"CAF\xC9.TXT", "caf\xE9.txt", true},
        {"\x9Akoda \x9C\x9E\xFF.xls", "\x8AKODA \x8C\x8E\x9F.XLS", true},
        {"\xE0\xF0\xFE.s19", "\xC0\xD0\xDE.S19", true},
        {"a\x81.txt", "A\x81.txt", true},
        {"\xF7.txt", "\xD7.txt", false},  // signs, not letters
        {"stra\xDF" "e.txt", "STRASSE.TXT", false},
        {"caf\xE9.txt", "cafe.txt", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileAtomic(dir + c.onDisk, "x"));
        EXPECT_EQ(ResolveFileName(dir, c.asked), c.found ? dir + c.onDisk : "") << c.onDisk << " / " << c.asked;
        ASSERT_TRUE(DeleteFileAt(dir + c.onDisk));
    }
    // Two names that differ only in case: neither is taken, and the error names both.
    Touch("caf\xE9.txt");
    Touch("CAF\xC9.txt");
    std::string why;
    EXPECT_EQ(ResolveFileName(dir, "Caf\xE9.txt", &why), "");
    EXPECT_EQ(why, "Several files match Caf\xE9.txt (CAF\xC9.txt, caf\xE9.txt) in " + dir);
    EXPECT_EQ(ResolveFileName(dir, "caf\xE9.txt"), dir + "caf\xE9.txt");  // the exact one first
}

TEST_F(FilesTest, ListingTakesRegularFilesInNameOrder) {
    for (const char* n : {"B.txt", "a.txt", "A.txt", "c.TXT", "d.bmp", ".hidden.txt"}) Touch(n);
    ASSERT_TRUE(CreateDir(dir + "e.txt"));  // a folder is never listed
    ASSERT_EQ(symlink((dir + "B.txt").c_str(), (dir + "link.txt").c_str()), 0);
    ASSERT_EQ(symlink((dir + "gone").c_str(), (dir + "dangling.txt").c_str()), 0);

    // Case folded first ("B" after "a"), then raw bytes for names equal but for case.
    const std::vector<std::string> names = {".hidden.txt", "A.txt", "a.txt", "B.txt", "c.TXT", "link.txt"};
    EXPECT_EQ(ListFilesByMask(dir + "*.txt", false), names);
    std::vector<std::string> withPath;
    for (const auto& n : names) withPath.push_back(dir + n);
    EXPECT_EQ(ListFilesByMask(dir + "*.txt", true), withPath);

    // Windows separators in the mask, and a mask naming no folder at all.
    EXPECT_EQ(ListFilesByMask(NativePath(dir) + "sub\\*.txt", false), std::vector<std::string>{});
    ASSERT_TRUE(CreateDir(dir + "sub"));
    ASSERT_TRUE(WriteFileAtomic(dir + "sub/z.txt", ""));
    std::string winDir = dir;
    for (char& ch : winDir) if (ch == '/') ch = '\\';
    EXPECT_EQ(ListFilesByMask(winDir + "sub\\*.TXT", true), std::vector<std::string>{dir + "sub/z.txt"});
    EXPECT_TRUE(ListFilesByMask(dir + "missing/*.txt", false).empty());
    EXPECT_TRUE(ListFilesByMask(dir, false).empty());
}

TEST_F(FilesTest, DosDateTimePacksTwoSecondSteps) {
    const struct { TDateParts parts; uint32_t dos; } cases[] = {
        {{1980, 1, 1, 0, 0, 0, 0}, 0x00210000u},
        {{2024, 2, 29, 13, 45, 58, 0}, (44u << 25) | (2u << 21) | (29u << 16) | (13u << 11) | (45u << 5) | 29u},
        {{2107, 12, 31, 23, 59, 58, 0}, (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<uint32_t>(DateTimeToDosDateTime(c.parts)), c.dos);
        const TDateParts back = DosDateTimeToParts(c.dos);
        EXPECT_EQ(back.year, c.parts.year);
        EXPECT_EQ(back.month, c.parts.month);
        EXPECT_EQ(back.day, c.parts.day);
        EXPECT_EQ(back.hour, c.parts.hour);
        EXPECT_EQ(back.minute, c.parts.minute);
        EXPECT_EQ(back.second, c.parts.second);
    }
    EXPECT_EQ(DosDateTimeToParts(DateTimeToDosDateTime({2020, 6, 1, 10, 0, 59, 0})).second, 58);
    // Out of the format's range: clamped, never spilling into other fields.
    EXPECT_EQ(DateTimeToDosDateTime({1970, 1, 1, 0, 0, 0, 0}), 0x00210000);
    EXPECT_EQ(DosDateTimeToParts(DateTimeToDosDateTime({2200, 1, 1, 0, 0, 0, 0})).year, 2107);
}

TEST_F(FilesTest, FileAgeIsTheLocalModificationTime) {
    Touch("f.bin");
    std::tm tm{};
    tm.tm_year = 2023 - 1900;
    tm.tm_mon = 10;  // November
    tm.tm_mday = 5;
    tm.tm_hour = 14;
    tm.tm_min = 7;
    tm.tm_sec = 42;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    utimbuf times{t, t};
    ASSERT_EQ(utime((dir + "f.bin").c_str(), &times), 0);

    TDateParts p;
    ASSERT_TRUE(FileAgeParts(dir + "f.bin", p));
    EXPECT_EQ(p.year, 2023);
    EXPECT_EQ(p.month, 11);
    EXPECT_EQ(p.day, 5);
    EXPECT_EQ(p.hour, 14);
    EXPECT_EQ(p.minute, 7);
    EXPECT_EQ(p.second, 42);
    EXPECT_EQ(FileAge(dir + "f.bin"), DateTimeToDosDateTime({2023, 11, 5, 14, 7, 42, 0}));
    EXPECT_EQ(FileAge(dir + "none"), -1);
    EXPECT_FALSE(FileAgeParts(dir + "none", p));
}

TEST_F(FilesTest, FileNamePartsUseEitherSeparator) {
    const struct { const char* path; const char* name; const char* ext; const char* changed; } cases[] = {
        {"/a/b/c.txt", "c.txt", ".txt", "/a/b/c.ini"},
        {"Font\\Internaz.tft", "Internaz.tft", ".tft", "Font\\Internaz.ini"},
        {"/a.d/prog", "prog", "", "/a.d/prog.ini"},
        {"x.tar.gz", "x.tar.gz", ".gz", "x.tar.ini"},
        {"/a/b/", "", "", "/a/b/.ini"},
        {"", "", "", ".ini"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(ChangeFileExt(c.path, ".ini"), c.changed) << c.path;
    }
}

TEST_F(FilesTest, AtomicWriteKeepsBytesModeAndLinks) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string path = dir + "f.bin";
    ASSERT_TRUE(WriteFileAtomic(path, all));
    std::string back;
    ASSERT_TRUE(ReadFileBytes(path, back));
    EXPECT_EQ(back, all);

    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomic(path, "second"));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    ASSERT_EQ(symlink(path.c_str(), (dir + "link").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(dir + "link", "third"));
    struct stat lst;
    ASSERT_EQ(lstat((dir + "link").c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    ASSERT_TRUE(ReadFileBytes(path, back));
    EXPECT_EQ(back, "third");
    EXPECT_EQ(ListFilesByMask(dir + "*", false), (std::vector<std::string>{"f.bin", "link"}));  // no temporaries left

    EXPECT_FALSE(WriteFileAtomic(dir + "missing/x", "y"));
    EXPECT_FALSE(WriteFileAtomic(dir.substr(0, dir.size() - 1), "y"));  // a folder
    back = "kept";
    EXPECT_FALSE(ReadFileBytes(dir + "none", back));
    EXPECT_FALSE(ReadFileBytes(dir, back));
    EXPECT_EQ(back, "kept");
}

// The temporary file beside the target must not make a name the system takes too long.
TEST_F(FilesTest, AtomicWriteTakesNamesAsLongAsTheSystemDoes) {
    const struct {
        std::string name;  // 1252
        bool fits;         // 255 bytes at most on disk
    } cases[] = {
        {std::string(255, 'a'), true},
        {std::string(127, '\xE9') + "a", true},   // 254 + 1 bytes as UTF-8
        {std::string(85, '\x80'), true},          // the euro sign is 3 bytes
        {std::string(200, 'b') + std::string(27, '\xE4') + "x", true},
        {std::string(256, 'a'), false},
        {std::string(128, '\xE9'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WriteFileAtomic(dir + c.name, "bytes"), c.fits) << c.name.size();
        std::string back;
        EXPECT_EQ(ReadFileBytes(dir + c.name, back), c.fits);
        EXPECT_EQ(ListFilesByMask(dir + "*", false), c.fits ? std::vector<std::string>{c.name} : std::vector<std::string>{});
        if (!c.fits) continue;
        EXPECT_EQ(back, "bytes");
        EXPECT_TRUE(WriteFileAtomic(dir + c.name, "again"));  // over an existing file too
        EXPECT_EQ(ListFilesByMask(dir + "*", false), std::vector<std::string>{c.name});  // no temporary left
        ASSERT_TRUE(DeleteFileAt(dir + c.name));
    }
}

// The temporary name beside a target whose name fills what one name may hold is cut
// at a letter's boundary, whatever the letters' widths and the tail's length.
TEST(AtomicWriteTest, TemporaryNamesAreCutBetweenLetters) {
    const std::string twoByte = FsPath(std::string(127, '\xE9') + "a");  // 255 bytes
    const std::string threeByte = FsPath(std::string(85, '\x80'));       // 255 bytes
    for (const std::string& base : {twoByte, threeByte})
        for (const std::string tail : {".tmp1234-56789", ".tmp1234-567890", ".tmp12345-567890"}) {
            const std::string temp = TempNameBeside(base, tail);
            const std::string what = std::to_string(base.size()) + tail;
            EXPECT_LE(temp.size(), size_t(NAME_MAX)) << what;
            EXPECT_GE(temp.size(), size_t(NAME_MAX) - 2) << what;  // cut no further than the letter
            EXPECT_EQ(temp.substr(temp.size() - tail.size()), tail) << what;
            const std::string kept = temp.substr(1, temp.size() - 1 - tail.size());
            EXPECT_EQ(base.compare(0, kept.size(), kept), 0) << what;
            std::string back;
            EXPECT_TRUE(PathFromFs(temp, back)) << what << ": cut inside a letter";
        }
    EXPECT_EQ(TempNameBeside("short.txt", ".tmp1-2"), ".short.txt.tmp1-2");
}

// The rule for a name the operator gives a new file: one file a name whatever its
// letter case (the one there is taken, in its own spelling), no blank at either end
// of the name or of the name without its extension, and nothing but one file in the way.
TEST_F(FilesTest, NewFileNamesFollowTheNameRule) {
    Touch("Alpha.prg");
    Touch("Twin.prg");
    Touch("TWIN.prg");
    Touch("Caf\xE9.txt");
    ASSERT_TRUE(CreateDir(dir + "Dir.prg"));
    const std::string blank = "A file name cannot begin or end with a blank.";
    const std::string other = "Choose another name";
    const struct {
        std::string name;
        std::string path;  // "" when refused
        bool exists;
        std::string error;
    } cases[] = {
        {"Alpha.prg", dir + "Alpha.prg", true, ""},
        {"alpha.prg", dir + "Alpha.prg", true, ""},
        {"ALPHA.PRG", dir + "Alpha.prg", true, ""},
        {"CAF\xC9.TXT", dir + "Caf\xE9.txt", true, ""},
        {"Beta.prg", dir + "Beta.prg", false, ""},
        {"Be ta.prg", dir + "Be ta.prg", false, ""},
        {"Beta", dir + "Beta", false, ""},
        {"Twin.prg", dir + "Twin.prg", true, ""},  // the exact one first
        {"Beta .prg", "", false, blank},
        {" Beta.prg", "", false, blank},
        {"Beta.prg ", "", false, blank},
        {"Beta\xA0.prg", "", false, blank},
        {"Beta ", "", false, blank},
        {"   .prg", "", false, other},
        {".prg", "", false, other},
        {"Be\x81ta.prg", "", false, other},
        {"../Beta.prg", "", false, "Write a file name without folders."},
        {"twin.prg", "", false, "Several files match twin.prg (TWIN.prg, Twin.prg) in " + dir},
        {"dir.PRG", "", false, "A folder is named Dir.prg: choose another name."},
    };
    for (const auto& c : cases) {
        bool exists = !c.exists;
        std::string error = "stale";
        EXPECT_EQ(NewFilePath(dir, c.name, exists, error), c.path) << c.name;
        EXPECT_EQ(exists, c.exists) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    for (const std::string name : {"Show", "Sh ow", "Show\x80\x9C\xFF"}) EXPECT_TRUE(IsClearName(name)) << name;
    for (const std::string name : {"Show ", " Show", "\xA0Show", "Show\x9D", "", "a/b"}) EXPECT_FALSE(IsClearName(name)) << name;
}

TEST_F(FilesTest, FolderAndFileChecks) {
    EXPECT_TRUE(CreateDir(dir + "d"));
    EXPECT_TRUE(CreateDir(dir + "d"));  // already there
    EXPECT_FALSE(CreateDir(dir + "x/y"));  // one level only
    EXPECT_TRUE(DirectoryExists(dir + "d"));
    EXPECT_FALSE(FileExists(dir + "d"));
    Touch("f");
    EXPECT_TRUE(FileExists(dir + "f"));
    EXPECT_FALSE(DirectoryExists(dir + "f"));
    EXPECT_FALSE(DeleteFileAt(dir + "d"));
    EXPECT_TRUE(DeleteFileAt(dir + "f"));
    EXPECT_FALSE(FileExists(dir + "f"));
    EXPECT_FALSE(DeleteFileAt(dir + "f"));
    EXPECT_FALSE(FileExists(""));
}

TEST_F(FilesTest, SplitLinesAtAnyLineEnd) {
    using V = std::vector<std::string>;
    const struct { std::string text; V lines; } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"\r\n", {""}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
        {std::string("x\0y\r\n", 5), {std::string("x\0y", 3)}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}
