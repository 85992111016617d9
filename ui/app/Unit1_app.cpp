#include "Unit1_app.h"

#include "Global.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unitcreazionelinee.h"
#include "Unitdisp.h"
#include "Unitglmod.h"
#include "Unitgraphic.h"
#include "Unitimport.h"
#include "Unitimposta.h"
#include "Unitlux.h"
#include "Unitsplash.h"
#include "Unitsrv.h"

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
    Grafici = new TGrafici();
    FrmImport = new TFrmImport(Form1);
    FrmCreaLinee = new TFrmCreaLinee(Form1);
    GLMOD = new TGLMOD();
    FrmLux = new TFrmLux(Form1);
}

void DestroyApplicationObjects() {
    delete FrmLux;
    FrmLux = nullptr;
    delete FrmCreaLinee;
    FrmCreaLinee = nullptr;
    delete FrmImport;
    FrmImport = nullptr;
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
