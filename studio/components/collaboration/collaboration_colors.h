#pragma once

// The palette colours the collaboration and notification views read. The defaults are those of the
// built-in palette; TODO: take them from the studio's colour slots once the theme layer provides
// them, so a palette change reaches these views too.

#include <QColor>

namespace qv {

struct CollaborationColors {
  QColor ink{0xFF262A3C};
  QColor softInk{0xFF666B88};
  QColor info{0xFF3B82F6};
};

}  // namespace qv
