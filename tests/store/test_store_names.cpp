// Program names as the file system the projects come from holds them: one program a
// name whatever its letter case, and only names the operator can tell apart and the
// folder can hold.
#include <algorithm>
#include <functional>

#include "Bitmap.h"
#include "StoreFixture.h"

namespace {

class StoreProgramNames : public StoreTest {
protected:
    // A committed program Show of two steps, with its pages.
    void SavedShow() {
        Put("Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0/S5/O6", "P1=Show_2.alf/C1/M0/V1/L0"}));
        Put("Show_1.alf", "one");
        Put("Show_2.alf", "two");
    }
    void Clear() {
        fs.Resetta(dir);
        for (const auto& [name, bytes] : Snapshot()) DeleteFileAt(dir + name);
    }
    TStringList Listed() {
        TStringList list;
        EXPECT_TRUE(fs.Programmi(list, dir));
        return list;
    }
};

}  // namespace

// The three ways two spellings of one name became two programs, or none.
TEST_F(StoreProgramNames, ANameInAnotherCaseIsTheSameProgram) {
    // A new SHOW beside a committed Show is refused as existing.
    SavedShow();
    const auto before = Snapshot();
    for (const bool empty : {false, true}) {
        EXPECT_FALSE(fs.NuovoProgramma("SHOW", dir, empty)) << empty;
        EXPECT_FALSE(fs.NuovoProgramma("show", dir, empty)) << empty;
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(fs.SalvaProgetto(dir));
    EXPECT_EQ(Listed(), TStringList{"Show"});
    TFileSys fresh;
    TStringList list;
    ASSERT_TRUE(fresh.Programmi(list, dir));
    EXPECT_EQ(list, TStringList{"Show"});

    // Deleting show deletes Show.
    EXPECT_TRUE(fs.EliminaProgramma("show", dir));
    EXPECT_TRUE(fs.SalvaProgetto(dir));
    EXPECT_EQ(Names(), std::vector<std::string>{});  // its pages went with it, nothing names them
    EXPECT_TRUE(Listed().empty());
    EXPECT_FALSE(fs.IsProjectDifferent(dir));

    // A new empty show, deleted as Show: nothing of it is left.
    Clear();
    ASSERT_TRUE(fs.NuovoProgramma("show", dir, true));
    EXPECT_TRUE(fs.EliminaProgramma("Show", dir));
    EXPECT_TRUE(fs.SalvaProgetto(dir));
    EXPECT_EQ(Names(), std::vector<std::string>{});
    EXPECT_TRUE(Listed().empty());
    EXPECT_FALSE(fs.IsProjectDifferent(dir));

    // The same with the committed Show there: the new show is refused, Show goes.
    Clear();
    SavedShow();
    EXPECT_FALSE(fs.NuovoProgramma("show", dir, true));
    EXPECT_TRUE(fs.EliminaProgramma("Show", dir));
    EXPECT_TRUE(fs.SalvaProgetto(dir));
    EXPECT_EQ(Names(), std::vector<std::string>{});
    EXPECT_TRUE(Listed().empty());

    // Accented letters fold too.
    Clear();
    ASSERT_TRUE(WriteFileAtomic(dir + "Caf\xE9.prg", Crlf({"P1=Caf\xE9_1.alf/C1/M0/V1/L0"})));
    EXPECT_FALSE(fs.NuovoProgramma("CAF\xC9", dir, true));
    EXPECT_TRUE(fs.EsisteProgramma("caf\xE9", dir));
    EXPECT_FALSE(fs.EsisteProgramma("cafe", dir));
    EXPECT_EQ(Names(), std::vector<std::string>{"Caf\xC3\xA9.prg"});  // as the system names it
}

// Every operation given the name in another case works on the program's own files,
// under the spelling they have.
TEST_F(StoreProgramNames, EveryOperationFindsTheProgramWhateverTheCase) {
    TBitmap image(8, 4, TPixelFormat::pf1bit, clWhite);
    using TOp = std::function<bool(TFileSys&, const std::string& dir)>;
    const std::string Gone = "<gone>";
    const std::string saved = Crlf({"P1=Show_1.alf/C1/M0/V1/L0/S5/O6", "P1=Show_2.alf/C1/M0/V1/L0"});
    const struct {
        const char* what;
        TOp op;
        TFolderSnapshot changed;  // the files that differ from the committed Show afterwards
    } cases[] = {
        {"exists", [](TFileSys& s, const std::string& d) { return s.EsisteProgramma("SHOW", d); }, {}},
        {"steps", [](TFileSys& s, const std::string& d) { return s.NumPassiDiProgramma("sHoW", false, d) == 2; }, {}},
        {"page of a step", [](TFileSys& s, const std::string& d) { return s.FileDaPasso("SHOW", 1, d) == d + "Show_2.alf"; }, {}},
        {"step record", [](TFileSys& s, const std::string& d) {
             const TParPasso p = s.PropDiProgramma("show", 1, d);
             return p.File == "Show_2.alf" && p.S == 5 && p.O == 6;
         }, {}},
        {"appended page", [](TFileSys& s, const std::string& d) { return s.NuovaPagina("SHOW", d); },
         {{"Show.pr1", saved + "\r\nP1=Show_3.alf/C1/M0/V1/L0"}, {"Show_3.alf", ""}}},
        {"inserted image page", [&image](TFileSys& s, const std::string& d) { return s.NuovaPagina("show", -1, &image, "", d); },
         {{"Show.pr1", saved + "P1=Show_1.bmp/C0/M0/V1/L0\r\n"}, {"Tmp_Show_1.bmp", "<image>"}}},
        {"step change", [](TFileSys& s, const std::string& d) { return s.ModificaPassoDiProg("SHOW", 1, "", 7, -1, -1, -1, -1, -1, d); },
         {{"Show.pr1", Crlf({"P1=Show_1.alf/C1/M0/V1/L0/S5/O6", "P1=Show_2.alf/C7/M0/V1/L0//"})}}},
        {"step delete", [](TFileSys& s, const std::string& d) { return s.EliminaPassoDiProg("SHOW", 1, 1, d) == 1; },
         {{"Show.pr1", Crlf({"P1=Show_1.alf/C1/M0/V1/L0/S5/O6"})}}},
        {"step exchange", [](TFileSys& s, const std::string& d) { return s.CambiaPassiDiProg("SHOW", 0, 1, 0, d); },
         {{"Show.pr1", Crlf({"P1=Show_2.alf/C1/M0/V1/L0/S5/O6", "P1=Show_1.alf/C1/M0/V1/L0/S5/O6"})}}},
        {"step copy", [](TFileSys& s, const std::string& d) { return s.CopiaPasso("SHOW", 1, d) == "P1=Show_2.alf/C1/M0/V1/L0"; },
         {{"Show.pr1", saved}}},
        {"step paste", [](TFileSys& s, const std::string& d) { return s.IncollaPasso("show", 1, 1, "P1=Show_1.alf/C3", false, d); },
         {{"Show.pr1", Crlf({"P1=Show_1.alf/C1/M0/V1/L0/S5/O6", "P1=Show_1.alf/C3"})}}},
        {"rename", [](TFileSys& s, const std::string& d) { return s.RinominaProgramma("SHOW", "Intro", d); },
         {{"Show.prg", Gone}, {"Intro.prg", saved}}},
        {"rename to another case of itself", [](TFileSys& s, const std::string& d) { return s.RinominaProgramma("show", "SHOW", d); },
         {{"Show.prg", Gone}, {"SHOW.prg", saved}}},
        {"delete and commit", [](TFileSys& s, const std::string& d) { return s.EliminaProgramma("SHOW", d) && s.SalvaProgetto(d); },
         {{"Show.prg", Gone}, {"Show_1.alf", Gone}, {"Show_2.alf", Gone}}},
        {"edit and commit one", [](TFileSys& s, const std::string& d) {
             return s.NuovaPagina("Show", d) && s.SalvaProgramma("SHOW", d);
         },
         {{"Show.prg", saved + "\r\nP1=Show_3.alf/C1/M0/V1/L0"}, {"Show_3.alf", ""}}},
    };
    for (const auto& c : cases) {
        Clear();
        SavedShow();
        TFolderSnapshot want = Snapshot();
        for (const auto& [name, bytes] : c.changed) {
            if (bytes == Gone) want.erase(name);
            else want[name] = bytes;
        }
        EXPECT_TRUE(c.op(fs, dir)) << c.what;
        TFolderSnapshot got = Snapshot();
        if (got.count("Tmp_Show_1.bmp")) got["Tmp_Show_1.bmp"] = "<image>";
        EXPECT_EQ(got, want) << c.what;
    }

    // Another program cannot take the name in any case.
    Clear();
    SavedShow();
    Put("Intro.prg", Crlf({"P1=Intro_1.alf/C1/M0/V1/L0"}));
    const auto before = Snapshot();
    EXPECT_FALSE(fs.RinominaProgramma("Intro", "SHOW", dir));
    EXPECT_FALSE(fs.RinominaProgramma("INTRO", "show", dir));
    EXPECT_EQ(Snapshot(), before);
}

// A name with a blank at either end, or with a byte 1252 leaves undefined, looks like
// another; a name whose files (the pages up to _9999 and their temporary copies) the
// folder cannot hold, counted in the bytes the system stores, would half work. Both
// are refused on every way in, and such files in the folder are not programs.
TEST_F(StoreProgramNames, NamesThatLookAlikeOrDoNotFitAreRefused) {
    TBitmap image(8, 4, TPixelFormat::pf1bit, clWhite);
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {"Show ", false}, {" Show", false}, {"Show\xA0", false}, {"\xA0Show", false}, {"Sh ow", true},
        {"Show\x81", false}, {"\x8DShow", false}, {"Sh\x8Fow", false}, {"Show\x90", false}, {"Show\x9D", false},
        {"Show\x80\x9C\xFF", true},
        // Tmp_ + name + _9999.bmp is the longest name the store makes: 13 bytes beyond the name's.
        {std::string(242, 'a'), true}, {std::string(243, 'a'), false}, {std::string(246, 'a'), false},
        {std::string(121, '\xE9'), true},        // 2 bytes each on disk
        {std::string(121, '\xE9') + "a", false},
        {std::string(80, '\x80') + "ab", true},  // 3 bytes each
        {std::string(81, '\x80'), false},
    };
    for (const auto& c : cases) {
        Clear();
        SavedShow();
        const auto before = Snapshot();
        const std::string what = std::to_string(c.name.size()) + " " + c.name;
        if (!c.accepted) {
            EXPECT_FALSE(fs.NuovoProgramma(c.name, dir, false)) << what;
            EXPECT_FALSE(fs.NuovoProgramma(c.name, dir, true)) << what;
            EXPECT_FALSE(fs.RinominaProgramma("Show", c.name, dir)) << what;
            EXPECT_FALSE(fs.EliminaProgramma(c.name, dir)) << what;
            EXPECT_FALSE(fs.IsProjectDifferent(dir)) << what;
            EXPECT_EQ(Snapshot(), before) << what;
            continue;
        }
        ASSERT_TRUE(fs.NuovoProgramma(c.name, dir, false)) << what;
        ASSERT_TRUE(fs.NuovaPagina(c.name, -1, &image, "", dir)) << what;
        ASSERT_TRUE(fs.NuovaPagina(c.name, dir)) << what;
        EXPECT_TRUE(FileExists(dir + "Tmp_" + c.name + "_1.bmp")) << what;
        EXPECT_TRUE(fs.SalvaProgetto(dir)) << what;
        EXPECT_FALSE(fs.IsProjectDifferent(dir)) << what;
        const TStringList listed = Listed();
        EXPECT_EQ(listed.size(), 2u) << what;
        EXPECT_NE(std::find(listed.begin(), listed.end(), c.name), listed.end()) << what;
        EXPECT_EQ(fs.NumPassiDiProgramma(c.name, false, dir), 3) << what;
        for (const char* page : {"_1.alf", "_1.bmp", "_2.alf"}) EXPECT_TRUE(FileExists(dir + c.name + page)) << what;
        ASSERT_TRUE(fs.RinominaProgramma(c.name, "Renamed", dir)) << what;
        ASSERT_TRUE(fs.RinominaProgramma("Renamed", c.name, dir)) << what;
        EXPECT_TRUE(fs.EliminaProgramma(c.name, dir)) << what;
        EXPECT_TRUE(fs.SalvaProgetto(dir)) << what;
        EXPECT_EQ(Snapshot(), before) << what;
    }

    // Files of such names in the folder are not listed as programs.
    Clear();
    for (const std::string name : {"Show .prg", " Show.pr1", "Show\x81.prg", "Show\x9D.pr1"})
        ASSERT_TRUE(WriteFileAtomic(dir + name, "")) << name;
    ASSERT_TRUE(WriteFileAtomic(dir + "Show.prg", ""));
    EXPECT_EQ(Listed(), TStringList{"Show"});
}

