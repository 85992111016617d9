// Reading programs and pages from a project folder.
#include "StoreFixture.h"

namespace {

class StoreRead : public StoreTest {};

}  // namespace

TEST_F(StoreRead, EveryReadPrefersTheWorkingCopy) {
    Put("Show.prg", Crlf({"P1=Old_1.alf/C1/S1/O1"}));
    Put("Show.pr1", Crlf({"", "P1=New_1.alf/C3/M2/V4/L5/S6/O7", "P1=New_2.bmp/C0"}));
    EXPECT_EQ(fs.NumPassiDiProgramma("Show", false, dir), 2);
    EXPECT_EQ(fs.FileDaPasso("Show", 1, dir), dir + "New_2.bmp");
    const TParPasso p = fs.PropDiProgramma("Show", 1, dir);
    EXPECT_EQ(p.File, "New_2.bmp");
    EXPECT_EQ(p.C, 0);
    EXPECT_EQ(p.S, 6);  // the program's values come from step 0
    EXPECT_EQ(p.O, 7);

    // Without the working copy the saved file is read.
    ASSERT_TRUE(DeleteFileAt(dir + "Show.pr1"));
    EXPECT_EQ(fs.NumPassiDiProgramma("Show", true, dir), 1);
    EXPECT_EQ(fs.FileDaPasso("Show", 0, dir), dir + "Old_1.alf");
}

TEST_F(StoreRead, StepRecordOfAProgram) {
    Put("Show.prg", Crlf({"P1=a.alf/C1/M2/V3/L4/S5/O6", "P1=b.alf/C7/M8/V9/L1/S2/O3"}));
    Put("Empty.prg", "\r\n\r\n");
    const struct {
        const char* name;
        int n;
        TParPasso want;
    } cases[] = {
        {"Show", 0, {"a.alf", 1, 2, 3, 4, 5, 6}},
        {"Show", 1, {"b.alf", 7, 8, 9, 1, 5, 6}},    // S and O of step 0, not its own
        {"Show", 2, {"", -1, 0, 1, 0, 5, 6}},        // no such step
        {"Show", -1, {"", -1, 0, 1, 0, 5, 6}},
        {"Empty", 0, {"", -1, 0, 1, 0, -1, -1}},
        {"Missing", 0, {"", -1, 0, 1, 0, -1, -1}},
        {"../Show", 0, {"", -1, 0, 1, 0, -1, -1}},
    };
    for (const auto& c : cases) {
        const TParPasso p = fs.PropDiProgramma(c.name, c.n, dir);
        EXPECT_EQ(p.File, c.want.File) << c.name << " " << c.n;
        EXPECT_EQ((std::vector<int>{p.C, p.M, p.V, p.L, p.S, p.O}),
                  (std::vector<int>{c.want.C, c.want.M, c.want.V, c.want.L, c.want.S, c.want.O}))
            << c.name << " " << c.n;
    }
    // The list forms.
    EXPECT_EQ(fs.PropDiProgramma(TStringList{"", "P1=/C1"}), "S0/O0");
    EXPECT_EQ(fs.PosDaPasso(TStringList{"", "P1=/C1"}, 0), -1);
    EXPECT_EQ(fs.PropDiProgramma(TStringList{"x", "P1=a/S3/O4"}), "S3/O4");
    TStringList list = {" ", "P1=a", "", "\t", "b"};
    fs.PulisciStringList(list);
    EXPECT_EQ(list, (TStringList{"P1=a", "b"}));
}

TEST_F(StoreRead, StepPathsResolveTemporaryCopiesFirst) {
    Put("a.alf");
    Put("Tmp_a.alf");
    Put("b.bmp");
    Put("Tmp_c.bmp");
    Put("../outside.alf", "x");  // beside the project folder
    const TStringList lines = {"P1=a.alf", "P1=b.bmp", "", "P1=c.bmp/C1", "P1=gone.alf", "P1=../outside.alf",
                               "P1=/C1"};
    EXPECT_EQ(fs.NumPassiDiStringList(lines, dir), 5);
    EXPECT_EQ(fs.ResolvedPaths(),
              (TStringList{dir + "Tmp_a.alf", dir + "b.bmp", dir + "Tmp_c.bmp", "", ""}));
    // Without a folder the steps are only counted.
    EXPECT_EQ(fs.NumPassiDiStringList(lines, ""), 5);
    EXPECT_TRUE(fs.ResolvedPaths().empty());

    // A step naming a file outside the folder is never handed out.
    Put("Out.prg", Crlf({"P1=../outside.alf", "P1=/etc/passwd"}));
    EXPECT_EQ(fs.FileDaPasso("Out", 0, dir), "");
    EXPECT_EQ(fs.FileDaPasso("Out", 1, dir), "");
    EXPECT_EQ(fs.FileDaPasso("Out", 2, dir), "");
    EXPECT_EQ(fs.FileDaPasso("Missing", 0, dir), "");
    EXPECT_EQ(fs.NumPassiDiProgramma("Missing", false, dir), 0);
}

