// One-second port scan and housekeeping.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "comscan.h"
#include "qextserialenumerator.h"
#include "qextserialport.h"
#include "uihelpers.h"

// Counts 0 to 1799 only count up. At 1800 a due reminder restarts the count at 1, so the next one
// comes 1800 calls later. Otherwise the count goes to 1801, where neither branch matches and no
// reminder is due again.
bool VersionReminder::tick(const QDate &today)
{
    if (ticks <= 1799) {
        ++ticks;
        return false;
    }
    if (ticks == 1800) {
        if (today > QDate(2019, 5, 1)) {
            ticks = 1;
            return true;
        }
        ticks = 1801;
    }
    return false;
}

void MainWindow::com_scan()
{
    // A call that arrives while a scan is still running returns at once; the flag is cleared only
    // at the end.
    if (comScanBusy)
        return;
    comScanBusy = true;

    if (versionReminder.tick(QDate::currentDate()))
        show_error_box(tr("版本过久，请及时更新版本!"));

    refreshPortLists();

    // An open port whose name has left the refreshed list is closed through its button handler and
    // marked lost; a lost port is reopened through the same handler once its name is listed again
    // and reconnect is checked.
    if (uartPort->isOpen()) {
        if (ui->uart_portBox->findText(uartPortName, Qt::MatchExactly | Qt::MatchCaseSensitive)
            < 0) {
            on_uart_OpenCloseButton_clicked();
            uartPortLost = true;
        }
    } else if (uartPortLost && !uartPortName.isEmpty() && ui->uart_is_relink_check->isChecked()) {
        const int idx =
            ui->uart_portBox->findText(uartPortName, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (idx >= 0) {
            ui->uart_portBox->setCurrentIndex(idx);
            on_uart_OpenCloseButton_clicked();
        }
    }

    // The speed is the growth since the previous scan, e.g. counts of 5000 then 6200 show 1200.
    ui->uart_recvgroup->setTitle(tr("接收区：共接收%1字节，速度%2字节/秒。共发送%3字节。")
                                     .arg(uartRxCount)
                                     .arg(uartRxCount - uartRxCountLast)
                                     .arg(uartTxCount));
    uartRxCountLast = uartRxCount;

    if (carPort->isOpen()) {
        car_ware_show_values();
        if (ui->car_portBox->findText(carPortName, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            on_car_OpenCloseButton_clicked();
            carPortLost = true;
        }
    } else if (carPortLost && !carPortName.isEmpty() && ui->car_is_relink_check->isChecked()) {
        const int idx =
            ui->car_portBox->findText(carPortName, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (idx >= 0) {
            ui->car_portBox->setCurrentIndex(idx);
            on_car_OpenCloseButton_clicked();
        }
    }

    // Open receive files are flushed on every scan once flushTicks has passed 5.
    if (++flushTicks > 5) {
        if (uartRecvFile.isOpen())
            uartRecvFile.flush();
        if (gsmRecvFile.isOpen())
            gsmRecvFile.flush();
    }

    comScanBusy = false;
}

void MainWindow::refreshPortLists()
{
    // Entries with an empty name are dropped; when the remaining names match the previous scan's
    // in content and order, the boxes are left untouched.
    QList<QextPortInfo> ports = QextSerialEnumerator::getPorts();
    QStringList names;
    for (auto it = ports.begin(); it != ports.end();) {
        if (it->portName.isEmpty()) {
            it = ports.erase(it);
        } else {
            names.append(it->portName);
            ++it;
        }
    }
    if (names == lastPortNames)
        return;
    lastPortNames = names;

    QComboBox *const boxes[] = {ui->uart_portBox, ui->car_portBox, ui->gsm_portBox,
                                ui->gps_portBox};
    QString remembered[4];
    for (int b = 0; b < 4; ++b)
        remembered[b] = boxes[b]->currentText();
    // Signals stay blocked through clearing, refilling and reselecting, so no change handler sees
    // the rebuild; a remembered name that vanished gets index -1 from findText and leaves its box
    // with no selection.
    for (QComboBox *box : boxes) {
        box->blockSignals(true);
        box->clear();
    }
    for (const QextPortInfo &info : ports) {
        for (QComboBox *box : boxes)
            box->addItem(info.portName, info.friendName);
    }
    for (int b = 0; b < 4; ++b) {
        if (!remembered[b].isEmpty())
            boxes[b]->setCurrentIndex(
                boxes[b]->findText(remembered[b], Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    for (QComboBox *box : boxes)
        box->blockSignals(false);
    for (QComboBox *box : boxes)
        box->setToolTip(box->currentData().toString());
}
