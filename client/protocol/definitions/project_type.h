#pragma once

// ProjectType: the kind of a project, written in the JSON as the member's name.
// Members keep their order: choosers and labels go by position.

#include "client/protocol/record.h"

namespace qv {

enum class ProjectType { fiction, nonFiction, screenplay, poetry, other };

}  // namespace qv

QV_ENUM(qv::ProjectType, "ProjectType", "fiction", "nonFiction", "screenplay", "poetry", "other");
