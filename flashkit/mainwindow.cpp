/*
 * Runs flashkit's window. A scan finds the download disk and its serial, creates the firmware
 * folder beside the executable and fetches the missing images one after another through one
 * Download object. The user then picks an image to copy onto the disk as 1.bin. diskRoot and
 * firmwareDir come from the last scan and are cleared at its start. downloadQueue holds URL and
 * path pairs that downresulted consumes, and firmwareInFlight marks a pending request. Self-update
 * starts at construction and uses its own Download objects.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "diskscan.h"
#include "download.h"
#include "firmware.h"
#include "selfupdate.h"
#include "serversettings.h"
#include "urlopener.h"
#include "volumes.h"
#include "dialogs.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    // Both buttons stay hidden until a scan or the last download shows them.
    ui->down_pushButton->hide();
    ui->opensn_pushButton->hide();
    updata_init();
    newFirmwareDownload();
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::log(const QString &text)
{
    ui->plainTextEdit->appendPlainText(text);
}

void MainWindow::newFirmwareDownload()
{
    // The URL is given to each get; the request is size-limited and needs a known length.
    firmwareDownload = new Download(QUrl());
    firmwareDownload->setMaxBytes(Download::fileLimit);
    firmwareDownload->setRequireLength(true);
    connect(firmwareDownload, &Download::downresult, this, &MainWindow::downresulted);
    firmwareInFlight = false;
}

// ---- self-update -----------------------------------------------------------

static QString flashkitUpdateBase()
{
    // The base is computed from the config on each call.
    return updateBase(updateConfig(UpdateProgram::Flashkit));
}

void MainWindow::updata_init()
{
    const UpdateConfig config = updateConfig(UpdateProgram::Flashkit);
    updataStart(config, this, updataCfgDownload, updataFileDownload);
}

void MainWindow::updatacfg_downresult(bool ok)
{
    updataListResult(ok, updataCfgDownload, updataFileDownload, flashkitUpdateBase(),
                     updataLines, updataFields, updataLineIndex);
}

void MainWindow::updata_downresult(bool ok)
{
    updataFileResult(ok, updataFileDownload, flashkitUpdateBase(), updataLines, updataFields,
                     updataLineIndex);
}

// ---- disk scan -------------------------------------------------------------

void MainWindow::on_check_pushButton_clicked()
{
    // Cleared first, so a failed scan leaves no earlier disk for the download and folder buttons.
    diskRoot.clear();
    firmwareDir.clear();

    // readInfoPageFile is the page reader, so only regular files of page size are read.
    const DiskScan scan = findDownloadDisk(listVolumes(), readInfoPageFile);
    const QString notFound = tr("\n识别不到KX下载盘，请检查是否插入模块，并进入更新固件模式。");
    if (scan.index < 0) {
        log(notFound);
        return;
    }
    log(tr("\nKX下载盘所在目录:%1盘").arg(diskLabel(scan.root)));
    log(tr("\nSN码为：") + scan.page.snText);
    snPart1 = scan.page.part1;
    snPart2 = scan.page.part2;
    diskRoot = scan.root;

    // The folder sits beside the executable and is named from both serial parts; mkpath also
    // succeeds when it already exists.
    firmwareDir = firmwareDirFor(QCoreApplication::applicationDirPath(), snPart1, snPart2);
    if (!QDir().mkpath(firmwareDir)) {
        log(tr("\n无法创建此目录：%1，请自行创建后，重新扫描。").arg(firmwareDir));
        log(notFound);
        return;
    }

    // A request of an earlier scan still running: its result is dropped.
    if (firmwareInFlight) {
        // Disconnecting first keeps the old request's result from reaching downresulted;
        // deleteLater defers the deletion to the event loop.
        firmwareDownload->disconnect(this);
        firmwareDownload->deleteLater();
        newFirmwareDownload();
    }
    dapPath = dapPathIn(firmwareDir);
    usb2ttlPath = usb2ttlPathIn(firmwareDir);
    oscPath = oscPathIn(firmwareDir);
    // Images already on disk are left out, so a rescan fetches only what is still missing.
    downloadQueue = firmwareQueue(makerFirmwareBase(), firmwareDir, snPart1, snPart2, FileExists);

    ui->opensn_pushButton->show();
    // With nothing missing the copy button shows at once; otherwise the first URL is fetched and
    // the rest are chained in downresulted.
    if (downloadQueue.isEmpty()) {
        ui->down_pushButton->show();
    } else {
        firmwareInFlight = true;
        firmwareDownload->get(QUrl(downloadQueue.at(0)));
    }
}

// ---- downloads and copy ----------------------------------------------------

void MainWindow::downresulted(bool ok)
{
    // takeData is called even when the body is dropped below.
    firmwareInFlight = false;
    const QByteArray body = firmwareDownload->takeData();
    // With no URL and path pair left there is nothing to store, and the buttons stay as they are.
    if (downloadQueue.size() < 2)
        return;
    if (ok) {
        const int status = firmwareDownload->lastStatus();
        // A failure is logged only when the reply looked complete; a non-200 or empty reply is
        // skipped without a log line.
        if (!storeFirmware(downloadQueue.at(1), status, body) && status == 200 && !body.isEmpty())
            qDebug() << "FileWrite 打开文件失败";
    }
    // The pair is removed whether or not it was stored, so one failed image does not stop the
    // next: 6 entries become 4 and the next URL is fetched.
    downloadQueue.removeFirst();
    downloadQueue.removeFirst();
    if (downloadQueue.size() > 1) {
        firmwareInFlight = true;
        firmwareDownload->get(QUrl(downloadQueue.at(0)));
        return;
    }
    // Shown after the last pair even if some images failed; a missing source is reported when
    // copying.
    ui->down_pushButton->show();
    ui->opensn_pushButton->show();
}

// True while the scanned disk is still among the volumes.
static bool diskPresent(const QString &root)
{
    // An empty root means no scan has found a disk.
    if (root.isEmpty())
        return false;
    // The root must still be listed as a volume and exist as a directory.
    const QList<Volume> volumes = listVolumes();
    for (const Volume &v : volumes)
        if (v.root == root)
            return QDir(root).exists();
    return false;
}

void MainWindow::on_down_pushButton_clicked()
{
    QString source;
    // The adc2usb choice copies the osc image.
    if (ui->dap_radioButton->isChecked())
        source = dapPath;
    else if (ui->usb2ttl_radioButton->isChecked())
        source = usb2ttlPath;
    else if (ui->adc2usb_radioButton->isChecked())
        source = oscPath;
    else {
        log(tr("\n请选择下载类型。"));
        return;
    }

    const bool present = diskPresent(diskRoot);
    bool copied = false;
    if (present) {
        // The image always goes to the disk's root as 1.bin.
        const QString destination = diskRoot + QStringLiteral("/1.bin");
        bool clear = true;
        if (QFile::exists(destination)) {
            Dialogs::Box box;
            box.icon = QMessageBox::Information;
            box.title = tr("提示");
            box.text = tr("文件已经存在，是否替换？");
            box.standard = QMessageBox::Yes | QMessageBox::No;
            // Replacing needs both a Yes and a successful removal; otherwise clear is false, the
            // copy is skipped and the failure is logged below.
            clear = Dialogs::showBox(box) == QMessageBox::Yes && QFile::remove(destination);
        }
        copied = clear && copyToDisk(source, destination);
    }

    if (copied) {
        log(tr("\n复制成功。请断开BOOT引脚，并重新拔插USB上电复位，执行新的固件。"));
        return;
    }
    // After the failure line each cause that applies is logged: a missing source, no scanned disk,
    // or a disk that has gone.
    log(tr("\n复制") + source + tr("到") + diskRoot + QStringLiteral("/") + tr("失败。"));
    if (!QFile::exists(source))
        log(QStringLiteral("\n") + source + tr("不存在。"));
    if (diskRoot.isEmpty())
        log(tr("\n识别不到KX下载盘，请检查是否插入模块，并进入更新固件模式。"));
    else if (!present)
        log(QStringLiteral("\n") + diskRoot + tr("不存在。"));
}

void MainWindow::on_opensn_pushButton_clicked()
{
    // Empty when no scan has found a disk, even if the folder exists.
    if (firmwareDir.isEmpty()) {
        log(tr("无法读取KX下载盘的SN码。请联网，并点击扫描按钮。"));
        return;
    }
    // The folder may have been removed since the scan.
    if (QDir(firmwareDir).exists())
        UrlOpener::open(QUrl::fromLocalFile(firmwareDir));
    else
        log(QStringLiteral("\n") + firmwareDir + tr("不存在。请联网，并点击扫描按钮。"));
}
