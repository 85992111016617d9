#pragma once
// Pictures of the program pages' grids: the step effects (0 immediate, 1..4 the
// scroll directions), the "Play file" column (16 idle, 17 showing) and the bank
// list's play column (56 stored, 58 running); the grids' title cells.
#include <QPixmap>

class QString;
class QTableWidgetItem;

QPixmap ProgramImage(int index, int size = 16);

// The picture index a grid cell shows, kept in the cell (-1: none).
constexpr int ImageRole = Qt::UserRole + 1;
// Shows picture index image (-1: none) in a cell; false when the cell showed it already.
bool SetCellPicture(QTableWidgetItem* item, int image);

// A title cell: centred on grey, not selectable.
QTableWidgetItem* GridTitleItem(const QString& text);
