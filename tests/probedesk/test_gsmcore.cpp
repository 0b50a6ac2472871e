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

PD_TEST_MAIN(TestGsmCore)
#include "test_gsmcore.moc"
