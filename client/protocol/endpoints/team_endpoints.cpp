/*
 * Carries out the remote calls for activity, notifications, teams, book collaborators, quests and
 * team chat. The methods share one pattern: name the endpoint and the method, add the arguments by
 * key, and return the client's task with the reply decoded into the type given to call.
 * Validation, permissions and list ordering are left to the server, since nothing here inspects a
 * value on its way out or back. The two chat calls belong to a class declared beside its stream,
 * which is why the stream header is included.
 */
#include "client/protocol/endpoints/team_endpoints.h"

#include "client/protocol/client_call.h"
#include "client/protocol/endpoints/stream_endpoints.h"
#include "client/protocol/definitions/activity_log.h"
#include "client/protocol/definitions/app_notification.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/leaderboard_entry.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/quest_board.h"
#include "client/protocol/definitions/quest_completion.h"
#include "client/protocol/definitions/quest_goal_type.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"
#include "client/protocol/definitions/team_member_role.h"
#include "client/protocol/definitions/team_project.h"

namespace qv {

// The whole record travels as one argument named "log", and the reply has no content, so a caller
// that needs the stored form has to read it back with getActivitiesForAuthor.
QCoro::Task<> EndpointActivityLog::logActivity(const ActivityLog& log) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("logActivity"), CallArguments().add("log", log));
}

QCoro::Task<std::vector<ActivityLog>> EndpointActivityLog::getActivitiesForAuthor(Uuid authorProfileId) {
  return caller().call<std::vector<ActivityLog>>(Endpoint::name(), QStringLiteral("getActivitiesForAuthor"),
                                                 CallArguments().add("authorProfileId", authorProfileId));
}

// The limit is fixed and no offset or cursor is sent, so older notifications beyond it cannot be
// reached by calling again.
QCoro::Task<std::vector<AppNotification>> EndpointNotifications::getNotifications(Uuid authorProfileId) {
  return caller().call<std::vector<AppNotification>>(
      Endpoint::name(), QStringLiteral("getNotifications"),
      CallArguments().add("authorProfileId", authorProfileId).add("limit", std::int64_t(20)));
}

// Use the returned record from here on instead of the one passed in: it is the server's answer,
// and the argument is const and stays unchanged.
QCoro::Task<AppNotification> EndpointNotifications::createNotification(const AppNotification& notification) {
  return caller().call<AppNotification>(Endpoint::name(), QStringLiteral("createNotification"),
                                        CallArguments().add("notification", notification));
}

// Takes the id of one notification, while markAllAsRead takes a profile id. Both are Uuids, so
// passing the wrong kind compiles.
QCoro::Task<> EndpointNotifications::markAsRead(Uuid notificationId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("markAsRead"),
                             CallArguments().add("notificationId", notificationId));
}

QCoro::Task<> EndpointNotifications::markAllAsRead(Uuid authorProfileId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("markAllAsRead"),
                             CallArguments().add("authorProfileId", authorProfileId));
}

QCoro::Task<> EndpointNotifications::deleteNotification(Uuid notificationId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteNotification"),
                             CallArguments().add("notificationId", notificationId));
}

// Covers everything under a profile id in a single call; there is no list of ids to confirm what
// is removed, and the reply does not report a count.
QCoro::Task<> EndpointNotifications::deleteAllNotifications(Uuid authorProfileId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteAllNotifications"),
                             CallArguments().add("authorProfileId", authorProfileId));
}

// The name parameter hides the inherited name(), so the Endpoint:: qualifier is required here: a
// bare name() would try to call the QString.
QCoro::Task<Team> EndpointTeam::createTeam(QString name, std::optional<QString> description) {
  return caller().call<Team>(Endpoint::name(), QStringLiteral("createTeam"),
                             CallArguments().add("name", name).add("description", description));
}

// Name and description are both sent on every update. An empty description goes out as null, so
// the caller has to pass the current text to keep it; there is no separate way to say "unchanged".
QCoro::Task<Team> EndpointTeam::updateTeam(Uuid teamId, QString name, std::optional<QString> description) {
  return caller().call<Team>(Endpoint::name(), QStringLiteral("updateTeam"),
                             CallArguments().add("teamId", teamId).add("name", name).add("description", description));
}

QCoro::Task<> EndpointTeam::deleteTeam(Uuid teamId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteTeam"), CallArguments().add("teamId", teamId));
}

QCoro::Task<std::vector<Team>> EndpointTeam::getTeamsIOwnWithMembers() {
  return caller().call<std::vector<Team>>(Endpoint::name(), QStringLiteral("getTeamsIOwnWithMembers"), CallArguments());
}