TEST_F(StoreRead, ExistenceAndPreview) {
    Put("Saved.prg");
    Put("Working.pr1");
    Put("page.alf");
    Put("Tmp_new.bmp");
    ASSERT_TRUE(CreateDir(dir + "Folder.prg"));
    EXPECT_TRUE(fs.EsisteProgramma("Saved", dir));
    EXPECT_TRUE(fs.EsisteProgramma("Working", dir));
    EXPECT_FALSE(fs.EsisteProgramma("Folder", dir));
    EXPECT_FALSE(fs.EsisteProgramma("Missing", dir));
    EXPECT_FALSE(fs.EsisteProgramma("", dir));

    const struct {
        std::string file;
        bool exists;
        std::string preview;
    } cases[] = {
        {"page.alf", true, dir + "page.alf"},
        {"/elsewhere/page.alf", true, ""},  // EsisteFile drops the folder part
        {"new.bmp", true, dir + "Tmp_new.bmp"},
        {"missing.alf", false, dir + "missing.alf"},
        {"..", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fs.EsisteFile(c.file, dir), c.exists) << c.file;
        EXPECT_EQ(fs.FilePreview(c.file, dir), c.preview) << c.file;
    }
    // The folder may come without its trailing separator.
    EXPECT_TRUE(fs.EsisteFile("page.alf", dir.substr(0, dir.size() - 1)));
}

TEST_F(StoreRead, ProgramListOncePerNameWithoutDeleted) {
    for (const char* n : {"Show.prg", "Show.pr1", "intro.pr1", "Alpha.prg", "alpha.pr1", "Notes.txt", "Tmp_x.bmp",
                          "Upper.PRG"})
        Put(n);
    TStringList list = {"stale"};
    ASSERT_TRUE(fs.Programmi(list, dir));
    EXPECT_EQ(list, (TStringList{"Alpha", "intro", "Show"}));

    ASSERT_TRUE(fs.EliminaProgramma("Show", dir));
    ASSERT_TRUE(fs.Programmi(list, dir));
    EXPECT_EQ(list, (TStringList{"Alpha", "intro"}));
    EXPECT_TRUE(Has("Show.prg"));  // marking touches no file
    EXPECT_TRUE(Has("Show.pr1"));

    EXPECT_FALSE(fs.Programmi(list, ""));
}

TEST_F(StoreRead, ImagesByExactExtensionWithoutTemporaryCopies) {
    for (const char* n : {"a.bmp", "b.PNG", "Tmp_c.bmp", "d.png", "e.avi", "f.txt", "g.targa", "h.tga", "i.alf",
                          "noext"})
        Put(n);
    TStringList list = {"stale"};
    EXPECT_EQ(fs.TrovaImmagini(list, dir), 5);
    EXPECT_EQ(list, (TStringList{"a.bmp", "d.png", "e.avi", "g.targa", "h.tga"}));

    const TStringList& exts = fs.ImageExtensions();
    EXPECT_EQ(exts.size(), 33u);  // the two texts join into one list: ".tga," then ".targa"
    EXPECT_EQ(exts.front(), ".tif");
    EXPECT_EQ(exts.back(), ".avi");
    EXPECT_EQ(fs.TempPrefix(), "Tmp_");
    EXPECT_EQ(fs.WorkingExt(), ".pr1");
}

TEST_F(StoreRead, NewFileNameSkipsTakenNamesAndTemporaryCopies) {
    Put("Show_1.alf");
    Put("Tmp_Show_2.alf");
    ASSERT_TRUE(CreateDir(dir + "Show_3.alf"));  // a folder takes a name too
    EXPECT_EQ(fs.NomeFileNuovo(dir + "Show.alf"), dir + "Show_4.alf");
    EXPECT_EQ(fs.NomeFileNuovo(dir + "Other.bmp"), dir + "Other_1.bmp");
    EXPECT_EQ(fs.NomeFileNuovo(dir + ".."), "");
    EXPECT_EQ(fs.NomeFileNuovo(dir), "");
}

