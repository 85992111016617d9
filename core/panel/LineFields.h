#pragma once
// Line fields: what kind of field each text cell of the wall holds, its blink
// flag and its counter, lap or radar settings, and the section-sign codes that
// stand for a cell inside a line text (the live form sent to the controller and
// the stored form written into text pages).
#include <cstdint>
#include <string>

#include "LineAddress.h"

// Times of day as fractions of a day (0 = midnight).
using TDateTime = double;

// Kinds of field (the type entry of a cell). 24..26 are never set but count as
// counters wherever the range 20..26 is tested.
namespace FieldType {
enum : int32_t {
    Plain = -1,
    Hour = 4,
    Date = 11,
    Temperature = 14,
    Humidity = 17,
    CountUp = 20,
    CountDown = 21,
    CountUpTenths = 22,
    Lap = 23,
    Radar = 27,
};
}

inline bool IsCounterType(int type) { return type >= 20 && type < 27; }

// Field codes (0xA7 is the section sign in Windows-1252).
#define PW_SECT "\xA7"
inline const std::string BlinkCode = PW_SECT "B";
inline const std::string LiveFieldCode = PW_SECT "O";

// One cell's attributes as one value.
struct LineField {
    std::string text;            // displayed text; the plain text when decoded
    int32_t type = FieldType::Plain;
    bool blink = false;
    std::string format;          // counter or lap format
    int32_t option = 0;          // counter or lap alignment: 0 left, 1 centre, 2 right
    TDateTime start = 0;         // lap: the lap number as a whole number
    TDateTime stop = 0;
    bool stopEnabled = false;
    std::string prefixText;      // decoder only: the code in front of the cell's text
    int32_t radarDecimal = 0;    // 1: one decimal shown
    int32_t radarUnit = 0;       // 0 km/h, 1 mph, 2 m/s
    int32_t radarAlignment = 0;  // 0 right, 1 left
    std::string radarText;       // 4 characters count

    bool operator==(const LineField&) const = default;
};

struct LineFieldEntry {
    int32_t type = FieldType::Plain;
    int32_t option = 0;
    std::string format;
    int32_t radarDecimal = 0;
    int32_t radarUnit = 0;
    int32_t radarAlignment = 0;
    std::string radarText;
    TDateTime current = 0;  // running value of a counter
    TDateTime start = 0;
    TDateTime stop = 0;
    bool stopEnabled = false;
    bool running = false;
    bool blink = false;
    std::string stepText;   // as last loaded for a program step
    bool stepBlink = false;
};

// Attributes of every cell of the 3 x 5 x 4 grid, plus the step copy of the scrolling line.
struct LineFieldTable {
    LineFieldEntry Cells[MaxAcross][MaxDown][LineSlots];
    std::string StepScrollText;
    int StepScrollHeight = 1;
    int StepScrollRow = 128;

    static bool Valid(int x, int y, int n) {
        return x >= 0 && y >= 0 && n >= 0 && x < MaxAcross && y < MaxDown && n < LineSlots;
    }
};

// Table entry plus the editor's text; prefix text empty. Positions outside the grid give a plain field.
LineField BuildLineField(const LineFieldTable& table, int x, int y, int n, const std::string& editorText);
// Writes the attributes into the table and sets current to start; running flag untouched.
void StoreLineField(LineFieldTable& table, int x, int y, int n, const LineField& f);
// Whether a counter or lap format can be stored: it goes into the page as it stands,
// so a section sign in it would open a field code and break the page. false, with
// a message for the operator in error, when it cannot.
bool CheckCounterFormat(const std::string& format, std::string* error = nullptr);
// The stored form of a cell (text page records).
std::string EncodeLineAttributes(const LineField& f);
// Reads a stored form back. False (f untouched) when a counter time is not a valid time.
bool DecodeLineAttributes(const std::string& s, LineField& f);
// Counter and lap attributes of a stored line into f (type already set). False on a bad time.
bool DecodeCounterAttributes(const std::string& s, LineField& f);
// The live form of a cell, sent in a text-line frame with the cell's blink flag.
std::string EncodeLineEditor(const LineFieldTable& table, int x, int y, int n, const std::string& editorText);
void ResetStepTexts(LineFieldTable& table);

// "hh:mm:ss" of the time-of-day part; the counters' time texts.
std::string TimeToText(TDateTime t);
// Accepts "h:m:s" or "h:m", with ':' or '.' between the parts (blanks around ignored);
// false when not a valid time.
bool TextToTime(const std::string& text, TDateTime& t);
