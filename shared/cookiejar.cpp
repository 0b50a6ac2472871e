/*
 * Exposes QNetworkCookieJar's protected whole-list accessors as public methods that forward to the
 * base class.
 */
#include "cookiejar.h"

NetworkCookie::NetworkCookie(QObject *parent) : QNetworkCookieJar(parent) {}

QList<QNetworkCookie> NetworkCookie::allCookies() const
{
    return QNetworkCookieJar::allCookies();
}

void NetworkCookie::setAllCookies(const QList<QNetworkCookie> &cookies)
{
    QNetworkCookieJar::setAllCookies(cookies);
}
