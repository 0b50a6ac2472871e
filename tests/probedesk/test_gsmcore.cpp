// Window-free pieces of the GSM tab: message and GPRS bytes, UCS2 hex,
// receive text across polls and its bound, view bounds and the command
// queue.
#include "testmain.h"

#include "gsm/gsmcore.h"
#include "textcodec.h"
#include "uihelpers.h"

#include <QElapsedTimer>
#include <QTextBrowser>
#include <QTextDocument>

#include <memory>

// Data-driven checks of the window-free GSM functions. Each row states the bytes or text a
// function must return, so the expected values also document the formats.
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
    void recvTextBounded_data();
    void recvTextBounded();
    void gbCharStart();
    void echoTextBounded();
    void rawText();
    void appendBounded_data();
    void appendBounded();
    void queueOrderAndPauses();
    void queueDropsWrites();
    void helpEntries_data();
    void helpEntries();
};

// Each UTF-16 code unit becomes four hex digits, so a surrogate pair becomes eight. Text from the
// first U+0000 onward is dropped, and upper picks the digit case.
void TestGsmCore::ucs2Hex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QString>("hex");
    QTest::newRow("chinese") << QStringLiteral("你好") << false << "4f60597d";
    QTest::newRow("chinese upper") << QStringLiteral("你好") << true << "4F60597D";
    // Each digit becomes 0030 plus its value, for example "1" becomes 0031.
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

// A message is sent as one command per list entry: the charset, text mode, AT+CMGS with the
// number, then the body, which ends with ctrl-Z (0x1a).
void TestGsmCore::smsCommands_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<QByteArray>>("commands");
    // smp appears only in the UCS2 sequences.
    const QByteArray gsm = "AT+CSCS=\"GSM\"\r", ucs2 = "AT+CSCS=\"UCS2\"\r", mode = "AT+CMGF=1\r",
                     smp = "AT+CSMP=17,167,0,8\r";
    QTest::newRow("default text")
        << "112" << "hello world!"
        << QList<QByteArray>{gsm, mode, "AT+CMGS=\"112\"\r", "hello world!\x1a"};
    QTest::newRow("empty message")
        << "112" << QString() << QList<QByteArray>{gsm, mode, "AT+CMGS=\"112\"\r", "\x1a"};
    QTest::newRow("line breaks stay LF")
        << "1" << "a\nb" << QList<QByteArray>{gsm, mode, "AT+CMGS=\"1\"\r", "a\nb\x1a"};
    // A character outside plain ASCII switches the whole message to UCS2, and then the number is
    // hex-encoded too: "10086" becomes 0031 0030 0030 0038 0036.
    QTest::newRow("accent takes ucs2")
        << "10086" << QStringLiteral("hé")
        << QList<QByteArray>{ucs2, mode, smp, "AT+CMGS=\"00310030003000380036\"\r", "006800e9",
                             "\x1a"};
    // The surrogate pair is sent as its two code units, d83d and de00.
    QTest::newRow("chinese and surrogate pair")
        << "1" << QStringLiteral("你") + QString::fromUcs4(U"\U0001F600")
        << QList<QByteArray>{ucs2, mode, smp, "AT+CMGS=\"0031\"\r", "4f60d83dde00", "\x1a"};
    // Text after U+0000 neither chooses the sequence nor goes out.
    QTest::newRow("nul cuts text")
        << "1" << QString::fromUtf16(u"ok\0\u4e2d", 4)
        << QList<QByteArray>{gsm, mode, "AT+CMGS=\"1\"\r", "ok\x1a"};
    // A cut that leaves only Chinese still chooses UCS2, and only 4e2d goes out.
    QTest::newRow("nul cuts ucs2")
        << "1" << QString::fromUtf16(u"\u4e2d\0x", 3)
        << QList<QByteArray>{ucs2, mode, smp, "AT+CMGS=\"0031\"\r", "4e2d", "\x1a"};
    // A ctrl-Z or ESC in the text would end or cancel the message early.
    QTest::newRow("ctrl-z takes ucs2")
        << "1" << "a\x1a" "b"
        << QList<QByteArray>{ucs2, mode, smp, "AT+CMGS=\"0031\"\r", "0061001a0062", "\x1a"};
    // ESC alone is enough to choose UCS2, which hex-encodes it as 001b.
    QTest::newRow("esc takes ucs2")
        << "1" << "\x1b"
        << QList<QByteArray>{ucs2, mode, smp, "AT+CMGS=\"0031\"\r", "001b", "\x1a"};
    // 0x7f is neither ctrl-Z nor ESC, so the message stays in GSM text mode.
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

