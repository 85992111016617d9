// "Line conf." page: the configuration read from and sent to the controller.
#include <QAction>
#include <QCheckBox>
#include <QScopeGuard>
#include <QSpinBox>

#include "DeviceAction.h"
#include "Global.h"
#include "LineAddress.h"
#include "PgConf.h"
#include "PgMemory.h"
#include "PgText.h"
#include "SystemIdentity.h"
#include "Unit1.h"
#include "Unitsrv.h"
#include "Utils.h"
#include "WallSetup.h"

DisplayConfiguration TPgConf::FormToConfiguration() const { return ConfigurationOf(PageSetup()); }

TPgConf::TApplied TPgConf::ConfigurationToForm(const DisplayConfiguration& config) {
    const int across = SpinnerValueFor(config.Across, CSHor->value(), CSHor->maximum());
    const int down = SpinnerValueFor(config.Down, CSVert->value(), CSVert->maximum());
    if ((across != CSHor->value() || down != CSVert->value()) && !F.PgText->ConfirmTextLoss())
        return TApplied::Declined;
    {
        // Across first, then down: the wall-size rule may lower across again.
        const TWallSizeQuestionAsked asked(*this);
        CSHor->setValue(across);
        CSVert->setValue(down);
    }
    CHVerticale->setChecked(config.Vertical != 0);
    WallSetup page = PageSetup();
    const ConfigurationApplied applied = ApplyConfiguration(config, page);
    F.LineAddresses = page.LineAddresses;
    TakeLevelsAndCp540(page);
    if (applied.complete) return TApplied::Whole;
    // Shown as far as it fits, and said so: the page is not what the controller holds.
    ShowMessage(ConfigurationLeftOutText(config, page, applied));
    return TApplied::Partly;
}

bool TPgConf::ReadConfigurationWork(TDeviceAction& action) {
    const std::string version = SA->ReadVersion();
    // Looked for at every read: the controller is compared with the newest power-board file
    // in Driver as it is now (none there: version -1, nothing to offer).
    const bool allFirmwareFiles = Global && F.FindFirmwareFiles();
    if (Global && ControllerNeedsUpgrade(version, Global->Power.Version)) {
        // An old controller is upgraded first; its configuration is not read now.
        if (MessageBox("Graphic display has not been updated. Upgrade system?", "Panelwright", TButtons::YesNo) !=
            TAnswer::Yes)
            return false;
        if (!allFirmwareFiles) {
            ShowMessage("There are some missing files. It's not possible to upgrade graphic display.");
            return false;
        }
        // The upgrade runs inside this read's action, on its open link ("Update System" shown).
        return action.Step([&] { return F.UpgradeSystemInAction(action); });
    }
    DisplayConfiguration config;
    if (version.empty() || !SA->ReadConfiguration(config)) {
        ShowMessage(NoAnswerMessage(SA->ReplyDamaged));
        F.repaint();
        return false;
    }
    if (TSA::ConfigurationsDiffer(FormToConfiguration(), config)) F.ConfigModified = true;
    if (ConfigurationToForm(config) != TApplied::Whole) return false;
    F.Online = true;
    return true;
}

void TPgConf::LeggiConfigurazioneExecute() {
    TDeviceAction action(F, ControllerAddress, 2, 2000);
    if (!action) return;
    // Off while this read runs, and on again when it ends, whatever came of it: OFFLINE
    // the online modality leaves the action as it finds it, and a failed read must not
    // leave it off for the rest of the session.
    F.LeggiConfigurazione->setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { F.LeggiConfigurazione->setEnabled(true); });
    if (!ReadConfigurationWork(action)) action.Fail();
    if (F.TestSwitch && F.OnlineSwitch) F.Online = true;
}

bool TPgConf::SendConfigurationWork() {
    if (!SA->SendConfiguration(FormToConfiguration())) {
        // A reply that came but is no acknowledgement is one the line spoiled.
        ShowMessage(NoAnswerMessage(SA->ReplyDamaged || SA->LastError == LinkWrongReply));
        F.repaint();
        return false;
    }
    F.PgMemory->BankListRead = false;
    F.Online = true;
    return true;
}

bool TPgConf::SendableLineAddresses() {
    const int across = CSHor->value(), down = CSVert->value();
    if (HasRepeatedLineAddresses(F.LineAddresses, across, down)) {
        ShowMessage("Some lines are repeated. It's not possible to send configuration.");
        return false;
    }
    if (HasUndefinedLineAddresses(F.LineAddresses, across, down)) {
        ShowMessage("Some lines are not defined. It's not possible to send configuration.");
        return false;
    }
    return true;
}

void TPgConf::InviaConfigurazioneExecute() {
    // Checked before anything goes on the wire.
    if (!SendableLineAddresses()) return;
    TDeviceAction action(F, ControllerAddress, 2, 2000);
    if (!action) return;
    if (!SendConfigurationWork()) action.Fail();
}

// ---------------------------------------------------------------- the window's entry points

DisplayConfiguration TForm1::FormToConfiguration() { return PgConf->FormToConfiguration(); }
void TForm1::ConfigurationToForm(const DisplayConfiguration& config) { PgConf->ConfigurationToForm(config); }
void TForm1::LeggiConfigurazioneExecute() { PgConf->LeggiConfigurazioneExecute(); }
void TForm1::InviaConfigurazioneExecute() { PgConf->InviaConfigurazioneExecute(); }
void TForm1::BarraStatoPanelClick(int index) {
    // Panel 0 reads the configuration; the others do nothing.
    if (index == 0) LeggiConfigurazione->trigger();
}
