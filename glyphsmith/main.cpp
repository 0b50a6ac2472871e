#include "appinfo.h"
#include "exittail.h"
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication a(argc, argv);
    Q_INIT_RESOURCE(glyphsmith);
    appTitle = programTitle(glyphsmithProgram());

    MainWindow w;
    w.setWindowTitle(appTitle);
    w.show();
    const int result = a.exec();
    // The update script is written and started first; the window (and with
    // it font_cfg.bin) goes when main returns. The script host waits for
    // this process to end before it touches any file.
    runExitTail(glyphsmithProgram());
    return result;
}
