#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "Artifacts.h"
#include "LedMatrix.h"
#include "WallLayout.h"

// The LED matrix: natural size, dots from the font, colours, caching and mouse presses.
class TestLedMatrix : public QObject {
    Q_OBJECT
private:
    // Centre pixel of dot (c, r) of character col in row 0.
    static QPoint DotCentre(const TLedMatrix& m, int col, int c, int r) {
        const wall::DotGeometry g = m.Geometry();
        const int x0 = m.Frame(), y0 = m.Frame();
        const int pitch = g.dotSize + g.dotSpacing;
        const int charW = 5 * g.dotSize + 4 * g.dotSpacing + 1 + g.charSpacing;
        return {x0 + col * charW + c * pitch + g.dotSize / 2, y0 + r * pitch + g.dotSize / 2};
    }

private slots:
    void colourHelperReadsWindowsOrder() {
        QCOMPARE(ColorFromWin(0x0000FF), QColor(255, 0, 0));
        QCOMPARE(ColorFromWin(0xFF0000), QColor(0, 0, 255));
        QCOMPARE(ColorFromWin(0x800000), QColor(0, 0, 128));
        QCOMPARE(ColorFromWin(0xF0CAA6), QColor(0xA6, 0xCA, 0xF0));
    }

    void naturalSizeFollowsGeometry() {
        TLedMatrix m;
        m.SetGeometry({6, 3, 3, 3});
        m.SetColumns(16);
        m.SetRows(2);
        QCOMPARE(m.MatrixSize(), QSize(733, 125));
        // The widget keeps a frame of the bevel's width around the dots.
        QCOMPARE(m.size(), QSize(733 + 2 * m.Frame(), 125 + 2 * m.Frame()));
        m.SetColumns(8);
        m.SetRows(1);
        m.SetGeometry({12, 6, 6, 6});
        QCOMPARE(m.MatrixSize(), QSize(8 * (60 + 24 + 1) + 7 * 6, 84 + 36 + 1));
        m.MoveMatrix({100, 50});
        QCOMPARE(m.MatrixPos(), QPoint(100, 50));
        QCOMPARE(m.pos(), QPoint(100 - m.Frame(), 50 - m.Frame()));
    }

    void drawsGlyphDotsWithFallbackAndFont() {
        // Without a panel font the built-in set still draws digits, '_' and '*'.
        TLedMatrix::SetPanelFont({});
        QCOMPARE(TLedMatrix::GlyphRow('_', 6), uint8_t(0x1F));
        QCOMPARE(TLedMatrix::GlyphRow('_', 0), uint8_t(0));
        QVERIFY(TLedMatrix::GlyphRow('*', 3) != 0);
        for (char d = '0'; d <= '9'; ++d) QVERIFY(TLedMatrix::GlyphRow(uint8_t(d), 0) || TLedMatrix::GlyphRow(uint8_t(d), 1));
        QCOMPARE(TLedMatrix::GlyphRow(' ', 3), uint8_t(0));

        // A font: 8 bytes a code, bit 0 leftmost; column 5 is not drawn in the preview.
        std::vector<uint8_t> font(256 * 8, 0);
        font['A' * 8 + 0] = 0x01 | 0x20;  // column 0 and column 5
        font['A' * 8 + 6] = 0x10;         // column 4
        font[130 * 8 + 2] = 0x04;         // e acute's font code
        TLedMatrix::SetPanelFont(font);
        QCOMPARE(TLedMatrix::GlyphRow('A', 0), uint8_t(0x01));
        QCOMPARE(TLedMatrix::GlyphRow('A', 6), uint8_t(0x10));
        // Characters go through the panel's character map, as on the wall.
        QCOMPARE(TLedMatrix::GlyphRow(0xE9, 2), uint8_t(0x04));
        QCOMPARE(TLedMatrix::GlyphRow(130, 2), uint8_t(0));

        TLedMatrix m;
        m.SetGeometry({6, 3, 3, 3});
        m.SetColumns(2);
        m.SetRows(1);
        m.SetColours(QColor(255, 0, 0), QColor(48, 48, 48), QColor(0, 0, 0));
        m.SetLine(0, "A");
        const QImage img = m.grab().toImage();
        QCOMPARE(img.pixelColor(DotCentre(m, 0, 0, 0)), QColor(255, 0, 0));
        QCOMPARE(img.pixelColor(DotCentre(m, 0, 4, 6)), QColor(255, 0, 0));
        QCOMPARE(img.pixelColor(DotCentre(m, 0, 1, 0)), QColor(48, 48, 48));
        QCOMPARE(img.pixelColor(DotCentre(m, 1, 0, 0)), QColor(48, 48, 48));  // blank column
        QCOMPARE(img.pixelColor(m.Frame() + 7, m.Frame() + 1), QColor(0, 0, 0));  // background between dots
        TLedMatrix::SetPanelFont({});
    }

