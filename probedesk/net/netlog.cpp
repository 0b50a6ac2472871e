#include "net/netlog.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

NetLog::NetLog(QTextEdit *view) : QObject(view), view(view), timer(new QTimer(this))
{
    timer->setSingleShot(true);
    timer->setInterval(batchMs);
    connect(timer, &QTimer::timeout, this, &NetLog::flush);
}

void NetLog::append(const QString &html)
{
    queue({html, QByteArray(), QString(), NetForm::Hex, false, int(html.size())});
}

void NetLog::append(const QString &headHtml, const QByteArray &data, NetForm form,
                    const QString &tailHtml)
{
    dataSeen += data.size();
    QByteArray shown = net_shownBytes(data, form);
    const int perByte = form == NetForm::Hex ? 3 : 1;
    const int frame = headHtml.size() + tailHtml.size();
    const int room = qMax(0, maxChars - frame) / perByte;
    if (shown.size() > room)
        shown = shown.right(room);   // a line too long for the area keeps its end
    queue({headHtml, shown, tailHtml, form, true, frame + shown.size() * perByte});
}

void NetLog::queue(Line line)
{
    waitingChars += line.chars;
    waiting.push_back(std::move(line));
    // What the area could not keep anyway is never rendered.
    while (waitingChars > maxChars && waiting.size() > 1) {
        waitingChars -= waiting.front().chars;
        waiting.pop_front();
        ++skipped;
    }
    if (!timer->isActive())
        timer->start();
}

void NetLog::clear()
{
    timer->stop();
    waiting.clear();
    waitingChars = 0;
    skipped = 0;
    shownBlocks.clear();
    shownChars = 0;
    view->clear();
}

QString NetLog::render(const Line &line) const
{
    // Blanks of the line formats show as written, like those of the data.
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">") + line.head;
    if (line.hasData)
        html += net_htmlLiteral(net_displayText(line.data, line.form)) + line.tail;
    return html + QLatin1String("</span>");
}

void NetLog::trimShown(int incoming)
{
    int drop = 0;
    while (!shownBlocks.empty() && shownChars + incoming > maxChars
           && (incoming > 0 || shownBlocks.size() > 1)) {
        shownChars -= shownBlocks.front();
        shownBlocks.pop_front();
        ++drop;
    }
    if (drop == 0)
        return;
    QTextCursor c(view->document());
    if (shownBlocks.empty()) {
        view->clear();
        return;
    }
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, drop);
    c.removeSelectedText();
}

void NetLog::flush()
{
    timer->stop();
    if (waiting.empty())
        return;
    // Under overload only the newest lines fit into one batch.
    int take = 0;
    qint64 batch = 0;
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
        if (take > 0 && (batch + it->chars > batchChars || take >= batchLines))
            break;
        batch += it->chars;
        ++take;
    }
    skipped += int(waiting.size()) - take;
    std::deque<Line> lines(waiting.end() - take, waiting.end());
    waiting.clear();
    waitingChars = 0;

    QString notice;
    if (skipped > 0) {
        notice = QStringLiteral("<font color=\"SteelBlue \">接收过快，未显示%1行</font>")
                     .arg(skipped);
        skipped = 0;
        batch += notice.size();
    }
    trimShown(int(qMin<qint64>(batch, maxChars)));

    QTextCursor c(view->document());
    c.beginEditBlock();
    c.movePosition(QTextCursor::End);
    auto put = [&](const QString &html, int chars) {
        if (!shownBlocks.empty())
            c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        c.insertHtml(html);
        shownBlocks.push_back(chars);
        shownChars += chars;
    };
    if (!notice.isEmpty())
        put(render({notice, QByteArray(), QString(), NetForm::Hex, false, 0}), notice.size());
    for (const Line &line : lines)
        put(render(line), line.chars);
    c.endEditBlock();
    trimShown(0);   // a notice may have pushed it over

    c.movePosition(QTextCursor::End);
    view->setTextCursor(c);
    view->ensureCursorVisible();
}
