/*
 * Logs into a Discuz! forum in two requests: a GET of the mobile login form, then a POST of its
 * formhash, the user name and the MD5 of the password. Replies reach replyFinished, which keeps
 * only the one held in ownReply and passes its body to discuz_login_step. loginState tells that
 * step which page has arrived: 1 for the form and 3 for the answer to the post. finish drops the
 * reply connection and emits loginResult. The password is posted only where mayPostPasswordTo
 * allows it.
 */
#include "forumlogin.h"
#include "md5hex.h"
#include "textcodec.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

discuz::discuz(const QString &url, QWebView *webView)
    : baseUrl(url), manager(webView->page()->networkAccessManager())
{
}

discuz::discuz(const QString &url) : baseUrl(url), manager(new QNetworkAccessManager(this)) {}

discuz::~discuz() = default;

void discuz::listen(bool on)
{
    if (manager) {
        // UniqueConnection stops a repeated login from connecting the slot twice, which would run
        // each step twice per reply.
        if (on)
            connect(manager, &QNetworkAccessManager::finished, this, &discuz::replyFinished,
                    Qt::UniqueConnection);
        else
            disconnect(manager, &QNetworkAccessManager::finished, this, &discuz::replyFinished);
    } else if (view) {
        if (on)
            connect(view, &QWebView::loadFinished, this, &discuz::loadFinished,
                    Qt::UniqueConnection);
        else
            disconnect(view, &QWebView::loadFinished, this, &discuz::loadFinished);
    }
}

void discuz::finish(bool ok)
{
    listen(false);
    emit loginResult(ok);
}

void discuz::discuz_get(const QString &path)
{
    loginState = 1;
    const QUrl url(baseUrl + path);
    if (manager)
        ownReply = manager->get(QNetworkRequest(url));
    else if (view)
        view->load(QNetworkRequest(url));
}

void discuz::discuz_post(const QString &path, const QString &body)
{
    loginState = 3;
    // Content-Length counts the GB18030 bytes that are actually sent, not the characters of the
    // QString.
    const QByteArray bytes = toGb(body);
    QNetworkRequest request(QUrl(baseUrl + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
    if (manager)
        ownReply = manager->post(request, bytes);
    else if (view)
        view->load(request, QNetworkAccessManager::PostOperation, bytes);
}

void discuz::discuz_login(const QString &user, const QString &password)
{
    listen(true);
    loginState = 0;
    userName = user;
    userPassword = password;
    discuz_get(QStringLiteral("/member.php?mod=logging&action=login&infloat=yes&handlekey=login"
                              "&inajax=1&ajaxtarget=fwin_content_login&mobile=yes"));
}

void discuz::discuz_logout()
{
    discuz_get(QStringLiteral("/member.php?mod=logging&action=logout&formhash=%1&mobile=yes")
                   .arg(formHash));
}

void discuz::replyFinished(QNetworkReply *reply)
{
    if (reply != ownReply)
        return; // a request of the view's page or an earlier one
    // Cleared first so that a later reply cannot match it; deleteLater keeps the reply readable
    // until this slot returns.
    ownReply = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        if (loginState == 1 || loginState == 3)
            finish(false);
        return;
    }
    pageData = reply->readAll();
    discuz_login_step(true);
}

void discuz::loadFinished(bool ok)
{
    // The view hands back decoded HTML, so it is re-encoded to the GB18030 bytes that cutValue and
    // the marker searches expect.
    if (ok && view)
        pageData = toGb(view->page()->mainFrame()->toHtml());
    discuz_login_step(ok);
}

// The text between `marker` (searched from `from`) and the next double quote
// after `skipQuotes` further quotes; empty with *found false when missing.
static QString cutValue(const QByteArray &page, const QByteArray &marker, int skipQuotes,
                        bool *found)
{
    *found = false;
    int at = page.indexOf(marker);
    if (at < 0)
        return QString();
    at += marker.size();
    // Example: the marker name="formhash" with skipQuotes 1, applied to name="formhash"
    // value="ab12", starts after the marker, skips past the quote after value= and returns ab12,
    // the text up to the next quote.
    for (int i = 0; i < skipQuotes; ++i) {
        at = page.indexOf('"', at);
        if (at < 0)
            return QString();
        ++at;
    }
    const int end = page.indexOf('"', at);
    if (end < 0)
        return QString();
    *found = true;
    return fromGb(page.mid(at, end - at));
}

bool discuz::mayPostPassword() const
{
    return mayPostPasswordTo(baseUrl);
}

bool discuz::mayPostPasswordTo(const QString &base)
{
    const QUrl url(base);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || QHostAddress(host).isLoopback();
}

void discuz::discuz_login_step(bool ok)
{
    if (!ok)
        return;
    if (loginState == 1) {
        bool found = false;
        formAction = cutValue(pageData, toGb(QStringLiteral("action=\"")), 0, &found);
        if (!found) {
            finish(false);
            return;
        }
        formHash = cutValue(pageData, toGb(QStringLiteral("name=\"formhash\"")), 1, &found);
        // The form is fetched in any case, but a refused base URL ends the login before the
        // password is sent.
        if (!found || !mayPostPassword()) {
            finish(false);
            return;
        }
        const QString body =
            QStringLiteral("formhash=") + formHash + QStringLiteral("&referer=")
            + discuz_url_escape(baseUrl + QStringLiteral("/forum.php?mobile=yes"))
            + QStringLiteral("&username=")
            + QString::fromLatin1(toGb(userName).toPercentEncoding())
            + QStringLiteral("&password=") + Md5Hex(userPassword)
            + QStringLiteral("&questionid=0&answer=&cookietime=2592000&loginsubmit=true");
        QString action = formAction;
        // HTML writes & as &amp; inside the attribute, so mod=logging&amp;action=login becomes
        // mod=logging&action=login.
        action.remove(QStringLiteral("amp;"));
        discuz_post(QStringLiteral("/") + action, body);
    } else if (loginState == 3) {
        // Either marker on the answer page counts as logged in; state 4 is set only then, and
        // finish reports the outcome either way.
        const bool in = pageData.contains(toGb(QStringLiteral("cuName")))
                        || pageData.contains(toGb(QStringLiteral("alert_right")));
        if (in)
            loginState = 4;
        finish(in);
    }
}

bool discuz::discuz_check_login()
{
    if (pageData.contains(toGb(QStringLiteral("cuName")))
        || pageData.contains(toGb(QStringLiteral("alert_right")))) {
        finish(true);
        return true;
    }
    if (loginState == 3)
        finish(false);
    return false;
}

QString discuz::discuz_url_escape(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char(':'), QLatin1String("%3A"));
    t.replace(QLatin1Char('/'), QLatin1String("%2F"));
    const QByteArray bytes = toGb(t);
    QString out;
    for (const char c : bytes) {
        const uchar b = uchar(c);
        // ':' and '/' are already ASCII escapes at this point. Other ASCII bytes such as '&' pass
        // unchanged, and a byte like 0xB0 becomes %B0.
        if (b >= 0x80)
            out += QLatin1Char('%') + QString::number(b, 16).toUpper().rightJustified(2, '0');
        else
            out += QLatin1Char(c);
    }
    return out;
}
