/*
 * Tests the text helpers of the network pages and the NetLog view, which renders traffic into a
 * QTextEdit. The table-driven tests call free functions directly: bytes to send from typed text,
 * display text from received bytes, address text, the choice of local address, and where a long
 * paragraph is cut. The NetLog tests append heads and data, then either call flush or wait for the
 * log's own timer. They then check the view's plain text and paragraph count, its size against
 * maxChars and trimSlack, the skipped-lines notices, and the counters linesSkipped and
 * dataBytesSeen.
 */
#include "testmain.h"
#include "net/netlog.h"
#include "net/nettext.h"
#include "textcodec.h"
#include "uihelpers.h"

#include <QHostAddress>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

// NetForm is used as a QTest data column type, which needs it registered as a metatype.
Q_DECLARE_METATYPE(NetForm)

class TestNetText : public QObject
{
    Q_OBJECT
private slots:
    void sendBytes_data();
    void sendBytes();
    void displayText_data();
    void displayText();
    void addresses_data();
    void addresses();
    void firstIPv4_data();
    void firstIPv4();
    void localAddressChoice_data();
    void localAddressChoice();
    void timeStamp();

    // The remaining tests drive a NetLog bound to a QTextEdit; most call flush so the view updates
    // without waiting for the log's timer.
    void logKeepsOrderAndEnd();
    void logKeepsNewestText_data();
    void logKeepsNewestText();
    void logLongLineKeepsItsEnd_data();
    void logLongLineKeepsItsEnd();
    void logNoticeAfterLargeLineKeepsNewestText();
    void logLinesThatFitAreAllShown();
    void logWaitingLineCutStillEndsAtNul();
    void logOverloadSkipsOlderLinesWithOneNotice();
    void logClearDropsWaitingLines();
    void logShowsDataLiterally_data();
    void logShowsDataLiterally();
    void logViewWithoutUndo();
    void pieceCuts_data();
    void pieceCuts();
    void logLongTextOfManyLinesAddsNoLine_data();
    void logLongTextOfManyLinesAddsNoLine();
    void logLinesThatNeverCameAreCountedInPlace();
};

void TestNetText::sendBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("bytes");
    // Empty input gives empty bytes in either mode.
    QTest::newRow("empty") << QString() << false << QByteArray();
    QTest::newRow("empty hex") << QString() << true << QByteArray();
    // In text mode LF goes out as CR LF, a typed CR LF stays one CR LF, and a CR at the end or
    // standing alone is dropped.
    QTest::newRow("two lines") << QStringLiteral("ab\ncd") << false << QByteArray("ab\r\ncd");
    QTest::newRow("CR LF typed") << QStringLiteral("a\r\nb\r") << false << QByteArray("a\r\nb");
    QTest::newRow("only CR") << QStringLiteral("\r") << false << QByteArray();
    // Text is encoded as GB18030 before sending, so the two characters become four bytes, followed
    // by the A.
    QTest::newRow("GB18030") << QStringLiteral("中文A") << false << QByteArray("\xD6\xD0\xCE\xC4" "A");
    // Hex mode reads pairs in either letter case, skips blanks and may produce a NUL byte, so the
    // expected array is built with an explicit length of 4.
    QTest::newRow("hex pairs") << QStringLiteral("41 0d 0A 00") << true << QByteArray("A\r\n\0", 4);
    // Parsing stops at the first character that is not a hex digit or blank and keeps what came
    // before: 41 and 42 give AB, and zz ends it.
    QTest::newRow("hex stops at non-digit") << QStringLiteral("4142zz43") << true << QByteArray("AB");
    // A line feed also stops hex parsing, so only the pair ab survives.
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
    // Hex form prints each byte as two upper-case digits followed by a blank, the last byte
    // included, and keeps CR, LF and NUL as bytes.
    QTest::newRow("hex") << QByteArray("A\r\n\0\xff", 5) << NetForm::Hex
                         << QStringLiteral("41 0D 0A 00 FF ");
    QTest::newRow("hex empty") << QByteArray() << NetForm::Hex << QString();
    // Received text ends at the first NUL, so with a leading NUL nothing is shown.
    QTest::newRow("recv up to NUL") << QByteArray("A\0B", 3) << NetForm::RecvText
                                    << QStringLiteral("A");
    QTest::newRow("recv leading NUL") << QByteArray("\0AB", 3) << NetForm::RecvText << QString();
    // CR LF becomes a single LF, and a lone LF stays.
    QTest::newRow("recv CR LF and LF") << QByteArray("\r\nA\nB") << NetForm::RecvText
                                       << QStringLiteral("\nA\nB");
    // The echo of sent text drops every CR, the trailing one included, and also ends at NUL.
    QTest::newRow("echo CR dropped") << QByteArray("ab\r\ncd\r") << NetForm::EchoText
                                     << QStringLiteral("ab\ncd");
    QTest::newRow("echo up to NUL") << QByteArray("x\0y", 3) << NetForm::EchoText
                                    << QStringLiteral("x");
    // Received bytes are decoded as GB18030.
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

