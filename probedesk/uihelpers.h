// Small helpers shared by the pages of the main window.
#ifndef UIHELPERS_H
#define UIHELPERS_H

#include <QByteArray>
#include <QString>

class QPlainTextEdit;
class QTextDocument;
class QTextEdit;

// Two upper-case hex digits and a blank per byte: "00 1A FF ".
QString hex_dump(const QByteArray &bytes);

// Modal critical box without parent; an empty title means "错误".
void show_error_box(const QString &text, QString title = QString());

// A read-only area fed by a board, modem or peer: no undo history (it would
// grow with every byte shown) and lines wrapped anywhere (word wrap of an
// unbroken payload lays out in quadratic time).
void setup_fed_view(QTextEdit *edit);

// A box the user types or pastes a payload into: lines wrapped anywhere, as
// word wrap of a long line without blanks lays out in quadratic time. Only
// the display changes; the text stays as it was entered.
void setup_send_box(QPlainTextEdit *edit);

// The last `maxChars` characters of `text`, never starting with the second
// half of a surrogate pair.
QString tail_chars(const QString &text, int maxChars);

// When `doc` holds more than `maxChars` characters, drops its oldest ones
// so that `keepChars` stay, cutting inside a paragraph when needed.
void trim_document_front(QTextDocument *doc, int maxChars, int keepChars);

#endif
