// The GSM tab's terminal against a fake modem on a pseudo-terminal: set-up,
// settings, open and close, loss of the port, receive display, log file and
// the settings file.
#include "testmain.h"
#include "test_gsm_window.h"

#include "textcodec.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

// Tests the GSM tab's serial terminal. start takes a list of port names and leaves the port closed
// until the open/close button is clicked. open(modem) leaves the port open at once.
class TestGsmTerminal : public QObject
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
    void portNameChangeCloses();
    void portLost();
    void receive_data();
    void receive();
    void stamps();
    void clearButtons();
    void halfCharacterForgotten_data();
    void halfCharacterForgotten();
    void lastReadOnClose();
    void viewBounded_data();
    void viewBounded();
    void log_data();
    void log();
    void logOpenFails();
    void logFlushedFromSixthScan();
    void settingsFile();

private:
    std::unique_ptr<GsmWindow> g;
    // Built with the test object, so every slot shares this folder. Each test removes its own log
    // file before use.
    QTemporaryDir dir;
};

void TestGsmTerminal::init()
{
    // Removing the settings file first gives every window its default settings.
    QFile::remove(QStringLiteral("soft_cfg.bin"));
    g.reset(new GsmWindow);
}

void TestGsmTerminal::cleanup()
{
    g.reset();
}

void TestGsmTerminal::initialState()
{
    FakeModem modem;
    QVERIFY(modem.open());
    QVERIFY(g->start({modem.slavePath()}));
    Ui::MainWindow *ui = g->ui;
    // Twelve baud rates, with item 9 selected by default. Item data carries the numeric rate, for
    // example 56000 at item 7 and 256000 at item 11.
    QCOMPARE(ui->gsm_baudRateBox->count(), 12);
    QCOMPARE(ui->gsm_baudRateBox->currentIndex(), 9);
    QCOMPARE(ui->gsm_baudRateBox->itemData(7).toInt(), 56000);
    QCOMPARE(ui->gsm_baudRateBox->itemData(11).toInt(), 256000);
    QCOMPARE(ui->gsm_dataBitsBox->currentText(), QStringLiteral("8"));
    // The data-bits list starts at 5, so item index and bit count differ by five.
    QCOMPARE(ui->gsm_dataBitsBox->itemData(0).toInt(), 5);
    QCOMPARE(ui->gsm_parityBox->itemText(2), QStringLiteral("偶校验"));
    // Parity item data equals the index. settingsReachTty checks that this index reaches the
    // serial line unchanged: 1 for odd and 2 for even.
    QCOMPARE(ui->gsm_parityBox->itemData(1).toInt(), 1);
    QCOMPARE(ui->gsm_stopBitsBox->itemData(1).toInt(), 2);
    QCOMPARE(ui->gsm_portBox->currentData().toString(), modem.slavePath());
    QCOMPARE(ui->gsm_portBox->toolTip(), modem.slavePath());
    for (QTextEdit *view : {static_cast<QTextEdit *>(ui->gsm_recvEdit),
                            static_cast<QTextEdit *>(ui->gsm_txEdit)}) {
        QCOMPARE(view->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::black));
        QCOMPARE(view->palette().color(QPalette::Disabled, QPalette::Text), QColor(Qt::white));
        // The window's style sheet leaves the colours in place on screen too.
        view->setPlainText(QStringLiteral("\u2588\u2588\u2588\u2588"));
        const QImage shot = view->viewport()->grab().toImage();
        QCOMPARE(QColor(shot.pixel(shot.width() - 2, shot.height() - 2)), QColor(Qt::black));
        bool whiteText = false;
        for (int y = 0; y < shot.height() / 2 && !whiteText; ++y)
            for (int x = 0; x < shot.width() / 2 && !whiteText; ++x)
                whiteText = QColor(shot.pixel(x, y)) == QColor(Qt::white);
        QVERIFY(whiteText);
        view->clear();
    }
    // The receive poll runs every 10 ms while the port is open.
    QCOMPARE(g->readTimer()->interval(), 10);

    // Command widgets must be enabled only while the port is open, and settings only while it is
    // closed. The last group stays enabled in both states.
    QWidget *const commands[] = {ui->gsm_CNUMButton, ui->gsm_COLP0Button, ui->gsm_volumeslider,
                                 ui->gsm_set_myphonenum, ui->gsm_sendButton8,
                                 ui->gsm_GPRSsend, ui->gsm_CIPSTATUSButton,
                                 ui->gsm_readsmsButton};
    QWidget *const settings[] = {ui->gsm_portBox, ui->gsm_baudRateBox, ui->gsm_stopBitsBox};
    QWidget *const always[] = {ui->gsm_ch2ucs2Button, ui->gsm_gsm_hex2stringButton,
                               ui->gsm_recv_cleanButton, ui->gsm_file_ck, ui->gsm_sendEdit};
    // The first pass checks the closed state and then clicks open. The second pass checks the open
    // state.
    for (int open = 0; open < 2; ++open) {
        QCOMPARE(g->readTimer()->isActive(), bool(open));
        for (QWidget *c : commands)
            QVERIFY2(c->isEnabled() == bool(open), qPrintable(c->objectName()));
        for (QWidget *s : settings)
            QCOMPARE(s->isEnabled(), !open);
        for (QWidget *a : always)
            QVERIFY(a->isEnabled());
        QCOMPARE(ui->gsm_OpenCloseButton->text(),
                 open ? QStringLiteral("关闭串口") : QStringLiteral("打开串口"));
        if (!open)
            ui->gsm_OpenCloseButton->click();
    }
    // Closing again must stop the poll timer and raise no box.
    ui->gsm_OpenCloseButton->click();
    QVERIFY(!g->readTimer()->isActive());
    QVERIFY(g->answers->boxes.isEmpty());
}

