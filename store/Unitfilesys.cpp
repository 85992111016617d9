/*
 * Keeps a folder of programs and their pages. Each program is a list of step lines, most of them
 * naming a page file. A program has a saved file and, while it is being edited, a working copy;
 * new image pages are written as prefixed temporary copies. Names match without regard to letter
 * case, and FindProgram settles which spelling a name means. Each operation that changes the
 * folder first takes the folder's lock through THold, and a nested call on the same folder reuses
 * that lock. SalvaProgetto commits, in order, the programs marked deleted, then the temporary
 * pages, then the working copies, and then removes pages that no program names; EliminaFileTmp and
 * Resetta discard the edits instead.
 */
#include "Unitfilesys.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include <sys/stat.h>

#include "Bitmap.h"
#include "Files.h"
#include "Utils.h"

TFileSys* FileSys = nullptr;

namespace {

constexpr const char* SavedExt = ".prg";
constexpr const char* TextPageExt = ".alf";
constexpr const char* ImagePageExt = ".bmp";
// The highest number NomeFileNuovo tries after a stem, and the number IsProgramName uses to size a
// program's longest page name.
constexpr int PageNameTries = 9999;
// How many times AppendWithRetries calls Ops.Append before it gives up.
constexpr int WriteAttempts = 3;

// The image extensions, as two texts joined as they stand.
constexpr const char* ImageExtsHead = ".tif,.tiff,.fax,.g3n,.g3f,.jpg,.jpeg,.jpe,.pcx,.bmp,.dib,.rle,.ico,.cur,.png,.wmf,.emf,.tga,";
// The constructor splits the two joined texts at each comma into ImageExts; the head ends in a
// comma, so its last extension and the tail's first stay apart.
constexpr const char* ImageExtsTail = ".targa,.vda,.icb,.vst,.pix,.pxm,.ppm,.pgm,.pbm,.wbmp,.jp2,.j2k,.jpc,.j2c,.avi";

// Case-exact, unlike BeginsWithNoCase; a prefix longer than s gives false, not an error.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// What the system stores a name as: UTF-8, so beyond ASCII a letter takes two or three bytes.
bool FitsOnDisk(const std::string& fileName) { return FsPath(fileName).size() <= NAME_MAX; }

// Callers pass names from ProgramFilesIn, which already end in ext.
std::string StemOf(const std::string& fileName, const std::string& ext) {
    return fileName.substr(0, fileName.size() - ext.size());
}

// Anything at the path, a folder too: a new name must not be taken by either.
bool Taken(const std::string& path) {
    // lstat does not follow a link, so a link counts as taken even when what it points to is gone;
    // an empty path is never taken.
    struct stat st;
    return !path.empty() && ::lstat(FsPath(path).c_str(), &st) == 0;
}

// Program files and temporary copies as the store names them: its exact
// extension or prefix, and a bare name left when that is taken off.
TStringList ProgramFilesIn(const std::string& dir, const std::string& ext) {
    // The mask only narrows the listing: EndsWith then demands the extension in exactly this case,
    // and the stem must be a bare name, so for .pr1 a file Abc.PR1 is not listed.
    TStringList out;
    for (const std::string& n : ListFilesByMask(dir + "*" + ext, false))
        if (EndsWith(n, ext) && IsBareName(n.substr(0, n.size() - ext.size()))) out.push_back(n);
    return out;
}

// A step the other store working on the folder has done already counts as done:
// the file it was to delete is gone, the one it was to rename is at its new name.
bool DeleteDone(const TStoreFileOps& ops, const std::string& path) { return ops.Delete(path) || !Taken(path); }

bool RenameDone(const TStoreFileOps& ops, const std::string& from, const std::string& to) {
    // Example: renaming a.pr1 to a.prg fails because another store has renamed it already; a.pr1
    // is gone and a.prg exists, so the step counts as done.
    return ops.Rename(from, to) || (!Taken(from) && FileExists(to));
}

// A copy that would be committed onto the folder's lock is none of the store's.
TStringList TempCopiesIn(const std::string& dir, const std::string& prefix) {
    TStringList out;
    for (const std::string& n : ListFilesByMask(dir + prefix + "*.*", false)) {
        // min keeps substr from throwing on a name shorter than the prefix; StartsWith then
        // rejects such a name.
        const std::string page = n.substr(std::min(prefix.size(), n.size()));
        if (StartsWith(n, prefix) && IsBareName(page) && !TFolderLock::IsLockName(page)) out.push_back(n);
    }
    return out;
}

}  // namespace

