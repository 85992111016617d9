/*
 * Turns a picture file into a black-and-white picture the size of the LED wall and previews it.
 * Opening a file makes a grey copy (Source) once. Each later change of threshold, size, position
 * or inversion calls RenderImportedPicture. It resamples only when the size changed, then
 * thresholds, optionally inverts and places the picture on the wall, writing Result and the view.
 * Timer1Timer runs at construction, on the dialog timer and after each opening; it shows the
 * editing controls only while the view holds an image, and enables Ok only while a picture is
 * loaded.
 */
#include "Unitimport.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "BitmapImage.h"
#include "Files.h"
#include "Hourglass.h"
#include "ImageEditor.h"
#include "Platform.h"
#include "QtPlatform.h"
#include "WidgetState.h"

TDialogSlot<TFrmImport> FrmImport;

namespace {
// The brightness of every dot; transparent parts count as white (unlit).
TGreyPicture GreyFromImage(const QImage& image) {
    QImage rgb;
    // Painting onto a white RGB32 image blends semi-transparent dots with white, so a fully
    // transparent dot ends up white.
    if (image.hasAlphaChannel()) {
        rgb = QImage(image.size(), QImage::Format_RGB32);
        rgb.fill(Qt::white);
        QPainter p(&rgb);
        p.drawImage(0, 0, image);
    } else {
        rgb = image.convertToFormat(QImage::Format_RGB32);
    }
    TGreyPicture g;
    g.width = rgb.width();
    g.height = rgb.height();
    // Sized to width times height before the loops, so each row can be written through a pointer
    // at offset y times width; the casts keep the product in size_t.
    g.luma.resize(static_cast<size_t>(g.width) * g.height);
    for (int y = 0; y < g.height; ++y) {
        // Format_RGB32 stores one 32-bit QRgb per dot, so the scan line can be read as a QRgb
        // array.
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uint8_t* out = &g.luma[static_cast<size_t>(y) * g.width];
        for (int x = 0; x < g.width; ++x)
            out[x] = Luma(static_cast<uint8_t>(qRed(row[x])), static_cast<uint8_t>(qGreen(row[x])),
                          static_cast<uint8_t>(qBlue(row[x])));
    }
    return g;
}

// Small framed square filled with one colour: autoFillBackground makes the palette's Window colour
// paint the label's background.
QLabel* ColourBox(QWidget* parent, const char* name, const QColor& colour) {
    auto* box = new QLabel(parent);
    box->setObjectName(name);
    box->setFixedSize(18, 18);
    box->setFrameShape(QFrame::Box);
    box->setAutoFillBackground(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, colour);
    box->setPalette(p);
    return box;
}

// A button with no arrow gets the text "o"; the size buttons overwrite it with "-" and "+"
// afterwards. NoFocus keeps a click from taking keyboard focus.
QToolButton* PositionButton(QWidget* parent, const char* name, Qt::ArrowType arrow, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(arrow);
    if (arrow == Qt::NoArrow) b->setText("o");
    if (!hint.isEmpty()) b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
}  // namespace

TFrmImport::TFrmImport(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmImport");
    setWindowTitle("Import");
    UseDialogFrame(this);
    setModal(true);

    STTitolo = new QLabel("Select the file to insert", this);
    STTitolo->setObjectName("STTitolo");
    QFont bold = STTitolo->font();
    bold.setBold(true);
    STTitolo->setFont(bold);

    View = new TImageEditor(this);
    View->setObjectName("View");
    View->SetReadOnly(true);
    View->setContextMenuPolicy(Qt::NoContextMenu);
    View->setMinimumSize(640, 200);

    auto* contrast = new QGroupBox("Contrast", this);
    auto* c = new QHBoxLayout(contrast);
    STNero = ColourBox(contrast, "STNero", Qt::black);
    TBRosso = new QSlider(Qt::Horizontal, contrast);
    TBRosso->setObjectName("TBRosso");
    // Threshold from 0 to 255, starting in the middle at 127; OpenPicture sets it back to 127 for
    // each new picture.
    TBRosso->setRange(0, 255);
    TBRosso->setValue(127);
    TBRosso->setMinimumWidth(150);
    TBRosso->setToolTip("Black and white threshold");
    STRosso = ColourBox(contrast, "STRosso", Qt::white);
    c->addWidget(STNero);
    c->addWidget(TBRosso, 1);
    c->addWidget(STRosso);

    auto* position = new QGroupBox("Image position", this);
    auto* pg = new QGridLayout(position);
    SBUp = PositionButton(position, "SBUp", Qt::UpArrow, "Up");
    SBLeft = PositionButton(position, "SBLeft", Qt::LeftArrow, "Left");
    SBCentro = PositionButton(position, "SBCentro", Qt::NoArrow, "Centre the image in the box");
    SBRight = PositionButton(position, "SBRight", Qt::RightArrow, "Right");
    SBDown = PositionButton(position, "SBDown", Qt::DownArrow, "Down");
    pg->addWidget(SBUp, 0, 1);
    pg->addWidget(SBLeft, 1, 0);
    pg->addWidget(SBCentro, 1, 1);
    pg->addWidget(SBRight, 1, 2);
    pg->addWidget(SBDown, 2, 1);
    TBSpostamento = new QSlider(Qt::Horizontal, position);
    TBSpostamento->setObjectName("TBSpostamento");
    // Step of 1 to 99 dots, passed through MoveStep to the position buttons and shown in
    // GLMovimento.
    TBSpostamento->setRange(1, 99);
    TBSpostamento->setValue(1);
    TBSpostamento->setToolTip("Dots moved by one click");
    GLMovimento = new QLabel(position);
    GLMovimento->setObjectName("GLMovimento");
    // Wide enough for the widest caption, two digits, plus a margin, so the slider does not shift
    // as the number changes.
    GLMovimento->setMinimumWidth(GLMovimento->fontMetrics().horizontalAdvance("99") + 6);
    pg->addWidget(TBSpostamento, 0, 3, 3, 1);
    pg->addWidget(GLMovimento, 0, 4, 3, 1);
    pg->setColumnStretch(3, 1);

    auto* size = new QGroupBox("Modify image size", this);
    auto* sg = new QHBoxLayout(size);
    SBDiminuisci = PositionButton(size, "SBDiminuisci", Qt::NoArrow, "Smaller");
    SBDiminuisci->setText("-");
    SBAumenta = PositionButton(size, "SBAumenta", Qt::NoArrow, "Larger");
    SBAumenta->setText("+");
    CHReverse = new QCheckBox("Reverse", size);
    CHReverse->setObjectName("CHReverse");
    sg->addWidget(SBDiminuisci);
    sg->addWidget(SBAumenta);
    sg->addWidget(CHReverse);

    auto* groups = new QHBoxLayout;
    groups->addWidget(contrast, 1);
    groups->addWidget(position, 1);
    groups->addWidget(size);

    CHShow = new QCheckBox("Show Open Dialog on show", this);
    CHShow->setObjectName("CHShow");
    CHShow->setChecked(true);
    CHImportaSoloAccesi = new QCheckBox("Exports only the turned on leds", this);
    CHImportaSoloAccesi->setObjectName("CHImportaSoloAccesi");
    auto* checks = new QHBoxLayout;
    checks->addWidget(CHShow);
    checks->addWidget(CHImportaSoloAccesi);
    checks->addStretch();

    SBApri = new QPushButton("Open", this);
    SBApri->setObjectName("SBApri");
    SBApri->setAutoDefault(false);
    QHBoxLayout* buttons = OkCancelRow(this, SBSalva, "SBSalva", GBEsc, "GBEsc", "Ok");
    buttons->insertWidget(0, SBApri);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(STTitolo);
    layout->addWidget(View, 1);
    layout->addLayout(groups);
    layout->addLayout(checks);
    layout->addLayout(buttons);

    connect(SBApri, &QPushButton::clicked, this, [this] { SBApriClick(); });
    connect(SBSalva, &QPushButton::clicked, this, [this] { SBSalvaClick(); });
    connect(GBEsc, &QPushButton::clicked, this, [this] { GBEscClick(); });
    // Tags passed to PositionClick: 0 centre, 1 right, 2 down, 3 left, 4 up. OpenPicture uses tag
    // 0 to centre a newly opened picture.
    const std::pair<QToolButton*, int> moves[] = {{SBCentro, 0}, {SBRight, 1}, {SBDown, 2}, {SBLeft, 3}, {SBUp, 4}};
    // The init-capture copies each tag into its own lambda, so every button keeps its own number
    // after the loop ends.
    for (const auto& [button, tag] : moves)
        connect(button, &QToolButton::clicked, this, [this, tag = tag] { PositionClick(tag); });
    connect(SBAumenta, &QToolButton::clicked, this, [this] { SBAumentaClick(); });
    connect(SBDiminuisci, &QToolButton::clicked, this, [this] { SBDiminuisciClick(); });
    // Each slider move or toggle re-renders at once from the cached resampled picture; with no
    // picture loaded the render returns false and nothing changes.
    connect(TBRosso, &QSlider::valueChanged, this, [this] { RenderImportedPicture(nullptr); });
    connect(TBSpostamento, &QSlider::valueChanged, this, [this] { RenderImportedPicture(nullptr); });
    connect(CHReverse, &QCheckBox::toggled, this, [this] { RenderImportedPicture(nullptr); });
    // Enter imports (only with a picture loaded), Esc cancels.
    InstallOkCancelKeys(
        this, [this] { SBSalvaClick(); }, [this] { GBEscClick(); });

    Timer1 = DialogTimer(this, [this] { Timer1Timer(); });
    // Run once here so the editing controls start hidden, since the view has no image yet.
    Timer1Timer();
}

void TFrmImport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
    // Activation: the open dialog at once, once the dialog stands.
    if (CHShow->isChecked())
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) SBApriClick();
        });
}

