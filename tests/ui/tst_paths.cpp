// File names beyond ASCII: the program folder "Résultats" (UTF-8 on disk) holding a
// sheet, an image, a program with its page, a firmware file and a configuration, each
// saved, listed, opened and renamed through the window; the names come back equal, the
// files on disk are named in UTF-8 and what the files hold names them in Windows-1252.
// A path that Windows-1252 cannot hold is refused with a message naming it.
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>

#include "FileSelect.h"
#include "Global.h"
#include "MainLogic.h"
#include "NamesTable.h"
#include "UiTestSupport.h"
#include "Unitfile.h"
#include "Unit1_app.h"
#include "sim_banks.h"

namespace {

namespace fs = std::filesystem;

// The file dialogs answer with Unicode paths, as Qt's do; the window gets them as the
// real prompter gives them.
class TUnicodeDialogs : public TScriptedPrompter {
public:
    bool OpenFileName(const std::string&, const std::string&, const std::string& folder, std::string& path) override {
        ++openDialogs;
        openFolders.push_back(folder);
        return Answer(open, path);
    }
    bool SaveFileName(const std::string&, const std::string&, const std::string&, const std::string&,
                      std::string& path) override {
        ++saveDialogs;
        return Answer(save, path);
    }
    std::deque<QString> open, save;

private:
    static bool Answer(std::deque<QString>& answers, std::string& path) {
        if (answers.empty()) return false;
        const QString chosen = answers.front();
        answers.pop_front();
        return !chosen.isEmpty() && ChosenPath(chosen, path);
    }
};

// The program folder is "Résultats" inside the fixture's folder.
class TResultsFixture : public TAppFixture {
public:
    TResultsFixture() {
        QDir(dir.path()).mkdir(QString::fromUtf8("Résultats"));
        qputenv("PANELWRIGHT_HOME", (Home() + "/").toUtf8());
    }
    QString Home() const { return dir.path() + QString::fromUtf8("/Résultats"); }
    // A file of the program folder as the system names it.
    fs::path OnDisk(const QString& name) const { return fs::path((Home() + "/" + name).toStdString()); }
};

// Opens a menu of the menu bar and clicks one of its items, as the operator does.
void ClickMenu(QMainWindow* window, const QString& menu, const QString& item) {
    QMenuBar* bar = window->menuBar();
    for (QAction* top : bar->actions()) {
        if (top->text() != menu) continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QMenu* popup = top->menu();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        for (QAction* a : popup->actions())
            if (a->text() == item) {
                QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(a).center());
                return;
            }
    }
    QFAIL(qPrintable("no menu item " + menu + " > " + item));
}

void ClickTool(QToolBar* bar, QAction* action) {
    QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
}

// Clicks the named file in the selection dialog's list.
void ClickListed(QListWidget* list, const QString& name) {
    const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
}

const QString Lodz = QString::fromUtf8("/tmp/Łódź/wall.vis");  // Ł and ź are not in 1252
const std::string LodzShown = "/tmp/?\xF3" "d?/wall.vis";

}  // namespace