// Prefix and WorkExt are fixed here. The loop fills ImageExts with each non-empty piece between
// commas, and it stops after the piece that has no comma after it.
TFileSys::TFileSys() : Prefix("Tmp_"), WorkExt(".pr1") {
    const std::string text = std::string(ImageExtsHead) + ImageExtsTail;
    size_t begin = 0;
    while (begin <= text.size()) {
        const size_t comma = text.find(',', begin);
        const std::string ext = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        if (!ext.empty()) ImageExts.push_back(ext);
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
}

TFileSys::~TFileSys() = default;

// Takes the lock for the guard's life unless this store already holds the same folder; then Lock
// stays empty and the outer guard's lock covers the call. A second TFolderLock in this process
// would be its own open file and would wait on the first.
TFileSys::THold::THold(TFileSys& store, const std::string& folder) : Store(store), OuterFolder(store.HeldFolder) {
    // An empty folder becomes ./ so the lock has a folder; the comparison below uses this same
    // text.
    const std::string dir = folder.empty() ? "./" : FolderText(folder);
    if (Store.HeldFolder == dir) return;  // the operation that called this one holds it
    Lock = std::make_unique<TFolderLock>(dir, Store.Ops.Waiting);
    Store.HeldFolder = dir;
}

// Gives back the outer operation's folder, so a nested guard leaves the store as it found it.
TFileSys::THold::~THold() { Store.HeldFolder = OuterFolder; }

// ---- Helpers ----

std::string TFileSys::WorkingPath(const std::string& name, const std::string& folder) const {
    return FolderText(folder) + name + WorkExt;
}

std::string TFileSys::SavedPath(const std::string& name, const std::string& folder) const {
    return FolderText(folder) + name + SavedExt;
}

// Fills files for both kinds and reports whether the name picks exactly one program. Example: with
// Abc.prg and abc.pr1 and the name ABC, each kind has one spelling, so Saved is Abc.prg, Working
// is abc.pr1 and Name is Abc. With abc.pr1 and ABC.pr1 and the name Abc, neither spelling is
// exact, so Ambiguous is set.
bool TFileSys::FindProgram(const std::string& name, const std::string& folder, TProgramFiles& files) const {
    files = TProgramFiles();
    // An invalid name finds nothing, even when files spelled like it exist.
    if (!IsProgramName(name)) return false;
    const std::string dir = FolderText(folder);
    std::string workingStem, savedStem;
    const struct {
        std::string ext;
        std::string* path;
        std::string* stem;
    } kinds[] = {{WorkExt, &files.Working, &workingStem}, {SavedExt, &files.Saved, &savedStem}};
    for (const auto& kind : kinds) {
        TStringList spellings;
        for (const std::string& n : ProgramFilesIn(dir, kind.ext))
            if (SameNameNoCase(StemOf(n, kind.ext), name)) spellings.push_back(StemOf(n, kind.ext));
        if (spellings.empty()) continue;
        // Any is set even when the spellings are ambiguous, so EsisteProgramma reports such a
        // program as existing while this returns false.
        files.Any = true;
        // As a file name resolves: the exact spelling, else the only one there is.
        if (std::find(spellings.begin(), spellings.end(), name) != spellings.end()) *kind.stem = name;
        else if (spellings.size() == 1) *kind.stem = spellings[0];
        else files.Ambiguous = true;
        if (!kind.stem->empty()) *kind.path = dir + *kind.stem + kind.ext;
    }
    // The saved file's spelling names the program when there is one, the working copy's otherwise.
    files.Name = savedStem.empty() ? workingStem : savedStem;
    return files.Any && !files.Ambiguous;
}

bool TFileSys::ReadProgram(const std::string& name, const std::string& folder, TStringList& lines) const {
    TProgramFiles files;
    if (!FindProgram(name, folder, files)) return false;
    // The working copy holds the current edits, so it is read in preference to the saved file.
    return LoadLines(files.Working.empty() ? files.Saved : files.Working, lines);
}

bool TFileSys::OpenWorkingCopy(const std::string& name, const std::string& folder, TStringList& lines,
                               TProgramFiles& files) {
    // Every edit goes through here, so changes land in the working copy; the saved file keeps its
    // content until a commit renames the copy over it.
    if (!FindProgram(name, folder, files)) return false;
    if (!files.Working.empty()) return LoadLines(files.Working, lines);
    // The copy is spelled as the saved file, and nothing may hold its name in another case.
    const std::string working = WorkingPath(files.Name, folder);
    std::string bytes;
    if (!Ops.Read(files.Saved, bytes)) return false;
    // Taken catches anything at the exact path, and TFolderNames catches a name that differs only
    // in case, which a case-blind system would treat as the same file.
    if (Taken(working) || TFolderNames(FolderText(folder)).Has(files.Name + WorkExt) || !Ops.Write(working, bytes))
        return false;
    // files now points at the new copy, so the caller saves into it.
    files.Working = working;
    lines = SplitLines(bytes);
    return true;
}

bool TFileSys::LoadLines(const std::string& path, TStringList& lines) const {
    std::string bytes;
    if (!Ops.Read(path, bytes)) return false;
    lines = SplitLines(bytes);
    return true;
}

// Rewrites the whole working copy through Ops.Write, which replaces the file through a temporary
// file.
bool TFileSys::SaveWorkingCopy(const TProgramFiles& files, const TStringList& lines) {
    return Ops.Write(files.Working, LinesText(lines));
}

// Calls Ops.Append up to WriteAttempts times with no pause between tries; Append also creates the
// file, which is how empty pages and empty programs are made.
bool TFileSys::AppendWithRetries(const std::string& path, const std::string& text) {
    for (int attempt = 0; attempt < WriteAttempts; ++attempt)
        if (Ops.Append(path, text)) return true;
    return false;
}

std::string TFileSys::NewPageName(const std::string& name, const std::string& ext, const std::string& folder) const {
    // NomeFileNuovo returns a full path or empty; only the file name is kept, as step lines name
    // pages without a folder.
    const std::string path = NomeFileNuovo(FolderText(folder) + name + ext);
    return path.empty() ? "" : ExtractFileName(path);
}

void TFileSys::RestoreProgramValues(TStringList& lines, int S, int O) const {
    // The program's S and O values live on the first step line, so after an edit that changes that
    // line they are written back there.
    const int first = StepLineIndex(lines, 0);
    if (first >= 0) lines[static_cast<size_t>(first)] = RewriteProgramValues(lines[static_cast<size_t>(first)], S, O);
}

// Case-exact: a name that starts with the prefix in other letters is not a copy, and IsPageName
// keeps such names out of page names anyway.
bool TFileSys::IsTempCopy(const std::string& fileName) const { return StartsWith(fileName, Prefix); }

std::string TFileSys::PageFile(const std::string& file, const std::string& folder) const {
    if (!IsPageName(file)) return "";
    const std::string dir = FolderText(folder);
    // Only a copy with the prefix as the store writes it is one; the page part may be in any case.
    const std::string temp = ResolveFileName(dir, Prefix + file);
    // The resolved name must begin with the exact prefix; a match whose prefix differs in letter
    // case is not taken as a copy, and the committed page is looked up instead.
    if (!temp.empty() && IsTempCopy(ExtractFileName(temp))) return temp;
    return ResolveFileName(dir, file);
}

std::string TFileSys::CommittedPath(const std::string& page, const std::string& folder) const {
    const std::string dir = FolderText(folder);
    // A page already there keeps its spelling, so a commit renames the copy over it rather than
    // making a second file that differs only in case.
    const std::string existing = ResolveFileName(dir, page);
    return existing.empty() ? dir + page : existing;
}

bool TFileSys::IsProgramName(const std::string& name) const {
    // Example with prefix Tmp_: the name tmp gives tmp_, which begins with Tmp_ in some case and
    // is refused, since its page tmp_1.alf would read as a temporary copy. Tmpx gives Tmpx_ and
    // passes.
    if (!IsClearName(name) || BeginsWithNoCase(name + "_", Prefix)) return false;
    // Its longest file: the temporary copy of its last possible page.
    for (const char* ext : {TextPageExt, ImagePageExt})
        if (!FitsOnDisk(Prefix + name + "_" + std::to_string(PageNameTries) + ext)) return false;
    return true;
}

bool TFileSys::IsPageName(const std::string& file) const {
    // The copy, Prefix plus the file, is longer than the page, so checking its length covers both.
    return IsClearName(file) && !BeginsWithNoCase(file, Prefix) && !TFolderLock::IsLockName(file) &&
           FitsOnDisk(Prefix + file);
}

// ---- Step lines and reading ----

TParPasso TFileSys::PropDiRiga(const std::string& line) const { return ParseStepLine(line); }

int TFileSys::PosDaPasso(const TStringList& list, int n) const { return StepLineIndex(list, n); }

std::string TFileSys::PropDiProgramma(const TStringList& list) const { return ProgramValuesText(list); }

TParPasso TFileSys::PropDiProgramma(const std::string& name, int n, const std::string& folder) const {
    // -1 marks each value not found; S and O always come from step 0, whatever n is.
    TParPasso step;
    step.C = step.S = step.O = -1;
    TStringList lines;
    if (!ReadProgram(name, folder, lines)) return step;
    const int at = StepLineIndex(lines, n);
    if (at >= 0) step = ParseStepLine(lines[static_cast<size_t>(at)]);
    const int first = StepLineIndex(lines, 0);
    if (first >= 0) {
        const TParPasso p0 = ParseStepLine(lines[static_cast<size_t>(first)]);
        step.S = p0.S;
        step.O = p0.O;
    } else {
        step.S = step.O = -1;
    }
    return step;
}

void TFileSys::PulisciStringList(TStringList& list) const { RemoveBlankLines(list); }

int TFileSys::NumPassiDiStringList(const TStringList& list, const std::string& folder) {
    // StepPaths is rebuilt on every count, one entry per step in order: the temporary copy if
    // there is one, else the page, else empty. With no folder it stays empty.
    StepPaths.clear();
    const std::string dir = FolderText(folder);
    int steps = 0;
    for (const std::string& line : list) {
        const std::string file = StepFile(line);
        if (file.empty()) continue;
        ++steps;
        if (folder.empty()) continue;
        StepPaths.push_back(PageFile(file, dir));
    }
    return steps;
}

int TFileSys::NumPassiDiProgramma(const std::string& name, bool /*flag*/, const std::string& folder) {
    TStringList lines;
    // A program that cannot be found or read also leaves StepPaths empty.
    if (!ReadProgram(name, folder, lines)) {
        StepPaths.clear();
        return 0;
    }
    return NumPassiDiStringList(lines, folder);
}

// Unlike FilePreview, this looks past any temporary copy to the committed page, or to the path
// that page would have.
std::string TFileSys::FileDaPasso(const std::string& name, int n, const std::string& folder) const {
    TStringList lines;
    if (!ReadProgram(name, folder, lines)) return "";
    const int at = StepLineIndex(lines, n);
    if (at < 0) return "";
    const std::string file = StepFile(lines[static_cast<size_t>(at)]);
    if (!IsPageName(file)) return "";
    // The page as the folder spells it; a page not made yet under the name the step gives.
    const std::string page = ResolveFileName(FolderText(folder), file);
    return page.empty() ? FolderText(folder) + file : page;
}

bool TFileSys::EsisteProgramma(const std::string& name, const std::string& folder) const {
    TProgramFiles files;
    // The result is ignored on purpose: an ambiguous name still counts as existing, which keeps
    // new or renamed programs from joining it.
    FindProgram(name, folder, files);
    return files.Any;
}

bool TFileSys::EsisteFile(const std::string& file, const std::string& folder) const {
    // Any folder part of file is dropped; the page is looked for in folder, either as a temporary
    // copy or committed.
    return !PageFile(ExtractFileName(file), folder).empty();
}

std::string TFileSys::FilePreview(const std::string& name, const std::string& folder) const {
    if (!IsPageName(name)) return "";
    const std::string page = PageFile(name, folder);
    // A page that is not there yet gets the path it would have.
    return page.empty() ? FolderText(folder) + name : page;
}

bool TFileSys::Programmi(TStringList& list, const std::string& folder) {
    // Without a folder nothing is listed and false is returned; ProgramNames keeps the list after
    // this returns.
    if (folder.empty()) return false;
    const std::string dir = FolderText(folder);
    // Saved stems are added before working ones, so when both exist in different cases the saved
    // spelling is the one listed.
    ProgramNames.Clear();
    for (const std::string& ext : {std::string(SavedExt), WorkExt})
        for (const std::string& n : ProgramFilesIn(dir, ext)) ProgramNames.Add(n.substr(0, n.size() - ext.size()));
    // Programs marked for deletion are hidden until a commit removes them. Stems that are not
    // valid program names are then dropped, walking a copy because Remove changes the list.
    for (const std::string& n : Deleted.Names()) ProgramNames.Remove(n);
    for (const std::string& n : TStringList(ProgramNames.Names()))
        if (!IsProgramName(n)) ProgramNames.Remove(n);
    list = ProgramNames.Names();
    return true;
}

int TFileSys::TrovaImmagini(TStringList& list, const std::string& folder) const {
    // The list is cleared first and its size returned; temporary copies are left out.
    list.clear();
    for (const std::string& n : ListFilesByMask(FolderText(folder) + "*.*", false)) {
        if (StartsWith(n, Prefix)) continue;
        // The extension is compared with each entry of ImageExts exactly as spelled.
        const std::string ext = ExtractFileExt(n);
        for (const std::string& known : ImageExts)
            if (ext == known) {
                list.push_back(n);
                break;
            }
    }
    return static_cast<int>(list.size());
}

std::string TFileSys::NomeFileNuovo(const std::string& path) const {
    // Splits path after its last slash into folder and file, and the file into stem and extension.
    // Example: dir/Abc.alf with dir/Abc_1.alf present returns dir/Abc_2.alf; if Tmp_Abc_2.alf is
    // present too, it returns dir/Abc_3.alf.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string file = path.substr(dir.size());
    const std::string ext = ExtractFileExt(file);
    const std::string stem = file.substr(0, file.size() - ext.size());
    // The stem names the pages' program: told apart as a program name is.
    if (!IsClearName(file) || !IsClearName(stem) || BeginsWithNoCase(stem + "_", Prefix)) return "";
    // Free in every letter case: on the projects' own system those are one file.
    const TFolderNames names(dir);
    // Each number is checked in any case against the names read once into names, and against the
    // live folder through Taken, for both the page and its temporary copy.
    for (int k = 1; k <= PageNameTries; ++k) {
        const std::string candidate = stem + "_" + std::to_string(k) + ext;
        if (!IsPageName(candidate)) return "";  // the later ones are longer still
        if (!names.Has(candidate) && !names.Has(Prefix + candidate) && !Taken(dir + candidate) &&
            !Taken(dir + Prefix + candidate))
            return dir + candidate;
    }
    return "";
}

// ---- Editing ----

bool TFileSys::NuovoProgramma(const std::string& name, const std::string& folder, bool empty) {
    // Creates the program as a working copy only; it gets a saved file at the next commit. With
    // empty set it has no steps; otherwise its first step is one new empty text page.
    const THold hold(*this, folder);
    if (!hold) return false;
    // EsisteProgramma also counts an ambiguous name, so no program is made beside two others that
    // spell the same letters.
    if (!IsProgramName(name) || EsisteProgramma(name, folder)) return false;
    const std::string working = WorkingPath(name, folder);
    const TFolderNames names(FolderText(folder));
    // Neither extension may be taken in any case, so the new program cannot clash with a saved
    // file spelled differently.
    if (Taken(working) || names.Has(name + WorkExt) || names.Has(name + SavedExt)) return false;
    if (empty) {
        if (!AppendWithRetries(working, "")) return false;
    } else {
        const std::string page = NewPageName(name, TextPageExt, folder);
        if (page.empty()) return false;
        const std::string pagePath = FolderText(folder) + page;
        // The page first: a program never names a page that was not made.
        if (!AppendWithRetries(pagePath, "")) return false;
        if (!AppendWithRetries(working, MakeStepLine(page, NewTextStepFields))) {
            // On failure both files are deleted, undoing whatever the appends managed to make.
            Ops.Delete(working);
            Ops.Delete(pagePath);
            return false;
        }
    }
    Deleted.Remove(name);  // a name marked deleted whose files are gone is a new program now
    return true;
}

bool TFileSys::NuovaPagina(const std::string& name, const std::string& folder) {
    const THold hold(*this, folder);
    if (!hold) return false;
    TProgramFiles files;
    // The program is found first because page names are built from its spelling, files.Name;
    // OpenWorkingCopy then finds it again and fills files.Working.
    if (!FindProgram(name, folder, files)) return false;
    const std::string page = NewPageName(files.Name, TextPageExt, folder);
    if (page.empty()) return false;
    TStringList lines;
    if (!OpenWorkingCopy(name, folder, lines, files)) return false;
    const std::string pagePath = FolderText(folder) + page;
    if (!AppendWithRetries(pagePath, "")) return false;
    // The line break keeps the new step off the copy's last line.
    if (!AppendWithRetries(files.Working, "\r\n" + MakeStepLine(page, NewTextStepFields))) {
        Ops.Delete(pagePath);
        return false;
    }
    return true;
}

bool TFileSys::NuovaPagina(const std::string& name, int position, const TBitmap* bitmap, const std::string& text,
                           const std::string& folder) {
    const THold hold(*this, folder);
    if (!hold) return false;
    TProgramFiles files;
    if (!FindProgram(name, folder, files)) return false;
    // A bitmap makes an image page; otherwise a text page that holds text.
    const std::string page = NewPageName(files.Name, bitmap ? ImagePageExt : TextPageExt, folder);
    if (page.empty()) return false;
    std::string line = MakeStepLine(page, InsertedStepFields);
    TStringList lines;
    if (!OpenWorkingCopy(name, folder, lines, files)) return false;
    RemoveBlankLines(lines);
    // A step inserted at position 0 becomes the first step, so it carries the program's values
    // after a slash, read from lines before the insertion.
    if (position == 0) line += "/" + ProgramValuesText(lines);
    // The position counts steps; one past the last (or -1) appends.
    const int at = position >= 0 ? StepLineIndex(lines, position) : -1;
    if (at < 0) lines.push_back(line);
    else lines.insert(lines.begin() + at, line);

    const std::string dir = FolderText(folder);
    // An image is written as a temporary copy and becomes the page only at a commit; text is
    // appended straight to the committed name, which NewPageName found free.
    const std::string pagePath = bitmap ? dir + Prefix + page : dir + page;
    if (bitmap) {
        const std::vector<uint8_t> bytes = bitmap->SaveToBytes();
        if (!Ops.Write(pagePath, std::string(bytes.begin(), bytes.end()))) return false;
    } else if (!AppendWithRetries(pagePath, text)) {
        return false;
    }
    // If the program cannot be saved, the page just written is deleted, so no file is left that no
    // program names.
    if (!SaveWorkingCopy(files, lines)) {
        Ops.Delete(pagePath);
        return false;
    }
    return true;
}

// Rewrites step n's file and C, M, V and L, and always writes S and O onto the first step.
bool TFileSys::ModificaPassoDiProg(const std::string& name, int n, const std::string& file, int C, int M, int V,
                                   int L, int S, int O, const std::string& folder) {
    const THold hold(*this, folder);
    if (!hold) return false;
    const std::string newFile = Trim(file);
    if (!IsProgramName(name) || (!newFile.empty() && !IsPageName(newFile))) return false;
    TProgramFiles files;
    TStringList lines;
    if (!OpenWorkingCopy(name, folder, lines, files)) return false;
    // An empty program gets one line holding only the step key, so the edit has a line to work on.
    if (lines.empty()) lines.push_back(std::string(StepKey) + "=");
    const int at = StepLineIndex(lines, n);
    // If step n does not exist, the steps are left alone, but S and O are still written and the
    // copy is saved.
    if (at >= 0) lines[static_cast<size_t>(at)] = RewriteStepFields(lines[static_cast<size_t>(at)], newFile, C, M, V, L);
    RestoreProgramValues(lines, S, O);
    return SaveWorkingCopy(files, lines);
}

int TFileSys::EliminaPassoDiProg(const std::string& name, int n, int count, const std::string& folder) {
    const THold hold(*this, folder);
    if (!hold) return -1;
    TStringList lines;
    // The program is read first without making a working copy, so a call that deletes nothing
    // leaves no copy behind.
    if (!ReadProgram(name, folder, lines)) return -1;
    // A step that is not there, or no step to delete, changes nothing.
    if (count <= 0 || StepLineIndex(lines, n) < 0) return NumPassiDiStringList(lines, folder);
    TProgramFiles files;
    // Only now is the working copy opened or made and read again, and the step is looked up again
    // in its lines.
    if (!OpenWorkingCopy(name, folder, lines, files)) return -1;
    const int start = StepLineIndex(lines, n);
    if (start < 0) return NumPassiDiStringList(lines, folder);
    // The first step's S and O are kept before anything is erased, to be put on whichever step
    // becomes first.
    const TParPasso first = ParseStepLine(lines[static_cast<size_t>(StepLineIndex(lines, 0))]);
    // The count is of steps: lines without a file between them stay.
    int removed = 0;
    // Example: n=1 and count=2 over the lines s0, s1, note, s2, s3 removes s1 and s2 and keeps
    // note, since only lines naming a file are counted.
    for (size_t i = static_cast<size_t>(start); i < lines.size() && removed < count;) {
        if (StepFile(lines[i]).empty()) {
            ++i;
        } else {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        }
    }
    if (n == 0) RestoreProgramValues(lines, first.S, first.O);
    if (!SaveWorkingCopy(files, lines)) return -1;
    // Returns the number of steps left, or -1 on any failure; the count also refreshes StepPaths.
    return NumPassiDiStringList(lines, folder);
}

// Mode 0 swaps steps a and b. Mode 1 takes a out and inserts it at b's index in what is left: with
// the lines s0 s1 s2, a=0 b=2 gives s1 s2 s0, and a=2 b=0 gives s2 s0 s1. Mode 2 inserts a copy of
// a before b.
bool TFileSys::CambiaPassiDiProg(const std::string& name, int a, int b, int mode, const std::string& folder) {
    const THold hold(*this, folder);
    if (!hold) return false;
    TProgramFiles files;
    TStringList lines;
    if (!OpenWorkingCopy(name, folder, lines, files)) return false;
    const int ia = StepLineIndex(lines, a);
    const int ib = StepLineIndex(lines, b);
    TParPasso first;
    // If either end is step 0, the first line changes, so the old first step's S and O are kept to
    // be put back.
    const bool touchesFirst = a == 0 || b == 0;
    if (touchesFirst && StepLineIndex(lines, 0) >= 0)
        first = ParseStepLine(lines[static_cast<size_t>(StepLineIndex(lines, 0))]);
    // The original without blank lines tells whether anything changed; the copy is saved either
    // way, stripped of blank lines.
    TStringList before = lines;
    RemoveBlankLines(before);

    bool applied = false;
    if (ia >= 0 && ib >= 0) {
        const size_t pa = static_cast<size_t>(ia), pb = static_cast<size_t>(ib);
        applied = true;
        switch (mode) {
            case 0: std::swap(lines[pa], lines[pb]); break;
            case 1: {
                const std::string moved = lines[pa];
                lines.erase(lines.begin() + ia);
                lines.insert(lines.begin() + ib, moved);
                break;
            }
            case 2: {
                const std::string copy = lines[pa];
                lines.insert(lines.begin() + ib, copy);
                break;
            }
            default: applied = false; break;
        }
    }
    RemoveBlankLines(lines);
    if (applied && touchesFirst) RestoreProgramValues(lines, first.S, first.O);
    if (!SaveWorkingCopy(files, lines)) return false;
    return lines != before;
}

std::string TFileSys::CopiaPasso(const std::string& name, int n, const std::string& folder) {
    const THold hold(*this, folder);
    if (!hold) return std::string();
    TProgramFiles files;
    TStringList lines;
    // Copying a step also opens, or makes, the working copy.
    if (!OpenWorkingCopy(name, folder, lines, files)) return "";
    const int at = StepLineIndex(lines, n);
    return at < 0 ? "" : lines[static_cast<size_t>(at)];
}

// Pastes line before step n (mode 0) or over it (mode 1). The line must hold no CR, LF or NUL,
// where the explicit length 3 keeps the NUL in the set, and it must name a valid page. Returns
// whether the blank-free lines changed.
bool TFileSys::IncollaPasso(const std::string& name, int n, int mode, const std::string& line, bool /*flag*/,
                            const std::string& folder) {
    const THold hold(*this, folder);
    if (!hold) return false;
    // The pasted text must be one step line naming a page of the folder.
    if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos || !IsPageName(StepFile(line)))
        return false;
    TProgramFiles files;
    TStringList lines;
    if (!OpenWorkingCopy(name, folder, lines, files)) return false;
    const int at = StepLineIndex(lines, n);
    TParPasso first;
    // When the paste is at step 0, the old first step's S and O are kept, so a line pasted before
    // or over it does not drop the program's values.
    if (n == 0 && at >= 0) first = ParseStepLine(lines[static_cast<size_t>(at)]);
    TStringList before = lines;
    RemoveBlankLines(before);

    bool applied = false;
    if (at >= 0 && mode == 0) {
        lines.insert(lines.begin() + at, line);
        applied = true;
    } else if (at >= 0 && mode == 1) {
        lines[static_cast<size_t>(at)] = line;
        applied = true;
    }
    RemoveBlankLines(lines);
    if (applied && n == 0) RestoreProgramValues(lines, first.S, first.O);
    if (!SaveWorkingCopy(files, lines)) return false;
    return lines != before;
}

