#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "QtPlatform.h"
#include "Unit1.h"
#include "Unit1_app.h"

int main(int argc, char** argv) {
    TPwApplication app(argc, argv);
    QApplication::setApplicationName("Panelwright");
    InstallQtPlatform();
    bool failed = false;
    try {
        CreateApplicationObjects();
        Form1->show();
        // For measurements: PANELWRIGHT_REPORT_SHOWN prints the wall-clock time (ns)
        // once the event loop runs with the window shown.
        if (std::getenv("PANELWRIGHT_REPORT_SHOWN")) {
            QTimer::singleShot(0, &app, [] {
                timespec ts{};
                clock_gettime(CLOCK_REALTIME, &ts);
                std::fprintf(stderr, "shown %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
            });
        }
        // For measurements: PANELWRIGHT_QUIT_AFTER_MS ends the run after that long.
        if (const char* quit = std::getenv("PANELWRIGHT_QUIT_AFTER_MS")) {
            const int ms = std::atoi(quit);
            if (ms > 0) QTimer::singleShot(ms, &app, &QCoreApplication::quit);
        }
        app.exec();
    } catch (const std::exception& e) {
        ShowExceptionBox(e.what());
        failed = true;
    } catch (...) {
        ShowExceptionBox("");
        failed = true;
    }
    DestroyApplicationObjects();
    return failed ? 1 : 0;
}
