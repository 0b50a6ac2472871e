#include "net/netlog.h"

#include "uihelpers.h"

#include <QElapsedTimer>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace {

const int noticeChars = 32;

// Characters markup shows at most: tags count nothing, a line break one.
int markupChars(const QString &html)
{
    int n = 0;
    bool inTag = false;
    for (int i = 0; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (inTag) {
            inTag = c != QLatin1Char('>');
        } else if (c == QLatin1Char('<')) {
            inTag = true;
            if (html.midRef(i + 1, 2).compare(QLatin1String("br"), Qt::CaseInsensitive) == 0)
                ++n;
        } else {
            ++n;
        }
    }
    return n;
}

// Paragraph breaks a line of `chars` characters may need at most.
int pieceBreaks(int chars)
{
    return chars / (NetLog::pieceChars / 2);
}

} // namespace

NetPiece net_nextPiece(const QString &text, int from, int limit)
{
    const int end = from + limit;
    if (end >= text.size())
        return {text.size(), text.size()};
    const int low = end - limit / 8;
    // A break right at the limit still fits: it is dropped, not shown.
    for (int i = end; i > low; --i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QChar(QChar::LineSeparator)) {
            const bool cr = text.at(i - 1) == QLatin1Char('\r');
            return {cr ? i - 1 : i, i + 1};
        }
    }
    for (int i = end - 1; i > low; --i) {
        if (text.at(i) == QLatin1Char(' '))
            return {i + 1, i + 1};
    }
    const int cut = text.at(end).isLowSurrogate() ? end - 1 : end;
    return {cut, cut};
}

NetLog::NetLog(QTextEdit *view) : QObject(view), view(view), timer(new QTimer(this))
{
    setup_fed_view(view);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &NetLog::step);
}

void NetLog::append(const QString &html)
{
    const int frame = markupChars(html) + 1;
    queue({html, QByteArray(), QString(), NetForm::Hex, false, frame, frame, 0});
}

void NetLog::append(const QString &headHtml, const QByteArray &data, NetForm form,
                    const QString &tail)
{
    dataSeen += data.size();
    // Converted only when the line is shown.
    Line line{headHtml, data, tail, form, true,
              markupChars(headHtml) + tail.size() + 1, 0, 0};
    // A line too long for the area keeps its end.
    fit(line, maxChars - line.frame - pieceBreaks(maxChars));
    queue(std::move(line));
}

int NetLog::dataChars(const Line &line)
{
    return line.form == NetForm::Hex ? line.data.size() * 3 : qMin(line.data.size(), line.textRoom);
}

void NetLog::fit(Line &line, int room)
{
    room = qMax(0, room);
    if (line.form == NetForm::Hex) {
        if (line.data.size() > room / 3)
            line.data = line.data.right(room / 3);
    } else if (line.data.size() > room) {
        // The text forms end at the first NUL: cut there before the front.
        line.data = net_shownBytes(line.data, line.form);
        if (line.data.size() > 2 * room)
            line.data = line.data.right(2 * room);   // GB18030: a character from two bytes at most
    }
    line.textRoom = room;
    const int chars = dataChars(line);
    line.chars = line.frame + chars + pieceBreaks(chars);
}

void NetLog::skipLines(qint64 lines, qint64 bytes)
{
    dataSeen += bytes;
    if (lines <= 0)
        return;
    pendingSkip += lines;
    skippedTotal += lines;
    // Shown on its own when no line follows.
    if (!timer->isActive())
        timer->start(batchMs);
}

