/*
 * Builds each server call from an endpoint name, a method name and a set of named arguments, then
 * hands all three to one template helper that forwards them to Client::call. None of the functions
 * is a coroutine: the request is put together at once and the client's own task is returned, typed
 * by the record the caller expects. No result is checked, cached or changed on the way back, and
 * the functions share nothing but the constant endpoint names. Argument keys are plain text, so
 * the compiler cannot catch a misspelt one.
 */
#include "studio/services/collaboration_calls.h"

#include "client/protocol/client_call.h"

namespace qv::calls {

namespace {
// These strings go to the client unchanged, and more than one function uses each of them, so
// altering one redirects a whole group of calls.
const QString kTeam = QStringLiteral("team");
const QString kCollaborator = QStringLiteral("collaborator");
const QString kChat = QStringLiteral("chat");
const QString kNotifications = QStringLiteral("notifications");
const QString kPreferences = QStringLiteral("notificationPreferences");

// T is given explicitly at each call because it appears only in the return type and cannot be
// deduced. The arguments are taken by value, so the temporary chain built by a caller may end with
// its statement.
template <class T>
QCoro::Task<T> call(Client* client, const QString& endpoint, const char* method, CallArguments arguments = {}) {
  // The client is dereferenced here, before any task exists, so a null pointer fails at the call
  // and not at the co_await.
  return client->call<T>(endpoint, QString::fromLatin1(method), std::move(arguments));
}
}  // namespace

// No user id is sent, so nothing here chooses whose memberships come back.
QCoro::Task<std::vector<TeamMember>> getMyTeamMemberships(Client* client) {
  return call<std::vector<TeamMember>>(client, kTeam, "getMyTeamMemberships");
}
QCoro::Task<std::vector<Team>> getTeamsIOwnWithMembers(Client* client) {
  return call<std::vector<Team>>(client, kTeam, "getTeamsIOwnWithMembers");
}
QCoro::Task<std::vector<TeamProject>> getTeamProjects(Client* client, Uuid teamId) {
  return call<std::vector<TeamProject>>(client, kTeam, "getTeamProjects", CallArguments().add("teamId", teamId));
}
QCoro::Task<std::vector<Project>> getTeamSharedProjects(Client* client) {
  return call<std::vector<Project>>(client, kTeam, "getTeamSharedProjects");
}
QCoro::Task<std::vector<Project>> getMyOwnedProjects(Client* client) {
  return call<std::vector<Project>>(client, kTeam, "getMyOwnedProjects");
}
// The description is added even when it is nullopt: the optional itself is passed on, and the key
// is not dropped here.
QCoro::Task<Team> createTeam(Client* client, QString name, std::optional<QString> description) {
  return call<Team>(client, kTeam, "createTeam", CallArguments().add("name", name).add("description", description));
}
// Name and description travel together on each call. A caller that changes only the name must pass
// the present description too, or an empty optional goes out in its place.
QCoro::Task<Team> updateTeam(Client* client, Uuid teamId, QString name, std::optional<QString> description) {
  return call<Team>(client, kTeam, "updateTeam",
                    CallArguments().add("teamId", teamId).add("name", name).add("description", description));
}
QCoro::Task<void> deleteTeam(Client* client, Uuid teamId) {
  return call<void>(client, kTeam, "deleteTeam", CallArguments().add("teamId", teamId));
}
// The identifier is sent as typed, with no trimming or format check, so any such step belongs to
// the caller.
QCoro::Task<TeamMember> inviteMember(Client* client, Uuid teamId, QString identifier, TeamMemberRole role) {
  return call<TeamMember>(client, kTeam, "inviteMember",
                          CallArguments().add("teamId", teamId).add("identifier", identifier).add("role", role));
}
// The member id alone picks the membership; no team id goes with it.
QCoro::Task<TeamMember> updateMemberRole(Client* client, Uuid memberId, TeamMemberRole role) {
  return call<TeamMember>(client, kTeam, "updateMemberRole", CallArguments().add("memberId", memberId).add("role", role));
}
QCoro::Task<void> removeMember(Client* client, Uuid memberId) {
  return call<void>(client, kTeam, "removeMember", CallArguments().add("memberId", memberId));
}
// The method name on the server side is just "acceptInvite", which the collaborator endpoint uses
// as well. Only the endpoint keeps the two apart, hence the longer function names here.
QCoro::Task<TeamMember> acceptTeamInvite(Client* client, Uuid memberId) {
  return call<TeamMember>(client, kTeam, "acceptInvite", CallArguments().add("memberId", memberId));
}
// Unlike accepting, declining yields no record, so a caller has to refresh its own list of
// invites.
QCoro::Task<void> declineTeamInvite(Client* client, Uuid memberId) {
  return call<void>(client, kTeam, "declineInvite", CallArguments().add("memberId", memberId));
}
// Takes the team's id, whereas removeMember takes a member's id.
QCoro::Task<void> leaveTeam(Client* client, Uuid teamId) {
  return call<void>(client, kTeam, "leaveTeam", CallArguments().add("teamId", teamId));
}
QCoro::Task<TeamProject> addProjectToTeam(Client* client, Uuid teamId, Uuid projectId) {
  return call<TeamProject>(client, kTeam, "addProjectToTeam",
                           CallArguments().add("teamId", teamId).add("projectId", projectId));
}
// Expects the id of the team-project link, not the projectId given to addProjectToTeam. Both are
// Uuid, so a mix-up compiles.
QCoro::Task<void> removeProjectFromTeam(Client* client, Uuid teamProjectId) {
  return call<void>(client, kTeam, "removeProjectFromTeam", CallArguments().add("teamProjectId", teamProjectId));
}

// Sharing is looked up by an explicit profile id, while the team lists above send no id of the
// asker.
QCoro::Task<std::vector<BookCollaborator>> getSharedWithMe(Client* client, Uuid profileId) {
  return call<std::vector<BookCollaborator>>(client, kCollaborator, "getSharedWithMe",
                                             CallArguments().add("profileId", profileId));
}
QCoro::Task<std::vector<Book>> getMyBooksWithCollaborators(Client* client, Uuid profileId) {
  return call<std::vector<Book>>(client, kCollaborator, "getMyBooksWithCollaborators",
                                 CallArguments().add("profileId", profileId));
}
QCoro::Task<std::vector<BookCollaborator>> getCollaboratorsForBook(Client* client, Uuid bookId) {
  return call<std::vector<BookCollaborator>>(client, kCollaborator, "getCollaboratorsForBook",
                                             CallArguments().add("bookId", bookId));
}
QCoro::Task<BookCollaborator> inviteCollaborator(Client* client, Uuid bookId, QString identifier,
                                                 BookCollaboratorRole role) {
  return call<BookCollaborator>(client, kCollaborator, "inviteCollaborator",
                                CallArguments().add("bookId", bookId).add("identifier", identifier).add("role", role));
}
// The server's name for this is the shorter "updateRole".
QCoro::Task<BookCollaborator> updateCollaboratorRole(Client* client, Uuid collaboratorId, BookCollaboratorRole role) {
  return call<BookCollaborator>(client, kCollaborator, "updateRole",
                                CallArguments().add("collaboratorId", collaboratorId).add("role", role));
}
// The answer is a bool handed through untouched. A false does not throw here, so the caller has to
// look at it.
QCoro::Task<bool> removeCollaborator(Client* client, Uuid collaboratorId) {
  return call<bool>(client, kCollaborator, "removeCollaborator", CallArguments().add("collaboratorId", collaboratorId));
}
QCoro::Task<BookCollaborator> acceptCollaboratorInvite(Client* client, Uuid collaboratorId) {
  return call<BookCollaborator>(client, kCollaborator, "acceptInvite",
                                CallArguments().add("collaboratorId", collaboratorId));
}

QCoro::Task<std::int64_t> getChatUnreadCount(Client* client, Uuid teamId) {
  return call<std::int64_t>(client, kChat, "getUnreadCount", CallArguments().add("teamId", teamId));
}
// Only the team id is sent, without a message id or time, so the call cannot mark part of a chat.
QCoro::Task<void> markChatRead(Client* client, Uuid teamId) {
  return call<void>(client, kChat, "markRead", CallArguments().add("teamId", teamId));
}

// The limit is widened to 64 bits to be added as an std::int64_t and is not clamped: 50 is sent as
// 50, and zero or a negative number goes out as it is.
QCoro::Task<std::vector<AppNotification>> getNotifications(Client* client, Uuid authorProfileId, int limit) {
  return call<std::vector<AppNotification>>(
      client, kNotifications, "getNotifications",
      CallArguments().add("authorProfileId", authorProfileId).add("limit", std::int64_t(limit)));
}
// The whole record travels as one argument; the returned one is the server's answer and may be
// used in place of the one passed in.
QCoro::Task<AppNotification> createNotification(Client* client, AppNotification notification) {
  return call<AppNotification>(client, kNotifications, "createNotification",
                               CallArguments().add("notification", notification));
}
QCoro::Task<void> markNotificationRead(Client* client, Uuid notificationId) {
  return call<void>(client, kNotifications, "markAsRead", CallArguments().add("notificationId", notificationId));
}
// Keyed by the author profile, not by a notification id as in markNotificationRead; both are Uuid,
// so the compiler accepts either.
QCoro::Task<void> markAllNotificationsRead(Client* client, Uuid authorProfileId) {
  return call<void>(client, kNotifications, "markAllAsRead", CallArguments().add("authorProfileId", authorProfileId));
}
QCoro::Task<void> deleteNotification(Client* client, Uuid notificationId) {
  return call<void>(client, kNotifications, "deleteNotification",
                    CallArguments().add("notificationId", notificationId));
}
QCoro::Task<void> deleteAllNotifications(Client* client, Uuid authorProfileId) {
  return call<void>(client, kNotifications, "deleteAllNotifications",
                    CallArguments().add("authorProfileId", authorProfileId));
}

QCoro::Task<std::vector<UserNotificationPreference>> getNotificationPreferences(Client* client) {
  return call<std::vector<UserNotificationPreference>>(client, kPreferences, "getPreferences");
}
// Sets one group per call; changing several groups takes several calls.
QCoro::Task<UserNotificationPreference> setNotificationPreference(Client* client, NotificationEventGroup group,
                                                                  NotificationChannel channel) {
  return call<UserNotificationPreference>(client, kPreferences, "setPreference",
                                          CallArguments().add("group", group).add("channel", channel));
}

// The linked entity is sent as an explicit null, so this call names no entity to narrow the tasks
// by.
QCoro::Task<std::vector<Task>> getTasks(Client* client, Uuid authorProfileId) {
  return call<std::vector<Task>>(client, QStringLiteral("task"), "getTasks",
                                 CallArguments().add("authorProfileId", authorProfileId).addNull("linkedEntityId"));
}
// Tag and search are explicit nulls and the offset is fixed at 0, so repeated calls ask for the
// same first stretch. Reading further would need the offset as a parameter.
QCoro::Task<std::vector<DiscussionPost>> getDiscussionPosts(Client* client) {
  return call<std::vector<DiscussionPost>>(
      client, QStringLiteral("discussion"), "getPosts",
      CallArguments().addNull("tag").addNull("search").add("offset", std::int64_t(0)));
}
QCoro::Task<std::vector<DiscussionPost>> getMyDiscussionPosts(Client* client, Uuid authorId) {
  return call<std::vector<DiscussionPost>>(client, QStringLiteral("discussion"), "getMyPosts",
                                           CallArguments().add("authorId", authorId));
}
QCoro::Task<std::vector<DiscussionComment>> getDiscussionComments(Client* client, Uuid postId) {
  return call<std::vector<DiscussionComment>>(client, QStringLiteral("discussion"), "getComments",
                                              CallArguments().add("postId", postId));
}
QCoro::Task<std::vector<BugReport>> listMyBugReports(Client* client) {
  return call<std::vector<BugReport>>(client, QStringLiteral("bugReport"), "listMyReports");
}
// "listComments" also exists on the support ticket endpoint, where the key is "ticketId" instead
// of "reportId"; endpoint and key must be changed together.
QCoro::Task<std::vector<BugReportComment>> listBugReportComments(Client* client, Uuid reportId) {
  return call<std::vector<BugReportComment>>(client, QStringLiteral("bugReport"), "listComments",
                                             CallArguments().add("reportId", reportId));
}
QCoro::Task<std::vector<SupportTicket>> listMySupportTickets(Client* client) {
  return call<std::vector<SupportTicket>>(client, QStringLiteral("supportTicket"), "listMyTickets");
}
QCoro::Task<std::vector<SupportTicketComment>> listSupportTicketComments(Client* client, Uuid ticketId) {
  return call<std::vector<SupportTicketComment>>(client, QStringLiteral("supportTicket"), "listComments",
                                                 CallArguments().add("ticketId", ticketId));
}

}  // namespace qv::calls
