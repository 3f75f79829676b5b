#pragma once

// A column of rows the author reorders by pressing anywhere on a row and dragging it: a press and
// release without moving is a click; every drop, also one back where the row was picked up, reports
// the move. The rows are the caller's widgets, laid out one under another at their preferred height.

#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace qv {

class ReorderColumn : public QWidget {
  Q_OBJECT
 public:
  explicit ReorderColumn(int spacing, QWidget* parent = nullptr);

  // Takes the rows, replacing (and deleting) the previous ones.
  void setRows(std::vector<QWidget*> rows);
  int rowCount() const { return int(m_rows.size()); }
  QWidget* row(int index) const;
  bool dragging() const { return m_dragging; }

  // The list after moving the item at `from` to `to` (both clamped), the others keeping their order.
  template <class T>
  static std::vector<T> moved(std::vector<T> items, int from, int to) {
    if (items.empty()) return items;
    from = std::clamp(from, 0, int(items.size()) - 1);
    T item = std::move(items[std::size_t(from)]);
    items.erase(items.begin() + from);
    to = std::clamp(to, 0, int(items.size()));
    items.insert(items.begin() + to, std::move(item));
    return items;
  }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 signals:
  void rowClicked(int index);
  void rowMoved(int from, int to);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutRows();
  int rowAt(const QPoint& point) const;
  int dropIndex() const;

  int m_spacing;
  std::vector<QWidget*> m_rows;
  int m_pressed = -1;
  QPoint m_pressPoint;
  int m_grabOffset = 0;
  int m_dragY = 0;
  bool m_dragging = false;
};

}  // namespace qv
