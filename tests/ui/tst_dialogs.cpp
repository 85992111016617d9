// The small dialogs: line addresses, brightness, line creation, setup, about, splash.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleOption>

#include "Artifacts.h"
#include "BitmapImage.h"
#include "Global.h"
#include "LedMatrix.h"
#include "PortMap.h"
#include "QtPlatform.h"
#include "UiTestSupport.h"
#include "Unit2.h"
#include "Unitcreazionelinee.h"
#include "Unitdisp.h"
#include "Unitimposta.h"
#include "Unitlux.h"
#include "Unitsplash.h"

class TestDialogs : public QObject {
    Q_OBJECT

    // Shows a dialog as the caller would and lets its timer run n times.
    static void Show(QDialog& d) {
        d.show();
        // Waiting until the window is exposed lets focus changes and key clicks reach the dialog
        // before the test uses them.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
    }

private slots:
    void lineAddressDialogFillsAndCorrects() {
        TFrmDisplay d;
        d.Mode = 1;
        d.Value1 = 5;
        d.Value2 = 40;
        d.Value3 = -1;
        d.Value4 = 12;
        Show(d);
        QCOMPARE(d.CB[0]->currentText(), QString("5"));
        QCOMPARE(d.CB[1]->currentText(), QString("40"));  // the whole range 1..40 is offered
        QCOMPARE(d.CB[2]->currentText(), QString());
        // The address boxes offer 1..40, so there are 40 items. The -1 given for Value3 matches
        // none of them and shows as an empty box.
        QCOMPARE(d.CB[0]->count(), 40);
        // Ok stays disabled until the dialog's timer has ticked.
        QVERIFY(!d.GBOk->isEnabled());
        d.CB[0]->setFocus();
        // Three ticks are run before checking that Ok and Esc are enabled and that empty,
        // unfocused boxes are filled.
        for (int i = 0; i < 3; ++i) d.Timer1Timer();
        QVERIFY(d.GBOk->isEnabled() && d.GBEsc->isEnabled());
        QCOMPARE(d.CB[2]->currentText(), QString("1"));  // empty and not focused
        QCOMPARE(d.V[1]->Line(0), std::string("40"));
        {
            // The previews are lines as the wall shows them: lit dots where the digits are.
            SaveArtifact(&d, "dialog-line-addresses");
            // Rendering the preview must light more than ten dots, so a blank or unrendered
            // preview fails.
            QVERIFY(LitDots(d.V[1]->grab().toImage()) > 10);
        }

        // Typed values are brought into range on the next tick, also while focused.
        d.CB[3]->setEditText("55");
        d.CB[3]->setFocus();
        d.Timer1Timer();
        // Typing 55 is clamped to the top of the range, 40, and typing 0 is raised to 1.
        QCOMPARE(d.CB[3]->currentText(), QString("40"));
        d.CB[3]->setEditText("0");
        d.Timer1Timer();
        QCOMPARE(d.CB[3]->currentText(), QString("1"));

        d.GBOkClick();
        QVERIFY(d.Confirmed);
        QCOMPARE(d.Mode, 1);
        QCOMPARE(d.Value1, 5);
        QCOMPARE(d.Value2, 40);
        // Value3 is 1 because its empty, unfocused box was filled on a tick. Value4 is 1 because
        // the 0 typed into CB[3] was raised to 1.
        QCOMPARE(d.Value3, 1);
        QCOMPARE(d.Value4, 1);
    }

    void lineAddressDialogKeys() {
        TFrmDisplay d;
        d.Mode = 1;
        d.Value1 = 3;
        d.Value2 = d.Value3 = d.Value4 = 4;
        Show(d);
        d.CB[1]->setFocus();
        QTest::keyClicks(d.CB[1], "a7");  // letters are dropped
        // The box held 4, and the typed letter is dropped while the 7 is appended, so it reads 47.
        QCOMPARE(d.CB[1]->currentText(), QString("47"));
        d.CB[1]->lineEdit()->clear();
        QTest::keyClick(d.CB[1]->lineEdit(), Qt::Key_Return);  // Enter is Ok, at once
        QVERIFY(d.Confirmed);
        QVERIFY(!d.isVisible());
        // Enter confirms without waiting for a tick, so the empty focused box is read as 0 rather
        // than being filled with 1 as in the first test.
        QCOMPARE(d.Value2, 0);  // focused and empty

        Show(d);
        QTest::keyClick(&d, Qt::Key_Escape);
        // Showing the dialog again and pressing Esc leaves Confirmed false, even though the
        // earlier Enter had set it.
        QVERIFY(!d.Confirmed);
        QVERIFY(!d.isVisible());
    }