// A page name is chosen free in every letter case: on the system the project comes
// from, Show_1.alf and SHOW_1.alf are one file.
TEST_F(StoreProgramNames, NewPageNamesAreFreeInEveryCase) {
    Put("SHOW_1.alf", "another program's page");
    Put("tmp_show_2.alf");
    ASSERT_TRUE(WriteFileAtomic(dir + "\xC9T\xC9_1.alf", "x"));
    EXPECT_EQ(fs.NomeFileNuovo(dir + "Show.alf"), dir + "Show_3.alf");
    EXPECT_EQ(fs.NomeFileNuovo(dir + "show.ALF"), dir + "show_3.ALF");
    EXPECT_EQ(fs.NomeFileNuovo(dir + "\xE9t\xE9.alf"), dir + "\xE9t\xE9_2.alf");
    ASSERT_TRUE(fs.NuovoProgramma("Show", dir, false));
    EXPECT_EQ(Get("Show.pr1"), "P1=Show_3.alf/C1/M0/V1/L0");
    EXPECT_EQ(Get("SHOW_1.alf"), "another program's page");

    // No page name at all when the temporary copy of the first would not fit.
    EXPECT_EQ(fs.NomeFileNuovo(dir + std::string(242, 'p') + ".alf"), dir + std::string(242, 'p') + "_1.alf");
    EXPECT_EQ(fs.NomeFileNuovo(dir + std::string(246, 'p') + ".alf"), "");
    EXPECT_EQ(fs.NomeFileNuovo(dir + std::string(123, '\xE9') + ".alf"), "");
}

