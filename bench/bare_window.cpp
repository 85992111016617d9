// The yardstick of the start-up and idle benchmarks: a bare Qt main window of the
// program's size with one line of text, started and painted on the same platform in
// the same run. The text is there because the program cannot paint without text, and
// the first text a process lays out loads the font database: a window without text
// would leave out a cost that no window with a caption, a tab or a menu avoids
// (startup_idle.sh gives the figures).
// It reports its first paint as the program does ("shown <ns>", CLOCK_REALTIME, on
// standard error) and quits. With --idle <ms> it reports it and stays that long, with
// a 100 ms timer that does nothing: what waking ten times a second costs.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The tick, out of line so that callgrind counts its calls (the ticks of a window).
[[gnu::noinline]] void IdleTick() {
    asm volatile("");
}

class TFirstPaintReport final : public QObject {
public:
    TFirstPaintReport(QWidget* window, bool quit, QObject* parent) : QObject(parent), window_(window), quit_(quit) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Paint || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != window_)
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
    QWidget* window_;
    bool quit_;
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const int idleMs = argc == 3 && std::strcmp(argv[1], "--idle") == 0 ? std::atoi(argv[2]) : 0;
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 734);
    window.setCentralWidget(new QLabel("Ready", &window));
    QTimer tick;
    if (idleMs > 0) {
        QObject::connect(&tick, &QTimer::timeout, &IdleTick);
        tick.start(100);
    }
    app.installEventFilter(new TFirstPaintReport(&window, idleMs <= 0, &app));
    window.show();
    QTimer::singleShot(idleMs > 0 ? idleMs : 10000, &app, &QCoreApplication::quit);  // never waits forever
    return app.exec();
}
