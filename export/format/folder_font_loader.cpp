/*
 * Reads a font file by its bare name from one folder; a refused name, a failed open and a failed
 * read all throw the same Error.
 */
#include "export/format/folder_font_loader.h"

#include "platform/core/errors.h"

#include <QDir>
#include <QFile>

#include <qcoro/qcorotask.h>

namespace qv {

FolderFontLoader::FolderFontLoader(QString folder) : m_folder(std::move(folder)) {}

QCoro::Task<QByteArray> FolderFontLoader::load(QString fileName) {
  const auto unreadable = [&fileName] {
    return Error(QStringLiteral("The font file \"%1\" could not be read.").arg(fileName));
  };
  // Only names inside the folder: a path would reach other files.
  if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..") ||
      fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))) {
    throw unreadable();
  }
  QFile file(QDir(m_folder).filePath(fileName));
  if (!file.open(QIODevice::ReadOnly)) throw unreadable();
  QByteArray bytes = file.readAll();
  // readAll returns whatever it got even when reading fails partway, so only the error state tells
  // a cut-off font from a whole one.
  if (file.error() != QFileDevice::NoError) throw unreadable();
  co_return bytes;
}

}  // namespace qv
