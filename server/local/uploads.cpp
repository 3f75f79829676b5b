/*
 * Checks uploaded bytes, writes them to one folder under a fresh UUID name and reads them back by
 * that name. Both storing calls settle an extension from the bytes first and only then hand over
 * to keep, so a refused upload throws CallError before its file is written. The extension carries
 * the kind from then on, and read turns it back into a media type through mediaTypeOf. A new kind
 * therefore has to be added to the check and to mediaTypeOf together, with an extension that fits
 * the name pattern in read.
 */
#include "server/local/uploads.h"

#include "server/local/call_error.h"

#include "platform/core/private_files.h"
#include "platform/core/uuid.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>

namespace qv::server {

namespace {

// The file name's extension for a picture of these bytes; empty when they do not decode as one of the
// kinds kept here.
QString pictureExtension(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  // The reader gets a device and no file name, so the format is detected from the content alone.
  QImageReader reader(&buffer);
  const QByteArray format = reader.format();
  QString extension;
  if (format == "png") extension = QStringLiteral("png");
  if (format == "jpeg" || format == "jpg") extension = QStringLiteral("jpg");
  if (format == "gif") extension = QStringLiteral("gif");
  if (format == "webp") extension = QStringLiteral("webp");
  // The whole picture is decoded: a file that only begins like one is refused too.
  QImage image;
  // A format outside the list, such as BMP, leaves the extension empty and is turned away before
  // the costlier decode.
  if (extension.isEmpty() || !reader.read(&image) || image.isNull()) return {};
  return extension;
}

// Whether the bytes are a text file as logs are: valid UTF-8 with no control character but tab and line ends.
bool isPlainText(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end count as an error instead of being held back for
  // a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion runs when the result becomes a QString, so hasError means something only after
  // this line.
  const QString text = decoder(bytes);
  if (decoder.hasError()) return false;
  // Empty input has no character to object to and passes as text.
  return std::none_of(text.begin(), text.end(), [](QChar c) {
    return c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r';
  });
}

}  // namespace

Uploads::Uploads(const QString& folder, qint64 maxBytes) : m_maxBytes(maxBytes) {
  if (folder.isEmpty()) {
    // QTemporaryDir deletes its folder when destroyed, so m_temporary has to live as long as
    // m_folder is used.
    m_temporary = std::make_unique<QTemporaryDir>();
    m_folder = m_temporary->path();
  } else {
    m_folder = folder;
    makePrivateFolder(m_folder);
  }
}

// Defined here because the header only forward-declares QTemporaryDir, and unique_ptr needs the
// complete type to delete it.
Uploads::~Uploads() = default;

QByteArray Uploads::mediaTypeOf(const QString& name) {
  const QString extension = QFileInfo(name).suffix().toLower();
  if (extension == u"png") return "image/png";
  if (extension == u"jpg" || extension == u"jpeg") return "image/jpeg";
  if (extension == u"webp") return "image/webp";
  if (extension == u"gif") return "image/gif";
  if (extension == u"txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

QString Uploads::checkPicture(const QByteArray& bytes) const {
  // The size is tested before any decoding. A file of exactly the limit passes, and the message
  // gives whole megabytes: 10485760 reads as 10 MB.
  if (bytes.size() > m_maxBytes) {
    throw CallError::badRequest(QStringLiteral("The file is larger than %1 MB").arg(m_maxBytes / (1024 * 1024)));
  }
  const QString extension = pictureExtension(bytes);
  if (extension.isEmpty()) {
    throw CallError::badRequest(
        QStringLiteral("This file is not a picture that can be used here. Please choose a PNG, JPEG, GIF or WebP image."));
  }
  return extension;
}

QString Uploads::store(const QByteArray& bytes, const QString& /*originalName*/) { return keep(bytes, checkPicture(bytes)); }

QString Uploads::storeAttachment(const QByteArray& bytes) {
  if (bytes.size() > m_maxBytes) {
    throw CallError::badRequest(QStringLiteral("The file is larger than %1 MB").arg(m_maxBytes / (1024 * 1024)));
  }
  QString extension = pictureExtension(bytes);
  if (extension.isEmpty() && isPlainText(bytes)) extension = QStringLiteral("txt");
  if (extension.isEmpty()) {
    throw CallError::badRequest(QStringLiteral("Only pictures (PNG, JPEG, GIF or WebP) and text files such as logs can be attached."));
  }
  return keep(bytes, extension);
}

// Expects an extension without its dot, of three or four lower-case letters, or read would not
// accept the name returned here.
QString Uploads::keep(const QByteArray& bytes, const QString& extension) {
  const QString name = Uuid::mint().toString() + u'.' + extension;
  QSaveFile file(m_folder + u'/' + name);
  // QSaveFile writes to a temporary file and renames it on commit, so a failed or short write
  // leaves nothing under the final name.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw StoreError(QStringLiteral("Could not store an upload"));
  }
  makeFilePrivate(m_folder + u'/' + name);
  return name;
}

std::optional<std::pair<QByteArray, QByteArray>> Uploads::read(const QString& name) const {
  // The pattern has no room for a slash or "..", so a requested name cannot lead out of the
  // folder. A well-formed name whose file cannot be opened gives the same empty answer.
  static const QRegularExpression kName(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.[a-z]{3,4}$"));
  if (!kName.match(name).hasMatch()) return std::nullopt;
  QFile file(m_folder + u'/' + name);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return std::pair{file.readAll(), mediaTypeOf(name)};
}

}  // namespace qv::server
