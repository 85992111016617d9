// Picture import with pictures that ImageMagick makes in the test: thresholds,
// reverse and moves on a gradient and a JPEG shape, the first size of a large
// picture and of a camera-size one, refused and unreadable files, the keys,
// the import into the image page and a screenshot.
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include "BitmapImage.h"
#include "IniFile.h"
#include "UiTestSupport.h"
#include "Unitimport.h"

namespace {
constexpr QRgb Lit = 0xFFFF0000;

// Makes a picture file with ImageMagick's convert; the path, or "" when convert failed.
QString MakePicture(const QTemporaryDir& dir, const QString& name, const QStringList& args) {
    const QString path = dir.path() + "/" + name;
    int code = -1;
    RunTool("convert", QStringList(args) << path, &code);
    return code == 0 && QFile::exists(path) ? path : QString();
}

// Lit (black) dots of the result in each column, as a row of '#' for columns with any.
QString LitColumns(const TBitmap& b) {
    QString row;
    for (int x = 0; x < b.Width(); ++x) {
        bool any = false;
        for (int y = 0; y < b.Height(); ++y) any = any || IsLitColour(b.Pixel(x, y));
        row += any ? '#' : '.';
    }
    return row;
}

int LitCount(const TBitmap& b) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += IsLitColour(b.Pixel(x, y));
    return n;
}

// The dialog by itself, for a wall of across x down modules.
class TImportRig {
public:
    TImportRig(int across = 2, int down = 2) {
        d.Columns = across * 16;
        d.Rows = down * 2;
        d.PixelWidth = across * 96;
        d.PixelHeight = down * 16;
        d.CHShow->setChecked(false);
        d.show();
    }
    // "Open" clicked, the file chosen in the open dialog.
    bool Open(const QString& path) {
        prompter.openAnswers = {S(path)};
        return ClickControl(d.SBApri);
    }
    TFrmImport d;
    TScriptedPrompter prompter;
};
}  // namespace

class TestImageImport : public QObject {
    Q_OBJECT
private:
    QTemporaryDir pictures;
    QString gradient, shape, big, camera, scene;

private slots:
    void initTestCase() {
        QVERIFY(pictures.isValid());
        // Black at the left to white at the right, the wall's size.
        gradient = MakePicture(pictures, "gradient.png", {"-size", "32x192", "gradient:black-white", "-rotate", "-90"});
        shape = MakePicture(pictures, "shape.jpg",
                            {"-size", "192x32", "xc:white", "-fill", "black", "-draw", "rectangle 10,5 40,20",
                             "-quality", "90"});
        big = MakePicture(pictures, "big.png",
                          {"-size", "640x480", "xc:white", "-fill", "black", "-draw", "circle 320,240 320,100"});
        // A colour camera-size picture (more than Qt's reader takes by default), left half black.
        camera = MakePicture(pictures, "camera.jpg",
                             {"-size", "7000x5000", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 3499,4999",
                              "-type", "TrueColor", "-quality", "70"});
        // Black shapes, a mid-grey one (lit at a threshold of 150) and a light grey one (unlit).
        scene = MakePicture(pictures, "scene.png",
                            {"-size", "384x64", "xc:white", "-fill", "black", "-draw", "circle 32,32 32,4", "-draw",
                             "rectangle 80,6 140,58", "-fill", "gray50", "-draw", "polygon 160,58 200,6 240,58",
                             "-fill", "gray80", "-draw", "rectangle 260,6 376,58"});
        for (const QString& p : {gradient, shape, big, camera, scene}) QVERIFY2(!p.isEmpty(), "convert failed");
    }

