// The program's window for the idle benchmark (startup_idle.sh): started as the
// program starts it, from the settings in PANELWRIGHT_HOME, then brought to where an
// operator leaves it idle. With --online it reads the configuration from the
// controller the settings name (the Read action), so the window is ONLINE; with
// --page it shows the tab of that caption. Then it reports "shown <ns>" on standard
// error and stays idle until --quit-after milliseconds have passed.
// A message the window would show is printed ("message: ...") and answered OK or No
// (the benchmark fails on one before the report).
#include <QAction>
#include <QCoreApplication>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "Platform.h"
#include "QtPlatform.h"
#include "Unit1.h"
#include "Unit1_app.h"

namespace {

class TPrintingPrompter : public TPrompter {
public:
    TAnswer Message(const std::string& text, const std::string&, TButtons buttons) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return buttons == TButtons::Ok ? TAnswer::Ok : TAnswer::No;
    }
    bool InputQuery(const std::string& caption, const std::string&, std::string&) override {
        std::fprintf(stderr, "message: %s\n", caption.c_str());
        return false;
    }
};

void ReportShown() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::fprintf(stderr, "shown %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
}

int Usage(const char* name) {
    std::fprintf(stderr, "usage: %s [--online] [--page CAPTION] [--quit-after MS]\n", name);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool online = false;
    QString page;
    int quitAfterMs = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--online") == 0) {
            online = true;
        } else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc) {
            page = QString::fromUtf8(argv[++i]);
        } else if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) {
            quitAfterMs = std::atoi(argv[++i]);
        } else {
            return Usage(argv[0]);
        }
    }
    TPwApplication app(argc, argv);
    QApplication::setApplicationName("Panelwright");
    InstallQtPlatform();
    TPrintingPrompter prompter;
    SetPrompter(&prompter);
    if (!CheckProgramFolder()) return 1;
    CreateApplicationObjects();
    TForm1& f = *Form1;
    f.show();
    int result = 0;
    // After the first paint, as an operator would click; every step returns to the loop.
    QTimer::singleShot(0, &app, [&] {
        if (online) {
            f.LeggiConfigurazione->trigger();
            if (!f.Online) {
                std::fprintf(stderr, "the configuration read left the window OFFLINE\n");
                result = 1;
                QCoreApplication::quit();
                return;
            }
        }
        if (!page.isEmpty()) {
            int index = -1;
            for (int i = 0; i < f.PC->count(); ++i)
                if (f.PC->tabText(i) == page && f.PC->isTabVisible(i)) index = i;
            if (index < 0) {
                std::fprintf(stderr, "no tab \"%s\" shown\n", page.toUtf8().constData());
                result = 1;
                QCoreApplication::quit();
                return;
            }
            f.PC->setCurrentIndex(index);
        }
        // The page's first ticks do its once-only work (the bank list read ONLINE): ready
        // after a few ticks with no device work.
        auto* settle = new QTimer(&app);
        auto ticks = std::make_shared<int>(0);
        QObject::connect(settle, &QTimer::timeout, &app, [&f, settle, ticks] {
            if (f.Busy || f.DeviceActionRunning()) {
                *ticks = 0;
                return;
            }
            if (++*ticks < 10) return;
            settle->stop();
            ReportShown();
        });
        settle->start(100);
    });
    if (quitAfterMs > 0) QTimer::singleShot(quitAfterMs, &app, &QCoreApplication::quit);
    app.exec();
    DestroyApplicationObjects();
    return result;
}
