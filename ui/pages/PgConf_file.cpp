// The wall configuration file: reader, writer and the Open / Save / Save as actions.
#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>

#include <algorithm>
#include <cstring>
#include <string>

#include "Files.h"
#include "Hourglass.h"
#include "IniFile.h"
#include "PgConf.h"
#include "PgText.h"
#include "Platform.h"
#include "Unit1.h"
#include "Unitlux.h"
#include "WallConfigFile.h"

namespace {
const char* const ConfigFilter = "File conf (*.vis)|*.vis|File xls (*.xls)|*.xls|File txt (*.txt)|*.txt";

}  // namespace

WallSetup TPgConf::PageSetup() const {
    WallSetup s;
    s.Down = CSVert->value();
    s.Across = CSHor->value();
    s.VerticalMode = CHVerticale->isChecked();
    if (FrmLux) {
        s.Brightness[0] = FrmLux->Level1;
        s.Brightness[1] = FrmLux->Level2;
        s.Brightness[2] = FrmLux->Level3;
    }
    s.LineAddresses = F.LineAddresses;
    s.Cp540Unit = F.Cp540Unit;
    s.Cp540Height = F.Cp540Height;
    static_assert(sizeof s.Cp540DisplayTable == sizeof F.Cp540DisplayTable, "one CP540 table shape");
    std::memcpy(s.Cp540DisplayTable, F.Cp540DisplayTable, sizeof s.Cp540DisplayTable);
    return s;
}

void TPgConf::TakeLevelsAndCp540(const WallSetup& setup) {
    if (FrmLux) {
        FrmLux->Level1 = setup.Brightness[0];
        FrmLux->Level2 = setup.Brightness[1];
        FrmLux->Level3 = setup.Brightness[2];
    }
    F.Cp540Unit = setup.Cp540Unit;
    F.Cp540Height = setup.Cp540Height;
    std::memcpy(F.Cp540DisplayTable, setup.Cp540DisplayTable, sizeof F.Cp540DisplayTable);
}

bool TPgConf::SaveConfigFile(const std::string& path) {
    // The file's other sections stay as they are.
    TIniFile ini(path);
    PageSetup().Write(ini);
    if (ini.UpdateFile()) return true;
    // The configuration is still only in the window: say so, and keep it marked modified.
    ShowMessage(WriteFailedText(path));
    return false;
}

bool TPgConf::LoadConfigFile(const std::string& path) {
    // An .xls sheet or any other file that is not one loses nothing of the page.
    const WallConfigFileCheck check = CheckWallConfigFile(path);
    if (check != WallConfigFileCheck::Ok) {
        ShowMessage(WallConfigFileCheckText(check, path));
        return false;
    }
    WallConfigFile cfg;
    cfg.Read(TIniFile(path));
    cfg.KeepInRanges();
    if (!F.Starting && (cfg.Down != CSVert->value() || cfg.Across != CSHor->value()) && !F.PgText->ConfirmTextLoss())
        return false;
    const TWallSizeQuestionAsked asked(*this);
    // Through the spin edits, so that their limits and the wall-size change apply.
    CSVert->setValue(cfg.Down);
    CSHor->setValue(cfg.Across);
    CHVerticale->setChecked(cfg.VerticalMode);
    TakeLevelsAndCp540(cfg);
    const int down = std::min(CSVert->value(), F.MaxDown), across = std::min(CSHor->value(), F.MaxAcross);
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x) {
            for (int n = 0; n < LineSlots; ++n) F.LineAddresses.Address[x][y][n] = cfg.LineAddresses.Address[x][y][n];
            F.LineAddresses.HeightMode[x][y] = cfg.LineAddresses.HeightMode[x][y];
        }
    F.ConfigModified = false;
    F.Online = false;
    return true;
}

std::string TPgConf::ConfigDialogFolder() const {
    const std::string name = ExtractFileName(F.LastConfigFile);
    const std::string folder = F.LastConfigFile.substr(0, F.LastConfigFile.size() - name.size());
    // With no file named yet the dialogs start beside the program, not wherever it was started from.
    return folder.empty() ? ProgramFolder() : folder;
}

void TPgConf::ApriExecute() {
    // What is not saved yet is offered as at close.
    if (F.ConfigModified) {
        switch (MessageBox("Configuration has been modified.\r\nSave configuration?", "Panelwright",
                           TButtons::YesNoCancel)) {
            case TAnswer::Yes:
                if (!SaveCurrentConfiguration()) return;
                break;
            case TAnswer::No:
                break;
            default:
                return;
        }
    }
    std::string path;
    if (!Prompter().OpenFileName("Open", ConfigFilter, ConfigDialogFolder(), path)) return;
    THourglass cursor;
    if (!LoadConfigFile(path)) return;
    F.ConfigFileName = path;
    F.ConfigModified = false;
    F.Online = false;
}

bool TPgConf::SaveCurrentConfiguration() {
    // INI text goes only over a .vis file: one opened as .xls or .txt is never written over.
    if (F.ConfigFileName.empty() || !HasWallConfigExtension(F.ConfigFileName)) return SalvaConNomeExecute();
    THourglass cursor;
    if (!SaveConfigFile(F.ConfigFileName)) return false;
    F.ConfigModified = false;
    return true;
}

void TPgConf::SalvaExecute() {
    if (HasRepeatedLineAddresses(F.LineAddresses, CSHor->value(), CSVert->value()) &&
        MessageBox("Save configuration?", "Panelwright", TButtons::YesNo) != TAnswer::Yes)
        return;
    SaveCurrentConfiguration();  // clears the mark only when it saved
}

bool TPgConf::SalvaConNomeExecute() {
    std::string path;
    if (!Prompter().SaveFileName("Save as", ConfigFilter, ".vis", ConfigDialogFolder(), path)) return false;
    // Whatever filter was chosen, the file written is a .vis file; the dialog confirmed
    // only the name it was given, so a .vis file of the other name is asked about here.
    // One file a name whatever its letter case: a name in use in another case is that
    // file, asked about here and written under its own spelling.
    const std::string written = WithWallConfigExtension(path);
    bool exists = false;
    std::string why;
    const std::string target = NewFilePath(written, exists, why);
    if (target.empty()) {
        ShowMessage(why);
        return false;
    }
    const std::string question = SaveAsOverwriteQuestion(path, target);
    path = target;
    if (!question.empty() && MessageBox(question, "Panelwright", TButtons::YesNo) != TAnswer::Yes) return false;
    THourglass cursor;
    if (!SaveConfigFile(path)) return false;
    F.ConfigFileName = path;
    F.ConfigModified = false;
    return true;
}
