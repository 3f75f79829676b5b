// What teams tell two and three authors on one server: who the members and owners are, and who sees an
// invitation's address.

#include "tests/server/server_fixture.h"

#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"
#include "client/protocol/definitions/team_member_role.h"
#include "client/protocol/remote_call_exception.h"

namespace qvtest {
namespace {

using namespace qv;

QString penNameOf(const Nested<AuthorProfile>& profile) {
  return profile && profile->penName ? *profile->penName : QStringLiteral("(none)");
}

const TeamMember* memberOf(const std::vector<TeamMember>& members, const Uuid& profileId) {
  for (const TeamMember& m : members) {
    if (m.profileId == profileId) return &m;
  }
  return nullptr;
}

class TeamReplies : public LocalServerTest {
 protected:
  void SetUp() override {
    ada = signUp(QStringLiteral("ada.lindqvist@example.test"));
    wren = signUp(QStringLiteral("wren.ashby@example.test"));
  }

  Team teamOfAda() {
    const auto teams = await(ada->client->team.getTeamsIOwnWithMembers());
    EXPECT_EQ(teams.size(), 1u);
    return teams.empty() ? Team{} : teams.front();
  }

  std::unique_ptr<StudioSession> ada;
  std::unique_ptr<StudioSession> wren;
};

TEST_F(TeamReplies, OwnerAndMemberSeeEachOtherByNameBeforeAndAfterAccepting) {
  const Team made = await(ada->client->team.createTeam(QStringLiteral("Lantern Street Writers"), std::nullopt));
  EXPECT_EQ(penNameOf(made.owner), "ada.lindqvist");
  const TeamMember invited =
      await(ada->client->team.inviteMember(made.id, QStringLiteral("wren.ashby@example.test"), TeamMemberRole::member));
  EXPECT_EQ(penNameOf(invited.profile), "wren.ashby");

  // An open invitation: the owner sees whom it went to; the invitee sees the team and who invited them.
  Team owned = teamOfAda();
  EXPECT_EQ(penNameOf(owned.owner), "ada.lindqvist");
  ASSERT_TRUE(owned.members && owned.members->size() == 1u);
  EXPECT_EQ(penNameOf(owned.members->front().profile), "wren.ashby");
  EXPECT_EQ(owned.members->front().inviteEmail, "wren.ashby@example.test");
  auto mine = await(wren->client->team.getMyTeamMemberships());
  ASSERT_EQ(mine.size(), 1u);
  ASSERT_TRUE(mine.front().team);
  EXPECT_EQ(penNameOf(mine.front().team->owner), "ada.lindqvist");
  EXPECT_FALSE(mine.front().team->members) << "the roster waits until the invitation is accepted";

  const TeamMember accepted = await(wren->client->team.acceptInvite(invited.id));
  EXPECT_TRUE(accepted.acceptedAt);
  EXPECT_EQ(penNameOf(accepted.profile), "wren.ashby");

  owned = teamOfAda();
  ASSERT_TRUE(owned.members && owned.members->size() == 1u);
  EXPECT_TRUE(owned.members->front().acceptedAt);
  EXPECT_EQ(penNameOf(owned.members->front().profile), "wren.ashby");
  mine = await(wren->client->team.getMyTeamMemberships());
  ASSERT_EQ(mine.size(), 1u);
  ASSERT_TRUE(mine.front().team && mine.front().team->members);
  EXPECT_EQ(penNameOf(mine.front().team->owner), "ada.lindqvist");
  const TeamMember* self = memberOf(*mine.front().team->members, wren->profile.id);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(penNameOf(self->profile), "wren.ashby");

  const TeamMember promoted = await(ada->client->team.updateMemberRole(invited.id, TeamMemberRole::admin));
  EXPECT_EQ(promoted.role, TeamMemberRole::admin);
  EXPECT_EQ(penNameOf(promoted.profile), "wren.ashby");
  const Team renamed = await(ada->client->team.updateTeam(made.id, QStringLiteral("Lantern Street Circle"), std::nullopt));
  EXPECT_EQ(penNameOf(renamed.owner), "ada.lindqvist");
  EXPECT_TRUE(renamed.members && renamed.members->size() == 1u);
}

TEST_F(TeamReplies, AnInvitationsAddressGoesOnlyToTheInviterAndTheInvitee) {
  auto cato = signUp(QStringLiteral("cato.merriweather@example.test"));
  const Team made = await(ada->client->team.createTeam(QStringLiteral("Harbour Lights"), std::nullopt));
  for (StudioSession* invitee : {wren.get(), cato.get()}) {
    const TeamMember m = await(ada->client->team.inviteMember(
        made.id, invitee == wren.get() ? QStringLiteral("wren.ashby@example.test") : QStringLiteral("cato.merriweather@example.test"),
        TeamMemberRole::member));
    await(invitee->client->team.acceptInvite(m.id));
  }
  const Team owned = teamOfAda();
  ASSERT_TRUE(owned.members);
  for (const TeamMember& m : *owned.members) EXPECT_TRUE(m.inviteEmail) << "the owner sent every invitation";

  const auto mine = await(cato->client->team.getMyTeamMemberships());
  ASSERT_EQ(mine.size(), 1u);
  ASSERT_TRUE(mine.front().team && mine.front().team->members);
  const auto& members = *mine.front().team->members;
  const TeamMember* other = memberOf(members, wren->profile.id);
  const TeamMember* self = memberOf(members, cato->profile.id);
  ASSERT_TRUE(other && self);
  EXPECT_EQ(penNameOf(other->profile), "wren.ashby");
  EXPECT_FALSE(other->inviteEmail) << "another member's address";
  EXPECT_EQ(self->inviteEmail, "cato.merriweather@example.test");
}

TEST_F(TeamReplies, AMembersProfileCarriesTheirNameNotTheirSettings) {
  await(wren->client->author.updateDailyWordGoal(wren->profile.id, 1200));
  const Team made = await(ada->client->team.createTeam(QStringLiteral("Quiet Hours"), std::nullopt));
  await(ada->client->team.inviteMember(made.id, QStringLiteral("wren.ashby@example.test"), TeamMemberRole::member));
  const Team owned = teamOfAda();
  ASSERT_TRUE(owned.members && owned.members->size() == 1u && owned.members->front().profile);
  const AuthorProfile& shown = *owned.members->front().profile;
  EXPECT_EQ(shown.id, wren->profile.id);
  EXPECT_FALSE(shown.dailyWordGoal);
  EXPECT_FALSE(shown.authUser);
  EXPECT_FALSE(shown.unsubscribeToken);
}

TEST_F(TeamReplies, AnOwnerCannotInviteThemselves) {
  const Team made = await(ada->client->team.createTeam(QStringLiteral("Solo Voyage"), std::nullopt));
  try {
    await(ada->client->team.inviteMember(made.id, QStringLiteral("ada.lindqvist@example.test"), TeamMemberRole::member));
    ADD_FAILURE() << "the owner was invited to their own team";
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.statusCode(), 400);
  }
  EXPECT_TRUE(teamOfAda().members->empty());
}

}  // namespace
}  // namespace qvtest
