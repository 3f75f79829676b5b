/*
 * Decides, from row values alone, which tree rows may be dragged, which rows accept them and what
 * a drop means; nothing here writes. For planning rows, treeCanDropOn settles acceptance,
 * treeDropDestination gives the folder and treeFolderMoveWrites tells whether a folder's parent
 * would change. For chapters and parts, treeManuscriptDrop returns the one change to make, and
 * partOrderAfterDrop works out the new part order. Both planning folder checks rely on
 * isDescendantFolder to keep a folder from landing inside itself.
 */
#include "studio/project/project_tree_filing.h"

#include <algorithm>
#include <map>
#include <set>

namespace qv {

bool treeNodeIsPlanningDraggable(const WSNode& node) {
  return node.id && (node.kind == WSKind::planningFolder || treeNodeIsPlanningItem(node.kind));
}

bool treeNodeIsManuscriptDraggable(const WSNode& node) {
  return node.id && node.draftId && (node.kind == WSKind::chapter || node.kind == WSKind::part);
}

std::optional<ManuscriptDrop> treeManuscriptDrop(const WSNode& dragged, const WSNode& target) {
  if (!treeNodeIsManuscriptDraggable(dragged) || !target.id) return std::nullopt;
  // A draft row names its draft by its own id, other rows by draftId; a drop across drafts is
  // refused.
  const std::optional<Uuid> targetDraft = target.kind == WSKind::draft ? target.id : target.draftId;
  if (targetDraft != dragged.draftId) return std::nullopt;
  if (dragged.kind == WSKind::part) {
    if (target.kind != WSKind::part || target.id == dragged.id) return std::nullopt;
    return ManuscriptDrop{ManuscriptDrop::Kind::partToPlaceOf, *dragged.id, target.id};
  }
  std::optional<Uuid> part;
  switch (target.kind) {
    case WSKind::part: part = target.id; break;
    case WSKind::chapter:
      if (target.id == dragged.id) return std::nullopt;
      part = target.partId;
      break;
    case WSKind::draft: break;
    default: return std::nullopt;
  }
  // Also compares none with none: a chapter outside any part, dropped on its draft's row, gives no
  // drop.
  if (part == dragged.partId) return std::nullopt;
  return ManuscriptDrop{ManuscriptDrop::Kind::chapterToPart, *dragged.id, part};
}

std::vector<Uuid> partOrderAfterDrop(std::vector<Uuid> ordered, const Uuid& moved, const Uuid& target) {
  const auto from = std::find(ordered.begin(), ordered.end(), moved);
  const auto to = std::find(ordered.begin(), ordered.end(), target);
  if (from == ordered.end() || to == ordered.end() || from == to) return ordered;
  // Taken as a number before the erase, which invalidates both iterators. With A, B, C, D, moving
  // A to C gives B, C, A, D and moving D to B gives A, D, B, C, so the part lands after the target
  // when moving down and before it when moving up.
  const auto place = std::distance(ordered.begin(), to);
  ordered.erase(from);
  ordered.insert(ordered.begin() + place, moved);
  return ordered;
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
  // None equals none, so a top-level folder sent to a category row writes nothing.
  if (folder.parentId == destination) return false;
  if (destination && isDescendantFolder(folders, *destination, folder.id)) return false;
  return true;
}

}  // namespace qv
