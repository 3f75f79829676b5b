/*
 * Finds the boxes at a point or in an area without testing each one, by filing them under the
 * cells of a square grid. A box is known by its position in m_items; the cells and the list of
 * large boxes hold these positions. Queries gather candidates from the cells they touch, put them
 * in stacking order and then test the real boxes. A stored box and the lists it is filed in must
 * change together, as move does.
 */
#include "studio/components/canvas/canvas_box_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

CanvasBoxIndex::CanvasBoxIndex(double cell) : m_cell(cell > 0 ? cell : 256) {}

void CanvasBoxIndex::clear() {
  m_items.clear();
  m_cells.clear();
  m_large.clear();
  m_lastByKey.clear();
}

int CanvasBoxIndex::cellOf(double v) const {
  // Rounded down, not towards zero: with cells of 256, 300 is in cell 1 and -1 in cell -1. The
  // clamp comes before the cast, because a double beyond the range of int has no defined
  // conversion.
  const double c = std::floor(v / m_cell);
  return int(std::clamp(c, double(std::numeric_limits<int>::min() / 2), double(std::numeric_limits<int>::max() / 2)));
}

void CanvasBoxIndex::insert(int key, const QRectF& box, int layer) {
  const int position = int(m_items.size());
  m_items.push_back({key, box.normalized(), layer});
  // A key inserted twice keeps both items in the index, but move and box then reach only the later
  // one.
  m_lastByKey.insert(key, position);
  file(position, false);
}

void CanvasBoxIndex::move(int key, const QRectF& box) {
  const auto it = m_lastByKey.constFind(key);
  if (it == m_lastByKey.constEnd()) return;
  // Taken out while the old box is still stored, since file works out the cells from it; otherwise
  // the old cells would keep the position. The position itself stays, and with it the stacking
  // order.
  file(*it, true);
  m_items[std::size_t(*it)].box = box.normalized();
  file(*it, false);
}

void CanvasBoxIndex::file(int position, bool remove) {
  const QRectF& box = m_items[std::size_t(position)].box;
  const auto change = [&](std::vector<int>& list) {
    if (remove) list.erase(std::remove(list.begin(), list.end(), position), list.end());
    else list.push_back(position);  // candidates() puts every list in order
  };
  const int left = cellOf(box.left()), right = cellOf(box.right());
  const int top = cellOf(box.top()), bottom = cellOf(box.bottom());
  // A box over too many cells goes to one list that queries take in whole. The choice depends on
  // the box alone, so removal looks where filing put it.
  if (qint64(right - left + 1) * qint64(bottom - top + 1) > kMaxCells) {
    change(m_large);
    return;
  }
  for (int x = left; x <= right; ++x) {
    for (int y = top; y <= bottom; ++y) {
      std::vector<int>& cell = m_cells[cellKey(x, y)];
      change(cell);
      // Emptied cells are dropped, so boxes moved about do not leave entries behind. The reference
      // to the cell is invalid after this.
      if (cell.empty()) m_cells.remove(cellKey(x, y));
    }
  }
}

bool CanvasBoxIndex::above(int a, int b) const {
  const Item &x = m_items[std::size_t(a)], &y = m_items[std::size_t(b)];
  // A higher layer wins; within a layer the item inserted later is on top.
  return x.layer != y.layer ? x.layer > y.layer : a > b;
}

std::vector<int> CanvasBoxIndex::candidates(const QRectF& area) const {
  std::vector<int> found = m_large;
  const int left = cellOf(area.left()), right = cellOf(area.right());
  const int top = cellOf(area.top()), bottom = cellOf(area.bottom());
  // Keeps a huge area from walking countless empty cells: with 10 items the walk is given up
  // beyond 40 cells plus kMaxCells.
  if (qint64(right - left + 1) * qint64(bottom - top + 1) > qint64(m_items.size()) * 4 + kMaxCells) {
    // An area over more cells than there are items: every item is a candidate.
    found.resize(m_items.size());
    for (std::size_t i = 0; i < found.size(); ++i) found[i] = int(i);
  } else {
    for (int x = left; x <= right; ++x) {
      for (int y = top; y <= bottom; ++y) {
        const auto cell = m_cells.constFind(cellKey(x, y));
        if (cell != m_cells.constEnd()) found.insert(found.end(), cell->begin(), cell->end());
      }
    }
  }
  // Lowest first. No two positions tie, so the repeats of a box that spans several cells end up
  // side by side, as unique needs.
  std::sort(found.begin(), found.end(), [this](int a, int b) { return above(b, a); });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

std::vector<int> CanvasBoxIndex::at(const QPointF& point, double slop) const {
  const QRectF probe(point - QPointF(slop, slop), QSizeF(2 * slop, 2 * slop));
  std::vector<int> keys;
  const std::vector<int> found = candidates(probe);
  // Walked backwards, so the topmost key comes first.
  for (auto i = found.rbegin(); i != found.rend(); ++i) {
    const QRectF& box = m_items[std::size_t(*i)].box;
    // Sharing a cell is not yet a hit. With a slop of 4, a box starting at 100 is still hit at 96.
    if (point.x() >= box.left() - slop && point.x() <= box.right() + slop && point.y() >= box.top() - slop &&
        point.y() <= box.bottom() + slop) {
      keys.push_back(m_items[std::size_t(*i)].key);
    }
  }
  return keys;
}

int CanvasBoxIndex::topmostAt(const QPointF& point, double slop) const {
  const std::vector<int> keys = at(point, slop);
  // -1 means that nothing was hit, so it cannot serve as a key here.
  return keys.empty() ? -1 : keys.front();
}

std::vector<int> CanvasBoxIndex::intersecting(const QRectF& area) const {
  // An area dragged up or to the left has a negative size, and the cell loops need left before
  // right.
  const QRectF normal = area.normalized();
  std::vector<int> keys;
  for (int i : candidates(normal)) {
    const QRectF& box = m_items[std::size_t(i)].box;
    // Touching edges count, and so do boxes without width or height. The keys come lowest first,
    // the reverse of at.
    if (box.left() <= normal.right() && box.right() >= normal.left() && box.top() <= normal.bottom() &&
        box.bottom() >= normal.top()) {
      keys.push_back(m_items[std::size_t(i)].key);
    }
  }
  return keys;
}

QRectF CanvasBoxIndex::box(int key) const {
  const auto it = m_lastByKey.constFind(key);
  // An unknown key gives a null rectangle.
  return it == m_lastByKey.constEnd() ? QRectF() : m_items[std::size_t(*it)].box;
}

}  // namespace qv
