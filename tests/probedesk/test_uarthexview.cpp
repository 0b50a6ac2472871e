// Hex form of the receive area: laid out in lines that fit its width, while
// what is selected and copied is exactly the hex dump.
#include "testmain.h"
#include "uart/uartcore.h"
#include "uart/uarthexview.h"
#include "uihelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

// Qt Test fixture for the hex form of the receive area. The tests that use a shown area put
// content in through uartShowBytes and reach the hex view through UartHexView::of.
class TestUartHexView : public QObject
{
    Q_OBJECT
private slots:
    void blocks_data();
    void blocks();
    void bytesPerBlock_data();
    void bytesPerBlock();
    void shownAndCopied_data();
    void shownAndCopied();
    void resizeKeepsSelection();
    void contextMenuCopy();
    void otherContentCopiedAsIs();
};

namespace {

// Works like the generator in the core tests: one linear congruential step per byte, with bits 16
// to 23 of the state as the byte.
QByteArray noise(int size, quint32 seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        b[i] = char(seed >> 16);
    }
    return b;
}

// A receive area set up as the form sets it, shown at `width`.
struct Area {
    // top is declared before edit, so it exists when edit takes it as its parent. Members are
    // destroyed in reverse order, so edit goes first and top is left with no child to delete.
    QWidget top;
    QPlainTextEdit edit{&top};
    explicit Area(int width)
    {
        edit.setReadOnly(true);
        edit.setMaximumBlockCount(800);
        edit.setBackgroundVisible(false);
        // The window is 20 pixels wider than the edit. Tests still wait for the window to be
        // exposed before relying on layout.
        edit.resize(width, 271);
        top.resize(width + 20, 300);
        top.show();
    }
};

QString copyAll(QPlainTextEdit &edit)
{
    // The clipboard is cleared first, so a copy that puts nothing there returns an empty string
    // instead of text left by an earlier test.
    QApplication::clipboard()->clear();
    edit.selectAll();
    // The copy goes through the key sequence, the same path a user takes.
    QTest::keySequence(&edit, QKeySequence::Copy);
    return QApplication::clipboard()->text();
}

} // namespace

void TestUartHexView::blocks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("perBlock");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << 4 << "";
    // Each block holds at most perBlock bytes, and a newline follows the last group's space. A
    // perBlock of 0 puts everything in one block.
    QTest::newRow("shorter than a block") << QByteArray("\x00\x1a\xff", 3) << 4 << "00 1A FF ";
    QTest::newRow("exactly one block") << QByteArray("ABCD") << 4 << "41 42 43 44 ";
    QTest::newRow("one byte more") << QByteArray("ABCDE") << 4 << "41 42 43 44 \n45 ";
    QTest::newRow("three blocks")
        << QByteArray("\x0a\x0b\x0c\x0d\x0e\x0f", 6) << 2 << "0A 0B \n0C 0D \n0E 0F ";
    QTest::newRow("no limit") << QByteArray("ABCDE") << 0 << "41 42 43 44 45 ";
}

void TestUartHexView::blocks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, perBlock);
    QFETCH(QString, text);
    QCOMPARE(uartHexBlocks(bytes, perBlock), text);
    // Removing the newlines must leave exactly the plain hex dump.
    QString joined = uartHexBlocks(bytes, perBlock);
    QCOMPARE(joined.remove(QLatin1Char('\n')), hex_dump(bytes));
}

void TestUartHexView::bytesPerBlock_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("perLine");
    QTest::addColumn<int>("maxBlocks");
    QTest::addColumn<int>("perBlock");
    QTest::newRow("fits: one line a block") << qint64(800 * 16) << 16 << 800 << 16;
    // 12801 bytes at 16 a line would need 801 one-line blocks, which is over the 800 cap, so each
    // block takes two lines.
    QTest::newRow("one byte more: two lines a block") << qint64(800 * 16 + 1) << 16 << 800 << 32;
    // 1048576 bytes at 26 a line is about 40330 lines. At 50 lines a block that would be 807
    // blocks, so 51 lines, 1326 bytes, are used, giving 791 blocks.
    QTest::newRow("1 MiB, 26 a line") << qint64(1 << 20) << 26 << 800 << 26 * 51;
    QTest::newRow("no limit") << qint64(1 << 20) << 26 << 0 << 26;
    // With no room for even one group on a line, one byte a block is used. Empty input keeps one
    // line a block.
    QTest::newRow("no room for a group") << qint64(100) << 0 << 800 << 1;
    QTest::newRow("empty") << qint64(0) << 20 << 800 << 20;
}