void TFrmImport::FormShow() {
    setWindowTitle("Import");
    SBApri->setText("Open");
    SBSalva->setText("Ok");
    CHReverse->setText("Reverse");
    // Cleared on every showing so that only an Ok pressed during this showing counts.
    Confirmed = false;
    QPalette p = STRosso->palette();
    p.setColor(QPalette::Window, Qt::white);
    STRosso->setPalette(p);
    if (Reset) {
        // A blank view has nothing to import: Ok waits for the next picture opened, and
        // what was opened before (for another wall, maybe) is not imported unseen.
        STTitolo->setText("Select the file to insert");
        Source = TGreyPicture();
        resampled_ = TGreyPicture();
        Loaded = false;
        View->SetImage(QImage());
        // Cleared so the next showing keeps the picture unless the caller sets Reset again.
        Reset = false;
    }
    Timer1Timer();
}

// ---------------------------------------------------------------- opening

void TFrmImport::SBApriClick() {
    std::string path;
    // A cancelled file dialog returns false and leaves everything as it was.
    if (!Prompter().OpenFileName("Importa file", PictureFileFilter(), PictureFolder(LastPicturePath), path)) return;
    OpenPicture(path);
}

bool TFrmImport::OpenPicture(const std::string& path) {
    // Recorded even when the file then fails, so the next open dialog starts from this path's
    // folder.
    LastPicturePath = path;
    THourglass hourglass;
    // The controls follow at once, not at the next tick.
    struct TRefresh {
        TFrmImport* d;
        // Runs on each of the three returns, after the view and Loaded hold their final values, so
        // the controls and Ok match them without waiting for the timer.
        ~TRefresh() { d->Timer1Timer(); }
    } refresh{this};
    if (IsRefusedPictureFile(path)) {
        // The picture loaded before goes: Import waits for another file.
        Source = TGreyPicture();
        resampled_ = TGreyPicture();
        Loaded = false;
        STTitolo->setText(Q(ExtractFileName(path)));
        View->SetImage(QImage());
        ShowMessage(UnsupportedFormatText);
        return false;
    }
    QImage picture;
    // On this path the title and view are untouched, so they still show the previous picture.
    if (!ReadPictureFile(path, picture)) {
        ShowMessage(PictureOpenErrorText);
        return false;
    }
    STTitolo->setText(Q(ExtractFileName(path)));
    {
        // The blocker stops valueChanged from rendering the old picture with the reset threshold
        // before the new one is in place.
        const QSignalBlocker block(TBRosso);
        TBRosso->setValue(127);
    }
    // The wall in dots, six per column and eight per row: 32 columns by 4 rows give 192 by 32.
    PixelWidth = Columns * 6;
    PixelHeight = Rows * 8;
    OffsetX = OffsetY = 0;
    Source = GreyFromImage(picture);
    // Emptied so the first rendering resamples even when the new picture's size equals the old
    // one's; otherwise the old picture's dots would be reused.
    resampled_ = TGreyPicture();
    LoadedWidth = Source.width;
    LoadedHeight = Source.height;
    Loaded = true;
    // Sizing against the wall comes before the first rendering, which takes its resampled size
    // from LoadedWidth, LoadedHeight and WidthAdjustment.
    FitPictureToWall();
    RenderImportedPicture(nullptr);
    // Centres with the CurrentWidth and CurrentHeight the rendering just set, then renders again.
    PositionClick(0);
    return true;
}

