// The one-second port scan: port lists, statistics title, capture flushing
// and the version-age reminder.
#include "testmain.h"
#include "comscan.h"
#include "dialoganswers.h"
#include "mainwindow.h"
#include "ptypair.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QTimer>

#include <memory>
#include <unistd.h>

class TestComScan : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reminderTicks_data();
    void reminderTicks();
    void portListsFollowPorts();
    void captureFlushedFromSixthRun();
    void vanishedPortClosedAndRelinked_data();
    void vanishedPortClosedAndRelinked();
    void runWaitingInBoxBlocksOthers();

private:
    void makeWindow(const QStringList &ports);
    void scan() { QMetaObject::invokeMethod(w.get(), "com_scan"); }

    std::unique_ptr<DialogAnswers> answers;
    std::unique_ptr<MainWindow> w;
    Ui::MainWindow *ui = nullptr;
    QTemporaryDir dir;
};

void TestComScan::init()
{
    QFile::remove(QStringLiteral("soft_cfg.bin"));
    answers.reset(new DialogAnswers);
}

void TestComScan::cleanup()
{
    w.reset();
    answers.reset();
    qunsetenv("PROBEDESK_EXTRA_PORTS");
}

void TestComScan::makeWindow(const QStringList &ports)
{
    qputenv("PROBEDESK_EXTRA_PORTS", ports.join(QLatin1Char(':')).toLocal8Bit());
    w.reset(new MainWindow);
    ui = w->form();
    w->findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
}

// Dates per tick: 'n' a date after 1 May 2019, 'o' 1 May 2019 itself.
// The script is run for `ticks` ticks; `shown` lists the ticks that remind.
void TestComScan::reminderTicks_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QList<int>>("shown");
    QTest::newRow("first on tick 1801, then every 1800")
        << 5402 << QDate(2024, 1, 1) << QList<int>{1801, 3601, 5401};
    QTest::newRow("1 May 2019 ends the reminders") << 5402 << QDate(2019, 5, 1) << QList<int>{};
    QTest::newRow("2 May 2019 reminds") << 1801 << QDate(2019, 5, 2) << QList<int>{1801};
    QTest::newRow("nothing before 1801") << 1800 << QDate(2030, 1, 1) << QList<int>{};
}

void TestComScan::reminderTicks()
{
    QFETCH(int, ticks);
    QFETCH(QDate, today);
    QFETCH(QList<int>, shown);
    VersionReminder r;
    QList<int> got;
    for (int t = 1; t <= ticks; ++t)
        if (r.tick(today))
            got << t;
    QCOMPARE(got, shown);

    // An old date at the due tick stops the reminders even if the clock moves on.
    VersionReminder stopped;
    for (int t = 1; t <= 1801; ++t)
        QVERIFY(!stopped.tick(QDate(2019, 4, 30)));
    for (int t = 0; t < 4000; ++t)
        QVERIFY(!stopped.tick(QDate(2030, 1, 1)));
}

void TestComScan::portListsFollowPorts()
{
    PtyPair a, b;
    QVERIFY(a.open());
    QVERIFY(b.open());
    makeWindow({a.slavePath(), b.slavePath()});
    QComboBox *const boxes[] = {ui->uart_portBox, ui->car_portBox, ui->gsm_portBox,
                                ui->gps_portBox};
    scan();
    ui->uart_portBox->setCurrentIndex(ui->uart_portBox->findText(b.slavePath()));
    ui->gsm_portBox->setCurrentIndex(ui->gsm_portBox->findText(a.slavePath()));
    scan();
    for (QComboBox *box : boxes) {
        QVERIFY(box->findText(a.slavePath()) >= 0);
        QVERIFY(box->findText(b.slavePath()) >= 0);
    }
    QCOMPARE(ui->uart_portBox->currentText(), b.slavePath());
    QCOMPARE(ui->uart_portBox->toolTip(), b.slavePath());

    // The serial terminal's port vanishes while open: closed, and its box
    // is left without a current item.
    ui->uart_OpenCloseButton->click();
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    QFile::remove(b.slavePath());
    scan();
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("打开串口"));
    QCOMPARE(ui->uart_portBox->currentIndex(), -1);
    QCOMPARE(ui->uart_portBox->toolTip(), QString());
    QCOMPARE(ui->gsm_portBox->currentText(), a.slavePath());
    for (QComboBox *box : boxes)
        QCOMPARE(box->findText(b.slavePath()), -1);
    QVERIFY(answers->boxes.isEmpty());

    // Statistics: totals and the bytes of the last second.
    QCOMPARE(ui->uart_recvgroup->title(),
             QStringLiteral("接收区：共接收0字节，速度0字节/秒。共发送0字节。"));
}

