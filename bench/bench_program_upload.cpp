// Uploads a program that fills a bank (65280 bytes) over a pseudo-terminal to the
// simulated controller from the "Memory Manag." page's handler, in real time: the
// compile, the upload and the bank list read back. The handler's own work (compiling,
// the window, the links) is its time between the sleeps the links asked for: the wall
// time less what the sleeps took, over the sleeps asked. It must stay at or under
// 0.5 %. A sleep woken late is the system's and is not counted; with real-time
// scheduling (see PromptWakeUps) a loaded machine does not keep the window waiting for
// a processor either, so the share stays put with the load. Beside it: the floor a real
// 9600-baud line would set for the upload and the list. The program exits 1 on a miss
// (or when the upload fails).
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

constexpr double GoalPercent = 0.5;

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

    PromptWakeUps();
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

    // The operator clicks a window that has been painted: its first paint (fonts loaded,
    // every page drawn) is start-up's cost, not the upload's.
    f.repaint();
    QCoreApplication::processEvents();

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
    // The upload, then the header of each of the 16 banks.
    const int64_t lineMs = BankUploadLineFloorMs(BankCapacityBytes) + 16 * BankHeaderReadLineMs();
    const double wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    const double asked = static_cast<double>(clock.asked);
    // What the code did between the sleeps: the wall time less what the sleeps took.
    const double ownMs = wallMs - clock.slept;
    const double share = asked > 0 ? ownMs / asked * 100.0 : 100.0;
    const bool ok = stored && listed && prompter.messages == 0;
    std::printf("program upload from the page over pty: %d bytes, %d blocks, stored %s, listed %s\n",
                BankCapacityBytes, blocks, stored ? "byte-equal" : "DIFFERENT", listed ? "yes" : "NO");
    std::printf("wall time                  %10.1f ms\n", wallMs);
    std::printf("sleeps asked by the links  %10.0f ms in %d sleeps (they took %.1f ms: %.1f ms waking late)\n", asked,
                clock.sleeps, clock.slept, clock.slept - asked);
    std::printf("line-rate floor at %d baud %8.1f s (upload and bank list, %d bits a byte; not imposed by the pty)\n",
                LineBaud, static_cast<double>(lineMs) / 1000.0, LineBitsPerByte);
    std::printf("own time between the sleeps %9.1f ms\n", ownMs);
    const bool pass = ok && share <= GoalPercent;
    std::printf("handler's own share of the sleeps %6.3f %% (goal <= %.1f %%): %s\n", share, GoalPercent,
                pass ? "PASS" : (ok ? "MISS" : "FAILED (transfer)"));
    return pass ? 0 : 1;
}