void TestUartHexView::bytesPerBlock()
{
    QFETCH(qint64, size);
    QFETCH(int, perLine);
    QFETCH(int, maxBlocks);
    QFETCH(int, perBlock);
    const int got = uartHexBytesPerBlock(size, perLine, maxBlocks);
    QCOMPARE(got, perBlock);
    // When there is a cap, the number of blocks, rounded up, must stay within it.
    if (maxBlocks > 0)
        QVERIFY((size + got - 1) / got <= maxBlocks);
}

void TestUartHexView::shownAndCopied_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("before");   // shown first, as text
    QByteArray lines;
    for (int i = 0; i < 3000; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    for (int width : {671, 300}) {
        const QString w = QStringLiteral(", width %1").arg(width);
        // Each size is tried at two widths so that bytesPerLine differs between runs. The text
        // shown first checks that switching to hex replaces it.
        QTest::newRow(qPrintable("one byte" + w)) << QByteArray("\x0a", 1) << width << lines;
        QTest::newRow(qPrintable("64 KiB" + w)) << noise(64 * 1024, 3) << width << QByteArray();
        QTest::newRow(qPrintable("1 MiB + 3" + w)) << noise((1 << 20) + 3, 5) << width << lines;
    }
    QTest::newRow("empty") << QByteArray() << 671 << lines;
}

void TestUartHexView::shownAndCopied()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(QByteArray, before);
    Area area(width);
    QPlainTextEdit &edit = area.edit;
    QVERIFY(QTest::qWaitForWindowExposed(&area.top));
    uartShowBytes(&edit, before, false);
    uartShowBytes(&edit, bytes, true);
    QCoreApplication::processEvents();

    const QString dump = hex_dump(bytes);
    QString plain = edit.toPlainText();
    QVERIFY(plain.remove(QLatin1Char('\n')) == dump);
    QVERIFY(edit.document()->blockCount() <= 800);
    QVERIFY(!edit.textCursor().hasSelection());
    QVERIFY(edit.textCursor().atEnd());
    QVERIFY(!edit.document()->isUndoAvailable());

    // Lines of whole byte groups; a block of one line is not wrapped.
    const UartHexView *view = UartHexView::of(&edit);
    QVERIFY(view->isShowing());
    const int perLine = view->bytesPerLine();
    QVERIFY(perLine >= 1);
    const QTextBlock first = edit.document()->firstBlock();
    // The first block may not be longer than the whole dump.
    QCOMPARE(first.length() - 1, qMin(dump.size(), first.length() - 1));
    // Each hex group is three characters. With more bytes than fit on one line, the first block
    // holds whole lines of groups; with fewer, it is the whole dump.
    QCOMPARE((first.length() - 1) % (3 * perLine), bytes.size() > perLine ? 0 : first.length() - 1);
    // No block may wrap, but this is checked only when one line per block fits under the cap.
    // blockBoundingRect forces the layout so that lineCount is filled in.
    if (bytes.size() <= perLine * 800) {
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            edit.document()->documentLayout()->blockBoundingRect(b);
            QVERIFY(b.layout()->lineCount() <= 1);
        }
    }

    QVERIFY(copyAll(edit) == dump);
    QVERIFY(view->selectedText() == dump);
}

