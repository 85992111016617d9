#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "QtPlatform.h"
#include "Unit1.h"
#include "Unit1_app.h"

namespace {
// Reports the first paint of the main window (after the paint event has been handled).
class TFirstPaintReport final : public QObject {
public:
    TFirstPaintReport(bool quit, QObject* parent) : QObject(parent), quit_(quit) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Paint || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != Form1)
            return false;
        done_ = true;
        QTimer::singleShot(0, this, [quit = quit_] {
            timespec ts{};
            clock_gettime(CLOCK_REALTIME, &ts);
            std::fprintf(stderr, "shown %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
            if (quit) QCoreApplication::quit();
        });
        return false;
    }

private:
    bool quit_;
    bool done_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    TPwApplication app(argc, argv);
    QApplication::setApplicationName("Panelwright");
    InstallQtPlatform();
    if (!CheckProgramFolder()) return 1;
    bool failed = false;
    try {
        CreateApplicationObjects();
        Form1->show();
        // For measurements: PANELWRIGHT_REPORT_SHOWN prints the wall-clock time (ns)
        // once the main window has painted for the first time; set to "quit", the
        // run then ends (start-up counted alone, however slow the machine).
        if (const char* report = std::getenv("PANELWRIGHT_REPORT_SHOWN"))
            app.installEventFilter(new TFirstPaintReport(std::strcmp(report, "quit") == 0, &app));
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
