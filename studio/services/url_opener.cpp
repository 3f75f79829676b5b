/*
 * Passes addresses to the desktop through Qt and separately tests for web addresses; opening does
 * not apply that test itself.
 */
#include "studio/services/url_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace qv {

bool DesktopUrlOpener::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool isWebUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace qv
