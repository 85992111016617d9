#include "Unit1_app.h"

#include "Files.h"
#include "Global.h"
#include "MainLogic.h"
#include "Platform.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unitcount.h"
#include "Unitcreazionelinee.h"
#include "Unitdisp.h"
#include "Unitfile.h"
#include "Unitglmod.h"
#include "Unitgraphic.h"
#include "Unitimport.h"
#include "Unitimposta.h"
#include "Unitlap.h"
#include "Unitlux.h"
#include "Unitradar.h"
#include "Unitselect.h"
#include "Unitsplash.h"
#include "Unitsrv.h"

bool CheckProgramFolder() {
    if (ProgramFolderUsable()) return true;
    ShowMessage(UnusableProgramFolderText(ProgramFolder()));
    return false;
}

void CreateApplicationObjects() {
    Global = new TGlobal();
    Form1 = new TForm1();
    FrmSplash = new TFrmSplash();
    FrmSplash->show();
    FrmSplash->repaint();
    FrmImposta = new TFrmImposta(Form1);
    FrmAbout = new TFrmAbout(Form1);
    SA = new TSA();
    FrmDisplay = new TFrmDisplay(Form1);
    FrmFile = new TFrmFile(Form1);
    Grafici = new TGrafici();
    FrmImport = new TFrmImport(Form1);
    FrmCreaLinee = new TFrmCreaLinee(Form1);
    FrmCount = new TFrmCount(Form1);
    FrmLap = new TFrmLap(Form1);
    GLMOD = new TGLMOD();
    FrmSelect = new TFrmSelect(Form1);
    FrmLux = new TFrmLux(Form1);
    FrmRadar = new TFrmRadar(Form1);
}

void DestroyApplicationObjects() {
    delete FrmRadar;
    FrmRadar = nullptr;
    delete FrmLux;
    FrmLux = nullptr;
    delete FrmSelect;
    FrmSelect = nullptr;
    delete FrmLap;
    FrmLap = nullptr;
    delete FrmCount;
    FrmCount = nullptr;
    delete FrmCreaLinee;
    FrmCreaLinee = nullptr;
    delete FrmImport;
    FrmImport = nullptr;
    delete FrmFile;
    FrmFile = nullptr;
    delete FrmDisplay;
    FrmDisplay = nullptr;
    delete FrmAbout;
    FrmAbout = nullptr;
    delete FrmImposta;
    FrmImposta = nullptr;
    delete FrmSplash;
    FrmSplash = nullptr;
    delete Form1;  // clears Form1
    Form1 = nullptr;
    delete GLMOD;
    GLMOD = nullptr;
    delete Grafici;
    Grafici = nullptr;
    if (SA) SA->Comm.Close();
    delete SA;
    SA = nullptr;
    delete Global;
    Global = nullptr;
}
