// Committing, discarding and cleaning up a project folder.
#include <unistd.h>

#include <algorithm>

#include "StoreFixture.h"

namespace {

// StoreCommit adds two helpers to the StoreTest fixture: Clear empties the test folder between
// cases within one test, and ExpectSavedProgramsComplete checks that saved programs point only at
// files that exist.
class StoreCommit : public StoreTest {
protected:
    // The form with its "%s" replaced by the name.
    static std::string Fill(std::string form, const std::string& name) {
        // Only the first "%s" is replaced, and each form passed in must hold one, because find
        // would return npos and replace would then throw std::out_of_range. Example:
        // Fill("P1=%s/C1", "Page.alf") gives "P1=Page.alf/C1".
        return form.replace(form.find("%s"), 2, name);
    }
    void Clear() {
        // Each entry Snapshot reports is removed under dir. remove_all is used so that an entry
        // which is a directory is removed too, with anything inside it.
        for (const auto& [name, bytes] : Snapshot()) std::filesystem::remove_all(dir + name);
    }
    // Every page a saved program names is there as a committed file.
    void ExpectSavedProgramsComplete() {
        for (const std::string& name : Names()) {
            // Only saved programs are checked. A working copy (.pr1) may name a page that exists
            // only as a Tmp_ copy until commit, as A.pr1 does with A_2.bmp in Pending.
            if (ExtractFileExt(name) != ".prg") continue;
            for (const std::string& line : SplitLines(Get(name))) {
                const std::string page = StepFile(line);
                // An empty result from StepFile means the line names no page, such as a blank
                // line, so there is nothing to look for.
                if (!page.empty()) {
                    EXPECT_TRUE(Has(page)) << name << " names " << page;
                }
            }
        }
    }
};

// A project with edits pending: A saved and changed (a new image page), B new,
// C saved with an edited page, a page no program names, and files of others.
const TFolderSnapshot Pending = {
    {"A.prg", Crlf({"P1=A_1.alf/C1/M0/V1/L0"})},
    {"A.pr1", Crlf({"P1=A_1.alf/C1/M0/V1/L0", "P1=A_2.bmp/C0/M0/V1/L0"})},
    {"A_1.alf", "a1"},
    {"Tmp_A_2.bmp", "a2 new"},
    {"B.pr1", "P1=B_1.alf/C1/M0/V1/L0"},
    {"B_1.alf", "b1"},
    {"Tmp_B_1.alf", "b1 edited"},
    {"C.prg", Crlf({"P1=C_1.alf/C1/M0/V1/L0"})},
    {"C_1.alf", "c1"},
    {"Tmp_C_1.alf", "c1 edited"},
    {"Old_1.alf", "nobody's"},
    {"photo.jpg", "jpeg"},
    {"notes.txt", "text"},
};
const TFolderSnapshot Committed = {
    {"A.prg", Crlf({"P1=A_1.alf/C1/M0/V1/L0", "P1=A_2.bmp/C0/M0/V1/L0"})},
    {"A_1.alf", "a1"},
    {"A_2.bmp", "a2 new"},
    {"B.prg", "P1=B_1.alf/C1/M0/V1/L0"},
    {"B_1.alf", "b1 edited"},
    {"C.prg", Crlf({"P1=C_1.alf/C1/M0/V1/L0"})},
    {"C_1.alf", "c1 edited"},
    {"photo.jpg", "jpeg"},
    {"notes.txt", "text"},
};

}  // namespace

TEST_F(StoreCommit, CommitTurnsWorkingAndTemporaryCopiesIntoTheProject) {
    Put("Show.prg", "old");
    Put("Show.pr1", Crlf({"P1=Show_2.bmp/C0/M0/V1/L0"}));
    Put("Tmp_Show_2.bmp", "image");
    // A working copy or a Tmp_ page is enough for the project to count as changed.
    EXPECT_TRUE(fs.IsProjectDifferent(dir));
    ASSERT_TRUE(fs.SalvaProgetto(dir));
    // After commit the .prg holds the working copy's text and the page has lost its Tmp_ prefix;
    // neither source file remains.
    EXPECT_EQ(Snapshot(), (TFolderSnapshot{{"Show.prg", Crlf({"P1=Show_2.bmp/C0/M0/V1/L0"})}, {"Show_2.bmp", "image"}}));
    EXPECT_FALSE(fs.IsProjectDifferent(dir));

    // The folder is emptied before the larger case, so nothing from the first commit mixes into
    // it.
    Clear();
    for (const auto& [name, bytes] : Pending) Put(name, bytes);
    ASSERT_TRUE(fs.SalvaProgetto(dir));
    EXPECT_EQ(Snapshot(), Committed);
}

