// Teams, their members and shared projects, book collaborators and the chat's read marks. An invitation
// names an author by the e-mail address of their account or by their exact pen name; it counts once the
// invited author accepts it. An invitation made by pen name keeps no address: the inviter never learns
// the invited author's e-mail. One sent to an address without an account waits for the account made
// with it (Accounts::create gives it the new profile).

#include "server/local/routes.h"

#include "server/local/access.h"
#include "server/local/record_io.h"
#include "server/local/stream_hub.h"
#include "client/protocol/definitions/app_notification.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/chat_message.h"
#include "client/protocol/definitions/event_component.h"
#include "client/protocol/definitions/notification_event_group.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"
#include "client/protocol/definitions/team_member_role.h"
#include "client/protocol/definitions/team_project.h"

#include <QSqlQuery>

namespace qv::server {

namespace {

// These strings are the record kinds the store files and finds rows under, so rows already stored
// under one spelling would no longer be found after it changes here.
const QString kTeam = QStringLiteral("Team");
const QString kMember = QStringLiteral("TeamMember");
const QString kTeamProject = QStringLiteral("TeamProject");
const QString kCollaborator = QStringLiteral("BookCollaborator");

// The profile of the account with this e-mail address; none when no account has it.
std::optional<QString> profileByEmail(const Store& store, const QString& email) {
  QSqlQuery q = store.run(QStringLiteral("SELECT profile_id FROM accounts WHERE email = ?"), {email.trimmed().toLower()});
  if (!q.next()) return std::nullopt;
  return q.value(0).toString();
}

// Whom an invitation reaches: the account with that e-mail address, else the one author with exactly that
// pen name, else, for an e-mail address, whoever signs up with it later (no profile until then).
// `byEmail` tells whether the typed text was the address (and so may be kept with the invitation).
struct Invitee {
  QString profileId;  // empty while the address has no account
  bool byEmail = false;
};

// An address as accounts take them: one "@", no blanks.
bool isEmailAddress(const QString& text) {
  // Only the shape is tested: "a@b" passes, while "@ann", "ann@", "a@b@c" and "ann b@c" do not.
  // The upper bound of 254 is counted in QChar units.
  return text.count(u'@') == 1 && !text.startsWith(u'@') && !text.endsWith(u'@') && text.size() <= 254 &&
         std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

// Both callers pass trimmed text, so blanks alone arrive here as empty. The steps run from the
// surest match to the weakest, and each failure throws before the caller has written anything.
Invitee inviteeOf(const Store& store, const QString& identifier) {
  if (identifier.isEmpty()) throw CallError::badRequest(QStringLiteral("Enter an email or pen name"));
  // An account's address wins over an equal pen name, because this lookup returns first.
  if (const auto byEmail = profileByEmail(store, identifier)) return {*byEmail, true};
  const auto named = store.withField(QStringLiteral("AuthorProfile"), QStringLiteral("penName"), identifier);
  if (named.size() == 1) return {named.front().id, false};
  // With two or more namesakes none is picked; the inviter has to name the address instead.
  if (named.size() > 1) {
    throw CallError::badRequest(
        QStringLiteral("More than one author has the pen name %1; invite them by their email address").arg(identifier));
  }
  // The shape is tested last, so a pen name that happens to look like an address, such as "a@b",
  // still reaches its author. Past this point the invitation has an address and no profile.
  if (isEmailAddress(identifier)) return {QString(), true};
  throw CallError::badRequest(QStringLiteral("No author has the pen name %1").arg(identifier));
}

// Loads a team for a change only its owner may make. Outsiders get the same answer as for a team
// that does not exist, while members, who know of it, are told it is forbidden. createTeam files
// no TeamMember row for the owner, so this relies on isTeamMember counting the owner as a member.
StoredRecord ownTeam(const CallContext& ctx, const QString& teamId) {
  auto team = ctx.store.record(kTeam, teamId);
  if (!team || !Access::isTeamMember(ctx.store, ctx.me().profileId, teamId)) throw CallError::notFound();
  if (team->owner != ctx.me().profileId) throw CallError::forbidden();
  return std::move(*team);
}

// The notification choices that invitations and the other news of teams and of shared books follow.
constexpr NotificationEventGroup kTeamNews = NotificationEventGroup::teamMembership;
constexpr NotificationEventGroup kBookNews = NotificationEventGroup::bookCollaboration;

// A change in the author's teams or shared books (an invitation, its answer, a removal), as the author
// chose for notifications of that group.
void notifyInvite(CallContext& ctx, NotificationEventGroup group, const QString& profileId, const QString& title) {
  // The id is empty for an invitation still waiting for its account, and for an owner whose team
  // or project record could not be found; callers rely on this check rather than testing it
  // themselves.
  if (profileId.isEmpty() || !wantsInApp(ctx.store, profileId, group)) return;
  notifyAuthor(ctx, profileId, EventComponent::collaboration, title);
}

// Gives an empty string both for a missing profile and for one without a pen name, so a caller
// that needs something to show must supply its own fallback, as callerName does.
QString penNameOf(const Store& store, const QString& profileId) {
  const auto row = store.record(QStringLiteral("AuthorProfile"), profileId);
  return row ? decode<AuthorProfile>(*row).penName.value_or(QString()) : QString();
}

// A role as the studio names it.
QString roleName(TeamMemberRole role) {
  // Any role other than admin is shown as a plain member.
  return role == TeamMemberRole::admin ? QStringLiteral("Admin") : QStringLiteral("Member");
}
QString roleName(BookCollaboratorRole role) {
  switch (role) {
    case BookCollaboratorRole::owner: return QStringLiteral("Owner");
    case BookCollaboratorRole::coAuthor: return QStringLiteral("Co-Author");
    case BookCollaboratorRole::editor: return QStringLiteral("Editor");
    case BookCollaboratorRole::viewer: return QStringLiteral("Viewer");
  }
  // Reached only by a value outside the four cases above; a role added to the enum needs its own
  // case, or notifications would show it as blank.
  return QString();
}

// Empty when the team's record is gone. The membership handlers call it after removing a
// TeamMember row, which leaves the team itself in place.
QString teamNameOf(const Store& store, const QString& teamId) {
  const auto row = store.record(kTeam, teamId);
  return row ? decode<Team>(*row).name : QString();
}

// The author whose project holds the book, and the book's title.
std::pair<QString, QString> bookOwnerAndTitle(const Store& store, const QString& bookId) {
  // The owner is not kept on the book but reached through its project. A missing book gives two
  // empty strings and a missing project an empty owner, for whom notifyInvite then does nothing.
  const auto book = store.record(QStringLiteral("Book"), bookId);
  if (!book) return {};
  const auto project = store.record(QStringLiteral("Project"), book->project);
  return {project ? project->owner : QString(), decode<Book>(*book).title};
}

// The address an invitation went to is for whoever sent it and whoever it invites, not the other members
// or collaborators.
bool seesInviteEmail(const StoredRecord& invitation, const QString& invitee, const QString& me) {
  // The row's owner is whoever sent the invitation, since the invite handlers store it under the
  // caller's profile. An invitee without an account is an empty id, which matches no caller, so
  // such an address is shown to its sender alone.
  return invitation.owner == me || invitee == me;
}

// A membership as a reply shows it: with the member's profile, the address only to those who may see it.
TeamMember shownMember(const Store& store, const StoredRecord& row, const QString& me) {
  // The `me` passed in is the one who reads the reply, so the same row can look different to two
  // callers.
  TeamMember member = decode<TeamMember>(row);
  const QString profileId = member.profileId ? member.profileId->toString() : QString();
  if (auto profile = Access::shownProfile(store, profileId)) member.profile = std::move(*profile);
  // Only this decoded copy loses the address; the stored row keeps it.
  if (!seesInviteEmail(row, profileId, me)) member.inviteEmail.reset();
  return member;
}

// A collaboration as a reply shows it: with the collaborator's profile, the address only to those who may see it.
// The role a book is shared with: any but the owner's, which only the book's own author holds. The
// book's sharing list never shows an owner, so a collaborator made one would write to it unseen.
Json sharedRole(const CallContext& ctx) {
  // Both inviteCollaborator and updateRole take the role through here, so neither can hand out
  // ownership. Other values pass unchanged and are judged when fromJson builds the collaborator.
  const Json& role = ctx.value("role");
  // The type is tested first because get<std::string>() throws on a value that is not a string.
  if (role.is_string() && role.get<std::string>() == "owner")
    throw CallError::badRequest(QStringLiteral("A book is shared with a co-author, an editor or a viewer"));
  return role;
}

// Follows the same rule as shownMember: the profile is added for the reply only, and the address
// is dropped from the copy, not from the store.
BookCollaborator shownCollaborator(const Store& store, const StoredRecord& row, const QString& me) {
  BookCollaborator collaborator = decode<BookCollaborator>(row);
  const QString profileId = collaborator.profileId ? collaborator.profileId->toString() : QString();
  if (auto profile = Access::shownProfile(store, profileId)) collaborator.profile = std::move(*profile);
  if (!seesInviteEmail(row, profileId, me)) collaborator.inviteEmail.reset();
  return collaborator;
}

// A team as a reply shows it: with its owner's profile and, when asked, its members and open invitations.
Team shownTeam(const Store& store, const StoredRecord& row, const QString& me, bool withMembers) {
  Team team = decode<Team>(row);
  if (auto owner = Access::shownProfile(store, team.ownerId.toString())) team.owner = std::move(*owner);
  // Without this flag the members stay unset, which is what createTeam and a not yet accepted
  // invitation send.
  if (withMembers) {
    std::vector<TeamMember> members;
    // Open invitations are rows of the same kind, so they appear in this list too, told apart by
    // having no acceptedAt.
    for (const StoredRecord& m : store.withField(kMember, QStringLiteral("teamId"), row.id)) {
      members.push_back(shownMember(store, m, me));
    }
    team.members = std::move(members);
  }
  return team;
}

// Keeps the order of the ids and skips those without a record, so the reply may be shorter than
// the list passed in.
Json projectsJson(const Store& store, const std::vector<QString>& ids) {
  Json out = Json::array();
  for (const QString& id : ids) {
    if (const auto row = store.record(QStringLiteral("Project"), id)) out.push_back(row->json());
  }
  return out;
}

}  // namespace

// Stores a notification for one author and then hands the same note to the hub. It does not look
// at the author's notification choices; within the team and book routes notifyInvite does that
// before calling it.
void notifyAuthor(CallContext& ctx, const QString& profileId, EventComponent component, const QString& title) {
  // Nobody is notified of what they did themselves, so handlers may pass an owner without checking
  // whether that is the caller.
  if (profileId.isEmpty() || profileId == ctx.me().profileId) return;
  AppNotification note;
  note.authorId = Uuid::parse(profileId);
  note.component = component;
  note.title = title;
  note.createdAt = serverNow();
  // Stored before the hub hears of it, so whoever reads the store on receiving the note finds it
  // there. The author is both the parent and the owner of the row.
  ctx.store.put(storedOf(note, profileId, QString(), profileId, note.createdAt.millis()));
  ctx.hub.notify(profileId, toJson(note));
}

// A pen name of blanks counts as none: "  " is trimmed to nothing and becomes "An author".
QString callerName(const CallContext& ctx) {
  const QString name = penNameOf(ctx.store, ctx.me().profileId).trimmed();
  return name.isEmpty() ? QStringLiteral("An author") : name;
}

// Registers the team, collaborator and chat endpoints. Handlers that change the store are
// registered with `on`, those that only read it with `reads`; a handler moved from one group to
// the other should change its registration with it.
void installTeamRoutes(Router& r) {
  const QString T = QStringLiteral("team");
  r.on(T, QStringLiteral("createTeam"), [](CallContext& ctx) {
    Team team;
    team.ownerId = Uuid::parse(ctx.me().profileId);
    team.name = ctx.text("name").trimmed();
    if (team.name.isEmpty()) throw CallError::badRequest(QStringLiteral("A team needs a name"));
    team.description = ctx.optText("description");
    team.createdAt = serverNow();
    // After the record come its parent, its project, its owner and its time. A team is filed under
    // its owner's profile and belongs to no project; the owner given here is what ownTeam later
    // compares with the caller.
    const StoredRecord row = storedOf(team, ctx.me().profileId, QString(), ctx.me().profileId, team.createdAt->millis());
    ctx.store.put(row);
    return toJson(shownTeam(ctx.store, row, ctx.me().profileId, false));
  });
  r.on(T, QStringLiteral("updateTeam"), [](CallContext& ctx) {
    const StoredRecord row = ownTeam(ctx, ctx.uuid("teamId"));
    Team team = decode<Team>(row);
    team.name = ctx.text("name").trimmed();
    if (team.name.isEmpty()) throw CallError::badRequest(QStringLiteral("A team needs a name"));
    // The description is replaced, not merged: a call that carries none clears the one stored
    // before.
    team.description = ctx.optText("description");
    team.updatedAt = serverNow();
    rewrite(ctx.store, row, team);
    // Read back from the store because `row` still holds the team as it was before the rewrite.
    return toJson(shownTeam(ctx.store, *ctx.store.record(kTeam, row.id), ctx.me().profileId, true));
  });
  r.on(T, QStringLiteral("deleteTeam"), [](CallContext& ctx) {
    const StoredRecord row = ownTeam(ctx, ctx.uuid("teamId"));
    // Only the TeamProject links go, not the projects they point to. The rows that name the team
    // are removed before the team itself.
    for (const QString& kind : {kMember, kTeamProject}) {
      for (const StoredRecord& each : ctx.store.withField(kind, QStringLiteral("teamId"), row.id)) ctx.store.remove(kind, each.id);
    }
    // Chat messages are found by their parent, which is the team's id, and go in one statement
    // instead of being loaded one by one.
    ctx.store.run(QStringLiteral("DELETE FROM records WHERE kind = ? AND parent = ?"), {QStringLiteral("ChatMessage"), row.id});
    ctx.store.remove(kTeam, row.id);
    // Called once the rows are gone, so that access worked out from the store afterwards no longer
    // includes this team.
    ctx.hub.accessChanged();
    return Json();
  });
  r.reads(T, QStringLiteral("getTeamsIOwnWithMembers"), [](CallContext& ctx) {
    Json out = Json::array();
    for (const StoredRecord& row : ctx.store.ofOwner(kTeam, ctx.me().profileId)) {
      out.push_back(toJson(shownTeam(ctx.store, row, ctx.me().profileId, true)));
    }
    return out;
  });
  r.reads(T, QStringLiteral("getMyTeamMemberships"), [](CallContext& ctx) {
    Json out = Json::array();
    const QString& me = ctx.me().profileId;
    // Matches rows that already carry the caller's profile, so an invitation known only by address
    // is not listed. A team the caller owns is not found this way either, as owning it creates no
    // membership row.
    for (const StoredRecord& row : ctx.store.withField(kMember, QStringLiteral("profileId"), me)) {
      TeamMember member = shownMember(ctx.store, row, me);
      // An open invitation shows the team and who owns it; its members only once the invitation is accepted.
      if (const auto team = ctx.store.record(kTeam, member.teamId.toString())) {
        member.team = shownTeam(ctx.store, *team, me, member.acceptedAt.has_value());
      }
      // A membership whose team record is missing is still sent, just without the team.
      out.push_back(toJson(member));
    }
    return out;
  });
  r.on(T, QStringLiteral("inviteMember"), [](CallContext& ctx) {
    const StoredRecord team = ownTeam(ctx, ctx.uuid("teamId"));
    const QString identifier = ctx.text("identifier").trimmed();
    const Invitee found = inviteeOf(ctx.store, identifier);
    const QString& invitee = found.profileId;
    // Kept as accounts keep addresses, so the account made with it later finds it.
    const QString address = invitee.isEmpty() ? identifier.toLower() : identifier;
    // An empty invitee cannot equal the caller, so a waiting address passes this test.
    if (invitee == ctx.me().profileId) throw CallError::badRequest(QStringLiteral("The team is yours already"));
    // Inviting the same author again returns the row that exists, whatever role was asked for now,
    // and sends no second notification. Someone invited as a member and then again as an admin
    // stays a member; updateMemberRole is the way to change that.
    for (const StoredRecord& m : ctx.store.withField(kMember, QStringLiteral("teamId"), team.id)) {
      const TeamMember existing = decode<TeamMember>(m);
      // Without a profile, only rows that have none either are compared, by lower-case address.
      // With a profile the ids decide, so an author invited by address and later by pen name is
      // recognised as the same one.
      const bool same = invitee.isEmpty() ? !existing.profileId && existing.inviteEmail == address
                                          : existing.profileId == Uuid::parse(invitee);
      if (same) return toJson(shownMember(ctx.store, m, ctx.me().profileId));
    }
    TeamMember member;
    member.teamId = Uuid::parse(team.id);
    // The two fields depend on how the invitee was found: an address with an account sets both, a
    // pen name sets only the profile, and an address without an account sets only inviteEmail.
    if (!invitee.isEmpty()) member.profileId = Uuid::parse(invitee);
    if (found.byEmail) member.inviteEmail = address;
    member.role = Protocol::instance().deserialize<TeamMemberRole>(ctx.value("role"));
    member.invitedAt = serverNow();
    // The team is the parent, which the other membership handlers read back as `row->parent`. The
    // caller becomes the row's owner, and that lets seesInviteEmail show them the address.
    const StoredRecord row = storedOf(member, team.id, QString(), ctx.me().profileId, member.invitedAt.millis());
    ctx.store.put(row);
    notifyInvite(ctx, kTeamNews, invitee, QStringLiteral("You are invited to the team %1").arg(decode<Team>(team).name));
    return toJson(shownMember(ctx.store, row, ctx.me().profileId));
  });
  r.on(T, QStringLiteral("acceptInvite"), [](CallContext& ctx) {
    auto row = ctx.store.record(kMember, ctx.uuid("memberId"));
    if (!row) throw CallError::notFound();
    TeamMember member = decode<TeamMember>(*row);
    // An invitation meant for someone else answers as if it did not exist. One that still has no
    // profile is refused here too, since an empty optional differs from every id.
    if (member.profileId != Uuid::parse(ctx.me().profileId)) throw CallError::notFound();
    // Taken before acceptedAt is set. Accepting twice keeps the first time and tells the team's
    // owner only once.
    const bool answered = !member.acceptedAt;
    if (!member.acceptedAt) member.acceptedAt = serverNow();
    rewrite(ctx.store, *row, member);
    ctx.hub.accessChanged();
    if (answered) {
      notifyInvite(ctx, kTeamNews, ctx.store.ownerOf(kTeam, row->parent).value_or(QString()),
                   QStringLiteral("%1 accepted your invitation to the team %2")
                       .arg(callerName(ctx), teamNameOf(ctx.store, row->parent)));
    }
    return toJson(shownMember(ctx.store, *ctx.store.record(kMember, row->id), ctx.me().profileId));
  });
  r.on(T, QStringLiteral("declineInvite"), [](CallContext& ctx) {
    auto row = ctx.store.record(kMember, ctx.uuid("memberId"));
    // Serves both an invitee who declines and a member who leaves by the membership's id.
    if (!row || decode<TeamMember>(*row).profileId != Uuid::parse(ctx.me().profileId)) throw CallError::notFound();
    // Must be read before the row is removed, as it decides both the wording and whether access
    // changes: an open invitation counts for nothing until accepted, so declining it takes no
    // access away.
    const bool pending = !decode<TeamMember>(*row).acceptedAt;
    ctx.store.remove(kMember, row->id);
    if (!pending) ctx.hub.accessChanged();
    notifyInvite(ctx, kTeamNews, ctx.store.ownerOf(kTeam, row->parent).value_or(QString()),
                 (pending ? QStringLiteral("%1 declined your invitation to the team %2") : QStringLiteral("%1 left the team %2"))
                     .arg(callerName(ctx), teamNameOf(ctx.store, row->parent)));
    return Json();
  });
  r.on(T, QStringLiteral("updateMemberRole"), [](CallContext& ctx) {
    auto row = ctx.store.record(kMember, ctx.uuid("memberId"));
    if (!row) throw CallError::notFound();
    // Called only for its check, which throws unless the caller owns the team; the returned record
    // is not needed.
    ownTeam(ctx, row->parent);
    // The role is swapped in the stored JSON and the whole is decoded again, so the other fields
    // carry over and the new value is read as a TeamMemberRole before anything is written.
    Json json = row->json();
    json["role"] = ctx.value("role");
    const TeamMember member = fromJson<TeamMember>(json);
    // Compared with the row as first loaded. Setting the role a member already has rewrites the
    // row but notifies nobody.
    const bool changed = member.role != decode<TeamMember>(*row).role;
    rewrite(ctx.store, *row, member);
    if (changed && member.profileId) {
      notifyInvite(ctx, kTeamNews, member.profileId->toString(),
                   QStringLiteral("Your role in the team %1 is now %2")
                       .arg(teamNameOf(ctx.store, row->parent), roleName(member.role)));
    }
    return toJson(shownMember(ctx.store, *ctx.store.record(kMember, row->id), ctx.me().profileId));
  });
  r.on(T, QStringLiteral("removeMember"), [](CallContext& ctx) {
    auto row = ctx.store.record(kMember, ctx.uuid("memberId"));
    if (!row) throw CallError::notFound();
    ownTeam(ctx, row->parent);
    ctx.store.remove(kMember, row->id);
    ctx.hub.accessChanged();
    // The row was loaded before its removal, so this copy still tells whom to notify and whether
    // the invitation had been accepted.
    const TeamMember member = decode<TeamMember>(*row);
    if (member.profileId) {
      notifyInvite(ctx, kTeamNews, member.profileId->toString(),
                   (member.acceptedAt ? QStringLiteral("You were removed from the team %1")
                                      : QStringLiteral("Your invitation to the team %1 was withdrawn"))
                       .arg(teamNameOf(ctx.store, row->parent)));
    }
    return Json();
  });
  r.on(T, QStringLiteral("leaveTeam"), [](CallContext& ctx) {
    const QString teamId = ctx.uuid("teamId");
    bool left = false;
    for (const StoredRecord& m : ctx.store.withField(kMember, QStringLiteral("teamId"), teamId)) {
      // The removal stands before `|| left` on purpose: the other way round, `||` would skip it
      // once `left` is true and leave any further row of the caller in place.
      if (decode<TeamMember>(m).profileId == Uuid::parse(ctx.me().profileId)) left = ctx.store.remove(kMember, m.id) || left;
    }
    ctx.hub.accessChanged();
    // A caller without a membership row, such as the team's owner, gets the same empty reply, but
    // nothing was removed and so nobody is notified.
    if (left) {
      notifyInvite(ctx, kTeamNews, ctx.store.ownerOf(kTeam, teamId).value_or(QString()),
                   QStringLiteral("%1 left the team %2").arg(callerName(ctx), teamNameOf(ctx.store, teamId)));
    }
    return Json();
  });
  r.reads(T, QStringLiteral("getTeamProjects"), [](CallContext& ctx) {
    const QString teamId = ctx.uuid("teamId");
    if (!Access::isTeamMember(ctx.store, ctx.me().profileId, teamId)) throw CallError::notFound();
    return rowsJson(ctx.store.withField(kTeamProject, QStringLiteral("teamId"), teamId));
  });
  r.reads(T, QStringLiteral("getMyOwnedProjects"), [](CallContext& ctx) {
    return rowsJson(ctx.store.ofOwner(QStringLiteral("Project"), ctx.me().profileId));
  });
  r.reads(T, QStringLiteral("getTeamSharedProjects"), [](CallContext& ctx) {
    std::vector<QString> ids;
    for (const QString& team : Access::teamsOf(ctx.store, ctx.me().profileId)) {
      for (const StoredRecord& shared : ctx.store.withField(kTeamProject, QStringLiteral("teamId"), team)) {
        // A project shared with several teams is listed once, where it first appears: teams
        // sharing P1, P2 and P2, P3 give P1, P2, P3.
        const QString id = jsonToQString(shared.json().value("projectId", std::string()));
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
      }
    }
    return projectsJson(ctx.store, ids);
  });
  r.on(T, QStringLiteral("addProjectToTeam"), [](CallContext& ctx) {
    const QString teamId = ctx.uuid("teamId");
    const QString projectId = ctx.uuid("projectId");
    if (!Access::isTeamMember(ctx.store, ctx.me().profileId, teamId)) throw CallError::notFound();
    const StoredRecord project = Access::requireRecord(ctx, QStringLiteral("Project"), projectId, Need::write);
    // Being able to write to a project is not enough to share it. Someone with write access who
    // does not own it passes requireRecord and is stopped here.
    if (project.owner != ctx.me().profileId) throw CallError::forbidden();
    // Adding a project the team already has returns the existing link unchanged, so a repeated
    // call creates no second one.
    for (const StoredRecord& shared : ctx.store.withField(kTeamProject, QStringLiteral("teamId"), teamId)) {
      if (jsonToQString(shared.json().value("projectId", std::string())) == projectId) return shared.json();
    }
    TeamProject shared;
    shared.teamId = Uuid::parse(teamId);
    shared.projectId = Uuid::parse(projectId);
    shared.addedAt = serverNow();
    // Filed under the team as its parent and under the project as its project, with the author who
    // shared it as owner.
    ctx.store.put(storedOf(shared, teamId, projectId, ctx.me().profileId, shared.addedAt->millis()));
    ctx.hub.accessChanged();
    return toJson(shared);
  });
  r.on(T, QStringLiteral("removeProjectFromTeam"), [](CallContext& ctx) {
    auto row = ctx.store.record(kTeamProject, ctx.uuid("teamProjectId"));
    if (!row) throw CallError::notFound();
    const TeamProject shared = decode<TeamProject>(*row);
    const auto project = ctx.store.record(QStringLiteral("Project"), shared.projectId.toString());
    const auto team = ctx.store.record(kTeam, shared.teamId.toString());
    const QString& me = ctx.me().profileId;
    // Either side may end the sharing: the project's owner or the team's owner. A missing project
    // or team simply fails its half of the test, and everyone else is told the link does not
    // exist.
    if (!(project && project->owner == me) && !(team && team->owner == me)) throw CallError::notFound();
    ctx.store.remove(kTeamProject, row->id);
    ctx.hub.accessChanged();
    return Json();
  });

  const QString CO = QStringLiteral("collaborator");
  r.reads(CO, QStringLiteral("getCollaboratorsForBook"), [](CallContext& ctx) {
    // Read access to the book is enough to see who shares it; shownCollaborator then hides the
    // addresses that are not the caller's to see.
    const StoredRecord book = Access::requireRecord(ctx, QStringLiteral("Book"), ctx.uuid("bookId"), Need::read);
    const QString& me = ctx.me().profileId;
    Json out = Json::array();
    for (const StoredRecord& row : ctx.store.withField(kCollaborator, QStringLiteral("bookId"), book.id)) {
      out.push_back(toJson(shownCollaborator(ctx.store, row, me)));
    }
    return out;
  });
  r.on(CO, QStringLiteral("inviteCollaborator"), [](CallContext& ctx) {
    const StoredRecord book = Access::requireRecord(ctx, QStringLiteral("Book"), ctx.uuid("bookId"), Need::write);
    const auto project = ctx.store.record(QStringLiteral("Project"), book.project);
    // Collaborators who may write to the book pass requireRecord above but cannot invite others;
    // that is left to the owner of the book's project.
    if (!project || project->owner != ctx.me().profileId) throw CallError::forbidden();
    // The role is checked before the invitee is looked up, so a refused role ends the call first.
    const Json role = sharedRole(ctx);
    const QString identifier = ctx.text("identifier").trimmed();
    const Invitee found = inviteeOf(ctx.store, identifier);
    const QString& invitee = found.profileId;
    const QString address = invitee.isEmpty() ? identifier.toLower() : identifier;
    if (invitee == ctx.me().profileId) throw CallError::badRequest(QStringLiteral("The book is yours already"));
    // As with teams, a second invitation returns the first one unchanged, with its old role and
    // without a new notification.
    for (const StoredRecord& c : ctx.store.withField(kCollaborator, QStringLiteral("bookId"), book.id)) {
      const BookCollaborator existing = decode<BookCollaborator>(c);
      const bool same = invitee.isEmpty() ? !existing.profileId && existing.inviteEmail == address
                                          : existing.profileId == Uuid::parse(invitee);
      if (same) return toJson(shownCollaborator(ctx.store, c, ctx.me().profileId));
    }
    // Built as JSON so that the role, still as the caller sent it, is decoded together with the
    // other fields by fromJson.
    Json json = Json::object();
    json["bookId"] = book.id.toStdString();
    if (!invitee.isEmpty()) json["profileId"] = invitee.toStdString();
    if (found.byEmail) json["inviteEmail"] = address.toStdString();
    json["role"] = role;
    json["invitedAt"] = serverNow().toIsoStd();
    const BookCollaborator collaborator = fromJson<BookCollaborator>(json);
    // Filed under the book's project, so it goes when the project goes.
    const StoredRecord row = storedOf(collaborator, book.id, book.project, ctx.me().profileId, collaborator.invitedAt.millis());
    ctx.store.put(row);
    notifyInvite(ctx, kBookNews, invitee, QStringLiteral("%1 shared the book %2 with you")
                                    .arg(penNameOf(ctx.store, ctx.me().profileId), decode<Book>(book).title));
    return toJson(shownCollaborator(ctx.store, row, ctx.me().profileId));
  });
  r.on(CO, QStringLiteral("acceptInvite"), [](CallContext& ctx) {
    auto row = ctx.store.record(kCollaborator, ctx.uuid("collaboratorId"));
    if (!row) throw CallError::notFound();
    BookCollaborator collaborator = decode<BookCollaborator>(*row);
    if (collaborator.profileId != Uuid::parse(ctx.me().profileId)) throw CallError::notFound();
    // As for teams, a repeated acceptance keeps the first time and sends no second notification.
    const bool answered = !collaborator.acceptedAt;
    if (!collaborator.acceptedAt) collaborator.acceptedAt = serverNow();
    rewrite(ctx.store, *row, collaborator);
    ctx.hub.accessChanged();
    if (answered) {
      const auto [owner, title] = bookOwnerAndTitle(ctx.store, row->parent);
      notifyInvite(ctx, kBookNews, owner, QStringLiteral("%1 accepted your invitation to the book %2").arg(callerName(ctx), title));
    }
    return toJson(collaborator);
  });
  // The book's project owner changes or ends a collaboration; the collaborator may end their own.
  auto ownedCollaboration = [](const CallContext& ctx, bool collaboratorMay) {
    auto row = ctx.store.record(kCollaborator, ctx.uuid("collaboratorId"));
    if (!row) throw CallError::notFound();
    // The row's parent is the book, and the book's project names the owner. If either record is
    // missing, `owner` is false and only the collaborator can still act on the row.
    const auto book = ctx.store.record(QStringLiteral("Book"), row->parent);
    const auto project = book ? ctx.store.record(QStringLiteral("Project"), book->project) : std::nullopt;
    const bool owner = project && project->owner == ctx.me().profileId;
    const bool self = decode<BookCollaborator>(*row).profileId == Uuid::parse(ctx.me().profileId);
    // With `collaboratorMay` false, as updateRole passes it, collaborators cannot change their own
    // role; removeCollaborator passes true so that they can leave.
    if (!owner && !(collaboratorMay && self)) throw CallError::notFound();
    return std::move(*row);
  };
  // The helper is captured by value because the handler is called after this function has returned
  // and its locals are gone.
  r.on(CO, QStringLiteral("updateRole"), [ownedCollaboration](CallContext& ctx) {
    const StoredRecord row = ownedCollaboration(ctx, false);
    Json json = row.json();
    json["role"] = sharedRole(ctx);
    const BookCollaborator collaborator = fromJson<BookCollaborator>(json);
    // The comparison uses the row as loaded, so the collaborator hears only of a real change of
    // role.
    const bool changed = collaborator.role != decode<BookCollaborator>(row).role;
    rewrite(ctx.store, row, collaborator);
    if (changed && collaborator.profileId) {
      notifyInvite(ctx, kBookNews, collaborator.profileId->toString(),
                   QStringLiteral("Your role on the book %1 is now %2")
                       .arg(bookOwnerAndTitle(ctx.store, row.parent).second, roleName(collaborator.role)));
    }
    return toJson(collaborator);
  });
  // Covers three cases: the owner ends a collaboration or withdraws an invitation, a collaborator
  // leaves, or an invited author declines.
  r.on(CO, QStringLiteral("removeCollaborator"), [ownedCollaboration](CallContext& ctx) {
    const StoredRecord row = ownedCollaboration(ctx, true);
    const BookCollaborator collaborator = decode<BookCollaborator>(row);
    // Both the reply and the condition for notifying: if the row was already gone, false is
    // returned and nobody is told.
    const bool removed = ctx.store.remove(kCollaborator, row.id);
    ctx.hub.accessChanged();
    if (removed) {
      const auto [owner, title] = bookOwnerAndTitle(ctx.store, row.parent);
      const QString collaboratorId = collaborator.profileId ? collaborator.profileId->toString() : QString();
      // Whoever did not act is the one told. When the collaborator ended it the owner hears of it,
      // with acceptedAt choosing between leaving and declining; otherwise the collaborator does.
      if (collaboratorId == ctx.me().profileId) {
        notifyInvite(ctx, kBookNews, owner,
                     (collaborator.acceptedAt ? QStringLiteral("%1 left the book %2") : QStringLiteral("%1 declined your invitation to the book %2"))
                         .arg(callerName(ctx), title));
      } else {
        // For an invitation still waiting for its account this id is empty, and notifyInvite drops
        // the message.
        notifyInvite(ctx, kBookNews, collaboratorId, QStringLiteral("You no longer have access to the book %1").arg(title));
      }
    }
    return Json(removed);
  });
  r.reads(CO, QStringLiteral("getSharedWithMe"), [](CallContext& ctx) {
    // The call names a profile, but only the caller's own is answered; any other is reported as
    // not found.
    if (ctx.uuid("profileId") != ctx.me().profileId) throw CallError::notFound();
    Json out = Json::array();
    // Includes invitations not accepted yet, so the caller sees the book's title and author before
    // answering.
    for (const StoredRecord& row : ctx.store.withField(kCollaborator, QStringLiteral("profileId"), ctx.me().profileId)) {
      BookCollaborator collaborator = decode<BookCollaborator>(row);
      if (const auto book = ctx.store.record(QStringLiteral("Book"), row.parent)) {
        Book shared = decode<Book>(*book);
        // The book's project with who wrote it, so that the book can be shown as theirs.
        if (const auto project = ctx.store.record(QStringLiteral("Project"), book->project)) {
          Project of = decode<Project>(*project);
          // Leaves out the project's list of books, since the caller was given this one and not
          // its neighbours.
          of.books = std::nullopt;
          if (auto author = Access::shownProfile(ctx.store, project->owner)) of.author = std::move(*author);
          shared.project = std::move(of);
        }
        collaborator.book = std::move(shared);
      }
      // A collaboration whose book is missing is still listed, without the book.
      out.push_back(toJson(collaborator));
    }
    return out;
  });
  r.reads(CO, QStringLiteral("getMyBooksWithCollaborators"), [](CallContext& ctx) {
    if (ctx.uuid("profileId") != ctx.me().profileId) throw CallError::notFound();
    Json out = Json::array();
    for (const StoredRecord& project : ctx.store.ofOwner(QStringLiteral("Project"), ctx.me().profileId)) {
      for (const StoredRecord& row : ctx.store.children(QStringLiteral("Book"), project.id)) {
        std::vector<BookCollaborator> collaborators;
        for (const StoredRecord& c : ctx.store.withField(kCollaborator, QStringLiteral("bookId"), row.id)) {
          collaborators.push_back(shownCollaborator(ctx.store, c, ctx.me().profileId));
        }
        // Books nobody was invited to are left out. Of three books with 0, 2 and 1 collaborations,
        // two are returned; open invitations count.
        if (collaborators.empty()) continue;
        Book book = decode<Book>(row);
        book.collaborators = std::move(collaborators);
        out.push_back(toJson(book));
      }
    }
    return out;
  });

  const QString CH = QStringLiteral("chat");
  r.reads(CH, QStringLiteral("getUnreadCount"), [](CallContext& ctx) {
    const QString teamId = ctx.uuid("teamId");
    if (!Access::isTeamMember(ctx.store, ctx.me().profileId, teamId)) throw CallError::notFound();
    // Stays empty for someone who has never marked the chat as read, and then every message by
    // others counts as unread.
    std::optional<Timestamp> readAt;
    const auto team = ctx.store.record(kTeam, teamId);
    // The owner has no TeamMember row from createTeam, so their read mark is kept on the team
    // itself; members have theirs on their membership. markRead writes to the same two places, and
    // the two handlers must stay in step.
    if (team && team->owner == ctx.me().profileId) {
      readAt = decode<Team>(*team).ownerLastChatReadAt;
    } else {
      for (const StoredRecord& m : ctx.store.withField(kMember, QStringLiteral("teamId"), teamId)) {
        const TeamMember member = decode<TeamMember>(m);
        if (member.profileId == Uuid::parse(ctx.me().profileId)) readAt = member.lastChatReadAt;
      }
    }
    qint64 unread = 0;
    for (const StoredRecord& row : ctx.store.children(QStringLiteral("ChatMessage"), teamId)) {
      const ChatMessage message = decode<ChatMessage>(row);
      // The caller's own messages do not count, nor does one sent at the very moment of the mark.
      // With a mark at 10:00 and messages by others at 9:59, 10:00 and 10:01, the count is 1.
      if (message.authorId != Uuid::parse(ctx.me().profileId) && (!readAt || message.sentAt > *readAt)) ++unread;
    }
    return Json(unread);
  });
  r.on(CH, QStringLiteral("markRead"), [](CallContext& ctx) {
    const QString teamId = ctx.uuid("teamId");
    if (!Access::isTeamMember(ctx.store, ctx.me().profileId, teamId)) throw CallError::notFound();
    const auto team = ctx.store.record(kTeam, teamId);
    if (team && team->owner == ctx.me().profileId) {
      Team t = decode<Team>(*team);
      t.ownerLastChatReadAt = serverNow();
      // Rewrites the whole team record, so the team is decoded in full first and only the mark is
      // changed.
      rewrite(ctx.store, *team, t);
      return Json();
    }
    for (const StoredRecord& m : ctx.store.withField(kMember, QStringLiteral("teamId"), teamId)) {
      TeamMember member = decode<TeamMember>(m);
      // Other members' rows are skipped, so reading the chat moves nobody else's mark.
      if (member.profileId != Uuid::parse(ctx.me().profileId)) continue;
      // The mark is the server's time of this call, not that of the last message shown, so a
      // message stored before the call counts as read even if the client had not displayed it yet.
      member.lastChatReadAt = serverNow();
      rewrite(ctx.store, m, member);
    }
    return Json();
  });
}

}  // namespace qv::server