void TestNetText::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    QTest::newRow("IPv4") << QStringLiteral("192.168.1.20") << QStringLiteral("192.168.1.20");
    // An IPv4-mapped IPv6 address is shown in plain dotted form, while a real IPv6 address keeps
    // its own notation.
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

void TestNetText::localAddressChoice_data()
{
    // Interfaces as "up|address,address" or "down|address".
    QTest::addColumn<QStringList>("lookup");
    QTest::addColumn<QStringList>("interfaces");
    QTest::addColumn<QString>("shown");
    const QStringList machine{"up|127.0.0.1,::1", "down|10.1.1.1", "up|fe80::1,192.168.1.7",
                              "up|172.17.0.1"};
    // A non-loopback IPv4 from the host lookup is preferred over any interface address.
    QTest::newRow("lookup gives the LAN address")
        << QStringList{"192.168.1.20"} << machine << QStringLiteral("192.168.1.20");
    // IPv6 lookup entries are passed over, and the first IPv4 after them is taken.
    QTest::newRow("lookup gives IPv6 first")
        << QStringList{"fe80::2", "10.0.0.5", "10.0.0.6"} << machine << QStringLiteral("10.0.0.5");
    QTest::newRow("loopback only: first up interface's address")
        << QStringList{"127.0.1.1"} << machine << QStringLiteral("192.168.1.7");
    QTest::newRow("loopback before LAN in the lookup")
        << QStringList{"127.0.1.1", "192.168.1.20"} << machine << QStringLiteral("192.168.1.20");
    // A failed lookup falls back to the interfaces in the same way.
    QTest::newRow("lookup failed") << QStringList() << machine << QStringLiteral("192.168.1.7");
    QTest::newRow("loopback only, interfaces down or loopback")
        << QStringList{"::1", "127.0.1.1"}
        << QStringList{"up|127.0.0.1", "down|192.168.1.7", "up|fe80::1"}
        << QStringLiteral("127.0.1.1");
    QTest::newRow("nothing at all") << QStringList() << QStringList{"up|127.0.0.1"}
                                    << QStringLiteral("0.0.0.0");
    // With no interfaces listed, the lookup's address stands even though it is loopback.
    QTest::newRow("no interfaces listed") << QStringList{"127.0.0.1"} << QStringList()
                                          << QStringLiteral("127.0.0.1");
}

void TestNetText::localAddressChoice()
{
    QFETCH(QStringList, lookup);
    QFETCH(QStringList, interfaces);
    QFETCH(QString, shown);
    QList<QHostAddress> found;
    for (const QString &a : lookup)
        found << QHostAddress(a);
    QList<NetInterface> list;
    for (const QString &i : interfaces) {
        // Each entry splits into the state before the bar and comma-separated addresses after it;
        // every table entry has a bar, so at(1) exists.
        const QStringList parts = i.split(QLatin1Char('|'));
        // Only the text up marks an interface as up, and the address list starts empty.
        NetInterface n{parts.at(0) == QLatin1String("up"), {}};
        for (const QString &a : parts.at(1).split(QLatin1Char(',')))
            n.addresses << QHostAddress(a);
        list << n;
    }
    QCOMPARE(net_chooseLocalIp(found, list), shown);
}

