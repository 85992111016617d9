#pragma once
// The project store: programs (play lists of pages) as step-line files in one
// folder, edited on working copies (name + ".pr1") and temporary copies of pages
// ("Tmp_" + name) that are later committed or discarded as a whole.
//
// Every method gets the project folder; a missing trailing "/" is added. Program
// and page names are bare names (IsBareName): anything else is refused, so no
// operation reaches outside the folder. A page name that begins with the temporary
// prefix, and a program name whose pages (name + "_" + k) would, in any letter case,
// are refused too: those files would read as other files' temporary copies. So is
// the folder lock's file name as a page's, in any letter case, and so are names the
// operator could not tell from others (IsClearName) and names whose files
// the folder cannot hold: a page and its temporary copy, and for a program every page
// it may get, in at most 255 bytes as the system stores the name.
//
// Letter case is the projects' own system's: one program a name whatever its case.
// A new name equal to a program's in another case is taken; every operation given a
// program's name in another case works on that program's files, as they are spelled,
// and a step's page is found the same way. Failures show in the results only.
//
// Several stores, in this process or others, may work on one folder: every operation
// that changes it holds the folder's lock (TFolderLock) throughout, so a clean-up
// never sees a new page before the step that names it, and commits go one at a time.
// An operation that cannot take the lock changes nothing and fails; reading takes none.
#include <memory>
#include <string>

#include "Lists.h"
#include "StepLine.h"
#include "StoreFiles.h"

class TBitmap;

class TFileSys {
public:
    TFileSys();
    ~TFileSys();
    TFileSys(const TFileSys&) = delete;
    TFileSys& operator=(const TFileSys&) = delete;

    // ---- Step lines and reading ----
    TParPasso PropDiRiga(const std::string& line) const;
    int PosDaPasso(const TStringList& list, int n) const;
    std::string PropDiProgramma(const TStringList& list) const;
    // Step n with the program's S and O from step 0. A missing step has C, S and
    // O -1 (S and O still from step 0 when there is one), M, V and L their defaults.
    TParPasso PropDiProgramma(const std::string& name, int n, const std::string& folder) const;
    void PulisciStringList(TStringList& list) const;
    int NumPassiDiStringList(const TStringList& list, const std::string& folder);
    int NumPassiDiProgramma(const std::string& name, bool flag, const std::string& folder);
    std::string FileDaPasso(const std::string& name, int n, const std::string& folder) const;
    bool EsisteProgramma(const std::string& name, const std::string& folder) const;
    bool EsisteFile(const std::string& file, const std::string& folder) const;
    std::string FilePreview(const std::string& name, const std::string& folder) const;
    bool Programmi(TStringList& list, const std::string& folder);
    int TrovaImmagini(TStringList& list, const std::string& folder) const;
    // The first free path + "_" + k (k from 1), its temporary copy free too; "" after 9999 tries.
    std::string NomeFileNuovo(const std::string& path) const;
    void Rinomina() {}

    // ---- Editing ----
    bool NuovoProgramma(const std::string& name, const std::string& folder, bool empty);
    bool NuovaPagina(const std::string& name, const std::string& folder);
    // bitmap nullptr: a text page holding text; else an image page written as its temporary copy.
    bool NuovaPagina(const std::string& name, int position, const TBitmap* bitmap, const std::string& text,
                     const std::string& folder);
    // False when the name or the new file is refused or the working copy cannot be made or saved.
    bool ModificaPassoDiProg(const std::string& name, int n, const std::string& file, int C, int M, int V, int L,
                             int S, int O, const std::string& folder);
    // Steps left; -1 when the program does not exist or could not be saved.
    int EliminaPassoDiProg(const std::string& name, int n, int count, const std::string& folder);
    bool CambiaPassiDiProg(const std::string& name, int a, int b, int mode, const std::string& folder);
    std::string CopiaPasso(const std::string& name, int n, const std::string& folder);
    bool IncollaPasso(const std::string& name, int n, int mode, const std::string& line, bool flag,
                      const std::string& folder);
    bool RinominaProgramma(const std::string& oldName, const std::string& newName, const std::string& folder);
    bool EliminaProgramma(const std::string& name, const std::string& folder);