TEST_F(StoreCommit, WhatCountsAsAChange) {
    const struct {
        std::vector<std::string> files;
        bool different;
    } cases[] = {
        {{}, false},
        {{"Show.prg", "Show_1.alf", "photo.jpg"}, false},
        {{"Show.pr1"}, true},
        {{"Tmp_Show_1.alf"}, true},
        {{"Tmp_notes"}, true},
        {{"X.PR1"}, false},      // not a name the store writes
        {{"tmp_a.bmp"}, false},
        {{"Tmp_"}, false},
    };
    // Each case starts from an empty folder. The outcomes show that the match is case-sensitive
    // (X.PR1 and tmp_a.bmp do not count) and that the bare prefix "Tmp_" is not enough.
    for (const auto& c : cases) {
        Clear();
        for (const std::string& f : c.files) Put(f);
        // The failure message names the first file, so a failing case can be told apart.
        EXPECT_EQ(fs.IsProjectDifferent(dir), c.different) << (c.files.empty() ? "" : c.files[0]);
    }
    Clear();
    // Marking a program for deletion returns true and counts as a change, even in an empty folder
    // where no such program exists.
    ASSERT_TRUE(fs.EliminaProgramma("Show", dir));
    EXPECT_TRUE(fs.IsProjectDifferent(dir));
    // Resetta forgets the mark, so the folder reads as unchanged and nothing stays pending.
    fs.Resetta(dir);
    EXPECT_FALSE(fs.IsProjectDifferent(dir));
    EXPECT_TRUE(fs.PendingDeletions().empty());
}

TEST_F(StoreCommit, DeletedProgramsGoAtCommit) {
    Put("Old.prg", Crlf({"P1=Old_1.alf/C1/M0/V1/L0"}));
    Put("Old.pr1", Crlf({"P1=Old_1.alf/C1/M0/V1/L0", "P1=Old_2.alf/C1/M0/V1/L0"}));
    Put("Old_1.alf");
    Put("Old_2.alf");
    Put("Keep.prg", Crlf({"P1=Keep_1.alf/C1/M0/V1/L0"}));
    Put("Keep_1.alf", "k");
    ASSERT_TRUE(fs.EliminaProgramma("Old", dir));
    // PendingDeletions holds the program's bare name, without an extension.
    EXPECT_EQ(fs.PendingDeletions(), (TStringList{"Old"}));
    ASSERT_TRUE(fs.SalvaProgetto(dir));
    // The commit removed Old.prg, Old.pr1 and both pages, including Old_2.alf, which only the
    // working copy named. Keep and its page stay.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Keep.prg", "Keep_1.alf"}));
    EXPECT_TRUE(fs.PendingDeletions().empty());
}

TEST_F(StoreCommit, ARenameFailingPartWayLosesNothingAndTheNextCommitFinishes) {
    // Five renames: three temporary copies, then two working copies. Fail each in turn.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE("failing rename " + std::to_string(k));
        Clear();
        for (const auto& [name, bytes] : Pending) Put(name, bytes);
        // failCall picks which rename call fails. Install returns operations built on the system
        // ones, and the renames made through them are counted in fail.calls.
        TFailingRename fail;
        fail.failCall = k;
        fs.Ops = fail.Install(TStoreFileOps::System());
        EXPECT_FALSE(fs.SalvaProgetto(dir));
        // With the temporary copies taken in the order A, B, C, a failed page of A or B (k 0 or 1)
        // skips that program's working copy, which gives 4 calls. C's page (k 2) has no working
        // copy to skip, and k 3 or 4 fail a working copy itself, so all 5 are tried.
        EXPECT_EQ(fail.calls, k < 2 ? 4 : 5);  // a program whose page failed is not tried

        // Each program and page is there, old or new, and the new text is not lost.
        for (const auto& [name, bytes] : Committed) {
            // For each committed file, the expected text must still be somewhere: in its Tmp_ copy
            // if one remains, otherwise in the file itself.
            const std::string pending = Has("Tmp_" + name) ? Get("Tmp_" + name) : Get(name);
            const std::string working = ChangeFileExt(name, ".pr1");
            // For a program, the working copy wins while it is still there. For a page such as
            // B_1.alf, ChangeFileExt gives B_1.pr1, which never exists, so the Tmp_ copy or the
            // page is compared instead.
            EXPECT_EQ(Has(working) ? Get(working) : pending, bytes) << name;
        }
        EXPECT_TRUE(Has("A.prg"));
        EXPECT_TRUE(Has("Old_1.alf"));  // no clean-up after a failure
        ExpectSavedProgramsComplete();
        // A partial commit still leaves pending work behind.
        EXPECT_TRUE(fs.IsProjectDifferent(dir));

        // With the real operations back, a second commit must reach the same end state as an
        // uninterrupted one.
        fs.Ops = TStoreFileOps::System();
        EXPECT_TRUE(fs.SalvaProgetto(dir));
        EXPECT_EQ(Snapshot(), Committed);
    }
}

