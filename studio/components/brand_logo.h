#pragma once

#include <QPixmap>

namespace qv {

// The logo asset scaled to `width` logical pixels (within width × height when a height is given);
// empty when the asset is missing.
QPixmap logoPixmap(int width, int height = 0);

}  // namespace qv
