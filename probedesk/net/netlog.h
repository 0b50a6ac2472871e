// Message area of a network page: lines are gathered and rendered in
// batches, the area keeps only its newest text, and the view stays at the end.
#ifndef NETLOG_H
#define NETLOG_H

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>

#include "net/nettext.h"

class QTextEdit;
class QTimer;

class NetLog : public QObject
{
    Q_OBJECT

public:
    // Lives as long as the view (its Qt parent).
    explicit NetLog(QTextEdit *view);

    // A line of markup only.
    void append(const QString &html);
    // A data line: head markup, the bytes in their display form, tail markup.
    void append(const QString &headHtml, const QByteArray &data, NetForm form,
                const QString &tailHtml = QString());

    void clear();
    // Renders what is waiting now.
    void flush();

    // Characters the area keeps at most; a longer line keeps its end.
    static const int maxChars = 1024 * 1024;
    // Characters and lines rendered per batch at most (laying out rich text
    // is slow); older waiting lines are skipped.
    static const int batchChars = 64 * 1024;
    static const int batchLines = 300;
    static const int batchMs = 50;

    // Data bytes handed in since the start, shown or not.
    qint64 dataBytesSeen() const { return dataSeen; }

private:
    struct Line {
        QString head;
        QByteArray data;
        QString tail;
        NetForm form;
        bool hasData;
        int chars;
    };
    void queue(Line line);
    void trimShown(int incoming);
    QString render(const Line &line) const;

    QTextEdit *view;
    QTimer *timer;
    std::deque<Line> waiting;
    qint64 waitingChars = 0;
    std::deque<int> shownBlocks;   // characters of each rendered block
    qint64 shownChars = 0;
    qint64 dataSeen = 0;
    int skipped = 0;            // waiting lines dropped since the last batch
};

#endif
