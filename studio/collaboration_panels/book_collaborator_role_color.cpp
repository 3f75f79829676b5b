#include "studio/collaboration_panels/book_collaborator_role_color.h"

#include "client/protocol/definitions/book_collaborator.h"

namespace qv {

QColor BookCollaboratorRoleExt::color(BookCollaboratorRole role, const CollaborationColors& colors) {
  switch (role) {
    case BookCollaboratorRole::owner:
      return QColor(0xFF6366F1);
    case BookCollaboratorRole::coAuthor:
      return colors.info;
    case BookCollaboratorRole::editor:
      return QColor(0xFF5C8A64);
    case BookCollaboratorRole::viewer:
      return QColor(0xFF9698B4);
  }
  return QColor(0xFF9698B4);
}

QString BookCollaboratorRoleExt::name(BookCollaboratorRole role) {
  switch (role) {
    case BookCollaboratorRole::owner: return QStringLiteral("Owner");
    case BookCollaboratorRole::coAuthor: return QStringLiteral("Co-Author");
    case BookCollaboratorRole::editor: return QStringLiteral("Editor");
    case BookCollaboratorRole::viewer: return QStringLiteral("Viewer");
  }
  return {};
}

}  // namespace qv
