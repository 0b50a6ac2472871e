// Serial terminal: file sending, whole or in timed chunks.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dialogs.h"
#include "qextserialport.h"
#include "textcodec.h"
#include "uihelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextCodec>
#include <QTimer>

#include <memory>

namespace {

// The file is read and handed to the port in blocks of this size, and the
// port's output queue is let drain below kWriteBacklog before the next one.
constexpr qint64 kFileBlock = 64 * 1024;
constexpr qint64 kWriteBacklog = 256 * 1024;

} // namespace

void MainWindow::on_uart_openfile_clicked()
{
    const QString path = Dialogs::getOpenFileName(nullptr, tr("选择文件"),
                                                  QCoreApplication::applicationDirPath(),
                                                  tr("所有文件(*.*)"));
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        ui->uart_sendfileEdit->clear();
        ui->uart_sendfileEdit->setText(QDir::toNativeSeparators(path));
    }
}

// Waits, with events running, until the port's output queue is short again.
// False when the port closed, the window was closed or the application is
// quitting.
bool MainWindow::uart_waitWritten()
{
    while (!windowClosing && uartPort->isOpen() && uartPort->bytesToWrite() > kWriteBacklog) {
        QEventLoop loop;
        connect(uartPort, &QIODevice::bytesWritten, &loop, &QEventLoop::quit);
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        if (loop.exec() != 0)
            return false;
    }
    return !windowClosing && uartPort->isOpen();
}

// Waits `ms` with events running; false when the wait was cut short because
// the application is quitting, or not begun because the window was closed.
bool MainWindow::uart_pause(int ms)
{
    if (windowClosing)
        return false;
    QEventLoop loop;
    bool elapsed = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, [&] {
        elapsed = true;
        loop.quit();
    });
    loop.exec();
    return elapsed;
}

// Sends up to `amount` bytes from the current position of uartSendFile, with
// the echo of their text up to the first NUL. Returns the bytes sent.
qint64 MainWindow::uart_sendFileBytes(qint64 amount)
{
    std::unique_ptr<QTextDecoder> decoder;
    if (ui->uart_echo->isChecked())
        decoder.reset(gbCodec()->makeDecoder());

    qint64 sent = 0;
    while (sent < amount && uartPort->isOpen()) {
        const QByteArray block = uartSendFile.read(qMin(kFileBlock, amount - sent));
        if (block.isEmpty())
            break;
        uartPort->write(block);
        uartTxCount += block.size();
        sent += block.size();
        if (decoder) {
            const int nul = block.indexOf('\0');
            const QString text = decoder->toUnicode(nul < 0 ? block : block.left(nul));
            if (nul >= 0)
                decoder.reset();
            if (!text.isEmpty())
                uart_insertEcho(text);
        }
        if (!uart_waitWritten())
            break;
    }
    return sent;
}

void MainWindow::on_uart_sendfile_clicked()
{
    if (uartFileSending)
        return;

    const QString appDir = QCoreApplication::applicationDirPath();
    QString path = QDir::fromNativeSeparators(ui->uart_sendfileEdit->text());
    if (!path.isEmpty()) {
        if (!QFileInfo::exists(path)) {
            if (!Dialogs::askOkCancel(tr("询问"), tr("文件不存在，是否重新选择文件"))) {
                show_error_box(tr("文件不存在，取消发送"), tr("错误"));
                return;
            }
            path = Dialogs::getOpenFileName(nullptr, tr("选择文件"), appDir,
                                            QStringLiteral("*.*"));
            ui->uart_sendfileEdit->clear();
            ui->uart_sendfileEdit->setText(QDir::toNativeSeparators(path));
        }
    } else {
        path = Dialogs::getOpenFileName(nullptr, tr("选择文件"), appDir, tr("所有文件(*.*)"));
        ui->uart_sendfileEdit->clear();
        ui->uart_sendfileEdit->setText(QDir::toNativeSeparators(path));
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            show_error_box(tr("文件不存在，取消发送"), tr("错误"));
            return;
        }
    }

    uartSendFile.setFileName(path);
    if (path.isEmpty() || !uartSendFile.open(QIODevice::ReadOnly)) {
        show_error_box(tr("打开文件失败，取消发送"), tr("错误"));
        return;
    }
    const qint64 size = uartSendFile.size();
    if (size == 0) {
        show_error_box(tr("文件为空，取消发送"), tr("错误"));
        uartSendFile.close();
        return;
    }

    const qint64 n = ui->uart_file_everynum->value();
    const int t = ui->uart_file_everytime->value();
    uartFileSending = true;
    if (n == 0 || size <= n || t == 0) {
        uart_sendFileBytes(size);
    } else {
        while (!uartSendFile.atEnd() && uartPort->isOpen()) {
            if (uart_sendFileBytes(n) == 0)
                break;
            if (!uart_pause(t))
                break;
        }
    }
    uartSendFile.close();
    uartFileSending = false;
}
