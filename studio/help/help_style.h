#pragma once

#include "studio/theme/palette_color.h"
#include "studio/theme/quorvanta_theme.h"

#include <QColor>
#include <QString>

namespace qv {

// Colours, type and sizes of the help views, kept together so the theme can supply them. Ink colours
// default to the classic palette's.
struct HelpStyle {
  QColor accent = QColor::fromRgba(0xFF6366F1);
  QColor accentText = QColor::fromRgba(0xFF4F46E5);
  QColor cardBackground = QColor::fromRgba(0xFFEDEEF8);
  QColor beige = QColor::fromRgba(0xFFE4D9C8);
  QColor ink = paletteColor(&QuorvantaPalette::inkBlack);
  QColor softInk = paletteColor(&QuorvantaPalette::softInk);
  QString headingFamily = headingFontFamily();
  QString monospaceFamily = QStringLiteral("monospace");

  double selectedTileOpacity = 0.14;
  double stepDiscOpacity = 0.18;
  double placeholderOpacity = 0.50;
  double keyChipBackgroundOpacity = 0.60;
  double helpIconOpacity = 0.70;

  int dialogTitleSize = 26;
  int detailTitleSize = 24;
  int sectionHeadingSize = 19;
  int bodySize = 15;
  double bodyLineHeight = 1.55;
  double stepTextSize = 14.5;
  QColor tileIconGrey = QColor::fromRgba(0xFF9E9E9E);
  int tileIconSize = 22;
  int headerIconSize = 24;
  int smallIconSize = 20;
  int placeholderIconSize = 32;
  int tileTitleSize = 15;
  int topicListWidth = 240;
  int sectionGap = 20;
  int stepDiscSize = 22;
  int stepNumberSize = 12;
  int screenshotRadius = 10;
  int placeholderHeight = 150;
  int keyChipRadius = 6;
  int keyChipMinWidth = 150;
  double keyChipTextSize = 12.5;
  int cardRadius = 16;
};

// The one style the help views use until the theme provides its own.
const HelpStyle& helpStyle();

}  // namespace qv
