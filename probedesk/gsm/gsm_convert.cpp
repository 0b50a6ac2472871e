// GSM tab: text <-> UCS2 hex and text <-> GB18030 hex converters.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "hextext.h"
#include "textcodec.h"
#include "uihelpers.h"

void MainWindow::on_gsm_ch2ucs2Button_clicked()
{
    // UCS2 hex in upper case, one group of four digits per UTF-16 unit, cut at the first U+0000;
    // e.g. "A" gives "0041".
    ui->gsm_ucs2textEdit->setPlainText(
        gsmUcs2Hex(gsmRawText(ui->gsm_chtextEdit->document()), true));
}

void MainWindow::on_gsm_ucs22chButton_clicked()
{
    ui->gsm_chtextEdit->setPlainText(
        Ucs2HexToString(gsmRawText(ui->gsm_ucs2textEdit->document())));
}

void MainWindow::on_gsm_string2hexButton_clicked()
{
    // The text is encoded to GB18030 first, so the dump shows the bytes that would be sent.
    ui->gsm_hexEdit->setPlainText(hex_dump(toGb(gsmRawText(ui->gsm_stringEdit->document()))));
}

void MainWindow::on_gsm_gsm_hex2stringButton_clicked()
{
    const QByteArray bytes = HexToBytes(gsmRawText(ui->gsm_hexEdit->document()));
    // Only bytes before the first zero byte are decoded, so trailing zero bytes do not show.
    const int nul = bytes.indexOf('\0');
    ui->gsm_stringEdit->setPlainText(fromGb(nul < 0 ? bytes : bytes.left(nul)));
}
