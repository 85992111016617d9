/*
 * Keeps the CP540 table and maps modules and lines to the numbered cells of the preview and back.
 * Cp540Click rewrites the whole table on each click, which keeps at most one CP540 display.
 * Cp540FitToWall trims the table to a changed wall, and Cp540RowFlags and AnyCp540Module read it.
 * LayoutCp540Preview places the block once, and Cell then places each cell from it.
 */
#include "Cp540.h"

int Cp540CellNumber(int x, int y, int line) { return 10 * (2 * y + line / 2) + 2 * x + line % 2; }

bool Cp540CellPlace(int number, int& x, int& y, int& line) {
    if (number < 0) return false;
    const int r = number / 10, c = number % 10;
    if (r >= 2 * Cp540MaxDown || c >= 2 * Cp540MaxAcross) return false;
    x = c / 2;
    y = r / 2;
    line = 2 * (r % 2) + c % 2;
    return true;
}

// Example: (2, 1) gives 6.
int Cp540ModuleNumber(int x, int y) { return y * Cp540MaxAcross + x + 1; }

void ClearCp540Table(Cp540Table& t) {
    for (auto& column : t)
        for (auto& module : column)
            for (int& v : module) v = 0;
}

void Cp540Click(Cp540Table& t, int x, int y, int line, int heightIndex, int across, int down) {
    if (x < 0 || y < 0 || line < 0 || x >= Cp540MaxAcross || y >= Cp540MaxDown || line >= Cp540LinesPerModule)
        return;
    // Clicking any line the display covers, not only its first line, removes it.
    if (t[x][y][line] != 0) {
        ClearCp540Table(t);
        return;
    }
    // The table is cleared first, so placing a display drops the old one. If heightIndex is not 0
    // or 1, or the 2 x 2 block does not fit both the wall and the table, the table stays cleared.
    ClearCp540Table(t);
    if (heightIndex == 0) {
        t[x][y][0] = 1;
        for (int l = 1; l < Cp540LinesPerModule; ++l) t[x][y][l] = 2;
    } else if (heightIndex == 1 && x + 1 < across && y + 1 < down && x + 1 < Cp540MaxAcross &&
               y + 1 < Cp540MaxDown) {
        for (int dx = 0; dx < 2; ++dx)
            for (int dy = 0; dy < 2; ++dy)
                for (int l = 0; l < Cp540LinesPerModule; ++l) t[x + dx][y + dy][l] = 2;
        // The loop wrote 2 everywhere, so the block's start line is marked afterwards.
        t[x][y][0] = 1;
    }
}

void Cp540FitToWall(Cp540Table& t, int across, int down) {
    for (int x = 0; x < Cp540MaxAcross; ++x)
        for (int y = 0; y < Cp540MaxDown; ++y) {
            int* lines = t[x][y];
            if (x >= across || y >= down) {
                for (int l = 0; l < Cp540LinesPerModule; ++l) lines[l] = 0;
            } else if (lines[0] == 1 || lines[0] == 0) {
                for (int l = 1; l < Cp540LinesPerModule; ++l) lines[l] = lines[0] == 1 ? 2 : 0;
            }
        }
}

void Cp540RowFlags(const Cp540Table& t, Cp540Flags& flags) {
    for (int y = 0; y < Cp540MaxDown; ++y) {
        flags[y][0] = flags[y][1] = false;
        for (int x = 0; x < Cp540MaxAcross; ++x) {
            if (t[x][y][0] != 0) flags[y][0] = true;
            if (t[x][y][2] != 0) flags[y][1] = true;
        }
    }
}

bool AnyCp540Module(const Cp540Table& t, int across, int down) {
    for (int x = 0; x < across && x < Cp540MaxAcross; ++x)
        for (int y = 0; y < down && y < Cp540MaxDown; ++y)
            if (t[x][y][0] != 0) return true;
    return false;
}

wall::Point Cp540PreviewLayout::Cell(int x, int y, int line) const {
    const int moduleWidth = 2 * cellWidth + 1, moduleHeight = 2 * cellHeight + 1;
    return {left + x * (moduleWidth + 5) + (line % 2) * (cellWidth + 1),
            top + y * (moduleHeight + 5) + (line / 2) * (cellHeight + 1)};
}

Cp540PreviewLayout LayoutCp540Preview(int cellWidth, int cellHeight, int across, int down, int groupWidth,
                                      int groupHeight) {
    const int moduleWidth = 2 * cellWidth + 1, moduleHeight = 2 * cellHeight + 1;
    const int blockWidth = across * moduleWidth + (across - 1) * 5;
    const int blockHeight = down * moduleHeight + (down - 1) * 5;
    Cp540PreviewLayout l;
    l.cellWidth = cellWidth;
    l.cellHeight = cellHeight;
    // Example: group width 400, across 3, cell width 10 give a block 73 wide and left (400 - 130 -
    // 73) / 2 + 130 = 228, using integer division.
    l.left = (groupWidth - 130 - blockWidth) / 2 + 130;
    l.top = (groupHeight - 50 - blockHeight) / 2 + 20;
    return l;
}
