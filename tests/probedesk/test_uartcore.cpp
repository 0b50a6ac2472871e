// Hex dump, error box, and the receive-path rules of the serial terminal.
#include "testmain.h"
#include "dialoganswers.h"
#include "uart/uartcore.h"
#include "uihelpers.h"

class TestUartCore : public QObject
{
    Q_OBJECT
private slots:
    void hexDump_data();
    void hexDump();
    void errorBoxTitle_data();
    void errorBoxTitle();
    void displayText_data();
    void displayText();
    void echoText_data();
    void echoText();
    void trim_data();
    void trim();
    void pollRefreshes_data();
    void pollRefreshes();
};

void TestUartCore::hexDump_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("low, mid, high") << QByteArray("\x00\x1a\xff", 3) << "00 1A FF ";
    QTest::newRow("leading zero") << QByteArray("\x0a", 1) << "0A ";
    QTest::newRow("unsigned") << QByteArray("\x80\x7f", 2) << "80 7F ";
}

void TestUartCore::hexDump()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QByteArray before = bytes;
    QCOMPARE(hex_dump(bytes), text);
    QCOMPARE(bytes, before);
}

void TestUartCore::errorBoxTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::newRow("default") << QString() << QStringLiteral("错误");
    QTest::newRow("given") << QStringLiteral("配置行有误") << QStringLiteral("配置行有误");
}

void TestUartCore::errorBoxTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    DialogAnswers answers;
    show_error_box(QStringLiteral("内存不足"), title);
    QCOMPARE(answers.boxes.size(), 1);
    const Dialogs::Box &b = answers.boxes.first();
    QCOMPARE(b.title, shown);
    QCOMPARE(b.text, QStringLiteral("内存不足"));
    QCOMPARE(b.icon, QMessageBox::Critical);
    QVERIFY(b.parent == nullptr);
    QCOMPARE(b.standard, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestUartCore::displayText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("text");
    QTest::newRow("nul as blank") << QByteArray("A\0B", 3) << false << "A B";
    QTest::newRow("hex keeps nul") << QByteArray("A\0B", 3) << true << "41 00 42 ";
    QTest::newRow("gb18030") << QByteArray("\xd6\xd0\xce\xc4", 4) << false
                             << QStringLiteral("中文");
    QTest::newRow("line breaks") << QByteArray("a\r\nb") << false << "a\r\nb";
}

void TestUartCore::displayText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hex);
    QFETCH(QString, text);
    QCOMPARE(uartDisplayText(bytes, hex), text);
}

void TestUartCore::echoText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("stops at nul") << QByteArray("A\0B", 3) << "A";
    QTest::newRow("starts with nul") << QByteArray("\0AB", 3) << "";
    QTest::newRow("gb18030 line") << QByteArray("\xd6\xd0\r\n") << QStringLiteral("中\r\n");
}

void TestUartCore::echoText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(uartEchoText(bytes), text);
}

void TestUartCore::trim_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("kept");
    QTest::newRow("1 MiB stays") << 1048576 << 1048576;
    QTest::newRow("one more drops 512 KiB") << 1048577 << 524289;
    QTest::newRow("small") << 10 << 10;
}

void TestUartCore::trim()
{
    QFETCH(int, size);
    QFETCH(int, kept);
    QByteArray buf(size, '\0');
    for (int i = 0; i < size; ++i)
        buf[i] = char(i % 251);
    const QByteArray tail = buf.right(kept);
    uartTrimBuffer(buf);
    QCOMPARE(buf.size(), kept);
    QVERIFY(buf == tail);
}

// A poll script: 'd' a poll with data (one more byte), 'i' an idle poll.
// Expected per poll: '.' nothing, 'T' tail refresh, 'W' whole refresh.
void TestUartCore::pollRefreshes_data()
{
    QTest::addColumn<QString>("polls");
    QTest::addColumn<QString>("refreshes");
    QTest::newRow("one message, shown on fifth idle poll") << "diiiiii" << ".....W.";
    QTest::newRow("no data, no refresh") << "iiiiiiii" << "........";
    QTest::newRow("every 11th data poll")
        << "dddddddddddddddddddddd" << "..........T..........T";
    QTest::newRow("idle polls do not reset the data count")
        << "dddddiidddddd" << "............T";
    QTest::newRow("whole refresh once per quiet spell")
        << "diiiiiiiiiidiiiii" << ".....W..........W";
    QTest::newRow("data poll restarts the idle count") << "diiiidiiiii" << "..........W";
}

void TestUartCore::pollRefreshes()
{
    QFETCH(QString, polls);
    QFETCH(QString, refreshes);
    UartPollState state;
    qint64 received = 0;
    QString got;
    for (const QChar c : polls) {
        UartPollState::Refresh r;
        if (c == QLatin1Char('d')) {
            ++received;
            r = state.dataPoll();
        } else {
            r = state.idlePoll(received);
        }
        got += r == UartPollState::Tail ? 'T' : r == UartPollState::Whole ? 'W' : '.';
    }
    QCOMPARE(got, refreshes);
}

PD_TEST_MAIN(TestUartCore)
#include "test_uartcore.moc"