bool TFrmImport::FitPictureToWall() {
    // Forwards the member sizes to the free function of the same name; the :: prefix is needed
    // because this method hides it.
    return ::FitPictureToWall(LoadedWidth, LoadedHeight, PixelWidth, PixelHeight, WidthAdjustment);
}

// ---------------------------------------------------------------- rendering

bool TFrmImport::RenderImportedPicture(TBitmap* destination) {
    // With no picture, Result, the view and destination stay as they were.
    if (Source.Empty()) return false;
    const TPictureSize size = ResampledSize(LoadedWidth, LoadedHeight, WidthAdjustment);
    // Resampling runs only when the target size changes; threshold, inversion and moves reuse
    // resampled_.
    if (resampled_.width != size.width || resampled_.height != size.height)
        resampled_ = ResamplePicture(Source, size.width, size.height);
    // Kept for PositionClick, which positions a picture of this size inside the wall.
    CurrentWidth = size.width;
    CurrentHeight = size.height;
    TBitmap picture = ThresholdPicture(resampled_, TBRosso->value());
    if (CHReverse->isChecked()) picture.InvertLitDots();
    // Placed into a picture of PixelWidth by PixelHeight dots at OffsetX, OffsetY; Result keeps it
    // for the caller.
    Result = PlacePictureOnWall(picture, PixelWidth, PixelHeight, OffsetX, OffsetY);

    // The view shows the wall as it will light.
    QImage shown(Result.Width(), Result.Height(), QImage::Format_RGB32);
    // Both colours are converted once, outside the per-dot loop.
    const QRgb lit = RgbOf(LitColour), unlit = RgbOf(UnlitColour);
    for (int y = 0; y < Result.Height(); ++y)
        for (int x = 0; x < Result.Width(); ++x) shown.setPixel(x, y, IsLitColour(Result.Pixel(x, y)) ? lit : unlit);
    View->SetImage(shown);
    View->FitToClient();
    // Copied out only when the caller passes a destination; the dialog's own renders pass nullptr.
    if (destination) *destination = Result;
    return true;
}

