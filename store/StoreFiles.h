#pragma once
// The small file layer under the project store: names that may be used in the
// folder, a sorted case-insensitive name set, program files as lines, and the
// operations that change the folder, replaceable so tests can make one fail.
#include <functional>
#include <string>
#include <unordered_map>

#include "Lists.h"

// A file or program name the store puts after its folder: not empty, no
// separator, no "..", no control character. Anything else could reach outside.
bool IsBareName(const std::string& name);

// A name the operator can tell from the others: bare, no blank (nor no-break space)
// at either end, and no byte 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
bool IsClearName(const std::string& name);

// Whether name begins with prefix, in any letter case (FoldCase).
bool BeginsWithNoCase(const std::string& name, const std::string& prefix);

// The folder as the store joins names to it: with a trailing "/" ("" stays "").
std::string FolderText(const std::string& folder);

// The names in one folder, files and folders alike, as a system that ignores letter
// case sees them: what a new name must differ from. Read once, when made.
class TFolderNames {
public:
    explicit TFolderNames(const std::string& folder);
    // How many entries have the name in some letter case.
    int Count(const std::string& name) const;
    bool Has(const std::string& name) const { return Count(name) > 0; }

private:
    std::unordered_map<std::string, int> Folded;
};

// Sorted, duplicate-free, compared without regard to letter case (FoldCase); the
// first spelling added stays.
class TSortedNames {
public:
    bool Add(const std::string& name);  // false when already there
    bool Contains(const std::string& name) const;
    bool Remove(const std::string& name);
    void Clear() { Items.clear(); }
    bool Empty() const { return Items.empty(); }
    size_t Size() const { return Items.size(); }
    const TStringList& Names() const { return Items; }

private:
    size_t LowerBound(const std::string& name) const;
    TStringList Items;
};
bool SameNameNoCase(const std::string& a, const std::string& b);

// What the store reads and changes the folder through. Rename replaces an
// existing target in one step and fails on a folder; Write replaces a whole
// file through a temporary file; Append adds to the end, creating the file.
struct TStoreFileOps {
    std::function<bool(const std::string& path, std::string& bytes)> Read;
    std::function<bool(const std::string& from, const std::string& to)> Rename;
    std::function<bool(const std::string& path)> Delete;
    std::function<bool(const std::string& path, const std::string& bytes)> Write;
    std::function<bool(const std::string& path, const std::string& text)> Append;

    static TStoreFileOps System();
};