void TestNetText::timeStamp()
{
    // The stamp is hours, minutes and seconds, two digits each, separated by colons and with
    // nothing around them.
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
    // The view is shown because this test never calls flush and instead waits for the log's timer
    // to render.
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
    // Each paragraph ends with the separator blank, so every line is trimmed before comparing.
    QStringList shown = view.toPlainText().split(QLatin1Char('\n'));
    for (QString &s : shown)
        s = s.trimmed();
    QCOMPARE(shown.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
    // After rendering, the cursor is left at the end of the document.
    QVERIFY(view.textCursor().atEnd());
    // The colour is the named one, not Qt's green or blue.
    QCOMPARE(view.document()->firstBlock().begin().fragment().charFormat().foreground().color(),
             QColor(QStringLiteral("#0000ff")));
    // dataBytesSeen counts data bytes only, not heads: each data is the five bytes "data " plus
    // the number, one digit for 0 to 9 and two for 10 to 49, so 250 + 10 + 80 = 340.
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
        // Flushing after each batch of six makes trimming run many times as the text grows, 180
        // messages in all.
        log.flush();
    }
    const QString text = view.toPlainText();
    // The view may exceed maxChars by at most trimSlack, and the next check requires at least
    // maxChars, so trimming removes only what it must.
    QVERIFY2(text.size() <= NetLog::maxChars + NetLog::trimSlack,
             qPrintable(QString::number(text.size())));
    QVERIFY(text.size() >= NetLog::maxChars);
    QString last = QString::fromLatin1(chunk);
    // Lone CRs are shown as blanks, so the expected tail replaces them the same way.
    last.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // The newest message, number 179 (30 rounds of 6, minus one), must be whole at the end.
    QVERIFY(text.endsWith(QStringLiteral("[179]\n") + last));
    QVERIFY(!text.contains(QStringLiteral("[0]\n")));
    // One paragraph a line; the oldest may have lost its start.
    QVERIFY(view.document()->blockCount() - text.count(QLatin1Char('[')) <= 1);
    // Trimming old text adds no skipped-lines notice by itself.
    QVERIFY(!text.contains(QStringLiteral("接收过快")));
    QVERIFY(view.textCursor().atEnd());
}

void TestNetText::logLongLineKeepsItsEnd_data()
{
    QTest::addColumn<NetForm>("form");
    QTest::newRow("text") << NetForm::RecvText;
    QTest::newRow("hex") << NetForm::Hex;
}

void TestNetText::logLongLineKeepsItsEnd()
{
    QFETCH(NetForm, form);
    QTextEdit view;
    NetLog log(&view);
    // A short first line gives the view a known head of six characters: first plus its paragraph
    // break.
    log.append(QStringLiteral("first"));
    log.flush();
    // The data is 5000 bytes longer than maxChars, so even this single message cannot fit and its
    // start must go.
    QByteArray big(NetLog::maxChars + 5000, 'a');
    big.append("THE END");
    log.append(QStringLiteral("[long]<br>"), big, form, QStringLiteral(" "));
    log.flush();
    QTextDocument *doc = view.document();
    QCOMPARE(view.toPlainText().left(6), QStringLiteral("first\n"));
    // The line alone fills the area.
    QVERIFY(doc->characterCount() - 1 - 6 <= NetLog::maxChars);
    // It is also not cut much shorter than needed: it stays within 200 of maxChars.
    QVERIFY(doc->characterCount() - 1 - 6 > NetLog::maxChars - 200);
    // Laid out in paragraphs of bounded length; together they are the line.
    QString joined;
    // After the first block, every paragraph is one piece of the long message.
    for (QTextBlock b = doc->begin().next(); b.isValid(); b = b.next()) {
        QVERIFY(b.length() - 1 <= NetLog::pieceChars + 10);   // the first has the head
        joined += b.text();
    }
    // Hex data ends with the dump's own blank plus the separator blank, hence two blanks after 44,
    // while text ends with one.
    const QString end = form == NetForm::Hex ? QStringLiteral("61 61 54 48 45 20 45 4E 44  ")
                                             : QStringLiteral("aaaTHE END ");
    QVERIFY2(joined.endsWith(end), qPrintable(joined.right(40)));
}

