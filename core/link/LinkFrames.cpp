/*
 * Builds the two frame shapes in a caller-supplied buffer and returns how many bytes were written.
 * The buffer needs room for the fixed bytes and both parts: 6 plus na plus nb for the XOR frame, 4
 * plus na plus nb for the sum frame.
 */
#include "LinkFrames.h"

#include <cstring>

#include "Utils.h"

uint8_t BusAddressByte(int address) {
    if (address == NoAddress) return '0';
    // Example: address 17 becomes 0x11 | 0x80 = 0x91.
    return static_cast<uint8_t>((static_cast<uint32_t>(address) | 0x80) & 0xFF);
}

namespace {
int Append(uint8_t* dest, int at, const uint8_t* part, int n) {
    if (n > 0) std::memcpy(dest + at, part, static_cast<size_t>(n));
    // A zero or negative count appends nothing and leaves the position as it was.
    return at + (n > 0 ? n : 0);
}
}  // namespace

int BuildXorFrame(uint8_t* dest, uint8_t addressByte, const uint8_t* a, int na, const uint8_t* b, int nb) {
    int p = 0;
    dest[p++] = FrameStartByte;
    dest[p++] = FrameStartByte;
    dest[p++] = addressByte;
    dest[p++] = 0x02;
    p = Append(dest, p, a, na);
    p = Append(dest, p, b, nb);
    dest[p++] = 0x03;
    // With na = 1 and nb = 0, the frame is 04 04 A 02 x 03, so p = 6 here. The XOR covers indexes
    // 2 to 5 and the frame is 7 bytes long.
    dest[p] = XorChecksum(dest, 2, p - 2);
    return p + 1;
}

int BuildSumFrame(uint8_t* dest, uint8_t addressByte, const uint8_t* a, int na, const uint8_t* b, int nb) {
    int p = 0;
    dest[p++] = FrameStartByte;
    dest[p++] = FrameStartByte;
    dest[p++] = addressByte;
    p = Append(dest, p, a, na);
    p = Append(dest, p, b, nb);
    // The sum starts at index 0, so it also covers both start bytes.
    dest[p] = SumChecksum(dest, p);
    return p + 1;
}
