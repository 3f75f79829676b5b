#pragma once

// The dialogs and writes of other areas that the project tree's menus run: world building, timelines,
// planning folders, seasons and episodes, picture and comic books, book preview and formatting
// themes, and the deletion of matter pages. Each area's feature registers its steps here from its own
// folder (its register function, called once by studio/app at start-up); the planning items' own
// steps are registered by kind (planning_kind_registry.h). The tree runs them through the functions
// of `tree_services` below: a step nobody registered, a dialog's as well as a write's, fails with a
// NotAvailableError ("World building is not available yet."), which the author reads as it stands.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/front_matter_page.h"
#include "client/protocol/definitions/planning_folder.h"
#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_type.h"
#include "platform/async/task_fwd.h"
#endif
#include "platform/state/shared_ref.h"
#include "studio/frame/workspace_tabs/tree_item_kinds.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qv {

struct TreeWorldNodeChoice {
  QString name;
  WorldNodeType type = WorldNodeType::character;
};

// What the new-timeline dialog answers (name, coordinates) before the timeline is built.
struct NewTimelineResult {
  QString name;
  TimelineCoordinateMode coordinateMode = TimelineCoordinateMode::timestamp;
  std::optional<Timestamp> startTimestamp{};
  std::optional<Timestamp> endTimestamp{};
  std::optional<double> startValue{};
  std::optional<double> endValue{};
  std::optional<QString> valuePrefix{};
  std::optional<QString> valueSuffix{};
};

// A new timeline (fresh id, no lanes or events) built from the dialog's answer.
Timeline newWorkspaceTimeline(std::optional<Uuid> folderId, Uuid projectId, const NewTimelineResult& result,
                              Timestamp now);

using TreeAnchor = QPointer<QWidget>;

// World building. Dialogs answer none when cancelled.
struct TreeWorldBuildingSteps {
  std::function<QCoro::Task<std::optional<TreeWorldNodeChoice>>(TreeAnchor anchor, state::SharedRef ref,
                                                                WorldNodeType preselected)>
      askNode;
  std::function<QCoro::Task<std::optional<QString>>(TreeAnchor anchor, state::SharedRef ref)> askFolderName;
  std::function<QCoro::Task<void>(state::SharedRef ref, WorldNode node)> createNode;
  std::function<QCoro::Task<void>(state::SharedRef ref, WorldNode node)> deleteNode;
  std::function<QCoro::Task<void>(TreeAnchor anchor, state::SharedRef ref, WorldNode node)> renameFolder;
  std::function<QCoro::Task<void>(TreeAnchor anchor, state::SharedRef ref, Uuid projectId)> openTemplateManager;
};

// The tree's own New Timeline: the dialog only asks; the tree builds the timeline and adds it.
struct TreeTimelineSteps {
  std::function<QCoro::Task<std::optional<NewTimelineResult>>(TreeAnchor anchor, state::SharedRef ref)> askNew;
  std::function<QCoro::Task<void>(state::SharedRef ref, Uuid projectId, Timeline timeline)> add;
};

struct TreePlanningFolderSteps {
  std::function<QCoro::Task<std::optional<QString>>(TreeAnchor anchor, state::SharedRef ref)> askName;
  std::function<QCoro::Task<void>(state::SharedRef ref, PlanningFolder folder)> create;
  std::function<QCoro::Task<void>(state::SharedRef ref, PlanningFolder folder)> update;
  std::function<QCoro::Task<void>(state::SharedRef ref, PlanningFolder folder)> remove;
  std::function<QCoro::Task<void>(TreeAnchor anchor, state::SharedRef ref, PlanningFolder folder)> rename;
};

struct TreeScreenplaySteps {
  std::function<QCoro::Task<void>(state::SharedRef ref, Uuid projectId, Uuid seasonId, std::int64_t sortOrder)>
      moveSeason;
  std::function<QCoro::Task<void>(state::SharedRef ref, Uuid episodeId, Uuid projectId, std::int64_t sortOrder)>
      moveEpisode;
  std::function<QCoro::Task<void>(state::SharedRef ref, Uuid projectId, Uuid seasonId)> deleteSeason;
  std::function<QCoro::Task<void>(state::SharedRef ref, Uuid episodeId, Uuid projectId)> deleteEpisode;
};

struct TreePictureBookSteps {
  std::function<QCoro::Task<std::optional<TreeCreatedItem>>(TreeAnchor anchor, state::SharedRef ref, Uuid projectId)>
      create;
  // Appends a spread holding one new page to the latest layout; answers the new page's id.
  std::function<QCoro::Task<Uuid>(state::SharedRef ref, Uuid pictureBookId)> addPage;
  // Removes the page from the latest layout. None when no spread holds it; else the first page left
  // (none inside when no page is left).
  std::function<QCoro::Task<std::optional<std::optional<Uuid>>>(state::SharedRef ref, Uuid pictureBookId, Uuid pageId)>
      deletePage;
};

struct TreeComicBookSteps {
  std::function<QCoro::Task<std::optional<TreeCreatedItem>>(TreeAnchor anchor, state::SharedRef ref, Uuid projectId)>
      create;
};

// Books and their matter pages, each served by its own feature.
using TreeBookPreviewStep =
    std::function<QCoro::Task<void>(TreeAnchor anchor, state::SharedRef ref, Book book, Draft draft)>;
using TreeBookFormatStep = std::function<QCoro::Task<void>(TreeAnchor anchor, state::SharedRef ref, Book book)>;
using TreeMatterPageDeletion =
    std::function<QCoro::Task<void>(state::SharedRef ref, FrontMatterPage page, QString bookTitle)>;