void TestNetText::logNoticeAfterLargeLineKeepsNewestText()
{
    QTextEdit view;
    NetLog log(&view);
    QTextDocument *doc = view.document();
    // Four million echo bytes render as a single message trimmed to the area.
    log.append(QStringLiteral("[echo]<br>"), QByteArray(4 * 1000 * 1000, 'e'), NetForm::EchoText,
               QStringLiteral(" "));
    log.flush();
    log.append(QStringLiteral("<font color=\"SteelBlue \">stopped</font>"));
    log.flush();
    QVERIFY(doc->characterCount() - 1 > NetLog::maxChars - 200);
    QVERIFY(view.toPlainText().endsWith(QStringLiteral("eeee \nstopped")));
    // Over the bound: the oldest characters go, inside the echo, and the
    // newest ones all stay.
    log.append(QStringLiteral("[next]<br>"), QByteArray(NetLog::trimSlack + 1000, 'n'),
               NetForm::RecvText);
    log.flush();
    // After trimming, the view holds exactly maxChars characters.
    QCOMPARE(doc->characterCount() - 1, NetLog::maxChars);
    // The breaks between pieces are removed so that the echo reads as one run of e.
    QString text = view.toPlainText().remove(QLatin1Char('\n'));   // paragraphs of one line
    const QString tail = QStringLiteral(" stopped[next]") + QString(NetLog::trimSlack + 1000, QLatin1Char('n'));
    // The newest text survives whole: the separator, the notice, the new head and every n.
    QVERIFY(text.endsWith(tail));
    text.chop(tail.size());
    QVERIFY(text.size() > NetLog::maxChars - tail.size() - 200);
    // Everything before the tail is echo, so the trim took only old echo characters.
    QCOMPARE(text, QString(text.size(), QLatin1Char('e')));

    // The same while the echo still waits to be shown.
    log.clear();
    log.append(QStringLiteral("older"));
    log.append(QStringLiteral("[echo]<br>"), QByteArray(4 * 1000 * 1000, 'e'), NetForm::Hex);
    log.append(QStringLiteral("stopped"));
    log.flush();
    const QStringList lines = view.toPlainText().split(QLatin1Char('\n'));
    // older cannot be kept, so it is counted in a notice placed first.
    QCOMPARE(lines.first(), QStringLiteral("接收过快，未显示1行"));
    QCOMPARE(lines.last(), QStringLiteral("stopped"));
    QCOMPARE(lines.at(1), QStringLiteral("[echo]"));   // the data lost its start
    QVERIFY(lines.at(2).startsWith(QStringLiteral("65 65 ")));
    QVERIFY(doc->characterCount() - 1 > NetLog::maxChars - 200);
    QVERIFY(doc->characterCount() - 1 <= NetLog::maxChars);
}

void TestNetText::logLinesThatFitAreAllShown()
{
    QTextEdit view;
    view.show();
    NetLog log(&view);
    // Far more than one step renders, far less than the area keeps.
    QStringList expected;
    for (int i = 0; i < 12; ++i) {
        const QByteArray data(12000, char('A' + i));
        log.append(QStringLiteral("[%1]<br>").arg(i), data, NetForm::Hex, QStringLiteral(" "));
        expected << QStringLiteral("[%1]").arg(i) << hex_dump(data) + QLatin1Char(' ');
    }
    for (int i = 0; i < 500; ++i) {
        log.append(QStringLiteral("[s%1]").arg(i));
        expected << QStringLiteral("[s%1]").arg(i);
    }
    QTRY_VERIFY(view.toPlainText().endsWith(QStringLiteral("[s499]")));   // by its own steps
    QString text = view.toPlainText();
    // A long line may continue in a further paragraph.
    QVERIFY(text.size() > expected.join(QLatin1Char('\n')).size());
    // A paragraph break is removed only between two hex pairs, which rejoins the dump's pieces and
    // leaves the breaks between messages alone.
    text.remove(QRegularExpression(QStringLiteral("(?<=[0-9A-F]{2} )\n(?=[0-9A-F]{2} )")));
    QCOMPARE(text, expected.join(QLatin1Char('\n')));
    // Everything fit, so no line was skipped.
    QCOMPARE(log.linesSkipped(), qint64(0));
}

void TestNetText::logWaitingLineCutStillEndsAtNul()
{
    QTextEdit view;
    NetLog log(&view);
    // The first message has a NUL after keep, followed by 900000 bytes that received text never
    // shows.
    QByteArray first("keep");
    first += '\0';
    first += QByteArray(900 * 1000, 'x');
    log.append(QStringLiteral("[1]<br>"), first, NetForm::RecvText);
    log.append(QStringLiteral("[2]<br>"), QByteArray(300 * 1000, 'y'), NetForm::RecvText);
    // One flush renders both messages that were queued.
    log.flush();
    const QString text = view.toPlainText();
    // The first data line is only keep, and the second message follows right after it.
    QVERIFY2(text.startsWith(QStringLiteral("[1]\nkeep\n[2]\nyyy")), qPrintable(text.left(20)));
    QVERIFY(!text.contains(QLatin1Char('x')));
    QCOMPARE(log.linesSkipped(), qint64(0));
    // dataBytesSeen counts every received byte, including those after the NUL: 900005 + 300000.
    QCOMPARE(log.dataBytesSeen(), qint64(first.size() + 300 * 1000));
}

