// The bitmap editor driven by the mouse: every drawing tool, undo and redo,
// the selection through the clipboard, the crisp dots and the grid it shows,
// and the read-only view.
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QSignalSpy>

#include "UiTestSupport.h"

namespace {
constexpr QRgb Lit = 0xFFFF0000, Unlit = 0xFF303030;

// An editor showing a blank 192 x 32 picture at a zoom of 3.
class TEditorRig {
public:
    explicit TEditorRig(int width = 192, int height = 32) {
        e.resize(700, 220);
        QImage blank(width, height, QImage::Format_RGB32);
        blank.fill(Unlit);
        e.SetImage(blank);
        e.SetScale(3);
        e.show();
        ok = QTest::qWaitForWindowExposed(&e);
    }
    QStringList LitDots() const { return DotsOfColour(e.GetImage(), Lit); }
    bool IsLit(int x, int y) const { return (e.GetImage().pixel(x, y) & 0xFFFFFF) == (Lit & 0xFFFFFF); }

    TImageEditor e;
    bool ok = false;
};

QStringList DotTexts(const TDots& dots) {
    QStringList out;
    for (const TDot& d : UniqueDots(dots)) out << QString("%1,%2").arg(d.x).arg(d.y);
    return out;
}

// Both in row order.
QStringList Sorted(QStringList l) {
    std::sort(l.begin(), l.end(), [](const QString& a, const QString& b) {
        const QStringList pa = a.split(','), pb = b.split(',');
        return std::pair(pa[1].toInt(), pa[0].toInt()) < std::pair(pb[1].toInt(), pb[0].toInt());
    });
    return l;
}
}  // namespace

class TestImageEditor : public QObject {
    Q_OBJECT
private slots:
    void pencilLineAndPenSize() {
        TEditorRig rig;
        QVERIFY(rig.ok);
        QSignalSpy changed(&rig.e, &TImageEditor::changedFlagChanged);
        rig.e.SetTool(TImageEditor::ToolPencil);
        EditorDrag(&rig.e, 2, 2, 10, 2);
        QCOMPARE(rig.LitDots(), DotTexts(LineDots({2, 2}, {10, 2})));
        QVERIFY(rig.e.Changed());
        QCOMPARE(changed.count(), 1);
        // A quick diagonal move that skips dots still draws a line without gaps.
        EditorMouse(&rig.e, QEvent::MouseButtonPress, 20, 20, Qt::LeftButton);
        EditorMouse(&rig.e, QEvent::MouseMove, 30, 25, Qt::LeftButton);
        EditorMouse(&rig.e, QEvent::MouseButtonRelease, 30, 25, Qt::NoButton);
        for (const TDot& d : LineDots({20, 20}, {30, 25})) QVERIFY(rig.IsLit(d.x, d.y));
        // Size 3: three dots thick.
        rig.e.SetValue(3);
        EditorDrag(&rig.e, 50, 10, 60, 10);
        for (int x = 49; x <= 61; ++x)
            for (int y = 9; y <= 11; ++y) QVERIFY2(rig.IsLit(x, y), qPrintable(QString("%1,%2").arg(x).arg(y)));
        QVERIFY(!rig.IsLit(50, 12));
    }

    void shapesFillAndPolyline() {
        TEditorRig rig;
        QVERIFY(rig.ok);
        rig.e.SetTool(TImageEditor::ToolRectangle);
        EditorDrag(&rig.e, 40, 2, 50, 10);
        QCOMPARE(rig.LitDots().size(), 2 * 11 + 2 * 9 - 4);
        QVERIFY(rig.IsLit(40, 2) && rig.IsLit(50, 10) && rig.IsLit(40, 10));
        QVERIFY(!rig.IsLit(45, 6));

        // Fill inside the rectangle: the inside only.
        rig.e.SetTool(TImageEditor::ToolFill);
        EditorClick(&rig.e, 45, 6);
        QCOMPARE(rig.LitDots().size(), 11 * 9);
        QVERIFY(!rig.IsLit(39, 6));
        QVERIFY(!rig.IsLit(51, 6));

        // The ellipse touches the middle of each side of its box.
        rig.e.SetTool(TImageEditor::ToolEllipse);
        EditorDrag(&rig.e, 60, 2, 80, 20);
        for (const auto& [x, y] : {std::pair{70, 2}, {70, 20}, {60, 11}, {80, 11}}) QVERIFY(rig.IsLit(x, y));
        QVERIFY(!rig.IsLit(70, 11));
        QVERIFY(!rig.IsLit(61, 3));  // the corner of its box
        rig.e.SetTool(TImageEditor::ToolRoundRectangle);
        EditorDrag(&rig.e, 150, 2, 170, 20);
        QVERIFY(rig.IsLit(160, 2) && rig.IsLit(150, 11));
        QVERIFY(!rig.IsLit(150, 2));  // rounded corner

        // The polyline shows while drawn and lands on the double click.
        const QStringList before = rig.LitDots();
        rig.e.SetTool(TImageEditor::ToolPolyline);
        EditorClick(&rig.e, 100, 5);
        EditorClick(&rig.e, 110, 5);
        EditorMouse(&rig.e, QEvent::MouseMove, 120, 12, Qt::NoButton);
        QCOMPARE(rig.LitDots(), before);
        EditorDoubleClick(&rig.e, 110, 15);
        QVERIFY(rig.IsLit(105, 5));
        QVERIFY(rig.IsLit(110, 10));
        QVERIFY(!rig.IsLit(115, 8));  // the rubber band to the pointer went away
        QCOMPARE(rig.LitDots().size(), before.size() + 11 + 10);
    }

