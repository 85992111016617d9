#pragma once
// "Image" page: the monochrome pictures of the wall's size in the geometry folder.
#include <string>
#include <vector>

#include <QImage>

#include "Page.h"

class TPgImage : public TPage {
public:
    TPgImage(TForm1& form, QWidget* tab);

    // ---- State ----
    std::vector<std::string> ImageNames;
    QImage WorkBitmap1, WorkBitmap2, ImportBitmap;
};