// Each replaces what was registered for its area before.
void registerTreeWorldBuilding(TreeWorldBuildingSteps steps);
void registerTreeTimelines(TreeTimelineSteps steps);
void registerTreePlanningFolders(TreePlanningFolderSteps steps);
void registerTreeScreenplay(TreeScreenplaySteps steps);
void registerTreePictureBooks(TreePictureBookSteps steps);
void registerTreeComicBooks(TreeComicBookSteps steps);
void registerTreeBookPreview(TreeBookPreviewStep step);
void registerTreeBookFormat(TreeBookFormatStep step);
void registerTreeMatterPageDeletion(TreeMatterPageDeletion step);

// The item a New dialog answered with, for the tree to select and open: none when the author cancelled.
template <class Created>
QCoro::Task<std::optional<TreeCreatedItem>> treeItemCreatedBy(QCoro::Task<std::optional<Created>> asking) {
  const std::optional<Created> created = co_await std::move(asking);
  if (!created) co_return std::nullopt;
  co_return TreeCreatedItem{created->id, created->title};
}

// The areas with a step nobody registered ("world building"), for the start-up's own checks.
QStringList treeAreasNotRegistered();

// For tests: keeps the areas' registrations as they stand and puts them back when it ends; `cleared`
// starts the test with none (the planning kinds have their own scope, PlanningKindsScope).
class TreeServicesScope {
 public:
  explicit TreeServicesScope(bool cleared = false);
  ~TreeServicesScope();
  TreeServicesScope(const TreeServicesScope&) = delete;
  TreeServicesScope& operator=(const TreeServicesScope&) = delete;

 private:
  std::shared_ptr<void> m_saved;
};

// What the tree runs: the registered step, or the area's "not available yet".
namespace tree_services {

QCoro::Task<std::optional<TreeWorldNodeChoice>> askWorldNode(QWidget* anchor, state::SharedRef ref,
                                                             WorldNodeType preselected);
QCoro::Task<std::optional<QString>> askWorldFolderName(QWidget* anchor, state::SharedRef ref);
QCoro::Task<void> createWorldNode(state::SharedRef ref, WorldNode node);
QCoro::Task<void> deleteWorldNode(state::SharedRef ref, WorldNode node);
QCoro::Task<void> renameWorldFolder(QWidget* anchor, state::SharedRef ref, WorldNode node);
QCoro::Task<void> openTemplateManager(QWidget* anchor, state::SharedRef ref, Uuid projectId);

// The planning kinds run the steps their features registered (planning_kind_registry.h).
QCoro::Task<std::optional<TreeCreatedItem>> newPlanningItem(QWidget* anchor, state::SharedRef ref,
                                                            TreePlanningKind kind, Uuid projectId);
// Looks the item up and shows its rename dialog; nothing when it is not found.
QCoro::Task<void> renamePlanningItem(QWidget* anchor, state::SharedRef ref, TreePlanningKind kind, Uuid id,
                                     Uuid projectId);
// Looks the item up (nothing when not found) and deletes it.
QCoro::Task<void> deletePlanningItem(state::SharedRef ref, TreePlanningKind kind, Uuid id, Uuid projectId);
// Looks the item up and writes it with `folderId`, also when it already sits there.
QCoro::Task<void> moveItemToFolder(state::SharedRef ref, TreePlanningKind kind, Uuid id, Uuid projectId,
                                   std::optional<Uuid> folderId);

QCoro::Task<std::optional<NewTimelineResult>> askNewTimeline(QWidget* anchor, state::SharedRef ref);
QCoro::Task<void> addTimeline(state::SharedRef ref, Uuid projectId, Timeline timeline);

QCoro::Task<std::optional<QString>> askPlanningFolderName(QWidget* anchor, state::SharedRef ref);
QCoro::Task<void> createPlanningFolder(state::SharedRef ref, PlanningFolder folder);
QCoro::Task<void> updatePlanningFolder(state::SharedRef ref, PlanningFolder folder);
QCoro::Task<void> deletePlanningFolder(state::SharedRef ref, PlanningFolder folder);
QCoro::Task<void> renamePlanningFolder(QWidget* anchor, state::SharedRef ref, PlanningFolder folder);

QCoro::Task<void> moveSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId, std::int64_t sortOrder);
QCoro::Task<void> moveEpisode(state::SharedRef ref, Uuid episodeId, Uuid projectId, std::int64_t sortOrder);
QCoro::Task<void> deleteSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId);
QCoro::Task<void> deleteEpisode(state::SharedRef ref, Uuid episodeId, Uuid projectId);

QCoro::Task<std::optional<TreeCreatedItem>> newPictureBook(QWidget* anchor, state::SharedRef ref, Uuid projectId);
QCoro::Task<std::optional<TreeCreatedItem>> newComicBook(QWidget* anchor, state::SharedRef ref, Uuid projectId);
QCoro::Task<Uuid> addPictureBookPage(state::SharedRef ref, Uuid pictureBookId);
QCoro::Task<std::optional<std::optional<Uuid>>> deletePictureBookPage(state::SharedRef ref, Uuid pictureBookId,
                                                                      Uuid pageId);

QCoro::Task<void> previewBook(QWidget* anchor, state::SharedRef ref, Book book, Draft draft);
QCoro::Task<void> bookFormat(QWidget* anchor, state::SharedRef ref, Book book);
QCoro::Task<void> deleteMatterPage(state::SharedRef ref, FrontMatterPage page, QString bookTitle);

}  // namespace tree_services

}  // namespace qv