bool TFileSys::RinominaProgramma(const std::string& oldName, const std::string& newName, const std::string& folder) {
    const THold hold(*this, folder);
    if (!hold) return false;
    TProgramFiles from;
    // newName must be valid and oldName must pick one program. Only its two program files are
    // renamed; its pages keep their names.
    if (!IsProgramName(newName) || !FindProgram(oldName, folder, from)) return false;
    // The same name in another case renames the program to that spelling.
    const bool sameProgram = SameNameNoCase(from.Name, newName);
    // A change of letter case only is refused when nothing would change; any other new name must
    // not exist, ambiguous names included.
    if (sameProgram ? from.Name == newName : EsisteProgramma(newName, folder)) return false;
    const std::string newWorking = WorkingPath(newName, folder), newSaved = SavedPath(newName, folder);
    // Nothing may hold a new name in any case but the program's own file of that kind.
    const TFolderNames names(FolderText(folder));
    // Example: renaming abc to ABC with abc.pr1 present, ABC.pr1 counts 1 against a limit of 1 and
    // is allowed; with a stray Abc.PR1 beside it the count is 2 and the rename is refused.
    for (const auto& [target, own] : {std::pair{newWorking, from.Working}, std::pair{newSaved, from.Saved}})
        if (names.Count(ExtractFileName(target)) > (sameProgram && !own.empty() ? 1 : 0)) return false;
    const bool hasWorking = !from.Working.empty(), hasSaved = !from.Saved.empty();
    if (hasWorking && !Ops.Rename(from.Working, newWorking)) return false;
    if (hasSaved && !Ops.Rename(from.Saved, newSaved)) {
        // If the saved file cannot follow, the working copy is renamed back, so the program stays
        // under one spelling.
        if (hasWorking) Ops.Rename(newWorking, from.Working);
        return false;
    }
    Deleted.Remove(newName);
    return true;
}

