// Network tab: UDP page.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "net/netlog.h"
#include "net/nettext.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {

// Datagrams taken per readyRead; the rest wait for the next round of the loop.
const int kUdpBatch = 256;
// Asked for; the system may grant less. It covers the window's drawing steps
// at high datagram rates.
const int kUdpReceiveBuffer = 8 * 1024 * 1024;

} // namespace

void MainWindow::udp_init()
{
    ui->udp_ip_c->setText(net_local_ip());
    ui->udp_port_c->setValue(6000);
    udpLog = new NetLog(ui->txtDataUdp);

    udpSocket = new QUdpSocket(this);
    ui->udp_send->setEnabled(false);
    connect(udpSocket, SIGNAL(readyRead()), this, SLOT(UdpReadData()));
    connect(udpSocket, &QAbstractSocket::errorOccurred, this, &MainWindow::UdpReadError);

    ui->udp_ip_d->setText(net_local_ip());
    ui->udp_port_d->setValue(6001);
}

void MainWindow::udp_setBound(bool bound)
{
    ui->udp_link->setText(bound ? tr("断开") : tr("打开"));
    ui->udp_send->setEnabled(bound);
}

void MainWindow::on_udp_link_clicked()
{
    if (ui->udp_link->text() == tr("打开")) {
        const quint16 port = ui->udp_port_c->text().toUShort();
        // A refused bind reports its error too; the line below says it.
        udpBinding = true;
        const bool ok = udpSocket->bind(QHostAddress::AnyIPv4, port);
        udpBinding = false;
        if (!ok) {
            udpSocket->abort();
            udpLog->append(QStringLiteral("<font color=\"SteelBlue \">打开端口失败</font>"));
            return;
        }
        // Room for bursts while the window is busy drawing.
        udpSocket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kUdpReceiveBuffer);
        udp_setBound(true);
        udpLog->append(QStringLiteral("<font color=\"SteelBlue \">打开端口成功</font>"));
    } else {
        udpSocket->disconnectFromHost();
        udp_setBound(false);
        udpLog->append(QStringLiteral("<font color=\"SteelBlue \">断开端口成功</font>"));
    }
}

void MainWindow::UdpReadError(QAbstractSocket::SocketError)
{
    if (udpBinding)
        return;
    udpLog->append(QStringLiteral("<font color=\"SteelBlue \">错误,原因:%1</font>")
                       .arg(udpSocket->errorString().toHtmlEscaped()));
    // A refused datagram leaves the socket bound; any other loss closes the page.
    if (udpSocket->state() != QAbstractSocket::BoundState) {
        udpSocket->abort();
        udp_setBound(false);
    }
}

void MainWindow::UdpReadData()
{
    const bool hex = ui->ckHexReceiveUdp->isChecked();
    const QString head = hex ? QStringLiteral("<font color=\"Blue \">[%1:%2] %3 HEX</font><br>")
                             : QStringLiteral("<font color=\"Blue \">[%1:%2] %3</font><br>");
    const QString time = net_timeStamp();
    for (int n = 0; n < kUdpBatch && udpSocket->hasPendingDatagrams(); ++n) {
        const qint64 size = udpSocket->pendingDatagramSize();
        QByteArray datagram(int(qMax<qint64>(size, 0)), Qt::Uninitialized);
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 got = udpSocket->readDatagram(datagram.data(), datagram.size(), &sender,
                                                   &senderPort);
        if (got <= 0)
            continue;   // empty datagrams make no line
        datagram.truncate(int(got));
        udpLog->append(head.arg(net_addressText(sender), QString::number(senderPort), time),
                       datagram, hex ? NetForm::Hex : NetForm::RecvText, QStringLiteral(" "));
    }
}

void MainWindow::on_udp_send_obj_currentIndexChanged(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return;
    ui->udp_ip_d->setText(parts.at(0));
    ui->udp_port_d->setValue(parts.at(1).toInt());
}

void MainWindow::on_udp_send_clicked()
{
    const QString ip = ui->udp_ip_d->text();
    const QString portText = ui->udp_port_d->text();
    const QString target = ip + QLatin1Char(':') + portText;
    if (ui->udp_send_obj->findText(target, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        ui->udp_send_obj->addItem(target);

    const QString text = ui->udp_textEdit->toPlainText();
    if (text.isEmpty())
        return;
    const QByteArray bytes = net_sendBytes(text, ui->ckHexSendUdp->isChecked());
    // A refused datagram reports its error; it is not shown as sent.
    if (udpSocket->writeDatagram(bytes, QHostAddress(ip), portText.toUShort()) >= 0) {
        const bool hex = ui->ckHexReceiveUdp->isChecked();
        udpLog->append(QStringLiteral("<font color=\"Green \">[%1:%2] %3</font><br>")
                           .arg(net_local_ip(), QString::number(udpSocket->localPort()),
                                net_timeStamp()),
                       bytes, hex ? NetForm::Hex : NetForm::EchoText, QStringLiteral(" "));
    }
    if (ui->udp_send_clean->isChecked())
        ui->udp_textEdit->clear();
}

void MainWindow::on_udp_rx_clean_clicked()
{
    udpLog->clear();
}

void MainWindow::on_udp_tx_clean_clicked()
{
    ui->udp_textEdit->clear();
}
