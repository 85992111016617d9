#pragma once
// Step lines of the store's program files: a key, "=", the page file, then
// "/"-fields of one capital letter and decimal digits:
//     P1=Show_1.alf/C1/M0/V1/L0/S0/O0
// Readers ignore the key and look at the six fields after the file only; S and O
// are the program's own values and count on step 0 alone. Pure functions: no
// files, no state.
#include <string>

#include "Lists.h"

// One step as read: the page file (no folder), then the six numbers.
struct TParPasso {
    std::string File;
    int C = 0, M = 0, V = 1, L = 0, S = 0, O = 0;
};

// The fields a new step gets: an appended text page, an inserted page.
inline constexpr const char* StepKey = "P1";
inline constexpr const char* NewTextStepFields = "/C1/M0/V1/L0";
inline constexpr const char* InsertedStepFields = "/C0/M0/V1/L0";

// "P1=" + file + fields.
std::string MakeStepLine(const std::string& file, const std::string& fields);

// The page file of a step line: the text after the first "=", its first "/"-field,
// trimmed. "" for a line without "=" (such a line is no step).
std::string StepFile(const std::string& line);
// The file a line may name, as clean-up reads it: StepFile, or for a line
// without "=" its own first "/"-field.
std::string ReferencedFile(const std::string& line);

// The whole record. A field counts when its first of 64 examined characters is
// one of C M V L S O and all the others are digits; a number beyond 32 bits
// gives that letter its default. Other fields are ignored, a repeated letter wins.
TParPasso ParseStepLine(const std::string& line);

// Index of the line of step n (steps are the lines with a file, counted from 0), or -1.
int StepLineIndex(const TStringList& lines, int n);
int CountSteps(const TStringList& lines);

// "S" + s + "/O" + o, from step 0 ("S0/O0" when there is none).
std::string ProgramValuesText(const TStringList& lines);

// Rewrites a step line in the layout key=file/C/M/V/L/S/O: every field is
// trimmed and the line keeps six fields after the file (padding with empty
// ones, dropping any beyond, which readers never look at). A value below 0
// keeps its field, an empty file keeps the file. A new value replaces the
// field of its letter wherever it stands; a letter not there goes to its own
// place when that is free (empty, not a field, or a letter repeated later),
// else to the first free place.
std::string RewriteStepFields(const std::string& line, const std::string& file, int C, int M, int V, int L);
// The same for the program's values S and O.
std::string RewriteProgramValues(const std::string& line, int S, int O);
