// Sending from the serial terminal page: typed text (single, ten lines,
// timed, cyclic) and files, checked byte for byte at the far end.
#include "testmain.h"
#include "dialoganswers.h"
#include "mainwindow.h"
#include "ptypair.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <memory>

// Each slot runs against a freshly opened pty whose slave end is chosen and opened on the serial
// page by init(); cleanup() destroys the window, the dialog answers and the pty in that order.
class TestUartSend : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typedSend_data();
    void typedSend();
    void closedPortSendsNothing();
    void timedSend();
    void cyclicSend();
    void fileChunks_data();
    void fileChunks();
    void fileEcho();
    void fileErrors_data();
    void fileErrors();
    void fileChosenByDialog();
    void fileStopsWhenPortCloses();
    void fileStopsWhenWindowCloses();
    void secondFileSendRefused();

private:
    void start();
    qint64 sentCount();
    QString writeFile(const QString &name, const QByteArray &data);
    QLineEdit *lineEdit(int line);

    PtyPair pty;
    std::unique_ptr<DialogAnswers> answers;
    std::unique_ptr<MainWindow> w;
    Ui::MainWindow *ui = nullptr;
    QTemporaryDir dir;
};

void TestUartSend::init()
{
    // Any soft_cfg.bin in the working directory is removed before the window is built, so no test
    // starts with a file written during an earlier one.
    QFile::remove(QStringLiteral("soft_cfg.bin"));
    // The answers object exists before start() builds the window, and cleanup() destroys it only
    // after the window has gone.
    answers.reset(new DialogAnswers);
    start();
}

void TestUartSend::cleanup()
{
    // Teardown runs in reverse of setup: the window goes first, while the answers and the pty it
    // may still touch are alive.
    w.reset();
    answers.reset();
    pty.close();
}

void TestUartSend::start()
{
    // The pty must be open before the window is constructed, because its slave path is published
    // through PROBEDESK_EXTRA_PORTS and then looked up by text in uart_portBox.
    QVERIFY(pty.open());
    qputenv("PROBEDESK_EXTRA_PORTS", pty.slavePath().toLocal8Bit());
    w.reset(new MainWindow);
    ui = w->form();
    // Stopping comScanTimer leaves rescans to explicit calls, such as the one sentCount() makes,
    // so the port list changes only when a test asks for it.
    w->findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
    // If the slave path is not listed, findText gives -1, the selection is cleared and the open
    // check below fails.
    ui->uart_portBox->setCurrentIndex(ui->uart_portBox->findText(pty.slavePath()));
    ui->uart_OpenCloseButton->click();
    // The button shows this text only while the port is open, so every test starts from an open
    // port.
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("关闭串口"));
}

qint64 TestUartSend::sentCount()
{
    // com_scan is invoked first and the count is then parsed from uart_recvgroup's title: a title
    // holding 共发送3字节 gives 3, and a title without the pattern gives 0 because an empty capture
    // converts to 0.
    QMetaObject::invokeMethod(w.get(), "com_scan");
    const QRegularExpression re(QStringLiteral("共发送(\\d+)字节"));
    return re.match(ui->uart_recvgroup->title()).captured(1).toLongLong();
}

QString TestUartSend::writeFile(const QString &name, const QByteArray &data)
{
    // Files go into the QTemporaryDir, which is removed with the test object; an existing file of
    // the same name is truncated.
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
    return path;
}

QLineEdit *TestUartSend::lineEdit(int line)
{
    return w->findChild<QLineEdit *>(QStringLiteral("uart_sendEdit%1").arg(line));
}