class TestPaths : public QObject {
    Q_OBJECT
private slots:
    // Configuration, image, a program with its page, the names sheet.
    void filesOfAFolderBeyondAscii() {
        TResultsFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        f->Timer1->stop();
        QVERIFY(SetWallSize(*f, 1, 1));
        QCOMPARE(ProgramFolder(), S(app.Home() + "/"));
        TUnicodeDialogs prompter;
        TModalScript modal;

        // Configuration: Save as, then Open.
        const QString vis = app.Home() + QString::fromUtf8("/Wand für Läufer.vis");
        prompter.save = {vis};
        ClickMenu(f, "Configuration", "Save as ...");
        QVERIFY(fs::is_regular_file(app.OnDisk(QString::fromUtf8("Wand für Läufer.vis"))));
        QCOMPARE(f->ConfigFileName, S(vis));
        prompter.open = {vis};
        ClickMenu(f, "Configuration", "Open");
        QCOMPARE(f->ConfigFileName, S(vis));
        QCOMPARE(prompter.messages, std::vector<std::string>{});

        // A new image and a copy saved as, under names typed in the input box, listed back by them.
        f->PC->setCurrentWidget(f->TSImmagine);
        const QString imageFolder = QString("Images_96_16/");
        for (const char* button : {"GBNuova", "GBSalvaCome"}) {
            const std::string name = button == std::string("GBNuova") ? "Bild \xE4" : "Kopie \xF6";
            prompter.inputs = {name};
            QTest::mouseClick(f->PC->currentWidget()->findChild<QToolButton*>(button), Qt::LeftButton);
            QVERIFY2(fs::is_regular_file(app.OnDisk(imageFolder + Q(name) + ".bmp")), button);
            QCOMPARE(f->PgImage->SGImmagini->findItems(Q(name), Qt::MatchStartsWith).size(), 1);
        }
        QCOMPARE(prompter.messages, std::vector<std::string>{});

        // A program with a text page: new, the page added from the selection dialog,
        // saved, renamed.
        const std::string folder = f->PgPrograms->Folder();
        QCOMPARE(folder, S(app.Home() + "/" + imageFolder));
        QVERIFY(WriteFileAtomic(folder + "Seite \xE4.txt", "\xA7L0_0_0=HALLO\r\n"));
        f->PC->setCurrentWidget(f->TSProgrammi);
        QToolBar* tools = f->PgPrograms->TBProgrammi;
        prompter.inputs = {"L\xE4ufer"};
        ClickTool(tools, f->NuovoProgramma);
        QVERIFY(fs::is_regular_file(app.OnDisk(imageFolder + QString::fromUtf8("Läufer.prg"))));
        QCOMPARE(f->PgPrograms->SGProgrammi->item(1, 0)->text(), QString::fromUtf8("Läufer"));
        f->Timer1Timer();
        QStringList listed;
        modal.drive = [&](QDialog* d) {
            auto* s = qobject_cast<TFrmSelect*>(d);
            if (!s) return;
            for (int i = 0; i < s->LBFiles->count(); ++i) listed << s->LBFiles->item(i)->text();
            ClickListed(s->LBFiles, QString::fromUtf8("Seite ä.txt"));
            QTest::mouseClick(s->GBApri, Qt::LeftButton);
        };
        ClickTool(tools, f->AggiungiFile);
        modal.drive = nullptr;
        QCOMPARE(listed, QStringList{QString::fromUtf8("Seite ä.txt")});
        QCOMPARE(f->PgPrograms->RowText(1).File, std::string("Seite \xE4.txt"));
        f->Timer1Timer();
        ClickTool(tools, f->SalvaProgramma);
        std::string program;
        QVERIFY(ReadFileBytes(folder + "L\xE4ufer.prg", program));
        QVERIFY2(program.rfind("Seite \xE4.txt/", 0) == 0, program.c_str());  // 1252 inside the file
        prompter.inputs = {"K\xF6nig"};
        ClickTool(tools, f->RinominaProgramma);
        QVERIFY(fs::is_regular_file(app.OnDisk(imageFolder + QString::fromUtf8("König.prg"))));
        QVERIFY(!fs::exists(app.OnDisk(imageFolder + QString::fromUtf8("Läufer.prg"))));
        QCOMPARE(f->PgPrograms->SGProgrammi->item(1, 0)->text(), QString::fromUtf8("König"));

        // The names sheet: saved as "Läufer.xls", then chosen in the names dialog and loaded.
        TUiSim link{TUiTransport::Tcp};
        TBankSim banks(link.sim);
        TUiFakeClock clock(&link.sim);
        const std::string table = BuildNamesTable({{"1", "Anna M\xFCller"}});
        f->PgCp540->NamesTableRead.Write(table.data(), table.size());
        f->PC->setCurrentWidget(f->TSCP540);
        f->Timer1Timer();
        const QString sheet = app.Home() + QString::fromUtf8("/Läufer.xls");
        prompter.save = {sheet};
        QTest::mouseClick(f->PgCp540->GBSalvaFile, Qt::LeftButton);
        QVERIFY(fs::is_regular_file(app.OnDisk(QString::fromUtf8("Läufer.xls"))));
        QCOMPARE(prompter.messages, std::vector<std::string>{});
        prompter.open = {sheet};
        modal.drive = [](QDialog* d) {
            auto* dialog = qobject_cast<TFrmFile*>(d);
            if (!dialog) return;
            QTest::mouseClick(dialog->EdtXlsButton, Qt::LeftButton);
            QTest::mouseClick(dialog->GBLoad, Qt::LeftButton);
        };
        QTest::mouseClick(f->PgCp540->GBInviaFile, Qt::LeftButton);
        modal.drive = nullptr;
        QCOMPARE(prompter.messages, std::vector<std::string>{});
        QCOMPARE(FrmFile->FileToSend, S(sheet));
        QCOMPARE(f->PgCp540->GLRead->text(), QString::fromUtf8("Läufer.prg"));
        QCOMPARE(banks.Get(17).data.size(), table.size());
    }

