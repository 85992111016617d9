/*
 * Text-row helpers for the text page. Cells are joined into one row text at 8 characters a cell,
 * and can be spread back again. A row text can be aligned, and control bytes are blanked for
 * frames. StepScrollPreview moves one shared ScrollPreviewState on by one tick per call.
 */
#include "TextRows.h"

#include <algorithm>

#include "Utils.h"

namespace {
constexpr size_t CellWidth = 8;
constexpr size_t PreviewBuffer = 300;
constexpr size_t SpreadLimit = 255;

}  // namespace

std::string JoinRowTexts(const std::vector<std::string>& cells) {
    std::string out;
    for (const std::string& c : cells) {
        std::string t = c;
        // Shorter cells are padded to 8; a longer cell is kept whole, so the cells after it start
        // later.
        if (t.size() < CellWidth) t.append(CellWidth - t.size(), ' ');
        out += t;
    }
    return out;
}

std::string AlignRowText(const std::string& joined, int width, int mode) { return PadText(Trim(joined), width, mode); }

std::vector<std::string> SpreadRowText(const std::string& text, int cells) {
    std::string t = text.substr(0, std::min(text.size(), SpreadLimit));
    // The text is copied into a zero-filled buffer: a zero byte ends it.
    const size_t zero = t.find('\0');
    if (zero != std::string::npos) t.erase(zero);
    std::vector<std::string> out;
    // A 20-byte text over 4 cells gives bytes 0–7, 8–15 and 16–19, and an empty fourth cell.
    for (int i = 0; i < cells; ++i) {
        const size_t at = size_t(i) * CellWidth;
        out.push_back(at < t.size() ? TrimRight(t.substr(at, CellWidth)) : std::string());
    }
    return out;
}

std::string FrameSafeText(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

std::string StepScrollPreview(ScrollPreviewState& s, const ScrollPreviewInput& in) {
    const std::string text = in.text.substr(0, std::min(in.text.size(), PreviewBuffer));
    const int height = in.height == 2 ? 2 : 1;
    if (in.restart || text != s.savedText || height != s.savedHeight) {
        const int counter = s.speedCounter;  // the speed counter runs on across restarts
        s = ScrollPreviewState{};
        s.speedCounter = counter;
        s.savedHeight = height;
        // There are 16 lead blanks per display at height 1 and 8 at height 2, so 3 displays at
        // height 1 give 48.
        s.lead = std::max(0, in.across) * (16 / height);
        s.savedText = text;
        s.length = int(text.size());
        s.buffer = (std::string(size_t(s.lead), ' ') + text).substr(0, PreviewBuffer);
        s.position = 0;
        s.end = s.length + s.lead;
    }
    // The counter rises by maxSpeed - speed + 1 and falls back to minSpeed once it reaches
    // maxSpeed. With minSpeed 1 and maxSpeed 9, speed 9 moves the text every 9 steps and speed 1
    // every 2.
    if (s.speedCounter < in.maxSpeed)
        s.speedCounter += (in.maxSpeed - in.speed) + 1;
    else
        s.speedCounter = in.minSpeed;
    if (text.empty() || !in.labelShown) return {};
    std::string shown;
    if (s.end < 1)
        shown = s.savedText;
    else
        shown = size_t(s.position) < s.buffer.size() ? s.buffer.substr(size_t(s.position)) : std::string();
    if (s.speedCounter == in.minSpeed) s.position = s.position >= s.end ? 0 : s.position + 1;
    return shown;
}
