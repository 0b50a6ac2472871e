#include "appinfo.h"
#include "exittail.h"
#include "fontsubst.h"
#include "mainwindow.h"
#include "qttranslation.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication a(argc, argv);
    applyWindowsLook();
    installQtChinese();
    Q_INIT_RESOURCE(glyphsmith);
    appTitle = programTitle(glyphsmithProgram());

    int result;
    {
        MainWindow w;
        w.setWindowTitle(appTitle);
        w.show();
        result = a.exec();
        // font_cfg.bin is saved when the window goes: before the update
        // script is started, which may end or replace this program.
    }
    runExitTail(glyphsmithProgram());
    return result;
}
