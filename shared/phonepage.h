// A web page that presents itself to servers as a phone browser.
#ifndef PHONEPAGE_H
#define PHONEPAGE_H

#include <QWebPage>

class QWebPageChrome : public QWebPage
{
    Q_OBJECT

public:
    explicit QWebPageChrome(QObject *parent = nullptr);

protected:
    QString userAgentForUrl(const QUrl &url) const override;
};

#endif
