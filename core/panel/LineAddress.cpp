/*
 * Fills and checks the line-address table. Every query walks the used lines through AnyUsedLine.
 * It clamps across and down to the table and reads only slot 0 of a double-height display, so
 * addresses left in slots 1..3 of such a display are ignored. AutoNumberLineAddresses writes
 * consecutive addresses in one of two orders, and HasRepeatedLineAddresses and
 * HasUndefinedLineAddresses check the result.
 */
#include "LineAddress.h"

#include <algorithm>

void LineAddressTable::Reset() {
    for (int x = 0; x < LineAddressColumns; ++x)
        for (int y = 0; y < LineAddressRows; ++y) {
            HeightMode[x][y] = 1;
            for (int n = 0; n < LineSlots; ++n) Address[x][y][n] = -1;
        }
}

int LineAddressTable::At(int x, int y, int slot) const {
    // A position outside the table gives -1, the same value as an empty slot.
    if (x < 0 || y < 0 || slot < 0 || x >= LineAddressColumns || y >= LineAddressRows || slot >= LineSlots) return -1;
    return Address[x][y][slot];
}

namespace {

int ClampAcross(int across) { return std::clamp(across, 0, LineAddressColumns); }
int ClampDown(int down) { return std::clamp(down, 0, LineAddressRows); }

// Calls f(address) for every used line of the wall, in table order; stops when f returns true.
template <class F>
bool AnyUsedLine(const LineAddressTable& t, int across, int down, F f) {
    across = ClampAcross(across);
    down = ClampDown(down);
    for (int x = 0; x < across; ++x)
        for (int y = 0; y < down; ++y) {
            int lines = t.HeightMode[x][y] == 2 ? 1 : 4;
            for (int n = 0; n < lines; ++n)
                if (f(t.Address[x][y][n])) return true;
        }
    return false;
}

}  // namespace

int CountLineAddressUse(const LineAddressTable& t, int across, int down, int address) {
    // -1 means no address and is never counted as a use.
    if (address == -1) return 0;
    int count = 0;
    AnyUsedLine(t, across, down, [&](int a) {
        if (a == address) ++count;
        return false;
    });
    return count;
}

void AutoNumberLineAddresses(LineAddressTable& t, int across, int down, int mode) {
    across = ClampAcross(across);
    down = ClampDown(down);
    // Mode 0 clears all four slots, even those of double-height displays, and leaves the height
    // modes as they are.
    if (mode == 0) {
        for (int x = 0; x < across; ++x)
            for (int y = 0; y < down; ++y)
                for (int n = 0; n < LineSlots; ++n) t.Address[x][y][n] = -1;
        return;
    }
    // Mode 1 example with two four-line modules across and one down: the upper lines get 1, 2 and
    // 3, 4, and then the lower lines get 5, 6 and 7, 8.
    int next = MinLineAddress;
    if (mode == 1) {
        for (int y = 0; y < down; ++y)
            for (int half = 0; half < 2; ++half)  // upper text row, then lower
                for (int x = 0; x < across; ++x) {
                    // A double-height display takes one number in the upper pass and none in the
                    // lower pass.
                    if (t.HeightMode[x][y] == 2) {
                        if (half == 0) t.Address[x][y][0] = next++;
                    } else {
                        t.Address[x][y][half * 2] = next++;
                        t.Address[x][y][half * 2 + 1] = next++;
                    }
                }
        return;
    }
    // Mode 2 example with one module across and two down: the left halves get 1, 2 and 3, 4 (slots
    // 0 and 2), and then the right halves get 5, 6 and 7, 8.
    for (int x = 0; x < across; ++x)
        for (int half = 0; half < 2; ++half)  // left half, then right
            for (int y = 0; y < down; ++y) {
                if (t.HeightMode[x][y] == 2) {
                    if (half == 0) t.Address[x][y][0] = next++;
                } else {
                    t.Address[x][y][half] = next++;
                    t.Address[x][y][half + 2] = next++;
                }
            }
}

bool HasRepeatedLineAddresses(const LineAddressTable& t, int across, int down) {
    // Each used line's address is counted over the whole wall. Undefined lines count 0, so they
    // never make a repeat.
    return AnyUsedLine(t, across, down, [&](int a) { return CountLineAddressUse(t, across, down, a) > 1; });
}

bool HasUndefinedLineAddresses(const LineAddressTable& t, int across, int down) {
    return AnyUsedLine(t, across, down, [](int a) { return a == -1; });
}
