// One edit session from start to end: committed it leaves exactly the project
// the edits describe, discarded it leaves the folder as it was, byte for byte.
#include "Bitmap.h"
#include "StoreFixture.h"

namespace {

// Each test runs one scripted edit session through fs with RunSession, then either commits it with
// SalvaProgetto or discards it with Resetta, and checks the folder byte for byte.
class StoreSession : public StoreTest {
protected:
    // The folder before the session. photo.jpg and notes.txt belong to no program, so both endings
    // must leave them untouched.
    const TFolderSnapshot Initial = {
        {"Old.prg", Crlf({"P1=Old_1.alf/C1/M0/V1/L0"})},
        {"Old_1.alf", "old page"},
        {"Keep.prg", Crlf({"P1=Keep_1.alf/C1/M0/V1/L0"})},
        {"Keep_1.alf", "keep page"},
        {"photo.jpg", "jpeg"},
        {"notes.txt", "notes"},
    };

    // An 8 by 4 one-bit white bitmap with one black pixel. ImageBytes serialises the same image,
    // so the committed Show_1.bmp can be compared with it exactly.
    static TBitmap Image() {
        TBitmap image(8, 4, TPixelFormat::pf1bit, clWhite);
        image.SetPixel(1, 1, clBlack);
        return image;
    }
    static std::string ImageBytes() {
        const std::vector<uint8_t> bytes = Image().SaveToBytes();
        return std::string(bytes.begin(), bytes.end());
    }

    void RunSession() {
        for (const auto& [name, bytes] : Initial) Put(name, bytes);
        // A freshly seeded folder must show no pending change, or the later IsProjectDifferent
        // check would prove nothing.
        ASSERT_FALSE(fs.IsProjectDifferent(dir));

        ASSERT_TRUE(fs.NuovoProgramma("Show", dir, false));                   // Show_1.alf
        ASSERT_TRUE(fs.NuovaPagina("Show", dir));                             // Show_2.alf
        const TBitmap image = Image();
        ASSERT_TRUE(fs.NuovaPagina("Show", -1, &image, "", dir));             // Tmp_Show_1.bmp
        ASSERT_TRUE(fs.NuovaPagina("Show", 0, nullptr, "\xA7L0_0_0=Hello\r\n", dir));  // Show_3.alf first
        ASSERT_TRUE(fs.ModificaPassoDiProg("Show", 0, "", 5, -1, 2, -1, 3, 1, dir));
        ASSERT_TRUE(fs.CambiaPassiDiProg("Show", 0, 2, 0, dir));              // Show_2.alf becomes step 0
        const std::string copied = fs.CopiaPasso("Show", 3, dir);
        ASSERT_EQ(copied, "P1=Show_1.bmp/C0/M0/V1/L0");
        ASSERT_TRUE(fs.IncollaPasso("Show", 1, 0, copied, false, dir));
        ASSERT_TRUE(fs.CambiaPassiDiProg("Show", 2, 4, 1, dir));              // Show_1.alf to the end
        // The 4 returned matches the four steps Show is read with below.
        ASSERT_EQ(fs.EliminaPassoDiProg("Show", 4, 1, dir), 4);               // and out
        ASSERT_TRUE(fs.NuovoProgramma("Intro", dir, false));
        ASSERT_TRUE(fs.RinominaProgramma("Intro", "Opening", dir));
        ASSERT_TRUE(fs.ModificaPassoDiProg("Keep", 0, "", -1, 4, -1, -1, -1, -1, dir));
        ASSERT_TRUE(fs.EliminaProgramma("Old", dir));

        // What the editor would show meanwhile.
        EXPECT_TRUE(fs.IsProjectDifferent(dir));
        TStringList programs;
        ASSERT_TRUE(fs.Programmi(programs, dir));
        EXPECT_EQ(programs, (TStringList{"Keep", "Opening", "Show"}));
        EXPECT_EQ(fs.NumPassiDiProgramma("Show", false, dir), 4);
        // The copied step and its pasted duplicate both resolve to the one temporary copy
        // Tmp_Show_1.bmp, and both name Show_1.bmp after the commit.
        EXPECT_EQ(fs.ResolvedPaths(), (TStringList{dir + "Show_2.alf", dir + "Tmp_Show_1.bmp", dir + "Show_3.alf",
                                                   dir + "Tmp_Show_1.bmp"}));
        // S and O are read from step 0, as ModificaPassoDiProg set them. C5 and V2 show that the
        // edited page now sits at step 2.
        const TParPasso third = fs.PropDiProgramma("Show", 2, dir);
        EXPECT_EQ((std::vector<int>{third.C, third.M, third.V, third.L, third.S, third.O}),
                  (std::vector<int>{5, 0, 2, 0, 3, 1}));
        // The saved programs stay as they were until a commit, even Old.prg, which is only marked
        // as deleted.
        EXPECT_EQ(Get("Old.prg"), Initial.at("Old.prg"));  // nothing committed yet
        EXPECT_EQ(Get("Keep.prg"), Initial.at("Keep.prg"));
    }
};

}  // namespace

TEST_F(StoreSession, CommitLeavesExactlyTheEditedProject) {
    RunSession();
    ASSERT_TRUE(fs.SalvaProgetto(dir));
    // Old.prg and Old_1.alf are gone. Opening.prg still names Intro_1.alf, because the rename
    // changes only the program file's name.
    const TFolderSnapshot want = {
        {"Keep.prg", Crlf({"P1=Keep_1.alf/C1/M4/V1/L0//"})},
        {"Keep_1.alf", "keep page"},
        {"Opening.prg", "P1=Intro_1.alf/C1/M0/V1/L0"},
        {"Intro_1.alf", ""},
        {"Show.prg", Crlf({"P1=Show_2.alf/C1/M0/V1/L0/S3/O1", "P1=Show_1.bmp/C0/M0/V1/L0",
                           "P1=Show_3.alf/C5/M0/V2/L0/S3/O1", "P1=Show_1.bmp/C0/M0/V1/L0"})},
        {"Show_1.bmp", ImageBytes()},
        {"Show_2.alf", ""},
        {"Show_3.alf", "\xA7L0_0_0=Hello\r\n"},
        {"photo.jpg", "jpeg"},
        {"notes.txt", "notes"},
    };
    EXPECT_EQ(Snapshot(), want);
    EXPECT_FALSE(fs.IsProjectDifferent(dir));
    // The commit consumes Old's deletion mark.
    EXPECT_TRUE(fs.PendingDeletions().empty());
}

TEST_F(StoreSession, DiscardRestoresTheFolderByteForByte) {
    RunSession();
    // Discarding removes working copies, temporary copies and new pages, so the folder must equal
    // Initial again.
    fs.Resetta(dir);
    EXPECT_EQ(Snapshot(), Initial);
    EXPECT_FALSE(fs.IsProjectDifferent(dir));
    TStringList programs;
    ASSERT_TRUE(fs.Programmi(programs, dir));
    // Old is listed again because its deletion mark is dropped, while the new programs Show and
    // Opening are not.
    EXPECT_EQ(programs, (TStringList{"Keep", "Old"}));
}
