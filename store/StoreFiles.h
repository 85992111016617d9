#pragma once
// The small file layer under the project store: names that may be used in the
// folder, a sorted case-insensitive name set, program files as lines, and the
// operations that change the folder, replaceable so tests can make one fail.
#include <functional>
#include <string>

#include "Lists.h"

// A file or program name the store puts after its folder: not empty, no
// separator, no "..", no control character. Anything else could reach outside.
bool IsBareName(const std::string& name);

// Whether name begins with prefix, in any ASCII letter case.
bool BeginsWithNoCase(const std::string& name, const std::string& prefix);

// The folder as the store joins names to it: with a trailing "/" ("" stays "").
std::string FolderText(const std::string& folder);

// Sorted, duplicate-free, compared without regard to ASCII letter case; the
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