// AT+CLPORT sets the local protocol and port, then AT+CIPSTART opens the connection to the server.
// Both ports are written as quoted decimal text.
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
    // The edge values 0 and 65535 pass through unchanged.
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

// The ok column says whether the text is accepted. A refused text must leave an empty payload.
// Every accepted payload ends with ctrl-Z, and newLine adds CR LF before it.
void TestGsmCore::gprsPayload_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("newLine");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("payload");
    // A lone LF in text becomes CR LF.
    QTest::newRow("two lines, new line") << "a\nb" << false << true << true
                                         << QByteArray("a\r\nb\r\n\x1a");
    QTest::newRow("two lines") << "a\nb" << false << false << true << QByteArray("a\r\nb\x1a");
    // An existing CR LF is not doubled into CR CR LF.
    QTest::newRow("CR LF stays one break") << "a\r\nb" << false << false << true
                                           << QByteArray("a\r\nb\x1a");
    QTest::newRow("empty text") << "" << false << false << true << QByteArray("\x1a");
    QTest::newRow("empty, new line") << "" << false << true << true << QByteArray("\r\n\x1a");
    // Text is sent as GB bytes, for example 中 becomes d6 d0.
    QTest::newRow("chinese") << QStringLiteral("中") << false << false << true
                             << QByteArray("\xd6\xd0\x1a");
    // In text mode everything from U+0000 onward is dropped.
    QTest::newRow("text cut at nul") << QString::fromUtf16(u"A\0B", 3) << false << true << true
                                     << QByteArray("A\r\n\x1a");
    // A ctrl-Z or ESC inside the payload would end or cancel the send early, so the text is
    // refused.
    QTest::newRow("text with ctrl-z refused") << "a\x1a" << false << false << false
                                              << QByteArray();
    QTest::newRow("text with esc refused") << "\x1b" << false << false << false << QByteArray();
    // Unlike text mode, hex mode sends 00 bytes as they are.
    QTest::newRow("hex keeps zero bytes") << "41 00 42" << true << false << true
                                          << QByteArray("A\0B\x1a", 4);
    QTest::newRow("hex new line") << "41 42" << true << true << true
                                  << QByteArray("AB\r\n\x1a");
    QTest::newRow("hex high bytes as parsed") << "00 80 FF" << true << false << true
                                              << QByteArray("\x00\x80\xff\x1a", 4);
    // The same refusal holds for 1A and 1B entered as hex.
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
    // Starting from "stale" shows that a refusal clears out and that success replaces it.
    // Comparing the hex forms makes byte differences readable when the test fails.
    QByteArray out = "stale";
    QCOMPARE(gsmGprsPayload(text, hex, newLine, &out), ok);
    QCOMPARE(out.toHex(), payload.toHex());
}

// Each row is a series of polls fed to one decoder, and shown is the concatenated text the polls
// produce.
void TestGsmCore::recvTextAcrossPolls_data()
{
    QTest::addColumn<QList<QByteArray>>("polls");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("shown");
    QTest::newRow("split character") << QList<QByteArray>{"\xd6", "\xd0\xce", "\xc4"} << false
                                     << QStringLiteral("中文");
    // The four-byte sequence 90 30 81 30 arrives in two halves and must decode to one character,
    // U+10000.
    QTest::newRow("four-byte character split")
        << QList<QByteArray>{"\x90\x30", "\x81\x30"} << false << QString::fromUcs4(U"\U00010000");
    // A NUL byte is shown as a blank, so it cannot end the text in the view.
    QTest::newRow("nul as blank") << QList<QByteArray>{QByteArray("A\0B", 3)} << false << "A B";
    // Hex shows each byte as two upper-case digits and a blank, including across polls.
    QTest::newRow("hex") << QList<QByteArray>{QByteArray("A\0", 2), "\xff"} << true
                         << "41 00 FF ";
}

