// The GSM tab's command buttons against a fake modem: fixed commands and
// their help entries, call, volume, own number, manual send and quick lines,
// and the converters.
#include "testmain.h"
#include "test_gsm_window.h"

#include "textcodec.h"

class TestGsmCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fixedButtons_data();
    void fixedButtons();
    void helpViewIsPlain();
    void call_data();
    void call();
    void volume();
    void ownNumber_data();
    void ownNumber();
    void manualSend_data();
    void manualSend();
    void quickLines_data();
    void quickLines();
    void commandCutAtZeroByte();
    void converters_data();
    void converters();
    void convertersKeepRawText();

private:
    // Opens the fake modem, then attaches the window to it; ui is only set when both steps
    // succeed.
    bool openModem(FakeModem &modem);
    // Rebuilt for each test in init and released in cleanup.
    std::unique_ptr<GsmWindow> g;
    // Null until openModem succeeds or a converter test calls start, and reset in cleanup so no
    // pointer into a destroyed window is left behind.
    Ui::MainWindow *ui = nullptr;
};

void TestGsmCommands::init()
{
    // Removes soft_cfg.bin so that no file left by an earlier test exists when the window is
    // built.
    QFile::remove(QStringLiteral("soft_cfg.bin"));
    g.reset(new GsmWindow);
}

void TestGsmCommands::cleanup()
{
    g.reset();
    ui = nullptr;
}

bool TestGsmCommands::openModem(FakeModem &modem)
{
    if (!modem.open() || !g->open(modem))
        return false;
    ui = g->ui;
    return true;
}

void TestGsmCommands::fixedButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("example");
    QTest::addColumn<QString>("detailPart");
    // The dial reply is the expected example for the ATDL row.
    const QString dial = "+COLP: \"10086\",129,\"\",0,\"y@R@[@g\"\r\n\r\nOK";
    QTest::newRow("CNUM") << "gsm_CNUMButton" << QByteArray("AT+CNUM\r") << "AT+CNUM 本机号码"
                          << "+CNUM: \"\",\"150xxxxxxxx\",129,7,4\r\n\r\nOK" << "<service>";
    QTest::newRow("COPS") << "gsm_COPSButton" << QByteArray("AT+COPS?\r")
                          << "AT+COPS?  查询运营商" << "+COPS: 0,0,\"CHINA MOBILE\"\r\nOK"
                          << "+COPS: <mode>[,<format>, <oper>]";
    QTest::newRow("CPIN") << "gsm_CPINButton" << QByteArray("AT+CPIN?\r")
                          << "AT+CPIN? 查询SIM卡的PIN码" << "+CPIN: READY\r\nOK"
                          << "+CPIN: <code>";
    QTest::newRow("CSQ") << "gsm_CSQButton" << QByteArray("AT+CSQ\r") << "AT+CSQ  信号质量查询"
                         << "+CSQ: 16,0\r\nOK" << "+CSQ: <rssi>,<ber>";
    QTest::newRow("CGMI") << "gsm_CGMIButton" << QByteArray("AT+CGMI\r")
                          << "AT+CGMI    查询制造商名称" << "SIMCOM_Ltd\r\nOK" << "OK";
    QTest::newRow("CGMM") << "gsm_CGMMButton" << QByteArray("AT+CGMM\r")
                          << "AT+CGMM  查询模块型号" << "SIMCOM_SIM900A\r\nOK" << "OK";
    QTest::newRow("CGSN") << "gsm_CGSNButton" << QByteArray("AT+CGSN\r")
                          << "AT+CGSN 查询产品序列号" << "862118028960xxx\r\nOK" << "AT+GSN";
    // An empty example means the help must have no example section; the detail text carries its
    // own trailing line break.
    QTest::newRow("ATE1") << "gsm_ATE1Button" << QByteArray("ATE1\r") << "ATE1 开启回显"
                          << QString()
                          << "此命令设置 TA 在命令模式下，回显从 TE 接收到的字符。 \r\nOK \r\n";
    QTest::newRow("ATE0") << "gsm_ATE0Button" << QByteArray("ATE0\r") << "ATE0 关闭回显"
                          << QString()
                          << "此命令设置 TA 在命令模式下，不回显从 TE 接收到的字符。 \r\nOK \r\n";
    QTest::newRow("ATH") << "gsm_hangoffButton" << QByteArray("ATH\r") << "ATH    挂机控制"
                         << "OK" << "ATH[<n>]";
    QTest::newRow("ATA") << "gsm_answerButton" << QByteArray("ATA\r") << "ATA    呼叫应答"
                         << "OK"
                         << "若语音呼叫连接建立成功，响应为 :\r\nOK \r\n\r\n若不能建立连接，响应为:\r\nNO CARRIER\r\n";
    QTest::newRow("ATDL") << "gsm_ATDLButton" << QByteArray("ATDL\r")
                          << "ATDL  重拨上次呼叫号码" << dial << "NO DIALTONE";
    QTest::newRow("CLIP1") << "gsm_CLIP1Button" << QByteArray("AT+CLIP=1\r")
                           << "AT+CLIP  设置指示来电号码" << "OK" << "AT+CLIP=[<n>]";
    QTest::newRow("CLIP0") << "gsm_CLIP0Button" << QByteArray("AT+CLIP=0\r")
                           << "AT+CLIP  设置指示来电号码" << "OK" << "AT+CLIP=[<n>]";
    QTest::newRow("COLP1") << "gsm_COLP1Button" << QByteArray("AT+COLP=1\r")
                           << "AT+COLP    设置被叫号码显示" << "OK" << "AT+COLP=[<n>]";
    QTest::newRow("COLP0") << "gsm_COLP0Button" << QByteArray("AT+COLP=0\r")
                           << "AT+COLP    设置被叫号码显示" << "OK" << "AT+COLP=[<n>]";
}


