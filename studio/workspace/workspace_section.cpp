/*
 * Lays out the workspace from provider state and routes keys, world-node requests and reload
 * notices. render() reads the watched providers and shows either a shared-book view or the row;
 * for the row it derives a Mode and a narrow flag, and arrange() rebuilds what stands left of the
 * tab area when either of them changes. The one tab view is reparented between these layouts, so
 * it must leave an old splitter before that splitter is deleted. Keys come in through an
 * application-wide filter, pass through matchWorkspaceShortcut() and end at the workspace
 * controller, a provider or m_requests, which the toolbar shares.
 */
#include "studio/workspace/workspace_section.h"

#include "platform/state/provider_watcher.h"
#include "platform/tabs/tab_layout_view.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/workspace_tabs/workspace_panels.h"
#include "studio/frame/workspace_tabs/workspace_tab_widgets.h"
#include "studio/providers/live_reload_notifier.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"
#include "studio/workspace/context_toolbar.h"
#include "studio/workspace/tab_content_host.h"
#include "studio/workspace/workspace_controller.h"
#include "studio/workspace/workspace_shortcuts.h"
#include "studio/workspace/workspace_tab_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>

namespace qv {

namespace workspace_section_detail {
namespace {

// The tree pair opens at 320 pixels; the tree's own minimum and maximum widths then hold the
// splitter between 220 and 520.
constexpr int kTreeWidth = 320;
constexpr int kTreeMinWidth = 220;
constexpr int kTreeMaxWidth = 520;
constexpr int kCollapsedBarWidth = 28;
constexpr double kSheetStart = 0.85;
constexpr double kSheetMin = 0.40;
constexpr double kSheetMax = 0.95;

QColor iconColor() {
  // A QColor built from a QRgb ignores the alpha byte, so the opacity has to be set separately;
  // 0.6 is about 153 of 255.
  QColor color(0xFF9698B4);
  color.setAlphaF(0.6);
  return color;
}

QString interfaceBlueCss(const Theme& theme) { return theme.interfaceBlue.name(); }

// The result is not null: a missing builder and a builder that returns null both end in the
// placeholder, so callers use it unchecked. Each call builds a new tree, so the sheet and the tree
// pair do not share one.
QWidget* buildTree(state::Ref& ref, QWidget* parent) {
  const auto builder = ref.read(workspaceTreeBuilderProvider);
  if (QWidget* tree = builder ? builder(ref, parent) : nullptr) return tree;
  auto* placeholder = new WorkspaceTabMessage(themeOf(ref), QStringLiteral("The project tree comes in a later version of Quorvanta Studio."), parent);
  placeholder->setObjectName(QStringLiteral("workspaceTreePlaceholder"));
  return placeholder;
}

// The project tree over the workspace on narrow windows: starts at 85 % of the window's height,
// dragged by its top between 40 % and 95 %, closed by a tap outside or a drag further down.
class TreeSheet : public QWidget {
 public:
  // The sheet is a child of the window and covers all of it, which lets it catch presses beside
  // the panel. It filters events of two objects: the handle for dragging, and the window to follow
  // its size, since no layout manages the sheet.
  TreeSheet(state::Ref& ref, QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("workspaceTreeSheet"));
    setGeometry(window->rect());
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("workspaceTreeSheetPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    m_panel->setStyleSheet(QStringLiteral("#workspaceTreeSheetPanel { background: %1; border-top-left-radius: 16px;"
                                          " border-top-right-radius: 16px; }")
                               .arg(interfaceBlueCss(themeOf(ref))));
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 8, 0, 0);
    m_handle = new QWidget(m_panel);
    m_handle->setObjectName(QStringLiteral("workspaceTreeSheetHandle"));
    m_handle->setFixedHeight(16);
    m_handle->setCursor(Qt::SizeVerCursor);
    m_handle->installEventFilter(this);
    column->addWidget(m_handle);
    column->addWidget(buildTree(ref, m_panel), 1);
    window->installEventFilter(this);
    place();
    show();
    raise();
  }
  double fraction() const { return m_fraction; }
  // The lower limit has a margin of 0.1 before the sheet closes. A drag to 0.35 is clamped to
  // 0.40, while 0.25 lies below 0.30 and deletes the sheet. Deletion is deferred because the call
  // comes from the sheet's own event filter, which is still running.
  void setFraction(double fraction) {
    if (fraction < kSheetMin - 0.1) {  // dragged away
      deleteLater();
      return;
    }
    m_fraction = std::clamp(fraction, kSheetMin, kSheetMax);
    place();
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // A press that the panel's children ignore also propagates up to here, so the position is
    // tested against the panel instead of closing on every press.
    if (!m_panel->geometry().contains(event->position().toPoint())) deleteLater();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
      place();
    }
    if (watched == m_handle && event->type() == QEvent::MouseMove) {
      // The handle has no mouse tracking, so moves arrive while a button is held. The global
      // position is mapped to the sheet because the handle itself moves during the drag. In a
      // sheet 1000 pixels high, a pointer at y = 250 gives 1 - 0.25 = 0.75.
      const auto* move = static_cast<QMouseEvent*>(event);
      const double y = mapFromGlobal(move->globalPosition().toPoint()).y();
      if (height() > 0) setFraction(1.0 - y / height());
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  void place() {
    // The panel is anchored to the bottom edge: with a height of 900 and a fraction of 0.5 it is
    // 450 pixels high and starts at y = 450.
    const int h = int(height() * m_fraction);
    m_panel->setGeometry(0, height() - h, width(), h);
  }
  QWidget* m_panel;
  QWidget* m_handle;
  double m_fraction = kSheetStart;
};

}  // namespace
}  // namespace workspace_section_detail

