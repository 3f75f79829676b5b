#pragma once

// The tab area's arrangement as plain data: items (one tab's content each), tab groups of items, and
// rows and columns of split areas. The view (tab_layout_view.h) draws it and turns the user's drags,
// splits and closes into the operations here; tests and the layout text use it without widgets.

#include "platform/core/errors.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qv::tabs {

enum class AreaKind { item, tabGroup, row, column };

enum class SplitEdge { left, right, top, bottom };

// One node of the layout. Items carry a tab; groups, rows and columns carry children.
class TabArea {
 public:
  // Builds an item's content the first time the view shows it; the view owns the widget from then on
  // and keeps it alive (moving it between groups reparents it) until the item leaves the layout.
  using ContentBuilder = std::function<QWidget*()>;
  // The small icon before a tab's title; `selected`: the tab is the shown one of its group.
  using LeadingBuilder = std::function<QIcon(bool selected)>;

  explicit TabArea(AreaKind kind);
  static std::unique_ptr<TabArea> item(std::optional<QString> id, QString name, ContentBuilder content = {},
                                       LeadingBuilder leading = {});
  static std::unique_ptr<TabArea> container(AreaKind kind, std::vector<std::unique_ptr<TabArea>> children);

  AreaKind kind() const { return m_kind; }
  // Unique for the process: views key an item's content by it, never by the area's address.
  quint64 serial() const { return m_serial; }
  bool isItem() const { return m_kind == AreaKind::item; }
  TabArea* parent() const { return m_parent; }
  const std::vector<std::unique_ptr<TabArea>>& children() const { return m_children; }
  int indexOf(const TabArea* child) const;

  std::optional<QString> id;
  std::optional<double> weight;
  bool maximized = false;  // items and tab groups only
  // Items only.
  QString name;
  ContentBuilder content;
  LeadingBuilder leading;
  bool closable = true;
  bool keepAlive = true;
  // Tab groups only: the shown item.
  int selectedIndex = 0;

 private:
  friend class TabLayout;
  AreaKind m_kind;
  quint64 m_serial;
  TabArea* m_parent = nullptr;
  std::vector<std::unique_ptr<TabArea>> m_children;
};

// A layout text that breaks the grammar, or names areas in a way that cannot make a tree.
class LayoutTextError : public FormatError {
 public:
  using FormatError::FormatError;
};

class TabLayout {
 public:
  // Makes an item from what the text kept of it: its id (absent for the empty text), weight and
  // maximised flag (the builder may set them on the item or the reader does).
  using ItemBuilder = std::function<std::unique_ptr<TabArea>(std::optional<QString> id, std::optional<double> weight,
                                                             bool maximized)>;

  TabLayout() = default;
  TabLayout(const TabLayout&) = delete;
  TabLayout& operator=(const TabLayout&) = delete;

  TabArea* root() const { return m_root.get(); }
  // Replaces every area; the old ones go (and with them, in the view, their contents).
  void setRoot(std::unique_ptr<TabArea> root);

  TabArea* findItem(const QString& id) const;
  // Depth-first pre-order: a parent before its children, children in order.
  std::vector<TabArea*> areas() const;
  // The items in that order: the layout order the tab shortcuts walk.
  std::vector<TabArea*> items() const;

  // Into a tab group: inserted at `index`. Onto a lone item: the two become a tab group, the target
  // first for index >= 1, the new item first for index 0. Into a row or column: a child at `index`.
  TabArea* addItem(TabArea* target, std::unique_ptr<TabArea> item, int index);
  // Without a root the item becomes it; otherwise it joins the root as addItem does, at the end.
  TabArea* addItemAtRoot(std::unique_ptr<TabArea> item);
  // Puts `item` beside `target` (an item or tab group), splitting the target's place in two.
  TabArea* splitWith(TabArea* target, std::unique_ptr<TabArea> item, SplitEdge edge);
  // Takes the item out: a tab group left with one item becomes that item, and an emptied group, row or
  // column goes. The item comes back to the caller, whose content is still alive.
  std::unique_ptr<TabArea> removeItem(TabArea* item);
  // Moves an item (the same object, so its content stays alive) into a group or beside an area.
  void moveItem(TabArea* item, TabArea* target, int index);
  void moveItemToSplit(TabArea* item, TabArea* target, SplitEdge edge);
  // Reorders inside a group without rebuilding anything.
  void reorderInGroup(TabArea* group, int from, int to);
  // The item becomes the shown one of its group (a lone item has nothing to change).
  void select(TabArea* item);
  // At most one area is maximised: setting one clears the others.
  void setMaximized(TabArea* area, bool maximized);
  TabArea* maximizedArea() const;

  // Listeners hear every change, including selections.
  int addListener(std::function<void()> listener);
  void removeListener(int handle);
  void notifyListeners();

  // The version 1 text of the whole layout ("V1:<count>:1(...),2(...)"); an empty layout is "V1:0:".
  QString toText() const;
  // Reads a text strictly; throws LayoutTextError on any deviation. Absent root for a count of 0.
  static std::unique_ptr<TabArea> parse(const QString& text, const ItemBuilder& buildItem);

 private:
  std::unique_ptr<TabArea> detach(TabArea* item, TabArea** survivor);
  static void adopt(TabArea* parent, std::unique_ptr<TabArea> child, int index);
  std::unique_ptr<TabArea> takeFromParent(TabArea* area);
  void replaceArea(TabArea* old, std::unique_ptr<TabArea> replacement, std::unique_ptr<TabArea>* taken);

  std::unique_ptr<TabArea> m_root;
  std::vector<std::pair<int, std::function<void()>>> m_listeners;
  int m_nextListener = 1;
};

}  // namespace qv::tabs
