// The program pages' rules without a window: bank numbers of the send grid, the
// preview's play state, the rows of the bank list, their looks and hints.
#include <QTest>

#include "LinkBase.h"
#include "PgProgramsLogic.h"

namespace {
// Builds send-grid rows from (bank text, ticked) pairs in the order given, so the first pair is
// row 1; the cases below count rows from 1.
std::vector<TSendRow> Rows(std::initializer_list<std::pair<const char*, bool>> rows) {
    std::vector<TSendRow> out;
    for (const auto& [bank, ticked] : rows) out.push_back({bank, ticked});
    return out;
}
}  // namespace

class TestProgramsLogic : public QObject {
    Q_OBJECT
private slots:
    void freeBankNumbers() {
        // Each case holds the wanted bank, the 1-based row asking for it, the ticked-only flag,
        // the grid, and the expected bank, with 0 meaning none. For example, in "3 taken", rows 1
        // to 3 hold banks 1, 2 and 3, and row 4's own "3" is skipped, so the first free bank is 4.
        // With the flag clear, the wanted 3 comes back even though row 2 also holds 3, and 17
        // gives 0 rather than a free bank. Texts such as "abc" or "" occupy no bank.
        const struct {
            const char* what;
            int wanted, row;
            bool tickedOnly;
            std::vector<TSendRow> rows;
            int bank;
        } cases[] = {
            {"3 taken, 1 and 2 too", 3, 4, true, Rows({{"1", true}, {"2", true}, {"3", true}, {"3", true}}), 4},
            {"free", 5, 1, true, Rows({{"5", true}, {"1", true}}), 5},
            {"its own row does not count", 2, 2, true, Rows({{"1", true}, {"2", true}}), 2},
            {"unticked rows do not count", 1, 2, true, Rows({{"1", false}, {"1", true}}), 1},
            {"taken by an unticked row's wish", 1, 1, true, Rows({{"1", false}, {"1", true}}), 2},
            {"only ticked rows", 3, 1, false, Rows({{"3", true}, {"3", true}}), 3},
            {"not a bank: the first free", 17, 17, true, Rows({{"1", true}, {"2", true}}), 3},
            {"zero: the first free", 0, 1, true, Rows({{"0", true}, {"1", true}}), 2},
            {"all sixteen taken: none, never 17", 5, 17, true,
             Rows({{"1", true}, {"2", true}, {"3", true}, {"4", true}, {"5", true}, {"6", true}, {"7", true},
                   {"8", true}, {"9", true}, {"10", true}, {"11", true}, {"12", true}, {"13", true}, {"14", true},
                   {"15", true}, {"16", true}, {"5", true}}),
             0},
            {"flag clear, not a bank", 17, 17, false, Rows({}), 0},
            {"texts that are no number", 1, 3, true, Rows({{"abc", true}, {"", true}, {"1", true}}), 1},
        };
        // The case's label is the failure message, so a failing row names itself.
        for (const auto& c : cases) QVERIFY2(FreeBankNumber(c.wanted, c.row, c.tickedOnly, c.rows) == c.bank, c.what);
    }

    void typedAndReadBanks() {
        const struct {
            const char* typed;
            const char* kept;
        } typed[] = {{"20", "16"}, {"0", "1"}, {"16", "16"}, {"1", "1"}, {"05", "05"}, {"00", "1"},
                     {"99999999999", "16"}, {"", ""}, {"a", "a"}};
        // Typed bank texts are pulled into 1..16: "20" and "99999999999" become "16", while "0"
        // and "00" become "1". An in-range text stays as typed ("05" keeps its zero), and empty or
        // non-numeric text is left alone.
        for (const auto& c : typed) QCOMPARE(ClampBankText(c.typed), std::string(c.kept));
        // The bank a row's program goes to: "abc" on row 5 goes to 5; nothing outside 1..16.
        QCOMPARE(BankOfRow("abc", 5), 5);
        // A numeric text wins over the row number. Out-of-range results, whether from the text
        // ("17", "0") or from the row (17), give 0 instead of being clamped as ClampBankText does.
        QCOMPARE(BankOfRow("7", 5), 7);
        QCOMPARE(BankOfRow("abc", 17), 0);
        QCOMPARE(BankOfRow("17", 1), 0);
        QCOMPARE(BankOfRow("0", 1), 0);
    }

