// The serial terminal page against a pseudo-terminal standing in for the
// device: settings, open and close, loss and return of the port, receive
// display, echo-back and capture.
#include "testmain.h"
#include "dialoganswers.h"
#include "mainwindow.h"
#include "ptypair.h"
#include "ui_mainwindow.h"
#include "uart/uartcore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Repeats a to z, so every byte is a printable letter and the display can be compared with the
// Latin-1 text of any tail slice.
QByteArray pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char('a' + i % 26);
    return b;
}

// Each byte value from 0 to 255 once, to show that nothing is translated or dropped on the way
// through the tty and into the capture file.
QByteArray allBytes()
{
    QByteArray b(256, '\0');
    for (int i = 0; i < 256; ++i)
        b[i] = char(i);
    return b;
}

// The far end writing `data` from a thread of its own, non-blocking, retrying
// while the pty is full.
class BackgroundWriter
{
public:
    // Sets O_NONBLOCK on fd itself, and the flag stays after the writer ends; data is copied into
    // the thread, which writes at most 64 KiB at a time.
    BackgroundWriter(int fd, const QByteArray &data)
    {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_thread = std::thread([this, fd, data] {
            qint64 done = 0;
            while (done < data.size() && !m_stop) {
                const ssize_t n = ::write(fd, data.constData() + done,
                                          size_t(qMin<qint64>(data.size() - done, 65536)));
                if (n > 0) {
                    done += n;
                } else {
                    // A short or failed write waits up to 10 ms for POLLOUT and then tries again,
                    // so a full pty only delays the loop.
                    pollfd pfd = {fd, POLLOUT, 0};
                    ::poll(&pfd, 1, 10);
                }
            }
            std::lock_guard<std::mutex> g(m_lock);
            // True only if every byte went out; a stop request leaves it false.
            m_finished = done == data.size();
            m_cond.notify_all();
        });
    }
    ~BackgroundWriter()
    {
        // The thread checks m_stop at each loop step, so join returns within about one poll
        // timeout even if nobody reads the far side.
        m_stop = true;
        m_thread.join();
    }
    // Blocks this thread (no event loop) until all is written or `ms` ran out.
    bool waitDone(int ms)
    {
        std::unique_lock<std::mutex> g(m_lock);
        // The predicate covers spurious wakeups and returns at once if the thread has already
        // finished; with ms 0 it only reads m_finished under the lock.
        return m_cond.wait_for(g, std::chrono::milliseconds(ms), [this] { return m_finished; });
    }

private:
    std::thread m_thread;
    // Atomic because the destructor sets it while the writer thread reads it.
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_cond;
    // Guarded by m_lock and written once, when the thread ends.
    bool m_finished = false;
};

// A file that can't be opened reads as empty.
QByteArray fileContent(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestUart : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void initialState();
    void settingsReachTty_data();
    void settingsReachTty();
    void openFailure_data();
    void openFailure();
    void unplugAndReturn_data();
    void unplugAndReturn();
    void receiveDisplay_data();
    void receiveDisplay();
    void closeReadsAndShowsWholeBuffer();
    void shownAfterClearedCounters();
    void echoBack();
    void capture_data();
    void capture();
    void captureOpenFails();
    void captureWhileAsking_data();
    void captureWhileAsking();
    void captureHeldWhileAskingIsBounded();
    void plainPortName();
    void bufferBound_data();
    void bufferBound();
    void busyWindowLosesNothing();
    void refusedRateStillOpens_data();
    void refusedRateStillOpens();

private:
    // Opens the window with `pty` listed as a port and selects it.
    void start(PtyPair &pty, bool openPort = true);
    QString stats();

    std::unique_ptr<DialogAnswers> answers;
    std::unique_ptr<MainWindow> w;
    Ui::MainWindow *ui = nullptr;
    QTemporaryDir dir;
};

void TestUart::init()
{
    // Deletes soft_cfg.bin from the working folder before each test, so each window starts without
    // that file.
    QFile::remove(QStringLiteral("soft_cfg.bin"));
    // A fresh DialogAnswers per test, so the boxes and file requests the tests check start empty.
    answers.reset(new DialogAnswers);
}

void TestUart::cleanup()
{
    // The window goes first, before the DialogAnswers that was created before it; the extra port
    // list is then cleared for the next test.
    w.reset();
    answers.reset();
    qunsetenv("PROBEDESK_EXTRA_PORTS");
}

