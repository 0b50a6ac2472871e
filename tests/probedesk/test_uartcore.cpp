// Hex dump, error box, and the receive-path rules of the serial terminal.
#include "testmain.h"
#include "dialoganswers.h"
#include "textcodec.h"
#include "uart/uartcore.h"
#include "uihelpers.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QTextBlock>

// Qt Test fixture for the serial terminal's receive path. Each test that has a _data partner runs
// once per row added there, and QFETCH reads that row's columns by name.
class TestUartCore : public QObject
{
    Q_OBJECT
private slots:
    void hexDump_data();
    void hexDump();
    void tailChars_data();
    void tailChars();
    void trimDocumentFront_data();
    void trimDocumentFront();
    void fedView();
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
    void lastBlocks_data();
    void lastBlocks();
    void showBytesAsWholeText_data();
    void showBytesAsWholeText();
};

namespace {

// A receive area set up as the form sets it.
void setUpArea(QPlainTextEdit &edit)
{
    // Both areas in a comparison are set up alike, so any difference in text, cursor or scrolling
    // comes from how the content was put in and not from the widget settings.
    edit.setReadOnly(true);
    edit.setMaximumBlockCount(800);
    edit.setBackgroundVisible(false);
    edit.resize(671, 271);
}

// Makes deterministic pseudo-random bytes: one linear congruential step per byte, keeping bits 16
// to 23 of the state. The same size and seed always give the same data, so a failure can be
// reproduced.
QByteArray noise(int size, quint32 seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        b[i] = char(seed >> 16);
    }
    return b;
}

} // namespace

void TestUartCore::hexDump_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The expected form is two uppercase hex digits and a space per byte, so an empty input gives
    // an empty string and one byte gives three characters.
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("low, mid, high") << QByteArray("\x00\x1a\xff", 3) << "00 1A FF ";
    QTest::newRow("leading zero") << QByteArray("\x0a", 1) << "0A ";
    // Bytes 0x80 and above must print as 80 to FF, not as the negative values of a signed char.
    QTest::newRow("unsigned") << QByteArray("\x80\x7f", 2) << "80 7F ";
}

void TestUartCore::hexDump()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // A copy is kept to check that hex_dump leaves its argument unchanged.
    const QByteArray before = bytes;
    QCOMPARE(hex_dump(bytes), text);
    QCOMPARE(bytes, before);
}

void TestUartCore::errorBoxTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    // An empty title must fall back to the default title, while a given title is shown as it is.
    QTest::newRow("default") << QString() << QStringLiteral("错误");
    QTest::newRow("given") << QStringLiteral("配置行有误") << QStringLiteral("配置行有误");
}

void TestUartCore::errorBoxTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    // The DialogAnswers object is created before the call, and the test then reads the one box
    // that was recorded in its boxes list.
    DialogAnswers answers;
    show_error_box(QStringLiteral("内存不足"), title);
    QCOMPARE(answers.boxes.size(), 1);
    const Dialogs::Box &b = answers.boxes.first();
    QCOMPARE(b.title, shown);
    QCOMPARE(b.text, QStringLiteral("内存不足"));
    QCOMPARE(b.icon, QMessageBox::Critical);
    // The box must have no parent window and must offer only an OK button.
    QVERIFY(b.parent == nullptr);
    QCOMPARE(b.standard, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestUartCore::displayText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("text");
    // In text form a NUL byte shows as a space, while the hex form keeps it as 00. Line ends pass
    // through unchanged, and multibyte input is decoded as GB18030.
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
    // Unlike the display text, echo text ends at the first NUL, so input that starts with NUL
    // echoes nothing.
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
    // The rows fit one rule: drop 512 KiB from the front until at most 1 MiB is left. For example,
    // 1048577 loses 524288 once, and 4194311 loses it seven times to leave 524295.
    QTest::newRow("1 MiB stays") << 1048576 << 1048576;
    QTest::newRow("one more drops 512 KiB") << 1048577 << 524289;
    QTest::newRow("small") << 10 << 10;
    QTest::newRow("1.5 MiB + 1 in one poll") << 1572865 << 524289;
    QTest::newRow("4 MiB + 7 in one poll") << 4194311 << 524295;
    QTest::newRow("exactly 1.5 MiB") << 1572864 << 1048576;
}

void TestUartCore::trim()
{
    QFETCH(int, size);
    QFETCH(int, kept);
    // The buffer is filled with i modulo 251, and 251 does not divide the 512 KiB chunk size. A
    // tail cut at the wrong offset therefore differs from the expected one.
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
    // Each idle poll after data counts toward five. The fifth one after the latest data poll gives
    // a whole refresh, and later idle polls give none until data arrives again.
    QTest::newRow("one message, shown on fifth idle poll") << "diiiiii" << ".....W.";
    QTest::newRow("no data, no refresh") << "iiiiiiii" << "........";
    // Every eleventh data poll gives a tail refresh, and the count of data polls carries across
    // idle polls, as the next row shows.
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
    // received is the running byte total handed to idlePoll. Each data poll adds one byte, so a
    // run with no data at all passes 0 every time.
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
        // Each result is mapped to one character so the whole run compares as a single string; for
        // example, "diiiiii" becomes ".....W.".
        got += r == UartPollState::Tail ? 'T' : r == UartPollState::Whole ? 'W' : '.';
    }
    QCOMPARE(got, refreshes);
}