void TestUartSend::typedSend_data()
{
    QTest::addColumn<int>("line"); // 0 the single-send page, 1..10 the lines
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("newline");
    QTest::addColumn<QByteArray>("bytes");
    // Hex "1A 2B" with the new line gives 1A 2B followed by CR LF, four bytes in all.
    QTest::newRow("hex with new line") << 0 << "1A 2B" << true << true
                                       << QByteArray("\x1a\x2b\r\n");
    QTest::newRow("hex without blanks") << 0 << "1A2B" << true << false << QByteArray("\x1a\x2b");
    // In "1A 2" the lone trailing digit forms no pair and is dropped, leaving the single byte 1A.
    QTest::newRow("hex odd digit dropped") << 3 << "1A 2" << true << false << QByteArray("\x1a");
    // Parsing stops at the first invalid pair, so "41" after "zz" is never sent and only 0D 0A go
    // out.
    QTest::newRow("hex stops at bad pair") << 10 << "0d 0A zz 41" << true << false
                                           << QByteArray("\r\n");
    // A non-empty edit with no valid pair still gets the new line, unlike the empty edit checked
    // at the end of typedSend.
    QTest::newRow("no valid pair, new line only") << 4 << "zz" << true << true
                                                  << QByteArray("\r\n");
    QTest::newRow("text with new line") << 0 << "AT" << false << true << QByteArray("AT\r\n");
    // Text mode encodes as GB18030, so two characters become four bytes.
    QTest::newRow("gb18030 text") << 7 << QStringLiteral("中文") << false << false
                                  << QByteArray("\xd6\xd0\xce\xc4");
    // An embedded line feed is sent as it stands, not turned into CR LF.
    QTest::newRow("multi-line text") << 0 << "a\nb" << false << false << QByteArray("a\nb");
}

void TestUartSend::typedSend()
{
    QFETCH(int, line);
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(bool, newline);
    QFETCH(QByteArray, bytes);
    // With uart_send_clean checked the edit is emptied after sending, which the checks below rely
    // on and which makes the second click act on an empty edit.
    ui->uart_sendnewline_ck->setChecked(newline);
    ui->uart_send_clean->setChecked(true);
    if (line == 0) {
        ui->uart_sendEdit->setPlainText(text);
        ui->uart_sendHex_ck->setChecked(hex);
        ui->uart_sendButton->click();
        QCOMPARE(ui->uart_sendEdit->toPlainText(), QString());
    } else {
        lineEdit(line)->setText(text);
        w->findChild<QCheckBox *>(QStringLiteral("uart_sendHex_ck%1").arg(line))->setChecked(hex);
        w->findChild<QPushButton *>(QStringLiteral("uart_sendButton%1").arg(line))->click();
        QCOMPARE(lineEdit(line)->text(), QString());
    }
    // Comparing hex strings makes a mismatch print readable bytes, including the zero and control
    // bytes.
    QCOMPARE(pty.readAvailable().toHex(), bytes.toHex());
    // The counter includes the appended new line: "AT" with it counts 4.
    QCOMPARE(sentCount(), qint64(bytes.size()));

    // An empty edit sends nothing, not even the new line.
    if (line == 0)
        ui->uart_sendButton->click();
    else
        w->findChild<QPushButton *>(QStringLiteral("uart_sendButton%1").arg(line))->click();
    // An empty result here shows the second click put nothing on the wire.
    QCOMPARE(pty.readAvailable(200), QByteArray());
}

void TestUartSend::closedPortSendsNothing()
{
    // With echo on, the sent bytes are also shown in uart_recvEdit.
    ui->uart_echo->setChecked(true);
    ui->uart_sendHex_ck->setChecked(true);
    ui->uart_sendEdit->setPlainText(QStringLiteral("41 00 42"));
    ui->uart_sendButton->click();
    QCOMPARE(pty.readAvailable().toHex(), QByteArray("410042"));
    // All three bytes went out, but the echo shows only "A": the displayed text ends at the zero
    // byte.
    QCOMPARE(ui->uart_recvEdit->toPlainText(), QStringLiteral("A"));
    QCOMPARE(sentCount(), qint64(3));

    // After closing, the send slot and the timer slot are invoked directly, bypassing the buttons;
    // neither writes a byte nor raises the count of 3.
    ui->uart_OpenCloseButton->click();
    QMetaObject::invokeMethod(w.get(), "on_uart_sendButton_clicked");
    QMetaObject::invokeMethod(w.get(), "uart_sendtimeout");
    QCOMPARE(pty.readAvailable(200), QByteArray());
    QCOMPARE(sentCount(), qint64(3));
}

