// Tenths counters of the "Text" page on the real timers (the main tick and the 20 ms
// timer) and the real clock, against the simulator over TCP: a counter started again
// after a pause, and a new one started after the others stopped, count from the moment
// they start.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

#include "UiTestSupport.h"
#include "Unitcount.h"

namespace {

// "mm:ss.t" at the start of a tenths counter's text, in tenths; -1 when it is none.
int Tenths(const std::string& text) {
    int m = 0, s = 0, t = 0;
    if (std::sscanf(text.c_str(), "%2d:%2d.%1d", &m, &s, &t) != 3) return -1;
    return (m * 60 + s) * 10 + t;
}

// The counter values of the text-line frames sent to line 2 (line character '2').
std::vector<int> SentTenths(TControllerSim& sim) {
    std::vector<int> out;
    for (const std::string& f : sim.TextLines())
        if (f.size() > 3 && f[1] == '2') out.push_back(Tenths(f.substr(3)));
    return out;
}

}  // namespace

class TestTextCounting : public QObject {
    Q_OBJECT
private slots:
    void tenthsCountFromTheirStart() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        QVERIFY(SetWallSize(*f, 1, 1));
        f->LineAddresses.Reset();
        f->LineAddresses.Address[0][0][0] = 2;
        f->LineAddresses.Address[0][0][1] = 2;
        f->Online = true;
        f->PC->setCurrentWidget(f->TSTesto);
        TUiSim link{TUiTransport::Tcp};
        TScriptedPrompter prompter;
        TPgText& t = *f->PgText;
        LineFieldEntry& e = f->LineFields.Cells[0][0][0];
        e.type = FieldType::CountUpTenths;
        e.current = e.start = 0;
        t.ShowCounterLine(0, 0, false, 0);

        QTest::mouseClick(t.EditorTable[0][0][0], Qt::LeftButton);
        QTRY_VERIFY(t.GBStartCount->isVisible());
        QTest::mouseClick(t.GBStartCount, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Tenths(t.EditorText(0, 0, 0)) >= 5, 3000);
        QTRY_VERIFY(t.GBStopCount->isVisible());
        QTest::mouseClick(t.GBStopCount, Qt::LeftButton);
        const int stopped = Tenths(t.EditorText(0, 0, 0));
        QVERIFY(stopped >= 5);

        // Two seconds of pause, then Start again: the next step is a tenth or so, not the pause.
        QTest::qWait(2000);
        QCOMPARE(Tenths(t.EditorText(0, 0, 0)), stopped);
        link.sim.ClearRecords();
        QTRY_VERIFY(t.GBStartCount->isVisible());
        QTest::mouseClick(t.GBStartCount, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(SentTenths(link.sim).size() >= 2, 3000);
        QTRY_VERIFY(t.GBStopCount->isVisible());
        QTest::mouseClick(t.GBStopCount, Qt::LeftButton);
        std::vector<int> sent = SentTenths(link.sim);
        QCOMPARE(sent[0], stopped);  // Start shows and sends where it stands
        QVERIFY2(sent[1] > stopped && sent[1] <= stopped + 5,
                 qPrintable(QString("stopped at %1, next %2").arg(stopped).arg(sent[1])));

        // A new tenths counter started with its dialog a second after the others stopped.
        QTest::qWait(1000);
        link.sim.ClearRecords();
        TModalScript modal;
        modal.drive = [](QDialog* d) {
            auto* c = qobject_cast<TFrmCount*>(d);
            QVERIFY(c);
            QTest::mouseClick(c->CHShow, Qt::LeftButton, {}, QPoint(8, c->CHShow->height() / 2));  // "Show 1/10 sec."
            QVERIFY(c->CHShow->isChecked());
            QTest::mouseClick(c->AdvGlowButton2, Qt::LeftButton);  // Start
        };
        QTest::mouseClick(t.EditorTable[0][0][1], Qt::LeftButton);
        QTest::mouseClick(t.TBTesto->widgetForAction(f->InserisciUp), Qt::LeftButton);
        QCOMPARE(f->LineFields.Cells[0][0][1].type, int(FieldType::CountUpTenths));
        QVERIFY(f->LineFields.Cells[0][0][1].running);
        QTRY_VERIFY_WITH_TIMEOUT(!SentTenths(link.sim).empty(), 3000);
        sent = SentTenths(link.sim);
        QVERIFY2(sent[0] >= 1 && sent[0] <= 5, qPrintable(QString("first step %1").arg(sent[0])));
        QVERIFY(prompter.messages.empty());
    }
};

QTEST_MAIN(TestTextCounting)
#include "tst_textcounting.moc"
