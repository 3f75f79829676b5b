#include "server/local/access.h"

#include "server/local/call_context.h"
#include "server/local/call_error.h"

#include "platform/json/json.h"

#include <set>

namespace qv::server {

namespace {

// An invitation counts once the invited author has accepted it.
bool accepted(const StoredRecord& record) {
  const Json json = record.json();
  const auto it = json.find("acceptedAt");
  return it != json.end() && !it->is_null();
}

QString textField(const StoredRecord& record, const char* key) {
  const Json json = record.json();
  const auto it = json.find(key);
  return it != json.end() && it->is_string() ? jsonToQString(it->get<std::string>()) : QString();
}

}  // namespace

bool Access::isTeamMember(const Store& store, const QString& profileId, const QString& teamId) {
  if (const auto team = store.record(QStringLiteral("Team"), teamId); team && team->owner == profileId) return true;
  for (const StoredRecord& member : store.withField(QStringLiteral("TeamMember"), QStringLiteral("teamId"), teamId)) {
    if (textField(member, "profileId") == profileId && accepted(member)) return true;
  }
  return false;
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
    if (seen.insert(teamId).second) out.push_back(teamId);
  }
  return out;
}

bool Access::mayUseProject(const Store& store, const QString& profileId, const QString& projectId, Need need) {
  // Asked on every call: the owner alone, not the project's JSON.
  const auto owner = store.ownerOf(QStringLiteral("Project"), projectId);
  if (!owner) return false;
  if (*owner == profileId) return true;
  for (const StoredRecord& book : store.children(QStringLiteral("Book"), projectId)) {
    for (const StoredRecord& c : store.withField(QStringLiteral("BookCollaborator"), QStringLiteral("bookId"), book.id)) {
      if (textField(c, "profileId") != profileId || !accepted(c)) continue;
      if (need == Need::read || textField(c, "role") != u"viewer") return true;
    }
  }
  for (const StoredRecord& shared : store.withField(QStringLiteral("TeamProject"), QStringLiteral("projectId"), projectId)) {
    if (isTeamMember(store, profileId, textField(shared, "teamId"))) return true;
  }
  return false;
}

std::vector<QString> Access::readableProjects(const Store& store, const QString& profileId) {
  std::vector<QString> out;
  std::set<QString> seen;
  for (const StoredRecord& p : store.ofOwner(QStringLiteral("Project"), profileId)) {
    if (seen.insert(p.id).second) out.push_back(p.id);
  }
  for (const StoredRecord& c : store.withField(QStringLiteral("BookCollaborator"), QStringLiteral("profileId"), profileId)) {
    if (!accepted(c)) continue;
    if (const auto book = store.record(QStringLiteral("Book"), textField(c, "bookId"))) {
      if (seen.insert(book->project).second) out.push_back(book->project);
    }
  }
  for (const QString& team : teamsOf(store, profileId)) {
    for (const StoredRecord& shared : store.withField(QStringLiteral("TeamProject"), QStringLiteral("teamId"), team)) {
      const QString projectId = textField(shared, "projectId");
      if (store.record(QStringLiteral("Project"), projectId) && seen.insert(projectId).second) out.push_back(projectId);
    }
  }
  return out;
}

void Access::requireProject(const CallContext& ctx, const QString& projectId, Need need) {
  const QString& me = ctx.me().profileId;
  if (!mayUseProject(ctx.store, me, projectId, Need::read)) throw CallError::notFound();
  if (need == Need::write && !mayUseProject(ctx.store, me, projectId, Need::write)) throw CallError::forbidden();
}

StoredRecord Access::requireRecord(const CallContext& ctx, const QString& kind, const QString& id, Need need) {
  auto record = ctx.store.record(kind, id);
  if (!record) throw CallError::notFound();
  if (!record->project.isEmpty()) {
    requireProject(ctx, record->project, need);
  } else if (record->owner != ctx.me().profileId) {
    throw CallError::notFound();
  }
  return std::move(*record);
}

}  // namespace qv::server
