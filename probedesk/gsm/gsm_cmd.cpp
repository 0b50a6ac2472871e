// GSM tab: AT command buttons, help view, call, volume and own number.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dialogs.h"
#include "textcodec.h"

#include <QTextCharFormat>
#include <QTextCursor>

// The section headings are markup; title, example and explanation go in as
// plain text.
void MainWindow::gsm_show_cmd_info(const QString &title, const QString &example,
                                   const QString &detail)
{
    // Clears the help view and rebuilds it. The title goes in first in red. Each later piece goes
    // through `heading` (markup) or `plain` (black text). Finally the cursor returns to the start,
    // so the view opens at its top.
    QTextEdit *view = ui->gsm_cmd_info;
    view->clear();
    view->setTextColor(QColor(0, 0, 0));

    QTextCursor c(view->document());
    // `first` records whether anything is in the document yet, so a new block is opened between
    // pieces but never before the first one.
    bool first = true;
    auto heading = [&](const QString &html) {
        if (!first)
            c.insertBlock();
        first = false;
        c.insertHtml(html);
    };
    QTextCharFormat plainFormat;
    plainFormat.setForeground(QColor(0, 0, 0));
    auto plain = [&](const QString &text) {
        if (!first)
            c.insertBlock();
        first = false;
        // Setting the cursor's own format as well means later insertions no longer carry the blue
        // that the heading markup left at the cursor.
        c.setCharFormat(plainFormat);
        c.insertText(text, plainFormat);
    };

    // The title in red, its runs of blanks kept.
    QTextCharFormat titleFormat;
    titleFormat.setForeground(QColor(Qt::red));
    c.setCharFormat(titleFormat);
    c.insertText(title, titleFormat);
    // The title counts as the first piece, so the example heading after it starts a block of its
    // own.
    first = false;
    // The example section appears only when there is an example. The detail section always
    // appears, even when the detail is empty.
    if (!example.isEmpty()) {
        heading(tr("<br><font color=\"Blue \">响应实例：</font>"));
        plain(QStringLiteral("\r\n%1\r\n").arg(example));
    }
    heading(tr("<font color=\"Blue \">响应详解：</font>"));
    plain(QStringLiteral("\r\n%1").arg(detail));
    view->moveCursor(QTextCursor::Start);
}

// gsm_run copies `*help` into its queued step, so a local copy here is enough even though the help
// shows later.
void MainWindow::gsm_fixedCommand(const char *cmd, GsmHelpId help)
{
    const GsmHelp h = gsmHelp(help);
    gsm_run({QByteArray(cmd)}, &h);
}

// Each button queues one fixed command ending in CR, then its help. The CLIP pair shares one help
// entry, and so does the COLP pair.
void MainWindow::on_gsm_CNUMButton_clicked() { gsm_fixedCommand("AT+CNUM\r", GsmHelpId::Cnum); }
void MainWindow::on_gsm_COPSButton_clicked() { gsm_fixedCommand("AT+COPS?\r", GsmHelpId::Cops); }
void MainWindow::on_gsm_CPINButton_clicked() { gsm_fixedCommand("AT+CPIN?\r", GsmHelpId::Cpin); }
void MainWindow::on_gsm_CSQButton_clicked() { gsm_fixedCommand("AT+CSQ\r", GsmHelpId::Csq); }
void MainWindow::on_gsm_CGMIButton_clicked() { gsm_fixedCommand("AT+CGMI\r", GsmHelpId::Cgmi); }
void MainWindow::on_gsm_CGMMButton_clicked() { gsm_fixedCommand("AT+CGMM\r", GsmHelpId::Cgmm); }
void MainWindow::on_gsm_CGSNButton_clicked() { gsm_fixedCommand("AT+CGSN\r", GsmHelpId::Cgsn); }
void MainWindow::on_gsm_ATE1Button_clicked() { gsm_fixedCommand("ATE1\r", GsmHelpId::Ate1); }
void MainWindow::on_gsm_ATE0Button_clicked() { gsm_fixedCommand("ATE0\r", GsmHelpId::Ate0); }
void MainWindow::on_gsm_hangoffButton_clicked() { gsm_fixedCommand("ATH\r", GsmHelpId::Ath); }
void MainWindow::on_gsm_answerButton_clicked() { gsm_fixedCommand("ATA\r", GsmHelpId::Ata); }
void MainWindow::on_gsm_ATDLButton_clicked() { gsm_fixedCommand("ATDL\r", GsmHelpId::Atdl); }
void MainWindow::on_gsm_CLIP1Button_clicked() { gsm_fixedCommand("AT+CLIP=1\r", GsmHelpId::Clip); }
void MainWindow::on_gsm_CLIP0Button_clicked() { gsm_fixedCommand("AT+CLIP=0\r", GsmHelpId::Clip); }
void MainWindow::on_gsm_COLP1Button_clicked() { gsm_fixedCommand("AT+COLP=1\r", GsmHelpId::Colp); }
void MainWindow::on_gsm_COLP0Button_clicked() { gsm_fixedCommand("AT+COLP=0\r", GsmHelpId::Colp); }

void MainWindow::on_gsm_callButton_clicked()
{
    const QString number = ui->gsm_numEdit->text();
    // Nothing is queued without a number.
    if (number.isEmpty()) {
        Dialogs::information(this, tr("出错啦！"), tr("没有电话号码！"));
        return;
    }
    const GsmHelp h = gsmHelp(GsmHelpId::Atd);
    // The number goes out in GB18030 with a trailing semicolon, e.g. "10086" becomes
    // "ATD10086;\r".
    gsm_run({"ATD" + toGb(number) + ";\r"}, &h);
}

void MainWindow::on_gsm_volumeslider_valueChanged(int value)
{
    ui->gsm_volumetest->setText(QString::number(value));
    // Every slider step queues one command, e.g. value 5 gives "AT+CLVL=5\r". A single command
    // gets no pause, so it runs at once when the queue is idle.
    gsm_run({"AT+CLVL=" + QByteArray::number(value) + "\r"});
}

void MainWindow::on_gsm_set_myphonenum_clicked()
{
    const QString number = ui->gsm_numEdit->text();
    if (!Dialogs::askOkCancel(
            tr("询问"),
            tr("存储为本机号码，是在查询本机号码时没识别到号码时使用。请确保你配置的号码%1与本机号码一致。是否继续？")
                .arg(number)))
        return;
    // The phonebook selection goes first and the entry write second, with gsm_run's pause between
    // them; the number is written into entry 1.
    gsm_run({QByteArrayLiteral("AT+CPBS=\"ON\"\r"),
             "AT+CPBW=1,\"" + number.toLatin1() + "\"\r"});
}