// Only marks the program; its files stay until SalvaProgetto deletes them, and Programmi hides the
// program meanwhile. No lock is taken, since the folder is not touched.
bool TFileSys::EliminaProgramma(const std::string& name, const std::string& /*folder*/) {
    if (!IsProgramName(name)) return false;
    Deleted.Add(name);
    return true;
}

// ---- Commit, discard and clean-up ----

bool TFileSys::IsProjectDifferent(const std::string& folder) const {
    // True while a commit would change something: a program marked deleted, a working copy, or a
    // temporary page copy.
    const std::string dir = FolderText(folder);
    return !Deleted.Empty() || !ProgramFilesIn(dir, WorkExt).empty() || !TempCopiesIn(dir, Prefix).empty();
}

// Commits the temporary copies of the pages these lines name, each onto the committed page's
// current spelling. A page without a copy is skipped, and false reports any rename that failed.
bool TFileSys::CommitPagesOf(const TStringList& lines, const std::string& folder) {
    const std::string dir = FolderText(folder);
    bool ok = true;
    for (const std::string& line : lines) {
        const std::string file = ReferencedFile(line);
        const std::string temp = PageFile(file, folder);
        if (temp.empty() || !IsTempCopy(ExtractFileName(temp))) continue;
        if (!RenameDone(Ops, temp, CommittedPath(ExtractFileName(temp).substr(Prefix.size()), folder))) ok = false;
    }
    return ok;
}

