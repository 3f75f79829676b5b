/*
 * Answers the project tree's requests by forwarding them to the dialogs, stores and actions of the
 * features that own them, adapting results on the way. The class adds no fields: each method gets
 * the ref it works with as an argument, so one object can serve calls that overlap. Methods whose
 * result already fits return the feature's task directly, while the others await it in order to
 * drop a value, reshape it or turn a refusal into an Error. studioTreeServicesOverride installs
 * the class behind projectTreeServicesProvider.
 */
#include "studio/app/studio_tree_services.h"

#include "platform/core/errors.h"
#include "studio/components/book_formats/book_format_dialog.h"
#include "studio/components/dialogs/entity/visual_book_dialogs.h"
#include "studio/import_export/book_preview_screen.h"
#include "studio/planning/world/new_world_node_dialog.h"
#include "studio/planning/world/world_folder_dialogs.h"
#include "studio/planning/world/world_node_template_manager.h"
#include "studio/planning/timeline/timeline_dialogs.h"
#include "studio/providers/manuscript_stores.h"
#include "studio/providers/picture_book_actions.h"
#include "studio/providers/world_node_store.h"
#include "studio/screenplay/screenplay_actions.h"
#include "studio/providers/timeline_provider.h"

#include <QPointer>

namespace qv {

QCoro::Task<void> StudioTreeServices::previewBook(QWidget* anchor, state::SharedRef ref, Book book, Draft draft) {
  return BookPreviewScreen::show(anchor, std::move(ref), std::move(book), std::move(draft));
}

QCoro::Task<void> StudioTreeServices::bookFormat(QWidget* anchor, state::SharedRef ref, Book book) {
  return BookFormatDialog::show(anchor, std::move(ref), std::move(book));
}

QCoro::Task<void> StudioTreeServices::deleteMatterPage(state::SharedRef ref, FrontMatterPage page, QString bookTitle) {
  // The page and title are moved into the action and must not be used afterwards. The task
  // returned to the tree carries no value, so a false result has to become an exception or the
  // tree would take the refusal for success. Errors thrown by the action itself pass through
  // unchanged.
  const bool deleted = co_await FrontMatterActions::deletePage(ref, std::move(page), std::move(bookTitle));
  if (!deleted) throw Error(QStringLiteral("The server did not delete the page."));
}

QCoro::Task<std::optional<TreeWorldNodeChoice>> StudioTreeServices::askWorldNode(QWidget* anchor, state::SharedRef ref,
                                                                                 WorldNodeType preselected) {
  const auto answer = co_await NewWorldNodeDialog::show(anchor, *ref, preselected);
  if (!answer) co_return std::nullopt;
  // Narrows the dialog's result to the tree's own type; creating the node is left to a later
  // createWorldNode call.
  co_return TreeWorldNodeChoice{answer->name, answer->type};
}

QCoro::Task<std::optional<QString>> StudioTreeServices::askWorldFolderName(QWidget* anchor, state::SharedRef ref) {
  return NewWorldFolderDialog::show(anchor, *ref);
}

QCoro::Task<void> StudioTreeServices::createWorldNode(state::SharedRef ref, WorldNode node) {
  // The node that createNode returns is dropped, so the tree learns only that the call succeeded
  // or threw.
  co_await WorldBuilderActions::createNode(ref, std::move(node));
}

QCoro::Task<void> StudioTreeServices::deleteWorldNode(state::SharedRef ref, WorldNode node) {
  // Same rule as for matter pages: false becomes an Error, because an empty task cannot report it
  // otherwise.
  const bool deleted = co_await WorldBuilderActions::deleteNode(ref, std::move(node));
  if (!deleted) throw Error(QStringLiteral("The server did not delete the node."));
}

QCoro::Task<void> StudioTreeServices::renameWorldFolder(QWidget* anchor, state::SharedRef ref, WorldNode node) {
  // Finishing without an error does not tell the caller whether the name was changed or the dialog
  // was cancelled.
  co_await RenameWorldFolderDialog::show(anchor, *ref, node);
}

QCoro::Task<void> StudioTreeServices::openTemplateManager(QWidget* anchor, state::SharedRef ref, Uuid projectId) {
  return WorldNodeTemplateManager::show(anchor, *ref, projectId, std::nullopt);
}

QCoro::Task<void> StudioTreeServices::moveSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId,
                                                 std::int64_t sortOrder) {
  co_await ScreenplayActions::moveSeason(ref, projectId, seasonId, sortOrder);
}

