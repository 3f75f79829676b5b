#pragma once

#include <QColor>

namespace qv {

struct QuorvantaPalette;
struct Theme;

// The fourteen process-wide colour slots that views read when they style or paint themselves. They
// hold the classic palette until the root view copies the active palette in.
struct QuorvantaColors {
  static QColor inkBlack;
  static QColor surface1;
  static QColor surface2;
  static QColor surface3;
  static QColor editorBackground;
  static QColor midnight;
  static QColor interfaceBlue;
  static QColor interfaceSecondary;
  static QColor storm;
  static QColor deepSlate;
  static QColor mist;
  static QColor ink;
  static QColor softInk;
  static QColor info;

  // Copies the fourteen applied roles; deepInk, editorAlt and gunmetal have no slot.
  static void apply(const QuorvantaPalette& palette);
  // Copies the roles, the accent and the scale of `theme` into the slots.
  static void apply(const Theme& theme);
  // The slots as one Theme value: a stopgap for a caller that cannot reach the served theme yet.
  static Theme current();
};

// The accent colour of the active theme (the root view sets it with the theme).
extern QColor activeAccentColor;

// The display scale factor of the active scale (0.9, 1.0 or 1.15); marked sizes and all text follow it.
extern double uiScaleFactor;

// A logical size scaled by uiScaleFactor, rounded to whole pixels.
int scaled(double logicalPixels);

}  // namespace qv
