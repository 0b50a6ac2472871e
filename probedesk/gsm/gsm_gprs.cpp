// GSM tab: GPRS socket commands.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "uihelpers.h"

void MainWindow::on_gsm_IPinit_clicked()
{
    // Four set-up commands go into the queue, with gsm_run's pause after each one except the last.
    gsm_run({QByteArrayLiteral("AT+CGCLASS=\"B\"\r"),
             QByteArrayLiteral("AT+CGDCONT=1,\"IP\",\"CMNET\"\r"),
             QByteArrayLiteral("AT+CGATT=1\r"),
             QByteArrayLiteral("AT+CIPCSGP=1,\"CMNET\"\r")});
}

void MainWindow::gsm_connect(const QString &proto)
{
    // Widget values go in as they stand, e.g. "TCP", local port 2000, server port 8080 give
    // AT+CLPORT="TCP","2000" and then AT+CIPSTART="TCP","<address>","8080".
    gsm_run(gsmConnectCommands(proto, ui->gsm_lipport->value(), ui->gsm_IP->text(),
                               ui->gsm_ipport->value()));
}

void MainWindow::on_gsm_TCPIPlink_clicked() { gsm_connect(QStringLiteral("TCP")); }
void MainWindow::on_gsm_UDPIPlink_clicked() { gsm_connect(QStringLiteral("UDP")); }
void MainWindow::on_gsm_IPlinkclose_clicked() { gsm_run({QByteArrayLiteral("AT+CIPCLOSE=1\r")}); }
void MainWindow::on_gsm_CIPSHUTButton_clicked() { gsm_run({QByteArrayLiteral("AT+CIPSHUT\r")}); }
void MainWindow::on_gsm_CIPSTATUSButton_clicked()
{
    gsm_run({QByteArrayLiteral("AT+CIPSTATUS\r")});
}

void MainWindow::on_gsm_GPRSsend_clicked()
{
    QByteArray payload;
    // On failure nothing is queued and the payload stays empty.
    if (!gsmGprsPayload(ui->gsm_GPRStext->toPlainText(), ui->gsm_gprssendHex_ck->isChecked(),
                        ui->gsm_gprssendnewline_ck->isChecked(), &payload)) {
        show_error_box(tr("数据中含有0x1A或0x1B，无法发送"), tr("错误"));
        return;
    }
    // The payload may hold zero bytes; it goes out whole.
    gsmQueue->add({{[this] { gsm_send_cmd(QByteArrayLiteral("AT+CIPSEND\r")); },
                    GsmCommandPauseMs, true},
                   {[this, payload] { gsm_write_cmd(payload, true); }, 0, true}});
}
