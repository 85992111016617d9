// The "Diagnostic" page's rules without a window: clock and temperature texts, the
// order of date-times and the automatic tests' stepping.
#include <QTest>

#include <string>
#include <vector>

#include "PgDiagnosticLogic.h"

namespace {
// Sets every field of a TDateParts in one call, so each test can name a moment on one line. msec
// defaults to 0, which lets dateTimeOrder build a value exactly one millisecond after another.
TDateParts At(int year, int month, int day, int hour, int minute, int second, int msec = 0) {
    TDateParts t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.msec = msec;
    return t;
}

// Ticks (100 ms each) from a start to each of the first steps.
std::vector<int> StepTicks(int interval, int steps) {
    int elapsed = 0;
    // Clearing the counter first makes tick 1 the first counted tick, so the returned tick numbers
    // are measured from a known start.
    CountTestInterval(elapsed, false, interval);  // no test: the counter rests at 0
    std::vector<int> at;
    // Ticks are numbered from 1, and a tick is recorded whenever CountTestInterval reports a step.
    // The 10000-tick cap ends the loop if steps never come; the vector is then shorter and the
    // comparison fails instead of hanging.
    for (int tick = 1; int(at.size()) < steps && tick < 10000; ++tick)
        if (CountTestInterval(elapsed, true, interval)) at.push_back(tick);
    return at;
}
}  // namespace

class TestDiagnosticLogic : public QObject {
    Q_OBJECT
private slots:
    void clockTexts_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("date");
        // Each field is padded to two digits and the year keeps only its last two: 2025 gives
        // "25", and 2000 gives "00" in the last row. The date reads day, month, year.
        QTest::newRow("padded") << 7 << 5 << 3 << 9 << 4 << 2025 << "07:05:03" << "09/04/25";
        QTest::newRow("last second") << 23 << 59 << 59 << 31 << 12 << 2099 << "23:59:59" << "31/12/99";
        QTest::newRow("first second") << 0 << 0 << 0 << 1 << 1 << 2000 << "00:00:00" << "01/01/00";
    }
    void clockTexts() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(QString, time);
        QFETCH(QString, date);
        const TDateParts t = At(year, month, day, hour, minute, second);
        QCOMPARE(QString::fromStdString(ClockTimeText(t, ':')), time);
        QCOMPARE(QString::fromStdString(ClockDateText(t, '/')), date);
        // The time separator is whatever character is passed: with '.', each ':' of the expected
        // text becomes '.'.
        QCOMPARE(QString::fromStdString(ClockTimeText(t, '.')), QString(time).replace(':', '.'));
    }

    void noClockAndTemperatureTexts() {
        QCOMPARE(ClockTimeText(std::nullopt, ':'), std::string("--:--:--"));
        QCOMPARE(ClockTimeText(std::nullopt, '.'), std::string("--.--.--"));
        // When there is no clock the date placeholder keeps its slashes even though '-' is passed,
        // while the time placeholder uses the given separator.
        QCOMPARE(ClockDateText(std::nullopt, '-'), std::string("--/--/--"));
        // The literal is split after the \xB0 escape so that the C is not read as another hex
        // digit of that escape.
        QCOMPARE(TemperatureText(25), std::string("25 \xB0" "C"));
        QCOMPARE(TemperatureText(-72), std::string("-72 \xB0" "C"));
        QCOMPARE(TemperatureText(std::nullopt), std::string("--"));
    }

    void dateTimeOrder() {
        // The system's date-time value: days since 30 December 1899, the time as fraction.
        QCOMPARE(DateTimeValue(At(1899, 12, 30, 0, 0, 0)), 0.0);
        // From 1899-12-30 to 2000-01-01 is 36526 days, and 12:00 adds half a day, giving 36526.5.
        QCOMPARE(DateTimeValue(At(2000, 1, 1, 12, 0, 0)), 36526.5);
        QCOMPARE(DateTimeValue(At(2024, 3, 1, 0, 0, 0)) - DateTimeValue(At(2024, 2, 28, 0, 0, 0)), 2.0);  // leap day
        const double t = DateTimeValue(At(2011, 12, 31, 23, 59, 58));
        // -1.0 lies before every date-time built here, so any real moment is later than it.
        QVERIFY(LaterThan(t, -1.0));
        // A single millisecond, about 1.16e-8 of a day, is still enough for LaterThan to order two
        // values.
        QVERIFY(LaterThan(DateTimeValue(At(2011, 12, 31, 23, 59, 58, 1)), t));
        // LaterThan is strict: equal values are not later, including two -1.0 values.
        QVERIFY(!LaterThan(t, t));
        QVERIFY(!LaterThan(-1.0, -1.0));
        QVERIFY(LaterThan(DateTimeValue(At(2012, 1, 1, 0, 0, 0)), t));
    }

    // With the interval v a step comes every ceil((v - 1) / 100) + 1 ticks of 100 ms.
    void testStepsComeAtTheInterval_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("ticks");
        // Worked through the formula above: 100 gives ceil(99/100)+1 = 2, 150 gives 2+1 = 3, 1001
        // gives ceil(1000/100)+1 = 11, and 1002 gives ceil(1001/100)+1 = 12.
        QTest::newRow("100") << 100 << 2;
        QTest::newRow("150") << 150 << 3;
        QTest::newRow("1000") << 1000 << 11;
        QTest::newRow("1001") << 1001 << 11;
        QTest::newRow("1002") << 1002 << 12;
    }
    void testStepsComeAtTheInterval() {
        QFETCH(int, interval);
        QFETCH(int, ticks);
        const std::vector<int> at = StepTicks(interval, 3);
        // Three evenly spaced steps show that the counter starts again after each step instead of
        // drifting.
        QCOMPARE(at, (std::vector<int>{ticks, 2 * ticks, 3 * ticks}));
    }

    void stoppedTestRestsTheCounter() {
        int elapsed = 500;
        // A stopped test never steps and zeroes the counter, whatever value it held before.
        QVERIFY(!CountTestInterval(elapsed, false, 1000));
        QCOMPARE(elapsed, 0);
        elapsed = -300;  // a counter gone wrong starts over with a step
        QVERIFY(CountTestInterval(elapsed, true, 1000));
    }

    void testLinesWrapAndTheFirstStepRepeats() {
        const struct {
            int current, maximum;
            bool first;
            int next;
        } cases[] = {{16, 16, true, 16}, {16, 16, false, 1}, {1, 16, false, 2}, {96, 96, false, 1}, {3, 96, true, 3}};
        for (const auto& c : cases) {
            bool first = c.first;
            QCOMPARE(NextTestLine(c.current, c.maximum, first), c.next);
            // NextTestLine clears first in every case, so only one step repeats.
            QVERIFY(!first);
        }
    }
};

// The checked logic needs no windows, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestDiagnosticLogic)
#include "tst_diagnosticlogic.moc"