TEST_F(StoreCommit, AFolderInTheWayHoldsBackOnlyWhatNeedsIt) {
    Put("Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0"}));
    Put("Show.pr1", Crlf({"P1=Show_1.alf/C1/M0/V1/L0", "P1=Show_2.bmp/C0/M0/V1/L0"}));
    Put("Show_1.alf");
    Put("Tmp_Show_2.bmp", "image");
    // A directory with the name that Tmp_Show_2.bmp would be renamed to blocks that rename, and
    // with it the commit of Show.pr1.
    ASSERT_TRUE(CreateDir(dir + "Show_2.bmp"));
    Put("Other.pr1", "P1=Other_1.alf/C1/M0/V1/L0");
    Put("Other_1.alf");
    Put("Third.pr1", "P1=Third_1.alf/C1/M0/V1/L0");
    Put("Third_1.alf");
    // A directory at Third.prg likewise blocks the commit of Third.pr1, even though its page needs
    // no rename.
    ASSERT_TRUE(CreateDir(dir + "Third.prg"));

    EXPECT_FALSE(fs.SalvaProgetto(dir));
    EXPECT_EQ(Get("Show.prg"), Crlf({"P1=Show_1.alf/C1/M0/V1/L0"}));  // still the old program
    EXPECT_TRUE(Has("Show.pr1"));
    EXPECT_EQ(Get("Tmp_Show_2.bmp"), "image");
    // Other, which nothing blocks, is committed even though SalvaProgetto as a whole reports
    // failure.
    EXPECT_EQ(Get("Other.prg"), "P1=Other_1.alf/C1/M0/V1/L0");
    EXPECT_TRUE(Has("Third.pr1"));
    EXPECT_TRUE(Has("Third_1.alf"));
    EXPECT_TRUE(fs.IsProjectDifferent(dir));

    // rmdir removes the empty blockers so that the retry can complete.
    ASSERT_EQ(::rmdir((dir + "Show_2.bmp").c_str()), 0);
    ASSERT_EQ(::rmdir((dir + "Third.prg").c_str()), 0);
    EXPECT_TRUE(fs.SalvaProgetto(dir));
    // After the retry every working copy and Tmp_ page has been committed, and nothing else is
    // left.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Other.prg", "Other_1.alf", "Show.prg", "Show_1.alf", "Show_2.bmp",
                                                 "Third.prg", "Third_1.alf"}));
    EXPECT_FALSE(fs.IsProjectDifferent(dir));
}

TEST_F(StoreCommit, ADeletionThatFailsStaysPending) {
    Put("Old.prg", "P1=Old_1.alf");
    Put("Old.pr1", "P1=Old_1.alf");
    Put("Old_1.alf");
    ASSERT_TRUE(fs.EliminaProgramma("Old", dir));
    const auto realDelete = fs.Ops.Delete;
    // Delete is replaced so that only the working copy Old.pr1 cannot be removed; every other path
    // goes to the real Delete.
    fs.Ops.Delete = [realDelete](const std::string& path) {
        return ExtractFileName(path) == "Old.pr1" ? false : realDelete(path);
    };
    EXPECT_FALSE(fs.SalvaProgetto(dir));
    EXPECT_FALSE(Has("Old.prg"));  // the working copy was not committed back in its place
    EXPECT_TRUE(Has("Old.pr1"));
    // The failed deletion keeps the program marked, so a later commit tries again.
    EXPECT_EQ(fs.PendingDeletions(), (TStringList{"Old"}));
    TStringList programs;
    // Programmi returns an empty list here, with Old.pr1 still on disk and Old still marked.
    ASSERT_TRUE(fs.Programmi(programs, dir));
    EXPECT_TRUE(programs.empty());

    fs.Ops.Delete = realDelete;
    // With Delete restored, the pending deletion completes and takes Old_1.alf along, leaving an
    // empty folder.
    EXPECT_TRUE(fs.SalvaProgetto(dir));
    EXPECT_TRUE(Names().empty());
}

