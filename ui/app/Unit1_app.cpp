/*
 * Builds the program's global objects in a fixed order and releases them in reverse. DialogOwner
 * is set to the main window only after every object exists, and it is cleared before any object is
 * released, so dialog slots build dialogs only in between.
 */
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

QWidget* DialogOwner = nullptr;

void CreateApplicationObjects() {
    Global = new TGlobal();
    Form1 = new TForm1();
    FrmSplash = new TFrmSplash();
    // repaint paints the splash at once, so it is on screen while the objects below are built.
    FrmSplash->show();
    FrmSplash->repaint();
    SA = new TSA();
    Grafici = new TGrafici();
    GLMOD = new TGLMOD();
    // The dialogs are made on first use (DialogSlot.h), from here on.
    DialogOwner = Form1;
}

void DestroyApplicationObjects() {
    // No dialog is made while the objects go.
    DialogOwner = nullptr;
    FrmRadar.Destroy();
    FrmLux.Destroy();
    FrmSelect.Destroy();
    FrmLap.Destroy();
    FrmCount.Destroy();
    FrmCreaLinee.Destroy();
    FrmImport.Destroy();
    FrmFile.Destroy();
    FrmDisplay.Destroy();
    FrmAbout.Destroy();
    FrmImposta.Destroy();
    delete FrmSplash;
    FrmSplash = nullptr;
    delete Form1;  // clears Form1
    Form1 = nullptr;
    delete GLMOD;
    GLMOD = nullptr;
    delete Grafici;
    Grafici = nullptr;
    // SA is null when creation stopped before it was made; otherwise its Comm is closed before the
    // object is deleted.
    if (SA) SA->Comm.Close();
    delete SA;
    SA = nullptr;
    delete Global;
    Global = nullptr;
}
