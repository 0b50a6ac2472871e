// Opens addresses with the desktop (system browser, file manager). Tests
// install a handler that records the addresses instead.
#ifndef URLOPENER_H
#define URLOPENER_H

#include <QUrl>
#include <functional>

namespace UrlOpener {

using Handler = std::function<bool(const QUrl &)>;

// An empty function restores QDesktopServices::openUrl.
void setHandler(Handler handler);
bool open(const QUrl &url);

// True for http and https addresses.
bool isWebUrl(const QUrl &url);

} // namespace UrlOpener

#endif