TEST_F(StoreCommit, CommittingOneProgramTakesItsPagesAlong) {
    Put("Show.prg", "P1=Show_1.alf");
    Put("Show.pr1", Crlf({"P1=Show_1.alf/C1/M0/V1/L0", "P1=Show_2.bmp/C0/M0/V1/L0"}));
    Put("Show_1.alf");
    Put("Tmp_Show_2.bmp", "image");
    Put("Other.pr1", "P1=Other_1.bmp/C0");
    Put("Tmp_Other_1.bmp", "other");
    // SalvaProgramma commits a single program: its working copy replaces Show.prg, and the Tmp_
    // pages it names lose their prefix.
    ASSERT_TRUE(fs.SalvaProgramma("Show", dir));
    EXPECT_EQ(Get("Show.prg"), Crlf({"P1=Show_1.alf/C1/M0/V1/L0", "P1=Show_2.bmp/C0/M0/V1/L0"}));
    EXPECT_FALSE(Has("Show.pr1"));
    EXPECT_EQ(Get("Show_2.bmp"), "image");
    EXPECT_EQ(Get("Tmp_Other_1.bmp"), "other");  // another program's pages wait

    // A discard now keeps every page the committed program names.
    fs.EliminaFileTmp(dir);
    // Other.pr1 and Tmp_Other_1.bmp are gone after the discard, since Other was never committed.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Show.prg", "Show_1.alf", "Show_2.bmp"}));

    // Nothing to commit but the saved program's edited page; no program at all.
    Put("Tmp_Show_1.alf", "edited");
    // With no Show.pr1 the call still succeeds and commits the Tmp_ copy of a page the saved
    // program names.
    EXPECT_TRUE(fs.SalvaProgramma("Show", dir));
    EXPECT_EQ(Get("Show_1.alf"), "edited");
    EXPECT_FALSE(fs.SalvaProgramma("Missing", dir));
    // A name holding a path part is refused, as is a program that does not exist.
    EXPECT_FALSE(fs.SalvaProgramma("../Show", dir));

    // A rename that fails: false, and the working copy stays.
    Put("Show.pr1", "P1=Show_1.alf/C9");
    TFailingRename fail;
    // failTarget picks the rename by its destination, here the one that would replace Show.prg.
    fail.failTarget = "Show.prg";
    fs.Ops = fail.Install(TStoreFileOps::System());
    EXPECT_FALSE(fs.SalvaProgramma("Show", dir));
    // The working copy keeps its text, and the saved program keeps the text committed earlier.
    EXPECT_EQ(Get("Show.pr1"), "P1=Show_1.alf/C9");
    EXPECT_EQ(Get("Show.prg"), Crlf({"P1=Show_1.alf/C1/M0/V1/L0", "P1=Show_2.bmp/C0/M0/V1/L0"}));
}

