#include "edition.h"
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
    Q_INIT_RESOURCE(probedesk);
    appTitle = programTitle(Edition::program);

    int result;
    {
        MainWindow w;
        w.setWindowFlags(w.windowFlags() | Qt::CustomizeWindowHint);
        w.setWindowTitle(appTitle);
        QFont f = w.font();
        f.setPointSize(9);
        w.setFont(f);
        w.show();
        result = a.exec();
        // The window saves its settings when destroyed; do that before the
        // update script is started, which may replace or end this program.
    }
    runExitTail(Edition::program);
    return result;
}
