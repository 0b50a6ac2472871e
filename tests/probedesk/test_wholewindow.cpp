// The main window closed and destroyed while every page is at work.
#include "testmain.h"
#include "qextserialport.h"
#include "wholewindow.h"

#include <QDirIterator>
#include <QSet>

namespace {

// Lock files that name `portPath`, in the folders QSerialPort locks in.
QStringList lockFiles(const QString &portPath)
{
    // The slave path with every '/' turned into '_' is the tail a lock file name must end with,
    // e.g. "/dev/pts/3" gives "_dev_pts_3".
    const QString tail = QString(portPath).replace(QLatin1Char('/'), QLatin1Char('_'));
    // Canonical paths in a set count a file once even when two of the listed folders lead to the
    // same place.
    QSet<QString> found;
    for (const char *dir : {"/var/lock", "/run/lock", "/etc/locks", "/var/spool/locks",
                            "/var/spool/uucp", "/tmp"}) {
        QDirIterator it(QString::fromLatin1(dir), {QStringLiteral("LCK..*")}, QDir::Files);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            if (info.fileName().endsWith(tail))
                found.insert(info.canonicalFilePath());
        }
    }
    return found.values();
}

} // namespace

class TestWholeWindow : public QObject
{
    Q_OBJECT
private slots:
    void closeWhileEverythingRuns_data();
    void closeWhileEverythingRuns();
    void portsClosedAtExit();
};

void TestWholeWindow::closeWhileEverythingRuns_data()
{
    QTest::addColumn<bool>("gpsOverTcp");
    QTest::newRow("GPS on its serial port") << false;
    QTest::newRow("GPS from a TCP client") << true;
}

void TestWholeWindow::closeWhileEverythingRuns()
{
    QFETCH(bool, gpsOverTcp);
    // The whole scenario runs in WholeWindow::closeWhileEverythingRuns, once with GPS on serial
    // and once over TCP.
    WholeWindow::closeWhileEverythingRuns(gpsOverTcp);
}

// The four serial pages' ports, open when the window goes, are closed with
// it: their lock files are gone and the devices can be opened again.
void TestWholeWindow::portsClosedAtExit()
{
    // MAKER_UPDATE_URL is pointed at port 9 on the local host before the window is built.
    qputenv("MAKER_UPDATE_URL", "http://127.0.0.1:9");
    QFile::remove(QStringLiteral("soft_cfg.bin"));
    PtyPair uart, car, gsm, gps;
    for (PtyPair *p : {&uart, &car, &gsm, &gps})
        QVERIFY(p->open());
    // All four slave paths go into PROBEDESK_EXTRA_PORTS, joined with ':'.
    qputenv("PROBEDESK_EXTRA_PORTS",
            QStringList{uart.slavePath(), car.slavePath(), gsm.slavePath(), gps.slavePath()}
                .join(QLatin1Char(':'))
                .toLocal8Bit());
    DialogAnswers answers;
    // The window is created with new so it can be deleted while all four ports are open.
    auto *w = new MainWindow;
    Ui::MainWindow *ui = w->form();
    const struct {
        QComboBox *box;
        QPushButton *button;
        PtyPair *pty;
    } pages[] = {{ui->uart_portBox, ui->uart_OpenCloseButton, &uart},
                 {ui->car_portBox, ui->car_OpenCloseButton, &car},
                 {ui->gsm_portBox, ui->gsm_OpenCloseButton, &gsm},
                 {ui->gps_portBox, ui->openCloseButton_gps, &gps}};
    // locked stays true only if every page's open left exactly one lock file naming its device.
    bool locked = true;
    for (const auto &page : pages) {
        WholeWindow::selectPort(page.box, *page.pty);
        page.button->click();
        QCOMPARE(page.button->text(), QStringLiteral("关闭串口"));
        locked = locked && lockFiles(page.pty->slavePath()).size() == 1;
    }
    // Deleting the window with four ports open is the step under test; it must raise no message
    // box.
    delete w;
    QVERIFY(answers.boxes.isEmpty());

    for (const auto &page : pages) {
        const QString path = page.pty->slavePath();
        QVERIFY2(lockFiles(path).isEmpty(), qPrintable(path));
        QextSerialPort again(path, QextSerialPort::Polling);
        // Each device must open again once the window is gone.
        QVERIFY2(again.open(QIODevice::ReadWrite), qPrintable(path));
        again.close();
    }
    qunsetenv("PROBEDESK_EXTRA_PORTS");
    // Where no lock file was ever seen, the lock check proves nothing, so the test is marked
    // skipped after the reopen checks pass.
    if (!locked)
        QSKIP("no lock folder taken: only the reopening was checked");
}

PD_TEST_MAIN(TestWholeWindow)
#include "test_wholewindow.moc"
