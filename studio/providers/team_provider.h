#pragma once

// Teams: the lists the collaboration screens, the chat member column and the project selector read,
// and the team writes. Everything is online only; a write invalidates what it changed.

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"
#include "client/protocol/definitions/team_member_role.h"
#include "client/protocol/definitions/team_project.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <vector>

namespace qv {

extern const state::FutureProvider<std::vector<TeamMember>> myTeamMembershipsProvider;
extern const state::FutureProvider<std::vector<Team>> teamsIOwnProvider;
extern const state::Family<state::FutureProvider<std::vector<TeamProject>>, Uuid> teamProjectsProvider;
extern const state::FutureProvider<std::vector<Project>> teamSharedProjectsProvider;
extern const state::FutureProvider<std::vector<Project>> myOwnedProjectsProvider;
// The owner and the accepted members of one team, each profile once; empty while nothing is known.
// Profiles have no equality, so the list is wrapped: every recomputation publishes.
struct TeamMemberProfiles {
  std::vector<AuthorProfile> profiles;
};
extern const state::Family<state::Provider<TeamMemberProfiles>, Uuid> teamMemberProfilesProvider;

// The member profiles of one team as the two team lists show it (owner first, then accepted members
// in server order); empty when neither list holds the team.
std::vector<AuthorProfile> teamMemberProfiles(const std::vector<Team>* owned,
                                              const std::vector<TeamMember>* memberships, const Uuid& teamId);

// Team writes. Each awaits the server, fires its event, then invalidates; a failure writes a debug
// line and reaches the caller. The name arguments only word the events.
class TeamActions {
 public:
  static QCoro::Task<Team> createTeam(state::SharedRef ref, QString name, std::optional<QString> description);
  static QCoro::Task<Team> updateTeam(state::SharedRef ref, Uuid teamId, QString name, std::optional<QString> description);
  static QCoro::Task<void> deleteTeam(state::SharedRef ref, Uuid teamId, QString teamName = {});
  static QCoro::Task<void> inviteMember(state::SharedRef ref, Uuid teamId, QString identifier, TeamMemberRole role,
                                        QString teamName = {});
  static QCoro::Task<void> updateMemberRole(state::SharedRef ref, Uuid memberId, TeamMemberRole role,
                                            QString memberName = {}, QString teamName = {});
  static QCoro::Task<void> removeMember(state::SharedRef ref, Uuid memberId, QString memberName = {},
                                        QString teamName = {});
  static QCoro::Task<void> acceptInvite(state::SharedRef ref, Uuid memberId, QString teamName = {});
  static QCoro::Task<void> declineInvite(state::SharedRef ref, Uuid memberId, QString teamName = {});
  static QCoro::Task<void> leaveTeam(state::SharedRef ref, Uuid teamId, QString teamName = {});
  static QCoro::Task<void> addProjectToTeam(state::SharedRef ref, Uuid teamId, Uuid projectId, QString projectName = {},
                                            QString teamName = {});
  static QCoro::Task<void> removeProjectFromTeam(state::SharedRef ref, Uuid teamProjectId, Uuid teamId,
                                                 QString projectName = {}, QString teamName = {});

  static void _invalidateAll(state::Ref& ref, std::optional<Uuid> teamId = std::nullopt);
};

}  // namespace qv
