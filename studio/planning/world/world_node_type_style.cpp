/*
 * Keeps the look of the world node types in one compile-time table and finds a row by using the
 * type's numeric value as its index. The label, icon name, colour and icon functions all go
 * through worldNodeTypeStyle, so they share its fallback for values outside the table. The table
 * is constant, so the span and references handed out stay valid for the whole run.
 */
#include "studio/planning/world/world_node_type_style.h"

#include "studio/theme/material_icons.h"

#include <array>

namespace qv {

namespace {

using T = WorldNodeType;

// The array takes its size from the enumeration. A type added at its end without a row here leaves
// a zero-filled row, whose type does not match its position, so the check below stops the build.
constexpr std::array<WorldNodeTypeStyle, enumCount<WorldNodeType>()> kStyles{{
    {T::folder, "Folder", "folder", 0xFFD8B56A},
    {T::character, "Character", "person", 0xFF5BA4E6},
    {T::location, "Location", "location_on", 0xFF5BC97D},
    {T::language, "Language", "language", 0xFF9B8CEA},
    {T::religion, "Religion", "church", 0xFFB99CE6},
    {T::education, "Education", "school", 0xFFE6B964},
    {T::food, "Food", "restaurant", 0xFFE89B5B},
    {T::species, "Species", "category", 0xFF4FC9C0},
    {T::time, "Time", "access_time", 0xFF8FA8C4},
    {T::historicalEvent, "Historical Event", "history", 0xFFC9A05B},
    {T::magic, "Magic", "auto_stories", 0xFFC07BE6},
    {T::weapon, "Weapon", "gavel", 0xFFE67B7B},
    {T::armor, "Armor", "shield", 0xFF7BA8E6},
    {T::business, "Business", "business", 0xFF8FA8B5},
    {T::transportation, "Transportation", "directions_car", 0xFF5BC2E6},
    {T::commerce, "Commerce", "shopping_cart", 0xFF6BC98A},
    {T::war, "War", "military_tech", 0xFFD85B5B},
    {T::government, "Government", "account_balance", 0xFF7B92E6},
    {T::flora, "Flora", "grass", 0xFF7BC95B},
    {T::fauna, "Fauna", "pets", 0xFFCC9966},
    {T::culture, "Culture", "theater_comedy", 0xFFE67BB5},
    {T::sport, "Sport", "sports_basketball", 0xFFE6A65B},
}};

// Compares each row's type with its position: row 2 holds location, so location must have the
// value 2.
constexpr bool rowsFollowTheEnumeration() {
  for (std::size_t i = 0; i < kStyles.size(); ++i) {
    if (int(kStyles[i].type) != int(i)) return false;
  }
  return true;
}
static_assert(rowsFollowTheEnumeration(), "one row per type, in the enumeration's order");

}  // namespace

std::span<const WorldNodeTypeStyle> worldNodeTypeStyles() { return kStyles; }

const WorldNodeTypeStyle& worldNodeTypeStyle(WorldNodeType type) {
  const auto index = std::size_t(type);
  // An index past the last row gets the character row instead of a read out of bounds.
  return index < kStyles.size() ? kStyles[index] : kStyles[std::size_t(T::character)];
}

QString worldNodeTypeLabel(WorldNodeType type) { return QString::fromLatin1(worldNodeTypeStyle(type).label); }

QString worldNodeTypeIconName(WorldNodeType type) { return QString::fromLatin1(worldNodeTypeStyle(type).icon); }

// fromRgb ignores the alpha byte of the table's value and yields an opaque colour.
QColor worldNodeTypeColor(WorldNodeType type) { return QColor::fromRgb(worldNodeTypeStyle(type).color); }

QIcon worldNodeTypeIcon(WorldNodeType type, const QColor& color, int logicalSize) {
  return materialIcon(worldNodeTypeIconName(type), color, logicalSize);
}

}  // namespace qv