void TestGsmCommands::fixedButtons()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, title);
    QFETCH(QString, example);
    QFETCH(QString, detailPart);
    FakeModem modem;
    QVERIFY(openModem(modem));
    // Pre-filled so the test can see that the button replaces the help instead of appending to it.
    ui->gsm_cmd_info->setPlainText(QStringLiteral("previous entry"));
    g->w->findChild<QPushButton *>(button)->click();
    // Waits for the expected byte count, then collect(50) must return nothing, so no extra bytes
    // follow the command.
    QVERIFY(modem.waitForReceived(bytes.size()));
    QCOMPARE(modem.collect(50), QByteArray());
    QCOMPARE(modem.received(), bytes);
    // The echo shows the command through gsmAsShown, the same formatting the help checks use.
    QCOMPARE(ui->gsm_txEdit->toPlainText(), gsmAsShown(QString::fromLatin1(bytes)));

    const QString help = ui->gsm_cmd_info->toPlainText();
    // The help must begin with the title on a line of its own; the full text is printed on
    // failure.
    QVERIFY2(help.startsWith(title + QLatin1Char('\n')), qPrintable(help));
    QVERIFY(!help.contains(QStringLiteral("previous entry")));
    // The example heading appears exactly when the row has an example.
    QCOMPARE(help.contains(QStringLiteral("响应实例：")), !example.isEmpty());
    if (!example.isEmpty())
        QVERIFY(help.contains(QStringLiteral("响应实例：\n\n") + gsmAsShown(example) + QLatin1Char('\n')));
    QVERIFY(help.contains(QStringLiteral("响应详解：\n\n")));
    QVERIFY2(help.contains(gsmAsShown(detailPart)), qPrintable(help));
    // The cursor is left at position 0 so the view opens at the title.
    QCOMPARE(ui->gsm_cmd_info->textCursor().position(), 0);
    // The title is red; example and explanation are black.
    QTextCursor c(ui->gsm_cmd_info->document());
    // charFormat reports the format of the character before the cursor, so one step right reads
    // the first character of the title.
    c.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(c.charFormat().foreground().color(), QColor(Qt::red));
    // At End, charFormat reads the last character of the explanation.
    c.movePosition(QTextCursor::End);
    QCOMPARE(c.charFormat().foreground().color(), QColor(Qt::black));
}