void TestGsmCore::recvTextAcrossPolls()
{
    QFETCH(QList<QByteArray>, polls);
    QFETCH(bool, hex);
    QFETCH(QString, shown);
    // The decoder is made once and reused; a fresh decoder for each poll would lose the first half
    // of a split character.
    std::unique_ptr<QTextDecoder> decoder(gbCodec()->makeDecoder());
    QString all;
    for (const QByteArray &p : polls)
        all += gsmRecvText(p, hex, decoder.get());
    QCOMPARE(all, shown);
}

// The document holds a no-break space and a line separator, and gsmRawText must return both
// unchanged.
void TestGsmCore::rawText()
{
    QTextDocument doc;
    const QString text = QString::fromUtf16(u"a\u00a0b\u2028c\nd");
    doc.setPlainText(text);
    QCOMPARE(gsmRawText(&doc), text);
}

// Each row gives the view's text before, the appended text and the four bounds, in the order noted
// on the column. after is the text the view must hold.
void TestGsmCore::appendBounded_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("newBlock");
    QTest::addColumn<QList<int>>("bounds");   // chars, paragraph, addChars, addBreaks
    QTest::addColumn<QString>("after");
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const QList<int> roomy = {100, 100, 100, 100};
    QTest::newRow("within bounds") << "ab" << "cd" << false << roomy << "abcd";
    QTest::newRow("new paragraph") << "ab" << "cd" << true << roomy << "ab\ncd";
    QTest::newRow("new paragraph in an empty view") << "" << "cd" << true << roomy << "cd";
    // addBreaks is 3 and the text has exactly three breaks (LF, CR LF, lone CR), so all are added,
    // each as one paragraph break.
    QTest::newRow("line ends as the view makes them")
        << "a\r" << "\nb\r\nc\rd" << false << QList<int>{100, 100, 100, 3} << "a\n\nb\nc\nd";
    // "aaaa\nbbbb\ncccc" is 14 characters, over the bound of 12, so only the newest 6 characters
    // remain: "b\ncccc".
    QTest::newRow("over the bound keeps the newest half")
        << "aaaa\nbbbb" << "\ncccc" << false << QList<int>{12, 10, 100, 100} << "b\ncccc";
    // The last paragraph "xxxxyyyyyyy" has 11 characters, over the bound of 8, so only its newest
    // 4 remain and the earlier paragraph goes too.
    QTest::newRow("long last paragraph keeps half its bound alone")
        << "line\nxxxx" << "yyyyyyy" << false << QList<int>{100, 8, 100, 100} << "yyyy";
    // Only the last paragraph is held to the paragraph bound, so an earlier 10-character paragraph
    // stays.
    QTest::newRow("long paragraph before a short last one stays")
        << "" << "xxxxxxxxxx\nab" << false << QList<int>{100, 8, 100, 100} << "xxxxxxxxxx\nab";
    // The 30 added characters exceed addChars of 10, so only the newest 10 remain and "old" is
    // gone.
    QTest::newRow("long text adds its newest characters alone")
        << "old" << QString(20, 'a') + "0123456789" << false << QList<int>{100, 100, 10, 100}
        << "0123456789";
    // The text has three breaks against addBreaks of 2, so only the part after the first break is
    // kept, and the old text is dropped.
    QTest::newRow("many lines add the newest alone")
        << "old" << "a\nb\nc\nd" << false << QList<int>{100, 100, 100, 2} << "b\nc\nd";
    // Five pairs plus "b" make 11 code units. Half the bound is 4, but the last 4 units begin with
    // a low surrogate, so the result shrinks to one pair and "b".
    QTest::newRow("no half pair") << "" << pair + pair + pair + pair + pair + "b" << false
                                  << QList<int>{100, 8, 100, 100} << pair + "b";
}

// Undo is disabled, as in the window's fed views, so the function is tested on the same kind of
// document.
void TestGsmCore::appendBounded()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(bool, newBlock);
    QFETCH(QList<int>, bounds);
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setPlainText(before);
    gsmAppendBounded(&doc, text, newBlock, {bounds[0], bounds[1], bounds[2], bounds[3]});
    QTEST(doc.toPlainText(), "after");
}

