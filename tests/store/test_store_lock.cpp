// The folder's lock when its file is not one this process may write, or is no
// file at all: a change that cannot take the lock changes nothing and fails, a
// lock file it may only read still locks, and reading needs no lock. No page may
// have the lock's name.
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "Bitmap.h"
#include "StoreFixture.h"

namespace {

const std::string LockName = TFolderLock::FileName;

class StoreLock : public StoreTest {
protected:
    // A project with something for every change to do: a working copy, a page's
    // temporary copy, a page no program names.
    void Project() {
        Put("Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0", "P1=Show_2.bmp/C0/M0/V1/L0"}));
        Put("Show.pr1", Crlf({"P1=Show_1.alf/C1/M0/V1/L0", "P1=Show_2.bmp/C0/M0/V1/L0", "P1=Show_3.bmp/C0/M0/V1/L0"}));
        Put("Show_1.alf", "one");
        Put("Show_2.bmp", "image");
        Put("Tmp_Show_3.bmp", "new image");
        Put("Old_1.alf", "named by no program");
    }
    void Clear() {
        for (const auto& [name, bytes] : Snapshot()) std::filesystem::remove_all(dir + name);
    }
    // What every reading operation answers for the project.
    std::vector<std::string> Reads(TFileSys& s) const {
        TStringList programs, images, references;
        s.Programmi(programs, dir);
        s.TrovaImmagini(images, dir);
        s.RifInProg(references, dir);
        std::vector<std::string> out = programs;
        out.insert(out.end(), images.begin(), images.end());
        out.insert(out.end(), references.begin(), references.end());
        out.push_back(std::to_string(s.NumPassiDiProgramma("Show", false, dir)));
        const TStringList& paths = s.ResolvedPaths();
        out.insert(out.end(), paths.begin(), paths.end());
        out.push_back(s.FileDaPasso("Show", 2, dir));
        out.push_back(std::to_string(s.PropDiProgramma("Show", 1, dir).C));
        out.push_back(s.FilePreview("Show_3.bmp", dir));
        for (const bool b : {s.EsisteProgramma("Show", dir), s.EsisteFile("Show_3.bmp", dir), s.IsProjectDifferent(dir),
                             s.EsisteRifInProg("Show_3.bmp", dir)})
            out.push_back(b ? "yes" : "no");
        return out;
    }

    // The processes that use the lock file through a read-only descriptor. The tests
    // may run as root, who may write any file: those processes then run as another
    // user, and the lock file is root's. Otherwise the lock file is made read-only.
    static bool AsRoot() { return ::geteuid() == 0; }
    static constexpr uid_t Nobody = 65534;
    void LockFileTheOthersCannotWrite() {
        Put(LockName);
        ASSERT_EQ(::chmod((dir + LockName).c_str(), 0444), 0);
        // The other user works in the folder too.
        ASSERT_EQ(::chmod(root.path().c_str(), 0711), 0);
        ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    }
    // Runs body in a child process, as another user when the tests run as root; the
    // child's exit status is body's result (100: it could not change user).
    static pid_t Elsewhere(const std::function<int()>& body) {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        if (AsRoot() && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) ::_exit(100);
        ::_exit(body());
    }
    static int ExitOf(pid_t pid) {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    // ExitOf, or -2 when the child has not ended within limit (it is then killed).
    static int ExitWithin(pid_t pid, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            const pid_t w = ::waitpid(pid, &status, WNOHANG);
            if (w == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (w < 0) return -1;
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid, SIGKILL);
                ExitOf(pid);
                return -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::optional<struct stat> LockFile() const {
        struct stat st;
        if (::lstat((dir + LockName).c_str(), &st) != 0) return std::nullopt;
        return st;
    }
};

}  // namespace

