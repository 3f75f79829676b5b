#pragma once

// WorldNode: one node of the world-building tree of a project.

#include "client/protocol/definitions/world_node_type.h"
#include "client/protocol/record.h"

namespace qv {

struct Project;
struct TimelineEventWorldNodeLink;
struct WorldNodeSceneLink;
struct WorldNodeTemplate;

struct WorldNode {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  std::optional<Uuid> parentId{};
  Nested<WorldNode> parent{};
  QString name;
  std::optional<QString> notes{};
  WorldNodeType type;
  std::optional<Uuid> templateId{};
  Nested<WorldNodeTemplate> template_{};
  // Custom field values keyed by the template field's name.
  std::optional<StringMap> extraFields{};
  std::int64_t sortOrder;
  std::optional<std::vector<QString>> tags{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<WorldNode>> children{};
  std::optional<std::vector<WorldNodeSceneLink>> sceneLinks{};
  std::optional<std::vector<TimelineEventWorldNodeLink>> timelineEventLinks{};
};

}  // namespace qv

QV_RECORD(qv::WorldNode, "WorldNode", QV_DEF(id), QV_REQ(projectId), QV_OPT(project), QV_OPT(parentId), QV_OPT(parent),
          QV_REQ(name), QV_OPT(notes), QV_REQ(type), QV_OPT(templateId), QV_OPT_AS(template_, "template"),
          QV_OPT(extraFields), QV_REQ(sortOrder), QV_OPT(tags), QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(children),
          QV_OPT(sceneLinks), QV_OPT(timelineEventLinks));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
