/*
 * Moves a cell's attributes between the LineFieldTable entry, the LineField value the editor works
 * on, and the section-sign codes of a line text. BuildLineField and StoreLineField copy between
 * table and value. EncodeLineAttributes and DecodeLineAttributes write and read the stored form;
 * radar fields go to the radar codec, and counters and laps go to DecodeCounterAttributes.
 * EncodeLineEditor gives the live form. Counter times travel as "hh:mm:ss" through TimeToText and
 * TextToTime.
 */
#include "LineFields.h"

#include <cmath>

#include "Radar.h"
#include "Utils.h"

LineField BuildLineField(const LineFieldTable& table, int x, int y, int n, const std::string& editorText) {
    LineField f;
    f.text = editorText;
    // Outside the grid the result is a plain field holding only the editor text.
    if (!LineFieldTable::Valid(x, y, n)) return f;
    const LineFieldEntry& e = table.Cells[x][y][n];
    f.type = e.type;
    f.blink = e.blink;
    f.format = e.format;
    f.option = e.option;
    f.start = e.start;
    f.stop = e.stop;
    f.stopEnabled = e.stopEnabled;
    f.radarDecimal = e.radarDecimal;
    f.radarUnit = e.radarUnit;
    f.radarAlignment = e.radarAlignment;
    f.radarText = e.radarText;
    return f;
}

void StoreLineField(LineFieldTable& table, int x, int y, int n, const LineField& f) {
    if (!LineFieldTable::Valid(x, y, n)) return;
    LineFieldEntry& e = table.Cells[x][y][n];
    e.type = f.type;
    e.blink = f.blink;
    e.format = f.format;
    e.option = f.option;
    e.start = f.start;
    e.stop = f.stop;
    e.stopEnabled = f.stopEnabled;
    e.radarDecimal = f.radarDecimal;
    e.radarUnit = f.radarUnit;
    e.radarAlignment = f.radarAlignment;
    e.radarText = f.radarText;
    // Storing sets the running value back to the start, so an edited counter begins again from its
    // start.
    e.current = f.start;
}

namespace {

long long WholePart(double v) {
    // NaN is the only value not equal to itself. The clamps keep the cast within long long, where
    // an out-of-range conversion would be undefined.
    if (!(v == v)) return 0;  // NaN
    if (v >= 9.2e18) return 9200000000000000000LL;
    if (v <= -9.2e18) return -9200000000000000000LL;
    return static_cast<long long>(std::trunc(v));
}

}  // namespace

