/*
 * Reads and rewrites step lines of the form key=file/fields. Readers split at the first "=" and
 * then at "/", and keep only fields that ExamineField accepts. Rewrites go through SplitStep,
 * which trims and pads or cuts the fields to six, then PlaceField for each new value, then
 * JoinStep, so a rewritten line always has exactly six fields after the file. A line counts as a
 * step when StepFile finds a non-empty file in it.
 */
#include "StepLine.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "Utils.h"

namespace {

constexpr size_t NumberFields = 6;
constexpr size_t ExaminedChars = 64;
// The index in this string is the letter's own place among the six fields: C is at 0 and O at 5.
constexpr const char* Letters = "CMVLSO";  // in their places after the file

struct TField {
    bool valid = false;
    char letter = 0;
    bool overflow = false;
    int value = 0;
};

// A field is accepted only as a letter of Letters followed by at least one digit, with nothing
// else in its first 64 trimmed characters; anything past those 64 is never looked at.
TField ExamineField(const std::string& raw) {
    const std::string f = Trim(raw).substr(0, ExaminedChars);
    TField out;
    if (f.size() < 2) return out;
    const size_t place = std::string(Letters).find(f[0]);
    if (place == std::string::npos) return out;
    int64_t v = 0;
    for (size_t i = 1; i < f.size(); ++i) {
        if (f[i] < '0' || f[i] > '9') return out;
        // Once v is above INT_MAX it stops growing, so it never exceeds INT_MAX*10+9 however many
        // digits follow; "C3000000000" ends with overflow set and value 0.
        if (v <= INT_MAX) v = v * 10 + (f[i] - '0');
    }
    out.valid = true;
    out.letter = f[0];
    out.overflow = v > INT_MAX;
    out.value = out.overflow ? 0 : static_cast<int>(v);
    return out;
}

// Always returns at least one part: "" gives one empty part and "a//b" gives three, with an empty
// middle one. Callers rely on this when they read parts[0] unchecked.
std::vector<std::string> SplitAt(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;) {
        const size_t p = text.find(sep, begin);
        parts.push_back(text.substr(begin, p == std::string::npos ? std::string::npos : p - begin));
        if (p == std::string::npos) return parts;
        begin = p + 1;
    }
}

// The text after the first "="; false when the line has none.
bool RestAfterKey(const std::string& line, std::string& rest) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    rest = line.substr(eq + 1);
    return true;
}

struct TStepParts {
    std::string key, file;
    std::string fields[NumberFields];
};

TStepParts SplitStep(const std::string& line) {
    TStepParts p;
    // Without "=", substr(0, npos) makes the whole line the key, and the file and fields stay
    // empty.
    const size_t eq = line.find('=');
    p.key = Trim(line.substr(0, eq));
    const std::vector<std::string> parts =
        SplitAt(eq == std::string::npos ? std::string() : line.substr(eq + 1), '/');
    p.file = Trim(parts[0]);
    for (size_t i = 0; i < NumberFields && i + 1 < parts.size(); ++i) p.fields[i] = Trim(parts[i + 1]);
    return p;
}

std::string JoinStep(const TStepParts& p) {
    std::string line = p.key + "=" + p.file;
    for (const std::string& f : p.fields) line += "/" + f;
    return line;
}

