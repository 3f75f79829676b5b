#pragma once

// The project tree column of the Workspace section: a header with the project's name, then the Books
// (or Scripts), World Building and Planning trees in a vertical resizable stack. Each section pane
// collapses to a bar; rows are selected by id, opened in workspace tabs, navigated by keyboard and
// offer context menus. Open nodes, collapsed sections and pane sizes are kept per project.

#include "platform/core/uuid.h"
#include "studio/project/project_tree_host.h"
#include "studio/project/project_tree_model.h"
#include "studio/project/project_tree_structure.h"

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QLabel;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeView;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state
class Clock;
class TimerHandle;
class ProjectTreeItemModel;
class ProjectTreeCommands;

class WorkspaceTree : public ProjectTreeHost {
  Q_OBJECT
 public:
  explicit WorkspaceTree(state::Ref& ref, QWidget* parent = nullptr);
  ~WorkspaceTree() override;

  using VisibleNode = TreeVisibleNode;

  // What the keyboard, the menus and the tests work with.
  std::vector<VisibleNode> visibleNodes() const;
  std::optional<Uuid> selectedId() const { return m_selectedId; }
  void select(TreeSection section, const QModelIndex& index);
  void tap(TreeSection section, const QModelIndex& index);
  void doubleTap(TreeSection section, const QModelIndex& index);
  void toggle(TreeSection section, const QModelIndex& index);
  void openTab(const WSNode& node) override;
  void navigateBy(int step);
  void activateSelected();
  void toggleSection(TreeSection section);
  // The selected row when it is visible and has an id.
  std::optional<VisibleNode> selectedVisibleNode() const override;

  bool isSectionCollapsed(TreeSection section) const { return m_collapsed.contains(section); }
  int sectionWeight(TreeSection section) const { return m_weights[std::size_t(section)]; }
  const QSet<QString>& expandedKeys() const { return m_expandedKeys; }
  const ProjectTreeNode& root(TreeSection section) const { return m_roots[std::size_t(section)]; }
  ProjectTreeItemModel* model(TreeSection section) const override;
  QTreeView* view(TreeSection section) const;
  QSplitter* splitter() const { return m_splitter; }
  ProjectTreeCommands& commands() { return *m_commands; }
  state::Ref& ref() override { return *m_ref; }
  // What a dragged row carries: its section's name and its key.
  static QString dragMimeType();
  // How many times each section's view was replaced (a new view); tests read it.
  int viewGeneration(TreeSection section) const { return m_viewGeneration[std::size_t(section)]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Pane;
  void scheduleRender();
  void render();
  void buildSectionStack(QWidget* parent);
  void loadSectionState(const Uuid& projectId);
  void applyPaneLayout();
  void applyExpansion(TreeSection section);
  void expandLevel(TreeSection section, const QModelIndex& parent);
  void recordExpansion(TreeSection section, const QModelIndex& index, bool open);
  void saveExpansion();
  void onSplitterMoved();
  void saveSizes();
  void showSectionMenu(TreeSection section, QToolButton* button);
  std::optional<Uuid> currentProjectId() const;
  std::optional<TreeSection> sectionOfView(QObject* object) const;
  // The keyboard's row: the selected one, or the id-less row last selected; `all` gets the visible rows.
  std::optional<VisibleNode> keyboardNode(std::vector<VisibleNode>* all) const;
  bool handleViewportMouse(TreeSection section, QEvent* event);
  bool handleViewportDrag(TreeSection section, QEvent* event);
  void startDrag(TreeSection section, const QModelIndex& index);

  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher = nullptr;
  Clock* m_clock = nullptr;
  std::unique_ptr<ProjectTreeCommands> m_commands;
  QStackedWidget* m_pages = nullptr;
  QLabel* m_noProject = nullptr;
  QWidget* m_content = nullptr;
  QLabel* m_title = nullptr;
  QStackedWidget* m_body = nullptr;
  QWidget* m_spinner = nullptr;
  QSplitter* m_splitter = nullptr;
  std::array<std::unique_ptr<Pane>, 3> m_panes;
  std::array<ProjectTreeNode, 3> m_roots;
  std::array<std::optional<Uuid>, 3> m_viewProject;
  std::array<int, 3> m_viewGeneration{0, 0, 0};
  std::array<int, 3> m_weights{100, 100, 100};
  QSet<TreeSection> m_collapsed;
  QSet<QString> m_expandedKeys;
  TreeSignatureTracker m_signatures;
  std::optional<Uuid> m_selectedId;
  std::optional<std::pair<TreeSection, QString>> m_cursor;
  std::optional<Uuid> m_loadedProjectId;
  bool m_screenplayProject = false;
  bool m_renderQueued = false;
  bool m_applying = false;
  std::unique_ptr<TimerHandle> m_resizeTimer;
  std::unique_ptr<TimerHandle> m_tapTimer;
  std::optional<std::pair<TreeSection, QPersistentModelIndex>> m_pressed;
  QPoint m_pressPos;
};

inline size_t qHash(TreeSection section, size_t seed = 0) { return ::qHash(int(section), seed); }

}  // namespace qv
