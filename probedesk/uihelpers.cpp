#include "uihelpers.h"

#include "dialogs.h"

#include <QCoreApplication>

QString hex_dump(const QByteArray &bytes)
{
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
    if (title.isEmpty())
        title = QCoreApplication::translate("MainWindow", "错误");
    Dialogs::critical(nullptr, title, text);
}
