#include "studio/components/workspace_tabs/project_tree_services.h"

#include "platform/core/errors.h"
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


QCoro::Task<std::optional<TreeWorldNodeChoice>> ProjectTreeServices::askWorldNode(QWidget*, state::Ref&, WorldNodeType) {
  co_return std::nullopt;
}
QCoro::Task<std::optional<QString>> ProjectTreeServices::askWorldFolderName(QWidget*, state::Ref&) {
  co_return std::nullopt;
}
QCoro::Task<void> ProjectTreeServices::createWorldNode(state::Ref&, WorldNode) {
  project_tree_services::notAvailable(QStringLiteral("World building"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::deleteWorldNode(state::Ref&, WorldNode) {
  project_tree_services::notAvailable(QStringLiteral("World building"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::renameWorldFolder(QWidget*, state::Ref&, WorldNode) { co_return; }
QCoro::Task<void> ProjectTreeServices::openTemplateManager(QWidget*, state::Ref&, Uuid) { co_return; }

QCoro::Task<std::optional<TreeCreatedItem>> ProjectTreeServices::newPlanningItem(QWidget*, state::Ref&,
                                                                                 TreePlanningKind, Uuid) {
  co_return std::nullopt;
}
QCoro::Task<std::optional<NewTimelineResult>> ProjectTreeServices::askNewTimeline(QWidget*, state::Ref&) {
  co_return std::nullopt;
}
QCoro::Task<void> ProjectTreeServices::addTimeline(state::Ref&, Uuid, Timeline) {
  project_tree_services::notAvailable(QStringLiteral("Timelines"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::renamePlanningItem(QWidget*, state::Ref&, TreePlanningKind, Uuid, Uuid) {
  co_return;
}
QCoro::Task<void> ProjectTreeServices::deletePlanningItem(state::Ref&, TreePlanningKind, Uuid, Uuid) {
  project_tree_services::notAvailable(QStringLiteral("Planning"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::moveItemToFolder(state::Ref&, TreePlanningKind, Uuid, Uuid, std::optional<Uuid>) {
  project_tree_services::notAvailable(QStringLiteral("Planning"));
  co_return;
}
// Planning folders are served by their own store and dialogs.
QCoro::Task<std::optional<QString>> ProjectTreeServices::askPlanningFolderName(QWidget* anchor, state::Ref& ref) {
  return NewPlanningFolderDialog::show(anchor, ref);
}
QCoro::Task<void> ProjectTreeServices::createPlanningFolder(state::Ref& ref, PlanningFolder folder) {
  auto write = PlanningFolderActions::createFolder(ref, std::move(folder));
  co_await std::move(write);
}
QCoro::Task<void> ProjectTreeServices::updatePlanningFolder(state::Ref& ref, PlanningFolder folder) {
  auto write = PlanningFolderActions::updateFolder(ref, std::move(folder));
  co_await std::move(write);
}
QCoro::Task<void> ProjectTreeServices::deletePlanningFolder(state::Ref& ref, PlanningFolder folder) {
  auto write = PlanningFolderActions::deleteFolder(ref, std::move(folder));
  co_await std::move(write);
}
QCoro::Task<void> ProjectTreeServices::renamePlanningFolder(QWidget* anchor, state::Ref& ref, PlanningFolder folder) {
  auto shown = RenamePlanningFolderDialog::show(anchor, ref, std::move(folder));
  co_await std::move(shown);
}

QCoro::Task<void> ProjectTreeServices::moveSeason(state::Ref&, Uuid, Uuid, std::int64_t) {
  project_tree_services::notAvailable(QStringLiteral("Moving seasons"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::moveEpisode(state::Ref&, Uuid, Uuid, std::int64_t) {
  project_tree_services::notAvailable(QStringLiteral("Moving episodes"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::deleteSeason(state::Ref&, Uuid, Uuid) {
  project_tree_services::notAvailable(QStringLiteral("Deleting seasons"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::deleteEpisode(state::Ref&, Uuid, Uuid) {
  project_tree_services::notAvailable(QStringLiteral("Deleting episodes"));
  co_return;
}

QCoro::Task<std::optional<TreeCreatedItem>> ProjectTreeServices::newPictureBook(QWidget*, state::Ref&, Uuid) {
  co_return std::nullopt;
}
QCoro::Task<std::optional<TreeCreatedItem>> ProjectTreeServices::newComicBook(QWidget*, state::Ref&, Uuid) {
  co_return std::nullopt;
}
QCoro::Task<Uuid> ProjectTreeServices::addPictureBookPage(state::Ref&, Uuid) {
  project_tree_services::notAvailable(QStringLiteral("The picture book studio"));
  co_return Uuid();
}
QCoro::Task<std::optional<std::optional<Uuid>>> ProjectTreeServices::deletePictureBookPage(state::Ref&, Uuid, Uuid) {
  project_tree_services::notAvailable(QStringLiteral("The picture book studio"));
  co_return std::nullopt;
}

QCoro::Task<void> ProjectTreeServices::previewBook(QWidget*, state::Ref&, Book, Draft) { co_return; }
QCoro::Task<void> ProjectTreeServices::bookFormat(QWidget*, state::Ref&, Book) { co_return; }
QCoro::Task<void> ProjectTreeServices::deleteMatterPage(state::Ref&, FrontMatterPage, QString) {
  project_tree_services::notAvailable(QStringLiteral("Deleting matter pages"));
  co_return;
}

// TODO: world building, the planning tools, the screenplay studio, the picture and comic book studios,
// book preview, formatting themes and the matter-page store override this when they land.
const state::Provider<std::shared_ptr<ProjectTreeServices>> projectTreeServicesProvider(
    [](state::Ref&) { return std::make_shared<ProjectTreeServices>(); },
    {.name = QStringLiteral("projectTreeServicesProvider")});

}  // namespace qv
