// Shared set-up of the GPS tab tests: a window whose port box lists a
// pseudo-terminal (the serial board), a TCP server for loopback boards, the
// offline map page, and small readers of the views.
#ifndef TEST_GPS_WINDOW_H
#define TEST_GPS_WINDOW_H

#include "dialoganswers.h"
#include "mainwindow.h"
#include "ptypair.h"
#include "stallprobe.h"
#include "ui_mainwindow.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QtTest>

#include <memory>

// Wraps a body as "$body*XX\r\n", where XX is the XOR of every body byte as two upper-case hex
// digits. rightJustified pads sums below 0x10, so a body of "A" (0x41) gives "$A*41\r\n" and a sum
// of 0x05 gives "*05".
inline QByteArray nmea(const QByteArray &body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

// Tests wait until this marker shows in the receive view. The leading line end closes any
// unfinished line the test sent before it, so the marker arrives on a line of its own.
const QByteArray kEnd = "\r\nEND-OF-INPUT\r\n";

// Binds port 0 to get a port number from the system. The server closes when probe goes out of
// scope on return, so the port is free again for the window's own server. If listen fails,
// serverPort is 0, which startListening checks.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

// Walks all subfolders and includes hidden files. The list is sorted, so comparisons do not depend
// on the order the directory walk returns.
inline QStringList filesBelow(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// A file that cannot be opened reads as an empty array, so a missing file and an empty file look
// the same to callers.
inline QByteArray fileContent(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sanitizer builds keep freed memory aside for a while, so resident sizes
// tell nothing about what the program holds there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif

// Mixed into each window test class, whose init and cleanup call startWindow and stopWindow. Every
// other member needs startWindow to have run first.
struct GpsWindow {
    std::unique_ptr<DialogAnswers> answers;
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<MainWindow> w;
    // Owned by w; valid only between startWindow and stopWindow.
    Ui::MainWindow *ui = nullptr;
    // Zero until startListening picks a port.
    quint16 port = 0;

    // A fresh window on the GPS tab with its map page ready.
    void startWindow()
    {
        // Removes output from earlier runs, so files found afterwards belong to this test.
        QDir(QStringLiteral("gps_files")).removeRecursively();
        QFile::remove(QStringLiteral("save.jpg"));
        answers.reset(new DialogAnswers);
        pty.reset(new PtyPair);
        QVERIFY(pty->open());
        // Set before the window is built; openSerial then expects the slave path to be listed in
        // the port box.
        qputenv("PROBEDESK_EXTRA_PORTS", pty->slavePath().toLocal8Bit());
        w.reset(new MainWindow);
        ui = w->form();
        // Stops the window's timer named comScanTimer. The window must have such a child, or this
        // dereferences null.
        w->findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
        w->show();
        ui->tabWidget_main->setCurrentWidget(ui->gps_tab);
        // Waits until the map page has defined fixed_position and a map object, so tests can call
        // into it.
        QTRY_VERIFY(js(QStringLiteral("typeof fixed_position === 'function' && !!map")).toBool());
    }

    void stopWindow()
    {
        // Torn down in reverse order of creation: the window goes while the terminal pair it may
        // have open still exists. The variable is cleared last.
        w.reset();
        pty.reset();
        answers.reset();
        qunsetenv("PROBEDESK_EXTRA_PORTS");
    }

    // Runs code in the map page's main frame and hands back its result.
    QVariant js(const QString &code)
    {
        return ui->webView_gps->page()->mainFrame()->evaluateJavaScript(code);
    }

    QString viewText() const { return ui->recvEdit_gps->toPlainText(); }

    void waitShown(const QString &marker = QStringLiteral("END-OF-INPUT"), int timeoutMs = 10000)
    {
        QTRY_VERIFY_WITH_TIMEOUT(viewText().contains(marker), timeoutMs);
    }

    QLabel *label(const QString &name) { return w->findChild<QLabel *>(name); }

    void openSerial()
    {
        // findText needs an exact match and returns -1 when the slave path is not listed.
        const int idx = ui->gps_portBox->findText(pty->slavePath());
        QVERIFY(idx >= 0);
        ui->gps_portBox->setCurrentIndex(idx);
        ui->openCloseButton_gps->click();
        // The button's caption switches only once the port has opened, so this checks the open
        // succeeded.
        QCOMPARE(ui->openCloseButton_gps->text(), QStringLiteral("关闭串口"));
    }

    void sendSerial(const QByteArray &bytes) { QVERIFY(pty->write(bytes)); }

    void startListening()
    {
        // A result of 0 means no port could be found; the next line fails the test in that case.
        port = freePort();
        QVERIFY(port != 0);
        // Switches gps_com to its second entry before the server fields are set and the start
        // button is clicked.
        ui->gps_com->setCurrentIndex(1);
        ui->gps_tcp_port_s->setValue(port);
        ui->gps_tcp_server_link->click();
        // The caption reads "停止" only after the server is listening.
        QCOMPARE(ui->gps_tcp_server_link->text(), QStringLiteral("停止"));
    }
};

#endif
