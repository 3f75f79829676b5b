/*
 * Draws a TabLayout as widgets and turns strip clicks, drags, menus and divider moves back into
 * operations on it. A change in the layout reaches sync, which compares a text signature of the
 * structure: if it differs, the pane and splitter tree is rebuilt, otherwise the existing panes
 * are refilled. Contents are kept in m_contents by area serial, apart from the panes, so a rebuild
 * only moves them to another parent. Code that runs later, from a menu or a finished drag, finds
 * its item again by serial instead of keeping a pointer.
 */
#include "platform/tabs/tab_layout_view.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <QSet>

#include <algorithm>
#include <cmath>

namespace qv::tabs {

namespace tab_layout_view_detail {
namespace {

// The payload under this type is the dragged item's serial as decimal text: startDrag writes it
// and dropEvent parses it.
const QString kMime = QStringLiteral("application/x-quorvanta-tab");

// A lone item is treated as a group of one, so pane code needs no special case. The order matches
// the strip, so position i here is tab i there.
std::vector<TabArea*> itemsOfPane(TabArea* area) {
  if (area->isItem()) return {area};
  std::vector<TabArea*> out;
  for (const auto& child : area->children()) out.push_back(child.get());
  return out;
}

// A stored index past the end falls back to the last tab: selectedIndex 4 with 3 children gives 2.
// A group must have at least one child here, because the clamp needs an upper bound that is not
// below 0.
int selectedOfPane(TabArea* area) {
  if (area->isItem()) return 0;
  return std::clamp(area->selectedIndex, 0, int(area->children().size()) - 1);
}

// The tab strip: Qt moves tabs inside the strip; dragging a tab well out of it starts a drag that
// panes accept.
class TabStrip : public QTabBar {
 public:
  TabStrip(std::function<void(int index)> startDrag, QWidget* parent)
      : QTabBar(parent), m_startDrag(std::move(startDrag)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Stays -1 for other buttons and for a press beside the tabs, so neither can start a drag out
    // of the strip.
    m_pressIndex = event->button() == Qt::LeftButton ? tabAt(event->position().toPoint()) : -1;
    QTabBar::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    // The pointer must leave by more than half the strip's height, so small vertical slips still
    // count as reordering. With a height of 30, y below -15 or above 45 starts the drag.
    if (m_pressIndex >= 0 && (event->buttons() & Qt::LeftButton) &&
        (at.y() < -height() / 2 || at.y() > height() * 3 / 2)) {
      const int index = m_pressIndex;
      // Cleared before the drag starts, because the drag runs its own event loop and further moves
      // must not start a second one.
      m_pressIndex = -1;
      // Let the strip drop its own move first, then hand the tab to the drag.
      QMouseEvent release(QEvent::MouseButtonRelease, event->position(), event->globalPosition(), Qt::LeftButton,
                          Qt::NoButton, event->modifiers());
      QTabBar::mouseReleaseEvent(&release);
      m_startDrag(index);
      return;
    }
    QTabBar::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    m_pressIndex = -1;
    QTabBar::mouseReleaseEvent(event);
  }