// Something that is no lock file in the lock's place: no change takes place and
// each says it failed, while every read answers as it does without it.
TEST_F(StoreLock, WhenTheLockCannotBeTakenNothingChangesAndReadsStillWork) {
    TBitmap image(16, 8, TPixelFormat::pf1bit, clWhite);
    using TChange = std::function<bool(TFileSys&, const std::string& dir)>;
    const struct {
        const char* what;
        TChange change;  // true when it reports that it did its work
    } changes[] = {
        {"new program", [](TFileSys& s, const std::string& d) { return s.NuovoProgramma("Intro", d, false); }},
        {"new empty program", [](TFileSys& s, const std::string& d) { return s.NuovoProgramma("Intro", d, true); }},
        {"appended page", [](TFileSys& s, const std::string& d) { return s.NuovaPagina("Show", d); }},
        {"inserted text page", [](TFileSys& s, const std::string& d) { return s.NuovaPagina("Show", 0, nullptr, "x", d); }},
        {"inserted image page", [&image](TFileSys& s, const std::string& d) { return s.NuovaPagina("Show", -1, &image, "", d); }},
        {"step change", [](TFileSys& s, const std::string& d) { return s.ModificaPassoDiProg("Show", 0, "", 2, -1, -1, -1, -1, -1, d); }},
        {"step delete", [](TFileSys& s, const std::string& d) { return s.EliminaPassoDiProg("Show", 0, 1, d) >= 0; }},
        {"step exchange", [](TFileSys& s, const std::string& d) { return s.CambiaPassiDiProg("Show", 0, 1, 0, d); }},
        {"step copy", [](TFileSys& s, const std::string& d) { return !s.CopiaPasso("Show", 0, d).empty(); }},
        {"step paste", [](TFileSys& s, const std::string& d) { return s.IncollaPasso("Show", 0, 0, "P1=Show_1.alf/C1", false, d); }},
        {"rename", [](TFileSys& s, const std::string& d) { return s.RinominaProgramma("Show", "Other", d); }},
        {"commit", [](TFileSys& s, const std::string& d) { return s.SalvaProgetto(d); }},
        {"commit one program", [](TFileSys& s, const std::string& d) { return s.SalvaProgramma("Show", d); }},
        {"clean-up", [](TFileSys& s, const std::string& d) { return s.EliminaFileSe(false, d); }},
        {"page delete", [](TFileSys& s, const std::string& d) { return s.EliminaFile("Old_1.alf", d, false); }},
        // These two report nothing: whether the edits are gone says it.
        {"discard", [](TFileSys& s, const std::string& d) { s.EliminaFileTmp(d); return !s.IsProjectDifferent(d); }},
        {"reset", [](TFileSys& s, const std::string& d) { s.Resetta(d); return !s.IsProjectDifferent(d); }},
    };
    const struct {
        const char* what;
        std::function<void()> make;
    } obstacles[] = {
        {"a folder",
         [&] {
             ASSERT_TRUE(CreateDir(dir + LockName));
             Put(LockName + "/inside", "x");
         }},
        {"a link", [&] { ASSERT_EQ(::symlink("../elsewhere", (dir + LockName).c_str()), 0); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo((dir + LockName).c_str(), 0666), 0); }},
    };
    Put("../elsewhere", "beside the project");

    Project();
    const std::vector<std::string> reads = Reads(fs);
    for (const auto& c : changes) {
        Clear();
        Project();
        EXPECT_TRUE(c.change(fs, dir)) << c.what << " (with its lock)";
    }
    for (const auto& o : obstacles) {
        for (const auto& c : changes) {
            Clear();
            Project();
            o.make();
            const TFolderSnapshot before = Snapshot();
            EXPECT_FALSE(c.change(fs, dir)) << c.what << " with " << o.what;
            EXPECT_EQ(Snapshot(), before) << c.what << " with " << o.what;
        }
        EXPECT_EQ(Reads(fs), reads) << o.what;
    }
    EXPECT_EQ(Get("../elsewhere"), "beside the project");
}

