#include "studio/theme/quorvanta_colors.h"

#include "studio/settings/appearance/quorvanta_palette.h"

#include <cmath>

namespace qv {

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
QColor QuorvantaColors::ink = QColor::fromRgba(0xFF262A3C);
QColor QuorvantaColors::softInk = QColor::fromRgba(0xFF666B88);
QColor QuorvantaColors::info = QColor::fromRgba(0xFF3B82F6);

double uiScaleFactor = 1.0;
QColor activeAccentColor = QColor::fromRgba(0xFF6366F1);

void QuorvantaColors::apply(const QuorvantaPalette& p) {
  inkBlack = QColor::fromRgba(p.inkBlack);
  surface1 = QColor::fromRgba(p.surface1);
  surface2 = QColor::fromRgba(p.surface2);
  surface3 = QColor::fromRgba(p.surface3);
  editorBackground = QColor::fromRgba(p.editorBackground);
  midnight = QColor::fromRgba(p.midnight);
  interfaceBlue = QColor::fromRgba(p.interfaceBlue);
  interfaceSecondary = QColor::fromRgba(p.interfaceSecondary);
  storm = QColor::fromRgba(p.storm);
  deepSlate = QColor::fromRgba(p.deepSlate);
  mist = QColor::fromRgba(p.mist);
  ink = QColor::fromRgba(p.ink);
  softInk = QColor::fromRgba(p.softInk);
  info = QColor::fromRgba(p.info);
}

int scaled(double logicalPixels) { return int(std::lround(logicalPixels * uiScaleFactor)); }

}  // namespace qv
