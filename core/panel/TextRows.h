#pragma once
// Rules of the text page that work on whole rows of cells and on the scrolling
// line: aligning a text row, the moving preview of the scrolling line, and the
// bytes a line text may carry in a frame.
#include <string>
#include <vector>

// A text row's cells (left to right) joined, each blank-padded to 8 characters.
std::string JoinRowTexts(const std::vector<std::string>& cells);
// The row text aligned in width characters: blanks trimmed at both ends, then
// 0 left, 1 centre (half the free width in front, rounded down), 2 right.
std::string AlignRowText(const std::string& joined, int width, int mode);
// The reverse of joining: cells of 8 characters each (at most 255 characters in
// all), trailing blanks removed.
std::vector<std::string> SpreadRowText(const std::string& text, int cells);

// A line text as it may travel in a text-line frame: bytes below 0x20 become
// blanks (a CR or LF from a sheet or a file would end the frame early).
std::string FrameSafeText(const std::string& text);

// The on-screen preview of the scrolling line: one state for the process.
struct ScrollPreviewState {
    std::string savedText;
    int savedHeight = 0;
    std::string buffer;  // lead blanks and the text, at most 300 bytes
    int lead = 0, length = 0, end = 0, position = 0;
    int speedCounter = 0;
};
struct ScrollPreviewInput {
    std::string text;
    int height = 1;   // 1, or 2 at double height
    int across = 1;   // displays across
    int speed = 1, minSpeed = 1, maxSpeed = 9;
    bool labelShown = true;
    bool restart = false;
};
// One step of the preview; returns the text the preview label shows now.
std::string StepScrollPreview(ScrollPreviewState& s, const ScrollPreviewInput& in);
