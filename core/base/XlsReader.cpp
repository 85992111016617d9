#include "XlsReader.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "Codec1252.h"
#include "Files.h"
#include "Platform.h"

extern char** environ;

namespace {

constexpr const char* ReaderName = "panelwright-xlsread";
// The answer of the largest sheet the caller could ask for is far below this.
constexpr size_t MaxAnswerBytes = 32u << 20;
// One cell's text: 32,767 UTF-16 units as UTF-8.
constexpr size_t MaxTextBytes = 3 * 32767;

std::string& ReaderOverride() {
    static std::string path;
    return path;
}
int& ReaderTimeoutMs() {
    static int ms = XlsReadTimeoutMs;
    return ms;
}

std::string ReaderProgram() {
    if (!ReaderOverride().empty()) return ReaderOverride();
    char buf[PATH_MAX];
    const ssize_t len = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (len > 0) {
        std::string exe(buf, static_cast<size_t>(len));
        const std::string beside = exe.substr(0, exe.rfind('/') + 1) + ReaderName;
        if (::access(beside.c_str(), X_OK) == 0) return beside;
    }
#ifdef PW_XLS_READER_BUILT
    return PW_XLS_READER_BUILT;
#else
    return ReaderName;
#endif
}

// The deadline is real time whatever clock the program has installed.
using Clock = std::chrono::steady_clock;
// The window stays alive while the reader works: the wait pumps this often.
constexpr auto PumpEvery = std::chrono::milliseconds(100);
constexpr int PumpEveryMs = static_cast<int>(PumpEvery.count());
// A read runs; a second one started from inside its pump is refused.
bool g_reading = false;

int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// How a run of the reader ended.
enum class TRun {
    Answered,    // by itself, with exit code 0, before the deadline, no more than MaxAnswerBytes
    NotStarted,  // the program could not be started
    Late,        // still answering, or not yet ended, at the deadline
    Failed,      // anything else
};

// Runs the reader with args; its standard output in out. A reader that is late or talks
// too much is killed; either way it is reaped before this returns.
TRun RunReader(const std::vector<std::string>& args, std::string& out) {
    out.clear();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return TRun::NotStarted;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Signals the program ignores or blocks are the reader's default again.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return TRun::NotStarted;
    }

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ReaderTimeoutMs());
    Clock::time_point pumped = Clock::now();
    const auto pumpWhenDue = [&pumped] {
        if (Clock::now() - pumped < PumpEvery) return;
        ProcessMessages();
        pumped = Clock::now();
    };
    bool complete = false;  // the reader closed its output in time
    bool late = false;      // the deadline came first
    char buffer[65536];
    for (;;) {
        pumpWhenDue();
        pollfd p{fds[0], POLLIN, 0};
        const int left = MsLeft(deadline);
        const int ready = ::poll(&p, 1, std::min(left, PumpEveryMs));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) {
            late = left == 0;
            if (late) break;
            continue;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            complete = true;
            break;
        }
        if (n < 0 || out.size() + static_cast<size_t>(n) > MaxAnswerBytes) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);

    int status = 0;
    bool ended = false, unknown = false;
    while (complete && !ended) {
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) ended = true;
        else if (w < 0 && errno != EINTR) unknown = ended = true;  // reaped elsewhere
        else if (MsLeft(deadline) == 0) {
            late = true;  // its output closed, the reader itself still at work
            break;
        } else {
            ::poll(nullptr, 0, 2);
            pumpWhenDue();
        }
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return late ? TRun::Late : TRun::Failed;
    }
    return unknown || (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? TRun::Answered : TRun::Failed;
}

// Reads "<digits>" up to a blank or the end of the line at pos.
bool TakeNumber(const std::string& s, size_t& pos, unsigned long long& v, int base = 10) {
    const char* begin = s.data() + pos;
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(begin, end, v, base);
    if (r.ec != std::errc() || r.ptr == begin) return false;
    pos = static_cast<size_t>(r.ptr - s.data());
    return true;
}
bool TakeChar(const std::string& s, size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

XlsCell TextCell(const std::string& utf8) {
    XlsCell c;
    c.kind = XlsCell::Kind::Text;
    bool exact = true;
    c.text = Utf8ToCp1252(utf8, &exact);
    c.outside1252 = !exact;
    return c;
}

XlsCell NumberCell(double v) {
    XlsCell c;
    c.kind = XlsCell::Kind::Number;
    c.number = v;
    c.text = std::isfinite(v) ? XlsNumberText(v) : "";
    return c;
}

// The cells of the reader's answer after its "ok" line; false when the answer is damaged,
// holds a cell that was not asked for, or lacks its end.
bool ParseCells(const std::string& s, size_t pos, const XlsCellRange& range,
                std::map<std::pair<int, int>, XlsCell>& cells) {
    while (pos < s.size()) {
        const char kind = s[pos++];
        if (kind == 'e') return s.compare(pos, std::string::npos, "nd\n") == 0;
        unsigned long long row = 0, column = 0, value = 0;
        if (!TakeChar(s, pos, ' ') || !TakeNumber(s, pos, row) || !TakeChar(s, pos, ' ') ||
            !TakeNumber(s, pos, column) || !TakeChar(s, pos, ' '))
            return false;
        if (row < static_cast<unsigned long long>(range.firstRow) || row > static_cast<unsigned long long>(range.lastRow) ||
            std::find(range.columns.begin(), range.columns.end(), static_cast<int>(std::min(column, 256ull))) ==
                range.columns.end())
            return false;
        const std::pair<int, int> at{static_cast<int>(row), static_cast<int>(column)};
        if (kind == 'T') {
            if (!TakeNumber(s, pos, value) || !TakeChar(s, pos, '\n') || value > MaxTextBytes ||
                value > s.size() - pos)
                return false;
            cells[at] = TextCell(s.substr(pos, value));
            pos += value;
        } else if (kind == 'N') {
            const size_t start = pos;
            if (!TakeNumber(s, pos, value, 16) || pos - start != 16 || !TakeChar(s, pos, '\n')) return false;
            double v;
            std::memcpy(&v, &value, sizeof v);
            cells[at] = NumberCell(v);
        } else {
            return false;
        }
    }
    return false;
}

bool Fail(XlsSheet& sheet, std::string* error, const std::string& text) {
    sheet = XlsSheet{};
    if (error) *error = text;
    return false;
}

}  // namespace

