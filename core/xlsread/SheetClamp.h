#pragma once
// The parser sets up every cell a worksheet's DIMENSION record declares before it reads
// one, and refuses a cell outside it: a sheet declaring 65,536 x 256 cells costs seconds
// and a quarter of a gigabyte whatever it holds. Only the asked rows are ever read, so the
// file is handed over with each worksheet cut down to them: the DIMENSION ends after the
// last asked row (and after the asked columns and those its kept records use), and the
// records of later rows become records of a type the parser skips.
// The parser reads no formula either: the cut turns each kept formula into the value the
// sheet holds for it (its cached number, its text, TRUE or FALSE). The parser reads a text
// only within one record of at most 8,224 bytes and stops reading the sheet at a longer
// record: a formula's text that no LABEL record can carry is an empty cell, and no record
// the cut writes is longer.
#include <cstddef>
#include <cstdint>
#include <string>

// Cuts the worksheets of the .xls image in bytes down to rows 0..lastRow and columns
// 0..lastColumn (at least), formulas turned into their values. Every read of the file is
// bounds-checked; false, and bytes unchanged, when the file is not a BIFF8 workbook this
// understands (a file shorter than its sectors is none). The cut is written in bytes
// itself; beside them it holds a copy of the Workbook stream and the sector tables, never
// more than the file's size and a little: the most it held in *heldBytes.
bool ClampSheetsToRange(std::string& bytes, uint32_t lastRow, uint16_t lastColumn, size_t* heldBytes = nullptr);
