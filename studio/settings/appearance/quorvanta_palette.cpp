/*
 * Holds the built-in palettes and converts palettes to and from JSON and colour scheme records.
 * Two tables of member pointers do the work: paletteRoles() drives building, comparing and JSON,
 * and schemeRoles() drives both scheme conversions. A colour added to the struct must enter both
 * tables, or it is skipped without an error. The tables and the built-ins are function-local
 * statics made on first use, which lets builtIns() rely on paletteRoles() while it is itself being
 * built.
 */
#include "studio/settings/appearance/quorvanta_palette.h"

#include "client/protocol/definitions/custom_color_scheme.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"

namespace qv {

namespace {

// Colours are matched by position: entry i goes to role i, so the eighth classic value,
// 0xFF141838, becomes midnight. Reordering paletteRoles() would silently shift the built-in
// colours, and a list shorter than 17 would leave the rest at 0.
QuorvantaPalette makePalette(const char* id, const char* name, std::array<Argb, 17> colors) {
  QuorvantaPalette p;
  p.id = QString::fromLatin1(id);
  p.name = QString::fromLatin1(name);
  for (std::size_t i = 0; i < colors.size(); ++i) p.*paletteRoles()[i].member = colors[i];
  return p;
}

}  // namespace

// The keys are the names used in stored JSON; after a rename, paletteFromJson rejects objects
// saved under the old name.
const std::array<PaletteRole, 17>& paletteRoles() {
  static const std::array<PaletteRole, 17> roles{{
      {"inkBlack", &QuorvantaPalette::inkBlack},
      {"deepInk", &QuorvantaPalette::deepInk},
      {"surface1", &QuorvantaPalette::surface1},
      {"surface2", &QuorvantaPalette::surface2},
      {"surface3", &QuorvantaPalette::surface3},
      {"editorBackground", &QuorvantaPalette::editorBackground},
      {"editorAlt", &QuorvantaPalette::editorAlt},
      {"midnight", &QuorvantaPalette::midnight},
      {"interfaceBlue", &QuorvantaPalette::interfaceBlue},
      {"interfaceSecondary", &QuorvantaPalette::interfaceSecondary},
      {"storm", &QuorvantaPalette::storm},
      {"deepSlate", &QuorvantaPalette::deepSlate},
      {"mist", &QuorvantaPalette::mist},
      {"ink", &QuorvantaPalette::ink},
      {"softInk", &QuorvantaPalette::softInk},
      {"info", &QuorvantaPalette::info},
      {"gunmetal", &QuorvantaPalette::gunmetal},
  }};
  return roles;
}

// Stops at the first difference. A colour missing from paletteRoles() would go uncompared here,
// although the defaulted == would still see it.
bool QuorvantaPalette::sameColorsAs(const QuorvantaPalette& other) const {
  for (const auto& role : paletteRoles()) {
    if (this->*role.member != other.*role.member) return false;
  }
  return true;
}

// Classic has to stay first, since classic() takes the front entry and byId() falls back to it. In
// each palette the last colour, gunmetal, has alpha 0x22 (34 of 255, about 13%), while the others
// are opaque.
const std::vector<QuorvantaPalette>& QuorvantaPalette::builtIns() {
  // Colours in record order: inkBlack, deepInk, surface1-3, editorBackground, editorAlt, midnight,
  // interfaceBlue, interfaceSecondary, storm, deepSlate, mist, ink, softInk, info, gunmetal.
  static const std::vector<QuorvantaPalette> palettes{
      makePalette("classic", "Classic",
                  {0xFF0A0B12, 0xFF06060C, 0xFF13141F, 0xFF1A1C29, 0xFF262A3C, 0xFF10111B, 0xFF171925,
                   0xFF141838, 0xFF0E1022, 0xFF181B34, 0xFF26294D, 0xFF30344B, 0xFF9CA0C0, 0xFF262A3C,
                   0xFF666B88, 0xFF3B82F6, 0x22262A3C}),
      makePalette("warmGraphite", "Warm Graphite",
                  {0xFF121316, 0xFF0B0B0D, 0xFF1A1B1E, 0xFF212226, 0xFF2C2D31, 0xFF191A1D, 0xFF212227,
                   0xFF1B1C1F, 0xFF17181B, 0xFF202126, 0xFF34363B, 0xFF2B2C30, 0xFFB0ABA2, 0xFF2A2B2E,
                   0xFF56575B, 0xFF5E7C8A, 0x22303032}),
      makePalette("sepiaStudy", "Sepia Study",
                  {0xFF14100C, 0xFF0C0906, 0xFF1B1611, 0xFF221C15, 0xFF2E2820, 0xFF1A1610, 0xFF221D16,
                   0xFF1D1710, 0xFF1B1610, 0xFF241E16, 0xFF3A2F22, 0xFF2C2519, 0xFFB5A98F, 0xFF2C2519,
                   0xFF5A4F3E, 0xFF8A7A4A, 0x22302A22}),
      makePalette("forestInk", "Forest Ink",
                  {0xFF0E120E, 0xFF080A08, 0xFF141A15, 0xFF1A211B, 0xFF232E25, 0xFF131A15, 0xFF1B2820,
                   0xFF10231A, 0xFF111F18, 0xFF17251D, 0xFF22392C, 0xFF243128, 0xFFA6B3A8, 0xFF243128,
                   0xFF506052, 0xFF4A8A6A, 0x22283022}),
      makePalette("plumDusk", "Plum Dusk",
                  {0xFF121017, 0xFF0A080D, 0xFF1A1622, 0xFF211B2A, 0xFF2C2438, 0xFF181423, 0xFF201A2C,
                   0xFF201436, 0xFF1C1226, 0xFF241730, 0xFF33203E, 0xFF2A2436, 0xFFB0A6BC, 0xFF2A2436,
                   0xFF5A5066, 0xFF7A5EA5, 0x22302C39}),
  };
  return palettes;
}

const QuorvantaPalette& QuorvantaPalette::classic() { return builtIns().front(); }

// The comparison is case-sensitive: "classic" is a built-in id, the display name "Classic" is not.
bool QuorvantaPalette::isBuiltInId(const QString& id) {
  for (const auto& p : builtIns()) {
    if (p.id == id) return true;
  }
  return false;
}

const QuorvantaPalette& QuorvantaPalette::byId(const std::optional<QString>& id) {
  if (id) {
    for (const auto& p : builtIns()) {
      if (p.id == *id) return p;
    }
  }
  return classic();
}

Json paletteToJson(const QuorvantaPalette& palette) {
  Json out = Json::object();
  out["id"] = palette.id;
  out["name"] = palette.name;
  // Widening to unsigned 64 bits keeps an opaque colour positive: 0xFF0A0B12 is written as
  // 4278848274, which a signed 32-bit number could not hold.
  for (const auto& role : paletteRoles()) out[role.key] = std::uint64_t(palette.*role.member);
  return out;
}

QuorvantaPalette paletteFromJson(const Json& object) {
  if (!object.is_object()) throw FormatError(QStringLiteral("A palette must be a JSON object"));
  QuorvantaPalette p;
  // Both texts are checked before either is read, so the at() calls below cannot fail on a missing
  // key. An empty text passes.
  for (const char* key : {"id", "name"}) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
      throw FormatError(QStringLiteral("Palette field \"%1\" must be a text").arg(QLatin1String(key)));
    }
  }
  p.id = object.at("id").get<QString>();
  p.name = object.at("name").get<QString>();
  for (const auto& role : paletteRoles()) {
    const auto it = object.find(role.key);
    // Only whole numbers: a hex text, a null or 1.5 is a damaged entry, not a colour.
    if (it == object.end() || !it->is_number_integer()) {
      throw FormatError(
          QStringLiteral("Palette colour \"%1\" must be an integer").arg(QLatin1String(role.key)));
    }
    // Negative numbers are accepted and wrap: -16119022, the signed 32-bit form of 0xFF0A0B12,
    // gives that same colour once the mask has dropped the upper half.
    const std::uint64_t raw =
        it->is_number_unsigned() ? it->get<std::uint64_t>() : std::uint64_t(it->get<std::int64_t>());
    p.*role.member = Argb(raw & 0xFFFFFFFFu);
  }
  return p;
}

