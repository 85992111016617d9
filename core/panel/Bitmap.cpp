/*
 * Keeps a raster as one flat vector of colour values, top row first, and passes each colour a
 * caller supplies through Store, so a 1-bit bitmap keeps only black or white. Reading a Windows
 * bitmap file goes from LoadFromBytes, which checks the headers and reads the colour table, into
 * DecodeRows or DecodeRle. These fill a scratch vector that is swapped in only after decoding
 * succeeds, so a failed load leaves the bitmap as it was. SaveToBytes writes bottom-up rows padded
 * to 4 bytes, at 1 or 24 bits a dot. MonochromePageFile goes straight from the bytes of a
 * black-and-white 1-bit file to the file that loading, flipping, inverting and saving would give.
 */
#include "Bitmap.h"

#include <algorithm>
#include <bit>

#include "Files.h"
#include "MemoryStream.h"

TRgb ColorToRgb(TColor c) {
    TRgb t;
    t.r = static_cast<uint8_t>(c & 0xFF);
    t.g = static_cast<uint8_t>((c >> 8) & 0xFF);
    t.b = static_cast<uint8_t>((c >> 16) & 0xFF);
    return t;
}

TColor RgbToColor(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}

TColor NearestMonochrome(TColor c) {
    // Example: grey (128, 128, 128) gives 384 * 2 = 768 > 765, so white; (127, 127, 127) gives
    // 762, so black.
    TRgb t = ColorToRgb(c);
    // Closer to white than to black (Euclidean distance reduces to the sum).
    return (t.r + t.g + t.b) * 2 > 3 * 255 ? clWhite : clBlack;
}

// format_ is set in the initializer list before Store is called, so the fill is stored in the new
// form (in 1 bit, its nearest of black and white).
TBitmap::TBitmap(int width, int height, TPixelFormat format, TColor fill) : format_(format) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    dots_.assign(static_cast<size_t>(width_) * height_, Store(fill));
}

// Same size returns early with the dots untouched. Otherwise the overlap is copied into a white
// buffer at the new row stride. Example: 4x3 to 2x5 keeps columns 0-1 of rows 0-2, and rows 3-4
// are white. Copied dots are already stored values, so they skip Store.
void TBitmap::SetSize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == width_ && height == height_) return;
    std::vector<TColor> d(static_cast<size_t>(width) * height, clWhite);
    for (int y = 0; y < std::min(height, height_); ++y)
        for (int x = 0; x < std::min(width, width_); ++x)
            d[static_cast<size_t>(y) * width + x] = dots_[static_cast<size_t>(y) * width_ + x];
    dots_.swap(d);
    width_ = width;
    height_ = height;
}

// Going to 24 bits changes nothing in the dots, since black and white are valid 24-bit colours.
void TBitmap::SetPixelFormat(TPixelFormat format) {
    format_ = format;
    if (format_ == TPixelFormat::pf1bit)
        for (TColor& c : dots_) c = NearestMonochrome(c);
}

// Unlike SetSize, nothing of the old picture is kept.
void TBitmap::Reset(int width, int height, TPixelFormat format, TColor fill) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    format_ = format;
    dots_.assign(static_cast<size_t>(width_) * height_, Store(fill));
}

TColor TBitmap::Pixel(int x, int y) const {
    if (!InBounds(x, y)) return clWhite;
    return dots_[static_cast<size_t>(y) * width_ + x];
}

void TBitmap::SetPixel(int x, int y, TColor c) {
    if (!InBounds(x, y)) return;
    dots_[static_cast<size_t>(y) * width_ + x] = Store(c);
}

// Half-open clip. Example: x0 = -3, x1 = 5 on a width of 4 fills columns 0 to 3.
void TBitmap::FillRect(int x0, int y0, int x1, int y1, TColor c) {
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(width_, x1);
    y1 = std::min(height_, y1);
    if (x0 >= x1 || y0 >= y1) return;  // also a bitmap with no dots, whose row pointer would be null
    const TColor s = Store(c);
    for (int y = y0; y < y1; ++y) {
        TColor* row = dots_.data() + static_cast<size_t>(y) * width_;
        std::fill(row + x0, row + x1, s);
    }
}

