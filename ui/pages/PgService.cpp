// The service page ("Vesk").
#include "PgService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "Controls.h"
#include "DeviceAction.h"
#include "PgConf.h"
#include "PgMemory.h"
#include "PgServiceLogic.h"
#include "PgText.h"
#include "QtPlatform.h"
#include "Unit1.h"
#include "Unitglmod.h"
#include "Unitlux.h"
#include "Unitsrv.h"
#include "WidgetState.h"

namespace {
// A box the test ticks: it shows a state, the operator does not change it.
QCheckBox* MakeIndicator(QWidget* parent, const char* name, const QString& caption) {
    // Clicks pass through and it never takes focus, so only code such as Tick changes its state.
    QCheckBox* c = MakeCheck(parent, name, caption);
    c->setAttribute(Qt::WA_TransparentForMouseEvents);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

void Tick(QCheckBox* c, bool on) {
    if (c->isChecked() != on) c->setChecked(on);
}
}  // namespace

// Lays out a column: the Test All row, the numbered test group, then one row with the setup,
// memory, configuration and advanced groups.
TPgService::TPgService(TForm1& form, QWidget* tab) : TPage(form, tab) {
    auto* vesk = new QVBoxLayout(tab);

    auto* all = new QHBoxLayout;
    GBTestAll = MakeButton(tab, "GBTestAll", "Test All");
    GLTestAll = MakeLabel(tab, "GLTestAll");
    GLTestAll->setMinimumWidth(200);
    all->addWidget(GBTestAll);
    all->addWidget(GLTestAll, 1);
    vesk->addLayout(all);

    auto* test = new QGroupBox("2. Test", tab);
    test->setObjectName("GBTestGroup");
    auto* t = new QGridLayout(test);
    t->addWidget(new QLabel("Options", test), 0, 0);
    t->addWidget(new QLabel("Test eseguiti", test), 0, 1);
    t->addWidget(new QLabel("Esito del test", test), 0, 2);
    CHInviaOra = MakeIndicator(test, "CHInviaOra", "Writing date and time");
    CHFirmware = MakeIndicator(test, "CHFirmware", "Power firmware");
    CHTemp = MakeIndicator(test, "CHTemp", "State (flash and temperature)");
    CHOra = MakeIndicator(test, "CHOra", "Checking date and time");
    CHVentola = MakeIndicator(test, "CHVentola", "Ventola");
    // The result boxes start without captions; the test writes a step's text there, such as the
    // firmware version.
    CHInviaOra1 = MakeIndicator(test, "CHInviaOra1", "");
    CHFirmware1 = MakeIndicator(test, "CHFirmware1", "");
    CHTemp1 = MakeIndicator(test, "CHTemp1", "");
    CHOra1 = MakeIndicator(test, "CHOra1", "");
    CHVentola1 = MakeIndicator(test, "CHVentola1", "");
    // The fan result stays hidden, though the test still ticks it.
    CHVentola1->hide();
    CHConVentola = MakeCheck(test, "CHConVentola", "Esegui anche test ventola");
    GBTest = MakeButton(test, "GBTest", "Start Test");
    GLTest1 = MakeLabel(test, "GLTest1");
    GLTest1->setMinimumWidth(80);
    // Step i goes to grid row i + 1, with its done box in column 1 and its result in column 2.
    QCheckBox* steps[] = {CHInviaOra, CHFirmware, CHTemp, CHOra, CHVentola};
    QCheckBox* results[] = {CHInviaOra1, CHFirmware1, CHTemp1, CHOra1, CHVentola1};
    for (int i = 0; i < 5; ++i) {
        t->addWidget(steps[i], i + 1, 1);
        t->addWidget(results[i], i + 1, 2);
    }
    // Column 0 holds the fan option, the start button and the test's result label.
    t->addWidget(CHConVentola, 1, 0);
    t->addWidget(GBTest, 2, 0);
    t->addWidget(GLTest1, 3, 0);
    t->setColumnStretch(2, 1);
    vesk->addWidget(test);

    auto* row = new QHBoxLayout;
    auto* setup = new QGroupBox("3. Setup", tab);
    setup->setObjectName("GBSetupGroup");
    auto* s = new QGridLayout(setup);
    CBTipo = new QComboBox(setup);
    CBTipo->setObjectName("CBTipo");
    CBTipo->addItems({"x2", "x4"});
    // "x4" is preselected.
    CBTipo->setCurrentIndex(1);
    GBWriteSetup = MakeButton(setup, "GBWriteSetup", "Write setup");
    GBReadSetup = MakeButton(setup, "GBReadSetup", "Read setup");
    GLSetup = MakeLabel(setup, "GLSetup");
    GLSetup->setMinimumWidth(60);
    s->addWidget(new QLabel("Allowed Morix", setup), 0, 0);
    s->addWidget(CBTipo, 0, 1);
    s->addWidget(GBWriteSetup, 1, 0);
    s->addWidget(GBReadSetup, 1, 1);
    s->addWidget(GLSetup, 2, 0, 1, 2);
    s->setRowStretch(3, 1);
    row->addWidget(setup);

    auto* memory = new QGroupBox("4. Memory", tab);
    memory->setObjectName("GBMemoryGroup");
    auto* m = new QVBoxLayout(memory);
    GBEraseAll = MakeButton(memory, "GBEraseAll", "Erase all banks");
    GLCanc = MakeLabel(memory, "GLCanc");
    GLCanc->setMinimumWidth(150);
    m->addWidget(GBEraseAll);
    m->addWidget(GLCanc);
    m->addStretch();
    row->addWidget(memory);

    auto* conf = new QGroupBox("5. Configuration", tab);
    conf->setObjectName("GBConfigurationGroup");
    auto* c = new QVBoxLayout(conf);
    GBSendCurrentConf = MakeButton(conf, "GBSendCurrentConf", "Send current configuration");
    GLConf = MakeLabel(conf, "GLConf");
    GLConf->setMinimumWidth(180);
    c->addWidget(GBSendCurrentConf);
    c->addWidget(GLConf);
    c->addStretch();
    row->addWidget(conf);

    GBAvanzato = new QGroupBox("Avanzato", tab);
    GBAvanzato->setObjectName("GBAvanzato");
    auto* a = new QVBoxLayout(GBAvanzato);
    BModificaTimeOut = MakeButton(GBAvanzato, "BModificaTimeOut", "Modifica TimeOut Identifica");
    AdvGlowButton10 = MakePlaceholder(GBAvanzato, "AdvGlowButton10", "Identifica scheda");
    a->addWidget(BModificaTimeOut);
    a->addStretch();
    // Shown only while advanced service mode is on, by TickAdvancedGroup.
    GBAvanzato->hide();
    row->addWidget(GBAvanzato);
    row->addStretch();
    vesk->addLayout(row);
    vesk->addStretch();

    // Buttons other than GBEraseAll and AdvGlowButton10, and the two unlock actions, go through
    // the window's entry points at the end of this file, which call back into this page.
    QObject::connect(GBTest, &QPushButton::clicked, tab, [this] { F.GBTestClick(); });
    QObject::connect(GBReadSetup, &QPushButton::clicked, tab, [this] { F.GBReadSetupClick(); });
    QObject::connect(GBWriteSetup, &QPushButton::clicked, tab, [this] { F.GBWriteSetupClick(); });
    QObject::connect(GBEraseAll, &QPushButton::clicked, tab, [this] { GBEraseAllClick(); });
    QObject::connect(GBSendCurrentConf, &QPushButton::clicked, tab, [this] { F.GBSendCurrentConfClick(); });
    QObject::connect(GBTestAll, &QPushButton::clicked, tab, [this] { F.GBTestAllClick(); });
    QObject::connect(BModificaTimeOut, &QPushButton::clicked, tab, [this] { F.BModificaTimeOutClick(); });
    QObject::connect(AdvGlowButton10, &QPushButton::clicked, tab, [this] { AdvGlowButton10Click(); });
    QObject::connect(F.Sblocca1, &QAction::triggered, tab, [this] { F.Sblocca1Execute(); });
    QObject::connect(F.SbloccaAvanzato, &QAction::triggered, tab, [this] { F.SbloccaAvanzatoExecute(); });
}

// ---------------------------------------------------------------- main tick

void TPgService::TickFanBox() { SetEnabled(CHVentola, CHConVentola->isChecked()); }

void TPgService::TickAdvancedGroup() { SetShown(GBAvanzato, F.AdvancedServiceMode); }

// ---------------------------------------------------------------- the factory test

void TPgService::GBTestClick() {
    // A new test restarts the whole-run flag and clears every box, the result captions and the
    // labels of the other groups too, so a Test All run begins blank; ProcessMessages paints that
    // before the link is taken.
    TestSequenceOk = true;
    for (QCheckBox* c : {CHInviaOra, CHFirmware, CHTemp, CHOra, CHVentola, CHInviaOra1, CHFirmware1, CHTemp1, CHOra1,
                         CHVentola1})
        Tick(c, false);
    for (QCheckBox* c : {CHInviaOra1, CHFirmware1, CHTemp1, CHOra1, CHVentola1}) c->setText(QString());
    for (QLabel* l : {GLSetup, GLCanc, GLConf, GLTest1, GLTestAll}) SetCaption(l, QString());
    ProcessMessages();

    // Two tries and a 1000 ms reply time; when the link cannot be taken, the run is marked failed
    // and nothing is sent.
    TDeviceAction action(F, ControllerAddress, 2, 1000);
    if (!action) {
        TestSequenceOk = false;
        SetCaption(GLTest1, "Error !");
        return;
    }
    bool passed = true;
    // Ticks a result box with the step's outcome, shows its caption when it has one, and folds the
    // outcome into passed.
    auto step = [&](QCheckBox* result, const TStepResult& r) {
        Tick(result, r.ok);
        if (!r.caption.empty()) result->setText(Q(r.caption));
        passed = passed && r.ok;
    };

    // Each step ticks its done box before it runs, so the operator sees the progress.
    Tick(CHInviaOra, true);
    step(CHInviaOra1, {SA->SetClock(), ""});

    Tick(CHFirmware, true);
    const std::string version = SA->ReadVersion();
    step(CHFirmware1, {!version.empty(), version.empty() ? "Error reading firmware" : version});

    Tick(CHTemp, true);
    ControllerStatus status;
    step(CHTemp1, SA->ReadStatus(status) ? StatusStepResult(status) : TStepResult{false, "Error reading state"});

    Tick(CHOra, true);
    // Two clock reads 1.5 s apart let ClockStepResult judge the clock from the pair; the
    // processing before the sleep keeps the window current.
    const std::optional<TDateParts> first = SA->ReadClock();
    ProcessMessages();
    Sleep(1500);  // a long sleep pumps: the window keeps painting while the clock runs on
    const std::optional<TDateParts> second = SA->ReadClock();
    step(CHOra1, ClockStepResult(first, second));

    // The fan step runs only when its option is ticked: the loader is entered first, then the fan
    // test is sent, and after five seconds an empty text line is sent.
    if (CHConVentola->isChecked()) {
        SA->EnterLoader();
        Tick(CHVentola, true);
        step(CHVentola1, {SA->SendFanTest(3), ""});
        Sleep(5000);
        SA->SendTextLine("", 96, false, F.PgText->TBLum->value(), F.PgText->ScrollHeight);
    }
    // LeaveLoader is called whether or not the fan step ran.
    SA->LeaveLoader();

    SetCaption(GLTest1, passed ? "Ok" : "Error !");
    // A failed step clears the whole-run flag and marks the device action failed.
    if (!passed) {
        TestSequenceOk = false;
        action.Fail();
    }
}

// ---------------------------------------------------------------- setup parameter

bool TPgService::ReadSetupWork() {
    // Sets the link's target, tries and timeout itself, so it works both under its own action and
    // as a step of GBWriteSetupClick's action. -1 is the read's failure value.
    SA->TargetAddress = ControllerAddress;
    SA->Tries = 1;
    SA->ReplyTimeout = LinkTimeout(3000);
    const int v = SA->ReadSetupParameter();
    if (v == -1) {
        ShowMessage(ActionFailureText("Communication error"));
        F.repaint();
        return false;
    }
    // The controller's value is mapped to its combo item.
    CBTipo->setCurrentIndex(SetupItemForValue(v));
    return true;
}

void TPgService::GBReadSetupClick() {
    TDeviceAction action(F, ControllerAddress, 1, 3000);
    if (!action) return;
    if (!ReadSetupWork()) action.Fail();
}

void TPgService::GBWriteSetupClick() {
    // The item is taken before the read-back, since ReadSetupWork overwrites the combo with what
    // the controller reports.
    const int item = CBTipo->currentIndex();
    TDeviceAction action(F, ControllerAddress, 1, 3000);
    if (!action) {
        TestSequenceOk = false;
        SetCaption(GLSetup, "Error !");
        return;
    }
    if (!SA->WriteSetupParameter(SetupValueForItem(item))) {
        TestSequenceOk = false;
        SetCaption(GLSetup, "Error !");
        F.repaint();
        action.Fail();
        return;
    }
    // The combo shows what the controller kept only when the read-back answered.
    const bool read = action.Step([this] { return ReadSetupWork(); });
    // Ok only when the read answered and gives back the same item: writing "x2" (item 0) and
    // reading back item 0 passes; a different value or no answer fails the run.
    if (read && CBTipo->currentIndex() == item) {
        SetCaption(GLSetup, "Ok");
    } else {
        TestSequenceOk = false;
        SetCaption(GLSetup, "Error !");
        action.Fail();
    }
}

// ---------------------------------------------------------------- banks

// "Erase all banks" is the memory page's action; it reports here and clears the test flag on failure.
void TPgService::GBEraseAllClick() { F.CancAllBanksExecute(); }

// ---------------------------------------------------------------- configuration

void TPgService::GBSendCurrentConfClick() {
    SetCaption(GLConf, "Sending configuration ...");
    // The configuration page's send: its checks before the link, its record, its messages.
    if (!F.PgConf->SendableLineAddresses()) {
        TestSequenceOk = false;
        SetCaption(GLConf, "Error !");
        return;
    }
    // The form's configuration is captured before sending, so the read-back is compared with
    // exactly what was sent.
    const DisplayConfiguration sent = F.FormToConfiguration();
    TDeviceAction action(F, ControllerAddress, 2, 2000);
    if (!action.Step([&] { return F.PgConf->SendConfigurationWork(); })) {
        TestSequenceOk = false;
        SetCaption(GLConf, "Error !");
        return;
    }

    SetCaption(GLConf, "Reading configuration ...");
    // Read back under the same action and compared with ConfigurationsDiffer; a failed read fails
    // the check just as a difference does.
    const bool same = action.Step([&] {
        DisplayConfiguration back;
        return SA->ReadConfiguration(back) && !TSA::ConfigurationsDiffer(sent, back);
    });
    if (same) {
        SetCaption(GLConf, "Ok");
    } else {
        TestSequenceOk = false;
        SetCaption(GLConf, "Error !");
    }
}

// ---------------------------------------------------------------- everything in a row

void TPgService::GBTestAllClick() {
    // The order matters: GBTestClick sets TestSequenceOk to true and clears every group's label,
    // and the steps here after it only clear the flag, so the final caption is Ok only when none
    // of them failed.
    SetCaption(GLTestAll, "Test ...");
    GBTestClick();
    SetCaption(GLTestAll, "Writing setup ...");
    GBWriteSetupClick();
    SetCaption(GLTestAll, "Erase ...");
    GBEraseAllClick();
    SetCaption(GLTestAll, "Configuration ...");
    GBSendCurrentConfClick();
    SetCaption(GLTestAll, TestSequenceOk ? "Ok" : "Error !");
}

// ---------------------------------------------------------------- advanced

void TPgService::BModificaTimeOutClick() {
    // The prompt starts from the current timeout; cancelling keeps it, and a value that
    // ParseIdentificationTimeout rejects leaves it unchanged and shows the allowed range.
    std::string value = std::to_string(F.IdentificationTimeout);
    if (!Prompter().InputQuery("TimeOut", "Digitare un valore (ms)", value)) return;
    int ms = 0;
    if (ParseIdentificationTimeout(value, ms))
        F.IdentificationTimeout = ms;
    else
        ShowMessage(IdentificationTimeoutRangeText());
}

void TPgService::AdvGlowButton10Click() {
    // Reads the firmware version at the fixed address 19 with three tries and shows it in a
    // message box.
    TDeviceAction action(F, 19, 3, 300);
    if (!action) return;
    MessageBox(SA->ReadVersion(), "Panelwright", TButtons::Ok);
}

void TPgService::Sblocca1Execute() { F.ServiceMode = !F.ServiceMode; }

void TPgService::SbloccaAvanzatoExecute() {
    // Advanced mode can be toggled only while service mode is on.
    if (F.ServiceMode) F.AdvancedServiceMode = !F.AdvancedServiceMode;
}

// ---------------------------------------------------------------- the window's entry points

void TForm1::GBTestClick() { PgService->GBTestClick(); }
// The window's handlers forward to this page, which does the work.
void TForm1::GBWriteSetupClick() { PgService->GBWriteSetupClick(); }
void TForm1::GBReadSetupClick() { PgService->GBReadSetupClick(); }
void TForm1::GBSendCurrentConfClick() { PgService->GBSendCurrentConfClick(); }
void TForm1::GBTestAllClick() { PgService->GBTestAllClick(); }
void TForm1::BModificaTimeOutClick() { PgService->BModificaTimeOutClick(); }
void TForm1::Sblocca1Execute() { PgService->Sblocca1Execute(); }
void TForm1::SbloccaAvanzatoExecute() { PgService->SbloccaAvanzatoExecute(); }
