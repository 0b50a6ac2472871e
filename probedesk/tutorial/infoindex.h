// The tutorial index "info.txt": categories of page titles and addresses.
#ifndef INFOINDEX_H
#define INFOINDEX_H

#include <QByteArray>
#include <QList>
#include <QString>

struct InfoPageLine {
    QString title;
    QString address;
};

struct InfoCategory {
    QString title;
    QList<InfoPageLine> pages;
};

// GB18030 text up to the first NUL byte, every CR removed.
QString decodeInfoIndex(const QByteArray &body);

// Sections start at "*" (text before the first one is ignored); a section's
// first line is the category title, every further "title|address" line a
// page; other lines are skipped. A section without a line end ends the
// reading.
QList<InfoCategory> parseInfoIndex(const QString &text);

#endif
