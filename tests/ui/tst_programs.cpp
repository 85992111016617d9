// The "Programs" page: building a program through the file selection dialog, the
// program file it writes (byte-identical after a reopen), the step grid's rules,
// rename, new and delete, the preview played on virtual seconds, and steps sent to
// the wall live over TCP and a pseudo-terminal.
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

#include "Files.h"
#include "LedBitmapView.h"
#include "LineAddress.h"
#include "UiTestSupport.h"
#include "Unitgraphic.h"
#include "WidgetState.h"
#include "sim_files.h"

namespace {

ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A 1-bit picture of the wall with the dots of a rectangle lit (black).
std::string Picture(TForm1& f, const std::string& name, QRect lit) {
    TBitmap b(f.Across() * 96, f.Down() * 16, TPixelFormat::pf1bit, clWhite);
    for (int y = lit.top(); y <= lit.bottom(); ++y)
        for (int x = lit.left(); x <= lit.right(); ++x) b.SetPixel(x, y, clBlack);
    const std::string path = f.PgPrograms->Folder() + name;
    QDir().mkpath(QString::fromStdString(f.PgPrograms->Folder()));
    return b.SaveToFile(path) ? path : std::string();
}

}  // namespace

class TestPrograms : public QObject {
    Q_OBJECT
private:
    // The window on the "Programs" page, the tick stopped (the tests call it), every line numbered.
    static TForm1* Ready(TAppFixture& app, int across, int down) {
        TForm1* f = app.Start();
        if (!f) return nullptr;
        f->Timer1->stop();
        SetWallSize(*f, across, down);
        AutoNumberLineAddresses(f->LineAddresses, across, down, 1);
        QTabBar* bar = f->PC->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(f->PC->indexOf(f->TSProgrammi)).center());
        return f->PC->currentWidget() == f->TSProgrammi ? f : nullptr;
    }

    static TPgPrograms& P(TForm1* f) { return *f->PgPrograms; }

