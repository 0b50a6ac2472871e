// Window-free pieces of the GSM tab: message and GPRS bytes, UCS2 hex,
// receive text across polls, view bound and the command queue.
#include "testmain.h"

#include "gsm/gsmcore.h"
#include "textcodec.h"

#include <QElapsedTimer>
#include <QTextBrowser>
#include <QTextDocument>

#include <memory>

class TestGsmCore : public QObject
{
    Q_OBJECT
private slots:
    void ucs2Hex_data();
    void ucs2Hex();
    void smsCommands_data();
    void smsCommands();
    void connectCommands_data();
    void connectCommands();
    void gprsPayload_data();
    void gprsPayload();
    void recvTextAcrossPolls_data();
    void recvTextAcrossPolls();
    void rawText();
    void boundView();
    void queueOrderAndPauses();
    void queueDropsWrites();
    void helpEntries_data();
    void helpEntries();
};

void TestGsmCore::ucs2Hex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QString>("hex");
    QTest::newRow("chinese") << QStringLiteral("你好") << false << "4f60597d";
    QTest::newRow("chinese upper") << QStringLiteral("你好") << true << "4F60597D";
    QTest::newRow("digits") << "10086" << false << "00310030003000380036";
    QTest::newRow("ascii letter") << "h" << false << "0068";
    QTest::newRow("line break") << "\n" << true << "000A";
    QTest::newRow("surrogate pair") << QString::fromUcs4(U"\U0001F600") << false << "d83dde00";
    QTest::newRow("cut at nul") << QString::fromUtf16(u"A\0B", 3) << false << "0041";
    QTest::newRow("empty") << QString() << true << QString();
}

void TestGsmCore::ucs2Hex()
{
    QFETCH(QString, text);
    QFETCH(bool, upper);
    QFETCH(QString, hex);
    QCOMPARE(gsmUcs2Hex(text, upper), hex);
}

void TestGsmCore::smsCommands_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<QByteArray>>("commands");
    const QByteArray gsm = "AT+CSCS=\"GSM\"\r", ucs2 = "AT+CSCS=\"UCS2\"\r", mode = "AT+CMGF=1\r",
                     smp = "AT+CSMP=17,167,0,8\r";
    QTest::newRow("default text")
        << "112" << "hello world!"
        << QList<QByteArray>{gsm, mode, "AT+CMGS=\"112\"\r", "hello world!\x1a"};
    QTest::newRow("empty message")
        << "112" << QString() << QList<QByteArray>{gsm, mode, "AT+CMGS=\"112\"\r", "\x1a"};
    QTest::newRow("line breaks stay LF")
        << "1" << "a\nb" << QList<QByteArray>{gsm, mode, "AT+CMGS=\"1\"\r", "a\nb\x1a"};
    QTest::newRow("accent takes ucs2")
        << "10086" << QStringLiteral("hé")
        << QList<QByteArray>{ucs2, mode, smp, "AT+CMGS=\"00310030003000380036\"\r", "006800e9",
                             "\x1a"};
    QTest::newRow("chinese and surrogate pair")
        << "1" << QStringLiteral("你") + QString::fromUcs4(U"\U0001F600")
        << QList<QByteArray>{ucs2, mode, smp, "AT+CMGS=\"0031\"\r", "4f60d83dde00", "\x1a"};
    // Text after U+0000 neither chooses the sequence nor goes out.
    QTest::newRow("nul cuts text")
        << "1" << QString::fromUtf16(u"ok\0\u4e2d", 4)
        << QList<QByteArray>{gsm, mode, "AT+CMGS=\"1\"\r", "ok\x1a"};
    QTest::newRow("nul cuts ucs2")
        << "1" << QString::fromUtf16(u"\u4e2d\0x", 3)
        << QList<QByteArray>{ucs2, mode, smp, "AT+CMGS=\"0031\"\r", "4e2d", "\x1a"};
    // A ctrl-Z or ESC in the text would end or cancel the message early.
    QTest::newRow("ctrl-z takes ucs2")
        << "1" << "a\x1a" "b"
        << QList<QByteArray>{ucs2, mode, smp, "AT+CMGS=\"0031\"\r", "0061001a0062", "\x1a"};
    QTest::newRow("esc takes ucs2")
        << "1" << "\x1b"
        << QList<QByteArray>{ucs2, mode, smp, "AT+CMGS=\"0031\"\r", "001b", "\x1a"};
    QTest::newRow("0x7f stays text")
        << "1" << "\x7f" << QList<QByteArray>{gsm, mode, "AT+CMGS=\"1\"\r", "\x7f\x1a"};
}

