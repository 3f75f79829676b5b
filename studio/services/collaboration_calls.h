/*
 * Offers one free function for each request, taking the client to use and the typed arguments, and
 * giving back a task that is awaited for the typed result. The functions hold no state between
 * calls, so this layer imposes no order on them; ids needed by one call usually come from records
 * returned by another. The client is borrowed and must not be null.
 */
#pragma once

// The server calls of teams, book sharing, chat, notifications and the periodic checks, one function
// each, so the callers read like the endpoint methods they stand for.

#include "client/protocol/definitions/all_records.h"

#include <qcoro/qcorotask.h>

#include <vector>

namespace qv {

// A forward declaration is enough, since the functions here take only a pointer.
class Client;

namespace calls {

QCoro::Task<std::vector<TeamMember>> getMyTeamMemberships(Client* client);
QCoro::Task<std::vector<Team>> getTeamsIOwnWithMembers(Client* client);
QCoro::Task<std::vector<TeamProject>> getTeamProjects(Client* client, Uuid teamId);
QCoro::Task<std::vector<Project>> getTeamSharedProjects(Client* client);
QCoro::Task<std::vector<Project>> getMyOwnedProjects(Client* client);
// Pass nullopt for a team without a description.
QCoro::Task<Team> createTeam(Client* client, QString name, std::optional<QString> description);
QCoro::Task<Team> updateTeam(Client* client, Uuid teamId, QString name, std::optional<QString> description);
QCoro::Task<void> deleteTeam(Client* client, Uuid teamId);
QCoro::Task<TeamMember> inviteMember(Client* client, Uuid teamId, QString identifier, TeamMemberRole role);
// Wants a membership's id, not a user's or a team's; all of them are plain Uuid values.
QCoro::Task<TeamMember> updateMemberRole(Client* client, Uuid memberId, TeamMemberRole role);
QCoro::Task<void> removeMember(Client* client, Uuid memberId);
QCoro::Task<TeamMember> acceptTeamInvite(Client* client, Uuid memberId);
QCoro::Task<void> declineTeamInvite(Client* client, Uuid memberId);
QCoro::Task<void> leaveTeam(Client* client, Uuid teamId);
QCoro::Task<TeamProject> addProjectToTeam(Client* client, Uuid teamId, Uuid projectId);
// The id is that of the link between team and project.
QCoro::Task<void> removeProjectFromTeam(Client* client, Uuid teamProjectId);

QCoro::Task<std::vector<BookCollaborator>> getSharedWithMe(Client* client, Uuid profileId);
QCoro::Task<std::vector<Book>> getMyBooksWithCollaborators(Client* client, Uuid profileId);
QCoro::Task<std::vector<BookCollaborator>> getCollaboratorsForBook(Client* client, Uuid bookId);
QCoro::Task<BookCollaborator> inviteCollaborator(Client* client, Uuid bookId, QString identifier,
                                                 BookCollaboratorRole role);
// Book roles and team roles are separate types, so one cannot be passed for the other by accident.
QCoro::Task<BookCollaborator> updateCollaboratorRole(Client* client, Uuid collaboratorId, BookCollaboratorRole role);
// The one removal here that reports a bool; the other removals return nothing.
QCoro::Task<bool> removeCollaborator(Client* client, Uuid collaboratorId);
QCoro::Task<BookCollaborator> acceptCollaboratorInvite(Client* client, Uuid collaboratorId);

QCoro::Task<std::int64_t> getChatUnreadCount(Client* client, Uuid teamId);
QCoro::Task<void> markChatRead(Client* client, Uuid teamId);

// The limit is passed on without a range check.
QCoro::Task<std::vector<AppNotification>> getNotifications(Client* client, Uuid authorProfileId, int limit);
QCoro::Task<AppNotification> createNotification(Client* client, AppNotification notification);
QCoro::Task<void> markNotificationRead(Client* client, Uuid notificationId);
QCoro::Task<void> markAllNotificationsRead(Client* client, Uuid authorProfileId);
QCoro::Task<void> deleteNotification(Client* client, Uuid notificationId);
QCoro::Task<void> deleteAllNotifications(Client* client, Uuid authorProfileId);

QCoro::Task<std::vector<UserNotificationPreference>> getNotificationPreferences(Client* client);
QCoro::Task<UserNotificationPreference> setNotificationPreference(Client* client, NotificationEventGroup group,
                                                                  NotificationChannel channel);

QCoro::Task<std::vector<Task>> getTasks(Client* client, Uuid authorProfileId);
// Takes no filter or page: the request starts at offset 0 with neither tag nor search text.
QCoro::Task<std::vector<DiscussionPost>> getDiscussionPosts(Client* client);
// The author is named by the caller and not taken from the client.
QCoro::Task<std::vector<DiscussionPost>> getMyDiscussionPosts(Client* client, Uuid authorId);
QCoro::Task<std::vector<DiscussionComment>> getDiscussionComments(Client* client, Uuid postId);
QCoro::Task<std::vector<BugReport>> listMyBugReports(Client* client);
QCoro::Task<std::vector<BugReportComment>> listBugReportComments(Client* client, Uuid reportId);
QCoro::Task<std::vector<SupportTicket>> listMySupportTickets(Client* client);
QCoro::Task<std::vector<SupportTicketComment>> listSupportTicketComments(Client* client, Uuid ticketId);

}  // namespace calls
}  // namespace qv
