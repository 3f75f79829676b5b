/*
 * Shows a long list of placed items with few widgets: those whose rects meet the viewport grown by
 * half its size on each side, plus the item that holds the focus. setItems, scrolling and resizing
 * all end in updateShown, which first returns unwanted widgets to a pool per kind and then binds
 * pooled or new ones to the items that lack one. index_ maps a key to its position in items_ and
 * shown_ maps a key to its widget, and the at() lookups rely on shown keys being in index_. Focus
 * moves choose a target by index, reveal it so that it has a widget, and then focus that.
 */
#include "studio/planning/plotting/plot_lazy_area.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <unordered_set>

namespace qv::plotting {

class LazyItemArea::Content : public QWidget {
 public:
  explicit Content(LazyItemArea* area) : area_(area) { setAutoFillBackground(false); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!area_->delegate_.paintBackground) return;
    QPainter painter(this);
    area_->delegate_.paintBackground(painter, event->rect());
  }

 private:
  LazyItemArea* area_;
};

LazyItemArea::LazyItemArea(Delegate delegate, QWidget* parent) : QScrollArea(parent), delegate_(std::move(delegate)) {
  setFrameShape(QFrame::NoFrame);
  // The content's size comes from sizeContent. A resizable widget would be fitted to the viewport
  // and lose the extent of the items.
  setWidgetResizable(false);
  viewport()->setAutoFillBackground(false);
  setWidget(new Content(this));
  // A keyboard move inside the board reaches the area before the area scrolls by the key.
  setFocusPolicy(Qt::NoFocus);
}

// Keys must be unique: emplace keeps the first index of a repeated key, and shown_ has room for
// one widget per key.
void LazyItemArea::setItems(std::vector<LazyItem> items, QSize contentSize) {
  items_ = std::move(items);
  index_.clear();
  index_.reserve(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].key, i);
  contentSize_ = contentSize;
  sizeContent();
  // Kept widgets show their item again; the rest leave before new ones are placed.
  for (auto it = shown_.begin(); it != shown_.end();) {
    auto found = index_.find(it->first);
    // A widget is built for one kind, so a key that comes back under another kind gives its widget
    // to the old kind's pool.
    if (found == index_.end() || items_[found->second].kind != it->second->property("lazyKind").toInt()) {
      it->second->hide();
      pools_[it->second->property("lazyKind").toInt()].push_back(it->second);
      it = shown_.erase(it);
      continue;
    }
    delegate_.bind(found->second, it->second);
    place(found->second, it->second);
    ++it;
  }
  updateShown();
  // The background may differ even where no item widget moved, so the content is repainted as a
  // whole.
  widget()->update();
}

std::optional<std::size_t> LazyItemArea::indexOf(const QString& key) const {
  auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

QRect LazyItemArea::itemRect(std::size_t index) const {
  QRect rect = items_[index].rect;
  // With a content width of 800, an x of 40 and a width of -24 the item becomes 800 - 40 - 24 =
  // 736 wide and ends 24 pixels before the edge.
  if (rect.width() <= 0) rect.setWidth(std::max(1, widget()->width() - rect.x() + rect.width()));
  return rect;
}

QWidget* LazyItemArea::shownWidget(const QString& key) const {
  auto it = shown_.find(key);
  return it == shown_.end() ? nullptr : it->second;
}

QWidget* LazyItemArea::reveal(const QString& key) {
  const std::optional<std::size_t> index = indexOf(key);
  if (!index) return nullptr;
  const QRect rect = itemRect(*index);
  const QRect visible(-widget()->pos(), viewport()->size());
  // The margins are measured from the item's centre: a row 40 high asks for 20 + 24 = 44 above and
  // below it, capped at half the viewport.
  if (!visible.contains(rect)) {
    // Brings the item's top left into view with a margin, as far as the item fits.
    ensureVisible(rect.center().x(), rect.center().y(), std::min(rect.width() / 2 + 24, viewport()->width() / 2),
                  std::min(rect.height() / 2 + 24, viewport()->height() / 2));
  }
  // Scrolling has already updated the widgets; this call serves the case where nothing had to
  // scroll.
  updateShown();
  return shownWidget(key);
}

bool LazyItemArea::focusItem(const QString& key) {
  QWidget* shown = reveal(key);
  if (!shown) return false;
  QWidget* target = shown;
  // An item widget that takes no focus itself passes it to its first visible child that Tab can
  // reach.
  if (shown->focusPolicy() == Qt::NoFocus) {
    for (QWidget* child : shown->findChildren<QWidget*>()) {
      if (child->isVisibleTo(shown) && (child->focusPolicy() & Qt::TabFocus)) {
        target = child;
        break;
      }
    }
  }
  target->setFocus(Qt::TabFocusReason);
  return true;
}

std::vector<QWidget*> LazyItemArea::shownWidgets() const {
  std::vector<std::pair<std::size_t, QWidget*>> ordered;
  ordered.reserve(shown_.size());
  for (const auto& [key, w] : shown_) ordered.emplace_back(index_.at(key), w);
  std::sort(ordered.begin(), ordered.end());
  std::vector<QWidget*> result;
  result.reserve(ordered.size());
  for (const auto& entry : ordered) result.push_back(entry.second);
  return result;
}

void LazyItemArea::scrollContentsBy(int dx, int dy) {
  // The base call moves the content, and windowRect reads the content's position, so updateShown
  // has to come second.
  QScrollArea::scrollContentsBy(dx, dy);
  updateShown();
}

void LazyItemArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  sizeContent();
  // Stretching widths follow the content's width, so the widgets that stay are placed again after
  // sizeContent.
  for (const auto& [key, w] : shown_) place(index_.at(key), w);
  updateShown();
}

