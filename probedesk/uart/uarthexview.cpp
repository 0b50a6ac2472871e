/*
 * Lays out the hex dump of the receive area in blocks of whole lines and keeps copying faithful to
 * the plain dump. UartHexView::of attaches at most one view to each edit, as a direct child. show
 * stores the bytes, and render sizes lines with bytesPerLine and blocks with uartHexBytesPerBlock,
 * then records m_blockChars so that toPosition and toOffset can map between dump offsets and
 * document positions. Event filters on the edit and its viewport queue a relayout on resize and
 * send keyboard, context-menu and mouse-selection copies through selectedText. Once the content is
 * changed by anything other than render, m_showing turns false and the filters let every event
 * pass.
 */
#include "uart/uarthexview.h"

#include "uihelpers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

QString uartHexBlocks(const QByteArray &bytes, int bytesPerBlock)
{
    // An empty dump, or one that fits in a single block, needs no breaks and is plain hex_dump
    // text.
    if (bytesPerBlock <= 0 || bytes.size() <= bytesPerBlock)
        return hex_dump(bytes);
    static const char digits[] = "0123456789ABCDEF";
    // Example: 5 bytes at 2 per block give (5 - 1) / 2 = 2 breaks and 5 * 3 + 2 = 17 characters,
    // "AA BB \nCC DD \nEE ". A break is written before a byte when its block is full, so none
    // follows the last byte.
    const int breaks = (bytes.size() - 1) / bytesPerBlock;
    // The string can be left uninitialized because the loop writes exactly size * 3 + breaks
    // characters.
    QString out(bytes.size() * 3 + breaks, Qt::Uninitialized);
    QChar *p = out.data();
    int inBlock = 0;
    for (const char c : bytes) {
        if (inBlock == bytesPerBlock) {
            *p++ = QLatin1Char('\n');
            inBlock = 0;
        }
        const uchar b = uchar(c);
        *p++ = QLatin1Char(digits[b >> 4]);
        *p++ = QLatin1Char(digits[b & 0x0F]);
        *p++ = QLatin1Char(' ');
        ++inBlock;
    }
    return out;
}

int uartHexBytesPerBlock(qint64 size, int bytesPerLine, int maxBlocks)
{
    bytesPerLine = qMax(1, bytesPerLine);
    if (maxBlocks <= 0)
        return bytesPerLine;
    // Example: 10000 bytes, 16 per line and at most 100 blocks give 625 lines and ceil(625 / 100)
    // = 7 lines per block. That is 112 bytes per block, or 90 blocks.
    const qint64 lines = (size + bytesPerLine - 1) / bytesPerLine;
    const qint64 linesPerBlock = qMax<qint64>(1, (lines + maxBlocks - 1) / maxBlocks);
    // The cap keeps blockBytes * 3 in render inside the int range.
    return int(qMin<qint64>(linesPerBlock * bytesPerLine, INT_MAX / 4));
}

UartHexView *UartHexView::of(QPlainTextEdit *edit)
{
    // Since the view is a child of the edit, it is deleted together with the edit.
    UartHexView *view = edit->findChild<UartHexView *>(QString(), Qt::FindDirectChildrenOnly);
    return view ? view : new UartHexView(edit);
}

UartHexView::UartHexView(QPlainTextEdit *edit)
    : QObject(edit), m_edit(edit), m_viewport(edit->viewport())
{
    // A single-shot timer with a zero interval folds the resize events of one event-loop turn into
    // a single relayout.
    m_relayout.setSingleShot(true);
    m_relayout.setInterval(0);
    connect(&m_relayout, &QTimer::timeout, this, &UartHexView::relayout);
    // Any other change of the content ends the dump's layout.
    connect(edit->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_setting) {
            m_showing = false;
            m_bytes.clear();
        }
    });
    edit->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

int UartHexView::bytesPerLine() const
{
    const QFontMetricsF fm(m_edit->font());
    // A group is the widest hex digit taken twice, plus a space.
    qreal digit = 0;
    for (const char c : QByteArray("0123456789ABCDEF"))
        digit = qMax(digit, fm.horizontalAdvance(QLatin1Char(c)));
    const qreal group = 2 * digit + fm.horizontalAdvance(QLatin1Char(' '));
    // Room for the scroll bar is kept, so that its coming does not change the lines.
    const QScrollBar *bar = m_edit->verticalScrollBar();
    // A visible bar already narrows the viewport, so its width is subtracted only while it is
    // hidden; the line width is then the same with or without the bar.
    const int barWidth = bar->isVisibleTo(m_edit) ? 0 : bar->sizeHint().width();
    const qreal width = m_edit->viewport()->width() - barWidth
                        - 2 * m_edit->document()->documentMargin() - 2 * m_edit->cursorWidth() - 1;
    return qMax(1, int(width / group));
}

