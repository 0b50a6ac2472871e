/*
 * Turns a menu name and its rows into GB-encoded CSV bytes and reads such bytes back into a
 * status, a name and rows. The writer and the parser share the line format described in the
 * header, and the parser also accepts CR LF endings and bytes after a NUL.
 */
#include "menucsv.h"

#include "textcodec.h"

#include <QStringList>

// Example: name "m" with rows (f1, 开始) and (f2, 停, comment "x") gives "m\nf1,开始\nf2,停,x". An empty
// comment is left out, so it reads back with hasComment false.
QByteArray menu_csv_bytes(const QString &name, const MenuRows &rows)
{
    QString text = name;
    for (const MenuRow &row : rows) {
        text += QLatin1Char('\n');
        text += row.func;
        text += QLatin1Char(',');
        text += row.caption;
        if (row.hasComment && !row.comment.isEmpty()) {
            text += QLatin1Char(',');
            text += row.comment;
        }
    }
    return toGb(text);
}

MenuCsvData menu_csv_parse(const QByteArray &bytes, int maxRows)
{
    MenuCsvData data;
    if (bytes.isEmpty()) {
        data.status = MenuCsvStatus::Empty;
        return data;
    }
    const int nul = bytes.indexOf('\0');
    QString text = fromGb(nul < 0 ? bytes : bytes.left(nul));
    text.remove(QLatin1Char('\r'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // A name line with no rows after it, as saved from an empty table, is BadFormat.
    if (lines.size() < 2) {
        data.status = MenuCsvStatus::BadFormat;
        return data;
    }
    data.status = MenuCsvStatus::Ok;
    // Only the text before the first comma of line one becomes the name.
    data.name = lines.at(0).section(QLatin1Char(','), 0, 0);
    for (int k = 1; k < lines.size(); ++k) {
        // There is no quoting, so every comma starts a field, and fields past the third are
        // ignored. A final LF gives an empty line of one field, which ends the loop.
        const QStringList fields = lines.at(k).split(QLatin1Char(','));
        if (fields.size() < 2)
            break;
        if (data.rows.size() >= maxRows)
            break;
        MenuRow row;
        row.func = fields.at(0);
        row.caption = fields.at(1);
        if (fields.size() >= 3) {
            row.comment = fields.at(2);
            row.hasComment = true;
        }
        data.rows.append(row);
    }
    return data;
}