// Page names given to a step follow the same rules: told apart, and with room for
// their temporary copy.
TEST_F(StoreProgramNames, PageNamesThatLookAlikeOrDoNotFitAreRefused) {
    const struct {
        std::string page;
        bool accepted;
    } cases[] = {
        {"Page\x81.alf", false}, {"Pa\x9Dge.bmp", false}, {"Page.alf\xA0", false}, {"\xA0Page.alf", false},
        {std::string(247, 'p') + ".alf", true},  // Tmp_ + 251 bytes
        {std::string(248, 'p') + ".alf", false},
        {std::string(123, '\xE4') + ".alf", true},   // two bytes each on disk: Tmp_ + 250
        {std::string(124, '\xE4') + ".alf", false},
    };
    for (const auto& c : cases) {
        Clear();
        SavedShow();
        const std::string what = std::to_string(c.page.size()) + " " + c.page;
        if (!c.accepted) {
            const auto before = Snapshot();
            EXPECT_FALSE(fs.ModificaPassoDiProg("Show", 1, c.page, -1, -1, -1, -1, -1, -1, dir)) << what;
            EXPECT_FALSE(fs.IncollaPasso("Show", 1, 0, "P1=" + c.page + "/C1", false, dir)) << what;
            EXPECT_FALSE(fs.EsisteFile(c.page, dir)) << what;
            EXPECT_EQ(Snapshot(), before) << what;
            continue;
        }
        ASSERT_TRUE(fs.ModificaPassoDiProg("Show", 1, c.page, -1, -1, -1, -1, -1, -1, dir)) << what;
        EXPECT_EQ(fs.FileDaPasso("Show", 1, dir), dir + c.page) << what;
    }
}