void TestGsmCore::smsCommands()
{
    QFETCH(QString, number);
    QFETCH(QString, message);
    QFETCH(QList<QByteArray>, commands);
    QCOMPARE(gsmSmsCommands(number, message), commands);
}

void TestGsmCore::connectCommands_data()
{
    QTest::addColumn<QString>("proto");
    QTest::addColumn<int>("local");
    QTest::addColumn<int>("server");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::newRow("tcp defaults")
        << "TCP" << 8000 << 8080
        << QList<QByteArray>{"AT+CLPORT=\"TCP\",\"8000\"\r",
                             "AT+CIPSTART=\"TCP\",\"1.2.3.4\",\"8080\"\r"};
    QTest::newRow("udp edges")
        << "UDP" << 0 << 65535
        << QList<QByteArray>{"AT+CLPORT=\"UDP\",\"0\"\r",
                             "AT+CIPSTART=\"UDP\",\"1.2.3.4\",\"65535\"\r"};
}

void TestGsmCore::connectCommands()
{
    QFETCH(QString, proto);
    QFETCH(int, local);
    QFETCH(int, server);
    QFETCH(QList<QByteArray>, commands);
    QCOMPARE(gsmConnectCommands(proto, local, QStringLiteral("1.2.3.4"), server), commands);
}

void TestGsmCore::gprsPayload_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("newLine");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("two lines, new line") << "a\nb" << false << true << true
                                         << QByteArray("a\r\nb\r\n\x1a");
    QTest::newRow("two lines") << "a\nb" << false << false << true << QByteArray("a\r\nb\x1a");
    QTest::newRow("CR LF stays one break") << "a\r\nb" << false << false << true
                                           << QByteArray("a\r\nb\x1a");
    QTest::newRow("empty text") << "" << false << false << true << QByteArray("\x1a");
    QTest::newRow("empty, new line") << "" << false << true << true << QByteArray("\r\n\x1a");
    QTest::newRow("chinese") << QStringLiteral("中") << false << false << true
                             << QByteArray("\xd6\xd0\x1a");
    QTest::newRow("text cut at nul") << QString::fromUtf16(u"A\0B", 3) << false << true << true
                                     << QByteArray("A\r\n\x1a");
    QTest::newRow("text with ctrl-z refused") << "a\x1a" << false << false << false
                                              << QByteArray();
    QTest::newRow("text with esc refused") << "\x1b" << false << false << false << QByteArray();
    QTest::newRow("hex keeps zero bytes") << "41 00 42" << true << false << true
                                          << QByteArray("A\0B\x1a", 4);
    QTest::newRow("hex new line") << "41 42" << true << true << true
                                  << QByteArray("AB\r\n\x1a");
    QTest::newRow("hex high bytes as parsed") << "00 80 FF" << true << false << true
                                              << QByteArray("\x00\x80\xff\x1a", 4);
    QTest::newRow("hex 1A refused") << "41 1A" << true << false << false << QByteArray();
    QTest::newRow("hex 1B refused") << "1b" << true << true << false << QByteArray();
    QTest::newRow("hex empty") << "" << true << false << true << QByteArray("\x1a");
}

void TestGsmCore::gprsPayload()
{
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(bool, newLine);
    QFETCH(bool, ok);
    QFETCH(QByteArray, payload);
    QByteArray out = "stale";
    QCOMPARE(gsmGprsPayload(text, hex, newLine, &out), ok);
    QCOMPARE(out.toHex(), payload.toHex());
}

