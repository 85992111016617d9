#pragma once
// Where core's bitmaps and Qt's images meet: colour values, conversions, the
// picture files Qt's image readers decode, and the open dialog's filter.
#include <QImage>

#include <string>

#include "Bitmap.h"

// Windows colour value 0x00BBGGRR and Qt's 0xAARRGGBB.
QRgb RgbOf(TColor colour);
TColor ColourOf(QRgb rgb);

// Dot for dot, 24 bits a dot (alpha dropped).
TBitmap BitmapFromImage(const QImage& image);
QImage ImageFromBitmap(const TBitmap& bitmap);

// Reads a picture file with Qt's image readers (the format from the contents),
// turned as the file's orientation tag says. The size limit lets camera pictures
// through. False with a reason when it cannot be decoded.
bool ReadPictureFile(const std::string& path, QImage& image, std::string* error = nullptr);
// 1 bit a dot with black and white as its only colours.
bool IsMonochromeImage(const QImage& image);
// Exactly black dots black, every other dot white; 1 bit a dot.
TBitmap MonochromeBitmapFromImage(const QImage& image);

// "Pictures (*.bmp *.png ...)|*.bmp;*.png;...|All files (*)|*", from the readers installed.
std::string PictureFileFilter();
