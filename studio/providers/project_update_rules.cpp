/*
 * Decides what to refresh when an entity changes. The entity's kind selects a rule, and each
 * target the rule names is looked up in a table of functions that drop or await its provider.
 * Rules and table are process-wide and can be extended at run time, so a feature has to register
 * before the first notice it cares about. invalidateProvidersForProjectUpdate acts on the dropped
 * targets only; the awaited ones are just returned with the rule.
 */
#include "studio/providers/project_update_rules.h"

#include "client/protocol/definitions/project_entity_update.h"
#include "platform/core/kind_registry.h"
#include "studio/providers/manuscript_stores.h"
#include "studio/providers/project_loaders.h"

#include <map>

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
// Only updateTargetsAwaitingProvider reads this list, so installing a refresh does not shorten it;
// the line has to be removed by hand.
constexpr AwaitedProvider kAwaitingProvider[] = {
    {UpdT::mindMaps, "mindMapsProvider"},                      // mind maps
};

// By target: the named ones, then those features took with newUpdateTarget().
std::map<int, UpdateTargetRefresh>& updateTargetRefreshTable() {
  // Built on first use, so it is ready whichever file installs a refresh first. refreshOf keeps
  // only the address of each provider, which is why the entries must name globals.
  static std::map<int, UpdateTargetRefresh> table = [] {
    std::map<int, UpdateTargetRefresh> t;
    t[int(UpdT::initialLoad)] = refreshOf(initialLoadProvider);
    t[int(UpdT::projectList)] = refreshOf(projectListProvider);
    t[int(UpdT::projectFullList)] = refreshOf(projectFullListProvider);
    t[int(UpdT::projectBooks)] = refreshOf(projectBooksProvider);
    t[int(UpdT::bookDrafts)] = refreshOf(bookDraftsProvider);
    t[int(UpdT::draftChaptersAndScenes)] = refreshOf(draftChaptersAndScenesProvider);
    t[int(UpdT::sceneContent)] = refreshOf(sceneContentProvider);
    t[int(UpdT::sceneLastUpdated)] = refreshOf(sceneLastUpdatedProvider);
    t[int(UpdT::frontMatterPages)] = refreshOf(frontMatterPagesProvider);
    return t;
  }();
  return table;
}

// The rules the stores of the features registered, by entity kind.
KindRegistry<ProjectUpdateRule>& registeredRules() {
  static KindRegistry<ProjectUpdateRule> rules;
  return rules;
}

// awaitFresh below is not a coroutine itself, so it needs a finished task to hand back when a
// target has no refresh.
QCoro::Task<void> nothingToAwait() { co_return; }

// Every installed refresh; a target still awaiting its provider refreshes nothing and waits for nothing.
class InstalledUpdateProviders final : public ProjectUpdateProviders {
 public:
  void invalidate(state::Ref& ref, UpdateTarget target, std::optional<Uuid> member) override {
    // The table is consulted on each call, so a refresh installed after this object was made still
    // takes effect.
    if (const UpdateTargetRefresh* refresh = updateTargetRefresh(target)) refresh->invalidate(ref, member);
  }
  QCoro::Task<void> awaitFresh(state::SharedRef ref, UpdateTarget target, std::optional<Uuid> member) override {
    if (const UpdateTargetRefresh* refresh = updateTargetRefresh(target))
      return refresh->awaitFresh(ref->shared_from_this(), member);
    return nothingToAwait();
  }
};

}  // namespace

void registerProjectUpdateRule(const QString& entityType, ProjectUpdateRule rule) {
  registeredRules().add(entityType, std::move(rule));
}

void unregisterProjectUpdateRule(const QString& entityType) { registeredRules().remove(entityType); }

ProjectUpdateRule projectListRule(UpdateTarget target, QString label) {
  return {{{target, TargetScope::all}}, {{target, TargetScope::project}}, std::move(label)};
}

ProjectUpdateRule projectUpdateRule(const QString& kind) {
  // Registered rules are looked up first, so one registered for a kind such as scene replaces the
  // built-in rule below until it is unregistered.
  if (const ProjectUpdateRule* registered = registeredRules().find(kind)) return *registered;
  // The manuscript's own kinds, whose loaders are the data layer's.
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
    // The scene's own id selects one member of sceneContent and sceneLastUpdated, so the rule
    // names no other scene's text. sceneLastUpdated is dropped but not awaited.
    return {{initialLoad, {UpdT::draftChaptersAndScenes, UpdS::all}, {UpdT::sceneContent, UpdS::entity},
             {UpdT::sceneLastUpdated, UpdS::entity}},
            {{UpdT::sceneContent, UpdS::entity}, initialLoad},
            QStringLiteral("Scene")};
  }
  return {{}, {}, QStringLiteral("Item")};
}

void installUpdateTargetRefresh(UpdateTarget target, UpdateTargetRefresh refresh) {
  updateTargetRefreshTable().insert_or_assign(int(target), std::move(refresh));
}

void uninstallUpdateTargetRefresh(UpdateTarget target) { updateTargetRefreshTable().erase(int(target)); }

UpdateTarget newUpdateTarget() {
  // The named targets occupy 0 to 19, so the first call returns 20 and the next 21; an uninstall
  // does not free a number.
  static int next = kUpdateTargetCount;
  return UpdateTarget(next++);
}

const UpdateTargetRefresh* updateTargetRefresh(UpdateTarget target) {
  const auto& table = updateTargetRefreshTable();
  const auto it = table.find(int(target));
  // The pointer leads into the map's own node: installs for other targets leave it valid, a new
  // install for the same target overwrites what it shows, and an uninstall ends its life.
  return it == table.end() ? nullptr : &it->second;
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
    // Only entity scope yields a member; the other scopes pass none, which drops a plain provider
    // or a whole family. A book notice thus drops all of bookDrafts but only that book's
    // frontMatterPages.
    providers->invalidate(ref, t.target, member);
  }
}

}  // namespace qv
