/*
 * Restricts tutorial web pages: plugins are off, every link is delegated to the view, and
 * acceptNavigationRequest refuses any load that is not a web address or about:blank before
 * deferring to QWebPage.
 */
#include "tutorialpage.h"
#include "urlopener.h"

#include <QNetworkRequest>
#include <QWebSettings>

TutorialPage::TutorialPage(QObject *parent) : QWebPage(parent)
{
    settings()->setAttribute(QWebSettings::PluginsEnabled, false);
    setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
}

bool TutorialPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                           NavigationType type)
{
    const QUrl url = request.url();
    if (!UrlOpener::isWebUrl(url) && url.toString() != QLatin1String("about:blank"))
        return false;
    return QWebPage::acceptNavigationRequest(frame, request, type);
}