    // The dots are copied from characters drawn once where the scale is a whole number and
    // drawn in place at other scales: either way the picture is the one drawing every dot in
    // place gives, to the pixel, for round and square dots, with and without spacing. ctest
    // gives this test screens of scale 1.5 and 2 beside the desktop (the matrix takes its
    // scale from its screen).
    void copiedDotsAreTheDotsDrawnInPlace_data() {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("150 %") << 1.5;
        QTest::newRow("200 %") << 2.0;
    }
    void copiedDotsAreTheDotsDrawnInPlace() {
        QFETCH(qreal, scale);
        QScreen* screen = nullptr;
        for (QScreen* s : QGuiApplication::screens())
            if (s->devicePixelRatio() == scale) screen = s;
        QVERIFY2(screen, qPrintable(QString("no screen of scale %1: ctest runs this test with one").arg(scale)));
        const wall::DotGeometry geometries[] = {{6, 3, 3, 3}, {3, 0, 2, 2}, {12, 6, 6, 6}, {5, 1, 0, 0}, {2, 1, 1, 1}};
        const QColor lit(255, 0, 0), unlit(48, 48, 48), background(0, 0, 0);
        for (const wall::DotGeometry& g : geometries) {
            TLedMatrix m;
            m.setScreen(screen);
            QCOMPARE(m.devicePixelRatioF(), scale);
            m.SetGeometry(g);
            m.SetColumns(6);
            m.SetRows(2);
            m.SetColours(lit, unlit, background);
            m.SetLines({"0A_*0A", "%9 Z:"});
            const QImage shown = m.grab().toImage().convertToFormat(QImage::Format_RGB32);

            // The matrix inside its frame (the frame shows the bevel only when it is visible).
            const QRect matrix(QPoint(m.Frame(), m.Frame()), m.MatrixSize());
            QImage expected(m.size() * scale, QImage::Format_RGB32);
            expected.setDevicePixelRatio(scale);
            expected.fill(background);
            QPainter p(&expected);
            const bool round = g.dotSize >= 3;
            p.setRenderHint(QPainter::Antialiasing, round);
            p.setPen(Qt::NoPen);
            const int pitch = g.dotSize + g.dotSpacing;
            const int charW = 5 * g.dotSize + 4 * g.dotSpacing + 1 + g.charSpacing;
            const int lineH = 7 * g.dotSize + 6 * g.dotSpacing + 1 + g.lineSpacing;
            p.setClipRect(matrix);
            for (int row = 0; row < 2; ++row)
                for (int col = 0; col < 6; ++col) {
                    const std::string line = m.Line(row);
                    const uint8_t ch = col < int(line.size()) ? uint8_t(line[size_t(col)]) : uint8_t(' ');
                    for (int r = 0; r < 7; ++r)
                        for (int c = 0; c < 5; ++c) {
                            const QBrush b((TLedMatrix::GlyphRow(ch, r) >> c) & 1 ? lit : unlit);
                            const QRectF dot(m.Frame() + col * charW + c * pitch, m.Frame() + row * lineH + r * pitch,
                                             g.dotSize, g.dotSize);
                            if (round) {
                                p.setBrush(b);
                                p.drawEllipse(dot);
                            } else {
                                p.fillRect(dot, b);
                            }
                        }
                }
            p.end();
            QCOMPARE(shown.size(), expected.size());
            const QRect pixels(matrix.topLeft() * scale, matrix.size() * scale);
            int differing = 0;
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x)
                    if (shown.pixel(x, y) != expected.pixel(x, y)) ++differing;
            QVERIFY2(differing == 0, qPrintable(QString("%1 pixels differ at dot size %2").arg(differing).arg(g.dotSize)));
        }
    }

    void repaintsOnlyOnChange() {
        TLedMatrix m;
        m.SetLine(0, "12");
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        m.grab();
        const int after = m.RenderCount();
        for (int i = 0; i < 20; ++i) {
            m.SetLine(0, "12");
            m.SetGeometry(m.Geometry());
            m.SetColours(m.LitColour(), m.UnlitColour(), m.Background());
            m.SetColumns(m.Columns());
            m.repaint();
        }
        QCOMPARE(m.RenderCount(), after);  // paint events reuse the cached dots
        m.SetLine(0, "13");
        m.repaint();
        QCOMPARE(m.RenderCount(), after + 1);
        m.SetBevelVisible(true);
        m.repaint();
        QCOMPARE(m.RenderCount(), after + 1);  // the bevel is drawn over the cache
    }

    void bevelAndTag() {
        TLedMatrix m;
        m.SetTag(57);
        QCOMPARE(m.Tag(), 57);
        m.SetBevel(QColor(0, 255, 0), 2);
        m.SetBevelVisible(true);
        const QImage img = m.grab().toImage();
        QCOMPARE(img.pixelColor(0, 0), QColor(0, 255, 0));
        QCOMPARE(img.pixelColor(m.width() - 2, m.height() / 2), QColor(0, 255, 0));
    }

    void reportsMousePresses() {
        TLedMatrix m;
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QSignalSpy spy(&m, &TLedMatrix::mousePressed);
        QTest::mousePress(&m, Qt::RightButton, Qt::ShiftModifier, QPoint(10, 7) + QPoint(m.Frame(), m.Frame()));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).value<Qt::MouseButton>(), Qt::RightButton);
        QCOMPARE(spy.at(0).at(2).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
        QCOMPARE(spy.at(0).at(3).toPoint(), QPoint(10, 7));
        QTest::mouseRelease(&m, Qt::RightButton, Qt::NoModifier, QPoint(10, 7));
    }

    void screenshotWithPanelFont() {
        const QByteArray font = qgetenv("PW_FONT_FILE");
        if (!font.isEmpty()) TLedMatrix::LoadPanelFont(font.toStdString());
        TLedMatrix m;
        m.SetGeometry({3, 2, 6, 6});
        m.SetColumns(16);
        m.SetRows(2);
        m.SetLine(0, "0123456789_*:-.%");
        m.SetLine(1, "ABCDEFGH abcdefg");
        m.grab().save(ArtifactsFolder() + "/ledmatrix_glyphs.png");
        TLedMatrix::SetPanelFont({});
    }
};

QTEST_MAIN(TestLedMatrix)
#include "tst_ledmatrix.moc"
