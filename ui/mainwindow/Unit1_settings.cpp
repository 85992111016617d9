// Settings file, connection setup and connection errors.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "ClientSocket.h"
#include "PgConf.h"
#include "PgCp540.h"
#include "PgDiagnostic.h"
#include "PgText.h"
#include "Global.h"
#include "IniFile.h"
#include "QtPlatform.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unitglmod.h"
#include "Unitfile.h"
#include "Unitimport.h"
#include "Unitimposta.h"
#include "Unitsrv.h"

namespace {
// Sets a slider from the settings without running its change handler: loading
// the settings must not talk to the controller.
void SetQuietly(QSlider* slider, int value) {
    const QSignalBlocker block(slider);
    slider->setValue(value);
}
}  // namespace

// Reads the settings file at SettingsFilePath(path) and spreads the values over the link object,
// the pages' controls and the dialogs. The Global default paths are passed to ReadSettings, and
// empty strings are passed when Global is null. Any dialog or link object that is null is skipped,
// so its values stay only in Settings.
void TForm1::LoadSettings(const std::string& path) {
    const TIniFile ini(SettingsFilePath(path));
    const std::string power = Global ? Global->Power.DefaultPath : "";
    const std::string cpu = Global ? Global->Cpu.DefaultPath : "";
    const std::string qwt = Global ? Global->Qwt.DefaultPath : "";
    // Settings keeps the whole record as read, and SaveSettings starts from it, so keys that no
    // control holds are written back unchanged.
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
    // This runs after SA has taken the loaded link, so GLMOD gets the same values. With SA or
    // GLMOD null it does nothing.
    CopyLinkToGlmod();

    SetQuietly(PgText->TBLum, s.Brightness);
    SetQuietly(PgText->TBScroll, s.ScrollingSpeed);
    PgText->CHAuto->setChecked(s.AutoSend);
    PgDiagnostic->CSVel->setValue(s.TestInterval);
    PgConf->CHMostraRip->setChecked(s.ShowRepetition);
    PgConf->CHCP540->setChecked(s.ShowCp540);
    PgConf->CHTutti->setChecked(s.ResizeAll);
    LoadReverse->setChecked(s.LoadReverse);
    if (FrmFile) {
        FrmFile->ApplySettings({s.XlsFile, s.XlsColNumber, s.XlsColName, s.XlsColLastName, s.XlsBefore,
                                s.XlsAlignment, s.XlsFromLine, s.XlsToLine});
        // Saved holds the controls' state as read back from the controls right after applying, not
        // the record that was handed in.
        FrmFile->Saved = FrmFile->ControlSettings();
    }
    PgCp540->LastNamesXlsPath = s.XlsFileSave;
    if (FrmImport) {
        FrmImport->LastPicturePath = s.ImportPicture;
        FrmImport->CHShow->setChecked(s.ImpShowOpenDialog);
        SetQuietly(FrmImport->TBSpostamento, s.ImpPosition);
        // CHReverse is set with its signals blocked, so its change handler does not run while
        // loading.
        const QSignalBlocker block(FrmImport->CHReverse);
        FrmImport->CHReverse->setChecked(s.ImpReverse);
        FrmImport->CHImportaSoloAccesi->setChecked(s.ImpOnlyTurnedOn);
    }

    TestSwitch = s.Test;
    OnlineSwitch = s.OnLine;
    // WebAddress is read straight from the ini and not kept in Settings, so SaveSettings never
    // writes it.
    if (FrmAbout) FrmAbout->WebAddress = ini.ReadString("Options", "WebAddress", "");
}

