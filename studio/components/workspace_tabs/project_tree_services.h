#pragma once

// The dialogs and writes of other areas that the project tree's menus run: world building, the
// planning tools and their folders, seasons and episodes, picture and comic books, book preview and
// formatting themes, and the deletion of matter pages. Each area overrides the provider with its own
// implementation when it lands; until then every default, a dialog's as well as a write's, fails with
// a NotAvailableError ("Mind maps are not available yet."), which the author reads as it stands.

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
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"
#include "studio/components/workspace_tabs/tree_item_kinds.h"

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace qv {

namespace state {
class Ref;
}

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

class ProjectTreeServices {
 public:
  virtual ~ProjectTreeServices() = default;

  // World building. Dialogs answer none when cancelled.
  virtual QCoro::Task<std::optional<TreeWorldNodeChoice>> askWorldNode(QWidget* anchor, state::SharedRef ref,
                                                                       WorldNodeType preselected);
  virtual QCoro::Task<std::optional<QString>> askWorldFolderName(QWidget* anchor, state::SharedRef ref);
  virtual QCoro::Task<void> createWorldNode(state::SharedRef ref, WorldNode node);
  virtual QCoro::Task<void> deleteWorldNode(state::SharedRef ref, WorldNode node);
  virtual QCoro::Task<void> renameWorldFolder(QWidget* anchor, state::SharedRef ref, WorldNode node);
  virtual QCoro::Task<void> openTemplateManager(QWidget* anchor, state::SharedRef ref, Uuid projectId);

  // Planning items. By default each kind runs the steps its feature registered
  // (planning_kind_registry.h) and says it is not available yet without one. The timeline dialog
  // only asks; the tree builds the timeline and adds it.
  virtual QCoro::Task<std::optional<TreeCreatedItem>> newPlanningItem(QWidget* anchor, state::SharedRef ref,
                                                                      TreePlanningKind kind, Uuid projectId);
  virtual QCoro::Task<std::optional<NewTimelineResult>> askNewTimeline(QWidget* anchor, state::SharedRef ref);
  virtual QCoro::Task<void> addTimeline(state::SharedRef ref, Uuid projectId, Timeline timeline);
  // Looks the item up and shows its rename dialog; nothing when it is not found.
  virtual QCoro::Task<void> renamePlanningItem(QWidget* anchor, state::SharedRef ref, TreePlanningKind kind, Uuid id,
                                               Uuid projectId);
  // Looks the item up (nothing when not found) and deletes it.
  virtual QCoro::Task<void> deletePlanningItem(state::SharedRef ref, TreePlanningKind kind, Uuid id, Uuid projectId);
  // Looks the item up and writes it with `folderId`, also when it already sits there.
  virtual QCoro::Task<void> moveItemToFolder(state::SharedRef ref, TreePlanningKind kind, Uuid id, Uuid projectId,
                                             std::optional<Uuid> folderId);
  virtual QCoro::Task<std::optional<QString>> askPlanningFolderName(QWidget* anchor, state::SharedRef ref);
  virtual QCoro::Task<void> createPlanningFolder(state::SharedRef ref, PlanningFolder folder);
  virtual QCoro::Task<void> updatePlanningFolder(state::SharedRef ref, PlanningFolder folder);
  virtual QCoro::Task<void> deletePlanningFolder(state::SharedRef ref, PlanningFolder folder);
  virtual QCoro::Task<void> renamePlanningFolder(QWidget* anchor, state::SharedRef ref, PlanningFolder folder);

  // Seasons and episodes.
  virtual QCoro::Task<void> moveSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId, std::int64_t sortOrder);
  virtual QCoro::Task<void> moveEpisode(state::SharedRef ref, Uuid episodeId, Uuid projectId, std::int64_t sortOrder);
  virtual QCoro::Task<void> deleteSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId);
  virtual QCoro::Task<void> deleteEpisode(state::SharedRef ref, Uuid episodeId, Uuid projectId);

  // Picture and comic books.
  virtual QCoro::Task<std::optional<TreeCreatedItem>> newPictureBook(QWidget* anchor, state::SharedRef ref, Uuid projectId);
  virtual QCoro::Task<std::optional<TreeCreatedItem>> newComicBook(QWidget* anchor, state::SharedRef ref, Uuid projectId);
  // Appends a spread holding one new page to the latest layout; answers the new page's id.
  virtual QCoro::Task<Uuid> addPictureBookPage(state::SharedRef ref, Uuid pictureBookId);
  // Removes the page from the latest layout. None when no spread holds it; else the first page left
  // (none inside when no page is left).
  virtual QCoro::Task<std::optional<std::optional<Uuid>>> deletePictureBookPage(state::SharedRef ref, Uuid pictureBookId,
                                                                                Uuid pageId);

  // Books and their matter pages.
  virtual QCoro::Task<void> previewBook(QWidget* anchor, state::SharedRef ref, Book book, Draft draft);
  virtual QCoro::Task<void> bookFormat(QWidget* anchor, state::SharedRef ref, Book book);
  virtual QCoro::Task<void> deleteMatterPage(state::SharedRef ref, FrontMatterPage page, QString bookTitle);
};

extern const state::Provider<std::shared_ptr<ProjectTreeServices>> projectTreeServicesProvider;

}  // namespace qv
