#pragma once
// "System check" and "Update System" pages (service mode): identification of the
// installation's units and the firmware updates.
#include "Page.h"

class QLabel;

class TPgSystem : public TPage {
public:
    // tab: "System check"; updateTab: "Update System".
    TPgSystem(TForm1& form, QWidget* tab, QWidget* updateTab);

    QWidget* const UpdateTab;

    // ---- Controls ----
    QWidget* CPIdentifica = nullptr;
    QLabel* LStato = nullptr;

    // ---- State ----
    // Columns of the identification grid SGId (column 3 hidden).
    int IdColAddress = 0, IdColDisplay = 1, IdColLed = 2;

    // ---- Steps of the main tick ----
    void TickBusyIndicator();
};
