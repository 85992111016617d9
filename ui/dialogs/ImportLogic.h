#pragma once
// Picture import without widgets: the first size of a picture on the wall, the
// resampling, the black-and-white threshold, the inversion and the placement
// on the wall, and the moves of the position buttons. A picture is kept as the
// brightness of its dots; the result is a 1-bit bitmap of the wall whose black
// dots are lit.
#include <cstdint>
#include <string>
#include <vector>

#include "Bitmap.h"

struct TGreyPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> luma;  // row-major, top row first
    uint8_t At(int x, int y) const { return luma[static_cast<size_t>(y) * width + x]; }
    bool Empty() const { return width <= 0 || height <= 0; }
};

// Brightness of a colour (0 black .. 255 white), by the usual weights of red, green and blue.
uint8_t Luma(uint8_t r, uint8_t g, uint8_t b);

struct TPictureSize {
    int width = 0, height = 0;
    bool operator==(const TPictureSize&) const = default;
};

// The power-of-two scale of the loaded picture that fits a wall of W x H, as the
// width adjustment (dots added to the loaded width). False, nothing changed, for an empty picture.
bool FitPictureToWall(int loadedWidth, int loadedHeight, int wallWidth, int wallHeight, int& widthAdjustment);
// The size after resampling: the loaded width plus the adjustment, the height in
// proportion, each at least 1 (0 x 0 when nothing is loaded).
TPictureSize ResampledSize(int loadedWidth, int loadedHeight, int widthAdjustment);
// The size buttons: shrinking stops at 1 dot of width.
bool CanShrink(int loadedWidth, int widthAdjustment);
// Each new dot is the average of the source dots it covers (the nearest one when enlarging).
TGreyPicture ResamplePicture(const TGreyPicture& source, int width, int height);
// Dots as bright as the threshold or darker become black, brighter ones white.
TBitmap ThresholdPicture(const TGreyPicture& picture, int threshold);
// A white wall of W x H with the picture's top-left dot at (dx, dy); dots that fall outside are lost.
TBitmap PlacePictureOnWall(const TBitmap& picture, int wallWidth, int wallHeight, int dx, int dy);

// The step slider's value as a move: 1..99, anything else 1.
int MoveStep(int sliderValue);
// Position buttons by tag: 0 centre (rounding toward zero, negative for a picture
// larger than the wall), 1 right, 2 down, 3 left, 4 up by the step.
void ApplyPositionButton(int tag, int step, int wallWidth, int wallHeight, int pictureWidth, int pictureHeight,
                         int& dx, int& dy);

// Video files are not pictures: the extension exactly ".avi".
bool IsRefusedPictureFile(const std::string& path);
// The folder of a picture path for the open dialog, "" when that folder does not exist.
std::string PictureFolder(const std::string& path);

// The texts for a picture that is refused or cannot be read (the character after "l" is 0xEC).
inline const char* const UnsupportedFormatText = "Formato non supportato";
inline const char* const PictureOpenErrorText = "Errore durante l\xEC" "apertura dell'immagine";