void TestComScan::captureFlushedFromSixthRun()
{
    PtyPair pty, modem;
    QVERIFY(pty.open());
    QVERIFY(modem.open());
    makeWindow({pty.slavePath(), modem.slavePath()});
    const QString path = dir.filePath(QStringLiteral("flush.bin"));
    ui->uart_fileEdit->setText(path);
    ui->uart_file_ck->setChecked(true);
    ui->uart_portBox->setCurrentIndex(ui->uart_portBox->findText(pty.slavePath()));
    ui->uart_OpenCloseButton->click();
    const QString gsmPath = dir.filePath(QStringLiteral("flush_gsm.bin"));
    ui->gsm_fileEdit->setText(gsmPath);
    ui->gsm_file_ck->setChecked(true);
    ui->gsm_portBox->setCurrentIndex(ui->gsm_portBox->findText(modem.slavePath()));
    ui->gsm_OpenCloseButton->click();
    QCOMPARE(ui->gsm_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    ::write(pty.masterFd(), "small", 5);
    ::write(modem.masterFd(), "OK\r\n", 4);
    QTRY_COMPARE_WITH_TIMEOUT(ui->uart_recvEdit->toPlainText(), QStringLiteral("small"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(ui->gsm_recvEdit->toPlainText().contains(QStringLiteral("OK")),
                             10000);
    for (int run = 1; run <= 5; ++run) {
        scan();
        QCOMPARE(QFileInfo(path).size(), qint64(0));
        QCOMPARE(QFileInfo(gsmPath).size(), qint64(0));
    }
    scan();
    QCOMPARE(QFileInfo(path).size(), qint64(5));
    QCOMPARE(QFileInfo(gsmPath).size(), qint64(4));
    ui->uart_file_ck->setChecked(false);
    ui->gsm_file_ck->setChecked(false);
}

// A port whose name leaves the list while it is open is closed by the scan
// and marked lost; when the name comes back the page's "出错重连" decides.
void TestComScan::vanishedPortClosedAndRelinked_data()
{
    QTest::addColumn<bool>("car");
    QTest::addColumn<bool>("relink");
    QTest::newRow("serial terminal, relink") << false << true;
    QTest::newRow("serial terminal, no relink") << false << false;
    QTest::newRow("smart car, relink") << true << true;
    QTest::newRow("smart car, no relink") << true << false;
}

void TestComScan::vanishedPortClosedAndRelinked()
{
    QFETCH(bool, car);
    QFETCH(bool, relink);
    PtyPair pty;
    QVERIFY(pty.open());
    // Port objects live on after their window: a name of its own per run.
    static int run = 0;
    const QString link = dir.filePath(QStringLiteral("ttyScan%1").arg(run++));
    QVERIFY(QFile::link(pty.slaveDevice(), link));
    makeWindow({link});
    QComboBox *box = car ? ui->car_portBox : ui->uart_portBox;
    QPushButton *button = car ? ui->car_OpenCloseButton : ui->uart_OpenCloseButton;
    (car ? ui->car_is_relink_check : ui->uart_is_relink_check)->setChecked(relink);
    scan();
    box->setCurrentIndex(box->findText(link));
    button->click();
    QCOMPARE(button->text(), QStringLiteral("关闭串口"));

    QVERIFY(QFile::remove(link));
    scan();
    QCOMPARE(button->text(), QStringLiteral("打开串口"));
    QCOMPARE(box->currentIndex(), -1);
    scan();
    QCOMPARE(button->text(), QStringLiteral("打开串口"));

    QVERIFY(QFile::link(pty.slaveDevice(), link));
    scan();
    QCOMPARE(button->text(), relink ? QStringLiteral("关闭串口") : QStringLiteral("打开串口"));
    // A box left without a current item takes the first port when refilled.
    if (!relink)
        QCOMPARE(box->currentIndex(), 0);
    if (relink) {
        QCOMPARE(box->currentText(), link);
        // Open again on its own: a close by the user ends the relinking.
        button->click();
        scan();
        QCOMPARE(button->text(), QStringLiteral("打开串口"));
    }
    QVERIFY(answers->boxes.isEmpty());
}

// While a run waits in a message box, further ticks do nothing.
void TestComScan::runWaitingInBoxBlocksOthers()
{
    PtyPair pty;
    QVERIFY(pty.open());
    static int run = 0;
    const QString link = dir.filePath(QStringLiteral("ttyBusy%1").arg(run++));
    QVERIFY(QFile::link(pty.slaveDevice(), link));
    makeWindow({link});
    scan();
    ui->uart_portBox->setCurrentIndex(ui->uart_portBox->findText(link));
    ui->uart_iserror_check->setChecked(false);
    ui->uart_OpenCloseButton->click();
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("关闭串口"));

    QStringList titles;
    QStringList shownDuring;
    Dialogs::setBoxHandler([&](const Dialogs::Box &b) {
        titles << b.text;
        ui->uart_recvgroup->setTitle(QStringLiteral("waiting"));
        scan();
        shownDuring << ui->uart_recvgroup->title();
        return int(QMessageBox::Ok);
    });
    QVERIFY(QFile::remove(link));
    scan();
    QCOMPARE(titles, QStringList{QStringLiteral("端口已卸载！")});
    QCOMPARE(shownDuring, QStringList{QStringLiteral("waiting")});
    // The run itself went on after the box.
    QVERIFY(ui->uart_recvgroup->title().startsWith(QStringLiteral("接收区：")));
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("打开串口"));
    answers.reset(new DialogAnswers);
}

PD_TEST_MAIN(TestComScan)
#include "test_comscan.moc"