// A FIFO in the lock's place that this process may only read (another user's): its
// open does not wait for a writer that never comes. Each change fails at once and
// changes nothing.
TEST_F(StoreLock, AFifoThatCanOnlyBeReadHangsNoChange) {
    Project();
    ASSERT_EQ(::mkfifo((dir + LockName).c_str(), 0444), 0);
    ASSERT_EQ(::chmod(root.path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const TFolderSnapshot before = Snapshot();
    const pid_t other = Elsewhere([&] {
        TFileSys store;
        if (store.NuovaPagina("Show", dir)) return 1;
        if (store.SalvaProgetto(dir)) return 2;
        return 0;
    });
    ASSERT_GE(other, 0);
    // A change that waits on the FIFO waits for ever; one that does not ends in milliseconds.
    EXPECT_EQ(ExitWithin(other, std::chrono::seconds(20)), 0) << "-2: a change hung; 1, 2: a change reported success";
    EXPECT_EQ(Snapshot(), before);
}

// A lock file this process may only read (another user's, left by a holder that was
// killed) is locked all the same: the process waits while another holds the folder.
TEST_F(StoreLock, ALockFileThatCanOnlyBeReadStillLocks) {
    Put("Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0"}));
    Put("Show_1.alf", "one");
    LockFileTheOthersCannotWrite();
    int go[2], told[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(told), 0);
    // Made before this process takes the lock: a child would hold a lock it inherits.
    const pid_t other = Elsewhere([&] {
        ::close(go[1]);
        ::close(told[0]);
        char word = 0;
        if (::read(go[0], &word, 1) != 1) return 2;
        TFileSys store;
        store.Ops.Waiting = [&] { (void)!::write(told[1], "w", 1); };
        return store.NuovaPagina("Show", dir) ? 0 : 1;
    });
    ASSERT_GE(other, 0);
    ::close(go[0]);
    ::close(told[1]);
    std::optional<TFolderLock> mine(std::in_place, dir, nullptr);
    EXPECT_TRUE(mine->Held());
    EXPECT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    // Word that it waits; a process that went ahead ends instead, and the pipe with it.
    char word = 0;
    EXPECT_EQ(::read(told[0], &word, 1), 1);
    ::close(told[0]);
    EXPECT_EQ(Names(), (std::vector<std::string>{LockName, "Show.prg", "Show_1.alf"}));
    mine.reset();
    EXPECT_EQ(ExitOf(other), 0) << "1: the change failed";
    EXPECT_EQ(fs.NumPassiDiProgramma("Show", false, dir), 2);
    EXPECT_EQ(Get("Show_2.alf"), "");
}

// Two processes that may only read the lock file each add pages with their texts and
// commit after each: every text is kept as a page of its own. Another user's lock
// file is left where it is, for that user.
TEST_F(StoreLock, TwoProcessesThroughAReadOnlyLockFileLoseNoText) {
    Put("Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0"}));
    Put("Show_1.alf", "one");
    LockFileTheOthersCannotWrite();
    const std::optional<struct stat> lockBefore = LockFile();
    ASSERT_TRUE(lockBefore);
    constexpr int Pages = 100;
    const auto text = [](int process, int k) { return "process " + std::to_string(process) + " page " + std::to_string(k); };
    pid_t others[2];
    for (int p = 0; p < 2; ++p) {
        others[p] = Elsewhere([&, p] {
            TFileSys store;
            for (int k = 0; k < Pages; ++k)
                if (!store.NuovaPagina("Show", -1, nullptr, text(p, k), dir) || !store.SalvaProgetto(dir)) return 1;
            return 0;
        });
        ASSERT_GE(others[p], 0);
    }
    for (const pid_t other : others) EXPECT_EQ(ExitOf(other), 0) << "1: a change failed";

    ASSERT_EQ(fs.NumPassiDiProgramma("Show", false, dir), 2 * Pages + 1);
    EXPECT_FALSE(fs.IsProjectDifferent(dir));
    std::vector<std::string> texts, want;
    TSortedNames pages;
    for (int k = 1; k <= 2 * Pages; ++k) {
        const std::string page = fs.PropDiProgramma("Show", k, dir).File;
        EXPECT_TRUE(pages.Add(page)) << page << " named twice";
        texts.push_back(Get(page));
    }
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < Pages; ++k) want.push_back(text(p, k));
    std::sort(texts.begin(), texts.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(texts, want);
    if (AsRoot()) {
        const std::optional<struct stat> lockAfter = LockFile();
        ASSERT_TRUE(lockAfter);
        EXPECT_EQ(lockAfter->st_ino, lockBefore->st_ino);
    }
}

