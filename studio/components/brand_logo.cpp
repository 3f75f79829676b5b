#include "studio/components/brand_logo.h"

#include "studio/theme/assets_directory.h"

#include <QImageReader>
#include <QPixmapCache>

namespace qv {

namespace brand_logo {
namespace {

// The logo as decoded from its file, kept beside the sizes made from it: the splash, the rail and the
// title bar each ask for another size while the first home frame is built.
QPixmap decodedLogo() {
  const QString path = assetsDirectory() + QStringLiteral("/images/logo_new.png");
  const QString key = QStringLiteral("qv-logo:") + path;
  QPixmap logo;
  if (QPixmapCache::find(key, &logo)) return logo;
  // Read as the PNG it is: a reader left to guess asks every image plugin first, loading each of them
  // before the splash can paint.
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  logo = QPixmap::fromImageReader(&reader);
  if (!logo.isNull()) QPixmapCache::insert(key, logo);
  return logo;
}

}  // namespace
}  // namespace brand_logo

QPixmap logoPixmap(int width, int height) {
  // The start-up shows the logo on three splashes, the sign-in and the title bar: the file is decoded
  // once, and each size scaled once.
  const QString key = QStringLiteral("qv-logo-%1x%2").arg(width).arg(height);
  QPixmap scaled;
  if (QPixmapCache::find(key, &scaled)) return scaled;
  const QPixmap logo = brand_logo::decodedLogo();
  if (logo.isNull()) return logo;
  scaled = height > 0 ? logo.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                      : logo.scaledToWidth(width, Qt::SmoothTransformation);
  QPixmapCache::insert(key, scaled);
  return scaled;
}

}  // namespace qv
