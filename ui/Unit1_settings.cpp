// Settings file, connection setup, connection errors and the device-action pattern.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "ClientSocket.h"
#include "Global.h"
#include "IniFile.h"
#include "QtPlatform.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unitglmod.h"
#include "Unitimposta.h"
#include "Unitsrv.h"

namespace {
// Sets a slider from the settings without running its change handler: loading
// the settings must not talk to the controller.
void SetQuietly(QSlider* slider, int value) {
    // The blocker suppresses the slider's signals only until it goes out of scope at the end of
    // this function, so the change handler stays connected for later user edits.
    const QSignalBlocker block(slider);
    slider->setValue(value);
}
}  // namespace

// Reads the settings file into the Settings member, then pushes the values into the global paths,
// the SA link, the GLMOD copy and the widgets; when Global is null the default paths passed to
// ReadSettings are empty strings.
void TForm1::LoadSettings(const std::string& path) {
    const TIniFile ini(SettingsFilePath(path));
    const std::string power = Global ? Global->Power.DefaultPath : "";
    const std::string cpu = Global ? Global->Cpu.DefaultPath : "";
    const std::string qwt = Global ? Global->Qwt.DefaultPath : "";
    // Settings is kept whole, so SaveSettings can start from it and write back fields that no
    // widget owns.
    Settings = ReadSettings(ini, power, cpu, qwt);
    const TSettings& s = Settings;

    LastConfigFile = s.ConfigFile;
    if (Global) {
        Global->Power.ChosenPath = s.PowerPath;
        Global->Cpu.ChosenPath = s.CpuPath;
        Global->Qwt.ChosenPath = s.QwtPath;
    }
    SendFilePath = s.SendFile;

    if (SA) {
        SA->LanFlag = s.Lan ? 1 : 0;
        SA->ComPort = s.ComPort;
        SA->IpAddress = s.IpAddress;
        SA->TcpPort = s.TcpPort;
    }
    // Runs after SA has taken the loaded link values, so GLMOD receives the same ones.
    CopyLinkToGlmod();

    SetQuietly(TBLum, s.Brightness);
    SetQuietly(TBScroll, s.ScrollingSpeed);
    CHAuto->setChecked(s.AutoSend);
    CSVel->setValue(s.TestInterval);
    CHMostraRip->setChecked(s.ShowRepetition);
    CHCP540->setChecked(s.ShowCp540);
    CHTutti->setChecked(s.ResizeAll);
    LoadReverse->setChecked(s.LoadReverse);

    TestSwitch = s.Test;
    OnlineSwitch = s.OnLine;
    // WebAddress is read straight from the file and is not part of TSettings, so SaveSettings
    // never writes it.
    if (FrmAbout) FrmAbout->WebAddress = ini.ReadString("Options", "WebAddress", "");
}

void TForm1::SaveSettings(const std::string& path) {
    // Works on a copy: the Settings member is not updated by saving, and fields not overwritten
    // below are written as they were loaded.
    TSettings s = Settings;
    s.ConfigFile = ConfigFileName;
    if (Global) {
        s.PowerPath = Global->Power.ChosenPath;
        s.CpuPath = Global->Cpu.ChosenPath;
        s.QwtPath = Global->Qwt.ChosenPath;
    }
    s.TextFile = LastTextFile;
    s.SendFile = SendFilePath;
    if (SA) {
        s.Lan = SA->LanFlag != 0;
        s.ComPort = SA->ComPort;
        s.IpAddress = SA->IpAddress;
        s.TcpPort = SA->TcpPort;
    }
    s.Brightness = TBLum->value();
    s.ScrollingSpeed = TBScroll->value();
    s.AutoSend = CHAuto->isChecked();
    s.TestInterval = CSVel->value();
    s.ShowRepetition = CHMostraRip->isChecked();
    s.ShowCp540 = CHCP540->isChecked();
    s.ResizeAll = CHTutti->isChecked();
    s.LoadReverse = LoadReverse->isChecked();

    TIniFile ini(SettingsFilePath(path));
    WriteSettings(ini, s);
    // A failed write only shows a message; the function returns normally either way.
    if (!ini.UpdateFile()) MessageBox(WriteFailedText(ini.FileName()), "Panelwright", TButtons::Ok);
}

void TForm1::CopyLinkToGlmod() {
    // Does nothing unless both link objects exist.
    if (!SA || !GLMOD) return;
    GLMOD->LanFlag = SA->LanFlag;
    GLMOD->ComPort = SA->ComPort;
    GLMOD->IpAddress = SA->IpAddress;
    GLMOD->TcpPort = SA->TcpPort;
}