std::string XlsNumberText(double v) {
    if (v == 0) return "0";  // -0 too
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", v);
    return buffer;
}

const XlsCell& XlsSheet::At(int row, int column) const {
    static const XlsCell empty;
    if (row < 0 || column < 0 || row >= rows || column >= columns) return empty;
    const size_t i = static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column);
    return i < cells.size() ? cells[i] : empty;
}

XlsCellRange WholeXlsSheet() {
    XlsCellRange r;
    for (int c = 0; c < 256; ++c) r.columns.push_back(c);
    return r;
}

void SetXlsReaderProgram(const std::string& path, int timeoutMs) {
    ReaderOverride() = path;
    ReaderTimeoutMs() = timeoutMs;
}

bool ReadXlsSheet(const std::string& path, const XlsCellRange& range, XlsSheet& sheet, std::string* error) {
    sheet = XlsSheet{};
    if (g_reading) return Fail(sheet, error, "A sheet is being read: try again when it has been read");
    const std::string unreadable = "The file " + path + " is not an Excel sheet that can be read";
    XlsCellRange asked = range;
    asked.firstRow = std::max(0, asked.firstRow);
    asked.lastRow = std::min(65535, asked.lastRow);
    std::sort(asked.columns.begin(), asked.columns.end());
    asked.columns.erase(std::unique(asked.columns.begin(), asked.columns.end()), asked.columns.end());
    asked.columns.erase(std::remove_if(asked.columns.begin(), asked.columns.end(), [](int c) { return c < 0 || c > 255; }),
                        asked.columns.end());
    // Only a regular file is read: the reader's open of a FIFO or a device could wait.
    struct stat st;
    if (::stat(FsPath(path).c_str(), &st) != 0) return Fail(sheet, error, "It's not possible to open the file " + path);
    if (!S_ISREG(st.st_mode)) return Fail(sheet, error, unreadable);

    std::map<std::pair<int, int>, XlsCell> cells;
    if (asked.firstRow <= asked.lastRow && !asked.columns.empty()) {
        std::string columns;
        for (int c : asked.columns) columns += (columns.empty() ? "" : ",") + std::to_string(c);
        std::string answer;
        const std::string reader = ReaderProgram();
        struct TReading {
            TReading() { g_reading = true; }
            ~TReading() { g_reading = false; }
        } reading;
        const TRun run =
            RunReader({reader, FsPath(path), std::to_string(asked.firstRow), std::to_string(asked.lastRow), columns}, answer);
        if (run == TRun::NotStarted) return Fail(sheet, error, "The sheet reader " + reader + " cannot be started");
        // On a busy machine the deadline can come before the reader's own limit of processor time.
        if (run == TRun::Late)
            return Fail(sheet, error, "The file " + path + " takes too long to be read as a sheet (over " +
                                          XlsNumberText(ReaderTimeoutMs() / 1000.0) + " s)");
        if (run != TRun::Answered) return Fail(sheet, error, unreadable);
        const size_t eol = answer.find('\n');
        const std::string status = answer.substr(0, eol);
        if (status == "missing") return Fail(sheet, error, "It's not possible to open the file " + path);
        if (status == "too-large")
            return Fail(sheet, error, "The file " + path + " is too large to be read as a sheet (over 128 MB)");
        if (status == "too-slow")
            return Fail(sheet, error, "The file " + path + " takes too long to be read as a sheet (over 10 s)");
        if (status == "no-memory")
            return Fail(sheet, error, "The file " + path + " needs too much memory to be read as a sheet (over 768 MB)");
        if (status == "password") return Fail(sheet, error, "The file " + path + " is protected by a password");
        if (status == "no-sheet")
            return Fail(sheet, error, "The file " + path + " holds no worksheet that can be read");
        if (status != "ok" || !ParseCells(answer, eol + 1, asked, cells)) return Fail(sheet, error, unreadable);
    }

    // The used part: up to the last non-empty cell (empty texts are not used).
    for (auto it = cells.begin(); it != cells.end();) {
        if (it->second.kind == XlsCell::Kind::Text && it->second.text.empty())
            it = cells.erase(it);
        else
            ++it;
    }
    for (const auto& [at, cell] : cells) {
        sheet.rows = std::max(sheet.rows, at.first + 1);
        sheet.columns = std::max(sheet.columns, at.second + 1);
    }
    sheet.cells.resize(static_cast<size_t>(sheet.rows) * static_cast<size_t>(sheet.columns));
    for (auto& [at, cell] : cells)
        sheet.cells[static_cast<size_t>(at.first) * static_cast<size_t>(sheet.columns) + static_cast<size_t>(at.second)] =
            std::move(cell);
    if (error) error->clear();
    return true;
}

bool ReadXlsSheet(const std::string& path, XlsSheet& sheet, std::string* error) {
    return ReadXlsSheet(path, WholeXlsSheet(), sheet, error);
}
