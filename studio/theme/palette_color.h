#pragma once

#include "studio/settings/appearance/quorvanta_palette.h"

#include <QColor>

namespace qv {

// One colour role of a palette (the classic one unless told) as a colour: what styles use for the
// palette colours they are drawn in.
inline QColor paletteColor(Argb QuorvantaPalette::*role,
                           const QuorvantaPalette& palette = QuorvantaPalette::classic()) {
  return QColor::fromRgba(palette.*role);
}

}  // namespace qv