void TestUartSend::timedSend()
{
    QTimer *timer = w->findChild<QTimer *>(QStringLiteral("uartSendTimer"));
    // Setting the interval before ticking the box means the timer starts at 20 ms.
    ui->uart_sendtime_ms->setValue(20);
    ui->uart_sendEdit->setPlainText(QStringLiteral("T"));
    ui->uart_sendtimer_ck->setChecked(true);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 20);
    QByteArray got;
    // Bytes are gathered across polls until at least three ticks have arrived, allowing up to 10
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT((got += pty.readAvailable(0)).size() >= 3, 10000);
    // Every byte is 'T', so each tick sends the edit's text with no new line appended.
    QCOMPARE(got, QByteArray(got.size(), 'T'));
    // Changing the spin box while the timer runs updates its interval at once.
    ui->uart_sendtime_ms->setValue(30);
    QCOMPARE(timer->interval(), 30);
    ui->uart_sendtimer_ck->setChecked(false);
    QVERIFY(!timer->isActive());

    // With "发送完自动清空" only the first tick finds text.
    pty.readAvailable(100);
    ui->uart_send_clean->setChecked(true);
    ui->uart_sendEdit->setPlainText(QStringLiteral("once"));
    ui->uart_sendtimer_ck->setChecked(true);
    // The first tick sends "once" and clears the edit; the later ticks find it empty.
    QTRY_COMPARE_WITH_TIMEOUT(ui->uart_sendEdit->toPlainText(), QString(), 10000);
    // Waiting 100 ms more gives later ticks time to send, so the comparison below proves they sent
    // nothing.
    QTest::qWait(100);
    ui->uart_sendtimer_ck->setChecked(false);
    QCOMPARE(pty.readAvailable(), QByteArray("once"));
}

// Lines 1 to 3 filled: one line per tick, empty lines take their tick too.
void TestUartSend::cyclicSend()
{
    QTimer *timer = w->findChild<QTimer *>(QStringLiteral("uartCycleTimer"));
    // An interval of 999999 ms keeps the timer from firing by itself; every tick below comes from
    // invoking uart_cycletimeout directly.
    ui->uart_cycletime_ms->setValue(999999);
    for (int line = 1; line <= 3; ++line)
        lineEdit(line)->setText(QString::number(line));
    w->findChild<QCheckBox *>(QStringLiteral("uart_sendHex_ck2"))->setChecked(true);
    lineEdit(2)->setText(QStringLiteral("32"));
    // Without the new line the three filled lines join to "123".
    ui->uart_sendnewline_ck->setChecked(false);

    ui->uart_sendButton_cycle->click();
    QCOMPARE(ui->uart_sendButton_cycle->text(), QStringLiteral("停止"));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 999999);

    QByteArray got;
    for (int tick = 1; tick <= 11; ++tick) {
        QMetaObject::invokeMethod(w.get(), "uart_cycletimeout");
        const int sent = (tick - 1) % 10 + 1;
        for (int line = 1; line <= 10; ++line)
            QCOMPARE(lineEdit(line)->isEnabled(), line != sent);
        // Only ticks 1 to 3 and 11 reach filled lines and wait for bytes; ticks 4 to 10 hit empty
        // lines and read without waiting.
        got += pty.readAvailable(tick <= 3 || tick == 11 ? 2000 : 0);
    }
    got += pty.readAvailable(200);
    // Ten ticks plus one give "123" then "1" again, four bytes, matching the sent count.
    QCOMPARE(got, QByteArray("1231"));
    QCOMPARE(sentCount(), qint64(4));

    // The interval follows the spin box while cycling, and the timer stays active.
    ui->uart_cycletime_ms->setValue(50);
    QCOMPARE(timer->interval(), 50);
    QVERIFY(timer->isActive());

    // Stopping restores the button text and re-enables every line.
    ui->uart_sendButton_cycle->click();
    QVERIFY(!timer->isActive());
    QCOMPARE(ui->uart_sendButton_cycle->text(), QStringLiteral("循环发送"));
    for (int line = 1; line <= 10; ++line)
        QVERIFY(lineEdit(line)->isEnabled());
}

