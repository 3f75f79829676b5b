#pragma once

// The colour that marks a book collaborator's role wherever roles are shown.

#include "studio/components/collaboration/collaboration_colors.h"

namespace qv {

enum class BookCollaboratorRole;

struct BookCollaboratorRoleExt {
  static QColor color(BookCollaboratorRole role, const CollaborationColors& colors = {});
};

}  // namespace qv
