#pragma once

#include "platform/archive/zip_archive.h"
#include "tests/support/qstring_print.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace qv::import_test {

// The fixtures sit beside the tests, in the checkout named by QV_SOURCE_DIR or else the one the test
// runs in.
inline QString fixturePath(const QString& name) {
  const std::filesystem::path relative = "tests/export/import/fixtures";
  std::filesystem::path dir = relative;
  if (const char* root = std::getenv("QV_SOURCE_DIR"); root && *root) {
    dir = std::filesystem::path(root) / relative;
  } else {
    for (auto at = std::filesystem::current_path(); !at.empty(); at = at.parent_path()) {
      if (std::filesystem::is_directory(at / relative)) {
        dir = at / relative;
        break;
      }
      if (at == at.parent_path()) break;
    }
  }
  return QString::fromStdString(dir.string()) + u'/' + name;
}

inline QByteArray readFixture(const QString& name) {
  QFile file(fixturePath(name));
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "missing fixture " << file.fileName().toStdString();
    return {};
  }
  return file.readAll();
}

// Adds every file under `folder` to `zip` as `prefix` + its path relative to the folder.
inline void addFolder(ZipWriter& zip, const QString& folder, const QString& prefix) {
  const QDir root(folder);
  QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
  QStringList names;
  while (files.hasNext()) names << files.next();
  names.sort();
  for (const QString& path : names) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    zip.add(prefix + root.relativeFilePath(path), file.readAll());
  }
}

}  // namespace qv::import_test
