/*
 * Decides who may reach a record by following stored links: from a project to its owner and the
 * teams it is shared with, and from a book to its collaborators. mayUseRecord asks about the
 * project first and then about the book that bookOf finds by climbing the parents. The require
 * functions turn a refusal into a CallError, while the listing functions follow the same links
 * from the author's side. The class keeps no state, so every answer comes from the store passed
 * in.
 */
#include "server/local/access.h"

#include "server/local/call_context.h"
#include "server/local/call_error.h"
#include "server/local/record_io.h"

#include "client/protocol/definitions/author_profile.h"

#include "platform/json/json.h"

#include <set>

namespace qv::server {

namespace {

// An invitation counts once the invited author has accepted it.
bool accepted(const StoredRecord& record) {
  // A missing field and a null one both mean that the invitation has not been accepted.
  const Json json = record.json();
  const auto it = json.find("acceptedAt");
  return it != json.end() && !it->is_null();
}

// Empty when the field is missing or is not a string, so one odd record does not make a check
// throw.
QString textField(const StoredRecord& record, const char* key) {
  const Json json = record.json();
  const auto it = json.find(key);
  return it != json.end() && it->is_string() ? jsonToQString(it->get<std::string>()) : QString();
}

const QString kProjectKind = QStringLiteral("Project");
const QString kBookKind = QStringLiteral("Book");
const QString kCollaboratorKind = QStringLiteral("BookCollaborator");

// What a book's collaborators may reach besides the book: each kind with the kind of the record it hangs
// under. A kind missing here belongs to its project alone.
struct UnderBook {
  const char* kind;
  const char* parentKind;
};
// The rows chain upwards: SceneComment, Scene, Chapter, Draft, Book. Adding a row opens that kind
// to the collaborators of the book, including writing for those who are not viewers.
constexpr UnderBook kUnderBook[] = {
    {"Draft", "Book"},           {"BookPart", "Draft"},      {"Chapter", "Draft"},
    {"Scene", "Chapter"},        {"SceneComment", "Scene"},  {"SceneRevision", "Scene"},
    {"SceneTagLink", "Scene"},   {"WorldNodeMention", "Scene"}, {"FrontMatterPage", "Book"},
};

// Null for the book itself too, which is why bookOf tests for a book before it asks here.
const char* parentKindUnderBook(const QString& kind) {
  for (const UnderBook& each : kUnderBook) {
    if (kind == QLatin1String(each.kind)) return each.parentKind;
  }
  return nullptr;
}

// An accepted collaborator of the book; writing takes a role other than viewer.
bool collaborates(const Store& store, const QString& profileId, const QString& bookId, Need need) {
  for (const StoredRecord& c : store.withField(kCollaboratorKind, QStringLiteral("bookId"), bookId)) {
    if (textField(c, "profileId") != profileId || !accepted(c)) continue;
    // A viewer's record does not end the search when writing is asked for: another accepted record
    // of the same author may carry a role that allows it.
    if (need == Need::read || textField(c, "role") != u"viewer") return true;
  }
  return false;
}

}  // namespace

bool Access::isTeamMember(const Store& store, const QString& profileId, const QString& teamId) {
  // The owner counts as a member without needing a TeamMember record.
  if (const auto team = store.record(QStringLiteral("Team"), teamId); team && team->owner == profileId) return true;
  for (const StoredRecord& member : store.withField(QStringLiteral("TeamMember"), QStringLiteral("teamId"), teamId)) {
    if (textField(member, "profileId") == profileId && accepted(member)) return true;
  }
  return false;
}

std::vector<QString> Access::membersOf(const Store& store, const QString& teamId) {
  std::vector<QString> out;
  std::set<QString> seen;
  if (const auto team = store.record(QStringLiteral("Team"), teamId); team && !team->owner.isEmpty()) {
    seen.insert(team->owner);
    out.push_back(team->owner);
  }
  for (const StoredRecord& member : store.withField(QStringLiteral("TeamMember"), QStringLiteral("teamId"), teamId)) {
    const QString profileId = textField(member, "profileId");
    // An owner who also has a member record is already in the set, so they appear once and stay
    // first. The set is touched only after the other two tests pass.
    if (accepted(member) && !profileId.isEmpty() && seen.insert(profileId).second) out.push_back(profileId);
  }
  return out;
}

std::vector<QString> Access::teamsOf(const Store& store, const QString& profileId) {
  std::vector<QString> out;
  std::set<QString> seen;
  for (const StoredRecord& team : store.ofOwner(QStringLiteral("Team"), profileId)) {
    if (seen.insert(team.id).second) out.push_back(team.id);
  }
  for (const StoredRecord& member : store.withField(QStringLiteral("TeamMember"), QStringLiteral("profileId"), profileId)) {
    if (!accepted(member)) continue;
    const QString teamId = textField(member, "teamId");
    // A team the author both owns and has joined is listed once, among the owned ones.
    if (seen.insert(teamId).second) out.push_back(teamId);
  }
  return out;
}

bool Access::mayUseProject(const Store& store, const QString& profileId, const QString& projectId, Need /*need*/) {
  // Asked on every call: the owner alone, not the project's JSON. A team member reads and writes as the
  // owner does.
  const auto owner = store.ownerOf(kProjectKind, projectId);
  // A project that is not stored is refused even when TeamProject records still name it.
  if (!owner) return false;
  if (*owner == profileId) return true;
  for (const StoredRecord& shared : store.withField(QStringLiteral("TeamProject"), QStringLiteral("projectId"), projectId)) {
    if (isTeamMember(store, profileId, textField(shared, "teamId"))) return true;
  }
  return false;
}

// Climbs from the record to its book, one parent at a time. Any break in the chain gives an empty
// id, which callers must read as "no book", not as an error.
QString Access::bookOf(const Store& store, const StoredRecord& record) {
  if (record.project.isEmpty()) return QString();
  QString kind = record.kind;
  QString id = record.id;
  QString parent = record.parent;
  // Each step looks the parent up under the kind it must have, so an id that two kinds share leads nowhere.
  for (std::size_t depth = 0; depth <= std::size(kUnderBook); ++depth) {
    // A SceneComment meets its book in the fifth round, after Scene, Chapter and Draft; the loop
    // allows ten, one more than the table has rows.
    if (kind == kBookKind) return id;
    const char* parentKind = parentKindUnderBook(kind);
    if (!parentKind || parent.isEmpty()) return QString();
    const auto up = store.record(QLatin1String(parentKind), parent);
    // A parent in another project ends the climb, so a link across projects cannot carry a
    // collaborator's rights over.
    if (!up || up->project != record.project) return QString();
    kind = up->kind;
    id = up->id;
    parent = up->parent;
  }
  return QString();
}

bool Access::mayUseBook(const Store& store, const QString& profileId, const QString& bookId, Need need) {
  const auto book = store.record(kBookKind, bookId);
  if (!book) return false;
  // Collaborators are looked up only when the project check refuses, so owners and team members
  // are spared that query.
  return mayUseProject(store, profileId, book->project, need) || collaborates(store, profileId, book->id, need);
}

// Any accepted collaborator passes, viewers included, as soon as one of their books lies in the
// project. This says nothing about the right to use the rest of it.
bool Access::maySeeProject(const Store& store, const QString& profileId, const QString& projectId) {
  if (mayUseProject(store, profileId, projectId, Need::read)) return true;
  for (const StoredRecord& c : store.withField(kCollaboratorKind, QStringLiteral("profileId"), profileId)) {
    if (!accepted(c)) continue;
    const auto book = store.record(kBookKind, textField(c, "bookId"));
    if (book && book->project == projectId) return true;
  }
  return false;
}

bool Access::mayUseRecord(const Store& store, const QString& profileId, const StoredRecord& record, Need need) {
  // Outside a project neither teams nor collaborators count, and reading and writing are treated
  // alike.
  if (record.project.isEmpty()) return record.owner == profileId;
  if (mayUseProject(store, profileId, record.project, need)) return true;
  const QString bookId = bookOf(store, record);
  // The empty id has to be ruled out first: it marks records that belong to the project alone,
  // which collaborators may not reach.
  return !bookId.isEmpty() && collaborates(store, profileId, bookId, need);
}

std::vector<QString> Access::readableProjects(const Store& store, const QString& profileId) {
  std::vector<QString> out;
  std::set<QString> seen;
  for (const StoredRecord& p : store.ofOwner(kProjectKind, profileId)) {
    if (seen.insert(p.id).second) out.push_back(p.id);
  }
  for (const QString& team : teamsOf(store, profileId)) {
    for (const StoredRecord& shared : store.withField(QStringLiteral("TeamProject"), QStringLiteral("teamId"), team)) {
      const QString projectId = textField(shared, "projectId");
      // Shares whose project is no longer stored are left out, and a project shared through two
      // teams is listed once.
      if (store.record(kProjectKind, projectId) && seen.insert(projectId).second) out.push_back(projectId);
    }
  }
  return out;
}

// Gathers everyone into a set, the author and empty ids included, and removes those two at the
// end. The result is therefore ordered by id, not by how close the authors are.
std::vector<QString> Access::associatesOf(const Store& store, const QString& profileId) {
  std::set<QString> out;
  for (const QString& teamId : teamsOf(store, profileId)) {
    if (const auto owner = store.ownerOf(QStringLiteral("Team"), teamId)) out.insert(*owner);
    for (const StoredRecord& member : store.withField(QStringLiteral("TeamMember"), QStringLiteral("teamId"), teamId)) {
      if (accepted(member)) out.insert(textField(member, "profileId"));
    }
  }
  // Adds everyone around one book. Both loops below use it: for the books of the author's own
  // projects, and for those shared with the author.
  auto addBook = [&](const QString& bookId, const QString& projectOwner) {
    out.insert(projectOwner);
    for (const StoredRecord& c : store.withField(kCollaboratorKind, QStringLiteral("bookId"), bookId)) {
      if (accepted(c)) out.insert(textField(c, "profileId"));
    }
  };
  for (const StoredRecord& project : store.ofOwner(kProjectKind, profileId)) {
    for (const StoredRecord& book : store.children(kBookKind, project.id)) addBook(book.id, profileId);
  }
  for (const StoredRecord& c : store.withField(kCollaboratorKind, QStringLiteral("profileId"), profileId)) {
    if (!accepted(c)) continue;
    const auto book = store.record(kBookKind, textField(c, "bookId"));
    if (!book) continue;
    // The owner is taken from the book's project, so a book whose project is gone adds nobody, not
    // even its other collaborators.
    if (const auto owner = store.ownerOf(kProjectKind, book->project)) addBook(book->id, *owner);
  }
  out.erase(profileId);
  out.erase(QString());
  return {out.begin(), out.end()};
}

// Copies the shown fields one by one into a fresh profile. A field added to AuthorProfile later
// stays hidden until it is copied here as well.
std::optional<AuthorProfile> Access::shownProfile(const Store& store, const QString& profileId) {
  if (profileId.isEmpty()) return std::nullopt;
  const auto row = store.record(QStringLiteral("AuthorProfile"), profileId);
  if (!row) return std::nullopt;
  const AuthorProfile profile = decode<AuthorProfile>(*row);
  AuthorProfile shown;
  shown.id = profile.id;
  shown.authUserId = profile.authUserId;
  shown.penName = profile.penName;
  shown.avatarUrl = profile.avatarUrl;
  return shown;
}

// Whoever may write may read: the check asked for comes first, and on the way of most calls (allowed) it
// is the only one; a refused write then asks whether the caller may read, for the answer that fits.
void Access::requireProject(const CallContext& ctx, const QString& projectId, Need need) {
  const QString& me = ctx.me().profileId;
  if (mayUseProject(ctx.store, me, projectId, need)) return;
  if (need == Need::write && mayUseProject(ctx.store, me, projectId, Need::read)) throw CallError::forbidden();
  // A project that exists but may not be read gets the same answer as a missing one, so the reply
  // does not reveal that it exists.
  throw CallError::notFound();
}

void Access::requireVisibleProject(const CallContext& ctx, const QString& projectId) {
  if (!maySeeProject(ctx.store, ctx.me().profileId, projectId)) throw CallError::notFound();
}

// Hands back the very record that was checked, so the caller need not look it up a second time.
StoredRecord Access::requireRecord(const CallContext& ctx, const QString& kind, const QString& id, Need need) {
  auto record = ctx.store.record(kind, id);
  if (!record) throw CallError::notFound();
  const QString& me = ctx.me().profileId;
  if (mayUseRecord(ctx.store, me, *record, need)) return std::move(*record);
  // A viewer who tries to change a scene of a shared book ends here with "forbidden"; an author
  // with no access to the book falls through to "not found".
  if (need == Need::write && mayUseRecord(ctx.store, me, *record, Need::read)) throw CallError::forbidden();
  throw CallError::notFound();
}

}  // namespace qv::server