void TestUart::start(PtyPair &pty, bool openPort)
{
    // Set before the window is built, because the port list is already checked straight after
    // construction.
    qputenv("PROBEDESK_EXTRA_PORTS", pty.slavePath().toLocal8Bit());
    w.reset(new MainWindow);
    ui = w->form();
    // Stopping the periodic scan keeps the port list still; stats() runs the scan by hand when a
    // test needs one.
    w->findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
    ui->uart_portBox->setCurrentIndex(ui->uart_portBox->findText(pty.slavePath()));
    // findText gives -1 when the pty is not listed, and the check fails here; a failing check only
    // returns from start, so the calling test goes on.
    QCOMPARE(ui->uart_portBox->currentText(), pty.slavePath());
    if (openPort) {
        ui->uart_OpenCloseButton->click();
        QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    }
}

QString TestUart::stats()
{
    // Calls com_scan by name through the meta-object system, then reads the receive group title;
    // the tests expect each call to refresh the counters and speed in that title.
    QMetaObject::invokeMethod(w.get(), "com_scan");
    return ui->uart_recvgroup->title();
}

void TestUart::initialState()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty, false);
    QCOMPARE(ui->uart_baudRateBox->count(), 12);
    QCOMPARE(ui->uart_baudRateBox->currentText(), QStringLiteral("115200"));
    // Item data holds the number behind each text; here row 7 stands for 56000.
    QCOMPARE(ui->uart_baudRateBox->itemData(7).toInt(), 56000);
    QCOMPARE(ui->uart_dataBitsBox->currentText(), QStringLiteral("8"));
    QCOMPARE(ui->uart_parityBox->itemText(1), QStringLiteral("奇校验"));
    QCOMPARE(ui->uart_parityBox->itemData(2).toInt(), 2);
    QCOMPARE(ui->uart_stopBitsBox->itemData(1).toInt(), 2);
    QCOMPARE(ui->uart_recvgroup->title(), QStringLiteral("接收区"));
    QCOMPARE(ui->uart_recvEdit->palette().color(QPalette::Base), QColor(Qt::black));
    QCOMPARE(ui->uart_recvEdit->palette().color(QPalette::Text), QColor(Qt::white));
    QCOMPARE(ui->uart_recvEdit->maximumBlockCount(), 800);
    QVERIFY(ui->uart_recvEdit->isReadOnly());
    QCOMPARE(ui->tabWidget_2->tabText(2), QStringLiteral("发送文件"));
    QCOMPARE(ui->uart_file_everytime->maximum(), 999999999);
    QCOMPARE(ui->uart_sendtime_ms->minimum(), 1);
    QVERIFY(ui->uart_iserror_check->isChecked());

    QWidget *const sendWidgets[] = {ui->uart_sendButton, ui->uart_sendButton10,
                                    ui->uart_sendButton_cycle, ui->uart_sendfile,
                                    ui->uart_sendtimer_ck};
    // The first pass checks the closed state and then clicks open, and the second checks the
    // reverse: send controls only while open, port and stop bits only while closed, and the
    // file-open button in both.
    for (int open = 0; open < 2; ++open) {
        for (QWidget *s : sendWidgets)
            QCOMPARE(s->isEnabled(), bool(open));
        QCOMPARE(ui->uart_portBox->isEnabled(), !open);
        QCOMPARE(ui->uart_stopBitsBox->isEnabled(), !open);
        QVERIFY(ui->uart_openfile->isEnabled());
        if (!open)
            ui->uart_OpenCloseButton->click();
    }
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    QVERIFY(answers->boxes.isEmpty());
}

void TestUart::settingsReachTty_data()
{
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("bits");
    // parityIndex is the combo row and parity the value the pty reports for it; rows 1 and 2
    // report 1 and 2.
    QTest::addColumn<int>("parityIndex");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<int>("parity");
    QTest::newRow("defaults") << "115200" << "8" << 0 << "1" << 0;
    QTest::newRow("9600 7E2") << "9600" << "7" << 2 << "2" << 2;
    QTest::newRow("1200 5O1") << "1200" << "5" << 1 << "1" << 1;
    QTest::newRow("57600 6N2") << "57600" << "6" << 0 << "2" << 0;
}

