/*
 * Declares the typed client side of five server endpoints, each class differing in the endpoint
 * name it gives its base and in the methods it offers. The classes add no fields: a call depends
 * on its arguments and on the Client given at construction. Results arrive as tasks, and list
 * results come back by value, owned by the caller. The definitions use the same quoted names as
 * the declarations here, so a change to a signature has to be made in both places.
 */
#pragma once

// Endpoints of teams, notifications, activity and quests. The chat calls live with the chat stream.
// Each method is one authenticated remote call. Its arguments go out under the parameter names and in
// parameter order, an empty optional as null, with the constants a method fills in itself in their places.
// Records are only declared here: include their headers to call.

#include "client/protocol/endpoint.h"
#include "platform/async/task_fwd.h"
#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

struct ActivityLog;
struct AppNotification;
struct Book;
struct BookCollaborator;
// An enum class declared without an underlying type uses int, so this is already complete and can
// be passed by value. The full definition must keep int, or the two declarations conflict.
enum class BookCollaboratorRole;
struct LeaderboardEntry;
struct Project;
struct QuestBoard;
struct QuestCompletion;
enum class QuestGoalType;
struct Team;
struct TeamMember;
enum class TeamMemberRole;
struct TeamProject;

// Writes go in one record at a time; reads are by author profile.
class EndpointActivityLog : public Endpoint {
 public:
  // The quoted endpoint name is what the server matches on, and it is independent of the class
  // name.
  explicit EndpointActivityLog(Client& caller) : Endpoint(caller, QStringLiteral("activityLog")) {}
  QCoro::Task<void> logActivity(const ActivityLog& log);
  QCoro::Task<std::vector<ActivityLog>> getActivitiesForAuthor(Uuid authorProfileId);
};

// Single notifications are addressed by their own id, while reading and the two "all" operations
// work on a profile id.
class EndpointNotifications : public Endpoint {
 public:
  explicit EndpointNotifications(Client& caller) : Endpoint(caller, QStringLiteral("notifications")) {}
  // Asks for at most 20.
  QCoro::Task<std::vector<AppNotification>> getNotifications(Uuid authorProfileId);
  QCoro::Task<AppNotification> createNotification(const AppNotification& notification);
  QCoro::Task<void> markAsRead(Uuid notificationId);
  QCoro::Task<void> markAllAsRead(Uuid authorProfileId);
  QCoro::Task<void> deleteNotification(Uuid notificationId);
  QCoro::Task<void> deleteAllNotifications(Uuid authorProfileId);
};

// Three kinds of id occur here: teamId for the team, memberId for a membership and teamProjectId
// for a project's link to a team. All are Uuids, so the compiler does not tell them apart.
class EndpointTeam : public Endpoint {
 public:
  explicit EndpointTeam(Client& caller) : Endpoint(caller, QStringLiteral("team")) {}
  QCoro::Task<Team> createTeam(QString name, std::optional<QString> description);
  QCoro::Task<Team> updateTeam(Uuid teamId, QString name, std::optional<QString> description);
  QCoro::Task<void> deleteTeam(Uuid teamId);
  QCoro::Task<std::vector<Team>> getTeamsIOwnWithMembers();
  QCoro::Task<std::vector<TeamMember>> getMyTeamMemberships();
  QCoro::Task<TeamMember> inviteMember(Uuid teamId, QString identifier, TeamMemberRole role);
  QCoro::Task<TeamMember> acceptInvite(Uuid memberId);
  QCoro::Task<void> declineInvite(Uuid memberId);
  QCoro::Task<TeamMember> updateMemberRole(Uuid memberId, TeamMemberRole role);
  QCoro::Task<void> removeMember(Uuid memberId);
  QCoro::Task<void> leaveTeam(Uuid teamId);
  QCoro::Task<std::vector<TeamProject>> getTeamProjects(Uuid teamId);
  QCoro::Task<std::vector<Project>> getMyOwnedProjects();
  QCoro::Task<std::vector<Project>> getTeamSharedProjects();
  QCoro::Task<TeamProject> addProjectToTeam(Uuid teamId, Uuid projectId);
  QCoro::Task<void> removeProjectFromTeam(Uuid teamProjectId);
};

// Works on books, not teams. After an invitation the later steps address the collaborator record
// by its id, not the book.
class EndpointCollaborator : public Endpoint {
 public:
  explicit EndpointCollaborator(Client& caller) : Endpoint(caller, QStringLiteral("collaborator")) {}
  QCoro::Task<std::vector<BookCollaborator>> getCollaboratorsForBook(Uuid bookId);
  QCoro::Task<BookCollaborator> inviteCollaborator(Uuid bookId, QString identifier, BookCollaboratorRole role);
  QCoro::Task<BookCollaborator> acceptInvite(Uuid collaboratorId);
  QCoro::Task<BookCollaborator> updateRole(Uuid collaboratorId, BookCollaboratorRole role);
  QCoro::Task<bool> removeCollaborator(Uuid collaboratorId);
  QCoro::Task<std::vector<BookCollaborator>> getSharedWithMe(Uuid profileId);
  QCoro::Task<std::vector<Book>> getMyBooksWithCollaborators(Uuid profileId);
};

// Completions can arrive from recordAction directly or from getPendingCelebrations;
// acknowledgeCompletions takes a list of ids, so several can be confirmed in one call.
class EndpointQuest : public Endpoint {
 public:
  explicit EndpointQuest(Client& caller) : Endpoint(caller, QStringLiteral("quest")) {}
  QCoro::Task<QuestBoard> getQuestBoard();
  QCoro::Task<std::vector<QuestCompletion>> recordAction(QuestGoalType goalType, std::int64_t amount);
  QCoro::Task<std::vector<QuestCompletion>> getPendingCelebrations();
  QCoro::Task<void> acknowledgeCompletions(const std::vector<Uuid>& ids);
  QCoro::Task<std::vector<QuestCompletion>> getHistory();
  // Asks for 100 entries.
  QCoro::Task<std::vector<LeaderboardEntry>> getLeaderboard();
  QCoro::Task<void> setQuestsEnabled(bool enabled);
};

}  // namespace qv