    void gradientAtTwoThresholdsWithReverseAndOffset() {
        TImportRig rig;
        QVERIFY(rig.Open(gradient));
        QVERIFY(rig.d.Loaded);
        QCOMPARE(rig.d.CurrentWidth, 192);  // exactly the wall: neither halved nor doubled
        QCOMPARE(rig.d.OffsetX, 0);
        QCOMPARE(rig.d.TBRosso->value(), 127);
        // Brightness 255 * x / 191: dark enough up to column 95 at 127, up to 47 at 63.
        const QString half = QString(96, '#') + QString(96, '.');
        const QString quarter = QString(48, '#') + QString(144, '.');
        auto near = [](const QString& got, const QString& want) {
            int diff = 0;
            for (int i = 0; i < got.size(); ++i) diff += got[i] != want[i];
            return diff <= 1;  // the gradient's rounding at the edge
        };
        QVERIFY2(near(LitColumns(rig.d.Result), half), qPrintable(LitColumns(rig.d.Result)));
        QVERIFY(SlideTo(rig.d.TBRosso, 63));
        QVERIFY2(near(LitColumns(rig.d.Result), quarter), qPrintable(LitColumns(rig.d.Result)));
        // Each column is lit or unlit over its whole height.
        QCOMPARE(LitCount(rig.d.Result) % 32, 0);

        QVERIFY(ClickControl(rig.d.CHReverse));
        QVERIFY(rig.d.CHReverse->isChecked());
        QString reversed = quarter;
        for (QChar& c : reversed) c = c == '#' ? '.' : '#';
        QVERIFY(near(LitColumns(rig.d.Result), reversed));
        // Moved right by 10: the margin stays unlit, reversed or not.
        QVERIFY(SlideTo(rig.d.TBSpostamento, 10));
        QVERIFY(ClickControl(rig.d.SBRight));
        QCOMPARE(rig.d.OffsetX, 10);
        const QString moved = LitColumns(rig.d.Result);
        QCOMPARE(moved.left(10), QString(10, '.'));
        QVERIFY(near(moved.mid(10), reversed.left(182)));

        // Opening again: threshold 127 and no offset; the step and Reverse stay.
        QVERIFY(rig.Open(gradient));
        QCOMPARE(rig.d.TBRosso->value(), 127);
        QCOMPARE(rig.d.OffsetX, 0);
        QCOMPARE(rig.d.TBSpostamento->value(), 10);
        QVERIFY(rig.d.CHReverse->isChecked());
    }

    void jpegShapeAtTwoThresholds_data() {
        QTest::addColumn<int>("threshold");
        QTest::newRow("127") << 127;
        QTest::newRow("30") << 30;
    }
    void jpegShapeAtTwoThresholds() {
        QFETCH(int, threshold);
        TImportRig rig;
        QVERIFY(rig.Open(shape));
        QVERIFY(rig.d.Loaded);
        QVERIFY(SlideTo(rig.d.TBRosso, threshold));
        const TBitmap& r = rig.d.Result;
        QCOMPARE(r.Width(), 192);
        QCOMPARE(r.Height(), 32);
        // Away from the edges (JPEG blurs them): inside lit, outside unlit.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 192; ++x) {
                const bool inside = x >= 12 && x <= 38 && y >= 7 && y <= 18;
                const bool outside = x < 8 || x > 42 || y < 3 || y > 22;
                if (inside) QVERIFY2(IsLitColour(r.Pixel(x, y)), qPrintable(QString("%1,%2").arg(x).arg(y)));
                if (outside) QVERIFY2(!IsLitColour(r.Pixel(x, y)), qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        QVERIFY(std::abs(LitCount(r) - 31 * 16) <= 40);
    }

    void largePicturesArePlacedByTheirFirstSize() {
        TImportRig rig;
        QVERIFY(rig.Open(big));
        QVERIFY(rig.d.Loaded);
        QCOMPARE(rig.d.CurrentWidth, 40);
        QCOMPARE(rig.d.CurrentHeight, 30);
        QCOMPARE(rig.d.OffsetX, 76);
        QCOMPARE(rig.d.OffsetY, 1);
        QVERIFY(IsLitColour(rig.d.Result.Pixel(96, 16)));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 192; ++x)
                if (x < 76 || x >= 116 || y < 1 || y >= 31) QVERIFY(!IsLitColour(rig.d.Result.Pixel(x, y)));
        // The size buttons change the width by a dot; the height follows.
        QVERIFY(ClickControl(rig.d.SBAumenta));
        QCOMPARE(rig.d.CurrentWidth, 41);
        QCOMPARE(rig.d.CurrentHeight, 31);
        QVERIFY(ClickControl(rig.d.SBDiminuisci));
        QVERIFY(ClickControl(rig.d.SBDiminuisci));
        QCOMPARE(rig.d.CurrentWidth, 39);
        QCOMPARE(rig.d.CurrentHeight, 29);

        // Off the wall and back: the same picture again.
        const TBitmap placed = rig.d.Result;
        QVERIFY(SlideTo(rig.d.TBSpostamento, 99));
        for (int i = 0; i < 3; ++i) QVERIFY(ClickControl(rig.d.SBDown));
        QCOMPARE(LitCount(rig.d.Result), 0);
        for (int i = 0; i < 3; ++i) QVERIFY(ClickControl(rig.d.SBUp));
        QVERIFY(rig.d.Result == placed);
    }