void LazyItemArea::sizeContent() {
  const QSize size(std::max(contentSize_.width(), viewport()->width()),
                   std::max(contentSize_.height(), viewport()->height()));
  if (widget()->size() != size) widget()->resize(size);
}

QRect LazyItemArea::windowRect() const {
  // Half a viewport beyond each edge, so that a scroll step finds its widgets made.
  const QSize view = viewport()->size();
  // A viewport of 800 by 600 scrolled down to 1000 gives a window from 700 to 1900 vertically.
  return QRect(-widget()->pos(), view).adjusted(-view.width() / 2, -view.height() / 2, view.width() / 2,
                                                view.height() / 2);
}

void LazyItemArea::place(std::size_t index, QWidget* widget) {
  const QRect rect = itemRect(index);
  if (widget->geometry() != rect) widget->setGeometry(rect);
}

void LazyItemArea::updateShown() {
  // Placing or hiding widgets can lead back here; a nested run would change shown_ under the loops
  // below.
  if (updating_) return;
  updating_ = true;
  const QRect window = windowRect();
  const std::optional<std::size_t> focused = focusedIndex();
  std::unordered_set<std::size_t> wanted;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (itemRect(i).intersects(window)) wanted.insert(i);
  }
  // The focused item keeps its widget wherever it is, so the focus never jumps.
  if (focused) wanted.insert(*focused);
  // Releasing comes before making, so that the widgets freed here can serve the missing items at
  // once.
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (wanted.count(index_.at(it->first))) {
      ++it;
      continue;
    }
    it->second->hide();
    pools_[it->second->property("lazyKind").toInt()].push_back(it->second);
    it = shown_.erase(it);
  }
  std::vector<std::size_t> missing;
  for (std::size_t i : wanted) {
    if (!shown_.count(items_[i].key)) missing.push_back(i);
  }
  std::sort(missing.begin(), missing.end());
  for (std::size_t i : missing) {
    std::vector<QWidget*>& pool = pools_[items_[i].kind];
    QWidget* w = nullptr;
    if (!pool.empty()) {
      w = pool.back();
      pool.pop_back();
    } else {
      w = delegate_.make(items_[i].kind, widget());
      // Both release paths read this property to find the right pool.
      w->setProperty("lazyKind", items_[i].kind);
      ++made_;
    }
    // Binding and placing come before show, so a recycled widget does not appear with its former
    // item's content.
    delegate_.bind(i, w);
    place(i, w);
    w->show();
    shown_.emplace(items_[i].key, w);
  }
  updating_ = false;
}

std::optional<std::size_t> LazyItemArea::focusedIndex() const {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !widget()->isAncestorOf(focus)) return std::nullopt;
  for (const auto& [key, w] : shown_) {
    if (w == focus || w->isAncestorOf(focus)) return index_.at(key);
  }
  return std::nullopt;
}

std::optional<std::size_t> LazyItemArea::neighbour(std::size_t from, int key) const {
  if (key == Qt::Key_Tab || key == Qt::Key_Down) {
    for (std::size_t i = from + 1; i < items_.size(); ++i)
      if (items_[i].focusable) return i;
    return std::nullopt;
  }
  if (key == Qt::Key_Backtab || key == Qt::Key_Up) {
    // There is no wrapping: from index 0 the loop ends at once and nothing is answered.
    for (std::size_t i = from; i-- > 0;)
      if (items_[i].focusable) return i;
    return std::nullopt;
  }
  // Left and right: the nearest focusable item beside this one, closest in line first.
  const QRect origin = itemRect(from);
  const bool right = key == Qt::Key_Right;
  std::optional<std::size_t> best;
  long long bestScore = LLONG_MAX;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].focusable || i == from) continue;
    const QRect r = itemRect(i);
    const int gap = right ? r.left() - origin.right() : origin.left() - r.right();
    if (gap <= 0) continue;
    // A horizontal pixel weighs as much as four vertical ones: an item 10 away and 100 lower
    // scores 140 and beats one 40 away at the same top, which scores 160. On equal scores the
    // lower index stays.
    const long long score = static_cast<long long>(gap) * 4 + std::abs(r.top() - origin.top());
    if (score < bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best;
}

void LazyItemArea::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (event->modifiers() == Qt::NoModifier &&
      (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right)) {
    if (const std::optional<std::size_t> from = focusedIndex()) {
      if (const std::optional<std::size_t> to = neighbour(*from, key)) focusItem(items_[*to].key);
      // The key is accepted even without a neighbour, so the area does not scroll when the focus
      // is at the end.
      event->accept();
      return;
    }
  }
  QScrollArea::keyPressEvent(event);
}

bool LazyItemArea::focusNextPrevChild(bool next) {
  const std::optional<std::size_t> from = focusedIndex();
  if (from) {
    // A focusable child after the focus inside the same item (a card's menu button) comes first.
    QWidget* item = shown_.at(items_[*from].key);
    QWidget* focus = QApplication::focusWidget();
    QWidget* step = next ? focus->nextInFocusChain() : focus->previousInFocusChain();
    // The walk ends when the focus chain leaves the item or returns to its start; then the
    // neighbouring item is tried, and after the last one the base class moves the focus.
    while (step && step != focus && (step == item || item->isAncestorOf(step))) {
      if (step->isVisible() && step->isEnabled() && (step->focusPolicy() & Qt::TabFocus)) {
        step->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
      }
      step = next ? step->nextInFocusChain() : step->previousInFocusChain();
    }
    if (const std::optional<std::size_t> to = neighbour(*from, next ? Qt::Key_Tab : Qt::Key_Backtab)) {
      return focusItem(items_[*to].key);
    }
  }
  return QScrollArea::focusNextPrevChild(next);
}

}  // namespace qv::plotting