void TestUart::settingsReachTty()
{
    QFETCH(QString, baud);
    QFETCH(QString, bits);
    QFETCH(int, parityIndex);
    QFETCH(QString, stop);
    QFETCH(int, parity);
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty, false);
    ui->uart_baudRateBox->setCurrentText(baud);
    ui->uart_dataBitsBox->setCurrentText(bits);
    ui->uart_parityBox->setCurrentIndex(parityIndex);
    ui->uart_stopBitsBox->setCurrentText(stop);
    ui->uart_OpenCloseButton->click();
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    // The pty reports the line settings that the window applied when it opened.
    QCOMPARE(pty.baudRate(), baud.toInt());
    QCOMPARE(pty.dataBits(), bits.toInt());
    QCOMPARE(pty.parity(), parity);
    QCOMPARE(pty.stopBits(), stop.toInt());
}

void TestUart::openFailure_data()
{
    // named puts a path in the temporary folder that has no device behind it; quiet is the
    // error-check box. With a name a ticked box keeps the message back, but with no port at all a
    // message comes either way, with other text.
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("text");
    const QString reasons = "打开端口失败，可能的原因：\n1.端口不存在;\n2.端口被占用;\n3.端口已卸载";
    const QString none = "打开端口失败：\n端口不存在;";
    QTest::newRow("named, quiet") << true << true << QString();
    QTest::newRow("named, reported") << true << false << reasons;
    QTest::newRow("no name, quiet box still shown") << false << true << none;
    QTest::newRow("no name, reported") << false << false << none;
}

void TestUart::openFailure()
{
    QFETCH(bool, named);
    QFETCH(bool, quiet);
    QFETCH(QString, text);
    // No extra ports; the box is then cleared, so only the chosen entry, or none, is offered.
    qputenv("PROBEDESK_EXTRA_PORTS", QByteArray());
    w.reset(new MainWindow);
    ui = w->form();
    ui->uart_portBox->clear();
    if (named)
        ui->uart_portBox->addItem(dir.filePath(QStringLiteral("ttyGone")));
    ui->uart_iserror_check->setChecked(quiet);
    const QString before = ui->uart_recvEdit->toPlainText();

    ui->uart_OpenCloseButton->click();
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("打开串口"));
    QVERIFY(!ui->uart_sendButton->isEnabled());
    if (text.isEmpty()) {
        QVERIFY(answers->boxes.isEmpty());
    } else {
        QCOMPARE(answers->boxes.size(), 1);
        QCOMPARE(answers->boxes[0].title, QStringLiteral("出错啦！"));
        QCOMPARE(answers->boxes[0].text, text);
        QCOMPARE(answers->boxes[0].icon, QMessageBox::Information);
        QVERIFY(answers->boxes[0].parent == w.get());
    }
    // Only the nameless case writes a help text into the receive area; a named failure leaves the
    // area as it was.
    const QString shown = ui->uart_recvEdit->toPlainText();
    if (named) {
        QCOMPARE(shown, before);
    } else {
        QVERIFY(shown.contains(QStringLiteral(
            "COM口不存在，请检查是否插入好USB转TTL模块，是否安装好驱动。\n\nUSB转TTL模块购买链接:\nhttp://")));
        QVERIFY(shown.endsWith(QStringLiteral("/forum.php?mod=viewthread&tid=15657")));
    }
}

void TestUart::unplugAndReturn_data()
{
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("relink");
    QTest::newRow("reported, relinked") << false << true;
    QTest::newRow("quiet, relinked") << true << true;
    QTest::newRow("reported, not relinked") << false << false;
}