void TestGsmTerminal::settingsReachTty_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stop");
    QTest::newRow("defaults") << 115200 << 8 << 0 << 1;
    QTest::newRow("9600 7E2") << 9600 << 7 << 2 << 2;
    QTest::newRow("1200 5O1") << 1200 << 5 << 1 << 1;
}

void TestGsmTerminal::settingsReachTty()
{
    QFETCH(int, baud);
    QFETCH(int, bits);
    QFETCH(int, parity);
    QFETCH(int, stop);
    FakeModem modem;
    QVERIFY(modem.open());
    QVERIFY(g->start({modem.slavePath()}));
    Ui::MainWindow *ui = g->ui;
    // The three counts are chosen by their text in the boxes. Parity is chosen by index, which is
    // also the value the pty reports.
    ui->gsm_baudRateBox->setCurrentText(QString::number(baud));
    ui->gsm_dataBitsBox->setCurrentText(QString::number(bits));
    ui->gsm_parityBox->setCurrentIndex(parity);
    ui->gsm_stopBitsBox->setCurrentText(QString::number(stop));
    ui->gsm_OpenCloseButton->click();
    QCOMPARE(ui->gsm_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    QCOMPARE(modem.pty().baudRate(), baud);
    QCOMPARE(modem.pty().dataBits(), bits);
    QCOMPARE(modem.pty().parity(), parity);
    QCOMPARE(modem.pty().stopBits(), stop);
}

void TestGsmTerminal::openFailure_data()
{
    QTest::addColumn<bool>("named");
    // Both rows fail to open. One has an empty port box; the other names a path inside the
    // temporary folder that does not exist.
    QTest::newRow("no port at all") << false;
    QTest::newRow("port gone") << true;
}

void TestGsmTerminal::openFailure()
{
    QFETCH(bool, named);
    QVERIFY(g->start({}));
    Ui::MainWindow *ui = g->ui;
    ui->gsm_portBox->clear();
    if (named)
        ui->gsm_portBox->addItem(dir.filePath(QStringLiteral("ttyGone")));
    ui->gsm_OpenCloseButton->click();
    QCOMPARE(ui->gsm_OpenCloseButton->text(), QStringLiteral("打开串口"));
    QVERIFY(!g->readTimer()->isActive());
    QVERIFY(!ui->gsm_CSQButton->isEnabled());
    QCOMPARE(g->answers->boxes.size(), 1);
    const Dialogs::Box &b = g->answers->boxes[0];
    QCOMPARE(b.title, QStringLiteral("出错啦！"));
    QCOMPARE(b.text, QStringLiteral("打开端口失败，可能的原因：\n1.端口不存在;\n2.端口被占用;\n3.端口已卸载"));
    QCOMPARE(b.icon, QMessageBox::Information);
    // This error box is parented to the window, unlike the index and log-question boxes, which
    // have no parent.
    QVERIFY(b.parent == g->w.get());
}

void TestGsmTerminal::portNameChangeCloses()
{
    FakeModem a, b;
    QVERIFY(a.open());
    QVERIFY(b.open());
    QVERIFY(g->start({a.slavePath(), b.slavePath()}));
    Ui::MainWindow *ui = g->ui;
    ui->gsm_OpenCloseButton->click();
    QCOMPARE(ui->gsm_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    // Choosing another port while one is open closes the open port at once, re-enables the
    // settings and updates the tooltip.
    ui->gsm_portBox->setCurrentIndex(ui->gsm_portBox->findText(b.slavePath()));
    QCOMPARE(ui->gsm_OpenCloseButton->text(), QStringLiteral("打开串口"));
    QVERIFY(!g->readTimer()->isActive());
    QVERIFY(ui->gsm_portBox->isEnabled());
    QCOMPARE(ui->gsm_portBox->toolTip(), b.slavePath());
    // The next opening takes the new name.
    ui->gsm_OpenCloseButton->click();
    ui->gsm_CSQButton->click();
    QVERIFY(b.waitForReceived(7));
    QCOMPARE(b.received(), QByteArray("AT+CSQ\r"));
    // The first modem receives nothing, so the command went only to the newly chosen port.
    QVERIFY(a.received().isEmpty());
}

void TestGsmTerminal::portLost()
{
    FakeModem modem;
    QVERIFY(modem.open());
    QVERIFY(g->open(modem));
    Ui::MainWindow *ui = g->ui;
    // Logging and time stamps are switched on before the unplug, to show what the failed poll
    // leaves in the view and the log.
    const QString path = dir.filePath(QStringLiteral("lost.log"));
    QFile::remove(path);
    ui->gsm_fileEdit->setText(path);
    ui->gsm_file_ck->setChecked(true);
    ui->gsm_sendtime_ck->setChecked(true);
    modem.unplug();
    // The window is given up to 10 s to notice the lost port and switch the button back to open.
    QTRY_COMPARE_WITH_TIMEOUT(ui->gsm_OpenCloseButton->text(), QStringLiteral("打开串口"), 10000);
    QVERIFY(!g->readTimer()->isActive());
    QVERIFY(ui->gsm_baudRateBox->isEnabled());
    QVERIFY(!ui->gsm_sendsmsButton->isEnabled());
    QTest::qWait(100);
    // The scan refreshes the box; it neither reopens nor reports again.
    for (int i = 0; i < 3; ++i)
        g->scan();
    QCOMPARE(g->answers->boxes.size(), 1);
    QCOMPARE(g->answers->boxes[0].title, QStringLiteral("出错啦！"));
    QCOMPARE(g->answers->boxes[0].text, QStringLiteral("端口已卸载！"));
    QVERIFY(g->answers->boxes[0].parent == g->w.get());
    // After the scans, the lost device is no longer listed in the port box.
    QCOMPARE(ui->gsm_portBox->findText(modem.slavePath()), -1);
    QCOMPARE(ui->gsm_OpenCloseButton->text(), QStringLiteral("打开串口"));
    // The failed poll goes on without bytes: one stamp in the view and the log.
    int shown = 0, logged = 0;
    QCOMPARE(gsmWithoutStamps(ui->gsm_recvEdit->toPlainText(), &shown), QString());
    QCOMPARE(shown, 1);
    ui->gsm_file_ck->setChecked(false);
    QCOMPARE(gsmWithoutStamps(QString::fromLatin1(gsmFileContent(path)), &logged), QString());
    QCOMPARE(logged, 1);
}

// Rows give the parts sent, one per poll, the hex display flag and the expected view text. \r\n
// shows as \n, as the first row traces.
void TestGsmTerminal::receive_data()
{
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text") << QList<QByteArray>{"\r\nOK\r\n"} << false << "\nOK\n";
    // In the view, a received NUL becomes a space and the bytes after it are kept, unlike the NUL
    // cut on sending.
    QTest::newRow("NUL shows as blank, rest kept")
        << QList<QByteArray>{QByteArray("A\0B", 3)} << false << "A B";
    QTest::newRow("hex") << QList<QByteArray>{QByteArray("A\0B", 3)} << true << "41 00 42 ";
    // 中文 in the local encoding is split d6 | d0 ce | c4. Each poll ends on half a character, which
    // must wait for the next poll.
    QTest::newRow("character split over two polls")
        << QList<QByteArray>{"\xd6", "\xd0\xce", "\xc4"} << false << QStringLiteral("中文");
    // The view is plain text: tags and entities show as typed, not interpreted.
    QTest::newRow("markup stays text") << QList<QByteArray>{"<b>x</b>&amp;"} << false
                                       << "<b>x</b>&amp;";
}

void TestGsmTerminal::receive()
{
    QFETCH(QList<QByteArray>, parts);
    QFETCH(bool, hex);
    QFETCH(QString, shown);
    FakeModem modem;
    QVERIFY(modem.open());
    QVERIFY(g->open(modem));
    g->ui->gsm_recvHex_ck->setChecked(hex);
    for (const QByteArray &p : parts) {
        modem.send(p);
        QTest::qWait(60);   // let a poll take each part on its own
    }
    QTRY_COMPARE_WITH_TIMEOUT(g->ui->gsm_recvEdit->toPlainText(), shown, 5000);
}

void TestGsmTerminal::stamps()
{
    FakeModem modem;
    QVERIFY(modem.open());
    const QString path = dir.filePath(QStringLiteral("stamped.log"));
    QFile::remove(path);
    QVERIFY(g->open(modem));
    Ui::MainWindow *ui = g->ui;
    ui->gsm_fileEdit->setText(path);
    ui->gsm_file_ck->setChecked(true);

    // Idle polls add nothing, even with stamping on.
    ui->gsm_sendtime_ck->setChecked(true);
    QTest::qWait(50);
    QCOMPARE(ui->gsm_recvEdit->toPlainText(), QString());

    modem.send("OK");
    QTRY_VERIFY_WITH_TIMEOUT(ui->gsm_recvEdit->toPlainText().endsWith(QStringLiteral("OK")), 5000);
    // The pause makes the next bytes arrive in a separate poll, which gets its own stamp.
    QTest::qWait(50);
    modem.send(QByteArray("\0Z", 2));
    QTRY_VERIFY_WITH_TIMEOUT(ui->gsm_recvEdit->toPlainText().endsWith(QStringLiteral(" Z")), 5000);
    int stamps = 0;
    // Once the stamps are removed, the view reads "OK Z", with the NUL shown as a blank.
    QCOMPARE(gsmWithoutStamps(ui->gsm_recvEdit->toPlainText(), &stamps), QStringLiteral("OK Z"));
    // At least one stamp for each poll that brought bytes, so at least two here.
    QVERIFY(stamps >= 2);

    // The command echo gets its stamp too.
    ui->gsm_CSQButton->click();
    int echoStamps = 0;
    QCOMPARE(gsmWithoutStamps(ui->gsm_txEdit->toPlainText(), &echoStamps),
             QStringLiteral("\nAT+CSQ\n"));
    QCOMPARE(echoStamps, 1);

    // The log holds the raw bytes, each poll's stamp in front.
    ui->gsm_OpenCloseButton->click();
    ui->gsm_file_ck->setChecked(false);
    const QByteArray raw = gsmFileContent(path);
    const QString logged = QString::fromLatin1(raw.constData(), raw.size());
    int logStamps = 0;
    // The log keeps the NUL that the view shows as a blank. Latin-1 maps each byte to one
    // character, so the comparison is byte for byte.
    QCOMPARE(gsmWithoutStamps(logged, &logStamps), QString::fromLatin1("OK\0Z", 4));
    // The log has one stamp for each stamp in the view.
    QCOMPARE(logStamps, stamps);
}

void TestGsmTerminal::clearButtons()
{
    FakeModem modem;
    QVERIFY(modem.open());
    QVERIFY(g->open(modem));
    Ui::MainWindow *ui = g->ui;
    // Half a character before the clear must not join what comes after it.
    modem.send("ab\xd6");
    // The trailing d6 is the first half of a character, held back and not shown.
    QTRY_COMPARE_WITH_TIMEOUT(ui->gsm_recvEdit->toPlainText(), QStringLiteral("ab"), 5000);
    // A command echo puts text in the transmit view, so the receive clear can be seen to leave
    // that view alone.
    ui->gsm_CSQButton->click();
    ui->gsm_sendEdit->setPlainText(QStringLiteral("x"));
    ui->gsm_recv_cleanButton->click();
    QCOMPARE(ui->gsm_recvEdit->toPlainText(), QString());
    QVERIFY(!ui->gsm_txEdit->toPlainText().isEmpty());
    modem.send("\xd6\xd0");
    // Only 中 shows, so the held d6 was dropped by the clear and the new d6 d0 decoded as a pair.
    QTRY_COMPARE_WITH_TIMEOUT(ui->gsm_recvEdit->toPlainText(), QStringLiteral("中"), 5000);
    ui->gsm_tx_cleanButton->click();
    QCOMPARE(ui->gsm_txEdit->toPlainText(), QString());
    // Each clear button empties only its own view: the transmit clear keeps the send edit, and the
    // send clear keeps the receive view.
    QCOMPARE(ui->gsm_sendEdit->toPlainText(), QStringLiteral("x"));
    ui->gsm_send_cleanButton->click();
    QCOMPARE(ui->gsm_sendEdit->toPlainText(), QString());
    QCOMPARE(ui->gsm_recvEdit->toPlainText(), QStringLiteral("中"));
}

// Toggling the hex display, or closing and reopening the port, must also drop a held half
// character.
void TestGsmTerminal::halfCharacterForgotten_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("hex display on and off") << "hex";
    QTest::newRow("port closed and reopened") << "reopen";
}

void TestGsmTerminal::halfCharacterForgotten()
{
    QFETCH(QString, action);
    FakeModem modem;
    QVERIFY(modem.open());
    QVERIFY(g->open(modem));
    Ui::MainWindow *ui = g->ui;
    modem.send("ab\xd6");
    QTRY_COMPARE_WITH_TIMEOUT(ui->gsm_recvEdit->toPlainText(), QStringLiteral("ab"), 5000);
    if (action == QLatin1String("hex")) {
        ui->gsm_recvHex_ck->setChecked(true);
        ui->gsm_recvHex_ck->setChecked(false);
    } else {
        ui->gsm_OpenCloseButton->click();
        ui->gsm_OpenCloseButton->click();
        QCOMPARE(ui->gsm_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    }
    modem.send("\xd6\xd0");
    // "ab中" means the old d6 was forgotten. Had it been kept, it would have paired with the new d6
    // and left d0 over.
    QTRY_COMPARE_WITH_TIMEOUT(ui->gsm_recvEdit->toPlainText(), QStringLiteral("ab中"), 5000);
}

void TestGsmTerminal::lastReadOnClose()
{
    FakeModem modem;
    QVERIFY(modem.open());
    const QString path = dir.filePath(QStringLiteral("last.log"));
    QFile::remove(path);
    QVERIFY(g->open(modem));
    Ui::MainWindow *ui = g->ui;
    ui->gsm_fileEdit->setText(path);
    ui->gsm_file_ck->setChecked(true);
    // With the poll timer stopped, the bytes stay unread until the close, which must still read
    // them once into the view and the log.
    g->readTimer()->stop();
    modem.send("late bytes");
    QTest::qWait(200);
    ui->gsm_OpenCloseButton->click();
    QCOMPARE(ui->gsm_OpenCloseButton->text(), QStringLiteral("打开串口"));
    QCOMPARE(ui->gsm_recvEdit->toPlainText(), QStringLiteral("late bytes"));
    ui->gsm_file_ck->setChecked(false);
    QCOMPARE(gsmFileContent(path), QByteArray("late bytes"));
}

void TestGsmTerminal::viewBounded_data()
{
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("most");
    const GsmViewBounds b;
    // Lines are bounded by the character limit and unbroken text by the paragraph limit. The kept
    // text must lie between half the limit and the limit itself.
    QTest::newRow("lines") << QByteArray("0123456789 GSM line\n") << b.chars / 2 << b.chars;
    // A modem chattering without line breaks.
    QTest::newRow("unbroken") << QByteArray("0123456789abcdef") << b.paragraph / 2
                              << b.paragraph;
}

void TestGsmTerminal::viewBounded()
{
    QFETCH(QByteArray, unit);
    QFETCH(int, least);
    QFETCH(int, most);
    FakeModem modem;
    QVERIFY(modem.open());
    QVERIFY(g->open(modem));
    // A quarter more than the character bound is sent, so the view has to trim.
    const int size = GsmViewBounds().chars + GsmViewBounds().chars / 4;
    // Small polls, each shown whole: the next piece goes out once the view
    // shows the last one's mark, so no poll, however late, brings more than
    // one piece (a poll beyond the append bound would keep only its newest
    // part).
    const int piece = qMin(GsmViewBounds().addChars, GsmViewBounds().addBreaks * unit.size()) / 2;
    QByteArray data;
    for (int k = 0; data.size() < size; ++k) {
        // A distinct mark per piece tells when that very piece is on screen.
        const QByteArray mark = "END" + QByteArray::number(k);
        const QByteArray bytes = unit.repeated(piece / unit.size()) + mark;
        data += bytes;
        modem.send(bytes);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return gsmViewTail(g->ui->gsm_recvEdit, mark.size()) == QLatin1String(mark);
            },
            25000));
    }
    const QString kept = g->ui->gsm_recvEdit->toPlainText();
    QVERIFY(kept.size() <= most);
    QVERIFY(kept.size() >= least);
    // The kept text is a tail of everything sent: trimming removes only from the front.
    QVERIFY(QString::fromLatin1(data).endsWith(kept));
}

