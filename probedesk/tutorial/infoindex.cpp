/*
 * Turns the downloaded tutorial index into categories: decodeInfoIndex makes text of the bytes,
 * and parseInfoIndex splits that text into sections and page lines.
 */
#include "infoindex.h"
#include "textcodec.h"

#include <QStringList>

QString decodeInfoIndex(const QByteArray &body)
{
    const int nul = body.indexOf('\0');
    QString text = fromGb(nul < 0 ? body : body.left(nul));
    text.remove(QLatin1Char('\r'));
    return text;
}

QList<InfoCategory> parseInfoIndex(const QString &text)
{
    QList<InfoCategory> categories;
    const QStringList sections = text.split(QLatin1Char('*'));
    for (int s = 1; s < sections.size(); ++s) {
        const QStringList lines = sections.at(s).split(QLatin1Char('\n'));
        // A trailing "*Misc" with no line end gives one line, so the loop stops and that section
        // is dropped.
        if (lines.size() < 2)
            break;
        InfoCategory category;
        category.title = lines.at(0);
        for (int i = 1; i < lines.size(); ++i) {
            if (lines.at(i).isEmpty())
                continue;
            const QStringList parts = lines.at(i).split(QLatin1Char('|'));
            // A line with no '|' or with more than one is skipped.
            if (parts.size() != 2)
                continue;
            category.pages.append({parts.at(0), parts.at(1)});
        }
        // A category is kept even when it has no page lines.
        categories.append(category);
    }
    return categories;
}
