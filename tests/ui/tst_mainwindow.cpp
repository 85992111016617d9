#include <QApplication>
#include <QTest>

#include "Unit1.h"

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void startsWithProductTitleAndCloses() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString("Panelwright"));
        QVERIFY(form.close());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