void TBitmap::Fill(TColor c) { std::fill(dots_.begin(), dots_.end(), Store(c)); }

// Positions are worked out in 64 bits, so x or y plus a column or row times dw or dh cannot
// overflow int before clipping. Row bits come from one byte each, so columns 8 and up read as
// clear.
void TBitmap::DrawPattern(int x, int y, const uint8_t* rows, int rowCount, int columns, int dw, int dh, TColor on,
                          TColor off) {
    if (dw <= 0 || dh <= 0 || rowCount <= 0 || columns <= 0) return;
    const TColor colour[2] = {Store(off), Store(on)};
    const int64_t left = x;
    const int x0 = static_cast<int>(std::max<int64_t>(0, left));
    // Example: x = -3, 5 columns, dw = 2: left = -3, x0 = 0, x1 = min(width, 7). The clipped
    // columns are the same for every row, so they are worked out once.
    const int x1 = static_cast<int>(std::min<int64_t>(width_, left + int64_t(columns) * dw));
    for (int r = 0; r < rowCount; ++r) {
        const unsigned bits = rows[r];
        for (int k = 0; k < dh; ++k) {
            // Row r of the pattern covers bitmap rows y + r*dh to y + r*dh + dh - 1, and those
            // outside the bitmap are skipped.
            const int64_t py = y + int64_t(r) * dh + k;
            if (py < 0 || py >= height_) continue;
            TColor* row = dots_.data() + static_cast<size_t>(py) * width_;
            // With one dot a column, the pattern column advances with the dot pointer, which
            // avoids a division per dot.
            if (dw == 1) {
                // Column c of the pattern is dot x + c.
                const int c0 = static_cast<int>(x0 - left), c1 = static_cast<int>(x1 - left);
                TColor* dot = row + x0;
                for (int c = c0; c < c1; ++c) *dot++ = colour[(bits >> c) & 1];
            } else
                for (int px = x0; px < x1; ++px) row[px] = colour[(bits >> ((px - left) / dw)) & 1];
        }
    }
}

// Swaps row top with row bottom, moving inward. With an odd height the middle row stays where it
// is.
void TBitmap::FlipVertical() {
    const auto w = static_cast<std::ptrdiff_t>(width_);
    for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(dots_.begin() + top * w, dots_.begin() + (top + 1) * w, dots_.begin() + bottom * w);
}

// Writes without Store, since both results are valid in either form.
void TBitmap::InvertLitDots() {
    for (TColor& c : dots_) c = IsLitColour(c) ? clWhite : clBlack;
}

// ---- Windows bitmap file ----

namespace {

// Little-endian readers for the file's header fields.
uint32_t U16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// Little-endian writers: Put32 writes the low half first.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// Returns false so callers can fail in one statement. error may be null.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Value of a bit-field mask scaled to 8 bits: a wide channel keeps its top 8 bits, a
// narrow one has its bits repeated from the top (5 bits: 16 -> 132, 31 -> 255).
// Masks may be up to 32 bits wide, so the widths are counted, never shifted by 32.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    // Example: mask 0x7C00 gives shift 10 and 5 bits. For 0xFFFFFFFF, shift 0 and 32 bits, which
    // the 64-bit shifts below handle.
    const int bits = std::countr_one(mask >> shift);  // the lowest run of the mask
    const uint64_t v = (uint64_t(pixel) >> shift) & ((uint64_t(1) << bits) - 1);
    uint64_t out = v;
    int have = bits;
    // Repeats the value until at least 8 bits, then keeps the top 8. Example: 5-bit 16 (10000)
    // becomes 1000010000, and >> 2 gives 132.
    while (have < 8) {
        out = (out << bits) | v;
        have += bits;
    }
    return static_cast<uint8_t>(out >> (have - 8));
}