void TestGsmCommands::helpViewIsPlain()
{
    FakeModem modem;
    QVERIFY(openModem(modem));
    // Placeholders in angle brackets must not vanish as unknown tags.
    ui->gsm_readsmsButton->click();
    const QString help = ui->gsm_cmd_info->toPlainText();
    // The angle-bracket placeholders must still be present, so the help is not read as rich text,
    // where they would be dropped as unknown tags.
    QVERIFY(help.contains(QStringLiteral("AT+CMGR=<index>[,<mode>]")));
    QVERIFY(help.contains(QStringLiteral("\"REC UNREAD\"")));
    ui->gsm_querysmsButton->click();
    QVERIFY(ui->gsm_cmd_info->toPlainText().contains(
        QStringLiteral("+CPMS:<mem1>,<used1>,<total1>,<mem2>")));
}

void TestGsmCommands::call_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("10086") << "10086" << QByteArray("ATD10086;\r");
    // The number is sent exactly as typed: "+86 1a" becomes "ATD+86 1a;\r" without checks.
    QTest::newRow("sent as typed") << "+86 1a" << QByteArray("ATD+86 1a;\r");
    // An empty number sends nothing and shows an error box instead.
    QTest::newRow("empty number") << "" << QByteArray();
}

void TestGsmCommands::call()
{
    QFETCH(QString, number);
    QFETCH(QByteArray, bytes);
    FakeModem modem;
    QVERIFY(openModem(modem));
    ui->gsm_cmd_info->setPlainText(QStringLiteral("kept"));
    ui->gsm_numEdit->setText(number);
    ui->gsm_callButton->click();
    if (bytes.isEmpty()) {
        // A single box is shown, parented to the main window, and the help text keeps its old
        // content.
        QCOMPARE(g->answers->boxes.size(), 1);
        QCOMPARE(g->answers->boxes[0].title, QStringLiteral("出错啦！"));
        QCOMPARE(g->answers->boxes[0].text, QStringLiteral("没有电话号码！"));
        QVERIFY(g->answers->boxes[0].parent == g->w.get());
        QCOMPARE(modem.collect(150), QByteArray());
        QCOMPARE(ui->gsm_cmd_info->toPlainText(), QStringLiteral("kept"));
        return;
    }
    QVERIFY(modem.waitForReceived(bytes.size()));
    QCOMPARE(modem.received(), bytes);
    QVERIFY(ui->gsm_cmd_info->toPlainText().startsWith(QStringLiteral("ATD    移动台呼叫某一号码\n")));
    // The ATD help includes the same dial reply that the ATDL row expects.
    QVERIFY(ui->gsm_cmd_info->toPlainText().contains(QStringLiteral("y@R@[@g")));
    QVERIFY(g->answers->boxes.isEmpty());
}

void TestGsmCommands::volume()
{
    FakeModem modem;
    QVERIFY(openModem(modem));
    QSlider *s = ui->gsm_volumeslider;
    QCOMPARE(ui->gsm_volumetest->text(), QStringLiteral("无效"));
    // Dragging without releasing sends nothing.
    s->setSliderDown(true);
    s->setSliderPosition(100);
    QCOMPARE(modem.collect(100), QByteArray());
    QCOMPARE(ui->gsm_volumetest->text(), QStringLiteral("无效"));
    s->setSliderDown(false);
    // Releasing the slider sends "AT+CLVL=100\r", which is 12 bytes, and the label shows 100.
    QVERIFY(modem.waitForReceived(12));
    QCOMPARE(modem.received(), QByteArray("AT+CLVL=100\r"));
    QCOMPARE(ui->gsm_volumetest->text(), QStringLiteral("100"));
    modem.clear();
    // A page step down moves the value from 100 to 90, giving the 11-byte "AT+CLVL=90\r".
    s->triggerAction(QAbstractSlider::SliderPageStepSub);
    QVERIFY(modem.waitForReceived(11));
    QCOMPARE(modem.received(), QByteArray("AT+CLVL=90\r"));
    QCOMPARE(ui->gsm_volumetest->text(), QStringLiteral("90"));
}

