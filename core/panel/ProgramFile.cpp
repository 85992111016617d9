/*
 * Converts between the lines of a program file, the text cells of the editor's grid and the
 * numbers the step tables use, and keeps typed time and speed cells in range. Reading splits a
 * line into '/'-separated parts and takes each value after its letter; writing joins the cells
 * back in the same order. The reader, the writer and StepValuesOf each fill a cell that is not all
 * digits with their own default, so reading a line and writing it back can change a missing
 * field's value.
 */
#include "ProgramFile.h"

#include "FileSelect.h"
#include "Files.h"
#include "Lists.h"
#include "Utils.h"

const char* const StepEffectCaptions[StepEffectCount] = {
    "Immediate", "Scrolling from right to left", "Scrolling from left to right ",
    "Scrolling from bottom to top ", "Scrolling from top to bottom "};

namespace {

// The value of part n: what follows its letter (any case), trimmed.
std::string PartValue(const std::string& line, int n, const char* letter) {
    // For "a.txt/C12/E0/M1/S4", part 1 is "C12" and its value is "12".
    return Trim(TextAfterKey(FieldByChar(line, n, '/'), letter));
}

std::string DigitsOr(const std::string& text, const char* fallback) { return IsDigits(text) ? text : fallback; }

}  // namespace

ProgramRowText ReadProgramLine(const std::string& line) {
    ProgramRowText row;
    row.File = Trim(FieldByChar(line, 0, '/'));
    row.Time = DigitsOr(PartValue(line, 1, "C"), "1");
    // Only an exact "0" means no clearing; a missing or other value gives "YES".
    row.Clear = PartValue(line, 2, "E") == "0" ? "NO" : "YES";
    row.Effect = DigitsOr(PartValue(line, 3, "M"), "0");
    row.Speed = DigitsOr(PartValue(line, 4, "S"), "3");
    return row;
}

std::string WriteProgramLine(const ProgramRowText& row) {
    // Digit cells are copied as typed, so "007" stays "007"; a Clear cell other than "NO", an
    // empty one included, is written as 1.
    return row.File + "/C" + DigitsOr(row.Time, "3") + "/E" + (row.Clear == "NO" ? "0" : "1") + "/M" +
           DigitsOr(row.Effect, "0") + "/S" + DigitsOr(row.Speed, "3");
}

StepValues StepValuesOf(const ProgramRowText& row) {
    StepValues v;
    v.Time = DigitsValue(row.Time, 3);
    v.Clear = row.Clear != "NO";
    v.Effect = DigitsValue(row.Effect, 0);
    v.Speed = DigitsValue(row.Speed, 3);
    return v;
}

std::string ProgramFileText(const std::vector<std::string>& lines) { return LinesText(lines); }

std::vector<std::string> ProgramFileLines(const std::string& text) {
    std::vector<std::string> lines = SplitLines(text);
    RemoveBlankLines(lines);
    return lines;
}

bool IsImageStep(const std::string& fileName) {
    return fileName.size() >= 4 && fileName.compare(fileName.size() - 4, 4, ".bmp") == 0;
}

int NextEffect(const std::string& effectText) {
    // After the last effect, and after a text that names none, comes the first.
    const int n = DigitsValue(effectText, StepEffectCount, StepEffectCount) + 1;
    return n >= StepEffectCount ? 0 : n;
}

std::string ValidTimeText(const std::string& text) {
    // Text that is not all digits is returned as it is, so only all-digit cells are ever
    // rewritten.
    if (!IsDigits(text)) return text;
    const int v = DigitsValue(text, 1000, 999);
    if (v > 999) return "999";
    // "000" is shortened to "0", while other leading zeros, as in "050", stay.
    if (v == 0 && text != "0") return "0";
    return text;
}

std::string ValidSpeedText(const std::string& text) {
    if (!IsDigits(text)) return text;
    const int v = DigitsValue(text, 10, 9);
    // "0" becomes "1" and "12" becomes "9".
    if (v < 1) return "1";
    if (v > 9) return "9";
    return text;
}

bool IsUsableProgramName(const std::string& name) { return IsSelectableFileName(name); }