// Uncompressed rows, padded to 4 bytes, bottom-up unless topDown.
bool DecodeRows(const uint8_t* d, size_t n, int bits, bool topDown, int w, int h, const std::vector<TColor>& palette,
                const uint32_t masks[3], std::vector<TColor>& dots, std::string* error) {
    // Each row is rounded up to whole 32-bit words. Example: w = 10 at 4 bits is 40 bits, which
    // rounds to 2 words, so 8 bytes.
    const size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
    // The whole pixel area is checked once up front, so the loops below never read past n.
    if (stride * static_cast<size_t>(h) > n) return Fail(error, "Bitmap data truncated");
    for (int row = 0; row < h; ++row) {
        const uint8_t* src = d + static_cast<size_t>(row) * stride;
        // In a bottom-up file the first stored row is the bottom row of the picture.
        const int y = topDown ? row : h - 1 - row;
        TColor* dst = &dots[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            if (bits <= 8) {
                uint32_t index;
                if (bits == 8)
                    index = src[x];
                else if (bits == 4)
                    index = (src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
                else
                    index = (src[x / 8] >> (7 - x % 8)) & 1;
                // The table may be shorter than 1 << bits when the header gives fewer colours, so
                // each index is checked.
                if (index >= palette.size()) return Fail(error, "Bitmap colour index out of range");
                dst[x] = palette[index];
            } else if (bits == 24) {
                const uint8_t* p = src + x * 3;
                // File order is blue, green, red.
                dst[x] = RgbToColor(p[2], p[1], p[0]);
            } else {
                const uint32_t v = bits == 16 ? U16(src + x * 2) : U32(src + x * 4);
                dst[x] = RgbToColor(MaskedChannel(v, masks[0]), MaskedChannel(v, masks[1]), MaskedChannel(v, masks[2]));
            }
        }
    }
    return true;
}

// Run-length data (bottom-up) into dots; dots that no run reaches keep colour 0 of the table.
bool DecodeRle(const uint8_t* d, size_t n, bool four, int w, int h, const std::vector<TColor>& palette,
               std::vector<TColor>& dots, std::string* error) {
    // Checked before palette[0] below. The table is empty only if the header's colour count led to
    // none being read.
    if (palette.empty()) return Fail(error, "Bad bitmap colour table");
    std::fill(dots.begin(), dots.end(), palette[0]);
    size_t p = 0;
    int x = 0, row = 0;
    // x advances even past the right edge, so runs that overrun a row are read and checked but not
    // drawn. Rows are counted from the bottom.
    auto put = [&](unsigned index) {
        if (index >= palette.size()) return false;
        if (x < w && row < h) dots[static_cast<size_t>(h - 1 - row) * w + x] = palette[index];
        ++x;
        return true;
    };
    while (row < h) {
        if (p + 2 > n) return Fail(error, "Bitmap data truncated");
        const unsigned a = d[p], b = d[p + 1];
        p += 2;
        // An encoded run: a dots of b, and at 4 bits alternating nibbles, high first. Example: a =
        // 5, b = 0x12 gives 1, 2, 1, 2, 1.
        if (a > 0) {
            for (unsigned i = 0; i < a; ++i)
                if (!put(four ? (i % 2 ? b & 0x0F : b >> 4) : b)) return Fail(error, "Bitmap colour index out of range");
        } else if (b == 0) {
            x = 0;
            ++row;
        } else if (b == 1) {
            break;
        } else if (b == 2) {
            if (p + 2 > n) return Fail(error, "Bitmap data truncated");
            x += d[p];
            row += d[p + 1];
            p += 2;
        } else {
            // An absolute run of b literal indices takes (b + 1) / 2 bytes at 4 bits. Example: 8
            // bits, b = 3 reads 3 bytes, then skips 1 of padding, so p advances 4.
            const size_t bytes = four ? (b + 1) / 2 : b;
            if (p + bytes > n) return Fail(error, "Bitmap data truncated");
            for (unsigned i = 0; i < b; ++i) {
                const unsigned v = four ? (i % 2 ? d[p + i / 2] & 0x0F : d[p + i / 2] >> 4) : d[p + i];
                if (!put(v)) return Fail(error, "Bitmap colour index out of range");
            }
            p += bytes + (bytes & 1);  // runs are padded to a 16-bit boundary
        }
    }
    return true;
}

// Caps width times height before any allocation. It also keeps each side within int, since the
// other side is at least 1.
const size_t MaxDots = size_t(1) << 24;  // 16 M dots, far beyond any wall: refuses absurd headers

}  // namespace

