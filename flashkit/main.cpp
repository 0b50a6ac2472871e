/*
 * Starts flashkit: sets the look, the Qt translation, the download slices and the title, then
 * shows the window.
 */
#include "download.h"
#include "exittail.h"
#include "fontsubst.h"
#include "mainwindow.h"
#include "program.h"
#include "qttranslation.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication a(argc, argv);
    applyWindowsLook();
    installQtChinese();
    Download::setSlices(50, 100);
    appTitle = programTitle(flashkitProgram);

    MainWindow w;
    w.setWindowTitle(appTitle);
    w.show();
    const int result = a.exec();
    // Runs only after the event loop returns; the loop's result is still returned.
    runExitTail(flashkitProgram);
    return result;
}
