/*
 * Builds the plain Theme value that views read, taking colour roles out of a palette through
 * paletteColor and adding an accent and a display scale. The classic theme goes through the same
 * path with fixed inputs, and scaled turns logical sizes into whole pixels.
 */
#include "studio/theme/theme.h"

#include "studio/settings/appearance/quorvanta_palette.h"
#include "studio/theme/palette_color.h"

#include <cmath>

namespace qv {

namespace {
constexpr std::uint32_t kClassicAccent = 0xFF6366F1;
}  // namespace

Theme Theme::of(const QuorvantaPalette& p, std::uint32_t accentArgb, double scale) {
  Theme t;
  t.inkBlack = paletteColor(&QuorvantaPalette::inkBlack, p);
  t.surface1 = paletteColor(&QuorvantaPalette::surface1, p);
  t.surface2 = paletteColor(&QuorvantaPalette::surface2, p);
  t.surface3 = paletteColor(&QuorvantaPalette::surface3, p);
  t.editorBackground = paletteColor(&QuorvantaPalette::editorBackground, p);
  t.midnight = paletteColor(&QuorvantaPalette::midnight, p);
  t.interfaceBlue = paletteColor(&QuorvantaPalette::interfaceBlue, p);
  t.interfaceSecondary = paletteColor(&QuorvantaPalette::interfaceSecondary, p);
  t.storm = paletteColor(&QuorvantaPalette::storm, p);
  t.deepSlate = paletteColor(&QuorvantaPalette::deepSlate, p);
  t.mist = paletteColor(&QuorvantaPalette::mist, p);
  t.ink = paletteColor(&QuorvantaPalette::ink, p);
  t.softInk = paletteColor(&QuorvantaPalette::softInk, p);
  t.info = paletteColor(&QuorvantaPalette::info, p);
  t.accent = QColor::fromRgba(accentArgb);
  t.scale = scale;
  return t;
}

const Theme& Theme::classic() {
  // Built on the first call and shared afterwards, so the returned reference stays valid.
  static const Theme theme = of(QuorvantaPalette::classic(), kClassicAccent, 1.0);
  return theme;
}

// Rounds to the nearest pixel: 15 at scale 1.15 is 17.25, giving 17.
int Theme::scaled(double logicalPixels) const { return int(std::lround(logicalPixels * scale)); }

}  // namespace qv
