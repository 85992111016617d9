// The "Text" page's rules without a window: the dots of the vertical memos and of
// the scrolling row's preview.
#include <QTest>

#include "PgTextLogic.h"

Q_DECLARE_METATYPE(wall::DotGeometry)

class TestTextLogic : public QObject {
    Q_OBJECT
private slots:
    // Three memos of 8 characters at dot size 2 take 3 x (175 + 4) pixels.
    void memoDots() {
        QCOMPARE(MemoDotGeometry(537), (wall::DotGeometry{2, 1, 1, 1}));
        QCOMPARE(MemoDotGeometry(536), (wall::DotGeometry{1, 1, 1, 1}));
        QCOMPARE(MemoDotGeometry(0), (wall::DotGeometry{1, 1, 1, 1}));
    }

    // The largest dots whose characters (with their spacing) fit their share of the row.
    void scrollRowDots_data() {
        QTest::addColumn<int>("across");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("editorW");
        QTest::addColumn<int>("editorH");
        QTest::addColumn<int>("columns");
        QTest::addColumn<wall::DotGeometry>("dots");
        // 16 characters in 504 pixels: 31 each; dot size 5 would need 32.
        QTest::newRow("1 x 1, font 36") << 1 << 1 << 252 << 73 << 16 << wall::DotGeometry{4, 1, 2, 1};
        // 8 characters in 504 pixels: 63 each, 146 high; dot size 10 would need 67.
        QTest::newRow("1 x 1, font 36, height 2") << 1 << 2 << 252 << 73 << 8 << wall::DotGeometry{9, 3, 4, 3};
        // 48 characters in 672 pixels: 14 each, 12 for dot size 1.
        QTest::newRow("3 across, font 16") << 3 << 1 << 112 << 32 << 48 << wall::DotGeometry{1, 1, 2, 1};
        // The row's height bounds the dots: 7 x 3 + 6 + 1 = 28 fits 28, size 4 needs 35.
        QTest::newRow("height bounds") << 1 << 1 << 400 << 28 << 16 << wall::DotGeometry{3, 1, 2, 1};
        // Nothing fits: the smallest dots.
        QTest::newRow("no room") << 2 << 1 << 4 << 4 << 32 << wall::DotGeometry{1, 1, 1, 1};
    }
    void scrollRowDots() {
        QFETCH(int, across);
        QFETCH(int, height);
        QFETCH(int, editorW);
        QFETCH(int, editorH);
        QFETCH(int, columns);
        QFETCH(wall::DotGeometry, dots);
        const ScrollRowDots got = ScrollRowPreviewDots(across, height, {editorW, editorH});
        QCOMPARE(got.columns, columns);
        QCOMPARE(got.geometry, dots);
    }
};

QTEST_APPLESS_MAIN(TestTextLogic)
#include "tst_textlogic.moc"
