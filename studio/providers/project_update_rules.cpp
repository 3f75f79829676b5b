#include "studio/providers/project_update_rules.h"

#include "client/protocol/definitions/project_entity_update.h"
#include "studio/providers/project_loaders.h"

namespace qv {

namespace {

using UpdT = UpdateTarget;
using UpdS = TargetScope;

template <class Family>
void invalidateMember(state::Ref& ref, const Family& family, const std::optional<Uuid>& member) {
  if (member) {
    ref.invalidate(family(member));
  } else {
    ref.invalidate(family);
  }
}

template <class P>
QCoro::Task<void> awaitValue(std::shared_ptr<state::Ref> ref, P provider) {
  co_await ref->future(provider);
}

QCoro::Task<void> nothingToAwait() { co_return; }

// The manuscript loaders; the feature providers of the other subsystems join as they arrive, and
// until then a notice for them refreshes nothing and waits for nothing.
class LoaderUpdateProviders final : public ProjectUpdateProviders {
 public:
  void invalidate(state::Ref& ref, UpdateTarget target, std::optional<Uuid> member) override {
    switch (target) {
      case UpdT::initialLoad: ref.invalidate(initialLoadProvider); break;
      case UpdT::projectList: ref.invalidate(projectListProvider); break;
      case UpdT::projectFullList: ref.invalidate(projectFullListProvider); break;
      case UpdT::projectBooks: invalidateMember(ref, projectBooksProvider, member); break;
      case UpdT::bookDrafts: invalidateMember(ref, bookDraftsProvider, member); break;
      case UpdT::draftChaptersAndScenes: invalidateMember(ref, draftChaptersAndScenesProvider, member); break;
      case UpdT::sceneContent: invalidateMember(ref, sceneContentProvider, member); break;
      case UpdT::sceneLastUpdated: invalidateMember(ref, sceneLastUpdatedProvider, member); break;
      default: break;
    }
  }
  QCoro::Task<void> awaitFresh(state::Ref& ref, UpdateTarget target, std::optional<Uuid> member) override {
    const auto shared = ref.shared_from_this();
    switch (target) {
      case UpdT::initialLoad: return awaitValue(shared, initialLoadProvider);
      case UpdT::projectList: return awaitValue(shared, projectListProvider);
      case UpdT::projectFullList: return awaitValue(shared, projectFullListProvider);
      case UpdT::projectBooks: return awaitValue(shared, projectBooksProvider(member));
      case UpdT::bookDrafts: return awaitValue(shared, bookDraftsProvider(member));
      case UpdT::draftChaptersAndScenes: return awaitValue(shared, draftChaptersAndScenesProvider(member));
      case UpdT::sceneContent: return awaitValue(shared, sceneContentProvider(member));
      case UpdT::sceneLastUpdated: return awaitValue(shared, sceneLastUpdatedProvider(member));
      default: return nothingToAwait();
    }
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

const state::Provider<std::shared_ptr<ProjectUpdateProviders>> projectUpdateProvidersProvider(
    [](state::Ref&) -> std::shared_ptr<ProjectUpdateProviders> {
      return std::make_shared<LoaderUpdateProviders>();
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
