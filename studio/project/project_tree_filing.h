#pragma once

// Filing by drag and drop: planning items and folders into folders, chapters into or out of the parts
// of their draft, and parts before one another. Which rows may be dragged, which rows accept a dragged
// row, and where a drop files it.

#include "studio/project/project_tree_model.h"

#include <optional>
#include <vector>

namespace qv {

bool treeNodeIsPlanningDraggable(const WSNode& node);
// Chapter and part rows of a draft.
bool treeNodeIsManuscriptDraggable(const WSNode& node);

// What dropping a chapter or part row on another row of its draft does. A chapter dropped on a part (or
// on a chapter inside one) goes into that part; on its draft's row, or on a chapter outside any part,
// it leaves its part. A part dropped on another part takes that part's place in the order. A drop that
// would change nothing is none.
struct ManuscriptDrop {
  enum class Kind { chapterToPart, partToPlaceOf };
  Kind kind = Kind::chapterToPart;
  Uuid draggedId;
  std::optional<Uuid> partId;  // chapterToPart: the part, none to leave the part; partToPlaceOf: the target
};
std::optional<ManuscriptDrop> treeManuscriptDrop(const WSNode& dragged, const WSNode& target);
// The parts' ids (in their order) once `moved` takes the place of `target`.
std::vector<Uuid> partOrderAfterDrop(std::vector<Uuid> ordered, const Uuid& moved, const Uuid& target);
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
