// The Text page's dialogs: counter, lap, radar and the file selection dialog,
// driven through their controls and keys; screenshots of each.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>

#include <fstream>

#include "LedMatrix.h"
#include "Radar.h"
#include "UiTestSupport.h"
#include "Unitcount.h"
#include "Unitlap.h"
#include "Unitradar.h"
#include "Unitselect.h"

namespace {
TDateTime Hms(int h, int m, int s) { return (h * 3600 + m * 60 + s) / 86400.0; }

void Touch(const QString& path) { std::ofstream(path.toStdString()) << "x"; }
}  // namespace

class TestTextDialogs : public QObject {
    Q_OBJECT
private slots:
    // Modes, the preview, the combos' keys, Insert and Start, and a format with the section sign.
    void counterDialog() {
        TAppFixture app;
        QVERIFY(app.Start());
        TScriptedPrompter prompter;
        TFrmCount& d = *FrmCount;
        struct Case {
            int mode;
            bool checked, enabled;
        } cases[] = {{20, false, true}, {22, true, true}, {21, false, false}};
        for (const Case& c : cases) {
            d.Mode = c.mode;
            d.show();
            QCOMPARE(d.CHShow->isChecked(), c.checked);
            QCOMPARE(d.CHShow->isEnabled(), c.enabled);
            d.hide();
        }
        // Count-down: Start gives mode 20 (the caller stores 21 itself).
        d.show();
        d.AdvGlowButton2Click();
        QVERIFY(d.Confirmed);
        QVERIFY(d.StartNow);
        QCOMPARE(d.Mode, 20);

        d.Mode = 20;
        d.CBFormato->setEditText("nn:ss");
        d.show();
        QCOMPARE(d.CBFormato->currentText(), QString("mm:ss"));  // stored "nn" shows as "mm"
        d.SetStartTime(Hms(0, 1, 30));
        d.CBAll->setCurrentIndex(2);
        d.Timer1Timer();
        QCOMPARE(d.GLOra->text(), QString("   01:30"));
        QCOMPARE(d.Format, std::string("mm:ss"));
        QCOMPARE(d.Alignment, 2);
        QVERIFY(!d.SEStop->isEnabled());
        d.CHStop->setChecked(true);
        d.CHShow->setChecked(true);
        d.Timer1Timer();
        QVERIFY(d.SEStop->isEnabled());
        QVERIFY(!d.CBFormato->isEnabled());
        QCOMPARE(d.GLOra->text(), QString(" 01:30.0"));
        // The combos swallow keys: they change only through their lists.
        d.CBAll->setFocus();
        QTest::keyClick(d.CBAll, Qt::Key_Up);
        QCOMPARE(d.CBAll->currentIndex(), 2);
        QVERIFY(QDir().mkpath(ArtifactsFolder()));
        QVERIFY(d.grab().save(ArtifactsFolder() + "/dialog_counter.png"));
        // Enter inserts.
        QTest::keyClick(d.CBAll, Qt::Key_Return);
        QVERIFY(d.Confirmed);
        QVERIFY(!d.StartNow);
        QCOMPARE(d.Mode, 22);
        QVERIFY(d.isHidden());

        // A format with the section sign is refused and the dialog stays open.
        d.Mode = 20;
        d.show();
        d.CBFormato->setEditText(QString::fromLatin1("mm\xA7ss"));
        d.AdvGlowButton11Click();
        QVERIFY(!d.Confirmed);
        QVERIFY(d.isVisible());
        QCOMPARE(prompter.messages.size(), size_t(1));
        QTest::keyClick(d.CBFormato, Qt::Key_Escape);
        QVERIFY(d.isHidden());
        QVERIFY(!d.Confirmed);
    }

    // A dialog's own timer runs only while the dialog shows: a hidden one wakes nothing.
    void dialogTimersRunOnlyWhileShown() {
        TAppFixture app;
        QVERIFY(app.Start());
        const std::pair<QDialog*, QTimer*> dialogs[] = {
            {FrmCount, FrmCount->Timer1}, {FrmLap, FrmLap->Timer1}, {FrmRadar, FrmRadar->Timer1},
            {FrmSelect, FrmSelect->Timer1}};
        for (const auto& [dialog, timer] : dialogs) {
            const QString name = dialog->objectName();
            QVERIFY2(!timer->isActive(), qPrintable(name));
            dialog->show();
            QVERIFY2(timer->isActive(), qPrintable(name));
            dialog->reject();
            QVERIFY2(!timer->isActive(), qPrintable(name));
        }
    }

    void lapDialog() {
        TAppFixture app;
        QVERIFY(app.Start());
        TFrmLap& d = *FrmLap;
        d.show();
        d.SECont->setValue(7);
        d.CBAll->setCurrentIndex(1);
        QTest::keyClick(d.CBAll, Qt::Key_Down);  // the combo changes only through its list
        QCOMPARE(d.CBAll->currentIndex(), 1);
        QVERIFY(d.grab().save(ArtifactsFolder() + "/dialog_lap.png"));
        d.AdvGlowButton2Click();  // Start confirms like Insert
        QVERIFY(d.Confirmed);
        QCOMPARE(d.Alignment, 1);
        QCOMPARE(d.Format, std::string());
        QCOMPARE(TFrmLap::FormatLap(7, d.Format, d.Alignment), std::string("   7"));
        d.show();
        QVERIFY(!d.Confirmed);
        d.AdvGlowButton1Click();
        QVERIFY(!d.Confirmed);
    }

