// The GSM tab's command sequences against a fake modem: short messages,
// GPRS, the order of clicks made while a sequence runs, and a port closed or
// lost in the middle of one.
#include "testmain.h"
#include "test_gsm_window.h"

// Data-driven Qt test of the GSM tab's command sequences. Each slot builds its own FakeModem,
// opens the window on it through openModem and clicks buttons. It then compares the exact chunks
// the modem saw, and the pauses between them, with what the case expects.
class TestGsmSequences : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void smsSend_data();
    void smsSend();
    void smsEmptyNumber();
    void smsQueryAndRead_data();
    void smsQueryAndRead();
    void gprsInitAndConnect();
    void gprsSend_data();
    void gprsSend();
    void gprsRefused_data();
    void gprsRefused();
    void clickDuringSequence();
    void portLostDuringSequence();
    void closeDuringSequence();

private:
    // Opens the fake modem first and then the window on it. ui is set only when both succeed, so
    // each test checks the result with QVERIFY before touching ui.
    bool openModem(FakeModem &modem);
    // Recreated in init and destroyed in cleanup, so no window, timer or pending sequence carries
    // over from one test function or data row into the next.
    std::unique_ptr<GsmWindow> g;
    // Borrowed from g after a successful open. It is nulled in cleanup because it points into the
    // window that g owns and no longer exists.
    Ui::MainWindow *ui = nullptr;
};

void TestGsmSequences::init()
{
    // Removing the settings file first makes each new window start from its defaults rather than
    // from values saved by an earlier test.
    QFile::remove(QStringLiteral("soft_cfg.bin"));
    g.reset(new GsmWindow);
}

void TestGsmSequences::cleanup()
{
    // Destroying the window here drops any sequence still pending from the last row before the
    // next one starts.
    g.reset();
    ui = nullptr;
}

bool TestGsmSequences::openModem(FakeModem &modem)
{
    if (!modem.open() || !g->open(modem))
        return false;
    ui = g->ui;
    return true;
}

// Each row gives the number and text typed in, and the exact chunks the modem must get, one write
// per command. Text that stays plain goes by CSCS "GSM". Text that needs more, or that holds a
// ctrl-Z or ESC byte, switches to CSCS "UCS2" with the extra CSMP command, and the number and text
// go as hex.
void TestGsmSequences::smsSend_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<QByteArray>>("chunks");
    const QByteArray gsm = "AT+CSCS=\"GSM\"\r", ucs2 = "AT+CSCS=\"UCS2\"\r", mode = "AT+CMGF=1\r",
                     smp = "AT+CSMP=17,167,0,8\r";
    QTest::newRow("default text")
        << "112" << "hello world!"
        << QList<QByteArray>{gsm, mode, "AT+CMGS=\"112\"\r", "hello world!\x1a"};
    // The number goes as four hex digits per character, so 10086 becomes 0031 0030 0030 0038 0036.
    // The emoji becomes the surrogate pair d83d de00 after 4f60 597d for the two Chinese
    // characters. The closing ctrl-Z comes as a chunk of its own.
    QTest::newRow("chinese and surrogate pair")
        << "10086" << QStringLiteral("你好") + QString::fromUcs4(U"\U0001F600")
        << QList<QByteArray>{ucs2, mode, smp, "AT+CMGS=\"00310030003000380036\"\r",
                             "4f60597dd83dde00", "\x1a"};
    // The string has four UTF-16 units with a NUL at index 2. The expected body stops at "hi", so
    // the NUL cuts the text and the Chinese character after it never forces UCS2.
    QTest::newRow("text with nul still closed")
        << "1" << QString::fromUtf16(u"hi\0\u4e2d", 4)
        << QList<QByteArray>{gsm, mode, "AT+CMGS=\"1\"\r", "hi\x1a"};
    QTest::newRow("ctrl-z in text goes by ucs2")
        << "1" << "a\x1a"
        << QList<QByteArray>{ucs2, mode, smp, "AT+CMGS=\"0031\"\r", "0061001a", "\x1a"};
    QTest::newRow("esc in text goes by ucs2")
        << "1" << "\x1b" "b"
        << QList<QByteArray>{ucs2, mode, smp, "AT+CMGS=\"0031\"\r", "001b0062", "\x1a"};
    // Even with no text, the message is still closed by a lone ctrl-Z after the AT+CMGS command.
    QTest::newRow("empty message")
        << "112" << "" << QList<QByteArray>{gsm, mode, "AT+CMGS=\"112\"\r", "\x1a"};
}

void TestGsmSequences::smsSend()
{
    QFETCH(QString, number);
    QFETCH(QString, message);
    QFETCH(QList<QByteArray>, chunks);
    FakeModem modem;
    // The fake answers each command starting with AT+CMGS= with the "> " prompt.
    modem.answer("AT+CMGS=", "\r\n> ");
    QVERIFY(openModem(modem));
    ui->gsm_numEdit->setText(number);
    ui->gsm_smstextEdit->setPlainText(message);
    ui->gsm_sendsmsButton->click();
    // Waits for every expected byte first, then for the help entry of the message-sending command
    // to appear in the info view.
    QVERIFY(modem.waitForReceived(gsmTotalSize(chunks)));
    QTRY_VERIFY_WITH_TIMEOUT(
        ui->gsm_cmd_info->toPlainText().contains(QString::fromUtf8(kGsmSmsDetailStart)), 5000);
    // Nothing more may arrive within 150 ms after the sequence, which rules out an extra or
    // repeated chunk.
    QCOMPARE(modem.collect(150), QByteArray());
    const QList<FakeModem::Chunk> got = modem.chunks();
    QCOMPARE(gsmChunkBytes(got), chunks);
    // Consecutive chunks must be at least 90 ms apart. The message prints the actual gap, so a
    // failure shows by how much it fell short.
    for (qint64 gap : gsmGaps(got))
        QVERIFY2(gap >= 90, qPrintable(QString::number(gap)));
    // The window stayed alive: the prompt arrived during the pauses.
    QVERIFY(ui->gsm_recvEdit->toPlainText().contains(QStringLiteral("> ")));
    // Each command is echoed; the help entry has an empty red title line.
    QVERIFY(ui->gsm_txEdit->toPlainText().contains(QStringLiteral("AT+CMGF=1")));
    QVERIFY(ui->gsm_cmd_info->toPlainText().startsWith(QStringLiteral("\n响应详解：")));
    QVERIFY(ui->gsm_cmd_info->toPlainText().contains(
        QStringLiteral("PDU is given<ctrl-Z/ESC> ")));
}

// With the number edit empty, the click only raises an error box. Nothing reaches the modem within
// 250 ms and the info view stays empty.
void TestGsmSequences::smsEmptyNumber()
{
    FakeModem modem;
    QVERIFY(openModem(modem));
    ui->gsm_numEdit->clear();
    ui->gsm_smstextEdit->setPlainText(QStringLiteral("你好"));
    ui->gsm_sendsmsButton->click();
    // answers records each message box instead of showing it, so a count of one proves exactly one
    // box was raised.
    QCOMPARE(g->answers->boxes.size(), 1);
    QCOMPARE(g->answers->boxes[0].text, QStringLiteral("没有电话号码！"));
    QCOMPARE(g->answers->boxes[0].title, QStringLiteral("出错啦！"));
    QCOMPARE(modem.collect(250), QByteArray());
    QCOMPARE(ui->gsm_cmd_info->toPlainText(), QString());
}

// Rows name a button by its object name and give the index typed in, the bytes expected and the
// start of the help title. An empty bytes column marks a case the click must refuse.
void TestGsmSequences::smsQueryAndRead_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("title");
    QTest::newRow("query") << "gsm_querysmsButton" << "" << QByteArray("AT+CPMS?\r")
                           << "AT+CPMS  优选消息存储器";
    QTest::newRow("read 3") << "gsm_readsmsButton" << "3" << QByteArray("AT+CMGR=3\r")
                            << "AT+CMGR  读取短消息";
    // The index goes out exactly as typed, space and letter included, with no check that it is a
    // number.
    QTest::newRow("read sent as typed") << "gsm_readsmsButton" << "x 1"
                                        << QByteArray("AT+CMGR=x 1\r") << "AT+CMGR  读取短消息";
    QTest::newRow("read without index") << "gsm_readsmsButton" << "" << QByteArray()
                                        << QString();
}

