#pragma once
// A small in-core raster: the page and image bitmaps of the renderer and the
// image page. Two forms: 1 bit a dot (black or white only) and 24 bits a dot.
// Colours are Windows colour values 0x00BBGGRR (red in the low byte).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TMemoryStream;

using TColor = uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;    // a lit LED
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;

struct TRgb {
    uint8_t r = 0, g = 0, b = 0;
};
// The one place where Windows colour values and RGB triples meet.
TRgb ColorToRgb(TColor c);
TColor RgbToColor(uint8_t r, uint8_t g, uint8_t b);
// Nearest of black and white (what a colour becomes in a 1-bit bitmap).
TColor NearestMonochrome(TColor c);
// Image files are read by colour: a dot that is exactly black is lit, any other colour unlit.
inline bool IsLitColour(TColor c) { return (c & 0xFFFFFF) == clBlack; }

enum class TPixelFormat { pf1bit, pf24bit };

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pf24bit, TColor fill = clWhite);

    int Width() const { return width_; }
    int Height() const { return height_; }
    TPixelFormat PixelFormat() const { return format_; }
    bool Monochrome() const { return format_ == TPixelFormat::pf1bit; }

    // Keeps the dots that still fit; new dots are white. Negative sizes count as 0.
    void SetSize(int width, int height);
    // Converting to 1 bit maps every dot to the nearest of black and white.
    void SetPixelFormat(TPixelFormat format);
    // The size and form given, every dot the fill colour (the dots there were are not converted first).
    void Reset(int width, int height, TPixelFormat format, TColor fill);

    // Outside the bitmap: Pixel gives clWhite, SetPixel does nothing.
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor c);
    // Fills [x0, x1) x [y0, y1), clipped to the bitmap.
    void FillRect(int x0, int y0, int x1, int y1, TColor c);
    void Fill(TColor c);
    // A dot pattern with its top left dot at (x, y): bit c of rows[r] set draws column c
    // of row r in on, clear in off; each dot a dw x dh block; clipped to the bitmap.
    void DrawPattern(int x, int y, const uint8_t* rows, int rowCount, int columns, int dw, int dh, TColor on,
                     TColor off);
    bool InBounds(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Mirrors the picture top to bottom, in place.
    void FlipVertical();
    // Every dot that is exactly black (lit) becomes white, every other dot black.
    void InvertLitDots();

    // Windows bitmap file. Load accepts 1, 4, 8, 16, 24 and 32 bits a dot, bottom-up
    // and top-down, uncompressed, with bit fields for 16 and 32 bits (16 bits without
    // them are 5-5-5) and run-length for 4 and 8; a 1-bit file whose two colours are
    // black and white loads as 1 bit, anything else as 24 bits.
    // On failure the bitmap is unchanged and error (when given) tells why.
    bool LoadFromBytes(const uint8_t* data, size_t size, std::string* error = nullptr);
    bool LoadFromFile(const std::string& path, std::string* error = nullptr);
    // 1 bit: 62-byte header, colour table black then white (a white dot is a 1 bit);
    // 24 bits: 54-byte header. Rows bottom-up, padded to 4 bytes.
    std::vector<uint8_t> SaveToBytes() const;
    void SaveToStream(TMemoryStream& stream) const;  // writes at the stream's position
    bool SaveToFile(const std::string& path) const;

    bool operator==(const TBitmap& o) const {
        return width_ == o.width_ && height_ == o.height_ && format_ == o.format_ && dots_ == o.dots_;
    }

private:
    TColor Store(TColor c) const { return format_ == TPixelFormat::pf1bit ? NearestMonochrome(c) : (c & 0xFFFFFF); }

    int width_ = 0;
    int height_ = 0;
    TPixelFormat format_ = TPixelFormat::pf24bit;
    std::vector<TColor> dots_;  // row-major, top row first
};

// The file an image page carries, straight from the bytes of a 1-bit file whose two
// colours are black and white (uncompressed, either row order): the 1-bit file that
// loading it, mirroring it top to bottom, inverting its lit dots and saving it give,
// without decoding it dot by dot. False, and out unchanged, for any other file.
bool MonochromePageFile(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
