/*
 * Hashes the author's UTF-8 name with 32-bit FNV-1a and takes the remainder by the palette size,
 * so no table of authors is kept.
 */
#include "studio/manuscript/author_mark_color.h"

#include "platform/core/fnv1a.h"

#include <QColor>
#include <QString>

#include <array>

namespace qv {

namespace author_mark_color {
namespace {

// Reordering or resizing this list recolours existing authors.
constexpr std::array<QRgb, 6> kAuthorColors{0xFF2E7D32, 0xFF1565C0, 0xFF6A1B9A, 0xFFBF360C, 0xFF00695C, 0xFF4527A0};

}  // namespace
}  // namespace author_mark_color

QColor authorMarkColor(const QString& author) {
  using author_mark_color::kAuthorColors;
  if (author.isEmpty()) return QColor::fromRgba(kAuthorColors[0]);
  return QColor::fromRgba(kAuthorColors[fnv1a32(author.toUtf8()) % kAuthorColors.size()]);
}

}  // namespace qv
