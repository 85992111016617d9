#pragma once
// Picture import: a picture file of any size becomes a black-and-white picture
// of exactly the wall's size (threshold, size, position, inversion), watched in
// the view; the image page asks for the result after a confirmed showing.
#include <QDialog>

#include <string>

#include "Bitmap.h"
#include "DialogSlot.h"
#include "ImportLogic.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class TImageEditor;

class TFrmImport : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImport(QWidget* parent = nullptr);

    // ---- Inputs (set by the caller before each showing) ----
    int Columns = 32;  // 6-dot columns of the wall
    int Rows = 4;      // 8-dot rows of the wall
    int PixelWidth = 192, PixelHeight = 32;
    bool Reset = true;  // blank the view at the next showing
    // ---- Output ----
    bool Confirmed = false;

    // ---- State ----
    std::string LastPicturePath;
    TGreyPicture Source;  // the last picture opened: every rendering starts from it
    bool Loaded = false;
    int LoadedWidth = 0, LoadedHeight = 0;
    int CurrentWidth = 0, CurrentHeight = 0;
    int WidthAdjustment = 0;
    int OffsetX = 0, OffsetY = 0;
    TBitmap Result;  // the wall-size picture of the last rendering, black dots lit
    TColor LitColour = 0x0000FF, UnlitColour = 0x303030;

    // ---- Controls ----
    QSlider* TBRosso = nullptr;  // threshold
    QLabel *STNero = nullptr, *STRosso = nullptr;
    QToolButton *SBRight = nullptr, *SBDown = nullptr, *SBLeft = nullptr, *SBUp = nullptr, *SBCentro = nullptr;
    QSlider* TBSpostamento = nullptr;  // step of the position buttons
    QLabel* GLMovimento = nullptr;
    QToolButton *SBDiminuisci = nullptr, *SBAumenta = nullptr;
    QCheckBox *CHReverse = nullptr, *CHShow = nullptr, *CHImportaSoloAccesi = nullptr;
    QPushButton *SBApri = nullptr, *SBSalva = nullptr, *GBEsc = nullptr;
    QLabel* STTitolo = nullptr;
    TImageEditor* View = nullptr;
    QTimer* Timer1 = nullptr;

    // With a destination also writes the finished picture into it; false when no picture is loaded.
    bool RenderImportedPicture(TBitmap* destination);
    // Open: the open dialog, then the picture.
    void SBApriClick();
    // Opens a chosen picture file; false when refused or unreadable (an unreadable
    // file leaves the picture loaded before as it was).
    bool OpenPicture(const std::string& path);
    bool FitPictureToWall();
    void PositionClick(int tag);
    void SBAumentaClick();
    void SBDiminuisciClick();
    void Timer1Timer();
    void FormShow();
    void SBSalvaClick();
    void GBEscClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TGreyPicture resampled_;  // Source at the current size (the threshold and moves reuse it)
};

extern TDialogSlot<TFrmImport> FrmImport;  // made on first use