// A folder the process may not write (as on read-only media) is read as any other;
// changes fail, whether or not a lock file is left in it, and the folder stays.
TEST_F(StoreLock, AFolderThatCannotBeWrittenIsStillRead) {
    for (const bool lockFileLeft : {false, true}) {
        Clear();
        Project();
        if (lockFileLeft) LockFileTheOthersCannotWrite();
        const std::vector<std::string> reads = Reads(fs);
        const TFolderSnapshot before = Snapshot();
        ASSERT_EQ(::chmod(root.path().c_str(), 0711), 0);
        ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
        const pid_t other = Elsewhere([&] {
            TFileSys store;
            if (Reads(store) != reads) return 1;
            if (store.NuovaPagina("Show", dir) || store.SalvaProgetto(dir)) return 2;
            return 0;
        });
        ASSERT_GE(other, 0);
        EXPECT_EQ(ExitOf(other), 0) << "1: a read differed, 2: a change reported success; lock file left: "
                                    << lockFileLeft;
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
        EXPECT_EQ(Snapshot(), before) << lockFileLeft;
    }
}

// The lock's name, in any letter case (the store's names are), is no page's: no
// step may be given it, no page of that name is shown, deleted or committed, and a
// step a program file gives it resolves to nothing.
TEST_F(StoreLock, TheLocksNameIsNoPage) {
    Put("Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0", "P1=.Store.Lock/C1"}));
    Put("Show_1.alf", "one");
    Put(".STORE.LOCK", "a file of the name in another case");
    Put("Tmp_.store.lock", "no page's temporary copy");
    const TFolderSnapshot before = Snapshot();
    for (const std::string name : {".store.lock", ".STORE.LOCK", ".Store.Lock"}) {
        EXPECT_FALSE(fs.ModificaPassoDiProg("Show", 0, name, -1, -1, -1, -1, -1, -1, dir)) << name;
        for (const int mode : {0, 1})
            EXPECT_FALSE(fs.IncollaPasso("Show", 0, mode, "P1=" + name + "/C1", false, dir)) << name << " " << mode;
        for (const bool force : {false, true}) EXPECT_FALSE(fs.EliminaFile(name, dir, force)) << name << " " << force;
        EXPECT_FALSE(fs.EsisteFile(name, dir)) << name;
        EXPECT_EQ(fs.FilePreview(name, dir), "") << name;
    }
    EXPECT_EQ(fs.NumPassiDiProgramma("Show", false, dir), 2);
    EXPECT_EQ(fs.ResolvedPaths(), (TStringList{dir + "Show_1.alf", ""}));
    EXPECT_EQ(fs.FileDaPasso("Show", 1, dir), "");
    EXPECT_FALSE(fs.IsProjectDifferent(dir));
    EXPECT_EQ(Snapshot(), before);

    // Committing the program or the project, and discarding, leave them all alone.
    EXPECT_TRUE(fs.SalvaProgramma("Show", dir));
    EXPECT_TRUE(fs.SalvaProgetto(dir));
    fs.EliminaFileTmp(dir);
    EXPECT_EQ(Snapshot(), before);
}
