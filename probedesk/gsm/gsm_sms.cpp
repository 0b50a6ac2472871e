// GSM tab: short messages.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dialogs.h"

void MainWindow::on_gsm_sendsmsButton_clicked()
{
    const QString message = ui->gsm_smstextEdit->toPlainText();
    const QString number = ui->gsm_numEdit->text();
    // Only the number is required; an empty message still goes out.
    if (number.isEmpty()) {
        Dialogs::information(this, tr("出错啦！"), tr("没有电话号码！"));
        return;
    }
    const GsmHelp h = gsmHelp(GsmHelpId::Sms);
    // The commands come from gsmSmsCommands, with gsm_run's pause between them and the help after
    // them.
    gsm_run(gsmSmsCommands(number, message), &h);
}

void MainWindow::on_gsm_querysmsButton_clicked()
{
    const GsmHelp h = gsmHelp(GsmHelpId::Cpms);
    gsm_run({QByteArrayLiteral("AT+CPMS?\r")}, &h);
}

void MainWindow::on_gsm_readsmsButton_clicked()
{
    const QString index = ui->gsm_smsnum->text();
    if (index.isEmpty()) {
        Dialogs::critical(nullptr, tr("错误"), tr("没有指定短信存储位置！"));
        return;
    }
    const GsmHelp h = gsmHelp(GsmHelpId::Cmgr);
    // The index text goes out as typed, e.g. "3" gives "AT+CMGR=3\r".
    gsm_run({"AT+CMGR=" + index.toLatin1() + "\r"}, &h);
}