bool TBitmap::LoadFromBytes(const uint8_t* data, size_t size, std::string* error) {
    // 26 bytes are the 14-byte file header plus the smallest, 12-byte, info header.
    if (size < 26 || data[0] != 'B' || data[1] != 'M') return Fail(error, "Not a bitmap file");
    uint32_t offBits = U32(data + 10);
    uint32_t infoSize = U32(data + 14);
    // size is at least 26 here, so size - 14 cannot wrap.
    if (infoSize < 12 || infoSize > size - 14) return Fail(error, "Bitmap header truncated");
    const uint8_t* ih = data + 14;
    int64_t w, h;
    int bits, compression = 0;
    uint32_t clrUsed = 0;
    int paletteEntrySize = 4;
    // The core header has a 16-bit unsigned width, a signed 16-bit height, and 3-byte colour table
    // entries.
    if (infoSize == 12) {  // core header
        w = U16(ih + 4);
        h = static_cast<int16_t>(U16(ih + 6));
        bits = static_cast<int>(U16(ih + 10));
        paletteEntrySize = 3;
    } else {
        if (infoSize < 40) return Fail(error, "Unknown bitmap header");
        w = static_cast<int32_t>(U32(ih + 4));
        h = static_cast<int32_t>(U32(ih + 8));
        bits = static_cast<int>(U16(ih + 14));
        compression = static_cast<int>(U32(ih + 16));
        clrUsed = U32(ih + 32);
    }
    // The planes field sits at offset 8 in the core header and 12 in the longer ones. It must be
    // 1.
    if (U16(ih + (infoSize == 12 ? 8 : 12)) != 1) return Fail(error, "Bad bitmap planes");
    bool topDown = h < 0;
    // h is 64-bit, so negating even the most negative 32-bit height is exact.
    if (topDown) h = -h;
    if (w <= 0 || h <= 0 || static_cast<size_t>(w) * static_cast<size_t>(h) > MaxDots)
        return Fail(error, "Bad bitmap size");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail(error, "Unsupported bitmap depth " + std::to_string(bits));
    // Defaults for 32 bits without bit fields: 8-8-8 with red in the third byte.
    uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    if (bits == 16) {  // without bit fields 16 bits are 5-5-5
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    if (compression == 3 || compression == 6) {  // bit fields
        if (bits != 16 && bits != 32) return Fail(error, "Unsupported bitmap compression");
        // Headers of 52 bytes or more hold the masks themselves. A 40-byte header is followed by
        // them, and those 12 bytes, 66 in all from the file start, must exist.
        if (infoSize >= 52) {
            masks[0] = U32(ih + 40);
            masks[1] = U32(ih + 44);
            masks[2] = U32(ih + 48);
        } else {
            if (size < 14 + 40 + 12) return Fail(error, "Bitmap header truncated");
            masks[0] = U32(ih + 40);
            masks[1] = U32(ih + 44);
            masks[2] = U32(ih + 48);
            infoSize += 12;  // the masks follow the header
        }
    } else if (compression == 1 || compression == 2) {  // run-length, 8 or 4 bits a dot
        // Run-length type 1 must be 8 bits and type 2 must be 4 bits, and both must be bottom-up.
        if (bits != (compression == 1 ? 8 : 4) || topDown) return Fail(error, "Bad run-length bitmap");
    } else if (compression != 0) {
        return Fail(error, "Unsupported bitmap compression");
    }

    std::vector<TColor> palette;
    if (bits <= 8) {
        // A colour count of 0 means the full table. Example: 4 bits, count 0 gives 16 entries; a
        // count of 20 at 4 bits is refused.
        uint32_t n = clrUsed ? clrUsed : (1u << bits);
        if (n > (1u << bits)) return Fail(error, "Bad bitmap colour table");
        // The table starts right after the info header (and after the masks when they follow it).
        // Entries are stored blue, green, red.
        size_t start = 14 + static_cast<size_t>(infoSize);
        if (start + static_cast<size_t>(n) * paletteEntrySize > size) return Fail(error, "Bitmap colour table truncated");
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* e = data + start + static_cast<size_t>(i) * paletteEntrySize;
            palette.push_back(RgbToColor(e[2], e[1], e[0]));
        }
    }

    std::vector<TColor> dots(static_cast<size_t>(w) * h);
    // Past this check size - offBits cannot wrap.
    if (offBits > size) return Fail(error, "Bitmap data truncated");
    const bool ok = compression == 1 || compression == 2
                        ? DecodeRle(data + offBits, size - offBits, compression == 2, static_cast<int>(w),
                                    static_cast<int>(h), palette, dots, error)
                        : DecodeRows(data + offBits, size - offBits, bits, topDown, static_cast<int>(w),
                                     static_cast<int>(h), palette, masks, dots, error);
    if (!ok) return false;

    // Loads as 1 bit only if every table entry is black or white. Example: a 1-bit file with black
    // and red loads as 24 bits.
    bool blackWhite = bits == 1;
    for (TColor c : palette)
        if (c != clBlack && c != clWhite) blackWhite = false;
    // Nothing of the bitmap is changed until here, after decoding succeeded.
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    format_ = blackWhite ? TPixelFormat::pf1bit : TPixelFormat::pf24bit;
    dots_.swap(dots);
    return true;
}

bool MonochromePageFile(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    // Only what LoadFromBytes would take as a black-and-white 1-bit picture; anything
    // doubtful goes the long way, which also words its errors.
    if (size < 26 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t offBits = U32(data + 10);
    const uint32_t infoSize = U32(data + 14);
    // Same header bounds as LoadFromBytes, and also refuses the 13 to 39 byte sizes that
    // LoadFromBytes rejects as unknown.
    if (infoSize < 12 || infoSize > size - 14 || (infoSize > 12 && infoSize < 40)) return false;
    const uint8_t* ih = data + 14;
    const bool core = infoSize == 12;
    int64_t w, h;
    uint32_t entries = 2;
    if (core) {
        w = U16(ih + 4);
        h = static_cast<int16_t>(U16(ih + 6));
        if (U16(ih + 8) != 1 || U16(ih + 10) != 1) return false;
    } else {
        w = static_cast<int32_t>(U32(ih + 4));
        h = static_cast<int32_t>(U32(ih + 8));
        if (U16(ih + 12) != 1 || U16(ih + 14) != 1 || U32(ih + 16) != 0) return false;
        // A nonzero colour count must be exactly 2. A count of 1 is refused here although
        // LoadFromBytes could take it.
        if (U32(ih + 32) != 0) entries = U32(ih + 32);
    }
    if (entries != 2) return false;
    const bool topDown = h < 0;
    if (topDown) h = -h;
    if (w <= 0 || h <= 0 || static_cast<size_t>(w) * static_cast<size_t>(h) > MaxDots) return false;
    const size_t entrySize = core ? 3 : 4;
    const size_t table = 14 + static_cast<size_t>(infoSize);
    if (table + 2 * entrySize > size) return false;
    // lit[i] is true when table entry i is black, that is, a dot whose bit is i is lit.
    bool lit[2];
    for (int i = 0; i < 2; ++i) {
        const uint8_t* e = data + table + static_cast<size_t>(i) * entrySize;
        const TColor c = RgbToColor(e[2], e[1], e[0]);
        if (c != clBlack && c != clWhite) return false;
        lit[i] = c == clBlack;
    }
    const size_t stride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    if (offBits > size || stride * static_cast<size_t>(h) > size - offBits) return false;

    // Rows top first, a lit dot a 1 bit, as a bottom-up file with black at index 0.
    const uint32_t width = static_cast<uint32_t>(w), height = static_cast<uint32_t>(h);
    // The output header is 62 bytes: 14 file, 40 info, and two 4-byte colour entries.
    const uint32_t imageSize = static_cast<uint32_t>(stride) * height;
    std::vector<uint8_t> v;
    v.reserve(62 + imageSize);
    v.push_back('B');
    v.push_back('M');
    Put32(v, 62 + imageSize);
    Put32(v, 0);
    Put32(v, 62);
    Put32(v, 40);
    Put32(v, width);
    Put32(v, height);
    Put16(v, 1);
    Put16(v, 1);
    Put32(v, 0);
    Put32(v, imageSize);
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, 2);
    Put32(v, 0);
    Put32(v, 0x00000000);
    Put32(v, 0x00FFFFFF);
    v.resize(62 + imageSize, 0);
    // Each source byte as it comes out: its bits kept, flipped, all set or all clear.
    const uint8_t flip = lit[0] ? 0xFF : 0x00;
    const uint8_t set = lit[0] && lit[1] ? 0xFF : 0x00;
    const uint8_t keep = lit[0] || lit[1] ? 0xFF : 0x00;
    const size_t used = (width + 7) / 8;
    // Clears the padding bits past the width in the last used byte. Example: width 10 gives 0xFF
    // << 6, which is 0xC0. Width 16 gives 0xFF. Bytes after used stay zero from the resize, as
    // SaveToBytes leaves them.
    const uint8_t lastMask = static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
    const uint8_t* pixels = data + offBits;
    for (uint32_t row = 0; row < height; ++row) {
        // Output row r, stored bottom-up, is picture row r of the source after flipping, so the
        // source's top-first row r is read.
        const uint8_t* src = pixels + static_cast<size_t>(topDown ? row : height - 1 - row) * stride;
        uint8_t* dst = v.data() + 62 + static_cast<size_t>(row) * stride;
        for (size_t i = 0; i < used; ++i) dst[i] = static_cast<uint8_t>(((src[i] ^ flip) | set) & keep);
        dst[used - 1] &= lastMask;
    }
    out.swap(v);
    return true;
}

bool TBitmap::LoadFromFile(const std::string& path, std::string* error) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return Fail(error, "Cannot read " + path);
    return LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
}

// Example: width 10 at 24 bits is 240 bits, which rounds to 8 words, so 32 bytes a row. The 1-bit
// header is 8 bytes longer for its two colour entries.
std::vector<uint8_t> TBitmap::SaveToBytes() const {
    const bool mono = format_ == TPixelFormat::pf1bit;
    const int bits = mono ? 1 : 24;
    const uint32_t stride = ((static_cast<uint32_t>(width_) * bits + 31) / 32) * 4;
    const uint32_t imageSize = stride * static_cast<uint32_t>(height_);
    const uint32_t offBits = mono ? 62 : 54;
    std::vector<uint8_t> v;
    v.reserve(offBits + imageSize);
    v.push_back('B');
    v.push_back('M');
    Put32(v, offBits + imageSize);
    Put32(v, 0);
    Put32(v, offBits);
    Put32(v, 40);
    Put32(v, static_cast<uint32_t>(width_));
    Put32(v, static_cast<uint32_t>(height_));  // positive: bottom-up
    Put16(v, 1);
    Put16(v, static_cast<uint32_t>(bits));
    Put32(v, 0);  // no compression
    Put32(v, imageSize);
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, mono ? 2 : 0);
    Put32(v, 0);
    if (mono) {
        // Index 0 black, index 1 white: a white dot is stored as a 1 bit.
        Put32(v, 0x00000000);
        Put32(v, 0x00FFFFFF);
    }
    size_t rowStart = v.size();
    v.resize(rowStart + imageSize, 0);
    for (int row = 0; row < height_; ++row) {
        uint8_t* dst = v.data() + rowStart + static_cast<size_t>(row) * stride;
        // File rows go bottom-up, so file row 0 comes from the last dot row.
        const TColor* src = dots_.data() + static_cast<size_t>(height_ - 1 - row) * width_;
        for (int x = 0; x < width_; ++x) {
            if (mono) {
                // Only exact white sets a bit, most significant bit leftmost. A 1-bit bitmap holds
                // only black and white.
                if (src[x] == clWhite) dst[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            } else {
                TRgb t = ColorToRgb(src[x]);
                dst[x * 3] = t.b;
                dst[x * 3 + 1] = t.g;
                dst[x * 3 + 2] = t.r;
            }
        }
    }
    return v;
}

void TBitmap::SaveToStream(TMemoryStream& stream) const {
    std::vector<uint8_t> v = SaveToBytes();
    stream.Write(v.data(), v.size());
}

// The bytes are built in full first, then handed to WriteFileAtomic in one call, whose result is
// returned.
bool TBitmap::SaveToFile(const std::string& path) const {
    std::vector<uint8_t> v = SaveToBytes();
    return WriteFileAtomic(path, std::string(v.begin(), v.end()));
}
