// The service page's rules without a window: the clock and state steps, and the
// configuration record of the wall set-up.
#include <QTest>

#include "PgServiceLogic.h"
#include "WallSetup.h"

namespace {
// Every date lies in March 2012, with the day and time varied; the last part is always 0.
TDateParts At(int day, int hour, int minute, int second) { return {2012, 3, day, hour, minute, second, 0}; }
TDateParts On(int year, int month, int day, int hour, int minute, int second) {
    return {year, month, day, hour, minute, second, 0};
}
}  // namespace

class TestServiceLogic : public QObject {
    Q_OBJECT
private slots:
    void clockStep() {
        // Exactly 2 s between readings passes with no text, and 1 s passes with the difference
        // shown. Zero or a backward step fails. Going back 61 s reads "1:0", not "61:0". Month,
        // leap-day and year ends count as 1 s, and a missing reading on either side gives the
        // read-error text.
        const struct {
            const char* what;
            std::optional<TDateParts> first, second;
            TStepResult result;
        } cases[] = {
            {"2 s on", At(5, 10, 0, 58), At(5, 10, 1, 0), {true, ""}},
            {"1 s on across midnight", At(5, 23, 59, 59), At(6, 0, 0, 0), {true, "Clock Power Ok (1:0 sec.)"}},
            {"stands still", At(5, 10, 0, 0), At(5, 10, 0, 0), {false, "Clock Power error (0:0 sec.)"}},
            {"goes back 3 s", At(5, 10, 0, 3), At(5, 10, 0, 0), {false, "Clock Power error (3:0 sec.)"}},
            {"goes back 61 s", At(5, 10, 1, 1), At(5, 10, 0, 0), {false, "Clock Power error (1:0 sec.)"}},
            {"second reading failed", At(5, 10, 0, 0), std::nullopt, {false, "Error reading date and time"}},
            {"first reading failed", std::nullopt, At(5, 10, 0, 2), {false, "Error reading date and time"}},
            {"29 Feb to 1 Mar", On(2012, 2, 29, 23, 59, 59), On(2012, 3, 1, 0, 0, 0), {true, "Clock Power Ok (1:0 sec.)"}},
            {"28 Feb to 1 Mar", On(2013, 2, 28, 23, 59, 59), On(2013, 3, 1, 0, 0, 0), {true, "Clock Power Ok (1:0 sec.)"}},
            {"31 Dec to 1 Jan", On(2012, 12, 31, 23, 59, 59), On(2013, 1, 1, 0, 0, 0), {true, "Clock Power Ok (1:0 sec.)"}},
            {"1 Jan back to 31 Dec", On(2013, 1, 1, 0, 0, 1), On(2012, 12, 31, 23, 59, 59), {false, "Clock Power error (2:0 sec.)"}},
        };
        for (const auto& c : cases) QVERIFY2(ClockStepResult(c.first, c.second) == c.result, c.what);
        // No zero padding: 1250 reads "1:250", and 0 reads "0:0".
        QCOMPARE(SecondsMillisecondsText(1250), std::string("1:250"));
        QCOMPARE(SecondsMillisecondsText(0), std::string("0:0"));
    }

    // The identification time-out as typed: leading zeros and blanks are still the number.
    void identificationTimeoutTyped() {
        const struct {
            const char* text;
            // ms starts at 7 before each parse, so a refused text must leave 7 behind while an
            // accepted one overwrites it. Leading zeros ("000050" is 50) and blanks are accepted,
            // but a sign or a trailing letter is refused.
            int ms;  // 0: refused, the value stays
        } cases[] = {
            {"001000", 1000}, {"1000", 1000}, {" 350 ", 350}, {"000050", 50}, {"10000", 10000},
            {"49", 0},        {"10001", 0},   {"", 0},        {"3x", 0},      {"-100", 0},
        };
        for (const auto& c : cases) {
            int ms = 7;
            QVERIFY2(ParseIdentificationTimeout(c.text, ms) == (c.ms != 0), c.text);
            QVERIFY2(ms == (c.ms ? c.ms : 7), c.text);
        }
    }

    void stateStep() {
        const struct {
            bool flash, sensor;
            TStepResult result;
        } cases[] = {
            {false, false, {true, ""}},
            {true, false, {false, "Flash error "}},
            {false, true, {false, "Sensor error"}},
            {true, true, {false, "Flash error Sensor error"}},
        };
        for (const auto& c : cases) {
            ControllerStatus s;
            s.FlashError = c.flash;
            s.SensorError = c.sensor;
            QVERIFY(StatusStepResult(s) == c.result);
        }
        // Item 0 is setup value 2 and item 1 is value 4; a value with no item, such as 5, falls
        // back to item 0.
        QCOMPARE(SetupValueForItem(0), 2);
        QCOMPARE(SetupValueForItem(1), 4);
        QCOMPARE(SetupItemForValue(4), 1);
        QCOMPARE(SetupItemForValue(5), 0);
    }

    // "Send current configuration" sends the configuration page's record: displays numbered
    // row by row; the flag from line 0 of each module; all heights alike.
    void wallConfiguration() {
        WallSetup w;
        w.LineAddresses.HeightMode[2][1] = 2;
        w.LineAddresses.Address[2][1][0] = 9;
        w.LineAddresses.Address[0][1][3] = 4;
        w.Cp540DisplayTable[1][0][0] = 1;
        w.Cp540DisplayTable[2][1][0] = 2;
        w.Across = 3;
        w.Down = 2;
        w.VerticalMode = true;
        w.Cp540Unit = 3;
        w.Cp540Height = 2;
        w.Brightness[0] = 5;
        const DisplayConfiguration c = ConfigurationOf(w);
        QCOMPARE(c.Across, 3);
        QCOMPARE(c.Down, 2);
        QCOMPARE(c.Vertical, 1);
        QCOMPARE(c.Height[5], 2);
        QCOMPARE(c.Address[0][5], 9);
        QCOMPARE(c.Address[3][3], 4);
        // A table value of 2 still counts as shown. Displays 0, 2, 3 and 4 carry no flag.
        QCOMPARE(int(c.ShowsCp540[1]), 1);
        QCOMPARE(int(c.ShowsCp540[5]), 1);
        QCOMPARE(int(c.ShowsCp540[0]) + int(c.ShowsCp540[2]) + int(c.ShowsCp540[3]) + int(c.ShowsCp540[4]), 0);
        // Every display inside the wall takes the one Cp540Height, while index 6 lies beyond the
        // six displays and reads 1.
        QCOMPARE(c.Cp540Height[4], 2);
        QCOMPARE(c.Cp540Height[6], 1);  // beyond the wall
        QCOMPARE(c.Cp540Unit, 3);
        QCOMPARE(c.Brightness[0], 5);
        // Brightness[2] is never set here and comes out 100.
        QCOMPARE(c.Brightness[2], 100);
    }
};

QTEST_MAIN(TestServiceLogic)
#include "tst_servicelogic.moc"
