#pragma once
// "Programs" page: the program list, the steps of the selected program and its preview.
#include <string>
#include <vector>

#include "Page.h"

class QPushButton;
class QTableWidget;

class TPgPrograms : public TPage {
public:
    TPgPrograms(TForm1& form, QWidget* tab);

    // ---- Controls ----
    QTableWidget *SGProgrammi = nullptr, *SGRif = nullptr;
    QPushButton *GBInvia = nullptr, *GBStop = nullptr;

    // ---- State ----
    int StepEffectCount = 5;
    int StepCacheLimit = 200;
    // Columns of the step grid SGRif.
    int ColFile = 0, ColTime = 1, ColCancPrevious = 2, ColEffect = 3, ColSpeed = 4, ColPlayFile = 5,
        ColHidden6 = 6, ColHidden7 = 7;
    std::vector<std::string> ProgramNames, StepLines;
    bool ProgramListsLoaded = false;
    bool PreviewPlaying = false;
    int PreviewStep = 0;

    // ---- Steps of the main tick ----
    void TickPreviewStop();  // GBStop while the preview plays
};
