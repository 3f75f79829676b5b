#pragma once

#include "studio/theme/palette_color.h"
#include "studio/theme/theme.h"

#include <QColor>

namespace qv {

// Colours and sizes of the update banner, kept together so the theme can supply them. The defaults
// are the classic palette's and the fixed indigo accent.
struct UpdateBannerStyle {
  QColor accent = QColor::fromRgba(0xFF6366F1);
  QColor errorColor = QColor::fromRgba(0xFF8A4A4A);
  QColor surface1 = paletteColor(&QuorvantaPalette::surface1);
  QColor inkBlack = paletteColor(&QuorvantaPalette::inkBlack);
  QColor lightText = QColor::fromRgba(0xFFF7F7FC);
  double tintOpacity = 0.12;
  double secondaryTextOpacity = 0.70;
  double progressTrackOpacity = 0.20;
  int buttonHeight = 24;
  int fontPixelSize = 12;
  int iconSize = 15;
  int gap = 8;
  int spinnerSize = 14;
  int spinnerStroke = 2;
  int barWidth = 160;
  int barHeight = 4;
  int barRadius = 2;
  int animationMs = 200;
  int releaseNotesMaxWidth = 480;
  Theme theme = Theme::classic();  // the look of the release notes dialog
};

// `color` at `opacity` composited over the opaque `background`, rounded the way the toolkit the
// palette was designed in rounds (alpha to a whole byte, channels truncated).
QColor blendOver(const QColor& color, double opacity, const QColor& background);

// Whether text on `background` should be light: the toolkit's estimate from relative luminance.
bool isDarkColor(const QColor& background);

}  // namespace qv
