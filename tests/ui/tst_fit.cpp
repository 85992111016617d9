// The main window on the screen it is started on: inside the screen's free area,
// every page whole or scrollable, dialogs without minimise and maximise buttons.
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QMoveEvent>

#include <iterator>

#include "Artifacts.h"
#include "QtPlatform.h"
#include "UiTestSupport.h"
#include "Unit2.h"
#include "Unitcount.h"
#include "Unitcreazionelinee.h"
#include "Unitdisp.h"
#include "Unitfile.h"
#include "Unitimport.h"
#include "Unitimposta.h"
#include "Unitlap.h"
#include "Unitlux.h"
#include "Unitradar.h"

class TestFit : public QObject {
    Q_OBJECT
private slots:
    void windowFitsTheScreenAndPagesScroll() {
        TAppFixture app;
        TForm1* f = app.Start("KALM");  // the service tabs too
        QVERIFY(f);
        f->Timer1Timer();
        FlushLayouts();
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(free.contains(f->frameGeometry()), "the window opens inside the screen's free area");
        if (free.width() >= 1024 && free.height() >= 734) QCOMPARE(f->size(), QSize(1024, 734));
        QVERIFY(f->minimumSizeHint().width() <= free.width() && f->minimumSizeHint().height() <= free.height());

        const QString screen = qEnvironmentVariable("PW_SCREEN_NAME", "desktop");
        for (int i = 0; i < f->PC->count(); ++i) {
            if (!f->PC->isTabVisible(i)) continue;
            f->PC->setCurrentIndex(i);
            f->Timer1Timer();
            FlushLayouts();
            auto* tab = qobject_cast<QScrollArea*>(f->PC->widget(i));
            QVERIFY(tab);
            QWidget* body = tab->widget();
            const QSize need = body->minimumSizeHint();
            // What the page needs is either shown or reachable by its scroll bars.
            const bool wide = need.width() <= tab->viewport()->width() || tab->horizontalScrollBar()->maximum() > 0;
            const bool tall = need.height() <= tab->viewport()->height() || tab->verticalScrollBar()->maximum() > 0;
            QVERIFY2(wide && tall, qPrintable(f->PC->tabText(i)));
            QVERIFY(body->width() >= need.width() && body->height() >= need.height());
            SaveArtifact(f, QString("fit-%1-%2").arg(screen, f->PC->widget(i)->objectName()));
        }
    }

    // A window manager tells its frame only once the window is mapped (X11: the title bar
    // arrives with the frame extents after the show). The window then moves and shrinks
    // so that the whole frame, title bar included, lies inside the free area.
    void frameAddedAfterTheShowStaysInside_data() {
        QTest::addColumn<QMargins>("frame");
        QTest::newRow("title bar") << QMargins(1, 30, 1, 1);
        QTest::newRow("thick frame") << QMargins(8, 37, 8, 8);
        QTest::newRow("taller than the room") << QMargins(4, 200, 4, 4);
    }
    void frameAddedAfterTheShowStaysInside() {
        QFETCH(QMargins, frame);
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize before = f->size();
        f->FrameMargins = [frame] { return frame; };
        // What the platform sends when the frame extents arrive.
        QMoveEvent moved(f->pos(), f->pos());
        QCoreApplication::sendEvent(f, &moved);
        QTRY_VERIFY(free.contains(f->geometry().marginsAdded(frame)));
        // No smaller than the free area makes it.
        QCOMPARE(f->width(), std::min(before.width(), free.width() - frame.left() - frame.right()));
        QCOMPARE(f->height(), std::min(before.height(), free.height() - frame.top() - frame.bottom()));
        f->FrameMargins = nullptr;
    }

    void frameInsideTheFreeArea() {
        const struct {
            QRect free;
            QMargins frame;
            QSize wanted;
            QRect expected;
        } cases[] = {
            {{0, 0, 1366, 768}, {1, 30, 1, 1}, {1024, 734}, {171, 31, 1024, 734}},
            {{0, 0, 1366, 738}, {1, 30, 1, 1}, {1024, 734}, {171, 30, 1024, 707}},   // a panel below
            {{0, 27, 910, 485}, {2, 24, 2, 2}, {1024, 734}, {2, 51, 906, 459}},     // a panel on top, small
            {{100, 0, 1920, 1080}, {0, 0, 0, 0}, {1024, 734}, {548, 173, 1024, 734}},
        };
        for (const auto& c : cases) QCOMPARE(FrameInside(c.free, c.frame, c.wanted), c.expected);
    }

    void dialogsHaveNoMinimiseOrMaximise() {
        TAppFixture app;
        QVERIFY(app.Start());
        // Each is made when first used: ask for all of them.
        const QDialog* every[] = {FrmImposta, FrmAbout, FrmDisplay, FrmFile, FrmImport, FrmCreaLinee,
                                  FrmCount, FrmLap, FrmSelect, FrmLux, FrmRadar};
        for (const QDialog* d : every) QVERIFY(d);
        int dialogs = 0;
        for (QWidget* w : QApplication::allWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            if (!d) continue;
            ++dialogs;
            const Qt::WindowFlags flags = d->windowFlags();
            QVERIFY2(!(flags & Qt::WindowMinimizeButtonHint) && !(flags & Qt::WindowMaximizeButtonHint),
                     qPrintable(d->objectName()));
            // The frame is the dialog's own (CustomizeWindowHint), so the window manager adds nothing.
            QVERIFY2((flags & Qt::WindowCloseButtonHint) && (flags & Qt::CustomizeWindowHint),
                     qPrintable(d->objectName()));
        }
        QVERIFY(dialogs >= int(std::size(every)));
    }
};

QTEST_MAIN(TestFit)
#include "tst_fit.moc"
