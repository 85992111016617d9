/*
 * Converts between the editor's 24-bit two-colour picture and 1-bit image files, snaps and
 * reverses panel colours, and strips bitmap headers for the wall's file slots. It also holds the
 * small numeric and text rules of the Image page. Each function stands alone and keeps no state.
 * Colours are compared on their low 24 bits only, so two values that differ only in the top byte
 * count as the same dot colour.
 */
#include "PgImageLogic.h"

#include "Files.h"
#include "Utils.h"

namespace {
constexpr size_t MonochromeHeaderSize = 62;
bool Same(TColor a, TColor b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }
}  // namespace

TBitmap PictureToFileBitmap(const TBitmap& picture, bool reverse, TColor lit) {
    if (picture.Width() <= 0 || picture.Height() <= 0) return {};
    const TColor on = reverse ? clWhite : clBlack;
    const TColor off = reverse ? clBlack : clWhite;
    // The output starts all off, so only lit dots are written; for example, a 3 x 2 picture with
    // one lit dot, not reversed, gives five white dots and one black.
    TBitmap out(picture.Width(), picture.Height(), TPixelFormat::pf1bit, off);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (Same(picture.Pixel(x, y), lit)) out.SetPixel(x, y, on);
    return out;
}

TBitmap FileBitmapToPicture(const TBitmap* current, const TBitmap* source, bool replace, int wallWidth,
                            int wallHeight, TColor lit, TColor unlit) {
    TBitmap out(wallWidth, wallHeight, TPixelFormat::pf24bit, unlit);
    if (!source) return out;
    // Current dots are copied only where both the wall and the current picture reach, so a current
    // picture larger than the wall is clipped to it.
    if (!replace && current)
        for (int y = 0; y < wallHeight && y < current->Height(); ++y)
            for (int x = 0; x < wallWidth && x < current->Width(); ++x) out.SetPixel(x, y, current->Pixel(x, y));
    // A dot beyond the source reads white: it stays as it is.
    for (int y = 0; y < wallHeight; ++y)
        for (int x = 0; x < wallWidth; ++x)
            if (IsLitColour(source->Pixel(x, y))) out.SetPixel(x, y, lit);
    return out;
}

void SnapToPanelColours(TBitmap& picture, TColor lit, TColor unlit) {
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const TColor c = picture.Pixel(x, y);
            if (!Same(c, lit) && !Same(c, unlit)) picture.SetPixel(x, y, lit);
        }
}

void ReversePanelColours(TBitmap& picture, TColor lit, TColor unlit) {
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, Same(picture.Pixel(x, y), lit) ? unlit : lit);
}

TBitmap BlankImageFile(int wallWidth, int wallHeight) {
    return TBitmap(wallWidth, wallHeight, TPixelFormat::pf1bit, clWhite);
}

std::vector<uint8_t> SlotPayload(const TBitmap& prepared) {
    TBitmap mono = prepared;
    mono.SetPixelFormat(TPixelFormat::pf1bit);
    const std::vector<uint8_t> file = mono.SaveToBytes();
    // The payload starts right after the fixed header size; for example, a 1-bit file of 100 bytes
    // gives 38 payload bytes.
    return std::vector<uint8_t>(file.begin() + MonochromeHeaderSize, file.end());
}

// Integer division truncates toward zero: wall 64 and picture 21 give 21; wall 16 and picture 21
// give -2.
int CentredOffset(int wallSize, int pictureSize) { return (wallSize - pictureSize) / 2; }

std::string ImageListName(const std::string& path) { return ChangeFileExt(ExtractFileName(path), ""); }

// Deleting row 3 shows row 2; deleting row 0 stays at row 0, even when the list is then empty.
int RowAfterDelete(int deletedRow) { return deletedRow > 0 ? deletedRow - 1 : 0; }

int FontSizeFromText(const std::string& text) {
    // More than three digits is refused before stoi, so a long run of digits cannot overflow int;
    // "12" gives 12, while "60" and "0012" give 8.
    if (!IsDigits(text) || text.size() > 3) return 8;
    const int n = std::stoi(text);
    return n >= 1 && n <= 48 ? n : 8;  // a font of size 0 draws nothing
}

// Tools 3 and 6 at size 1 give 2; any other tool or size passes through unchanged.
int PenSizeForTool(int tool, int value) { return (tool == 3 || tool == 6) && value == 1 ? 2 : value; }

std::string ToolHelpText(int tool) { return tool == 5 ? "Click to draw a line, double click to finish" : ""; }

OptionToolBar OptionToolBarFor(int tool) {
    switch (tool) {
        case 0: return OptionToolBar::Zoom;
        case 12: return OptionToolBar::Font;
        case 1: return OptionToolBar::Dropper;
        default: return OptionToolBar::PenSizes;
    }
}
