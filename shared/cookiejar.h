// A cookie jar whose whole cookie list can be read and replaced.
#ifndef COOKIEJAR_H
#define COOKIEJAR_H

#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

class NetworkCookie : public QNetworkCookieJar
{
    Q_OBJECT

public:
    explicit NetworkCookie(QObject *parent = nullptr);

    QList<QNetworkCookie> allCookies() const;
    void setAllCookies(const QList<QNetworkCookie> &cookies);
};

#endif