QCoro::Task<void> StudioTreeServices::moveEpisode(state::SharedRef ref, Uuid episodeId, Uuid projectId,
                                                  std::int64_t sortOrder) {
  // The order of the ids changes here: the tree passes the episode first, the action wants the
  // project first. Both are Uuid, so the compiler would accept them swapped.
  co_await ScreenplayActions::moveEpisode(ref, projectId, episodeId, sortOrder);
}

QCoro::Task<void> StudioTreeServices::deleteSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId) {
  co_await ScreenplayActions::deleteSeason(ref, projectId, seasonId);
}

QCoro::Task<void> StudioTreeServices::deleteEpisode(state::SharedRef ref, Uuid episodeId, Uuid projectId) {
  // The ids change places here as well, as in moveEpisode; deleteSeason above already receives
  // them in the action's order.
  co_await ScreenplayActions::deleteEpisode(ref, projectId, episodeId);
}

QCoro::Task<std::optional<NewTimelineResult>> StudioTreeServices::askNewTimeline(QWidget* anchor, state::SharedRef ref) {
  // Only asks. The caller builds the timeline from the answer and hands it to addTimeline, whereas
  // the palette's createTimeline does both in one go.
  return NewTimelineDialog::show(anchor, *ref);
}

QCoro::Task<void> StudioTreeServices::addTimeline(state::SharedRef ref, Uuid projectId, Timeline timeline) {
  auto add = TimelineActions::addTimeline(ref, projectId, std::move(timeline));
  // Waits until the timeline is stored, so a failed add reaches the tree, but drops the stored
  // copy.
  co_await std::move(add);
}

QCoro::Task<std::optional<TreeCreatedItem>> StudioTreeServices::newPictureBook(QWidget* anchor, state::SharedRef ref,
                                                                               Uuid projectId) {
  // The dialog creates the book itself and answers with the finished document, so no create call
  // follows; an empty answer means there is no new book to report to the tree.
  auto ask = NewPictureBookDialog::show(anchor, ref, projectId);
  const std::optional<PictureBookDocument> created = co_await std::move(ask);
  if (!created) co_return std::nullopt;
  co_return TreeCreatedItem{created->id, created->title};
}

QCoro::Task<std::optional<TreeCreatedItem>> StudioTreeServices::newComicBook(QWidget* anchor, state::SharedRef ref,
                                                                             Uuid projectId) {
  auto ask = NewComicBookDialog::show(anchor, ref, projectId);
  const std::optional<ComicBookDocument> created = co_await std::move(ask);
  if (!created) co_return std::nullopt;
  // Follows newPictureBook step by step, reducing the document to the id and title the tree asks
  // for.
  co_return TreeCreatedItem{created->id, created->title};
}

QCoro::Task<Uuid> StudioTreeServices::addPictureBookPage(state::SharedRef ref, Uuid pictureBookId) {
  return PictureBookActions::appendPage(ref, pictureBookId);
}

QCoro::Task<std::optional<std::optional<Uuid>>> StudioTreeServices::deletePictureBookPage(state::SharedRef ref,
                                                                                           Uuid pictureBookId,
                                                                                           Uuid pageId) {
  // Both levels of the optional are passed on untouched. An empty outer value and a filled one
  // that holds an empty Uuid are different answers, so a caller that tests only the outer level
  // does not yet know that there is an id to read.
  return PictureBookActions::removePage(ref, pictureBookId, pageId);
}

state::Override studioTreeServicesOverride() {
  // The factory ignores its ref, since each service method is handed one by its caller.
  return projectTreeServicesProvider.overrideWith(
      [](state::Ref&) -> std::shared_ptr<ProjectTreeServices> { return std::make_shared<StudioTreeServices>(); });
}

}  // namespace qv
