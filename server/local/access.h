#pragma once

// Who may read or write what. A project belongs to its author; a book's collaborators may read its
// project (and write it unless they only view), and so may the members of a team the project is shared
// with. Records outside any project belong to the author who made them.

#include "server/local/store.h"

#include <QString>

namespace qv::server {

struct CallContext;

enum class Need { read, write };

class Access {
 public:
  static bool mayUseProject(const Store& store, const QString& profileId, const QString& projectId, Need need);
  static bool isTeamMember(const Store& store, const QString& profileId, const QString& teamId);
  // The teams the author owns or belongs to.
  static std::vector<QString> teamsOf(const Store& store, const QString& profileId);
  // The projects the author may read: their own, then those shared with them.
  static std::vector<QString> readableProjects(const Store& store, const QString& profileId);

  // Throws 404 for a project the caller may not see, 403 for one they may see but not change.
  static void requireProject(const CallContext& ctx, const QString& projectId, Need need);
  // The record, after the same checks on its project (or its owner when it has none).
  static StoredRecord requireRecord(const CallContext& ctx, const QString& kind, const QString& id, Need need);
};

}  // namespace qv::server