void TestUartSend::fileChunks_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("perChunk");
    QTest::addColumn<int>("pause");
    QTest::addColumn<QList<qint64>>("chunkEnds"); // empty: sent at once
    // A chunk size of 0 sends the whole file at once even with a pause set.
    QTest::newRow("0 bytes per chunk: whole") << 1000 << 0 << 40 << QList<qint64>();
    QTest::newRow("0 ms: whole") << 1000 << 10 << 0 << QList<qint64>();
    // A file no larger than one chunk is sent whole, so no pause is sampled.
    QTest::newRow("not larger than a chunk: whole") << 1000 << 1000 << 40 << QList<qint64>();
    // 1000 bytes in 999-byte chunks leave a 1-byte tail: ends at 999 and 1000.
    QTest::newRow("999 then 1") << 1000 << 999 << 40 << QList<qint64>{999, 1000};
    // 2500 bytes in 1000-byte chunks end at 1000, 2000 and 2500.
    QTest::newRow("three chunks") << 2500 << 1000 << 40 << QList<qint64>{1000, 2000, 2500};
    // A file over 256 KiB, sent whole, exceeds what the far end takes in one read, so the sender
    // has to cope with a full tty buffer.
    QTest::newRow("large file whole") << 256 * 1024 + 7 << 0 << 0 << QList<qint64>();
}

void TestUartSend::fileChunks()
{
    QFETCH(int, size);
    QFETCH(int, perChunk);
    QFETCH(int, pause);
    QFETCH(QList<qint64>, chunkEnds);
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 256) & 0xff);
    const QString path = writeFile(QStringLiteral("send.bin"), data);
    // The edit gets native separators, as a user would see them.
    ui->uart_sendfileEdit->setText(QDir::toNativeSeparators(path));
    ui->uart_file_everynum->setValue(perChunk);
    ui->uart_file_everytime->setValue(pause);

    // Sample the sent count while the send pauses, and drain the far end.
    QList<qint64> samples;
    QByteArray got;
    QTimer sampler;
    // The sampler runs only while the event loop turns during the send's pauses; each new nonzero
    // count is kept once, so samples lists the count at every pause.
    connect(&sampler, &QTimer::timeout, this, [&] {
        const qint64 n = sentCount();
        if (n > 0 && (samples.isEmpty() || samples.last() != n))
            samples.append(n);
        // Draining on each sample keeps the far end reading during long sends.
        got += pty.readAvailable(0);
    });
    sampler.start(5);
    QElapsedTimer clock;
    clock.start();
    ui->uart_sendfile->click();
    // took is how long the click blocked, which includes every pause.
    const qint64 took = clock.elapsed();
    sampler.stop();
    (void)QTest::qWaitFor([&] { return (got += pty.readAvailable(0)).size() >= size; }, 20000);
    QCOMPARE(got.size(), size);
    // A full tty output buffer is not a removed device: the port stays open.
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("关闭串口"));

    QVERIFY(got == data);
    QCOMPARE(sentCount(), qint64(size));
    QCOMPARE(samples, chunkEnds);
    // Every chunk, the last one too, is followed by its pause.
    QVERIFY(took >= qint64(chunkEnds.size()) * pause);
    // No message box is shown for any of these sizes.
    QVERIFY(answers->boxes.isEmpty());
}

void TestUartSend::fileEcho()
{
    const QString path = writeFile(QStringLiteral("echo.txt"), QByteArray("AB\0CDEF", 7));
    ui->uart_echo->setChecked(true);
    ui->uart_sendfileEdit->setText(path);
    // Chunks of 4 bytes split the file into "AB\0C" and "DEF", with 10 ms between them.
    ui->uart_file_everynum->setValue(4);
    ui->uart_file_everytime->setValue(10);
    ui->uart_sendfile->click();
    // Each chunk's echo ends at its first zero byte: "AB\0C" shows "AB" and "DEF" shows "DEF",
    // giving "ABDEF".
    QCOMPARE(ui->uart_recvEdit->toPlainText(), QStringLiteral("ABDEF"));
    // All seven bytes, the zero byte included, reach the far end.
    QCOMPARE(pty.readAvailable(), QByteArray("AB\0CDEF", 7));
}