void TestUartCore::lastBlocks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBlocks");
    QTest::addColumn<QString>("kept");
    // The block ends in these rows are CR LF, a lone CR, a lone LF, U+2029, U+FDD0 and U+FDD1.
    // U+2028 is not a block end, and a maximum of 0 keeps everything.
    const QString ps(QChar(0x2029));
    QTest::newRow("fewer blocks") << "a\nb" << 3 << "a\nb";
    QTest::newRow("exactly the maximum") << "a\nb\nc" << 3 << "a\nb\nc";
    QTest::newRow("one more") << "a\nb\nc\nd" << 3 << "b\nc\nd";
    QTest::newRow("crlf is one end") << "a\r\nb\r\nc" << 2 << "b\r\nc";
    QTest::newRow("lone cr and lf") << "a\rb\nc\rd" << 2 << "c\rd";
    // "a\r\r\nb" holds the blocks "a", an empty one and "b", so the last two blocks start at the
    // CR LF.
    QTest::newRow("cr cr lf") << "a\r\r\nb" << 2 << "\r\nb";
    QTest::newRow("lf cr") << "a\n\rb" << 2 << "\rb";
    // A trailing line end opens an empty last block, so the last two blocks are "b" and that empty
    // one.
    QTest::newRow("trailing end keeps an empty block") << "a\nb\n" << 2 << "b\n";
    QTest::newRow("only the last") << "a\r\nb" << 1 << "b";
    QTest::newRow("paragraph and frame marks")
        << "a" + ps + "b" + QChar(0xFDD0) + "c" + QChar(0xFDD1) + "d" << 2
        << "c" + QString(QChar(0xFDD1)) + "d";
    QTest::newRow("line separator is no block end")
        << "a\nb" + QString(QChar(0x2028)) + "c" << 1 << "b" + QString(QChar(0x2028)) + "c";
    QTest::newRow("no maximum") << "a\nb\nc" << 0 << "a\nb\nc";
    QTest::newRow("empty") << QString() << 800 << QString();
}

void TestUartCore::lastBlocks()
{
    QFETCH(QString, text);
    QFETCH(int, maxBlocks);
    QFETCH(QString, kept);
    QCOMPARE(uartLastBlocks(text, maxBlocks), kept);
}

// What the area shows in text form, the text that can be copied from it, the
// cursor and the scrolling must be those of putting the whole text in and
// moving to its end. (The hex form has a layout of its own.)
void TestUartCore::showBytesAsWholeText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("before");   // content shown first

    // Four lines in five end in CR LF. Every fifth line alternates between LF and a lone CR. The
    // 3000 lines are more than the 800-block cap.
    QByteArray lines;
    for (int i = 0; i < 3000; ++i)
        lines += "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ "
                 + QByteArray::number(i) + (i % 5 ? "\r\n" : i % 2 ? "\r" : "\n");
    QByteArray wide;
    // Lines of 300 to 306 characters wrap at the area's width, so the scrollbar range depends on
    // wrapping as well as on the line count.
    for (int i = 0; i < 900; ++i)
        wide += QByteArray(300 + i % 7, char('a' + i % 26)) + ' ' + "\xd6\xd0\xce\xc4\r\n";
    // The separators are encoded with toGb so that they reach the shown area as bytes, and the
    // reference meets the same characters through setPlainText.
    const QByteArray marks = toGb(QString(QChar(0x2029))) + "x\n" + toGb(QString(QChar(0x2028)))
                             + "y\r\r\n";
    QByteArray manyMarks;
    for (int i = 0; i < 500; ++i)
        manyMarks += marks + QByteArray::number(i);

    QTest::newRow("3000 lines") << lines << false << QByteArray();
    QTest::newRow("long wrapped lines") << wide << false << lines;
    // One MiB of random bytes brings arbitrary control bytes and undecodable sequences into the
    // text form.
    QTest::newRow("binary as text") << noise(1024 * 1024, 7) << false << QByteArray("tail\n");
    QTest::newRow("paragraph marks") << manyMarks << false << QByteArray();
    QTest::newRow("short text") << QByteArray("one\r\ntwo") << false << lines;
}

