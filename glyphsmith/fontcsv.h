// Font table CSV: header line, one line per row, CR LF between lines.
#ifndef FONTCSV_H
#define FONTCSV_H

#include <QByteArray>
#include <QString>
#include <QVector>

// One table row as the writer sees it: a missing item is an empty text.
struct FontCsvCells {
    QString name, text, comment;
};

// One imported line.
struct FontCsvLine {
    QString name, text, comment;
    bool hasComment = false;
};

// Quoted when it begins with a double quote or holds a comma.
QString fontCsvQuote(const QString &cell);
// The whole file text (before GB18030), rows written until the first one
// without name or text.
QString fontCsvText(const QVector<FontCsvCells> &rows);
// The lines of a file after the header, up to the first line whose name or
// text is empty or missing, and at most `maxRows` of them.
QVector<FontCsvLine> fontCsvParse(const QByteArray &bytes, int maxRows);

#endif