bool TFileSys::SalvaProgetto(const std::string& folder) {
    const THold hold(*this, folder);
    if (!hold) return false;
    const std::string dir = FolderText(folder);
    bool ok = true;

    // Programs marked deleted, in every spelling; one whose files could not all go stays marked.
    TSortedNames stillMarked;
    // Every spelling of both extensions is deleted, since the marks match without regard to case.
    for (const std::string& name : Deleted.Names()) {
        bool gone = true;
        for (const std::string& ext : {std::string(SavedExt), WorkExt})
            for (const std::string& n : ProgramFilesIn(dir, ext))
                if (SameNameNoCase(StemOf(n, ext), name) && !DeleteDone(Ops, dir + n)) gone = false;
        if (!gone) {
            stillMarked.Add(name);
            ok = false;
        }
    }
    // The set is replaced, not cleared, so the next commit retries what failed.
    Deleted = stillMarked;

    // Pages before programs, each by one rename over the old file, so at every
    // moment a committed program names pages that are there.
    TSortedNames failedPages;
    // Every temporary copy in the folder is committed, not only those a program names; when all
    // goes well, pages no program names are removed at the end.
    for (const std::string& temp : TempCopiesIn(dir, Prefix)) {
        const std::string page = temp.substr(Prefix.size());
        if (!RenameDone(Ops, dir + temp, CommittedPath(page, folder))) {
            failedPages.Add(page);
            ok = false;
        }
    }
    // Each working copy goes over its program's saved file, whatever that one's case;
    // a program with working copies in several spellings waits (which one is it?).
    const TStringList workingCopies = ProgramFilesIn(dir, WorkExt);
    // Counted in folded case: working copies abc.pr1 and ABC.pr1 give 2, and neither is committed.
    std::unordered_map<std::string, int> spellings;
    for (const std::string& working : workingCopies) ++spellings[FoldCase(StemOf(working, WorkExt))];
    for (const std::string& working : workingCopies) {
        const std::string name = StemOf(working, WorkExt);
        if (Deleted.Contains(name)) continue;
        TProgramFiles files;
        // FindProgram also fails when the saved files are ambiguous; such a program waits as well.
        if (spellings[FoldCase(name)] > 1 || !FindProgram(name, folder, files)) {
            ok = false;
            continue;
        }
        // A working copy that names a page whose copy failed to commit, or that cannot be read, is
        // not committed this time.
        if (!failedPages.Empty()) {
            TStringList lines;
            bool blocked = !LoadLines(dir + working, lines);
            for (const std::string& line : lines) blocked = blocked || failedPages.Contains(ReferencedFile(line));
            if (blocked) {
                ok = false;
                continue;
            }
        }
        // A program with no saved file gets one spelled as its working copy.
        if (!RenameDone(Ops, dir + working, files.Saved.empty() ? SavedPath(name, folder) : files.Saved)) ok = false;
    }

    // Nothing is left to discard after a complete commit; what failed waits for the next one.
    if (ok) EliminaFileSe(false, folder);
    return ok;
}

