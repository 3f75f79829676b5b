#pragma once

// The world-node templates every project starts with. They belong to no project (no projectId), keep
// fixed ids so a node that uses one finds it again, and cannot be changed or deleted: an author clones
// one to make it their own.

#include "client/protocol/definitions/world_node_template.h"

#include <vector>

namespace qv::server {

const std::vector<WorldNodeTemplate>& builtInWorldTemplates();
bool isBuiltInWorldTemplate(const QString& id);

}  // namespace qv::server
