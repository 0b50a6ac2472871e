// Self-update of probedesk: the update list and the files it names.
#include "mainwindow.h"

#include "download.h"
#include "edition.h"
#include "selfupdate.h"

// Chooses the program by PD_LARGE_EDITION, then replaces its list name with the edition's own.
static UpdateConfig probedeskUpdateConfig()
{
    UpdateConfig config =
        updateConfig(PD_LARGE_EDITION ? UpdateProgram::ProbedeskLarge : UpdateProgram::Probedesk);
    config.listName = QString::fromUtf8(Edition::updateListName);
    return config;
}

void MainWindow::updata_init()
{
    const UpdateConfig config = probedeskUpdateConfig();
    updataStart(config, this, updataCfgDownload, updataFileDownload);
}

void MainWindow::updatacfg_downresult(bool ok)
{
    // Each result handler rebuilds the same config for its base; lines, fields and line index are
    // the state that the list step and the file steps share.
    updataListResult(ok, updataCfgDownload, updataFileDownload,
                     updateBase(probedeskUpdateConfig()), updataLines, updataFields,
                     updataLineIndex);
}

void MainWindow::updata_downresult(bool ok)
{
    updataFileResult(ok, updataFileDownload, updateBase(probedeskUpdateConfig()), updataLines,
                     updataFields, updataLineIndex);
}
