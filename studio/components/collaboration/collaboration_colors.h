#pragma once

// The palette colours the collaboration and notification views read: the studio's colour slots at the
// moment a view is made, so a view made after a palette change shows the new palette.

#include "studio/theme/quorvanta_colors.h"

#include <QColor>

namespace qv {

struct CollaborationColors {
  QColor ink = QuorvantaColors::ink;
  QColor softInk = QuorvantaColors::softInk;
  QColor info = QuorvantaColors::info;
};

}  // namespace qv
