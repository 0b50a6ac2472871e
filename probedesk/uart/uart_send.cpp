// Serial terminal: typed sending (single, ten lines, timed, cyclic).
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "hextext.h"
#include "qextserialport.h"
#include "textcodec.h"
#include "uart/uartcore.h"

#include <QTimer>

#include <array>

namespace {

// Index i holds the edit of line i + 1; uart_sendLine and uart_cycletimeout rely on this order.
std::array<QLineEdit *, 10> lineEdits(Ui::MainWindow *ui)
{
    return {ui->uart_sendEdit1, ui->uart_sendEdit2, ui->uart_sendEdit3, ui->uart_sendEdit4,
            ui->uart_sendEdit5, ui->uart_sendEdit6, ui->uart_sendEdit7, ui->uart_sendEdit8,
            ui->uart_sendEdit9, ui->uart_sendEdit10};
}

} // namespace

void MainWindow::uart_insertEcho(const QString &text)
{
    ui->uart_recvEdit->insertPlainText(text);
    ui->uart_recvEdit->moveCursor(QTextCursor::End);
}

// Writes one text as hex pairs or GB18030 text, with the page's options.
void MainWindow::uart_sendText(const QString &text, bool hex)
{
    // With the newline option, CR LF is added after the hex or text bytes and counted in
    // uartTxCount. The echo shows the sent bytes only up to the first NUL.
    QByteArray bytes = hex ? HexToBytes(text) : toGb(text);
    if (ui->uart_sendnewline_ck->isChecked())
        bytes.append("\r\n", 2);
    uartPort->write(bytes);
    uartTxCount += bytes.size();
    if (ui->uart_echo->isChecked())
        uart_insertEcho(uartEchoText(bytes));
}

// Does nothing while the port is closed or the box is empty. This is also the target of the send
// timer, so timed sending of an empty box sends nothing.
void MainWindow::on_uart_sendButton_clicked()
{
    if (!uartPort->isOpen())
        return;
    const QString text = ui->uart_sendEdit->toPlainText();
    if (text.isEmpty())
        return;
    uart_sendText(text, ui->uart_sendHex_ck->isChecked());
    if (ui->uart_send_clean->isChecked())
        ui->uart_sendEdit->clear();
}

// line runs from 1 to 10 and selects index line - 1 in both arrays; the callers pass only those
// values.
void MainWindow::uart_sendLine(int line)
{
    const auto edits = lineEdits(ui);
    QCheckBox *const hexBoxes[] = {ui->uart_sendHex_ck1, ui->uart_sendHex_ck2,
                                   ui->uart_sendHex_ck3, ui->uart_sendHex_ck4,
                                   ui->uart_sendHex_ck5, ui->uart_sendHex_ck6,
                                   ui->uart_sendHex_ck7, ui->uart_sendHex_ck8,
                                   ui->uart_sendHex_ck9, ui->uart_sendHex_ck10};
    if (!uartPort->isOpen())
        return;
    QLineEdit *edit = edits[line - 1];
    const QString text = edit->text();
    if (text.isEmpty())
        return;
    uart_sendText(text, hexBoxes[line - 1]->isChecked());
    if (ui->uart_send_clean->isChecked())
        edit->clear();
}

void MainWindow::on_uart_sendButton1_clicked() { uart_sendLine(1); }
void MainWindow::on_uart_sendButton2_clicked() { uart_sendLine(2); }
void MainWindow::on_uart_sendButton3_clicked() { uart_sendLine(3); }
void MainWindow::on_uart_sendButton4_clicked() { uart_sendLine(4); }
void MainWindow::on_uart_sendButton5_clicked() { uart_sendLine(5); }
void MainWindow::on_uart_sendButton6_clicked() { uart_sendLine(6); }
void MainWindow::on_uart_sendButton7_clicked() { uart_sendLine(7); }
void MainWindow::on_uart_sendButton8_clicked() { uart_sendLine(8); }
void MainWindow::on_uart_sendButton9_clicked() { uart_sendLine(9); }
void MainWindow::on_uart_sendButton10_clicked() { uart_sendLine(10); }

void MainWindow::uart_sendtimeout()
{
    on_uart_sendButton_clicked();
}

// The timer starts with the spin box's value; later changes reach a running timer through
// on_uart_sendtime_ms_valueChanged.
void MainWindow::on_uart_sendtimer_ck_stateChanged(int)
{
    if (ui->uart_sendtimer_ck->isChecked())
        uartSendTimer->start(ui->uart_sendtime_ms->value());
    else
        uartSendTimer->stop();
}

void MainWindow::on_uart_sendtime_ms_valueChanged(int ms)
{
    // The timer exists only after uart_init, hence the null check.
    if (uartSendTimer)
        uartSendTimer->setInterval(ms);
}

void MainWindow::on_uart_sendButton_cycle_clicked()
{
    if (ui->uart_sendButton_cycle->text() == tr("循环发送")) {
        uartCycleIndex = 1;
        uartCycleTimer->start(ui->uart_cycletime_ms->value());
        ui->uart_sendButton_cycle->setText(tr("停止"));
        return;
    }
    uartCycleTimer->stop();
    ui->uart_sendButton_cycle->setText(tr("循环发送"));
    const auto edits = lineEdits(ui);
    for (QLineEdit *e : edits)
        e->setEnabled(true);
}

void MainWindow::uart_cycletimeout()
{
    const auto edits = lineEdits(ui);
    const int i = uartCycleIndex;
    edits[i == 1 ? 9 : i - 2]->setEnabled(true);
    edits[i - 1]->setEnabled(false);
    uart_sendLine(i);
    uartCycleIndex = i == 10 ? 1 : i + 1;
}

void MainWindow::on_uart_cycletime_ms_valueChanged(int ms)
{
    if (uartCycleTimer)
        uartCycleTimer->setInterval(ms);
}

void MainWindow::on_uart_send_cleanButton_clicked()
{
    ui->uart_sendEdit->clear();
}