void TestGsmCore::recvTextAcrossPolls_data()
{
    QTest::addColumn<QList<QByteArray>>("polls");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("shown");
    QTest::newRow("split character") << QList<QByteArray>{"\xd6", "\xd0\xce", "\xc4"} << false
                                     << QStringLiteral("中文");
    QTest::newRow("four-byte character split")
        << QList<QByteArray>{"\x90\x30", "\x81\x30"} << false << QString::fromUcs4(U"\U00010000");
    QTest::newRow("nul as blank") << QList<QByteArray>{QByteArray("A\0B", 3)} << false << "A B";
    QTest::newRow("hex") << QList<QByteArray>{QByteArray("A\0", 2), "\xff"} << true
                         << "41 00 FF ";
}

void TestGsmCore::recvTextAcrossPolls()
{
    QFETCH(QList<QByteArray>, polls);
    QFETCH(bool, hex);
    QFETCH(QString, shown);
    std::unique_ptr<QTextDecoder> decoder(gbCodec()->makeDecoder());
    QString all;
    for (const QByteArray &p : polls)
        all += gsmRecvText(p, hex, decoder.get());
    QCOMPARE(all, shown);
}

void TestGsmCore::rawText()
{
    QTextDocument doc;
    const QString text = QString::fromUtf16(u"a\u00a0b\u2028c\nd");
    doc.setPlainText(text);
    QCOMPARE(gsmRawText(&doc), text);
}

void TestGsmCore::boundView()
{
    QTextBrowser view;
    gsmInsertPlain(&view, QString(1000, QLatin1Char('x')), false);
    gsmBoundView(&view, 2000);
    QCOMPARE(view.toPlainText().size(), 1000);
    gsmInsertPlain(&view, QString(1000, QLatin1Char('y')) + QStringLiteral("end"), false);
    gsmBoundView(&view, 2000);
    const QString kept = view.toPlainText();
    QVERIFY(kept.size() <= 1000);
    QVERIFY(kept.size() >= 900);
    QVERIFY(kept.endsWith(QStringLiteral("yyyend")));

    // Never keeps half of a surrogate pair.
    QTextBrowser pairs;
    QString many;
    for (int i = 0; i < 600; ++i)
        many += QString::fromUcs4(U"\U0001F600");
    for (int max : {1001, 1002}) {
        pairs.setPlainText(many);
        gsmBoundView(&pairs, max);
        const QString left = pairs.toPlainText();
        QVERIFY(!left.isEmpty());
        QVERIFY(left.at(0).isHighSurrogate());
    }
}

void TestGsmCore::queueOrderAndPauses()
{
    GsmQueue queue;
    QStringList log;
    QList<qint64> at;
    QElapsedTimer clock;
    clock.start();
    auto step = [&](const QString &name, int pause) {
        return GsmQueue::Step{[&, name] {
                                  log << name;
                                  at << clock.elapsed();
                              },
                              pause, true};
    };
    // What needs no wait runs at once.
    queue.add({step("a1", 100), step("a2", 100), step("a3", 0)});
    QCOMPARE(log, QStringList{"a1"});
    QVERIFY(queue.busy());
    // Added while the first sequence waits: runs after all of it.
    queue.add({step("b1", 0)});
    QCOMPARE(log, QStringList{"a1"});
    QTRY_COMPARE_WITH_TIMEOUT(log, (QStringList{"a1", "a2", "a3", "b1"}), 5000);
    QVERIFY(at[1] - at[0] >= 95);
    QVERIFY(at[2] - at[1] >= 95);
    QTRY_VERIFY(!queue.busy());
    queue.add({step("c", 0)});
    QCOMPARE(log.last(), QStringLiteral("c"));
}

void TestGsmCore::queueDropsWrites()
{
    GsmQueue queue;
    QStringList log;
    auto step = [&](const QString &name, int pause, bool writes) {
        return GsmQueue::Step{[&, name] { log << name; }, pause, writes};
    };
    queue.add({step("w1", 100, true), step("w2", 100, true), step("help", 0, false),
               step("w3", 0, true)});
    queue.dropWrites();
    QTRY_COMPARE_WITH_TIMEOUT(log, (QStringList{"w1", "help"}), 5000);
    QTest::qWait(150);
    QCOMPARE(log, (QStringList{"w1", "help"}));
}

