// Two stores on one project folder, as two processes working on it are: every
// page made is kept and named by its step, and each commit says truly whether
// everything was committed.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "StoreFixture.h"

namespace {

class StoreShared : public StoreTest {
protected:
    void SavedShow() {
        Put("Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0"}));
        Put("Show_1.alf", "one");
    }
};

// The other store's commit, started at a chosen moment of this store's operation:
// it runs on a thread of its own with a store (and so a lock) of its own. The
// moment goes on once the commit waits for the folder, or has run through.
class TOtherCommit {
public:
    explicit TOtherCommit(const std::string& dir) : Dir(dir) {
        Other.Ops.Waiting = [this] { Tell(State::Waiting); };
    }
    ~TOtherCommit() {
        if (Thread.joinable()) Thread.join();
    }
    void StartAndWait() {
        Thread = std::thread([this] {
            Committed = Other.SalvaProgetto(Dir);
            Tell(State::Done);
        });
        std::unique_lock<std::mutex> lock(Mutex);
        Changed.wait(lock, [this] { return Now != State::Running; });
    }
    bool Started() const { return Thread.joinable(); }
    bool Finish() {
        Thread.join();
        return Committed;
    }
    bool WaitedForTheFolder() const { return Waited; }

private:
    enum class State { Running, Waiting, Done };
    void Tell(State s) {
        std::lock_guard<std::mutex> lock(Mutex);
        if (s == State::Waiting) Waited = true;
        Now = s;
        Changed.notify_all();
    }
    std::string Dir;
    TFileSys Other;
    std::thread Thread;
    std::mutex Mutex;
    std::condition_variable Changed;
    State Now = State::Running;
    bool Waited = false;
    bool Committed = false;
};

}  // namespace

// The other store commits (and cleans up) just as this one names a page it has
// written in its program's working copy: the page stays, its step names it, and
// both say they did their work.
TEST_F(StoreShared, ACommitWhileAPageIsMadeKeepsThePage) {
    using TOp = std::function<bool(TFileSys&, const std::string& dir)>;
    const struct {
        const char* what;
        TOp op;
        std::string page;  // the page the operation makes
        TFolderSnapshot want;
    } cases[] = {
        {"appended text page", [](TFileSys& s, const std::string& d) { return s.NuovaPagina("Show", d); }, "Show_2.alf",
         {{"Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0"}) + "\r\nP1=Show_2.alf/C1/M0/V1/L0"},
          {"Show_1.alf", "one"},
          {"Show_2.alf", ""}}},
        {"inserted text page", [](TFileSys& s, const std::string& d) { return s.NuovaPagina("Show", 0, nullptr, "two", d); },
         "Show_2.alf",
         {{"Show.prg", Crlf({"P1=Show_2.alf/C0/M0/V1/L0/S0/O0", "P1=Show_1.alf/C1/M0/V1/L0"})},
          {"Show_1.alf", "one"},
          {"Show_2.alf", "two"}}},
        {"new program", [](TFileSys& s, const std::string& d) { return s.NuovoProgramma("Intro", d, false); }, "Intro_1.alf",
         {{"Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0"})},
          {"Show_1.alf", "one"},
          {"Intro.prg", "P1=Intro_1.alf/C1/M0/V1/L0"},
          {"Intro_1.alf", ""}}},
    };
    for (const auto& c : cases) {
        for (const auto& [name, bytes] : Snapshot()) DeleteFileAt(dir + name);
        SavedShow();
        TFileSys mine;
        TOtherCommit other(dir);
        // The moment: the write to the working copy that names the new page.
        const auto hook = [&](const std::string& path, const std::string& bytes) {
            if (!other.Started() && ExtractFileExt(path) == ".pr1" && bytes.find(c.page) != std::string::npos) {
                EXPECT_TRUE(Has(c.page)) << c.what;
                other.StartAndWait();
            }
        };
        const auto append = mine.Ops.Append, write = mine.Ops.Write;
        mine.Ops.Append = [&, append](const std::string& path, const std::string& text) {
            hook(path, text);
            return append(path, text);
        };
        mine.Ops.Write = [&, write](const std::string& path, const std::string& bytes) {
            hook(path, bytes);
            return write(path, bytes);
        };
        ASSERT_TRUE(c.op(mine, dir)) << c.what;
        ASSERT_TRUE(other.Started()) << c.what;
        EXPECT_TRUE(other.WaitedForTheFolder()) << c.what;
        EXPECT_TRUE(other.Finish()) << c.what;
        EXPECT_EQ(Snapshot(), c.want) << c.what;
    }
}

