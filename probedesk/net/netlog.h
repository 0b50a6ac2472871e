// Message area of a network page: lines wait briefly and are rendered in
// short steps, in order; the area keeps only its newest text, and the view
// stays at the end.
#ifndef NETLOG_H
#define NETLOG_H

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>

#include "net/nettext.h"

class QTextEdit;
class QTimer;

// One paragraph of a long text: text[from, end) is shown, the next one
// starts at `next`. A line break at the cut becomes the paragraph break
// itself, so the cut adds no line.
struct NetPiece {
    int end;
    int next;
};

// The paragraph of at most `limit` characters that starts at `from`: cut at
// the last line break near the limit, else after the last blank there, else
// at the limit but never inside a surrogate pair. A CR before the line break
// belongs to the break.
NetPiece net_nextPiece(const QString &text, int from, int limit);

class NetLog : public QObject
{
    Q_OBJECT

public:
    // Lives as long as the view (its Qt parent); turns the view's undo off
    // and lets it wrap anywhere.
    explicit NetLog(QTextEdit *view);

    // A line of markup only.
    void append(const QString &html);
    // A data line: head markup, the bytes in their display form, then tail
    // as plain text.
    void append(const QString &headHtml, const QByteArray &data, NetForm form,
                const QString &tail = QString());

    // Lines that never came in (dropped before they reached the area): they
    // count as skipped right before the next line, their bytes as seen.
    void skipLines(qint64 lines, qint64 bytes);

    void clear();
    // Renders everything that is waiting now.
    void flush();

    // Characters the area keeps: its oldest ones go first, inside a line
    // when needed. A longer line keeps its end. Lines wait only while what
    // waits fits this bound too; older waiting lines are skipped then.
    static const int maxChars = 1024 * 1024;
    // The area is trimmed back to maxChars once it holds this many more.
    static const int trimSlack = 64 * 1024;
    // Waiting time before the first step of a batch.
    static const int batchMs = 50;
    // One step renders for about this long, then lets the program run for
    // at least as long before the next.
    static const int stepMs = 8;
    // A line's text goes into paragraphs of at most this many characters
    // (laying out a paragraph costs with its length).
    static const int pieceChars = 16 * 1024;

    // Data bytes handed in since the start, shown or not.
    qint64 dataBytesSeen() const { return dataSeen; }
    // Lines skipped since the start.
    qint64 linesSkipped() const { return skippedTotal; }

private:
    struct Line {
        QString head;
        QByteArray data;
        QString tail;
        NetForm form;
        bool hasData;
        int frame;         // characters of all but the data, paragraph end included
        int chars;         // characters it takes at most when shown
        int textRoom;      // characters its data may show at most
        qint64 skippedBefore = 0;   // lines skipped right before it (its notice is in frame)
    };
    static int dataChars(const Line &line);
    // Keeps the newest bytes of a data line that show as at most `room`
    // characters.
    static void fit(Line &line, int room);
    void queue(Line line);
    // Renders until the waiting lines are done or `budgetMs` (< 0: no
    // limit) has passed; true when nothing is left.
    bool render(int budgetMs);
    void step();

    QTextEdit *view;
    QTimer *timer;
    std::deque<Line> waiting;
    qint64 waitingChars = 0;
    // The line being rendered: its text still to show.
    QString current;
    int currentPos = 0;
    bool inLine = false;
    qint64 dataSeen = 0;
    qint64 skipped = 0;         // waiting lines dropped since the last shown one
    qint64 pendingSkip = 0;     // skipped before the next line to come
    qint64 skippedTotal = 0;
};

#endif
