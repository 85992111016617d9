// The image page's rules without widgets: the editor's geometry and history,
// the picture import's sizes, resampling, threshold and placement, and the
// conversions between page pictures, image files and file slot 0.
#include <QTest>

#include <set>

#include "EditorLogic.h"
#include "ImportLogic.h"
#include "PgImageLogic.h"
#include "Unitgraphic.h"

// Tests the image page's rules through plain values: each data-driven check gets its rows from a
// matching _data slot, and TDot is registered as a metatype so points can be table columns. Dots
// are turned into rows of '#' and '.', and bitmaps into the same rows by matching one colour, so
// each expected result can be written out as a small drawing. Connected flood-fills a copy of a
// dot set to check that outlines are closed. Page pictures use the Lit and Unlit pair, while image
// files use black and white.
Q_DECLARE_METATYPE(TDot)

namespace {
// The two page-picture colours. RowsOf masks pixels to their low 24 bits before comparing them, so
// only an exact match with one of these counts.
constexpr TColor Lit = 0x0000FF, Unlit = 0x303030;

// Dots drawn as rows of '#' on '.' (dots outside the grid are dropped).
QStringList Picture(const TDots& dots, int width, int height) {
    // Starts every cell unlit; a dot sets only its own cell, so a repeated dot draws the same as a
    // single one.
    QStringList rows(height, QString(width, '.'));
    for (const TDot& d : dots)
        if (d.x >= 0 && d.y >= 0 && d.x < width && d.y < height) rows[d.y][d.x] = '#';
    return rows;
}

// A grid's '#' dots.
TDots DotsOf(const QStringList& rows) {
    TDots dots;
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#') dots.push_back({x, y});
    return dots;
}

// Any dot that appears twice makes UniqueDots shorter than the input, so the check fails.
bool Unique(const TDots& dots) { return UniqueDots(dots).size() == dots.size(); }

// One 8-connected run of dots.
bool Connected(const TDots& dots) {
    // An empty set has nothing to split, so it counts as one run.
    if (dots.empty()) return true;
    std::set<std::pair<int, int>> left;
    for (const TDot& d : dots) left.insert({d.x, d.y});
    // Starts from the smallest (x, y) pair in the set. Each dot is erased when it is pushed, so no
    // dot is visited twice, and the dx = dy = 0 lookup finds nothing.
    std::vector<std::pair<int, int>> stack{*left.begin()};
    left.erase(left.begin());
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                auto it = left.find({x + dx, y + dy});
                if (it == left.end()) continue;
                stack.push_back(*it);
                left.erase(it);
            }
    }
    // Any dot still left was not reachable through the eight neighbours of a reached dot.
    return left.empty();
}

// The width comes from the first row; with no rows, value(0) gives an empty string and the bitmap
// is 0 x 0. Every pixel starts as off, then the '#' cells are set to on.
TBitmap BitmapOf(const QStringList& rows, TColor on, TColor off, TPixelFormat format = TPixelFormat::pf24bit) {
    TBitmap b(static_cast<int>(rows.value(0).size()), static_cast<int>(rows.size()), format, off);
    for (const TDot& d : DotsOf(rows)) b.SetPixel(d.x, d.y, on);
    return b;
}

QStringList RowsOf(const TBitmap& b, TColor on) {
    QStringList rows;
    for (int y = 0; y < b.Height(); ++y) {
        QString row;
        // Any pixel that is not exactly on shows as '.', so near colours and the background look
        // the same here.
        for (int x = 0; x < b.Width(); ++x) row += (b.Pixel(x, y) & 0xFFFFFF) == on ? '#' : '.';
        rows << row;
    }
    return rows;
}
}  // namespace

// Each private slot runs as one test. A slot named X_data fills the table that X reads row by row
// through QFETCH.
class TestImageLogic : public QObject {
    Q_OBJECT
private slots:
    // The option tool bar beside the tools follows the tool.
    void optionToolBars() {
        // Tool 0 gets the zoom bar, 12 the font bar, 1 the dropper bar, and the listed others,
        // including -1, fall back to pen sizes.
        QCOMPARE(OptionToolBarFor(0), OptionToolBar::Zoom);
        QCOMPARE(OptionToolBarFor(12), OptionToolBar::Font);
        QCOMPARE(OptionToolBarFor(1), OptionToolBar::Dropper);
        for (int tool : {2, 3, 5, 6, 11, 13, -1}) QCOMPARE(OptionToolBarFor(tool), OptionToolBar::PenSizes);
    }
    // ---------------------------------------------------------------- editor geometry

