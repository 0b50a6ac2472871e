// Logs a user into a Discuz! forum through its mobile pages.
#ifndef FORUMLOGIN_H
#define FORUMLOGIN_H

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QWebView;

class discuz : public QObject
{
    Q_OBJECT

public:
    // Requests go through the view's network manager, so the login's
    // cookies land in the view's cookie jar.
    discuz(const QString &baseUrl, QWebView *view);
    explicit discuz(const QString &baseUrl);
    ~discuz() override;

    // Starts a login; the outcome arrives as loginResult(bool).
    void discuz_login(const QString &user, const QString &password);
    void discuz_logout();
    // True when the last page received shows a logged-in user.
    bool discuz_check_login();

    void discuz_get(const QString &path);
    void discuz_post(const QString &path, const QString &body);
    void discuz_login_step(bool ok);
    // ':' and '/' escaped, GB18030 bytes from 0x80 as %XX; nothing else.
    static QString discuz_url_escape(const QString &text);
    // Whether a login may send the password to the forum at `baseUrl`: over
    // https anywhere, over plain http only to localhost or a loopback address.
    static bool mayPostPasswordTo(const QString &baseUrl);

signals:
    void downfinshed();
    void downerror();
    void loginResult(bool ok);

private slots:
    void replyFinished(QNetworkReply *reply);
    void loadFinished(bool ok);

private:
    void listen(bool on);
    void finish(bool ok);
    bool mayPostPassword() const;

    int loginState = 0;
    QString formHash;
    QString formAction;
    QString baseUrl;
    QString userName;
    QString userPassword;
    QNetworkAccessManager *manager = nullptr;
    QByteArray pageData;
    QWebView *view = nullptr;
    QPointer<QNetworkReply> ownReply; // the request in flight
};

#endif