void TestNetText::logOverloadSkipsOlderLinesWithOneNotice()
{
    QTextEdit view;
    NetLog log(&view);
    const int lines = 250;
    // 250 messages of 10000 bytes each are rendered in one flush.
    for (int i = 0; i < lines; ++i)
        log.append(QStringLiteral("[%1]<br>").arg(i), QByteArray(10000, 'y'), NetForm::RecvText);
    log.flush();
    const QStringList blocks = view.toPlainText().split(QLatin1Char('\n'));
    const QRegularExpression notice(QStringLiteral("^接收过快，未显示(\\d+)行$"));
    // The first paragraph is the notice carrying the number of skipped lines.
    const QRegularExpressionMatch m = notice.match(blocks.first());
    QVERIFY2(m.hasMatch(), qPrintable(blocks.first()));
    const int skipped = m.captured(1).toInt();
    QCOMPARE(log.linesSkipped(), qint64(skipped));
    // Every other paragraph is a shown message, so skipped plus shown must equal 250.
    const int shown = view.document()->blockCount() - 1;
    QCOMPARE(skipped + shown, lines);
    // Only what the area could not keep was skipped: the newest lines, in order.
    QVERIFY2(shown >= NetLog::maxChars / 10020, qPrintable(QString::number(shown)));
    // The skipped messages are the oldest, so the first shown head is numbered skipped.
    QCOMPARE(blocks.at(1), QStringLiteral("[%1]").arg(skipped));
    // The last line is data, so the last head, 249, is second from the end.
    QCOMPARE(blocks.at(blocks.size() - 2), QStringLiteral("[%1]").arg(lines - 1));
    QVERIFY(view.document()->characterCount() - 1 <= NetLog::maxChars);

    // Once caught up, no further notice.
    log.append(QStringLiteral("calm"));
    log.flush();
    // The notice appears once, and the calm append after catching up adds none.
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
    // This flush renders the waiting line and a big hex message.
    log.append(QStringLiteral("[big]<br>"), QByteArray(100000, 'b'), NetForm::Hex);
    log.flush();
    // This message is queued and never flushed before clear.
    log.append(QStringLiteral("[big]<br>"), QByteArray(100000, 'b'), NetForm::Hex);
    log.clear();
    log.flush();
    // Waiting two batch periods lets the log's timer fire, which shows that clear also dropped the
    // queued message.
    QTest::qWait(2 * NetLog::batchMs);
    QCOMPARE(view.toPlainText(), QString());
    log.append(QStringLiteral("after"));
    log.flush();
    // After clear, the log starts again from an empty view.
    QCOMPARE(view.toPlainText(), QStringLiteral("after"));
}

void TestNetText::logShowsDataLiterally_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("shown");   // empty: the data itself
    // Data is shown as text, never as markup: tags and entities appear as received, and only CR LF
    // turns into LF.
    QTest::newRow("markup") << QByteArray("<b>x</b> &amp;  two\r\nnext")
                            << QStringLiteral("<b>x</b> &amp;  two\nnext");
    QTest::newRow("entities") << QByteArray("&amp; & &lt; \"q\" 'a'") << QString();
    QTest::newRow("runs of blanks") << QByteArray("a    b  ") << QString();
    QTest::newRow("leading blanks") << QByteArray("   x") << QString();
    QTest::newRow("line breaks") << QByteArray("one\ntwo\n\nfour") << QString();
    QTest::newRow("script") << QByteArray("<script>alert(1)</script><img src=x>") << QString();
    // A lone CR shows as a blank.
    QTest::newRow("lone CR") << QByteArray("A\rB\r") << QStringLiteral("A B ");
    // A paragraph separator in the data shows as a blank, so the message stays one paragraph.
    QTest::newRow("paragraph separator") << toGb(QStringLiteral("A\u2029B")) << QStringLiteral("A B");
    // Characters the document uses as frame or object markers are replaced by U+FFFD.
    QTest::newRow("frame and object markers") << toGb(QStringLiteral("A\ufdd0B\ufdd1C\ufffc"))
                                              << QStringLiteral("A\ufffdB\ufffdC\ufffd");
}

