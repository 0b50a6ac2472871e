// GSM tab: the send primitive, the command queue, manual send and the eight
// quick lines.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "hextext.h"
#include "qextserialport.h"
#include "textcodec.h"

void MainWindow::gsm_send_cmd(const QByteArray &cmd)
{
    // Ordinary commands stop at their first zero byte.
    gsm_write_cmd(cmd, false);
}

// Writes `cmd` (up to its first zero byte unless `whole`) and echoes all of
// it, with a time stamp when stamping is on.
void MainWindow::gsm_write_cmd(const QByteArray &cmd, bool whole)
{
    if (!gsmPort->isOpen())
        return;
    // For example, "AT\0X" writes only "AT" unless `whole` is set. The echo still receives all of
    // `cmd`.
    const int nul = whole ? -1 : cmd.indexOf('\0');
    gsmPort->write(nul < 0 ? cmd : cmd.left(nul));

    // The echo follows the receive view's hex box, not the send box.
    const QString echo = gsmEchoText(cmd, ui->gsm_recvHex_ck->isChecked());
    // With stamping on, the stamp, a line break and the echo go into the last paragraph; the stamp
    // begins with its own line break. Without stamping, the echo starts a new paragraph.
    if (ui->gsm_sendtime_ck->isChecked())
        gsmInsertPlain(ui->gsm_txEdit, gsmStamp() + QLatin1Char('\n') + echo, false);
    else
        gsmInsertPlain(ui->gsm_txEdit, echo, true);
}

// Each command becomes a write step. Every step but the last carries `pauseMs`, so three commands
// with 100 give pauses of 100, 100 and 0. The help step is added last and is not a write, so it
// survives a port close.
void MainWindow::gsm_run(const QList<QByteArray> &cmds, const GsmHelp *help, int pauseMs)
{
    QList<GsmQueue::Step> steps;
    for (int i = 0; i < cmds.size(); ++i) {
        const QByteArray cmd = cmds[i];
        steps.append({[this, cmd] { gsm_send_cmd(cmd); }, i + 1 < cmds.size() ? pauseMs : 0,
                      true});
    }
    if (help) {
        const GsmHelp h = *help;
        steps.append({[this, h] { gsm_show_cmd_info(h.title, h.example, h.detail); }, 0,
                      false});
    }
    gsmQueue->add(steps);
}

void MainWindow::on_gsm_sendButton_clicked()
{
    if (!gsmPort->isOpen())
        return;
    // Empty input queues nothing.
    const QString text = ui->gsm_sendEdit->toPlainText();
    if (text.isEmpty())
        return;
    QByteArray bytes = ui->gsm_sendHex_ck->isChecked() ? HexToBytes(text) : toGb(text);
    if (ui->gsm_sendnewline_ck->isChecked())
        bytes.append("\r\n", 2);
    // The step checks the port again, because the port may close while the step waits behind
    // others.
    gsmQueue->add({{[this, bytes] {
                        if (!gsmPort->isOpen())
                            return;
                        gsmPort->write(bytes);
                        gsmInsertPlain(ui->gsm_txEdit,
                                       gsmEchoText(bytes, ui->gsm_recvHex_ck->isChecked()),
                                       true);
                    },
                    0, true}});
    if (ui->gsm_send_clean->isChecked())
        ui->gsm_sendEdit->clear();
}

void MainWindow::gsm_sendLine(int line)
{
    QLineEdit *const edits[] = {ui->gsm_sendEdit1, ui->gsm_sendEdit2, ui->gsm_sendEdit3,
                                ui->gsm_sendEdit4, ui->gsm_sendEdit5, ui->gsm_sendEdit6,
                                ui->gsm_sendEdit7, ui->gsm_sendEdit8};
    QCheckBox *const hexBoxes[] = {ui->gsm_sendHex_ck1, ui->gsm_sendHex_ck2, ui->gsm_sendHex_ck3,
                                   ui->gsm_sendHex_ck4, ui->gsm_sendHex_ck5, ui->gsm_sendHex_ck6,
                                   ui->gsm_sendHex_ck7, ui->gsm_sendHex_ck8};
    if (!gsmPort->isOpen())
        return;
    // `line` runs from 1 to 8 and selects the matching edit and hex box.
    QLineEdit *edit = edits[line - 1];
    const QString text = edit->text();
    if (text.isEmpty())
        return;
    QByteArray bytes = hexBoxes[line - 1]->isChecked() ? HexToBytes(text) : toGb(text);
    // All eight lines share one line-break box and one clear box, separate from the main send's.
    // Their steps write without an echo to the send view.
    if (ui->gsm_senddnewline_ck->isChecked())
        bytes.append("\r\n", 2);
    gsmQueue->add({{[this, bytes] {
                        if (gsmPort->isOpen())
                            gsmPort->write(bytes);
                    },
                    0, true}});
    if (ui->gsm_sendd_clean->isChecked())
        edit->clear();
}

void MainWindow::on_gsm_sendButton1_clicked() { gsm_sendLine(1); }
void MainWindow::on_gsm_sendButton2_clicked() { gsm_sendLine(2); }
void MainWindow::on_gsm_sendButton3_clicked() { gsm_sendLine(3); }
void MainWindow::on_gsm_sendButton4_clicked() { gsm_sendLine(4); }
void MainWindow::on_gsm_sendButton5_clicked() { gsm_sendLine(5); }
void MainWindow::on_gsm_sendButton6_clicked() { gsm_sendLine(6); }
void MainWindow::on_gsm_sendButton7_clicked() { gsm_sendLine(7); }
void MainWindow::on_gsm_sendButton8_clicked() { gsm_sendLine(8); }

void MainWindow::on_gsm_send_cleanButton_clicked()
{
    ui->gsm_sendEdit->clear();
}
