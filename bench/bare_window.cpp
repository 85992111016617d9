// The yardsticks of the start-up benchmark: a bare Qt main window of the program's
// size, started and painted on the same platform in the same run. It reports its
// first paint as the program does ("shown <ns>", CLOCK_REALTIME, on standard error)
// and quits. With --idle <ms> it stays that long instead, with a 100 ms timer that
// does nothing: what waking ten times a second costs on this machine.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

class TFirstPaintReport final : public QObject {
public:
    TFirstPaintReport(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Paint || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != window_)
            return false;
        done_ = true;
        QTimer::singleShot(0, this, [] {
            timespec ts{};
            clock_gettime(CLOCK_REALTIME, &ts);
            std::fprintf(stderr, "shown %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
            QCoreApplication::quit();
        });
        return false;
    }

private:
    QWidget* window_;
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const int idleMs = argc == 3 && std::strcmp(argv[1], "--idle") == 0 ? std::atoi(argv[2]) : 0;
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 734);
    QTimer tick;
    if (idleMs > 0) {
        QObject::connect(&tick, &QTimer::timeout, [] {});
        tick.start(100);
    } else {
        app.installEventFilter(new TFirstPaintReport(&window, &app));
    }
    window.show();
    QTimer::singleShot(idleMs > 0 ? idleMs : 10000, &app, &QCoreApplication::quit);  // never waits forever
    return app.exec();
}
