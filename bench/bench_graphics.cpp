// Renderer and compiler timings on the largest wall (3 x 5 modules), each the
// median of many runs beside its goal: compiling a program that fills a bank
// (65280 bytes of text and image pages) into a fresh stream, as the sending
// action does, and drawing a full text page. Exits 1 when a figure misses its goal.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Unitgraphic.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// Every cell of the wall with text or a field, and a 200-character scrolling line.
std::string FullPage(int across, int down) {
    std::string page;
    int i = 0;
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x)
            for (int n = 0; n < 4; ++n, ++i) {
                page += "\xA7L" + std::to_string(x) + "_" + std::to_string(y) + "_" + std::to_string(n) + "=";
                switch (i % 5) {
                case 0: page += "\xA7O4"; break;
                case 1: page += "\xA7" "BBLINK" + std::to_string(i); break;
                case 2: page += "\xA7OE"; break;
                default: page += "TEXT" + std::to_string(i); break;
                }
                page += "\r\n";
            }
    page += "\xA7S129=\xA7H2\xA7T" + std::string(200, 'S');
    return page;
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
        TBitmap image(288, 80, TPixelFormat::pf1bit, clWhite);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 288; ++x)
                if ((x ^ y) & 4) image.SetPixel(x, y, clBlack);
        image.SaveToFile(folder + "Pic.bmp");
        // Text and image pages in turn, then one page sized to fill the bank exactly.
        std::string program;
        for (int i = 0; i < 16; ++i) program += "Full.txt/C5/E0/M0/S3\r\nPic.bmp/C5/E1/M2/S4\r\n";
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

// Median wall time of one call, in milliseconds.
template <class F>
double MedianMs(int runs, F call) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        call();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

bool Report(const char* what, double ms, double goalMs) {
    const bool met = ms < goalMs;
    std::printf("%-40s %8.3f ms   goal < %.1f ms   %s\n", what, ms, goalMs, met ? "ok" : "MISSED");
    return met;
}

}  // namespace

int main() {
    try {
        Setup& s = Shared();
        size_t bytes = 0;
        const double compile = MedianMs(200, [&] { bytes = s.Compile(); });
        if (bytes != static_cast<size_t>(BankCapacityBytes)) throw std::runtime_error("program is not 65280 bytes");

        const std::string page = s.g->GeometryFolder() + "Full.txt";
        LineAddressTable modes = s.table;
        modes.HeightMode[2][4] = 2;
        TBitmap bitmap;
        const double render = MedianMs(500, [&] {
            s.g->RenderTextFile(bitmap, page);
            s.g->StretchDoubleHeight(bitmap, modes);
        });

        bool ok = Report("compile 65280-byte program, fresh stream", compile, 5.0);
        ok = Report("render full text page (3 x 5 wall)", render, 1.0) && ok;
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_graphics: %s\n", e.what());
        return 2;
    }
}