// Builds the record from a copy of Settings, overwrites it with the current link, paths and
// controls, and writes it. If UpdateFile fails, only a message is shown, and Settings itself is
// never updated here.
void TForm1::SaveSettings(const std::string& path) {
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
        // Any nonzero LanFlag counts as LAN.
        s.Lan = SA->LanFlag != 0;
        s.ComPort = SA->ComPort;
        s.IpAddress = SA->IpAddress;
        s.TcpPort = SA->TcpPort;
    }
    s.Brightness = PgText->TBLum->value();
    s.ScrollingSpeed = PgText->TBScroll->value();
    s.AutoSend = PgText->CHAuto->isChecked();
    s.TestInterval = PgDiagnostic->CSVel->value();
    s.ShowRepetition = PgConf->CHMostraRip->isChecked();
    s.ShowCp540 = PgConf->CHCP540->isChecked();
    s.ResizeAll = PgConf->CHTutti->isChecked();
    s.LoadReverse = LoadReverse->isChecked();
    if (FrmFile) {
        const TNamesSettings x = FrmFile->ControlSettings();
        s.XlsFile = x.File;
        s.XlsColNumber = x.ColNumber;
        s.XlsColName = x.ColName;
        s.XlsColLastName = x.ColLastName;
        s.XlsBefore = x.Before;
        s.XlsAlignment = x.Alignment;
        s.XlsFromLine = x.FromLine;
        s.XlsToLine = x.ToLine;
    }
    s.XlsFileSave = PgCp540->LastNamesXlsPath;
    if (FrmImport) {
        s.ImportPicture = FrmImport->LastPicturePath;
        s.ImpShowOpenDialog = FrmImport->CHShow->isChecked();
        s.ImpPosition = FrmImport->TBSpostamento->value();
        s.ImpReverse = FrmImport->CHReverse->isChecked();
        s.ImpOnlyTurnedOn = FrmImport->CHImportaSoloAccesi->isChecked();
    }

    TIniFile ini(SettingsFilePath(path));
    WriteSettings(ini, s);
    if (!ini.UpdateFile()) MessageBox(WriteFailedText(ini.FileName()), "Panelwright", TButtons::Ok);
}

// Mirrors SA's four link fields into GLMOD so that both objects use one link.
void TForm1::CopyLinkToGlmod() {
    if (!SA || !GLMOD) return;
    GLMOD->LanFlag = SA->LanFlag;
    GLMOD->ComPort = SA->ComPort;
    GLMOD->IpAddress = SA->IpAddress;
    GLMOD->TcpPort = SA->TcpPort;
}

// Fills the connection dialog from SA and shows it modally. A cancelled dialog changes nothing.
void TForm1::Action1Execute() {
    if (!FrmImposta || !SA) return;
    FrmImposta->RBLan->setChecked(SA->LanFlag != 0);
    FrmImposta->RBCom->setChecked(SA->LanFlag == 0);
    FrmImposta->CBCon->setEditText(QString::number(SA->ComPort));
    FrmImposta->EdtIp->setText(Q(SA->IpAddress));
    FrmImposta->EdtPorta->setText(QString::number(SA->TcpPort));
    ShowModal(FrmImposta);
    if (!FrmImposta->Confirmed) return;

    // Both links take the new settings, or neither does.
    TLinkSettings link;
    // If the text cannot be parsed, SA and GLMOD both keep their old link.
    if (!ParseLinkSettings(FrmImposta->RBLan->isChecked(), S(FrmImposta->CBCon->currentText()),
                           S(FrmImposta->EdtIp->text()), S(FrmImposta->EdtPorta->text()), link)) {
        MessageBox("The COM port and the TCP port must be numbers. The settings were not changed.", "Panelwright",
                   TButtons::Ok);
        return;
    }
    SA->LanFlag = link.Lan ? 1 : 0;
    SA->ComPort = link.ComPort;
    SA->IpAddress = link.IpAddress;
    SA->TcpPort = link.TcpPort;
    CopyLinkToGlmod();

    // LAN opens the connection through SA, and serial closes the socket.
    if (link.Lan)
        SA->Connect();
    else
        CSocket->Close();
}

void TForm1::AboutExecute() {
    if (FrmAbout) ShowModal(FrmAbout);
}

// Shows nothing on success. On failure the message depends on SA's LanFlag, and a null SA gets the
// serial-port message.
void TForm1::ShowConnectionError(bool connected) {
    if (connected) return;
    if (SA && SA->LanFlag)
        MessageBox("It's not possible to open connection", "Panelwright", TButtons::Ok);
    else
        MessageBox("Check serial port", "Panelwright", TButtons::Ok);
}

// Clears the code it is handed, so the caller sees 0 whatever the socket reported.
void TForm1::CSocketError(int& errorCode) { errorCode = 0; }