void TestGsmCommands::ownNumber_data()
{
    QTest::addColumn<QString>("number");
    // The index of the box button to press: 0 is the first button and 1 the second, in the order
    // checked below.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::newRow("confirmed") << "13800000000" << 0
                               << QList<QByteArray>{"AT+CPBS=\"ON\"\r",
                                                    "AT+CPBW=1,\"13800000000\"\r"};
    // Pressing the second button sends no command at all.
    QTest::newRow("cancelled") << "13800000000" << 1 << QList<QByteArray>{};
    // An empty number is still written, as an empty quoted string.
    QTest::newRow("empty number written empty")
        << "" << 0 << QList<QByteArray>{"AT+CPBS=\"ON\"\r", "AT+CPBW=1,\"\"\r"};
}

void TestGsmCommands::ownNumber()
{
    QFETCH(QString, number);
    QFETCH(int, answer);
    QFETCH(QList<QByteArray>, chunks);
    FakeModem modem;
    QVERIFY(openModem(modem));
    ui->gsm_numEdit->setText(number);
    // Queued before the click, because the box is shown and answered inside the click.
    g->answers->queueBoxAnswer(answer);
    ui->gsm_set_myphonenum->click();
    QCOMPARE(g->answers->boxes.size(), 1);
    const Dialogs::Box &b = g->answers->boxes[0];
    QCOMPARE(b.title, QStringLiteral("询问"));
    QCOMPARE(b.text, QStringLiteral("存储为本机号码，是在查询本机号码时没识别到号码时使用。请确保你配置的号码%1与本机号码一致。是否继续？").arg(number));
    QCOMPARE(b.buttons, (QStringList{"确定", "取消"}));
    QCOMPARE(b.icon, QMessageBox::Question);
    // Unlike the box shown for an empty call number, this box has no parent.
    QVERIFY(b.parent == nullptr);
    if (chunks.isEmpty()) {
        QCOMPARE(modem.collect(250), QByteArray());
        return;
    }
    // The two commands arrive as separate chunks, and the first gap gsmGaps reports between them
    // is at least 90.
    QVERIFY(modem.waitForReceived(gsmTotalSize(chunks)));
    QCOMPARE(gsmChunkBytes(modem.chunks()), chunks);
    QVERIFY(gsmGaps(modem.chunks()).first() >= 90);
}

void TestGsmCommands::manualSend_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("newLine");
    QTest::addColumn<bool>("echoHex");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("echo");
    // With the new-line box checked, "\r\n" is appended to the bytes, while the echo shows the
    // text followed by a line break.
    QTest::newRow("text, new line") << "AT" << false << true << false << QByteArray("AT\r\n")
                                    << "AT\n";
    QTest::newRow("lines as LF") << "a\nb" << false << false << false << QByteArray("a\nb")
                                 << "a\nb";
    QTest::newRow("markup echoed as typed") << "<b>x</b>" << false << false << false
                                            << QByteArray("<b>x</b>") << "<b>x</b>";
    // In hex mode "41 00 42" becomes three bytes, including the zero byte; the echo is in hex
    // because echoHex is set, and each byte is followed by a space.
    QTest::newRow("hex zero byte written") << "41 00 42" << true << false << true
                                           << QByteArray("A\0B", 3) << "41 00 42 ";
    // Text is encoded as GB18030, so 中 is sent as the two bytes D6 D0.
    QTest::newRow("gb18030") << QStringLiteral("中") << false << false << true
                             << QByteArray("\xd6\xd0") << "D6 D0 ";
    // Empty text sends nothing and leaves the echo empty, even with the new-line box checked.
    QTest::newRow("empty sends nothing") << "" << false << true << false << QByteArray()
                                         << "";
}

void TestGsmCommands::manualSend()
{
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(bool, newLine);
    QFETCH(bool, echoHex);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, echo);
    FakeModem modem;
    QVERIFY(openModem(modem));
    ui->gsm_sendEdit->setPlainText(text);
    ui->gsm_sendHex_ck->setChecked(hex);
    ui->gsm_sendnewline_ck->setChecked(newLine);
    ui->gsm_recvHex_ck->setChecked(echoHex);
    // With the clean box checked, the edit is emptied after a send.
    ui->gsm_send_clean->setChecked(true);
    ui->gsm_sendtime_ck->setChecked(true);   // the manual send writes no stamp
    ui->gsm_sendButton->click();
    if (bytes.isEmpty()) {
        QCOMPARE(modem.collect(100), QByteArray());
    } else {
        QVERIFY(modem.waitForReceived(bytes.size()));
        QCOMPARE(modem.received(), bytes);
        QCOMPARE(ui->gsm_sendEdit->toPlainText(), QString());
    }
    QCOMPARE(ui->gsm_txEdit->toPlainText(), echo);
}

