// The main window renders offscreen at its size (kept as an artifact, not compared).
#include <QDir>
#include <QImage>
#include <QPixmap>

#include "UiTestSupport.h"

class TestScreenshot : public QObject {
    Q_OBJECT
private slots:
    void mainWindowRendersToPng() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        f->Timer1Timer();
        QTest::qWait(150);  // layouts settle and the timers tick once
        const QImage image = f->grab().toImage();
        QCOMPARE(image.size(), QSize(1024, 734));
        QVERIFY(!image.isNull());
        QString folder = qEnvironmentVariable("PW_ARTIFACTS");
        if (folder.isEmpty()) folder = app.dir.path();
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/mainwindow.png";
        QVERIFY(image.save(file, "PNG"));
        QImage back(file);
        QCOMPARE(back.size(), QSize(1024, 734));
    }
};

QTEST_MAIN(TestScreenshot)
#include "tst_screenshot.moc"