namespace {

// Ties a 32-bit palette colour to the 64-bit field that holds it in a scheme record.
struct SchemeRole {
  Argb QuorvantaPalette::*palette;
  std::int64_t CustomColorScheme::*scheme;
};

// Both directions use these pairs, so a crossed pair would survive a round trip unnoticed while
// the stored fields were swapped. Check a new row by its two names.
const std::array<SchemeRole, 17>& schemeRoles() {
  static const std::array<SchemeRole, 17> roles{{
      {&QuorvantaPalette::inkBlack, &CustomColorScheme::inkBlack},
      {&QuorvantaPalette::deepInk, &CustomColorScheme::deepInk},
      {&QuorvantaPalette::surface1, &CustomColorScheme::surface1},
      {&QuorvantaPalette::surface2, &CustomColorScheme::surface2},
      {&QuorvantaPalette::surface3, &CustomColorScheme::surface3},
      {&QuorvantaPalette::editorBackground, &CustomColorScheme::editorBackground},
      {&QuorvantaPalette::editorAlt, &CustomColorScheme::editorAlt},
      {&QuorvantaPalette::midnight, &CustomColorScheme::midnight},
      {&QuorvantaPalette::interfaceBlue, &CustomColorScheme::interfaceBlue},
      {&QuorvantaPalette::interfaceSecondary, &CustomColorScheme::interfaceSecondary},
      {&QuorvantaPalette::storm, &CustomColorScheme::storm},
      {&QuorvantaPalette::deepSlate, &CustomColorScheme::deepSlate},
      {&QuorvantaPalette::mist, &CustomColorScheme::mist},
      {&QuorvantaPalette::ink, &CustomColorScheme::ink},
      {&QuorvantaPalette::softInk, &CustomColorScheme::softInk},
      {&QuorvantaPalette::info, &CustomColorScheme::info},
      {&QuorvantaPalette::gunmetal, &CustomColorScheme::gunmetal},
  }};
  return roles;
}

}  // namespace