void TestGsmCommands::quickLines_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("newLine");
    QTest::addColumn<bool>("clean");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("line 1 hex, new line") << 1 << "41 42" << true << true << false
                                          << QByteArray("AB\r\n");
    QTest::newRow("line 8 text, cleaned") << 8 << "AT" << false << false << true
                                          << QByteArray("AT");
    // The zero byte is sent, so hex quick lines do not stop at it.
    QTest::newRow("line 4 hex zero byte") << 4 << "00 1A" << true << false << false
                                          << QByteArray("\0\x1a", 2);
    // An empty quick line sends nothing, even with the new-line box checked.
    QTest::newRow("empty line") << 5 << "" << false << true << true << QByteArray();
}

void TestGsmCommands::quickLines()
{
    QFETCH(int, line);
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(bool, newLine);
    QFETCH(bool, clean);
    QFETCH(QByteArray, bytes);
    FakeModem modem;
    QVERIFY(openModem(modem));
    const QString n = QString::number(line);
    // The quick-line widgets are found by their base name plus the line number, for example
    // gsm_sendEdit8.
    auto *edit = g->w->findChild<QLineEdit *>(QStringLiteral("gsm_sendEdit") + n);
    edit->setText(text);
    g->w->findChild<QCheckBox *>(QStringLiteral("gsm_sendHex_ck") + n)->setChecked(hex);
    // The new-line and clean boxes are shared by all quick lines.
    ui->gsm_senddnewline_ck->setChecked(newLine);
    ui->gsm_sendd_clean->setChecked(clean);
    g->w->findChild<QPushButton *>(QStringLiteral("gsm_sendButton") + n)->click();
    if (bytes.isEmpty()) {
        QCOMPARE(modem.collect(100), QByteArray());
    } else {
        QVERIFY(modem.waitForReceived(bytes.size()));
        // Bytes are compared in their hex form.
        QCOMPARE(modem.received().toHex(), bytes.toHex());
    }
    // The line edit is emptied only when the clean box is checked.
    QCOMPARE(edit->text(), clean ? QString() : text);
    // Quick lines write nothing to the echo view.
    QCOMPARE(ui->gsm_txEdit->toPlainText(), QString());
}

void TestGsmCommands::commandCutAtZeroByte()
{
    FakeModem modem;
    QVERIFY(openModem(modem));
    ui->gsm_recvHex_ck->setChecked(true);
    // The number holds four UTF-16 units, '1', '2', a zero and '3', so the command built is
    // "ATD12\0003;\r".
    ui->gsm_numEdit->setText(QString::fromUtf16(u"12\0" "3", 4));
    ui->gsm_callButton->click();
    QVERIFY(modem.waitForReceived(5));
    QCOMPARE(modem.collect(100), QByteArray());
    // Only the five bytes before the zero reach the modem, while the hex echo shows all nine bytes
    // of the command.
    QCOMPARE(modem.received(), QByteArray("ATD12"));
    QCOMPARE(ui->gsm_txEdit->toPlainText(), QStringLiteral("41 54 44 31 32 00 33 3B 0D "));
}

