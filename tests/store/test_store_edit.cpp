// Creating and editing programs and pages: every edit lands in the working copy.
#include <algorithm>
#include <functional>

#include "Bitmap.h"
#include "StoreFixture.h"

namespace {

// StoreEdit adds two helpers: one writes a saved three-step program with its pages, and the other
// reads Show.pr1 back as lines, so each test can check its edits in the working copy.
class StoreEdit : public StoreTest {
protected:
    // A saved program of three steps, with its pages, whose program values are S5 and O6.
    void SavedShow() {
        // The blank third line is not a step, so the four lines hold steps 0, 1 and 2. S5/O6 sit
        // on step 0 only.
        Put("Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0/S5/O6", "P1=Show_2.alf/C1/M0/V1/L0", "",
                              "P1=Show_3.bmp/C0/M0/V1/L0"}));
        // Each page holds its own name, so later comparisons can tell the pages apart.
        for (const char* page : {"Show_1.alf", "Show_2.alf", "Show_3.bmp"}) Put(page, page);
    }
    TStringList WorkingLines() const { return SplitLines(Get("Show.pr1")); }
};

}  // namespace

TEST_F(StoreEdit, NewProgramWithItsFirstPage) {
    // Without the empty flag, the program starts with one step and an empty first page.
    ASSERT_TRUE(fs.NuovoProgramma("Show", dir, false));
    EXPECT_EQ(Get("Show.pr1"), "P1=Show_1.alf/C1/M0/V1/L0");
    EXPECT_EQ(Get("Show_1.alf"), "");
    // A second creation under the same name is refused whether or not the empty flag is set.
    EXPECT_FALSE(fs.NuovoProgramma("Show", dir, false));
    EXPECT_FALSE(fs.NuovoProgramma("Show", dir, true));

    // The first page needs its temporary copy's name free as well.
    Put("Tmp_Intro_1.alf", "pending");
    // Tmp_Intro_1.alf holds number 1, so the first page becomes Intro_2.alf and the pending copy
    // is left alone.
    ASSERT_TRUE(fs.NuovoProgramma("Intro", dir, false));
    EXPECT_EQ(Get("Intro.pr1"), "P1=Intro_2.alf/C1/M0/V1/L0");
    EXPECT_EQ(Get("Tmp_Intro_1.alf"), "pending");

    // With the empty flag set, the working copy is empty and no page is made.
    ASSERT_TRUE(fs.NuovoProgramma("Blank", dir, true));
    EXPECT_EQ(Get("Blank.pr1"), "");
    EXPECT_FALSE(Has("Blank_1.alf"));

    Put("Saved.prg", "x");
    // A saved .prg on its own is enough to refuse the name.
    EXPECT_FALSE(fs.NuovoProgramma("Saved", dir, false));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Blank.pr1", "Intro.pr1", "Intro_2.alf", "Saved.prg", "Show.pr1",
                                                 "Show_1.alf", "Tmp_Intro_1.alf"}));
    // Empty names, path parts and line breaks are all refused, and the folder keeps its seven
    // files.
    for (const char* bad : {"", "../Evil", "a/b", "x\r\ny"}) EXPECT_FALSE(fs.NuovoProgramma(bad, dir, false)) << bad;
    EXPECT_EQ(Names().size(), 7u);
}

