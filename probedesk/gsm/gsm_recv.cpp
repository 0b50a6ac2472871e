// GSM tab: receive poll, display and log file.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dialogs.h"
#include "qextserialport.h"
#include "textcodec.h"
#include "uihelpers.h"

#include <QCoreApplication>
#include <QDir>

void MainWindow::gsm_read()
{
    const qint64 n = gsmPort->bytesAvailable();
    if (n == 0)
        return;

    // n > 0, or -1 after gsm_port_remove has closed the port.
    const QByteArray bytes = gsmPort->readAll();
    // One stamp is used for both the log, in GB18030, and the view.
    QString stamp;
    if (ui->gsm_sendtime_ck->isChecked())
        stamp = gsmStamp();

    // The log takes every byte; the view only what it can keep.
    if (ui->gsm_file_ck->isChecked() && gsmRecvFile.isOpen()) {
        if (!stamp.isEmpty())
            gsmRecvFile.write(toGb(stamp));
        gsmRecvFile.write(bytes);
    }
    gsmInsertPlain(ui->gsm_recvEdit,
                   stamp + gsmRecvText(bytes, ui->gsm_recvHex_ck->isChecked(),
                                       gsmRecvDecoder.get()),
                   false);
}

void MainWindow::on_gsm_recvHex_ck_stateChanged(int)
{
    // Switching between hex and text resets the decoder, so a partial character from text mode is
    // not carried on.
    gsm_resetRecvDecoder();
}

void MainWindow::on_gsm_file_ck_stateChanged(int)
{
    // Unchecking the box only closes the log.
    if (!ui->gsm_file_ck->isChecked()) {
        if (gsmRecvFile.isOpen())
            gsmRecvFile.close();
        return;
    }

    QString path = QDir::fromNativeSeparators(ui->gsm_fileEdit->text());
    // With no path given, a save dialog asks for one and writes it back into the edit; a cancelled
    // dialog leaves the path empty.
    if (path.isEmpty()) {
        path = Dialogs::getSaveFileName(nullptr, tr("保存文件"),
                                        QCoreApplication::applicationDirPath(),
                                        tr("所有文件(*.*)"));
        ui->gsm_fileEdit->setText(QDir::toNativeSeparators(path));
    }

    if (gsmRecvFile.isOpen())
        gsmRecvFile.close();
    gsmRecvFile.setFileName(path);
    if (!path.isEmpty()) {
        // For a non-empty existing file, OK appends and Cancel truncates.
        if (gsmRecvFile.exists() && gsmRecvFile.size() > 0) {
            const bool append = Dialogs::askOkCancel(
                tr("询问"),
                tr("文件非空，是否追加？\n\n确定则追加（保留原数据）,取消则覆盖（清空原数据）"));
            gsmRecvFile.open(append ? QIODevice::WriteOnly | QIODevice::Append
                                    : QIODevice::WriteOnly | QIODevice::Truncate);
        } else {
            gsmRecvFile.open(QIODevice::WriteOnly);
        }
    }

    // An empty path or a failed open unchecks the box, which runs this slot again in its unchecked
    // branch.
    if (!gsmRecvFile.isOpen()) {
        ui->gsm_file_ck->setChecked(false);
        show_error_box(tr("打开文件失败"), tr("错误"));
    }
}

void MainWindow::on_gsm_recv_cleanButton_clicked()
{
    ui->gsm_recvEdit->clear();
    // Clearing the view also drops any half-received character.
    gsm_resetRecvDecoder();
}

void MainWindow::on_gsm_tx_cleanButton_clicked()
{
    ui->gsm_txEdit->clear();
}
