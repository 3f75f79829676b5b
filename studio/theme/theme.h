#pragma once

#include <QColor>

#include <cstdint>

namespace qv {

struct QuorvantaPalette;

// The look a view is shown under: the fourteen colour roles views style and paint with, the accent
// colour and the display scale. A plain value: the state container serves the one in use
// (themeProvider), and views read it where they style or paint.
struct Theme {
  QColor inkBlack;
  QColor surface1;
  QColor surface2;
  QColor surface3;
  QColor editorBackground;
  QColor midnight;
  QColor interfaceBlue;
  QColor interfaceSecondary;
  QColor storm;
  QColor deepSlate;
  QColor mist;
  QColor ink;
  QColor softInk;
  QColor info;
  QColor accent;
  // The display scale factor (0.9, 1.0 or 1.15); marked sizes and all text follow it.
  double scale = 1.0;

  // The fourteen roles of `palette` (deepInk, editorAlt and gunmetal have none), with the accent and scale.
  static Theme of(const QuorvantaPalette& palette, std::uint32_t accentArgb, double scale);
  // The classic palette with the default accent at the normal scale: what a view shows before the
  // author's choices load.
  static const Theme& classic();

  // A logical size at this theme's scale, rounded to whole pixels.
  int scaled(double logicalPixels) const;

  bool operator==(const Theme&) const = default;
};

}  // namespace qv
