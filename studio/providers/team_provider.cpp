/*
 * Serves the lists of teams, memberships and projects and runs the team writes. The public write
 * methods are thin: each builds the server call, says which event to make and hands both to a
 * shared coroutine. That coroutine waits for the answer, fires the event, invalidates the team
 * lists, and logs a failure before passing it on. Calls without a result are wrapped to return a
 * flag so that they take the same path. Member profiles are derived from the loaded lists and have
 * no request of their own.
 */
#include "studio/providers/team_provider.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "platform/async/discard_result.h"
#include "platform/async/user_action.h"
#include "studio/events/collaboration_events.h"
#include "studio/providers/app_session.h"
#include "studio/providers/server_client_provider.h"

#include <QDebug>

#include <set>

namespace qv {

namespace {

// Reads the client without watching it, so a provider using this does not depend on the client for
// its rebuilds.
Client& teamClient(state::Ref& ref) { return *ref.read(serverClientProvider); }

// Before anyone signs in there are no teams to list, and the server would refuse the call; the lists
// load again when the sign-in resets the account's data.
template <class T>
QCoro::Task<std::vector<T>> noneBeforeSignIn() {
  co_return std::vector<T>{};
}

void writeFailure(const QString& prefix, const std::exception_ptr& error) {
  // C++ exceptions carry no stack of their throw site; the line keeps its two-part shape.
  qDebug().noquote() << prefix + describeException(error) + QStringLiteral("\n<no stack>");
}

// A write's common shape: the call, then its event, then the invalidations; any failure is logged
// under the operation's prefix and rethrown.
template <class T>
QCoro::Task<T> runTeamWrite(std::shared_ptr<state::Ref> ref, QString operation, QCoro::Task<T> call,
                            std::function<AppEventPtr(const T&)> makeEvent, std::optional<Uuid> teamId) {
  try {
    // The ref and the call are held by value in the coroutine frame, so both last through this
    // wait. A failed call jumps to the handler, with no event fired and no list invalidated.
    T result = co_await std::move(call);
    AppEvent::fire(*ref, makeEvent(result));
    TeamActions::_invalidateAll(*ref, teamId);
    co_return result;
  } catch (...) {
    // For createTeam the line starts with "TeamActions.createTeam error: ", followed by the
    // description of the exception.
    writeFailure(QStringLiteral("TeamActions.%1 error: ").arg(operation), std::current_exception());
    throw;
  }
}

// Gives a void call a value to return. runTeamWrite stores its result and passes it to the event
// function by reference, and neither can be done with void.
QCoro::Task<bool> asFlag(QCoro::Task<void> call) {
  co_await std::move(call);
  co_return true;
}

QCoro::Task<void> runTeamWriteVoid(std::shared_ptr<state::Ref> ref, QString operation, QCoro::Task<void> call,
                                   std::function<AppEventPtr()> makeEvent, std::optional<Uuid> teamId) {
  // Drops the flag, which carries no information, so callers can supply an event function without
  // parameters.
  const std::function<AppEventPtr(const bool&)> event = [makeEvent](const bool&) { return makeEvent(); };
  QCoro::Task<bool> write = runTeamWrite<bool>(ref, operation, asFlag(std::move(call)), event, teamId);
  co_await std::move(write);
}

template <class E, class... Args>
std::function<AppEventPtr()> eventOf(Args... args) {
  // Captures copies of the arguments. The event is made only after the server has answered, when
  // the method that passed them has long returned.
  return [args...] { return std::make_shared<const E>(args...); };
}

// Adds the owner first, then the members who have accepted and whose profile came along. `seen`
// lets an id in once: with owner A and members A, B (accepted) and C (not yet accepted), the
// result is A, B.
void addProfilesOf(const Team& team, std::vector<AuthorProfile>& out, std::set<QString>& seen) {
  auto add = [&](const AuthorProfile& profile) {
    if (seen.insert(profile.id.toString()).second) out.push_back(profile);
  };
  if (team.owner) add(*team.owner);
  // The member list is optional, and without it the owner alone is the result.
  if (!team.members) return;
  for (const TeamMember& member : *team.members) {
    if (member.acceptedAt && member.profile) add(*member.profile);
  }
}

}  // namespace

const state::FutureProvider<std::vector<TeamMember>> myTeamMembershipsProvider(
    [](state::Ref& ref) {
      // Only the chosen branch is evaluated, so before sign-in the client is not even read. That
      // matters because reading it without a session throws.
      return nobodySignedIn(ref) ? noneBeforeSignIn<TeamMember>() : teamClient(ref).team.getMyTeamMemberships();
    },
    {.name = QStringLiteral("myTeamMembershipsProvider"), .accountData = true});

const state::FutureProvider<std::vector<Team>> teamsIOwnProvider(
    [](state::Ref& ref) {
      return nobodySignedIn(ref) ? noneBeforeSignIn<Team>() : teamClient(ref).team.getTeamsIOwnWithMembers();
    },
    {.name = QStringLiteral("teamsIOwnProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<TeamProject>>, Uuid> teamProjectsProvider(
    [](state::Ref& ref, Uuid teamId) { return teamClient(ref).team.getTeamProjects(teamId); },
    {.name = QStringLiteral("teamProjectsProvider"), .accountData = true});

const state::FutureProvider<std::vector<Project>> teamSharedProjectsProvider(
    [](state::Ref& ref) {
      return nobodySignedIn(ref) ? noneBeforeSignIn<Project>() : teamClient(ref).team.getTeamSharedProjects();
    },
    {.name = QStringLiteral("teamSharedProjectsProvider"), .accountData = true});

const state::FutureProvider<std::vector<Project>> myOwnedProjectsProvider(
    [](state::Ref& ref) {
      return nobodySignedIn(ref) ? noneBeforeSignIn<Project>() : teamClient(ref).team.getMyOwnedProjects();
    },
    {.name = QStringLiteral("myOwnedProjectsProvider"), .accountData = true});

// Looks in the owned teams first and turns to the memberships only if they gave no profile. Either
// pointer may be null, which stands for a list that is not loaded. A team found in neither gives
// an empty result.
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
  // The test is on the profiles, not on whether the team was found: an owned team that yields
  // nobody also leads on to the memberships.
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

const state::Family<state::Provider<TeamMemberProfiles>, Uuid> teamMemberProfilesProvider(
    [](state::Ref& ref, Uuid teamId) {
      const auto& owned = ref.watch(teamsIOwnProvider);
      // A list that is loading or failed is passed as null and so counts as having no teams; the
      // watch brings this provider back when the list changes.
      const std::vector<Team>* ownedTeams = owned.hasData() ? owned.valueOrNull() : nullptr;
      std::vector<AuthorProfile> result = teamMemberProfiles(ownedTeams, nullptr, teamId);
      // Returning here leaves the memberships unwatched, so they are neither loaded for this team
      // nor a cause for a rebuild. That is why the two sources are tried in separate calls.
      if (!result.empty()) return TeamMemberProfiles{std::move(result)};
      const auto& memberships = ref.watch(myTeamMembershipsProvider);
      return TeamMemberProfiles{
          teamMemberProfiles(nullptr, memberships.hasData() ? memberships.valueOrNull() : nullptr, teamId)};
    },
    {.name = QStringLiteral("teamMemberProfilesProvider")});

// Marks the lists that team writes have in common. The project list exists once per team, so it is
// included only when the caller names the team.
void TeamActions::_invalidateAll(state::Ref& ref, std::optional<Uuid> teamId) {
  ref.invalidate(teamsIOwnProvider);
  ref.invalidate(myTeamMembershipsProvider);
  ref.invalidate(teamSharedProjectsProvider);
  if (teamId) ref.invalidate(teamProjectsProvider(*teamId));
}

QCoro::Task<Team> TeamActions::createTeam(state::SharedRef ref, QString name, std::optional<QString> description) {
  // The event is built from the team the server returned, so it carries the server's version and
  // not the arguments.
  const std::function<AppEventPtr(const Team&)> event = [](const Team& team) {
    return std::make_shared<const TeamCreatedEvent>(team);
  };
  return runTeamWrite<Team>(ref->shared_from_this(), QStringLiteral("createTeam"),
                            teamClient(*ref).team.createTeam(name, description), event, std::nullopt);
}

QCoro::Task<Team> TeamActions::updateTeam(state::SharedRef ref, Uuid teamId, QString name,
                                          std::optional<QString> description) {
  const std::function<AppEventPtr(const Team&)> event = [](const Team& team) {
    return std::make_shared<const TeamUpdatedEvent>(team);
  };
  return runTeamWrite<Team>(ref->shared_from_this(), QStringLiteral("updateTeam"),
                            teamClient(*ref).team.updateTeam(teamId, name, description), event, std::nullopt);
}

// The event takes the name from the caller, since the server call returns nothing to take it from.
QCoro::Task<void> TeamActions::deleteTeam(state::SharedRef ref, Uuid teamId, QString teamName) {
  return runTeamWriteVoid(ref->shared_from_this(), QStringLiteral("deleteTeam"), teamClient(*ref).team.deleteTeam(teamId),
                          eventOf<TeamDeletedEvent>(teamName), std::nullopt);
}

QCoro::Task<void> TeamActions::inviteMember(state::SharedRef ref, Uuid teamId, QString identifier, TeamMemberRole role,
                                            QString teamName) {
  // discardResult turns a call that returns a record into a void one, as runTeamWriteVoid expects.
  // The event needs only the identifier and the team name, both already at hand.
  return runTeamWriteVoid(ref->shared_from_this(), QStringLiteral("inviteMember"),
                          discardResult(teamClient(*ref).team.inviteMember(teamId, identifier, role)),
                          eventOf<TeamMemberInvitedEvent>(identifier, teamName), std::nullopt);
}

// `memberId` picks the membership to change; the two names serve only the event.
QCoro::Task<void> TeamActions::updateMemberRole(state::SharedRef ref, Uuid memberId, TeamMemberRole role,
                                                QString memberName, QString teamName) {
  return runTeamWriteVoid(ref->shared_from_this(), QStringLiteral("updateMemberRole"),
                          discardResult(teamClient(*ref).team.updateMemberRole(memberId, role)),
                          eventOf<TeamMemberRoleUpdatedEvent>(memberName, teamName), std::nullopt);
}

QCoro::Task<void> TeamActions::removeMember(state::SharedRef ref, Uuid memberId, QString memberName, QString teamName) {
  return runTeamWriteVoid(ref->shared_from_this(), QStringLiteral("removeMember"),
                          teamClient(*ref).team.removeMember(memberId),
                          eventOf<TeamMemberRemovedEvent>(memberName, teamName), std::nullopt);
}

// Takes the id of the membership, not of the team, as declineInvite does; leaveTeam goes by the
// team's id instead.
QCoro::Task<void> TeamActions::acceptInvite(state::SharedRef ref, Uuid memberId, QString teamName) {
  return runTeamWriteVoid(ref->shared_from_this(), QStringLiteral("acceptInvite"),
                          discardResult(teamClient(*ref).team.acceptInvite(memberId)),
                          eventOf<TeamInviteAcceptedEvent>(teamName), std::nullopt);
}

QCoro::Task<void> TeamActions::declineInvite(state::SharedRef ref, Uuid memberId, QString teamName) {
  return runTeamWriteVoid(ref->shared_from_this(), QStringLiteral("declineInvite"),
                          teamClient(*ref).team.declineInvite(memberId), eventOf<TeamInviteDeclinedEvent>(teamName),
                          std::nullopt);
}

QCoro::Task<void> TeamActions::leaveTeam(state::SharedRef ref, Uuid teamId, QString teamName) {
  return runTeamWriteVoid(ref->shared_from_this(), QStringLiteral("leaveTeam"), teamClient(*ref).team.leaveTeam(teamId),
                          eventOf<TeamLeftEvent>(teamName), std::nullopt);
}

QCoro::Task<void> TeamActions::addProjectToTeam(state::SharedRef ref, Uuid teamId, Uuid projectId, QString projectName,
                                                QString teamName) {
  // The team id at the end makes the shared path reload this team's project list too, which the
  // writes passing std::nullopt leave alone.
  return runTeamWriteVoid(ref->shared_from_this(), QStringLiteral("addProjectToTeam"),
                          discardResult(teamClient(*ref).team.addProjectToTeam(teamId, projectId)),
                          eventOf<TeamProjectAddedEvent>(projectName, teamName), teamId);
}

// The two ids have separate jobs: `teamProjectId` names the link that the server removes, `teamId`
// only selects the project list to reload. Swapping them would still compile, as both are Uuid.
QCoro::Task<void> TeamActions::removeProjectFromTeam(state::SharedRef ref, Uuid teamProjectId, Uuid teamId,
                                                     QString projectName, QString teamName) {
  return runTeamWriteVoid(ref->shared_from_this(), QStringLiteral("removeProjectFromTeam"),
                          teamClient(*ref).team.removeProjectFromTeam(teamProjectId),
                          eventOf<TeamProjectRemovedEvent>(projectName, teamName), teamId);
}

}  // namespace qv