    void lineAddressDialogSwitchesToDoubleHeight() {
        TFrmDisplay d;
        d.Mode = 1;
        d.Value1 = 9;
        d.Value2 = 10;
        d.Value3 = 11;
        d.Value4 = 12;
        Show(d);
        d.P1Click();
        // P1Click swaps the single-height panel for the double-height one.
        QVERIFY(d.P2->isVisible() && !d.P1->isVisible());
        d.CB[4]->setCurrentIndex(6);
        d.Timer1Timer();
        // Index 6 holds the value 7, which the preview shows zero-padded as "07".
        QCOMPARE(d.V[4]->Line(0), std::string("07"));
        d.GBOkClick();
        QCOMPARE(d.Mode, 2);
        // In double height, Ok reports Mode 2 and takes Value1 from CB[4]; Value2 and Value4 keep
        // what was passed in.
        QCOMPARE(d.Value1, 7);
        QCOMPARE(d.Value2, 10);
        QCOMPARE(d.Value4, 12);
    }

    void brightnessDialog() {
        TFrmLux d;
        Show(d);
        // Without prior input the sliders start at 40 and 100.
        QCOMPARE(d.TB[0]->value(), 40);
        QCOMPARE(d.TB[2]->value(), 100);
        d.TB[0]->setValue(2);
        d.Timer1Timer();
        // A tick raises any level under 5 to 5 and updates the percent label with it.
        QCOMPARE(d.TB[0]->value(), 5);
        QCOMPARE(d.GL[0]->text(), QString("5 %"));
        // Esc does not close this dialog; Cancel keeps the levels.
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        d.GBAnnullaClick();
        QVERIFY(!d.Confirmed);
        // Cancel leaves Level1 at 40, although the slider was moved to 5.
        QCOMPARE(d.Level1, 40);

        Show(d);
        // Reopening shows the stored level, 40, not the 5 that was cancelled.
        QCOMPARE(d.TB[0]->value(), 40);
        d.TB[1]->setValue(2);
        d.Timer1Timer();
        d.GBOkClick();
        QVERIFY(d.Confirmed);
        // Level2 receives the value after the tick's clamp, so setting 2 yields 5.
        QCOMPARE(d.Level2, 5);
    }

