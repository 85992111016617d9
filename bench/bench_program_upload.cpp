// Uploads a program that fills a bank (65280 bytes) over a pseudo-terminal to the
// simulated controller from the "Memory Manag." page's handler, in real time, and
// compares the wall time with the waits the bank link's protocol fixes, counted as
// the bank link's own benchmark counts them: every reply costs two poll intervals,
// at 100 ms for the open and 50 ms for the blocks and the commit, and the bank list
// read back after the upload one 50 ms reply per bank. The handler's own work
// (compiling, the window) must stay under 5% of that floor; the program exits 1
// when it does not (or when the upload fails).
#include <QApplication>
#include <QDir>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include "BenchClock.h"
#include "Files.h"
#include "LineAddress.h"
#include "MemoryStream.h"
#include "Pages.h"
#include "PortMap.h"
#include "QtPlatform.h"
#include "Unit1.h"
#include "Unit1_app.h"
#include "Unitglmod.h"
#include "Unitgraphic.h"
#include "Unitsrv.h"
#include "sim.h"
#include "sim_banks.h"

namespace {

constexpr double GoalPercent = 5.0;

// Messages are counted, never shown.
class TQuietPrompter : public TPrompter {
public:
    TAnswer Message(const std::string& text, const std::string&, TButtons) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        ++messages;
        return TAnswer::Ok;
    }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    bool OpenFileName(const std::string&, const std::string&, const std::string&, std::string&) override { return false; }
    bool SaveFileName(const std::string&, const std::string&, const std::string&, const std::string&,
                      std::string&) override {
        return false;
    }
    int messages = 0;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("PANELWRIGHT_HOME", home.path().toUtf8() + "/");
    TPwApplication app(argc, argv);
    InstallQtPlatform();
    TQuietPrompter prompter;
    SetPrompter(&prompter);

    TControllerSim sim;
    TBankSim banks(sim);
    const std::string pty = sim.StartPty();
    if (pty.empty()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 2;
    }
    const std::vector<TPortEntry> map{{pty, "COM7"}};
    SetPortMapOverride(&map);

    CreateApplicationObjects();
    TForm1& f = *Form1;
    f.show();
    f.Timer1->stop();
    f.PgConf->CSVert->setValue(5);
    f.PgConf->CSHor->setValue(3);
    AutoNumberLineAddresses(f.LineAddresses, 3, 5, 1);
    SA->LanFlag = 0;
    SA->ComPort = 7;
    f.CopyLinkToGlmod();

    // 22 images of the 3 x 5 wall (2950 bytes a page) and a text page of the 380 bytes left.
    const std::string folder = f.PgPrograms->Folder();
    QDir().mkpath(QString::fromStdString(folder));
    TBitmap image(288, 80, TPixelFormat::pf1bit, clWhite);
    for (int i = 0; i < 80; i += 3) image.FillRect(i, i / 2, i + 40, i / 2 + 2, clBlack);
    std::string page;
    for (int n = 0; n < 10; ++n) page += "\xA7L0_0_" + std::to_string(n % 4) + "=FILL\r\n";
    page += "\xA7S128=\xA7H1\xA7T" + std::string(380 - 8 - 130 - 7, 'x');
    std::string program;
    for (int i = 0; i < 22; ++i) program += "Big.bmp/C5/E0/M1/S3\r\n";
    program += "Fill.txt/C5\r\n";
    if (!image.SaveToFile(folder + "Big.bmp") || !WriteFileAtomic(folder + "Fill.txt", page) ||
        !WriteFileAtomic(folder + "Full.prg", program)) {
        std::fprintf(stderr, "cannot write the program\n");
        return 2;
    }
    TMemoryStream expected;
    THeaders headers;
    headers.Name = "Full.prg";
    if (!Grafici->CompileProgram(expected, headers, f.LineAddresses) || expected.Size() != size_t(BankCapacityBytes)) {
        std::fprintf(stderr, "the program does not fill a bank (%zu bytes)\n", expected.Size());
        return 2;
    }

    f.PC->setCurrentWidget(f.TSMemoria);
    f.Timer1Timer();  // fills the send grid (OFFLINE: no bank list read)
    QTableWidget* grid = f.PgMemory->SGProg;
    grid->item(1, 1)->setText("5");
    grid->item(1, 2)->setCheckState(Qt::Checked);

    TCountingClock<TQtClock> clock;  // the window's clock
    InstallClock(&clock);
    const auto start = std::chrono::steady_clock::now();
    f.GBInviaPrgClick();
    const auto end = std::chrono::steady_clock::now();
    InstallClock(nullptr);
    InstallQtPlatform();

    const bool stored = banks.Get(5).data == expected.Bytes();
    const bool listed = grid->item(1, 0) && f.PgMemory->SGProgRead->item(5, 2) &&
                        f.PgMemory->SGProgRead->item(5, 2)->text() == "Full";
    DestroyApplicationObjects();
    sim.Stop();
    SetPortMapOverride(nullptr);

    const int blocks = (BankCapacityBytes + BankBlockSize - 1) / BankBlockSize;
    // The upload, then one reply a bank for the list read back.
    const int64_t floorMs = BankUploadFloorMs(blocks) + 16 * 2 * TGLMOD::BlockPollMs;
    const double wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    const double overhead = (wallMs - static_cast<double>(floorMs)) / static_cast<double>(floorMs) * 100.0;
    const bool ok = stored && listed && prompter.messages == 0;
    std::printf("program upload from the page over pty: %d bytes, %d blocks, stored %s, listed %s\n",
                BankCapacityBytes, blocks, stored ? "byte-equal" : "DIFFERENT", listed ? "yes" : "NO");
    std::printf("wall time            %10.1f ms\n", wallMs);
    std::printf("mandated waits floor %10lld ms (upload and bank list; sleeps requested by the links: %lld ms)\n",
                static_cast<long long>(floorMs), static_cast<long long>(clock.asked));
    const bool pass = ok && overhead < GoalPercent;
    std::printf("overhead             %10.2f %% of the floor (goal < %.0f %%): %s\n", overhead, GoalPercent,
                pass ? "PASS" : (ok ? "MISS" : "FAILED (transfer)"));
    return pass ? 0 : 1;
}