    void eraserBrushSprayDropperAndZoom() {
        TEditorRig rig;
        QVERIFY(rig.ok);
        rig.e.SetTool(TImageEditor::ToolBrush);
        rig.e.SetValue(5);
        EditorClick(&rig.e, 20, 10);
        QCOMPARE(Sorted(rig.LitDots()), Sorted(DotTexts(PenDots({20, 10}, 5, true))));
        // The eraser draws the back colour.
        rig.e.SetTool(TImageEditor::ToolEraser);
        rig.e.SetValue(3);
        EditorDrag(&rig.e, 15, 10, 25, 10);
        for (int x = 14; x <= 26; ++x) QVERIFY(!rig.IsLit(x, 10));
        QVERIFY(rig.IsLit(20, 8));
        // The spray scatters dots near the pointer.
        rig.e.SetTool(TImageEditor::ToolSpray);
        rig.e.SetValue(2);
        const int lit = rig.LitDots().size();
        EditorClick(&rig.e, 100, 16);
        const QStringList now = rig.LitDots();
        QVERIFY(now.size() > lit);
        for (const QString& d : now) {
            const int x = d.section(',', 0, 0).toInt(), y = d.section(',', 1, 1).toInt();
            if (x > 60) QVERIFY((x - 100) * (x - 100) + (y - 16) * (y - 16) <= 16);
        }
        // The dropper takes a dot's colour as the fore colour.
        rig.e.SetTool(TImageEditor::ToolDropper);
        EditorClick(&rig.e, 0, 0);
        QCOMPARE(rig.e.ForeColour().rgb(), Unlit);
        EditorClick(&rig.e, 20, 8);
        QCOMPARE(rig.e.ForeColour().rgb(), Lit);
        // The zoom tool zooms in around the dot clicked (across; the picture's height still
        // fits, so it stays centred).
        rig.e.SetTool(TImageEditor::ToolZoom);
        const QPoint at = rig.e.DotCentre(100, 20);
        EditorClick(&rig.e, 100, 20);
        QCOMPARE(rig.e.Scale(), 4.0);
        QCOMPARE(rig.e.ViewMap().DotAt(at.x(), at.y()).x, 100);
        QCOMPARE(rig.e.ViewMap().originY, (rig.e.viewport()->height() - 32 * 4) / 2);
    }

    void undoAndRedoRestoreEveryStepExactly() {
        TEditorRig rig;
        QVERIFY(rig.ok);
        std::vector<QImage> states{rig.e.GetImage()};
        rig.e.SetTool(TImageEditor::ToolPencil);
        EditorDrag(&rig.e, 1, 1, 30, 20);
        states.push_back(rig.e.GetImage());
        rig.e.SetTool(TImageEditor::ToolRectangle);
        EditorDrag(&rig.e, 40, 2, 60, 12);
        states.push_back(rig.e.GetImage());
        rig.e.SetTool(TImageEditor::ToolFill);
        EditorClick(&rig.e, 50, 6);
        states.push_back(rig.e.GetImage());
        rig.e.SetTool(TImageEditor::ToolEraser);
        rig.e.SetValue(2);
        EditorDrag(&rig.e, 45, 0, 45, 31);
        states.push_back(rig.e.GetImage());
        for (int i = int(states.size()) - 2; i >= 0; --i) {
            QVERIFY(rig.e.CanUndo());
            rig.e.Undo();
            QCOMPARE(rig.e.GetImage(), states[size_t(i)]);
        }
        QVERIFY(!rig.e.CanUndo());
        for (size_t i = 1; i < states.size(); ++i) {
            QVERIFY(rig.e.CanRedo());
            rig.e.Redo();
            QCOMPARE(rig.e.GetImage(), states[i]);
        }
        QVERIFY(!rig.e.CanRedo());
        // A new drawing after an undo ends the redo.
        rig.e.Undo();
        rig.e.SetTool(TImageEditor::ToolPencil);
        EditorClick(&rig.e, 100, 30);
        QVERIFY(!rig.e.CanRedo());
        // The history keeps the last HistoryLimit steps.
        for (size_t i = 0; i < TImageEditor::HistoryLimit + 5; ++i) EditorClick(&rig.e, int(i), 31);
        size_t undos = 0;
        while (rig.e.CanUndo()) {
            rig.e.Undo();
            ++undos;
        }
        QCOMPARE(undos, TImageEditor::HistoryLimit);
    }