void TestGsmSequences::smsQueryAndRead()
{
    QFETCH(QString, button);
    QFETCH(QString, index);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, title);
    FakeModem modem;
    QVERIFY(openModem(modem));
    ui->gsm_smsnum->setText(index);
    // Looks the button up by object name in the window, so one slot serves both the query and the
    // read button.
    g->w->findChild<QPushButton *>(button)->click();
    // Refused case: one critical box with no parent, and no bytes written within 150 ms.
    if (bytes.isEmpty()) {
        QCOMPARE(g->answers->boxes.size(), 1);
        QCOMPARE(g->answers->boxes[0].title, QStringLiteral("错误"));
        QCOMPARE(g->answers->boxes[0].text, QStringLiteral("没有指定短信存储位置！"));
        QCOMPARE(g->answers->boxes[0].icon, QMessageBox::Critical);
        QVERIFY(g->answers->boxes[0].parent == nullptr);
        QCOMPARE(modem.collect(150), QByteArray());
        return;
    }
    QVERIFY(modem.waitForReceived(bytes.size()));
    QCOMPARE(modem.received(), bytes);
    // The info view starts with the command's title followed directly by a newline.
    QVERIFY(ui->gsm_cmd_info->toPlainText().startsWith(title + QLatin1Char('\n')));
}

// IP init sends four commands with pauses between them. Then each connect, close, shut and status
// button is tried in turn with the port spin boxes set for that case.
void TestGsmSequences::gprsInitAndConnect()
{
    FakeModem modem;
    QVERIFY(openModem(modem));
    const QList<QByteArray> init = {"AT+CGCLASS=\"B\"\r", "AT+CGDCONT=1,\"IP\",\"CMNET\"\r",
                                    "AT+CGATT=1\r", "AT+CIPCSGP=1,\"CMNET\"\r"};
    ui->gsm_IPinit->click();
    QVERIFY(modem.waitForReceived(gsmTotalSize(init)));
    QCOMPARE(gsmChunkBytes(modem.chunks()), init);
    for (qint64 gap : gsmGaps(modem.chunks()))
        QVERIFY(gap >= 90);

    struct Case {
        QPushButton *button;
        int local, server;
        QList<QByteArray> bytes;
    };
    ui->gsm_IP->setText(QStringLiteral("10.0.0.5"));
    // The UDP row uses the extremes 0 and 65535, showing that both port values go out in full as
    // decimal text inside quotes.
    const Case cases[] = {
        {ui->gsm_TCPIPlink, 8000, 8080,
         {"AT+CLPORT=\"TCP\",\"8000\"\r", "AT+CIPSTART=\"TCP\",\"10.0.0.5\",\"8080\"\r"}},
        {ui->gsm_UDPIPlink, 0, 65535,
         {"AT+CLPORT=\"UDP\",\"0\"\r", "AT+CIPSTART=\"UDP\",\"10.0.0.5\",\"65535\"\r"}},
        {ui->gsm_IPlinkclose, 0, 0, {"AT+CIPCLOSE=1\r"}},
        {ui->gsm_CIPSHUTButton, 0, 0, {"AT+CIPSHUT\r"}},
        {ui->gsm_CIPSTATUSButton, 0, 0, {"AT+CIPSTATUS\r"}},
    };
    for (const Case &c : cases) {
        // The wait lets the previous case's sequence finish its pauses before the record of
        // received bytes is cleared for this case.
        QTest::qWait(150);
        modem.clear();
        ui->gsm_lipport->setValue(c.local);
        ui->gsm_ipport->setValue(c.server);
        c.button->click();
        QVERIFY(modem.waitForReceived(gsmTotalSize(c.bytes)));
        QCOMPARE(gsmChunkBytes(modem.chunks()), c.bytes);
        // Only the two-command connect cases have a gap to check, and it must again be at least 90
        // ms.
        if (c.bytes.size() == 2)
            QVERIFY(gsmGaps(modem.chunks()).first() >= 90);
    }
    // None of these buttons leaves any help text in the info view.
    QCOMPARE(ui->gsm_cmd_info->toPlainText(), QString());
}

