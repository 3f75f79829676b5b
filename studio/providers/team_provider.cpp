#include "studio/providers/team_provider.h"

#include "platform/async/discard_result.h"

#include "client/protocol/definitions/author_profile.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "studio/providers/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/services/activity_event.h"
#include "studio/services/collaboration_calls.h"

#include <QDebug>

#include <set>

namespace qv {

namespace {

void writeFailure(const QString& prefix, const std::exception_ptr& error) {
  // C++ exceptions carry no stack of their throw site; the line keeps its two-part shape.
  qDebug().noquote() << prefix + describeException(error) + QStringLiteral("\n<no stack>");
}

ActivityEvent teamEvent(state::Ref& ref, QString text) {
  return ActivityEvent{EventComponent::collaboration, std::move(text), {}, collaborationClock(ref).now()};
}

// A write's common shape: the call, then its event, then the invalidations; any failure is logged
// under the operation's prefix and rethrown.
template <class T>
QCoro::Task<T> runTeamWrite(std::shared_ptr<state::Ref> ref, QString operation, QCoro::Task<T> call,
                            std::function<QString(const T&)> eventText, std::optional<Uuid> teamId) {
  try {
    T result = co_await std::move(call);
    fireActivityEvent(*ref, teamEvent(*ref, eventText(result)));
    TeamActions::_invalidateAll(*ref, teamId);
    co_return result;
  } catch (...) {
    writeFailure(QStringLiteral("TeamActions.%1 error: ").arg(operation), std::current_exception());
    throw;
  }
}

QCoro::Task<bool> asFlag(QCoro::Task<void> call) {
  co_await std::move(call);
  co_return true;
}

QCoro::Task<void> runTeamWriteVoid(std::shared_ptr<state::Ref> ref, QString operation, QCoro::Task<void> call,
                                   QString eventText, std::optional<Uuid> teamId) {
  const std::function<QString(const bool&)> text = [eventText](const bool&) { return eventText; };
  co_await runTeamWrite<bool>(ref, operation, asFlag(std::move(call)), text, teamId);
}


void addProfilesOf(const Team& team, std::vector<AuthorProfile>& out, std::set<QString>& seen) {
  auto add = [&](const AuthorProfile& profile) {
    if (seen.insert(profile.id.toString()).second) out.push_back(profile);
  };
  if (team.owner) add(*team.owner);
  if (!team.members) return;
  for (const TeamMember& member : *team.members) {
    if (member.acceptedAt && member.profile) add(*member.profile);
  }
}

}  // namespace

const state::FutureProvider<std::vector<TeamMember>> myTeamMembershipsProvider(
    [](state::Ref& ref) { return calls::getMyTeamMemberships(&collaborationClient(ref)); },
    {.name = QStringLiteral("myTeamMembershipsProvider")});

const state::FutureProvider<std::vector<Team>> teamsIOwnProvider(
    [](state::Ref& ref) { return calls::getTeamsIOwnWithMembers(&collaborationClient(ref)); },
    {.name = QStringLiteral("teamsIOwnProvider")});

const state::Family<state::FutureProvider<std::vector<TeamProject>>, Uuid> teamProjectsProvider(
    [](state::Ref& ref, Uuid teamId) { return calls::getTeamProjects(&collaborationClient(ref), teamId); },
    {.name = QStringLiteral("teamProjectsProvider")});

const state::FutureProvider<std::vector<Project>> teamSharedProjectsProvider(
    [](state::Ref& ref) { return calls::getTeamSharedProjects(&collaborationClient(ref)); },
    {.name = QStringLiteral("teamSharedProjectsProvider")});

const state::FutureProvider<std::vector<Project>> myOwnedProjectsProvider(
    [](state::Ref& ref) { return calls::getMyOwnedProjects(&collaborationClient(ref)); },
    {.name = QStringLiteral("myOwnedProjectsProvider")});

std::vector<AuthorProfile> teamMemberProfiles(const std::vector<Team>* owned,
                                              const std::vector<TeamMember>* memberships, const Uuid& teamId) {
  std::vector<AuthorProfile> out;
  std::set<QString> seen;
  if (owned) {
    for (const Team& team : *owned) {
      if (team.id == teamId) {
        addProfilesOf(team, out, seen);
        break;
      }
    }
  }
  if (out.empty() && memberships) {
    for (const TeamMember& membership : *memberships) {
      if (membership.team && membership.team->id == teamId) {
        addProfilesOf(*membership.team, out, seen);
        break;
      }
    }
  }
  return out;
}

const state::Family<state::Provider<std::vector<AuthorProfile>>, Uuid> teamMemberProfilesProvider(
    [](state::Ref& ref, Uuid teamId) {
      const auto& owned = ref.watch(teamsIOwnProvider);
      const std::vector<Team>* ownedTeams = owned.hasData() ? owned.valueOrNull() : nullptr;
      std::vector<AuthorProfile> result = teamMemberProfiles(ownedTeams, nullptr, teamId);
      if (!result.empty()) return result;
      const auto& memberships = ref.watch(myTeamMembershipsProvider);
      return teamMemberProfiles(nullptr, memberships.hasData() ? memberships.valueOrNull() : nullptr, teamId);
    },
    {.name = QStringLiteral("teamMemberProfilesProvider")});

void TeamActions::_invalidateAll(state::Ref& ref, std::optional<Uuid> teamId) {
  ref.invalidate(teamsIOwnProvider);
  ref.invalidate(myTeamMembershipsProvider);
  ref.invalidate(teamSharedProjectsProvider);
  if (teamId) ref.invalidate(teamProjectsProvider(*teamId));
}

QCoro::Task<Team> TeamActions::createTeam(state::Ref& ref, QString name, std::optional<QString> description) {
  auto keep = ref.shared_from_this();
  const std::function<QString(const Team&)> text = [](const Team& team) {
    return QStringLiteral("Created team ") + quoted(team.name);
  };
  return runTeamWrite<Team>(keep, QStringLiteral("createTeam"),
                            calls::createTeam(&collaborationClient(ref), name, description), text, std::nullopt);
}

QCoro::Task<Team> TeamActions::updateTeam(state::Ref& ref, Uuid teamId, QString name,
                                          std::optional<QString> description) {
  auto keep = ref.shared_from_this();
  const std::function<QString(const Team&)> text = [](const Team& team) {
    return QStringLiteral("Updated team ") + quoted(team.name);
  };
  return runTeamWrite<Team>(keep, QStringLiteral("updateTeam"),
                            calls::updateTeam(&collaborationClient(ref), teamId, name, description), text,
                            std::nullopt);
}

QCoro::Task<void> TeamActions::deleteTeam(state::Ref& ref, Uuid teamId, QString teamName) {
  return runTeamWriteVoid(ref.shared_from_this(), QStringLiteral("deleteTeam"),
                          calls::deleteTeam(&collaborationClient(ref), teamId),
                          QStringLiteral("Deleted team ") + quoted(teamName), std::nullopt);
}

QCoro::Task<void> TeamActions::inviteMember(state::Ref& ref, Uuid teamId, QString identifier, TeamMemberRole role,
                                            QString teamName) {
  return runTeamWriteVoid(ref.shared_from_this(), QStringLiteral("inviteMember"),
                          discardResult(calls::inviteMember(&collaborationClient(ref), teamId, identifier, role)),
                          QStringLiteral("Invited %1 to team %2").arg(quoted(identifier), quoted(teamName)),
                          std::nullopt);
}

QCoro::Task<void> TeamActions::updateMemberRole(state::Ref& ref, Uuid memberId, TeamMemberRole role,
                                                QString memberName, QString teamName) {
  return runTeamWriteVoid(ref.shared_from_this(), QStringLiteral("updateMemberRole"),
                          discardResult(calls::updateMemberRole(&collaborationClient(ref), memberId, role)),
                          QStringLiteral("Updated role for %1 in team %2").arg(quoted(memberName), quoted(teamName)),
                          std::nullopt);
}

QCoro::Task<void> TeamActions::removeMember(state::Ref& ref, Uuid memberId, QString memberName, QString teamName) {
  return runTeamWriteVoid(ref.shared_from_this(), QStringLiteral("removeMember"),
                          calls::removeMember(&collaborationClient(ref), memberId),
                          QStringLiteral("Removed %1 from team %2").arg(quoted(memberName), quoted(teamName)),
                          std::nullopt);
}

QCoro::Task<void> TeamActions::acceptInvite(state::Ref& ref, Uuid memberId, QString teamName) {
  return runTeamWriteVoid(ref.shared_from_this(), QStringLiteral("acceptInvite"),
                          discardResult(calls::acceptTeamInvite(&collaborationClient(ref), memberId)),
                          QStringLiteral("Accepted invite to team ") + quoted(teamName), std::nullopt);
}

QCoro::Task<void> TeamActions::declineInvite(state::Ref& ref, Uuid memberId, QString teamName) {
  return runTeamWriteVoid(ref.shared_from_this(), QStringLiteral("declineInvite"),
                          calls::declineTeamInvite(&collaborationClient(ref), memberId),
                          QStringLiteral("Declined invite to team ") + quoted(teamName), std::nullopt);
}

QCoro::Task<void> TeamActions::leaveTeam(state::Ref& ref, Uuid teamId, QString teamName) {
  return runTeamWriteVoid(ref.shared_from_this(), QStringLiteral("leaveTeam"),
                          calls::leaveTeam(&collaborationClient(ref), teamId),
                          QStringLiteral("Left team ") + quoted(teamName), std::nullopt);
}

QCoro::Task<void> TeamActions::addProjectToTeam(state::Ref& ref, Uuid teamId, Uuid projectId, QString projectName,
                                                QString teamName) {
  return runTeamWriteVoid(ref.shared_from_this(), QStringLiteral("addProjectToTeam"),
                          discardResult(calls::addProjectToTeam(&collaborationClient(ref), teamId, projectId)),
                          QStringLiteral("Added project %1 to team %2").arg(quoted(projectName), quoted(teamName)),
                          teamId);
}

QCoro::Task<void> TeamActions::removeProjectFromTeam(state::Ref& ref, Uuid teamProjectId, Uuid teamId,
                                                     QString projectName, QString teamName) {
  return runTeamWriteVoid(
      ref.shared_from_this(), QStringLiteral("removeProjectFromTeam"),
      calls::removeProjectFromTeam(&collaborationClient(ref), teamProjectId),
      QStringLiteral("Removed project %1 from team %2").arg(quoted(projectName), quoted(teamName)), teamId);
}

}  // namespace qv