void NetLog::queue(Line line)
{
    if (pendingSkip > 0) {
        line.skippedBefore = pendingSkip;
        pendingSkip = 0;
        line.frame += noticeChars;
        line.chars += noticeChars;
    }
    waitingChars += line.chars;
    waiting.push_back(std::move(line));
    // What the area could not keep anyway is never rendered: the oldest
    // waiting characters go, the start of a data line when that is enough.
    // The notice of skipped lines takes room too.
    for (;;) {
        const qint64 excess = waitingChars - (maxChars - (skipped > 0 ? noticeChars : 0));
        if (excess <= 0 || waiting.size() < 2)
            break;
        Line &front = waiting.front();
        waitingChars -= front.chars;
        const int shown = front.hasData ? dataChars(front) : 0;
        if (shown > excess) {
            fit(front, int(shown - excess));
            waitingChars += front.chars;
        } else {
            skipped += 1 + front.skippedBefore;
            ++skippedTotal;
            waiting.pop_front();
        }
    }
    if (!timer->isActive())
        timer->start(batchMs);
}

void NetLog::clear()
{
    timer->stop();
    waiting.clear();
    waitingChars = 0;
    skipped = 0;
    pendingSkip = 0;
    current.clear();
    currentPos = 0;
    inLine = false;
    view->clear();
}

void NetLog::flush()
{
    timer->stop();
    render(-1);
}

void NetLog::step()
{
    QElapsedTimer clock;
    clock.start();
    const bool done = render(stepMs);
    if (!done)
        timer->start(qMax<qint64>(1, clock.elapsed()));
}

bool NetLog::render(int budgetMs)
{
    if (waiting.empty() && !inLine && pendingSkip == 0)
        return true;
    QTextDocument *doc = view->document();
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    auto newParagraph = [&] {
        if (!doc->isEmpty())
            c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    };
    // Blanks of the line formats show as written.
    auto putHtml = [&](const QString &html) {
        newParagraph();
        c.insertHtml(QLatin1String("<span style=\"white-space:pre-wrap\">") + html
                     + QLatin1String("</span>"));
    };
    auto putPiece = [&] {
        const NetPiece piece = net_nextPiece(current, currentPos, pieceChars);
        if (currentPos > 0)
            newParagraph();
        c.insertText(current.mid(currentPos, piece.end - currentPos), QTextCharFormat());
        currentPos = piece.next;
        // A break taken as the last character still starts an empty paragraph.
        if (currentPos >= current.size() && piece.end == piece.next) {
            current.clear();
            currentPos = 0;
            inLine = false;
        }
    };

    QElapsedTimer clock;
    clock.start();
    bool first = true;
    auto putNotice = [&](qint64 count) {
        putHtml(QStringLiteral("<font color=\"SteelBlue \">接收过快，未显示%1行</font>").arg(count));
    };
    while (inLine || !waiting.empty() || pendingSkip > 0) {
        if (!first && budgetMs >= 0 && clock.elapsed() >= budgetMs)
            break;
        first = false;
        if (inLine) {
            putPiece();
        } else if (waiting.empty()) {
            putNotice(skipped + pendingSkip);
            skipped = 0;
            pendingSkip = 0;
        } else {
            const qint64 count = skipped + waiting.front().skippedBefore;
            if (count > 0) {
                putNotice(count);
                skipped = 0;
            }
            Line line = std::move(waiting.front());
            waiting.pop_front();
            waitingChars -= line.chars;
            putHtml(line.head);
            if (line.hasData) {
                QString text = net_plainLiteral(net_displayText(line.data, line.form));
                if (line.form != NetForm::Hex)
                    text = tail_chars(text, line.textRoom);
                current = text + net_plainLiteral(line.tail);
                currentPos = 0;
                inLine = !current.isEmpty();
                if (inLine)
                    putPiece();
            }
        }
        if (doc->characterCount() > 2 * maxChars)
            trim_document_front(doc, maxChars, maxChars);
    }
    // Trimming costs with the number of paragraphs kept, so it waits for
    // some slack.
    if (doc->characterCount() - 1 > maxChars + trimSlack)
        trim_document_front(doc, maxChars, maxChars);
    c.movePosition(QTextCursor::End);
    view->setTextCursor(c);
    view->ensureCursorVisible();

    return !inLine && waiting.empty() && pendingSkip == 0;
}
