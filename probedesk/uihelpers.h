// Small helpers shared by the pages of the main window.
#ifndef UIHELPERS_H
#define UIHELPERS_H

#include <QByteArray>
#include <QString>

// Two upper-case hex digits and a blank per byte: "00 1A FF ".
QString hex_dump(const QByteArray &bytes);

// Modal critical box without parent; an empty title means "错误".
void show_error_box(const QString &text, QString title = QString());

#endif
