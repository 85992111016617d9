#pragma once
// The line-address grid: every display's height mode and the bus address of
// each of its four lines, with the queries run before a configuration is
// saved or sent. Only x < across and y < down describe the wall.
#include <cstdint>

// The largest wall: modules across and down, and displays in all.
constexpr int MaxAcross = 3;
constexpr int MaxDown = 5;
constexpr int MaxDisplays = 10;
constexpr int LineSlots = 4;  // text lines of a module: 0 top left, 1 top right, 2 bottom left, 3 bottom right
constexpr int MinLineAddress = 1;
constexpr int MaxLineAddress = 40;
constexpr int LineAddressColumns = 10;  // table size; the wall uses at most MaxAcross x MaxDown
constexpr int LineAddressRows = 10;

struct LineAddressTable {
    // 1: four lines; 2: one double-height line (slot 0).
    int HeightMode[LineAddressColumns][LineAddressRows];
    // [x][y][slot]: slot 0 top left, 1 top right, 2 bottom left, 3 bottom right; -1 none.
    int Address[LineAddressColumns][LineAddressRows][LineSlots];

    LineAddressTable() { Reset(); }
    void Reset();  // all modes 1, all addresses -1
    // Address of a line, -1 for positions outside the table.
    int At(int x, int y, int slot) const;

    bool operator==(const LineAddressTable&) const = default;
};

// Numbers of used lines (slot 0 of a double-height display, slots 0..3 of any
// other, inside across x down) that carry the address; 0 for -1.
int CountLineAddressUse(const LineAddressTable& t, int across, int down, int address);
// 0 clear; 1 left to right; 2 (and any other value) top to bottom; numbers from 1.
void AutoNumberLineAddresses(LineAddressTable& t, int across, int down, int mode);
bool HasRepeatedLineAddresses(const LineAddressTable& t, int across, int down);
bool HasUndefinedLineAddresses(const LineAddressTable& t, int across, int down);