void TestGsmTerminal::log_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<int>("answer"); // 0 确定 (append), 1 取消 (overwrite), -1 not asked
    // A null old value means no file is created. The "existing empty file" row writes an empty
    // file, which is not asked about either.
    QTest::newRow("new file") << QByteArray() << -1;
    QTest::newRow("append") << QByteArray("OLD\n") << 0;
    QTest::newRow("overwrite") << QByteArray("OLD\n") << 1;
    QTest::newRow("existing empty file") << QByteArray("") << -1;
}

void TestGsmTerminal::log()
{
    QFETCH(QByteArray, old);
    QFETCH(int, answer);
    const QString path = dir.filePath(QStringLiteral("gsm.log"));
    QFile::remove(path);
    // isNull, not isEmpty: QByteArray("") is non-null, so that row creates the file with no
    // content.
    if (!old.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    FakeModem modem;
    QVERIFY(modem.open());
    QVERIFY(g->start({modem.slavePath()}));
    Ui::MainWindow *ui = g->ui;
    ui->gsm_fileEdit->setText(path);
    // The answer is queued before checking, because the question is asked during setChecked.
    if (answer >= 0)
        g->answers->queueBoxAnswer(answer);
    ui->gsm_file_ck->setChecked(true);
    QVERIFY(ui->gsm_file_ck->isChecked());
    QCOMPARE(g->answers->boxes.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        const Dialogs::Box &b = g->answers->boxes[0];
        QCOMPARE(b.title, QStringLiteral("询问"));
        QCOMPARE(b.text, QStringLiteral(
            "文件非空，是否追加？\n\n确定则追加（保留原数据）,取消则覆盖（清空原数据）"));
        QCOMPARE(b.buttons, (QStringList{"确定", "取消"}));
        QCOMPARE(b.escapeIndex, 1);
        QCOMPARE(b.icon, QMessageBox::Question);
        QVERIFY(b.parent == nullptr);
    }
    // Hex display does not change what is logged.
    ui->gsm_recvHex_ck->setChecked(answer == 1);
    ui->gsm_OpenCloseButton->click();
    modem.send(gsmAllBytes());
    QTRY_COMPARE_WITH_TIMEOUT(ui->gsm_recvEdit->toPlainText().isEmpty(), false, 5000);
    QTest::qWait(100);
    ui->gsm_OpenCloseButton->click();
    ui->gsm_file_ck->setChecked(false);
    // Only the append answer keeps the old bytes. A new file, an empty file and the overwrite
    // answer start empty.
    const QByteArray kept = answer == 0 ? old : QByteArray();
    // Compared as hex so that a failure prints every byte readably.
    QCOMPARE(gsmFileContent(path).toHex(), (kept + gsmAllBytes()).toHex());
}

void TestGsmTerminal::logOpenFails()
{
    QVERIFY(g->start({}));
    Ui::MainWindow *ui = g->ui;
    DialogAnswers &a = *g->answers;

    // No path and the dialog cancelled.
    ui->gsm_file_ck->setChecked(true);
    QVERIFY(!ui->gsm_file_ck->isChecked());
    // With no path, a save-file dialog is requested once. The queued answer is empty here, so the
    // check is undone and an error box is shown.
    QCOMPARE(a.fileRequests.size(), 1);
    QCOMPARE(a.fileRequests[0].kind, Dialogs::FileKind::Save);
    QCOMPARE(a.fileRequests[0].caption, QStringLiteral("保存文件"));
    QCOMPARE(a.fileRequests[0].filter, QStringLiteral("所有文件(*.*)"));
    QVERIFY(a.fileRequests[0].parent == nullptr);
    QCOMPARE(a.boxes.size(), 1);
    QCOMPARE(a.boxes[0].title, QStringLiteral("错误"));
    QCOMPARE(a.boxes[0].text, QStringLiteral("打开文件失败"));
    QCOMPARE(a.boxes[0].icon, QMessageBox::Critical);

    // A folder that does not exist.
    ui->gsm_fileEdit->setText(dir.filePath(QStringLiteral("missing/x.log")));
    ui->gsm_file_ck->setChecked(true);
    QVERIFY(!ui->gsm_file_ck->isChecked());
    // The folder that does not exist gives a second error box and leaves the check off.
    QCOMPARE(a.boxes.size(), 2);

    // The dialog's choice is written into the edit as it is and used.
    const QString chosen = dir.filePath(QStringLiteral("chosen.log"));
    ui->gsm_fileEdit->clear();
    a.queueFile(chosen);
    ui->gsm_file_ck->setChecked(true);
    QVERIFY(ui->gsm_file_ck->isChecked());
    QCOMPARE(ui->gsm_fileEdit->text(), chosen);
    QVERIFY(QFile::exists(chosen));
    ui->gsm_file_ck->setChecked(false);
    // Choosing a file in the dialog and opening it adds no box.
    QCOMPARE(a.boxes.size(), 2);
}

// Received bytes go to the log file only on the sixth scan after logging starts. The five scans
// before it leave the file empty.
void TestGsmTerminal::logFlushedFromSixthScan()
{
    FakeModem modem;
    QVERIFY(modem.open());
    const QString path = dir.filePath(QStringLiteral("flush.log"));
    QFile::remove(path);
    QVERIFY(g->open(modem));
    Ui::MainWindow *ui = g->ui;
    ui->gsm_fileEdit->setText(path);
    ui->gsm_file_ck->setChecked(true);
    modem.send("+CSQ: 16,0\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(ui->gsm_recvEdit->toPlainText().contains(QStringLiteral("16,0")),
                             5000);
    for (int run = 1; run <= 5; ++run) {
        g->scan();
        QCOMPARE(QFileInfo(path).size(), qint64(0));
    }
    g->scan();
    QCOMPARE(gsmFileContent(path), QByteArray("+CSQ: 16,0\r\n"));
}

namespace {

// Writes v as a little-endian 32-bit value at byte off. rec must already hold four bytes there.
void putInt(QByteArray &rec, int off, qint32 v)
{
    qToLittleEndian<qint32>(v, rec.data() + off);
}

} // namespace

// Writes a 332-byte settings record and checks that a new window loads the serial settings, ports
// and IP from it and applies them to the port. It then checks that destroying the window writes
// changed values back into the same record.
void TestGsmTerminal::settingsFile()
{
    // Zero fill leaves every field that is not set, and the padding after the IP text, as NUL.
    QByteArray rec(332, '\0');
    putInt(rec, 0, 119);
    putInt(rec, 4, 80);
    putInt(rec, 8, 60);
    // Bytes 12 to 17 hold the values 0 to 5.
    for (int p = 0; p < 6; ++p)
        rec[12 + p] = char(p);
    rec[19] = 9;
    rec[20] = 3;
    rec[30] = 1;
    // Bytes 296 to 299 hold box indexes, not values. Index 2 gives 7 data bits because that list
    // starts at 5, and index 1 in the stop-bits box is 2 stop bits.
    rec[296] = 3; // 9600
    rec[297] = 2; // 7 data bits
    rec[298] = 1; // odd
    rec[299] = 1; // 2 stop bits
    // The little-endian ints at offsets 300 and 304 load into the local and server port spin
    // boxes.
    putInt(rec, 300, 0);
    putInt(rec, 304, 65535);
    // The IP text takes 14 of the 24 bytes from 308 to 331, and the rest stay NUL.
    rec.replace(308, 14, QByteArray("192.168.10.200"));
    {
        QFile f(QStringLiteral("soft_cfg.bin"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(rec);
    }

    FakeModem modem;
    QVERIFY(modem.open());
    QVERIFY(g->start({modem.slavePath()}));
    Ui::MainWindow *ui = g->ui;
    QCOMPARE(ui->gsm_baudRateBox->currentText(), QStringLiteral("9600"));
    QCOMPARE(ui->gsm_dataBitsBox->currentText(), QStringLiteral("7"));
    QCOMPARE(ui->gsm_parityBox->currentText(), QStringLiteral("奇校验"));
    QCOMPARE(ui->gsm_stopBitsBox->currentText(), QStringLiteral("2"));
    QCOMPARE(ui->gsm_lipport->value(), 0);
    QCOMPARE(ui->gsm_ipport->value(), 65535);
    QCOMPARE(ui->gsm_IP->text(), QStringLiteral("192.168.10.200"));

    ui->gsm_OpenCloseButton->click();
    QCOMPARE(ui->gsm_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    QCOMPARE(modem.pty().baudRate(), 9600);
    QCOMPARE(modem.pty().dataBits(), 7);
    // The pty reports parity 1, the index of odd parity in the box.
    QCOMPARE(modem.pty().parity(), 1);
    QCOMPARE(modem.pty().stopBits(), 2);

    // The connect commands use the restored values.
    ui->gsm_UDPIPlink->click();
    const QByteArray expected =
        "AT+CLPORT=\"UDP\",\"0\"\rAT+CIPSTART=\"UDP\",\"192.168.10.200\",\"65535\"\r";
    QVERIFY(modem.waitForReceived(expected.size()));
    QCOMPARE(modem.received(), expected);
    ui->gsm_OpenCloseButton->click();

    // Index 10 is written as byte 0a at offset 296. The other three setting bytes keep 02 01 01.
    ui->gsm_baudRateBox->setCurrentIndex(10);
    ui->gsm_ipport->setValue(7);
    ui->gsm_IP->setText(QStringLiteral("10.0.0.1"));
    // Destroying the window writes the settings file, which keeps its size of 332 bytes.
    g->w.reset();
    QByteArray back = gsmFileContent(QStringLiteral("soft_cfg.bin"));
    QCOMPARE(back.size(), 332);
    QCOMPARE(back.mid(296, 4).toHex(), QByteArray("0a020101"));
    QCOMPARE(qFromLittleEndian<qint32>(back.constData() + 300), 0);
    QCOMPARE(qFromLittleEndian<qint32>(back.constData() + 304), 7);
    // The shorter IP is padded with NUL over the rest of the 24-byte field, so nothing of the
    // longer old text remains.
    QCOMPARE(back.mid(308, 24), QByteArray("10.0.0.1") + QByteArray(16, '\0'));
}

PD_TEST_MAIN(TestGsmTerminal)
#include "test_gsm_terminal.moc"
