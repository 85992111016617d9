// Layout of the "Line conf." page at the window's own size: every wall the spinners
// allow fits inside the preview group, and the control strip below it stays whole.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "Artifacts.h"
#include "LedMatrix.h"
#include "LineAddress.h"
#include "UiTestSupport.h"

class TestLayout : public QObject {
    Q_OBJECT
private:
    TAppFixture app_;
    TForm1* f_ = nullptr;

    TForm1& F() { return *f_; }

    void SetWall(int across, int down) {
        QVERIFY(SetWallSize(F(), across, down));
    }

    // The part of the group inside its frame line, below its title.
    static QRect GroupInside(QGroupBox* g) {
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect frame = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, g);
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        QRect inside = frame.adjusted(1, 1, -1, -1);
        if (label.bottom() >= inside.top()) inside.setTop(label.bottom() + 1);
        return inside;
    }

private slots:
    void initTestCase() {
        f_ = app_.Start();
        QVERIFY(f_);
        F().Timer1->stop();  // the tests drive the tick themselves
        F().PC->setCurrentWidget(F().TSConf);
        FlushLayouts();
        QCOMPARE(F().size(), QSize(1024, 734));
    }

    void cleanupTestCase() { app_.Destroy(); }

    void previewsFitInsideTheGroup_data() {
        QTest::addColumn<int>("across");
        QTest::addColumn<int>("down");
        QTest::addColumn<bool>("vertical");
        for (int across = 1; across <= 3; ++across)
            for (int down = 1; down <= 5; ++down) {
                if (across * down > 10) continue;  // the spinners never allow these
                for (bool vertical : {false, true})
                    QTest::addRow("%dx%d%s", across, down, vertical ? " vertical" : "") << across << down << vertical;
            }
    }

    void previewsFitInsideTheGroup() {
        QFETCH(int, across);
        QFETCH(int, down);
        QFETCH(bool, vertical);
        SetWall(across, down);
        // Vertical mode leaves every display at double height: start from single height.
        F().LineAddresses.Reset();
        AutoNumberLineAddresses(F().LineAddresses, across, down, 1);
        F().PgConf->CHVerticale->setChecked(vertical);
        // The selected display is the one with the bevel; the corner opposite the origin is the farthest out.
        F().SelectedX = across - 1;
        F().SelectedY = down - 1;
        F().Timer1Timer();
        F().Timer1Timer();  // a new height mode takes effect on the next layout
        QApplication::processEvents();
        if (!vertical)
            QVERIFY(F().grab().save(QString("%1/layout_%2x%3_lineconf.png").arg(ArtifactsFolder()).arg(across).arg(down)));

        const QRect inside = GroupInside(F().PgConf->GBPreview);
        int shown = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                TLedMatrix* v = F().PgConf->PreviewTable[size_t(x)][size_t(y)];
                QVERIFY(v);
                if (v->isHidden()) continue;
                ++shown;
                QVERIFY2(x < across && y < down, qPrintable(QString("V%1 shown outside the wall").arg(v->Tag())));
                QCOMPARE(v->parentWidget(), static_cast<QWidget*>(F().PgConf->GBPreview));
                QCOMPARE(v->Columns(), vertical ? 8 : 16);
                // The widget with its bevel frame, not only the dots.
                QVERIFY2(inside.contains(v->geometry()),
                         qPrintable(QString("V%1 at (%2,%3) %4x%5 outside (%6,%7) %8x%9")
                                        .arg(v->Tag())
                                        .arg(v->x())
                                        .arg(v->y())
                                        .arg(v->width())
                                        .arg(v->height())
                                        .arg(inside.x())
                                        .arg(inside.y())
                                        .arg(inside.width())
                                        .arg(inside.height())));
            }
        QCOMPARE(shown, across * down);
        QVERIFY(F().PgConf->PreviewTable[size_t(across - 1)][size_t(down - 1)]->BevelVisible());
    }

    // Every control of the page is shown whole inside the page, clear of the preview group,
    // and the wrapped texts have the room their text needs.
    void controlsStayWholeBesideThePreview() {
        SetWall(3, 3);
        F().PgConf->CHVerticale->setChecked(false);
        F().Online = false;
        F().Timer1Timer();
        QApplication::processEvents();
        F().Timer1Timer();
        QWidget* page = F().TSConf;
        const QRect group(F().PgConf->GBPreview->mapTo(page, QPoint(0, 0)), F().PgConf->GBPreview->size());
        QVERIFY(page->rect().contains(group));
        QVERIFY2(group.width() >= page->width() - 30, "the preview group spans the page");

        std::vector<QWidget*> controls{F().PgConf->CSHor, F().PgConf->CSVert, F().PgConf->LDisplay, F().PgConf->TBx1, F().PgConf->TBx2,
                                       F().PgConf->CHVerticale, F().PgConf->CHMostraRip, F().PgConf->CHCP540, F().PgConf->CHTutti,
                                       F().PgConf->GBCreaLinee, F().PgConf->GLLux, F().PgConf->GBRead, F().PgConf->GBSend, F().PgConf->IOnline,
                                       F().PgConf->GLOnline};
        for (QComboBox* cb : F().PgConf->CBLinea) controls.push_back(cb);
        for (QWidget* w : controls) {
            QVERIFY(w);
            const QString name = w->objectName();
            QVERIFY2(w->isVisible(), qPrintable(name + " is not shown"));
            const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
            QVERIFY2(page->rect().contains(r), qPrintable(name + " leaves the page"));
            QVERIFY2(!r.intersects(group), qPrintable(name + " overlaps the preview group"));
            QVERIFY2(r.width() >= w->minimumSizeHint().width() && r.height() >= w->minimumSizeHint().height(),
                     qPrintable(name + " is squeezed below its minimum"));
        }
        QVERIFY(!F().PgConf->GLLux->text().isEmpty());
        QVERIFY(!F().PgConf->LDisplay->text().isEmpty());
        for (QLabel* l : {F().PgConf->GLLux, F().PgConf->GLOnline})
            QVERIFY2(l->heightForWidth(l->width()) <= l->height(), qPrintable(l->objectName() + " is cut"));
        QVERIFY(F().PgConf->LDisplay->sizeHint().width() <= F().PgConf->LDisplay->width());

        // ONLINE hides the lamp and its text; the preview group keeps its place and size.
        F().Online = true;
        F().Timer1Timer();
        QApplication::processEvents();
        QVERIFY(F().PgConf->GLOnline->isHidden());
        QVERIFY(F().grab().save(ArtifactsFolder() + "/layout_online_lineconf.png"));
        QCOMPARE(QRect(F().PgConf->GBPreview->mapTo(page, QPoint(0, 0)), F().PgConf->GBPreview->size()), group);
        F().Online = false;
        F().Timer1Timer();
    }

    // A size change of the group lays the previews out again before the next tick.
    void resizeRecentresAtOnce() {
        SetWall(1, 1);
        F().Timer1Timer();
        F().resize(1300, 800);
        QApplication::processEvents();
        TLedMatrix* v = F().PgConf->V[0];
        const int centre = v->MatrixPos().x() + F().PgConf->PreviewWidth / 2;
        QVERIFY(qAbs(centre - F().PgConf->GBPreview->width() / 2) <= 1);
        F().resize(1024, 734);
        QApplication::processEvents();
        QVERIFY(qAbs(v->MatrixPos().x() + F().PgConf->PreviewWidth / 2 - F().PgConf->GBPreview->width() / 2) <= 1);
    }
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