    void cameraPictureImports() {
        TImportRig rig(2, 2);
        QVERIFY(rig.Open(camera));
        QVERIFY(rig.d.Loaded);
        QVERIFY(rig.prompter.messages.empty());
        QCOMPARE(rig.d.LoadedWidth, 7000);
        QCOMPARE(rig.d.LoadedHeight, 5000);
        QCOMPARE(rig.d.CurrentWidth, 27);
        QCOMPARE(rig.d.CurrentHeight, 19);
        QCOMPARE(rig.d.OffsetX, 82);
        QVERIFY(IsLitColour(rig.d.Result.Pixel(85, 15)));
        QVERIFY(!IsLitColour(rig.d.Result.Pixel(105, 15)));
    }

    // A picture that cannot be read keeps the one before; ".avi" drops it.
    void refusedAndUnreadableFiles() {
        TImportRig rig;
        QVERIFY(rig.Open(shape));
        QVERIFY(rig.d.Loaded);
        const TBitmap before = rig.d.Result;
        const QString title = static_cast<QLabel*>(rig.d.STTitolo)->text();
        const QString bad = pictures.path() + "/broken.png";
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\x89PNG\r\n\x1a\n this is not a picture");
        }
        QVERIFY(rig.Open(bad));
        QCOMPARE(rig.prompter.messages, std::vector<std::string>{"Errore durante l\xEC" "apertura dell'immagine"});
        QVERIFY(rig.d.Loaded);
        QVERIFY(rig.d.Result == before);
        QCOMPARE(rig.d.STTitolo->text(), title);
        TBitmap out;
        QVERIFY(rig.d.RenderImportedPicture(&out));
        QVERIFY(out == before);