void TestUartSend::fileErrors_data()
{
    QTest::addColumn<QString>("edit");     // "" none, "missing", "empty", "dir"
    QTest::addColumn<int>("answer");       // to the question, -1 none asked
    QTest::addColumn<QString>("dialog");   // what the file dialog returns
    QTest::addColumn<QStringList>("texts");
    // The question asked when the path in the edit names no file.
    const QString question = "文件不存在，是否重新选择文件";
    // An empty edit asks no question; the dialog opens at once, and cancelling it refuses the
    // send.
    QTest::newRow("no path, dialog cancelled")
        << "" << -1 << "" << QStringList{"文件不存在，取消发送"};
    QTest::newRow("no path, missing file chosen")
        << "" << -1 << "missing" << QStringList{"文件不存在，取消发送"};
    // Answer 1 declines the question, and the send is refused with the missing-file error.
    QTest::newRow("missing, answer 取消")
        << "missing" << 1 << "" << QStringList{question, "文件不存在，取消发送"};
    // Answer 0 accepts the question; a cancelled dialog then gives a different error text from the
    // declined case.
    QTest::newRow("missing, 确定, dialog cancelled")
        << "missing" << 0 << "" << QStringList{question, "打开文件失败，取消发送"};
    QTest::newRow("empty file") << "empty" << -1 << "" << QStringList{"文件为空，取消发送"};
}

void TestUartSend::fileErrors()
{
    QFETCH(QString, edit);
    QFETCH(int, answer);
    QFETCH(QString, dialog);
    QFETCH(QStringList, texts);
    // empty.bin is created for every row, while missing.bin is only ever a path and never written.
    const QString empty = writeFile(QStringLiteral("empty.bin"), QByteArray());
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    if (edit == QLatin1String("missing"))
        ui->uart_sendfileEdit->setText(missing);
    else if (edit == QLatin1String("empty"))
        ui->uart_sendfileEdit->setText(empty);
    // An answer is queued only for rows that expect the question.
    if (answer >= 0)
        answers->queueBoxAnswer(answer);
    // One file answer is queued on every row; an empty string stands for a cancelled dialog.
    answers->queueFile(dialog == QLatin1String("missing") ? missing : QString());

    ui->uart_sendfile->click();
    QStringList shown;
    for (const Dialogs::Box &b : answers->boxes) {
        shown << b.text;
        // Every box is shown with no parent widget.
        QVERIFY(b.parent == nullptr);
        // Only the first box of a row that asked the question carries the question title; every
        // other box carries the error title.
        QCOMPARE(b.title, b.text == texts.first() && answer >= 0 ? QStringLiteral("询问")
                                                                  : QStringLiteral("错误"));
    }
    QCOMPARE(shown, texts);
    QCOMPARE(pty.readAvailable(200), QByteArray());
    QCOMPARE(sentCount(), qint64(0));
}

void TestUartSend::fileChosenByDialog()
{
    const QString path = writeFile(QStringLiteral("chosen.bin"), QByteArray("chosen"));

    // The open button shows the chosen path; a cancelled dialog changes nothing.
    answers->queueFile(path);
    ui->uart_openfile->click();
    QCOMPARE(ui->uart_sendfileEdit->text(), QDir::toNativeSeparators(path));
    ui->uart_openfile->click();
    QCOMPARE(ui->uart_sendfileEdit->text(), QDir::toNativeSeparators(path));
    // fileRequests keeps each dialog's caption and filter in order; the open button's dialog is
    // the first.
    QCOMPARE(answers->fileRequests[0].caption, QStringLiteral("选择文件"));
    QCOMPARE(answers->fileRequests[0].filter, QStringLiteral("所有文件(*.*)"));

    // A missing path: "确定" opens the dialog (filter "*.*") and sends its choice.
    ui->uart_sendfileEdit->setText(dir.filePath(QStringLiteral("gone.bin")));
    answers->queueBoxAnswer(0);
    answers->queueFile(path);
    ui->uart_sendfile->click();
    // The dialog opened from the send button uses a different filter from the open button's.
    QCOMPARE(answers->fileRequests.last().filter, QStringLiteral("*.*"));
    // The chosen path is written back into the edit before sending.
    QCOMPARE(ui->uart_sendfileEdit->text(), QDir::toNativeSeparators(path));
    QCOMPARE(pty.readAvailable(), QByteArray("chosen"));
}