// Each step of a commit that the other store has just done, before this one comes
// to it, counts as done: the commit reports success and the project is whole.
TEST_F(StoreShared, StepsTheOtherStoreDidFirstCountAsDone) {
    Put("Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0"}));
    Put("Show.pr1", Crlf({"P1=Show_1.alf/C1/M0/V1/L0", "P1=Show_2.bmp/C0/M0/V1/L0"}));
    Put("Show_1.alf", "one");
    Put("Tmp_Show_2.bmp", "image");
    Put("Old.prg", Crlf({"P1=Old_1.alf/C1/M0/V1/L0"}));
    Put("Old_1.alf", "old");
    ASSERT_TRUE(fs.EliminaProgramma("Old", dir));
    // The other's delete or rename lands first; then ours finds nothing left to do.
    const auto realDelete = fs.Ops.Delete;
    const auto realRename = fs.Ops.Rename;
    int othersFirst = 0;
    fs.Ops.Delete = [&](const std::string& path) {
        othersFirst += realDelete(path);
        return realDelete(path);
    };
    fs.Ops.Rename = [&](const std::string& from, const std::string& to) {
        othersFirst += realRename(from, to);
        return realRename(from, to);
    };
    EXPECT_TRUE(fs.SalvaProgetto(dir));
    EXPECT_GE(othersFirst, 4);  // Old.prg, the page's copy, the working copy, the clean-up's Old_1.alf
    EXPECT_EQ(Snapshot(), (TFolderSnapshot{{"Show.prg", Crlf({"P1=Show_1.alf/C1/M0/V1/L0", "P1=Show_2.bmp/C0/M0/V1/L0"})},
                                           {"Show_1.alf", "one"},
                                           {"Show_2.bmp", "image"}}));
    EXPECT_FALSE(fs.IsProjectDifferent(dir));

    // Committing one program the same way.
    Put("Show.pr1", Crlf({"P1=Show_2.bmp/C0/M0/V1/L0"}));
    Put("Tmp_Show_2.bmp", "image 2");
    EXPECT_TRUE(fs.SalvaProgramma("Show", dir));
    EXPECT_EQ(Get("Show.prg"), Crlf({"P1=Show_2.bmp/C0/M0/V1/L0"}));
    EXPECT_EQ(Get("Show_2.bmp"), "image 2");
    EXPECT_FALSE(fs.IsProjectDifferent(dir));
}

// Two processes on one folder: one adds pages with their texts, the other commits
// over and over meanwhile. Every step keeps a page of its own with its own text.
TEST_F(StoreShared, TwoProcessesAddingAndCommittingLoseNoPage) {
    SavedShow();
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(done[1]);
        TFileSys other;
        int failed = 0, commits = 0;
        for (;;) {
            pollfd p{done[0], POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) break;  // the adding side has finished
            if (!other.SalvaProgetto(dir)) ++failed;
            ++commits;
        }
        ::_exit(failed > 0 ? 1 : commits == 0 ? 2 : 0);
    }
    ::close(done[0]);
    constexpr int Pages = 100;
    int added = 0;
    for (int k = 0; k < Pages; ++k) added += fs.NuovaPagina("Show", -1, nullptr, "text " + std::to_string(k), dir);
    ::close(done[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a commit failed, 2: none ran";
    EXPECT_EQ(added, Pages);
    ASSERT_TRUE(fs.SalvaProgetto(dir));

    ASSERT_EQ(fs.NumPassiDiProgramma("Show", false, dir), Pages + 1);
    TSortedNames pages;
    for (int k = 0; k < Pages; ++k) {
        const std::string page = fs.PropDiProgramma("Show", k + 1, dir).File;
        EXPECT_TRUE(pages.Add(page)) << page << " named twice";
        EXPECT_EQ(Get(page), "text " + std::to_string(k)) << page;
    }
}

// A store whose folder another holds past the lock's wait (a hung process) changes
// nothing and says so, instead of waiting for ever.
TEST_F(StoreShared, AFolderHeldPastTheWaitIsRefused) {
    SavedShow();
    const TFolderSnapshot before = Snapshot();
    const int wait = TFolderLock::WaitMs;
    TFolderLock::WaitMs = 100;
    {
        TFolderLock hung(dir, nullptr);
        ASSERT_TRUE(hung.Held());
        EXPECT_FALSE(fs.NuovaPagina("Show", dir));
        EXPECT_FALSE(fs.NuovoProgramma("Intro", dir, false));
        EXPECT_FALSE(fs.SalvaProgetto(dir));
        EXPECT_EQ(fs.EliminaPassoDiProg("Show", 1, 1, dir), -1);
        fs.Resetta(dir);
    }
    TFolderLock::WaitMs = wait;
    TFolderSnapshot after = Snapshot();
    EXPECT_EQ(after, before);
    // Once the holder lets go the same store works again.
    EXPECT_TRUE(fs.NuovaPagina("Show", dir));
}
