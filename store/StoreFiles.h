#pragma once
// The small file layer under the project store: a sorted case-insensitive name
// set, the folder's names as a case-blind system sees them, the folder's lock, and
// the operations that change the folder, replaceable so tests can make one fail.
// The names the store may use follow the file-name rule of Files.h (IsBareName,
// IsClearName).
#include <functional>
#include <string>
#include <unordered_map>

#include "Files.h"
#include "Lists.h"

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

// The folder's lock: a hidden file beside the store's files, held with flock(2) for
// as long as this lives, so that one store at a time changes the folder, in this
// process or another (each lock is its own open file). A lock file this process may
// not write (another user's, or on read-only media) is locked through a read-only
// descriptor, which flock takes as well. When no lock can be had (the file cannot be
// made or opened, or what has its name is no plain file) Held() is false and the
// store changes nothing. The holder removes the file as it lets go when the file is
// its own; another user's stays, and locks as well for the next one.
class TFolderLock {
public:
    // waiting, when set, is called once when another holds the folder, before this waits.
    // A holder that keeps the folder longer than WaitMs (a hung process) is not waited
    // for: the lock is then not held.
    TFolderLock(const std::string& folder, const std::function<void()>& waiting);
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;
    bool Held() const { return Fd >= 0; }
    static const char* const FileName;
    // Whether name is the lock file's, in any letter case: no page or file may have it.
    static bool IsLockName(const std::string& name);
    static inline int WaitMs = 30000;

private:
    int Fd = -1;
    bool Own = false;  // the file is this user's to remove
    std::string Path;  // the system's name
};

// What the store reads and changes the folder through. Rename replaces an
// existing target in one step and fails on a folder; Write replaces a whole
// file through a temporary file; Append adds to the end, creating the file.
struct TStoreFileOps {
    std::function<bool(const std::string& path, std::string& bytes)> Read;
    std::function<bool(const std::string& from, const std::string& to)> Rename;
    std::function<bool(const std::string& path)> Delete;
    std::function<bool(const std::string& path, const std::string& bytes)> Write;
    std::function<bool(const std::string& path, const std::string& text)> Append;
    // Called when another store holds the folder's lock, before this one waits for it.
    std::function<void()> Waiting;

    static TStoreFileOps System();
};
