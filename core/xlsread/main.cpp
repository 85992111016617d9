// panelwright-xlsread: reads cells of the first worksheet of an .xls file for the program.
// The only packaged parser of the format is not safe against crafted files, so the
// program never parses a sheet in its own process: it runs this reader, which limits its
// own memory, processor time and files before it touches the file, and reads its answer
// from a pipe with a deadline (XlsReader.cpp). The parser is handed a copy of the file cut
// down to the asked rows and columns (SheetClamp.h).
//
//   panelwright-xlsread PATH FIRST_ROW LAST_ROW COLUMNS
//
// Rows and columns count from 0; COLUMNS is a comma-separated list ("1" or "0,1,2").
// The sheet read is the first worksheet (a chart, macro or dialog sheet before it is
// passed over); a boolean cell reads as "TRUE" or "FALSE", an error cell as an empty one.
// Only a regular file is read. Standard output: a status line, "ok" or the failure
// ("missing" for a file that cannot be opened, "not-xls", "too-large", "password",
// "no-sheet", "cells", "too-slow" when the processor time ran out, "no-memory" when the
// memory did); after "ok" one record per non-empty cell of the asked rows and columns,
// then "end":
//   T <row> <column> <length>\n<length bytes of UTF-8>
//   N <row> <column> <16 hex digits: the bits of the IEEE 754 double>\n
#include <fcntl.h>
#include <freexl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "SheetClamp.h"

namespace {

// A sheet of the format's largest size (65,536 x 256 cells) fits with room to spare.
constexpr rlim_t MemoryLimit = 768ull << 20;
constexpr rlim_t CpuSeconds = 10;
// The largest file read. A larger one is refused: what it would cost to cut it and parse
// it does not fit the memory limit.
constexpr off_t MaxSheetBytes = off_t(128) << 20;

// Sets a limit, never above one the reader was started with. The hard limit lies a little
// above the soft one, where there is room, so that the soft one's signal is heard first.
void Limit(int resource, rlim_t value, rlim_t above = 0) {
    rlimit r{value, value + above};
    rlimit now{};
    if (::getrlimit(resource, &now) == 0) {
        if (now.rlim_max != RLIM_INFINITY) r.rlim_max = std::min(r.rlim_max, now.rlim_max);
        if (now.rlim_cur != RLIM_INFINITY) r.rlim_cur = std::min(r.rlim_cur, now.rlim_cur);
        r.rlim_cur = std::min(r.rlim_cur, r.rlim_max);
    }
    ::setrlimit(resource, &r);
}

// The processor time ran out: that is the answer, unless one is being written.
void OutOfTime(int) {
    static const char status[] = "too-slow\n";
    const ssize_t n = ::write(1, status, sizeof status - 1);
    _exit(n == ssize_t(sizeof status - 1) ? 0 : 1);
}

// From here on the answer is written whole or, past the hard limit, not at all.
void Answering() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXCPU);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

bool ParseInt(const char* s, long max, long& out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < 0 || v > max) return false;
    out = v;
    return true;
}

// Opens the sheet for reading: only a regular file, and at once (the open of a FIFO or a
// device could wait for ever). -1, with the status to answer, when there is none to read.
int OpenSheet(const char* path, const char*& status) {
    struct stat st;
    status = "missing";
    if (::stat(path, &st) != 0) return -1;
    status = "not-xls";
    if (!S_ISREG(st.st_mode)) return -1;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        status = "missing";
        return -1;
    }
    // What was opened is what was looked at.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (st.st_size > MaxSheetBytes) {
        ::close(fd);
        status = "too-large";
        return -1;
    }
    return fd;
}

// A name by which the parser opens what fd holds, where /proc is there; "" where not.
std::string FdName(int fd) {
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    return ::access(name.c_str(), R_OK) == 0 ? name : "";
}

// The sheet open at fd cut down to the asked rows and columns (SheetClamp.h), in a memory
// file the parser opens by its /proc name; the sheet itself when it cannot be cut. In cut
// the sheet to read and its booleans (sheet 0 and none for an uncut file).
std::string ClampedCopy(int fd, const char* path, uint32_t lastRow, uint16_t lastColumn, TSheetCut& cut) {
    const std::string itself = FdName(fd).empty() ? path : FdName(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > MaxSheetBytes) return itself;
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return itself;
        done += static_cast<size_t>(n);
    }
    if (!ClampSheetsToRange(bytes, lastRow, lastColumn, nullptr, &cut)) return itself;
    const int copy = ::memfd_create("sheet", 0);
    if (copy < 0) return itself;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(copy, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(copy);
            return itself;
        }
        done += static_cast<size_t>(n);
    }
    const std::string name = FdName(copy);
    if (name.empty()) {  // no /proc here
        ::close(copy);
        return itself;
    }
    return name;
}

