// Small widgets the corkboard, outline and beat grid share: a painted rounded box, text that elides to a
// number of lines, the menus of books, parts and chapters, and the keyed re-use of child widgets that lets
// a reloaded plot touch only the widgets whose records changed.
#pragma once

#include <QBoxLayout>
#include <QColor>
#include <QFont>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "studio/theme/readable_color.h"
#include "studio/components/elided_label.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <unordered_map>
#include <vector>

class QLabel;
class QMenu;

namespace qv {
class Clock;
class TimerHandle;
struct Theme;
namespace state {
class Ref;
}
}  // namespace qv

namespace qv::plotting {

// The danger colour of destructive menu entries.
inline constexpr QRgb kDangerColor = 0xFF8A4A4A;

QColor withAlpha(QColor color, double alpha);
// A font of `pixels` logical pixels (times the theme's display scale).
QFont plotFont(const Theme& theme, double pixels, QFont::Weight weight = QFont::Normal, bool italic = false,
               double letterSpacing = 0);
// A one-line label that shows record text as plain text, never as markup.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
void setTextColor(QWidget* widget, const QColor& color);

// Paints a rounded fill and border behind its children; either may be transparent.
class PaintedBox : public QWidget {
 public:
  explicit PaintedBox(QWidget* parent = nullptr) : QWidget(parent) {}
  void setLook(QColor fill, QColor border, double borderWidth, double radius);
  QColor fill() const { return fill_; }
  QColor border() const { return border_; }
  double borderWidth() const { return borderWidth_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_ = Qt::transparent;
  QColor border_ = Qt::transparent;
  double borderWidth_ = 0;
  double radius_ = 0;
};

// A painted box that acts on a click, Enter or Space, shows the pointing hand and takes keyboard focus.
class TapBox : public PaintedBox {
 public:
  explicit TapBox(std::function<void()> onTap, QWidget* parent = nullptr);
  bool isHovered() const { return hovered_; }
  void tap();

 protected:
  virtual void hoverChanged() {}
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> onTap_;
  bool hovered_ = false;
};

// A value from 0 (plain) to 1 (hovered) that follows a hover flag over a fixed time on an injectable
// clock; `onStep` repaints with the new value.
class HoverFade {
 public:
  HoverFade(Clock& clock, std::chrono::milliseconds duration, std::function<void()> onStep);
  ~HoverFade();
  void setHovered(bool hovered);
  // Jumps to the flag's end value (a widget handed to another record starts still).
  void settle(bool hovered);
  double value() const { return value_; }

 private:
  void step();
  Clock& clock_;
  std::chrono::milliseconds duration_;
  std::function<void()> onStep_;
  double from_ = 0;
  double to_ = 0;
  double value_ = 0;
  std::int64_t start_ = 0;
  std::unique_ptr<TimerHandle> timer_;
};


// Heights worked out from texts, kept by a key built from those texts, so that a reload measures only
// what changed. A change of the theme's display scale forgets them all.
class MeasureCache {
 public:
  int height(const Theme& theme, const QString& key, const std::function<int()>& measure);

 private:
  std::unordered_map<QString, int> heights_;
  int scale_ = -1;
};

// A filled circle of a given diameter (in logical pixels, at the theme's scale).
class Dot : public QWidget {
 public:
  Dot(const Theme& theme, double diameter, QColor color, QWidget* parent = nullptr);
  void setColor(const QColor& color);
  QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

// Record text on at most `maxLines` lines, cut with an ellipsis, in the font and colour given.
ElidedLabel* elidedLabel(int maxLines, const QFont& font, const QColor& color, QWidget* parent);

// A menu entry row: icon and text, 48 high, in the danger colour for destructive entries.
struct MenuEntry {
  QString icon;
  QString text;
  bool danger = false;
  std::function<void()> action;
  bool dividerBefore = false;
};

// Fills `menu` with the entries in the theme's look; choosing one runs its action once, dismissing runs
// nothing.
void fillMenu(const Theme& theme, QMenu* menu, const std::vector<MenuEntry>& entries);

// A button that opens its menu on a tap. The entries are asked for each time the menu opens, so they
// always act on the owner's latest record and a board of many columns builds no menu until one is opened;
// the menu takes the theme served at that moment.
class MenuButton : public QToolButton {
 public:
  MenuButton(std::shared_ptr<state::Ref> ref, const QString& toolTip, std::function<std::vector<MenuEntry>()> entries,
             QWidget* parent = nullptr);
  // The menu filled with the current entries, as it is about to show.
  QMenu* preparedMenu();
  QMenu* popupMenu() const { return menu_; }

