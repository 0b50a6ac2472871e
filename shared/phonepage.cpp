/*
 * Reports one fixed Android phone browser identity for every URL, so servers serve their mobile
 * pages.
 */
#include "phonepage.h"

QWebPageChrome::QWebPageChrome(QObject *parent) : QWebPage(parent) {}

QString QWebPageChrome::userAgentForUrl(const QUrl &url) const
{
    Q_UNUSED(url);
    return QStringLiteral("Mozilla/5.0 (Linux; U; Android 2.3.7; en-us; Nexus One Build/FRF91) "
                          "AppleWebKit/533.1 (KHTML, like Gecko) Version/4.0 Mobile "
                          "Safari/533.1");
}
