// The wall configuration file: reader, writer and the Open / Save / Save as actions.
#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>

#include <algorithm>
#include <cstring>
#include <string>

#include "Files.h"
#include "IniFile.h"
#include "Platform.h"
#include "PgConf.h"
#include "Unit1.h"
#include "Unitlux.h"
#include "WallConfigFile.h"

namespace {
const char* const ConfigFilter = "File conf (*.vis)|*.vis|File xls (*.xls)|*.xls|File txt (*.txt)|*.txt";

struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

bool TPgConf::SaveConfigFile(const std::string& path) {
    TIniFile ini(path);
    // Start from the file: what the window does not hold keeps the file's values.
    WallConfigFile cfg;
    cfg.Read(ini);
    cfg.Down = CSVert->value();
    cfg.Across = CSHor->value();
    cfg.VerticalMode = CHVerticale->isChecked();
    if (FrmLux) {
        cfg.Brightness[0] = FrmLux->Level1;
        cfg.Brightness[1] = FrmLux->Level2;
        cfg.Brightness[2] = FrmLux->Level3;
    }
    cfg.LineAddresses = F.LineAddresses;
    cfg.Cp540Unit = F.Cp540Unit;
    cfg.Cp540Height = F.Cp540Height;
    static_assert(sizeof cfg.Cp540DisplayTable == sizeof F.Cp540DisplayTable, "one CP540 table shape");
    std::memcpy(cfg.Cp540DisplayTable, F.Cp540DisplayTable, sizeof cfg.Cp540DisplayTable);
    cfg.Write(ini);
    if (ini.UpdateFile()) return true;
    // The configuration is still only in the window: say so, and keep it marked modified.
    MessageBox(WriteFailedText(path), "Panelwright", TButtons::Ok);
    return false;
}

void TPgConf::LoadConfigFile(const std::string& path) {
    WallConfigFile cfg;
    cfg.Read(TIniFile(path));
    // Through the spin edits, so that their limits and the wall-size change apply.
    CSVert->setValue(cfg.Down);
    CSHor->setValue(cfg.Across);
    CHVerticale->setChecked(cfg.VerticalMode);
    if (FrmLux) {
        FrmLux->Level1 = cfg.Brightness[0];
        FrmLux->Level2 = cfg.Brightness[1];
        FrmLux->Level3 = cfg.Brightness[2];
    }
    const int down = std::min(CSVert->value(), F.MaxDown), across = std::min(CSHor->value(), F.MaxAcross);
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x) {
            for (int n = 0; n < LineSlots; ++n) F.LineAddresses.Address[x][y][n] = cfg.LineAddresses.Address[x][y][n];
            F.LineAddresses.HeightMode[x][y] = cfg.LineAddresses.HeightMode[x][y];
        }
    F.Cp540Unit = cfg.Cp540Unit;
    F.Cp540Height = cfg.Cp540Height;
    std::memcpy(F.Cp540DisplayTable, cfg.Cp540DisplayTable, sizeof F.Cp540DisplayTable);
    F.ConfigModified = false;
    F.Online = false;
}

std::string TPgConf::ConfigDialogFolder() const {
    const std::string name = ExtractFileName(F.LastConfigFile);
    return F.LastConfigFile.substr(0, F.LastConfigFile.size() - name.size());
}

void TPgConf::ApriExecute() {
    std::string path;
    if (!Prompter().OpenFileName("Open", ConfigFilter, ConfigDialogFolder(), path)) return;
    TBusyCursor cursor;
    LoadConfigFile(path);
    F.ConfigFileName = path;
    F.ConfigModified = false;
    F.Online = false;
}

void TPgConf::SalvaExecute() {
    if (HasRepeatedLineAddresses(F.LineAddresses, CSHor->value(), CSVert->value()) &&
        MessageBox("Save configuration?", "Panelwright", TButtons::YesNo) != TAnswer::Yes)
        return;
    if (!F.ConfigFileName.empty()) {
        TBusyCursor cursor;
        if (SaveConfigFile(F.ConfigFileName)) F.ConfigModified = false;
    } else {
        SalvaConNomeExecute();  // clears the mark only when it saved
    }
}

bool TPgConf::SalvaConNomeExecute() {
    std::string path;
    if (!Prompter().SaveFileName("Save as", ConfigFilter, ".vis", ConfigDialogFolder(), path)) return false;
    TBusyCursor cursor;
    if (!SaveConfigFile(path)) return false;
    F.ConfigFileName = path;
    F.ConfigModified = false;
    return true;
}