void TFrmImport::PositionClick(int tag) {
    // The button tag, the step from MoveStep, the wall and picture sizes and the offsets go to
    // ApplyPositionButton; the render then shows the moved picture.
    ApplyPositionButton(tag, MoveStep(TBSpostamento->value()), PixelWidth, PixelHeight, CurrentWidth, CurrentHeight,
                        OffsetX, OffsetY);
    RenderImportedPicture(nullptr);
}

void TFrmImport::SBAumentaClick() {
    // Each click raises WidthAdjustment by one; ResampledSize turns that into a new size, so the
    // next render resamples.
    ++WidthAdjustment;
    RenderImportedPicture(nullptr);
}

void TFrmImport::SBDiminuisciClick() {
    // CanShrink guards the lower bound; the picture re-renders even when the adjustment stays the
    // same.
    if (CanShrink(LoadedWidth, WidthAdjustment)) --WidthAdjustment;
    RenderImportedPicture(nullptr);
}

// ---------------------------------------------------------------- refresh and closing

void TFrmImport::Timer1Timer() {
    // The test is the view's image, not Loaded: after a refusal or a Reset the view is blank and
    // the editing controls hide, while an unreadable file leaves them as they were.
    const bool picture = View->GetImageWidth() > 0 && View->GetImageHeight() > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{TBRosso, CHReverse, SBRight, SBDown, SBLeft, SBUp, SBCentro,
                                                      TBSpostamento, CHImportaSoloAccesi, SBAumenta})
        SetShown(w, picture);
    // Minus shows only while another shrink is allowed, matching the guard in SBDiminuisciClick.
    SetShown(SBDiminuisci, picture && CanShrink(LoadedWidth, WidthAdjustment));
    SetCaption(GLMovimento, picture ? QString::number(TBSpostamento->value()) : QString());
    // The black and white swatches hide and show with the threshold slider they flank.
    SetShown(STNero, Shown(TBRosso));
    SetShown(STRosso, Shown(TBRosso));
    // Ok follows Loaded rather than the view.
    SetEnabled(SBSalva, Loaded);
}

void TFrmImport::SBSalvaClick() {
    // Enter reaches here through the key handler even while Ok is disabled, so the Loaded test is
    // repeated.
    if (!Loaded) return;
    Confirmed = true;
    accept();
}

void TFrmImport::GBEscClick() { reject(); }
