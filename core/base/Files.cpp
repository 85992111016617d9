/*
 * Provides the program's file operations with paths kept as 1252 text, converted to the system's
 * UTF-8 by FsPath at each system call. Names read back from directories go through PathFromFs, and
 * entries it cannot convert are skipped. On top of this sit case-insensitive mask matching and
 * lookup (ListFilesByMask, ResolveFileName, NewFilePath) and program-folder lookup. The file also
 * holds DOS date packing, path string helpers, whole-file reading, and atomic replacement through
 * a temporary file beside the target.
 */
#include "Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Codec1252.h"

#include "Utils.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Glob with '*' and '?', iterative with one backtrack point (linear enough for file names).
bool Glob(const std::string& name, const std::string& mask) {
    // starM and starN remember the last '*' and where its match began. On a mismatch the star
    // takes one more character and matching resumes after it. Characters compare through FoldCase,
    // so "AB.TXT" matches "*.txt".
    size_t n = 0, m = 0, starM = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || FoldCase(mask[m]) == FoldCase(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

bool StatPath(const std::string& path, struct stat& st) {
    return !path.empty() && ::stat(FsPath(path).c_str(), &st) == 0;
}

// The program folder as the system names it (UTF-8), with its trailing separator.
std::string ExeDirectoryAndName(std::string* name) {
    char buf[PATH_MAX];
    // readlink does not terminate the buffer, hence one byte of room and the explicit length.
    const ssize_t len = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (len <= 0) {
        if (name) *name = "panelwright";
        return "./";
    }
    std::string exe(buf, static_cast<size_t>(len));
    const size_t slash = exe.rfind('/');
    if (name) *name = exe.substr(slash + 1);
    return exe.substr(0, slash + 1);
}

// As the system gives it (UTF-8).
std::string HomeFolder() {
    const char* home = std::getenv("PANELWRIGHT_HOME");
    // An unset or empty variable means no home folder, and the callers fall back to the
    // executable's folder.
    if (!home || !*home) return "";
    std::string folder = home;
    if (folder.back() != '/') folder += '/';
    return folder;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            // An interrupted write is retried, and a short write continues from done until every
            // byte is out.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

// Position of the extension's dot in the last path element, npos when none.
size_t ExtDot(const std::string& path) {
    for (size_t i = path.size(); i-- > 0;) {
        if (path[i] == '.') return i;
        // A dot before the last separator belongs to a folder, so "dir.x/name" has no extension.
        if (IsSeparator(path[i])) break;
    }
    return std::string::npos;
}

}  // namespace

std::string FsPath(const std::string& path1252) { return Cp1252ToUtf8(path1252); }

bool PathFromFs(const std::string& fsName, std::string& out1252) {
    bool ok = true;
    std::string bytes = Utf8ToCp1252(fsName, &ok);
    if (!ok) return false;
    out1252 = std::move(bytes);
    return true;
}

namespace {
// A name the system gave, as program text; characters 1252 cannot hold become '?'
// (only where the caller has been told, see ProgramFolderUsable).
std::string ProgramText(const std::string& fsName) {
    std::string out;
    // When the name does not convert exactly, the lossy conversion with '?' is returned instead of
    // failing.
    return PathFromFs(fsName, out) ? out : Utf8ToCp1252(fsName);
}

std::string FsProgramFolder() {
    const std::string home = HomeFolder();
    return home.empty() ? ExeDirectoryAndName(nullptr) : home;
}
}  // namespace

std::string ProgramFolder() { return ProgramText(FsProgramFolder()); }

std::string ProgramPath() {
    const std::string home = HomeFolder();
    // With a home folder set, the program path is a fixed name inside it rather than the
    // executable's own path.
    if (!home.empty()) return ProgramText(home + "panelwright");
    std::string name;
    const std::string dir = ExeDirectoryAndName(&name);
    return ProgramText(dir + name);
}

bool ProgramFolderUsable() {
    std::string folder;
    // False when the folder's name holds a character 1252 cannot hold, which is the case where
    // ProgramFolder shows '?' for it.
    return PathFromFs(FsProgramFolder(), folder);
}

std::string NativePath(const std::string& windowsStyle) {
    std::string out = windowsStyle;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool MatchesMask(const std::string& name, const std::string& mask) {
    if (Glob(name, mask)) return true;
    // As on Windows, "name.*" also matches a name without an extension ("*.*" matches all).
    if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return Glob(name, mask.substr(0, mask.size() - 2));
    return false;
}

std::vector<std::string> ListFilesByMask(const std::string& pathMask, bool withPath) {
    const std::string native = NativePath(pathMask);
    const size_t slash = native.rfind('/');
    // The part after the last '/' is the mask; with no '/', the current folder is listed.
    const std::string folder = slash == std::string::npos ? "" : native.substr(0, slash + 1);
    const std::string mask = native.substr(folder.size());
    std::vector<std::string> names;
    if (mask.empty()) return names;
    DIR* dir = ::opendir(folder.empty() ? "." : FsPath(folder).c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        // A name 1252 cannot hold is no name the program could use: left out.
        std::string name;
        if (!PathFromFs(e->d_name, name) || !MatchesMask(name, mask)) continue;
        struct stat st;
        // Folders and other entries that are not regular files are left out.
        if (!StatPath(folder + name, st) || !S_ISREG(st.st_mode)) continue;
        names.push_back(name);
    }
    ::closedir(dir);
    // readdir order is arbitrary; callers rely on name order ("first listed wins").
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string fa = FoldCase(a), fb = FoldCase(b);
        // Names equal after folding are ordered by their bytes, so the order is fixed whatever
        // readdir returns.
        return fa != fb ? fa < fb : a < b;
    });
    if (withPath)
        for (std::string& n : names) n = folder + n;
    return names;
}

std::string ResolveFileName(const std::string& folder, const std::string& name, std::string* error) {
    // An exact existing file wins without scanning the folder.
    if (FileExists(folder + name)) return folder + name;
    const std::string folded = FoldCase(name);
    std::vector<std::string> matches;
    DIR* dir = ::opendir(folder.empty() ? "." : FsPath(folder).c_str());
    if (dir) {
        while (const dirent* e = ::readdir(dir)) {
            std::string entry;
            if (!PathFromFs(e->d_name, entry)) continue;
            // FileExists refuses folders, so a folder differing only in case is no match.
            if (FoldCase(entry) == folded && FileExists(folder + entry)) matches.push_back(entry);
        }
        ::closedir(dir);
    }
    if (matches.size() == 1) return folder + matches[0];
    if (matches.size() > 1 && error) {
        std::sort(matches.begin(), matches.end());
        std::string names;
        for (const std::string& m : matches) names += (names.empty() ? "" : ", ") + m;
        *error = "Several files match " + name + " (" + names + ") in " + folder;
    }
    return "";
}

bool IsBareName(const std::string& name) {
    // Any ".." rejects the name, so "a..b" is refused as well.
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool IsClearName(const std::string& name) {
    if (!IsBareName(name)) return false;
    const auto blank = [](char c) { return c == ' ' || c == '\xA0'; };
    if (blank(name.front()) || blank(name.back())) return false;
    // The undefined bytes are the ones the table carries as C1 control characters.
    for (const char c : name) {
        const char32_t code = Cp1252ToUnicode(static_cast<uint8_t>(c));
        // The five undefined bytes decode into U+0080..U+009F and are refused; the other bytes
        // from 0x80 to 0x9F decode above that range.
        if (code >= 0x80 && code <= 0x9F) return false;
    }
    return true;
}

std::string NewFilePath(const std::string& folder, const std::string& name, bool& exists, std::string& error) {
    exists = false;
    error.clear();
    if (!IsBareName(name)) {
        error = "Write a file name without folders.";
        return "";
    }
    const std::string stem = ChangeFileExt(name, "");
    // The stem is checked too, so "name .txt" fails because its stem "name " ends in a blank.
    if (!IsClearName(name) || !IsClearName(stem)) {
        const auto blank = [](char c) { return c == ' ' || c == '\xA0'; };
        // The blank message needs a stem that is not all blank; " .txt" (stem " ") gets the
        // general message.
        const bool blanks = !Trim(stem).empty() && (blank(name.front()) || blank(name.back()) || blank(stem.back()));
        error = blanks ? "A file name cannot begin or end with a blank." : "Choose another name";
        return "";
    }
    // Everything the folder holds under the name in some case, files and folders alike.
    const std::string folded = FoldCase(name);
    std::vector<std::string> same;
    bool exact = false;
    if (DIR* dir = ::opendir(folder.empty() ? "." : FsPath(folder).c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            std::string entry;
            if (!PathFromFs(e->d_name, entry) || FoldCase(entry) != folded) continue;
            same.push_back(entry);
            exact = exact || entry == name;
        }
        ::closedir(dir);
    }
    if (same.empty()) return folder + name;
    std::sort(same.begin(), same.end());
    // An exact match wins even among several case variants; otherwise a single variant is taken;
    // otherwise the name is ambiguous.
    const std::string found = exact ? name : same.size() == 1 ? same[0] : "";
    if (found.empty()) {
        std::string names;
        for (const std::string& m : same) names += (names.empty() ? "" : ", ") + m;
        error = "Several files match " + name + " (" + names + ") in " + folder;
        return "";
    }
    // A match that is not a file cannot be written over.
    if (!FileExists(folder + found)) {
        error = "A folder is named " + found + ": choose another name.";
        return "";
    }
    // exists tells the caller an existing file will be overwritten, under the spelling the folder
    // uses.
    exists = true;
    return folder + found;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return StatPath(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& path) {
    if (path.empty()) return false;
    ::mkdir(FsPath(path).c_str(), 0777);
    return DirectoryExists(path);
}

bool DeleteFileAt(const std::string& path) {
    struct stat st;
    const std::string fs = FsPath(path);
    // lstat is used so that a symbolic link is itself removed rather than its target; folders are
    // refused.
    if (path.empty() || ::lstat(fs.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(fs.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return !from.empty() && !to.empty() && ::rename(FsPath(from).c_str(), FsPath(to).c_str()) == 0;
}

bool FileAgeParts(const std::string& path, TDateParts& out) {
    struct stat st;
    if (!StatPath(path, st) || S_ISDIR(st.st_mode)) return false;
    return LocalDateParts(static_cast<int64_t>(st.st_mtime), out);
}

int32_t FileAge(const std::string& path) {
    TDateParts p;
    if (!FileAgeParts(path, p)) return -1;
    return DateTimeToDosDateTime(p);
}

int32_t DateTimeToDosDateTime(const TDateParts& p) {
    // The format holds 1980..2107; dates outside clamp to its ends rather than
    // spilling into the neighbouring bit fields.
    TDateParts c = p;
    // Dates before 1980 become 1980-01-01 00:00:00, and dates after 2107 become 2107-12-31
    // 23:59:58.
    if (c.year < 1980) c = TDateParts{1980, 1, 1, 0, 0, 0, 0};
    if (c.year > 2107) c = TDateParts{2107, 12, 31, 23, 59, 58, 0};
    // The fields pack as year-1980 in 7 bits, month 4, day 5, hour 5, minute 6 and second/2 in 5.
    // Example: 1980-01-01 00:00:00 gives 0x00210000.
    const uint32_t v = (static_cast<uint32_t>(c.year - 1980) << 25) |
                       (static_cast<uint32_t>(c.month & 0x0F) << 21) |
                       (static_cast<uint32_t>(c.day & 0x1F) << 16) |
                       (static_cast<uint32_t>(c.hour & 0x1F) << 11) |
                       (static_cast<uint32_t>(c.minute & 0x3F) << 5) |
                       (static_cast<uint32_t>((c.second / 2) & 0x1F));
    return static_cast<int32_t>(v);
}

TDateParts DosDateTimeToParts(uint32_t dos) {
    TDateParts p;
    p.year = static_cast<int>((dos >> 25) & 0x7F) + 1980;
    p.month = static_cast<int>((dos >> 21) & 0x0F);
    p.day = static_cast<int>((dos >> 16) & 0x1F);
    p.hour = static_cast<int>((dos >> 11) & 0x1F);
    p.minute = static_cast<int>((dos >> 5) & 0x3F);
    // Seconds come back even: 59 is stored as 29 and reads as 58.
    p.second = static_cast<int>(dos & 0x1F) * 2;
    return p;
}

std::string ExtractFileName(const std::string& path) {
    for (size_t i = path.size(); i-- > 0;)
        if (IsSeparator(path[i])) return path.substr(i + 1);
    return path;
}

std::string ExtractFileExt(const std::string& path) {
    const size_t dot = ExtDot(path);
    return dot == std::string::npos ? "" : path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    const size_t dot = ExtDot(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ext;
}

bool ReadFileBytes(const std::string& path, std::string& out) {
    if (path.empty()) return false;
    const int fd = ::open(FsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string data;
    // Only regular files report a usable size, so only they get the buffer reserved ahead.
    if (S_ISREG(st.st_mode)) data.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (r == 0) break;
        data.append(buf, static_cast<size_t>(r));
    }
    ::close(fd);
    // out changes only on success; a failed read leaves it as it was.
    out.swap(data);
    return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    // From here on every name is the system's (UTF-8).
    const std::string fsPath = FsPath(path);
    // Through a symbolic link, replace the file it points to and keep the link.
    std::string target = fsPath;
    struct stat lst;
    // A path is resolved only when it is itself a link; if realpath fails, the link path stays the
    // target.
    if (::lstat(fsPath.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(fsPath.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // An existing target must be a writable non-folder; a missing one is created.
    if (exists && (S_ISDIR(st.st_mode) || ::access(target.c_str(), W_OK) != 0)) return false;

    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = target.substr(dir.size());
    std::random_device rd;
    std::string temp;
    int fd = -1;
    // O_EXCL makes each temporary name a fresh file. Up to 16 names are tried, and any error other
    // than EEXIST gives up at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = dir + TempNameBeside(base, ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(rd() % 1000000));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes);
    // The new file takes the old one's permission bits. The fsync comes before the rename so the
    // data is on disk before the name switches.
    if (ok && exists) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    // On any failure the temporary file is removed and the target is left as it was.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

std::string TempNameBeside(const std::string& base, const std::string& tail) {
    // Keeps the leading '.', the base and the tail within NAME_MAX. When the base is cut, the cut
    // moves back off UTF-8 continuation bytes so no character is split.
    const size_t room = NAME_MAX - 1 - tail.size();
    size_t keep = base.size();
    if (keep > room) {
        keep = room;
        while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    }
    return "." + base.substr(0, keep) + tail;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0, i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(text.substr(start, i - start));
            // "\r\n" counts as one break, and a lone '\r' or '\n' as one each: "a\r\nb\rc" gives
            // a, b, c. A trailing break adds no empty line.
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string NewFilePath(const std::string& path, bool& exists, std::string& error) {
    const size_t slash = path.rfind('/');
    const size_t at = slash == std::string::npos ? 0 : slash + 1;
    // Splits at the last '/', keeping it on the folder; with no '/', the folder is empty and the
    // whole path is the name.
    return NewFilePath(path.substr(0, at), path.substr(at), exists, error);
}
