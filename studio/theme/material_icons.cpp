#include "studio/theme/material_icons.h"

#include "studio/theme/assets_directory.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <utility>

namespace qv {
namespace {

QString& _iconDirectoryOverride() {
  static QString directory;
  return directory;
}

QString _iconDirectory() {
  const QString& set = _iconDirectoryOverride();
  return set.isEmpty() ? assetsDirectory() + QStringLiteral("/icons") : set;
}

QString _iconPath(const QString& name, IconStyle style) {
  return _iconDirectory() + u'/' + iconStyleFolder(style) + u'/' + name + QStringLiteral(".svg");
}

// Painted pixmaps by name, style, colour, size and ratio, and each icon's shape as the set draws it
// by name, style and side: each file is read and drawn once, and every colour of it is laid over a
// copy (a null shape when the set does not hold the icon). Icons are drawn on the UI thread only.
// Pixmaps must not outlive the application object, so the caches are emptied while it shuts down
// rather than by a static destructor after it is gone.
struct IconCaches {
  QHash<QString, QPixmap> pixmaps;
  QHash<QString, QPixmap> shapes;
  void clear() {
    pixmaps.clear();
    shapes.clear();
  }
};

IconCaches& _caches() {
  static auto* caches = [] {
    auto* created = new IconCaches;
    qAddPostRoutine([] { _caches().clear(); });
    return created;
  }();
  return *caches;
}

QPixmap _shape(const QString& name, IconStyle style, int side) {
  const QString key = QStringLiteral("%1|%2|%3").arg(name, iconStyleFolder(style)).arg(side);
  auto& cache = _caches().shapes;
  if (const auto found = cache.constFind(key); found != cache.constEnd()) return *found;
  QPixmap shape;
  if (hasMaterialIcon(name, style)) {
    shape = QPixmap(side, side);
    shape.fill(Qt::transparent);
    QSvgRenderer renderer(_iconPath(name, style));
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
  }
  cache.insert(key, shape);
  return shape;
}

}  // namespace

QString iconStyleFolder(IconStyle style) {
  switch (style) {
    case IconStyle::filled: return QStringLiteral("filled");
    case IconStyle::outlined: return QStringLiteral("outlined");
    case IconStyle::round: return QStringLiteral("round");
    case IconStyle::sharp: return QStringLiteral("sharp");
    case IconStyle::twoTone: return QStringLiteral("two-tone");
  }
  return QStringLiteral("filled");
}

bool hasMaterialIcon(const QString& name, IconStyle style) {
  // Names are plain identifiers; anything else never reaches the file system.
  for (QChar c : name) {
    if (!(c.isLower() || c.isDigit() || c == u'_')) return false;
  }
  return !name.isEmpty() && QFile::exists(_iconPath(name, style));
}

QPixmap materialIconPixmap(const QString& name, const QColor& color, int logicalSize, IconStyle style,
                           qreal devicePixelRatio) {
  const int side = qMax(1, qRound(logicalSize * devicePixelRatio));
  const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                          .arg(name, iconStyleFolder(style), color.name(QColor::HexArgb))
                          .arg(logicalSize)
                          .arg(devicePixelRatio);
  auto& cache = _caches().pixmaps;
  if (const auto found = cache.constFind(key); found != cache.constEnd()) return *found;

  QPixmap pixmap = _shape(name, style, side);
  if (pixmap.isNull()) {
    pixmap = QPixmap(side, side);
    pixmap.fill(Qt::transparent);
  } else {
    // The set draws in black (two-tone adds a lighter layer); keep its shape and alpha, take the colour.
    QPainter painter(&pixmap);  // paints on a copy: the shape stays in the cache as drawn
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
  }
  pixmap.setDevicePixelRatio(devicePixelRatio);
  cache.insert(key, pixmap);
  return pixmap;
}

QIcon materialIcon(const QString& name, const QColor& color, int logicalSize, IconStyle style,
                   const QColor& activeColor) {
  QIcon icon;
  for (qreal ratio : {1.0, 2.0}) {
    icon.addPixmap(materialIconPixmap(name, color, logicalSize, style, ratio), QIcon::Normal);
    if (activeColor.isValid()) {
      icon.addPixmap(materialIconPixmap(name, activeColor, logicalSize, style, ratio), QIcon::Active);
    }
  }
  return icon;
}

MaterialIconDirectoryScope::MaterialIconDirectoryScope(QString directory)
    : m_previous(std::exchange(_iconDirectoryOverride(), std::move(directory))) {
  _caches().clear();
}

MaterialIconDirectoryScope::~MaterialIconDirectoryScope() {
  _iconDirectoryOverride() = std::move(m_previous);
  _caches().clear();
}

QIcon studioIcon(const QString& name, int logicalSize) {
  return materialIcon(name, QColor(0x5F, 0x63, 0x68), logicalSize);
}

}  // namespace qv