Q_DECLARE_METATYPE(GsmHelpId)

void TestGsmCore::helpEntries_data()
{
    QTest::addColumn<GsmHelpId>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("example");
    QTest::addColumn<QString>("detail");      // whole text where it is fixed
    QTest::addColumn<QStringList>("content"); // what a summarised text must name
    const QString dial = "+COLP: \"10086\",129,\"\",0,\"y@R@[@g\"\r\n\r\nOK";
    const QStringList dialContent = {"+CME ERROR: <err>", "NO DIALTONE", "BUSY", "NO CARRIER",
                                     "NO ANSWER", "CONNECT", "OK"};
    QTest::newRow("CNUM") << GsmHelpId::Cnum << "AT+CNUM 本机号码"
                          << "+CNUM: \"\",\"150xxxxxxxx\",129,7,4\r\n\r\nOK" << QString()
                          << QStringList{"+CNUM: [<alpha1>],<number1>,<type1>[,<speed>,<service>]\r\n",
                                         "OK\r\n", "+CME ERROR: <err>", "<alphax>", "<numberx>",
                                         "<typex>", "<speed>", "<service>", "    0  ", "    5  "};
    QTest::newRow("COPS") << GsmHelpId::Cops << "AT+COPS?  查询运营商"
                          << "+COPS: 0,0,\"CHINA MOBILE\"\r\nOK" << QString()
                          << QStringList{"+COPS: <mode>[,<format>, <oper>]\r\n", "OK\r\n",
                                         "+CME ERROR: <err>"};
    QTest::newRow("CPIN") << GsmHelpId::Cpin << "AT+CPIN? 查询SIM卡的PIN码"
                          << "+CPIN: READY\r\nOK" << QString()
                          << QStringList{"+CPIN: <code>", "READY", "SIM PIN ", "SIM PUK ",
                                         "PH_SIM PIN", "PH_SIM PUK", "SIM PIN2", "SIM PUK2"};
    QTest::newRow("CSQ") << GsmHelpId::Csq << "AT+CSQ  信号质量查询" << "+CSQ: 16,0\r\nOK"
                         << QString()
                         << QStringList{"+CSQ: <rssi>,<ber>\r\n", "+CME ERROR: <err>", "-115 dBm",
                                        "-111 dBm", "-110", "-54 dBm", "-52 dBm", "99",
                                        "RXQUAL"};
    QTest::newRow("CGMI") << GsmHelpId::Cgmi << "AT+CGMI    查询制造商名称"
                          << "SIMCOM_Ltd\r\nOK" << QString() << QStringList{"OK\r\n"};
    QTest::newRow("CGMM") << GsmHelpId::Cgmm << "AT+CGMM  查询模块型号"
                          << "SIMCOM_SIM900A\r\nOK" << QString() << QStringList{"OK\r\n"};
    QTest::newRow("CGSN") << GsmHelpId::Cgsn << "AT+CGSN 查询产品序列号"
                          << "862118028960xxx\r\nOK" << QString()
                          << QStringList{"OK\r\n", "AT+GSN"};
    QTest::newRow("ATE1") << GsmHelpId::Ate1 << "ATE1 开启回显" << QString()
                          << "此命令设置 TA 在命令模式下，回显从 TE 接收到的字符。 \r\nOK \r\n"
                          << QStringList();
    QTest::newRow("ATE0") << GsmHelpId::Ate0 << "ATE0 关闭回显" << QString()
                          << "此命令设置 TA 在命令模式下，不回显从 TE 接收到的字符。 \r\nOK \r\n"
                          << QStringList();
    QTest::newRow("ATH") << GsmHelpId::Ath << "ATH    挂机控制" << "OK" << QString()
                         << QStringList{"OK", "<n>", "    0  ", "    5  "};
    QTest::newRow("ATA") << GsmHelpId::Ata << "ATA    呼叫应答" << "OK"
                         << "若语音呼叫连接建立成功，响应为 :\r\nOK \r\n\r\n若不能建立连接，响应为:\r\nNO CARRIER\r\n"
                         << QStringList();
    QTest::newRow("ATD") << GsmHelpId::Atd << "ATD    移动台呼叫某一号码" << dial << QString()
                         << dialContent;
    QTest::newRow("ATDL") << GsmHelpId::Atdl << "ATDL  重拨上次呼叫号码" << dial << QString()
                          << dialContent;
    QTest::newRow("CLIP") << GsmHelpId::Clip << "AT+CLIP  设置指示来电号码" << "OK" << QString()
                          << QStringList{"AT+CLIP=[<n>]", "+CME ERROR: <err>", "0  ", "1  "};
    QTest::newRow("COLP") << GsmHelpId::Colp << "AT+COLP    设置被叫号码显示" << "OK"
                          << QString()
                          << QStringList{"AT+COLP=[<n>]", "+CME ERROR: <err>", "<m>", "2  "};
    QTest::newRow("SMS")
        << GsmHelpId::Sms << QString() << QString()
        << "AT+CSCS  选择TE字符集。\r\n    AT+CSCS=\"GSM\" 即选择GSM 7位缺省字符集(3GPP TS 23.038)。\r\n\r\n"
           "AT+CMGF  选择短消息格式。\r\n    AT+CMGF=1 选择文本模式；AT+CMGF=0 选择 PDU 模式。\r\n\r\n"
           "AT+CMGS  发送短消息。\r\n    1)文本模式(+CMGF=1):+CMGS=<da>[,<toda>]<CR>text is entered<ctrl-Z/ESC> 。其中，ESC 退出发送，ctrl-Z确认发送 \r\n\r\n"
           "    2)PDU模式(+CMGF=0):+CMGS=<length><CR>PDU is given<ctrl-Z/ESC> "
        << QStringList();
    QTest::newRow("CPMS")
        << GsmHelpId::Cpms << "AT+CPMS  优选消息存储器"
        << "+CPMS:<mem1>,<used1>,<total1>,<mem2>,<used2>,<total2>,<mem3>,<used3>,<total3>\nOK "
        << "参数说明 \r\n<mem1>    读取和删除消息时使用的存储器 \r\n  \"SM\"  SIM  卡消息存储器 \r\n"
           "<mem2>    读取和删除消息时使用的存储器 \r\n  \"SM\"  SIM 卡消息存储器 \r\n"
           "<mem3>    若没有建立到 PC 的路由，则将收到的消息存储在改存储器(\"+CNMI\") \r\n"
           "  \"SM\"  SIM  卡消息存储器   \r\n<usedx>   整型；<memx>中当前消息的数量 \r\n"
           "<totalx>  整型；<memx>中可存储的消息数量\r\n"
        << QStringList();
    QTest::newRow("CMGR")
        << GsmHelpId::Cmgr << "AT+CMGR  读取短消息"
        << "+CMGR: \"REC UNREAD\", \"+86139xxxxxxxx\", ,,\"02/01/30,20:40:31+00\" This is a test \n\r \n\rOK\n\r"
        << QString()
        << QStringList{"AT+CMGR=<index>[,<mode>]", "<index>", "<mode>", "SMS-DELIVER",
                       "SMS-SUBMIT", "PDU", "OK"};
}

void TestGsmCore::helpEntries()
{
    QFETCH(GsmHelpId, id);
    QFETCH(QString, title);
    QFETCH(QString, example);
    QFETCH(QString, detail);
    QFETCH(QStringList, content);
    const GsmHelp h = gsmHelp(id);
    QCOMPARE(h.title, title);
    QCOMPARE(h.example, example);
    if (!detail.isEmpty())
        QCOMPARE(h.detail, detail);
    for (const QString &part : content)
        QVERIFY2(h.detail.contains(part), qPrintable(part));
    // Lines end with CR LF.
    QCOMPARE(h.detail.count(QLatin1Char('\n')), h.detail.count(QLatin1String("\r\n")));
}

PD_TEST_MAIN(TestGsmCore)
#include "test_gsmcore.moc"