    // Step times 2, 0 and 3 play 2 s, 1 s, 3 s, then the first step again.
    void previewPlaysTheStepTimes() {
        // Step and Elapsed start at -1, so nothing is on screen before the first tick.
        TPreviewState s;
        s.Step = -1;
        s.Elapsed = -1;
        PressNav(s, TNavButton::Play, 3);
        QVERIFY(s.Playing);
        // Traced over eight ticks: step 0 shows on ticks 0 and 1, step 1 on tick 2, step 2 on
        // ticks 3 to 5, and step 0 again on ticks 6 and 7. The show flag is true only on the tick
        // a new step appears, and useSelected stays false while every step has a time.
        const std::vector<int> times = {2, 0, 3};
        std::vector<int> shown;  // the step on screen after each second
        std::vector<bool> changes;
        for (int second = 0; second < 8; ++second) {
            const TPreviewTick t = TickPreview(s, 3, times);
            shown.push_back(s.Step);
            changes.push_back(t.show);
            QVERIFY(!t.useSelected);
        }
        QCOMPARE(shown, (std::vector<int>{0, 0, 1, 2, 2, 2, 0, 0}));
        QCOMPARE(changes, (std::vector<bool>{true, false, true, true, false, false, true, false}));
        // Stopping clears Playing and puts Step back to -1. Even without playing, the next tick
        // brings step 0 up with show set.
        StopPreview(s);
        QVERIFY(!s.Playing);
        QCOMPARE(s.Step, -1);
        // After Stop the first step shows at the first tick.
        QCOMPARE(TickPreview(s, 3, times).show, true);
        QCOMPARE(s.Step, 0);
        // A step beyond the tables shows the selected row.
        TPreviewState beyond;
        beyond.Step = -1;
        beyond.Elapsed = -1;
        QVERIFY(TickPreview(beyond, 1, {}).useSelected);
    }

    void navigatorJumpsAtTheNextTick() {
        const std::vector<int> times(5, 4);
        // Each jump starts one second into a 4 s step, so the step can change only through the
        // pressed button, and the result is read after one tick. Traced: Next from 1 goes to 4
        // (the last step), Prev from 3 goes to 0, Back stops at 0, and Step wraps from 4 to 0.
        auto at = [&](int step, TNavButton b) {
            TPreviewState s;
            s.Playing = true;
            s.Step = step;
            s.Elapsed = 1;
            s.StepTime = 4;
            PressNav(s, b, 5);
            TickPreview(s, 5, times);
            return s.Step;
        };
        QCOMPARE(at(1, TNavButton::Next), 4);
        QCOMPARE(at(0, TNavButton::Back), 0);  // from the first step: the first again
        QCOMPARE(at(3, TNavButton::Back), 2);
        QCOMPARE(at(3, TNavButton::Step), 4);
        QCOMPARE(at(4, TNavButton::Step), 0);
        QCOMPARE(at(3, TNavButton::Prev), 0);
        // The caption counts steps from 1, so index 1 of 5 reads "2/5".
        QCOMPARE(PreviewCaption(1, 5, "Logo.bmp"), std::string("2/5  -  Logo.bmp"));
        // Zero steps give no text, and only a count of one takes the singular.
        QCOMPARE(StepCountText(0), std::string(""));
        QCOMPARE(StepCountText(1), std::string("1 file"));
        QCOMPARE(StepCountText(3), std::string("3 files"));
    }

    void bankListRowsLooksAndHints() {
        // The info text is "size;date;flag" split at ';'. The name loses ".prg", the size gains "
        // %", and the last field 1 sets fits; the "0" of the second row leaves it stored but not
        // fitting.
        const TBankListRow stored = BankListRowOf("Show.prg", "50.00;14:07:09   05/03/12;1");
        QVERIFY(stored.stored && stored.fits);
        QCOMPARE(stored.name, std::string("Show"));
        QCOMPARE(stored.size, std::string("50.00 %"));
        QCOMPARE(stored.date, std::string("14:07:09   05/03/12"));
        const TBankListRow other = BankListRowOf("Old.prg", "1.00;00:00:00   01/01/20;0");
        QVERIFY(other.stored && !other.fits);
        // An empty file name gives an unstored row with "-" in all four cells.
        const TBankListRow empty = BankListRowOf("", "");
        QVERIFY(!empty.stored);
        for (const std::string& cell : {empty.play, empty.name, empty.size, empty.date}) QCOMPARE(cell, std::string("-"));

        const struct {
            const char* name;
            bool read, fits, playing;
            TBankRowLook look;
            uint32_t colour;
            bool bold, underline;
            int image;
        } looks[] = {
            {"", true, true, true, TBankRowLook::Empty, 0x800000, true, false, -1},
            {"Old.prg", true, false, true, TBankRowLook::Incompatible, 0x808080, false, false, -1},
            {"Show.prg", true, true, true, TBankRowLook::Playing, 0x008000, true, true, RunningImage},
            {"Show.prg", true, true, false, TBankRowLook::Stored, 0x800000, true, false, StoredImage},
            // A bank that did not answer: whatever the page last knew of it.
            {"", false, true, false, TBankRowLook::NotRead, 0x808080, false, false, -1},
            {"Show.prg", false, true, true, TBankRowLook::NotRead, 0x808080, false, false, -1},
        };
        // The look is checked first, then the style derived from it alone, so each look maps to
        // exactly one style.
        for (const auto& c : looks) {
            const TBankRowLook look = BankRowLook(c.name, c.read, c.fits, c.playing);
            QVERIFY2(look == c.look, c.name);
            const TRowStyle st = BankRowStyle(look);
            QCOMPARE(st.colour, c.colour);
            QCOMPARE(st.bold, c.bold);
            QCOMPARE(st.underline, c.underline);
            QCOMPARE(st.image, c.image);
        }

        // Hints come from what the bank holds, not from the cell's text.
        QCOMPARE(BankListHint("Show.prg", 1, false, true), std::string("Read configuration to set Online modality"));
        QCOMPARE(BankListHint("Show.prg", 1, true, true), std::string("Click to run/stop program"));
        QCOMPARE(BankListHint("Show.prg", 1, true, false),
                 std::string("This program isn't compatible with graphic display configuration !"));
        // Column 2 gives the file name. An empty bank, or column 3, gives no hint.
        QCOMPARE(BankListHint("Show.prg", 2, true, true), std::string("Show.prg"));
        QCOMPARE(BankListHint("", 1, true, true), std::string(""));
        QCOMPARE(BankListHint("", 2, true, true), std::string(""));
        QCOMPARE(BankListHint("Show.prg", 3, true, true), std::string(""));
        // In the send grid, column 0 echoes its text, and column 1 gives the check prompt unless
        // the text is empty.
        QCOMPARE(SendGridHint("Show", 0), std::string("Show"));
        QCOMPARE(SendGridHint("3", 1), std::string("Check programs to send"));
        QCOMPARE(SendGridHint("", 1), std::string(""));
    }

