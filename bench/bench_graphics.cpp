// Compiler and renderer costs on the largest wall (3 x 5 modules), counted in
// instructions under valgrind's callgrind (the same count on any machine for one
// build): compiling a program that fills a bank (65280 bytes of 33 text and image
// pages, each its own file, so that every page is read and converted) into a fresh
// stream, as the sending action does, and drawing a full text page with a
// double-height module. Only the call itself is counted, after one call to warm up
// (not the start of the process, not the set-up). The program runs itself under
// callgrind once for each figure; it exits 1 when a figure misses its goal and 2 when
// it cannot count (valgrind missing: apt-get install -y valgrind).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include "Unitgraphic.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// Every cell of the wall with text or a field, and a 200-character scrolling line;
// variant tells the pages of one program apart.
std::string FullPage(int across, int down, int variant = 0) {
    std::string page;
    int i = 0;
    const char letter = static_cast<char>('A' + variant % 26);
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x)
            for (int n = 0; n < 4; ++n, ++i) {
                page += "\xA7L" + std::to_string(x) + "_" + std::to_string(y) + "_" + std::to_string(n) + "=";
                switch ((i + variant) % 5) {
                case 0: page += "\xA7O4"; break;
                case 1: page += "\xA7" "BBLINK" + std::to_string(i); break;
                case 2: page += "\xA7OE"; break;
                default: page += "TEXT" + std::string(1, letter) + std::to_string(i); break;
                }
                page += "\r\n";
            }
    page += "\xA7S129=\xA7H2\xA7T" + std::string(200, letter);
    return page;
}

// A black-and-white picture of the wall; variant shifts its pattern.
TBitmap Picture(int variant) {
    TBitmap image(288, 80, TPixelFormat::pf1bit, clWhite);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 288; ++x)
            if (((x + variant) ^ (y + 3 * variant)) & 4) image.SetPixel(x, y, clBlack);
    return image;
}

struct Setup {
    fs::path home;
    TGrafici* g = nullptr;
    LineAddressTable table;
    Setup() {
        char tmpl[] = "/tmp/pw_bench_XXXXXX";
        home = mkdtemp(tmpl);
        setenv("PANELWRIGHT_HOME", home.c_str(), 1);
        std::string font(256 * 8, '\0');
        for (int i = 0; i < 256 * 8; ++i) font[i] = static_cast<char>((i * 37) & 0x3F);
        WriteFile((home / "Font/Internaz.tft").string(), font);
        g = new TGrafici;
        g->SetModules(3, 5);
        AutoNumberLineAddresses(table, 3, 5, 1);
        const std::string folder = g->GeometryFolder();
        WriteFile(folder + "Full.txt", FullPage(3, 5));
        // Text and image pages in turn, each a file of its own, then one page sized to
        // fill the bank exactly.
        std::string program;
        for (int i = 0; i < 16; ++i) {
            const std::string n = std::to_string(i);
            WriteFile(folder + "Full" + n + ".txt", FullPage(3, 5, i));
            if (!Picture(i).SaveToFile(folder + "Pic" + n + ".bmp")) throw std::runtime_error("cannot write a picture");
            program += "Full" + n + ".txt/C5/E0/M0/S3\r\nPic" + n + ".bmp/C5/E1/M2/S4\r\n";
        }
        WriteFile(folder + "Show.prg", program);
        const size_t used = Compile();
        const long rest = static_cast<long>(BankCapacityBytes) - static_cast<long>(used);  // the last page's bytes
        if (rest < 15) throw std::runtime_error("bank already full: " + std::to_string(used));
        const long cells = std::max(0L, (rest - 15 - 251 + 12) / 13);
        std::string fill;
        for (long c = 0; c < cells; ++c) fill += "\xA7L0_0_0=FILL\r\n";
        fill += "\xA7S128=\xA7H1\xA7T" + std::string(static_cast<size_t>(rest - 15 - 13 * cells), 'F');
        WriteFile(folder + "Fill.txt", fill);
        WriteFile(folder + "Show.prg", program + "Fill.txt\r\n");
        if (Compile() != static_cast<size_t>(BankCapacityBytes)) throw std::runtime_error("program is not 65280 bytes");
    }
    size_t Compile() {
        TMemoryStream stream;
        THeaders headers;
        headers.Name = "Show.prg";
        if (!g->CompileProgram(stream, headers, table)) throw std::runtime_error(g->LastError);
        return stream.Size();
    }
    ~Setup() {
        delete g;
        fs::remove_all(home);
    }
};

Setup& Shared() {
    static Setup s;
    return s;
}

constexpr long long CompileGoal = 3'000'000;
constexpr long long RenderGoal = 1'000'000;

void CompileOnce() {
    if (Shared().Compile() != static_cast<size_t>(BankCapacityBytes)) throw std::runtime_error("program is not 65280 bytes");
}

void RenderOnce() {
    Setup& s = Shared();
    static const std::string page = s.g->GeometryFolder() + "Full.txt";
    static LineAddressTable modes = [&] {
        LineAddressTable t = s.table;
        t.HeightMode[2][4] = 2;
        return t;
    }();
    static TBitmap bitmap;
    s.g->RenderTextFile(bitmap, page);
    s.g->StretchDoubleHeight(bitmap, modes);
}

// Under callgrind: one call to warm up, then the counted one.
int CountedRun(const std::string& what) {
    void (*call)() = what == "compile" ? CompileOnce : what == "render" ? RenderOnce : nullptr;
    if (!call) return 2;
    call();
    CALLGRIND_TOGGLE_COLLECT;
    call();
    CALLGRIND_TOGGLE_COLLECT;
    return 0;
}

// Runs this program under callgrind for one figure; the instructions counted, or -1.
long long CountInstructions(const std::string& what) {
    char tmpl[] = "/tmp/pw_callgrind_XXXXXX";
    if (!mkdtemp(tmpl)) return -1;
    const std::string dir = tmpl, out = dir + "/callgrind.out";
    const std::string outArg = "--callgrind-out-file=" + out;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);  // valgrind's banner
        execlp("valgrind", "valgrind", "--tool=callgrind", "--collect-atstart=no", outArg.c_str(), self.c_str(),
               "--count", what.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
            std::fprintf(stderr, "bench_graphics: valgrind is needed (apt-get install -y valgrind)\n");
        fs::remove_all(dir);
        return -1;
    }
    long long count = -1;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
            count = std::stoll(line.substr(line.find(':') + 1));
    fs::remove_all(dir);
    return count;
}

bool Report(const char* what, long long count, long long goal) {
    const bool met = count >= 0 && count <= goal;
    std::printf("%-44s %6.2f M instructions   goal <= %.1f M   %s\n", what, static_cast<double>(count) / 1e6,
                static_cast<double>(goal) / 1e6, met ? "ok" : "MISSED");
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::string(argv[1]) == "--count") return CountedRun(argv[2]);
        Shared();  // the program is checked to fill the bank before anything is counted
        const long long compile = CountInstructions("compile");
        const long long render = CountInstructions("render");
        if (compile < 0 || render < 0) {
            std::fprintf(stderr, "bench_graphics: callgrind did not count\n");
            return 2;
        }
        bool ok = Report("compile 65280-byte program of 33 pages", compile, CompileGoal);
        ok = Report("render full text page (3 x 5 wall)", render, RenderGoal) && ok;
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_graphics: %s\n", e.what());
        return 2;
    }
}
