#pragma once
// Text page files (".txt" in the geometry folder): one record per non-empty
// cell, "\xA7L" x "_" y "_" n "=" coded line CR LF, then at most one scrolling-line
// record without a line end. The page model below is what the text page of the
// main window shows; the window copies it to and from its controls.
#include <string>
#include <vector>

#include "LineFields.h"

struct TextPage {
    // Every cell of the 3 x 5 x 4 grid; for a plain cell text is the editor text.
    LineField Cells[MaxAcross][MaxDown][LineSlots];
    bool ScrollEnabled = false;
    int ScrollRowCode = 128;  // 128 + the wall's 8-dot text row
    int ScrollHeight = 1;     // 1 or 2
    std::string ScrollText;
};

// Cell record key "\xA7L" x "_" y "_" n "=": each part a plain run of digits (values
// beyond the wall accepted). ok false when any part is missing.
struct CellKey {
    int column = -1, row = -1, slot = -1;
    bool ok = false;
};
CellKey ParseCellLine(const std::string& line);
// Scrolling-line record "\xA7S" k "=" "\xA7H1|2" "\xA7T" text, k from 128.
struct RowRecord {
    std::string text;
    int row = -1, height = -1;
    bool ok = false;
};
RowRecord ParseRowLine(const std::string& line);

// Empties every cell (type plain, not blinking, no text) and the scrolling line;
// formats, options, counter values and radar settings stay.
void ClearAllLines(TextPage& page);

// The file's bytes for a wall of across x down (only its cells are written).
std::string BuildTextPageText(const TextPage& page, int across, int down);
// Refuses (error tells why, nothing written) a page whose counter or lap format
// the file cannot hold (CheckCounterFormat).
bool SaveTextPage(const std::string& fileName, const TextPage& page, int across, int down,
                  std::string* error = nullptr);

// Reads a page into the model (the scrolling line searched on a wall down modules
// high). The model is changed only when the whole page reads; error tells why not.
bool ParseTextPage(const std::string& bytes, int down, TextPage& page, std::string* error = nullptr);
bool LoadTextPage(const std::string& fileName, int down, TextPage& page, std::string* error = nullptr);

// Program-step mode: fills only the step copy of the table (step texts and blink
// flags, step scroll text, height and row code). Unchanged on failure.
bool ParseTextPageStep(const std::string& bytes, int down, LineFieldTable& table, std::string* error = nullptr);
bool LoadTextPageStep(const std::string& fileName, int down, LineFieldTable& table, std::string* error = nullptr);