int Status(const char* word) {
    Answering();
    std::printf("%s\n", word);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int ReadCells(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
    try {
        return ReadCells(argc, argv);
    } catch (const std::bad_alloc&) {
        return Status("no-memory");
    }
}

namespace {

int ReadCells(int argc, char** argv) {
    // Die with the program; keep nothing the program had open; no core files, no writes.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close_range(3, ~0U, 0);
    Limit(RLIMIT_AS, MemoryLimit);
    std::signal(SIGXCPU, OutOfTime);
    Limit(RLIMIT_CPU, CpuSeconds, 1);
    Limit(RLIMIT_CORE, 0);

    long firstRow = 0, lastRow = 0;
    if (argc != 5 || !ParseInt(argv[2], 65535, firstRow) || !ParseInt(argv[3], 65535, lastRow)) return 2;
    std::vector<unsigned short> columns;
    for (const char* p = argv[4]; *p;) {
        long c = 0;
        const char* comma = std::strchr(p, ',');
        const std::string one = comma ? std::string(p, comma) : std::string(p);
        if (!ParseInt(one.c_str(), 255, c)) return 2;
        columns.push_back(static_cast<unsigned short>(c));
        p = comma ? comma + 1 : p + one.size();
    }

    unsigned short lastColumn = 0;
    for (unsigned short c : columns) lastColumn = c > lastColumn ? c : lastColumn;
    const char* status = nullptr;
    const int fd = OpenSheet(argv[1], status);
    if (fd < 0) return Status(status);
    TSheetCut cut;
    const std::string sheet = ClampedCopy(fd, argv[1], static_cast<uint32_t>(lastRow), lastColumn, cut);
    // The memory file is written; from here on nothing is.
    Limit(RLIMIT_FSIZE, 0);

    const void* handle = nullptr;
    const int opened = freexl_open(sheet.c_str(), &handle);
    if (opened == FREEXL_FILE_NOT_FOUND) return Status("missing");
    if (opened == FREEXL_INSUFFICIENT_MEMORY) return Status("no-memory");
    if (opened != FREEXL_OK || !handle) return Status("not-xls");
    unsigned int password = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED)
        return Status("password");
    unsigned int rows = 0;
    unsigned short width = 0;
    if (cut.sheet < 0 || freexl_select_active_worksheet(handle, static_cast<unsigned short>(cut.sheet)) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &width) != FREEXL_OK)
        return Status("no-sheet");

    const auto before = [](const TSheetCut::TBoolean& a, const TSheetCut::TBoolean& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    std::sort(cut.booleans.begin(), cut.booleans.end(), before);
    // A boolean reads as the text a formula's boolean does.
    const auto boolean = [&](unsigned int r, unsigned short c) -> const char* {
        const TSheetCut::TBoolean key{static_cast<uint16_t>(r), c, false};
        const auto it = std::lower_bound(cut.booleans.begin(), cut.booleans.end(), key, before);
        if (it == cut.booleans.end() || it->row != r || it->column != c) return nullptr;
        return it->value ? "TRUE" : "FALSE";
    };

    std::string out = "ok\n";
    char line[96];
    for (unsigned int r = static_cast<unsigned int>(firstRow); r < rows && r <= lastRow; ++r)
        for (unsigned short c : columns) {
            if (c >= width) continue;
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) return Status("cells");
            if (const char* text = boolean(r, c)) {
                v.type = FREEXL_CELL_TEXT;
                v.value.text_value = text;
            }
            double number = 0;
            switch (v.type) {
                case FREEXL_CELL_INT:
                    number = v.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    number = v.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    if (!v.value.text_value || !*v.value.text_value) continue;
                    const size_t n = std::strlen(v.value.text_value);
                    std::snprintf(line, sizeof line, "T %u %u %zu\n", r, c, n);
                    out += line;
                    out.append(v.value.text_value, n);
                    continue;
                }
                default:
                    continue;
            }
            uint64_t bits;
            std::memcpy(&bits, &number, sizeof bits);
            std::snprintf(line, sizeof line, "N %u %u %016llx\n", r, c, static_cast<unsigned long long>(bits));
            out += line;
        }
    out += "end\n";
    Answering();
    // freexl_close is left out: the process ends here, and a damaged handle could crash it.
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace
