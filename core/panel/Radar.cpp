/*
 * Converts a radar field's decimal, alignment, unit and text to and from the 8-byte code kept in a
 * line text, and builds the sample text the previews show in its place. Encoding packs the
 * settings into the bits of a flags byte after the three head bytes, and decoding reads the same
 * bits back from the fourth byte.
 */
#include "Radar.h"

#include <cstring>

#include "Utils.h"

std::string EncodeRadarField(const LineField& f) {
    // Bit 7 is always set, so the flags byte is never zero; decimal adds 8, alignment 1 adds 4,
    // unit 1 adds 1 and unit 2 adds 2, so decimal with unit 2 gives 0x8A.
    int flags = 0x80;
    if (f.radarDecimal == 1) flags += 8;
    if (f.radarAlignment == 1) flags += 4;
    if (f.radarUnit == 1) flags += 1;
    else if (f.radarUnit == 2) flags += 2;
    std::string code = PW_SECT "OR";
    code += static_cast<char>(flags);
    code += f.radarText;
    // The code is 8 bytes whatever the text's length.
    return OverwriteText(std::string(8, ' '), code, 0, 8).substr(0, 8);
}

void DecodeRadarField(const std::string& code, LineField& f) {
    char b[17] = {};
    // Only the first 16 bytes are copied into a zeroed buffer, so a short code reads as zero bytes
    // past its end.
    std::memcpy(b, code.data(), code.size() < 16 ? code.size() : 16);
    const unsigned flags = static_cast<unsigned char>(b[3]);
    f.radarDecimal = (flags & 8) ? 1 : 0;
    f.radarAlignment = (flags & 4) ? 1 : 0;
    f.radarUnit = (flags & 1) ? 1 : (flags & 2) ? 2 : 0;
    // strnlen stops at the first zero byte or after 4 characters.
    f.radarText = std::string(b + 4, strnlen(b + 4, 4));
}

std::string RadarSampleText(const LineField& f) {
    static const char* const plain[3] = {"51", "32", "14"};
    static const char* const decimal[3] = {"51.6", "32.0", "14.3"};
    std::string value;
    // A unit outside 0..2 leaves the value empty.
    if (f.radarUnit >= 0 && f.radarUnit <= 2) value = f.radarDecimal == 1 ? decimal[f.radarUnit] : plain[f.radarUnit];
    std::string text = f.radarText;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::string out;
    // In decimal mode the field's own text is left out of the sample.
    if (f.radarDecimal == 1) {
        if (f.radarAlignment == 1) return out.append(" ").append(PadText(value, 7, 0));
        return PadText(value, 8, 2);
    }
    // Alignment 1 puts the value before a blank and the 4-character text; otherwise the text comes
    // first, then the value in 4 characters.
    if (f.radarAlignment == 1) return out.append(PadText(value, 3, 2)).append(" ").append(PadText(text, 4, 0));
    return out.append(PadText(text, 4, 0)).append(PadText(value, 4, 2));
}
