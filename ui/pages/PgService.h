#pragma once
// The hidden service page ("Vesk"): the factory test and the setup parameter.
#include "Page.h"

class QGroupBox;
class QPushButton;

class TPgService : public TPage {
public:
    TPgService(TForm1& form, QWidget* tab);

    // ---- Controls ----
    QPushButton *GBRead1 = nullptr, *GBSend1 = nullptr;
    QGroupBox* GBAvanzato = nullptr;

    // ---- Steps of the main tick ----
    void TickAdvancedGroup();
};
