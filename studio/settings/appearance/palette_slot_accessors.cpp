/*
 * Builds the table from which the editable colours are listed: each row joins a label and a group
 * heading to a getter and setter pair from the accessor header. A caller reads a colour with get,
 * while set answers a changed copy, so an edit takes effect once the caller keeps that copy.
 */
#include "studio/settings/appearance/palette_slot_accessors.h"

#include <vector>

namespace qv {

const std::vector<PaletteColorField>& paletteColorFields() {
  // Built on the first call and shared afterwards. Rows of one group stand together, so a new row
  // belongs inside its group's block. The pointer types do not tell colours apart: a getter paired
  // with another colour's setter would still compile.
  static const std::vector<PaletteColorField> fields{
      {QStringLiteral("Base"), QStringLiteral("Backgrounds"), _getInkBlack, _setInkBlack},
      {QStringLiteral("Deep base"), QStringLiteral("Backgrounds"), _getDeepInk, _setDeepInk},
      {QStringLiteral("Editor background"), QStringLiteral("Backgrounds"), _getEditorBackground,
       _setEditorBackground},
      {QStringLiteral("Editor alternate"), QStringLiteral("Backgrounds"), _getEditorAlt, _setEditorAlt},
      {QStringLiteral("Surface 1"), QStringLiteral("Surfaces"), _getSurface1, _setSurface1},
      {QStringLiteral("Surface 2"), QStringLiteral("Surfaces"), _getSurface2, _setSurface2},
      {QStringLiteral("Surface 3"), QStringLiteral("Surfaces"), _getSurface3, _setSurface3},
      {QStringLiteral("Midnight"), QStringLiteral("Surfaces"), _getMidnight, _setMidnight},
      {QStringLiteral("Interface"), QStringLiteral("Surfaces"), _getInterfaceBlue, _setInterfaceBlue},
      {QStringLiteral("Interface secondary"), QStringLiteral("Surfaces"), _getInterfaceSecondary,
       _setInterfaceSecondary},
      {QStringLiteral("Gunmetal overlay"), QStringLiteral("Surfaces"), _getGunmetal, _setGunmetal},
      {QStringLiteral("Storm"), QStringLiteral("Structure"), _getStorm, _setStorm},
      {QStringLiteral("Deep slate"), QStringLiteral("Structure"), _getDeepSlate, _setDeepSlate},
      {QStringLiteral("Ink"), QStringLiteral("Structure"), _getInk, _setInk},
      {QStringLiteral("Mist (text)"), QStringLiteral("Text"), _getMist, _setMist},
      {QStringLiteral("Soft ink (muted text)"), QStringLiteral("Text"), _getSoftInk, _setSoftInk},
      {QStringLiteral("Info"), QStringLiteral("Accent"), _getInfo, _setInfo},
  };
  return fields;
}

}  // namespace qv
