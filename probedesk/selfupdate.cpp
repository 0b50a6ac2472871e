// Self-update of probedesk: the update list and the files it names.
#include "mainwindow.h"

#include "download.h"
#include "edition.h"
#include "selfupdate.h"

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
    updata_file_table = config.knownFiles;
    updataCfgDownload = new Download(QUrl(updateBase(config) + config.listName));
    connect(updataCfgDownload, &Download::downresult, this, &MainWindow::updatacfg_downresult);
    updataFileDownload = new Download(QUrl());
    connect(updataFileDownload, &Download::downresult, this, &MainWindow::updata_downresult);
}

void MainWindow::updatacfg_downresult(bool ok)
{
    updataListResult(ok, updataCfgDownload, updataFileDownload,
                     updateBase(probedeskUpdateConfig()), updataLines, updataFields,
                     updataLineIndex);
}

void MainWindow::updata_downresult(bool ok)
{
    updataFileResult(ok, updataFileDownload, updateBase(probedeskUpdateConfig()), updataLines,
                     updataFields, updataLineIndex);
}
