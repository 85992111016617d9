/*
 * Picture-import arithmetic without widgets. FitPictureToWall gives a size as a width adjustment,
 * and ResampledSize turns that into dimensions. ResamplePicture averages the grey dots into that
 * size, ThresholdPicture makes the 1-bit picture, and PlacePictureOnWall puts it at the offset
 * that ApplyPositionButton moves.
 */
#include "ImportLogic.h"

#include <algorithm>

#include "Files.h"

uint8_t Luma(uint8_t r, uint8_t g, uint8_t b) {
    // The weights are per mille and +500 rounds to nearest: pure red (255,0,0) gives 76745/1000 =
    // 76, and white gives exactly 255.
    return static_cast<uint8_t>((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

bool FitPictureToWall(int loadedWidth, int loadedHeight, int wallWidth, int wallHeight, int& widthAdjustment) {
    int w = loadedWidth, h = loadedHeight;
    if (w <= 0 || h <= 0) return false;
    if (w > wallWidth || h > wallHeight) {
        // Halves both sides together until both fit. For example, 100x40 on a 32x16 wall goes to
        // 50x20, then 25x10, an adjustment of -75. The w > 1 || h > 1 guard ends the loop once
        // neither side can shrink further.
        while ((w > wallWidth || h > wallHeight) && (w > 1 || h > 1)) {
            w /= 2;
            h /= 2;
        }
        w = std::max(1, w);  // a picture is never resampled to nothing
    } else {
        // Doubles while the next doubling still fits: 10x5 on 32x16 becomes 20x10, an adjustment
        // of +10.
        while (2 * w <= wallWidth && 2 * h <= wallHeight) {
            w *= 2;
            h *= 2;
        }
    }
    widthAdjustment = w - loadedWidth;
    return true;
}

TPictureSize ResampledSize(int loadedWidth, int loadedHeight, int widthAdjustment) {
    if (loadedWidth <= 0 || loadedHeight <= 0) return {};
    const int w = std::max(1, loadedWidth + widthAdjustment);
    // The height is scaled by the same ratio and rounded to nearest: a loaded 100x40 at width 25
    // gives (1000 + 50) / 100 = 10.
    const int64_t h = (static_cast<int64_t>(loadedHeight) * w + loadedWidth / 2) / loadedWidth;
    return {w, static_cast<int>(std::max<int64_t>(1, h))};
}

// True while the current width is above 1, so removing one more dot leaves at least 1.
bool CanShrink(int loadedWidth, int widthAdjustment) { return loadedWidth + widthAdjustment - 1 > 0; }

TGreyPicture ResamplePicture(const TGreyPicture& source, int width, int height) {
    TGreyPicture out;
    if (source.Empty() || width <= 0 || height <= 0) return out;
    out.width = width;
    out.height = height;
    out.luma.resize(static_cast<size_t>(width) * height);
    // The source columns and rows each new dot covers: [from, to), never empty.
    auto spans = [](int sourceSize, int size) {
        std::vector<std::pair<int, int>> s(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i) {
            // Integer ends split the source evenly: 10 columns into 4 give [0,2), [2,5), [5,7),
            // [7,10). Going from 2 into 4 gives empty spans that max widens to one column each,
            // repeating the nearest.
            const int from = static_cast<int>(static_cast<int64_t>(i) * sourceSize / size);
            const int to = static_cast<int>(static_cast<int64_t>(i + 1) * sourceSize / size);
            s[static_cast<size_t>(i)] = {from, std::max(from + 1, to)};
        }
        return s;
    };
    const auto xs = spans(source.width, width);
    const auto ys = spans(source.height, height);
    for (int y = 0; y < height; ++y) {
        const auto [y0, y1] = ys[static_cast<size_t>(y)];
        for (int x = 0; x < width; ++x) {
            const auto [x0, x1] = xs[static_cast<size_t>(x)];
            uint64_t sum = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const uint8_t* row = &source.luma[static_cast<size_t>(sy) * source.width];
                for (int sx = x0; sx < x1; ++sx) sum += row[sx];
            }
            const uint64_t n = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
            // Adding n/2 rounds the average to nearest.
            out.luma[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((sum + n / 2) / n);
        }
    }
    return out;
}

TBitmap ThresholdPicture(const TGreyPicture& picture, int threshold) {
    TBitmap b(picture.width, picture.height, TPixelFormat::pf1bit, clWhite);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y) <= threshold) b.SetPixel(x, y, clBlack);
    return b;
}

TBitmap PlacePictureOnWall(const TBitmap& picture, int wallWidth, int wallHeight, int dx, int dy) {
    TBitmap wall(wallWidth, wallHeight, TPixelFormat::pf1bit, clWhite);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) wall.SetPixel(x + dx, y + dy, picture.Pixel(x, y));
    return wall;
}

int MoveStep(int sliderValue) { return sliderValue >= 1 && sliderValue <= 99 ? sliderValue : 1; }

void ApplyPositionButton(int tag, int step, int wallWidth, int wallHeight, int pictureWidth, int pictureHeight,
                         int& dx, int& dy) {
    switch (tag) {
        case 0:
            // Integer division truncates: a 37-wide picture on a 32-wide wall gets dx = -5/2 = -2.
            dx = (wallWidth - pictureWidth) / 2;
            dy = (wallHeight - pictureHeight) / 2;
            break;
        case 1: dx += step; break;
        case 2: dy += step; break;
        case 3: dx -= step; break;
        case 4: dy -= step; break;
        default: break;
    }
}

bool IsRefusedPictureFile(const std::string& path) { return ExtractFileExt(path) == ".avi"; }

std::string PictureFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // The folder keeps its trailing slash; a bare file name has no folder.
    if (slash == std::string::npos) return "";
    const std::string folder = path.substr(0, slash + 1);
    return DirectoryExists(folder) ? folder : "";
}
