#pragma once

// Filing planning items and folders by drag and drop: which rows may be dragged, which rows accept a
// dragged row, and where a drop files it.

#include "studio/project/project_tree_model.h"

#include <optional>
#include <vector>

namespace qv {

bool treeNodeIsPlanningDraggable(const WSNode& node);
// True when `start` is `ancestor` or lies below it. Stops at a folder already visited, so stored parent
// links that loop end the walk.
bool isDescendantFolder(const std::vector<PlanningFolder>& folders, const Uuid& start, const Uuid& ancestor);
// Whether `target` (a category or folder row) accepts `dragged`; `folders` are the loaded folders.
bool treeCanDropOn(const WSNode& dragged, const WSNode& target, const std::vector<PlanningFolder>& folders);
// Where a drop on `target` files the dragged row: the folder's id, or none for a category row.
std::optional<Uuid> treeDropDestination(const WSNode& target);
// Whether moving `folder` under `destination` writes anything: not when it already sits there, nor
// when the destination is the folder itself or lies below it.
bool treeFolderMoveWrites(const PlanningFolder& folder, const std::optional<Uuid>& destination,
                          const std::vector<PlanningFolder>& folders);

}  // namespace qv
