#pragma once

// What a drag step repaints: the area the moved items (and what hangs on them: links, frames,
// guides) covered on the last frame together with the area they cover now, in viewport pixels. The
// rest of the canvas is left as it was drawn.

#include <QRect>
#include <QRectF>
#include <QRegion>

#include <vector>

namespace qv {

class DragRepaint {
 public:
  // The region to update now that the moved items cover `shown` (viewport pixels); `shown` is
  // remembered as the last frame's for the next step.
  QRegion next(const QRegion& shown) {
    const QRegion area = shown | m_last;
    m_last = shown;
    return area;
  }
  QRegion next(const QRectF& shown) { return next(QRegion(padded(shown))); }
  // The drag ended: the next one starts from nothing.
  void reset() { m_last = QRegion(); }

  // A box in viewport pixels grown to whole pixels, with one to spare for antialiased edges.
  static QRect padded(const QRectF& box) { return box.toAlignedRect().adjusted(-1, -1, 1, 1); }

 private:
  QRegion m_last;
};

}  // namespace qv
