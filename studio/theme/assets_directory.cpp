#include "studio/theme/assets_directory.h"

#include "source_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace qv {

QString assetsDirectory() {
  QStringList candidates{QDir::currentPath() + QStringLiteral("/assets")};
  if (QCoreApplication::instance()) {
    const QString appDir = QCoreApplication::applicationDirPath();
    candidates << appDir + QStringLiteral("/assets") << appDir + QStringLiteral("/../assets")
               << appDir + QStringLiteral("/../../assets") << appDir + QStringLiteral("/../../../assets");
  }
#ifdef QV_SOURCE_DIR
  candidates << QStringLiteral(QV_SOURCE_DIR "/assets");
#endif
  for (const QString& c : candidates) {
    if (QFileInfo(c + QStringLiteral("/config.json")).isFile()) return QDir(c).absolutePath();
  }
  return QDir::currentPath() + QStringLiteral("/assets");
}

}  // namespace qv