    void picturesComeInAsLoadsEditsOrAmendments() {
        TEditorRig rig;
        QVERIFY(rig.ok);
        QImage lit(192, 32, QImage::Format_RGB32);
        lit.fill(Lit);
        rig.e.SetImage(lit, TImageEditor::Update::Edit);
        QVERIFY(rig.e.Changed());
        QVERIFY(rig.e.CanUndo());
        QImage amended = lit;
        amended.setPixel(0, 0, Unlit);
        rig.e.SetImage(amended, TImageEditor::Update::Amend);
        rig.e.Undo();  // the amendment belongs to the edit it corrects
        QCOMPARE(rig.LitDots().size(), 0);
        rig.e.SetChanged(false);
        rig.e.SetImage(lit);  // a load
        QVERIFY(!rig.e.Changed());
        QVERIFY(!rig.e.CanUndo());
        QVERIFY(!rig.e.CanRedo());
    }

    void cutAndPasteMoveASelection() {
        TEditorRig rig;
        QVERIFY(rig.ok);
        QGuiApplication::clipboard()->clear();
        rig.e.SetTool(TImageEditor::ToolRectangle);
        EditorDrag(&rig.e, 10, 5, 20, 12);
        const QStringList drawn = rig.LitDots();
        const QImage original = rig.e.GetImage();

        rig.e.SetTool(TImageEditor::ToolSelection);
        EditorDrag(&rig.e, 8, 3, 22, 14);
        QCOMPARE(rig.e.Selection(), QRect(QPoint(8, 3), QPoint(22, 14)));
        rig.e.CutClipToClipboard();
        QVERIFY(rig.LitDots().isEmpty());
        const QImage clip = QGuiApplication::clipboard()->image();
        QCOMPARE(clip.size(), QSize(15, 12));
        const QImage cut = rig.e.GetImage();

        rig.e.PasteClipFromClipboard();
        QVERIFY(rig.e.Floating());
        QCOMPARE(rig.e.Selection(), QRect(8, 3, 15, 12));
        // Drag the pasted part by 50 dots right and 10 down, then drop it with a click outside.
        EditorDrag(&rig.e, 12, 5, 62, 15);
        EditorClick(&rig.e, 150, 28);
        QVERIFY(!rig.e.Floating());
        QStringList moved;
        for (const QString& d : drawn)
            moved << QString("%1,%2").arg(d.section(',', 0, 0).toInt() + 50).arg(d.section(',', 1, 1).toInt() + 10);
        QCOMPARE(Sorted(rig.LitDots()), Sorted(moved));

        rig.e.Undo();
        QCOMPARE(rig.e.GetImage(), cut);
        rig.e.Undo();
        QCOMPARE(rig.e.GetImage(), original);
    }

    void copyDeleteAndCropAndForeignPaste() {
        TEditorRig rig;
        QVERIFY(rig.ok);
        rig.e.SetTool(TImageEditor::ToolPencil);
        EditorDrag(&rig.e, 0, 0, 5, 0);
        rig.e.SetTool(TImageEditor::ToolSelection);
        EditorDrag(&rig.e, 0, 0, 2, 1);
        rig.e.CopyClipToClipboard();
        QCOMPARE(rig.LitDots().size(), 6);  // copying changes nothing
        rig.e.DeleteClip();
        QCOMPARE(rig.LitDots(), (QStringList{"3,0", "4,0", "5,0"}));
        // A picture from elsewhere comes in with the two panel colours: black lit.
        QImage foreign(3, 1, QImage::Format_RGB32);
        foreign.setPixel(0, 0, qRgb(0, 0, 0));
        foreign.setPixel(1, 0, qRgb(200, 10, 10));
        foreign.setPixel(2, 0, qRgb(255, 255, 255));
        QGuiApplication::clipboard()->setImage(foreign);
        EditorDrag(&rig.e, 100, 20, 102, 20);
        rig.e.PasteClipFromClipboard();
        rig.e.Commit();
        QVERIFY(rig.IsLit(100, 20));
        QCOMPARE(rig.e.GetImage().pixel(101, 20), Unlit);
        QCOMPARE(rig.e.GetImage().pixel(102, 20), Unlit);
        // Crop keeps the selected part as the whole picture.
        EditorDrag(&rig.e, 2, 0, 9, 3);
        rig.e.CropBySelection();
        QCOMPARE(rig.e.GetImageWidth(), 8);
        QCOMPARE(rig.e.GetImageHeight(), 4);
        QCOMPARE(rig.LitDots(), (QStringList{"1,0", "2,0", "3,0"}));
    }