void TestNetText::logShowsDataLiterally()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, shown);
    QTextEdit view;
    NetLog log(&view);
    log.append(QStringLiteral("<font color=\"Blue \">[a]</font><br>"), data, NetForm::RecvText);
    log.flush();
    QCOMPARE(view.toPlainText(),
             QStringLiteral("[a]\n") + (shown.isEmpty() ? QString::fromLatin1(data) : shown));
    // One message, one paragraph.
    QCOMPARE(view.document()->blockCount(), 1);
}

void TestNetText::logViewWithoutUndo()
{
    QTextEdit view;
    NetLog log(&view);
    // Undo history is off from construction, and neither clear nor a later append turns it back
    // on.
    QVERIFY(!view.document()->isUndoRedoEnabled());
    // Wrapping anywhere lets long unbroken data wrap at any character.
    QCOMPARE(view.wordWrapMode(), QTextOption::WrapAnywhere);
    log.append(QStringLiteral("x"));
    log.flush();
    log.clear();
    QVERIFY(!view.document()->isUndoRedoEnabled());
    log.append(QStringLiteral("y"));
    log.flush();
    QVERIFY(!view.document()->isUndoRedoEnabled());
}

void TestNetText::pieceCuts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("end");    // shown: text[from, end)
    QTest::addColumn<int>("next");   // where the next paragraph starts
    // Limit 80: a cut is looked for among the last 10 characters.
    const QString a75(75, QLatin1Char('a'));
    const QChar ls(QChar::LineSeparator);
    // When the rest fits within the limit of 80, it is taken whole and the next piece starts where
    // it ends.
    QTest::newRow("rest fits") << QString(80, QLatin1Char('a')) << 0 << 80 << 80;
    // A line separator or LF within the last ten characters ends the piece before the break; the
    // break itself is skipped, so next is one past it.
    QTest::newRow("at a line break") << a75 + ls + QString(20, QLatin1Char('b')) << 0 << 75 << 76;
    QTest::newRow("at a line feed") << a75 + QLatin1Char('\n') + QString(20, QLatin1Char('b'))
                                    << 0 << 75 << 76;
    // A break just after the 80 characters is still used, so the piece is the full 80 and next is
    // 81.
    QTest::newRow("break right at the limit") << QString(80, QLatin1Char('a')) + ls + QLatin1Char('b')
                                              << 0 << 80 << 81;
    QTest::newRow("break is the last character")
        << QString(80, QLatin1Char('a')) + ls << 0 << 80 << 81;
    // A break is preferred over a later blank inside the window.
    QTest::newRow("break before a later blank")
        << QString(72, QLatin1Char('a')) + ls + QStringLiteral("bbb ") + QString(20, QLatin1Char('c'))
        << 0 << 72 << 73;
    // CR LF is skipped as a pair: the piece ends at 74 and next is 76.
    QTest::newRow("CR LF") << QString(74, QLatin1Char('a')) + QStringLiteral("\r\n") + QString(20, QLatin1Char('b'))
                           << 0 << 74 << 76;
    QTest::newRow("CR LF at the limit") << QString(79, QLatin1Char('a')) + QStringLiteral("\r\n") + QLatin1Char('b')
                                        << 0 << 79 << 81;
    // At a blank the piece keeps the blank, so end and next are both 76.
    QTest::newRow("at a blank") << a75 + QLatin1Char(' ') + QString(20, QLatin1Char('b'))
                                << 0 << 76 << 76;
    // A blank at 50 lies outside the last ten characters, so the cut falls at the limit.
    QTest::newRow("blank too early") << QString(50, QLatin1Char('a')) + QLatin1Char(' ') + QString(50, QLatin1Char('b'))
                                     << 0 << 80 << 80;
    QTest::newRow("no blank") << QString(200, QLatin1Char('a')) << 0 << 80 << 80;
    // from is an offset, so starting at 100 the limit gives 180.
    QTest::newRow("from inside") << QString(200, QLatin1Char('a')) << 100 << 180 << 180;
    // The emoji takes two UTF-16 units at 79 and 80; cutting at 80 would split them, so the cut
    // moves back to 79.
    QTest::newRow("not inside a surrogate pair")
        << QString(79, QLatin1Char('a')) + QStringLiteral("\U0001F600") + QString(20, QLatin1Char('b'))
        << 0 << 79 << 79;
}