// Each row is three polls, head, big and next, fed both to an unbounded decoder and to one bounded
// to 100 characters.
void TestGsmCore::recvTextBounded_data()
{
    QTest::addColumn<QByteArray>("head");   // an ordinary poll before
    QTest::addColumn<QByteArray>("big");    // far more than the view keeps
    QTest::addColumn<QByteArray>("next");   // an ordinary poll after
    QTest::addColumn<bool>("hex");
    auto times = [](const QString &s, int n) {
        QString out;
        for (int i = 0; i < n; ++i)
            out += s;
        return toGb(out);
    };
    // 300 copies of a nine-byte line make 2700 bytes, far beyond the 100 characters kept.
    QTest::newRow("ascii lines") << QByteArray("ab") << times("line 42\r\n", 300)
                                 << QByteArray("OK") << false;
    // Two-byte characters only: stepping over them must keep in step with
    // the half character the first poll left.
    QTest::newRow("chinese after half a character")
        << QByteArray("x\xd6") << QByteArray("\xd0") + times(QStringLiteral("中文"), 500)
        << QByteArray("\xce\xc4") << false;
    // A line end shortly before the cut is where the step-over may begin.
    QString line;
    // 300 Chinese characters make each line long, so the line end nearest the cut is far back.
    for (int i = 0; i < 150; ++i)
        line += QStringLiteral("中文");
    line += QString::fromUcs4(U"\U0001F600\u0080\r\n");
    QTest::newRow("long lines of chinese")
        << QByteArray("x\xd6") << QByteArray("\xd0") + times(line, 4) << QByteArray("ok")
        << false;
    // Mixes one-, two- and four-byte characters, so the step-over meets every length.
    QTest::newRow("four-byte characters")
        << QByteArray("a")
        << times(QStringLiteral("中a\u0080") + QString::fromUcs4(U"\U00010000"), 300)
        << toGb(QStringLiteral("\u0080")) << false;
    // The big poll ends halfway through a character, and the next poll supplies the rest.
    QTest::newRow("ends inside a character")
        << QByteArray() << times(QStringLiteral("汉字"), 400) + "\xd6" << QByteArray("\xd0")
        << false;
    // 2000 NUL bytes followed by "end" check the cut on data that is only blanks.
    QTest::newRow("nul bytes") << QByteArray() << QByteArray(2000, '\0') + "end"
                               << QByteArray("!") << false;
    QTest::newRow("hex") << QByteArray("\x01") << times(QStringLiteral("AB"), 1000)
                         << QByteArray("\xff") << true;
}

void TestGsmCore::recvTextBounded()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, big);
    QFETCH(QByteArray, next);
    QFETCH(bool, hex);
    // unbounded is large enough that the whole decoder never cuts, so it shows the full decoded
    // text.
    const int max = 100;
    const int unbounded = 1 << 28;
    std::unique_ptr<QTextDecoder> whole(gbCodec()->makeDecoder());
    std::unique_ptr<QTextDecoder> cut(gbCodec()->makeDecoder());
    // An ordinary poll must come out the same from both decoders.
    QCOMPARE(gsmRecvText(head, hex, cut.get(), max), gsmRecvText(head, hex, whole.get(), unbounded));
    const QString all = gsmRecvText(big, hex, whole.get(), unbounded);
    const QString shown = gsmRecvText(big, hex, cut.get(), max);
    QVERIFY(shown.size() <= max);
    // The bounded text may fall up to two characters short of max, but never exceed it.
    QVERIFY(shown.size() >= max - 2);
    QVERIFY(all.endsWith(shown));
    // For text, the bounded decode must equal tail_chars of the full text; hex is only checked as
    // a suffix.
    if (!hex)
        QCOMPARE(shown, tail_chars(all, max));
    // What the big poll left unfinished is finished by the next one.
    QCOMPARE(gsmRecvText(next, hex, cut.get(), max), gsmRecvText(next, hex, whole.get(), unbounded));
}

