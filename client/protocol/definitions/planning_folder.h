#pragma once

// PlanningFolder: a folder in the tree of planning folders of one project and one planning tool.
// Enumeration members keep their order: choosers and labels go by position.

#include "client/protocol/record.h"

namespace qv {

enum class PlanningCategory { mindMap, researchBoard, timeline, plot, note };

struct PlanningFolder {
  Uuid id = Uuid::mint();
  Uuid projectId;
  PlanningCategory category;
  std::optional<Uuid> parentId{};
  Nested<PlanningFolder> parent{};
  QString name;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<PlanningFolder>> children{};
};

}  // namespace qv

QV_ENUM(qv::PlanningCategory, "PlanningCategory", "mindMap", "researchBoard", "timeline", "plot", "note");
QV_RECORD(qv::PlanningFolder, "PlanningFolder", QV_DEF(id), QV_REQ(projectId), QV_REQ(category), QV_OPT(parentId),
          QV_OPT(parent), QV_REQ(name), QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(children));
