#pragma once

// The colour and the name that mark a book collaborator's role wherever roles are shown.

#include "studio/collaboration_panels/collaboration_colors.h"

#include <QString>

namespace qv {

enum class BookCollaboratorRole;

struct BookCollaboratorRoleExt {
  static QColor color(BookCollaboratorRole role, const CollaborationColors& colors);
  // The role as the author reads it: "Owner", "Co-Author", "Editor", "Viewer".
  static QString name(BookCollaboratorRole role);
};

}  // namespace qv
