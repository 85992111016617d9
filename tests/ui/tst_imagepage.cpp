// The "Image" page as the operator meets it: drawing with the tools and saving
// a monochrome bitmap that ImageMagick reads back, new images, the image list
// and its questions, the wall size changing under a drawing, the refresh rules
// and a screenshot.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "BitmapImage.h"
#include "ColorToolbar.h"
#include "Files.h"
#include "MainLogic.h"
#include "UiTestSupport.h"
#include "Unitgraphic.h"

namespace {
// The colours the editor's picture uses for a lit and an unlit dot. Every dot check below compares
// against one of these two, and colourBarAndStartColours expects them as the colour bar's two
// starting colours, unlit first.
constexpr QRgb Lit = 0xFFFF0000, Unlit = 0xFF303030;

// Returns nullptr if the application does not start or the tab cannot be clicked, which is why
// every caller follows with QVERIFY(f).
TForm1* StartOnImagePage(TAppFixture& app) {
    TForm1* f = app.Start();
    if (!f || !ClickTab(*f, f->TSImmagine)) return nullptr;
    FlushLayouts();  // the page is laid out before its first refresh
    // One tick of the main timer, so each test begins after the page's first refresh and not in
    // the state it has while it is still being shown.
    f->Timer1Timer();
    return f;
}

// One folder for each wall size. For example, 192 by 32 gives "Images_192_32/" under the fixture's
// path. The trailing slash lets callers append a file name directly.
QString Folder(TAppFixture& app, int w, int h) { return app.Path(QString("Images_%1_%2/").arg(w).arg(h)); }

// A 1-bit image file with the given dots lit (black).
void WriteImageFile(const QString& path, int w, int h, const TDots& lit) {
    // Creates the size folder first, so that the save below has somewhere to write, even for a
    // wall no test has used yet.
    QDir().mkpath(QFileInfo(path).path());
    // The background is white and the given dots are black. imagesLoadByColour shows that the page
    // reads only black as a lit dot.
    TBitmap b(w, h, TPixelFormat::pf1bit, clWhite);
    for (const TDot& d : lit) b.SetPixel(d.x, d.y, clBlack);
    QVERIFY(b.SaveToFile(S(path)));
}

// The black dots of a bitmap file as ImageMagick reads them ("x,y", row order).
QStringList BlackDotsByImageMagick(const QString& file) {
    int code = 0;
    // Has ImageMagick write the file as plain PBM to standard output. In plain PBM the header is
    // "P1 width height", and then one 0 or 1 follows for each dot in row order, with 1 for black.
    const QByteArray pbm = RunTool("convert", {file, "-compress", "none", "pbm:-"}, &code);
    // A failure comes back as a one-item list, so the caller's QCOMPARE fails and prints the
    // reason instead of an empty list.
    if (code != 0) return {"convert failed"};
    // simplified() turns every run of whitespace, line breaks included, into one space, so
    // splitting on ' ' yields the header words and then one word per dot.
    const QList<QByteArray> words = pbm.simplified().split(' ');
    if (words.size() < 3 || words[0] != "P1") return {"not a plain PBM"};
    const int w = words[1].toInt(), h = words[2].toInt();
    QStringList dots;
    // Word 3 + i is dot i, with x = i % w and y = i / w. For example, with w = 192, i = 385 gives
    // "1,2". The second bound stops at the end of a short output instead of reading past it.
    for (int i = 0; i < w * h && 3 + i < words.size(); ++i)
        if (words[3 + i] == "1") dots << QString("%1,%2").arg(i % w).arg(i / w);
    return dots;
}
}  // namespace

