// The whole main window with every page at work: serial ports open and
// receiving, capture files on, a file being sent, TCP server listening with a
// client, TCP client connected, UDP bound. The window is shown, closed by the
// user inside the event loop and destroyed as main() does it, while the far
// ends keep sending. Shared by both editions' tests.
#ifndef WHOLEWINDOW_H
#define WHOLEWINDOW_H

#include "dialoganswers.h"
#include "mainwindow.h"
#include "netpeer.h"
#include "ptypair.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace WholeWindow {

// One far end of a pseudo-terminal: sends a repeating text, slice by slice,
// without blocking, and keeps what the program sends back.
struct Feeder {
    PtyPair pty;
    QByteArray line;
    QByteArray sent;
    QByteArray received;

    bool open(const QByteArray &text)
    {
        line = text;
        if (!pty.open())
            return false;
        ::fcntl(pty.masterFd(), F_SETFL, ::fcntl(pty.masterFd(), F_GETFL) | O_NONBLOCK);
        return true;
    }
    void tick()
    {
        char buf[4096];
        ssize_t got;
        while ((got = ::read(pty.masterFd(), buf, sizeof buf)) > 0)
            received.append(buf, int(got));
        const QByteArray next = line + QByteArray::number(sent.size()) + "\r\n";
        const ssize_t n = ::write(pty.masterFd(), next.constData(), size_t(next.size()));
        if (n > 0)
            sent += next.left(int(n));
    }
};

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void selectPort(QComboBox *box, const PtyPair &pty)
{
    box->setCurrentIndex(box->findText(pty.slavePath()));
    QCOMPARE(box->currentText(), pty.slavePath());
}

