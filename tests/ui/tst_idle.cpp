// CPU of the window left alone with its timers running (real time: this test runs
// alone, see the CMake label "realtime").
#include <QTabWidget>
#include <QTimer>

#include <ctime>

#include "LineAddress.h"
#include "UiTestSupport.h"

class TestIdle : public QObject {
    Q_OBJECT
    TAppFixture app_;
    TForm1* f_ = nullptr;
    TForm1& F() { return *f_; }

private slots:
    void initTestCase() {
        f_ = app_.Start();
        QVERIFY(f_);
    }
    void cleanupTestCase() { app_.Destroy(); }

    // CPU of the window left alone with its timers running: the tick lays out the
    // wall and refreshes 60 editors ten times a second.
    void idleCpuWithTheLargestWalls() {
        const double seconds = qEnvironmentVariableIntValue("PW_IDLE_SECONDS") > 0
                                   ? qEnvironmentVariableIntValue("PW_IDLE_SECONDS")
                                   : 1.0;
        struct Wall { int across, down; } walls[] = {{2, 5}, {1, 1}};  // most displays, largest dots
        for (const Wall& w : walls) {
            QVERIFY(SetWallSize(F(), w.across, w.down));
            AutoNumberLineAddresses(F().LineAddresses, w.across, w.down, 1);
            for (int n : {0, 1, 10, 11}) F().PgText->ED[size_t(n)]->setText("TEXT");
            for (auto* page : {F().TSConf, F().TSTesto}) {
                F().PC->setCurrentWidget(page);
                F().Timer1->start();
                QTest::qWait(300);
                int ticks = 0;
                const auto counting = connect(F().Timer1, &QTimer::timeout, this, [&] { ++ticks; });
                timespec a{}, b{};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
                QTest::qWait(int(seconds * 1000));
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
                F().Timer1->stop();
                disconnect(counting);
                QVERIFY2(ticks >= int(seconds * 5), "the tick must have run while measured");
                const double cpu = (b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) / 1e9;
                const double percent = 100.0 * cpu / seconds;
                qInfo("idle CPU %dx%d on %s: %.2f %%", w.across, w.down, qPrintable(page->objectName()), percent);
                QVERIFY2(percent < 10.0, "the idle window must stay cheap");
            }
        }
    }

};

QTEST_MAIN(TestIdle)
#include "tst_idle.moc"
