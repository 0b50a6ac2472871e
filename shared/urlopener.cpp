/*
 * Routes every open through a replaceable handler and falls back to the desktop services when none
 * is set.
 */
#include "urlopener.h"

#include <QDesktopServices>

namespace UrlOpener {

static Handler &handler()
{
    static Handler h;
    return h;
}

void setHandler(Handler h)
{
    handler() = std::move(h);
}

bool open(const QUrl &url)
{
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

bool isWebUrl(const QUrl &url)
{
    // The scheme is compared case-insensitively; an address without a host, such as http:/x, is
    // refused.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace UrlOpener