void TestUart::unplugAndReturn()
{
    QFETCH(bool, quiet);
    QFETCH(bool, relink);
    // The program sees one stable name whose device goes and comes back.
    PtyPair first, second;
    QVERIFY(first.open());
    // A port object is never deleted, so each run uses a name of its own.
    static int run = 0;
    const QString link = dir.filePath(QStringLiteral("ttyReturn%1").arg(run++));
    // A symlink in the temporary folder names the pty, so the same path can later lead to a second
    // pty.
    QVERIFY(QFile::link(first.slaveDevice(), link));
    qputenv("PROBEDESK_EXTRA_PORTS", link.toLocal8Bit());
    w.reset(new MainWindow);
    ui = w->form();
    w->findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
    ui->uart_portBox->setCurrentIndex(ui->uart_portBox->findText(link));
    ui->uart_iserror_check->setChecked(quiet);
    ui->uart_is_relink_check->setChecked(relink);
    ui->uart_OpenCloseButton->click();
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    stats();

    // The node goes with the device: a freed pty number may be taken at once
    // by another process, which a link to it would then name.
    first.unplug();
    QFile::remove(link);
    // The window notices the loss by itself and closes the port.
    QTRY_COMPARE_WITH_TIMEOUT(ui->uart_OpenCloseButton->text(), QStringLiteral("打开串口"), 10000);
    QVERIFY(ui->uart_portBox->isEnabled());
    QTest::qWait(50);
    // Two more scans after the loss, so the single message checked below is known not to repeat.
    stats();
    stats();
    QCOMPARE(answers->boxes.size(), quiet ? 0 : 1);
    if (!quiet) {
        QCOMPARE(answers->boxes[0].title, QStringLiteral("出错啦！"));
        QCOMPARE(answers->boxes[0].text, QStringLiteral("端口已卸载！"));
    }
    // The lost port drops out of the list.
    QCOMPARE(ui->uart_portBox->findText(link), -1);

    // The device comes back under the same name.
    QVERIFY(second.open());
    QFile::remove(link);
    QVERIFY(QFile::link(second.slaveDevice(), link));
    // One scan finds the new device under the same name; with relink ticked the window reopens the
    // port and reads from it, otherwise it only lists it.
    stats();
    QVERIFY(ui->uart_portBox->findText(link) >= 0);
    QCOMPARE(ui->uart_OpenCloseButton->text(),
             relink ? QStringLiteral("关闭串口") : QStringLiteral("打开串口"));
    if (relink) {
        QCOMPARE(ui->uart_portBox->currentText(), link);
        feedPty(second.masterFd(), "back");
        QTRY_COMPARE_WITH_TIMEOUT(ui->uart_recvEdit->toPlainText(), QStringLiteral("back"), 10000);
    }
    // The return adds no message.
    QCOMPARE(answers->boxes.size(), quiet ? 0 : 1);
}

void TestUart::receiveDisplay_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("shown");
    // In text mode a NUL shows as a space; hex mode prints each byte as two upper-case digits and
    // a space.
    QTest::newRow("text, NUL as blank") << QByteArray("A\0B", 3) << false << "A B";
    QTest::newRow("hex") << QByteArray("A\0B", 3) << true << "41 00 42 ";
    QTest::newRow("gb18030") << QByteArray("\xd6\xd0\xce\xc4", 4) << false
                             << QStringLiteral("中文");
    QTest::newRow("hex high bytes") << QByteArray("\xff\x80\x0a", 3) << true << "FF 80 0A ";

    // More lines than the area keeps: the last 800 blocks, whatever the line ends.
    const char *const ends[] = {"\r\n", "\n", "\r"};
    QByteArray lines;
    QStringList blocks;
    for (int i = 0; i < 1000; ++i) {
        lines += "line " + QByteArray::number(i) + ends[i % 3];
        blocks << QStringLiteral("line %1").arg(i);
    }
    blocks << QString();
    QTest::newRow("1000 lines, last 800 kept")
        << lines << false << QStringList(blocks.mid(blocks.size() - 800)).join('\n');
}

void TestUart::receiveDisplay()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hex);
    QFETCH(QString, shown);
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    ui->uart_recvHex_ck->setChecked(hex);
    feedPty(pty.masterFd(), bytes);
    QTRY_COMPARE_WITH_TIMEOUT(ui->uart_recvEdit->toPlainText(), shown, 10000);
    // The first scan after the data reports a speed equal to the byte count.
    QVERIFY(stats().startsWith(
        QStringLiteral("接收区：共接收%1字节，速度%1字节/秒。共发送0字节。").arg(bytes.size())));
    // Nothing has arrived since the last scan, so the speed is now 0 while the total stays.
    QCOMPARE(stats(), QStringLiteral("接收区：共接收%1字节，速度0字节/秒。共发送0字节。")
                          .arg(bytes.size()));
}

void TestUart::closeReadsAndShowsWholeBuffer()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    feedPty(pty.masterFd(), "AB");
    QTRY_COMPARE_WITH_TIMEOUT(ui->uart_recvEdit->toPlainText(), QStringLiteral("AB"), 10000);

    // Bytes that arrive after the last poll are read by the close.
    w->findChild<QTimer *>(QStringLiteral("uartReadTimer"))->stop();
    feedPty(pty.masterFd(), "CD");
    // Gives the bytes time to reach the port before the close.
    QTest::qWait(300);
    // Hex is switched on only now, and the whole area, AB included, comes back in hex, so the
    // display is rebuilt from all kept bytes, not only from the new ones.
    ui->uart_recvHex_ck->setChecked(true);
    ui->uart_OpenCloseButton->click();
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("打开串口"));
    QCOMPARE(ui->uart_recvEdit->toPlainText(), QStringLiteral("41 42 43 44 "));
    QVERIFY(stats().startsWith(QStringLiteral("接收区：共接收4字节")));
}

