#include "testmain.h"
#include "net/netlog.h"
#include "net/nettext.h"

#include <QHostAddress>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

Q_DECLARE_METATYPE(NetForm)

class TestNetText : public QObject
{
    Q_OBJECT
private slots:
    void sendBytes_data();
    void sendBytes();
    void displayText_data();
    void displayText();
    void literalMarkup_data();
    void literalMarkup();
    void addresses_data();
    void addresses();
    void firstIPv4_data();
    void firstIPv4();
    void timeStamp();

    void logKeepsOrderAndEnd();
    void logKeepsNewestText_data();
    void logKeepsNewestText();
    void logLongLineKeepsItsEnd();
    void logOverloadSkipsOlderLinesWithOneNotice();
    void logClearDropsWaitingLines();
    void logShowsDataLiterally();
};

void TestNetText::sendBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QString() << false << QByteArray();
    QTest::newRow("empty hex") << QString() << true << QByteArray();
    QTest::newRow("two lines") << QStringLiteral("ab\ncd") << false << QByteArray("ab\r\ncd");
    QTest::newRow("CR LF typed") << QStringLiteral("a\r\nb\r") << false << QByteArray("a\r\nb");
    QTest::newRow("only CR") << QStringLiteral("\r") << false << QByteArray();
    QTest::newRow("GB18030") << QStringLiteral("中文A") << false << QByteArray("\xD6\xD0\xCE\xC4" "A");
    QTest::newRow("hex pairs") << QStringLiteral("41 0d 0A 00") << true << QByteArray("A\r\n\0", 4);
    QTest::newRow("hex stops at non-digit") << QStringLiteral("4142zz43") << true << QByteArray("AB");
    QTest::newRow("hex text kept as is") << QStringLiteral("ab\ncd") << true << QByteArray("\xAB");
}

void TestNetText::sendBytes()
{
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(QByteArray, bytes);
    QCOMPARE(net_sendBytes(text, hex), bytes);
}

void TestNetText::displayText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<NetForm>("form");
    QTest::addColumn<QString>("text");
    QTest::newRow("hex") << QByteArray("A\r\n\0\xff", 5) << NetForm::Hex
                         << QStringLiteral("41 0D 0A 00 FF ");
    QTest::newRow("hex empty") << QByteArray() << NetForm::Hex << QString();
    QTest::newRow("recv up to NUL") << QByteArray("A\0B", 3) << NetForm::RecvText
                                    << QStringLiteral("A");
    QTest::newRow("recv leading NUL") << QByteArray("\0AB", 3) << NetForm::RecvText << QString();
    QTest::newRow("recv CR LF and LF") << QByteArray("\r\nA\nB") << NetForm::RecvText
                                       << QStringLiteral("\nA\nB");
    QTest::newRow("echo CR dropped") << QByteArray("ab\r\ncd\r") << NetForm::EchoText
                                     << QStringLiteral("ab\ncd");
    QTest::newRow("echo up to NUL") << QByteArray("x\0y", 3) << NetForm::EchoText
                                    << QStringLiteral("x");
    QTest::newRow("GB18030") << QByteArray("\xD6\xD0\xCE\xC4") << NetForm::RecvText
                             << QStringLiteral("中文");
}

void TestNetText::displayText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(NetForm, form);
    QFETCH(QString, text);
    QCOMPARE(net_displayText(bytes, form), text);
}

void TestNetText::literalMarkup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");   // empty: the text itself
    QTest::newRow("markup") << QStringLiteral("<b>x</b>") << QString();
    QTest::newRow("entities") << QStringLiteral("&amp; & &lt; \"q\" 'a'") << QString();
    QTest::newRow("runs of blanks") << QStringLiteral("a    b  ") << QString();
    QTest::newRow("leading blanks") << QStringLiteral("   x") << QString();
    QTest::newRow("line breaks") << QStringLiteral("one\ntwo\n\nfour") << QString();
    QTest::newRow("script") << QStringLiteral("<script>alert(1)</script><img src=x>") << QString();
    QTest::newRow("lone CR") << QStringLiteral("A\rB\r") << QStringLiteral("A B ");
    QTest::newRow("paragraph separator") << QStringLiteral("A\u2029B") << QStringLiteral("A B");
    QTest::newRow("frame markers") << QStringLiteral("A\ufdd0B\ufdd1")
                                   << QStringLiteral("A\ufffdB\ufffd");
}

