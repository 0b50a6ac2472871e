/*
 * Connects the window's self-update slots to the shared routines in selfupdate. updata_init reads
 * the Glyphsmith update config, keeps its base, starts the update with the two download members,
 * and records both downloads. The list result and the file result slots pass the same base, lines,
 * fields and index members, so that state lasts from one download to the next.
 */
#include "mainwindow.h"

#include "download.h"
#include "exittail.h"
#include "selfupdate.h"

#include <QList>

// The downloads live until the process ends; they stay listed here.
static QList<Download *> &liveDownloads()
{
    // A function-local static, made on first use and never emptied, keeps the downloads listed for
    // the whole process.
    static QList<Download *> list;
    return list;
}

void MainWindow::updata_init()
{
    const UpdateConfig config = updateConfig(UpdateProgram::Glyphsmith);
    updataBase = updateBase(config);
    updataStart(config, this, updataCfgDownload, updataFileDownload);
    liveDownloads() << updataCfgDownload << updataFileDownload;
}

void MainWindow::updatacfg_downresult(bool ok)
{
    updataListResult(ok, updataCfgDownload, updataFileDownload, updataBase, updataLines,
                     updataFields, updataLineIndex);
}

void MainWindow::updata_downresult(bool ok)
{
    updataFileResult(ok, updataFileDownload, updataBase, updataLines, updataFields,
                     updataLineIndex);
}