private slots:
    // New program, two text pages and an image added through the file selection
    // dialog, edited, saved: the file holds the steps; reopened and saved again it
    // is the same bytes, written through a new file.
    void buildSaveAndReopen() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TModalScript modal;
        WriteProgramFolderFile(*f, "Pg1.txt", "\xA7L0_0_0=HELLO\r\n\xA7L0_0_1=\xA7O4\r\n\xA7L0_0_2=\xA7" "BBLINK\r\n");
        WriteProgramFolderFile(*f, "Pg2.txt", "\xA7L0_0_0=\xA7OE\r\n\xA7S129=\xA7H1\xA7TSCROLL");
        QVERIFY(!Picture(*f, "Logo.bmp", QRect(10, 2, 20, 8)).empty());
        f->Timer1Timer();
        QVERIFY(P(f).ProgramNames.empty());
        QCOMPARE(P(f).L1->text(), QString("Create a program to send file to the graphic display"));
        QVERIFY(!f->SalvaProgramma->isEnabled());
        QVERIFY(f->NuovoProgramma->isEnabled());

        prompter.inputs = {"Show"};
        QVERIFY(ClickAction(*f, f->NuovoProgramma));
        QCOMPARE(P(f).ProgramNames.size(), size_t(1));
        const std::string program = P(f).ProgramNames[0];
        QCOMPARE(QString::fromStdString(ExtractFileName(program)), QString("Show.prg"));
        QCOMPARE(P(f).SGProgrammi->item(1, 0)->text(), QString("Show"));
        QCOMPARE(P(f).SelectedProgramRow(), 1);
        QCOMPARE(ReadAll(program), std::string());
        f->Timer1Timer();  // the program's actions are enabled by the tick
        QVERIFY(f->AggiungiFile->isEnabled());

        ChooseStepFiles(*f, modal, {"Pg1.txt", "Pg2.txt"}, 0);
        ChooseStepFiles(*f, modal, {"Logo.bmp"}, 1);
        QCOMPARE(FrmSelect->Title, std::string());  // reset on close
        QCOMPARE(P(f).StepRowCount(), 3);
        QVERIFY(P(f).RowText(1) == (ProgramRowText{"Pg1.txt", "3", "YES", "0", "3"}));
        QVERIFY(P(f).RowText(2) == (ProgramRowText{"Pg2.txt", "3", "YES", "0", "3"}));
        QVERIFY(P(f).RowText(3) == (ProgramRowText{"Logo.bmp", "3", "YES", "0", "3"}));
        QCOMPARE(PictureOf(P(f).SGRif, 3, P(f).ColEffect), 0);   // images show their effect
        QCOMPARE(PictureOf(P(f).SGRif, 1, P(f).ColEffect), -1);  // text pages carry none
        QVERIFY(f->ProgramsModified);
        f->Timer1Timer();
        QCOMPARE(P(f).GLNumFile->text(), QString("3 files"));
        QVERIFY(f->SalvaProgramma->isEnabled() && f->SpostaSu->isEnabled());

        // Edits: a time typed, "Canc previous" clicked, the image's effect clicked twice,
        // a text page's effect clicked (it keeps none).
        TypeIntoCell(P(f).SGRif, 1, P(f).ColTime, "5");
        QVERIFY(ClickGridCell(P(f).SGRif, 2, P(f).ColCancPrevious));
        QVERIFY(ClickGridCell(P(f).SGRif, 3, P(f).ColEffect));
        QVERIFY(ClickGridCell(P(f).SGRif, 3, P(f).ColEffect));
        QVERIFY(ClickGridCell(P(f).SGRif, 1, P(f).ColEffect));
        QCOMPARE(P(f).SGRif->item(2, P(f).ColCancPrevious)->text(), QString("NO"));
        QCOMPARE(PictureOf(P(f).SGRif, 3, P(f).ColEffect), 2);
        QCOMPARE(PictureOf(P(f).SGRif, 1, P(f).ColEffect), -1);
        QCOMPARE(P(f).RowText(1).Effect, std::string("0"));

        const ino_t before = Inode(program);
        QVERIFY(ClickAction(*f, f->SalvaProgramma));
        QVERIFY(!f->ProgramsModified);
        const std::string saved = ReadAll(program);
        QCOMPARE(saved, std::string("Pg1.txt/C5/E1/M0/S3\r\nPg2.txt/C3/E0/M0/S3\r\nLogo.bmp/C3/E1/M2/S3\r\n"));
        QVERIFY(Inode(program) != before);  // a new file renamed over the old one
        QCOMPARE(ListFilesByMask(P(f).Folder() + "*", false),
                 (std::vector<std::string>{"Logo.bmp", "Pg1.txt", "Pg2.txt", "Show.prg"}));

        // The hidden "Save program" button writes the compiled program beside it.
        // Its pages: header ('A' text / 'B' image, time, effect, speed, clear or FF, length),
        // then the text-line frames each closed by CR and a 00, or the bitmap file.
        f->GBInviaProgrammaClick();
        const std::string compiled =
            std::string("A\x00\x05\xFF" "31" "\x00\x2A", 8) +
            "\x02" "10" "HELLO   " "\n\r" "\x02" "20" "\xA7O4     " "\n\r" "\x02" "30" "\xA7" "BBLINK   " "\n\r" +
            std::string("\x00" "A\x00\x03\xFF" "3\xFF" "\x00\x1A", 9) +
            "\x02" "10" "\xA7OE     " "\n\r" "\x02\x81" "01" "SCROLL" "\n\r" +
            std::string("\x00" "B\x00\x03" "231" "\x00\xFE", 9) + ImagePageFile(QRect(10, 2, 20, 8));
        QCOMPARE(compiled.size(), size_t(346));
        QCOMPARE(ReadAll(ChangeFileExt(program, ".bin")), compiled);
        QVERIFY(DeleteFileAt(ChangeFileExt(program, ".bin")));

        // Reopened: another program made and chosen, then this one again.
        prompter.inputs = {"Other"};
        QVERIFY(ClickAction(*f, f->NuovoProgramma));
        QCOMPARE(P(f).SGProgrammi->item(2, 0)->text(), QString("Show"));
        QVERIFY(ClickGridCell(P(f).SGProgrammi, 2, 0));
        QCOMPARE(P(f).SelectedProgramRow(), 2);
        QVERIFY(P(f).RowText(3) == (ProgramRowText{"Logo.bmp", "3", "YES", "2", "3"}));
        QCOMPARE(PictureOf(P(f).SGRif, 3, P(f).ColEffect), 2);
        f->Timer1Timer();
        QVERIFY(ClickAction(*f, f->SalvaProgramma));
        QCOMPARE(ReadAll(program), saved);
        QVERIFY(prompter.messages.empty());
    }

    // What a program file loads as, the writer's defaults, the tick's range checks,
    // the effect cycle, moving, inserting and deleting steps, the keys of the grid.
    void stepGridRules() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TModalScript modal;
        QVERIFY(!Picture(*f, "Logo.bmp", QRect(0, 0, 3, 3)).empty());
        for (const char* page : {"Pg.txt", "A.txt", "B.txt"}) WriteProgramFolderFile(*f, page, "\xA7L0_0_0=X\r\n");
        const std::string path =
            WriteProgramFolderFile(*f, "Rules.prg", "Logo.bmp/c7/e0/m2/s5\r\nLogo.bmp\r\n\r\nGone.txt/C4\r\nPg.txt\r\n");
        f->Timer1Timer();
        TPgPrograms& p = P(f);
        QCOMPARE(p.StepRowCount(), 4);
        QCOMPARE(p.StepLines.size(), size_t(4));  // the empty line is gone
        QVERIFY(p.RowText(1) == (ProgramRowText{"Logo.bmp", "7", "NO", "2", "5"}));
        QCOMPARE(PictureOf(p.SGRif, 1, p.ColEffect), 2);
        QVERIFY(p.RowText(2) == (ProgramRowText{"Logo.bmp", "1", "YES", "0", "3"}));
        QVERIFY(p.SGRif->item(3, p.ColFile)->font().italic());
        QVERIFY(!p.SGRif->item(1, p.ColFile)->font().italic());
        QCOMPARE(p.GLAvviso->text(), QString("!   some files don't exist"));

        // Time rubbed out, speed "12": written with the writer's defaults; the tick then
        // keeps the speed to 9 and the time to 999 without marking the program changed.
        TypeIntoCell(p.SGRif, 4, p.ColTime, "");
        TypeIntoCell(p.SGRif, 4, p.ColSpeed, "12");
        QCOMPARE(p.StepLines[3], std::string("Pg.txt/C3/E1/M0/S12"));
        QCOMPARE(p.StepTimes[3], 3);
        QCOMPARE(p.StepSpeeds[3], 12);
        TypeIntoCell(p.SGRif, 1, p.ColTime, "1000");
        f->ProgramsModified = false;
        f->Timer1Timer();
        QCOMPARE(p.SGRif->item(4, p.ColSpeed)->text(), QString("9"));
        QCOMPARE(p.SGRif->item(4, p.ColTime)->text(), QString(""));
        QCOMPARE(p.SGRif->item(1, p.ColTime)->text(), QString("999"));
        QVERIFY(!f->ProgramsModified);

        // Keys: time and speed take digits only; the file and "Canc previous" columns take none.
        TypeIntoCell(p.SGRif, 4, p.ColTime, "x7y");
        QCOMPARE(p.SGRif->item(4, p.ColTime)->text(), QString("7"));
        TypeIntoCell(p.SGRif, 4, p.ColSpeed, "-4");
        QCOMPARE(p.SGRif->item(4, p.ColSpeed)->text(), QString("4"));
        for (int col : {p.ColFile, p.ColCancPrevious}) {
            QVERIFY(ClickGridCell(p.SGRif, 4, p.ColTime));  // a cell whose click does nothing else
            QTest::keyClick(p.SGRif, col == p.ColFile ? Qt::Key_Left : Qt::Key_Right);
            QCOMPARE(p.SGRif->currentColumn(), col);
            const QString before = p.SGRif->item(4, col)->text();
            QTest::keyClicks(p.SGRif, "a1");
            QCOMPARE(p.SGRif->item(4, col)->text(), before);
        }
        QCOMPARE(p.SGRif->item(0, p.ColSpeed)->toolTip(), QString("Scrolling Speed"));

        // Five clicks on an image's effect come back to "Immediate"; a text page keeps its effect.
        std::vector<int> effects;
        for (int i = 0; i < 5; ++i) {
            QVERIFY(ClickGridCell(p.SGRif, 2, p.ColEffect));
            effects.push_back(PictureOf(p.SGRif, 2, p.ColEffect));
        }
        QCOMPARE(effects, (std::vector<int>{1, 2, 3, 4, 0}));
        QVERIFY(ClickGridCell(p.SGRif, 4, p.ColEffect));
        QCOMPARE(p.RowText(4).Effect, std::string("0"));
        QCOMPARE(PictureOf(p.SGRif, 4, p.ColEffect), -1);
        // The effect menu (a right click on the cell) sets that row's effect.
        QVERIFY(RightClickGridCell(p.SGRif, 1, p.ColEffect));
        QTRY_VERIFY_WITH_TIMEOUT(p.PMEffetti->isVisible(), 2000);
        QTest::mouseClick(p.PMEffetti, Qt::LeftButton, {}, p.PMEffetti->actionGeometry(p.PMEffetti->actions().at(4)).center());
        QCOMPARE(p.RowText(1).Effect, std::string("4"));
        QCOMPARE(PictureOf(p.SGRif, 1, p.ColEffect), 4);

        // The first step moved up swaps with the last; the last moved down swaps with the first.
        auto files = [&] {
            std::vector<std::string> v;
            for (int r = 1; r <= p.StepRowCount(); ++r) v.push_back(p.RowText(r).File + "/" + p.RowText(r).Time);
            return v;
        };
        const std::vector<std::string> order = files();
        QVERIFY(ClickGridCell(p.SGRif, 1, p.ColFile));
        QVERIFY(ClickAction(*f, f->SpostaSu));
        QCOMPARE(files(), (std::vector<std::string>{order[3], order[1], order[2], order[0]}));
        QCOMPARE(p.SGRif->currentRow(), 4);
        QVERIFY(ClickAction(*f, f->SpostaGiu));
        QCOMPARE(files(), order);
        QCOMPARE(p.SGRif->currentRow(), 1);

        // Two files inserted before row 1 stay in the chosen order.
        QVERIFY(ClickGridCell(p.SGRif, 1, p.ColFile));
        ChooseStepFiles(*f, modal, {"A.txt", "B.txt"}, 0, true);
        QCOMPARE(p.RowText(1).File, std::string("A.txt"));
        QCOMPARE(p.RowText(2).File, std::string("B.txt"));
        QCOMPARE(p.RowText(3).File, std::string("Logo.bmp"));
        QCOMPARE(p.StepRowCount(), 6);

        // Delete in the file column removes the selected rows; the last one left is emptied.
        QVERIFY(ClickGridCell(p.SGRif, 1, p.ColFile));
        QTest::mouseClick(p.SGRif->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          p.SGRif->visualItemRect(p.SGRif->item(2, p.ColFile)).center());
        QTest::keyClick(p.SGRif, Qt::Key_Delete);
        QCOMPARE(p.StepRowCount(), 4);
        QCOMPARE(p.RowText(1).File, std::string("Logo.bmp"));
        for (int i = 0; i < 4; ++i) {
            QVERIFY(ClickGridCell(p.SGRif, 1, p.ColFile));
            QTest::keyClick(p.SGRif, Qt::Key_Delete);
        }
        QCOMPARE(p.StepRowCount(), 1);
        QVERIFY(p.RowText(1) == ProgramRowText{});
        QVERIFY(p.StepLines.empty());

        QVERIFY(prompter.messages.empty());
        (void)path;
    }

    // Rename: names that are taken, not bare or empty are asked again; afterwards the
    // renamed program's row is selected and a Save writes the steps into it, not into
    // the program that now has the old row.
    void renameKeepsTheStepsWithTheirProgram() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        WriteProgramFolderFile(*f, "Pg.txt", "\xA7L0_0_0=X\r\n");
        const std::string a = WriteProgramFolderFile(*f, "A.prg", "Pg.txt/C1/E1/M0/S3\r\n");
        const std::string b = WriteProgramFolderFile(*f, "B.prg", "Pg.txt/C2/E1/M0/S3\r\n");
        const std::string show = WriteProgramFolderFile(*f, "Show.prg", "Pg.txt/C9/E1/M0/S3\r\n");
        f->Timer1Timer();
        TPgPrograms& p = P(f);
        QCOMPARE(p.SelectedProgramRow(), 1);
        QVERIFY(ClickGridCell(p.SGProgrammi, 2, 0));
        QCOMPARE(p.SelectedProgramRow(), 2);
        QCOMPARE(p.RowText(1).Time, std::string("2"));
        TypeIntoCell(p.SGRif, 1, p.ColTime, "4");
        QVERIFY(f->ProgramsModified);
        f->Timer1Timer();

        prompter.inputs = {"Show", "../Evil", "  ", "Zed"};
        QVERIFY(ClickAction(*f, f->RinominaProgramma));
        QCOMPARE(prompter.messages,
                 (std::vector<std::string>{"Choose another name", "Write a file name without folders.", "Choose another name"}));
        QCOMPARE(prompter.prompts, std::vector<std::string>(4, "Digit a new name"));
        QCOMPARE(prompter.proposals[0], std::string("B"));
        QVERIFY(!FileExists(b));
        const std::string zed = p.Folder() + "Zed.prg";
        QVERIFY(FileExists(zed));
        QCOMPARE(p.SGProgrammi->item(p.SGProgrammi->currentRow(), 0)->text(), QString("Zed"));
        QCOMPARE(p.SelectedProgramRow(), 3);
        QCOMPARE(p.RowText(1).Time, std::string("4"));
        QVERIFY(f->ProgramsModified);

        QVERIFY(ClickAction(*f, f->SalvaProgramma));
        QCOMPARE(ReadAll(zed), std::string("Pg.txt/C4/E1/M0/S3\r\n"));
        QCOMPARE(ReadAll(show), std::string("Pg.txt/C9/E1/M0/S3\r\n"));
        QCOMPARE(ReadAll(a), std::string("Pg.txt/C1/E1/M0/S3\r\n"));

        // Moving to another program asks about changes: Cancel stays, No moves on.
        TypeIntoCell(p.SGRif, 1, p.ColTime, "6");
        prompter.messages.clear();
        prompter.answers = {TAnswer::Cancel};
        QVERIFY(ClickGridCell(p.SGProgrammi, 1, 0));
        QCOMPARE(prompter.messages, std::vector<std::string>{"Save changes?"});
        QCOMPARE(p.SelectedProgramRow(), 3);
        QCOMPARE(p.SGProgrammi->currentRow(), 3);
        prompter.answers = {TAnswer::No};
        QVERIFY(ClickGridCell(p.SGProgrammi, 1, 0));
        QCOMPARE(p.SelectedProgramRow(), 1);
        QCOMPARE(p.RowText(1).Time, std::string("1"));
        QCOMPARE(ReadAll(zed), std::string("Pg.txt/C4/E1/M0/S3\r\n"));
        QVERIFY(!f->ProgramsModified);

        // A cancelled rename changes nothing.
        QVERIFY(ClickAction(*f, f->RinominaProgramma));
        QVERIFY(FileExists(a));
    }

    // One program a name whatever its letter case: a new program in another spelling of
    // an existing one is that program (asked about, written under its own spelling), a
    // rename onto another program's name in any case is refused, onto its own allowed;
    // names with a blank at either end are refused with a message.
    void programNamesByLetterCase() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        WriteProgramFolderFile(*f, "Pg.txt", "\xA7L0_0_0=X\r\n");
        const std::string alpha = WriteProgramFolderFile(*f, "Alpha.prg", "Pg.txt/C1/E1/M0/S3\r\n");
        const std::string two = WriteProgramFolderFile(*f, "Two.prg", "Pg.txt/C2/E1/M0/S3\r\n");
        f->Timer1Timer();
        TPgPrograms& p = P(f);
        const auto listed = [&p] {
            QStringList names;
            for (int r = 1; r < p.SGProgrammi->rowCount(); ++r) names << p.SGProgrammi->item(r, 0)->text();
            return names;
        };
        const auto files = [&p] { return ListFilesByMask(p.Folder() + "*", false); };
        const std::vector<std::string> before = files();

        for (const char* typed : {"alpha", "ALPHA", "aLpHa"}) {
            prompter.messages.clear();
            prompter.inputs = {typed};
            prompter.answers = {TAnswer::No};
            QVERIFY(ClickAction(*f, f->NuovoProgramma));
            QCOMPARE(prompter.messages, std::vector<std::string>{"Write in the existing file?"});
            QCOMPARE(files(), before);
            QCOMPARE(ReadAll(alpha), std::string("Pg.txt/C1/E1/M0/S3\r\n"));
        }
        for (const char* typed : {"Beta ", " Beta"}) {
            prompter.messages.clear();
            prompter.inputs = {typed};
            QVERIFY(ClickAction(*f, f->NuovoProgramma));
            QCOMPARE(prompter.messages, std::vector<std::string>{"A file name cannot begin or end with a blank."});
            QCOMPARE(files(), before);
        }
        QCOMPARE(listed(), (QStringList{"Alpha", "Two"}));

        // Yes writes into the existing program, which the page then shows.
        prompter.inputs = {"ALPHA"};
        prompter.answers = {TAnswer::Yes};
        QVERIFY(ClickAction(*f, f->NuovoProgramma));
        QCOMPARE(files(), before);
        QCOMPARE(ReadAll(alpha), std::string());
        QCOMPARE(listed(), (QStringList{"Alpha", "Two"}));
        QCOMPARE(p.SelectedProgramRow(), 1);

        // Two renamed: onto Alpha in other letters, or with blanks, no; then to Zed.
        QVERIFY(ClickGridCell(p.SGProgrammi, 2, 0));
        prompter.messages.clear();
        prompter.inputs = {"aLpHa", "ALPHA.prg", "Zed ", "Zed"};
        QVERIFY(ClickAction(*f, f->RinominaProgramma));
        QCOMPARE(prompter.messages, (std::vector<std::string>{"Choose another name", "Choose another name",
                                                              "A file name cannot begin or end with a blank."}));
        QVERIFY(!FileExists(two));
        QVERIFY(FileExists(p.Folder() + "Zed.prg"));
        QCOMPARE(listed(), (QStringList{"Alpha", "Zed"}));

        // Alpha renamed to another spelling of its own name.
        QVERIFY(ClickGridCell(p.SGProgrammi, 1, 0));
        prompter.messages.clear();
        prompter.inputs = {"ALPHA"};
        QVERIFY(ClickAction(*f, f->RinominaProgramma));
        QVERIFY(prompter.messages.empty());
        QCOMPARE(listed(), (QStringList{"ALPHA", "Zed"}));
        QCOMPARE(files(), (std::vector<std::string>{"ALPHA.prg", "Pg.txt", "Zed.prg"}));
    }

    // New asks about unsaved steps first; Delete asks and loads the program that takes the row.
    void newAndDelete() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TModalScript modal;
        WriteProgramFolderFile(*f, "Pg.txt", "\xA7L0_0_0=X\r\n");
        const std::string one = WriteProgramFolderFile(*f, "One.prg", "Pg.txt/C1/E1/M0/S3\r\n");
        const std::string two = WriteProgramFolderFile(*f, "Two.prg", "Pg.txt/C2/E1/M0/S3\r\n");
        f->Timer1Timer();
        TPgPrograms& p = P(f);
        ChooseStepFiles(*f, modal, {"Pg.txt"}, 0);
        QVERIFY(f->ProgramsModified);
        prompter.answers = {TAnswer::Cancel};
        QVERIFY(ClickAction(*f, f->NuovoProgramma));
        QCOMPARE(prompter.messages, std::vector<std::string>{"Save changes?"});
        QCOMPARE(p.ProgramNames.size(), size_t(2));
        prompter.answers = {TAnswer::Yes};
        prompter.inputs = {"Three"};
        QVERIFY(ClickAction(*f, f->NuovoProgramma));
        QCOMPARE(ReadAll(one), std::string("Pg.txt/C1/E1/M0/S3\r\nPg.txt/C3/E1/M0/S3\r\n"));
        QCOMPARE(p.ProgramNames.size(), size_t(3));
        QCOMPARE(p.SGProgrammi->item(p.SelectedProgramRow(), 0)->text(), QString("Three"));
        QCOMPARE(p.StepRowCount(), 1);
        QVERIFY(p.RowText(1).File.empty());
        f->Timer1Timer();
        QCOMPARE(p.GLNumFile->text(), QString());
        QCOMPARE(p.L1->text(), QString("Insert a file (text or image) in  the program"));
        QVERIFY(!f->SpostaSu->isEnabled());
        QVERIFY(!Shown(p.Preview));

        prompter.messages.clear();
        prompter.answers = {TAnswer::No};
        QVERIFY(ClickAction(*f, f->EliminaProgramma));
        QCOMPARE(p.ProgramNames.size(), size_t(3));
        QVERIFY(ClickGridCell(p.SGProgrammi, 1, 0));  // One
        prompter.answers = {TAnswer::Yes};
        QVERIFY(ClickAction(*f, f->EliminaProgramma));
        QVERIFY(!FileExists(one));
        QCOMPARE(p.ProgramNames.size(), size_t(2));
        QCOMPARE(p.SelectedProgramRow(), 1);
        QCOMPARE(p.SGProgrammi->item(1, 0)->text(), QString("Three"));
        QVERIFY(FileExists(two));
        QCOMPARE(prompter.messages, (std::vector<std::string>{"Delete program?", "Delete program?"}));
    }

    // Yes to "Save changes?" and the save fails (a folder took the program file's place):
    // the operator is told, and stays on the program with the edit in the grid; the other
    // program is not loaded, no new program is made. Once the file can be written, Yes
    // saves the edit and the action goes on.
    void failedSaveKeepsTheEditAndTheProgram_data() {
        QTest::addColumn<bool>("newProgram");
        QTest::newRow("another program clicked") << false;
        QTest::newRow("new program") << true;
    }
    void failedSaveKeepsTheEditAndTheProgram() {
        QFETCH(bool, newProgram);
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        WriteProgramFolderFile(*f, "Pg.txt", "\xA7L0_0_0=X\r\n");
        const std::string one = WriteProgramFolderFile(*f, "One.prg", "Pg.txt/C3/E1/M0/S3\r\n");
        WriteProgramFolderFile(*f, "Two.prg", "Pg.txt/C8/E1/M0/S3\r\n");
        f->Timer1Timer();
        TPgPrograms& p = P(f);
        QCOMPARE(p.SelectedProgramRow(), 1);
        TypeIntoCell(p.SGRif, 1, p.ColTime, "7");
        QVERIFY(ClickGridCell(p.SGRif, 1, p.ColCancPrevious));
        QVERIFY(f->ProgramsModified);
        QVERIFY(DeleteFileAt(one));
        QVERIFY(QDir().mkdir(QString::fromStdString(one)));
        const auto files = [&p] { return ListFilesByMask(p.Folder() + "*", false); };
        const std::vector<std::string> before = files();
        const auto act = [&] {
            if (newProgram) return ClickAction(*f, f->NuovoProgramma);
            return ClickGridCell(p.SGProgrammi, 2, 0);
        };
        const auto editStays = [&] {
            QCOMPARE(p.SelectedProgramRow(), 1);
            QCOMPARE(p.SGProgrammi->currentRow(), 1);
            QCOMPARE(p.SGProgrammi->selectionModel()->selectedRows(), QModelIndexList{p.SGProgrammi->model()->index(1, 0)});
            QCOMPARE(p.SGProgrammi->rowCount(), 3);
            QCOMPARE(p.SGRif->item(1, p.ColFile)->text(), QString("Pg.txt"));
            QCOMPARE(p.SGRif->item(1, p.ColTime)->text(), QString("7"));
            QCOMPARE(p.SGRif->item(1, p.ColCancPrevious)->text(), QString("NO"));
            QVERIFY(f->ProgramsModified);
        };

        prompter.answers = {TAnswer::Yes};
        prompter.inputs = {"Three"};
        QVERIFY(act());
        QCOMPARE(prompter.messages, (std::vector<std::string>{"Save changes?", "Cannot write " + one}));
        QCOMPARE(prompter.captions.front(), std::string("Panelwright"));
        QVERIFY(prompter.prompts.empty());  // no name asked for a new program
        QCOMPARE(files(), before);
        editStays();
        if (QTest::currentTestFailed()) return;
        f->Timer1Timer();
        editStays();
        if (QTest::currentTestFailed()) return;
        const QImage shot = SaveArtifact(f, newProgram ? "programs_failed_save_new" : "programs_failed_save_click");
        QVERIFY(!shot.isNull());
        QVERIFY(f->isVisible());

        QVERIFY(QDir().rmdir(QString::fromStdString(one)));
        prompter.messages.clear();
        prompter.answers = {TAnswer::Yes};
        QVERIFY(act());
        QCOMPARE(prompter.messages, std::vector<std::string>{"Save changes?"});
        QCOMPARE(ReadAll(one), std::string("Pg.txt/C7/E0/M0/S3\r\n"));
        QVERIFY(!f->ProgramsModified);
        QCOMPARE(p.SGProgrammi->item(p.SelectedProgramRow(), 0)->text(), QString(newProgram ? "Three" : "Two"));
        QCOMPARE(p.SGRif->item(1, p.ColTime)->text(), QString(newProgram ? "" : "8"));
    }

    // An image step previews as the wall shows it: at the wall's size, the picture from
    // its top left corner, cut at the wall's edges or unlit beyond the picture.
    void imageStepPreviewsAtTheWallSize_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("black");
        QTest::addColumn<QRect>("shown");
        QTest::newRow("larger") << QSize(300, 40) << QRect(90, 10, 100, 20) << QRect(90, 10, 6, 6);
        QTest::newRow("smaller") << QSize(40, 8) << QRect(30, 2, 10, 6) << QRect(30, 2, 10, 6);
    }
    void imageStepPreviewsAtTheWallSize() {
        QFETCH(QSize, picture);
        QFETCH(QRect, black);
        QFETCH(QRect, shown);
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        TBitmap b(picture.width(), picture.height(), TPixelFormat::pf1bit, clWhite);
        for (int y = black.top(); y <= black.bottom(); ++y)
            for (int x = black.left(); x <= black.right(); ++x) b.SetPixel(x, y, clBlack);
        QDir().mkpath(QString::fromStdString(P(f).Folder()));
        QVERIFY(b.SaveToFile(P(f).Folder() + "Odd.bmp"));
        WriteProgramFolderFile(*f, "Pg.txt", "\xA7L0_0_0=X\r\n");
        WriteProgramFolderFile(*f, "Odd.prg", "Pg.txt\r\nOdd.bmp\r\n");
        f->Timer1Timer();
        TPgPrograms& p = P(f);
        QVERIFY(ClickGridCell(p.SGRif, 2, p.ColFile));
        QCOMPARE(p.GLFile->text(), QString("Odd.bmp"));
        QCOMPARE(p.Preview->DotsAcross(), 96);
        QCOMPARE(p.Preview->DotsDown(), 16);
        QRect box;
        for (int y = 0; y < p.Preview->DotsDown(); ++y)
            for (int x = 0; x < p.Preview->DotsAcross(); ++x)
                if (p.Preview->Lit(x, y)) box |= QRect(x, y, 1, 1);
        QCOMPARE(box, shown);
        QCOMPARE(p.Preview->LitCount(), shown.width() * shown.height());
    }

    // A step edited and then a change of the wall size: before the programs of the new
    // size are shown the operator is asked; Yes writes the edit into the program of the
    // old size, No leaves its file as it was. Either way nothing is left marked changed,
    // and back on the old size the program holds what its file holds.
    void wallSizeChangeAsksAboutUnsavedSteps_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("file");
        QTest::newRow("yes") << int(TAnswer::Yes) << QString("Pg.txt/C3/E0/M0/S3\r\n");
        QTest::newRow("no") << int(TAnswer::No) << QString("Pg.txt/C3/E1/M0/S3\r\n");
    }
    void wallSizeChangeAsksAboutUnsavedSteps() {
        QFETCH(int, answer);
        QFETCH(QString, file);
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        WriteProgramFolderFile(*f, "Pg.txt", "\xA7L0_0_0=X\r\n");
        const std::string program = WriteProgramFolderFile(*f, "Show.prg", "Pg.txt/C3/E1/M0/S3\r\n");
        f->Timer1Timer();
        TPgPrograms& p = P(f);
        QVERIFY(ClickGridCell(p.SGRif, 1, p.ColCancPrevious));
        QCOMPARE(p.SGRif->item(1, p.ColCancPrevious)->text(), QString("NO"));
        QVERIFY(f->ProgramsModified);

        QVERIFY(ClickTab(*f, f->TSConf));
        f->Timer1Timer();
        QTest::keyClick(f->PgConf->CSHor, Qt::Key_Up);
        QCOMPARE(f->Across(), 2);
        f->Timer1Timer();
        prompter.messages.clear();
        prompter.answers = {TAnswer(answer)};
        QVERIFY(ClickTab(*f, f->TSProgrammi));
        f->Timer1Timer();
        QCOMPARE(prompter.messages, std::vector<std::string>{"Save changes?"});
        QCOMPARE(prompter.captions.back(), std::string("Panelwright"));
        QCOMPARE(ReadAll(program), file.toStdString());
        QVERIFY(!f->ProgramsModified);
        QVERIFY(p.ProgramNames.empty());  // no programs made for 2 x 1 yet
        f->Timer1Timer();
        QCOMPARE(prompter.messages.size(), size_t(1));

        QVERIFY(ClickTab(*f, f->TSConf));
        QTest::keyClick(f->PgConf->CSHor, Qt::Key_Down);
        QCOMPARE(f->Across(), 1);
        QVERIFY(ClickTab(*f, f->TSProgrammi));
        f->Timer1Timer();
        QCOMPARE(prompter.messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(p.StepLines.at(0) + "\r\n"), file);
        QVERIFY(!f->ProgramsModified);
    }

    // Yes to "Save changes?" at a wall-size change, and the save fails (the program's
    // file cannot be written): the edited steps stay in the grid, still marked changed.
    // The next ticks leave the operator alone; the question comes again when the page is
    // shown anew, and once the file can be written, Yes saves the steps into it.
    void failedSaveAtAWallSizeChangeKeepsTheEdits() {
        TAppFixture app;
        TForm1* f = Ready(app, 1, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        WriteProgramFolderFile(*f, "Pg.txt", "\xA7L0_0_0=X\r\n");
        const std::string program = WriteProgramFolderFile(*f, "Show.prg", "Pg.txt/C3/E1/M0/S3\r\n");
        f->Timer1Timer();
        TPgPrograms& p = P(f);
        QVERIFY(ClickGridCell(p.SGRif, 1, p.ColCancPrevious));
        QVERIFY(f->ProgramsModified);
        // A folder where the program's file was: nothing can be written over it.
        QVERIFY(DeleteFileAt(program));
        QVERIFY(QDir().mkdir(QString::fromStdString(program)));

        QVERIFY(ClickTab(*f, f->TSConf));
        QTest::keyClick(f->PgConf->CSHor, Qt::Key_Up);
        QCOMPARE(f->Across(), 2);
        f->Timer1Timer();
        prompter.answers = {TAnswer::Yes};
        QVERIFY(ClickTab(*f, f->TSProgrammi));
        f->Timer1Timer();
        QCOMPARE(prompter.messages, (std::vector<std::string>{"Save changes?", "Cannot write " + program}));
        QVERIFY(f->ProgramsModified);
        QCOMPARE(p.ProgramNames.size(), size_t(1));
        QCOMPARE(p.RowText(1).File, std::string("Pg.txt"));
        QCOMPARE(p.RowText(1).Clear, std::string("NO"));
        for (int tick = 0; tick < 3; ++tick) f->Timer1Timer();
        QCOMPARE(prompter.messages.size(), size_t(2));
        QCOMPARE(f->PC->currentWidget(), f->TSProgrammi);
        QCOMPARE(p.SGRif->item(1, p.ColCancPrevious)->text(), QString("NO"));
        QVERIFY(f->ProgramsModified);
        QVERIFY(!SaveArtifact(f, "programs_failed_save_wall_change").isNull());

        QVERIFY(QDir().rmdir(QString::fromStdString(program)));
        prompter.messages.clear();
        prompter.answers = {TAnswer::Yes};
        QVERIFY(ClickTab(*f, f->TSConf));
        QVERIFY(ClickTab(*f, f->TSProgrammi));
        f->Timer1Timer();
        QCOMPARE(prompter.messages, std::vector<std::string>{"Save changes?"});
        QCOMPARE(ReadAll(program), std::string("Pg.txt/C3/E0/M0/S3\r\n"));
        QVERIFY(!f->ProgramsModified);
        QVERIFY(p.ProgramNames.empty());  // now the programs of 2 x 1
    }

    // Three steps of 2, 0 and 3 seconds play 2 s, 1 s and 3 s and start again; each page
    // is shown as the wall shows it; Stop and a busy link pause the play.
    void previewPlaysTheProgram() {
        TAppFixture app;
        TForm1* f = Ready(app, 2, 1);
        QVERIFY(f);
        TScriptedPrompter prompter;
        WriteProgramFolderFile(*f, "T1.txt", "\xA7L0_0_0=HHHHHHHH\r\n");
        WriteProgramFolderFile(*f, "T2.txt", "\xA7L1_0_3=BBBBBBBB\r\n");
        const QRect logo(100, 2, 40, 9);
        QVERIFY(!Picture(*f, "Logo.bmp", logo).empty());
        WriteProgramFolderFile(*f, "Play.prg", "T1.txt/C2\r\nLogo.bmp/C0\r\nT2.txt/C3\r\n");
        f->Timer1Timer();
        TPgPrograms& p = P(f);
        QVERIFY(!f->TmFile->isActive());
        f->Timer1Timer();
        QVERIFY(p.NavPlay->isVisible());
        QTest::mouseClick(p.NavPlay, Qt::LeftButton);
        QVERIFY(p.PreviewPlaying);
        QVERIFY(f->TmFile->isActive());
        f->Timer1Timer();
        QVERIFY(Shown(p.GBStop));
        QVERIFY(Shown(p.CPPlay));

        // Where the view lights dots: the box around them.
        auto litBox = [&] {
            QRect box;
            for (int y = 0; y < p.Preview->DotsDown(); ++y)
                for (int x = 0; x < p.Preview->DotsAcross(); ++x)
                    if (p.Preview->Lit(x, y)) box |= QRect(x, y, 1, 1);
            return box;
        };
        std::vector<QString> captions;
        std::vector<QRect> boxes;
        for (int second = 0; second < 7; ++second) {
            f->TmFileTimer();
            captions.push_back(p.GLFile->text());
            boxes.push_back(litBox());
        }
        QCOMPARE(captions, (std::vector<QString>{"1/3  -  T1.txt", "1/3  -  T1.txt", "2/3  -  Logo.bmp",
                                                 "3/3  -  T2.txt", "3/3  -  T2.txt", "3/3  -  T2.txt",
                                                 "1/3  -  T1.txt"}));
        QCOMPARE(p.Preview->DotsAcross(), 192);
        QCOMPARE(p.Preview->DotsDown(), 16);
        // T1: the top left cell (48 x 8 dots); the image: exactly its black dots; T2: the
        // bottom right cell of display 2.
        QVERIFY(QRect(0, 0, 48, 8).contains(boxes[0]) && !boxes[0].isEmpty());
        QCOMPARE(boxes[2], logo);
        QVERIFY(QRect(144, 8, 48, 8).contains(boxes[3]) && !boxes[3].isEmpty());
        QCOMPARE(p.GLSec->text(), QString("1 / 2 s"));

        // A device action pauses the play without counting.
        f->Busy = true;
        f->TmFileTimer();
        QCOMPARE(p.GLSec->text(), QString());
        QCOMPARE(p.PreviewElapsed, 1);
        f->Busy = false;

        // The page on screen with the image of the program.
        QTest::mouseClick(p.NavStep, Qt::LeftButton);
        f->TmFileTimer();
        QCOMPARE(p.GLFile->text(), QString("2/3  -  Logo.bmp"));
        f->Timer1Timer();
        QTest::qWait(20);
        const QImage shot = SaveArtifact(f, "programs_page");
        QCOMPARE(shot.size(), QSize(1024, 734));
        const QRect view(p.Preview->mapTo(f, QPoint(0, 0)), p.Preview->size());
        QVERIFY(LitDots(shot, view) > 0);
        // Lit where the image is black, nowhere else in the view.
        const QRectF lit = p.Preview->DotRect(logo.left(), logo.top()).united(
            p.Preview->DotRect(logo.right(), logo.bottom()));
        const QRect litArea = lit.toAlignedRect().translated(view.topLeft()).adjusted(-1, -1, 1, 1);
        QCOMPARE(LitDots(shot, view), LitDots(shot, litArea));

        QTest::mouseClick(p.GBStop, Qt::LeftButton);
        QVERIFY(!p.PreviewPlaying);
        QCOMPARE(p.PreviewStep, -1);
        QVERIFY(!Shown(p.GBStop));
        QVERIFY(!f->TmFile->isActive());
        f->TmFileTimer();
        QCOMPARE(p.GLSec->text(), QString());
        QVERIFY(prompter.messages.empty());
    }

    // "Play file" ONLINE sends the step now: a text page as text lines (every line of the
    // wall when the previous page is cleared), an image as one live header and its dots in
    // slot 2, also a picture that is not 1-bit, read by colour. A second click clears the
    // display; a send that fails says so and the step is not shown as playing.
    void stepsSentLive_data() { AddTransports(); }
    void stepsSentLive() {
        QFETCH(int, transport);
        TAppFixture app;
        TForm1* f = Ready(app, 2, 1);
        QVERIFY(f);
        f->LineAddresses.HeightMode[1][0] = 2;
        f->Online = true;
        TUiSim link{TUiTransport(transport)};
        TFileSlotSim fileSlots(link.sim);
        TUiFakeClock clock(&link.sim);
        TScriptedPrompter prompter;
        WriteProgramFolderFile(*f, "P.txt", "\xA7L0_0_0=HI\r\n");
        QVERIFY(!Picture(*f, "Logo.bmp", QRect(5, 0, 3, 2)).empty());
        TBitmap colour(192, 16, TPixelFormat::pf24bit, 0x303030);
        colour.SetPixel(0, 0, clBlack);
        colour.SetPixel(1, 0, 0x0000FF);
        colour.SetPixel(2, 0, 0x010101);
        QVERIFY(colour.SaveToFile(P(f).Folder() + "Colour.bmp"));
        WriteProgramFolderFile(*f, "Live.prg",
                               "P.txt/C5/E1/M0/S3\r\nLogo.bmp/C10/E0/M2/S5\r\nColour.bmp/C1/E1/M0/S1\r\n");
        f->Timer1Timer();
        TPgPrograms& p = P(f);
        f->Timer1Timer();  // the first tick loads the program, the next shows its play column
        QCOMPARE(PictureOf(p.SGRif, 1, p.ColPlayFile), 16);

        QVERIFY(ClickGridCell(p.SGRif, 1, p.ColPlayFile));
        link.sim.WaitFrames(6, 3000);
        link.sim.WaitIdle(300);
        // STX, the line (display 1 holds lines 1, 2, 5 and 6, display 2 its one line 3),
        // brightness 3, 8 text places, LF; then the scrolling row stopped: STX, 144, '3',
        // height '1', the text, LF.
        QCOMPARE(link.sim.TextLines(),
                 (std::vector<std::string>{"\x02" "13" "HI      " "\x0A", "\x02" "23" "        " "\x0A",
                                           "\x02" "53" "        " "\x0A", "\x02" "63" "        " "\x0A",
                                           "\x02" "33" "        " "\x0A", "\x02\x90" "31" "1234567890" "\x0A"}));
        QVERIFY(p.StepPlaying[0]);
        f->Timer1Timer();
        QCOMPARE(PictureOf(p.SGRif, 1, p.ColPlayFile), 17);
        QCOMPARE(PictureOf(p.SGRif, 2, p.ColPlayFile), 16);

        // The image: 42 00 0A 32 35 FF, 384 dots + 8, then the dots, top row first.
        QVERIFY(ClickGridCell(p.SGRif, 2, p.ColPlayFile));
        std::vector<uint8_t> got;
        QVERIFY(fileSlots.Completed(2, got));
        std::vector<uint8_t> want = {0x42, 0x00, 0x0A, 0x32, 0x35, 0xFF, 0x01, 0x88};
        std::vector<uint8_t> dots(384, 0);
        dots[0] = 0x07;       // (5..7, 0)
        dots[24] = 0x07;      // (5..7, 1)
        want.insert(want.end(), dots.begin(), dots.end());
        QCOMPARE(got, want);
        QVERIFY(!p.StepPlaying[0] && p.StepPlaying[1]);

        // A 24-bit picture: exactly black is lit, red and near-black are not.
        QVERIFY(ClickGridCell(p.SGRif, 3, p.ColPlayFile));
        QVERIFY(fileSlots.Completed(2, got));
        QCOMPARE(got.size(), size_t(8 + 384));
        QCOMPARE(std::vector<uint8_t>(got.begin(), got.begin() + 8),
                 (std::vector<uint8_t>{0x42, 0x00, 0x01, 0x30, 0x31, 0x31, 0x01, 0x88}));
        QCOMPARE(got[8], uint8_t(0x80));
        QCOMPARE(std::count(got.begin() + 9, got.end(), uint8_t(0)), long(383));

        // Clicked again while it shows: the display is cleared, nothing is playing.
        link.sim.ClearRecords();
        QVERIFY(ClickGridCell(p.SGRif, 3, p.ColPlayFile));
        link.sim.WaitFrames(2, 3000);
        link.sim.WaitIdle(300);
        // The scrolling row stopped, then the clear-display line (A0, '3', 8 places, LF).
        QCOMPARE(link.sim.TextLines(), (std::vector<std::string>{"\x02\x90" "31" "1234567890" "\x0A",
                                                                 "\x02\xA0" "3" "12345678" "\x0A"}));
        QVERIFY(!p.StepPlaying[2]);

        // A controller that does not take the file: told, and not shown as playing.
        fileSlots.SilentFrom(0);
        QVERIFY(ClickGridCell(p.SGRif, 2, p.ColPlayFile));
        QCOMPARE(prompter.messages, std::vector<std::string>{"The page was not sent: the display did not answer."});
        QVERIFY(!p.StepPlaying[1]);
        QVERIFY(!f->Busy);
        QVERIFY(!p.StepSending);

        // OFFLINE the column shows nothing and a click sends nothing.
        f->Online = false;
        f->Timer1Timer();
        QCOMPARE(PictureOf(p.SGRif, 1, p.ColPlayFile), -1);
        link.sim.ClearRecords();
        QVERIFY(ClickGridCell(p.SGRif, 1, p.ColPlayFile));
        link.sim.WaitIdle(200);
        QCOMPARE(link.sim.FrameCount(), size_t(0));
    }
};

QTEST_MAIN(TestPrograms)
#include "tst_programs.moc"