void TestNetText::literalMarkup()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<font color=\"Blue \">[h]</font><br>") + net_htmlLiteral(text));
    QCOMPARE(doc.toPlainText(), QStringLiteral("[h]\n") + (shown.isEmpty() ? text : shown));
    // One message, one paragraph.
    QCOMPARE(doc.blockCount(), 1);
}

void TestNetText::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    QTest::newRow("IPv4") << QStringLiteral("192.168.1.20") << QStringLiteral("192.168.1.20");
    QTest::newRow("IPv4-mapped") << QStringLiteral("::ffff:127.0.0.1")
                                 << QStringLiteral("127.0.0.1");
    QTest::newRow("IPv6") << QStringLiteral("::1") << QStringLiteral("::1");
}

void TestNetText::addresses()
{
    QFETCH(QString, address);
    QFETCH(QString, text);
    QCOMPARE(net_addressText(QHostAddress(address)), text);
}

void TestNetText::firstIPv4_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("first");
    QTest::newRow("none") << QStringList() << QStringLiteral("0.0.0.0");
    QTest::newRow("IPv6 only") << QStringList{"::1", "fe80::1"} << QStringLiteral("0.0.0.0");
    QTest::newRow("first IPv4 after IPv6")
        << QStringList{"::1", "10.0.0.5", "192.168.1.1"} << QStringLiteral("10.0.0.5");
}

void TestNetText::firstIPv4()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, first);
    QList<QHostAddress> list;
    for (const QString &a : addresses)
        list << QHostAddress(a);
    QCOMPARE(net_firstIPv4(list), first);
}

void TestNetText::timeStamp()
{
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                .match(net_timeStamp())
                .hasMatch());
    // The lookup is made once; the text stays the same.
    QCOMPARE(net_lookupLocalIp(), net_lookupLocalIp());
    QVERIFY(!QHostAddress(net_lookupLocalIp()).isNull());
}

void TestNetText::logKeepsOrderAndEnd()
{
    QTextEdit view;
    view.resize(300, 200);
    view.show();
    NetLog log(&view);
    for (int i = 0; i < 50; ++i)
        log.append(QStringLiteral("<font color=\"Blue \">[%1]</font><br>").arg(i),
                   QByteArray("data ") + QByteArray::number(i), NetForm::RecvText,
                   QStringLiteral(" "));
    QTRY_COMPARE(view.document()->blockCount(), 50);   // rendered by its own timer
    QStringList expected;
    for (int i = 0; i < 50; ++i)
        expected << QStringLiteral("[%1]\ndata %1").arg(i);
    QStringList shown = view.toPlainText().split(QLatin1Char('\n'));
    for (QString &s : shown)
        s = s.trimmed();
    QCOMPARE(shown.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
    QVERIFY(view.textCursor().atEnd());
    // The colour is the named one, not Qt's green or blue.
    QCOMPARE(view.document()->firstBlock().begin().fragment().charFormat().foreground().color(),
             QColor(QStringLiteral("#0000ff")));
    QCOMPARE(log.dataBytesSeen(), qint64(5 * 50 + 10 + 40 * 2));
}

void TestNetText::logKeepsNewestText_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::newRow("plain") << QByteArray(10000, 'x');
    // Lines ended by CR alone, as many devices send them.
    QTest::newRow("lone CRs") << QByteArray("xxxxxxxxx\r").repeated(1000);
}

