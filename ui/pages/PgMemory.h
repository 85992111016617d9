#pragma once
// "Memory Manag." page: the controller's program banks.
#include "Page.h"

class QLabel;
class QMenu;
class QPushButton;

class TPgMemory : public TPage {
public:
    TPgMemory(TForm1& form, QWidget* tab);

    // ---- Controls ----
    QPushButton *GBLeggi = nullptr, *GBCancProg = nullptr, *GBInviaPrg = nullptr;
    QLabel* GLSendProgram = nullptr;
    QWidget* CPMem = nullptr;
    QMenu* PMProgRead = nullptr;

    // ---- State ----
    bool BankListRead = false;

    // ---- Steps of the main tick ----
    void TickPage();  // the busy indicator, the bank list read once ONLINE
};
