// Hex form of the receive area. A dump in one block would be laid out in one
// piece, which takes seconds for a megabyte; here it is split into lines of
// whole byte groups that fit the area's width, several lines to a block when
// needed so that the area's block limit keeps all of them. The splits are
// only presentation: copying (keyboard, context menu, mouse selection) gives
// exactly hex_dump's text. The lines are rebuilt when the width changes.
#ifndef UARTHEXVIEW_H
#define UARTHEXVIEW_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QPlainTextEdit;

// hex_dump of `bytes` with a line break after every `bytesPerBlock` bytes
// (none after the last).
QString uartHexBlocks(const QByteArray &bytes, int bytesPerBlock);

// Bytes per block for `size` bytes in lines of `bytesPerLine`, so that at
// most `maxBlocks` blocks are needed (no limit when maxBlocks <= 0). Always
// a whole number of lines.
int uartHexBytesPerBlock(qint64 size, int bytesPerLine, int maxBlocks);

class UartHexView : public QObject
{
    Q_OBJECT
public:
    // The view of `edit`, made on first use.
    static UartHexView *of(QPlainTextEdit *edit);

    // Replaces the area's content with the hex form of `bytes`, cursor at the end.
    void show(const QByteArray &bytes);
    // Whether the area still holds the dump put there last.
    bool isShowing() const { return m_showing; }
    // Byte groups that fit one line of the area.
    int bytesPerLine() const;
    // The selection as hex_dump text (line breaks of the layout dropped).
    QString selectedText() const;
    // Puts selectedText() on the clipboard (or the mouse selection).
    void copy(bool mouseSelection = false) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit UartHexView(QPlainTextEdit *edit);
    void render(int anchor, int position);
    void relayout();
    int toPosition(int offset) const;
    int toOffset(int position) const;

    QPlainTextEdit *m_edit;
    QWidget *m_viewport;
    QByteArray m_bytes;
    QTimer m_relayout;
    int m_blockChars = 0;   // dump characters per block
    int m_lineBytes = 0;    // bytes per line of the present layout
    bool m_showing = false;
    bool m_setting = false;
};

#endif