// Commits one program: its page copies first, then its working copy over its saved file. A program
// with no working copy has only its pages committed.
bool TFileSys::SalvaProgramma(const std::string& name, const std::string& folder) {
    const THold hold(*this, folder);
    if (!hold) return false;
    TProgramFiles files;
    TStringList lines;
    // Lines come from the working copy when there is one, since those are the pages the committed
    // program will name.
    if (!FindProgram(name, folder, files) || !LoadLines(files.Working.empty() ? files.Saved : files.Working, lines))
        return false;
    // Its pages' temporary copies go with it, so a later discard cannot take pages it names.
    if (!CommitPagesOf(lines, folder)) return false;
    if (files.Working.empty()) return true;
    return RenameDone(Ops, files.Working, files.Saved.empty() ? SavedPath(files.Name, folder) : files.Saved);
}

// Discards all edits: every working copy and every temporary page is deleted without checking
// results, then pages no program names are removed. Marks in Deleted stay; Resetta clears them.
void TFileSys::EliminaFileTmp(const std::string& folder) {
    const THold hold(*this, folder);
    if (!hold) return;
    const std::string dir = FolderText(folder);
    for (const std::string& n : ProgramFilesIn(dir, WorkExt)) Ops.Delete(dir + n);
    for (const std::string& n : TempCopiesIn(dir, Prefix)) Ops.Delete(dir + n);
    // The guard above already holds this folder, so EliminaFileSe runs under the same lock.
    EliminaFileSe(false, folder);
}

