#include "StoreFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Files.h"
#include "Utils.h"

namespace {

int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(FoldCase(a[i]));
        const unsigned char y = static_cast<unsigned char>(FoldCase(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

bool BeginsWithNoCase(const std::string& name, const std::string& prefix) {
    return name.size() >= prefix.size() && CompareNoCase(name.substr(0, prefix.size()), prefix) == 0;
}

std::string FolderText(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

bool SameNameNoCase(const std::string& a, const std::string& b) { return CompareNoCase(a, b) == 0; }

TFolderNames::TFolderNames(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : FsPath(folder).c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string fsName = e->d_name;
        std::string name;
        // A name 1252 cannot hold is no name the store could make.
        if (fsName == "." || fsName == ".." || !PathFromFs(fsName, name)) continue;
        ++Folded[FoldCase(name)];
    }
    ::closedir(dir);
}

int TFolderNames::Count(const std::string& name) const {
    const auto it = Folded.find(FoldCase(name));
    return it == Folded.end() ? 0 : it->second;
}

size_t TSortedNames::LowerBound(const std::string& name) const {
    return static_cast<size_t>(std::lower_bound(Items.begin(), Items.end(), name,
                                                [](const std::string& a, const std::string& b) {
                                                    return CompareNoCase(a, b) < 0;
                                                }) -
                               Items.begin());
}

bool TSortedNames::Add(const std::string& name) {
    const size_t at = LowerBound(name);
    if (at < Items.size() && CompareNoCase(Items[at], name) == 0) return false;
    Items.insert(Items.begin() + static_cast<std::ptrdiff_t>(at), name);
    return true;
}

bool TSortedNames::Contains(const std::string& name) const {
    const size_t at = LowerBound(name);
    return at < Items.size() && CompareNoCase(Items[at], name) == 0;
}

bool TSortedNames::Remove(const std::string& name) {
    const size_t at = LowerBound(name);
    if (at >= Items.size() || CompareNoCase(Items[at], name) != 0) return false;
    Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

const char* const TFolderLock::FileName = ".store.lock";

bool TFolderLock::IsLockName(const std::string& name) { return SameNameNoCase(name, FileName); }

namespace {

// For writing when it can be; else (another user's file, read-only media) for reading,
// which flock takes as well. No link is followed and no FIFO waited on.
int OpenLockFile(const std::string& path) {
    constexpr int how = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | how, 0666);
    if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) return fd;
    return ::open(path.c_str(), O_RDONLY | how);
}

}  // namespace

TFolderLock::TFolderLock(const std::string& folder, const std::function<void()>& waiting)
    : Path(FsPath(FolderText(folder.empty() ? "./" : folder)) + FileName) {
    bool told = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    for (;;) {
        const int fd = OpenLockFile(Path);
        if (fd < 0) return;
        struct stat held;
        // Only a plain file is the lock: a folder or FIFO of its name locks nothing.
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return;
        }
        int r = ::flock(fd, LOCK_EX | LOCK_NB);
        while (r != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
            if (waiting && !told) waiting();
            told = true;
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            r = ::flock(fd, LOCK_EX | LOCK_NB);
        }
        if (r != 0) {
            ::close(fd);
            return;
        }
        // The holder before us removes the file as it lets go: a lock on a file that
        // is no longer the folder's locks nothing, so take the one that is there now.
        struct stat named;
        if (::lstat(Path.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            Fd = fd;
            // Another user's file stays: removing it is not ours to do, and leaving
            // it locks as well (the next one takes the same file).
            Own = held.st_uid == ::geteuid();
            return;
        }
        ::close(fd);
    }
}

TFolderLock::~TFolderLock() {
    if (Fd < 0) return;
    // Removed before it is let go: whoever takes the old file next sees it is no longer the folder's.
    if (Own) ::unlink(Path.c_str());
    ::close(Fd);
}

TStoreFileOps TStoreFileOps::System() {
    TStoreFileOps ops;
    ops.Read = [](const std::string& path, std::string& bytes) { return ReadFileBytes(path, bytes); };
    ops.Rename = [](const std::string& from, const std::string& to) {
        return RenameFile(from, to);
    };
    ops.Delete = [](const std::string& path) { return DeleteFileAt(path); };
    ops.Write = [](const std::string& path, const std::string& bytes) { return WriteFileAtomic(path, bytes); };
    ops.Append = [](const std::string& path, const std::string& text) { return AppendTextToFile(path, text); };
    return ops;
}
