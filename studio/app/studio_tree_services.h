#pragma once

// The project tree's services as the studio serves them: each method the feature that owns it has
// landed is answered by that feature; the rest keep the tree's "not available" defaults. The planning
// items' steps are not here: each planning feature registers its own (planning_kind_registry.h).

#include "platform/state/shared_ref.h"

#include "studio/components/workspace_tabs/project_tree_services.h"

namespace qv {

class StudioTreeServices : public ProjectTreeServices {
 public:
  // The draft typeset as it would print, on a page of its own.
  QCoro::Task<void> previewBook(QWidget* anchor, state::SharedRef ref, Book book, Draft draft) override;
  // The "Formatting Theme" dialog of the book.
  QCoro::Task<void> bookFormat(QWidget* anchor, state::SharedRef ref, Book book) override;
  // Deletes through the manuscript stores; a page the server did not delete is a failure.
  QCoro::Task<void> deleteMatterPage(state::SharedRef ref, FrontMatterPage page, QString bookTitle) override;
  // World building: its dialogs and store. A delete the server refuses is a failure.
  QCoro::Task<std::optional<TreeWorldNodeChoice>> askWorldNode(QWidget* anchor, state::SharedRef ref,
                                                               WorldNodeType preselected) override;
  QCoro::Task<std::optional<QString>> askWorldFolderName(QWidget* anchor, state::SharedRef ref) override;
  QCoro::Task<void> createWorldNode(state::SharedRef ref, WorldNode node) override;
  QCoro::Task<void> deleteWorldNode(state::SharedRef ref, WorldNode node) override;
  QCoro::Task<void> renameWorldFolder(QWidget* anchor, state::SharedRef ref, WorldNode node) override;
  QCoro::Task<void> openTemplateManager(QWidget* anchor, state::SharedRef ref, Uuid projectId) override;
  // Seasons and episodes, through the screenplay store.
  QCoro::Task<void> moveSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId, std::int64_t sortOrder) override;
  QCoro::Task<void> moveEpisode(state::SharedRef ref, Uuid episodeId, Uuid projectId, std::int64_t sortOrder) override;
  QCoro::Task<void> deleteSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId) override;
  QCoro::Task<void> deleteEpisode(state::SharedRef ref, Uuid episodeId, Uuid projectId) override;
  // Timelines: the New Timeline dialog and the timeline store.
  QCoro::Task<std::optional<NewTimelineResult>> askNewTimeline(QWidget* anchor, state::SharedRef ref) override;
  QCoro::Task<void> addTimeline(state::SharedRef ref, Uuid projectId, Timeline timeline) override;
  // Picture and comic books: their New dialogs, and the page commands on the latest saved layout.
  QCoro::Task<std::optional<TreeCreatedItem>> newPictureBook(QWidget* anchor, state::SharedRef ref,
                                                             Uuid projectId) override;
  QCoro::Task<std::optional<TreeCreatedItem>> newComicBook(QWidget* anchor, state::SharedRef ref,
                                                           Uuid projectId) override;
  QCoro::Task<Uuid> addPictureBookPage(state::SharedRef ref, Uuid pictureBookId) override;
  QCoro::Task<std::optional<std::optional<Uuid>>> deletePictureBookPage(state::SharedRef ref, Uuid pictureBookId,
                                                                        Uuid pageId) override;
};

state::Override studioTreeServicesOverride();

}  // namespace qv