void TestUartCore::showBytesAsWholeText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hex);
    QFETCH(QByteArray, before);

    // Both edits sit in one shown window, so layout, wrapping and scrollbars are computed at the
    // same width for each. shown is moved down only so that the two do not overlap.
    QWidget top;
    QPlainTextEdit reference(&top);
    QPlainTextEdit shown(&top);
    setUpArea(reference);
    setUpArea(shown);
    shown.move(0, 280);
    top.resize(700, 600);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));

    // Both edits start with the same earlier content, so equal results also show that the old
    // content was replaced.
    for (QPlainTextEdit *e : {&reference, &shown}) {
        e->setPlainText(uartDisplayText(before, hex));
        e->moveCursor(QTextCursor::End);
    }
    reference.setPlainText(uartDisplayText(bytes, hex));
    reference.moveCursor(QTextCursor::End);
    uartShowBytes(&shown, bytes, hex);
    // Pending events are processed so that layout and scrollbar updates are in place before the
    // positions are read.
    QCoreApplication::processEvents();

    QVERIFY(shown.toPlainText() == reference.toPlainText());
    QCOMPARE(shown.document()->blockCount(), reference.document()->blockCount());
    QVERIFY(shown.document()->blockCount() <= 800);
    QCOMPARE(shown.textCursor().position(), reference.textCursor().position());
    // characterCount includes the final paragraph separator, so the end position is that count
    // minus one.
    QCOMPARE(shown.textCursor().position(), shown.document()->characterCount() - 1);
    QVERIFY(!shown.textCursor().hasSelection());
    QCOMPARE(shown.verticalScrollBar()->maximum(), reference.verticalScrollBar()->maximum());
    QCOMPARE(shown.verticalScrollBar()->value(), reference.verticalScrollBar()->value());
    // The position under a point near the top-left corner compares what is shown at the top of the
    // viewport, beyond the scrollbar value alone.
    QCOMPARE(shown.cursorForPosition(QPoint(2, 2)).position(),
             reference.cursorForPosition(QPoint(2, 2)).position());
    QCOMPARE(shown.lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // Copying everything gives the same text.
    QPlainTextEdit *edits[] = {&reference, &shown};
    QString copied[2];
    for (int i = 0; i < 2; ++i) {
        // Selected text puts U+2029 between blocks, so this also compares the block breaks and not
        // only the characters.
        QTextCursor all(edits[i]->document());
        all.select(QTextCursor::Document);
        copied[i] = all.selectedText();
    }
    QVERIFY(copied[0] == copied[1]);
    // Showing the bytes must leave no undo history behind.
    QVERIFY(!shown.document()->isUndoAvailable());
}

void TestUartCore::tailChars_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("tail");
    // The emoji is one code point stored as two UTF-16 units, and max counts units. "a" plus the
    // pair with max 2 keeps the pair. The pair plus "b" would be cut between its halves, so the
    // lone low half is dropped and "b" is left.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("short") << "abc" << 5 << "abc";
    QTest::newRow("exact") << "abcde" << 5 << "abcde";
    QTest::newRow("cut") << "abcdef" << 2 << "ef";
    QTest::newRow("zero") << "abc" << 0 << "";
    QTest::newRow("pair kept") << ("a" + pair) << 2 << pair;
    QTest::newRow("half pair dropped") << (pair + "b") << 2 << "b";
}

void TestUartCore::tailChars()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QTEST(tail_chars(text, max), "tail");
}

void TestUartCore::trimDocumentFront_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QString>("left");
    const QString pair = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("within bound") << "ab\ncd" << 5 << 5 << "ab\ncd";
    // When the text is over max, the last keep characters stay. "ab\ncd\nef" has 8 characters, and
    // its last 4 give "d\nef", cut inside a paragraph.
    QTest::newRow("whole paragraph and a cut") << "ab\ncd\nef" << 4 << 4 << "d\nef";
    // One paragraph longer than the bound keeps its end.
    QTest::newRow("one long paragraph") << QString(10, 'x') + "yz" << 3 << 3 << "xyz";
    QTest::newRow("after a final line end") << QString(10, 'x') + "\n" << 3 << 3 << "xx\n";
    // keep may be below max: 8 characters over a max of 6 leave only the last 3.
    QTest::newRow("to half") << "abcdefgh" << 6 << 3 << "fgh";
    QTest::newRow("no half pair") << ("a" + pair + "b") << 3 << 2 << "b";
}

void TestUartCore::trimDocumentFront()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(int, keep);
    // A bare QTextDocument without a view is used, so the trimming is checked on the document
    // alone.
    QTextDocument doc;
    doc.setPlainText(text);
    trim_document_front(&doc, max, keep);
    QTEST(doc.toPlainText(), "left");
}

void TestUartCore::fedView()
{
    QTextEdit edit;
    // After setup, undo must be off, inserting text must leave nothing to undo, and lines may wrap
    // at any character.
    setup_fed_view(&edit);
    QVERIFY(!edit.document()->isUndoRedoEnabled());
    QCOMPARE(edit.wordWrapMode(), QTextOption::WrapAnywhere);
    edit.insertPlainText("abc");
    QVERIFY(!edit.document()->isUndoAvailable());
}

PD_TEST_MAIN(TestUartCore)
#include "test_uartcore.moc"
