// The main window renders offscreen at its size; the picture is kept as an
// artefact and shows the wall: lit dots where a line address stands, none elsewhere.
#include <QTabWidget>

#include "Artifacts.h"
#include "LedMatrix.h"
#include "StatusPanel.h"
#include "UiTestSupport.h"

class TestScreenshot : public QObject {
    Q_OBJECT
private slots:
    void mainWindowShowsTheWall() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        f->LineAddresses.Address[0][0][0] = 12;  // display (0, 0), line 1
        f->Timer1Timer();
        FlushLayouts();
        for (TStatusPanel* p : f->StatusPanels) QVERIFY(p->width() >= p->sizeHint().width());
        const QImage image = SaveArtifact(f, "mainwindow");
        QCOMPARE(image.size(), QSize(1024, 734));

        TLedMatrix* withAddress = f->PgConf->PreviewTable[0][0];
        TLedMatrix* without = f->PgConf->PreviewTable[1][1];
        const QRect a(withAddress->mapTo(f, QPoint(0, 0)), withAddress->size());
        const QRect b(without->mapTo(f, QPoint(0, 0)), without->size());
        QVERIFY(LitDots(image, a) > 20);
        QVERIFY(LitDots(image, b) < LitDots(image, a));
    }
};

QTEST_MAIN(TestScreenshot)
#include "tst_screenshot.moc"