void UartHexView::show(const QByteArray &bytes)
{
    m_bytes = bytes;
    render(-1, -1);
}

// Lays the dump out anew; anchor and position are dump offsets (-1: end).
void UartHexView::render(int anchor, int position)
{
    m_lineBytes = bytesPerLine();
    const int blockBytes = uartHexBytesPerBlock(m_bytes.size(), m_lineBytes,
                                                m_edit->maximumBlockCount());
    // Every byte takes three characters, so a block holds blockBytes * 3 characters, not counting
    // its break.
    m_blockChars = blockBytes * 3;
    QTextDocument *doc = m_edit->document();
    if (m_edit->isReadOnly() && doc->isUndoRedoEnabled())
        doc->setUndoRedoEnabled(false);
    m_setting = true;
    m_edit->setPlainText(uartHexBlocks(m_bytes, blockBytes));
    m_setting = false;
    m_showing = true;
    // -1 for both puts the cursor at the end. Any other values restore a selection given as dump
    // offsets at its new document positions.
    if (anchor < 0 && position < 0) {
        m_edit->moveCursor(QTextCursor::End);
        return;
    }
    QTextCursor cursor(doc);
    cursor.setPosition(toPosition(anchor));
    cursor.setPosition(toPosition(position), QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
}

void UartHexView::relayout()
{
    // When the group count per line has not changed, the layout and its positions still hold and
    // nothing is done. A cursor at the end with no selection stays at the end; otherwise anchor
    // and position are carried over as dump offsets.
    if (!m_showing || bytesPerLine() == m_lineBytes)
        return;
    const QTextCursor c = m_edit->textCursor();
    const bool atEnd = !c.hasSelection() && c.atEnd();
    if (atEnd)
        render(-1, -1);
    else
        render(toOffset(c.anchor()), toOffset(c.position()));
}

// Dump offset <-> document position: a break follows every m_blockChars.
int UartHexView::toPosition(int offset) const
{
    // Example with m_blockChars 48: offset 100 maps to 100 + 100 / 48 = 102, and toOffset(102)
    // gives 102 - 102 / 49 = 100. Before the first render m_blockChars is 0 and the mapping is the
    // identity.
    return m_blockChars > 0 ? offset + offset / m_blockChars : offset;
}

int UartHexView::toOffset(int position) const
{
    return m_blockChars > 0 ? position - position / (m_blockChars + 1) : position;
}

QString UartHexView::selectedText() const
{
    // QTextCursor reports paragraph breaks as U+2029. In the dump they only come from the layout
    // and are removed; in other content they become newlines.
    QString text = m_edit->textCursor().selectedText();
    if (m_showing)
        text.remove(QChar::ParagraphSeparator);
    else
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void UartHexView::copy(bool mouseSelection) const
{
    if (!m_edit->textCursor().hasSelection())
        return;
    QClipboard *clipboard = QApplication::clipboard();
    // Mouse-selection copies happen only where the clipboard supports a selection.
    if (mouseSelection && !clipboard->supportsSelection())
        return;
    clipboard->setText(selectedText(), mouseSelection ? QClipboard::Selection
                                                      : QClipboard::Clipboard);
}

bool UartHexView::eventFilter(QObject *watched, QEvent *event)
{
    // Pointers are only compared: the area may be in its destructor here.
    if (!m_showing)
        return QObject::eventFilter(watched, event);
    if (watched == m_viewport) {
        if (event->type() == QEvent::Resize) {
            // Resizing only queues the relayout, through m_relayout.
            m_relayout.start();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // After the area has put its own text on the mouse selection.
            QTimer::singleShot(0, this, [this] {
                if (m_showing)
                    copy(true);
            });
        } else if (event->type() == QEvent::ContextMenu) {
            auto *e = static_cast<QContextMenuEvent *>(event);
            // The triggered slots run in the order they were connected, so this copy runs after
            // the menu's own copy and replaces its text with the dump text.
            QMenu *menu = m_edit->createStandardContextMenu(e->pos());
            if (QAction *a = menu->findChild<QAction *>(QStringLiteral("edit-copy")))
                connect(a, &QAction::triggered, this, [this] { copy(); });
            menu->exec(e->globalPos());
            // The menu was built for this one event and is deleted after exec; returning true
            // keeps the area from opening its own menu.
            delete menu;
            return true;
        }
    } else if (watched == m_edit && event->type() == QEvent::KeyPress) {
        // The copy shortcut is handled and consumed here, so the area's own copy, which would keep
        // the layout breaks, never runs.
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
            copy();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
