#pragma once
// "CP540 conf." page: the names file on the controller and the displays of the timer's data.
#include "MemoryStream.h"
#include "Page.h"

class QCheckBox;
class QLabel;
class QPushButton;

class TPgCp540 : public TPage {
public:
    TPgCp540(TForm1& form, QWidget* tab);

    // ---- Controls ----
    QPushButton *GBLeggiFile = nullptr, *GBInviaFile = nullptr, *GBSetup = nullptr, *GBSalvaFile = nullptr;
    QCheckBox* CHSincro = nullptr;
    QLabel *GLSinc = nullptr, *GLRead = nullptr;

    // ---- State ----
    TMemoryStream NamesStream;
    bool NamesSyncFlag = false;
    int NamesSyncIndex = -1;

    // ---- Steps of the main tick ----
    void TickNamesSync();
    void TickPage();
};