void TFileSys::Resetta(const std::string& folder) {
    const THold hold(*this, folder);
    if (!hold) return;
    Deleted.Clear();
    EliminaFileTmp(folder);
}

// Appends to list, without clearing it, each file named by a line of every saved program and
// working copy; returns false when any of them cannot be read.
bool TFileSys::RifInProg(TStringList& list, const std::string& folder) const {
    const std::string dir = FolderText(folder);
    bool ok = true;
    // Saved programs and working copies, any spelling of the extension.
    for (const std::string& mask : {std::string("*") + SavedExt, "*" + WorkExt})
        for (const std::string& path : ListFilesByMask(dir + mask, true)) {
            TStringList lines;
            if (!LoadLines(path, lines)) {
                ok = false;
                continue;
            }
            for (const std::string& line : lines) {
                const std::string file = ReferencedFile(line);
                if (!file.empty()) list.push_back(file);
            }
        }
    return ok;
}

// Deletes store pages that no program names: text pages always, and image pages with the store's
// image extension unless keepImages. Nothing is deleted unless every program file can be read and
// two scans agree. Both reference sets are emptied after use.
bool TFileSys::EliminaFileSe(bool keepImages, const std::string& folder) {
    const THold hold(*this, folder);
    if (!hold) return false;
    References1.Clear();
    References2.Clear();
    TStringList first, second;
    // The two scans are compared below; && skips the second scan when the first fails.
    const bool read = RifInProg(first, folder) && RifInProg(second, folder);
    for (const std::string& n : first) References1.Add(n);
    for (const std::string& n : second) References2.Add(n);
    // An unreadable program, or one that changed between the two reads, may name anything.
    if (!read || References1.Names() != References2.Names()) {
        References1.Clear();
        References2.Clear();
        return false;
    }
    const std::string dir = FolderText(folder);
    // Contains matches in any case, so a page Abc_1.alf is kept even when a program spells it
    // abc_1.alf.
    for (const std::string& n : ListFilesByMask(dir + "*" + TextPageExt, false))
        if (EndsWith(n, TextPageExt) && !IsTempCopy(n) && !References1.Contains(n)) Ops.Delete(dir + n);
    if (!keepImages) {
        TStringList images;
        TrovaImmagini(images, folder);
        // Only the store's own image pages; other pictures in the folder are not its to delete.
        for (const std::string& n : images)
            if (EndsWith(n, ImagePageExt) && !IsTempCopy(n) && !References1.Contains(n)) Ops.Delete(dir + n);
    }
    References1.Clear();
    References2.Clear();
    return true;
}

