/*
 * Arranges items in rows, starting a new row when the next item would pass the right edge. One
 * pass, arrange(), both measures and places: heightForWidth() runs it without moving anything and
 * setGeometry() runs it for real, so the reported height matches the placed rows.
 */
#include "studio/components/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace qv {

FlowLayout::FlowLayout(QWidget* parent, int spacing, int rowSpacing)
    : QLayout(parent), m_gap(spacing), m_rowGap(rowSpacing < 0 ? spacing : rowSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt() returns null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.push_back(item); }
int FlowLayout::count() const { return int(m_items.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? m_items[std::size_t(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = m_items[std::size_t(index)];
  m_items.erase(m_items.begin() + index);
  return item;
}

int FlowLayout::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

// Wide enough for the widest visible item, but only one row high; further rows count only in
// heightForWidth().
QSize FlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : m_items) {
    if (item->isEmpty()) continue;
    size = size.expandedTo(item->minimumSize()).expandedTo(item->sizeHint());
  }
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect.marginsRemoved(contentsMargins()), true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
  int x = rect.x();
  int y = rect.y();
  int lineHeight = 0;
  for (QLayoutItem* item : m_items) {
    if (item->isEmpty()) continue;  // hidden widgets take no place
    QSize hint = item->sizeHint();
    if (item->hasHeightForWidth()) hint.setHeight(item->heightForWidth(hint.width()));
    // QRect::right() is x + width - 1, hence the + 1: in width 100 with gap 10, two items of 45
    // end at exactly 100 and share a row. A row's first item stays even when too wide.
    if (x > rect.x() && x + hint.width() > rect.right() + 1) {
      x = rect.x();
      y += lineHeight + m_rowGap;
      lineHeight = 0;
    }
    if (place) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + m_gap;
    lineHeight = std::max(lineHeight, hint.height());
  }
  return y + lineHeight - rect.y();
}

}  // namespace qv
