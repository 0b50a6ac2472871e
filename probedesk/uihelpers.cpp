/*
 * Shared helpers for text views: building hex dump text, showing an error box, setting up editors,
 * and cutting text or a document's content from the front without splitting a surrogate pair.
 */
#include "uihelpers.h"

#include "dialogs.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

QString hex_dump(const QByteArray &bytes)
{
    // Each byte becomes two uppercase digits and a space, trailing space included; for example,
    // bytes 0x0A 0xFF give "0A FF ", and empty input gives an empty string.
    static const char digits[] = "0123456789ABCDEF";
    QString out(bytes.size() * 3, Qt::Uninitialized);
    QChar *p = out.data();
    for (const char c : bytes) {
        const uchar b = uchar(c);
        *p++ = QLatin1Char(digits[b >> 4]);
        *p++ = QLatin1Char(digits[b & 0x0F]);
        *p++ = QLatin1Char(' ');
    }
    return out;
}

void show_error_box(const QString &text, QString title)
{
    // An empty title falls back to the translated default.
    if (title.isEmpty())
        title = QCoreApplication::translate("MainWindow", "错误");
    Dialogs::critical(nullptr, title, text);
}

void setup_fed_view(QTextEdit *edit)
{
    edit->document()->setUndoRedoEnabled(false);
    edit->setWordWrapMode(QTextOption::WrapAnywhere);
}

void setup_send_box(QPlainTextEdit *edit)
{
    edit->setWordWrapMode(QTextOption::WrapAnywhere);
}

QString tail_chars(const QString &text, int maxChars)
{
    if (maxChars <= 0)
        return QString();
    if (text.size() <= maxChars)
        return text;
    // The last maxChars code units are kept. If the cut starts on a low surrogate it moves forward
    // by one, so no half pair is kept and the result can be one unit shorter.
    int from = text.size() - maxChars;
    if (text.at(from).isLowSurrogate())
        ++from;
    return text.mid(from);
}

void trim_document_front(QTextDocument *doc, int maxChars, int keepChars)
{
    const int count = doc->characterCount() - 1;   // without the final paragraph end
    if (count <= maxChars)
        return;
    // keepChars is clamped to 0..count. Example: count 150, maxChars 100 and keepChars 80 give cut
    // 70, so the first 70 characters are removed.
    int cut = count - qBound(0, keepChars, count);
    if (cut < count && doc->characterAt(cut).isLowSurrogate())
        ++cut;
    QTextCursor c(doc);
    c.setPosition(0);
    c.setPosition(cut, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}
