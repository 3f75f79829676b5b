#pragma once

// What the project tree's services and the registries of its kinds share: a record just made, and
// the planning kinds the tree files.

#include "platform/core/uuid.h"

#include <QString>

namespace qv {

// A record just made, with what its tab needs.
struct TreeCreatedItem {
  Uuid id;
  QString title;
  bool operator==(const TreeCreatedItem&) const = default;
};

// The planning item kinds the tree files (the same order as its categories).
enum class TreePlanningKind { mindMap, researchBoard, timeline, plot, note };

}  // namespace qv