// Files of one program in several spellings, as a folder copied from elsewhere may hold
// them: the working copy still goes over the saved file, and where it cannot be told
// which file is meant nothing is touched.
TEST_F(StoreProgramNames, OneProgramsFilesInSeveralSpellings) {
    const std::string saved = Crlf({"P1=Show_1.alf/C1/M0/V1/L0"});
    const std::string working = Crlf({"P1=Show_1.alf/C1/M0/V1/L0", "P1=Show_2.alf/C1/M0/V1/L0"});
    Put("Show.prg", saved);
    Put("show.pr1", working);
    Put("Show_1.alf");
    Put("Show_2.alf");
    EXPECT_EQ(fs.NumPassiDiProgramma("SHOW", false, dir), 2);  // the working copy first, whatever its case
    EXPECT_EQ(Listed(), TStringList{"Show"});
    ASSERT_TRUE(fs.NuovaPagina("Show", dir));
    EXPECT_EQ(Get("show.pr1"), working + "\r\nP1=Show_3.alf/C1/M0/V1/L0");
    ASSERT_TRUE(fs.SalvaProgetto(dir));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Show.prg", "Show_1.alf", "Show_2.alf", "Show_3.alf"}));
    EXPECT_EQ(Get("Show.prg"), working + "\r\nP1=Show_3.alf/C1/M0/V1/L0");

    // Two saved files, neither spelled as asked: which one is meant is not known.
    Clear();
    Put("SHOW.prg", saved);
    Put("show.prg", saved);
    Put("Show_1.alf");
    const auto before = Snapshot();
    EXPECT_TRUE(fs.EsisteProgramma("Show", dir));
    EXPECT_FALSE(fs.NuovoProgramma("Show", dir, true));
    EXPECT_EQ(fs.NumPassiDiProgramma("Show", false, dir), 0);
    EXPECT_FALSE(fs.NuovaPagina("Show", dir));
    EXPECT_FALSE(fs.ModificaPassoDiProg("Show", 0, "", 2, -1, -1, -1, -1, -1, dir));
    EXPECT_FALSE(fs.RinominaProgramma("Show", "Other", dir));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(fs.NumPassiDiProgramma("show", false, dir), 1);  // the exact spelling is that file
    // Deleted, it goes in every spelling.
    ASSERT_TRUE(fs.EliminaProgramma("Show", dir));
    ASSERT_TRUE(fs.SalvaProgetto(dir));
    EXPECT_TRUE(Names().empty());

    // Two working copies: the commit holds both back and says so.
    Clear();
    Put("Show.prg", saved);
    Put("Show.pr1", working);
    Put("SHOW.pr1", saved);
    Put("Show_1.alf");
    const auto both = Snapshot();
    EXPECT_FALSE(fs.SalvaProgetto(dir));
    EXPECT_EQ(Snapshot(), both);
    EXPECT_TRUE(fs.IsProjectDifferent(dir));
}