// Rows give the text, whether it is hex digits, whether new line is checked, and the data expected
// after AT+CIPSEND. Every payload ends with ctrl-Z.
void TestGsmSequences::gprsSend_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("newLine");
    QTest::addColumn<QByteArray>("data");
    // With new line checked, each \n becomes \r\n and one more \r\n is added at the end, so "a\nb"
    // goes out as a, \r\n, b, \r\n, ctrl-Z.
    QTest::newRow("two lines, new line") << "a\nb" << false << true
                                         << QByteArray("a\r\nb\r\n\x1a");
    QTest::newRow("text without new line") << "abc" << false << false << QByteArray("abc\x1a");
    // Text goes out in the local 8-bit encoding, so 中 becomes the two bytes d6 d0 rather than
    // three bytes of UTF-8.
    QTest::newRow("chinese text") << QStringLiteral("中") << false << false
                                  << QByteArray("\xd6\xd0\x1a");
    // In text mode a NUL ends the data. In the hex rows below, a 00 byte is sent as it is.
    QTest::newRow("text cut at nul") << QString::fromUtf16(u"A\0B", 3) << false << false
                                     << QByteArray("A\x1a");
    QTest::newRow("hex with zero byte") << "41 00 42" << true << false
                                        << QByteArray("A\0B\x1a", 4);
    QTest::newRow("hex 00 80 FF, new line") << "00 80 FF" << true << true
                                            << QByteArray("\x00\x80\xff\r\n\x1a", 6);
    QTest::newRow("empty") << "" << false << false << QByteArray("\x1a");
}

void TestGsmSequences::gprsSend()
{
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(bool, newLine);
    QFETCH(QByteArray, data);
    FakeModem modem;
    QVERIFY(openModem(modem));
    ui->gsm_GPRStext->setPlainText(text);
    ui->gsm_gprssendHex_ck->setChecked(hex);
    ui->gsm_gprssendnewline_ck->setChecked(newLine);
    // The hex receive display is switched on, and the transmit echo then shows the sent data as
    // hex.
    ui->gsm_recvHex_ck->setChecked(true);
    ui->gsm_GPRSsend->click();
    const QList<QByteArray> expected = {"AT+CIPSEND\r", data};
    QVERIFY(modem.waitForReceived(gsmTotalSize(expected)));
    // Another 50 ms of silence after all the expected bytes rules out a trailing extra write.
    QCOMPARE(modem.collect(50), QByteArray());
    QCOMPARE(gsmChunkBytes(modem.chunks()), expected);
    QVERIFY(gsmGaps(modem.chunks()).first() >= 90);
    // The hex echo shows every byte of the data.
    QVERIFY(ui->gsm_txEdit->toPlainText().endsWith(
        QStringLiteral("\n") + QString::fromLatin1(data.toHex(' ').toUpper()) + QLatin1Char(' ')));
}

// Each row carries a ctrl-Z or ESC byte, either as a character or as hex digits in either letter
// case.
void TestGsmSequences::gprsRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::newRow("text ctrl-z") << "a\x1a" << false;
    QTest::newRow("text esc") << "\x1b" << false;
    QTest::newRow("hex 1A") << "41 1A" << true;
    QTest::newRow("hex 1b") << "1b" << true;
}