void TestUartSend::fileStopsWhenPortCloses()
{
    // Ten 100-byte chunks with 100 ms pauses take about a second, long enough for the close at 150
    // ms to land mid-send.
    const QString path = writeFile(QStringLiteral("long.bin"), QByteArray(100 * 10, 'x'));
    ui->uart_sendfileEdit->setText(path);
    ui->uart_file_everynum->setValue(100);
    ui->uart_file_everytime->setValue(100);
    QTimer::singleShot(150, ui->uart_OpenCloseButton, &QPushButton::click);
    ui->uart_sendfile->click();
    // The port was closed during the send, and the send ended without reopening it.
    QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("打开串口"));
    const QByteArray got = pty.readAvailable();
    QVERIFY(got.size() > 0);
    QVERIFY(got.size() < 1000);
    // Only whole chunks went out, between 1 and 9 of them, and the counter matches the bytes
    // received.
    QCOMPARE(got.size() % 100, 0);
    QCOMPARE(sentCount(), qint64(got.size()));
    // Closing the port mid-send raises no message box.
    QVERIFY(answers->boxes.isEmpty());
}

// The user closes the window while a piece is going out, outside any wait:
// the application still quits at once and the sending ends.
void TestUartSend::fileStopsWhenWindowCloses()
{
    const QString path = writeFile(QStringLiteral("closing.bin"), QByteArray(100 * 10, 'y'));
    ui->uart_sendfileEdit->setText(path);
    ui->uart_file_everynum->setValue(100);
    ui->uart_file_everytime->setValue(50);
    // Echo makes the first chunk change uart_recvEdit's document, which is what triggers the
    // close.
    ui->uart_echo->setChecked(true);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // closed keeps later document changes from closing the window again.
    bool closed = false;
    connect(ui->uart_recvEdit->document(), &QTextDocument::contentsChanged, w.get(), [&] {
        if (!closed) {
            closed = true;
            w->close();
        }
    });
    // The click is queued so it runs inside qApp->exec() below rather than before the loop starts.
    QTimer::singleShot(0, ui->uart_sendfile, &QPushButton::click);
    QTimer fallback;
    fallback.setSingleShot(true);
    // If the application has not quit after 5 seconds, the fallback ends the loop with 1 and the
    // comparison fails.
    connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    fallback.start(5000);
    // exec returning 0 shows the loop ended through the window closing rather than the fallback.
    QCOMPARE(qApp->exec(), 0);
    QVERIFY(closed);
    // Exactly one 100-byte chunk went out before the sending ended.
    QCOMPARE(pty.readAvailable(), QByteArray(100, 'y'));
}

void TestUartSend::secondFileSendRefused()
{
    const QString path = writeFile(QStringLiteral("twice.bin"), QByteArray("0123456789"));
    ui->uart_sendfileEdit->setText(path);
    ui->uart_file_everynum->setValue(5);
    ui->uart_file_everytime->setValue(100);
    // The second click lands 50 ms in, during the first chunk's 100 ms pause.
    QTimer::singleShot(50, ui->uart_sendfile, &QPushButton::click);
    ui->uart_sendfile->click();
    // The ten bytes arrive once: the second click added nothing, not twenty bytes.
    QCOMPARE(pty.readAvailable(), QByteArray("0123456789"));
    QCOMPARE(sentCount(), qint64(10));
}

PD_TEST_MAIN(TestUartSend)
#include "test_uartsend.moc"
