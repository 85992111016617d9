#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextRows.h"

TEST(TextRows, AlignAndSpread) {
    struct Case {
        std::vector<std::string> cells;
        int mode;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {{"AB", ""}, 1, {"       A", "B"}},
        {{"HELLO WO", "RLD"}, 2, {"     HEL", "LO WORLD"}},
        {{"   AB", ""}, 0, {"AB", ""}},
        {{"  X", "", "Y  "}, 0, {"X", "      Y", ""}},  // inner blanks stay
        {{"A"}, 2, {"       A"}},
        {{"", ""}, 1, {"", ""}},
    };
    for (const Case& c : cases) {
        const std::string joined = JoinRowTexts(c.cells);
        ASSERT_EQ(joined.size(), 8 * c.cells.size());
        const std::string aligned = AlignRowText(joined, int(joined.size()), c.mode);
        EXPECT_EQ(SpreadRowText(aligned, int(c.cells.size())), c.want) << joined << " mode " << c.mode;
    }
    // A cell text longer than 8 (from a file) joins whole; the spread keeps 8 a cell.
    EXPECT_EQ(SpreadRowText("ABCDEFGHIJ", 2), (std::vector<std::string>{"ABCDEFGH", "IJ"}));
}

TEST(TextRows, FrameSafeText) {
    EXPECT_EQ(FrameSafeText(std::string("A\rB\nC\tD\x01\xA7" "B\xE9", 10)), std::string("A B C D \xA7" "B\xE9", 10));
}

// The preview of a two-character text on a wall 2 across at single height: lead 32,
// end 34; at speed 1 the position moves every second step.
TEST(TextRows, ScrollPreview) {
    ScrollPreviewState s;
    ScrollPreviewInput in;
    in.text = "AB";
    in.across = 2;
    in.speed = 1;
    std::vector<std::string> shown;
    for (int i = 0; i < 72; ++i) shown.push_back(StepScrollPreview(s, in));
    EXPECT_EQ(s.lead, 32);
    EXPECT_EQ(s.end, 34);
    EXPECT_EQ(shown[0], std::string(32, ' ') + "AB");
    EXPECT_EQ(shown[1], std::string(32, ' ') + "AB");  // the counter moved it after this step
    EXPECT_EQ(shown[2], std::string(31, ' ') + "AB");
    EXPECT_EQ(shown[64], "AB");
    EXPECT_EQ(shown[68], "");   // position 34
    EXPECT_EQ(shown[70], std::string(32, ' ') + "AB");  // and again from the start

    // Steps per move for each speed: 2, 2, 3, 3, 3, 3, 4, 5, 9.
    const int expected[] = {2, 2, 3, 3, 3, 3, 4, 5, 9};
    for (int speed = 1; speed <= 9; ++speed) {
        ScrollPreviewState t;
        in.speed = speed;
        in.text = "LONG ENOUGH TEXT";
        std::vector<int> moves;
        int before = 0;
        for (int i = 0; i < 60; ++i) {
            StepScrollPreview(t, in);
            if (t.position != before) moves.push_back(i);
            before = t.position;
        }
        ASSERT_GE(moves.size(), 3u) << speed;
        EXPECT_EQ(moves[2] - moves[1], expected[speed - 1]) << speed;
    }

    // A new text or height restarts at position 0; double height halves the lead.
    ScrollPreviewState u;
    in.speed = 1;
    in.text = "AB";
    for (int i = 0; i < 10; ++i) StepScrollPreview(u, in);
    EXPECT_GT(u.position, 0);
    in.height = 2;
    EXPECT_EQ(StepScrollPreview(u, in), std::string(16, ' ') + "AB");
    EXPECT_EQ(u.lead, 16);
    // An empty text or a hidden label shows nothing.
    in.text = "";
    EXPECT_EQ(StepScrollPreview(u, in), "");
    in.text = "AB";
    in.labelShown = false;
    EXPECT_EQ(StepScrollPreview(u, in), "");
}
