#pragma once

// Draws a TabLayout: a tab strip over a stack of contents for every tab group (and lone item), and
// splitters for rows and columns. The user drags tabs to reorder them, drags a tab onto another
// pane's edge to split it or onto its middle to join that group, double-clicks a tab to maximise its
// pane, closes tabs, and picks hidden tabs from the overflow menu.
//
// Contents are built once per item and kept alive while the item is in the layout: moving or
// splitting reparents a content widget, and hidden tabs keep their state.

#include "platform/tabs/tab_layout.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QSplitter;
class QTabBar;

namespace qv::tabs {

class TabPane;

class TabLayoutView : public QWidget {
  Q_OBJECT
 public:
  explicit TabLayoutView(TabLayout& layout, QWidget* parent = nullptr);
  ~TabLayoutView() override;

  // A tab was selected by the user.
  void setOnItemSelected(std::function<void(TabArea*)> callback) { m_onSelected = std::move(callback); }
  // A tab was closed by the user: it is out of the layout and its content is still alive.
  void setOnItemClosed(std::function<void(TabArea*)> callback) { m_onClosed = std::move(callback); }

  // Where on a pane a dragged tab lands: an edge splits the pane, the middle joins its group.
  enum class DropZone { middle, left, right, top, bottom };
  static DropZone dropZoneAt(QSize paneSize, QPoint position);
  // What a drop does; the drag itself ends here too.
  void dropItem(TabArea* item, TabArea* target, DropZone zone);
  // What the close button and the tab's menu do.
  void closeItem(TabArea* item);
  void toggleMaximized(TabArea* area);

  // For tests and the workspace: the content widget of an item once built, and the strip showing it.
  QWidget* contentOf(const TabArea* item) const;
  QTabBar* tabBarOf(const TabArea* item) const;

  TabLayout& layout() { return m_layout; }
  TabArea* areaBySerial(quint64 serial) const;

 private:
  friend class TabPane;
  void sync();
  void rebuild();
  void refresh();
  QWidget* buildArea(TabArea* area, QWidget* parent);
  QWidget* contentFor(TabArea* item);
  void dropOrphans();
  QString signature() const;
  void selectFromPane(TabArea* item);

  TabLayout& m_layout;
  int m_listener = 0;
  QWidget* m_shelf;  // holds the contents of tabs not on screen, hidden and alive
  QPointer<QWidget> m_root;
  QHash<quint64, QPointer<QWidget>> m_contents;
  QHash<quint64, TabPane*> m_panes;  // by the serial of the area each pane shows
  QString m_signature;
  bool m_syncing = false;
  bool m_closing = false;
  std::function<void(TabArea*)> m_onSelected;
  std::function<void(TabArea*)> m_onClosed;
};

}  // namespace qv::tabs
