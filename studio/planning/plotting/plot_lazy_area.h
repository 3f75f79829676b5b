// A scroll area over a long run of items whose places are known before any widget exists. It makes widgets
// only for the items in or near the viewport and, as a model/view list does, hands the widget of an item
// that scrolls away to the next item of the same kind that scrolls in. Items carry keys, so that after a
// reload the widget of an item that stayed keeps showing it and is only told what changed. Tab and the
// arrow keys move the focus across the focusable items, also to those that have no widget yet.
#pragma once

#include <QRect>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace qv::plotting {

struct LazyItem {
  int kind = 0;
  QString key;
  // In content coordinates. A width of 0 or less runs to the content's right edge, less that many pixels.
  QRect rect;
  bool focusable = false;
};

class LazyItemArea : public QScrollArea {
 public:
  struct Delegate {
    // Makes an empty widget of a kind, parented to the content.
    std::function<QWidget*(int kind, QWidget* content)> make;
    // Shows item `index` in a widget of its kind; the widget may have shown another item before.
    std::function<void(std::size_t index, QWidget* widget)> bind;
    // Paints what lies behind the items (frames, lines) inside `exposed`, in content coordinates.
    std::function<void(QPainter& painter, const QRect& exposed)> paintBackground;
  };

  explicit LazyItemArea(Delegate delegate, QWidget* parent = nullptr);

  // Replaces the items. A shown item whose key stays keeps its widget and is bound again; the others
  // go back to their pools. `contentSize` may be smaller than the viewport (the content then fills it).
  void setItems(std::vector<LazyItem> items, QSize contentSize);
  const std::vector<LazyItem>& items() const { return items_; }
  std::optional<std::size_t> indexOf(const QString& key) const;
  // The item's place with a stretching width resolved.
  QRect itemRect(std::size_t index) const;

  // The widget showing the item, or null while it has none.
  QWidget* shownWidget(const QString& key) const;
  // Scrolls the item into view if it is not, and answers its widget.
  QWidget* reveal(const QString& key);
  // Gives the keyboard focus to the item (revealing it first).
  bool focusItem(const QString& key);
  // The shown items' widgets, in item order.
  std::vector<QWidget*> shownWidgets() const;
  // Widgets made so far, shown or waiting in a pool.
  int madeCount() const { return made_; }
  QWidget* content() const { return widget(); }

 protected:
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  class Content;
  void updateShown();
  void sizeContent();
  QRect windowRect() const;
  void place(std::size_t index, QWidget* widget);
  std::optional<std::size_t> focusedIndex() const;
  std::optional<std::size_t> neighbour(std::size_t from, int key) const;

  Delegate delegate_;
  std::vector<LazyItem> items_;
  std::unordered_map<QString, std::size_t> index_;
  std::unordered_map<QString, QWidget*> shown_;
  std::map<int, std::vector<QWidget*>> pools_;
  QSize contentSize_;
  int made_ = 0;
  bool updating_ = false;
};

}  // namespace qv::plotting