// The order matters at the end: the tab view, the toolbar and the watcher must exist before the
// first render(), which uses all three. m_requests is made in the initializer list so that the
// toolbar can take it.
WorkspaceSection::WorkspaceSection(state::Ref& ref, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_requests(new WritingToolRequests(this)) {
  setObjectName(QStringLiteral("workspaceSection"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#workspaceSection { background: %1; }").arg(workspace_section_detail::interfaceBlueCss(themeOf(m_ref))));
  setFocusPolicy(Qt::StrongFocus);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_stack = new QStackedWidget(this);
  outer->addWidget(m_stack);
  m_row = new QWidget(m_stack);
  m_row->setObjectName(QStringLiteral("workspaceRow"));
  auto* row = new QHBoxLayout(m_row);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_stack->addWidget(m_row);
  m_sharedHolder = new QWidget(m_stack);
  m_sharedHolder->setObjectName(QStringLiteral("sharedBookHolder"));
  new QVBoxLayout(m_sharedHolder);
  m_sharedHolder->layout()->setContentsMargins(0, 0, 0, 0);
  m_stack->addWidget(m_sharedHolder);

  auto& controller = ref.notifier(workspaceControllerProvider);
  m_tabView = new tabs::TabLayoutView(controller.layout(), m_row);
  m_tabView->setObjectName(QStringLiteral("workspaceTabArea"));
  m_tabView->setStyleSheet(workspaceTabStripStyle(themeOf(ref)));
  // The callbacks hold the Ref weakly, so the tab view does not keep it alive; once it is gone, a
  // selection or close does nothing.
  std::weak_ptr<state::Ref> weak = m_ref;
  m_tabView->setOnItemSelected([weak](tabs::TabArea* item) {
    if (auto r = weak.lock()) r->notifier(workspaceControllerProvider).onItemSelection(item);
  });
  m_tabView->setOnItemClosed([weak](tabs::TabArea* item) {
    if (auto r = weak.lock()) r->notifier(workspaceControllerProvider).onItemClose(item);
  });
  m_toolbar = new ContextToolbar(ref, m_requests, m_row);
  row->addWidget(m_tabView, 1);
  row->addWidget(m_toolbar);

  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  m_watcher->listen(requestedWorldNodeProvider, [this](const auto*, const std::optional<Uuid>& next) {
    if (!next || m_sharedShown) return;
    // The id is copied before clear(), because next is a reference and must not be relied on once
    // the provider changes. An empty request is ignored by the test above.
    const Uuid nodeId = *next;
    m_ref->notifier(requestedWorldNodeProvider).clear();
    openWorldNodeTab(*m_ref, nodeId);
  });
  m_watcher->listen(liveReloadProvider, [this](const auto*, const LiveReloadState& next) {
    if (next.event && !m_sharedShown) onLiveReload(next.event->tabId, next.event->label, next.event->hasUnsavedChanges);
  });
  // Every key of the application passes here first, whichever section is on screen.
  qApp->installEventFilter(this);
  render();
}

// The destructor body runs before the members are destroyed, so the filter is gone before a key
// could reach a half-destroyed section.
WorkspaceSection::~WorkspaceSection() { qApp->removeEventFilter(this); }

// Brings the widgets in line with the providers and the window's width. It can run at any time and
// often: the shared view is rebuilt for another book, and the row is rearranged for another mode
// or width class, but otherwise both keep their widgets and state.
void WorkspaceSection::render() {
  const auto& shared = m_watcher->watch(activeSharedCollaborationProvider);
  const bool distractionFree = m_watcher->watch(distractionFreeModeProvider);
  const bool collapsed = m_watcher->watch(treeCollapsedProvider);
  const auto active = m_watcher->watch(activeWorkspaceTabProvider);
  m_sharedShown = shared.has_value();
  if (shared) {
    const QString key = shared->id.toString();
    // Books are compared by id, so a change to other data of the same book keeps the existing
    // view.
    if (!m_sharedView || key != m_sharedKey) {
      if (m_sharedView) m_sharedView->deleteLater();
      const auto builder = m_ref->read(sharedBookViewBuilderProvider);
      QWidget* view = builder ? builder(*m_ref, *shared, m_sharedHolder) : nullptr;
      if (!view) view = new WorkspaceTabMessage(themeOf(m_ref), QStringLiteral("Shared books open here in a later version of Quorvanta Studio."), m_sharedHolder);
      m_sharedHolder->layout()->addWidget(view);
      m_sharedView = view;
      m_sharedKey = key;
    }
    m_stack->setCurrentWidget(m_sharedHolder);
    return;
  }
  if (m_sharedView) {
    m_sharedView->deleteLater();
    // The view lives on until the event loop deletes it, so m_sharedView can still be set at the
    // next render(). The empty key makes the same book get a new view then, instead of the dying
    // one.
    m_sharedKey.clear();
  }
  m_stack->setCurrentWidget(m_row);
  const bool narrow = isMobileWidth(window()->width());
  // Distraction-free mode wins over everything else; a narrow window shows the bar even when the
  // tree is not collapsed.
  const Mode mode = distractionFree ? Mode::tabsOnly : (collapsed || narrow) ? Mode::collapsedBar : Mode::treePair;
  // Mode::none is not a result of the line above, so the first pass arranges in any case. The
  // narrow flag is compared as well because the bar's button differs: a collapsed wide window that
  // becomes narrow keeps its mode but needs the button that opens the sheet.
  if (mode != m_mode || narrow != m_narrow) arrange(mode, narrow);
  const bool manuscript = active && isManuscriptTabKind(active->kind);
  m_toolbar->setNarrow(narrow);
  m_toolbar->setVisible(!distractionFree && manuscript);
  // Focus is asked for once, at the first render that shows the row, and not taken from a widget
  // that already has it.
  if (!m_focusAsked) {
    m_focusAsked = true;
    if (!QApplication::focusWidget()) setFocus(Qt::OtherFocusReason);
  }
}

// Takes the old left part away and builds the one for the new mode. The tab view goes back to the
// row first, because a splitter deletes its children with itself. Each branch ends with show(),
// since setParent() hides a widget.
void WorkspaceSection::arrange(Mode mode, bool narrow) {
  const Theme& theme = themeOf(m_ref);
  auto* row = static_cast<QHBoxLayout*>(m_row->layout());
  // The tab area moves between the row and the tree pair; its contents stay alive.
  if (m_tabView->parentWidget() != m_row) {
    m_tabView->setParent(m_row);
    row->insertWidget(0, m_tabView, 1);
  }
  // Deletion is deferred because the bar's own button may have started this change, with its click
  // handler still on the stack. The pointer is cleared at once, so m_left does not refer to a
  // widget on its way out.
  if (m_left) {
    row->removeWidget(m_left);
    m_left->hide();
    m_left->deleteLater();  // the tree's width goes with the pair
    m_left = nullptr;
  }
  m_mode = mode;
  m_narrow = narrow;
  if (mode == Mode::tabsOnly) {
    m_tabView->show();
    return;
  }
  if (mode == Mode::collapsedBar) {
    auto* bar = new QWidget(m_row);
    bar->setObjectName(QStringLiteral("collapsedTreeBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setFixedWidth(workspace_section_detail::kCollapsedBarWidth);
    bar->setStyleSheet(QStringLiteral("#collapsedTreeBar { background: %1; border-right: 1px solid rgba(255, 255, 255, 20); }")
                           .arg(workspace_section_detail::interfaceBlueCss(themeOf(m_ref))));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    auto* button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("collapsedTreeButton"));
    button->setAutoRaise(true);
    button->setIconSize(QSize(18, 18));
    button->setIcon(materialIcon(narrow ? QStringLiteral("menu") : QStringLiteral("chevron_right"),
                                 workspace_section_detail::iconColor(), 18));
    button->setToolTip(narrow ? QStringLiteral("Open file tree") : QStringLiteral("Expand sidebar"));
    // On a narrow window the button opens the sheet and leaves treeCollapsedProvider alone; on a
    // wide one it flips that provider, which render() watches.
    if (narrow) {
      connect(button, &QToolButton::clicked, this, [this] { openTreeSheet(); });
    } else {
      connect(button, &QToolButton::clicked, this, [this] { m_ref->notifier(treeCollapsedProvider).toggle(); });
    }
    column->addStretch(1);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    row->insertWidget(0, bar);
    m_left = bar;
    m_tabView->show();
    return;
  }
  auto* pair = new QSplitter(Qt::Horizontal, m_row);
  pair->setObjectName(QStringLiteral("workspaceTreePair"));
  pair->setChildrenCollapsible(false);
  pair->setHandleWidth(3);
  pair->setStyleSheet(QStringLiteral("QSplitter#workspaceTreePair::handle { background: %1; }").arg(theme.surface2.name()));
  QWidget* tree = workspace_section_detail::buildTree(*m_ref, pair);
  tree->setMinimumWidth(workspace_section_detail::kTreeMinWidth);
  tree->setMaximumWidth(workspace_section_detail::kTreeMaxWidth);
  pair->addWidget(tree);
  // The tab view leaves the row's layout before the splitter becomes its parent, so just one of
  // them manages its geometry.
  row->removeWidget(m_tabView);
  pair->addWidget(m_tabView);
  // Extra width goes to the tab area, and the tree keeps its width when the window grows.
  pair->setStretchFactor(0, 0);
  pair->setStretchFactor(1, 1);
  // A row 1280 pixels wide is split into 320 and 960. Before the first layout the row can be
  // narrower than the tree, and qMax keeps the second size positive.
  pair->setSizes({workspace_section_detail::kTreeWidth, qMax(1, m_row->width() - workspace_section_detail::kTreeWidth)});
  row->insertWidget(0, pair, 1);
  m_left = pair;
  m_tabView->show();
}

void WorkspaceSection::openTreeSheet() {
  // m_sheet is a QPointer, so it becomes null when the sheet deletes itself and the next click can
  // open a new one.
  if (m_sheet) return;
  m_sheet = new workspace_section_detail::TreeSheet(*m_ref, window());
}

void WorkspaceSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only crossing the narrow limit matters here. While a shared book is shown, render() returns
  // before it updates m_narrow; the row catches up when the book closes.
  if (isMobileWidth(window()->width()) != m_narrow) render();
}

// The previous notice is hidden first, so a newer event replaces it. Without unsaved changes the
// message merely informs; with them, nothing is reloaded until the action bumps the tab's nonce.
void WorkspaceSection::onLiveReload(const QString& tabId, const QString& label, bool hasUnsavedChanges) {
  SnackBarHost::hideCurrent(this);
  if (!hasUnsavedChanges) {
    SnackBarHost::showMessage(this, label + QStringLiteral(" updated elsewhere — reloaded."), std::chrono::seconds(3));
    return;
  }
  std::weak_ptr<state::Ref> weak = m_ref;
  // Stays until answered or replaced: the author decides whether the unsaved edits go.
  SnackBarHost::showAction(
      this, label + QStringLiteral(" was updated on the server. Reload to discard your unsaved changes and see the latest?"),
      QStringLiteral("Reload"),
      [weak, tabId] {
        if (auto ref = weak.lock()) ref->notifier(tabReloadNonceProvider).bump(tabId);
      },
      std::chrono::seconds(10), /*sticky=*/true);
}

// Providers are read, not watched, because the values matter for this one key press. The result is
// for callers that need an answer; eventFilter() ignores it.
bool WorkspaceSection::handleKeyPress(int key, Qt::KeyboardModifiers modifiers) {
  const auto active = m_ref->read(activeWorkspaceTabProvider);
  WorkspaceShortcutContext context;
  context.distractionFree = m_ref->read(distractionFreeModeProvider);
  context.manuscriptTab = active && isManuscriptTabKind(active->kind);
  const WorkspaceShortcut shortcut = matchWorkspaceShortcut(key, modifiers, context);
  auto& controller = m_ref->notifier(workspaceControllerProvider);
  using A = WorkspaceShortcutAction;
  switch (shortcut.action) {
    case A::none: break;
    case A::leaveDistractionFree: m_ref->notifier(distractionFreeModeProvider).disable(); break;
    case A::nextTab: controller.cycle(1); break;
    case A::previousTab: controller.cycle(-1); break;
    case A::closeActiveTab:
      // The id is copied out of the state, because closeTab() changes that state. Without an
      // active tab nothing happens, though the shortcut still counts as used.
      if (const auto id = controller.state().activeTabId) controller.closeTab(*id);
      break;
    case A::toggleTree: m_ref->notifier(treeCollapsedProvider).toggle(); break;
    case A::toggleDistractionFree: m_ref->notifier(distractionFreeModeProvider).toggle(); break;
    case A::openSearch: m_requests->requestSearch(); break;
    case A::openTrackChanges: m_requests->requestTrackChanges(); break;
    case A::openComments: m_requests->requestComments(); break;
    case A::jumpToTab: controller.jumpTo(shortcut.position); break;
    case A::toggleToolbar: m_requests->requestToolbarToggle(); break;
    // The tool can be dereferenced unchecked: the shortcut table sets it whenever the action is
    // openTool.
    case A::openTool: m_requests->requestTool(*shortcut.tool); break;
  }
  return shortcut.used;
}

bool WorkspaceSection::eventFilter(QObject* watched, QEvent* event) {
  // An application filter sees a key once for the window and again for every widget it propagates
  // through (an editor that ignores Ctrl+Tab passes it to its parents). Acting on the window's copy
  // alone handles each key once, before the focused control, which still receives it.
  if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
    auto* key = static_cast<QKeyEvent*>(event);
    handleKeyPress(key->key(), key->modifiers());
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv
