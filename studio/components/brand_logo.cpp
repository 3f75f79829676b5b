#include "studio/components/brand_logo.h"

#include "studio/theme/assets_directory.h"

#include <QImageReader>
#include <QPixmapCache>

namespace qv {

QPixmap logoPixmap(int width, int height) {
  // The start-up shows the logo on three splashes, the sign-in and the title bar: each size is decoded
  // and scaled once.
  const QString key = QStringLiteral("qv-logo-%1x%2").arg(width).arg(height);
  QPixmap scaled;
  if (QPixmapCache::find(key, &scaled)) return scaled;
  // Read as the PNG it is: a reader left to guess asks every image plugin first, loading each of them
  // before the splash can paint.
  QImageReader reader(assetsDirectory() + QStringLiteral("/images/logo_new.png"), "png");
  reader.setAutoDetectImageFormat(false);
  const QPixmap logo = QPixmap::fromImageReader(&reader);
  if (logo.isNull()) return logo;
  scaled = height > 0 ? logo.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                      : logo.scaledToWidth(width, Qt::SmoothTransformation);
  QPixmapCache::insert(key, scaled);
  return scaled;
}

}  // namespace qv
