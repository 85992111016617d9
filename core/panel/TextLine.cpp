/*
 * Writes one text-line frame: 0x02, a line byte, digits, the text and a closing 0x0A. Line codes
 * 128..255, except the clear-display code, take the long form, with the code byte itself, two
 * digits and the whole text. All other codes take the short form, with a derived line character,
 * one digit, an optional blink marker and exactly 8 text characters.
 */
#include "TextLine.h"

#include <algorithm>
#include <cstring>

int FormatTextLineFrame(uint8_t* buffer, const std::string& text, bool blink, int digit1, int digit2,
                        int lineCode) {
    int p = 0;
    buffer[p++] = 0x02;
    // The long form carries no blink marker and does not cut the text.
    const bool longForm = lineCode >= 128 && lineCode <= 255 && lineCode != ClearDisplayLineCode;
    if (longForm) {
        buffer[p++] = static_cast<uint8_t>(lineCode);
        buffer[p++] = static_cast<uint8_t>('0' + digit1);
        buffer[p++] = static_cast<uint8_t>('0' + digit2);
        std::memcpy(buffer + p, text.data(), text.size());
        p += static_cast<int>(text.size());
        buffer[p++] = 0x0A;
        return p;
    }
    uint8_t lineChar;
    if (lineCode == ClearDisplayLineCode)
        lineChar = 0xA0;
    else if (lineCode <= 9)
        lineChar = static_cast<uint8_t>('0' + lineCode);
    else
        lineChar = static_cast<uint8_t>(lineCode + 0x37);
    buffer[p++] = lineChar;
    buffer[p++] = static_cast<uint8_t>('0' + digit1);
    if (blink && lineCode != ClearDisplayLineCode) {
        buffer[p++] = 0xA7;
        buffer[p++] = 'B';
    }
    // The text is padded with blanks or cut to 8 bytes, so a short frame is 12 bytes, or 14 with
    // the blink marker.
    std::memset(buffer + p, 0x20, 8);
    std::memcpy(buffer + p, text.data(), std::min<size_t>(text.size(), 8));
    p += 8;
    buffer[p++] = 0x0A;
    return p;
}

std::string TextLineFrameBytes(const std::string& text, bool blink, int digit1, int digit2, int lineCode) {
    // A long frame needs the text plus 5 bytes, and a short one at most 14; the string is then cut
    // to the length actually written.
    std::string out(std::max<size_t>(text.size() + 5, 14), '\0');
    const int n = FormatTextLineFrame(reinterpret_cast<uint8_t*>(out.data()), text, blink, digit1, digit2, lineCode);
    out.resize(static_cast<size_t>(n));
    return out;
}
