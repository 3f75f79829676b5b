#include "studio/components/brand_logo.h"

#include "studio/theme/assets_directory.h"
#include "studio/theme/file_state.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cstdio>

namespace qv {

namespace brand_logo {
namespace {

constexpr quint32 kMagic = 0x51564C47;  // "QVLG"

// Read as the PNG it is: a reader left to guess asks every image plugin first, loading each of them
// before the splash can paint. In the form a pixmap keeps it in, so that it scales as a pixmap would.
QImage decoded(const QString& file) {
  QImageReader reader(file, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage scaled(const QImage& image, int width, int height) {
  return height > 0 ? image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    : image.scaledToWidth(width, Qt::SmoothTransformation);
}

// The name of the folder that keeps the sizes made from `file` as it is now. Empty when it is missing.
QString keyOf(const QString& file) {
  struct stat st {};
  const QByteArray path = QFile::encodeName(file);
  if (::stat(path.constData(), &st) != 0) return {};
  QCryptographicHash hash(QCryptographicHash::Sha1);
  addFileState(hash, path, st);
  return QString::fromLatin1(hash.result().toHex().left(24));
}

// Decoded once a run, however many sizes are made from it; `key` names the file as it is now.
QImage decodedOnce(const QString& file, const QString& key) {
  const QString name = QStringLiteral("qv-image-source:") + (key.isEmpty() ? file : key);
  QPixmap kept;
  // A pixmap of an image without transparency keeps it without an alpha channel.
  if (QPixmapCache::find(name, &kept)) return kept.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage image = decoded(file);
  if (!image.isNull()) QPixmapCache::insert(name, QPixmap::fromImage(image));
  return image;
}

QImage readKept(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QDataStream in(&file);
  quint32 magic = 0, format = 0;
  qint32 width = 0, height = 0;
  in >> magic >> format >> width >> height;
  if (in.status() != QDataStream::Ok || magic != kMagic || width <= 0 || height <= 0 || width > 4096 ||
      height > 4096 || format != quint32(QImage::Format_ARGB32_Premultiplied)) {
    return {};
  }
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  const qsizetype rowBytes = qsizetype(width) * 4;
  for (int y = 0; y < height; ++y) {
    if (in.readRawData(reinterpret_cast<char*>(image.scanLine(y)), int(rowBytes)) != rowBytes) return {};
  }
  return in.atEnd() ? image : QImage();
}

// Written beside and renamed over, without waiting for the disk: a copy cut short by a crash is one
// readKept refuses, and the size is made again. The copy being written is this process's own, so two
// studios starting at once never write into one file.
void keep(const QString& path, const QImage& image) {
  const QString part = path + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
  QFile file(part);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  QDataStream out(&file);
  out << kMagic << quint32(image.format()) << qint32(image.width()) << qint32(image.height());
  for (int y = 0; y < image.height(); ++y)
    out.writeRawData(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
  file.close();
  if (out.status() != QDataStream::Ok || file.error() != QFileDevice::NoError ||
      std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
    QFile::remove(part);
  }
}

QString logoFile() { return assetsDirectory() + QStringLiteral("/images/logo_new.png"); }

QString cacheFolder() {
  const QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  return root.isEmpty() ? QString() : root + QStringLiteral("/logo");
}

}  // namespace
}  // namespace brand_logo

QImage scaledImageCached(const QString& file, int width, int height, const QString& cacheFolder) {
  using namespace brand_logo;
  const QString key = keyOf(file);
  const QString folder = key.isEmpty() || cacheFolder.isEmpty() ? QString() : cacheFolder + QLatin1Char('/') + key;
  // Qt's smooth scaling may change between versions: each keeps its own.
  const QString kept = folder.isEmpty() ? QString()
                                        : folder + QStringLiteral("/%1x%2-qt%3").arg(width).arg(height).arg(QLatin1StringView(qVersion()));
  if (!kept.isEmpty()) {
    if (QImage image = readKept(kept); !image.isNull()) return image;
  }
  if (key.isEmpty()) return {};  // no such file
  const QImage source = decodedOnce(file, key);
  if (source.isNull()) return {};
  const QImage image = scaled(source, width, height).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (!folder.isEmpty() && !QFileInfo::exists(folder)) {
    // The sizes of an earlier file are of no more use.
    const QDir parent(cacheFolder);
    for (const QString& name : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) QDir(parent.filePath(name)).removeRecursively();
  }
  if (!kept.isEmpty() && QDir().mkpath(folder)) keep(kept, image);
  return image;
}

QPixmap logoPixmap(int width, int height) {
  // The start-up shows the logo on two splashes, the sign-in and the title bar: each size is made once
  // a run, and read from the disk cache on a later start.
  const QString key = QStringLiteral("qv-logo-%1x%2").arg(width).arg(height);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap = QPixmap::fromImage(scaledImageCached(brand_logo::logoFile(), width, height, brand_logo::cacheFolder()));
  if (!pixmap.isNull()) QPixmapCache::insert(key, pixmap);
  return pixmap;
}

}  // namespace qv
