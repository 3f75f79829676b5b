/*
 * Holds one process-wide table of steps that other areas hand in, and runs them for the project
 * tree. Register functions fill the table. Each `tree_services` function looks its step up at the
 * moment of the call, then either starts it through `runKept` or answers a task that fails with a
 * NotAvailableError, so callers meet a missing step as a failed await. Planning items are the
 * exception: their steps come from the registry of planning kinds. The file also lists areas with
 * gaps, saves and restores the table for tests, and builds a new timeline from a dialog's answer.
 */
#include "studio/frame/workspace_tabs/project_tree_services.h"

#include "platform/core/not_available.h"
#include "studio/frame/workspace_tabs/planning_kind_looks.h"
#include "studio/frame/workspace_tabs/planning_kind_registry.h"

#include <QWidget>

#include <type_traits>
#include <utility>

namespace qv {

namespace project_tree_services {
namespace {

// What the areas registered; an area nobody registered stays empty.
struct Registered {
  // Areas with several steps sit in an optional, so there are two ways to lack a step: the whole
  // area is none, or the area is there and that one function is empty. `stepOf` and `complete`
  // check both.
  std::optional<TreeWorldBuildingSteps> world;
  std::optional<TreeTimelineSteps> timelines;
  std::optional<TreePlanningFolderSteps> planningFolders;
  std::optional<TreeScreenplaySteps> screenplay;
  std::optional<TreePictureBookSteps> pictureBooks;
  std::optional<TreeComicBookSteps> comicBooks;
  // Areas of a single step need no optional, because an empty std::function already tests false.
  TreeBookPreviewStep bookPreview;
  TreeBookFormatStep bookFormat;
  TreeMatterPageDeletion matterPageDeletion;
};

// The static is built on the first call, so a register function finds it ready however early it
// runs. Callers get a mutable reference to the one shared table.
Registered& registered() {
  static Registered areas;
  return areas;
}

// The step of an area, or null when the area or that step of it is not registered.
template <class Steps, class Step>
const Step* stepOf(const std::optional<Steps>& area, Step Steps::*member) {
  // The area is tested before it is dereferenced; reading a member of an empty optional would be
  // undefined. The pointer answered below points into the table, so use it at once and don't keep
  // it across a suspension or a new registration.
  if (!area || !((*area).*member)) return nullptr;
  return &((*area).*member);
}

// Runs a copy of the step kept in this frame: the task it answers may go on using the step's own
// captures after its first suspension, and the registration may change meanwhile.
template <class Step, class... Args>
auto runKept(Step step, Args... args) -> decltype(step(std::move(args)...)) {
  // `step` and `args` are by-value parameters of a coroutine, so they live in its frame until the
  // task ends. Taking `step` by reference would leave a lambda's captures dangling once the area
  // is registered again. The result, or an exception, of the inner task passes through unchanged.
  auto task = step(std::move(args)...);
  co_return co_await std::move(task);
}

// Answers a task that fails, for any result type. Callers name the type because it can't be
// deduced from the error.
template <class Result>
QCoro::Task<Result> failWith(NotAvailableError error) {
  // The co_return below is never reached, but its presence makes this function a coroutine: the
  // throw is stored in the task and comes out where the task is awaited. Without it the exception
  // would leave straight from the call.
  throw error;
  // Void tasks take a bare co_return and the others need a value, hence the choice at compile
  // time. `Result` must therefore be default constructible.
  if constexpr (std::is_void_v<Result>) co_return;
  else co_return Result{};
}

// "Mind maps are not available yet." for a kind nobody serves; with `doing`, "Renaming mind maps is
// not available yet." for one step of a kind that is otherwise there.
NotAvailableError kindNotAvailable(TreePlanningKind kind, const QString& doing = {}) {
  // The kind's plural is used as it stands in the middle of a sentence, and gets a capital only
  // when it opens one.
  const QString plural = planningKindLook(kind).plural;
  // Raises just the first letter: "mind maps" splits into "m" and "ind maps" and becomes "Mind
  // maps". QString's left and mid also accept an empty plural.
  if (doing.isEmpty()) return NotAvailableError::of(plural.left(1).toUpper() + plural.mid(1));
  // The subject here is the action, not the items, so the singular form is right even though the
  // noun is plural.
  return NotAvailableError::ofSingular(doing + QLatin1Char(' ') + plural);
}

// Shared by the world building entries, except the template manager, which names its templates
// instead.
NotAvailableError worldBuilding() { return NotAvailableError::ofSingular(QStringLiteral("World building")); }

}  // namespace
}  // namespace project_tree_services

using project_tree_services::failWith;
using project_tree_services::kindNotAvailable;
using project_tree_services::registered;
using project_tree_services::runKept;
using project_tree_services::stepOf;
using project_tree_services::worldBuilding;

// Assigns the whole struct, so steps are not merged: a member left empty in `steps` also drops the
// one registered earlier. Tasks already started keep running on their own copies. The same holds
// for the other areas registered as a struct.
void registerTreeWorldBuilding(TreeWorldBuildingSteps steps) { registered().world = std::move(steps); }
void registerTreeTimelines(TreeTimelineSteps steps) { registered().timelines = std::move(steps); }
void registerTreePlanningFolders(TreePlanningFolderSteps steps) { registered().planningFolders = std::move(steps); }
void registerTreeScreenplay(TreeScreenplaySteps steps) { registered().screenplay = std::move(steps); }
void registerTreePictureBooks(TreePictureBookSteps steps) { registered().pictureBooks = std::move(steps); }
void registerTreeComicBooks(TreeComicBookSteps steps) { registered().comicBooks = std::move(steps); }
// For the areas of a single step, passing an empty function takes the registration away again.
void registerTreeBookPreview(TreeBookPreviewStep step) { registered().bookPreview = std::move(step); }
void registerTreeBookFormat(TreeBookFormatStep step) { registered().bookFormat = std::move(step); }
void registerTreeMatterPageDeletion(TreeMatterPageDeletion step) { registered().matterPageDeletion = std::move(step); }

namespace project_tree_services {
namespace {

// True when every step of the area is there.
template <class Steps, class... Step>
bool complete(const std::optional<Steps>& area, Step Steps::*... members) {
  // The && stops at an area that is none, before any member is read. The fold then needs each
  // listed member to hold a function.
  return area && (bool((*area).*members) && ...);
}

}  // namespace
}  // namespace project_tree_services

// Names an area once however many of its steps are missing, in the fixed order below. Planning
// kinds are not looked at, since they have their own registry.
QStringList treeAreasNotRegistered() {
  using project_tree_services::complete;
  const auto& r = registered();
  QStringList missing;
  using W = TreeWorldBuildingSteps;
  // The members are listed by hand: a step added to the struct is not checked until it is added
  // here too. With all but `openTemplateManager` registered, the answer still contains "world
  // building".
  if (!complete(r.world, &W::askNode, &W::askFolderName, &W::createNode, &W::deleteNode, &W::renameFolder,
                &W::openTemplateManager))
    missing << QStringLiteral("world building");
  if (!complete(r.timelines, &TreeTimelineSteps::askNew, &TreeTimelineSteps::add)) missing << QStringLiteral("timelines");
  using F = TreePlanningFolderSteps;
  if (!complete(r.planningFolders, &F::askName, &F::create, &F::update, &F::remove, &F::rename))
    missing << QStringLiteral("planning folders");
  using S = TreeScreenplaySteps;
  if (!complete(r.screenplay, &S::moveSeason, &S::moveEpisode, &S::deleteSeason, &S::deleteEpisode))
    missing << QStringLiteral("seasons and episodes");
  using P = TreePictureBookSteps;
  if (!complete(r.pictureBooks, &P::create, &P::addPage, &P::deletePage)) missing << QStringLiteral("picture books");
  if (!complete(r.comicBooks, &TreeComicBookSteps::create)) missing << QStringLiteral("comic books");
  if (!r.bookPreview) missing << QStringLiteral("book previews");
  if (!r.bookFormat) missing << QStringLiteral("formatting themes");
  if (!r.matterPageDeletion) missing << QStringLiteral("matter pages");
  return missing;
}

// The copy is made in the initializer, before the body can clear the table. Holding it as
// shared_ptr<void> keeps `Registered` out of the header, and make_shared's deleter still destroys
// it as the right type.
TreeServicesScope::TreeServicesScope(bool cleared)
    : m_saved(std::make_shared<project_tree_services::Registered>(registered())) {
  // Without `cleared` the test starts from the present registrations and may replace single areas.
  if (cleared) registered() = {};
}

TreeServicesScope::~TreeServicesScope() {
  // The cast must name the very type the constructor made. Anything registered during the scope is
  // lost here, so nested scopes have to end in the reverse of the order they began.
  registered() = *std::static_pointer_cast<project_tree_services::Registered>(m_saved);
}

namespace tree_services {

// Until an area registers its steps, each of its entries says it is not available yet, also where a
// dialog would only ask: nothing the author picks is silently dropped.
QCoro::Task<std::optional<TreeWorldNodeChoice>> askWorldNode(QWidget* anchor, state::SharedRef ref,
                                                             WorldNodeType preselected) {
  // The raw widget pointer becomes a TreeAnchor before the step starts, so a step that resumes
  // after the widget was deleted finds null instead of a dangling pointer. The other entries with
  // an anchor do the same.
  if (const auto* step = stepOf(registered().world, &TreeWorldBuildingSteps::askNode))
    return runKept(*step, TreeAnchor(anchor), std::move(ref), preselected);
  return failWith<std::optional<TreeWorldNodeChoice>>(worldBuilding());
}
QCoro::Task<std::optional<QString>> askWorldFolderName(QWidget* anchor, state::SharedRef ref) {
  if (const auto* step = stepOf(registered().world, &TreeWorldBuildingSteps::askFolderName))
    return runKept(*step, TreeAnchor(anchor), std::move(ref));
  return failWith<std::optional<QString>>(worldBuilding());
}
// `node` is taken by value and moved into the task's frame, so the caller's own node need not
// outlive the call.
QCoro::Task<void> createWorldNode(state::SharedRef ref, WorldNode node) {
  if (const auto* step = stepOf(registered().world, &TreeWorldBuildingSteps::createNode))
    return runKept(*step, std::move(ref), std::move(node));
  return failWith<void>(worldBuilding());
}
QCoro::Task<void> deleteWorldNode(state::SharedRef ref, WorldNode node) {
  if (const auto* step = stepOf(registered().world, &TreeWorldBuildingSteps::deleteNode))
    return runKept(*step, std::move(ref), std::move(node));
  return failWith<void>(worldBuilding());
}
QCoro::Task<void> renameWorldFolder(QWidget* anchor, state::SharedRef ref, WorldNode node) {
  if (const auto* step = stepOf(registered().world, &TreeWorldBuildingSteps::renameFolder))
    return runKept(*step, TreeAnchor(anchor), std::move(ref), std::move(node));
  return failWith<void>(worldBuilding());
}
QCoro::Task<void> openTemplateManager(QWidget* anchor, state::SharedRef ref, Uuid projectId) {
  if (const auto* step = stepOf(registered().world, &TreeWorldBuildingSteps::openTemplateManager))
    return runKept(*step, TreeAnchor(anchor), std::move(ref), projectId);
  // Has its own subject, in the plural, because the menu entry is about templates.
  return failWith<void>(NotAvailableError::of(QStringLiteral("World node templates")));
}

QCoro::Task<std::optional<TreeCreatedItem>> newPlanningItem(QWidget* anchor, state::SharedRef ref,
                                                            TreePlanningKind kind, Uuid projectId) {
  // The pointer is tested before its member, since a kind nobody registered answers null. Both
  // cases, no kind and no `create`, give the message about the whole kind.
  if (const auto* steps = registeredPlanningKind(kind); steps && steps->create)
    return runKept(steps->create, TreeAnchor(anchor), std::move(ref), projectId);
  return failWith<std::optional<TreeCreatedItem>>(kindNotAvailable(kind));
}
QCoro::Task<void> renamePlanningItem(QWidget* anchor, state::SharedRef ref, TreePlanningKind kind, Uuid id,
                                     Uuid projectId) {
  if (const auto* steps = registeredPlanningKind(kind); steps && steps->rename)
    return runKept(steps->rename, TreeAnchor(anchor), std::move(ref), id, projectId);
  // Names the action even when the kind has no registration at all, so for timelines the author
  // reads about renaming timelines.
  return failWith<void>(kindNotAvailable(kind, QStringLiteral("Renaming")));
}
QCoro::Task<void> deletePlanningItem(state::SharedRef ref, TreePlanningKind kind, Uuid id, Uuid projectId) {
  if (const auto* steps = registeredPlanningKind(kind); steps && steps->remove)
    return runKept(steps->remove, std::move(ref), id, projectId);
  return failWith<void>(kindNotAvailable(kind, QStringLiteral("Deleting")));
}
// A `folderId` of none is a valid request, not a missing argument: it is handed on to the step,
// and `movePlanningItem` then takes the item out of its folder.
QCoro::Task<void> moveItemToFolder(state::SharedRef ref, TreePlanningKind kind, Uuid id, Uuid projectId,
                                   std::optional<Uuid> folderId) {
  if (const auto* steps = registeredPlanningKind(kind); steps && steps->moveToFolder)
    return runKept(steps->moveToFolder, std::move(ref), id, projectId, folderId);
  return failWith<void>(kindNotAvailable(kind, QStringLiteral("Filing")));
}

// Looks in the timelines area, not in the registry of kinds; the timeline kind serves here just to
// word the message. The answer is meant for `newWorkspaceTimeline`, whose result goes to
// `addTimeline`.
QCoro::Task<std::optional<NewTimelineResult>> askNewTimeline(QWidget* anchor, state::SharedRef ref) {
  if (const auto* step = stepOf(registered().timelines, &TreeTimelineSteps::askNew))
    return runKept(*step, TreeAnchor(anchor), std::move(ref));
  return failWith<std::optional<NewTimelineResult>>(kindNotAvailable(TreePlanningKind::timeline));
}
QCoro::Task<void> addTimeline(state::SharedRef ref, Uuid projectId, Timeline timeline) {
  if (const auto* step = stepOf(registered().timelines, &TreeTimelineSteps::add))
    return runKept(*step, std::move(ref), projectId, std::move(timeline));
  return failWith<void>(kindNotAvailable(TreePlanningKind::timeline));
}

// Asks for a name and writes nothing; `createPlanningFolder` is a separate step that takes a
// finished folder.
QCoro::Task<std::optional<QString>> askPlanningFolderName(QWidget* anchor, state::SharedRef ref) {
  if (const auto* step = stepOf(registered().planningFolders, &TreePlanningFolderSteps::askName))
    return runKept(*step, TreeAnchor(anchor), std::move(ref));
  return failWith<std::optional<QString>>(NotAvailableError::of(QStringLiteral("Planning folders")));
}
QCoro::Task<void> createPlanningFolder(state::SharedRef ref, PlanningFolder folder) {
  if (const auto* step = stepOf(registered().planningFolders, &TreePlanningFolderSteps::create))
    return runKept(*step, std::move(ref), std::move(folder));
  return failWith<void>(NotAvailableError::of(QStringLiteral("Planning folders")));
}
QCoro::Task<void> updatePlanningFolder(state::SharedRef ref, PlanningFolder folder) {
  if (const auto* step = stepOf(registered().planningFolders, &TreePlanningFolderSteps::update))
    return runKept(*step, std::move(ref), std::move(folder));
  return failWith<void>(NotAvailableError::of(QStringLiteral("Planning folders")));
}
QCoro::Task<void> deletePlanningFolder(state::SharedRef ref, PlanningFolder folder) {
  if (const auto* step = stepOf(registered().planningFolders, &TreePlanningFolderSteps::remove))
    return runKept(*step, std::move(ref), std::move(folder));
  return failWith<void>(NotAvailableError::of(QStringLiteral("Planning folders")));
}
QCoro::Task<void> renamePlanningFolder(QWidget* anchor, state::SharedRef ref, PlanningFolder folder) {
  if (const auto* step = stepOf(registered().planningFolders, &TreePlanningFolderSteps::rename))
    return runKept(*step, TreeAnchor(anchor), std::move(ref), std::move(folder));
  return failWith<void>(NotAvailableError::of(QStringLiteral("Planning folders")));
}

// Mind the order of the ids: seasons take the project first, episodes take the episode first. All
// are Uuid, so a swapped pair still compiles.
QCoro::Task<void> moveSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId, std::int64_t sortOrder) {
  if (const auto* step = stepOf(registered().screenplay, &TreeScreenplaySteps::moveSeason))
    return runKept(*step, std::move(ref), projectId, seasonId, sortOrder);
  return failWith<void>(NotAvailableError::ofSingular(QStringLiteral("Moving seasons")));
}
QCoro::Task<void> moveEpisode(state::SharedRef ref, Uuid episodeId, Uuid projectId, std::int64_t sortOrder) {
  if (const auto* step = stepOf(registered().screenplay, &TreeScreenplaySteps::moveEpisode))
    return runKept(*step, std::move(ref), episodeId, projectId, sortOrder);
  return failWith<void>(NotAvailableError::ofSingular(QStringLiteral("Moving episodes")));
}
QCoro::Task<void> deleteSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId) {
  if (const auto* step = stepOf(registered().screenplay, &TreeScreenplaySteps::deleteSeason))
    return runKept(*step, std::move(ref), projectId, seasonId);
  return failWith<void>(NotAvailableError::ofSingular(QStringLiteral("Deleting seasons")));
}
// Episode first, then project, unlike `deleteSeason`.
QCoro::Task<void> deleteEpisode(state::SharedRef ref, Uuid episodeId, Uuid projectId) {
  if (const auto* step = stepOf(registered().screenplay, &TreeScreenplaySteps::deleteEpisode))
    return runKept(*step, std::move(ref), episodeId, projectId);
  return failWith<void>(NotAvailableError::ofSingular(QStringLiteral("Deleting episodes")));
}