TEST_F(StoreEdit, AppendedPageFollowsTheLastLine) {
    ASSERT_TRUE(fs.NuovoProgramma("Show", dir, false));
    ASSERT_TRUE(fs.NuovaPagina("Show", dir));
    // The appended line is joined to the existing one with CRLF, and the new page takes the next
    // free number.
    EXPECT_EQ(Get("Show.pr1"), "P1=Show_1.alf/C1/M0/V1/L0\r\nP1=Show_2.alf/C1/M0/V1/L0");
    EXPECT_EQ(Get("Show_2.alf"), "");
    EXPECT_EQ(fs.NumPassiDiProgramma("Show", false, dir), 2);

    // A saved program gets its working copy first; the saved file stays as it was.
    SavedShow();
    // Deleting Show.pr1 leaves only the saved program, so NuovaPagina must first create the
    // working copy from it.
    ASSERT_TRUE(DeleteFileAt(dir + "Show.pr1"));
    const std::string saved = Get("Show.prg");
    // Tmp_Show_3.alf is put in place to take number 3, and the new text page comes out as
    // Show_4.alf.
    Put("Tmp_Show_3.alf");
    ASSERT_TRUE(fs.NuovaPagina("Show", dir));
    EXPECT_EQ(Get("Show.prg"), saved);
    EXPECT_EQ(Get("Show.pr1"), saved + "\r\nP1=Show_4.alf/C1/M0/V1/L0");
    // Four steps: the three saved ones, not counting the blank line, and the new one.
    EXPECT_EQ(fs.NumPassiDiProgramma("Show", false, dir), 4);

    // No program: nothing is made.
    const auto before = Snapshot();
    EXPECT_FALSE(fs.NuovaPagina("Missing", dir));
    // The overload that takes a position, an image and a text also refuses a missing program and
    // creates nothing.
    EXPECT_FALSE(fs.NuovaPagina("Missing", 0, nullptr, "text", dir));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(StoreEdit, InsertedPageAtAStepPosition) {
    const struct {
        int position;
        std::vector<std::string> want;
    } cases[] = {
        {0, {"P1=Show_3.alf/C0/M0/V1/L0/S5/O6", "P1=Show_1.alf/C1/M0/V1/L0/S5/O6", "P1=Show_2.alf/C1/M0/V1/L0",
             "P1=Show_3.bmp/C0/M0/V1/L0"}},
        {2, {"P1=Show_1.alf/C1/M0/V1/L0/S5/O6", "P1=Show_2.alf/C1/M0/V1/L0", "P1=Show_3.alf/C0/M0/V1/L0",
             "P1=Show_3.bmp/C0/M0/V1/L0"}},
        {-1, {"P1=Show_1.alf/C1/M0/V1/L0/S5/O6", "P1=Show_2.alf/C1/M0/V1/L0", "P1=Show_3.bmp/C0/M0/V1/L0",
              "P1=Show_3.alf/C0/M0/V1/L0"}},
        {3, {"P1=Show_1.alf/C1/M0/V1/L0/S5/O6", "P1=Show_2.alf/C1/M0/V1/L0", "P1=Show_3.bmp/C0/M0/V1/L0",
             "P1=Show_3.alf/C0/M0/V1/L0"}},
        {99, {"P1=Show_1.alf/C1/M0/V1/L0/S5/O6", "P1=Show_2.alf/C1/M0/V1/L0", "P1=Show_3.bmp/C0/M0/V1/L0",
              "P1=Show_3.alf/C0/M0/V1/L0"}},
    };
    // Position 0 puts the new step first and copies S5/O6 onto it. Position 2 puts it before step
    // 2. Position -1, and any position past the last step such as 3 or 99, appends it. The blank
    // line is dropped when the working copy is written, and the inserted step carries C0, unlike
    // the C1 of an appended page.
    for (const auto& c : cases) {
        SavedShow();
        DeleteFileAt(dir + "Show.pr1");
        // Show_3.alf is removed so that every case names its new page Show_3.alf, the first free
        // text number.
        DeleteFileAt(dir + "Show_3.alf");
        ASSERT_TRUE(fs.NuovaPagina("Show", c.position, nullptr, "\xA7L0_0_0=Hi\r\n", dir)) << c.position;
        EXPECT_EQ(WorkingLines(), c.want) << c.position;
        EXPECT_EQ(Get("Show_3.alf"), "\xA7L0_0_0=Hi\r\n");  // the text page holds the given text
        // The text page is written directly, with no Tmp_ copy.
        EXPECT_FALSE(Has("Tmp_Show_3.alf"));
    }
    // Into a program without steps, at 0: the new first step carries the default values.
    ASSERT_TRUE(fs.NuovoProgramma("Blank", dir, true));
    // The default program values S0/O0 are written out because the new step is step 0.
    ASSERT_TRUE(fs.NuovaPagina("Blank", 0, nullptr, "", dir));
    EXPECT_EQ(Get("Blank.pr1"), Crlf({"P1=Blank_1.alf/C0/M0/V1/L0/S0/O0"}));
}

TEST_F(StoreEdit, ImagePageIsWrittenAsItsTemporaryCopy) {
    SavedShow();
    Put("Show_1.bmp");  // image pages count on their own: Show_3.bmp is taken too
    // A 16 by 8 one-bit white bitmap with a single black pixel, so the reloaded file can be
    // compared exactly.
    TBitmap image(16, 8, TPixelFormat::pf1bit, clWhite);
    image.SetPixel(3, 2, clBlack);
    ASSERT_TRUE(fs.NuovaPagina("Show", 1, &image, "", dir));
    // With Show_1.bmp and Show_3.bmp taken, the image gets Show_2.bmp; it is inserted at position
    // 1 and carries C0.
    EXPECT_EQ(WorkingLines()[1], "P1=Show_2.bmp/C0/M0/V1/L0");
    // Until commit the image exists only as Tmp_Show_2.bmp, and FilePreview points at that copy.
    EXPECT_FALSE(Has("Show_2.bmp"));
    TBitmap back;
    ASSERT_TRUE(back.LoadFromFile(dir + "Tmp_Show_2.bmp"));
    EXPECT_TRUE(back == image);
    EXPECT_EQ(fs.FilePreview("Show_2.bmp", dir), dir + "Tmp_Show_2.bmp");
}

TEST_F(StoreEdit, WritesTryThreeTimes) {
    const struct {
        int failures;
        bool ok;
    } cases[] = {{0, true}, {2, true}, {3, false}, {6, false}};
    for (const auto& c : cases) {
        for (const auto& [name, bytes] : Snapshot()) DeleteFileAt(dir + name);
        int failures = c.failures;
        const auto real = fs.Ops.Append;
        // Each Append call fails while failures is still positive, counting down. With 2 failures
        // the first write succeeds on its third try; with 3 or 6 it never does.
        fs.Ops.Append = [&failures, real](const std::string& path, const std::string& text) {
            return failures-- > 0 ? false : real(path, text);
        };
        EXPECT_EQ(fs.NuovoProgramma("Show", dir, false), c.ok) << c.failures;
        // Append is restored so that the next case starts with real writes.
        fs.Ops.Append = real;
        // A failed creation leaves nothing behind: no program naming a page that is not there.
        const std::vector<std::string> made = {"Show.pr1", "Show_1.alf"};
        EXPECT_EQ(Names(), c.ok ? made : std::vector<std::string>{}) << c.failures;
    }
    // Appending a page whose line cannot be written takes the page back.
    ASSERT_TRUE(fs.NuovoProgramma("Show", dir, false));
    int calls = 0;
    const auto real = fs.Ops.Append;
    fs.Ops.Append = [&calls, real](const std::string& path, const std::string& text) {
        return ++calls == 1 ? real(path, text) : false;  // the page is made, its line fails
    };
    const auto before = Snapshot();
    // NuovaPagina returns false and removes the page it made, so the folder matches the earlier
    // snapshot.
    EXPECT_FALSE(fs.NuovaPagina("Show", dir));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(StoreEdit, ChangingFieldsOfAStepAndTheProgram) {
    SavedShow();
    // Step 1 in the writer's order comes out with six fields.
    ASSERT_TRUE(fs.ModificaPassoDiProg("Show", 1, "", 2, -1, 7, -1, -1, -1, dir));
    EXPECT_EQ(WorkingLines(), (TStringList{"P1=Show_1.alf/C1/M0/V1/L0/S5/O6", "P1=Show_2.alf/C2/M0/V7/L0//", "",
                                           "P1=Show_3.bmp/C0/M0/V1/L0"}));
    // A new file and the program's values; the values land on step 0 whatever step is edited.
    ASSERT_TRUE(fs.ModificaPassoDiProg("Show", 2, "Other.bmp", -1, 3, -1, -1, 8, -1, dir));
    EXPECT_EQ(WorkingLines(), (TStringList{"P1=Show_1.alf/C1/M0/V1/L0/S8/O6", "P1=Show_2.alf/C2/M0/V7/L0//", "",
                                           "P1=Other.bmp/C0/M3/V1/L0//"}));
    // PropDiProgramma returns the step's own M together with the program's S, which is taken from
    // step 0.
    EXPECT_EQ(fs.PropDiProgramma("Show", 2, dir).M, 3);
    EXPECT_EQ(fs.PropDiProgramma("Show", 2, dir).S, 8);

    // Fields in another order are replaced where they stand.
    Put("Odd.prg", Crlf({"P1=a.alf/L4/C1/M0/O2/S1"}));
    // Odd keeps its field order L, C, M, O, S. C, L and S are replaced in place, and an empty
    // sixth field is added at the end.
    ASSERT_TRUE(fs.ModificaPassoDiProg("Odd", 0, "", 9, -1, -1, 6, 3, -1, dir));
    EXPECT_EQ(Get("Odd.pr1"), Crlf({"P1=a.alf/L6/C9/M0/O2/S3/"}));
    const TParPasso odd = fs.PropDiProgramma("Odd", 0, dir);
    // V reads as 1 where the line has no V field.
    EXPECT_EQ((std::vector<int>{odd.C, odd.M, odd.V, odd.L, odd.S, odd.O}), (std::vector<int>{9, 0, 1, 6, 3, 2}));

    // No such step: only step 0 is rewritten; an empty program gets the empty line.
    ASSERT_TRUE(fs.ModificaPassoDiProg("Odd", 5, "x.alf", 1, 1, 1, 1, -1, -1, dir));
    EXPECT_EQ(Get("Odd.pr1"), Crlf({"P1=a.alf/L6/C9/M0/O2/S3/"}));
    ASSERT_TRUE(fs.NuovoProgramma("Blank", dir, true));
    // An empty program becomes the single line "P1=".
    ASSERT_TRUE(fs.ModificaPassoDiProg("Blank", 0, "x.alf", 1, -1, -1, -1, -1, -1, dir));
    EXPECT_EQ(Get("Blank.pr1"), Crlf({"P1="}));

    // Names that would reach outside the folder are refused and change nothing.
    const auto before = Snapshot();
    for (const char* bad : {"../x.alf", "a/b.alf", "x\r\nP1=y.alf"})
        EXPECT_FALSE(fs.ModificaPassoDiProg("Show", 0, bad, 1, -1, -1, -1, -1, -1, dir)) << bad;
    EXPECT_FALSE(fs.ModificaPassoDiProg("Missing", 0, "", 1, -1, -1, -1, -1, -1, dir));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(StoreEdit, DeletingStepsCountsSteps) {
    const struct {
        const char* what;
        int n, count, left;
        std::vector<std::string> want;
    } cases[] = {
        {"step 0 of three: the new step 0 has the old values", 0, 1, 2,
         {"P1=Show_2.alf/C1/M0/V1/L0/S5/O6", "", "P1=Show_3.bmp/C0/M0/V1/L0"}},
        {"two steps across a blank line", 1, 2, 1, {"P1=Show_1.alf/C1/M0/V1/L0/S5/O6", ""}},
        {"more than there are", 1, 10, 1, {"P1=Show_1.alf/C1/M0/V1/L0/S5/O6", ""}},
        {"the last one", 2, 1, 2, {"P1=Show_1.alf/C1/M0/V1/L0/S5/O6", "P1=Show_2.alf/C1/M0/V1/L0", ""}},
    };
    for (const auto& c : cases) {
        SavedShow();
        DeleteFileAt(dir + "Show.pr1");
        // EliminaPassoDiProg returns the number of steps left. Deleting step 0 moves S5/O6 onto
        // the new step 0, the blank line stays where it was, and a count past the end stops at the
        // last step.
        EXPECT_EQ(fs.EliminaPassoDiProg("Show", c.n, c.count, dir), c.left) << c.what;
        EXPECT_EQ(WorkingLines(), c.want) << c.what;
        // ResolvedPaths holds one entry for each step left after the call.
        EXPECT_EQ(fs.ResolvedPaths().size(), static_cast<size_t>(c.left)) << c.what;
    }
    // A step that is not there, or a count of none: nothing changes, not even a working copy.
    SavedShow();
    DeleteFileAt(dir + "Show.pr1");
    const auto before = Snapshot();
    // With nothing to delete, the call returns the current count, 3; a missing program gives -1.
    EXPECT_EQ(fs.EliminaPassoDiProg("Show", 3, 1, dir), 3);
    EXPECT_EQ(fs.EliminaPassoDiProg("Show", -1, 1, dir), 3);
    EXPECT_EQ(fs.EliminaPassoDiProg("Show", 0, 0, dir), 3);
    EXPECT_EQ(fs.EliminaPassoDiProg("Missing", 0, 1, dir), -1);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(StoreEdit, ExchangingMovingAndCopyingSteps) {
    const char* s0 = "P1=a.alf/C1/M0/V1/L0/S5/O6";
    const char* s1 = "P1=b.alf/C1/M0/V1/L0";
    const char* s2 = "P1=c.alf/C2/M0/V1/L0";
    const char* s3 = "P1=d.alf/C3/M0/V1/L0";
    const struct {
        int a, b, mode;
        bool changed;
        std::vector<std::string> want;
    } cases[] = {
        {1, 3, 0, true, {s0, s3, s2, s1}},
        {0, 2, 0, true, {"P1=c.alf/C2/M0/V1/L0/S5/O6", s1, s0, s3}},  // S and O follow step 0
        {1, 3, 1, true, {s0, s2, s3, s1}},
        {3, 1, 1, true, {s0, s3, s1, s2}},
        {3, 0, 1, true, {"P1=d.alf/C3/M0/V1/L0/S5/O6", s0, s1, s2}},
        {2, 1, 2, true, {s0, s2, s1, s2, s3}},
        {0, 3, 2, true, {"P1=a.alf/C1/M0/V1/L0/S5/O6", s1, s2, s0, s3}},
        {1, 1, 0, false, {s0, s1, s2, s3}},
        {1, 9, 0, false, {s0, s1, s2, s3}},  // a missing step changes nothing
        {1, 2, 7, false, {s0, s1, s2, s3}},  // nor does an unknown mode
    };
    // Mode 0 exchanges steps a and b, mode 1 moves step a to position b, and mode 2 inserts a copy
    // of step a before step b. In every case, whichever step ends up first carries S5/O6.
    for (const auto& c : cases) {
        // The blank line after step 0 makes step numbers differ from line numbers.
        Put("P.prg", Crlf({s0, "", s1, s2, s3}));
        DeleteFileAt(dir + "P.pr1");
        EXPECT_EQ(fs.CambiaPassiDiProg("P", c.a, c.b, c.mode, dir), c.changed) << c.a << c.b << c.mode;
        EXPECT_EQ(SplitLines(Get("P.pr1")), c.want) << c.a << c.b << c.mode;  // saved without blank lines
    }
    // A missing program is refused.
    EXPECT_FALSE(fs.CambiaPassiDiProg("Missing", 0, 1, 0, dir));

    // A program without steps has no step 0 to take the program values from.
    for (int mode : {0, 1, 2}) {
        Put("P.pr1", Crlf({"", "P1=/C1"}));
        // Every mode is refused, even when a and b are both 0.
        EXPECT_FALSE(fs.CambiaPassiDiProg("P", 0, 0, mode, dir)) << mode;
        EXPECT_FALSE(fs.CambiaPassiDiProg("P", 0, 1, mode, dir)) << mode;
        EXPECT_EQ(Get("P.pr1"), Crlf({"P1=/C1"})) << mode;
    }
}

TEST_F(StoreEdit, CopyAndPasteSteps) {
    SavedShow();
    // CopiaPasso returns the step's line as stored. Step 2 is the image line, since the blank line
    // is not counted; a missing step or program gives an empty string.
    const std::string line = fs.CopiaPasso("Show", 2, dir);
    EXPECT_EQ(line, "P1=Show_3.bmp/C0/M0/V1/L0");
    EXPECT_EQ(fs.CopiaPasso("Show", 3, dir), "");
    EXPECT_EQ(fs.CopiaPasso("Missing", 0, dir), "");

    // Mode 0 inserts before step 0, so the pasted line becomes step 0 and takes on S5/O6.
    ASSERT_TRUE(fs.IncollaPasso("Show", 0, 0, line, false, dir));
    EXPECT_EQ(WorkingLines(), (TStringList{"P1=Show_3.bmp/C0/M0/V1/L0/S5/O6", "P1=Show_1.alf/C1/M0/V1/L0/S5/O6",
                                           "P1=Show_2.alf/C1/M0/V1/L0", "P1=Show_3.bmp/C0/M0/V1/L0"}));
    // Mode 1 replaces step 2, so the count stays at 4.
    ASSERT_TRUE(fs.IncollaPasso("Show", 2, 1, "P1=New.alf/C4", true, dir));
    EXPECT_EQ(WorkingLines()[2], "P1=New.alf/C4");
    EXPECT_EQ(fs.NumPassiDiProgramma("Show", false, dir), 4);

    // Only one step line naming a page of the folder is pasted.
    const auto before = Snapshot();
    for (const char* bad : {"P1=../x.alf/C1", "P1=a.alf\r\nP1=b.alf", "P1=/C1", "", "P1=/etc/passwd"})
        EXPECT_FALSE(fs.IncollaPasso("Show", 1, 0, bad, false, dir)) << bad;
    EXPECT_FALSE(fs.IncollaPasso("Show", 9, 0, line, false, dir));  // no step 9
    EXPECT_FALSE(fs.IncollaPasso("Show", 1, 5, line, false, dir));  // no such mode
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(StoreEdit, RenamingAProgram) {
    SavedShow();
    // A working copy is added so that the rename has to move both files.
    Put("Show.pr1", "working");
    Put("Other.prg", "other");
    const auto before = Snapshot();
    EXPECT_FALSE(fs.RinominaProgramma("Show", "Other", dir));  // onto an existing name
    EXPECT_FALSE(fs.RinominaProgramma("Missing", "New", dir));
    EXPECT_FALSE(fs.RinominaProgramma("Show", "../New", dir));
    EXPECT_EQ(Snapshot(), before);

    // The second rename fails: the first is undone.
    TFailingRename fail;
    // failTarget makes only the rename onto New.prg fail.
    fail.failTarget = "New.prg";
    fs.Ops = fail.Install(TStoreFileOps::System());
    EXPECT_FALSE(fs.RinominaProgramma("Show", "New", dir));
    // The folder matches the snapshot, so the rename that had already happened was reversed.
    EXPECT_EQ(Snapshot(), before);
    fs.Ops = TStoreFileOps::System();

    ASSERT_TRUE(fs.RinominaProgramma("Show", "New", dir));
    EXPECT_EQ(Get("New.pr1"), "working");
    // New.prg holds the old saved text unchanged; the working copy moved with it.
    EXPECT_EQ(Get("New.prg"), before.at("Show.prg"));
    EXPECT_FALSE(Has("Show.pr1"));
    EXPECT_FALSE(Has("Show.prg"));
    EXPECT_EQ(fs.FileDaPasso("New", 0, dir), "");  // "working" has no step; pages keep their names
    ASSERT_TRUE(fs.RinominaProgramma("Other", "Only", dir));  // a saved file alone
    EXPECT_EQ(Get("Only.prg"), "other");
}

// A program whose pages (name + "_" + k) or a page whose name would begin with the
// temporary prefix, in any letter case, would read as another file's temporary copy:
// committing or discarding would then take the wrong files. Every way in refuses it,
// and the folder stays as it was.
TEST_F(StoreEdit, NamesThatReadAsTemporaryCopiesAreRefused) {
    // The bitmap is used by the image-page way below.
    TBitmap image(16, 8, TPixelFormat::pf1bit, clWhite);
    using TWay = std::function<bool(TFileSys&, const std::string& dir, const std::string& name)>;
    // Each programWays entry calls one store entry point with a candidate name and returns whether
    // it was accepted. programThere is set where a refusal must not come from the program being
    // absent.
    const struct {
        const char* way;
        bool programThere;  // a program of that name is in the folder already
        TWay accepted;
    } programWays[] = {
        {"new program", false, [](TFileSys& s, const std::string& d, const std::string& n) { return s.NuovoProgramma(n, d, false); }},
        {"new empty program", false, [](TFileSys& s, const std::string& d, const std::string& n) { return s.NuovoProgramma(n, d, true); }},
        {"rename onto it", false, [](TFileSys& s, const std::string& d, const std::string& n) { return s.RinominaProgramma("Show", n, d); }},
        {"rename from it", true, [](TFileSys& s, const std::string& d, const std::string& n) { return s.RinominaProgramma(n, "Other", d); }},
        {"appended page", true, [](TFileSys& s, const std::string& d, const std::string& n) { return s.NuovaPagina(n, d); }},
        {"inserted text page", true, [](TFileSys& s, const std::string& d, const std::string& n) { return s.NuovaPagina(n, 0, nullptr, "x", d); }},
        {"inserted image page", true, [&image](TFileSys& s, const std::string& d, const std::string& n) { return s.NuovaPagina(n, -1, &image, "", d); }},
        {"step change", true, [](TFileSys& s, const std::string& d, const std::string& n) { return s.ModificaPassoDiProg(n, 0, "", 2, -1, -1, -1, -1, -1, d); }},
        {"step exchange", true, [](TFileSys& s, const std::string& d, const std::string& n) { return s.CambiaPassiDiProg(n, 0, 0, 2, d); }},
        {"step paste", true, [](TFileSys& s, const std::string& d, const std::string& n) { return s.IncollaPasso(n, 0, 0, "P1=Show_1.alf/C1", false, d); }},
        {"step delete", true, [](TFileSys& s, const std::string& d, const std::string& n) { return s.EliminaPassoDiProg(n, 0, 1, d) >= 0; }},
        {"program exists", true, [](TFileSys& s, const std::string& d, const std::string& n) { return s.EsisteProgramma(n, d); }},
        {"program list", true, [](TFileSys& s, const std::string& d, const std::string& n) {
             TStringList list;
             s.Programmi(list, d);
             // "program list" counts as accepted when the name appears in the list Programmi
             // returns.
             return std::find(list.begin(), list.end(), n) != list.end();
         }},
        {"mark deleted", true, [](TFileSys& s, const std::string& d, const std::string& n) { return s.EliminaProgramma(n, d); }},
        {"page name made", false, [](TFileSys& s, const std::string& d, const std::string& n) { return !s.NomeFileNuovo(d + n + ".alf").empty(); }},
    };
    // pageWays do the same for a page name, each acting on the saved program Show.
    const struct {
        const char* way;
        TWay accepted;
    } pageWays[] = {
        {"step's new file", [](TFileSys& s, const std::string& d, const std::string& p) { return s.ModificaPassoDiProg("Show", 0, p, -1, -1, -1, -1, -1, -1, d); }},
        {"pasted before a step", [](TFileSys& s, const std::string& d, const std::string& p) { return s.IncollaPasso("Show", 0, 0, "P1=" + p + "/C1", false, d); }},
        {"pasted over a step", [](TFileSys& s, const std::string& d, const std::string& p) { return s.IncollaPasso("Show", 0, 1, "P1=" + p + "/C1", false, d); }},
        {"page deleted", [](TFileSys& s, const std::string& d, const std::string& p) { return s.EliminaFile(p, d, true); }},
        {"page exists", [](TFileSys& s, const std::string& d, const std::string& p) { return s.EsisteFile(p, d); }},
        {"preview", [](TFileSys& s, const std::string& d, const std::string& p) { return !s.FilePreview(p, d).empty(); }},
    };
    // reset clears pending marks, deletes every file and rewrites Show.prg with its one page, so
    // each way starts from the same folder.
    const auto reset = [this] {
        fs.Resetta(dir);
        for (const auto& [name, bytes] : Snapshot()) DeleteFileAt(dir + name);
        Put("Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0"}));
        Put("Show_1.alf", "show");
    };
    // The names cover the prefix in three letter cases, plus "Tmp" and "tMP", whose pages would
    // begin with the prefix followed by "_".
    for (const std::string name : {"Tmp_Show", "tmp_show", "TMP_X", "Tmp", "tMP"})
        for (const auto& w : programWays) {
            reset();
            // Where the way needs an existing program, one is written under the candidate name.
            if (w.programThere) Put(name + ".prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0"}));
            const auto before = Snapshot();
            EXPECT_FALSE(w.accepted(fs, dir, name)) << w.way << " " << name;
            EXPECT_EQ(Snapshot(), before) << w.way << " " << name;
            // The "mark deleted" way must not record the name either.
            EXPECT_TRUE(fs.PendingDeletions().empty()) << w.way << " " << name;
        }
    for (const std::string page : {"Tmp_Show_1.alf", "tmp_show_1.alf", "TMP_a.bmp"})
        for (const auto& w : pageWays) {
            reset();
            // The page file is present, so the existence and preview ways would have something to
            // find.
            Put(page, "pending");
            const auto before = Snapshot();
            EXPECT_FALSE(w.accepted(fs, dir, page)) << w.way << " " << page;
            EXPECT_EQ(Snapshot(), before) << w.way << " " << page;
        }

    // Names that only look alike are still names.
    reset();
    // Each look-alike name creates a program with its first page.
    for (const char* name : {"Tm", "Tmp2", "Tmpx_Show", "ATmp_Show"}) EXPECT_TRUE(fs.NuovoProgramma(name, dir, false)) << name;
    // A dot inside the name is kept. NomeFileNuovo puts the number before the last extension,
    // after "Tmp.Show".
    EXPECT_TRUE(fs.RinominaProgramma("Show", "Tmp.Show", dir));
    EXPECT_EQ(fs.NomeFileNuovo(dir + "Tmp.Show.alf"), dir + "Tmp.Show_1.alf");
    EXPECT_TRUE(fs.NuovaPagina("Tmp.Show", dir));
    // The project commits whole, every page with it.
    ASSERT_TRUE(fs.SalvaProgetto(dir));
    // Tmp.Show's working copy, holding the saved step and the appended one, becomes its .prg.
    EXPECT_EQ(Get("Tmp.Show.prg"), Crlf({"P1=Show_1.alf/C1/M0/V1/L0"}) + "\r\nP1=Tmp.Show_1.alf/C1/M0/V1/L0");
    EXPECT_EQ(Get("Tmp2.prg"), "P1=Tmp2_1.alf/C1/M0/V1/L0");
    // The renamed program's original page is still Show_1.alf, and every look-alike's first page
    // has been committed.
    for (const char* page : {"Show_1.alf", "Tmp.Show_1.alf", "Tm_1.alf", "Tmp2_1.alf", "Tmpx_Show_1.alf", "ATmp_Show_1.alf"})
        EXPECT_TRUE(Has(page)) << page;
    EXPECT_FALSE(fs.IsProjectDifferent(dir));
}

// Names beyond ASCII are 1252 in the program (and in the step lines); on disk they are UTF-8.
TEST_F(StoreEdit, NamesBeyondAsciiInAFolderBeyondAscii) {
    // The folder name contains a byte beyond ASCII.
    const std::string folder = dir + "R\xE9sultats/";
    ASSERT_TRUE(CreateDir(folder));
    ASSERT_TRUE(fs.NuovoProgramma("L\xE4ufer", folder, false));
    std::string lines;
    ASSERT_TRUE(ReadFileBytes(folder + "L\xE4ufer.pr1", lines));
    // The step line keeps the single-byte form of the name.
    EXPECT_EQ(lines, "P1=L\xE4ufer_1.alf/C1/M0/V1/L0");
    ASSERT_TRUE(fs.SalvaProgetto(folder));
    // onDisk is the same folder spelled in the multibyte form; after the commit, both files are
    // found there.
    const std::string onDisk = dir + "R\xC3\xA9sultats/";
    EXPECT_TRUE(std::filesystem::is_regular_file(onDisk + "L\xC3\xA4ufer.prg"));
    EXPECT_TRUE(std::filesystem::is_regular_file(onDisk + "L\xC3\xA4ufer_1.alf"));
    TStringList programs;
    fs.Programmi(programs, folder);
    // Programmi reports the name in its single-byte form.
    EXPECT_EQ(programs, TStringList{"L\xE4ufer"});

    ASSERT_TRUE(fs.RinominaProgramma("L\xE4ufer", "K\xF6nig", folder));
    EXPECT_TRUE(std::filesystem::is_regular_file(onDisk + "K\xC3\xB6nig.prg"));
    EXPECT_FALSE(std::filesystem::exists(onDisk + "L\xC3\xA4ufer.prg"));
    // FileDaPasso returns the page under its old name, with the single-byte folder path, because
    // renaming the program moves no pages.
    EXPECT_EQ(fs.FileDaPasso("K\xF6nig", 0, folder), folder + "L\xE4ufer_1.alf");
    // EsisteFile finds that page through its single-byte name.
    EXPECT_TRUE(fs.EsisteFile("L\xE4ufer_1.alf", folder));
}
