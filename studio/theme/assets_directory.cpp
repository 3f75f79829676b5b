#include "studio/theme/assets_directory.h"

#include "source_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

namespace qv {
namespace {

QString _lookUpAssetsDirectory(const QString& workingDirectory, const QString& appDir) {
  QStringList candidates{workingDirectory + QStringLiteral("/assets")};
  if (!appDir.isEmpty()) {
    candidates << appDir + QStringLiteral("/assets") << appDir + QStringLiteral("/../assets")
               << appDir + QStringLiteral("/../../assets") << appDir + QStringLiteral("/../../../assets");
  }
#ifdef QV_SOURCE_DIR
  candidates << QStringLiteral(QV_SOURCE_DIR "/assets");
#endif
  for (const QString& c : candidates) {
    if (QFileInfo(c + QStringLiteral("/config.json")).isFile()) return QDir(c).absolutePath();
  }
  return workingDirectory + QStringLiteral("/assets");
}

}  // namespace

QString assetsDirectory() {
  // Looked up once per working directory and program folder: every icon and font asks for it.
  // Read on the UI thread and by loaders on other threads alike.
  struct Found {
    QString workingDirectory;
    QString appDir;
    QString directory;
  };
  static QMutex lock;
  static Found found;
  const QString workingDirectory = QDir::currentPath();
  const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  QMutexLocker locked(&lock);
  if (found.directory.isEmpty() || found.workingDirectory != workingDirectory || found.appDir != appDir)
    found = {workingDirectory, appDir, _lookUpAssetsDirectory(workingDirectory, appDir)};
  return found.directory;
}

}  // namespace qv
