#pragma once
// Which display modules show the CP540 timer's data: one value per display line,
// [module column x 0..2][module row y 0..4][line 0..3]: 0 none, 1 the first line of the
// module where the CP540 display starts, 2 any other line it covers. At most one CP540
// display exists: one module (height 1) or a 2 x 2 block of modules (height 2).
#include "WallLayout.h"

constexpr int Cp540MaxAcross = 3;
constexpr int Cp540MaxDown = 5;
constexpr int Cp540LinesPerModule = 4;
using Cp540Table = int[Cp540MaxAcross][Cp540MaxDown][Cp540LinesPerModule];
using Cp540Flags = bool[Cp540MaxDown][2];

// The preview cell of module (x, y), line l: CR<10 r + c> with r = 2y + l div 2, c = 2x + l mod 2.
int Cp540CellNumber(int x, int y, int line);
// The module and line of a cell number; false when no cell has it.
bool Cp540CellPlace(int number, int& x, int& y, int& line);

// The number the preview shows on a module: y * 3 + x + 1.
int Cp540ModuleNumber(int x, int y);

void ClearCp540Table(Cp540Table& t);

// A click on a line of module (x, y): on a line that shows CP540 data the CP540 display is
// removed; else it moves there, of height 1 (heightIndex 0) or as the 2 x 2 block from
// (x, y), which needs a module to the right and below on the wall (else none is chosen).
void Cp540Click(Cp540Table& t, int x, int y, int line, int heightIndex, int across, int down);

// The preview's rules: modules outside the wall show nothing; lines 1..3 of a module
// follow its line 0 (1 makes them 2, 0 makes them 0; 2 leaves them).
void Cp540FitToWall(Cp540Table& t, int across, int down);

// For each module row: [0] some module has a non-zero line 0 (top line pair), [1] line 2 (bottom).
void Cp540RowFlags(const Cp540Table& t, Cp540Flags& flags);

// Whether some module of the wall shows CP540 data.
bool AnyCp540Module(const Cp540Table& t, int across, int down);

// Where the preview puts its cells: cells of cellWidth x cellHeight, two by two in a
// module 1 dot apart, modules 5 dots apart; the block of modules centred in the group's
// width less 130 (shifted right by 130) and its height less 50 (shifted down by 20).
struct Cp540PreviewLayout {
    int left = 0, top = 0;  // the block's top left
    int cellWidth = 0, cellHeight = 0;
    wall::Point Cell(int x, int y, int line) const;
    // The unit and height controls at the block's top: unit label, unit combo, height label, height combo.
    int UnitLabelTop() const { return top; }
    int UnitComboTop() const { return top + 18; }
    int HeightLabelTop() const { return top + 45; }
    int HeightComboTop() const { return top + 63; }
};
Cp540PreviewLayout LayoutCp540Preview(int cellWidth, int cellHeight, int across, int down, int groupWidth,
                                      int groupHeight);