TEST_F(StoreCommit, DiscardRemovesEditsAndPagesOnlyTheyNamed) {
    Put("Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0"}));
    Put("Show_1.alf", "page");
    // Files the store does not own must survive the discard, including an upper-case .PR1 and a
    // name without an extension.
    for (const char* other : {"photo.jpg", "Logo.png", "notes.txt", "X.PR1", "Readme"}) Put(other, other);
    const auto before = Snapshot();
    // NuovaPagina on a saved program creates Show.pr1 and a new page, Show_2.alf, that only that
    // working copy names.
    ASSERT_TRUE(fs.NuovaPagina("Show", dir));
    ASSERT_TRUE(Has("Show_2.alf"));
    Put("Tmp_Show_1.alf", "edited");
    fs.EliminaFileTmp(dir);
    // The discard removes the working copy, the page only it named and the Tmp_ edit, so the
    // folder is again what Snapshot saw before.
    EXPECT_EQ(Snapshot(), before);

    ASSERT_TRUE(fs.EliminaProgramma("Show", dir));
    fs.EliminaFileTmp(dir);
    EXPECT_EQ(fs.PendingDeletions(), (TStringList{"Show"}));  // only a reset forgets the marks
    fs.Resetta(dir);
    EXPECT_TRUE(fs.PendingDeletions().empty());
    // Neither the mark nor the discard removed any file: the saved program and its page are still
    // there.
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(StoreCommit, CleanUpKeepsPagesNamedInAnyLineForm) {
    // The forms vary the spaces around = and /, the key before =, its letter case, a missing key
    // and a missing tail of fields. Each one must still be read as naming the page.
    const char* forms[] = {"P1=%s/C1/M0/V1/L0", " P1 = %s / C1 ", "X7=%s", "p1=%s/C0", "%s/C1", "%s", "  %s  ",
                           "=%s"};
    // The second spelling differs from the files on disk only in letter case, so matching against
    // file names must ignore case.
    const char* spellings[][2] = {{"Page.alf", "Page.bmp"}, {"page.ALF", "PAGE.BMP"}};
    for (const char* ext : {".prg", ".pr1"})
        for (const char* form : forms)
            for (const auto& spelling : spellings) {
                SCOPED_TRACE(std::string(form) + " " + spelling[0] + " in " + ext);
                Clear();
                for (const char* f : {"Page.alf", "Page.bmp", "Orphan.alf", "Orphan.bmp", "Tmp_Orphan.alf",
                                      "photo.jpg", "Logo.png"})
                    Put(f, f);
                const std::string a = Fill(form, spelling[0]), b = Fill(form, spelling[1]);
                // Blank and space-only lines around the two step lines must be skipped without
                // breaking the read.
                Put(std::string("Prog") + ext, Crlf({"", a.c_str(), "   ", b.c_str()}));

                ASSERT_TRUE(fs.EliminaFileSe(true, dir));  // images kept
                EXPECT_FALSE(Has("Orphan.alf"));
                EXPECT_TRUE(Has("Orphan.bmp"));
                // With false, unnamed image pages go too. Tmp_Orphan.alf, photo.jpg and Logo.png
                // are left in place.
                ASSERT_TRUE(fs.EliminaFileSe(false, dir));
                EXPECT_EQ(Names(), (std::vector<std::string>{"Logo.png", "Page.alf", "Page.bmp", std::string("Prog") + ext,
                                                             "Tmp_Orphan.alf", "photo.jpg"}));
            }
}

