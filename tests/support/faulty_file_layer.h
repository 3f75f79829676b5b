#pragma once

// A cache file layer that fails the way a small disk, a read-only folder or an unreadable file does,
// for tests of what the studio does when its writes do not reach the disk. Put it in with
// qv::CacheFileLayerScope.

#include "studio/local/cache_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <optional>

namespace qvtest {

class FaultyFileLayer : public qv::CacheFileLayer {
 public:
  // The disk holds this many bytes in all (the files of the written file's folder): a write that
  // would pass it fails with ENOSPC and changes nothing, like on a small full disk.
  std::optional<qint64> capacity;
  // Every write fails with this errno (EROFS for a read-only disk, EACCES for a folder the author
  // may not write to).
  int writeError = 0;
  // Files (by name) whose reads fail with EACCES, like a file of mode 000.
  QSet<QString> unreadable;

  int write(const QString& path, const QByteArray& bytes) const override {
    ++writes;
    if (writeError != 0) return writeError;
    if (capacity) {
      const QFileInfo target(path);
      qint64 used = 0;
      for (const QFileInfo& f : target.dir().entryInfoList(QDir::Files | QDir::Hidden)) used += f.size();
      if (target.exists()) used -= target.size();
      if (used + bytes.size() > *capacity) return ENOSPC;
    }
    return qv::CacheFileLayer::write(path, bytes);
  }

  std::optional<QByteArray> read(const QString& path, int& error) const override {
    if (unreadable.contains(QFileInfo(path).fileName()) && QFileInfo::exists(path)) {
      error = EACCES;
      return std::nullopt;
    }
    return qv::CacheFileLayer::read(path, error);
  }

  mutable int writes = 0;
};

}  // namespace qvtest