        const QString avi = pictures.path() + "/clip.avi";
        QFile::copy(gradient, avi);  // whatever it holds
        QVERIFY(rig.Open(avi));
        QCOMPARE(rig.prompter.messages.back(), std::string("Formato non supportato"));
        QVERIFY(!rig.d.Loaded);
        QVERIFY(!rig.d.RenderImportedPicture(nullptr));
        rig.d.Timer1Timer();
        QVERIFY(!rig.d.SBSalva->isEnabled());
        QVERIFY(rig.d.TBRosso->isHidden());
        QVERIFY(rig.d.STNero->isHidden());
        QCOMPARE(rig.d.GLMovimento->text(), QString());
    }

    void timerShowsControlsWithAPicture() {
        TImportRig rig;
        rig.d.Timer1Timer();
        QVERIFY(rig.d.SBRight->isHidden());
        QVERIFY(!rig.d.SBSalva->isEnabled());
        QVERIFY(rig.Open(gradient));
        QVERIFY(rig.d.Loaded);
        QVERIFY(SlideTo(rig.d.TBSpostamento, 4));
        rig.d.Timer1Timer();
        for (QWidget* w : std::initializer_list<QWidget*>{rig.d.TBRosso, rig.d.STNero, rig.d.STRosso, rig.d.SBRight,
                                                          rig.d.SBCentro, rig.d.CHReverse, rig.d.SBDiminuisci,
                                                          rig.d.CHImportaSoloAccesi})
            QVERIFY2(!w->isHidden(), qPrintable(w->objectName()));
        QCOMPARE(rig.d.GLMovimento->text(), QString("4"));
        QVERIFY(rig.d.SBSalva->isEnabled());
        // At one dot of width the picture cannot shrink further: a click that comes before the
        // tick hides the button changes nothing.
        for (int i = 0; i < 400 && rig.d.CurrentWidth > 1; ++i) QVERIFY(ClickControl(rig.d.SBDiminuisci));
        QCOMPARE(rig.d.CurrentWidth, 1);
        QVERIFY(ClickControl(rig.d.SBDiminuisci));
        QCOMPARE(rig.d.CurrentWidth, 1);
        rig.d.Timer1Timer();
        QVERIFY(rig.d.SBDiminuisci->isHidden());
        QVERIFY(!ClickControl(rig.d.SBDiminuisci));
    }

    void enterImportsOnlyWithAPictureAndEscCancels() {
        TImportRig rig;
        QSignalSpy accepted(&rig.d, &QDialog::accepted);
        QSignalSpy rejected(&rig.d, &QDialog::rejected);
        QTest::keyClick(rig.d.CHShow, Qt::Key_Return);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(!rig.d.Confirmed);
        rig.d.show();
        QVERIFY(rig.Open(gradient));
        QVERIFY(rig.d.Loaded);
        QTest::keyClick(rig.d.CHShow, Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);
        QVERIFY(rig.d.Confirmed);
        rig.d.show();
        QVERIFY(!rig.d.Confirmed);  // every showing starts unconfirmed
        QTest::keyClick(rig.d.CHShow, Qt::Key_Escape);
        QCOMPARE(rejected.count(), 1);
    }

    // Into the image page: the dialog's dots replace the drawing, or with "Exports only
    // the turned on leds" are laid over it.
    void importIntoThePage_data() {
        QTest::addColumn<bool>("onlyLit");
        QTest::newRow("replace") << false;
        QTest::newRow("only the lit dots") << true;
    }
    void importIntoThePage() {
        QFETCH(bool, onlyLit);
        TAppFixture app;
        app.WriteSettings("[Options]\r\nShowOpenDialog=1\r\n");  // ticked in an earlier session
        TForm1* f = app.Start();
        QVERIFY(f);
        QVERIFY(ClickTab(*f, f->TSImmagine));
        f->Timer1Timer();
        TScriptedPrompter prompter;
        TPgImage& page = *f->PgImage;
        QVERIFY(FrmImport->CHShow->isChecked());
        EditorClick(page.Image, 150, 30);
        prompter.inputs = {"Before"};
        QVERIFY(ClickActionButton(*f, f->SalvaImmagine));
        QVERIFY(!page.Image->Changed());
        f->ConfigModified = true;  // the dialog starts blank
        prompter.openAnswers = {S(shape)};
        TModalScript modal;
        QString titleAtShow;
        bool clicked = false;
        modal.drive = [&](QDialog* d) {
            auto* dialog = static_cast<TFrmImport*>(d);
            titleAtShow = dialog->STTitolo->text();
            QTRY_VERIFY(dialog->Loaded);  // the open dialog comes at activation
            if (onlyLit) QVERIFY(ClickControl(dialog->CHImportaSoloAccesi));
            QCOMPARE(dialog->CHImportaSoloAccesi->isChecked(), onlyLit);
            clicked = ClickControl(dialog->SBSalva);
        };
        QVERIFY(ClickActionButton(*f, f->ImportaImmagine));
        QCOMPARE(modal.shown, 1);
        QVERIFY(clicked);
        QCOMPARE(titleAtShow, QString("Select the file to insert"));
        QCOMPARE(prompter.openDialogs, 1);
        const QStringList lit = DotsOfColour(page.Image->GetImage(), Lit);
        QVERIFY(lit.contains("25,12"));
        QCOMPARE(lit.contains("150,30"), onlyLit);
        QCOMPARE(lit.size(), LitCount(FrmImport->Result) + (onlyLit ? 1 : 0));
        QVERIFY(page.Image->Changed());
        QCOMPARE(page.Image->Tool(), int(TImageEditor::ToolPencil));
        f->Timer1Timer();
        QVERIFY(ClickControl(page.GBUndo));
        QCOMPARE(DotsOfColour(page.Image->GetImage(), Lit), QStringList{"150,30"});

        // Cancelled (this time from the picture's popup menu): nothing changes.
        clicked = false;
        modal.drive = [&](QDialog* d) { clicked = ClickControl(static_cast<TFrmImport*>(d)->GBEsc); };
        const QImage before = page.Image->GetImage();
        QVERIFY(RightClick(page.Image->viewport(), page.Image->DotCentre(100, 10)));
        QVERIFY(ClickMenuItem(page.PMImage, f->ImportaImmagine));
        QTRY_COMPARE(modal.shown, 2);
        QVERIFY(clicked);
        QCOMPARE(page.Image->GetImage(), before);
    }

    // After an import the wall grows: the next showing starts blank, and with its open dialog
    // cancelled there is nothing to import (Ok off, Enter does nothing) until a picture is
    // opened again, which then fits the new wall.
    void blankShowingAfterAnImportWaitsForAPicture() {
        TAppFixture app;
        app.WriteSettings("[Options]\r\nShowOpenDialog=1\r\n");
        TForm1* f = app.Start();
        QVERIFY(f);
        QVERIFY(ClickTab(*f, f->TSImmagine));
        f->Timer1Timer();
        TScriptedPrompter prompter;
        TPgImage& page = *f->PgImage;
        TModalScript modal;
        prompter.openAnswers = {S(shape)};
        bool imported = false;
        modal.drive = [&](QDialog* d) {
            auto* dialog = static_cast<TFrmImport*>(d);
            QTRY_VERIFY(dialog->Loaded);
            imported = ClickControl(dialog->SBSalva);
        };
        QVERIFY(ClickActionButton(*f, f->ImportaImmagine));
        QVERIFY(imported);
        QVERIFY(DotsOfColour(page.Image->GetImage(), Lit).contains("25,12"));

        const int across = f->Across() + 1;
        QVERIFY(ClickTab(*f, f->TSConf));
        QVERIFY(ClickSpinArrows(f->PgConf->CSHor, 1));
        QCOMPARE(f->Across(), across);
        QVERIFY(ClickTab(*f, f->TSImmagine));
        f->Timer1Timer();
        QCOMPARE(page.Image->GetImageWidth(), across * 96);
        const QImage blank = page.Image->GetImage();
        bool viewBlank = false, okOff = false, okClicked = true, openAfterEnter = false;
        modal.drive = [&](QDialog* d) {
            auto* dialog = static_cast<TFrmImport*>(d);
            QTRY_COMPARE(prompter.openDialogs, 2);  // at activation, cancelled
            viewBlank = dialog->View->GetImageWidth() == 0;
            okOff = !dialog->SBSalva->isEnabled();
            okClicked = ClickControl(dialog->SBSalva);
            QTest::keyClick(dialog->CHShow, Qt::Key_Return);
            openAfterEnter = dialog->isVisible() && !dialog->Confirmed;
            if (!openAfterEnter) return;
            prompter.openAnswers = {S(shape)};
            QVERIFY(ClickControl(dialog->SBApri));
            QVERIFY(dialog->SBSalva->isEnabled());
            imported = ClickControl(dialog->SBSalva);
        };
        imported = false;
        QVERIFY(ClickActionButton(*f, f->ImportaImmagine));
        QVERIFY(viewBlank);
        QVERIFY(okOff);
        QVERIFY(!okClicked);
        QVERIFY(openAfterEnter);
        QVERIFY(imported);
        QCOMPARE(FrmImport->Result.Width(), across * 96);
        const QStringList lit = DotsOfColour(page.Image->GetImage(), Lit);
        QCOMPARE(lit.size(), LitCount(FrmImport->Result));
        QVERIFY(page.Image->GetImage() != blank);
    }

    // The dialog's choices go with the settings file at the end of a session and come back
    // at the start of the next.
    void settingsKeepTheDialogsChoices() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        QVERIFY(ClickTab(*f, f->TSImmagine));
        TScriptedPrompter prompter;
        TModalScript modal;
        bool clicked = false;
        modal.drive = [&](QDialog* d) {
            auto* dialog = static_cast<TFrmImport*>(d);
            QVERIFY(!dialog->CHShow->isChecked());
            prompter.openAnswers = {S(gradient)};
            QVERIFY(ClickControl(dialog->SBApri));
            QVERIFY(dialog->Loaded);
            QVERIFY(SlideTo(dialog->TBSpostamento, 7));
            for (QCheckBox* c : {dialog->CHShow, dialog->CHReverse, dialog->CHImportaSoloAccesi}) {
                QVERIFY(ClickControl(c));
                QVERIFY(c->isChecked());
            }
            clicked = ClickControl(dialog->GBEsc);
        };
        QVERIFY(ClickActionButton(*f, f->ImportaImmagine));
        QVERIFY(clicked);
        QVERIFY(f->close());
        const TIniFile ini(S(app.SettingsPath()));
        QCOMPARE(ini.ReadString("File", "Immagine", ""), S(gradient));
        QCOMPARE(ini.ReadInteger("Options", "ImpPosition", 0), 7);
        QVERIFY(ini.ReadBool("Options", "ShowOpenDialog", false));
        QVERIFY(ini.ReadBool("Options", "ImpReverse", false));
        QVERIFY(ini.ReadBool("Options", "ImpOnlyTurnedOn", false));

        app.Destroy();
        QVERIFY(app.Start());
        QCOMPARE(FrmImport->TBSpostamento->value(), 7);
        QVERIFY(FrmImport->CHReverse->isChecked());
        QVERIFY(FrmImport->CHShow->isChecked());
        QCOMPARE(FrmImport->LastPicturePath, S(gradient));
    }

    void dialogScreenshotWithAPicture() {
        TImportRig rig(2, 2);
        QVERIFY(rig.Open(scene));
        QVERIFY(rig.d.Loaded);
        QVERIFY(SlideTo(rig.d.TBRosso, 150));
        rig.d.Timer1Timer();
        rig.d.resize(rig.d.sizeHint().expandedTo(QSize(760, 420)));
        FlushLayouts();
        QVERIFY(rig.d.width() <= 1024 && rig.d.height() <= 734);
        // Halved once to the wall's size.
        QCOMPARE(rig.d.CurrentWidth, 192);
        QCOMPARE(rig.d.CurrentHeight, 32);
        const QImage shot = rig.d.grab().toImage();
        const TImageEditor* v = rig.d.View;
        auto shown = [&](int x, int y) { return shot.pixel(v->viewport()->mapTo(&rig.d, v->DotCentre(x, y))); };
        QCOMPARE(shown(16, 16), Lit);   // the circle
        QCOMPARE(shown(100, 28), Lit);  // the grey triangle
        QVERIFY(shown(158, 16) != Lit); // the light grey box
        QVERIFY(shot.save(ArtifactsFolder() + "/import_dialog.png", "PNG"));
    }
};

QTEST_MAIN(TestImageImport)
#include "tst_imageimport.moc"
