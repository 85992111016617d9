#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <ctime>
#include <memory>

#include "Artifacts.h"
#include "LedMatrix.h"
#include "LineAddress.h"
#include "Platform.h"
#include "Pages.h"
#include "Unit1.h"
#include "UiTestSupport.h"
#include "Unitdisp.h"
#include "WallLayout.h"

// The wall views of the main window: previews and their clicks, wall size,
// line editors and their keys, the vertical preview, screenshots.
class TestWall : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home_;
    std::unique_ptr<TForm1> form_;

    TForm1& F() { return *form_; }

    void SetWall(int across, int down) {
        QVERIFY(SetWallSize(F(), across, down));
        F().WallTick();
    }

    int ShownPreviews() {
        int n = 0;
        for (auto* v : F().PgConf->V) n += !v->isHidden();
        return n;
    }

    QLineEdit* Ed(int n) { return F().PgText->ED[size_t(n)]; }

    void Key(QLineEdit* ed, Qt::Key key) { QTest::keyClick(ed, key); }

    // Types any characters (keyClicks takes Latin-1 only).
    static void TypeText(QWidget* w, const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }

    QWidget* Focused() { return F().focusWidget(); }

    void ClickPreview(int x, int y, Qt::MouseButton button, QPoint at) {
        TLedMatrix* v = F().PgConf->PreviewTable[size_t(x)][size_t(y)];
        const QPoint in = at + QPoint(v->Frame(), v->Frame());  // positions count from the dots
        QTest::mousePress(v, button, Qt::NoModifier, in);
        QTest::mouseRelease(v, button, Qt::NoModifier, in);
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("PANELWRIGHT_HOME", home_.path().toUtf8());
    }

    void init() {
        form_ = std::make_unique<TForm1>();
        Form1 = form_.get();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->Timer1->stop();  // the tests drive the tick themselves
    }

    void cleanup() {
        SetLocalNowOverride(nullptr);
        Form1 = nullptr;
        form_.reset();
    }

    void tablesPlaceV57AndED31() {
        TLedMatrix* v57 = F().PgConf->V[57];
        QCOMPARE(v57->objectName(), QString("V57"));
        QCOMPARE(v57->Tag(), 57);
        QCOMPARE(F().PgConf->PreviewTable[7][5], v57);
        QCOMPARE(F().PgText->EditorTable[0][1][3], Ed(31));
        QCOMPARE(Ed(31)->objectName(), QString("ED31"));
        QCOMPARE(F().PgText->EditorTable[0][0][2], Ed(10));
        QCOMPARE(F().PgText->EditorTable[1][0][0], Ed(2));
        QCOMPARE(Ed(31)->maxLength(), 8);
        QCOMPARE(Ed(31)->property("tabOrder").toInt(), 3 * 6 + 1 + 1);
        for (int i = 0; i < 15; ++i) QCOMPARE(F().PgText->MemoTable[size_t(i)]->objectName(), QString("M%1").arg(i));
        for (int i = 0; i < 10; ++i) QCOMPARE(F().PgText->RadioTable[size_t(i)]->objectName(), QString("RB%1").arg(i));
        // Tab goes RB0, then the editors by tab order r * 6 + c + 1 (ED0, ED1, ..., ED5, ED10, ...).
        QWidget* prev = F().PgText->RadioTable[0];
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 6; ++c) {
                QLineEdit* ed = Ed(10 * r + c);
                QCOMPARE(ed->property("tabOrder").toInt(), r * 6 + c + 1);
                QCOMPARE(prev->nextInFocusChain(), static_cast<QWidget*>(ed));
                prev = ed;
            }

        // ED31 sits where the layout of a 2 x 2 wall puts slot 3 of display (0, 1).
        SetWall(2, 2);
        F().PC->setCurrentWidget(F().TSTesto);
        F().WallTick();
        const wall::EditorLayout l = wall::LayoutEditors(2, 2, false, F().PgText->GBEditing->width(),
                                                         F().PgText->GBEditing->height(), F().PgText->PVertical->width());
        const wall::Rect r = wall::EditorRect(l, 0, 1, 3, 1);
        QCOMPARE(Ed(31)->geometry(), QRect(r.left, r.top, r.width, r.height));
        QVERIFY(!Ed(31)->isHidden());
        QVERIFY(Ed(4)->isHidden());  // display (2, 0) is outside a 2 x 2 wall
    }

    void previewShowsAddressRows() {
        SetWall(2, 1);
        F().LineAddresses.Address[1][0][1] = 7;
        F().Cp540DisplayTable[1][0][0] = 1;
        F().PgConf->CHCP540->setChecked(true);
        F().WallTick();
        QCOMPARE(F().PgConf->V[1]->Line(0), std::string("__      07     *"));
        QCOMPARE(F().PgConf->V[1]->Line(1), std::string("__      __"));
        QCOMPARE(F().PgConf->V[1]->Columns(), 16);
        QCOMPARE(ShownPreviews(), 2);
        // Vertical mode: one double-height line, 8 columns, 1 row.
        F().Online = true;
        F().ConfigModified = false;
        F().PgConf->CHVerticale->click();
        QVERIFY(F().PgConf->CHVerticale->isChecked());
        QVERIFY(!F().Online);
        QVERIFY(F().ConfigModified);
        F().WallTick();  // the rows follow the new mode from the next layout on
        F().WallTick();
        QCOMPARE(F().LineAddresses.HeightMode[0][0], 2);
        QCOMPARE(F().PgConf->V[0]->Columns(), 8);
        QCOMPARE(F().PgConf->V[0]->Rows(), 1);
        QCOMPARE(F().PgConf->V[1]->Line(0), std::string("__     *"));
    }

    void repeatedAddressesBlink() {
        SetWall(2, 1);
        F().LineAddresses.Address[0][0][0] = 3;
        F().LineAddresses.Address[1][0][0] = 3;
        F().PgConf->CHMostraRip->setChecked(true);
        for (int phase = 0; phase <= 11; ++phase) {
            F().BlinkPhase = phase;
            F().LayoutPreview();
            const std::string expect = phase > 5 ? std::string(8, ' ') + "__" : std::string("      03__");
            QCOMPARE(F().PgConf->V[0]->Line(0), expect);
        }
    }

    void clicksCycleAddressesWithWrap() {
        SetWall(2, 2);
        F().resize(1400, 900);
        FlushLayouts();
        F().WallTick();
        const int W = F().PgConf->PreviewWidth, H = F().PgConf->PreviewHeight;
        const QPoint slot0(3, 3), slot1(W / 2 + 3, 3), slot2(3, H - 3), slot3(W / 2 + 3, H - 3);

        // Display (1, 0): the first click only selects it (and ends ONLINE).
        F().Online = true;
        ClickPreview(1, 0, Qt::LeftButton, slot0);
        QCOMPARE(F().SelectedX, 1);
        QCOMPARE(F().SelectedY, 0);
        QCOMPARE(F().LineAddresses.Address[1][0][0], -1);
        QVERIFY(!F().Online);
        QVERIFY(F().ConfigModified);

        ClickPreview(1, 0, Qt::LeftButton, slot0);
        QCOMPARE(F().LineAddresses.Address[1][0][0], 1);
        ClickPreview(1, 0, Qt::RightButton, slot0);
        ClickPreview(1, 0, Qt::RightButton, slot0);
        QCOMPARE(F().LineAddresses.Address[1][0][0], 39);  // 1 -> 40 -> 39
        ClickPreview(1, 0, Qt::LeftButton, slot0);
        ClickPreview(1, 0, Qt::LeftButton, slot0);
        QCOMPARE(F().LineAddresses.Address[1][0][0], 1);  // 40 wraps to 1
        // Quick pairs: Qt turns every second press into a double click; each is a click all the same.
        {
            TLedMatrix* v = F().PgConf->PreviewTable[1][0];
            const QPointF at = QPointF(slot0 + QPoint(v->Frame(), v->Frame()));
            auto send = [&](QEvent::Type type) {
                QMouseEvent e(type, at, v->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(v, &e);
            };
            for (int pair = 0; pair < 2; ++pair)
                for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                       QEvent::MouseButtonRelease})
                    send(t);
            QCOMPARE(F().LineAddresses.Address[1][0][0], 5);  // four clicks: 1 -> 5
            F().LineAddresses.Address[1][0][0] = 1;
        }
        ClickPreview(1, 0, Qt::RightButton, slot1);
        QCOMPARE(F().LineAddresses.Address[1][0][1], 40);  // first right click on no address
        ClickPreview(1, 0, Qt::LeftButton, slot2);
        ClickPreview(1, 0, Qt::LeftButton, slot3);
        ClickPreview(1, 0, Qt::LeftButton, slot3);
        QCOMPARE(F().LineAddresses.Address[1][0][2], 1);
        QCOMPARE(F().LineAddresses.Address[1][0][3], 2);
        F().WallTick();
        QCOMPARE(F().PgConf->V[1]->Line(0), std::string("      0140"));
        QCOMPARE(F().PgConf->V[1]->Line(1), std::string("      0102"));
        QVERIFY(F().PgConf->V[1]->BevelVisible());
        QVERIFY(!F().PgConf->V[0]->BevelVisible());
        // The tick shows the selected display's addresses in the combos.
        QCOMPARE(F().PgConf->CBLinea[1]->currentText(), QString("40"));

        // Double height: only the left quarter is line 1.
        F().LineAddresses.HeightMode[1][0] = 2;
        int opened = 0;
        F().PgConf->LineAddressDialog = [&](int&, int (&)[4]) { ++opened; return false; };
        ClickPreview(1, 0, Qt::LeftButton, QPoint(W / 4 - 1, H / 2));
        QCOMPARE(F().LineAddresses.Address[1][0][0], 2);
        ClickPreview(1, 0, Qt::LeftButton, QPoint(W / 4, H / 2));
        QCOMPARE(opened, 1);
    }

    void clickBetweenLinesOpensTheDialog() {
        SetWall(2, 2);
        F().resize(1400, 900);
        FlushLayouts();
        F().WallTick();
        const int W = F().PgConf->PreviewWidth, H = F().PgConf->PreviewHeight;
        const QPoint between(W / 4, H / 4);
        int opened = 0, seenMode = 0, seen[4] = {};
        F().PgConf->LineAddressDialog = [&](int& mode, int (&values)[4]) {
            ++opened;
            seenMode = mode;
            for (int i = 0; i < 4; ++i) seen[i] = values[i];
            mode = 2;
            values[0] = 12;
            values[1] = 13;
            return true;
        };
        F().LineAddresses.Address[0][1][2] = 9;
        ClickPreview(0, 1, Qt::LeftButton, between);  // selects (0, 1)
        QCOMPARE(opened, 0);
        ClickPreview(0, 1, Qt::LeftButton, between);
        QCOMPARE(opened, 1);
        QCOMPARE(seenMode, 1);
        QCOMPARE(seen[2], 9);
        QCOMPARE(F().LineAddresses.HeightMode[0][1], 2);
        QCOMPARE(F().LineAddresses.Address[0][1][0], 12);
        QCOMPARE(F().LineAddresses.Address[0][1][1], 13);

        // Cancelled: nothing changes in the table, the display stays modified and OFFLINE.
        F().PgConf->LineAddressDialog = [&](int& mode, int (&values)[4]) {
            ++opened;
            mode = 1;
            values[0] = 1;
            return false;
        };
        F().Online = true;
        F().ConfigModified = false;
        ClickPreview(0, 1, Qt::LeftButton, QPoint(W - 3, H / 2));
        QCOMPARE(opened, 2);
        QCOMPARE(F().LineAddresses.HeightMode[0][1], 2);
        QCOMPARE(F().LineAddresses.Address[0][1][0], 12);
        QVERIFY(!F().Online);
        QVERIFY(F().ConfigModified);
    }

    void defaultHookRunsTheLineAddressDialog() {
        std::unique_ptr<TFrmDisplay> own;
        if (!FrmDisplay) {
            own = std::make_unique<TFrmDisplay>();
            FrmDisplay = own.get();
        }
        SetWall(1, 1);
        F().LineAddresses.Address[0][0][0] = 5;
        F().LineAddresses.Address[0][0][1] = 6;
        F().LineAddresses.Address[0][0][2] = 7;
        F().LineAddresses.Address[0][0][3] = 8;
        F().V0MouseDown(F().PgConf->V[0], Qt::LeftButton, 0, 0);  // selects (0, 0) and steps line 1 to 6
        // Script the modal dialog: choose 20 for line 1 and confirm.
        bool sawValues = false;
        QTimer::singleShot(50, [&] {
            sawValues = FrmDisplay->Value1 == 6 && FrmDisplay->Value4 == 8;
            FrmDisplay->CB[0]->setCurrentIndex(19);
            FrmDisplay->Timer1Timer();
            FrmDisplay->GBOkClick();
        });
        QTimer guard;  // never hang the suite; gone with this scope
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, FrmDisplay, &QDialog::reject);
        guard.start(3000);
        F().PgConf->CycleLineAddressOnClick(F().PgConf->PreviewWidth / 4, F().PgConf->PreviewHeight / 4);
        QVERIFY(sawValues);
        QCOMPARE(F().LineAddresses.Address[0][0][0], 20);
        QCOMPARE(F().LineAddresses.Address[0][0][3], 8);
        if (own) FrmDisplay = nullptr;
    }

    void comboAndHeightButtons() {
        SetWall(2, 2);
        F().SelectedX = 1;
        F().SelectedY = 1;
        F().Online = true;
        F().PgConf->CBLinea[2]->setCurrentIndex(11);
        QCOMPARE(F().LineAddresses.Address[1][1][2], 12);
        QVERIFY(!F().Online);
        F().WallTick();
        QVERIFY(F().PgConf->CBLinea[2]->isEnabled());
        F().PgConf->TBx2->click();
        QCOMPARE(F().LineAddresses.HeightMode[1][1], 2);
        QCOMPARE(F().LineAddresses.HeightMode[0][0], 1);
        F().WallTick();
        QVERIFY(!F().PgConf->CBLinea[1]->isEnabled());
        QVERIFY(F().PgConf->TBx2->isChecked());
        F().PgConf->CHTutti->setChecked(true);
        F().PgConf->TBx2->click();
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y) QCOMPARE(F().LineAddresses.HeightMode[x][y], 2);
        F().PgConf->TBx1->click();
        QCOMPARE(F().LineAddresses.HeightMode[0][1], 1);
        // A 0 left by the combo shows and stays as 1; -1 shows empty.
        F().PgConf->CHTutti->setChecked(false);
        F().LineAddresses.Address[1][1][0] = 0;
        F().LineAddresses.Address[1][1][1] = -1;
        F().WallTick();
        QCOMPARE(F().LineAddresses.Address[1][1][0], 1);
        QCOMPARE(F().PgConf->CBLinea[0]->currentText(), QString("1"));
        QCOMPARE(F().PgConf->CBLinea[1]->currentText(), QString());
        QCOMPARE(F().LineAddresses.Address[1][1][1], -1);  // showing it changed nothing
        F().LineAddresses.Address[1][1][2] = 45;  // numbered beyond the list
        F().WallTick();
        QCOMPARE(F().PgConf->CBLinea[2]->currentText(), QString("45"));
        QCOMPARE(F().LineAddresses.Address[1][1][2], 45);
    }

    void spinnersKeepTheWallAtTen() {
        SetWall(2, 4);
        F().PgConf->CSHor->setValue(3);  // across 3 while down is 4: down falls to 3
        QCOMPARE(F().PgConf->CSVert->value(), 3);
        F().PgConf->CSVert->setValue(5);  // down 5 while across is 3: across falls to 2
        QCOMPARE(F().PgConf->CSHor->value(), 2);
        QCOMPARE(F().PgConf->CSVert->value(), 5);
        F().WallTick();
        QCOMPARE(ShownPreviews(), 10);
        F().PgConf->CSHor->setValue(3);
        QCOMPARE(F().PgConf->CSVert->value(), 3);
        F().WallTick();
        QCOMPARE(ShownPreviews(), 9);
        // A size change resets the grid and the texts.
        F().LineAddresses.Address[0][0][0] = 4;
        Ed(0)->setText("X");
        F().PgConf->CSVert->setValue(2);
        QCOMPARE(F().LineAddresses.Address[0][0][0], -1);
        QCOMPARE(Ed(0)->text(), QString());
        QVERIFY(F().ConfigModified);
        QCOMPARE(F().SelectedX, 0);
    }

    void dotGeometryFollowsTheWall() {
        SetWall(1, 1);
        QCOMPARE(F().PgConf->PreviewWidth, 733);
        QCOMPARE(F().PgConf->PreviewHeight, 125);
        QCOMPARE(F().PgConf->V[0]->MatrixSize(), QSize(733, 125));
        F().PC->setCurrentWidget(F().TSTesto);
        F().WallTick();
        QCOMPARE(Ed(0)->size(), QSize(252, 73));
        QCOMPARE(Ed(0)->font().pointSize(), 36);
        F().PC->setCurrentWidget(F().TSConf);

        // The grid stands centred in the group, 6 pixels between previews.
        SetWall(2, 2);
        const int gw = F().PgConf->GBPreview->width(), gh = F().PgConf->GBPreview->height();
        const int pw = F().PgConf->PreviewWidth, ph = F().PgConf->PreviewHeight;
        QCOMPARE(F().PgConf->V[0]->MatrixPos(), QPoint((gw - 2 * pw) / 2, (gh - 2 * ph) / 2));
        QCOMPARE(F().PgConf->V[11]->MatrixPos(), QPoint((pw + 6) + (gw - 2 * pw) / 2, (ph + 6) + (gh - 2 * ph) / 2));
        // A double-height display: 8 columns, 1 row, doubled dots; its editor spans the display.
        F().LineAddresses.HeightMode[1][1] = 2;
        F().PC->setCurrentWidget(F().TSTesto);
        F().WallTick();
        QCOMPARE(F().PgConf->V[11]->Geometry(), wall::Doubled(wall::PreviewDotGeometry(2, 2)));
        QCOMPARE(F().PgConf->V[11]->Columns(), 8);
        QCOMPARE(Ed(22)->size(), QSize(280, 82));
        QCOMPARE(Ed(22)->font().pointSize(), 40);
        QVERIFY(Ed(23)->isHidden() && Ed(32)->isHidden() && Ed(33)->isHidden());
        F().PC->setCurrentWidget(F().TSConf);

        SetWall(2, 5);
        QCOMPARE(F().PgConf->V[0]->Geometry(), (wall::DotGeometry{2, 1, 1, 1}));
        F().PC->setCurrentWidget(F().TSTesto);
        F().WallTick();
        QCOMPARE(Ed(0)->size(), QSize(98, 28));
        QCOMPARE(Ed(0)->font().pointSize(), 14);
    }

    void editorNavigationByKeys() {
        SetWall(1, 1);
        F().PC->setCurrentWidget(F().TSTesto);
        F().WallTick();
        QVERIFY(!Ed(0)->isHidden() && !Ed(1)->isHidden() && !Ed(10)->isHidden() && !Ed(11)->isHidden());
        QVERIFY(Ed(2)->isHidden());

        // The eighth character goes on to the next shown cell, caret at its start.
        Ed(0)->setFocus();
        QTest::keyClicks(Ed(0), "ABCDEFGH");
        QCOMPARE(Ed(0)->text(), QString("ABCDEFGH"));
        QCOMPARE(Focused(), Ed(1));
        QCOMPARE(Ed(1)->cursorPosition(), 0);
        QVERIFY(F().TextModified);

        // Down from the upper row goes to the lower row; from the lower row it stays.
        Key(Ed(1), Qt::Key_Down);
        QCOMPARE(Focused(), Ed(11));
        Key(Ed(11), Qt::Key_Down);
        QCOMPARE(Focused(), Ed(11));
        Key(Ed(11), Qt::Key_Up);
        QCOMPARE(Focused(), Ed(1));

        // Left within the text to its start does not leave; the next Left does.
        Ed(1)->setText("AB");
        Ed(1)->setCursorPosition(1);
        Key(Ed(1), Qt::Key_Shift);  // an ordinary key inside the text clears the edge
        Key(Ed(1), Qt::Key_Left);
        QCOMPARE(Focused(), Ed(1));
        Key(Ed(1), Qt::Key_Left);
        QCOMPARE(Focused(), Ed(0));
        QCOMPARE(Ed(0)->cursorPosition(), 8);

        // After Home the first Left at the edge moves at once.
        Ed(1)->setFocus();
        Key(Ed(1), Qt::Key_Home);
        Key(Ed(1), Qt::Key_Left);
        QCOMPARE(Focused(), Ed(0));

        // Backspace at the start goes to the end of the previous cell.
        Ed(10)->setText("");
        Ed(10)->setFocus();
        Key(Ed(10), Qt::Key_Backspace);
        QCOMPARE(Focused(), Ed(1));
        QCOMPARE(Ed(1)->cursorPosition(), 2);

        // Right at the end of the last cell does nothing.
        Ed(11)->setText("XY");
        Ed(11)->setFocus();
        Ed(11)->setCursorPosition(2);
        Key(Ed(11), Qt::Key_Right);
        Key(Ed(11), Qt::Key_Right);
        QCOMPARE(Focused(), Ed(11));
        // Right at the end of a cell with a cell after it: armed, then moves with the caret at the start.
        Ed(10)->setText("Q");
        Ed(10)->setFocus();
        Ed(10)->setCursorPosition(0);
        Key(Ed(10), Qt::Key_Shift);
        Key(Ed(10), Qt::Key_Right);
        QCOMPARE(Focused(), Ed(10));
        Key(Ed(10), Qt::Key_Right);
        QCOMPARE(Focused(), Ed(11));
        QCOMPARE(Ed(11)->cursorPosition(), 0);
    }

    void autoRepeatReleasesAreIgnored() {
        SetWall(1, 1);
        F().PC->setCurrentWidget(F().TSTesto);
        F().WallTick();
        Ed(0)->setFocus();
        F().TextModified = false;
        QTest::sendKeyEvent(QTest::Release, Ed(0), Qt::Key_Down, QString(), Qt::NoModifier);
        QCOMPARE(Focused(), Ed(10));
        QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(Ed(10), &repeat);
        QCOMPARE(Focused(), Ed(10));
    }

    void editorsKeepWindows1252() {
        SetWall(1, 1);
        F().PC->setCurrentWidget(F().TSTesto);
        F().WallTick();
        Ed(0)->setFocus();
        TypeText(Ed(0), QString::fromUtf8("A\u03A9\u20AC\u00E9"));  // Greek Omega has no 1252 byte
        QCOMPARE(Ed(0)->text(), QString::fromUtf8("A\u20AC\u00E9"));
        QCOMPARE(F().PgText->EditorText(0, 0, 0), std::string("A\x80\xE9"));
        // A text longer than the editor's limit is kept whole, not cut.
        F().PgText->SetEditorText(0, 0, 1, "0123456789");
        QCOMPARE(F().PgText->EditorText(0, 0, 1), std::string("0123456789"));
    }

    void fieldsRenderAndDelete() {
        SetWall(1, 1);
        F().PC->setCurrentWidget(F().TSTesto);
        const TDateParts now{2026, 3, 7, 14, 5, 9, 0};
        SetLocalNowOverride(&now);
        F().LineFields.Cells[0][0][1].type = FieldType::Hour;
        F().LineFields.Cells[0][0][2].type = FieldType::Temperature;
        F().LineFields.Cells[0][0][3].type = FieldType::Date;
        Ed(0)->setFocus();
        F().WallTick();
        QCOMPARE(Ed(1)->text(), QString("14:05:09"));
        QCOMPARE(F().PgText->EditorText(0, 0, 2), std::string(" +24\xB0" "C"));
        QCOMPARE(Ed(11)->text(), QString("07/03/26"));
        QVERIFY(Ed(1)->font().underline());
        // A focused hour cell keeps what the operator typed until a forced refresh.
        Ed(1)->setFocus();
        Ed(1)->setText("typed");
        F().WallTick();
        QCOMPARE(Ed(1)->text(), QString("typed"));
        F().RenderLineTexts(true);
        QCOMPARE(Ed(1)->text(), QString("14:05:09"));
        // Delete in a field removes it; the cell is plain text afterwards.
        Key(Ed(1), Qt::Key_Delete);
        QCOMPARE(F().LineFields.Cells[0][0][1].type, int(FieldType::Plain));
        QCOMPARE(Ed(1)->text(), QString());
        QTest::keyClicks(Ed(1), "AB");
        QCOMPARE(Ed(1)->text(), QString("AB"));
        // Blinking cells go black in the second half of the blink cycle, unless focused.
        F().LineFields.Cells[0][0][0].blink = true;
        F().BlinkPhase = 5;  // from the half-period on
        F().RenderLineTexts(false);
        QCOMPARE(Ed(0)->palette().color(QPalette::Text), QColor(0, 0, 0));
        QVERIFY(Ed(0)->font().italic());
        F().BlinkPhase = 4;
        F().RenderLineTexts(false);
        QCOMPARE(Ed(0)->palette().color(QPalette::Text), QColor(255, 0, 0));
        QVERIFY(!Ed(0)->font().underline());  // plain text
        QVERIFY(Ed(0)->font().bold());
        // A focused counter cell is green, a focused other cell red; the blink button follows it.
        F().LineFields.Cells[0][0][2].type = FieldType::CountUp;
        F().LineFields.Cells[0][0][2].blink = true;
        Ed(10)->setFocus();
        F().BlinkPhase = 8;
        F().RenderLineTexts(false);
        QCOMPARE(Ed(10)->palette().color(QPalette::Text), QColor(0, 0x80, 0));
        if (F().PgText->TBBlink) QVERIFY(F().PgText->TBBlink->isChecked());
        Ed(11)->setFocus();
        F().RenderLineTexts(false);
        QCOMPARE(Ed(10)->palette().color(QPalette::Text), QColor(0, 0, 0));  // blinking, not focused
        QCOMPARE(Ed(11)->palette().color(QPalette::Text), QColor(255, 0, 0));
        F().LineFields.Cells[0][0][2].type = FieldType::Humidity;
        F().RenderLineTexts(false);
        QCOMPARE(Ed(10)->text(), QString(" RH99%"));
    }

    void doubleClickOpensTheFieldDialog() {
        SetWall(1, 1);
        F().PC->setCurrentWidget(F().TSTesto);
        F().WallTick();
        int type = 0;
        F().PgText->FieldDialogHook = [&](int t) { type = t; };
        F().LineFields.Cells[0][0][3].type = FieldType::CountDown;
        Ed(11)->setFocus();
        QTest::mouseDClick(Ed(11), Qt::LeftButton);
        QCOMPARE(type, int(FieldType::CountDown));
        type = 0;
        F().LineFields.Cells[0][0][3].type = FieldType::Hour;
        QTest::mouseDClick(Ed(11), Qt::LeftButton);
        QCOMPARE(type, 0);
    }

    void typingShowsOnTheVerticalPreview() {
        SetWall(2, 1);
        F().PC->setCurrentWidget(F().TSTesto);
        F().PgConf->CHVerticale->setChecked(true);
        F().WallTick();
        QVERIFY(!F().PgText->PVertical->isHidden());
        QVERIFY(Ed(1)->isHidden());  // double height: slot 0 only
        Ed(2)->setFocus();
        QTest::keyClicks(Ed(2), "HI5");
        F().WallTick();
        TLedMatrix* m = F().PgText->MemoTable[1 * 5 + 0];  // display (1, 0)
        QCOMPARE(m->LineCount(), 3);
        QCOMPARE(m->Line(0), std::string("H"));
        QCOMPARE(m->Line(2), std::string("5"));
        QCOMPARE(m->Background(), QColor(0, 0, 0));
        QCOMPARE(F().PgText->MemoTable[2 * 5]->Background(), QColor(128, 128, 128));  // outside the wall
        QCOMPARE(F().PgText->VerticalText("HI5"), std::string("H\r\nI\r\n5\r\n"));
    }

    void scrollRowPlacement() {
        SetWall(2, 2);
        F().PC->setCurrentWidget(F().TSTesto);
        F().PgText->CHAbilitaScroll->setChecked(true);
        F().PgText->RadioTable[3]->setChecked(true);
        F().WallTick();  // shows the row choice; the next tick places the row
        F().WallTick();
        QCOMPARE(F().PgText->ScrollLineCode, 131);
        QVERIFY(F().PgText->ScrollEnabled);
        QVERIFY(!F().PgText->PPreviewScroll->isHidden());
        QCOMPARE(F().PgText->PPreviewScroll->y(), Ed(30)->y());
        const int W = Ed(30)->width(), H = Ed(30)->height();
        QCOMPARE(F().PgText->PPreviewScroll->x(), (2 - 1) * 6 / 2 + Ed(30)->x());
        QCOMPARE(F().PgText->PPreviewScroll->size(), QSize(2 * 2 * W, H));
        QCOMPARE(F().PgText->RadioTable[3]->pos(), QPoint(Ed(20)->x() - 25, Ed(20)->y() + H + 1));
        // Double height: the lower row's choice moves to the upper row.
        F().PgText->GBH2->setChecked(true);
        F().WallTick();
        QVERIFY(F().PgText->RadioTable[2]->isChecked());
        QCOMPARE(F().PgText->ScrollLineCode, 130);
        QCOMPARE(F().PgText->ScrollHeight, 2);
        QVERIFY(F().PgText->RadioTable[3]->isHidden());
        QVERIFY(!F().PgText->RadioTable[2]->isHidden());
        QVERIFY(F().PgText->RadioTable[4]->isHidden());  // row 2 is outside the wall
        QCOMPARE(F().PgText->PPreviewScroll->height(), 2 * H);
        // A row taken by CP540 data offers no choice.
        F().Cp540RowFlags[0][0] = true;
        F().WallTick();
        QVERIFY(F().PgText->RadioTable[0]->isHidden());
    }

    void verticalPreviewBlinksOffFromFive() {
        SetWall(1, 1);
        F().PC->setCurrentWidget(F().TSTesto);
        F().PgConf->CHVerticale->setChecked(true);
        F().WallTick();
        F().PgText->SetEditorText(0, 0, 0, "AB");
        F().LineFields.Cells[0][0][0].blink = true;
        // The counter runs 0..10: the text is off for 6 of every 11 steps, then back.
        int off = 0;
        for (int i = 0; i < 22; ++i) {
            F().PgText->RenderVerticalPreview();
            const bool isOff = F().PgText->MemoTable[0]->LineCount() == 0;
            if (!isOff) QCOMPARE(F().PgText->MemoTable[0]->Line(1), std::string("B"));
            off += isOff;
        }
        QCOMPARE(off, 12);
        F().LineFields.Cells[0][0][0].blink = false;
        for (int i = 0; i < 11; ++i) {
            F().PgText->RenderVerticalPreview();
            QCOMPARE(F().PgText->MemoTable[0]->LineCount(), 2);
        }
    }

    // What the combo shows after it is left is what is stored: a text that names no item
    // stores 0, which the tick shows and keeps as 1.
    void typedAddressInTheComboIsStored_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("leave");  // Qt::Key_Return, Qt::Key_Tab, or 0: a click on another control
        QTest::addColumn<int>("stored");
        QTest::newRow("23 enter") << "23" << int(Qt::Key_Return) << 23;
        QTest::newRow("23 tab") << "23" << int(Qt::Key_Tab) << 23;
        QTest::newRow("99 enter") << "99" << int(Qt::Key_Return) << 1;
        QTest::newRow("99 tab") << "99" << int(Qt::Key_Tab) << 1;
        QTest::newRow("4.5 click") << "4.5" << 0 << 1;  // the combos take digits and '.' only
        QTest::newRow("0 enter") << "0" << int(Qt::Key_Return) << 1;
    }
    void typedAddressInTheComboIsStored() {
        QFETCH(QString, typed);
        QFETCH(int, leave);
        QFETCH(int, stored);
        SetWall(1, 1);
        F().LineAddresses.Address[0][0][1] = 7;
        F().WallTick();
        F().Online = true;
        QComboBox* cb = F().PgConf->CBLinea[1];
        F().activateWindow();
        cb->setFocus();
        QTRY_VERIFY(cb->hasFocus());
        cb->lineEdit()->selectAll();
        QTest::keyClicks(cb->lineEdit(), typed);
        if (leave)
            QTest::keyClick(cb->lineEdit(), Qt::Key(leave));
        else
            F().PgConf->CHMostraRip->setFocus();
        if (cb->hasFocus()) F().PgConf->CHMostraRip->setFocus();  // Enter keeps the focus: leave now
        F().WallTick();
        QCOMPARE(F().LineAddresses.Address[0][0][1], stored);
        QCOMPARE(cb->currentText(), QString::number(stored));
        QVERIFY(!F().Online);
    }

    void idleTicksRepaintNothing() {
        SetWall(3, 3);
        for (int i = 0; i < 3; ++i) F().WallTick();
        QApplication::processEvents();
        F().grab();
        int before = 0;
        for (auto* v : F().PgConf->V) before += v->RenderCount();
        for (int i = 0; i < 30; ++i) {
            F().WallTick();
            QApplication::processEvents();
        }
        F().grab();
        int after = 0;
        for (auto* v : F().PgConf->V) after += v->RenderCount();
        QCOMPARE(after, before);
    }

    // After idle ticks (which lay out nothing), what the operator changes on the "Line conf."
    // and "Text" pages shows at the next tick: the preview's selection, rows and columns, the
    // address combos of the selected display, the wall size, the scrolling row and the
    // vertical previews.
    void idleTicksThenTheOperatorsChangesShow() {
        SetWall(2, 1);
        F().LineAddresses.Address[1][0][0] = 5;
        F().LineAddresses.Address[1][0][1] = 6;
        for (int i = 0; i < 5; ++i) F().WallTick();
        TLedMatrix* right = F().PgConf->PreviewTable[1][0];
        TLedMatrix* left = F().PgConf->PreviewTable[0][0];
        QCOMPARE(right->Line(0), std::string("      0506"));
        QVERIFY(left->BevelVisible() && !right->BevelVisible());
        QCOMPARE(F().PgConf->CBLinea[0]->currentText(), QString());

        // A click selects display (1, 0): its bevel and its addresses in the combos.
        const QPoint line1(F().PgConf->PreviewWidth / 16, F().PgConf->PreviewHeight / 4);
        ClickPreview(1, 0, Qt::LeftButton, line1);
        F().WallTick();
        QVERIFY(right->BevelVisible() && !left->BevelVisible());
        QCOMPARE(F().PgConf->CBLinea[0]->currentText(), QString("5"));
        QCOMPARE(F().PgConf->CBLinea[1]->currentText(), QString("6"));
        // The next click on its first line counts it up.
        ClickPreview(1, 0, Qt::LeftButton, line1);
        F().WallTick();
        QCOMPARE(right->Line(0), std::string("      0606"));
        QCOMPARE(F().PgConf->CBLinea[0]->currentText(), QString("6"));
        // The height button: one double-height line of 8 columns.
        QTest::mouseClick(F().PgConf->TBx2, Qt::LeftButton);
        F().WallTick();
        QCOMPARE(right->Columns(), 8);
        QCOMPARE(right->Line(0), std::string("06"));
        QVERIFY(F().PgConf->TBx2->isChecked() && !F().PgConf->TBx1->isChecked());
        QTest::mouseClick(F().PgConf->TBx1, Qt::LeftButton);
        F().WallTick();
        QCOMPARE(right->Columns(), 16);
        // A wider wall: a third preview beside the others, all with smaller dots.
        QVERIFY(ClickSpinArrows(F().PgConf->CSHor, 1));
        QCOMPARE(F().Across(), 3);
        F().WallTick();
        QCOMPARE(ShownPreviews(), 3);
        QVERIFY(F().PgConf->PreviewTable[2][0]->x() > right->x() + right->width());
        QCOMPARE(left->Geometry().dotSize, 2);

        // The "Text" page: ticking the scrolling box offers its rows; vertical mode shows
        // each display's text on its vertical preview.
        QVERIFY(ClickTab(F(), F().TSTesto));
        for (int i = 0; i < 5; ++i) F().WallTick();
        QVERIFY(F().PgText->RadioTable[0]->isHidden());
        QVERIFY(ClickControl(F().PgText->CHAbilitaScroll));
        F().WallTick();
        QVERIFY(!F().PgText->RadioTable[0]->isHidden());
        QVERIFY(ClickControl(F().PgText->CHAbilitaScroll));
        F().WallTick();
        QVERIFY(F().PgText->RadioTable[0]->isHidden());
        QVERIFY(ClickTab(F(), F().TSConf));
        QVERIFY(ClickControl(F().PgConf->CHVerticale));
        QVERIFY(ClickTab(F(), F().TSTesto));
        F().WallTick();
        QVERIFY(!F().PgText->PVertical->isHidden());
        for (int i = 0; i < 5; ++i) F().WallTick();
        Ed(2)->setFocus();
        QTest::keyClicks(Ed(2), "AB");
        F().WallTick();
        TLedMatrix* memo = F().PgText->MemoTable[1 * 5 + 0];  // display (1, 0)
        QCOMPARE(memo->LineCount(), 2);
        QCOMPARE(memo->Line(1), std::string("B"));
    }

    void screenshots_data() {
        QTest::addColumn<int>("across");
        QTest::addColumn<int>("down");
        QTest::newRow("1x1") << 1 << 1;
        QTest::newRow("2x2") << 2 << 2;
        QTest::newRow("3x3") << 3 << 3;
        QTest::newRow("2x5") << 2 << 5;
    }

    void screenshots() {
        QFETCH(int, across);
        QFETCH(int, down);
        SetWall(across, down);
        AutoNumberLineAddresses(F().LineAddresses, across, down, 1);
        if (across * down > 1) F().LineAddresses.HeightMode[across - 1][down - 1] = 2;
        F().SelectedX = 0;
        F().SelectedY = 0;
        const char* words[] = {"HELLO", "WORLD", "12:30", "GATE 4", "ZONE A", "TIME", "LAP 3", "SPEED"};
        int w = 0;
        for (int y = 0; y < down; ++y)
            for (int x = 0; x < across; ++x)
                for (int s = 0; s < 4; ++s) F().PgText->SetEditorText(x, y, s, words[w++ % 8]);
        F().WallTick();
        const QString name = QString("%1/wall_%2x%3").arg(ArtifactsFolder()).arg(across).arg(down);
        QVERIFY(F().grab().save(name + "_lineconf.png"));
        F().PC->setCurrentWidget(F().TSTesto);
        F().WallTick();
        QVERIFY(F().grab().save(name + "_text.png"));
        QVERIFY(ShownPreviews() == across * down);
        if (across == 2 && down == 2) {
            // The scrolling row on the lower text row of display row 0, then vertical mode.
            F().PgText->CHAbilitaScroll->setChecked(true);
            F().PgText->RadioTable[1]->setChecked(true);
            F().WallTick();
            F().WallTick();
            F().PgText->GLPreviewScroll->SetLine(0, "   NEWS: GATE 4 OPEN");
            QVERIFY(!F().PgText->PPreviewScroll->isHidden());
            QVERIFY(F().grab().save(name + "_scroll.png"));
            F().PgText->CHAbilitaScroll->setChecked(false);
            F().PgConf->CHVerticale->setChecked(true);
            F().WallTick();
            F().WallTick();
            QVERIFY(F().grab().save(name + "_vertical.png"));
        }
    }
};

QTEST_MAIN(TestWall)
#include "tst_wall.moc"
