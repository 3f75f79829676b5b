#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

struct CustomColorScheme;
class Uuid;

// A colour as a 32-bit ARGB value: alpha in the high byte, then red, green, blue.
using Argb = std::uint32_t;

// A named set of seventeen colours that paints the studio's chrome. Built-in palettes have fixed ids;
// a custom palette's id is its colour scheme's UUID text.
struct QuorvantaPalette {
  QString id;
  QString name;
  Argb inkBlack = 0;
  Argb deepInk = 0;
  Argb surface1 = 0;
  Argb surface2 = 0;
  Argb surface3 = 0;
  Argb editorBackground = 0;
  Argb editorAlt = 0;
  Argb midnight = 0;
  Argb interfaceBlue = 0;
  Argb interfaceSecondary = 0;
  Argb storm = 0;
  Argb deepSlate = 0;
  Argb mist = 0;
  Argb ink = 0;
  Argb softInk = 0;
  Argb info = 0;
  Argb gunmetal = 0;

  bool operator==(const QuorvantaPalette&) const = default;

  // True when all seventeen colours match, alpha included; id and name are not compared.
  bool sameColorsAs(const QuorvantaPalette& other) const;

  static bool isBuiltInId(const QString& id);
  // The built-in palette with this id; "classic" for an absent or unknown id (never a custom one).
  static const QuorvantaPalette& byId(const std::optional<QString>& id);
  static const QuorvantaPalette& classic();
  // The five built-in palettes in the order every list shows them.
  static const std::vector<QuorvantaPalette>& builtIns();
};

// One colour role: its JSON key, and where it lives in the record.
struct PaletteRole {
  const char* key;
  Argb QuorvantaPalette::*member;
};
// The seventeen roles in record order (the order of the JSON, of comparison and of the scheme record).
const std::array<PaletteRole, 17>& paletteRoles();

// One editable role as the colour scheme editor shows it.
struct PaletteColorField {
  QString label;
  QString group;
  Argb (*get)(const QuorvantaPalette&);
  QuorvantaPalette (*set)(const QuorvantaPalette&, Argb);
};
// The seventeen editable roles in the editor's order (grouped for display, not record order).
const std::vector<PaletteColorField>& paletteColorFields();

// The compact JSON object kept in the preference store: "id", "name", then the roles as integers.
Json paletteToJson(const QuorvantaPalette& palette);

// The palette of an author's colour scheme: its id is the scheme's UUID text, so it never counts as
// built-in; each colour is the low 32 bits of the scheme's field.
QuorvantaPalette paletteFromCustom(const CustomColorScheme& scheme);
// A scheme record of the palette's colours under `name`; `id` absent makes a fresh one, so saving an
// edited scheme keeps its id and a new one gets its own. The palette's own id is never copied.
CustomColorScheme customFromPalette(const QuorvantaPalette& palette, const Uuid& authorId,
                                    const std::optional<Uuid>& id, bool isPublic, const QString& name);
// Throws FormatError when a key is missing or a colour is not an integer.
QuorvantaPalette paletteFromJson(const Json& object);

}  // namespace qv
