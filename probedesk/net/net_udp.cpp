// Network tab: UDP page.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "net/netlog.h"
#include "net/nettext.h"
#include "net/udpreader.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace {

// Asked for; the system may grant less. It covers bursts while the reader
// waits for the processor.
const int kUdpReceiveBuffer = 8 * 1024 * 1024;

} // namespace

// Receiving goes through UdpReader on its own copy of the descriptor, while udpSocket only binds,
// sends and reports errors. The log, socket and reader must all exist before any button handler
// runs.
void MainWindow::udp_init()
{
    ui->udp_ip_c->setText(net_local_ip());
    ui->udp_port_c->setValue(6000);
    udpLog = new NetLog(ui->txtDataUdp);

    udpSocket = new QUdpSocket(this);
    // Send stays off until a bind succeeds; udp_setBound(true) turns it on.
    ui->udp_send->setEnabled(false);
    // Datagrams come through the reader's thread; the socket binds and sends.
    udpReader = new UdpReader(this);
    connect(udpReader, &UdpReader::arrived, this, &MainWindow::UdpReadData);
    // The reader is stopped first so its thread has ended and nothing more enters its queue.
    // UdpReadData then shows what arrived before the error, ahead of the error line.
    connect(udpReader, &UdpReader::failed, this, [this](int error) {
        udpReader->stop();
        UdpReadData();
        udpLog->append(QStringLiteral("<font color=\"SteelBlue \">错误,原因:%1</font>")
                           .arg(qt_error_string(error).toHtmlEscaped()));
        udpSocket->abort();
        udp_setBound(false);
    });
    // Errors from bind and send come here as well; UdpReadError decides which of them close the
    // page.
    connect(udpSocket, &QAbstractSocket::errorOccurred, this, &MainWindow::UdpReadError);

    ui->udp_ip_d->setText(net_local_ip());
    ui->udp_port_d->setValue(6001);
}

// The button text is also the state: on_udp_link_clicked compares against the same text set here
// for false, so the two must stay identical.
void MainWindow::udp_setBound(bool bound)
{
    ui->udp_link->setText(bound ? tr("断开") : tr("打开"));
    ui->udp_send->setEnabled(bound);
}

void MainWindow::on_udp_link_clicked()
{
    if (ui->udp_link->text() == tr("打开")) {
        // Text that does not parse as a port gives 0.
        const quint16 port = ui->udp_port_c->text().toUShort();
        // A refused bind reports its error too; the line below says it.
        udpBinding = true;
        const bool ok = udpSocket->bind(QHostAddress::AnyIPv4, port);
        // bind returns synchronously, so the flag only covers errors raised during that call.
        udpBinding = false;
        if (!ok) {
            udpSocket->abort();
            udpLog->append(QStringLiteral("<font color=\"SteelBlue \">打开端口失败</font>"));
            return;
        }
        udpSocket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kUdpReceiveBuffer);
        // On failure the socket is aborted, so it is never left bound without a reader.
        if (!udpReader->start(int(udpSocket->socketDescriptor()))) {
            udpSocket->abort();
            udpLog->append(QStringLiteral("<font color=\"SteelBlue \">打开端口失败</font>"));
            return;
        }
        udp_setBound(true);
        udpLog->append(QStringLiteral("<font color=\"SteelBlue \">打开端口成功</font>"));
    } else {
        // What was taken in before still shows, ahead of the notice.
        udpReader->stop();
        // stop joins the reader thread, so this drain gets everything that arrived before the
        // unbind.
        UdpReadData();
        udpSocket->disconnectFromHost();
        udp_setBound(false);
        udpLog->append(QStringLiteral("<font color=\"SteelBlue \">断开端口成功</font>"));
    }
}

void MainWindow::UdpReadError(QAbstractSocket::SocketError)
{
    // An error during bind is already reported by the bind failure message.
    if (udpBinding)
        return;
    // A refused datagram leaves the socket bound; any other loss closes the
    // page, after what came before it.
    const bool lost = udpSocket->state() != QAbstractSocket::BoundState;
    if (lost) {
        udpReader->stop();
        UdpReadData();
    }
    udpLog->append(QStringLiteral("<font color=\"SteelBlue \">错误,原因:%1</font>")
                       .arg(udpSocket->errorString().toHtmlEscaped()));
    if (lost) {
        udpSocket->abort();
        udp_setBound(false);
    }
}

void MainWindow::UdpReadData()
{
    // take swaps the reader's queue out; the reference stays valid until the next take or start.
    const UdpReader::Batch &batch = udpReader->take();
    const bool hex = ui->ckHexReceiveUdp->isChecked();
    const NetForm form = hex ? NetForm::Hex : NetForm::RecvText;
    const QString format = hex ? QStringLiteral("<font color=\"Blue \">[%1:%2] %3 HEX</font><br>")
                               : QStringLiteral("<font color=\"Blue \">[%1:%2] %3</font><br>");
    const QString time = net_timeStamp();
    const QString tail = QStringLiteral(" ");
    QString head;
    quint32 headAddress = 0;
    // No datagram carries port -1, so the first one always builds a head.
    int headPort = -1;
    for (const UdpReader::Datagram &d : batch.datagrams) {
        // Drops counted before this datagram are passed first, so their notice precedes its line.
        udpLog->skipLines(d.droppedBefore, d.droppedBytes);
        // A stream of datagrams mostly comes from one sender.
        if (d.address != headAddress || d.port != headPort) {
            headAddress = d.address;
            headPort = d.port;
            head = format.arg(QHostAddress(d.address).toString(), QString::number(d.port), time);
        }
        udpLog->append(head, batch.bytes.mid(d.offset, d.size), form, tail);
    }
    // Drops after the last kept datagram still reach the log, even when the batch holds none.
    udpLog->skipLines(batch.droppedAfter, batch.droppedAfterBytes);
}

void MainWindow::on_udp_send_obj_currentIndexChanged(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // Items are "ip:port" as added by on_udp_send_clicked; text with no colon is ignored.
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
    // Each target is added to the list once, even if the send that follows fails or has nothing to
    // send.
    if (ui->udp_send_obj->findText(target, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        ui->udp_send_obj->addItem(target);

    const QString text = ui->udp_textEdit->toPlainText();
    if (text.isEmpty())
        return;
    const QByteArray bytes = net_sendBytes(text, ui->ckHexSendUdp->isChecked());
    // A refused datagram reports its error; it is not shown as sent.
    if (udpSocket->writeDatagram(bytes, QHostAddress(ip), portText.toUShort()) >= 0) {
        // The echo follows the receive hex box, not the send one.
        const bool hex = ui->ckHexReceiveUdp->isChecked();
        udpLog->append(QStringLiteral("<font color=\"Green \">[%1:%2] %3</font><br>")
                           .arg(net_local_ip(), QString::number(udpSocket->localPort()),
                                net_timeStamp()),
                       bytes, hex ? NetForm::Hex : NetForm::EchoText, QStringLiteral(" "));
    }
    // The box is cleared whether or not the datagram went out.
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