class TestImagePage : public QObject {
    Q_OBJECT
private slots:
    void drawWithTheToolsSaveAndUndo() {
        TAppFixture app;
        TForm1* f = StartOnImagePage(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TPgImage& page = *f->PgImage;
        TImageEditor* e = page.Image;
        // A fresh start shows a 192 by 32 picture and an empty image list, which the save below
        // depends on to ask for a name.
        QCOMPARE(e->GetImageWidth(), 192);
        QCOMPARE(e->GetImageHeight(), 32);
        QVERIFY(page.ImageNames.empty());

        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolPencil]));
        EditorDrag(e, 2, 2, 20, 2);
        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolPolyline]));
        EditorClick(e, 30, 5);
        EditorDoubleClick(e, 40, 20);
        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolRectangle]));
        EditorDrag(e, 50, 3, 70, 25);
        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolEllipse]));
        EditorDrag(e, 100, 2, 140, 29);
        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolFill]));
        EditorClick(e, 60, 14);
        // Each expected dot below comes from one tool. "10,2" lies on the pencil stroke from 2 to
        // 20 on row 2. "35,12" lies on the polyline segment from (30,5) to (40,20). "60,14" is
        // inside the rectangle that was filled. "120,2" is the top of the ellipse, which spans x
        // 100 to 140.
        const QStringList drawn = DotsOfColour(e->GetImage(), Lit);
        QVERIFY(drawn.contains("10,2") && drawn.contains("35,12") && drawn.contains("60,14") &&
                drawn.contains("120,2"));
        // The middle of the ellipse stays dark, because the ellipse tool draws only its outline
        // and the fill went into the rectangle.
        QVERIFY(!drawn.contains("120,15"));
        QVERIFY(f->ImageModified);

        // Save: the list is empty, so the name is asked for.
        prompter.inputs = {"Drawing"};
        QVERIFY(f->SalvaImmagine->isEnabled());
        QVERIFY(ClickActionButton(*f, f->SalvaImmagine));
        const QString file = Folder(app, 192, 32) + "Drawing.bmp";
        QVERIFY(QFile::exists(file));
        // 62 header bytes (14 for the file header, 40 for the info header and a two-colour palette
        // of 8), then 192 bits = 24 bytes per row. That is already a multiple of 4, so no padding
        // is added, and 32 rows give 830 bytes in all.
        QCOMPARE(QFileInfo(file).size(), qint64(62 + 24 * 32));
        int code = 0;
        // Width, height, bit depth and number of distinct colours, as reported by ImageMagick's
        // identify: a 192 by 32 file, 1 bit per dot, two colours.
        QCOMPARE(QString(RunTool("identify", {"-format", "%w %h %z %k", file}, &code)), QString("192 32 1 2"));
        QCOMPARE(code, 0);
        // The comparison keeps order, so ImageMagick's black dots must appear in the same row
        // order as DotsOfColour lists the editor's lit dots.
        QCOMPARE(BlackDotsByImageMagick(file), drawn);
        // A successful save clears both the editor's change flag and the form's modified flag, and
        // adds the named file as the only row of the list.
        QVERIFY(!e->Changed());
        QVERIFY(!f->ImageModified);
        QCOMPARE(page.SGImmagini->rowCount(), 1);
        QCOMPARE(page.SGImmagini->item(0, 0)->text(), QString("Drawing"));

        // Undo and Redo follow the changes since the save.
        f->Timer1Timer();
        QVERIFY(!page.GBUndo->isEnabled());
        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolPencil]));
        EditorClick(e, 180, 30);
        f->Timer1Timer();
        QVERIFY(page.GBUndo->isEnabled());
        QVERIFY(!page.GBRedo->isEnabled());
        QVERIFY(ClickControl(page.GBUndo));
        // Undo takes back only the single pencil dot, giving exactly the picture that was saved.
        QCOMPARE(DotsOfColour(e->GetImage(), Lit), drawn);
        f->Timer1Timer();
        QVERIFY(page.GBRedo->isEnabled());
        QVERIFY(ClickControl(page.GBRedo));
        QVERIFY(DotsOfColour(e->GetImage(), Lit).contains("180,30"));

        // Save again writes the selected row's file.
        QVERIFY(ClickActionButton(*f, f->SalvaImmagine));
        QVERIFY(BlackDotsByImageMagick(file).contains("180,30"));
        // The one scripted name was used up by the first save, and nothing else asked for input.
        QVERIFY(prompter.inputs.empty());
    }

    void newImageIsAMonochromeBlankFile() {
        TAppFixture app;
        // Image_1 already exists in the folder, so it is loaded as the current row when the page
        // starts, with its single dot lit.
        WriteImageFile(Folder(app, 192, 32) + "Image_1.bmp", 192, 32, {{3, 3}});
        TForm1* f = StartOnImagePage(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TPgImage& page = *f->PgImage;
        QCOMPARE(DotsOfColour(page.Image->GetImage(), Lit), QStringList{"3,3"});

        // A drawing not saved: "Save changes?"; Cancel stops there.
        EditorClick(page.Image, 9, 9);
        // Cancel at "Save changes?" ends New image before any name is asked for.
        prompter.answers = {TAnswer::Cancel};
        QVERIFY(ClickActionButton(*f, f->NuovaImmagine));
        QCOMPARE(prompter.messages, std::vector<std::string>{"Save changes?"});
        QVERIFY(prompter.prompts.empty());

        // No: the drawing goes, a free name is proposed and the new file is selected.
        prompter.answers = {TAnswer::No};
        prompter.inputs = {"Fresh"};
        QVERIFY(ClickActionButton(*f, f->NuovaImmagine));
        // The proposed name is the first of the form Image_N that is not taken. Image_1 exists, so
        // Image_2 is proposed, and the operator types "Fresh" in its place.
        QCOMPARE(prompter.proposals, std::vector<std::string>{"Image_2"});
        const QString file = Folder(app, 192, 32) + "Fresh.bmp";
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        QCOMPARE(bytes.size(), 62 + 24 * 32);
        // Byte 28 of a BMP file is the bits-per-pixel field of the info header.
        QCOMPARE(int(bytes[28]), 1);  // 1 bit a dot
        // All 768 pixel bytes have every bit set. The editor shows the file with no lit dots, as
        // checked below.
        QVERIFY(bytes.mid(62).count(char(0xFF)) == 24 * 32);
        QCOMPARE(QString(RunTool("identify", {"-format", "%w %h %z", file})), QString("192 32 1"));
        QCOMPARE(page.SGImmagini->currentRow(), 0);  // "Fresh" sorts before "Image_1"
        QCOMPARE(page.SGImmagini->item(page.ImageRow, 0)->text(), QString("Fresh"));
        QVERIFY(DotsOfColour(page.Image->GetImage(), Lit).isEmpty());
        QVERIFY(!page.Image->Changed());

        // Cancelling the name reloads the current row (this time "New image" of the picture's popup menu).
        EditorClick(page.Image, 1, 1);
        prompter.answers = {TAnswer::No};
        QVERIFY(RightClick(page.Image->viewport(), page.Image->DotCentre(1, 1)));
        QVERIFY(ClickMenuItem(page.PMImage, f->NuovaImmagine));
        // Choosing a menu item closes the popup. The wait covers the menu closing asynchronously.
        QTRY_VERIFY(!page.PMImage->isVisible());
        QVERIFY(DotsOfColour(page.Image->GetImage(), Lit).isEmpty());
        QCOMPARE(page.SGImmagini->rowCount(), 2);
    }

    void rowChangeAsksToSaveChanges() {
        TAppFixture app;
        const QString folder = Folder(app, 192, 32);
        // Two files sort as rows 0 ("A") and 1 ("B"). Row 0 is loaded first, so the drawing starts
        // with A's dot.
        WriteImageFile(folder + "A.bmp", 192, 32, {{0, 0}});
        WriteImageFile(folder + "B.bmp", 192, 32, {{1, 1}});
        TForm1* f = StartOnImagePage(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TPgImage& page = *f->PgImage;
        QCOMPARE(DotsOfColour(page.Image->GetImage(), Lit), QStringList{"0,0"});
        EditorClick(page.Image, 5, 5);

        prompter.answers = {TAnswer::Cancel};
        // Cancel at the question keeps the current row on 0 and keeps the unsaved dot, even though
        // row 1 was clicked.
        QVERIFY(ClickGridCell(page.SGImmagini, 1, 0));
        QCOMPARE(page.SGImmagini->currentRow(), 0);
        QCOMPARE(DotsOfColour(page.Image->GetImage(), Lit), (QStringList{"0,0", "5,5"}));
        QVERIFY(page.Image->Changed());

        prompter.answers = {TAnswer::No};
        // No loads row 1 and leaves A.bmp as it was on disk.
        QVERIFY(ClickGridCell(page.SGImmagini, 1, 0));
        QCOMPARE(page.ImageRow, 1);
        QCOMPARE(DotsOfColour(page.Image->GetImage(), Lit), QStringList{"1,1"});
        QCOMPARE(BlackDotsByImageMagick(folder + "A.bmp"), QStringList{"0,0"});

        // Yes saves the row that is left, then loads the new one.
        EditorClick(page.Image, 7, 7);
        prompter.answers = {TAnswer::Yes};
        // Yes writes B.bmp with the new dot before row 0 is loaded. That gives three "Save
        // changes?" questions so far, one for each row click.
        QVERIFY(ClickGridCell(page.SGImmagini, 0, 0));
        QCOMPARE(BlackDotsByImageMagick(folder + "B.bmp"), (QStringList{"1,1", "7,7"}));
        QCOMPARE(DotsOfColour(page.Image->GetImage(), Lit), QStringList{"0,0"});
        QVERIFY(!page.Image->Changed());
        QCOMPARE(prompter.messages.size(), size_t(3));

        // Yes, but the file cannot be written (a folder took its name): the drawing stays.
        EditorClick(page.Image, 9, 9);
        // Putting a folder in place of A.bmp makes writing that file fail while the row still
        // names it.
        QVERIFY(QFile::remove(folder + "A.bmp"));
        QVERIFY(QDir().mkdir(folder + "A.bmp"));
        prompter.answers = {TAnswer::Yes};
        QVERIFY(ClickGridCell(page.SGImmagini, 1, 0));
        // rfind with position 0 matches only at the start, so this checks that the last message
        // begins with "Cannot write".
        QCOMPARE(prompter.messages.back().rfind("Cannot write", 0), size_t(0));
        QCOMPARE(page.SGImmagini->currentRow(), 0);
        // After the failed save both the current row and the selection stay on row 0, so the list
        // does not show a row other than the one being edited.
        QCOMPARE(page.SGImmagini->selectionModel()->selectedRows(), QModelIndexList{page.SGImmagini->model()->index(0, 0)});
        QVERIFY(DotsOfColour(page.Image->GetImage(), Lit).contains("9,9"));
        QVERIFY(page.Image->Changed());
        SaveArtifact(f, "image_failed_save_row_change");

        // New image: Yes, not saved: no name is asked, the drawing and the list stay.
        prompter.messages.clear();
        prompter.answers = {TAnswer::Yes};
        prompter.inputs = {"Fresh"};
        // Yes at New image runs the same failing save. A failed save stops New image before the
        // name question, so "Fresh" is never used and neither the list nor the drawing changes.
        QVERIFY(ClickActionButton(*f, f->NuovaImmagine));
        QCOMPARE(prompter.messages.size(), size_t(2));
        QCOMPARE(prompter.messages[0], std::string("Save changes?"));
        QCOMPARE(prompter.messages[1].rfind("Cannot write", 0), size_t(0));
        QVERIFY(prompter.prompts.empty());
        QCOMPARE(page.SGImmagini->rowCount(), 2);
        QCOMPARE(page.SGImmagini->currentRow(), 0);
        QVERIFY(DotsOfColour(page.Image->GetImage(), Lit).contains("9,9"));
        QVERIFY(page.Image->Changed());
    }

    void deleteKeyOnTheImageListDeletes() {
        TAppFixture app;
        const QString folder = Folder(app, 192, 32);
        for (const char* name : {"A", "B", "C"}) WriteImageFile(folder + name + ".bmp", 192, 32, {});
        TForm1* f = StartOnImagePage(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TPgImage& page = *f->PgImage;
        // The window must be active for key clicks to reach the focused widget, which is what the
        // two Delete checks below depend on.
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        QVERIFY(ClickGridCell(page.SGImmagini, 2, 0));

        // Elsewhere Delete does nothing here: a click into the picture with the selection tool.
        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolSelection]));
        // A click with the selection tool moves the focus into the picture. The Delete key there
        // must not reach the image list's delete question.
        QVERIFY(ClickControl(page.Image->viewport(), page.Image->DotCentre(4, 4)));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page.Image));
        QTest::keyClick(page.Image, Qt::Key_Delete);
        QVERIFY(prompter.messages.empty());

        // Clicking the list again gives it the focus, so the next Delete key goes to it.
        QVERIFY(ClickGridCell(page.SGImmagini, 2, 0));
        QCOMPARE(page.SGImmagini->currentRow(), 2);
        // No keeps the file. Only the question is shown.
        prompter.answers = {TAnswer::No};
        QTest::keyClick(page.SGImmagini, Qt::Key_Delete);
        QCOMPARE(prompter.messages, std::vector<std::string>{"Delete image?"});
        QVERIFY(QFile::exists(folder + "C.bmp"));

        prompter.answers = {TAnswer::Yes};
        QTest::keyClick(page.SGImmagini, Qt::Key_Delete);
        QVERIFY(!QFile::exists(folder + "C.bmp"));
        QCOMPARE(page.SGImmagini->rowCount(), 2);
        // Deleting the last row (2) moves the current row to the one before it (1).
        QCOMPARE(page.SGImmagini->currentRow(), 1);  // the row before
        prompter.answers = {TAnswer::Yes};
        QVERIFY(ClickGridCell(page.SGImmagini, 0, 0));
        // The Delete image action on row 0 asks the same question. Afterwards the current row
        // stays 0, which now holds "B".
        QVERIFY(ClickActionButton(*f, f->EliminaImmagine));
        QVERIFY(!QFile::exists(folder + "A.bmp"));
        QCOMPARE(page.SGImmagini->currentRow(), 0);
        QCOMPARE(page.SGImmagini->item(0, 0)->text(), QString("B"));
    }

    // A drawing not saved is offered for saving before a new wall size blanks the
    // editor; it is saved for the wall it was drawn on.
    void wallSizeChangeAsksBeforeBlanking_data() {
        // The answer is kept as an int in the data table and turned back into a TAnswer where it
        // is scripted.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::newRow("yes") << int(TAnswer::Yes) << true;
        QTest::newRow("no") << int(TAnswer::No) << false;
    }
    void wallSizeChangeAsksBeforeBlanking() {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        TAppFixture app;
        // A 288-wide file exists only in the 288 by 32 folder. It becomes row 0 once the wall is
        // three displays across.
        WriteImageFile(Folder(app, 288, 32) + "Wide.bmp", 288, 32, {{287, 31}});
        TForm1* f = StartOnImagePage(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TPgImage& page = *f->PgImage;
        EditorClick(page.Image, 190, 30);
        // One display more across on "Line conf."; back on "Image" the tick asks.
        QVERIFY(ClickTab(*f, f->TSConf));
        // The wall goes from 2 to 3 displays across. Since the 192-dot width means 96 dots per
        // display, the width becomes 3 × 96 = 288.
        QVERIFY(ClickSpinArrows(f->PgConf->CSHor, +1));
        QCOMPARE(f->PgConf->CSHor->value(), 3);
        prompter.answers = {TAnswer(answer)};
        prompter.inputs = {"Before"};
        QVERIFY(ClickTab(*f, f->TSImmagine));
        // The question comes on the tick after the page is shown again, not when the spin box
        // changes.
        f->Timer1Timer();
        QCOMPARE(prompter.messages, std::vector<std::string>{"Save changes?"});
        // The drawing is saved in the folder of the wall it was drawn on (192 by 32) and never in
        // the new one.
        QCOMPARE(QFile::exists(Folder(app, 192, 32) + "Before.bmp"), saved);
        QVERIFY(!QFile::exists(Folder(app, 288, 32) + "Before.bmp"));
        if (saved) QCOMPARE(BlackDotsByImageMagick(Folder(app, 192, 32) + "Before.bmp"), QStringList{"190,30"});
        // Row 0 of the new wall's folder.
        QCOMPARE(page.Image->GetImageWidth(), 288);
        QCOMPARE(page.SGImmagini->rowCount(), 1);
        QCOMPARE(DotsOfColour(page.Image->GetImage(), Lit), QStringList{"287,31"});
        QVERIFY(!page.Image->Changed());
        // Nothing to save: the next change of size asks nothing.
        QVERIFY(ClickTab(*f, f->TSConf));
        // Going from 2 displays down to 1 takes the height from 32 to 16, which is 16 dots per
        // display.
        QVERIFY(ClickSpinArrows(f->PgConf->CSVert, -1));
        QCOMPARE(f->PgConf->CSVert->value(), 1);
        QVERIFY(ClickTab(*f, f->TSImmagine));
        f->Timer1Timer();
        QCOMPARE(page.Image->GetImageHeight(), 16);
        // The drawing was just loaded and is unchanged, so there is still only the one message
        // from earlier.
        QCOMPARE(prompter.messages.size(), size_t(1));
    }

    // Yes at a wall-size change, and the drawing's file cannot be written (a folder took
    // its name): the drawing stays in the editor, the next ticks leave the operator alone,
    // and the question comes again when the page is shown anew.
    void failedSaveAtAWallSizeChangeKeepsTheDrawing() {
        TAppFixture app;
        const QString folder = Folder(app, 192, 32);
        WriteImageFile(folder + "A.bmp", 192, 32, {{0, 0}});
        TForm1* f = StartOnImagePage(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TPgImage& page = *f->PgImage;
        EditorClick(page.Image, 190, 30);
        QVERIFY(QFile::remove(folder + "A.bmp"));
        QVERIFY(QDir().mkdir(folder + "A.bmp"));
        QVERIFY(ClickTab(*f, f->TSConf));
        QVERIFY(ClickSpinArrows(f->PgConf->CSHor, +1));
        QCOMPARE(f->PgConf->CSHor->value(), 3);
        prompter.answers = {TAnswer::Yes};
        QVERIFY(ClickTab(*f, f->TSImmagine));
        // Several ticks pass after the failed save to show that the question is not asked again on
        // every tick.
        for (int tick = 0; tick < 3; ++tick) f->Timer1Timer();
        QCOMPARE(prompter.messages.size(), size_t(2));
        QCOMPARE(prompter.messages[0], std::string("Save changes?"));
        QCOMPARE(prompter.messages[1], "Cannot write " + S(folder) + "A.bmp");
        // After the failed save the page stays on Image and the editor keeps its 192 width and the
        // unsaved dot. The new wall size is not applied yet.
        QCOMPARE(f->PC->currentWidget(), f->TSImmagine);
        QCOMPARE(page.Image->GetImageWidth(), 192);
        QCOMPARE(DotsOfColour(page.Image->GetImage(), Lit), (QStringList{"0,0", "190,30"}));
        QVERIFY(page.Image->Changed());
        QVERIFY(!SaveArtifact(f, "image_failed_save_wall_change").isNull());

        // With the folder gone A.bmp can be written again. Leaving the page and showing it again
        // brings the question back.
        QVERIFY(QDir().rmdir(folder + "A.bmp"));
        prompter.messages.clear();
        prompter.answers = {TAnswer::Yes};
        QVERIFY(ClickTab(*f, f->TSConf));
        QVERIFY(ClickTab(*f, f->TSImmagine));
        f->Timer1Timer();
        QCOMPARE(prompter.messages, std::vector<std::string>{"Save changes?"});
        QCOMPARE(BlackDotsByImageMagick(folder + "A.bmp"), (QStringList{"0,0", "190,30"}));
        // Once the save succeeds, the new wall size takes effect.
        QCOMPARE(page.Image->GetImageWidth(), 288);
        QVERIFY(!page.Image->Changed());
    }

    void imagesLoadByColour() {
        TAppFixture app;
        const QString folder = Folder(app, 192, 32);
        QDir().mkpath(folder);
        // A 24-bit colour file with three non-white dots: pure black, a near-black and one other
        // colour.
        TBitmap colour(192, 32, TPixelFormat::pf24bit, clWhite);
        colour.SetPixel(1, 1, clBlack);
        colour.SetPixel(2, 2, 0x010101);
        colour.SetPixel(3, 3, 0x0000FF);
        QVERIFY(colour.SaveToFile(S(folder + "Colour.bmp")));
        TForm1* f = StartOnImagePage(app);
        QVERIFY(f);
        const QImage shown = f->PgImage->Image->GetImage();
        // Only the pure black dot is loaded as lit. The near-black and the other colour become
        // unlit like the white background.
        QCOMPARE(DotsOfColour(shown, Lit), QStringList{"1,1"});
        QCOMPARE(DotsOfColour(shown, Unlit).size(), 192 * 32 - 1);
    }

    void clearReverseAndTextKeepTwoColours() {
        TAppFixture app;
        TForm1* f = StartOnImagePage(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TPgImage& page = *f->PgImage;
        TImageEditor* e = page.Image;
        // A 10-dot line, from 0 to 9 on row 0.
        EditorDrag(e, 0, 0, 9, 0);
        const QImage drawn = e->GetImage();
        QVERIFY(ClickControl(page.GBReverse));
        // Reverse swaps lit and unlit, so 192 × 32 − 10 = 6134 dots are lit. Reversing a second
        // time gives back the same picture.
        QCOMPARE(DotsOfColour(e->GetImage(), Lit).size(), 192 * 32 - 10);
        QVERIFY(ClickControl(page.GBReverse));
        QCOMPARE(e->GetImage(), drawn);
        QVERIFY(ClickActionButton(*f, f->CancellaImmagine));
        QVERIFY(DotsOfColour(e->GetImage(), Lit).isEmpty());
        // The tick enables Undo after the clear, and Undo brings back the line.
        f->Timer1Timer();
        QVERIFY(ClickControl(page.GBUndo));
        QCOMPARE(e->GetImage(), drawn);

        // Shades left in the picture become lit with the next text.
        QImage shaded = e->GetImage();
        // Puts a third colour into the picture through SetImage, as an edit, to show that the next
        // text step folds it back into the two colours.
        shaded.setPixel(50, 20, qRgb(120, 40, 40));
        e->SetImage(shaded, TImageEditor::Update::Edit);
        // Replaces the font dialog. The function sets the font and returns true as if the operator
        // had accepted it.
        page.FontDialog = [](QFont& font) {
            font = QFont("DejaVu Sans");
            font.setPixelSize(14);
            return true;
        };
        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolText]));
        QTRY_VERIFY(page.GBFont->isVisible());  // the font bar comes with the graphic timer
        QVERIFY(ClickControl(page.GBFont));
        QCOMPARE(e->TextFont().pixelSize(), 14);
        // 3.0 is the starting zoom. pageScreenshotShowsTheDrawing relies on it being at least 3.
        QCOMPARE(e->Scale(), 3.0);
        prompter.inputs = {"Hi"};
        // The text tool takes its string from the scripted input "Hi" when the picture is clicked.
        EditorClick(e, 100, 2);
        const QImage after = e->GetImage();
        QVERIFY(DotsOfColour(after, Lit).contains("50,20"));
        // After the text every dot is either lit or unlit, 192 × 32 = 6144 in all.
        QCOMPARE(DotsOfColour(after, Lit).size() + DotsOfColour(after, Unlit).size(), 192 * 32);
        // More than the 10 line dots plus the 1 shaded dot plus 10 more, so the text itself lit
        // some dots.
        QVERIFY(DotsOfColour(after, Lit).size() > 10 + 1 + 10);
    }

    void refreshRulesFollowTheTool_data() {
        // Each row gives a tool's index, the background colour and pen value expected after the
        // timers, the one toolbar that should be visible, and the help text.
        QTest::addColumn<int>("tool");
        QTest::addColumn<uint>("back");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("help");
        QTest::newRow("zoom") << 0 << 0xFF303030u << 1 << "TBZoom" << "";
        QTest::newRow("selection") << 1 << 0xFF303030u << 1 << "TBDropper" << "";
        QTest::newRow("eraser") << 3 << 0xFF303030u << 2 << "TBVal" << "";
        QTest::newRow("pencil") << 4 << 0xFF303030u << 1 << "TBVal" << "";
        QTest::newRow("polyline") << 5 << 0xFF303030u << 1 << "TBVal"
                                  << "Click to draw a line, double click to finish";
        QTest::newRow("brush") << 6 << 0xFF303030u << 2 << "TBVal" << "";
        QTest::newRow("text") << 12 << 0xFF000000u << 1 << "TBFont" << "";
    }
    void refreshRulesFollowTheTool() {
        QFETCH(int, tool);
        QFETCH(uint, back);
        QFETCH(int, value);
        QFETCH(QString, bar);
        QFETCH(QString, help);
        TAppFixture app;
        TForm1* f = StartOnImagePage(app);
        QVERIFY(f);
        TPgImage& page = *f->PgImage;
        // The third pen button sets the value to 5. Choosing a tool afterwards moves the pen back
        // to the first button.
        QVERIFY(ClickControl(page.GBPen[2]));
        QCOMPARE(page.Image->Value(), 5);
        QVERIFY(ClickControl(page.GBVal[size_t(tool)]));
        QCOMPARE(page.Image->Tool(), tool);
        QVERIFY(page.GBPen[0]->isChecked());
        // Both the main timer and the graphic timer run, so that the background colour, the pen
        // value, the help text and the toolbars are all updated.
        f->Timer1Timer();
        f->TmGraphicTimer();
        QCOMPARE(page.Image->BackColour().rgb(), QRgb(back));
        // The first pen button's value depends on the tool: 2 for the eraser and the brush, and 1
        // for every other tool in the table.
        QCOMPARE(page.Image->Value(), value);
        QCOMPARE(page.GLHelp->text(), help);
        // Exactly one toolbar is shown, the one whose object name matches the row.
        for (QWidget* w : {page.TBVal, page.TBZoom, page.TBFont, page.TBDropper})
            QCOMPARE(!w->isHidden(), w->objectName() == bar);
        QCOMPARE(page.CBFont->currentText(), QString::number(page.Image->TextFont().pointSize()));
    }

    // Closing with a drawing that is not saved.
    void closingNamesTheImageAndThePopupMenu() {
        TAppFixture app;
        TForm1* f = StartOnImagePage(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        EditorClick(f->PgImage->Image, 1, 1);
        // close() returns false because the question's scripted answer keeps the window open.
        QVERIFY(!f->close());
        QVERIFY(f->isVisible());
        QCOMPARE(prompter.messages.back(), CloseQuestion("Image"));
        // A right click on the picture opens the menu.
        QMenu* menu = f->PgImage->PMImage;
        QVERIFY(RightClick(f->PgImage->Image->viewport(), f->PgImage->Image->DotCentre(20, 10)));
        QTRY_VERIFY(menu->isVisible());
        QStringList items;
        // Separators are recorded as "-" so that the menu's layout is part of the comparison.
        for (QAction* a : menu->actions()) items << (a->isSeparator() ? "-" : a->text());
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(items, (QStringList{"Send", "-", "Import image", "-", "New image", "Save image", "Delete image"}));
        QCOMPARE(f->InviaImmagine->toolTip(), QString("Send image in the box"));
        QCOMPARE(f->InviaFileBmp->text(), QString("Load"));
        QCOMPARE(f->InviaFileBmp->toolTip(), QString("Load a graphic monochrome file"));
        QCOMPARE(f->ImportaImmagine->toolTip(), QString("Select and import an image"));
        QVERIFY(f->PgImage->PMLoad->actions().contains(f->LoadReverse));
        // OFFLINE the two sending actions are off, and so their buttons.
        f->Timer1Timer();
        QVERIFY(!f->InviaImmagine->isEnabled());
        QVERIFY(!f->InviaFileBmp->isEnabled());
        QVERIFY(!ClickControl(f->PgImage->GBInviaImmagine));
        QVERIFY(!ClickControl(f->PgImage->GBInviaBmp));
        QVERIFY(f->SalvaImmagine->isEnabled());
    }

    void colourBarAndStartColours() {
        TAppFixture app;
        TForm1* f = StartOnImagePage(app);
        QVERIFY(f);
        TPgImage& page = *f->PgImage;
        QCOMPARE(page.CT->Colours().size(), size_t(2));
        QCOMPARE(page.CT->Colours()[0].rgb(), Unlit);
        QCOMPARE(page.CT->Colours()[1].rgb(), Lit);
        QCOMPARE(page.Image->ForeColour().rgb(), Lit);
        // Drawing with the unlit colour takes dots away.
        EditorDrag(page.Image, 0, 0, 5, 0);
        // Cell 0 of the colour bar holds the unlit colour. Clicking a dot with it removes that dot
        // from the line, leaving 0, 1, 3, 4 and 5.
        QTest::mouseClick(page.CT, Qt::LeftButton, {}, page.CT->CellRect(0).center());
        EditorClick(page.Image, 2, 0);
        QCOMPARE(DotsOfColour(page.Image->GetImage(), Lit), (QStringList{"0,0", "1,0", "3,0", "4,0", "5,0"}));
    }

    void pageScreenshotShowsTheDrawing() {
        TAppFixture app;
        TForm1* f = StartOnImagePage(app);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TPgImage& page = *f->PgImage;
        TImageEditor* e = page.Image;
        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolRectangle]));
        // An ellipse inside a rectangle. The fill at 21,15, at the ellipse's centre, fills the
        // ellipse's inside.
        EditorDrag(e, 2, 2, 40, 29);
        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolEllipse]));
        EditorDrag(e, 6, 6, 36, 25);
        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolFill]));
        EditorClick(e, 21, 15);
        page.FontDialog = [](QFont& font) {
            font = QFont("DejaVu Sans");
            font.setPixelSize(13);
            font.setBold(true);
            return true;
        };
        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolText]));
        QTRY_VERIFY(page.GBFont->isVisible());  // the font bar comes with the graphic timer
        QVERIFY(ClickControl(page.GBFont));
        prompter.inputs = {"PANEL"};
        EditorClick(e, 60, 1);
        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolPolyline]));
        EditorClick(e, 60, 20);
        EditorClick(e, 100, 28);
        EditorDoubleClick(e, 140, 18);
        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolPencil]));
        // Both timers and a layout pass run before the grab, so the screenshot shows the settled
        // page with the pencil tool's toolbar.
        f->Timer1Timer();
        f->TmGraphicTimer();
        FlushLayouts();

        const QImage shot = f->grab().toImage();
        QCOMPARE(shot.size(), QSize(1024, 734));
        // The lit dots are on the screen where the editor is, as large squares.
        QVERIFY(e->Scale() >= 3);
        // A dot's centre in the editor's viewport is mapped to form coordinates, so it can be read
        // from the grab of the whole form.
        const QPoint dot = e->viewport()->mapTo(f, e->DotCentre(21, 15));
        QCOMPARE(shot.pixel(dot), Lit);
        // 190,2 is outside everything that was drawn, so it shows as unlit.
        const QPoint unlit = e->viewport()->mapTo(f, e->DotCentre(190, 2));
        QCOMPARE(shot.pixel(unlit), Unlit);
        QVERIFY(shot.save(ArtifactsFolder() + "/image_page.png", "PNG"));

        // Saved and zoomed in: the list names it, the dot grid shows.
        prompter.inputs = {"Logo"};
        QVERIFY(ClickActionButton(*f, f->SalvaImmagine));
        QVERIFY(ClickControl(page.GBVal[TImageEditor::ToolZoom]));
        f->TmGraphicTimer();
        // Each click on the plus button raises the zoom by one step, here from 3 to 5, with the
        // zoom tool selected and its bar shown by the graphic timer.
        QVERIFY(ClickControl(page.GBPiu));
        QVERIFY(ClickControl(page.GBPiu));
        QCOMPARE(e->Scale(), 5.0);
        FlushLayouts();
        const QImage zoomed = f->grab().toImage();
        QCOMPARE(page.SGImmagini->item(0, 0)->text(), QString("Logo"));
        QVERIFY(zoomed.save(ArtifactsFolder() + "/image_page_zoomed.png", "PNG"));
    }
};

// Runs every private slot as a test. Each slot that has a matching _data slot runs once for each
// of its rows.
QTEST_MAIN(TestImagePage)
#include "tst_imagepage.moc"