QCoro::Task<std::optional<TreeCreatedItem>> newPictureBook(QWidget* anchor, state::SharedRef ref, Uuid projectId) {
  if (const auto* step = stepOf(registered().pictureBooks, &TreePictureBookSteps::create))
    return runKept(*step, TreeAnchor(anchor), std::move(ref), projectId);
  return failWith<std::optional<TreeCreatedItem>>(NotAvailableError::of(QStringLiteral("Picture books")));
}
QCoro::Task<std::optional<TreeCreatedItem>> newComicBook(QWidget* anchor, state::SharedRef ref, Uuid projectId) {
  if (const auto* step = stepOf(registered().comicBooks, &TreeComicBookSteps::create))
    return runKept(*step, TreeAnchor(anchor), std::move(ref), projectId);
  return failWith<std::optional<TreeCreatedItem>>(NotAvailableError::of(QStringLiteral("Comic books")));
}
// A missing step fails the task, so the default Uuid named in `failWith` never reaches the caller
// as a page id.
QCoro::Task<Uuid> addPictureBookPage(state::SharedRef ref, Uuid pictureBookId) {
  if (const auto* step = stepOf(registered().pictureBooks, &TreePictureBookSteps::addPage))
    return runKept(*step, std::move(ref), pictureBookId);
  return failWith<Uuid>(NotAvailableError::of(QStringLiteral("Picture books")));
}
// Both levels of none are real answers of the step. An unregistered step throws instead, so it
// can't be mistaken for a page that no spread holds.
QCoro::Task<std::optional<std::optional<Uuid>>> deletePictureBookPage(state::SharedRef ref, Uuid pictureBookId,
                                                                      Uuid pageId) {
  if (const auto* step = stepOf(registered().pictureBooks, &TreePictureBookSteps::deletePage))
    return runKept(*step, std::move(ref), pictureBookId, pageId);
  return failWith<std::optional<std::optional<Uuid>>>(NotAvailableError::of(QStringLiteral("Picture books")));
}

