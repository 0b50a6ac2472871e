/*
 * Writes the font table as CSV text and reads it back. Cells are quoted only when needed. Parsing
 * splits each line at every comma and then rejoins the pieces of a quoted field. Both directions
 * stop at the first row lacking a name or text.
 */
#include "fontcsv.h"

#include "textcodec.h"

#include <QCoreApplication>
#include <QStringList>

QString fontCsvQuote(const QString &cell)
{
    // A cell starting with a quote must be quoted as well, or takeField would treat its own quote
    // as an enclosing one and strip it.
    if (!cell.startsWith(QLatin1Char('"')) && !cell.contains(QLatin1Char(',')))
        return cell;
    QString quoted = cell;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString fontCsvText(const QVector<FontCsvCells> &rows)
{
    QString text = QCoreApplication::translate("MainWindow", "数组名,显示内容,注释\r\n");
    for (const FontCsvCells &row : rows) {
        if (row.name.isEmpty())
            break;
        text += fontCsvQuote(row.name) + QLatin1Char(',');
        // A row without a name ends the text at once; a row with a name but no text leaves "name,"
        // as the last line.
        if (row.text.isEmpty())
            break;
        text += fontCsvQuote(row.text) + QLatin1Char(',');
        // An empty comment adds one more comma, so row a,b gives "a,b,,", which the parser reads
        // as having no comment.
        if (row.comment.isEmpty())
            text += QLatin1String(",\r\n");
        else
            text += fontCsvQuote(row.comment) + QLatin1String("\r\n");
    }
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}

// Takes the next field from `parts` at `index`. Returns false when the part
// is missing or empty. A quoted field runs to the first later part with an
// odd number of quotes, or to the end of the line.
static bool takeField(const QStringList &parts, int &index, QString *field)
{
    if (index >= parts.size() || parts.at(index).isEmpty()) {
        ++index;
        return false;
    }
    QString value = parts.at(index++);
    if (value.startsWith(QLatin1Char('"'))) {
        // An even count means the field opens and closes inside this part, as in "a""b"; an odd
        // count means a comma split it, so later parts are joined back with the commas restored.
        if (value.count(QLatin1Char('"')) % 2 == 1) {
            while (index < parts.size()) {
                const QString &next = parts.at(index++);
                value += QLatin1Char(',') + next;
                if (next.count(QLatin1Char('"')) % 2 == 1)
                    break;
            }
        }
        // The enclosing quotes first, then the doubled ones inside.
        if (value.size() >= 2 && value.endsWith(QLatin1Char('"'))) {
            value.chop(1);
            value.remove(0, 1);
        }
        value.replace(QLatin1String("\"\""), QLatin1String("\""));
    }
    *field = value;
    return true;
}

QVector<FontCsvLine> fontCsvParse(const QByteArray &bytes, int maxRows)
{
    QVector<FontCsvLine> lines;
    // Bytes after the first zero byte are ignored, and CRs are removed so CR LF and LF files split
    // alike; a quoted field cannot span lines.
    const int zero = bytes.indexOf('\0');
    QString text = fromGb(zero < 0 ? bytes : bytes.left(zero));
    text.remove(QLatin1Char('\r'));
    const QStringList all = text.split(QLatin1Char('\n'));
    // n starts at 1 to skip the header whatever it holds; maxRows keeps the result within the
    // caller's limit.
    for (int n = 1; n < all.size() && lines.size() < maxRows; ++n) {
        const QStringList parts = all.at(n).split(QLatin1Char(','));
        int index = 0;
        FontCsvLine line;
        if (!takeField(parts, index, &line.name) || line.name.isEmpty())
            break;
        if (!takeField(parts, index, &line.text) || line.text.isEmpty())
            break;
        // A missing or empty third field gives hasComment false, and the import then leaves the
        // comment cell unchanged.
        line.hasComment = takeField(parts, index, &line.comment);
        lines.append(line);
    }
    return lines;
}