    void lineCreationDialog_data() {
        QTest::addColumn<int>("radio");
        QTest::addColumn<int>("mode");
        QTest::newRow("left to right") << 0 << 1;
        QTest::newRow("top to bottom") << 1 << 2;
        // Each radio button maps to a Mode: right gives 1, down gives 2, and clear gives 0.
        QTest::newRow("clear") << 2 << 0;
    }
    void lineCreationDialog() {
        QFETCH(int, radio);
        QFETCH(int, mode);
        TFrmCreaLinee d;
        Show(d);
        QRadioButton* buttons[] = {d.RBDestra, d.RBBasso, d.RBPulisci};
        buttons[radio]->setChecked(true);
        // The keypad Enter confirms just as Return does in the other dialogs.
        QTest::keyClick(&d, Qt::Key_Enter);
        QVERIFY(d.Confirmed);
        QCOMPARE(d.Mode, mode);
        Show(d);
        // Showing the dialog again resets Confirmed, before any key is pressed.
        QVERIFY(!d.Confirmed);
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.Confirmed && !d.isVisible());
    }

    void setupDialogKeysAndPorts() {
        // Files stand for the devices; the map's COM2 names a device that is not there.
        QTemporaryDir devices;
        const auto dev = [&](const char* name) { return S(devices.filePath(name)); };
        // Empty files stand in for the three present devices. No file is made for ttyACM0, so COM2
        // points at nothing.
        for (const char* name : {"ttyS0", "ttyUSB0", "ttyUSB1"}) QFile(devices.filePath(name)).open(QIODevice::WriteOnly);
        const std::vector<TPortEntry> ports = {{dev("ttyS0"), "COM1"}, {dev("ttyUSB0"), "COM12"},
                                               {dev("ttyUSB1"), "COM3"}, {dev("ttyACM0"), "COM2"}};
        // The override points at a local vector, so it is reset to nullptr before the test returns
        // and the vector goes out of scope.
        SetPortMapOverride(&ports);
        // The dialog is reached through the global FrmImposta, which the test deletes and clears
        // at the end.
        FrmImposta = new TFrmImposta;
        TFrmImposta& d = *FrmImposta;
        Show(d);
        // COM2 is left out because its device is absent. The other numbers are sorted as numbers,
        // so 3 comes before 12.
        QCOMPARE(d.CBCon->count(), 3);
        QCOMPARE(d.CBCon->itemText(0), QString("1"));
        QCOMPARE(d.CBCon->itemText(1), QString("3"));
        QCOMPARE(d.CBCon->itemText(2), QString("12"));
        QCOMPARE(d.CBComProtocolli->count(), 3);
        // The protocol list holds three entries, yet it is hidden in this state.
        QVERIFY(!d.CBComProtocolli->isVisible());

        // Beside the chosen number, the device it stands for.
        QVERIFY(d.LDevice->isVisible());
        QTest::mouseClick(d.CBCon->lineEdit(), Qt::LeftButton);
        d.CBCon->lineEdit()->selectAll();
        QTest::keyClicks(d.CBCon->lineEdit(), "1");
        QCOMPARE(d.LDevice->text(), devices.filePath("ttyS0"));
        QTest::keyClicks(d.CBCon->lineEdit(), "2");
        // The second key is appended, so the number becomes 12, and its device shows.
        QCOMPARE(d.LDevice->text(), devices.filePath("ttyUSB0"));
        for (const char* number : {"2", "5"}) {  // a device gone, a number not in the map
            d.CBCon->lineEdit()->selectAll();
            QTest::keyClicks(d.CBCon->lineEdit(), number);
            // "2" maps to a missing file and "5" is not in the map; both show the same text.
            QCOMPARE(d.LDevice->text(), QString("no device"));
        }
        SaveArtifact(&d, "dialog-setup-port-device");

        d.RBLan->setChecked(true);
        d.Timer1Timer();
        // After a tick in LAN mode, the Com box is disabled and the address and port fields are
        // enabled.
        QVERIFY(!d.CBCon->isEnabled() && d.EdtIp->isEnabled() && d.EdtPorta->isEnabled());
        QTest::keyClicks(d.EdtPorta, "8x0");
        QCOMPARE(d.EdtPorta->text(), QString("80"));
        QTest::keyClicks(d.EdtIp, "10.0.0.a1");
        // The port field keeps only digits, and the address field keeps only digits and dots, so
        // the typed letters vanish.
        QCOMPARE(d.EdtIp->text(), QString("10.0.0.1"));

        // The list is refreshed when it opens, and only when the ports changed.
        const std::vector<TPortEntry> fewer = {{dev("ttyS0"), "COM1"}};
        SetPortMapOverride(&fewer);
        // Opening the list reads the new, shorter map, so only COM1 remains.
        d.CBConDropDown();
        QCOMPARE(d.CBCon->count(), 1);

        // The close box leaves the dialog unconfirmed; so does Esc, from any control.
        d.close();
        QVERIFY(!d.Confirmed);
        Show(d);
        QTest::keyClick(d.EdtPorta, Qt::Key_Escape);
        QVERIFY(!d.Confirmed && !d.isVisible());

        const std::vector<TPortEntry> none;
        SetPortMapOverride(&none);
        Show(d);
        QCOMPARE(d.CBCon->count(), 0);
        QTest::keyClick(d.EdtIp, Qt::Key_Return);
        // With no ports at all, Enter still confirms the dialog.
        QVERIFY(d.Confirmed);
        SetPortMapOverride(nullptr);
        delete FrmImposta;
        FrmImposta = nullptr;
    }

    // Esc on an open drop-down list closes the list alone, in every dialog with the Ok/Esc keys
    // (here the Com list of the setup); the next Esc closes the dialog unconfirmed.
    void escClosesAnOpenListAlone() {
        QTemporaryDir devices;
        QFile(devices.filePath("ttyS0")).open(QIODevice::WriteOnly);
        QFile(devices.filePath("ttyUSB0")).open(QIODevice::WriteOnly);
        const std::vector<TPortEntry> ports = {{S(devices.filePath("ttyS0")), "COM1"},
                                               {S(devices.filePath("ttyUSB0")), "COM2"}};
        SetPortMapOverride(&ports);
        FrmImposta = new TFrmImposta;
        TFrmImposta& d = *FrmImposta;
        Show(d);
        QStyleOptionComboBox opt;
        opt.initFrom(d.CBCon);
        opt.editable = true;
        // The arrow's rectangle comes from the style for an editable box, so the click opens the
        // popup and does not just focus the line edit.
        const QRect arrow = d.CBCon->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, d.CBCon);
        QVERIFY(ClickControl(d.CBCon, arrow.center()));
        QAbstractItemView* list = d.CBCon->view();
        // The popup appears through the event loop, so the check retries until it is shown.
        QTRY_VERIFY(list->isVisible());
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QVERIFY(d.isVisible());
        // Closing the list with Esc leaves its items in place.
        QCOMPARE(d.CBCon->count(), 2);
        QTest::keyClick(d.CBCon->lineEdit(), Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QVERIFY(!d.Confirmed);
        SetPortMapOverride(nullptr);
        delete FrmImposta;
        FrmImposta = nullptr;
    }

    // A device path of any length shows whole beside the chosen number, inside the dialog.
    void setupDialogShowsLongDevicePaths() {
        QTemporaryDir devices;
        // The long name sits under nested folders, which mkpath creates before the file is
        // written.
        const QString longName = devices.filePath("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        QVERIFY(QDir().mkpath(QFileInfo(longName).path()));
        QFile(longName).open(QIODevice::WriteOnly);
        QFile(devices.filePath("ttyS0")).open(QIODevice::WriteOnly);
        const std::vector<TPortEntry> ports = {{S(devices.filePath("ttyS0")), "COM1"}, {S(longName), "COM4"}};
        SetPortMapOverride(&ports);
        FrmImposta = new TFrmImposta;
        TFrmImposta& d = *FrmImposta;
        Show(d);
        QTest::mouseClick(d.CBCon->lineEdit(), Qt::LeftButton);
        d.CBCon->lineEdit()->selectAll();
        QTest::keyClicks(d.CBCon->lineEdit(), "4");
        QCOMPARE(d.LDevice->text(), longName);
        // Pending layouts are applied first, so the label's size reflects the new text before it
        // is measured.
        FlushLayouts();
        const QImage shot = SaveArtifact(&d, "dialog-setup-long-device");
        const QRect label(d.LDevice->mapTo(&d, QPoint(0, 0)), d.LDevice->size());
        // The label must be at least as wide as the text's advance, so the path is not cut short.
        QVERIFY2(d.LDevice->width() >= d.LDevice->fontMetrics().horizontalAdvance(longName),
                 qPrintable(QString("label %1 wide").arg(d.LDevice->width())));
        // Dividing the shot by its device pixel ratio turns device pixels into widget coordinates.
        // The label rectangle must then lie inside the dialog's captured area.
        QVERIFY2(QRect(QPoint(0, 0), shot.size() / shot.devicePixelRatio()).contains(label),
                 qPrintable(QString("label at %1..%2 in a dialog %3 wide").arg(label.left()).arg(label.right()).arg(d.width())));
        // Back to a short one: the dialog keeps its controls in view.
        d.CBCon->lineEdit()->selectAll();
        QTest::keyClicks(d.CBCon->lineEdit(), "1");
        QCOMPARE(d.LDevice->text(), devices.filePath("ttyS0"));
        d.close();
        SetPortMapOverride(nullptr);
        delete FrmImposta;
        FrmImposta = nullptr;
    }

    // Every filter the program hands to the file dialog, on a folder that holds a file of
    // each kind: each entry lists its files (and only those), and the operator can pick one.
    void fileDialogFiltersListTheirFiles() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // There is one file per kind, including names with spaces and extra dots, so the patterns
        // must match on the extension alone.
        const QStringList files = {"Velkran1.10.s19", "Morix V1.20.s1x", "wall.vis", "names.xls", "page.txt",
                                   "picture.bmp"};
        for (const QString& name : files) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Filters use the "description|patterns" form, one pair per entry. listed holds the names
        // each entry should show, and PictureFileFilter's second entry should show every file.
        const struct {
            std::string filter;
            std::vector<QStringList> listed;  // per entry of the filter
        } cases[] = {
            {"Driver (*.s19, *.s1x)|*.s19;*.s1x", {{"Velkran1.10.s19", "Morix V1.20.s1x"}}},
            {"File conf (*.vis)|*.vis|File xls (*.xls)|*.xls|File txt (*.txt)|*.txt",
             {{"wall.vis"}, {"names.xls"}, {"page.txt"}}},
            {"File xls (*.xls)|*.xls", {{"names.xls"}}},
            {PictureFileFilter(), {{"picture.bmp"}, files}},
        };
        for (const auto& c : cases) {
            std::vector<QStringList> shown;
            QString failure;
            int entries = -1;
            // The dialog is modal: look at it from its own event loop (once it shows), entry by entry.
            QTimer poll;
            int waited = 0;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!d || !d->isVisible()) {
                    // It allows 250 polls of 20 ms, about five seconds, for the dialog to appear
                    // before the case is marked failed.
                    if (++waited < 250) return;
                    poll.stop();
                    failure = "no file dialog";
                    return;
                }
                // The timer is stopped before working on the dialog, because the qWait calls below
                // spin the event loop and would otherwise fire the lambda again.
                poll.stop();
                auto* view = d->findChild<QListView*>("listView");
                auto* buttons = d->findChild<QDialogButtonBox*>();
                if (!view || !buttons) {
                    failure = "not the dialog expected";
                    // Closing the dialog makes OpenFileName return, so the failure is reported
                    // rather than waiting forever.
                    d->close();
                    return;
                }
                entries = int(d->nameFilters().size());
                // Only entries that are both offered and expected are inspected; the number of
                // entries is compared after the dialog returns.
                for (int e = 0; e < entries && e < int(c.listed.size()); ++e) {
                    d->selectNameFilter(d->nameFilters().at(e));
                    QStringList names;
                    // The folder is read in the background: wait until the expected names are in.
                    for (int tries = 0; tries < 250; ++tries) {
                        QTest::qWait(20);
                        names.clear();
                        const QAbstractItemModel* m = view->model();
                        const QModelIndex root = view->rootIndex();
                        for (int r = 0; r < m->rowCount(root); ++r) {
                            const QModelIndex i = m->index(r, 0, root);
                            // Files that do not match the filter can stay in the model greyed out,
                            // so only enabled rows count as listed.
                            if (m->flags(i) & Qt::ItemIsEnabled) names << i.data().toString();
                        }
                        names.sort();
                        QStringList want = c.listed[size_t(e)];
                        want.sort();
                        // If the names never match, the last listing is kept after 250 tries, and
                        // the comparison after the dialog fails on it.
                        if (names == want) break;
                    }
                    shown.push_back(names);
                }
                // The operator picks a file of the first entry.
                d->selectNameFilter(d->nameFilters().at(0));
                auto* name = d->findChild<QLineEdit*>("fileNameEdit");
                QVERIFY(name);
                name->clear();
                QTest::keyClicks(name, c.listed[0][0]);
                // Enter takes the completion the name offers, if any, then opens.
                for (int i = 0; i < 2 && d->isVisible(); ++i) {
                    // The key goes to whatever holds focus, since a completion popup may have
                    // taken it from the name field.
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : name, Qt::Key_Return);
                    QTest::qWait(20);
                }
                if (d->isVisible()) {
                    failure = "Open did not close the dialog: " + Q(c.filter) + " / " + name->text();
                    d->close();
                }
            });
            poll.start(20);
            TQtPrompter prompter;
            std::string path;
            // The call returns when the dialog closes, giving whether a file was chosen and its
            // path in path.
            const bool chosen = prompter.OpenFileName("", c.filter, S(dir.path()), path);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QCOMPARE(entries, int(c.listed.size()));
            for (size_t e = 0; e < c.listed.size(); ++e) {
                QStringList want = c.listed[e];
                want.sort();
                QVERIFY2(e < shown.size() && shown[e] == want, c.filter.c_str());
            }
            QVERIFY(chosen);
            QCOMPARE(Q(path), dir.filePath(c.listed[0][0]));
        }
        // The description's comma-separated patterns become a space-separated list, and the part
        // after the bar is dropped.
        QCOMPARE(QtFileFilter("Driver (*.s19, *.s1x)|*.s19;*.s1x"), QString("Driver (*.s19 *.s1x)"));
    }

    void aboutBox() {
        TGlobal global;
        // Global points at a local object, so it is set back to nullptr before that object is
        // destroyed.
        Global = &global;
        TFrmAbout d;
        Show(d);
        QCOMPARE(d.Versione->text(), QString::fromStdString(global.VersionDateText));
        QVERIFY(!d.StaticText1->isVisible());  // no web address set
        d.StaticText1Click();                  // does nothing
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        Global = nullptr;
        // Only the https address counts as a web address; the empty string and the file and
        // javascript schemes are refused.
        QVERIFY(IsWebAddress("https://example.org/panel"));
        QVERIFY(!IsWebAddress(""));
        QVERIFY(!IsWebAddress("file:///etc/passwd"));
        QVERIFY(!IsWebAddress("javascript:alert(1)"));
    }

    void splashShowsAndCloses() {
        TFrmSplash s;
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        // The splash is at least as wide as its 850-pixel banner.
        QVERIFY(s.width() >= 850);
        s.close();
        QVERIFY(!s.isVisible());
    }

    // The banner's dots are copies of two dots drawn once: the picture is the one drawing
    // every dot in place gives, to the pixel.
    void splashBannerIsItsDotsDrawnInPlace() {
        TFrmSplash s;
        const QLabel* picture = nullptr;
        for (const QLabel* l : s.findChildren<QLabel*>())
            if (!l->pixmap().isNull()) picture = l;
        QVERIFY(picture);
        const QImage shown = picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        // The canvas has the banner's size and its dark background, so the two images can be
        // compared pixel for pixel.
        QPixmap drawn(850, 114);
        drawn.fill(QColor(0x10, 0x10, 0x10));
        {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            for (int y = 8; y < 114; y += 8)
                for (int x = 8; x < 850; x += 8) {
                    // Dots lie on an 8-pixel grid, and the x/8 and y/8 column and row indices
                    // decide which dots are lit. For example, x = 8 is column 1 (1 % 12 < 7), so
                    // it is lit if its row allows; x = 64 is column 8, which is unlit; y = 32 is
                    // row 4 (4 % 4 == 0), which is unlit.
                    const bool lit = (x / 8) % 12 < 7 && (y / 8) % 4 != 0;
                    p.setBrush(lit ? QColor(0xE0, 0x20, 0x20) : QColor(0x30, 0x30, 0x30));
                    p.drawEllipse(QPoint(x, y), 3, 3);
                }
        }
        const QImage expected = drawn.toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), expected.size());
        // Both images are converted to RGB32, so only the pixels are compared, not the storage
        // formats.
        QVERIFY(shown == expected);
    }
};

// Widgets are shown, so the full application object is needed here.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