// Clearing the counters must not hide a reply that brings the receive count
// back to the value shown last.
void TestUart::shownAfterClearedCounters()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    feedPty(pty.masterFd(), "abc");
    QTRY_COMPARE_WITH_TIMEOUT(ui->uart_recvEdit->toPlainText(), QStringLiteral("abc"), 10000);
    ui->uart_recv_cleanButton->click();
    ui->uart_recv_cleannumButton->click();
    QCOMPARE(ui->uart_recvEdit->toPlainText(), QString());
    QVERIFY(stats().startsWith(QStringLiteral("接收区：共接收0字节，速度0字节/秒。共发送0字节。")));
    // "xyz" brings the count back to 3, the same value shown before the clearing, and must still
    // appear.
    feedPty(pty.masterFd(), "xyz");
    QTRY_COMPARE_WITH_TIMEOUT(ui->uart_recvEdit->toPlainText(), QStringLiteral("xyz"), 10000);
}

void TestUart::echoBack()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    // With echo on, every received byte is sent back.
    ui->uart_revecho->setChecked(true);
    feedPty(pty.masterFd(), allBytes());
    QTRY_VERIFY_WITH_TIMEOUT(stats().contains(QStringLiteral("共接收256字节")), 10000);
    // The far end must read all 256 bytes back, in order.
    QCOMPARE(pty.readExactly(256, 10000), allBytes());
    QVERIFY(stats().endsWith(QStringLiteral("共发送256字节。")));
}

void TestUart::capture_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<int>("answer"); // 0 确定 (append), 1 取消 (overwrite)
    QTest::addColumn<bool>("asked");
    // A null old means no file; an existing empty file is treated like a new one and raises no
    // question; -1 queues no answer.
    QTest::newRow("new file") << QByteArray() << -1 << false;
    QTest::newRow("append") << QByteArray("OLD\n") << 0 << true;
    QTest::newRow("overwrite") << QByteArray("OLD\n") << 1 << true;
    QTest::newRow("existing empty file") << QByteArray("") << -1 << false;
}

void TestUart::capture()
{
    QFETCH(QByteArray, old);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    const QString path = dir.filePath(QStringLiteral("sub/capture.bin"));
    // The folder exists, unlike the missing folder in captureOpenFails.
    QDir().mkpath(dir.filePath(QStringLiteral("sub")));
    QFile::remove(path);
    if (!old.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty, false);
    ui->uart_fileEdit->setText(QDir::toNativeSeparators(path));
    // The queued answer is taken by the append question.
    if (answer >= 0)
        answers->queueBoxAnswer(answer);
    // Capturing starts before the port is opened and stays on across a close.
    ui->uart_file_ck->setChecked(true);
    QVERIFY(ui->uart_file_ck->isChecked());
    // The question comes only for a non-empty file, once, as soon as capture is switched on.
    QCOMPARE(answers->boxes.size(), asked ? 1 : 0);
    if (asked) {
        const Dialogs::Box &b = answers->boxes[0];
        QCOMPARE(b.title, QStringLiteral("询问"));
        QCOMPARE(b.text, QStringLiteral(
            "文件非空，是否追加？\n\n确定则追加（保留原数据）,取消则覆盖（清空原数据）"));
        QCOMPARE(b.buttons, (QStringList{"确定", "取消"}));
        QCOMPARE(b.escapeIndex, 1);
        // The question has no parent window.
        QVERIFY(b.parent == nullptr);
    }
    ui->uart_OpenCloseButton->click();
    feedPty(pty.masterFd(), allBytes());
    QTRY_VERIFY_WITH_TIMEOUT(stats().contains(QStringLiteral("共接收256字节")), 10000);
    // Close, then reopen: capture stays on, so the second 256 bytes follow the first in the file.
    ui->uart_OpenCloseButton->click();
    ui->uart_OpenCloseButton->click();
    feedPty(pty.masterFd(), allBytes());
    QTRY_VERIFY_WITH_TIMEOUT(stats().contains(QStringLiteral("共接收512字节")), 10000);
    ui->uart_file_ck->setChecked(false);

    // Answer 0 keeps the old content; overwrite and the rows without a question start from an
    // empty file.
    const QByteArray kept = answer == 0 ? old : QByteArray();
    QCOMPARE(fileContent(path).toHex(), (kept + allBytes() + allBytes()).toHex());
    QVERIFY(answers->boxes.size() == (asked ? 1 : 0));
}