// No argument says whose memberships are meant; that follows from the authenticated caller. The
// result lists membership records, not teams.
QCoro::Task<std::vector<TeamMember>> EndpointTeam::getMyTeamMemberships() {
  return caller().call<std::vector<TeamMember>>(Endpoint::name(), QStringLiteral("getMyTeamMemberships"),
                                                CallArguments());
}

// The identifier is free text and not a Uuid, so the server has to resolve it to a person. Nothing
// is checked or normalised before sending.
QCoro::Task<TeamMember> EndpointTeam::inviteMember(Uuid teamId, QString identifier, TeamMemberRole role) {
  return caller().call<TeamMember>(
      Endpoint::name(), QStringLiteral("inviteMember"),
      CallArguments().add("teamId", teamId).add("identifier", identifier).add("role", role));
}

// Expects the id of the membership record, not of the team or the profile. The updated membership
// comes back, whereas declineInvite returns nothing.
QCoro::Task<TeamMember> EndpointTeam::acceptInvite(Uuid memberId) {
  return caller().call<TeamMember>(Endpoint::name(), QStringLiteral("acceptInvite"),
                                   CallArguments().add("memberId", memberId));
}

QCoro::Task<> EndpointTeam::declineInvite(Uuid memberId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("declineInvite"),
                             CallArguments().add("memberId", memberId));
}

QCoro::Task<TeamMember> EndpointTeam::updateMemberRole(Uuid memberId, TeamMemberRole role) {
  return caller().call<TeamMember>(Endpoint::name(), QStringLiteral("updateMemberRole"),
                                   CallArguments().add("memberId", memberId).add("role", role));
}

// Addresses a membership by its own id, while leaveTeam takes the team id and leaves the member to
// be inferred from the authenticated caller.
QCoro::Task<> EndpointTeam::removeMember(Uuid memberId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("removeMember"),
                             CallArguments().add("memberId", memberId));
}

QCoro::Task<> EndpointTeam::leaveTeam(Uuid teamId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("leaveTeam"), CallArguments().add("teamId", teamId));
}

// Yields TeamProject records for one named team. getTeamSharedProjects takes no team and yields
// Project records, so the two results are not interchangeable.
QCoro::Task<std::vector<TeamProject>> EndpointTeam::getTeamProjects(Uuid teamId) {
  return caller().call<std::vector<TeamProject>>(Endpoint::name(), QStringLiteral("getTeamProjects"),
                                                 CallArguments().add("teamId", teamId));
}

QCoro::Task<std::vector<Project>> EndpointTeam::getMyOwnedProjects() {
  return caller().call<std::vector<Project>>(Endpoint::name(), QStringLiteral("getMyOwnedProjects"), CallArguments());
}

QCoro::Task<std::vector<Project>> EndpointTeam::getTeamSharedProjects() {
  return caller().call<std::vector<Project>>(Endpoint::name(), QStringLiteral("getTeamSharedProjects"),
                                             CallArguments());
}

// Two Uuids stand side by side, team first. Swapping them at the call site compiles and sends each
// id under the other's key.
QCoro::Task<TeamProject> EndpointTeam::addProjectToTeam(Uuid teamId, Uuid projectId) {
  return caller().call<TeamProject>(Endpoint::name(), QStringLiteral("addProjectToTeam"),
                                    CallArguments().add("teamId", teamId).add("projectId", projectId));
}

// Wants the id of the TeamProject record, not the project id that was given to addProjectToTeam.
QCoro::Task<> EndpointTeam::removeProjectFromTeam(Uuid teamProjectId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("removeProjectFromTeam"),
                             CallArguments().add("teamProjectId", teamProjectId));
}

QCoro::Task<std::vector<BookCollaborator>> EndpointCollaborator::getCollaboratorsForBook(Uuid bookId) {
  return caller().call<std::vector<BookCollaborator>>(Endpoint::name(), QStringLiteral("getCollaboratorsForBook"),
                                                      CallArguments().add("bookId", bookId));
}

// Same shape as the team invitation, but with a role enum of its own, so a TeamMemberRole cannot
// be passed by accident.
QCoro::Task<BookCollaborator> EndpointCollaborator::inviteCollaborator(Uuid bookId, QString identifier,
                                                                       BookCollaboratorRole role) {
  return caller().call<BookCollaborator>(
      Endpoint::name(), QStringLiteral("inviteCollaborator"),
      CallArguments().add("bookId", bookId).add("identifier", identifier).add("role", role));
}

