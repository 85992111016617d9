// The wall configuration file: reader, writer and the Open / Save / Save as actions.
#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>

#include <string>

#include "Files.h"
#include "IniFile.h"
#include "Platform.h"
#include "PgConf.h"
#include "Unit1.h"
#include "Unitlux.h"

namespace {
const char* const ConfigFilter = "File conf (*.vis)|*.vis|File xls (*.xls)|*.xls|File txt (*.txt)|*.txt";

std::string Cell(int y, int x) { return std::to_string(y) + "_" + std::to_string(x); }

struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

bool TPgConf::SaveConfigFile(const std::string& path) {
    TIniFile ini(path);
    ini.EraseSection("Display");
    const int down = CSVert->value(), across = CSHor->value();
    ini.WriteInteger("Display", "X", down);
    ini.WriteInteger("Display", "Y", across);
    ini.WriteBool("Display", "VerticalMode", CHVerticale->isChecked());
    if (FrmLux) {
        ini.WriteInteger("Brightness", "1", FrmLux->Level1);
        ini.WriteInteger("Brightness", "2", FrmLux->Level2);
        ini.WriteInteger("Brightness", "3", FrmLux->Level3);
    }
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x) {
            for (int n = 0; n < 4; ++n)
                ini.WriteInteger("Display", "Line_" + Cell(y, x) + std::to_string(n), F.LineAddresses.Address[x][y][n]);
            ini.WriteInteger("Display", "Dim_" + Cell(y, x), F.LineAddresses.HeightMode[x][y]);
        }
    ini.EraseSection("Crono");
    ini.WriteInteger("Crono", "CronoMode", F.Cp540Unit);
    ini.WriteInteger("Crono", "Height", F.Cp540Height);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 5; ++y)
            for (int j = 0; j < 4; ++j)
                if (F.Cp540DisplayTable[x][y][j] > 0)
                    ini.WriteInteger("Crono", "Crono_" + Cell(y, x), F.Cp540DisplayTable[x][y][j]);
    if (ini.UpdateFile()) return true;
    // The configuration is still only in the window: say so, and keep it marked modified.
    MessageBox(WriteFailedText(path), "Panelwright", TButtons::Ok);
    return false;
}

void TPgConf::LoadConfigFile(const std::string& path) {
    const TIniFile ini(path);
    CSVert->setValue(ini.ReadInteger("Display", "X", 1));
    CSHor->setValue(ini.ReadInteger("Display", "Y", 1));
    CHVerticale->setChecked(ini.ReadBool("Display", "VerticalMode", false));
    if (FrmLux) {
        FrmLux->Level1 = ini.ReadInteger("Brightness", "1", 40);
        FrmLux->Level2 = ini.ReadInteger("Brightness", "2", 70);
        FrmLux->Level3 = ini.ReadInteger("Brightness", "3", 100);
    }
    const int down = CSVert->value(), across = CSHor->value();
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x) {
            for (int n = 0; n < 4; ++n)
                F.LineAddresses.Address[x][y][n] = ini.ReadInteger("Display", "Line_" + Cell(y, x) + std::to_string(n), n + 1);
            F.LineAddresses.HeightMode[x][y] = ini.ReadInteger("Display", "Dim_" + Cell(y, x), 1);
        }
    F.Cp540Unit = ini.ReadInteger("Crono", "CronoMode", 0);
    F.Cp540Height = ini.ReadInteger("Crono", "Height", 1);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 5; ++y) {
            const int v = ini.ReadInteger("Crono", "Crono_" + Cell(y, x), 0);
            for (int j = 0; j < 4; ++j) F.Cp540DisplayTable[x][y][j] = v;
        }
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