void TestUart::captureOpenFails()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty, false);

    // No path and the dialog cancelled.
    ui->uart_file_ck->setChecked(true);
    // An empty path asks for a save dialog; no file is queued, so opening fails, an error box
    // follows and the box unticks.
    QVERIFY(!ui->uart_file_ck->isChecked());
    QCOMPARE(answers->fileRequests.size(), 1);
    QCOMPARE(answers->fileRequests[0].kind, Dialogs::FileKind::Save);
    QCOMPARE(answers->fileRequests[0].caption, QStringLiteral("保存文件"));
    QCOMPARE(answers->fileRequests[0].filter, QStringLiteral("所有文件(*.*)"));
    QCOMPARE(answers->boxes.size(), 1);
    QCOMPARE(answers->boxes[0].title, QStringLiteral("错误"));
    QCOMPARE(answers->boxes[0].text, QStringLiteral("打开文件失败"));
    QCOMPARE(answers->boxes[0].icon, QMessageBox::Critical);

    // A path in a folder that does not exist.
    ui->uart_fileEdit->setText(dir.filePath(QStringLiteral("missing/x.bin")));
    ui->uart_file_ck->setChecked(true);
    QVERIFY(!ui->uart_file_ck->isChecked());
    QCOMPARE(answers->boxes.size(), 2);
    QCOMPARE(answers->boxes[1].text, QStringLiteral("打开文件失败"));

    // The dialog's choice is shown in the edit and used.
    const QString chosen = dir.filePath(QStringLiteral("chosen.bin"));
    ui->uart_fileEdit->clear();
    // The queued path answers the next save dialog; it is written back into the edit in native
    // form, and the file is created at once.
    answers->queueFile(chosen);
    ui->uart_file_ck->setChecked(true);
    QVERIFY(ui->uart_file_ck->isChecked());
    QCOMPARE(ui->uart_fileEdit->text(), QDir::toNativeSeparators(chosen));
    QVERIFY(QFile::exists(chosen));
    ui->uart_file_ck->setChecked(false);
}

void TestUart::captureWhileAsking_data()
{
    QTest::addColumn<QByteArray>("old");     // null: no file, chosen in the save dialog
    QTest::addColumn<int>("answer");         // 0 确定 (append), 1 取消 (overwrite)
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("append") << QByteArray("OLD\n") << 0
                            << QByteArray("OLD\nWHILE-ASKING\nAFTER\n");
    QTest::newRow("overwrite") << QByteArray("OLD\n") << 1
                               << QByteArray("WHILE-ASKING\nAFTER\n");
    QTest::newRow("save dialog") << QByteArray() << -1
                                 << QByteArray("WHILE-ASKING\nAFTER\n");
}