void TestUartHexView::resizeKeepsSelection()
{
    Area area(671);
    QPlainTextEdit &edit = area.edit;
    QVERIFY(QTest::qWaitForWindowExposed(&area.top));
    const QByteArray bytes = noise(5000, 9);
    uartShowBytes(&edit, bytes, true);
    const UartHexView *view = UartHexView::of(&edit);
    const int wide = view->bytesPerLine();

    // Select bytes 100 to 1099 (their dump text), then make the area narrower.
    QTextCursor c = edit.textCursor();
    const QString dump = hex_dump(bytes);
    const QString wanted = dump.mid(300, 3000);
    const QString all = edit.toPlainText();
    int from = -1, to = -1, offset = 0;
    // The loop walks the shown text, skips the newlines between blocks, and maps dump offsets 300
    // and 3300 to positions. pos runs up to the text size so that an offset at the very end still
    // gets a position.
    for (int pos = 0; pos <= all.size(); ++pos) {
        if (pos < all.size() && all[pos] == QLatin1Char('\n'))
            continue;
        if (offset == 300)
            from = pos;
        if (offset == 3300)
            to = pos;
        ++offset;
    }
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    QVERIFY(view->selectedText() == wanted);

    // QTRY_VERIFY keeps polling, in case the relayout after the resize happens later.
    edit.resize(300, 271);
    QTRY_VERIFY(view->bytesPerLine() < wide);
    QTRY_VERIFY(edit.document()->firstBlock().length() - 1 == 3 * view->bytesPerLine());
    // The same dump text must still be selected, even though the block boundaries moved.
    QVERIFY(view->selectedText() == wanted);
    QString plain = edit.toPlainText();
    QVERIFY(plain.remove(QLatin1Char('\n')) == dump);
    QVERIFY(copyAll(edit) == dump);

    // Back to the first width with the cursor at the end: it stays there.
    edit.moveCursor(QTextCursor::End);
    edit.resize(671, 271);
    QTRY_COMPARE(edit.document()->firstBlock().length() - 1, 3 * wide);
    QVERIFY(edit.textCursor().atEnd());
    QVERIFY(copyAll(edit) == dump);
}

void TestUartHexView::contextMenuCopy()
{
    Area area(671);
    QPlainTextEdit &edit = area.edit;
    QVERIFY(QTest::qWaitForWindowExposed(&area.top));
    const QByteArray bytes = noise(20000, 11);
    uartShowBytes(&edit, bytes, true);
    QVERIFY(edit.document()->blockCount() > 1);
    edit.selectAll();
    QApplication::clipboard()->clear();

    bool triggered = false;
    // The context menu runs inside sendEvent, so this zero timer fires while the menu is open. It
    // triggers the action named edit-copy, then closes the menu so that sendEvent can return.
    QTimer::singleShot(0, [&] {
        QWidget *popup = QApplication::activePopupWidget();
        if (auto *menu = qobject_cast<QMenu *>(popup)) {
            if (QAction *a = menu->findChild<QAction *>(QStringLiteral("edit-copy"))) {
                a->trigger();
                triggered = true;
            }
            menu->close();
        }
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10),
                        edit.viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(edit.viewport(), &e);
    // triggered stays false if no QMenu popup or no edit-copy action was found.
    QVERIFY(triggered);
    // Copying from the menu must give the hex dump without the block newlines.
    QVERIFY(QApplication::clipboard()->text() == hex_dump(bytes));
}

void TestUartHexView::otherContentCopiedAsIs()
{
    Area area(671);
    QPlainTextEdit &edit = area.edit;
    QVERIFY(QTest::qWaitForWindowExposed(&area.top));
    uartShowBytes(&edit, noise(20000, 13), true);
    // Text form and text put in by others keep their line breaks.
    uartShowBytes(&edit, "one\r\ntwo", false);
    QVERIFY(!UartHexView::of(&edit)->isShowing());
    QCOMPARE(copyAll(edit), QStringLiteral("one\ntwo"));
    uartShowBytes(&edit, "AB", true);
    // Text appended after hex content stops the hex view from showing, and the copy keeps the
    // block break before "echo".
    edit.appendPlainText(QStringLiteral("echo"));
    QVERIFY(!UartHexView::of(&edit)->isShowing());
    QCOMPARE(copyAll(edit), QStringLiteral("41 42 \necho"));
}

PD_TEST_MAIN(TestUartHexView)
#include "test_uarthexview.moc"