// Encodes the text one character at a time, recording the byte offset where each character starts,
// plus the end. gsmGbCharStart(bytes, 0, from) must return the first start at or after from. For
// example, "a" takes byte 0 and 中 takes bytes 1 and 2, so from = 2 gives 3.
void TestGsmCore::gbCharStart()
{
    const QString text = QStringLiteral("a中\u0080b") + QString::fromUcs4(U"\U00010000")
                         + QStringLiteral("\r\n文字9") + QString::fromUcs4(U"\U0010FFFF");
    QByteArray bytes;
    QList<int> starts;
    for (int i = 0; i < text.size(); ++i) {
        starts << bytes.size();
        // A surrogate pair is encoded together, as one character.
        const int n = text.at(i).isHighSurrogate() ? 2 : 1;
        bytes += toGb(text.mid(i, n));
        i += n - 1;
    }
    starts << bytes.size();
    // Checks that the encoded pieces joined together decode back to the text, so the recorded
    // starts are real character boundaries.
    QCOMPARE(fromGb(bytes), text);
    for (int from = 0; from <= bytes.size(); ++from) {
        int expected = 0;
        while (starts[expected] < from)
            ++expected;
        QCOMPARE(gsmGbCharStart(bytes, 0, from), starts[expected]);
    }
    // Counting may begin at any character start.
    QCOMPARE(gsmGbCharStart(bytes, starts[2], starts[2]), starts[2]);
    QCOMPARE(gsmGbCharStart(bytes, starts[2], starts[2] + 1), starts[3]);
}

// 1000 'A' bytes, then NUL and 'Z'. In hex the limit of 10 keeps only the newest three bytes: nine
// characters, where a fourth byte would make twelve.
void TestGsmCore::echoTextBounded()
{
    const QByteArray cmd = QByteArray(1000, 'A') + QByteArray("\0Z", 2);
    QCOMPARE(gsmEchoText(cmd, false, 10), QString(10, 'A'));
    QCOMPARE(gsmEchoText(cmd, true, 10), QStringLiteral("41 00 5A "));
    // Without a limit the echo is the full hex_dump of the command.
    QCOMPARE(gsmEchoText(cmd, true), hex_dump(cmd));
}

// A Step holds an action, a pause in ms before the next step, and a writes flag. add runs the
// first step at once when the queue is idle.
void TestGsmCore::queueOrderAndPauses()
{
    GsmQueue queue;
    QStringList log;
    QList<qint64> at;
    QElapsedTimer clock;
    clock.start();
    // name is captured by value because the step runs after this lambda returns.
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
    // b1 must wait behind a2 and a3, even though it needs no pause itself.
    QCOMPARE(log, QStringList{"a1"});
    QTRY_COMPARE_WITH_TIMEOUT(log, (QStringList{"a1", "a2", "a3", "b1"}), 5000);
    // The checks allow 5 ms less than the 100 ms pause for timer slack.
    QVERIFY(at[1] - at[0] >= 95);
    QVERIFY(at[2] - at[1] >= 95);
    QTRY_VERIFY(!queue.busy());
    // Once the queue is idle again, a new step runs inside add.
    queue.add({step("c", 0)});
    QCOMPARE(log.last(), QStringLiteral("c"));
}

// dropWrites removes the pending steps whose writes flag is set and keeps the rest. w1 has already
// run inside add, so only help follows it.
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
    // Waiting past the 100 ms pause shows that w2 and w3 never run later.
    QTest::qWait(150);
    QCOMPARE(log, (QStringList{"w1", "help"}));
}

// Lets the GsmHelpId enum be used as a QTest data column.
Q_DECLARE_METATYPE(GsmHelpId)

void TestGsmCore::helpEntries_data()
{
    QTest::addColumn<GsmHelpId>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("example");
    QTest::addColumn<QString>("detail");      // whole text where it is fixed
    QTest::addColumn<QStringList>("content"); // what a summarised text must name
    // The dial example and dialContent are shared by ATD and ATDL, which must document the same
    // replies.
    const QString dial = "+COLP: \"10086\",129,\"\",0,\"y@R@[@g\"\r\n\r\nOK";
    const QStringList dialContent = {"+CME ERROR: <err>", "NO DIALTONE", "BUSY", "NO CARRIER",
                                     "NO ANSWER", "CONNECT", "OK"};
    // The example shows an empty alpha field and a masked number as a reply would show them.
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
    // The SMS entry has no title or example, and its fixed detail begins with kGsmSmsDetailStart.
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

// Title and example must match exactly. The detail must match exactly where the row gives one,
// otherwise it must contain every content part.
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
