// "Image" page.
#include "PgImage.h"

TPgImage::TPgImage(TForm1& form, QWidget* tab) : TPage(form, tab) {}