// Returns Found at the first program line naming file in any case. Otherwise an unreadable program
// turns NotFound into Unreadable, since it might name file. An empty name is never found.
TFileSys::TScan TFileSys::ScanReferences(const std::string& file, const std::string& pathMask) const {
    if (file.empty()) return TScan::NotFound;
    bool unreadable = false;
    for (const std::string& path : ListFilesByMask(pathMask, true)) {
        TStringList lines;
        if (!LoadLines(path, lines)) {
            unreadable = true;
            continue;
        }
        for (const std::string& line : lines)
            if (SameNameNoCase(ReferencedFile(line), file)) return TScan::Found;
    }
    return unreadable ? TScan::Unreadable : TScan::NotFound;
}

bool TFileSys::EsisteRifInProg(const std::string& file, const std::string& mask, const std::string& folder) const {
    // A mask with a path separator is refused, so the search stays inside folder.
    if (mask.find_first_of("/\\") != std::string::npos) return false;
    return ScanReferences(file, FolderText(folder) + mask) == TScan::Found;
}

bool TFileSys::EsisteRifInProg(const std::string& file, const std::string& folder) const {
    // Saved programs are searched first, then working copies.
    return EsisteRifInProg(file, std::string("*") + SavedExt, folder) || EsisteRifInProg(file, "*" + WorkExt, folder);
}

bool TFileSys::EsisteNomeInDir(const std::string& name, const std::string& pathMask) const {
    // pathMask is used as given, folder included; unreadable programs count as not found here.
    return ScanReferences(name, pathMask) == TScan::Found;
}

// Deletes a page and its temporary copy. Unless force is set, it refuses while any saved program
// or working copy names the page or cannot be read. Returns whether neither file is left, so a
// page already gone counts as deleted.
bool TFileSys::EliminaFile(const std::string& name, const std::string& folder, bool force) {
    const THold hold(*this, folder);
    if (!hold) return false;
    if (!IsPageName(name)) return false;
    const std::string dir = FolderText(folder);
    if (!force) {
        // Kept while a saved program or a working copy names it, or one of them cannot be read.
        if (ScanReferences(name, dir + "*" + SavedExt) != TScan::NotFound ||
            ScanReferences(name, dir + "*" + WorkExt) != TScan::NotFound)
            return false;
    }
    for (const std::string& path : {dir + name, dir + Prefix + name})
        if (FileExists(path)) Ops.Delete(path);
    return !FileExists(dir + name) && !FileExists(dir + Prefix + name);
}
