#pragma once

// Pictures handed to the book writers as bytes: what kind they are by their content (never by a name or
// a media type someone gave them), and the same picture as PNG where a format holds only PNG.

#include <QByteArray>

#include <optional>

namespace qv {

enum class ImageBytesKind { png, jpeg, other };

// PNG and JPEG by their signatures; anything else (WebP, GIF, BMP, or no picture at all) is other.
ImageBytesKind sniffImageBytes(const QByteArray& bytes);

// PNG bytes unchanged; another picture that decodes (JPEG, WebP, GIF, BMP, ...) re-encoded as PNG;
// none for bytes that are no readable picture.
std::optional<QByteArray> imageBytesAsPng(const QByteArray& bytes);

}  // namespace qv
