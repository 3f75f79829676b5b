#pragma once

// WorldNodeTemplate: the set of custom fields for world nodes of one type in a project.

#include "client/protocol/definitions/world_node_type.h"
#include "client/protocol/definitions/world_node_template_field.h"
#include "client/protocol/record.h"

namespace qv {

struct Project;
struct WorldNodeTemplateField;

struct WorldNodeTemplate {
  // Never minted: a new template has no id until the server gives one.
  std::optional<Uuid> id{};
  std::optional<Uuid> projectId{};
  Nested<Project> project{};
  QString name;
  WorldNodeType type;
  std::vector<WorldNodeTemplateField> fields;
};

}  // namespace qv

QV_RECORD(qv::WorldNodeTemplate, "WorldNodeTemplate", QV_OPT(id), QV_OPT(projectId), QV_OPT(project), QV_REQ(name),
          QV_REQ(type), QV_REQ(fields));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