    // ---- Commit, discard and clean-up ----
    // A commit puts each temporary copy and then each working copy in place by
    // one rename over the old file; a program waits while a page it names could
    // not be put in place, and clean-up runs only after a complete commit. Clean-up
    // deletes only the store's own pages (".alf", ".bmp", no "Tmp_" copy) that no
    // saved program or working copy names in any line.
    bool IsProjectDifferent(const std::string& folder) const;
    // True when every change was committed; what failed stays for the next commit.
    bool SalvaProgetto(const std::string& folder);
    bool SalvaProgramma(const std::string& name, const std::string& folder);
    void EliminaFileTmp(const std::string& folder);
    void Resetta(const std::string& folder);
    bool EliminaFileSe(bool keepImages, const std::string& folder);
    bool RifInProg(TStringList& list, const std::string& folder) const;
    bool EsisteRifInProg(const std::string& file, const std::string& mask, const std::string& folder) const;
    bool EsisteRifInProg(const std::string& file, const std::string& folder) const;
    bool EsisteNomeInDir(const std::string& name, const std::string& pathMask) const;
    // True when the page and its temporary copy are gone; false when refused or kept.
    bool EliminaFile(const std::string& name, const std::string& folder, bool force);

    // ---- What the store holds ----
    const std::string& TempPrefix() const { return Prefix; }
    const std::string& WorkingExt() const { return WorkExt; }
    const TStringList& ResolvedPaths() const { return StepPaths; }
    const TStringList& PendingDeletions() const { return Deleted.Names(); }
    const TStringList& ImageExtensions() const { return ImageExts; }

    // The operations that read and change the folder (tests replace them).
    TStoreFileOps Ops = TStoreFileOps::System();

private:
    enum class TScan { NotFound, Found, Unreadable };

    // The folder's lock for one operation; the operations it calls on that folder share it.
    class THold {
    public:
        THold(TFileSys& store, const std::string& folder);
        ~THold();
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;
        // False when the folder's lock could not be taken (another store kept it past
        // the lock's wait, or its file cannot be made or opened): nothing may change.
        explicit operator bool() const { return !Lock || Lock->Held(); }

    private:
        TFileSys& Store;
        std::unique_ptr<TFolderLock> Lock;
        std::string OuterFolder;
    };

    // A program's files as the folder spells them.
    struct TProgramFiles {
        std::string Name;     // its spelling: the saved file's, else the working copy's
        std::string Working;  // full paths, "" for none
        std::string Saved;
        bool Any = false;        // some file of it is there, in some spelling
        bool Ambiguous = false;  // one of its files in several spellings, none the name given
    };

    std::string WorkingPath(const std::string& name, const std::string& folder) const;
    std::string SavedPath(const std::string& name, const std::string& folder) const;
    // The program whatever the letter case of the name given; false when the name is
    // refused, the program has no file, or its files cannot be told apart.
    bool FindProgram(const std::string& name, const std::string& folder, TProgramFiles& files) const;
    // The program's lines, working copy first; false when it has neither file or cannot be read.
    bool ReadProgram(const std::string& name, const std::string& folder, TStringList& lines) const;
    // Makes the working copy from the saved file when it has none, then reads it;
    // files.Working is the copy afterwards.
    bool OpenWorkingCopy(const std::string& name, const std::string& folder, TStringList& lines,
                         TProgramFiles& files);
    // A program file's lines (split at CR LF, LF or CR); false when it cannot be read.
    bool LoadLines(const std::string& path, TStringList& lines) const;
    bool SaveWorkingCopy(const TProgramFiles& files, const TStringList& lines);
    bool AppendWithRetries(const std::string& path, const std::string& text);
    // A free page file name for the program (page and temporary copy), "" when all are taken.
    std::string NewPageName(const std::string& name, const std::string& ext, const std::string& folder) const;
    // Writes S and O into step 0 of the lines, when there is a step 0.
    void RestoreProgramValues(TStringList& lines, int S, int O) const;
    TScan ScanReferences(const std::string& file, const std::string& pathMask) const;
    // Renames the temporary copy of every page the lines name onto the page.
    bool CommitPagesOf(const TStringList& lines, const std::string& folder);
    // The file of a step's page as the folder spells it: its temporary copy first, then the
    // page itself; "" for neither (or when several spellings leave it unclear).
    std::string PageFile(const std::string& file, const std::string& folder) const;
    // The committed name a temporary copy goes to: the page's own spelling when it is there.
    std::string CommittedPath(const std::string& page, const std::string& folder) const;
    bool IsTempCopy(const std::string& fileName) const;
    bool IsProgramName(const std::string& name) const;
    bool IsPageName(const std::string& file) const;

    std::string Prefix;
    std::string WorkExt;
    TSortedNames ProgramNames;
    TSortedNames References1, References2;
    TSortedNames Deleted;
    TStringList ImageExts;
    TStringList StepPaths;
    std::string HeldFolder;  // the folder whose lock an operation under way holds, "" for none
};

// The store's global instance; nothing sets it.
extern TFileSys* FileSys;