std::string TimeToText(TDateTime t) {
    // fabs means a negative time such as -0.25 shows as 06:00:00.
    double frac = std::fabs(t - std::trunc(t));
    if (!(frac == frac)) frac = 0;
    long long ms = std::llround(frac * 86400000.0);
    // A fraction that rounds up to a whole day is held at 23:59:59 rather than 24:00:00.
    if (ms >= 86400000) ms = 86399999;
    const int s = static_cast<int>(ms / 1000);  // 0..86399
    // Built by hand: each part is known to be two digits, which a printf format cannot promise.
    std::string out = "00:00:00";
    const int parts[3] = {s / 3600, (s / 60) % 60, s % 60};
    for (int i = 0; i < 3; ++i) {
        out[i * 3] = static_cast<char>('0' + parts[i] / 10);
        out[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
    }
    return out;
}

bool TextToTime(const std::string& text, TDateTime& t) {
    std::string s = Trim(text);
    int parts[3] = {0, 0, 0};
    int count = 0;
    size_t begin = 0;
    while (true) {
        // Files written where the time separator is '.' are read as well.
        size_t end = s.find_first_of(":.", begin);
        std::string p = s.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        // This rejects a fourth part, an empty part such as in "1::2", a part of three or more
        // characters and any non-digit.
        if (count == 3 || p.empty() || p.size() > 2 || !IsDigits(p)) return false;
        parts[count++] = std::stoi(p);
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    // A lone number is refused. For "h:m" the seconds stay 0, so "7.5" reads as 07:05:00.
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
    t = (parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400.0;
    return true;
}

bool CheckCounterFormat(const std::string& format, std::string* error) {
    if (format.find('\xA7') == std::string::npos) return true;
    if (error) *error = "A counter or lap format cannot contain the character \xA7.";
    return false;
}

std::string EncodeLineAttributes(const LineField& f) {
    // An empty plain cell stores nothing, not even its blink code.
    if (f.type == FieldType::Plain && f.text.empty()) return "";
    std::string s;
    if (f.blink) s += BlinkCode;
    if (f.type == FieldType::Plain) return s + f.text;
    if (f.type == FieldType::Radar) return s + EncodeRadarField(f);
    // The type follows as one base-36 digit, as in EncodeLineEditor where 11 gives "B".
    s += LiveFieldCode + DigitToBase36Text(f.type);
    if (IsCounterType(f.type)) {
        // The format is right-padded to 8 and the option written as two digits. These fixed widths
        // match the 8- and 2-character reads in DecodeCounterAttributes.
        s += PW_SECT "F" + PadText(f.format, 8, 2) + PW_SECT "A" + IntToZeroPadded(f.option, 2);
        if (f.type == FieldType::Lap) {
            // A lap start is a lap number, not a time.
            s += PW_SECT "S" + std::to_string(WholePart(f.start));
        } else {
            // TimeToText always gives 8 characters, the width the decoder reads after S and T.
            s += PW_SECT "S" + TimeToText(f.start) + PW_SECT "T" + TimeToText(f.stop);
            s += f.stopEnabled ? PW_SECT "E1" : PW_SECT "E0";
        }
    }
    return s;
}

bool DecodeCounterAttributes(const std::string& s, LineField& f) {
    // The work is done on a copy, so f is unchanged when a time is rejected.
    LineField r = f;
    r.format = Trim(TextAfterToken(s, 8, PW_SECT "F"));
    const std::string a = TextAfterToken(s, 2, PW_SECT "A");
    r.option = DigitsValue(a, 0);
    const std::string st = TextAfterToken(s, 8, PW_SECT "S");
    // If there is no S code, the start already in f is kept.
    if (!st.empty()) {
        if (r.type == FieldType::Lap) {
            r.start = DigitsValue(st, 0);
        } else if (!TextToTime(st, r.start)) {
            return false;
        }
    }
    const std::string sp = TextAfterToken(s, 8, PW_SECT "T");
    // If there is no T code, there is no stop, and any E code is ignored.
    if (sp.empty()) {
        r.stop = 0;
        r.stopEnabled = false;
    } else {
        if (!TextToTime(sp, r.stop)) return false;
        r.stopEnabled = TextAfterToken(s, 1, PW_SECT "E") == "1";
    }
    r.prefixText = (r.blink ? PW_SECT "B" PW_SECT "O" : PW_SECT "O") + DigitToBase36Text(r.type);
    f = r;
    return true;
}

bool DecodeLineAttributes(const std::string& s, LineField& out) {
    LineField f;
    f.blink = HasText(s, BlinkCode);
    const size_t o = s.find(LiveFieldCode);
    if (o != std::string::npos) {
        // The type digit follows the two-byte code. If the code ends the text, the type stays
        // Plain.
        if (o + 2 < s.size()) f.type = Base36DigitValue(s[o + 2]);
        if (f.type == FieldType::Radar) {
            DecodeRadarField(s.substr(o), f);
        } else if (IsCounterType(f.type)) {
            if (!DecodeCounterAttributes(s, f)) return false;
        }
        out = f;
        return true;
    }
    // If there is no live code, the cell is plain text, blinking or not.
    f.type = FieldType::Plain;
    if (f.blink) {
        f.text = FieldByText(s, 1, BlinkCode);
        f.prefixText = BlinkCode + f.text;
    } else {
        f.text = f.prefixText = s;
    }
    out = f;
    return true;
}

std::string EncodeLineEditor(const LineFieldTable& table, int x, int y, int n, const std::string& editorText) {
    // Positions outside the grid fall through as plain, which sends the editor text unchanged.
    const int type = LineFieldTable::Valid(x, y, n) ? table.Cells[x][y][n].type : FieldType::Plain;
    switch (type) {
    // These field types send only their code. The editor text is not sent.
    case FieldType::Hour: return PW_SECT "O4";
    case FieldType::Date: return PW_SECT "OB";
    case FieldType::Temperature: return PW_SECT "OE";
    case FieldType::Humidity: return PW_SECT "OH";
    case FieldType::Radar: return EncodeRadarField(BuildLineField(table, x, y, n, editorText));
    default: return editorText;
    }
}

void ResetStepTexts(LineFieldTable& table) {
    for (auto& col : table.Cells)
        for (auto& row : col)
            for (auto& e : row) e.stepText.clear();
    // The scrolling line's step copy is cleared too. Its height and row are left as they are.
    table.StepScrollText.clear();
}
