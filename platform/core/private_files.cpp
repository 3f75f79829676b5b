/*
 * Narrows folders and files to their owner, logging a warning rather than stopping when the
 * permissions cannot be set.
 */
#include "platform/core/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv {

bool makePrivateFolder(const QString& path) {
  if (!QDir().mkpath(path)) return false;
  if (!QFile::setPermissions(path, kPrivateFolderPermissions)) {
    qWarning("Could not make the folder %s private", qPrintable(path));
  }
  return true;
}

void makeFilePrivate(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() || info.isSymLink() || !info.isFile()) return;
  if ((info.permissions() & ~kPrivateFilePermissions) == 0) return;
  // Masking only takes rights away: 0644 becomes 0600, while a read-only 0444 becomes 0400.
  if (!QFile::setPermissions(path, info.permissions() & kPrivateFilePermissions)) {
    qWarning("Could not make the file %s private", qPrintable(path));
  }
}

}  // namespace qv
