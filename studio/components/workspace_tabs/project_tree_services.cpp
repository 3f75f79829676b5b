#include "studio/components/workspace_tabs/project_tree_services.h"

#include "platform/core/not_available.h"
#include "studio/components/dialogs/planning_name_dialogs.h"
#include "studio/providers/planning_folder_provider.h"

namespace qv {

namespace project_tree_services {
namespace {

[[noreturn]] void notAvailable(const QString& what) {
  throw Error(what + QStringLiteral(" is not available in this version"));
}

}  // namespace
}  // namespace project_tree_services


QCoro::Task<std::optional<TreeWorldNodeChoice>> ProjectTreeServices::askWorldNode(QWidget*, state::SharedRef, WorldNodeType) {
  co_return std::nullopt;
}
QCoro::Task<std::optional<QString>> ProjectTreeServices::askWorldFolderName(QWidget*, state::SharedRef) {
  co_return std::nullopt;
}
QCoro::Task<void> ProjectTreeServices::createWorldNode(state::SharedRef, WorldNode) {
  project_tree_services::notAvailable(QStringLiteral("World building"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::deleteWorldNode(state::SharedRef, WorldNode) {
  project_tree_services::notAvailable(QStringLiteral("World building"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::renameWorldFolder(QWidget*, state::SharedRef, WorldNode) { co_return; }
QCoro::Task<void> ProjectTreeServices::openTemplateManager(QWidget*, state::SharedRef, Uuid) { co_return; }

QCoro::Task<std::optional<TreeCreatedItem>> ProjectTreeServices::newPlanningItem(QWidget*, state::SharedRef,
                                                                                 TreePlanningKind, Uuid) {
  co_return std::nullopt;
}
QCoro::Task<std::optional<NewTimelineResult>> ProjectTreeServices::askNewTimeline(QWidget*, state::SharedRef) {
  co_return std::nullopt;
}
QCoro::Task<void> ProjectTreeServices::addTimeline(state::SharedRef, Uuid, Timeline) {
  project_tree_services::notAvailable(QStringLiteral("Timelines"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::renamePlanningItem(QWidget*, state::SharedRef, TreePlanningKind, Uuid, Uuid) {
  co_return;
}
QCoro::Task<void> ProjectTreeServices::deletePlanningItem(state::SharedRef, TreePlanningKind, Uuid, Uuid) {
  project_tree_services::notAvailable(QStringLiteral("Planning"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::moveItemToFolder(state::SharedRef, TreePlanningKind, Uuid, Uuid, std::optional<Uuid>) {
  project_tree_services::notAvailable(QStringLiteral("Planning"));
  co_return;
}
// Planning folders are served by their own store and dialogs.
QCoro::Task<std::optional<QString>> ProjectTreeServices::askPlanningFolderName(QWidget* anchor, state::SharedRef ref) {
  return NewPlanningFolderDialog::show(anchor, *ref);
}
QCoro::Task<void> ProjectTreeServices::createPlanningFolder(state::SharedRef ref, PlanningFolder folder) {
  auto write = PlanningFolderActions::createFolder(ref, std::move(folder));
  co_await std::move(write);
}
QCoro::Task<void> ProjectTreeServices::updatePlanningFolder(state::SharedRef ref, PlanningFolder folder) {
  auto write = PlanningFolderActions::updateFolder(ref, std::move(folder));
  co_await std::move(write);
}
QCoro::Task<void> ProjectTreeServices::deletePlanningFolder(state::SharedRef ref, PlanningFolder folder) {
  auto write = PlanningFolderActions::deleteFolder(ref, std::move(folder));
  co_await std::move(write);
}
QCoro::Task<void> ProjectTreeServices::renamePlanningFolder(QWidget* anchor, state::SharedRef ref, PlanningFolder folder) {
  auto shown = RenamePlanningFolderDialog::show(anchor, *ref, std::move(folder));
  co_await std::move(shown);
}

QCoro::Task<void> ProjectTreeServices::moveSeason(state::SharedRef, Uuid, Uuid, std::int64_t) {
  project_tree_services::notAvailable(QStringLiteral("Moving seasons"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::moveEpisode(state::SharedRef, Uuid, Uuid, std::int64_t) {
  project_tree_services::notAvailable(QStringLiteral("Moving episodes"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::deleteSeason(state::SharedRef, Uuid, Uuid) {
  project_tree_services::notAvailable(QStringLiteral("Deleting seasons"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::deleteEpisode(state::SharedRef, Uuid, Uuid) {
  project_tree_services::notAvailable(QStringLiteral("Deleting episodes"));
  co_return;
}

QCoro::Task<std::optional<TreeCreatedItem>> ProjectTreeServices::newPictureBook(QWidget*, state::SharedRef, Uuid) {
  throw NotAvailableError::of(QStringLiteral("Picture books"));
  co_return std::nullopt;
}
QCoro::Task<std::optional<TreeCreatedItem>> ProjectTreeServices::newComicBook(QWidget*, state::SharedRef, Uuid) {
  throw NotAvailableError::of(QStringLiteral("Comic books"));
  co_return std::nullopt;
}
QCoro::Task<Uuid> ProjectTreeServices::addPictureBookPage(state::SharedRef, Uuid) {
  project_tree_services::notAvailable(QStringLiteral("The picture book studio"));
  co_return Uuid();
}
QCoro::Task<std::optional<std::optional<Uuid>>> ProjectTreeServices::deletePictureBookPage(state::SharedRef, Uuid, Uuid) {
  project_tree_services::notAvailable(QStringLiteral("The picture book studio"));
  co_return std::nullopt;
}

QCoro::Task<void> ProjectTreeServices::previewBook(QWidget*, state::SharedRef, Book, Draft) {
  throw NotAvailableError::of(QStringLiteral("Book previews"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::bookFormat(QWidget*, state::SharedRef, Book) {
  throw NotAvailableError::of(QStringLiteral("Formatting themes"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::deleteMatterPage(state::SharedRef, FrontMatterPage, QString) {
  project_tree_services::notAvailable(QStringLiteral("Deleting matter pages"));
  co_return;
}

// The start-up installs the studio's own services (studio/app/studio_tree_services). Until the picture
// and comic book studios, book preview and formatting themes land, their entries say they are not
// available yet.
const state::Provider<std::shared_ptr<ProjectTreeServices>> projectTreeServicesProvider(
    [](state::Ref&) { return std::make_shared<ProjectTreeServices>(); },
    {.name = QStringLiteral("projectTreeServicesProvider")});

}  // namespace qv