// gpsOverTcp: the GPS page takes its sentences from a TCP client instead of
// its serial port.
inline void closeWhileEverythingRuns(bool gpsOverTcp)
{
    qputenv("MAKER_UPDATE_URL", "http://127.0.0.1:9");
    qputenv("MAKER_FIRMWARE_URL", "http://127.0.0.1:9");
    QFile::remove(QStringLiteral("soft_cfg.bin"));
    const QString uartCapture = QStringLiteral("uart_capture.bin");
    const QString gsmCapture = QStringLiteral("gsm_capture.bin");
    QFile::remove(uartCapture);
    QFile::remove(gsmCapture);

    Feeder uart, car, gsm, gps;
    QVERIFY(uart.open("terminal line "));
    QVERIFY(car.open(QByteArray("\x01\xfe\x00\x11", 4)));
    QVERIFY(gsm.open("OK "));
    QVERIFY(gps.open("$GPGGA,000000.00,,,,,0,00,,,M,,M,,*"));
    qputenv("PROBEDESK_EXTRA_PORTS",
            QStringList{uart.pty.slavePath(), car.pty.slavePath(), gsm.pty.slavePath(),
                        gps.pty.slavePath()}
                .join(QLatin1Char(':'))
                .toLocal8Bit());

    DialogAnswers answers;
    auto *w = new MainWindow;
    Ui::MainWindow *ui = w->form();

    // Serial terminal: 9600 baud, hex display, echo-back, timed sending, capture.
    selectPort(ui->uart_portBox, uart.pty);
    ui->uart_baudRateBox->setCurrentIndex(3);
    ui->uart_recvHex_ck->setChecked(true);
    ui->uart_revecho->setChecked(true);
    ui->uart_fileEdit->setText(uartCapture);
    ui->uart_file_ck->setChecked(true);
    ui->uart_OpenCloseButton->click();
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    ui->uart_sendEdit->setPlainText(QStringLiteral("tick"));
    ui->uart_sendtime_ms->setValue(20);
    ui->uart_sendtimer_ck->setChecked(true);

    selectPort(ui->car_portBox, car.pty);
    ui->car_baudRateBox->setCurrentIndex(4);
    ui->car_OpenCloseButton->click();
    QCOMPARE(ui->car_OpenCloseButton->text(), QStringLiteral("关闭串口"));

    selectPort(ui->gsm_portBox, gsm.pty);
    ui->gsm_baudRateBox->setCurrentIndex(5);
    ui->gsm_fileEdit->setText(gsmCapture);
    ui->gsm_file_ck->setChecked(true);
    ui->gsm_OpenCloseButton->click();
    QCOMPARE(ui->gsm_OpenCloseButton->text(), QStringLiteral("关闭串口"));

    TcpPeer gpsClient;
    quint16 gpsServerPort = 0;
    if (gpsOverTcp) {
        gpsServerPort = unusedTcpPort();
        ui->gps_com->setCurrentIndex(1);
        ui->gps_tcp_port_s->setValue(gpsServerPort);
        ui->gps_tcp_server_link->click();
        QCOMPARE(ui->gps_tcp_server_link->text(), QStringLiteral("停止"));
        QVERIFY(gpsClient.connectTo(gpsServerPort));
    } else {
        selectPort(ui->gps_portBox, gps.pty);
        ui->openCloseButton_gps->click();
        QCOMPARE(ui->openCloseButton_gps->text(), QStringLiteral("关闭串口"));
    }

    const quint16 serverPort = unusedTcpPort();
    ui->tcp_port_s->setValue(serverPort);
    ui->tcp_server_link->click();
    QCOMPARE(ui->tcp_server_link->text(), QStringLiteral("停止"));
    TcpPeer serverClient;
    QVERIFY(serverClient.connectTo(serverPort));

    TcpListenPeer listener;
    QVERIFY(listener.listen());
    ui->tcp_ip_c->setText(QStringLiteral("127.0.0.1"));
    ui->tcp_port_c->setValue(listener.port());
    ui->tcp_client_link->click();
    TcpPeer clientServer;
    QTRY_VERIFY(clientServer.isOpen() || listener.accept(clientServer));
    QTRY_COMPARE(ui->tcp_client_link->text(), QStringLiteral("断开"));

    quint16 udpPort = 0;
    {
        UdpPeer probe;
        QVERIFY(probe.bind());
        udpPort = probe.port();
    }
    ui->udp_port_c->setValue(udpPort);
    ui->udp_link->click();
    QCOMPARE(ui->udp_link->text(), QStringLiteral("断开"));
    UdpPeer udpPeer;
    QVERIFY(udpPeer.bind());

    // The far ends keep talking until after the window has gone.
    int ticks = 0;
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] {
        for (Feeder *f : {&uart, &car, &gsm, &gps})
            f->tick();
        const QByteArray text = "net " + QByteArray::number(++ticks) + "\n";
        serverClient.send(text);
        clientServer.send(text);
        if (gpsOverTcp)
            gpsClient.send("$GPGGA,000000.00,,,,,0,00,,,M,,M,,*66\r\n");
        udpPeer.sendTo(udpPort, text);
        serverClient.poll();
        clientServer.poll();
        gpsClient.poll();
    });
    sender.start(10);

    // A file goes out in small timed pieces: the close comes while its
    // sending waits between two of them.
    {
        QFile big(QStringLiteral("slow_send.bin"));
        QVERIFY(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
        big.write(QByteArray(64 * 1024, 'f'));
    }
    ui->uart_sendfileEdit->setText(QStringLiteral("slow_send.bin"));
    ui->uart_file_everynum->setValue(64);
    ui->uart_file_everytime->setValue(10);
    QTimer::singleShot(200, w, [&] { ui->uart_sendfile->click(); });

    // The user closes the window once the port scan has run with everything
    // open; main() then leaves its event loop and destroys the window.
    bool closedByUser = false;
    QString uartShown;
    int fileSentAtClose = 0;
    QTimer::singleShot(1500, w, [&] {
        uartShown = ui->uart_recvEdit->toPlainText();
        uart.tick();
        fileSentAtClose = uart.received.count('f');
        closedByUser = true;
        w->close();
    });
    QTimer::singleShot(20000, qApp, &QCoreApplication::quit);
    w->show();
    qApp->exec();
    QVERIFY(closedByUser);
    QVERIFY(!uartShown.isEmpty());
    QVERIFY(fileSentAtClose > 0 && fileSentAtClose < 64 * 1024);
    delete w;
    QTest::qWait(300);
    sender.stop();
    // The file's sending ended with the window.
    QVERIFY(uart.received.count('f') < 64 * 1024);

    QVERIFY(answers.boxes.isEmpty());

    // Settings written back, with the changes made during the run.
    const QByteArray cfg = fileBytes(QStringLiteral("soft_cfg.bin"));
    QCOMPARE(cfg.size(), 332);
    QCOMPARE(qFromLittleEndian<qint32>(cfg.constData()), 119);
    QCOMPARE(cfg.mid(12, 6), QByteArray("\x00\x01\x02\x03\x04\x05", 6));
    QCOMPARE(int(cfg[19]), 3);
    QCOMPARE(int(cfg[24]), 4);
    QCOMPARE(int(cfg[296]), 5);

    // Capture files complete up to the last poll: each is what the device
    // sent, from the start and without a gap.
    const QByteArray uartCaptured = fileBytes(uartCapture);
    QVERIFY(!uartCaptured.isEmpty());
    QVERIFY(uart.sent.startsWith(uartCaptured));
    const QByteArray gsmCaptured = fileBytes(gsmCapture);
    QVERIFY(!gsmCaptured.isEmpty());
    QVERIFY(gsm.sent.startsWith(gsmCaptured));

    // Every socket of the window is closed: peers see the end, the ports
    // are free again.
    QTRY_VERIFY(serverClient.closedByPeer());
    QTRY_VERIFY(clientServer.closedByPeer());
    TcpPeer late;
    QVERIFY(!late.connectTo(serverPort));
    if (gpsOverTcp) {
        QTRY_VERIFY(gpsClient.closedByPeer());
        QVERIFY(!late.connectTo(gpsServerPort));
    }
    UdpPeer rebind;
    QVERIFY(rebind.bind(udpPort));
    qunsetenv("PROBEDESK_EXTRA_PORTS");
}

} // namespace WholeWindow

#endif