 private:
  std::function<void(int)> m_startDrag;
  int m_pressIndex = -1;
};

// The translucent box that shows where a dragged tab would land.
class DropMarker : public QWidget {
 public:
  explicit DropMarker(QWidget* parent) : QWidget(parent) {
    // The marker lies on top of the pane under the cursor. Without this attribute it would become
    // the widget under the pointer and take events meant for the pane.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden explicitly, since a child that was never hidden would appear together with its
    // parent.
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(0.25);
    painter.fillRect(rect(), fill);
  }
};

}  // namespace
}  // namespace tab_layout_view_detail

// One tab group (or lone item) on screen: its strip, an overflow menu and the stack of contents.
class TabPane : public QWidget {
 public:
  TabPane(TabLayoutView* view, TabArea* area, QWidget* parent) : QWidget(parent), m_view(view), m_area(area) {
    setObjectName(QStringLiteral("tabPane"));
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("tabStripRow"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_bar = new tab_layout_view_detail::TabStrip([this](int index) { startDrag(index); }, header);
    m_bar->setObjectName(QStringLiteral("workspaceTabStrip"));
    m_bar->setMovable(true);
    m_bar->setTabsClosable(true);
    m_bar->setExpanding(false);
    m_bar->setUsesScrollButtons(true);
    m_bar->setElideMode(Qt::ElideRight);
    m_bar->setDocumentMode(true);
    m_bar->setContextMenuPolicy(Qt::CustomContextMenu);
    row->addWidget(m_bar, 1);
    m_overflow = new QToolButton(header);
    m_overflow->setObjectName(QStringLiteral("tabOverflowButton"));
    m_overflow->setText(QStringLiteral("⋯"));
    m_overflow->setToolTip(QStringLiteral("All tabs"));
    m_overflow->setPopupMode(QToolButton::InstantPopup);
    m_overflowMenu = new QMenu(m_overflow);
    m_overflowMenu->setObjectName(QStringLiteral("tabOverflowMenu"));
    m_overflow->setMenu(m_overflowMenu);
    row->addWidget(m_overflow);
    column->addWidget(header);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("tabContentArea"));
    column->addWidget(m_stack, 1);
    m_marker = new tab_layout_view_detail::DropMarker(this);

    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
      // fill changes the current tab itself, and that must not come back as a user's selection. Qt
      // reports -1 when the strip has no current tab.
      if (m_filling || index < 0) return;
      if (TabArea* item = itemAt(index)) m_view->selectFromPane(item);
    });
    // Qt has already moved the tab on screen, so only the model has to follow. A lone item has no
    // order to change.
    connect(m_bar, &QTabBar::tabMoved, this, [this](int from, int to) {
      if (m_filling || m_area->isItem()) return;
      m_view->m_layout.reorderInGroup(m_area, from, to);
    });
    connect(m_bar, &QTabBar::tabCloseRequested, this, [this](int index) {
      if (TabArea* item = itemAt(index)) m_view->closeItem(item);
    });
    connect(m_bar, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
      if (index >= 0) m_view->toggleMaximized(m_area);
    });
    connect(m_bar, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { showTabMenu(at); });
    connect(m_overflowMenu, &QMenu::aboutToShow, this, [this] { fillOverflowMenu(); });
  }

  TabArea* area() const { return m_area; }
  QTabBar* bar() const { return m_bar; }

  // Brings the strip and the stack in line with the model, reusing the contents.
  void fill() {
    // Adding, removing and selecting tabs below emits the strip's signals. While this is set, the
    // handlers for the current tab and for moved tabs ignore them, so filling from the model does
    // not write to the model.
    m_filling = true;
    const auto items = tab_layout_view_detail::itemsOfPane(m_area);
    while (m_bar->count() > int(items.size())) m_bar->removeTab(m_bar->count() - 1);
    const int selected = tab_layout_view_detail::selectedOfPane(m_area);
    for (int i = 0; i < int(items.size()); ++i) {
      TabArea* item = items[std::size_t(i)];
      // Tabs are reused by position and rewritten from the model. Going from 2 items to 4 adds two
      // empty tabs here, which the next lines fill.
      if (i >= m_bar->count()) m_bar->addTab(QString());
      if (m_bar->tabText(i) != item->name) m_bar->setTabText(i, item->name);
      m_bar->setTabToolTip(i, item->name);
      m_bar->setTabData(i, QVariant::fromValue(item->serial()));
      if (item->leading) m_bar->setTabIcon(i, item->leading(i == selected));
      // The strip gives each new tab a close button, so an item that may not be closed has its
      // button taken away.
      if (!item->closable) m_bar->setTabButton(i, QTabBar::RightSide, nullptr);
    }
    m_bar->setCurrentIndex(selected);
    // Only the selected item goes through contentFor, which builds on demand. The loop below uses
    // contentOf, which never builds, so an unvisited tab costs nothing until it is first shown.
    if (QWidget* content = m_view->contentFor(items[std::size_t(selected)])) {
      if (m_stack->indexOf(content) < 0) m_stack->addWidget(content);
      m_stack->setCurrentWidget(content);
      content->show();
    }
    // Keep the other contents of this group in the stack, alive and hidden.
    for (TabArea* item : items) {
      if (QWidget* built = m_view->contentOf(item); built && m_stack->indexOf(built) < 0) m_stack->addWidget(built);
    }
    m_filling = false;
    updateOverflow();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    updateOverflow();
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    // Qt sends the move and drop events only to a widget that accepted the enter event.
    if (event->mimeData()->hasFormat(tab_layout_view_detail::kMime)) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (!event->mimeData()->hasFormat(tab_layout_view_detail::kMime)) return;
    event->acceptProposedAction();
    const auto zone = TabLayoutView::dropZoneAt(size(), event->position().toPoint());
    QRect box = rect();
    switch (zone) {
      // An edge zone marks the half the new pane would take. In a pane 400 wide, left covers x
      // from 0 to 199 and right starts at 200; middle keeps the whole pane.
      case TabLayoutView::DropZone::left: box.setWidth(width() / 2); break;
      case TabLayoutView::DropZone::right: box.setLeft(width() / 2); break;
      case TabLayoutView::DropZone::top: box.setHeight(height() / 2); break;
      case TabLayoutView::DropZone::bottom: box.setTop(height() / 2); break;
      case TabLayoutView::DropZone::middle: break;
    }
    m_marker->setGeometry(box);
    m_marker->show();
    m_marker->raise();
  }
  void dragLeaveEvent(QDragLeaveEvent*) override { m_marker->hide(); }
  void dropEvent(QDropEvent* event) override {
    m_marker->hide();
    const quint64 serial = event->mimeData()->data(tab_layout_view_detail::kMime).toULongLong();
    TabArea* item = m_view->areaBySerial(serial);
    if (!item) return;
    event->acceptProposedAction();
    const auto zone = TabLayoutView::dropZoneAt(size(), event->position().toPoint());
    QPointer<TabLayoutView> view = m_view;
    TabArea* target = m_area;
    // The drop rebuilds the panes, this one included: act after the drag has returned.
    QMetaObject::invokeMethod(
        view, [view, serial, target, zone] {
          if (!view) return;
          // The layout may have changed before this queued call runs. The item is therefore looked
          // up again by serial, and the target pointer is compared with the current areas before
          // it is used.
          TabArea* dragged = view->areaBySerial(serial);
          const auto areas = view->layout().areas();
          if (dragged && std::find(areas.begin(), areas.end(), target) != areas.end())
            view->dropItem(dragged, target, zone);
        },
        Qt::QueuedConnection);
  }

 private:
  TabArea* itemAt(int index) const {
    const auto items = tab_layout_view_detail::itemsOfPane(m_area);
    return index >= 0 && index < int(items.size()) ? items[std::size_t(index)] : nullptr;
  }
  void startDrag(int index) {
    TabArea* item = itemAt(index);
    if (!item) return;
    auto* mime = new QMimeData;
    mime->setData(tab_layout_view_detail::kMime, QByteArray::number(item->serial()));
    auto* drag = new QDrag(m_bar);
    drag->setMimeData(mime);
    drag->setPixmap(m_bar->grab(m_bar->tabRect(index)));
    // Blocks until the drag ends. Nothing of the pane is used after it, and dropEvent queues its
    // work so that the rebuild does not happen inside this call.
    drag->exec(Qt::MoveAction);
  }
  void updateOverflow() {
    // The size hint is the width all tabs would like. With a hint of 900 and a strip of 600 the
    // button appears; with a single tab it stays hidden, as there is nothing else to choose.
    m_overflow->setVisible(m_bar->count() > 1 && m_bar->sizeHint().width() > m_bar->width());
  }
  // Runs each time the menu is about to open, so the names and their order come from the model at
  // that moment and no other code has to keep the menu current.
  void fillOverflowMenu() {
    m_overflowMenu->clear();
    const auto items = tab_layout_view_detail::itemsOfPane(m_area);
    for (TabArea* item : items) {
      const quint64 serial = item->serial();
      QPointer<TabLayoutView> view = m_view;
      m_overflowMenu->addAction(item->name, this, [view, serial] {
        if (!view) return;
        if (TabArea* chosen = view->areaBySerial(serial)) view->selectFromPane(chosen);
      });
    }
  }
  void showTabMenu(const QPoint& at) {
    TabArea* item = itemAt(m_bar->tabAt(at));
    if (!item) return;
    QMenu menu(this);
    const bool maximized = m_area->maximized;
    // Maximising applies to the pane's whole area, the group or the lone item, and not just to the
    // tab under the cursor.
    menu.addAction(maximized ? QStringLiteral("Restore") : QStringLiteral("Maximise"), this,
                   [this] { m_view->toggleMaximized(m_area); });
    const quint64 serial = item->serial();
    menu.addAction(QStringLiteral("Close"), this, [this, serial] {
      if (TabArea* chosen = m_view->areaBySerial(serial)) m_view->closeItem(chosen);
    });
    menu.exec(m_bar->mapToGlobal(at));
  }

  TabLayoutView* m_view;
  // Not owned. Since signature covers the structure, a change to the set of areas leads to new
  // panes, not to a new area for an old pane.
  TabArea* m_area;
  QTabBar* m_bar;
  QToolButton* m_overflow;
  QMenu* m_overflowMenu;
  QStackedWidget* m_stack;
  QWidget* m_marker;
  bool m_filling = false;
};