 protected:
  std::shared_ptr<state::Ref> ref_;

 private:
  std::function<std::vector<MenuEntry>()> entries_;
  QMenu* menu_;
};

// The three menus of the plot views, shared so that every view offers the same entries in the same order.
std::vector<MenuEntry> bookMenuEntries(std::function<void()> addChapter, std::function<void()> addPart,
                                       std::function<void()> rename, std::function<void()> remove);
std::vector<MenuEntry> partMenuEntries(std::function<void()> addChapter, std::function<void()> rename,
                                       std::function<void()> remove, bool dangerDelete);

// Child widgets kept by key across reloads. `sync` walks the wanted keys in order, re-uses the widget of a
// known key, hands widgets whose key is gone to new keys, makes the rest, drops what is left over and
// re-fills `layout` (at `firstIndex`) only when the order changed.
template <typename Key, typename W>
class KeyedWidgets {
 public:
  std::vector<W*> sync(QBoxLayout* layout, int firstIndex, const std::vector<Key>& keys,
                       const std::function<W*(const Key&)>& make);
  W* find(const Key& key) const {
    auto it = widgets_.find(key);
    return it == widgets_.end() ? nullptr : it->second;
  }
  const std::vector<W*>& ordered() const { return order_; }
  void clear();

 private:
  std::map<Key, W*> widgets_;
  std::vector<W*> order_;
};

// Non-template part of KeyedWidgets: re-places `widgets` in `layout` from `firstIndex` when they differ from
// what is there.
void placeInOrder(QBoxLayout* layout, int firstIndex, const std::vector<QWidget*>& before,
                  const std::vector<QWidget*>& after);

template <typename Key, typename W>
std::vector<W*> KeyedWidgets<Key, W>::sync(QBoxLayout* layout, int firstIndex, const std::vector<Key>& keys,
                                           const std::function<W*(const Key&)>& make) {
  std::map<Key, W*> kept;
  std::vector<W*> order(keys.size(), nullptr);
  std::vector<std::size_t> missing;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto it = widgets_.find(keys[i]);
    if (it != widgets_.end()) {
      order[i] = it->second;
      kept.emplace(keys[i], it->second);
      widgets_.erase(it);
    } else {
      missing.push_back(i);
    }
  }
  // Widgets whose key went are handed to the new keys before any is made; the rest go.
  std::vector<W*> spare;
  for (auto& [key, widget] : widgets_) spare.push_back(widget);
  for (std::size_t i : missing) {
    W* widget = nullptr;
    if (!spare.empty()) {
      widget = spare.back();
      spare.pop_back();
    } else {
      widget = make(keys[i]);
    }
    order[i] = widget;
    kept.emplace(keys[i], widget);
  }
  for (W* widget : spare) {
    layout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
  }
  std::vector<QWidget*> before(order_.begin(), order_.end());
  std::vector<QWidget*> after(order.begin(), order.end());
  std::erase_if(before, [&](QWidget* w) { return std::find(after.begin(), after.end(), w) == after.end(); });
  placeInOrder(layout, firstIndex, before, after);
  widgets_ = std::move(kept);
  order_ = std::move(order);
  return order_;
}

template <typename Key, typename W>
void KeyedWidgets<Key, W>::clear() {
  for (auto& [key, widget] : widgets_) {
    widget->hide();
    widget->deleteLater();
  }
  widgets_.clear();
  order_.clear();
}

}  // namespace qv::plotting
