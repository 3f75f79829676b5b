#pragma once

// The project tree's menus and the item commands behind them: the context menu of each row, the
// creation menus behind the section "+" buttons, F2 and Delete on the selected row, and the
// planning items' create, rename, delete and filing flows.

#include "studio/project/project_tree_model.h"

#include <QModelIndex>
#include <QPoint>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QMenu;
class QWidget;

namespace qv {

class ProjectTreeHost;

struct TreeMenuEntry {
  enum class Type { action, divider, submenu };
  Type type = Type::action;
  QString label;
  QString icon;
  std::function<void()> action;
  std::vector<TreeMenuEntry> children;
};

// The sort order a new matter page starts with: one past the highest of its placement, else 0.
std::int64_t initialMatterSortOrder(const std::vector<FrontMatterPage>& pages, bool backMatter);

class ProjectTreeCommands {
 public:
  explicit ProjectTreeCommands(ProjectTreeHost& tree);

  std::vector<TreeMenuEntry> menuEntriesFor(TreeSection section, const QModelIndex& index, const WSNode& node);
  // None for the Planning section, which has no "+" button.
  std::vector<TreeMenuEntry> sectionCreateEntries(TreeSection section);
  QString sectionTitle(TreeSection section) const;

  void showContextMenu(TreeSection section, const QModelIndex& index, const QPoint& globalPos);
  void showSectionMenu(TreeSection section, const QPoint& globalPos);
  // The menu as shown: a header line with `header` in capitals, then the entries. Owned by the caller.
  static QMenu* buildMenu(const QString& header, const std::vector<TreeMenuEntry>& entries, QWidget* parent);

  void deleteSelected();
  void renameSelected();
  void editCustomPage(const WSNode& node);
  // Files a dragged planning row under a category or folder row (the write is started, not awaited).
  void handleDrop(const WSNode& dragged, const WSNode& target);
  bool canDropOn(const WSNode& dragged, const WSNode& target);

 private:
  void startConfirmDelete(QString title, QString message, std::function<QCoro::Task<void>()> action);
  void deleteNode(const WSNode& node);
  void renameNode(const WSNode& node);
  void deleteBook(const WSNode& node);
  void movePart(const WSNode& node, bool up);
  // The ids of a draft's parts in their order; empty when the draft is not in the loaded project.
  std::vector<Uuid> orderedPartIds(const Uuid& draftId) const;
  void addCustomPage(const WSNode& node);
  void deleteCustomPage(const WSNode& node);
  void previewBook(const Uuid& bookId);
  void deleteWorldNode(const WSNode& node);
  void renameWorldFolder(const WSNode& node);
  void addWorldNode(const std::optional<WSNode>& parent, int childCount, bool folder,
                    std::optional<WorldNodeType> type);
  std::vector<TreeMenuEntry> worldAddEntries(const std::optional<WSNode>& parent, int childCount);
  void deletePlanning(const WSNode& node);
  void renamePlanning(const WSNode& node);
  void createPlanning(WSPlanningCat cat, std::optional<Uuid> folder);
  void addPlanningFolder(WSPlanningCat cat, std::optional<Uuid> parent);
  std::optional<Project> currentProject() const;
  QWidget* anchor() const;

  ProjectTreeHost& m_tree;
};

}  // namespace qv
