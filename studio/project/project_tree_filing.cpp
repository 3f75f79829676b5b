#include "studio/project/project_tree_filing.h"

#include <map>
#include <set>

namespace qv {

bool treeNodeIsPlanningDraggable(const WSNode& node) {
  return node.id && (node.kind == WSKind::planningFolder || treeNodeIsPlanningItem(node.kind));
}

bool isDescendantFolder(const std::vector<PlanningFolder>& folders, const Uuid& start, const Uuid& ancestor) {
  std::map<Uuid, std::optional<Uuid>> parents;
  for (const auto& f : folders) parents.emplace(f.id, f.parentId);
  std::set<Uuid> visited;
  std::optional<Uuid> current = start;
  while (current) {
    if (*current == ancestor) return true;
    if (!visited.insert(*current).second) return false;
    const auto found = parents.find(*current);
    if (found == parents.end()) return false;
    current = found->second;
  }
  return false;
}

bool treeCanDropOn(const WSNode& dragged, const WSNode& target, const std::vector<PlanningFolder>& folders) {
  if (!treeNodeIsPlanningDraggable(dragged)) return false;
  if (target.kind != WSKind::planningCat && target.kind != WSKind::planningFolder) return false;
  if (dragged.planningCat != target.planningCat) return false;
  if (dragged.kind != WSKind::planningFolder) return true;
  if (target.kind == WSKind::planningFolder && target.id == dragged.id) return false;
  if (target.kind == WSKind::planningCat) return true;
  if (!target.id) return false;
  return !isDescendantFolder(folders, *target.id, *dragged.id);
}

std::optional<Uuid> treeDropDestination(const WSNode& target) {
  return target.kind == WSKind::planningFolder ? target.id : std::nullopt;
}

bool treeFolderMoveWrites(const PlanningFolder& folder, const std::optional<Uuid>& destination,
                          const std::vector<PlanningFolder>& folders) {
  if (folder.parentId == destination) return false;
  if (destination && isDescendantFolder(folders, *destination, folder.id)) return false;
  return true;
}

}  // namespace qv