QCoro::Task<void> previewBook(QWidget* anchor, state::SharedRef ref, Book book, Draft draft) {
  // `step` is a reference into the table, tested by its own bool. `runKept` copies it before
  // running, so a later registration doesn't disturb the preview.
  if (const auto& step = registered().bookPreview)
    return runKept(step, TreeAnchor(anchor), std::move(ref), std::move(book), std::move(draft));
  return failWith<void>(NotAvailableError::of(QStringLiteral("Book previews")));
}
QCoro::Task<void> bookFormat(QWidget* anchor, state::SharedRef ref, Book book) {
  if (const auto& step = registered().bookFormat) return runKept(step, TreeAnchor(anchor), std::move(ref), std::move(book));
  return failWith<void>(NotAvailableError::of(QStringLiteral("Formatting themes")));
}
// The title travels beside the page as a separate argument, handed to the step unchanged.
QCoro::Task<void> deleteMatterPage(state::SharedRef ref, FrontMatterPage page, QString bookTitle) {
  if (const auto& step = registered().matterPageDeletion)
    return runKept(step, std::move(ref), std::move(page), std::move(bookTitle));
  return failWith<void>(NotAvailableError::ofSingular(QStringLiteral("Deleting matter pages")));
}

}  // namespace tree_services

// Builds the value and stores nothing. The time comes in as `now`, so apart from the fresh id the
// result depends on the arguments alone.
Timeline newWorkspaceTimeline(std::optional<Uuid> folderId, Uuid projectId, const NewTimelineResult& result,
                              Timestamp now) {
  // Value-initialized, so whatever is not set below keeps the defaults of Timeline.
  Timeline t{};
  t.id = Uuid::mint();
  t.projectId = projectId;
  t.folderId = folderId;
  t.name = result.name;
  t.coordinateMode = result.coordinateMode;
  t.delineationsCount = 0;
  t.createdAt = now;
  // Copies just the bounds that belong to the chosen mode. If the dialog answers timestamp mode
  // but still carries a `startValue` of 5, the 5 is dropped and the timeline keeps its default
  // there.
  if (result.coordinateMode == TimelineCoordinateMode::timestamp) {
    t.startTimestamp = result.startTimestamp;
    t.endTimestamp = result.endTimestamp;
  } else {
    // Taken for every mode other than timestamp, so a mode added later would land here too. Bounds
    // the author left empty are passed on as none, without a check that the start comes before the
    // end.
    t.startValue = result.startValue;
    t.endValue = result.endValue;
    t.valuePrefix = result.valuePrefix;
    t.valueSuffix = result.valueSuffix;
  }
  return t;
}

}  // namespace qv
