/*
 * Converts core TColor and TBitmap values to Qt's QRgb and QImage and back, dot by dot, and reads
 * picture files through Qt's image readers. Images are first turned into 32-bit RGB, so each scan
 * line reads as one QRgb a dot whatever the source format. IsMonochromeImage checks for a 1-bit
 * image whose colour table holds only black and white, which MonochromeBitmapFromImage stores at 1
 * bit a dot. PictureFileFilter builds a dialog filter from the formats the installed readers
 * report.
 */
#include "BitmapImage.h"

#include <QImageReader>
#include <QStringList>

#include "QtPlatform.h"

namespace {
// Megabytes a decoded picture may take: a 24-megapixel camera picture needs about 96.
constexpr int DecodeLimitMb = 1024;
}  // namespace

QRgb RgbOf(TColor colour) {
    const TRgb t = ColorToRgb(colour);
    return qRgb(t.r, t.g, t.b);
}

TColor ColourOf(QRgb rgb) {
    return RgbToColor(static_cast<uint8_t>(qRed(rgb)), static_cast<uint8_t>(qGreen(rgb)),
                      static_cast<uint8_t>(qBlue(rgb)));
}

TBitmap BitmapFromImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    TBitmap b(rgb.width(), rgb.height(), TPixelFormat::pf24bit);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) b.SetPixel(x, y, ColourOf(row[x]));
    }
    return b;
}

QImage ImageFromBitmap(const TBitmap& bitmap) {
    // A bitmap with no width or height gives a null image.
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return {};
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x) row[x] = RgbOf(bitmap.Pixel(x, y));
    }
    return image;
}

bool ReadPictureFile(const std::string& path, QImage& image, std::string* error) {
    QImageReader reader(Q(path));
    // The format comes from the file's contents, not its extension.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(DecodeLimitMb);
    QImage read = reader.read();
    if (read.isNull()) {
        // On failure the reader's error text is returned, and the caller's image is left
        // unchanged.
        if (error) *error = S(reader.errorString());
        return false;
    }
    image = std::move(read);
    return true;
}

bool IsMonochromeImage(const QImage& image) {
    if (image.format() != QImage::Format_Mono && image.format() != QImage::Format_MonoLSB) return false;
    for (QRgb c : image.colorTable()) {
        // The alpha byte is masked off, so a transparent black table entry still counts as black.
        const QRgb rgb = c & 0xFFFFFF;
        if (rgb != 0 && rgb != 0xFFFFFF) return false;
    }
    return true;
}

TBitmap MonochromeBitmapFromImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    TBitmap b(rgb.width(), rgb.height(), TPixelFormat::pf1bit);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Only 0x000000 becomes black; a near-black dot such as 0x010101 becomes white.
        for (int x = 0; x < rgb.width(); ++x) b.SetPixel(x, y, (row[x] & 0xFFFFFF) == 0 ? clBlack : clWhite);
    }
    return b;
}

std::string PictureFileFilter() {
    QStringList patterns;
    // Each reader suffix becomes a "*." pattern; duplicates are removed and the list is sorted,
    // then joined with spaces for the label and with semicolons for the pattern.
    for (const QByteArray& suffix : QImageReader::supportedImageFormats()) patterns << "*." + QString(suffix);
    patterns.removeDuplicates();
    patterns.sort();
    return S("Pictures (" + patterns.join(' ') + ")|" + patterns.join(';') + "|All files (*)|*");
}
