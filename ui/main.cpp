/*
 * Creates the application, shows the main window and runs the event loop.
 */
#include <QApplication>

#include "Unit1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Panelwright");
    TForm1 form;
    Form1 = &form;
    form.show();
    return app.exec();
}