void TestGsmSequences::gprsRefused()
{
    QFETCH(QString, text);
    QFETCH(bool, hex);
    FakeModem modem;
    QVERIFY(openModem(modem));
    ui->gsm_GPRStext->setPlainText(text);
    ui->gsm_gprssendHex_ck->setChecked(hex);
    // The send must be refused with one critical error box and nothing written within 200 ms.
    ui->gsm_GPRSsend->click();
    QCOMPARE(g->answers->boxes.size(), 1);
    QCOMPARE(g->answers->boxes[0].title, QStringLiteral("错误"));
    QCOMPARE(g->answers->boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(modem.collect(200), QByteArray());
}

// Clicks made while the SMS sequence pauses are kept and sent in click order, after the running
// sequence ends. The second SMS click then runs its whole sequence again.
void TestGsmSequences::clickDuringSequence()
{
    FakeModem modem;
    QVERIFY(openModem(modem));
    ui->gsm_numEdit->setText(QStringLiteral("1"));
    ui->gsm_smstextEdit->setPlainText(QStringLiteral("hi"));
    ui->gsm_sendsmsButton->click();
    // Clicks while the message waits for its pauses.
    ui->gsm_CSQButton->click();
    ui->gsm_sendEdit1->setText(QStringLiteral("Q"));
    // With new line off, the plain send button writes just "Q" with no terminator.
    ui->gsm_senddnewline_ck->setChecked(false);
    ui->gsm_sendButton1->click();
    ui->gsm_sendsmsButton->click();
    const QList<QByteArray> sms = {"AT+CSCS=\"GSM\"\r", "AT+CMGF=1\r", "AT+CMGS=\"1\"\r",
                                   "hi\x1a"};
    // Whole expected stream: the first SMS sequence, then AT+CSQ, then Q, then the second SMS
    // sequence, compared byte for byte.
    const QByteArray all = sms.join() + "AT+CSQ\rQ" + sms.join();
    QVERIFY(modem.waitForReceived(all.size()));
    QCOMPARE(modem.collect(150), QByteArray());
    QCOMPARE(modem.received(), all);
    // The help entry of the last click is shown.
    QVERIFY(ui->gsm_cmd_info->toPlainText().contains(QString::fromUtf8(kGsmSmsDetailStart)));
}

// The port is unplugged after the first command of a UCS2 message. The window closes the port,
// shows one box, and the rest of the sequence is dropped.
void TestGsmSequences::portLostDuringSequence()
{
    FakeModem modem;
    QVERIFY(openModem(modem));
    ui->gsm_numEdit->setText(QStringLiteral("1"));
    ui->gsm_smstextEdit->setPlainText(QStringLiteral("你"));
    ui->gsm_sendsmsButton->click();
    // A first received byte shows the sequence has started. 你 needs UCS2, so that first chunk is
    // the CSCS "UCS2" command.
    QVERIFY(modem.waitForReceived(1));
    modem.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(ui->gsm_OpenCloseButton->text(), QStringLiteral("打开串口"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(
        ui->gsm_cmd_info->toPlainText().contains(QString::fromUtf8(kGsmSmsDetailStart)), 5000);
    // The extra 200 ms gives any later step time to show up if it were still pending.
    QTest::qWait(200);
    QCOMPARE(modem.received(), QByteArray("AT+CSCS=\"UCS2\"\r"));
    QCOMPARE(g->answers->boxes.size(), 1);
    QCOMPARE(g->answers->boxes[0].text, QStringLiteral("端口已卸载！"));
    // Only the one command that went out is echoed in the transmit view.
    QCOMPARE(ui->gsm_txEdit->toPlainText(), QStringLiteral("AT+CSCS=\"UCS2\"\n"));
}

void TestGsmSequences::closeDuringSequence()
{
    FakeModem modem;
    QVERIFY(openModem(modem));
    // Starts the four-command IP init sequence and waits until its first command is under way.
    ui->gsm_IPinit->click();
    QVERIFY(modem.waitForReceived(1));
    // Closed and reopened at once: the rest of the sequence stays dropped.
    ui->gsm_OpenCloseButton->click();
    ui->gsm_OpenCloseButton->click();
    QCOMPARE(ui->gsm_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    // 450 ms covers several 90 ms pauses, long enough for the dropped commands to appear if they
    // were still queued.
    QCOMPARE(modem.collect(450), QByteArray());
    QCOMPARE(modem.received(), QByteArray("AT+CGCLASS=\"B\"\r"));
    // A new click runs at once.
    ui->gsm_CSQButton->click();
    // 15 bytes for AT+CGCLASS="B"\r already received, plus 7 for AT+CSQ\r.
    QVERIFY(modem.waitForReceived(15 + 7));
    QVERIFY(modem.received().endsWith("AT+CSQ\r"));
}

PD_TEST_MAIN(TestGsmSequences)
#include "test_gsm_sequences.moc"
