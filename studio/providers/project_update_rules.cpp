#include "studio/providers/project_update_rules.h"

#include "client/protocol/definitions/project_entity_update.h"

namespace qv {

namespace {

using T = UpdateTarget;
using S = TargetScope;

class UnwiredProjectUpdateProviders final : public ProjectUpdateProviders {
 public:
  void invalidate(state::Ref&, UpdateTarget, std::optional<Uuid>) override {}
  QCoro::Task<void> awaitFresh(state::Ref&, UpdateTarget, std::optional<Uuid>) override { co_return; }
};

}  // namespace

ProjectUpdateRule projectUpdateRule(const QString& kind) {
  const TargetRef initialLoad{T::initialLoad, S::single};
  if (kind == u"project") {
    return {{initialLoad, {T::projectList, S::all}, {T::projectFullList, S::all}, {T::projectBooks, S::all}},
            {initialLoad},
            QStringLiteral("Project")};
  }
  if (kind == u"book") {
    return {{initialLoad, {T::projectBooks, S::all}, {T::bookDrafts, S::all}, {T::frontMatterPages, S::entity}},
            {initialLoad, {T::frontMatterPages, S::entity}},
            QStringLiteral("Book")};
  }
  if (kind == u"draft") {
    return {{initialLoad, {T::bookDrafts, S::all}, {T::draftChaptersAndScenes, S::all}},
            {initialLoad},
            QStringLiteral("Draft")};
  }
  if (kind == u"bookPart") {
    return {{initialLoad, {T::draftChaptersAndScenes, S::all}}, {initialLoad}, QStringLiteral("Part")};
  }
  if (kind == u"chapter") {
    return {{initialLoad, {T::draftChaptersAndScenes, S::all}}, {initialLoad}, QStringLiteral("Chapter")};
  }
  if (kind == u"scene") {
    return {{initialLoad, {T::draftChaptersAndScenes, S::all}, {T::sceneContent, S::entity},
             {T::sceneLastUpdated, S::entity}},
            {{T::sceneContent, S::entity}, initialLoad},
            QStringLiteral("Scene")};
  }
  // Lists of a project: the whole family is dropped, the current project's member awaited.
  struct ProjectList {
    const char16_t* kind;
    UpdateTarget target;
    const char* label;
  };
  static const ProjectList lists[] = {
      {u"worldNode", T::worldNodes, "World node"},     {u"planningFolder", T::planningFolders, "Planning folder"},
      {u"mindMap", T::mindMaps, "Mind map"},           {u"timeline", T::timelines, "Timeline"},
      {u"researchBoard", T::researchBoards, "Research board"}, {u"note", T::notes, "Note"},
  };
  for (const ProjectList& list : lists) {
    if (kind == QStringView(list.kind)) {
      return {{{list.target, S::all}}, {{list.target, S::project}}, QString::fromLatin1(list.label)};
    }
  }
  if (kind == u"plot") return {{{T::plot, S::entity}}, {{T::plot, S::entity}}, QStringLiteral("Plot")};
  if (kind == u"task") return {{{T::tasks, S::single}}, {{T::tasks, S::single}}, QStringLiteral("Task")};
  if (kind == u"plotThread") {
    return {{{T::plotThreads, S::all}, {T::plotThreadCells, S::all}},
            {{T::plotThreads, S::project}, {T::plotThreadCells, S::project}},
            QStringLiteral("Plot thread")};
  }
  if (kind == u"screenplayDocument") return {{{T::screenplayDocument, S::entity}}, {}, QStringLiteral("Item")};
  return {{}, {}, QStringLiteral("Item")};
}

const state::Provider<std::shared_ptr<ProjectUpdateProviders>> projectUpdateProvidersProvider(
    [](state::Ref&) -> std::shared_ptr<ProjectUpdateProviders> {
      return std::make_shared<UnwiredProjectUpdateProviders>();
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