TEST_F(StoreRead, NewFileNameFailsWhenEveryTryIsTaken) {
    // 9999 tries: the last free one is found, and nothing once it is taken too.
    for (int k = 1; k < 9999; ++k) Put("P_" + std::to_string(k) + ".alf");
    EXPECT_EQ(fs.NomeFileNuovo(dir + "P.alf"), dir + "P_9999.alf");
    Put("Tmp_P_9999.alf");
    EXPECT_EQ(fs.NomeFileNuovo(dir + "P.alf"), "");
}

// A step may name its page in another letter case than the folder spells it (a
// project copied from a system that ignores case): every read finds the page as
// the folder spells it, its temporary copy first, and a commit puts the copy over it.
TEST_F(StoreRead, PagesAreFoundWhateverTheCaseTheStepGives) {
    Put("Show.prg", Crlf({"P1=show_1.alf/C1/M0/V1/L0", "P1=SHOW_2.BMP/C0/M0/V1/L0", "P1=show_3.alf/C1"}));
    Put("Show_1.alf", "one");
    Put("Show_2.bmp", "old");
    Put("Tmp_show_2.bmp", "new");
    EXPECT_EQ(fs.NumPassiDiProgramma("Show", false, dir), 3);
    EXPECT_EQ(fs.ResolvedPaths(), (TStringList{dir + "Show_1.alf", dir + "Tmp_show_2.bmp", ""}));
    EXPECT_EQ(fs.FileDaPasso("Show", 0, dir), dir + "Show_1.alf");
    EXPECT_EQ(fs.FileDaPasso("Show", 1, dir), dir + "Show_2.bmp");
    EXPECT_EQ(fs.FileDaPasso("Show", 2, dir), dir + "show_3.alf");  // not made: as the step names it
    EXPECT_EQ(fs.FilePreview("show_1.alf", dir), dir + "Show_1.alf");
    EXPECT_EQ(fs.FilePreview("SHOW_2.BMP", dir), dir + "Tmp_show_2.bmp");
    EXPECT_EQ(fs.FilePreview("show_3.alf", dir), dir + "show_3.alf");
    EXPECT_TRUE(fs.EsisteFile("SHOW_1.ALF", dir));
    EXPECT_TRUE(fs.EsisteFile(dir + "show_2.bmp", dir));
    EXPECT_FALSE(fs.EsisteFile("show_3.alf", dir));

    ASSERT_TRUE(fs.SalvaProgetto(dir));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Show.prg", "Show_1.alf", "Show_2.bmp"}));
    EXPECT_EQ(Get("Show_2.bmp"), "new");
    Put("Show.pr1", Crlf({"P1=SHOW_2.BMP/C0/M0/V1/L0"}));
    Put("Tmp_sHoW_2.bmp", "newer");
    ASSERT_TRUE(fs.SalvaProgramma("Show", dir));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Show.prg", "Show_1.alf", "Show_2.bmp"}));
    EXPECT_EQ(Get("Show_2.bmp"), "newer");
}

// Only a file that begins with the temporary prefix as the store writes it is a
// temporary copy (and only those are committed or discarded as one): a "tmp_" or
// "TMP_" file is not shown in its page's place, and clean-up takes it as any other.
TEST_F(StoreRead, OnlyThePrefixAsTheStoreWritesItMakesATemporaryCopy) {
    Put("Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0", "P1=Show_2.bmp/C0/M0/V1/L0"}));
    Put("Show_1.alf", "one");
    Put("tmp_Show_1.alf", "not a copy");
    Put("TMP_Show_2.bmp", "not a copy either");
    EXPECT_EQ(fs.NumPassiDiProgramma("Show", false, dir), 2);
    EXPECT_EQ(fs.ResolvedPaths(), (TStringList{dir + "Show_1.alf", ""}));
    EXPECT_EQ(fs.FilePreview("Show_1.alf", dir), dir + "Show_1.alf");
    EXPECT_EQ(fs.FilePreview("Show_2.bmp", dir), dir + "Show_2.bmp");
    EXPECT_TRUE(fs.EsisteFile("Show_1.alf", dir));
    EXPECT_FALSE(fs.EsisteFile("Show_2.bmp", dir));
    EXPECT_FALSE(fs.IsProjectDifferent(dir));

    ASSERT_TRUE(fs.SalvaProgramma("Show", dir));
    EXPECT_EQ(Get("Show_1.alf"), "one");
    EXPECT_FALSE(Has("Show_2.bmp"));
    ASSERT_TRUE(fs.SalvaProgetto(dir));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Show.prg", "Show_1.alf"}));
    EXPECT_EQ(Get("Show_1.alf"), "one");
}
