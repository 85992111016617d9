#pragma once
// The hidden service page ("Vesk"): the factory test of the controller, its setup
// parameter, erasing every bank, sending the current configuration and checking it,
// "Test All" for the four in a row, and the advanced group (identification time-out).
#include "Page.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TPgService : public TPage {
public:
    TPgService(TForm1& form, QWidget* tab);

    // ---- Controls ----
    QLabel* GLTestAll = nullptr;
    QPushButton* GBTestAll = nullptr;
    // "2. Test": the step boxes (ticked when a step starts) and their result boxes.
    QCheckBox *CHInviaOra = nullptr, *CHFirmware = nullptr, *CHTemp = nullptr, *CHOra = nullptr, *CHVentola = nullptr;
    QCheckBox *CHInviaOra1 = nullptr, *CHFirmware1 = nullptr, *CHTemp1 = nullptr, *CHOra1 = nullptr,
              *CHVentola1 = nullptr;
    QCheckBox* CHConVentola = nullptr;
    QLabel* GLTest1 = nullptr;
    QPushButton* GBTest = nullptr;
    // "3. Setup"
    QLabel* GLSetup = nullptr;
    QComboBox* CBTipo = nullptr;
    QPushButton *GBWriteSetup = nullptr, *GBReadSetup = nullptr;
    // "Avanzato"
    QGroupBox* GBAvanzato = nullptr;
    QPushButton *BModificaTimeOut = nullptr, *AdvGlowButton10 = nullptr;
    // "4. Memory"
    QLabel* GLCanc = nullptr;
    QPushButton* GBEraseAll = nullptr;
    // "5. Configuration"
    QLabel* GLConf = nullptr;
    QPushButton* GBSendCurrentConf = nullptr;

    // ---- State ----
    // Set by the factory test, cleared by any failed step of the test, of "Write setup",
    // of erasing the banks and of sending the configuration; "Test All" reports by it.
    bool TestSequenceOk = false;

    // ---- Steps of the main tick ----
    void TickFanBox();  // CHVentola follows CHConVentola
    void TickAdvancedGroup();

    // ---- Handlers ----
    void GBTestClick();
    void GBReadSetupClick();
    void GBWriteSetupClick();
    void GBEraseAllClick();
    void GBSendCurrentConfClick();
    void GBTestAllClick();
    void BModificaTimeOutClick();
    void AdvGlowButton10Click();
    void Sblocca1Execute();
    void SbloccaAvanzatoExecute();

    // Reads the setup parameter into CBTipo on a link already open; false (after telling
    // the operator) when the controller did not answer.
    bool ReadSetupWork();
};