void TestGsmCommands::converters_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    // Each character becomes four hex digits of its UTF-16 unit: 'A' is 0041 and 中 is 4E2D.
    QTest::newRow("to ucs2") << "gsm_ch2ucs2Button" << QStringLiteral("A中") << "00414E2D";
    QTest::newRow("to ucs2, line break") << "gsm_ch2ucs2Button" << "a\nb" << "0061000A0062";
    // A character outside the BMP becomes its surrogate pair, D83D DE00.
    QTest::newRow("to ucs2, surrogates") << "gsm_ch2ucs2Button"
                                         << QString::fromUcs4(U"\U0001F600") << "D83DDE00";
    QTest::newRow("to ucs2, nbsp kept") << "gsm_ch2ucs2Button" << QString(QChar(0xA0)) << "00A0";
    QTest::newRow("to ucs2, empty") << "gsm_ch2ucs2Button" << "" << "";
    QTest::newRow("from ucs2") << "gsm_ucs22chButton" << "4F60597D" << QStringLiteral("你好");
    QTest::newRow("from ucs2, markup stays text")
        << "gsm_ucs22chButton" << "003C0062003E0078003C002F0062003E" << "<b>x</b>";
    // Lower-case hex digits are accepted.
    QTest::newRow("from ucs2, surrogates") << "gsm_ucs22chButton" << "d83dde00"
                                           << QString::fromUcs4(U"\U0001F600");
    QTest::newRow("from ucs2, empty") << "gsm_ucs22chButton" << "" << "";
    // GB18030 bytes with a space after each byte: A is 41, B is 42 and 中 is D6 D0; U+00A0 takes
    // four bytes, 81 30 84 32.
    QTest::newRow("to hex") << "gsm_string2hexButton" << QStringLiteral("AB中") << "41 42 D6 D0 ";
    QTest::newRow("to hex, nbsp") << "gsm_string2hexButton" << QString(QChar(0xA0)) << "81 30 84 32 ";
    QTest::newRow("to hex, empty") << "gsm_string2hexButton" << "" << "";
    // Decoding stops at the zero byte, so "41 00 42" gives only "A".
    QTest::newRow("from hex cut at zero") << "gsm_gsm_hex2stringButton" << "41 00 42" << "A";
    QTest::newRow("from hex, markup") << "gsm_gsm_hex2stringButton" << "3C 62 3E"
                                      << "<b>";
    QTest::newRow("from hex, empty") << "gsm_gsm_hex2stringButton" << "" << "";
}

void TestGsmCommands::converters()
{
    QFETCH(QString, button);
    QFETCH(QString, input);
    QFETCH(QString, output);
    // The converters work with no port open, and their buttons stay enabled.
    QVERIFY(g->start({}));   // the port stays closed
    ui = g->ui;
    QTextDocument *in = nullptr, *out = nullptr;
    if (button == QLatin1String("gsm_ch2ucs2Button")) {
        in = ui->gsm_chtextEdit->document();
        out = ui->gsm_ucs2textEdit->document();
    } else if (button == QLatin1String("gsm_ucs22chButton")) {
        in = ui->gsm_ucs2textEdit->document();
        out = ui->gsm_chtextEdit->document();
    } else if (button == QLatin1String("gsm_string2hexButton")) {
        in = ui->gsm_stringEdit->document();
        out = ui->gsm_hexEdit->document();
    } else {
        in = ui->gsm_hexEdit->document();
        out = ui->gsm_stringEdit->document();
    }
    in->setPlainText(input);
    // The output holds old text so the test can see that the converter replaces it.
    out->setPlainText(QStringLiteral("old"));
    auto *b = g->w->findChild<QPushButton *>(button);
    QVERIFY(b->isEnabled());
    b->click();
    // The output is read with gsmRawText, the same reader the round trip below uses.
    QCOMPARE(gsmRawText(out), output);
}

void TestGsmCommands::convertersKeepRawText()
{
    QVERIFY(g->start({}));
    ui = g->ui;
    // There and back restores text the plain-text readers would change.
    const QString text = QString::fromUtf16(u"a\u00a0b\u2028c\nd ") +
                         QString::fromUcs4(U"\U0001F600") + QStringLiteral("<i>中</i>");
    ui->gsm_chtextEdit->setPlainText(text);
    ui->gsm_ch2ucs2Button->click();
    // The input is cleared so the restored text can only come from the converter's output.
    ui->gsm_chtextEdit->clear();
    ui->gsm_ucs22chButton->click();
    QCOMPARE(gsmRawText(ui->gsm_chtextEdit->document()), text);

    // The same round trip is repeated through hex, using GB18030 bytes.
    ui->gsm_stringEdit->setPlainText(text);
    ui->gsm_string2hexButton->click();
    ui->gsm_stringEdit->clear();
    ui->gsm_gsm_hex2stringButton->click();
    QCOMPARE(gsmRawText(ui->gsm_stringEdit->document()), text);
}

PD_TEST_MAIN(TestGsmCommands)
#include "test_gsm_commands.moc"
