/*
 * Keeps the stored key, page size and label of each trim size in one table. Lookups index that
 * table by the enumeration value, and reading a key back compares it with the same keys.
 */
#include "export/format/format_enums.h"

namespace qv {

namespace format_enums {
namespace {

// Sizes are points, 72 to the inch: 5.5 × 8.5 inches gives 396 by 612.
struct TrimSizeRow {
  const char* key;
  double widthPt;
  double heightPt;
  const char* label;
};

// In the order of TrimSize's members.
constexpr TrimSizeRow kTrimSizes[] = {
    {"5x8", 360, 576, "5\" × 8\""},   {"5.5x8.5", 396, 612, "5.5\" × 8.5\""}, {"6x9", 432, 648, "6\" × 9\""},
    {"letter", 612, 792, "US Letter"}, {"a4", 595.28, 841.89, "A4"},
};

// Indexes by the member's position without a bounds check, so a new TrimSize member needs its row
// at the same place.
const TrimSizeRow& row(TrimSize size) { return kTrimSizes[std::size_t(size)]; }

}  // namespace
}  // namespace format_enums

QString trimSizeKey(TrimSize size) { return QString::fromUtf8(format_enums::row(size).key); }
double trimSizeWidthPt(TrimSize size) { return format_enums::row(size).widthPt; }
double trimSizeHeightPt(TrimSize size) { return format_enums::row(size).heightPt; }
QString trimSizeLabel(TrimSize size) { return QString::fromUtf8(format_enums::row(size).label); }

QSizeF trimSizePageFormat(TrimSize size) {
  const auto& r = format_enums::row(size);
  return QSizeF(r.widthPt, r.heightPt);
}

TrimSize trimSizeFromKey(const QString& key) {
  for (TrimSize size : enumValues<TrimSize>()) {
    if (trimSizeKey(size) == key) return size;
  }
  return TrimSize::letter;
}

}  // namespace qv