// Files the store does not take for its own (an extension in other letters, a folder)
// still hold their name on the system the projects come from: no new program, working
// copy or renamed file is made beside one in another case.
TEST_F(StoreProgramNames, NoFileIsMadeBesideAnotherOfTheSameNameInAnotherCase) {
    using TOp = std::function<bool(TFileSys&, const std::string&)>;
    const struct {
        const char* what;
        std::string foreign;  // a file, or a folder when it ends in "/"
        TOp op;
    } cases[] = {
        // A working copy of Show.
        {"edit beside SHOW.PR1", "SHOW.PR1", [](TFileSys& s, const std::string& d) { return s.NuovaPagina("Show", d); }},
        {"edit beside a folder show.pr1", "show.pr1/",
         [](TFileSys& s, const std::string& d) { return s.ModificaPassoDiProg("Show", 0, "", 3, -1, -1, -1, -1, -1, d); }},
        // A new program.
        {"new beside NEW.PRG", "NEW.PRG", [](TFileSys& s, const std::string& d) { return s.NuovoProgramma("New", d, true); }},
        {"new beside NEW.PR1", "NEW.PR1", [](TFileSys& s, const std::string& d) { return s.NuovoProgramma("New", d, false); }},
        {"new beside a folder new.prg", "new.prg/",
         [](TFileSys& s, const std::string& d) { return s.NuovoProgramma("New", d, true); }},
        // A rename onto a name another file has, or the program's own name in another case.
        {"rename beside NEW.PR1", "NEW.PR1", [](TFileSys& s, const std::string& d) { return s.RinominaProgramma("Intro", "New", d); }},
        {"rename beside new.PRG", "new.PRG", [](TFileSys& s, const std::string& d) { return s.RinominaProgramma("Intro", "New", d); }},
        {"rename beside a folder new.prg", "new.prg/",
         [](TFileSys& s, const std::string& d) { return s.RinominaProgramma("Intro", "New", d); }},
        {"own rename beside INTRO.PRG", "INTRO.PRG",
         [](TFileSys& s, const std::string& d) { return s.RinominaProgramma("Intro", "intro", d); }},
    };
    for (const auto& c : cases) {
        Clear();
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
        SavedShow();
        Put("Intro.prg", Crlf({"P1=Intro_1.alf/C1/M0/V1/L0"}));
        Put("Intro_1.alf", "intro");
        if (c.foreign.back() == '/') ASSERT_TRUE(CreateDir(dir + c.foreign));
        else Put(c.foreign, "foreign");
        const auto before = Snapshot();
        EXPECT_FALSE(c.op(fs, dir)) << c.what;
        EXPECT_EQ(Snapshot(), before) << c.what;
    }
}

// A page name's stem is a program name: one with a blank at either end is refused.
TEST_F(StoreProgramNames, PageNamesOfUnclearStemsAreRefused) {
    for (const std::string name : {"Page .alf", " Page.alf", "Page\xA0.bmp", "Page.alf "})
        EXPECT_EQ(fs.NomeFileNuovo(dir + name), "") << name;
    EXPECT_EQ(fs.NomeFileNuovo(dir + "Pa ge.alf"), dir + "Pa ge_1.alf");
}