// Shares its method name with the team call; the endpoint name "collaborator" and the key
// "collaboratorId" keep the two apart.
QCoro::Task<BookCollaborator> EndpointCollaborator::acceptInvite(Uuid collaboratorId) {
  return caller().call<BookCollaborator>(Endpoint::name(), QStringLiteral("acceptInvite"),
                                         CallArguments().add("collaboratorId", collaboratorId));
}

QCoro::Task<BookCollaborator> EndpointCollaborator::updateRole(Uuid collaboratorId, BookCollaboratorRole role) {
  return caller().call<BookCollaborator>(Endpoint::name(), QStringLiteral("updateRole"),
                                         CallArguments().add("collaboratorId", collaboratorId).add("role", role));
}

// Unlike removeMember, this reply carries a bool, which is handed on unread. A caller that drops
// it loses the server's answer.
QCoro::Task<bool> EndpointCollaborator::removeCollaborator(Uuid collaboratorId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("removeCollaborator"),
                             CallArguments().add("collaboratorId", collaboratorId));
}

// The profile is named explicitly, in contrast to the argument-free "my" calls of the team
// endpoint.
QCoro::Task<std::vector<BookCollaborator>> EndpointCollaborator::getSharedWithMe(Uuid profileId) {
  return caller().call<std::vector<BookCollaborator>>(Endpoint::name(), QStringLiteral("getSharedWithMe"),
                                                      CallArguments().add("profileId", profileId));
}

QCoro::Task<std::vector<Book>> EndpointCollaborator::getMyBooksWithCollaborators(Uuid profileId) {
  return caller().call<std::vector<Book>>(Endpoint::name(), QStringLiteral("getMyBooksWithCollaborators"),
                                          CallArguments().add("profileId", profileId));
}

QCoro::Task<QuestBoard> EndpointQuest::getQuestBoard() {
  return caller().call<QuestBoard>(Endpoint::name(), QStringLiteral("getQuestBoard"), CallArguments());
}

// A single action may complete several quests or none, hence the vector; an empty one is an
// ordinary result. The amount is sent without a range check, so zero and negative values go out
// too.
QCoro::Task<std::vector<QuestCompletion>> EndpointQuest::recordAction(QuestGoalType goalType, std::int64_t amount) {
  return caller().call<std::vector<QuestCompletion>>(Endpoint::name(), QStringLiteral("recordAction"),
                                                     CallArguments().add("goalType", goalType).add("amount", amount));
}

QCoro::Task<std::vector<QuestCompletion>> EndpointQuest::getPendingCelebrations() {
  return caller().call<std::vector<QuestCompletion>>(Endpoint::name(), QStringLiteral("getPendingCelebrations"),
                                                     CallArguments());
}

// An empty list still makes a remote call, so callers with nothing to acknowledge should skip it.
// The ids are sent in the order given, with duplicates kept.
QCoro::Task<> EndpointQuest::acknowledgeCompletions(const std::vector<Uuid>& ids) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("acknowledgeCompletions"),
                             CallArguments().add("ids", ids));
}

QCoro::Task<std::vector<QuestCompletion>> EndpointQuest::getHistory() {
  return caller().call<std::vector<QuestCompletion>>(Endpoint::name(), QStringLiteral("getHistory"), CallArguments());
}

// The limit is written as std::int64_t to match the integer type used for other numeric arguments,
// instead of a plain int literal.
QCoro::Task<std::vector<LeaderboardEntry>> EndpointQuest::getLeaderboard() {
  return caller().call<std::vector<LeaderboardEntry>>(Endpoint::name(), QStringLiteral("getLeaderboard"),
                                                      CallArguments().add("limit", std::int64_t(100)));
}

// Sends the wanted state and not a toggle, so repeating the call with the same value asks for the
// same thing.
QCoro::Task<> EndpointQuest::setQuestsEnabled(bool enabled) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("setQuestsEnabled"),
                             CallArguments().add("enabled", enabled));
}

// Goes to the endpoint named "chat", the same name its connect method uses to open the stream, so
// a rename has to cover both.
QCoro::Task<std::int64_t> EndpointChat::getUnreadCount(Uuid teamId) {
  return caller().call<std::int64_t>(Endpoint::name(), QStringLiteral("getUnreadCount"),
                                     CallArguments().add("teamId", teamId));
}

QCoro::Task<> EndpointChat::markRead(Uuid teamId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("markRead"), CallArguments().add("teamId", teamId));
}

}  // namespace qv
