#include "studio/app/studio_tree_services.h"

#include "platform/core/errors.h"
#include "studio/planning/mind_map/mind_map_dialogs.h"
#include "studio/providers/manuscript_stores.h"
#include "studio/providers/mind_map_actions.h"
#include "studio/providers/project_tree_lists.h"

#include <QPointer>

namespace qv {

QCoro::Task<void> StudioTreeServices::deleteMatterPage(state::Ref& ref, FrontMatterPage page, QString bookTitle) {
  const bool deleted = co_await FrontMatterActions::deletePage(ref, std::move(page), std::move(bookTitle));
  if (!deleted) throw Error(QStringLiteral("The server did not delete the page."));
}

namespace {

// The project's mind map of that id, from its list (nothing when it is not there).
QCoro::Task<std::optional<MindMap>> findMindMap(std::shared_ptr<state::Ref> ref, Uuid id, Uuid projectId) {
  auto load = ref->future(mindMapsProvider(ListOwnerId(projectId)));
  const std::vector<MindMap> maps = co_await std::move(load);
  for (const MindMap& map : maps) {
    if (map.id == id) co_return map;
  }
  co_return std::nullopt;
}

}  // namespace

QCoro::Task<std::optional<TreeCreatedItem>> StudioTreeServices::newPlanningItem(QWidget* anchor, state::Ref& ref,
                                                                                TreePlanningKind kind, Uuid projectId) {
  if (kind != TreePlanningKind::mindMap) {
    auto other = ProjectTreeServices::newPlanningItem(anchor, ref, kind, projectId);
    co_return co_await std::move(other);
  }
  auto ask = NewMindMapDialog::show(anchor, ref, projectId);
  const std::optional<MindMap> created = co_await std::move(ask);
  if (!created) co_return std::nullopt;
  co_return TreeCreatedItem{created->id, created->name};
}

QCoro::Task<void> StudioTreeServices::renamePlanningItem(QWidget* anchor, state::Ref& ref, TreePlanningKind kind,
                                                         Uuid id, Uuid projectId) {
  if (kind != TreePlanningKind::mindMap) {
    auto other = ProjectTreeServices::renamePlanningItem(anchor, ref, kind, id, projectId);
    co_await std::move(other);
    co_return;
  }
  QPointer<QWidget> guard(anchor);
  const std::shared_ptr<state::Ref> shared = ref.shared_from_this();
  auto find = findMindMap(shared, id, projectId);
  std::optional<MindMap> map = co_await std::move(find);
  if (!map || !guard) co_return;
  auto ask = RenameMindMapDialog::show(guard, *shared, *map);
  co_await std::move(ask);
}

QCoro::Task<void> StudioTreeServices::deletePlanningItem(state::Ref& ref, TreePlanningKind kind, Uuid id,
                                                         Uuid projectId) {
  if (kind != TreePlanningKind::mindMap) {
    auto other = ProjectTreeServices::deletePlanningItem(ref, kind, id, projectId);
    co_await std::move(other);
    co_return;
  }
  const std::shared_ptr<state::Ref> shared = ref.shared_from_this();
  auto find = findMindMap(shared, id, projectId);
  const std::optional<MindMap> map = co_await std::move(find);
  if (!map) co_return;
  auto remove = MindMapActions::deleteMindMap(*shared, *map);
  co_await std::move(remove);
}

state::Override studioTreeServicesOverride() {
  return projectTreeServicesProvider.overrideWith(
      [](state::Ref&) -> std::shared_ptr<ProjectTreeServices> { return std::make_shared<StudioTreeServices>(); });
}

}  // namespace qv