    void strokesAndPensArePictured_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");
        // From (0, 0) to (6, 2): seven columns over three rows split as 2, 3, 2 dots.
        QTest::newRow("line, shallow") << "line" << QStringList{"##.....", "..###..", ".....##"};
        QTest::newRow("pen 3 square") << "square3" << QStringList{".....", ".###.", ".###.", ".###.", "....."};
        QTest::newRow("pen 5 round") << "round5" << QStringList{".###.", "#####", "#####", "#####", ".###."};
        // An even pen cannot centre on (2, 2), so the 2 x 2 block covers x and y 2..3, one dot
        // right and down of the centre.
        QTest::newRow("pen 2 reaches right and down")
            << "square2" << QStringList{".....", ".....", "..##.", "..##.", "....."};
        // Each dot of the line gets a 2 x 2 stamp; the stamps overlap, so the middle row runs from
        // 0 to 4.
        QTest::newRow("stroke of pen 2") << "stroke2" << QStringList{"###....", "#####..", "..###..", "......."};
        // The corners are given as (5, 3) then (1, 1); the outline still covers x 1..5 and y 1..3.
        QTest::newRow("rectangle, corners either way")
            << "rectangle" << QStringList{".......", ".#####.", ".#...#.", ".#####.", "......."};
        QTest::newRow("round rectangle")
            << "round" << QStringList{".#########.", "#.........#", "#.........#", "#.........#", "#.........#",
                                      "#.........#", "#.........#", "#.........#", ".#########."};
        QTest::newRow("polyline") << "polyline" << QStringList{"#....", "#....", "#####"};
    }
    void strokesAndPensArePictured() {
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        // The grid size is taken from the expected drawing, so each row sets its own canvas.
        const int w = static_cast<int>(expected[0].size()), h = static_cast<int>(expected.size());
        TDots dots;
        if (kind == "line") dots = LineDots({0, 0}, {6, 2});
        if (kind == "square3") dots = PenDots({2, 2}, 3, false);
        if (kind == "round5") dots = PenDots({2, 2}, 5, true);
        if (kind == "square2") dots = PenDots({2, 2}, 2, false);
        if (kind == "stroke2") dots = StrokeDots(LineDots({0, 0}, {3, 1}), 2, false);
        if (kind == "rectangle") dots = RectangleDots({5, 3}, {1, 1});
        if (kind == "round") dots = RoundRectangleDots({0, 0}, {10, 8});
        if (kind == "polyline") dots = PolylineDots({{0, 0}, {0, 2}, {4, 2}});
        QCOMPARE(Picture(dots, w, h), expected);
        // The plain line is the only kind not held to having no repeated dots.
        QVERIFY(Unique(dots) || kind == "line");
    }

    // Outlines of any box: inside it, touching all four sides, mirror-symmetric,
    // closed and without a dot twice.
    void outlinesFillTheirBoxSymmetrically_data() {
        QTest::addColumn<TDot>("a");
        QTest::addColumn<TDot>("b");
        QTest::newRow("7 x 5") << TDot{0, 0} << TDot{6, 4};
        QTest::newRow("8 x 6 even") << TDot{2, 1} << TDot{9, 6};
        QTest::newRow("corners reversed") << TDot{20, 9} << TDot{3, 2};
        QTest::newRow("flat 9 x 2") << TDot{0, 0} << TDot{8, 1};
        QTest::newRow("one dot high") << TDot{0, 3} << TDot{10, 3};
        QTest::newRow("tall 3 x 15") << TDot{4, 0} << TDot{6, 14};
        QTest::newRow("wall size") << TDot{0, 0} << TDot{191, 31};
    }
    void outlinesFillTheirBoxSymmetrically() {
        QFETCH(TDot, a);
        QFETCH(TDot, b);
        // The box is normalised, so the reversed-corner row must give the same limits as its
        // ordered twin.
        const int x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
        for (const char* kind : {"rectangle", "round", "ellipse"}) {
            const TDots dots = std::string(kind) == "rectangle" ? RectangleDots(a, b)
                               : std::string(kind) == "round" ? RoundRectangleDots(a, b)
                                                              : EllipseDots(a, b);
            QVERIFY2(Unique(dots), kind);
            QVERIFY2(Connected(dots), kind);
            std::set<std::pair<int, int>> set;
            int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
            for (const TDot& d : dots) {
                set.insert({d.x, d.y});
                minX = std::min(minX, d.x);
                maxX = std::max(maxX, d.x);
                minY = std::min(minY, d.y);
                maxY = std::max(maxY, d.y);
            }
            QCOMPARE(minX, x0);
            QCOMPARE(maxX, x1);
            QCOMPARE(minY, y0);
            QCOMPARE(maxY, y1);
            for (const TDot& d : dots) {
                // Mirror about the box's centre column: for x 0..6, a dot at x = 1 needs its
                // partner at 0 + 6 - 1 = 5 on the same row.
                QVERIFY2(set.count({x0 + x1 - d.x, d.y}), kind);
                QVERIFY2(set.count({d.x, y0 + y1 - d.y}), kind);
            }
        }
        // The count holds only when the box is at least two dots each way. A 7 x 5 box gives 2*7 +
        // 2*5 - 4 = 20, while the one-dot-high 11 x 1 row would give 20 against 11 real dots.
        if (x1 - x0 >= 1 && y1 - y0 >= 1)
            QCOMPARE(RectangleDots(a, b).size(), size_t(2 * (x1 - x0 + 1) + 2 * (y1 - y0 + 1) - 4));
    }

    void fillStaysInsideFourConnectedRegions_data() {
        QTest::addColumn<QStringList>("grid");
        QTest::addColumn<TDot>("start");
        QTest::addColumn<QStringList>("filled");
        const QStringList box{"######", "#....#", "#.##.#", "#....#", "######"};
        // Starting inside, the fill takes the open ring but not the inner "##" block or the walls.
        QTest::newRow("ring inside a box")
            << box << TDot{1, 1} << QStringList{"......", ".####.", ".#..#.", ".####.", "......"};
        // Starting on a wall fills the outer walls only: the inner block has the same value but no
        // four-way link to them.
        QTest::newRow("the walls themselves")
            << box << TDot{0, 0} << QStringList{"######", "#....#", "#....#", "#....#", "######"};
        // A diagonal gap does not let the fill through.
        QTest::newRow("diagonal wall holds")
            << QStringList{"..#", ".#.", "#.."} << TDot{0, 0} << QStringList{"##.", "#..", "..."};
        // A start at x = 2 on a 2-wide grid is outside, and the region comes back empty.
        QTest::newRow("outside the picture") << QStringList{"..", ".."} << TDot{2, 0} << QStringList{"..", ".."};
    }
    void fillStaysInsideFourConnectedRegions() {
        QFETCH(QStringList, grid);
        QFETCH(TDot, start);
        QFETCH(QStringList, filled);
        const int w = static_cast<int>(grid[0].size()), h = static_cast<int>(grid.size());
        // The callback gives each cell a value: 1 for '#' and 0 for '.'. The fill keeps to cells
        // with the same value as the start.
        const TDots region = FillRegion(w, h, start, [&](int x, int y) { return grid[y][x] == '#' ? 1u : 0u; });
        QCOMPARE(Picture(region, w, h), filled);
        QVERIFY(Unique(region));
    }

    void sprayStaysInItsDiscAndRepeatsFromItsSeed() {
        // The seed is passed by reference and advanced by each call, which is why a second call
        // with the same variable differs.
        uint32_t seed = 7;
        const TDots first = SprayDots({50, 50}, 6, 200, seed);
        QCOMPARE(first.size(), size_t(200));
        // Every dot lies within radius 6 of (50, 50): its squared distance is at most 36.
        for (const TDot& d : first) QVERIFY((d.x - 50) * (d.x - 50) + (d.y - 50) * (d.y - 50) <= 36);
        QVERIFY(UniqueDots(first).size() > 50);  // scattered, not one dot
        uint32_t again = 7;
        QCOMPARE(SprayDots({50, 50}, 6, 200, again), first);
        QVERIFY(SprayDots({50, 50}, 6, 200, seed) != first);  // the state moved on
        uint32_t s = 1;
        // With radius 0 each of the 3 dots is the centre itself, so repeats are allowed in a
        // spray.
        QCOMPARE(SprayDots({3, 4}, 0, 3, s), (TDots{{3, 4}, {3, 4}, {3, 4}}));
    }

    void zoomStepsFitAndScreenMapping() {
        // Zooming in steps through fixed scales: 6 and 7 both go to 8, and 32 is the top, so it
        // stays 32.
        QCOMPARE(NextZoomIn(1), 2.0);
        QCOMPARE(NextZoomIn(6), 8.0);
        QCOMPARE(NextZoomIn(7), 8.0);
        QCOMPARE(NextZoomIn(32), 32.0);
        // Zooming out: 8 goes to 6, 2.5 drops to the step below it (2), and 1 is the floor.
        QCOMPARE(NextZoomOut(8), 6.0);
        QCOMPARE(NextZoomOut(1), 1.0);
        QCOMPARE(NextZoomOut(2.5), 2.0);
        // The largest whole scale that fits, never below 1.
        QCOMPARE(FitScale(192, 32, 680, 400), 3.0);
        // 680 / 96 = 7.08 and 400 / 16 = 25, so the fit is 7.
        QCOMPARE(FitScale(96, 16, 680, 400), 7.0);
        QCOMPARE(FitScale(288, 80, 100, 50), 1.0);
        // An empty picture and one too large for the view both give 1, and the 1 x 1 case stops at
        // the top scale, 32.
        QCOMPARE(FitScale(0, 0, 100, 50), 1.0);
        QCOMPARE(FitScale(1, 1, 5000, 5000), 32.0);
        // Centred while smaller than the view, scrolled beyond.
        QCOMPARE(ViewOrigin(576, 680, 40), 52);
        // Wider than the view, the origin is the scroll position with its sign flipped.
        QCOMPARE(ViewOrigin(1536, 680, 40), -40);
        // With the numbers 4, 10 and 20, screen x maps as (x - 10) / 4 and y as (y - 20) / 4.
        // Left(3) gives 10 + 3 * 4 = 22 and Top(2) gives 20 + 2 * 4 = 28.
        const TViewMap m{4, 10, 20};
        QCOMPARE(m.DotAt(10, 20), (TDot{0, 0}));
        QCOMPARE(m.DotAt(13, 23), (TDot{0, 0}));
        QCOMPARE(m.DotAt(14, 24), (TDot{1, 1}));
        // (9 - 10) / 4 rounds down to -1 rather than toward zero.
        QCOMPARE(m.DotAt(9, 19), (TDot{-1, -1}));  // left of the picture is outside, not dot 0
        QCOMPARE(m.Left(3), 22);
        QCOMPARE(m.Top(2), 28);
    }

    void historyIsBoundedAndRedoEndsWithANewChange() {
        // Holds at most 3 undo states. Push records the state before each change, so after the
        // loop the stack holds 2, 3 and 4, and current is 5.
        TBoundedHistory<int> h(3);
        int current = 0;
        for (int next = 1; next <= 5; ++next) {
            h.Push(current);
            current = next;
        }
        QCOMPARE(h.UndoCount(), size_t(3));  // 0 and 1 were dropped
        // Each undo hands back the saved state and keeps the one it replaced for redo.
        QVERIFY(h.Undo(current));
        QCOMPARE(current, 4);
        QVERIFY(h.Undo(current));
        QVERIFY(h.Undo(current));
        QCOMPARE(current, 2);
        // With the stack empty, Undo reports false and leaves current as it was.
        QVERIFY(!h.Undo(current));
        QCOMPARE(current, 2);
        QVERIFY(h.Redo(current));
        QCOMPARE(current, 3);
        // Pushing after an undo clears the redo side, so the redo states 4 and 5 are lost.
        h.Push(current);  // a new change: what was undone is gone
        current = 9;
        QVERIFY(!h.CanRedo());
        QVERIFY(h.Undo(current));
        QCOMPARE(current, 3);
    }

    void pastedDotsComeInLitOrUnlit_data() {
        QTest::addColumn<uint>("rgb");
        QTest::addColumn<bool>("lit");
        QTest::newRow("the lit colour") << 0xFF0000u << true;
        QTest::newRow("black") << 0x000000u << true;
        QTest::newRow("alpha ignored") << 0xFF000000u << true;
        QTest::newRow("unlit grey") << 0x303030u << false;
        QTest::newRow("white") << 0xFFFFFFu << false;
        QTest::newRow("nearly red") << 0xFE0000u << false;
    }
    void pastedDotsComeInLitOrUnlit() {
        QFETCH(uint, rgb);
        QFETCH(bool, lit);
        // A dot counts as lit only when its 24-bit colour matches the lit colour exactly or is
        // pure black. Alpha bits are ignored, and a near match such as 0xFE0000 stays unlit.
        QCOMPARE(PastedDotLit(rgb, 0xFF0000), lit);
    }

    // ---------------------------------------------------------------- page pictures and files

    void pictureToImageFileAndBack() {
        const QStringList drawing{"#..#", ".##.", "...."};
        TBitmap picture = BitmapOf(drawing, Lit, Unlit);
        picture.SetPixel(3, 2, 0x0000FE);  // nearly lit is not lit
        // With false, lit dots become black in the one-bit file.
        TBitmap file = PictureToFileBitmap(picture, false, Lit);
        QVERIFY(file.Monochrome());
        QCOMPARE(RowsOf(file, clBlack), drawing);
        // With true, the mapping is reversed and lit dots become white.
        const TBitmap reversed = PictureToFileBitmap(picture, true, Lit);
        QCOMPARE(RowsOf(reversed, clWhite), drawing);
        // An empty picture gives an empty file.
        QCOMPARE(PictureToFileBitmap(TBitmap(), false, Lit).Width(), 0);

        // Back from the file: black is lit, anything else unlit.
        TBitmap colourFile = BitmapOf(drawing, clBlack, clWhite);
        colourFile.SetPixel(0, 2, 0x010101);  // nearly black
        // No current picture, replace on, and a 4 x 3 size. Only exact black lights a dot, so the
        // 0x010101 pixel at (0, 2) ends up unlit.
        const TBitmap back = FileBitmapToPicture(nullptr, &colourFile, true, 4, 3, Lit, Unlit);
        QCOMPARE(RowsOf(back, Lit), drawing);
        QCOMPARE(RowsOf(back, Unlit), (QStringList{".##.", "#..#", "####"}));
    }

    void fileIntoPictureReplacesOrLaysLitDotsOver_data() {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<QStringList>("lit");
        // The wall is 5 x 3; the current drawing lights the right column; the file is 3 x 2.
        QTest::newRow("replace") << true << true << QStringList{"#.#..", ".#...", "....."};
        // Laying over keeps the current lit column and adds the file's lit dots.
        QTest::newRow("lay over") << false << true << QStringList{"#.#.#", ".#..#", "....#"};
        // Without a file the result is all unlit, even though replace is off and a current picture
        // is given.
        QTest::newRow("no source: blank") << false << false << QStringList{".....", ".....", "....."};
    }
    void fileIntoPictureReplacesOrLaysLitDotsOver() {
        QFETCH(bool, replace);
        QFETCH(bool, withSource);
        QFETCH(QStringList, lit);
        // Only the right column is lit, so each row above shows which of its dots came from the
        // current picture.
        const TBitmap current = BitmapOf({"....#", "....#", "....#"}, Lit, Unlit);
        const TBitmap source = BitmapOf({"#.#", ".#."}, clBlack, clWhite, TPixelFormat::pf1bit);
        const TBitmap out = FileBitmapToPicture(&current, withSource ? &source : nullptr, replace, 5, 3, Lit, Unlit);
        QCOMPARE(out.Width(), 5);
        QCOMPARE(out.Height(), 3);
        QCOMPARE(RowsOf(out, Lit), lit);
        // Every other dot is unlit: a page picture has only the two colours.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) QVERIFY(out.Pixel(x, y) == Lit || out.Pixel(x, y) == Unlit);
        // A current picture smaller than the wall: the new part starts unlit.
        const TBitmap small = BitmapOf({"#"}, Lit, Unlit);
        // The 1 x 1 current picture keeps its lit (0, 0), and the file adds (2, 0) and (1, 1).
        // Every other dot of the 3 x 3 result is unlit.
        QCOMPARE(RowsOf(FileBitmapToPicture(&small, &source, false, 3, 3, Lit, Unlit), Unlit),
                 (QStringList{".#.", "#.#", "###"}));
    }

    void snapReverseAndClearKeepTwoColours() {
        TBitmap p = BitmapOf({"#..", "..."}, Lit, Unlit);
        p.SetPixel(1, 0, 0x202080);  // a shade of anti-aliased text
        p.SetPixel(2, 1, 0x000000);  // black, as the text background
        // The bluish text shade at (1, 0) becomes lit, and the black at (2, 1) becomes unlit.
        SnapToPanelColours(p, Lit, Unlit);
        QCOMPARE(RowsOf(p, Lit), (QStringList{"##.", "..#"}));
        QCOMPARE(RowsOf(p, Unlit), (QStringList{"..#", "##."}));
        const TBitmap before = p;
        // Reversing swaps the two colours dot for dot, so doing it twice gives back the same
        // bitmap.
        ReversePanelColours(p, Lit, Unlit);
        QCOMPARE(RowsOf(p, Lit), (QStringList{"..#", "##."}));
        ReversePanelColours(p, Lit, Unlit);
        QVERIFY(p == before);
    }

    // A new image file: 1 bit a dot, 62 bytes before the dots, every dot unlit (white, a 1 bit).
    void blankImageFileIsMonochrome() {
        // A 192-dot row at 1 bit a dot is 24 bytes, already a multiple of 4, so the 32 rows take
        // 768 bytes after the 62-byte header.
        const std::vector<uint8_t> bytes = BlankImageFile(192, 32).SaveToBytes();
        QCOMPARE(bytes.size(), size_t(62 + 24 * 32));
        // In the BMP layout, byte 10 starts the offset to the dot data and byte 28 starts the
        // bits-per-pixel field. 62 = 14 + 40 + two 4-byte palette entries.
        QCOMPARE(int(bytes[10]), 62);
        QCOMPARE(int(bytes[28]), 1);
        // Every dot byte is 0xFF, so all dots and the row padding are 1 bits.
        for (size_t i = 62; i < bytes.size(); ++i) QCOMPARE(int(bytes[i]), 0xFF);
    }

    // Slot 0 carries the rows top row first (the panel preparation mirrors, the file
    // stores bottom-up), each padded to 4 bytes, a lit dot as a 1 bit.
    void slotPayloadStartsWithTheTopRow() {
        const int w = 100, h = 3;  // 100 dots: 13 bytes, padded to 16
        TBitmap picture(w, h, TPixelFormat::pf24bit, Unlit);
        picture.SetPixel(0, 0, Lit);
        picture.SetPixel(9, 0, Lit);
        picture.SetPixel(99, 2, Lit);
        // The reversed mapping makes lit dots white in the file; the slot payload then carries
        // them as 1 bits.
        TBitmap file = PictureToFileBitmap(picture, true, Lit);
        TGrafici renderer;
        renderer.SetModules(1, 1);
        // The file goes through PrepareBitmapForPanel, with one module each way, before the
        // payload is read.
        QVERIFY(renderer.PrepareBitmapForPanel(file, false));
        const std::vector<uint8_t> payload = SlotPayload(file);
        QCOMPARE(payload.size(), size_t(16 * 3));
        // Dot 0 is the top bit of byte 0 (0x80), and dot 9 is bit 6 of byte 1 (0x40).
        QCOMPARE(int(payload[0]), 0x80);
        QCOMPARE(int(payload[1]), 0x40);
        QCOMPARE(int(payload[2 * 16 + 12]), 0x10);  // dot 99 is bit 3 of byte 12 of the last row
        int ones = 0;
        for (uint8_t b : payload)
            for (int i = 0; i < 8; ++i) ones += (b >> i) & 1;
        // Only the three lit dots are set, so the unlit dots and the padding bytes are all zero.
        QCOMPARE(ones, 3);
    }

    void smallRules() {
        // (192 - 100) / 2 = 46. With 101, 91 / 2 truncates to 45.
        QCOMPARE(CentredOffset(192, 100), 46);
        QCOMPARE(CentredOffset(192, 101), 45);  // the odd dot goes right
        QCOMPARE(CentredOffset(192, 193), 0);   // rounding toward zero
        // (192 - 195) / 2 = -3 / 2, which truncates to -1.
        QCOMPARE(CentredOffset(192, 195), -1);
        // The directory and only the last extension are removed, so "Logo.x" keeps its inner dot.
        QCOMPARE(ImageListName("/a/Images_192_32/Logo.x.bmp"), std::string("Logo.x"));
        QCOMPARE(RowAfterDelete(0), 0);
        // After a delete the selection moves up one row but stays at 0 when row 0 is removed.
        QCOMPARE(RowAfterDelete(3), 2);
        // Sizes 12 and 48 are accepted. Anything out of range, empty, not a number, or too large
        // to convert falls back to 8.
        const std::pair<const char*, int> sizes[] = {{"12", 12}, {"48", 48}, {"49", 8},   {"0", 8},
                                                     {"", 8},    {"1a", 8},  {"99999999999", 8}};
        for (const auto& [text, size] : sizes) QCOMPARE(FontSizeFromText(text), size);
        // Tools 3 and 6 raise a pen size of 1 to 2 and keep larger sizes. Tool 4 keeps 1.
        QCOMPARE(PenSizeForTool(3, 1), 2);
        QCOMPARE(PenSizeForTool(6, 1), 2);
        QCOMPARE(PenSizeForTool(6, 5), 5);
        QCOMPARE(PenSizeForTool(4, 1), 1);
        QCOMPARE(ToolHelpText(5), std::string("Click to draw a line, double click to finish"));
        // Tools without help text give an empty string.
        QCOMPARE(ToolHelpText(4), std::string());
    }

    // ---------------------------------------------------------------- picture import

    void firstSizeIsAPowerOfTwoThatFits_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("wallW");
        QTest::addColumn<int>("wallH");
        QTest::addColumn<int>("fitW");
        QTest::addColumn<int>("fitH");
        // Halving 640 x 480 four times gives 40 x 30, which fits 192 x 32. The adjustment is 40 -
        // 640 = -600.
        QTest::newRow("640 x 480 halved four times") << 640 << 480 << 192 << 32 << 40 << 30;
        QTest::newRow("20 x 10 not doubled") << 20 << 10 << 96 << 16 << 20 << 10;
        // Doubling 10 x 4 gives 20 x 8 and then 40 x 16. A third step, 80 x 32, would be too tall.
        QTest::newRow("10 x 4 doubled twice") << 10 << 4 << 96 << 16 << 40 << 16;
        QTest::newRow("exactly the wall") << 192 << 32 << 192 << 32 << 192 << 32;
        // The width stops halving at 1 (5, 2, 1) even though the height does not fit. The height
        // then follows the width: 3000 * 1 / 5 = 600.
        QTest::newRow("a thread never goes to nothing") << 5 << 3000 << 96 << 16 << 1 << 600;
        // Six halvings give 93 x 62 (6000 / 64 truncated). The height comes out as 4000 * 93 /
        // 6000 = 62.
        QTest::newRow("camera picture") << 6000 << 4000 << 288 << 80 << 93 << 62;
    }
    void firstSizeIsAPowerOfTwoThatFits() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, wallW);
        QFETCH(int, wallH);
        QFETCH(int, fitW);
        QFETCH(int, fitH);
        // A preset value shows that a successful fit always overwrites the adjustment.
        int adjustment = 12345;
        QVERIFY(FitPictureToWall(w, h, wallW, wallH, adjustment));
        QCOMPARE(adjustment, fitW - w);
        // The adjustment counts width dots only. ResampledSize derives the height from the new
        // width, as in 480 * 40 / 640 = 30.
        QCOMPARE(ResampledSize(w, h, adjustment), (TPictureSize{fitW, fitH}));
    }

    void sizesNeverReachNothing() {
        int adjustment = 7;
        // A zero width cannot be fitted, so the call reports false and leaves the adjustment
        // untouched.
        QVERIFY(!FitPictureToWall(0, 5, 96, 16, adjustment));
        QCOMPARE(adjustment, 7);
        QCOMPARE(ResampledSize(0, 0, 0), TPictureSize{});
        // Widths of 0 or below are raised to 1 x 1.
        QCOMPARE(ResampledSize(10, 10, -10), (TPictureSize{1, 1}));
        QCOMPARE(ResampledSize(10, 10, -50), (TPictureSize{1, 1}));
        // 2 * 10 / 300 gives a height of 0, which is raised to 1.
        QCOMPARE(ResampledSize(300, 2, -290), (TPictureSize{10, 1}));  // the height too stays 1 or more
        // Shrinking is allowed while the width 10 + adjustment is above 1. At -8 it is 2, and at
        // -9 it is 1.
        QVERIFY(CanShrink(10, -8));
        QVERIFY(!CanShrink(10, -9));
    }

    void resamplingAveragesOrRepeats() {
        TGreyPicture g{4, 2, {0, 100, 200, 255, 50, 150, 255, 255}};
        // Halving each way averages each 2 x 2 block of the 4 x 2 picture into one dot.
        const TGreyPicture half = ResamplePicture(g, 2, 1);
        QCOMPARE(half.width, 2);
        QCOMPARE(half.height, 1);
        QCOMPARE(int(half.At(0, 0)), 75);   // (0 + 100 + 50 + 150) / 4
        QCOMPARE(int(half.At(1, 0)), 241);  // (200 + 255 + 255 + 255) / 4, rounded
        // Doubling repeats each dot twice across and copies the row down.
        const TGreyPicture twice = ResamplePicture(TGreyPicture{2, 1, {10, 240}}, 4, 2);
        QCOMPARE(std::vector<uint8_t>(twice.luma), (std::vector<uint8_t>{10, 10, 240, 240, 10, 10, 240, 240}));
        // A zero target width gives an empty picture.
        QVERIFY(ResamplePicture(g, 0, 3).Empty());
    }

    void thresholdDecidesBlack_data() {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QString>("row");
        // Brightness 0, 63, 64, 127, 128, 255.
        QTest::newRow("0: only black") << 0 << "#.....";
        QTest::newRow("63") << 63 << "##....";
        QTest::newRow("127") << 127 << "####..";
        QTest::newRow("255: everything") << 255 << "######";
    }
    void thresholdDecidesBlack() {
        QFETCH(int, threshold);
        QFETCH(QString, row);
        // A dot turns black when its brightness is at or below the threshold. With 63, the 0 and
        // 63 dots are black and 64 is not.
        const TBitmap b = ThresholdPicture(TGreyPicture{6, 1, {0, 63, 64, 127, 128, 255}}, threshold);
        QVERIFY(b.Monochrome());
        QCOMPARE(RowsOf(b, clBlack), QStringList{row});
        QCOMPARE(int(Luma(255, 255, 255)), 255);
        // Red and green give 76 and 150, and white stays at 255.
        QCOMPARE(int(Luma(255, 0, 0)), 76);
        QCOMPARE(int(Luma(0, 255, 0)), 150);
    }

    // Every placement starts from the picture: moving it off the wall and back restores
    // it; the inversion happens before the placement, so the margin stays white.
    void placementLosesOnlyWhatIsOutside() {
        TBitmap picture = BitmapOf({"##.", "#.."}, clBlack, clWhite, TPixelFormat::pf1bit);
        // The 3 x 2 picture placed at (1, 1) moves every dot right and down by one, all still on
        // the 5 x 3 wall.
        QCOMPARE(RowsOf(PlacePictureOnWall(picture, 5, 3, 1, 1), clBlack), (QStringList{".....", ".##..", ".#..."}));
        // At x = -1 only the dot at (1, 0) stays on the wall, at (0, 0).
        QCOMPARE(RowsOf(PlacePictureOnWall(picture, 5, 3, -1, 0), clBlack), (QStringList{"#....", ".....", "....."}));
        QCOMPARE(RowsOf(PlacePictureOnWall(picture, 5, 3, 4, 2), clBlack), (QStringList{".....", ".....", "....#"}));
        // At (9, 9) nothing falls on the wall, so the result is blank.
        QCOMPARE(RowsOf(PlacePictureOnWall(picture, 5, 3, 9, 9), clBlack), (QStringList{".....", ".....", "....."}));
        int dx = 0, dy = 0;
        // Right by 40 and then left by 39 leaves dx at 1 and dy at 0. Placing from the picture
        // then shows every dot again.
        ApplyPositionButton(1, 40, 5, 3, 3, 2, dx, dy);  // far off the wall
        ApplyPositionButton(3, 39, 5, 3, 3, 2, dx, dy);  // and back
        QCOMPARE(RowsOf(PlacePictureOnWall(picture, 5, 3, dx, dy), clBlack), (QStringList{".##..", ".#...", "....."}));
        picture.InvertLitDots();
        // After inversion the picture's white dots are black, and the margin added by placement
        // stays white.
        QCOMPARE(RowsOf(PlacePictureOnWall(picture, 5, 3, 1, 1), clBlack), (QStringList{".....", "...#.", "..##."}));
    }

    void positionButtonsAndStep_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("pictureW");
        QTest::addColumn<int>("pictureH");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        // From (5, 5) with step 3 on a 192 x 32 wall.
        QTest::newRow("centre 40 x 30") << 0 << 40 << 30 << 76 << 1;
        // (192 - 197) / 2 = -2 and (32 - 35) / 2 = -1, both truncated toward zero.
        QTest::newRow("centre, larger than the wall") << 0 << 197 << 35 << -2 << -1;
        // Buttons 1 to 4 move right, down, left and up by the step, 3 here. Any other tag leaves
        // the position as it is.
        QTest::newRow("right") << 1 << 40 << 30 << 8 << 5;
        QTest::newRow("down") << 2 << 40 << 30 << 5 << 8;
        QTest::newRow("left") << 3 << 40 << 30 << 2 << 5;
        QTest::newRow("up") << 4 << 40 << 30 << 5 << 2;
        QTest::newRow("no such button") << 7 << 40 << 30 << 5 << 5;
    }
    void positionButtonsAndStep() {
        QFETCH(int, tag);
        QFETCH(int, pictureW);
        QFETCH(int, pictureH);
        QFETCH(int, dx);
        QFETCH(int, dy);
        int x = 5, y = 5;
        // The step is 3 and the wall is 192 x 32. The position starts at (5, 5) and is changed in
        // place.
        ApplyPositionButton(tag, 3, 192, 32, pictureW, pictureH, x, y);
        QCOMPARE(x, dx);
        QCOMPARE(y, dy);
        QCOMPARE(MoveStep(0), 1);
        // A step of 0 or of 100 becomes 1, while 99 is kept.
        QCOMPARE(MoveStep(100), 1);
        QCOMPARE(MoveStep(99), 99);
    }

    void onlyAviIsRefused() {
        // Only a name ending in exactly ".avi" is refused: upper case, a later extension, or a
        // bare "avi" are not.
        QVERIFY(IsRefusedPictureFile("/p/clip.avi"));
        QVERIFY(!IsRefusedPictureFile("/p/clip.AVI"));  // the refusal is for exactly ".avi"; the reader judges the rest
        QVERIFY(!IsRefusedPictureFile("/p/clip.avi.png"));
        QVERIFY(!IsRefusedPictureFile("/p/avi"));
    }

};

// Runs the tests without creating a QApplication. The moc include is needed because the Q_OBJECT
// class is defined in this file.
QTEST_APPLESS_MAIN(TestImageLogic)
#include "tst_imagelogic.moc"
