/*
 * Tests the line-field code: time texts are read and written, fields are encoded to their stored
 * texts and decoded back, and a field table holds the live form of each cell. Encoding and
 * decoding must round-trip, so each decoded field is encoded again and compared byte for byte with
 * the first text. Odd or broken stored texts are decoded to show which parts fall back to zero and
 * which make the whole decode fail. The table tests store a field, build it back with the shown
 * text, and encode cells as the line editor sends them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LineFields.h"
#include "Radar.h"
#include "Utils.h"

namespace {

// Whole seconds only, as a fraction of a day: Hms(0, 1, 30) is 90 / 86400.
TDateTime Hms(int h, int m, int s) { return (h * 3600 + m * 60 + s) / 86400.0; }

// The type is a plain int, so reserved kinds such as 24 can be passed; for a lap the start value
// carries the lap number, as the "S12" case shows.
LineField Counter(int type, const std::string& format, int option, TDateTime start, TDateTime stop, bool stopOn) {
    LineField f;
    f.type = type;
    f.format = format;
    f.option = option;
    f.start = start;
    f.stop = stop;
    f.stopEnabled = stopOn;
    return f;
}

LineField Plain(const std::string& text, bool blink = false) {
    LineField f;
    f.text = text;
    f.blink = blink;
    return f;
}

// Takes the field by value, so it can wrap the result of Counter.
LineField Blinking(LineField f) {
    f.blink = true;
    return f;
}

LineField Typed(int type, bool blink = false) {
    LineField f;
    f.type = type;
    f.blink = blink;
    return f;
}

}  // namespace

TEST(Fields, TimeTexts) {
    EXPECT_EQ(TimeToText(Hms(0, 1, 30)), "00:01:30");
    EXPECT_EQ(TimeToText(Hms(23, 59, 59)), "23:59:59");
    EXPECT_EQ(TimeToText(45000 + Hms(7, 8, 9)), "07:08:09");  // the date part does not count
    EXPECT_EQ(TimeToText(Hms(1, 2, 3) + 0.4 / 86400), "01:02:03");  // fractions are cut, not rounded up
    struct Case {
        std::string text;
        bool ok;
        TDateTime t;
    };
    // Hours up to 23 and minutes up to 59 pass; seconds may be left out, single digits and outer
    // spaces are accepted, and signs, letters, one part or four parts fail.
    const std::vector<Case> cases = {
        {"00:05:00", true, Hms(0, 5, 0)}, {"1:2:3", true, Hms(1, 2, 3)}, {" 12:30 ", true, Hms(12, 30, 0)},
        {"24:00:00", false, 0},           {"00:60:00", false, 0},        {"ab:cd:ef", false, 0},
        {"", false, 0},                   {"12", false, 0},              {"1:2:3:4", false, 0},
        {"00:0a:00", false, 0},           {"-1:00:00", false, 0},
    };
    for (const Case& c : cases) {
        // The time starts at -5, and only successful reads have their time checked.
        TDateTime t = -5;
        EXPECT_EQ(TextToTime(c.text, t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(t, c.t) << c.text;
        }
    }
}

TEST(Fields, EncodeStoredForms) {
    struct Case {
        const char* name;
        LineField f;
        std::string coded;
    };
    // Literals are split after each hex escape because the escape would otherwise take in a
    // following hex letter such as B, A, E or F.
    const std::vector<Case> cases = {
        {"empty plain, blinking", Plain("", true), ""},
        {"plain", Plain("HELLO"), "HELLO"},
        {"blinking plain", Plain("ABC", true), "\xA7" "BABC"},
        {"hour", Typed(FieldType::Hour), "\xA7O4"},
        {"blinking date", Typed(FieldType::Date, true), "\xA7" "B\xA7OB"},
        {"temperature", Typed(FieldType::Temperature), "\xA7OE"},
        {"humidity", Typed(FieldType::Humidity), "\xA7OH"},
        {"count-up", Counter(FieldType::CountUp, "mm:ss", 1, Hms(0, 1, 30), Hms(0, 5, 0), true),
         "\xA7OK\xA7" "F   mm:ss\xA7" "A01\xA7S00:01:30\xA7T00:05:00\xA7" "E1"},
        {"count-down, no stop", Counter(FieldType::CountDown, "hh:mm:ss", 2, Hms(1, 0, 0), 0, false),
         "\xA7OL\xA7" "Fhh:mm:ss\xA7" "A02\xA7S01:00:00\xA7T00:00:00\xA7" "E0"},
        {"tenths, long format cut", Counter(FieldType::CountUpTenths, "hh:mm:ss.z", 0, 0, 0, false),
         "\xA7OM\xA7" "Fhh:mm:ss\xA7" "A00\xA7S00:00:00\xA7T00:00:00\xA7" "E0"},
        {"lap", Counter(FieldType::Lap, "", 0, 12, 0, false), "\xA7ON\xA7" "F        \xA7" "A00\xA7S12"},
        {"reserved kind counts as counter", Counter(24, "x", 3, 0, 0, false),
         "\xA7OO\xA7" "F       x\xA7" "A03\xA7S00:00:00\xA7T00:00:00\xA7" "E0"},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeLineAttributes(c.f), c.coded) << c.name;

    LineField r;
    r.type = FieldType::Radar;
    r.blink = true;
    r.radarDecimal = 1;
    r.radarUnit = 2;
    r.radarAlignment = 1;
    r.radarText = "RAD";
    // A blinking radar field is the blink code followed by the radar encoding alone.
    EXPECT_EQ(EncodeLineAttributes(r), "\xA7" "B" + EncodeRadarField(r));
}

TEST(Fields, DecodeGivesBackWhatWasStored) {
    const std::vector<LineField> fields = {
        Plain("ABC"),
        Plain("ABC", true),
        Plain("A=B"),
        Typed(FieldType::Hour),
        Typed(FieldType::Humidity, true),
        Counter(FieldType::CountUp, "mm:ss", 1, Hms(0, 1, 30), Hms(0, 5, 0), true),
        Counter(FieldType::CountDown, "hh:mm:ss", 2, Hms(23, 0, 1), Hms(0, 0, 0), false),
        Counter(FieldType::CountUpTenths, "ss.z", 0, Hms(0, 0, 10), Hms(0, 0, 20), true),
        Counter(FieldType::Lap, "LAP", 2, 37, 0, false),
        Blinking(Counter(FieldType::CountUp, "hh:mm:ss", 0, Hms(12, 0, 0), Hms(13, 0, 0), true)),
        Blinking(Counter(FieldType::Lap, "", 1, 4, 0, false)),
    };
    for (const LineField& in : fields) {
        const std::string coded = EncodeLineAttributes(in);
        LineField out;
        ASSERT_TRUE(DecodeLineAttributes(coded, out)) << coded;
        EXPECT_EQ(out.type, in.type) << coded;
        EXPECT_EQ(out.blink, in.blink) << coded;
        // Only plain fields keep their text; every other kind decodes with an empty text.
        EXPECT_EQ(out.text, IsCounterType(in.type) || in.type != FieldType::Plain ? "" : in.text) << coded;
        if (IsCounterType(in.type)) {
            EXPECT_EQ(out.format, in.format) << coded;
            EXPECT_EQ(out.option, in.option) << coded;
            EXPECT_DOUBLE_EQ(out.start, in.start) << coded;
            EXPECT_DOUBLE_EQ(out.stop, in.stop) << coded;
            EXPECT_EQ(out.stopEnabled, in.stopEnabled) << coded;
            // The code in front of a counter: "\xA7O" and its kind, after "\xA7" "B" when blinking.
            EXPECT_EQ(out.prefixText, (in.blink ? "\xA7" "B\xA7O" : "\xA7O") + DigitToBase36Text(in.type)) << coded;
        } else if (in.type == FieldType::Plain) {
            EXPECT_EQ(out.prefixText, coded) << coded;  // the plain text, or "\xA7" "B" and the text
        } else {
            EXPECT_EQ(out.prefixText, "") << coded;  // fields that the controller fills in
        }
        // Encoding the decoded field must give the stored text back exactly.
        EXPECT_EQ(EncodeLineAttributes(out), coded);
    }
    // The prefix of blinking plain text is the whole stored text.
    LineField b;
    ASSERT_TRUE(DecodeLineAttributes("\xA7" "BABC", b));
    EXPECT_EQ(b.text, "ABC");
    EXPECT_EQ(b.prefixText, "\xA7" "BABC");
    // A blinking radar cell decodes past its blink code.
    for (int unit = 0; unit <= 2; ++unit) {
        LineField r;
        r.type = FieldType::Radar;
        r.blink = true;
        r.radarDecimal = 1;
        r.radarUnit = unit;
        r.radarAlignment = 1;
        r.radarText = "KM/H";
        LineField out;
        ASSERT_TRUE(DecodeLineAttributes(EncodeLineAttributes(r), out));
        EXPECT_EQ(out.type, FieldType::Radar);
        EXPECT_TRUE(out.blink);
        EXPECT_EQ(out.radarDecimal, 1);
        EXPECT_EQ(out.radarUnit, unit);
        EXPECT_EQ(out.radarAlignment, 1);
        EXPECT_EQ(out.radarText, "KM/H");
        EXPECT_EQ(EncodeLineAttributes(out), EncodeLineAttributes(r));
    }
}

TEST(Fields, DecodeOddCounterTexts) {
    LineField f;
    // No stop text: stop 0 and not enabled whatever follows "E".
    ASSERT_TRUE(DecodeLineAttributes("\xA7OK\xA7" "F   mm:ss\xA7" "Axy\xA7S00:00:09\xA7" "E1", f));
    EXPECT_EQ(f.option, 0);  // not digits
    EXPECT_DOUBLE_EQ(f.stop, 0);
    EXPECT_FALSE(f.stopEnabled);
    EXPECT_DOUBLE_EQ(f.start, Hms(0, 0, 9));
    // Lap number that is not digits.
    ASSERT_TRUE(DecodeLineAttributes("\xA7ON\xA7" "F\xA7" "A01\xA7S1x", f));
    // A lap number that is not all digits reads as zero instead of failing the decode.
    EXPECT_DOUBLE_EQ(f.start, 0);
    // A kind outside the counters only sets the type.
    ASSERT_TRUE(DecodeLineAttributes("\xA7OZ\xA7" "A05", f));
    // The kind letter Z reads back as type 35.
    EXPECT_EQ(f.type, 35);
    EXPECT_EQ(f.option, 0);
    // A bad time fails and leaves the field as it was.
    LineField keep = Plain("KEEP");
    // 99:99:99 is not a valid time, so the decode fails.
    EXPECT_FALSE(DecodeLineAttributes("\xA7OK\xA7" "F\xA7" "A00\xA7S99:99:99\xA7T00:00:01\xA7" "E0", keep));
    EXPECT_FALSE(DecodeLineAttributes("\xA7OL\xA7" "F\xA7" "A00\xA7S00:00:01\xA7Tnot time\xA7" "E0", keep));
    // Both failed decodes left the field as Plain("KEEP").
    EXPECT_EQ(keep, Plain("KEEP"));
}

TEST(Fields, TableLiveFormsAndStepReset) {
    LineFieldTable t;
    LineField c = Counter(FieldType::CountDown, "mm:ss", 2, Hms(0, 10, 0), Hms(0, 0, 0), true);
    c.blink = true;
    // Running is set before storing to show that StoreLineField does not reset it.
    t.Cells[2][4][3].running = true;
    StoreLineField(t, 2, 4, 3, c);
    const LineFieldEntry& e = t.Cells[2][4][3];
    EXPECT_EQ(e.type, FieldType::CountDown);
    // The current time of a stored counter starts at its start value.
    EXPECT_DOUBLE_EQ(e.current, Hms(0, 10, 0));
    EXPECT_TRUE(e.running);  // untouched
    // The built field takes the shown text passed in, and its prefix stays empty.
    LineField back = BuildLineField(t, 2, 4, 3, "09:59");
    EXPECT_EQ(back.text, "09:59");
    EXPECT_EQ(back.format, "mm:ss");
    EXPECT_TRUE(back.blink);
    EXPECT_TRUE(back.prefixText.empty());
    // Cells[3] lies outside the grid, so the store is dropped and the build gives a plain field.
    StoreLineField(t, 3, 0, 0, c);  // outside the grid: ignored
    EXPECT_EQ(BuildLineField(t, 3, 0, 0, "x").type, FieldType::Plain);

    // A counter cell sends the text it shows.
    EXPECT_EQ(EncodeLineEditor(t, 2, 4, 3, "09:59"), "09:59");
    t.Cells[0][0][0].type = FieldType::Hour;
    t.Cells[0][0][0].blink = true;  // blinking travels in the frame's flag, never as a code
    t.Cells[0][0][1].type = FieldType::Date;
    t.Cells[0][0][2].type = FieldType::Temperature;
    t.Cells[0][0][3].type = FieldType::Humidity;
    // Kinds the controller fills in send only their code, whatever text is passed.
    EXPECT_EQ(EncodeLineEditor(t, 0, 0, 0, "ignored"), "\xA7O4");
    EXPECT_EQ(EncodeLineEditor(t, 0, 0, 1, ""), "\xA7OB");
    EXPECT_EQ(EncodeLineEditor(t, 0, 0, 2, ""), "\xA7OE");
    EXPECT_EQ(EncodeLineEditor(t, 0, 0, 3, ""), "\xA7OH");
    t.Cells[1][0][0].type = FieldType::Radar;
    t.Cells[1][0][0].blink = true;
    t.Cells[1][0][0].radarText = "KMH";
    // A blinking radar cell also sends no blink code, unlike EncodeLineAttributes.
    EXPECT_EQ(EncodeLineEditor(t, 1, 0, 0, ""), std::string("\xA7OR\x80KMH ", 8));  // no blink code
    // A cell left plain sends its shown text.
    EXPECT_EQ(EncodeLineEditor(t, 1, 1, 0, "TEXT"), "TEXT");

    t.Cells[0][1][2].stepText = "X";
    t.StepScrollText = "Y";
    // ResetStepTexts clears both the text of each cell and the scroll text.
    ResetStepTexts(t);
    EXPECT_TRUE(t.Cells[0][1][2].stepText.empty());
    EXPECT_TRUE(t.StepScrollText.empty());
}
