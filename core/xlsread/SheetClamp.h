#pragma once
// The parser sets up every cell a worksheet's DIMENSION record declares before it reads
// one, and refuses a cell outside it: a sheet declaring 65,536 x 256 cells costs seconds
// and a quarter of a gigabyte whatever it holds. Only the asked rows are ever read, so the
// file is handed over with each worksheet cut down to them: the DIMENSION ends after the
// last asked row (and after the asked columns and those its kept records use), and the
// records of later rows become records of a type the parser skips.
// The parser reads no formula either: the cut turns each kept formula into the value the
// sheet holds for it (its cached number, its text, TRUE or FALSE), and a rich text cell
// (RSTRING, which the parser reads as empty) into a plain one. The parser stops reading
// the sheet at a record longer than 8,224 bytes, reads a LABEL's count of characters past
// its record's end, and gives up on the whole file at a shared string over three records
// or more: a text longer than one record carries reads as its first characters, a LABEL as
// the characters its record holds, and no record the cut leaves in a worksheet is longer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the reader needs of the cut besides the file. The parser reads the sheet the
// workbook lists first, be it a chart, a macro or a dialog sheet, and reads a boolean
// cell as the number 1 or 0 (an error cell as 1, which the cut makes an empty cell).
struct TSheetCut {
    int sheet = 0;  // the first worksheet's place in the workbook's list of sheets; -1: none
    struct TBoolean {
        uint16_t row, column;
        bool value;
    };
    std::vector<TBoolean> booleans;  // its boolean cells of rows 0..lastRow, columns 0..lastColumn
};

// Cuts the worksheets of the .xls image in bytes down to rows 0..lastRow and columns
// 0..lastColumn (at least), formulas turned into their values. Every read of the file is
// bounds-checked; false, and bytes unchanged, when the file is not a BIFF8 workbook this
// understands (a file shorter than its sectors is none, nor one whose chains loop or run
// into each other). The cut is written in bytes itself; beside them it holds a copy of the
// Workbook stream and the sector tables, never more than the file's size and a little:
// the most it held in *heldBytes. *cut tells which sheet to read and its booleans; where
// the cut is refused it is left as it was (sheet 0, no booleans).
bool ClampSheetsToRange(std::string& bytes, uint32_t lastRow, uint16_t lastColumn, size_t* heldBytes = nullptr,
                        TSheetCut* cut = nullptr);