void TestNetText::logKeepsNewestText()
{
    QFETCH(QByteArray, chunk);
    QTextEdit view;
    NetLog log(&view);
    // A steady stream: every batch takes all that waits.
    for (int round = 0; round < 30; ++round) {
        for (int i = 0; i < 6; ++i)
            log.append(QStringLiteral("[%1]<br>").arg(round * 6 + i), chunk, NetForm::RecvText);
        log.flush();
    }
    const QString text = view.toPlainText();
    QVERIFY2(text.size() <= NetLog::maxChars, qPrintable(QString::number(text.size())));
    QVERIFY(text.size() > NetLog::maxChars / 2);
    QString last = QString::fromLatin1(chunk);
    last.replace(QLatin1Char('\r'), QLatin1Char(' '));
    QVERIFY(text.endsWith(QStringLiteral("[179]\n") + last));
    QVERIFY(!text.contains(QStringLiteral("[0]\n")));
    QCOMPARE(view.document()->blockCount(), text.count(QLatin1Char('[')));
    QVERIFY(!text.contains(QStringLiteral("接收过快")));
    QVERIFY(view.textCursor().atEnd());
}

void TestNetText::logLongLineKeepsItsEnd()
{
    QTextEdit view;
    NetLog log(&view);
    log.append(QStringLiteral("first"));
    QByteArray big(NetLog::maxChars + 5000, 'a');
    big.append("THE END");
    log.append(QStringLiteral("[long]<br>"), big, NetForm::RecvText);
    log.flush();
    const QString text = view.toPlainText();
    QVERIFY(text.size() <= NetLog::maxChars);
    QVERIFY(text.endsWith(QStringLiteral("aaaTHE END")));
    QVERIFY(!text.contains(QStringLiteral("first")));
}

void TestNetText::logOverloadSkipsOlderLinesWithOneNotice()
{
    QTextEdit view;
    NetLog log(&view);
    const int lines = 100;
    for (int i = 0; i < lines; ++i)
        log.append(QStringLiteral("[%1]<br>").arg(i), QByteArray(10000, 'y'), NetForm::RecvText);
    log.flush();
    const QStringList blocks = view.toPlainText().split(QLatin1Char('\n'));
    const QRegularExpression notice(QStringLiteral("^接收过快，未显示(\\d+)行$"));
    const QRegularExpressionMatch m = notice.match(blocks.first());
    QVERIFY2(m.hasMatch(), qPrintable(blocks.first()));
    const int skipped = m.captured(1).toInt();
    const int shown = view.document()->blockCount() - 1;
    QCOMPARE(skipped + shown, lines);
    QVERIFY(shown >= 1);
    QVERIFY(view.toPlainText().size() <= NetLog::batchChars + 200);
    // The newest lines are the ones shown, in order.
    QCOMPARE(blocks.at(1), QStringLiteral("[%1]").arg(skipped));
    QCOMPARE(blocks.at(blocks.size() - 2), QStringLiteral("[%1]").arg(lines - 1));

    // Once caught up, no further notice.
    log.append(QStringLiteral("calm"));
    log.flush();
    QCOMPARE(view.toPlainText().count(QStringLiteral("接收过快")), 1);
    QVERIFY(view.toPlainText().endsWith(QStringLiteral("calm")));
}

void TestNetText::logClearDropsWaitingLines()
{
    QTextEdit view;
    NetLog log(&view);
    log.append(QStringLiteral("shown"));
    log.flush();
    log.append(QStringLiteral("waiting"));
    log.clear();
    log.flush();
    QTest::qWait(2 * NetLog::batchMs);
    QCOMPARE(view.toPlainText(), QString());
    log.append(QStringLiteral("after"));
    log.flush();
    QCOMPARE(view.toPlainText(), QStringLiteral("after"));
}

void TestNetText::logShowsDataLiterally()
{
    QTextEdit view;
    NetLog log(&view);
    log.append(QStringLiteral("<font color=\"Blue \">[a]</font><br>"),
               QByteArray("<b>x</b> &amp;  two\r\nnext"), NetForm::RecvText);
    log.flush();
    QCOMPARE(view.toPlainText(), QStringLiteral("[a]\n<b>x</b> &amp;  two\nnext"));
}

PD_TEST_MAIN(TestNetText)
#include "test_net_text.moc"
