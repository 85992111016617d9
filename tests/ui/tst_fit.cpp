// The main window on the screen it is started on: inside the screen's free area,
// every page whole or scrollable, dialogs without minimise and maximise buttons.
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include "Artifacts.h"
#include "UiTestSupport.h"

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

    void dialogsHaveNoMinimiseOrMaximise() {
        TAppFixture app;
        QVERIFY(app.Start());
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
        QVERIFY(dialogs >= 5);
    }
};

QTEST_MAIN(TestFit)
#include "tst_fit.moc"