    void textIsDrawnInTheForeColourOnly() {
        TEditorRig rig;
        QVERIFY(rig.ok);
        TScriptedPrompter prompter;
        prompter.inputs = {"AB"};
        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        rig.e.SetTextFont(font);
        rig.e.SetTool(TImageEditor::ToolText);
        EditorClick(&rig.e, 10, 4);
        QCOMPARE(prompter.prompts, std::vector<std::string>{"Write the text"});
        const QImage image = rig.e.GetImage();
        const int lit = DotsOfColour(image, Lit).size();
        QVERIFY(lit > 20);
        QCOMPARE(lit + DotsOfColour(image, Unlit).size(), 192 * 32);  // no shades
        for (const QString& d : DotsOfColour(image, Lit)) QVERIFY(d.section(',', 0, 0).toInt() >= 10);
        // An empty answer draws nothing and is no change.
        rig.e.SetChanged(false);
        prompter.inputs = {""};
        EditorClick(&rig.e, 100, 4);
        QVERIFY(!rig.e.Changed());
    }

    // Dots are solid squares of one colour at every zoom; the dot grid shows from a zoom
    // of 4, the module edges from 2.
    void dotsAreCrispWithTheGridOver_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("3") << 3.0;
        QTest::newRow("4") << 4.0;
        QTest::newRow("7") << 7.0;
    }
    void dotsAreCrispWithTheGridOver() {
        QFETCH(double, scale);
        TEditorRig rig;
        QVERIFY(rig.ok);
        rig.e.SetTool(TImageEditor::ToolPencil);
        EditorClick(&rig.e, 5, 5);
        EditorClick(&rig.e, 95, 5);
        rig.e.SetScale(scale);
        rig.e.horizontalScrollBar()->setValue(0);
        rig.e.verticalScrollBar()->setValue(0);
        const QImage shot = rig.e.viewport()->grab().toImage();
        const TViewMap m = rig.e.ViewMap();
        const int grid = scale >= 4 ? 1 : 0;
        for (int px = m.Left(5) + grid; px < m.Left(6); ++px)
            for (int py = m.Top(5) + grid; py < m.Top(6); ++py) QCOMPARE(shot.pixel(px, py), Lit);
        QCOMPARE(shot.pixel(m.Left(6) + grid, m.Top(5) + grid), Unlit);
        QCOMPARE(shot.pixel(m.Left(5), m.Top(5)) != Lit, scale >= 4);
        // The module edge between dots 95 and 96.
        const QRgb edge = shot.pixel(m.Left(96), m.Top(2) + 1);
        QVERIFY(qGreen(edge) > 150 && qRed(edge) < 50);
        QCOMPARE(shot.pixel(m.Left(96) - 1, m.Top(5) + 1), Lit);
    }

    void readOnlyViewDoesNotDraw() {
        TEditorRig rig;
        QVERIFY(rig.ok);
        rig.e.SetReadOnly(true);
        for (int tool : {TImageEditor::ToolPencil, TImageEditor::ToolFill, TImageEditor::ToolRectangle,
                         TImageEditor::ToolSelection, TImageEditor::ToolZoom}) {
            rig.e.SetTool(tool);
            EditorDrag(&rig.e, 2, 2, 20, 10);
        }
        QVERIFY(rig.LitDots().isEmpty());
        QVERIFY(!rig.e.Changed());
        QVERIFY(!rig.e.HasSelection());
        QCOMPARE(rig.e.Scale(), 3.0);
        // Zoom and fit still work for whoever shows a picture in it.
        rig.e.FitToClient();
        QCOMPARE(rig.e.Scale(), FitScale(192, 32, rig.e.viewport()->width(), rig.e.viewport()->height()));
    }
};

QTEST_MAIN(TestImageEditor)
#include "tst_imageeditor.moc"