// Bytes that arrive while the capture file is being chosen or the append
// question is open are shown, counted and written to the file first.
void TestUart::captureWhileAsking()
{
    QFETCH(QByteArray, old);
    QFETCH(int, answer);
    QFETCH(QByteArray, expected);
    const QString path = dir.filePath(QStringLiteral("asking.txt"));
    QFile::remove(path);
    if (!old.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    feedPty(pty.masterFd(), "BEFORE\n");
    QTRY_COMPARE_WITH_TIMEOUT(ui->uart_recvEdit->toPlainText(), QStringLiteral("BEFORE\n"), 10000);

    // The far end talks while the modal question or dialog is open; the
    // window goes on polling under it.
    int asked = 0;
    auto talkMeanwhile = [&] {
        ++asked;
        pty.write("WHILE-ASKING\n");
        const bool shown = QTest::qWaitFor([&] {
            return ui->uart_recvEdit->toPlainText().endsWith(QStringLiteral("WHILE-ASKING\n"));
        }, 10000);
        if (!shown)
            qWarning("the bytes sent while asking were not shown in time");
    };
    // Both handlers answer only after the far end has talked, so the bytes must show while the
    // modal call is still running.
    Dialogs::setBoxHandler([&](const Dialogs::Box &) {
        talkMeanwhile();
        return answer;
    });
    Dialogs::setFileHandler([&](const Dialogs::FileRequest &) {
        talkMeanwhile();
        return path;
    });
    if (old.isNull())
        ui->uart_fileEdit->clear();
    else
        ui->uart_fileEdit->setText(path);
    ui->uart_file_ck->setChecked(true);
    // Exactly one ask happens: the question for an existing file, or the save dialog for an empty
    // path.
    QCOMPARE(asked, 1);
    QVERIFY(ui->uart_file_ck->isChecked());
    QCOMPARE(ui->uart_recvEdit->toPlainText(), QStringLiteral("BEFORE\nWHILE-ASKING\n"));

    feedPty(pty.masterFd(), "AFTER\n");
    QTRY_VERIFY_WITH_TIMEOUT(ui->uart_recvEdit->toPlainText().endsWith(QStringLiteral("AFTER\n")),
                             10000);
    ui->uart_file_ck->setChecked(false);
    // WHILE-ASKING lands in the file after OLD or alone, as the answer decides, so bytes taken in
    // during the ask are written once the file is settled.
    QCOMPARE(fileContent(path), expected);
}

// A flood while the question stays open: the window takes in a bounded
// amount and leaves the rest in the port; after the answer every byte
// reaches the file, in order.
void TestUart::captureHeldWhileAskingIsBounded()
{
    const QString path = dir.filePath(QStringLiteral("flood.bin"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("OLD\n");
    }
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    // 3 MiB whose pattern shifts every 1 KiB, so a lost, doubled or swapped chunk changes the
    // file.
    QByteArray data(3 * 1024 * 1024, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 13 + (i >> 10)) & 0xff);

    qint64 takenWhileAsking = -1;
    Dialogs::setBoxHandler([&](const Dialogs::Box &) {
        // The writer runs inside the handler, that is while the question is open; qWaitFor keeps
        // the event loop turning, so the window goes on polling.
        BackgroundWriter writer(pty.masterFd(), data);
        if (!QTest::qWaitFor([&] { return writer.waitDone(0); }, 20000))
            qWarning("the writer did not finish in time");
        QTest::qWait(300); // polls go on meanwhile
        const QRegularExpression count(QStringLiteral("共接收(\\d+)字节"));
        // Reads the receive count from the title; it must equal UartCaptureHoldMax exactly, the
        // amount the window takes in while it waits.
        takenWhileAsking = count.match(stats()).captured(1).toLongLong();
        return 0;
    });
    ui->uart_fileEdit->setText(path);
    ui->uart_file_ck->setChecked(true);
    QVERIFY(ui->uart_file_ck->isChecked());
    QCOMPARE(takenWhileAsking, qint64(UartCaptureHoldMax));

    QTRY_VERIFY_WITH_TIMEOUT(stats().contains(QStringLiteral("共接收%1字节").arg(data.size())),
                             20000);
    ui->uart_file_ck->setChecked(false);
    // After the append answer the file is OLD followed by all 3 MiB, in order.
    QVERIFY(fileContent(path) == "OLD\n" + data);
}

// A plain port name is the device of that name under /dev, not a file of
// the working folder.
void TestUart::plainPortName()
{
    PtyPair pty;
    QVERIFY(pty.open());
    QVERIFY(pty.slaveDevice().startsWith(QStringLiteral("/dev/")));
    const QString plain = pty.slaveDevice().mid(5); // e.g. pts/7
    // An empty file in the working folder whose name must not be offered as a port.
    QFile decoy(QStringLiteral("ttyOnlyHere"));
    QVERIFY(decoy.open(QIODevice::WriteOnly));
    decoy.close();
    // Two names joined by ':'; only the one that exists under /dev is listed.
    qputenv("PROBEDESK_EXTRA_PORTS", QFile::encodeName(plain + QStringLiteral(":ttyOnlyHere")));
    w.reset(new MainWindow);
    ui = w->form();
    QVERIFY(ui->uart_portBox->findText(plain) >= 0);
    QCOMPARE(ui->uart_portBox->findText(QStringLiteral("ttyOnlyHere")), -1);

    ui->uart_portBox->setCurrentIndex(ui->uart_portBox->findText(plain));
    ui->uart_OpenCloseButton->click();
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    feedPty(pty.masterFd(), "plain");
    QTRY_COMPARE_WITH_TIMEOUT(ui->uart_recvEdit->toPlainText(), QStringLiteral("plain"), 10000);
    QVERIFY(answers->boxes.isEmpty());
}

void TestUart::bufferBound_data()
{
    // The receive buffer holds up to 1 MiB; one byte more drops the oldest 512 KiB, leaving
    // 1048577 − 524288 = 524289 bytes.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("kept");
    QTest::newRow("exactly 1 MiB stays whole") << 1048576 << 1048576;
    QTest::newRow("one byte more drops 512 KiB") << 1048577 << 524289;
}

void TestUart::bufferBound()
{
    QFETCH(int, size);
    QFETCH(int, kept);
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    const QByteArray data = pattern(size);
    feedPty(pty.masterFd(), data);
    QTRY_VERIFY_WITH_TIMEOUT(stats().contains(QStringLiteral("共接收%1字节").arg(size)), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(ui->uart_recvEdit->toPlainText().size(), kept, 10000);
    // The Latin-1 comparison works because pattern produces letters only.
    QVERIFY(ui->uart_recvEdit->toPlainText() == QString::fromLatin1(data.right(kept)));
}

// A window that does not get to poll for a long while still receives,
// counts and captures every byte, in order.
void TestUart::busyWindowLosesNothing()
{
    const QString path = dir.filePath(QStringLiteral("busy.bin"));
    QFile::remove(path);
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty, false);
    ui->uart_fileEdit->setText(path);
    ui->uart_file_ck->setChecked(true);
    ui->uart_recvHex_ck->setChecked(true);
    ui->uart_OpenCloseButton->click();
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("关闭串口"));

    // 4 MiB whose pattern shifts every 4 KiB.
    QByteArray data(4 * 1024 * 1024, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 7 + (i >> 12)) & 0xff);
    {
        // Sixty times what the tty buffers: the far end only gets it all out
        // if the port is read while the window's thread is blocked here.
        BackgroundWriter writer(pty.masterFd(), data);
        // The writer's destructor joins at the end of this block, after the check.
        QVERIFY2(writer.waitDone(20000), "far end stuck on a full pty");
    }
    QTRY_VERIFY_WITH_TIMEOUT(stats().contains(QStringLiteral("共接收%1字节").arg(data.size())),
                             20000);
    ui->uart_OpenCloseButton->click();
    ui->uart_file_ck->setChecked(false);
    QVERIFY(fileContent(path) == data);
    // The area shows the buffer's tail as it was trimmed: at most 1 MiB.
    QString shown = ui->uart_recvEdit->toPlainText();
    shown.remove(QLatin1Char('\n'));
    // With line breaks removed, hex gives each byte three characters, so kept is the byte count;
    // it must lie above 512 KiB and at most 1 MiB, the range that trimming leaves.
    const int kept = shown.size() / 3;
    QVERIFY(kept > 524288 && kept <= 1048576);
    // The tail has to match uartDisplayText of the last kept bytes in hex mode.
    QVERIFY(shown == uartDisplayText(data.right(kept), true));
}

