// Serial terminal: receive path, display and capture.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dialogs.h"
#include "qextserialport.h"
#include "uart/uartcore.h"
#include "uihelpers.h"

#include <QCoreApplication>
#include <QDir>

// The bytes are shown in the form chosen by the hex checkbox at the time of the call.
void MainWindow::uart_showRecv(const QByteArray &bytes)
{
    uartShowBytes(ui->uart_recvEdit, bytes, ui->uart_recvHex_ck->isChecked());
}

void MainWindow::uart_read()
{
    // When no bytes are waiting, the poll counts as idle. The fifth idle poll in a row redraws the
    // whole buffer once, and only if bytes have come in since the last whole redraw.
    const qint64 n = uartPort->bytesAvailable();
    if (n == 0) {
        if (uartPollState.idlePoll(uartRxTotal) == UartPollState::Whole)
            uart_showRecv(uartRecvBuffer);
        return;
    }

    // While the capture file is being opened, what is held for it is
    // bounded: further bytes wait in the port (the close's last read aside).
    const bool captureOpening = ui->uart_file_ck->isChecked() && !uartRecvFile.isOpen();
    // Example with a limit of 0x100000: with 0x0FFC00 bytes held and 4096 waiting, only 0x400
    // bytes are read, and later polls return early so the rest stays in the port. During the
    // close's last read the limit does not apply and everything is read.
    const bool holdBounded = captureOpening && !uartLastReadBusy;
    if (n > 0 && holdBounded && uartCaptureHeld.size() >= UartCaptureHoldMax)
        return;

    // n > 0, or -1 after uart_port_remove has closed the port.
    const QByteArray data = holdBounded
                                ? uartPort->read(UartCaptureHoldMax - uartCaptureHeld.size())
                                : uartPort->readAll();
    // Every byte read goes to the display buffer and the counters. It is echoed back to the port
    // when revecho is checked, and it goes to the capture, either held or written to the file.
    uartRecvBuffer.append(data);
    if (ui->uart_revecho->isChecked()) {
        uartPort->write(data);
        uartTxCount += data.size();
    }
    uartRxCount += data.size();
    uartRxTotal += data.size();
    // Held bytes are written out at the end of on_uart_file_ck_stateChanged, before any later
    // bytes reach the file, so the file keeps the arrival order.
    if (captureOpening)
        uartCaptureHeld.append(data);
    else if (ui->uart_file_ck->isChecked())
        uartRecvFile.write(data);
    // Trimming comes after the append so that the buffer never stays above 1 MiB across polls.
    uartTrimBuffer(uartRecvBuffer);

    // While data keeps coming, every 11th poll redraws only the last UartTailBytes bytes, which
    // keeps the redraw cheap; the full redraw waits for an idle spell.
    if (uartPollState.dataPoll() == UartPollState::Tail)
        uart_showRecv(uartRecvBuffer.right(UartTailBytes));
}

// The file dialogs below run while polling goes on, so bytes received in the meantime collect in
// uartCaptureHeld. When the open fails, setChecked(false) runs this slot again through its
// unchecked branch, which clears the held bytes.
void MainWindow::on_uart_file_ck_stateChanged(int)
{
    if (!ui->uart_file_ck->isChecked()) {
        uartCaptureHeld.clear();
        if (uartRecvFile.isOpen())
            uartRecvFile.close();
        return;
    }

    // From here until the file is open, received bytes are held for it.
    uartCaptureHeld.clear();
    if (uartRecvFile.isOpen())
        uartRecvFile.close();

    QString path = QDir::fromNativeSeparators(ui->uart_fileEdit->text());
    if (path.isEmpty()) {
        // If the dialog is cancelled, the path stays empty, no open is tried and the failure
        // branch unchecks the box.
        path = Dialogs::getSaveFileName(nullptr, tr("保存文件"),
                                        QCoreApplication::applicationDirPath(),
                                        tr("所有文件(*.*)"));
        ui->uart_fileEdit->setText(QDir::toNativeSeparators(path));
    }

    uartRecvFile.setFileName(path);
    if (!path.isEmpty()) {
        // For a non-empty existing file, OK appends to it and Cancel truncates it; an empty or new
        // file is opened for plain writing.
        if (uartRecvFile.exists() && uartRecvFile.size() > 0) {
            const bool append = Dialogs::askOkCancel(
                tr("询问"),
                tr("文件非空，是否追加？\n\n确定则追加（保留原数据）,取消则覆盖（清空原数据）"));
            uartRecvFile.open(append ? QIODevice::WriteOnly | QIODevice::Append
                                     : QIODevice::WriteOnly | QIODevice::Truncate);
        } else {
            uartRecvFile.open(QIODevice::WriteOnly);
        }
    }

    if (!uartRecvFile.isOpen()) {
        ui->uart_file_ck->setChecked(false);
        show_error_box(tr("打开文件失败"), tr("错误"));
        return;
    }
    uartRecvFile.write(uartCaptureHeld);
    uartCaptureHeld.clear();
}

void MainWindow::on_uart_recv_cleanButton_clicked()
{
    uartRecvBuffer.clear();
    ui->uart_recvEdit->clear();
}

// Only the counters are reset; the receive buffer and the area keep their content.
void MainWindow::on_uart_recv_cleannumButton_clicked()
{
    uartRxCount = 0;
    uartTxCount = 0;
    uartRxCountLast = 0;
}