    // A list read that some banks did not answer: those banks marked, and named after the
    // link's own sentence; none answering is the sentence alone.
    void partlyAnsweredBankLists() {
        // An unread bank is neither stored nor fitting even though its info ends in 1: its name
        // becomes "Not read" and the other cells "?".
        const TBankListRow unread = BankListRowOf(TBankRead{false, "Show.prg", "1.00;x;1"});
        QVERIFY(!unread.read && !unread.stored && !unread.fits);
        QCOMPARE(unread.name, std::string("Not read"));
        for (const std::string& cell : {unread.play, unread.size, unread.date}) QCOMPARE(cell, std::string("?"));
        const TBankListRow empty = BankListRowOf(TBankRead{true, "", ""});
        QVERIFY(empty.read && !empty.stored);
        QCOMPARE(empty.name, std::string("-"));
        const TBankListRow stored = BankListRowOf(TBankRead{true, "Show.prg", "50.00;14:07:09   05/03/12;1"});
        QVERIFY(stored.read && stored.stored && stored.fits);
        QCOMPARE(stored.name, std::string("Show"));

        // Builds count banks, all read and empty, then marks the listed banks unread. Bank b sits
        // at index b-1, so the listed numbers must lie in 1..count.
        auto silent = [](std::initializer_list<int> banks, int count = 16) {
            std::vector<TBankRead> list(size_t(count), TBankRead{true, "", ""});
            for (int b : banks) list[size_t(b - 1)].read = false;
            return list;
        };
        const std::string quiet = "The display is not answering, please check the connection.";
        const std::string damaged = "The display's replies are damaged, please check the cable or the line's speed.";
        const struct {
            const char* what;
            std::vector<TBankRead> banks;
            bool damaged;
            std::string message;
        } cases[] = {
            {"every bank", silent({}), false, ""},
            {"three silent", silent({2, 5, 9}), false, quiet + "\r\nBanks 2, 5 and 9 were not read."},
            {"two", silent({1, 16}), false, quiet + "\r\nBanks 1 and 16 were not read."},
            {"one", silent({7}), false, quiet + "\r\nBank 7 was not read."},
            {"one damaged", silent({7}), true, damaged + "\r\nBank 7 was not read."},
            {"none answered", silent({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), false, quiet},
            {"none answered, damaged", silent({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), true, damaged},
        };
        // All read gives an empty message. Otherwise the chosen sentence is followed by "\r\n" and
        // the unread banks, joined with commas and a final "and" (one bank takes "Bank ... was").
        // When all sixteen are silent, the sentence stands alone.
        for (const auto& c : cases) QVERIFY2(BankListReadMessage(c.banks, c.damaged) == c.message, c.what);
    }

    void linkErrorsInWords() {
        // Each of the three bank-link failures must carry its own number in the text, and an
        // unknown code falls back to "error" plus the number.
        QVERIFY(BankLinkErrorText(LinkNoReply).find("did not answer") != std::string::npos);
        QVERIFY(BankLinkErrorText(BankLinkOpenFailed).find("43") != std::string::npos);
        QVERIFY(BankLinkErrorText(BankLinkWriteFailed).find("42") != std::string::npos);
        QVERIFY(BankLinkErrorText(BankLinkCommitFailed).find("44") != std::string::npos);
        QCOMPARE(BankLinkErrorText(77), std::string("error 77"));
    }
};

// QTEST_MAIN builds the application object and runs every private slot. The class is declared in
// this .cpp, so the moc output is included at the end.
QTEST_MAIN(TestProgramsLogic)
#include "tst_programslogic.moc"