void TestNetText::pieceCuts()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, end);
    QFETCH(int, next);
    // The limit is 80 for every row.
    const NetPiece piece = net_nextPiece(text, from, 80);
    QCOMPARE(piece.end, end);
    QCOMPARE(piece.next, next);
}

void TestNetText::logLongTextOfManyLinesAddsNoLine_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<NetForm>("form");
    // 1,024 characters a line: a paragraph's limit falls right after a break.
    const QByteArray line(1023, 'x');
    QByteArray lf, crlf;
    // Sixty-four lines of 1024 characters each, built in both LF and CR LF forms.
    for (int i = 0; i < 64; ++i) {
        lf += line + '\n';
        crlf += line + "\r\n";
    }
    QTest::newRow("echo") << lf << NetForm::EchoText;
    QTest::newRow("received CR LF") << crlf << NetForm::RecvText;
    // The break at the limit is the line's last character.
    QTest::newRow("ends with the break at the limit") << "y" + lf.left(16 * 1024) << NetForm::RecvText;
}

void TestNetText::logLongTextOfManyLinesAddsNoLine()
{
    QFETCH(QByteArray, data);
    QFETCH(NetForm, form);
    QTextEdit view;
    NetLog log(&view);
    log.append(QStringLiteral("[a]<br>"), data, form);
    log.append(QStringLiteral("after"));
    log.flush();
    // More than two paragraphs shows that the data was split into pieces.
    QVERIFY(view.document()->blockCount() > 2);   // laid out in several paragraphs
    // The plain text still equals the displayed form exactly, so no piece boundary added or lost a
    // line break.
    QCOMPARE(view.toPlainText(), QStringLiteral("[a]\n") + net_displayText(data, form)
                                     + QStringLiteral("\nafter"));
}

void TestNetText::logLinesThatNeverCameAreCountedInPlace()
{
    QTextEdit view;
    NetLog log(&view);
    log.append(QStringLiteral("a"));
    // skipLines takes a count of lines and a count of bytes, and the notice appears where they
    // were missed, here after a.
    log.skipLines(3, 30);
    log.append(QStringLiteral("[b]<br>"), "bb", NetForm::RecvText);
    // Zero lines add no notice, but their five bytes are still counted.
    log.skipLines(0, 5);
    log.skipLines(2, 20);
    log.flush();
    QCOMPARE(view.toPlainText(),
             QStringLiteral("a\n接收过快，未显示3行\n[b]\nbb\n接收过快，未显示2行"));
    QCOMPARE(log.linesSkipped(), qint64(5));
    // The two bytes of bb plus 30 + 5 + 20 skipped bytes.
    QCOMPARE(log.dataBytesSeen(), qint64(2 + 55));
    // With no line after it, the notice comes by the area's own step.
    log.skipLines(1, 1);
    // A skip with no later line still gets its own notice once the timer runs.
    QTRY_VERIFY(view.toPlainText().endsWith(QStringLiteral("bb\n接收过快，未显示2行\n接收过快，未显示1行")));

    // Lines skipped because the area cannot keep them join the same notice.
    log.clear();
    log.append(QStringLiteral("old"));
    // Four lines are missed with no bytes, and then a message alone fills the area.
    log.skipLines(4, 0);
    log.append(QStringLiteral("[big]<br>"), QByteArray(NetLog::maxChars, 'x'), NetForm::Hex);
    log.flush();
    const QStringList lines = view.toPlainText().split(QLatin1Char('\n'));
    // old is dropped as well and joins the same notice: 4 + 1.
    QCOMPARE(lines.first(), QStringLiteral("接收过快，未显示5行"));
    QCOMPARE(lines.at(1), QStringLiteral("[big]"));
    // linesSkipped survives clear: 5 from earlier, 1 from the later skip and 5 here.
    QCOMPARE(log.linesSkipped(), qint64(5 + 1 + 5));
}

// Runs the test class through the project's own main.
PD_TEST_MAIN(TestNetText)
#include "test_net_text.moc"
