#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Counters.h"

namespace {
TDateTime Hms(int h, int m, int s, int tenths = 0) { return ((h * 3600 + m * 60 + s) * 10 + tenths) / 864000.0; }
std::string T(TDateTime t) { return FormatCounterTime(t, "hh:mm:ss", 0); }
}  // namespace

// Runs of steps: each row is a counter, the step in tenths, and the values shown
// after each step ("stop" where the step stopped the counter instead).
TEST(Counters, StepsStopAndWrap) {
    struct Case {
        const char* name;
        CounterState c;
        int64_t delta;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"up to an enabled stop", {FieldType::CountUp, Hms(0, 0, 58), Hms(0, 1, 0), true, true}, 10,
         {"00:00:59", "00:01:00", "stop", "stop"}},
        {"down through midnight", {FieldType::CountDown, Hms(0, 0, 2), 0, false, true}, -10,
         {"00:00:01", "00:00:00", "23:59:59", "23:59:58"}},
        {"up through midnight", {FieldType::CountUp, Hms(23, 59, 59), 0, false, true}, 10, {"00:00:00", "00:00:01"}},
        {"down to an enabled stop at zero", {FieldType::CountDown, Hms(0, 0, 1), 0, true, true}, -10,
         {"00:00:00", "stop"}},
        // A catch-up never carries past the stop, and lands exactly on it.
        {"catch-up up", {FieldType::CountUp, Hms(0, 0, 58), Hms(0, 1, 0), true, true}, 30, {"00:01:00", "stop"}},
        {"catch-up down", {FieldType::CountDown, Hms(0, 0, 5), Hms(0, 0, 3), true, true}, -40, {"00:00:03", "stop"}},
        {"catch-up down through midnight", {FieldType::CountDown, Hms(0, 0, 1), 0, false, true}, -30,
         {"23:59:58"}},
        // Minus on a count-up at its stop, play at the stop: the stop test comes first.
        {"minus at the stop", {FieldType::CountUp, Hms(0, 1, 0), Hms(0, 1, 0), true, true}, -10, {"stop"}},
        {"zero step at the stop", {FieldType::CountUp, Hms(0, 1, 0), Hms(0, 1, 0), true, true}, 0, {"stop"}},
        // Whole-second counters drop tenths; the tenths counter keeps them.
        {"seconds drop tenths", {FieldType::CountUp, Hms(0, 0, 1, 7), 0, false, true}, 10, {"00:00:02"}},
    };
    for (const Case& k : cases) {
        CounterState c = k.c;
        for (const std::string& want : k.shown) {
            const bool moved = StepCounter(c, k.delta);
            if (want == "stop") {
                EXPECT_FALSE(moved) << k.name;
                EXPECT_FALSE(c.running) << k.name;
            } else {
                EXPECT_TRUE(moved) << k.name;
                EXPECT_EQ(T(c.current), want) << k.name;
                EXPECT_TRUE(c.running) << k.name;
            }
        }
    }
    // Tenths: 1.5 s of catch-up moves a tenths counter by 15 tenths; +1 s by 10.
    CounterState d{FieldType::CountUpTenths, Hms(0, 0, 0, 3), 0, false, true};
    ASSERT_TRUE(StepCounter(d, 15));
    EXPECT_EQ(FormatCounterTenths(d.current, 0), "00:01.8 ");
    ASSERT_TRUE(StepCounter(d, 10));
    EXPECT_EQ(FormatCounterTenths(d.current, 0), "00:02.8 ");
    // A tenths counter with a stop stops on it exactly.
    CounterState e{FieldType::CountUpTenths, Hms(0, 0, 9, 8), Hms(0, 0, 10), true, true};
    ASSERT_TRUE(StepCounter(e, 5));
    EXPECT_EQ(TimeToTenths(e.current), 100);
    EXPECT_FALSE(StepCounter(e, 5));
}

TEST(Counters, Formatting) {
    struct Case {
        TDateTime v;
        const char* format;
        int alignment;
        const char* want;
    };
    const std::vector<Case> cases = {
        {Hms(0, 1, 30), "mm:ss", 0, "01:30   "},   {Hms(0, 1, 30), "mm:ss", 2, "   01:30"},
        {Hms(0, 1, 30), "mm:ss", 1, " 01:30"},     {Hms(12, 3, 4), "hh:mm:ss", 1, "12:03:04"},
        {Hms(12, 3, 4), "hh:mm:ss", 2, "12:03:04"}, {Hms(5, 6, 7), "hh", 0, "05      "},
        {Hms(5, 6, 7), "nn", 2, "      06"},       {Hms(5, 6, 7), "ss", 0, "07      "},
        {Hms(5, 6, 7), "hh:nn", 0, "05:06   "},    {Hms(5, 6, 7), "hh.mm", 0, "05:06   "},  // '.' shows as ':'
        {Hms(23, 59, 59), "hh:mm:ss", 0, "23:59:59"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatCounterTime(c.v, c.format, c.alignment), c.want) << c.format;
    EXPECT_EQ(FormatCounterTenths(Hms(1, 2, 3, 4), 0), "02:03.4 ");
    EXPECT_EQ(FormatCounterTenths(Hms(1, 2, 3, 4), 2), " 02:03.4");
    EXPECT_EQ(FormatLap(7, 1), "   7");
    EXPECT_EQ(FormatLap(123456789, 0), "12345678");
    EXPECT_EQ(FormatLap(12, 2), "      12");
}

TEST(Counters, LapSteps) {
    struct Case {
        const char* text;
        int delta;
        bool ok;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"0012", 1, true, "13      "}, {"  5 ", -1, true, "4       "}, {"-3", 1, true, "-2      "},
        {"+7", 1, true, "8       "},   {"LAP", 1, false, ""},          {"1-2", 1, false, ""},
        {"+", 1, false, ""},           {"", 1, false, ""},             {"12 ab", 1, false, ""},
    };
    for (const Case& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(StepLapText(c.text, c.delta, 0, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.want : "untouched") << c.text;
    }
}

TEST(Counters, DueStepsOnAMonotonicClock) {
    int64_t last = 1000;
    EXPECT_EQ(DueSteps(1999, last, 1000), 0);
    EXPECT_EQ(DueSteps(2000, last, 1000), 1);
    EXPECT_EQ(last, 2000);
    // The remainder carries: 3.5 s later three steps, the half second kept.
    EXPECT_EQ(DueSteps(5500, last, 1000), 3);
    EXPECT_EQ(last, 5000);
    EXPECT_EQ(DueSteps(6000, last, 1000), 1);
    // Tenths: 150 ms -> 1, 50 ms kept.
    int64_t t = 0;
    EXPECT_EQ(DueSteps(150, t, 100), 1);
    EXPECT_EQ(DueSteps(200, t, 100), 1);
    // A clock that went back never gives a negative count.
    EXPECT_EQ(DueSteps(100, t, 100), 0);
    EXPECT_EQ(t, 100);
    // No unit, no steps, and the last step time stays.
    for (int64_t unit : {0, -1, -1000}) {
        int64_t l = 1000;
        EXPECT_EQ(DueSteps(5000, l, unit), 0) << unit;
        EXPECT_EQ(l, 1000) << unit;
    }
}

TEST(Counters, TimesThatAreNoNumberAreZero) {
    for (TDateTime t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(TimeToTenths(t), 0) << t;
}