TEST_F(StoreCommit, CleanUpDeletesNothingWhenTheProgramsCannotBeTrusted) {
    Put("Show.prg", "P1=Show_1.alf");
    Put("Show_1.alf");
    Put("Orphan.alf");
    const auto before = Snapshot();
    const auto realRead = fs.Ops.Read;

    // The programs change between the two reads.
    int reads = 0;
    // Every read goes through the real Read first. The second successful read, on whatever path,
    // gets text naming another page.
    fs.Ops.Read = [&reads, realRead](const std::string& path, std::string& bytes) {
        if (!realRead(path, bytes)) return false;
        if (++reads == 2) bytes = "P1=Other.alf";
        return true;
    };
    EXPECT_FALSE(fs.EliminaFileSe(false, dir));
    // Nothing was deleted, Orphan.alf included, although no program names it.
    EXPECT_EQ(Snapshot(), before);

    // A program that cannot be read might name anything.
    fs.Ops.Read = [realRead](const std::string& path, std::string& bytes) {
        // Only Show.prg fails to read; every other path reads normally.
        return ExtractFileName(path) == "Show.prg" ? false : realRead(path, bytes);
    };
    EXPECT_FALSE(fs.EliminaFileSe(false, dir));
    TStringList refs;
    // While a program cannot be read, RifInProg fails, EliminaFile without force refuses, and
    // EliminaFileTmp deletes nothing.
    EXPECT_FALSE(fs.RifInProg(refs, dir));
    EXPECT_FALSE(fs.EliminaFile("Show_1.alf", dir, false));
    fs.EliminaFileTmp(dir);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(StoreCommit, ReferenceQueries) {
    Put("Show.prg", Crlf({"P1=Show_1.alf/C1", "Show_2.bmp/C0"}));
    Put("Draft.pr1", Crlf({" P1 = Draft_1.alf "}));
    // RifInProg appends to the list it is given, so "kept" stays first and the names it finds
    // follow.
    TStringList refs = {"kept"};
    ASSERT_TRUE(fs.RifInProg(refs, dir));
    // Only the appended part is sorted, because the order in which names are found is not part of
    // the check.
    std::sort(refs.begin() + 1, refs.end());
    // Both saved programs and working copies are read, and the spaces around the key and the name
    // are trimmed.
    EXPECT_EQ(refs, (TStringList{"kept", "Draft_1.alf", "Show_1.alf", "Show_2.bmp"}));

    const struct {
        const char* file;
        const char* mask;
        bool found;
    } cases[] = {
        {"show_1.ALF", "*.prg", true}, {"Show_2.bmp", "*.prg", true}, {"Draft_1.alf", "*.prg", false},
        {"Draft_1.alf", "*.pr1", true}, {"Show_1.alf", "Other*.prg", false}, {"Show_1.alf", "../proj/*.prg", false},
        {"", "*.prg", false}, {"C1", "*.prg", false},
    };
    // The file name matches regardless of letter case. The mask chooses which program files are
    // read, so *.prg misses Draft.pr1. A mask with a folder part, an empty name and a field such
    // as C1 never match.
    for (const auto& c : cases) EXPECT_EQ(fs.EsisteRifInProg(c.file, c.mask, dir), c.found) << c.file << " " << c.mask;
    EXPECT_TRUE(fs.EsisteRifInProg("draft_1.alf", dir));  // saved programs, then working copies
    EXPECT_FALSE(fs.EsisteRifInProg("Nobody.alf", dir));
    // EsisteNomeInDir takes the mask as a full path and also ignores letter case.
    EXPECT_TRUE(fs.EsisteNomeInDir("SHOW_2.BMP", dir + "*.prg"));
    EXPECT_FALSE(fs.EsisteNomeInDir("Draft_1.alf", dir + "*.prg"));
}

TEST_F(StoreCommit, DeletingAPage) {
    Put("Show.prg", "P1=Saved.alf");
    // The saved program names Saved.alf, and the working copy names Working.alf as well.
    Put("Show.pr1", "P1=Saved.alf\r\nP1=Working.alf");
    Put("../outside.alf", "outside");
    const struct {
        const char* name;
        bool force;
        bool result;
        bool gone;
    } cases[] = {
        {"Saved.alf", false, false, false},   // a saved program names it
        {"Working.alf", false, false, false}, // so does a working copy
        {"saved.ALF", false, false, false},
        {"Free.alf", false, true, true},
        {"Saved.alf", true, true, true},
        {"Missing.alf", false, true, true},
    };
    for (const auto& c : cases) {
        // Every case starts with the four pages and their Tmp_ copies in place, so each result
        // shows what one call did.
        for (const std::string n : {"Saved.alf", "Working.alf", "Free.alf", "saved.ALF"}) {
            Put(n, n);
            Put("Tmp_" + n, n);
        }
        // A page that some program names is refused unless forced. A free or missing page returns
        // true. "gone" means that both the page and its Tmp_ copy are absent.
        EXPECT_EQ(fs.EliminaFile(c.name, dir, c.force), c.result) << c.name;
        EXPECT_EQ(!Has(c.name) && !Has(std::string("Tmp_") + c.name), c.gone) << c.name;
    }
    // Names that leave the folder, and the empty name, are refused even with force.
    for (const char* bad : {"../outside.alf", "", "a/../../outside.alf"}) EXPECT_FALSE(fs.EliminaFile(bad, dir, true));
    EXPECT_EQ(Get("../outside.alf"), "outside");
}

TEST_F(StoreCommit, StepLinesNamingOutsideFilesReachNothingOutside) {
    Put("../outside.alf", "outside");
    Put("../Tmp_outside.alf", "outside tmp");
    // The working copy names a file in the parent folder, an absolute path and a Tmp_ name in the
    // parent folder.
    Put("Out.pr1", Crlf({"P1=../outside.alf/C1", "P1=/etc/hostname", "../Tmp_outside.alf"}));
    Put("Out.prg", "P1=../outside.alf");
    // SalvaProgramma still succeeds, and the outside files it names are left alone, as the checks
    // at the end show.
    EXPECT_TRUE(fs.SalvaProgramma("Out", dir));
    Put("Out.pr1", "P1=../outside.alf");
    EXPECT_TRUE(fs.SalvaProgetto(dir));
    fs.EliminaFileTmp(dir);
    EXPECT_EQ(Get("../outside.alf"), "outside");
    EXPECT_EQ(Get("../Tmp_outside.alf"), "outside tmp");
    // Both commits and the discard leave only the committed program in the folder.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Out.prg"}));
}