QuorvantaPalette paletteFromCustom(const CustomColorScheme& scheme) {
  QuorvantaPalette palette;
  palette.id = scheme.id.toString();
  palette.name = scheme.name;
  for (const SchemeRole& role : schemeRoles()) {
    // The cast to unsigned comes before the mask so that a negative field wraps predictably: -1
    // becomes 0xFFFFFFFF, opaque white.
    palette.*role.palette = Argb(std::uint64_t(scheme.*role.scheme) & 0xFFFFFFFFu);
  }
  return palette;
}

CustomColorScheme customFromPalette(const QuorvantaPalette& palette, const Uuid& authorId,
                                    const std::optional<Uuid>& id, bool isPublic, const QString& name) {
  CustomColorScheme scheme{};
  // Without an id a new one is minted on each call, so saving the same palette twice this way
  // makes two schemes.
  scheme.id = id ? *id : Uuid::mint();
  scheme.authorId = authorId;
  scheme.name = name;
  scheme.isPublic = isPublic;
  // An Argb is unsigned, so the widened value is positive and paletteFromCustom reads back exactly
  // the same colour.
  for (const SchemeRole& role : schemeRoles()) scheme.*role.scheme = std::int64_t(palette.*role.palette);
  scheme.usageCount = 0;
  return scheme;
}

}  // namespace qv