    // Enter confirms from any control; ticking the decimal greys the text box at the
    // next tick and the preview shows the decimal sample; Esc does nothing.
    void radarDialog() {
        TAppFixture app;
        QVERIFY(app.Start());
        TFrmRadar& d = *FrmRadar;
        d.EdtTesto->setText("AB");
        d.CHDecimale->setChecked(true);
        d.ResetRadarDialog();
        QVERIFY(!d.CHDecimale->isChecked());
        QCOMPARE(d.EdtTesto->text(), QString());
        d.show();
        d.EdtTesto->setText("KMH");
        d.CBVel->setCurrentIndex(1);
        d.Timer1Timer();
        QVERIFY(d.EdtTesto->isEnabled());
        LineField f;
        f.type = FieldType::Radar;
        f.radarUnit = 1;
        f.radarText = "KMH";
        QCOMPARE(d.MLinea->Line(0), RadarSampleText(f));
        d.CHDecimale->setChecked(true);
        QVERIFY(d.EdtTesto->isEnabled());  // not before the tick
        d.Timer1Timer();
        QVERIFY(!d.EdtTesto->isEnabled());
        f.radarDecimal = 1;
        QCOMPARE(d.MLinea->Line(0), RadarSampleText(f));
        QVERIFY(d.grab().save(ArtifactsFolder() + "/dialog_radar.png"));
        QTest::keyClick(d.CBVel, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        QTest::keyClick(d.CBVel, Qt::Key_Return);
        QVERIFY(d.Confirmed);
        QVERIFY(d.isHidden());
    }

    // The radar action fills the dialog from an existing radar field and resets it elsewhere.
    void radarActionFillsAndResets() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        TModalScript modal;
        LineFieldEntry& e = f->LineFields.Cells[0][0][1];
        e.type = FieldType::Radar;
        e.radarDecimal = 1;
        e.radarUnit = 2;
        e.radarAlignment = 1;
        e.radarText = "XY";
        std::vector<QString> seen;
        modal.drive = [&](QDialog* d) {
            auto* r = qobject_cast<TFrmRadar*>(d);
            seen.push_back(QString("%1 %2 %3 %4")
                               .arg(r->CHDecimale->isChecked())
                               .arg(r->CBVel->currentIndex())
                               .arg(r->CBAll->currentIndex())
                               .arg(r->EdtTesto->text()));
            r->CBVel->setCurrentIndex(1);
            r->GBOkClick();
        };
        f->PC->setCurrentWidget(f->TSTesto);  // the editors are laid out on their page
        f->Timer1Timer();
        f->PgText->EditorTable[0][0][1]->setFocus();
        QVERIFY(ClickAction(*f, f->InserisciRadar));
        f->PgText->EditorTable[0][0][2]->setFocus();
        QVERIFY(ClickAction(*f, f->InserisciRadar));
        QCOMPARE(seen, (std::vector<QString>{"1 2 1 XY", "0 0 0 "}));
        QCOMPARE(f->LineFields.Cells[0][0][2].type, int(FieldType::Radar));
        QCOMPARE(f->LineFields.Cells[0][0][2].radarUnit, 1);
        QCOMPARE(e.radarUnit, 1);
        QVERIFY(f->TextModified);
    }

