#include "studio/providers/project_update_rules.h"

#include "client/protocol/definitions/project_entity_update.h"
#include "studio/providers/manuscript_stores.h"
#include "studio/providers/plot_provider.h"
#include "studio/providers/plot_thread_provider.h"
#include "studio/providers/note_provider.h"
#include "studio/providers/planning_folder_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/research_board_provider.h"
#include "studio/providers/screenplay_store.h"
#include "studio/providers/task_providers.h"
#include "studio/providers/world_node_store.h"
#include "studio/providers/timeline_provider.h"

#include <array>

namespace qv {

namespace {

using UpdT = UpdateTarget;
using UpdS = TargetScope;

// The targets whose providers do not exist yet, one seam each: the subsystem that brings the
// provider installs its refresh (installUpdateTargetRefresh) and takes its line out of this list.
struct AwaitedProvider {
  UpdateTarget target;
  const char* provider;
};
constexpr AwaitedProvider kAwaitingProvider[] = {
    {UpdT::mindMaps, "mindMapsProvider"},                      // mind maps
};

// A plot: its own entry, and every loaded plot list, which shows the plot's name and holds a copy of it
// (a notice names the plot, not its project).
UpdateTargetRefresh plotRefresh() {
  UpdateTargetRefresh r = refreshOf(plotProvider);
  const auto one = r.invalidate;
  r.invalidate = [one](state::Ref& ref, std::optional<Uuid> member) {
    one(ref, member);
    ref.invalidate(plotsProvider);
  };
  return r;
}

// A screenplay is read from the disk cache first, which would hide every change made elsewhere: a
// notice or a replay makes its next load ask the server.
UpdateTargetRefresh screenplayDocumentRefresh() {
  UpdateTargetRefresh r = refreshOf(screenplayDocumentProvider);
  r.invalidate = [](state::Ref& ref, std::optional<Uuid> member) { reloadScreenplayDocument(ref, member); };
  return r;
}

std::array<std::optional<UpdateTargetRefresh>, kUpdateTargetCount>& updateTargetRefreshTable() {
  static std::array<std::optional<UpdateTargetRefresh>, kUpdateTargetCount> table = [] {
    std::array<std::optional<UpdateTargetRefresh>, kUpdateTargetCount> t;
    t[int(UpdT::initialLoad)] = refreshOf(initialLoadProvider);
    t[int(UpdT::projectList)] = refreshOf(projectListProvider);
    t[int(UpdT::projectFullList)] = refreshOf(projectFullListProvider);
    t[int(UpdT::projectBooks)] = refreshOf(projectBooksProvider);
    t[int(UpdT::bookDrafts)] = refreshOf(bookDraftsProvider);
    t[int(UpdT::draftChaptersAndScenes)] = refreshOf(draftChaptersAndScenesProvider);
    t[int(UpdT::sceneContent)] = refreshOf(sceneContentProvider);
    t[int(UpdT::sceneLastUpdated)] = refreshOf(sceneLastUpdatedProvider);
    t[int(UpdT::frontMatterPages)] = refreshOf(frontMatterPagesProvider);
    t[int(UpdT::researchBoards)] = refreshOf(researchBoardsProvider);
    t[int(UpdT::plot)] = plotRefresh();
    t[int(UpdT::plotThreads)] = refreshOf(plotThreadsProvider);
    t[int(UpdT::plotThreadCells)] = refreshOf(plotThreadCellsProvider);
    t[int(UpdT::planningFolders)] = refreshOf(planningFoldersProvider);
    t[int(UpdT::notes)] = refreshOf(notesProvider);
    t[int(UpdT::tasks)] = refreshOf(tasksProvider);
    t[int(UpdT::screenplayDocument)] = screenplayDocumentRefresh();
    t[int(UpdT::worldNodes)] = refreshOf(worldNodesProvider);
    t[int(UpdT::timelines)] = refreshOf(timelinesProvider);
    return t;
  }();
  return table;
}

QCoro::Task<void> nothingToAwait() { co_return; }

// Every installed refresh; a target still awaiting its provider refreshes nothing and waits for nothing.
class InstalledUpdateProviders final : public ProjectUpdateProviders {
 public:
  void invalidate(state::Ref& ref, UpdateTarget target, std::optional<Uuid> member) override {
    if (const UpdateTargetRefresh* refresh = updateTargetRefresh(target)) refresh->invalidate(ref, member);
  }
  QCoro::Task<void> awaitFresh(state::SharedRef ref, UpdateTarget target, std::optional<Uuid> member) override {
    if (const UpdateTargetRefresh* refresh = updateTargetRefresh(target))
      return refresh->awaitFresh(ref->shared_from_this(), member);
    return nothingToAwait();
  }
};

}  // namespace

ProjectUpdateRule projectUpdateRule(const QString& kind) {
  const TargetRef initialLoad{UpdT::initialLoad, UpdS::single};
  if (kind == u"project") {
    return {{initialLoad, {UpdT::projectList, UpdS::all}, {UpdT::projectFullList, UpdS::all}, {UpdT::projectBooks, UpdS::all}},
            {initialLoad},
            QStringLiteral("Project")};
  }
  if (kind == u"book") {
    return {{initialLoad, {UpdT::projectBooks, UpdS::all}, {UpdT::bookDrafts, UpdS::all}, {UpdT::frontMatterPages, UpdS::entity}},
            {initialLoad, {UpdT::frontMatterPages, UpdS::entity}},
            QStringLiteral("Book")};
  }
  if (kind == u"draft") {
    return {{initialLoad, {UpdT::bookDrafts, UpdS::all}, {UpdT::draftChaptersAndScenes, UpdS::all}},
            {initialLoad},
            QStringLiteral("Draft")};
  }
  if (kind == u"bookPart") {
    return {{initialLoad, {UpdT::draftChaptersAndScenes, UpdS::all}}, {initialLoad}, QStringLiteral("Part")};
  }
  if (kind == u"chapter") {
    return {{initialLoad, {UpdT::draftChaptersAndScenes, UpdS::all}}, {initialLoad}, QStringLiteral("Chapter")};
  }
  if (kind == u"scene") {
    return {{initialLoad, {UpdT::draftChaptersAndScenes, UpdS::all}, {UpdT::sceneContent, UpdS::entity},
             {UpdT::sceneLastUpdated, UpdS::entity}},
            {{UpdT::sceneContent, UpdS::entity}, initialLoad},
            QStringLiteral("Scene")};
  }
  // Lists of a project: the whole family is dropped, the current project's member awaited.
  struct ProjectList {
    const char16_t* kind;
    UpdateTarget target;
    const char* label;
  };
  static const ProjectList lists[] = {
      {u"worldNode", UpdT::worldNodes, "World node"},     {u"planningFolder", UpdT::planningFolders, "Planning folder"},
      {u"mindMap", UpdT::mindMaps, "Mind map"},           {u"timeline", UpdT::timelines, "Timeline"},
      {u"researchBoard", UpdT::researchBoards, "Research board"}, {u"note", UpdT::notes, "Note"},
  };
  for (const ProjectList& list : lists) {
    if (kind == QStringView(list.kind)) {
      return {{{list.target, UpdS::all}}, {{list.target, UpdS::project}}, QString::fromLatin1(list.label)};
    }
  }
  if (kind == u"plot") return {{{UpdT::plot, UpdS::entity}}, {{UpdT::plot, UpdS::entity}}, QStringLiteral("Plot")};
  if (kind == u"task") return {{{UpdT::tasks, UpdS::single}}, {{UpdT::tasks, UpdS::single}}, QStringLiteral("Task")};
  if (kind == u"plotThread") {
    return {{{UpdT::plotThreads, UpdS::all}, {UpdT::plotThreadCells, UpdS::all}},
            {{UpdT::plotThreads, UpdS::project}, {UpdT::plotThreadCells, UpdS::project}},
            QStringLiteral("Plot thread")};
  }
  if (kind == u"screenplayDocument") return {{{UpdT::screenplayDocument, UpdS::entity}}, {}, QStringLiteral("Item")};
  return {{}, {}, QStringLiteral("Item")};
}

void installUpdateTargetRefresh(UpdateTarget target, UpdateTargetRefresh refresh) {
  updateTargetRefreshTable()[int(target)] = std::move(refresh);
}

void uninstallUpdateTargetRefresh(UpdateTarget target) { updateTargetRefreshTable()[int(target)].reset(); }

const UpdateTargetRefresh* updateTargetRefresh(UpdateTarget target) {
  const auto& slot = updateTargetRefreshTable()[int(target)];
  return slot ? &*slot : nullptr;
}

std::vector<std::pair<UpdateTarget, QString>> updateTargetsAwaitingProvider() {
  std::vector<std::pair<UpdateTarget, QString>> out;
  for (const AwaitedProvider& a : kAwaitingProvider) out.emplace_back(a.target, QString::fromLatin1(a.provider));
  return out;
}

const state::Provider<std::shared_ptr<ProjectUpdateProviders>> projectUpdateProvidersProvider(
    [](state::Ref&) -> std::shared_ptr<ProjectUpdateProviders> {
      return std::make_shared<InstalledUpdateProviders>();
    },
    {.name = QStringLiteral("projectUpdateProvidersProvider")});

void invalidateProvidersForProjectUpdate(state::Ref& ref, const ProjectEntityUpdate& update) {
  const auto providers = ref.read(projectUpdateProvidersProvider);
  for (const TargetRef& t : projectUpdateRule(update.entityType).invalidated) {
    // The Invalidated column names plain providers, whole families and the entity's own member.
    const std::optional<Uuid> member =
        t.scope == TargetScope::entity ? std::optional<Uuid>(update.entityId) : std::nullopt;
    providers->invalidate(ref, t.target, member);
  }
}

}  // namespace qv