    // The firmware file in the program's "Driver" folder is found and sent.
    void firmwareInAFolderBeyondAscii() {
        TResultsFixture app;
        TForm1* f = app.StartService();
        QVERIFY(f);
        TUiInstallation inst{TUiTransport::Tcp};
        inst.units.SetPower(0, "V1.09");
        inst.units.AddDisplay(1, "V1.14", "V2.05");
        TUiFakeClock clock(&inst.link.sim);
        TUnicodeDialogs prompter;
        const QString driver = app.Home() + QString::fromUtf8("/Driver");
        const std::string file = WriteFirmwareFile(driver, QString::fromUtf8("Velkran V1.10 ä.s1x"), "Velkran V1.10", 0x3000);
        QVERIFY(!file.empty());
        f->FindFirmwareFiles();
        QCOMPARE(Global->Power.DefaultPath, S(driver + QString::fromUtf8("/Velkran V1.10 ä.s1x")));
        prompter.open = {QString::fromStdString(file)};
        f->PC->setCurrentWidget(f->TSIdentifica);
        QTest::mouseClick(f->PgSystem->AdvGlowButton2, Qt::LeftButton);
        QCOMPARE(prompter.openFolders, std::vector<std::string>{S(driver + "/")});
        QCOMPARE(prompter.messages, std::vector<std::string>{});
        QCOMPARE(inst.units.Version(SimUnitKind::Power, 0), std::string("V 1.10"));
    }

    // A path that 1252 cannot hold, from a file dialog or typed into the selection
    // dialog: the message names it and nothing happens.
    void pathBeyond1252IsRefused() {
        TResultsFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        f->Timer1->stop();
        QVERIFY(SetWallSize(*f, 1, 1));
        TUnicodeDialogs prompter;
        TModalScript modal;
        const std::string before = f->ConfigFileName;
        prompter.open = {Lodz};
        ClickMenu(f, "Configuration", "Open");
        QCOMPARE(prompter.messages.back(), UnusableNameText(LodzShown));
        QCOMPARE(f->ConfigFileName, before);

        prompter.messages.clear();
        prompter.save = {Lodz};
        QTest::mouseClick(f->PgCp540->GBSalvaFile, Qt::LeftButton);
        QCOMPARE(prompter.messages, std::vector<std::string>{UnusableNameText(LodzShown)});
        QVERIFY(!QFileInfo::exists(Lodz));

        // Typed into the names dialog's sheet box, then "Load".
        prompter.messages.clear();
        modal.drive = [](QDialog* d) {
            auto* dialog = qobject_cast<TFrmFile*>(d);
            if (!dialog) return;
            QTest::mouseClick(dialog->EdtXls, Qt::LeftButton);
            TypeText(dialog->EdtXls, QString::fromUtf8("/tmp/Łódź.xls"));
            QTest::mouseClick(dialog->GBLoad, Qt::LeftButton);
            if (dialog->isVisible()) QTest::mouseClick(dialog->GBAnnulla, Qt::LeftButton);
        };
        QTest::mouseClick(f->PgCp540->GBInviaFile, Qt::LeftButton);
        modal.drive = nullptr;
        QCOMPARE(prompter.messages, std::vector<std::string>{UnusableNameText("/tmp/?\xF3" "d?.xls")});
        QVERIFY(!FrmFile->LoadToPanel);

        // Typed into the selection dialog.
        prompter.messages.clear();
        f->PC->setCurrentWidget(f->TSProgrammi);
        prompter.inputs = {"Show"};
        ClickTool(f->PgPrograms->TBProgrammi, f->NuovoProgramma);
        f->Timer1Timer();
        bool stayed = false;
        modal.drive = [&](QDialog* d) {
            auto* s = qobject_cast<TFrmSelect*>(d);
            if (!s) return;
            QTest::mouseClick(s->EdtNomeFile, Qt::LeftButton);
            TypeText(s->EdtNomeFile, QString::fromUtf8("Łódź.txt"));
            QTest::mouseClick(s->GBApri, Qt::LeftButton);
            stayed = s->result() != QDialog::Accepted;
            QTest::mouseClick(s->GBAnnulla, Qt::LeftButton);
        };
        ClickTool(f->PgPrograms->TBProgrammi, f->AggiungiFile);
        modal.drive = nullptr;
        QVERIFY(stayed);
        QCOMPARE(prompter.messages, std::vector<std::string>{UnusableNameText("?\xF3" "d?.txt")});
        QCOMPARE(f->PgPrograms->StepRowCount(), 1);  // the new program's own first page only
    }

    // A program folder whose name 1252 cannot hold: the program says so and does not start.
    void programFolderBeyond1252() {
        TAppFixture app;
        QDir(app.dir.path()).mkdir(QString::fromUtf8("Łódź"));
        qputenv("PANELWRIGHT_HOME", (app.dir.path() + QString::fromUtf8("/Łódź/")).toUtf8());
        TScriptedPrompter prompter;
        QVERIFY(!CheckProgramFolder());
        QCOMPARE(prompter.messages, std::vector<std::string>{UnusableProgramFolderText(S(app.dir.path()) + "/?\xF3" "d?/")});
        qputenv("PANELWRIGHT_HOME", (app.dir.path() + "/").toUtf8());
        prompter.messages.clear();
        QVERIFY(CheckProgramFolder());
        QVERIFY(prompter.messages.empty());
    }
};

QTEST_MAIN(TestPaths)
#include "tst_paths.moc"