// Replaces the letter's field wherever it stands, or puts it in a free place.
void PlaceField(TStepParts& p, char letter, int value) {
    if (value < 0) return;
    const std::string text = std::string(1, letter) + std::to_string(value);
    TField seen[NumberFields];
    bool found = false;
    // Every field holding the letter is replaced, not only the first, so a repeated letter cannot
    // keep an older value in a later place.
    for (size_t i = 0; i < NumberFields; ++i) {
        seen[i] = ExamineField(p.fields[i]);
        if (seen[i].valid && seen[i].letter == letter) {
            p.fields[i] = text;
            found = true;
        }
    }
    if (found) return;
    // A place is free when readers get nothing from it: no field there, or a
    // letter that a later field overrides.
    auto isFree = [&](size_t i) {
        if (!seen[i].valid) return true;
        for (size_t j = i + 1; j < NumberFields; ++j)
            if (seen[j].valid && seen[j].letter == seen[i].letter) return true;
        return false;
    };
    const size_t own = std::string(Letters).find(letter);
    // With fields "/X/C1/V1/L0/S0/O0", placing M finds no M; its own place 1 holds C1, which no
    // later field repeats, so M goes to the first free place, place 0, where X is not a field.
    if (isFree(own)) {
        p.fields[own] = text;
        return;
    }
    // Six places and at most five other letters in force: one is always free.
    for (size_t i = 0; i < NumberFields; ++i)
        if (isFree(i)) {
            p.fields[i] = text;
            return;
        }
}

}  // namespace

std::string MakeStepLine(const std::string& file, const std::string& fields) {
    return std::string(StepKey) + "=" + file + fields;
}

std::string StepFile(const std::string& line) {
    std::string rest;
    if (!RestAfterKey(line, rest)) return "";
    return Trim(FieldByChar(Trim(rest), 0, '/'));
}

std::string ReferencedFile(const std::string& line) {
    std::string rest;
    // Without "=", the whole line is read as if it were the text after the key.
    if (!RestAfterKey(line, rest)) rest = line;
    return Trim(FieldByChar(Trim(rest), 0, '/'));
}

TParPasso ParseStepLine(const std::string& line) {
    TParPasso step;
    std::string rest;
    if (!RestAfterKey(line, rest)) return step;
    const std::vector<std::string> parts = SplitAt(Trim(rest), '/');
    step.File = Trim(parts[0]);
    const TParPasso defaults;
    // Only parts 1 to 6 are read. Later fields overwrite earlier ones, so a repeated letter takes
    // its last value.
    for (size_t i = 1; i <= NumberFields && i < parts.size(); ++i) {
        const TField f = ExamineField(parts[i]);
        if (!f.valid) continue;
        switch (f.letter) {
            case 'C': step.C = f.overflow ? defaults.C : f.value; break;
            case 'M': step.M = f.overflow ? defaults.M : f.value; break;
            case 'V': step.V = f.overflow ? defaults.V : f.value; break;
            case 'L': step.L = f.overflow ? defaults.L : f.value; break;
            case 'S': step.S = f.overflow ? defaults.S : f.value; break;
            case 'O': step.O = f.overflow ? defaults.O : f.value; break;
        }
    }
    return step;
}

int StepLineIndex(const TStringList& lines, int n) {
    if (n < 0) return -1;
    int step = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (StepFile(lines[i]).empty()) continue;
        // n counts only lines with a file; lines between steps are skipped without using up a
        // number.
        if (step++ == n) return static_cast<int>(i);
    }
    return -1;
}

int CountSteps(const TStringList& lines) {
    int steps = 0;
    for (const std::string& line : lines)
        if (!StepFile(line).empty()) ++steps;
    return steps;
}

std::string ProgramValuesText(const TStringList& lines) {
    const int first = StepLineIndex(lines, 0);
    if (first < 0) return "S0/O0";
    const TParPasso p = ParseStepLine(lines[static_cast<size_t>(first)]);
    return "S" + std::to_string(p.S) + "/O" + std::to_string(p.O);
}

std::string RewriteStepFields(const std::string& line, const std::string& file, int C, int M, int V, int L) {
    TStepParts p = SplitStep(line);
    if (!file.empty()) p.file = file;
    PlaceField(p, 'C', C);
    PlaceField(p, 'M', M);
    PlaceField(p, 'V', V);
    PlaceField(p, 'L', L);
    return JoinStep(p);
}

std::string RewriteProgramValues(const std::string& line, int S, int O) {
    TStepParts p = SplitStep(line);
    PlaceField(p, 'S', S);
    PlaceField(p, 'O', O);
    return JoinStep(p);
}
