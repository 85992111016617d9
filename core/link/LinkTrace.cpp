/*
 * Keeps one process-wide trace state. The first LinkTraceOn reads PANELWRIGHT_TRACE, opens its
 * target and starts the clock. Each LinkTrace call then formats one line and flushes it at once.
 * ReloadLinkTrace drops the state so the variable is read anew.
 */
#include "LinkTrace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform.h"

namespace {

struct TTraceState {
    bool loaded = false;
    FILE* out = nullptr;
    // Set only for a file opened here, so stderr is never closed.
    bool ownsOut = false;
    int64_t startMs = 0;
};

TTraceState& State() {
    static TTraceState state;
    return state;
}

void Load(TTraceState& s) {
    s.loaded = true;
    const char* target = std::getenv("PANELWRIGHT_TRACE");
    // Unset or empty: loaded stays true with no output, so the environment is read only once.
    if (!target || !*target) return;
    if (std::strcmp(target, "-") == 0) {
        s.out = stderr;
    } else {
        // Appended, so a second run does not wipe the trace of the first.
        const int fd = ::open(target, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            std::fprintf(stderr, "PANELWRIGHT_TRACE: cannot open %s: %s\n", target, std::strerror(errno));
            return;
        }
        s.out = ::fdopen(fd, "a");
        if (!s.out) {
            ::close(fd);
            return;
        }
        s.ownsOut = true;
    }
    s.startMs = NowMs();
}

}  // namespace

bool LinkTraceOn() {
    TTraceState& s = State();
    if (!s.loaded) Load(s);
    return s.out != nullptr;
}

void LinkTrace(const char* link, const char* direction, const uint8_t* bytes, int count) {
    if (!LinkTraceOn() || count <= 0) return;
    TTraceState& s = State();
    std::string line = std::to_string(NowMs() - s.startMs);
    // Time right-aligned in eight columns; the link then pads to column 15 with at least one
    // space: 1234 ms on link sa gives "    1234 sa    send".
    line.insert(0, line.size() < 8 ? 8 - line.size() : 0, ' ');
    line += ' ';
    line += link;
    line.append(line.size() < 15 ? 15 - line.size() : 1, ' ');
    line += direction;
    static const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < count; ++i) {
        line += ' ';
        line += hex[bytes[i] >> 4];
        line += hex[bytes[i] & 15];
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), s.out);
    std::fflush(s.out);
}

void ReloadLinkTrace() {
    TTraceState& s = State();
    if (s.ownsOut && s.out) std::fclose(s.out);
    s = TTraceState{};
}
