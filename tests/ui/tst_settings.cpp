// Every key of the settings file: what a start without it writes at close, and
// that a value in the file comes back at close as the window kept it.
#include <QCheckBox>
#include <QSlider>

#include "Global.h"
#include "IniFile.h"
#include "UiTestSupport.h"
#include "Unitglmod.h"

namespace {
struct TKeyRow {
    const char* section;
    const char* key;
    const char* missing;  // written at close when the file lacks the key (nullptr: not written)
    const char* given;    // the value in the file
    const char* back;     // written at close after a start with that value
};

// "<power>", "<cpu>", "<qwt>": the boards' default firmware paths.
const TKeyRow Keys[] = {
    {"File", "File", nullptr, "/walls/old.vis", "/walls/old.vis"},  // no current file: the old key stays
    {"File", "Power", "<power>", "/fw/power.s19", "/fw/power.s19"},
    {"File", "Cpu", "<cpu>", "/fw/cpu.s19", "/fw/cpu.s19"},
    {"File", "Qwt", "<qwt>", "/fw/qwt.s19", "/fw/qwt.s19"},
    {"File", "Txt", nullptr, "/pages/old.txt", "/pages/old.txt"},  // never read, written only when set
    {"File", "Immagine", nullptr, "/pictures/cat.png", "/pictures/cat.png"},
    {"File", "SendFile", nullptr, "/pictures/sent.bmp", "/pictures/sent.bmp"},
    {"Communication", "Type", "0", "2", "1"},
    {"Communication", "Com", "1", "5", "5"},
    {"Communication", "IpAddress", "", "10.1.2.3", "10.1.2.3"},
    {"Communication", "Port", "0", "\"10001\"", "10001"},  // a hand-quoted value
    {"Communication", "Brightness", "3", "2", "2"},
    {"Communication", "ScrollingSpeed", "1", "7", "7"},
    {"Form", "Auto", "0", "1", "1"},
    {"Xls", "File", "", "/sheets/names.xls", "/sheets/names.xls"},
    {"Xls", "FileSave", "", "/sheets/saved.xls", "/sheets/saved.xls"},
    {"Xls", "ColNumber", "1", "3", "3"},
    {"Xls", "ColName", "1", "4", "4"},
    {"Xls", "ColLastName", "2", "5", "5"},
    {"Xls", "Before", "1", "0", "0"},
    {"Xls", "Alignment", "1", "2", "2"},
    {"Xls", "FromLine", "1", "3", "3"},
    {"Xls", "ToLine", "99", "42", "42"},
    {"Test", "Interval", "500", "2999", "2999"},
    {"Test", "Test", nullptr, "1", "1"},    // read only: the file keeps it
    {"Test", "OnLine", nullptr, "1", "1"},  // read only
    {"Options", "ShowRepetition", "0", "1", "1"},
    {"Options", "ShowCP540", "0", "1", "1"},
    {"Options", "ResizeAll", "0", "1", "1"},
    {"Options", "ShowOpenDialog", "0", "1", "1"},
    {"Options", "ImpPosition", "1", "4", "4"},
    {"Options", "ImpReverse", "0", "1", "1"},
    {"Options", "ImpOnlyTurnedOn", "0", "1", "1"},
    {"LoadFile", "Reverse", "1", "0", "0"},
};

std::string Expand(const char* v) {
    const std::string s = v;
    if (s == "<power>") return Global->Power.DefaultPath;
    if (s == "<cpu>") return Global->Cpu.DefaultPath;
    if (s == "<qwt>") return Global->Qwt.DefaultPath;
    return s;
}

// A key's raw value line in the written file, or nothing.
bool KeyWritten(const std::string& path, const TKeyRow& row, std::string& value) {
    const TIniFile ini(path);
    if (!ini.ValueExists(row.section, row.key)) return false;
    value = ini.ReadString(row.section, row.key, "");
    return true;
}
}  // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void everyKeyWithoutAFile() {
        TAppFixture app;
        TForm1* f = app.Start();
        QVERIFY(f);
        QVERIFY(f->close());
        for (const TKeyRow& row : Keys) {
            std::string value;
            const bool written = KeyWritten(app.SettingsPath().toStdString(), row, value);
            const QString where = QString("%1/%2").arg(row.section, row.key);
            QVERIFY2(written == (row.missing != nullptr), qPrintable(where));
            if (written) QVERIFY2(value == Expand(row.missing), qPrintable(where + " = " + QString::fromStdString(value)));
        }
    }

    void everyKeyComesBack() {
        TAppFixture app;
        QByteArray text;
        const char* section = "";
        for (const TKeyRow& row : Keys) {
            if (std::string(section) != row.section) text += QByteArray("[") + row.section + "]\r\n";
            section = row.section;
            text += QByteArray(row.key) + "=" + row.given + "\r\n";
        }
        app.WriteSettings(text);
        TForm1* f = app.Start();
        QVERIFY(f);
        // What the window shows of them.
        QCOMPARE(int(SA->LanFlag), 1);
        QCOMPARE(SA->TcpPort, 10001);
        QCOMPARE(GLMOD->TcpPort, 10001);
        QVERIFY(f->PgText->CHAuto->isChecked());
        QCOMPARE(f->PgText->TBLum->value(), 2);
        QCOMPARE(f->PgDiagnostic->CSVel->value(), 2999);
        QVERIFY(f->PgConf->CHTutti->isChecked());
        QVERIFY(!f->LoadReverse->isChecked());
        QVERIFY(f->TestSwitch && f->OnlineSwitch);
        QVERIFY(f->close());
        for (const TKeyRow& row : Keys) {
            std::string value;
            const QString where = QString("%1/%2").arg(row.section, row.key);
            QVERIFY2(KeyWritten(app.SettingsPath().toStdString(), row, value), qPrintable(where));
            QVERIFY2(value == row.back, qPrintable(where + " = " + QString::fromStdString(value)));
        }
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
