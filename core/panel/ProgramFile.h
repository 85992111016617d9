#pragma once
// The program file (".prg") as the program editor reads and writes it: one step a
// line, file name + "/C" time + "/E" clear flag + "/M" effect + "/S" speed, each
// line ending CR LF. The editor keeps a step as the texts of its grid row; the
// reader, the writer and the step tables each have their own defaults for a field
// that is missing or not all digits (the compiler has yet others).
#include <string>
#include <vector>

// Step effects: the number travels as '0' + number; text steps carry none on the wall.
constexpr int StepEffectCount = 5;
extern const char* const StepEffectCaptions[StepEffectCount];

// One step as the grid shows it.
struct ProgramRowText {
    std::string File;    // file name of the page, no folder
    std::string Time;    // seconds
    std::string Clear;   // "YES" or "NO": clear the previous page first
    std::string Effect;  // effect number as text (the grid's hidden column)
    std::string Speed;   // 1..9
    bool operator==(const ProgramRowText&) const = default;
};

// What the step tables hold for a step.
struct StepValues {
    int Time = 3;
    bool Clear = true;
    int Effect = 0;
    int Speed = 3;
    bool operator==(const StepValues&) const = default;
};

// The editor's reader: fields by position ("/"-separated), the value after its
// letter found without regard to case, trimmed. Defaults: time "1", clear "YES",
// effect "0", speed "3"; the file name trimmed.
ProgramRowText ReadProgramLine(const std::string& line);
// The writer: time "3", clear "1" unless "NO", effect "0", speed "3" for a cell that
// is not all digits; digits are written as typed.
std::string WriteProgramLine(const ProgramRowText& row);
// The step tables' values: time 3, effect 0, speed 3 when not all digits; clear unless "NO".
StepValues StepValuesOf(const ProgramRowText& row);

// The file's text: every line followed by CR LF.
std::string ProgramFileText(const std::vector<std::string>& lines);
// The lines of a file's text, empty ones (blanks only) left out.
std::vector<std::string> ProgramFileLines(const std::string& text);

// A step whose page is an image: the name ends in ".bmp", letter case as written.
bool IsImageStep(const std::string& fileName);
// The effect after this one (0 after the last, and for a text that is not a number).
int NextEffect(const std::string& effectText);
// The time and speed cells kept in range: a time above 999 becomes "999", a zero
// written with more digits "0"; a speed below 1 "1", above 9 "9". Others unchanged.
std::string ValidTimeText(const std::string& text);
std::string ValidSpeedText(const std::string& text);

// A name the operator typed for a program: a name the file selection accepts
// (IsSelectableFileName); the program file is the name with ".prg".
bool IsUsableProgramName(const std::string& name);
