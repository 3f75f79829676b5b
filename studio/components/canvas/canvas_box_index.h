#pragma once

// The boxes of a canvas's items, in canvas units, sorted into a grid of square cells so that the item
// under the pointer and the items in view are found without walking every item. One index serves both
// hit testing (topmost first) and culling (bottom first, the order they are painted in). Items are
// named by the caller's own key (usually its index into its item list); a higher layer is above a
// lower one, and within a layer a later insertion is above an earlier one.

#include <QHash>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace qv {

class CanvasBoxIndex {
 public:
  // `cell` is the side of a grid cell in canvas units: about the size of a typical item.
  explicit CanvasBoxIndex(double cell = 256);

  void clear();
  void insert(int key, const QRectF& box, int layer = 0);
  // Gives the item last inserted for `key` a new box, keeping its layer and its place in the order
  // (a dragged item); nothing for an unknown key.
  void move(int key, const QRectF& box);
  int size() const { return int(m_items.size()); }
  bool isEmpty() const { return m_items.empty(); }

  // The items whose box, grown by `slop` on every side, holds `point`: topmost first.
  std::vector<int> at(const QPointF& point, double slop = 0) const;
  // The topmost of those, or -1.
  int topmostAt(const QPointF& point, double slop = 0) const;
  // The items whose box meets `area`: bottom first.
  std::vector<int> intersecting(const QRectF& area) const;
  // The box `key` was inserted with (the last one for a key inserted twice); empty when unknown.
  QRectF box(int key) const;

 private:
  struct Item {
    int key;
    QRectF box;
    int layer;
  };
  // Items covering more than this many cells go to one list looked at for every query.
  static constexpr int kMaxCells = 64;
  static qint64 cellKey(int x, int y) { return (qint64(x) << 32) ^ quint32(y); }
  int cellOf(double v) const;
  // Adds (or, with `remove`, takes out) the item at `position` to the cells its box covers.
  void file(int position, bool remove);
  // The item positions (into m_items) found in the cells `area` touches, each once, bottom first.
  std::vector<int> candidates(const QRectF& area) const;
  bool above(int a, int b) const;

  double m_cell;
  std::vector<Item> m_items;
  QHash<qint64, std::vector<int>> m_cells;
  std::vector<int> m_large;
  QHash<int, int> m_lastByKey;
};

}  // namespace qv
