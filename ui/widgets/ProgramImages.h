#pragma once
// Pictures of the program pages' grids: the step effects (0 immediate, 1..4 the
// scroll directions), the "Play file" column (16 idle, 17 showing) and the bank
// list's play column (56 stored, 58 running).
#include <QPixmap>

QPixmap ProgramImage(int index, int size = 16);
