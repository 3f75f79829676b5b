#pragma once

// The palette colours the collaboration and notification views read, taken from the theme when a
// view is made, so a view made after a palette change shows the new palette.

#include "studio/theme/theme.h"

#include <QColor>

namespace qv {

struct CollaborationColors {
  QColor ink;
  QColor softInk;
  QColor info;

  static CollaborationColors of(const Theme& theme) { return {theme.ink, theme.softInk, theme.info}; }
};

}  // namespace qv
