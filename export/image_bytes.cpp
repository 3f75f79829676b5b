/*
 * Tells picture kinds apart by their leading bytes and converts to PNG through QImage.
 */
#include "export/image_bytes.h"

#include <QBuffer>
#include <QImage>

namespace qv {

ImageBytesKind sniffImageBytes(const QByteArray& bytes) {
  if (bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"))) return ImageBytesKind::png;
  if (bytes.startsWith(QByteArrayLiteral("\xff\xd8\xff"))) return ImageBytesKind::jpeg;
  return ImageBytesKind::other;
}

std::optional<QByteArray> imageBytesAsPng(const QByteArray& bytes) {
  // Decided by the signature alone; the picture is not decoded here.
  if (sniffImageBytes(bytes) == ImageBytesKind::png) return bytes;
  QImage image;
  if (bytes.isEmpty() || !image.loadFromData(bytes) || image.isNull()) return std::nullopt;
  QByteArray png;
  // The buffer writes straight into png, which must outlive it.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return std::nullopt;
  return png;
}

}  // namespace qv
