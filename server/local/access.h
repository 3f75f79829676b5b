#pragma once

// Who may read or write what. A project belongs to its author; the members of a team the project is
// shared with may read and write all of it. A book's accepted collaborators may use that book and what
// hangs under it (its drafts, parts, chapters, scenes with their texts, comments, revisions and mentions,
// and its matter pages) to read, and also to write unless they only view. Of the rest of its project they
// see the project record, holding the books shared with them and no others; nothing more.
// Records outside any project belong to the author who made them.

#include "server/local/store.h"

#include <QString>

#include <optional>

namespace qv {
struct AuthorProfile;
}

namespace qv::server {

struct CallContext;

enum class Need { read, write };

class Access {
 public:
  // The whole project: its owner, and the members of a team it is shared with.
  static bool mayUseProject(const Store& store, const QString& profileId, const QString& projectId, Need need);
  // One book: whoever may use its project, and the book's accepted collaborators by their role.
  static bool mayUseBook(const Store& store, const QString& profileId, const QString& bookId, Need need);
  // The book a record of a project hangs under (the record itself for a book); empty for what belongs to
  // the project alone.
  static QString bookOf(const Store& store, const StoredRecord& record);
  // The project as a whole, or as the holder of a book shared with the author.
  static bool maySeeProject(const Store& store, const QString& profileId, const QString& projectId);
  // The record, to the same rules: its project, else the book it hangs under.
  static bool mayUseRecord(const Store& store, const QString& profileId, const StoredRecord& record, Need need);
  static bool isTeamMember(const Store& store, const QString& profileId, const QString& teamId);
  // The team's owner, then its members who accepted their invitation.
  static std::vector<QString> membersOf(const Store& store, const QString& teamId);
  // The teams the author owns or belongs to.
  static std::vector<QString> teamsOf(const Store& store, const QString& profileId);
  // The projects the author may read as a whole: their own, then those their teams share.
  static std::vector<QString> readableProjects(const Store& store, const QString& profileId);
  // The other authors who share a team or a book with this one (owner or accepted member, the book's
  // project owner or an accepted collaborator).
  static std::vector<QString> associatesOf(const Store& store, const QString& profileId);
  // What the authors who meet this one (teammates, readers of the discussion board) see of the profile:
  // the pen name and picture, none of its settings or lists. None when no such profile is stored.
  static std::optional<AuthorProfile> shownProfile(const Store& store, const QString& profileId);

  // Throws 404 for a project the caller may not see, 403 for one they may see but not change.
  static void requireProject(const CallContext& ctx, const QString& projectId, Need need);
  // Throws 404 unless maySeeProject.
  static void requireVisibleProject(const CallContext& ctx, const QString& projectId);
  // The record, after the same checks on its project or its book (or its owner when it has no project).
  static StoredRecord requireRecord(const CallContext& ctx, const QString& kind, const QString& id, Need need);
};

}  // namespace qv::server