void TForm1::Action1Execute() {
    if (!FrmImposta || !SA) return;
    FrmImposta->RBLan->setChecked(SA->LanFlag != 0);
    FrmImposta->RBCom->setChecked(SA->LanFlag == 0);
    FrmImposta->CBCon->setEditText(QString::number(SA->ComPort));
    FrmImposta->EdtIp->setText(Q(SA->IpAddress));
    FrmImposta->EdtPorta->setText(QString::number(SA->TcpPort));
    ShowModal(FrmImposta);
    // A cancelled dialog leaves SA and GLMOD unchanged.
    if (!FrmImposta->Confirmed) return;

    // Both links take the new settings, or neither does.
    TLinkSettings link;
    if (!ParseLinkSettings(FrmImposta->RBLan->isChecked(), S(FrmImposta->CBCon->currentText()),
                           S(FrmImposta->EdtIp->text()), S(FrmImposta->EdtPorta->text()), link)) {
        MessageBox("The COM port and the TCP port must be numbers. The settings were not changed.", "Panelwright",
                   TButtons::Ok);
        return;
    }
    // Reached only after every field parsed, so SA and GLMOD are never left half-updated.
    SA->LanFlag = link.Lan ? 1 : 0;
    SA->ComPort = link.ComPort;
    SA->IpAddress = link.IpAddress;
    SA->TcpPort = link.TcpPort;
    CopyLinkToGlmod();

    // The new link takes effect at once: a LAN choice connects SA, a serial choice closes the
    // socket.
    if (link.Lan)
        SA->Connect();
    else
        CSocket->Close();
}

void TForm1::AboutExecute() {
    if (FrmAbout) ShowModal(FrmAbout);
}

void TForm1::ShowConnectionError(bool connected) {
    if (connected) return;
    // The message follows SA's current link type; with no SA the serial message is shown.
    if (SA && SA->LanFlag)
        MessageBox("It's not possible to open connection", "Panelwright", TButtons::Ok);
    else
        MessageBox("Check serial port", "Panelwright", TButtons::Ok);
}

// Sets the error code it receives to zero and does nothing else.
void TForm1::CSocketError(int& errorCode) { errorCode = 0; }

// ---- The device-action pattern ----

TDeviceAction::TDeviceAction(TForm1& form, int address, int tries, int timeoutBase) : form_(form) {
    // Connects through SA and, only when that succeeds, sets the target address, retry count and
    // reply timeout; a missing SA counts as a failed connection.
    Start([address, tries, timeoutBase]() {
        if (!SA) return false;
        if (!SA->Connect()) return false;
        SA->TargetAddress = address;
        SA->Tries = tries;
        SA->ReplyTimeout = LinkTimeout(timeoutBase);
        return true;
    });
    // Captures the form by reference, so the action must not outlive the form; the link stays open
    // while continuous clock reading runs.
    disconnect_ = [&form] {
        if (SA && !form.ContinuousClockReading) SA->Disconnect();
    };
}

TDeviceAction::TDeviceAction(TForm1& form, std::function<bool()> connect, std::function<void()> disconnect)
    : form_(form) {
    Start(connect);
    // A null disconnect function is skipped; otherwise it runs unless continuous clock reading is
    // active.
    disconnect_ = [&form, disconnect = std::move(disconnect)] {
        if (disconnect && !form.ContinuousClockReading) disconnect();
    };
}

void TDeviceAction::Start(const std::function<bool()>& connect) {
    // When another operation is running or connecting, the action is left unstarted with no cursor
    // set, so its destructor does nothing.
    if (form_.Busy || form_.deviceConnecting_) return;  // one device operation at a time
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursor_ = true;
    // Set while connect() runs, so a second action started meanwhile sees it and backs off.
    form_.deviceConnecting_ = true;
    bool connected = false;
    try {
        connected = connect();
    } catch (...) {
        // The destructor of a half-built action does not run: undo here.
        form_.deviceConnecting_ = false;
        QApplication::restoreOverrideCursor();
        cursor_ = false;
        throw;
    }
    form_.deviceConnecting_ = false;
    // A failed connection reports the error but leaves cursor_ set; the wait cursor stays until
    // the destructor restores it.
    if (!connected) {
        form_.ShowConnectionError(false);
        return;
    }
    // Busy is claimed only after a successful connection; the destructor clears it.
    form_.Busy = true;
    started_ = true;
}

TDeviceAction::~TDeviceAction() {
    // Disconnect and the Busy release happen only for an action whose connection succeeded; the
    // cursor is restored whenever Start set it, including after a failed connection.
    if (started_) {
        if (disconnect_) disconnect_();
        form_.Busy = false;
    }
    if (cursor_) QApplication::restoreOverrideCursor();
}
