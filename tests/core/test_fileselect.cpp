/*
 * Exercises the helpers behind file selection: FilterItems splits a '|'-separated filter into
 * items, FilterMask takes the mask from an item's parentheses and DefaultExtensionOf derives a
 * default extension from it. AddDefaultExtension and IsSelectableFileName turn a typed name into a
 * path. ListMaskedFiles and ResolveSelectedPath match names against a folder's files, each test
 * building those files in its own TTempDir.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileSelect.h"
#include "TempDir.h"

TEST(FileSelect, FilterItemsMasksAndExtensions) {
    EXPECT_EQ(FilterItems("Text File (*.txt)|Bmp File (*.bmp)|All file (*.txt;*.bmp)"),
              (std::vector<std::string>{"Text File (*.txt)", "Bmp File (*.bmp)", "All file (*.txt;*.bmp)"}));
    EXPECT_EQ(FilterItems("Text File (*.txt)"), (std::vector<std::string>{"Text File (*.txt)"}));
    EXPECT_TRUE(FilterItems("").empty());
    EXPECT_EQ(FilterItems("A (*.a)||B (*.b)").size(), 1u);  // the first empty item ends the list
    std::string many;
    for (int i = 0; i < 120; ++i) many += "I (*.i)|";
    // 120 items are given but only 100 come back, so the list is capped at 100 items.
    EXPECT_EQ(FilterItems(many).size(), 100u);

    struct Case {
        const char* item;
        const char* mask;
        const char* ext;
    };
    // Only a single mask with a fixed extension yields a default extension; a list of masks, "*.*"
    // or a bare "*" yield "", and an empty item falls back to the mask "*.*".
    const std::vector<Case> cases = {
        {"Text File (*.txt)", "*.txt", ".txt"},
        {"All file (*.txt;*.bmp)", "*.txt;*.bmp", ""},
        {"Any (*.*)", "*.*", ""},
        {"Any (*)", "*", ""},
        {"", "*.*", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilterMask(c.item), c.mask) << c.item;
        EXPECT_EQ(DefaultExtensionOf(FilterMask(c.item)), c.ext) << c.item;
    }
}

TEST(FileSelect, TypedNames) {
    struct Case {
        const char* name;
        const char* ext;
        const char* path;
    };
    // A typed name gets the default extension in place of any other it has ("page.bmp" becomes
    // "page.txt"); with no default it keeps its own, ".*" adds nothing, and an empty name yields
    // "" rather than the folder.
    const std::vector<Case> cases = {
        {"page", ".txt", "/f/page.txt"},   {"page.bmp", ".txt", "/f/page.txt"}, {"page.txt", ".txt", "/f/page.txt"},
        {"page.bmp", "", "/f/page.bmp"},   {"page", ".*", "/f/page"},           {"", ".txt", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AddDefaultExtension("/f", c.name, c.ext), c.path) << c.name;
    EXPECT_EQ(AddDefaultExtension("/f/", "a", ".txt"), "/f/a.txt");

    for (const char* ok : {"page", "page.txt", "my page 2.txt", "caf\xE9.txt", "a.b.c"}) EXPECT_TRUE(IsSelectableFileName(ok)) << ok;
    // Refused: empty or blank names, a separator of either kind, "..", control characters such as
    // tab or CR, and "a..b" too.
    for (const char* bad : {"", "   ", "../x", "..", "a/b", "a\\b", "/etc/passwd", "a\tb", "x\r", "a..b"})
        EXPECT_FALSE(IsSelectableFileName(bad)) << bad;
}

TEST(FileSelect, ListsMatchingFilesByName) {
    TTempDir dir;
    for (const char* n : {"b.txt", "A.TXT", "c.bmp", "d.prg", "e.txt.bak"}) dir.Write(n, "x");
    dir.Write("sub.txt/inner.txt", "x");  // a folder is no file
    // The folder sub.txt matches the mask but is left out, and names come in case-folded order, so
    // "A.TXT" precedes "b.txt".
    EXPECT_EQ(ListMaskedFiles(dir.path(), "*.txt"), (std::vector<std::string>{"A.TXT", "b.txt"}));
    EXPECT_EQ(ListMaskedFiles(dir.path(), "*.txt;*.bmp"), (std::vector<std::string>{"A.TXT", "b.txt", "c.bmp"}));
    EXPECT_EQ(ListMaskedFiles(dir.path(), "*.*").size(), 5u);
    EXPECT_TRUE(ListMaskedFiles(dir.path(), "../*").empty());
}

// A name that differs from an existing file only in letter case is that file; an exact name wins;
// several case variants without the exact one are an error, not a new file.
TEST(FileSelect, ChosenNamesFindTheirFileWhateverTheCase) {
    TTempDir dir;
    for (const char* n : {"UPPER.TXT", "Mixed.Txt", "both.txt", "BOTH.TXT", "twin.TXT", "Twin.txt"}) dir.Write(n, "x");
    const std::string f = dir.path();
    struct Case {
        const char* name;
        const char* ext;
        std::string path;
    };
    // "both" gets ".txt" and so spells both.txt exactly, which wins over BOTH.TXT; "new" matches
    // nothing and becomes the path of a new file.
    const std::vector<Case> cases = {
        {"UPPER", ".txt", f + "UPPER.TXT"},    {"UPPER.TXT", ".txt", f + "UPPER.TXT"},
        {"upper.txt", ".txt", f + "UPPER.TXT"}, {"mixed", ".txt", f + "Mixed.Txt"},
        {"both", ".txt", f + "both.txt"},        {"BOTH.TXT", "", f + "BOTH.TXT"},
        {"new", ".txt", f + "new.txt"},          {"", ".txt", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveSelectedPath(f, c.name, c.ext), c.path) << c.name;
    std::string error;
    // "TWIN" plus ".txt" is spelled exactly by neither twin.TXT nor Twin.txt, so no path comes
    // back and the error names both.
    EXPECT_EQ(ResolveSelectedPath(f, "TWIN", ".txt", &error), "");
    EXPECT_NE(error.find("Twin.txt"), std::string::npos) << error;
    EXPECT_NE(error.find("twin.TXT"), std::string::npos) << error;
}