void TestUart::refusedRateStillOpens_data()
{
    QTest::addColumn<QString>("baud");
    QTest::newRow("14400") << "14400";
    QTest::newRow("256000") << "256000";
}

void TestUart::refusedRateStillOpens()
{
    QFETCH(QString, baud);
    PtyPair pty;
    QVERIFY(pty.open());
    // refuseCustomRates makes the pty refuse these rates; the port must still open with no
    // message, at some other rate, and the parity must still be applied.
    pty.refuseCustomRates();
    start(pty, false);
    ui->uart_iserror_check->setChecked(false);
    ui->uart_baudRateBox->setCurrentText(baud);
    // Parity row 2, reported as 2, shows that the other settings still reach the tty.
    ui->uart_parityBox->setCurrentIndex(2);
    ui->uart_OpenCloseButton->click();
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    QVERIFY(answers->boxes.isEmpty());
    QVERIFY(pty.baudRate() != baud.toInt());
    QCOMPARE(pty.parity(), 2);

    // Bytes pass both ways.
    ui->uart_revecho->setChecked(true);
    feedPty(pty.masterFd(), "ping");
    QTRY_COMPARE_WITH_TIMEOUT(ui->uart_recvEdit->toPlainText(), QStringLiteral("ping"), 10000);
    QCOMPARE(pty.readExactly(4, 10000), QByteArray("ping"));
    QVERIFY(answers->boxes.isEmpty());
}

PD_TEST_MAIN(TestUart)
#include "test_uart.moc"
