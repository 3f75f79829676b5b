/*
 * Supplies the default behaviour behind the project tree's menu steps. Planning items are looked
 * up by kind in a registry and handed to the step registered there, planning folders go straight
 * to their dialogs and store actions, and the remaining service methods fail with a
 * NotAvailableError naming what was asked for. Those failing methods are coroutines, so the error
 * travels in the returned task and surfaces when the caller awaits it, not from the call itself.
 * The provider hands out this base class, and a free function turns the timeline dialog's answer
 * into a new timeline.
 */
#include "studio/components/workspace_tabs/project_tree_services.h"

#include "platform/core/not_available.h"
#include "studio/components/dialogs/planning_name_dialogs.h"
#include "studio/components/workspace_tabs/planning_kind_registry.h"
#include "studio/providers/planning_folder_provider.h"

namespace qv {

namespace project_tree_services {
namespace {

// For subjects that read with "is", such as "Moving seasons" or "World building". Plural subjects
// such as "Picture books" go to NotAvailableError::of instead, so pick by grammar when adding an
// entry.
[[noreturn]] void notAvailable(const QString& what) { throw NotAvailableError::ofSingular(what); }

// The kind as a list names it ("mind maps").
QString kindPlural(TreePlanningKind kind) {
  // There is no default label, so a compiler that checks switches over enums can point out a kind
  // added without its words. A value matching no case gets the general wording below.
  switch (kind) {
    case TreePlanningKind::mindMap:
      return QStringLiteral("mind maps");
    case TreePlanningKind::researchBoard:
      return QStringLiteral("research boards");
    case TreePlanningKind::timeline:
      return QStringLiteral("timelines");
    case TreePlanningKind::plot:
      return QStringLiteral("plots");
    case TreePlanningKind::note:
      return QStringLiteral("notes");
  }
  return QStringLiteral("planning items");
}

// "Mind maps are not available yet." for a kind nobody serves; with `doing`, "Renaming mind maps is
// not available yet." for one step of a kind that is otherwise there.
[[noreturn]] void kindNotAvailable(TreePlanningKind kind, const QString& doing = {}) {
  // The plural is stored in lower case because it also ends a sentence's subject: "mind maps"
  // becomes "M" + "ind maps" when it leads, but stays as it is after `doing`, which must bring its
  // own capital.
  const QString plural = kindPlural(kind);
  if (doing.isEmpty()) throw NotAvailableError::of(plural.left(1).toUpper() + plural.mid(1));
  throw NotAvailableError::ofSingular(doing + QLatin1Char(' ') + plural);
}

// A coroutine of its own because newPlanningItem uses a plain `return` to pass on a registered
// step's task, and one function cannot mix that with `co_return`. Calling kindNotAvailable there
// directly would throw out of the call instead of through the task.
QCoro::Task<std::optional<TreeCreatedItem>> creationNotAvailable(TreePlanningKind kind) {
  kindNotAvailable(kind);
  co_return std::nullopt;
}

// The same bridge for steps that answer nothing. `doing` is taken by value so the coroutine frame
// owns the text instead of referring to the caller's temporary.
QCoro::Task<void> stepNotAvailable(TreePlanningKind kind, QString doing) {
  kindNotAvailable(kind, doing);
  co_return;
}

}  // namespace
}  // namespace project_tree_services

using project_tree_services::creationNotAvailable;
using project_tree_services::kindNotAvailable;
using project_tree_services::stepNotAvailable;
using project_tree_services::notAvailable;

// Until an area installs its services, each of its entries says it is not available yet, also where a
// dialog would only ask: nothing the author picks is silently dropped.
QCoro::Task<std::optional<TreeWorldNodeChoice>> ProjectTreeServices::askWorldNode(QWidget*, state::SharedRef, WorldNodeType) {
  // Control never gets past this call, yet the `co_return` after it must stay: it is what makes
  // the function a coroutine. Without it the exception would leave the call directly and no task
  // would carry it. The other failing defaults follow the same pattern.
  notAvailable(QStringLiteral("World building"));
  co_return std::nullopt;
}
QCoro::Task<std::optional<QString>> ProjectTreeServices::askWorldFolderName(QWidget*, state::SharedRef) {
  notAvailable(QStringLiteral("World building"));
  co_return std::nullopt;
}
QCoro::Task<void> ProjectTreeServices::createWorldNode(state::SharedRef, WorldNode) {
  notAvailable(QStringLiteral("World building"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::deleteWorldNode(state::SharedRef, WorldNode) {
  notAvailable(QStringLiteral("World building"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::renameWorldFolder(QWidget*, state::SharedRef, WorldNode) {
  notAvailable(QStringLiteral("World building"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::openTemplateManager(QWidget*, state::SharedRef, Uuid) {
  throw NotAvailableError::of(QStringLiteral("World node templates"));
  co_return;
}

// The planning kinds run what their features registered (planning_kind_registry.h).
QCoro::Task<std::optional<TreeCreatedItem>> ProjectTreeServices::newPlanningItem(QWidget* anchor, state::SharedRef ref,
                                                                                 TreePlanningKind kind,
                                                                                 Uuid projectId) {
  // Both checks matter: the kind may have no entry at all, or an entry whose `create` is empty.
  // Either way the message names the whole kind, as in "Plots are not available yet.", not a
  // single step.
  if (const auto* steps = registeredPlanningKind(kind); steps && steps->create)
    return steps->create(anchor, std::move(ref), projectId);
  return creationNotAvailable(kind);
}
QCoro::Task<std::optional<NewTimelineResult>> ProjectTreeServices::askNewTimeline(QWidget*, state::SharedRef) {
  // The registry is not consulted here or in addTimeline, so registering steps for the timeline
  // kind does not enable these two; a subclass has to override them.
  kindNotAvailable(TreePlanningKind::timeline);
  co_return std::nullopt;
}
QCoro::Task<void> ProjectTreeServices::addTimeline(state::SharedRef, Uuid, Timeline) {
  kindNotAvailable(TreePlanningKind::timeline);
  co_return;
}
QCoro::Task<void> ProjectTreeServices::renamePlanningItem(QWidget* anchor, state::SharedRef ref, TreePlanningKind kind,
                                                         Uuid id, Uuid projectId) {
  // A kind can be registered without this step. For notes lacking `rename`, the fallback joins
  // "Renaming" and "notes" into the subject of the message, so the author learns that the step is
  // absent, not the kind.
  if (const auto* steps = registeredPlanningKind(kind); steps && steps->rename)
    return steps->rename(anchor, std::move(ref), id, projectId);
  return stepNotAvailable(kind, QStringLiteral("Renaming"));
}
QCoro::Task<void> ProjectTreeServices::deletePlanningItem(state::SharedRef ref, TreePlanningKind kind, Uuid id,
                                                         Uuid projectId) {
  if (const auto* steps = registeredPlanningKind(kind); steps && steps->remove)
    return steps->remove(std::move(ref), id, projectId);
  return stepNotAvailable(kind, QStringLiteral("Deleting"));
}
QCoro::Task<void> ProjectTreeServices::moveItemToFolder(state::SharedRef ref, TreePlanningKind kind, Uuid id,
                                                        Uuid projectId, std::optional<Uuid> folderId) {
  // `folderId` is passed on untouched, including when it is empty, so the registered step has to
  // handle an item that is given no folder.
  if (const auto* steps = registeredPlanningKind(kind); steps && steps->moveToFolder)
    return steps->moveToFolder(std::move(ref), id, projectId, folderId);
  return stepNotAvailable(kind, QStringLiteral("Filing"));
}
// Planning folders are served by their own store and dialogs.
QCoro::Task<std::optional<QString>> ProjectTreeServices::askPlanningFolderName(QWidget* anchor, state::SharedRef ref) {
  return NewPlanningFolderDialog::show(anchor, *ref);
}
QCoro::Task<void> ProjectTreeServices::createPlanningFolder(state::SharedRef ref, PlanningFolder folder) {
  // `ref` is passed without a move and the task is kept in a local, so both stay in this
  // coroutine's frame until the write ends. A failed write rethrows at the await and so reaches
  // whoever awaits this task. Updating and deleting work the same way.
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
  // The folder is given away to the dialog, and this task finishes only once the dialog's task
  // has.
  auto shown = RenamePlanningFolderDialog::show(anchor, *ref, std::move(folder));
  co_await std::move(shown);
}

QCoro::Task<void> ProjectTreeServices::moveSeason(state::SharedRef, Uuid, Uuid, std::int64_t) {
  notAvailable(QStringLiteral("Moving seasons"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::moveEpisode(state::SharedRef, Uuid, Uuid, std::int64_t) {
  notAvailable(QStringLiteral("Moving episodes"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::deleteSeason(state::SharedRef, Uuid, Uuid) {
  notAvailable(QStringLiteral("Deleting seasons"));
  co_return;
}
QCoro::Task<void> ProjectTreeServices::deleteEpisode(state::SharedRef, Uuid, Uuid) {
  notAvailable(QStringLiteral("Deleting episodes"));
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
  // The empty id below only satisfies the return type; no caller can receive it as the id of a new
  // page.
  throw NotAvailableError::of(QStringLiteral("Picture books"));
  co_return Uuid();
}
QCoro::Task<std::optional<std::optional<Uuid>>> ProjectTreeServices::deletePictureBookPage(state::SharedRef, Uuid, Uuid) {
  // Throwing keeps this apart from a real answer: an outer none would tell the caller that no
  // spread holds the page.
  throw NotAvailableError::of(QStringLiteral("Picture books"));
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
  notAvailable(QStringLiteral("Deleting matter pages"));
  co_return;
}

// The start-up installs the studio's own services (studio/app/studio_tree_services). Until the picture
// and comic book studios, book preview and formatting themes land, their entries say they are not
// available yet.
const state::Provider<std::shared_ptr<ProjectTreeServices>> projectTreeServicesProvider(
    [](state::Ref&) { return std::make_shared<ProjectTreeServices>(); },
    {.name = QStringLiteral("projectTreeServicesProvider")});

// Each call mints a new id, so building twice from one answer gives two distinct timelines. The
// creation time comes from the caller, and nothing is stored here; the result still has to be
// added.
Timeline newWorkspaceTimeline(std::optional<Uuid> folderId, Uuid projectId, const NewTimelineResult& result,
                              Timestamp now) {
  Timeline t{};
  t.id = Uuid::mint();
  t.projectId = projectId;
  t.folderId = folderId;
  t.name = result.name;
  t.coordinateMode = result.coordinateMode;
  t.delineationsCount = 0;
  t.createdAt = now;
  // Only the fields of the chosen coordinate mode are copied. With timestamps chosen, a
  // `startValue` of 5 still present in the answer is ignored and the timeline's own stays at its
  // default; in the other mode the timestamps are left out instead. Bounds are copied as given,
  // empty ones included, without comparing start and end.
  if (result.coordinateMode == TimelineCoordinateMode::timestamp) {
    t.startTimestamp = result.startTimestamp;
    t.endTimestamp = result.endTimestamp;
  } else {
    t.startValue = result.startValue;
    t.endValue = result.endValue;
    t.valuePrefix = result.valuePrefix;
    t.valueSuffix = result.valueSuffix;
  }
  return t;
}

}  // namespace qv