    // Filters, typed names, overwrite and missing-file answers, multiple selection,
    // names with a folder refused, Enter only while the button is on.
    void fileSelection() {
        TAppFixture app;
        QVERIFY(app.Start());
        TScriptedPrompter prompter;
        const QString folder = app.Path("files");
        QVERIFY(QDir().mkpath(folder));
        for (const char* n : {"a.txt", "b.txt", "c.txt", "d.bmp", "e.prg"}) Touch(folder + "/" + n);
        TFrmSelect& d = *FrmSelect;
        const std::string dir = folder.toStdString();

        // Save with "Text File (*.txt)": page and page.bmp both give page.txt.
        for (const char* typed : {"page", "page.bmp"}) {
            d.SaveMode = true;
            d.MultipleSelection = true;  // ignored in save mode
            d.Folder = dir;
            d.FilterText = "Text File (*.txt)";
            d.FileName = typed;
            d.show();
            QCOMPARE(d.windowTitle(), QString("Save file"));
            QCOMPARE(d.GBApri->text(), QString("Save"));
            QCOMPARE(d.LBFiles->selectionMode(), QAbstractItemView::SingleSelection);
            QCOMPARE(d.LBFiles->count(), 3);
            QVERIFY(!d.CBTipo->isEnabled());
            QCOMPARE(d.EdtNomeFile->toolTip().toStdString(), dir + "/page.txt");
            d.GBApriClick();
            QVERIFY(d.Confirmed);
            QCOMPARE(d.FileName, dir + "/page.txt");
            QVERIFY(!d.SaveMode);  // reset on close
            QVERIFY(!d.MultipleSelection);
        }
        // Overwrite: No keeps the dialog open, Yes accepts.
        d.SaveMode = true;
        d.FileName = "a";
        d.show();
        prompter.answers = {TAnswer::No, TAnswer::Yes};
        d.GBApriClick();
        QVERIFY(d.isVisible());
        QVERIFY(!d.Confirmed);
        d.GBApriClick();
        QVERIFY(d.Confirmed);
        QCOMPARE(prompter.messages, (std::vector<std::string>{"Overwrite existing file?", "Overwrite existing file?"}));
        QCOMPARE(prompter.captions[0], std::string("Warning"));

        // A name typed with a blank at either end is refused with a message; the dialog stays.
        prompter.messages.clear();
        for (const char* typed : {"page ", " page"}) {
            d.SaveMode = true;
            d.FileName.clear();
            d.show();
            d.EdtNomeFile->clear();
            QTest::keyClicks(d.EdtNomeFile, typed);
            QTRY_VERIFY(d.GBApri->isEnabled());
            QTest::mouseClick(d.GBApri, Qt::LeftButton);
            QVERIFY(d.isVisible());
            QVERIFY(!d.Confirmed);
            d.reject();
        }
        QCOMPARE(prompter.messages, std::vector<std::string>(2, "A file name cannot begin or end with a blank."));

        // Open with several items: the mask of the chosen item, no default extension for two masks.
        prompter.messages.clear();
        d.FilterText = "Text File (*.txt)|Bmp File (*.bmp)|All file (*.txt;*.bmp)";
        d.FilterIndex = 2;
        d.FileName.clear();
        d.MultipleSelection = true;
        d.Title = "Choose pages";
        d.show();
        QCOMPARE(d.windowTitle(), QString("Choose pages"));
        QCOMPARE(d.GBApri->text(), QString("Open"));
        QVERIFY(d.CBTipo->isEnabled());
        QCOMPARE(d.LBFiles->count(), 4);
        QCOMPARE(d.AddDefaultExtension("x.bmp"), dir + "/x.bmp");
        QVERIFY(!d.GBApri->isEnabled());
        QTest::keyClick(d.EdtNomeFile, Qt::Key_Return);  // nothing to open: Enter does nothing
        QVERIFY(d.isVisible());
        QVERIFY(prompter.messages.empty());
        // Three files chosen: all of them, the last as the file name.
        for (int i = 0; i < 3; ++i) d.LBFiles->item(i)->setSelected(true);
        d.LBFiles->setCurrentRow(2, QItemSelectionModel::Select);
        d.LBFilesClick();
        QVERIFY(d.grab().save(ArtifactsFolder() + "/dialog_select.png"));
        QTest::keyClick(d.EdtNomeFile, Qt::Key_Return);
        QVERIFY(d.Confirmed);
        QCOMPARE(d.ChosenFiles, (std::vector<std::string>{dir + "/a.txt", dir + "/b.txt", dir + "/c.txt"}));
        QCOMPARE(d.FileName, dir + "/c.txt");

        // A typed name is a bare name; a missing file is reported; typing clears the selection.
        d.FilterIndex = 0;
        d.show();
        QCOMPARE(d.windowTitle(), QString("Open file"));
        d.LBFiles->item(0)->setSelected(true);
        QTest::keyClick(d.EdtNomeFile, Qt::Key_X);
        QVERIFY(d.LBFiles->selectedItems().isEmpty());
        for (const char* bad : {"../a", "sub/a", "..", "a\\b"}) {
            prompter.messages.clear();
            d.EdtNomeFile->setText(bad);
            d.GBApriClick();
            QVERIFY2(d.isVisible(), bad);
            QCOMPARE(prompter.messages.size(), size_t(1));
        }
        prompter.messages.clear();
        d.EdtNomeFile->setText("nothing");
        d.GBApriClick();
        QCOMPARE(prompter.messages, std::vector<std::string>{"The file doesn't exist"});
        QVERIFY(d.isVisible());
        // A double click on a file opens it.
        QListWidgetItem* b = d.LBFiles->item(1);
        d.LBFiles->setCurrentItem(b);
        d.LBFilesClick();
        emit d.LBFiles->itemDoubleClicked(b);
        QVERIFY(d.Confirmed);
        QCOMPARE(d.FileName, dir + "/b.txt");

        // No filter: every file, the filter box off.
        d.FilterText.clear();
        d.show();
        QCOMPARE(d.LBFiles->count(), 5);
        d.Timer1Timer();
        QVERIFY(!d.CBTipo->isEnabled());
        QTest::keyClick(d.EdtNomeFile, Qt::Key_Escape);
        QVERIFY(!d.Confirmed);
        QVERIFY(d.isHidden());
    }
};

QTEST_MAIN(TestTextDialogs)
#include "tst_textdialogs.moc"
