/*
 * Holds the process-wide colours, accent and scale, and copies them in from a palette or a theme.
 * The palette overload of apply leaves the accent and scale as they were, while the theme overload
 * replaces them as well; current reads everything back. Nothing here announces a change or takes a
 * lock, so views must read again after an apply, and on the same thread.
 */
#include "studio/theme/quorvanta_colors.h"

#include "studio/settings/appearance/quorvanta_palette.h"
#include "studio/theme/palette_color.h"
#include "studio/theme/theme.h"

#include <cmath>

namespace qv {

// The values are 0xAARRGGBB: 0xFF0A0B12 is opaque, with red 10, green 11 and blue 18.
QColor QuorvantaColors::inkBlack = QColor::fromRgba(0xFF0A0B12);
QColor QuorvantaColors::surface1 = QColor::fromRgba(0xFF13141F);
QColor QuorvantaColors::surface2 = QColor::fromRgba(0xFF1A1C29);
QColor QuorvantaColors::surface3 = QColor::fromRgba(0xFF262A3C);
QColor QuorvantaColors::editorBackground = QColor::fromRgba(0xFF10111B);
QColor QuorvantaColors::midnight = QColor::fromRgba(0xFF141838);
QColor QuorvantaColors::interfaceBlue = QColor::fromRgba(0xFF0E1022);
QColor QuorvantaColors::interfaceSecondary = QColor::fromRgba(0xFF181B34);
QColor QuorvantaColors::storm = QColor::fromRgba(0xFF26294D);
QColor QuorvantaColors::deepSlate = QColor::fromRgba(0xFF30344B);
QColor QuorvantaColors::mist = QColor::fromRgba(0xFF9CA0C0);
// Starts equal to surface3 but is a slot of its own, filled from a separate role.
QColor QuorvantaColors::ink = QColor::fromRgba(0xFF262A3C);
QColor QuorvantaColors::softInk = QColor::fromRgba(0xFF666B88);
QColor QuorvantaColors::info = QColor::fromRgba(0xFF3B82F6);

double uiScaleFactor = 1.0;
QColor activeAccentColor = QColor::fromRgba(0xFF6366F1);

void QuorvantaColors::apply(const QuorvantaPalette& p) {
  inkBlack = paletteColor(&QuorvantaPalette::inkBlack, p);
  surface1 = paletteColor(&QuorvantaPalette::surface1, p);
  surface2 = paletteColor(&QuorvantaPalette::surface2, p);
  surface3 = paletteColor(&QuorvantaPalette::surface3, p);
  editorBackground = paletteColor(&QuorvantaPalette::editorBackground, p);
  midnight = paletteColor(&QuorvantaPalette::midnight, p);
  interfaceBlue = paletteColor(&QuorvantaPalette::interfaceBlue, p);
  interfaceSecondary = paletteColor(&QuorvantaPalette::interfaceSecondary, p);
  storm = paletteColor(&QuorvantaPalette::storm, p);
  deepSlate = paletteColor(&QuorvantaPalette::deepSlate, p);
  mist = paletteColor(&QuorvantaPalette::mist, p);
  ink = paletteColor(&QuorvantaPalette::ink, p);
  softInk = paletteColor(&QuorvantaPalette::softInk, p);
  info = paletteColor(&QuorvantaPalette::info, p);
}

void QuorvantaColors::apply(const Theme& t) {
  inkBlack = t.inkBlack;
  surface1 = t.surface1;
  surface2 = t.surface2;
  surface3 = t.surface3;
  editorBackground = t.editorBackground;
  midnight = t.midnight;
  interfaceBlue = t.interfaceBlue;
  interfaceSecondary = t.interfaceSecondary;
  storm = t.storm;
  deepSlate = t.deepSlate;
  mist = t.mist;
  ink = t.ink;
  softInk = t.softInk;
  info = t.info;
  activeAccentColor = t.accent;
  uiScaleFactor = t.scale;
}

// After apply(t) the result matches t in the fourteen colours, the accent and the scale.
Theme QuorvantaColors::current() {
  Theme t;
  t.inkBlack = inkBlack;
  t.surface1 = surface1;
  t.surface2 = surface2;
  t.surface3 = surface3;
  t.editorBackground = editorBackground;
  t.midnight = midnight;
  t.interfaceBlue = interfaceBlue;
  t.interfaceSecondary = interfaceSecondary;
  t.storm = storm;
  t.deepSlate = deepSlate;
  t.mist = mist;
  t.ink = ink;
  t.softInk = softInk;
  t.info = info;
  t.accent = activeAccentColor;
  t.scale = uiScaleFactor;
  return t;
}

// At scale 1.15, 14 gives 16.1 and so 16; at 0.9 it gives 12.6 and so 13. Sizes are rounded one by
// one, so sums can drift: at 1.15, 3 plus 3 gives 6, but 6 gives 7. Results already handed out do
// not follow a later scale change.
int scaled(double logicalPixels) { return int(std::lround(logicalPixels * uiScaleFactor)); }

}  // namespace qv
