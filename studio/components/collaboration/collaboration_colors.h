#pragma once

// The palette colours the collaboration and notification views read, taken from the theme when a
// view is made, so a view made after a palette change shows the new palette.

#include "studio/theme/quorvanta_colors.h"
#include "studio/theme/theme.h"

#include <QColor>

namespace qv {

struct CollaborationColors {
  // The slots' colours, for the views of the collaboration section not handed the theme yet.
  QColor ink = QuorvantaColors::ink;
  QColor softInk = QuorvantaColors::softInk;
  QColor info = QuorvantaColors::info;

  static CollaborationColors of(const Theme& theme) { return {theme.ink, theme.softInk, theme.info}; }
};

}  // namespace qv