TabLayoutView::TabLayoutView(TabLayout& layout, QWidget* parent) : QWidget(parent), m_layout(layout) {
  setObjectName(QStringLiteral("tabLayoutView"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  // Hidden parent for contents that are in no pane at the moment. It has to exist before the first
  // sync, because rebuild and dropOrphans move widgets onto it.
  m_shelf = new QWidget(this);
  m_shelf->hide();
  m_listener = m_layout.addListener([this] { sync(); });
  // The listener only hears later changes, so the layout as it stands now is drawn here.
  sync();
}

// The listener captures this view, so it must be gone before the view is. The layout therefore has
// to outlive the view.
TabLayoutView::~TabLayoutView() { m_layout.removeListener(m_listener); }

TabLayoutView::DropZone TabLayoutView::dropZoneAt(QSize size, QPoint at) {
  if (size.isEmpty()) return DropZone::middle;
  const double x = double(at.x()) / size.width();
  const double y = double(at.y()) / size.height();
  // The outer quarter along each edge splits; the nearest edge wins in the corners.
  const double left = x, right = 1 - x, top = y, bottom = 1 - y;
  // Distances are fractions of the pane, so wide and narrow panes behave alike. At (40, 30) in 400
  // by 200, left is 0.1 and top is 0.15, so left wins; at (200, 100) all four are 0.5, which is
  // middle. A distance of exactly 0.25 still splits. The equality tests below are exact because
  // min returns one of the four values unchanged.
  const double nearest = std::min({left, right, top, bottom});
  if (nearest > 0.25) return DropZone::middle;
  if (nearest == left) return DropZone::left;
  if (nearest == right) return DropZone::right;
  if (nearest == top) return DropZone::top;
  return DropZone::bottom;
}

void TabLayoutView::dropItem(TabArea* item, TabArea* target, DropZone zone) {
  if (!item || !target || !item->isItem()) return;
  if (zone == DropZone::middle) {
    // Dropping an item on itself or into the group it is already in changes nothing. A drop at the
    // edge of its own group is allowed, and splits the item out of it.
    if (target == item || target == item->parent()) return;
    // For a lone target, index 1 makes a group with the target first and the dropped item second.
    const int end = target->isItem() ? 1 : int(target->children().size());
    m_layout.moveItem(item, target, end);
    m_layout.notifyListeners();
  } else {
    const SplitEdge edge = zone == DropZone::left    ? SplitEdge::left
                           : zone == DropZone::right ? SplitEdge::right
                           : zone == DropZone::top   ? SplitEdge::top
                                                     : SplitEdge::bottom;
    if (target == item) return;
    m_layout.moveItemToSplit(item, target, edge);
  }
  if (m_onSelected) m_onSelected(item);
}

void TabLayoutView::closeItem(TabArea* item) {
  if (!item || !item->isItem()) return;
  // Removing the item can trigger sync, which would normally discard its content at once. The flag
  // holds that back so the content is still there when m_onClosed runs; the dropOrphans call at
  // the end then discards it. The removed item itself lives until this method returns.
  m_closing = true;
  std::unique_ptr<TabArea> removed = m_layout.removeItem(item);
  m_closing = false;
  if (m_onClosed) m_onClosed(removed.get());
  dropOrphans();
}

void TabLayoutView::toggleMaximized(TabArea* area) {
  if (!area) return;
  // A group is maximised as a whole, so a request for one of its items is passed on to the group.
  if (area->isItem() && area->parent() && area->parent()->kind() == AreaKind::tabGroup) area = area->parent();
  m_layout.setMaximized(area, !area->maximized);
}

QWidget* TabLayoutView::contentOf(const TabArea* item) const {
  return item ? m_contents.value(item->serial()).data() : nullptr;
}

// Gives null for an item that has no pane now, for example while another area is maximised, since
// m_panes holds just the panes of the last build.
QTabBar* TabLayoutView::tabBarOf(const TabArea* item) const {
  for (TabPane* pane : m_panes) {
    for (TabArea* each : tab_layout_view_detail::itemsOfPane(pane->area()))
      if (each == item) return pane->bar();
  }
  return nullptr;
}

TabArea* TabLayoutView::areaBySerial(quint64 serial) const {
  for (TabArea* area : m_layout.areas())
    if (area->serial() == serial) return area;
  return nullptr;
}

QWidget* TabLayoutView::contentFor(TabArea* item) {
  QPointer<QWidget>& slot = m_contents[item->serial()];
  // The slot is a guarded pointer, so a content deleted elsewhere reads as null and is built
  // again. An item without a builder, or whose builder returns null, gets an empty widget, so the
  // caller has something to show.
  if (!slot) {
    QWidget* built = item->content ? item->content() : nullptr;
    slot = built ? built : new QWidget;
  }
  return slot.data();
}

void TabLayoutView::selectFromPane(TabArea* item) {
  m_layout.select(item);
  if (m_onSelected) m_onSelected(item);
}

// Describes just what decides the widget tree: the maximised area, the containers with their
// kinds, and their children. Names, selection and weights are left out, so changing them leads to
// refresh. A root group with serial 5 holding items 3 and 2, nothing maximised, gives
// "0|5:1[2,3,]", and the same text after the two swap places.
QString TabLayoutView::signature() const {
  QString out;
  const TabArea* maximized = m_layout.maximizedArea();
  out += QString::number(maximized ? maximized->serial() : 0) + u'|';
  for (TabArea* area : m_layout.areas()) {
    if (area->isItem()) continue;
    out += QString::number(area->serial()) + u':' + QString::number(int(area->kind())) + u'[';
    if (area->kind() == AreaKind::tabGroup) {
      // Order inside a group is the strip's business: a reorder needs no rebuild.
      std::vector<quint64> serials;
      for (const auto& child : area->children()) serials.push_back(child->serial());
      std::sort(serials.begin(), serials.end());
      for (quint64 s : serials) out += QString::number(s) + u',';
    } else {
      // In a row or column the order is the position on screen, so it is kept unsorted and a swap
      // does cause a rebuild.
      for (const auto& child : area->children()) out += QString::number(child->serial()) + u',';
    }
    out += u']';
  }
  // A lone root item is in no container's list, so without this two different single-item layouts
  // would have the same signature.
  if (TabArea* root = m_layout.root(); root && root->isItem()) out += QString::number(root->serial());
  return out;
}

void TabLayoutView::sync() {
  // Building or filling panes may run content builders, and a change they make would call this
  // again in the middle of the work. Such a nested call returns at once.
  if (m_syncing) return;
  m_syncing = true;
  const QString next = signature();
  if (next != m_signature || !m_root) {
    m_signature = next;
    rebuild();
  } else {
    refresh();
  }
  // Runs after the panes are up to date, so a content that is discarded is no longer needed by any
  // of them.
  if (!m_closing) dropOrphans();
  m_syncing = false;
}

void TabLayoutView::refresh() {
  for (TabPane* pane : m_panes) pane->fill();
}

void TabLayoutView::rebuild() {
  // Park every content first so that deleting the old panes never takes one with them.
  for (const QPointer<QWidget>& content : m_contents) {
    if (content) {
      content->hide();
      content->setParent(m_shelf);
    }
  }
  if (m_root) {
    m_root->hide();
    m_root->deleteLater();  // the old panes may be inside one of their own signals
  }
  m_panes.clear();
  // With a maximised area only that part of the tree is built. Contents outside it stay on the
  // shelf, alive, and return to a pane when the area is restored.
  TabArea* shown = m_layout.maximizedArea();
  if (!shown) shown = m_layout.root();
  if (shown) {
    m_root = buildArea(shown, this);
    // Qualified because the view's own layout() returns the tab layout and hides the Qt one.
    QWidget::layout()->addWidget(m_root);
    m_root->show();
  } else {
    m_root = nullptr;
  }
}

QWidget* TabLayoutView::buildArea(TabArea* area, QWidget* parent) {
  if (area->isItem() || area->kind() == AreaKind::tabGroup) {
    auto* pane = new TabPane(this, area, parent);
    // Keyed by serial, and emptied by rebuild before the old panes are deleted, so refresh and
    // tabBarOf do not reach a pane that is on its way out.
    m_panes.insert(area->serial(), pane);
    pane->fill();
    return pane;
  }
  auto* splitter = new QSplitter(area->kind() == AreaKind::row ? Qt::Horizontal : Qt::Vertical, parent);
  splitter->setObjectName(QStringLiteral("tabSplitter"));
  splitter->setChildrenCollapsible(false);
  splitter->setHandleWidth(6);
  QList<int> sizes;
  for (const auto& child : area->children()) {
    splitter->addWidget(buildArea(child.get(), splitter));
    // Weights become whole numbers that serve as proportions: 0.333 gives 333 and a missing weight
    // counts as 1.0, so 1000. The minimum of 1 keeps a zero weight from asking for no space.
    sizes << std::max(1, int(std::lround(child->weight.value_or(1.0) * 1000)));
  }
  splitter->setSizes(sizes);
  // The same numbers act as stretch factors, so the shares hold roughly when the window is
  // resized.
  for (int i = 0; i < splitter->count(); ++i) splitter->setStretchFactor(i, sizes[i]);
  const quint64 serial = area->serial();
  connect(splitter, &QSplitter::splitterMoved, this, [this, splitter, serial] {
    // Divider moves change the weights quietly; the next layout write carries them.
    TabArea* moved = areaBySerial(serial);
    // The splitter can outlive its area, because old widgets are deleted late. The sizes are used
    // only if the area still exists and has as many children as the splitter, as they are matched
    // by position.
    if (!moved || int(moved->children().size()) != splitter->count()) return;
    const QList<int> now = splitter->sizes();
    double total = 0;
    for (int s : now) total += s;
    if (total <= 0) return;
    for (int i = 0; i < now.size(); ++i) {
      // Shares are rounded to three decimals: sizes 300 and 100 give 0.75 and 0.25. They are
      // written straight to the areas without telling the listeners, so dragging a divider does
      // not run sync.
      const double share = std::round(now[i] / total * 1000) / 1000;
      moved->children()[std::size_t(i)]->weight = share;
    }
  });
  return splitter;
}

// Discards the contents whose item is no longer in the layout. An item that was moved keeps its
// serial, so its content stays.
void TabLayoutView::dropOrphans() {
  QSet<quint64> alive;
  for (TabArea* area : m_layout.areas())
    if (area->isItem()) alive.insert(area->serial());
  for (auto it = m_contents.begin(); it != m_contents.end();) {
    if (alive.contains(it.key())) {
      ++it;
      continue;
    }
    if (QWidget* content = it.value()) {
      content->hide();
      content->setParent(m_shelf);
      // Deleted late, since the close may have been started from inside the content itself. It is
      // moved to the shelf first, so it leaves its pane at once.
      content->deleteLater();
    }
    it = m_contents.erase(it);
  }
}

}  // namespace qv::tabs
