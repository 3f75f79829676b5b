// What teams and the discussion board tell two and three authors on one server: who the members, owners
// and writers are, who sees an invitation's address, and that the board waits for its moderators.

#include "tests/server/server_fixture.h"

#include "client/protocol/streams/method_stream.h"
#include "client/protocol/definitions/app_notification.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/chat_message.h"
#include "client/protocol/definitions/discussion_comment.h"
#include "client/protocol/definitions/discussion_post.h"
#include "client/protocol/definitions/discussion_status.h"
#include "client/protocol/definitions/new_book_request.h"
#include "client/protocol/definitions/event_component.h"
#include "client/protocol/definitions/notification_channel.h"
#include "client/protocol/definitions/notification_event_group.h"
#include "client/protocol/definitions/user_notification_preference.h"
#include "client/protocol/definitions/task.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"
#include "client/protocol/definitions/team_member_role.h"
#include "client/protocol/remote_call_exception.h"
#include "server/local/record_io.h"
#include "server/local/stream_hub.h"

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <set>

namespace qvtest {
namespace {

using namespace qv;

// Folds both absences, no profile and a profile without a pen name, into "(none)", so that a
// missing name shows up as a readable mismatch instead of a null access.
QString penNameOf(const Nested<AuthorProfile>& profile) {
  return profile && profile->penName ? *profile->penName : QStringLiteral("(none)");
}

// Searches by profile id, so callers need not know the order of the roster. The pointer leads into
// the caller's vector and holds only as long as that vector lives unchanged; null means that the
// author is not on it.
const TeamMember* memberOf(const std::vector<TeamMember>& members, const Uuid& profileId) {
  for (const TeamMember& m : members) {
    if (m.profileId == profileId) return &m;
  }
  return nullptr;
}

// Gives each test two authors with open sessions on one server. Tests that need a third sign one
// up themselves, after these two.
class TeamReplies : public LocalServerTest {
 protected:
  // The order matters: Ada is the first author on the server and so its moderator, which the
  // ModeratedBoard tests rely on.
  void SetUp() override {
    ada = signUp(QStringLiteral("ada.lindqvist@example.test"));
    wren = signUp(QStringLiteral("wren.ashby@example.test"));
  }

  // Asks the server anew on each call, so a result held from before a change must be fetched again
  // to show it. It expects Ada to own exactly one team; a test that makes her a second cannot use
  // it. With no team it returns an empty Team rather than reading the front of an empty vector.
  Team teamOfAda() {
    const auto teams = await(ada->client->team.getTeamsIOwnWithMembers());
    EXPECT_EQ(teams.size(), 1u);
    return teams.empty() ? Team{} : teams.front();
  }

  std::unique_ptr<StudioSession> ada;
  std::unique_ptr<StudioSession> wren;
};

// Follows one invitation from open to accepted to promoted and checks at each stage that the
// replies carry pen names, from the owner's side and from the member's.
TEST_F(TeamReplies, OwnerAndMemberSeeEachOtherByNameBeforeAndAfterAccepting) {
  const Team made = await(ada->client->team.createTeam(QStringLiteral("Lantern Street Writers"), std::nullopt));
  EXPECT_EQ(penNameOf(made.owner), "ada.lindqvist");
  const TeamMember invited =
      await(ada->client->team.inviteMember(made.id, QStringLiteral("wren.ashby@example.test"), TeamMemberRole::member));
  EXPECT_EQ(penNameOf(invited.profile), "wren.ashby");

  // An open invitation: the owner sees whom it went to; the invitee sees the team and who invited them.
  Team owned = teamOfAda();
  EXPECT_EQ(penNameOf(owned.owner), "ada.lindqvist");
  // The owner is not counted among the members but comes in a field of her own, so one invitation
  // makes a roster of 1. ASSERT, because front() on a missing or empty roster would be undefined.
  ASSERT_TRUE(owned.members && owned.members->size() == 1u);
  EXPECT_EQ(penNameOf(owned.members->front().profile), "wren.ashby");
  EXPECT_EQ(owned.members->front().inviteEmail, "wren.ashby@example.test");
  // An invitation not yet answered is already among the invitee's memberships; that is how she
  // learns the id to accept.
  auto mine = await(wren->client->team.getMyTeamMemberships());
  ASSERT_EQ(mine.size(), 1u);
  ASSERT_TRUE(mine.front().team);
  EXPECT_EQ(penNameOf(mine.front().team->owner), "ada.lindqvist");
  EXPECT_FALSE(mine.front().team->members) << "the roster waits until the invitation is accepted";

  // The invitation and the membership are one record: the id from inviteMember is accepted here
  // and given a new role further down.
  const TeamMember accepted = await(wren->client->team.acceptInvite(invited.id));
  EXPECT_TRUE(accepted.acceptedAt);
  EXPECT_EQ(penNameOf(accepted.profile), "wren.ashby");

  // The earlier value is a copy from before the acceptance, so both sides are read again.
  owned = teamOfAda();
  ASSERT_TRUE(owned.members && owned.members->size() == 1u);
  EXPECT_TRUE(owned.members->front().acceptedAt);
  EXPECT_EQ(penNameOf(owned.members->front().profile), "wren.ashby");
  mine = await(wren->client->team.getMyTeamMemberships());
  ASSERT_EQ(mine.size(), 1u);
  ASSERT_TRUE(mine.front().team && mine.front().team->members);
  EXPECT_EQ(penNameOf(mine.front().team->owner), "ada.lindqvist");
  // Once accepted, the roster is open to Wren, and she finds herself on it by her profile id.
  const TeamMember* self = memberOf(*mine.front().team->members, wren->profile.id);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(penNameOf(self->profile), "wren.ashby");

  // The replies to changes must be as complete as the lists: the changed member comes with a
  // profile, the renamed team with its owner and roster.
  const TeamMember promoted = await(ada->client->team.updateMemberRole(invited.id, TeamMemberRole::admin));
  EXPECT_EQ(promoted.role, TeamMemberRole::admin);
  EXPECT_EQ(penNameOf(promoted.profile), "wren.ashby");
  const Team renamed = await(ada->client->team.updateTeam(made.id, QStringLiteral("Lantern Street Circle"), std::nullopt));
  EXPECT_EQ(penNameOf(renamed.owner), "ada.lindqvist");
  EXPECT_TRUE(renamed.members && renamed.members->size() == 1u);
}

// Takes three authors, because hiding an address from a fellow member can only be seen when the
// member who looks is neither the owner nor the one invited.
TEST_F(TeamReplies, AnInvitationsAddressGoesOnlyToTheInviterAndTheInvitee) {
  auto cato = signUp(QStringLiteral("cato.merriweather@example.test"));
  const Team made = await(ada->client->team.createTeam(QStringLiteral("Harbour Lights"), std::nullopt));
  // Both accept, since the roster stays closed to a member with an open invitation and Cato could
  // not look at Wren's entry.
  for (StudioSession* invitee : {wren.get(), cato.get()}) {
    const TeamMember m = await(ada->client->team.inviteMember(
        made.id, invitee == wren.get() ? QStringLiteral("wren.ashby@example.test") : QStringLiteral("cato.merriweather@example.test"),
        TeamMemberRole::member));
    await(invitee->client->team.acceptInvite(m.id));
  }
  const Team owned = teamOfAda();
  ASSERT_TRUE(owned.members);
  // The owner's view comes first, to show that the addresses are stored; the address missing from
  // Cato's view is then held back, not lost.
  for (const TeamMember& m : *owned.members) EXPECT_TRUE(m.inviteEmail) << "the owner sent every invitation";

  const auto mine = await(cato->client->team.getMyTeamMemberships());
  ASSERT_EQ(mine.size(), 1u);
  ASSERT_TRUE(mine.front().team && mine.front().team->members);
  const auto& members = *mine.front().team->members;
  // The same roster answers differently for two entries: Wren's comes without an address, Cato's
  // own comes with it.
  const TeamMember* other = memberOf(members, wren->profile.id);
  const TeamMember* self = memberOf(members, cato->profile.id);
  ASSERT_TRUE(other && self);
  EXPECT_EQ(penNameOf(other->profile), "wren.ashby");
  EXPECT_FALSE(other->inviteEmail) << "another member's address";
  EXPECT_EQ(self->inviteEmail, "cato.merriweather@example.test");
}

// Sets a word goal of 1200 before the invitation, so that an empty goal in the team's reply means
// the server kept it back and not that there was none.
TEST_F(TeamReplies, AMembersProfileCarriesTheirNameNotTheirSettings) {
  await(wren->client->author.updateDailyWordGoal(wren->profile.id, 1200));
  const Team made = await(ada->client->team.createTeam(QStringLiteral("Quiet Hours"), std::nullopt));
  await(ada->client->team.inviteMember(made.id, QStringLiteral("wren.ashby@example.test"), TeamMemberRole::member));
  const Team owned = teamOfAda();
  ASSERT_TRUE(owned.members && owned.members->size() == 1u && owned.members->front().profile);
  // The profile seen through the team is compared by id first, so the missing fields below are
  // known to be missing from Wren's own profile.
  const AuthorProfile& shown = *owned.members->front().profile;
  EXPECT_EQ(shown.id, wren->profile.id);
  EXPECT_FALSE(shown.dailyWordGoal);
  EXPECT_FALSE(shown.authUser);
  EXPECT_FALSE(shown.unsubscribeToken);
}

// An author found by pen name gets the invitation; the inviter's replies never carry the invitee's address.
TEST_F(TeamReplies, AnInvitationByPenNameReachesThatAuthorAndKeepsTheirAddressFromTheInviter) {
  // Gives Wren a pen name that differs from her address, so that an invitation by name and one by
  // address can be told apart.
  await(wren->client->author.updateProfile(wren->profile.id, QStringLiteral("Wren Ashby-Vale"), std::nullopt, std::nullopt,
                                           std::nullopt, false));
  // Searches the whole reply as text, so the address is found in whatever field or nested profile
  // it may stand. The @ in the pattern keeps a name alone from matching.
  const auto leaksAddress = [](const Json& json) { return QString::fromStdString(json.dump()).contains("wren.ashby@"); };

  const Team made = await(ada->client->team.createTeam(QStringLiteral("Gull Harbour Circle"), std::nullopt));
  // The blanks around the name are dropped before the search: "  Wren Ashby-Vale " finds the
  // author called "Wren Ashby-Vale".
  const TeamMember invited =
      await(ada->client->team.inviteMember(made.id, QStringLiteral("  Wren Ashby-Vale "), TeamMemberRole::admin));
  EXPECT_EQ(invited.profileId, wren->profile.id);
  EXPECT_EQ(penNameOf(invited.profile), "Wren Ashby-Vale");
  EXPECT_FALSE(leaksAddress(toJson(invited)));
  EXPECT_FALSE(leaksAddress(toJson(teamOfAda())));
  // From Wren's side the invitation is an ordinary one: it is listed with the role it was given
  // and can be accepted by its id.
  const auto mine = await(wren->client->team.getMyTeamMemberships());
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine.front().role, TeamMemberRole::admin);
  await(wren->client->team.acceptInvite(mine.front().id));
  EXPECT_TRUE(teamOfAda().members->front().acceptedAt);

  // The second half puts the same questions to a book: sharing by pen name must find the same
  // author and hide the same address.
  const Project project = projectWithBook(*ada);
  ASSERT_TRUE(project.books && !project.books->empty());
  const Uuid bookId = project.books->front().id;
  const BookCollaborator shared =
      await(ada->client->collaborator.inviteCollaborator(bookId, QStringLiteral("Wren Ashby-Vale"), BookCollaboratorRole::editor));
  EXPECT_EQ(penNameOf(shared.profile), "Wren Ashby-Vale");
  // Inviting the same author to the same book twice must be harmless: the second call returns the
  // id of the first, and the list below still has one entry.
  const BookCollaborator again =
      await(ada->client->collaborator.inviteCollaborator(bookId, QStringLiteral("Wren Ashby-Vale"), BookCollaboratorRole::editor));
  EXPECT_EQ(again.id, shared.id) << "a second invitation of the same author is the first one";
  const auto listed = await(ada->client->collaborator.getCollaboratorsForBook(bookId));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(penNameOf(listed.front().profile), "Wren Ashby-Vale");
  EXPECT_FALSE(leaksAddress(toJson(listed.front())));
  // Wren has not accepted the share, yet it is already listed for her.
  const auto withMe = await(wren->client->collaborator.getSharedWithMe(wren->profile.id));
  ASSERT_EQ(withMe.size(), 1u);
  EXPECT_EQ(withMe.front().id, shared.id);
}

// An invitation by name needs exactly one match. The cases cover none and two, and the end of the
// test shows that the address still tells the two namesakes apart.
TEST_F(TeamReplies, APenNameThatNamesNoOneOrSeveralAuthorsIsRefusedAndInvitesNobody) {
  auto twin = signUp(QStringLiteral("juniper.holt@example.test"));
  // Two authors may carry the same pen name; both updates go through, which is what makes the last
  // case ambiguous.
  for (StudioSession* s : {wren.get(), twin.get()}) {
    await(s->client->author.updateProfile(s->profile.id, QStringLiteral("Juniper Holt"), std::nullopt, std::nullopt,
                                          std::nullopt, false));
  }
  const Team made = await(ada->client->team.createTeam(QStringLiteral("Lamplighters"), std::nullopt));
  struct Case {
    const char* identifier;
    const char* message;
  };
  // The third identifier has no @, so it is looked up as a pen name and not taken for an address
  // that waits for its author. The last one matches both Wren and her namesake, and the message
  // points to the address as the way out.
  const Case cases[] = {
      {"Marlow Finch", "No author has the pen name Marlow Finch"},
      {"juniper holt", "No author has the pen name juniper holt"},  // pen names match exactly
      {"nobody at example.test", "No author has the pen name nobody at example.test"},
      {"Juniper Holt", "More than one author has the pen name Juniper Holt; invite them by their email address"},
  };
  for (const Case& c : cases) {
    // Adds the identifier to a failure in this round, since the checks are the same for all four
    // cases.
    SCOPED_TRACE(c.identifier);
    try {
      await(ada->client->team.inviteMember(made.id, QString::fromUtf8(c.identifier), TeamMemberRole::member));
      ADD_FAILURE() << "invited";
    } catch (const RemoteCallException& e) {
      EXPECT_EQ(e.statusCode(), 400);
      // Only the end of the message is compared, after trimming, so text that stands before the
      // server's sentence does not matter.
      EXPECT_TRUE(e.message().trimmed().endsWith(QString::fromUtf8(c.message))) << e.message().toStdString();
    }
  }
  // None of the four refused calls may have left an invitation on the roster.
  EXPECT_TRUE(teamOfAda().members->empty());
  // The address still reaches one of the two.
  await(ada->client->team.inviteMember(made.id, QStringLiteral("juniper.holt@example.test"), TeamMemberRole::member));
  ASSERT_EQ(teamOfAda().members->size(), 1u);
  // The invitation must go to the author with that address, not to Wren, who has the same pen
  // name.
  EXPECT_EQ(teamOfAda().members->front().profileId, twin->profile.id);
}

// An address without an account: the invitation waits, shown by its address, and belongs to the author
// who signs up with it, who may then accept it.
TEST_F(TeamReplies, AnInvitationToAnAddressWithoutAnAccountWaitsForTheAuthorWhoSignsUpWithIt) {
  // Plays the wait for a team and for a book at once: both are sent to the address before the
  // account exists, and both must turn up for the author after her sign-up.
  const Team made = await(ada->client->team.createTeam(QStringLiteral("Driftwood Poets"), std::nullopt));
  const TeamMember waiting =
      await(ada->client->team.inviteMember(made.id, QStringLiteral("Linnea.Moss@Example.test"), TeamMemberRole::member));
  EXPECT_FALSE(waiting.profileId);
  EXPECT_FALSE(waiting.profile);
  EXPECT_EQ(waiting.inviteEmail, "linnea.moss@example.test");
  // The second spelling differs only in its capitals and must find the waiting invitation instead
  // of making another: both replies carry one id.
  const TeamMember again =
      await(ada->client->team.inviteMember(made.id, QStringLiteral("linnea.moss@example.test"), TeamMemberRole::member));
  EXPECT_EQ(again.id, waiting.id);
  const Project project = projectWithBook(*ada);
  const Uuid bookId = project.books->front().id;
  // The book's invitation waits in the same way; it is looked for at the end of the test.
  await(ada->client->collaborator.inviteCollaborator(bookId, QStringLiteral("linnea.moss@example.test"), BookCollaboratorRole::viewer));
  // Nobody else takes it meanwhile.
  EXPECT_TRUE(await(wren->client->team.getMyTeamMemberships()).empty());

  // Signing up is all that Linnea does before the invitation is hers; no new one is sent.
  auto linnea = signUp(QStringLiteral("linnea.moss@example.test"));
  const auto mine = await(linnea->client->team.getMyTeamMemberships());
  ASSERT_EQ(mine.size(), 1u);
  // The same id as before the sign-up: the waiting record was given to her, not replaced by a new
  // one.
  EXPECT_EQ(mine.front().id, waiting.id);
  await(linnea->client->team.acceptInvite(waiting.id));
  const Team owned = teamOfAda();
  ASSERT_EQ(owned.members->size(), 1u);
  // Where the owner saw only an address before, the entry now has a profile with a pen name.
  EXPECT_EQ(penNameOf(owned.members->front().profile), "linnea.moss");
  EXPECT_TRUE(owned.members->front().acceptedAt);
  // The book's share has found her too, although she has answered only the team's invitation.
  const auto shared = await(linnea->client->collaborator.getSharedWithMe(linnea->profile.id));
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared.front().bookId, bookId);
}

// The address belongs to an account that exists, so the refusal comes from its being the owner's
// own. The roster must stay empty after it.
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

// The owner's role is the book's own author's alone (the book's sharing list never shows an owner):
// sharing the book with it, or moving a collaborator to it, is refused and changes nothing.
TEST_F(TeamReplies, NoCollaboratorIsMadeTheBooksOwner) {
  // Tries both ways to the owner's role, first with a new share and then by changing an accepted
  // one, and reads the sharing list after each.
  const Project project = projectWithBook(*ada, QStringLiteral("Salt Roads of Vennick"));
  const Uuid bookId = await(ada->client->projects.getBooksForProject(project.id)).front().id;
  const QString wrenEmail = QStringLiteral("wren.ashby@example.test");
  // Takes the call as a task, so that inviteCollaborator and updateRole, which both yield a
  // BookCollaborator, go through the same check. A call that throws nothing counts as 200.
  const auto statusOf = [](QCoro::Task<BookCollaborator> call) {
    try {
      await(std::move(call));
      return 200;
    } catch (const RemoteCallException& e) {
      return e.statusCode();
    }
  };
  EXPECT_EQ(statusOf(ada->client->collaborator.inviteCollaborator(bookId, wrenEmail, BookCollaboratorRole::owner)), 400);
  // The refused invitation may not leave a share behind, not even one with a lesser role.
  EXPECT_TRUE(await(ada->client->collaborator.getCollaboratorsForBook(bookId)).empty());

  // The share is accepted first, so the second attempt is made on a collaborator who is already
  // working on the book.
  const Uuid share = await(ada->client->collaborator.inviteCollaborator(bookId, wrenEmail, BookCollaboratorRole::editor)).id;
  await(wren->client->collaborator.acceptInvite(share));
  EXPECT_EQ(statusOf(ada->client->collaborator.updateRole(share, BookCollaboratorRole::owner)), 400);
  const std::vector<BookCollaborator> shared = await(ada->client->collaborator.getCollaboratorsForBook(bookId));
  ASSERT_EQ(shared.size(), 1u);
  // The role must still be the one from before the refused change, editor.
  EXPECT_EQ(shared[0].role, BookCollaboratorRole::editor);
  // Every other role is the owner's to give.
  EXPECT_EQ(await(ada->client->collaborator.updateRole(share, BookCollaboratorRole::viewer)).role, BookCollaboratorRole::viewer);
}

// Compares the two ways a chat message reaches a reader: live on an open stream, and from the
// server's store when a stream is opened later. Both must name the writer.
TEST_F(TeamReplies, ChatMessagesNameTheirWriterLiveAndWhenTheChatOpensAgain) {
  const Team made = await(ada->client->team.createTeam(QStringLiteral("Pier Meetings"), std::nullopt));
  const TeamMember m = await(ada->client->team.inviteMember(made.id, QStringLiteral("wren.ashby@example.test"), TeamMemberRole::member));
  await(wren->client->team.acceptInvite(m.id));
  // Declared before the stream whose handler fills it, so it is destroyed after that stream; the
  // handler holds it by reference.
  std::vector<ChatMessage> heard;
  TypedStream<ChatMessage> chat = wren->client->chat.connect<ChatMessage>(made.id);
  chat.onValue(&chat.raw(), [&](const ChatMessage& message) { heard.push_back(message); });
  TypedStream<ChatMessage> mine = ada->client->chat.connect<ChatMessage>(made.id);
  // Waits until the server counts both streams. If Ada wrote earlier, Wren might get the message
  // as part of the replay, and the live path would go untested.
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 2; }));
  // Ada sends bare text; the author that Wren reads from the message is added on the way.
  mine.raw().sendText(QStringLiteral("Meet at the pier?"));
  ASSERT_TRUE(pumpUntil([&] { return heard.size() == 1; }));
  EXPECT_EQ(penNameOf(heard.front().author), "ada.lindqvist");

  // Nobody writes after this stream opens, so the one message it receives must come from what the
  // server kept.
  std::vector<ChatMessage> replayed;
  TypedStream<ChatMessage> later = wren->client->chat.connect<ChatMessage>(made.id);
  later.onValue(&later.raw(), [&](const ChatMessage& message) { replayed.push_back(message); });
  ASSERT_TRUE(pumpUntil([&] { return replayed.size() == 1; }));
  EXPECT_EQ(penNameOf(replayed.front().author), "ada.lindqvist");
}

// The first author moderates; Wren writes.
class ModeratedBoard : public TeamReplies {};

// Checks the flag on the profile and then that the calls obey it: each moderator's call made by
// Wren must end in 403.
TEST_F(ModeratedBoard, TheFirstAuthorModeratesAndOthersDoNot) {
  EXPECT_TRUE(ada->profile.isModerator);
  EXPECT_FALSE(wren->profile.isModerator);
  // A post that waits is needed as the target of the approve and reject calls.
  const DiscussionPost post = await(wren->client->discussion.createPost(wren->profile.id, QStringLiteral("Tide tables?"),
                                                                        QStringLiteral("Where do you find them?"), {}));
  // Wraps each call in a function without a result, so that calls with different result types fit
  // into one table. Nothing is sent until run is called.
  struct Call {
    const char* name;
    std::function<void()> run;
  };
  const Uuid me = wren->profile.id;
  EndpointDiscussion& board = wren->client->discussion;
  const std::vector<Call> calls = {
      {"getPendingPosts", [&] { await(board.getPendingPosts(me)); }},
      {"getPendingComments", [&] { await(board.getPendingComments(me)); }},
      {"approvePost", [&] { await(board.approvePost(post.id, me)); }},
      {"rejectPost", [&] { await(board.rejectPost(post.id)); }},
  };
  // The calls go out one after another against the same waiting post; a failure names the call,
  // because the table's name is added to the message.
  for (const Call& call : calls) {
    try {
      call.run();
      ADD_FAILURE() << call.name << " was answered for an author who does not moderate";
    } catch (const RemoteCallException& e) {
      EXPECT_EQ(e.statusCode(), 403) << call.name;
    }
  }
  // An approval or a rejection would have taken the post out of the queue, so a count of 1 shows
  // that neither went through.
  EXPECT_EQ(await(ada->client->discussion.getPendingPosts(ada->profile.id)).size(), 1u) << "refused calls change nothing";
}

// Leads a post and then a comment through the queue, and a second post to its rejection. After
// each step it reads the public list, the queue or both, since an item must leave one as it enters
// the other.
TEST_F(ModeratedBoard, PostsAndCommentsWaitForAModeratorAndNameTheirWriters) {
  const DiscussionPost post = await(wren->client->discussion.createPost(
      wren->profile.id, QStringLiteral("Tide tables?"), QStringLiteral("Where do you find them?"), {QStringLiteral("research")}));
  EXPECT_EQ(post.status, DiscussionStatus::pending);
  EXPECT_EQ(penNameOf(post.author), "wren.ashby");
  // A waiting post is missing from the public feed even for the moderator, but its writer finds it
  // among her own posts.
  EXPECT_TRUE(await(ada->client->discussion.getPosts(std::nullopt, std::nullopt)).empty());
  const auto own = await(wren->client->discussion.getMyPosts(wren->profile.id));
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(penNameOf(own.front().author), "wren.ashby");

  const auto queue = await(ada->client->discussion.getPendingPosts(ada->profile.id));
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(penNameOf(queue.front().author), "wren.ashby");
  // Approval moves the post: the queue is empty afterwards, the feed has it, and the post records
  // who approved it.
  await(ada->client->discussion.approvePost(post.id, ada->profile.id));
  EXPECT_TRUE(await(ada->client->discussion.getPendingPosts(ada->profile.id)).empty());
  auto feed = await(wren->client->discussion.getPosts(std::nullopt, std::nullopt));
  ASSERT_EQ(feed.size(), 1u);
  EXPECT_EQ(feed.front().approvedById, ada->profile.id);
  EXPECT_EQ(penNameOf(feed.front().author), "wren.ashby");

  // Ada moderates, but her own comment has to wait like anyone else's.
  const DiscussionComment comment =
      await(ada->client->discussion.createComment(ada->profile.id, post.id, QStringLiteral("The harbour office.")));
  EXPECT_EQ(comment.status, DiscussionStatus::pending);
  EXPECT_EQ(penNameOf(comment.author), "ada.lindqvist");
  EXPECT_TRUE(await(wren->client->discussion.getComments(post.id)).empty());
  // The post's count covers approved comments only: it is 0 while the comment waits and 1 after
  // the approval below.
  EXPECT_EQ(await(wren->client->discussion.getPosts(std::nullopt, std::nullopt)).front().commentCount, 0);
  const auto pendingComments = await(ada->client->discussion.getPendingComments(ada->profile.id));
  ASSERT_EQ(pendingComments.size(), 1u);
  EXPECT_EQ(penNameOf(pendingComments.front().author), "ada.lindqvist");
  // Approving a comment takes its id and the moderator's profile id, as with a post.
  await(ada->client->discussion.approveComment(comment.id, ada->profile.id));
  const auto comments = await(wren->client->discussion.getComments(post.id));
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(penNameOf(comments.front().author), "ada.lindqvist");
  EXPECT_EQ(await(wren->client->discussion.getPosts(std::nullopt, std::nullopt)).front().commentCount, 1);

  // The second post takes the other way out of the queue.
  const DiscussionPost second = await(wren->client->discussion.createPost(wren->profile.id, QStringLiteral("Buy my boat"),
                                                                          QStringLiteral("Cheap."), {}));
  await(ada->client->discussion.rejectPost(second.id));
  // A rejected post ends up in neither list: the feed still has just the first post, and the queue
  // is empty.
  feed = await(wren->client->discussion.getPosts(std::nullopt, std::nullopt));
  ASSERT_EQ(feed.size(), 1u);
  EXPECT_EQ(feed.front().id, post.id);
  EXPECT_TRUE(await(ada->client->discussion.getPendingPosts(ada->profile.id)).empty());
}

// The same kind of server, but with a moderator named in its options. The options go in through
// the base class's constructor, before an author can sign up.
class NamedModerators : public LocalServerTest {
 protected:
  // Static because it runs while the arguments of the base constructor are made, when no part of
  // this object exists yet.
  static server::LocalServerOptions withModerator() {
    server::LocalServerOptions options = memoryServerOptions();
    options.accounts.moderators = {QStringLiteral(" Cato.Merriweather@Example.test ")};
    return options;
  }
  NamedModerators() : LocalServerTest(withModerator()) {}
};

// Each of the three stands for one case: Ada moderates as the first author, Wren is neither first
// nor named, and Cato comes third and can have the role only through the options.
TEST_F(NamedModerators, AnAuthorNamedAsModeratorIsOneFromSignUp) {
  auto ada = signUp(QStringLiteral("ada.lindqvist@example.test"));
  auto wren = signUp(QStringLiteral("wren.ashby@example.test"));
  auto cato = signUp(QStringLiteral("cato.merriweather@example.test"));
  EXPECT_TRUE(ada->profile.isModerator);
  EXPECT_FALSE(wren->profile.isModerator);
  EXPECT_TRUE(cato->profile.isModerator);
  // The flag has to work as well as show: an author without the role gets 403 from this call.
  EXPECT_TRUE(await(cato->client->discussion.getPendingPosts(cato->profile.id)).empty());
}

// A server started again with a moderator named for an author who has an account already.
TEST(ModeratorsOnRestart, TheNamedAuthorsAndTheFirstAuthorGetTheRole) {
  // A database in a file is needed here, since one in memory would not outlast the first server.
  // The directory and the file go when the test ends.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  server::LocalServerOptions options = memoryServerOptions();
  options.databasePath = dir.filePath(QStringLiteral("board.sqlite"));
  QString first;
  QString named;
  QString other;
  {
    // The inner block ends the first server's life before the second opens the same file.
    server::LocalServer server(options);
    // All writes up to the commit below form one transaction; it has to be committed before the
    // server goes away, or the second server would not find them.
    server.store().begin();
    // Accounts are made directly on the server's own objects, without clients. The returned ids
    // are kept outside the block, because the second server is asked about the same authors.
    first = server.accounts().create(QStringLiteral("ada.lindqvist@example.test"), QStringLiteral("Quiet#Harbour7"), false);
    named = server.accounts().create(QStringLiteral("cato.merriweather@example.test"), QStringLiteral("Quiet#Harbour7"), false);
    other = server.accounts().create(QStringLiteral("wren.ashby@example.test"), QStringLiteral("Quiet#Harbour7"), false);
    // Made within one millisecond here; on a server the first author comes well before the others.
    server.store().run(QStringLiteral("UPDATE accounts SET created_at = created_at + 1000 WHERE email <> ?"),
                       {QStringLiteral("ada.lindqvist@example.test")});
    // As a database from before the role was granted holds it.
    auto row = server.store().record(QStringLiteral("AuthorProfile"), first);
    ASSERT_TRUE(row);
    // Ada was given the role when her account was made, so it is taken away again; otherwise the
    // second server would have nothing to grant her.
    AuthorProfile profile = server::decode<AuthorProfile>(*row);
    profile.isModerator = false;
    server::rewrite(server.store(), *row, profile);
    // What the stored profile holds beyond the record, which the grant must keep.
    auto namedRow = server.store().record(QStringLiteral("AuthorProfile"), named);
    ASSERT_TRUE(namedRow);
    // Changes the stored JSON itself instead of going through AuthorProfile, since the type has no
    // place for this key and writing it back from there would drop it.
    Json namedJson = namedRow->json();
    namedJson["timeZone"] = "Europe/Lisbon";
    namedRow->body = QString::fromUtf8(dumpJson(namedJson));
    server.store().put(*namedRow);
    server.store().commit();
  }
  // Only Cato is named. Ada must get the role back as the earliest account, without being on the
  // list.
  options.accounts.moderators = {QStringLiteral("cato.merriweather@example.test")};
  // Constructing the server is enough to hand out the roles: nothing else is called on it before
  // the profiles are read.
  server::LocalServer server(options);
  // Reads the stored record rather than asking through a session, so it shows what the start wrote
  // to the database.
  auto moderates = [&](const QString& id) {
    const auto row = server.store().record(QStringLiteral("AuthorProfile"), id);
    return row && server::decode<AuthorProfile>(*row).isModerator;
  };
  EXPECT_TRUE(moderates(first));
  EXPECT_TRUE(moderates(named));
  EXPECT_FALSE(moderates(other));
  // Cato's record is the one to look at, because the grant rewrote it while it held the extra key.
  const auto namedRow = server.store().record(QStringLiteral("AuthorProfile"), named);
  ASSERT_TRUE(namedRow);
  EXPECT_EQ(namedRow->json().value("timeZone", std::string()), "Europe/Lisbon") << "the grant kept the rest of the profile";
}

// Every answer to an invitation, every new role and every end of a membership or a share reaches the
// other author as a notification (so their studio loads its lists again), never the author who acted.
TEST_F(TeamReplies, TheOtherAuthorIsToldOfEveryAnswerRoleChangeAndRemoval) {
  // Plays the life of a team membership and of a book share as a chain of steps and compares both
  // authors' notifications before and after each one.
  const Project project = projectWithBook(*ada, QStringLiteral("Salt Roads of Vennick"));
  const Uuid bookId = await(ada->client->projects.getBooksForProject(project.id)).front().id;
  const QString wrenEmail = QStringLiteral("wren.ashby@example.test");
  // Reads the titles through the author's own session, so each list shows what that author would
  // see.
  auto titles = [](StudioSession& s) {
    QStringList out;
    for (const AppNotification& n : await(s.client->notifications.getNotifications(s.profile.id))) out << n.title;
    return out;
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* toAda;   // null: Ada hears nothing new
    const char* toWren;  // null: Wren hears nothing new, unless the step invites her again
    // Set where a step first invites Wren anew to have something to answer. That invitation brings
    // her a notification of its own, so her count is not compared there.
    bool invitesWren = false;
  };
  // The steps fill these ids and later steps read them through their references. They hang
  // together: the role change needs the membership accepted just before it, so the order of the
  // table cannot be changed freely.
  Uuid team;
  Uuid member;
  Uuid share;
  // Each ending uses up a membership or share, so the next step begins with a new invitation. One
  // call can mean different things: removeCollaborator reads as declining when Wren calls it on an
  // open invitation, and as lost access when Ada calls it after the acceptance. In the same way,
  // removeMember on an open invitation reads as its withdrawal.
  const Step steps[] = {
      {"an invitation", [&] {
         team = await(ada->client->team.createTeam(QStringLiteral("Quayside Circle"), std::nullopt)).id;
         member = await(ada->client->team.inviteMember(team, wrenEmail, TeamMemberRole::member)).id;
       }, nullptr, "You are invited to the team Quayside Circle"},
      {"a declined invitation", [&] { await(wren->client->team.declineInvite(member)); },
       "wren.ashby declined your invitation to the team Quayside Circle", nullptr},
      {"a withdrawn invitation", [&] {
         member = await(ada->client->team.inviteMember(team, wrenEmail, TeamMemberRole::member)).id;
         await(ada->client->team.removeMember(member));
       }, nullptr, "Your invitation to the team Quayside Circle was withdrawn"},
      {"an accepted invitation", [&] {
         member = await(ada->client->team.inviteMember(team, wrenEmail, TeamMemberRole::member)).id;
         await(wren->client->team.acceptInvite(member));
       }, "wren.ashby accepted your invitation to the team Quayside Circle", nullptr, true},
      {"a new role in the team", [&] { await(ada->client->team.updateMemberRole(member, TeamMemberRole::admin)); },
       nullptr, "Your role in the team Quayside Circle is now Admin"},
      {"a member leaving", [&] { await(wren->client->team.leaveTeam(team)); },
       "wren.ashby left the team Quayside Circle", nullptr},
      {"a declined book", [&] {
         share = await(ada->client->collaborator.inviteCollaborator(bookId, wrenEmail, BookCollaboratorRole::editor)).id;
         await(wren->client->collaborator.removeCollaborator(share));
       }, "wren.ashby declined your invitation to the book The Ferrywoman's Ledger", nullptr, true},
      {"an accepted book", [&] {
         share = await(ada->client->collaborator.inviteCollaborator(bookId, wrenEmail, BookCollaboratorRole::editor)).id;
         await(wren->client->collaborator.acceptInvite(share));
       }, "wren.ashby accepted your invitation to the book The Ferrywoman's Ledger", nullptr, true},
      {"a new role on the book", [&] {
         await(ada->client->collaborator.updateRole(share, BookCollaboratorRole::coAuthor));
       }, nullptr, "Your role on the book The Ferrywoman's Ledger is now Co-Author"},
      {"a withdrawn book", [&] { await(ada->client->collaborator.removeCollaborator(share)); },
       nullptr, "You no longer have access to the book The Ferrywoman's Ledger"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Taken before the step acts, because the lists keep growing from step to step.
    const QStringList adaBefore = titles(*ada);
    const QStringList wrenBefore = titles(*wren);
    step.act();
    const QStringList adaAfter = titles(*ada);
    const QStringList wrenAfter = titles(*wren);
    // The expected titles all differ from one another, so finding one in the list is enough. Where
    // nothing is expected there is no title to look for, and the count has to stay the same
    // instead.
    if (step.toAda) {
      EXPECT_TRUE(adaAfter.contains(QString::fromUtf8(step.toAda))) << adaAfter.join(u'|').toStdString();
    } else {
      EXPECT_EQ(adaAfter.size(), adaBefore.size()) << adaAfter.join(u'|').toStdString();
    }
    if (step.toWren) {
      // Wren's list has a third case: in a step that invites her and expects no title, it is not
      // checked at all.
      EXPECT_TRUE(wrenAfter.contains(QString::fromUtf8(step.toWren))) << wrenAfter.join(u'|').toStdString();
    } else if (!step.invitesWren) {
      EXPECT_EQ(wrenAfter.size(), wrenBefore.size()) << wrenAfter.join(u'|').toStdString();
    }
  }
}

// A team task that one member adds or changes reaches the team's other accepted members (owner
// included) as a task notification; the author who acted, an author still only invited and an author
// outside the team hear nothing, and a task of no team tells nobody.
// A task changes team with its update: it leaves the old team's list for the new one's, or the author's
// own list when it leaves every team; a team the caller is not in stays closed to it.
TEST_F(TeamReplies, ATaskMovesBetweenTheCallersTeamsAndOutOfThem) {
  // Ada owns both teams, while Wren joins only the first, so each move can be tried by someone who
  // may make it and by someone who may not.
  const Uuid quay = await(ada->client->team.createTeam(QStringLiteral("Quayside Circle"), std::nullopt)).id;
  const Uuid lantern = await(ada->client->team.createTeam(QStringLiteral("Lantern Guild"), std::nullopt)).id;
  // The inner call yields the invitation, and its id goes straight into the acceptance.
  await(wren->client->team.acceptInvite(
      await(ada->client->team.inviteMember(quay, QStringLiteral("wren.ashby@example.test"), TeamMemberRole::member)).id));
  Task task;
  task.title = QStringLiteral("Chart the shoals");
  task.status = QStringLiteral("todo");
  task.priority = QStringLiteral("medium");
  task.teamId = quay;
  // Takes over the server's answer, because the updates below need the stored task with its id.
  task = await(ada->client->task.createTask(task, ada->profile.id));
  // Asks as Ada, who may read both teams, so an empty list means that the task is not there and
  // not that the caller was turned away.
  auto titlesOf = [&](const Uuid& team) {
    QStringList out;
    for (const Task& t : await(ada->client->task.getTeamTasks(team))) out << t.title;
    return out;
  };

  // A member may not carry the team's task into a team they are not in.
  Task intoForeign = task;
  intoForeign.teamId = lantern;
  // Wren may see the task in its present team, but the target counts as well. After the refusal
  // both lists are read, to show that the task was neither moved nor copied.
  EXPECT_THROW(await(wren->client->task.updateTask(intoForeign)), RemoteCallException);
  EXPECT_EQ(titlesOf(quay), QStringList{"Chart the shoals"});
  EXPECT_TRUE(titlesOf(lantern).isEmpty());

  // The same change made by Ada goes through, as she is in both teams.
  task.teamId = lantern;
  const std::optional<Task> moved = await(ada->client->task.updateTask(task));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->teamId, lantern);
  EXPECT_TRUE(titlesOf(quay).isEmpty());
  EXPECT_EQ(titlesOf(lantern), QStringList{"Chart the shoals"});
  // The task has gone out of Wren's reach with the move: being in its old team does not open the
  // new one.
  EXPECT_THROW(await(wren->client->task.getTeamTasks(lantern)), RemoteCallException);

  // An update without a team means "in no team", not "leave the team as it is"; a caller who wants
  // to keep the team must send its id.
  task.teamId.reset();
  ASSERT_TRUE(await(ada->client->task.updateTask(task)));
  EXPECT_TRUE(titlesOf(lantern).isEmpty());
  const std::vector<Task> own = await(ada->client->task.getTasks(ada->profile.id));
  ASSERT_EQ(own.size(), 1u);
  EXPECT_FALSE(own[0].teamId) << "back on the author's own list";
  EXPECT_EQ(own[0].authorProfileId, ada->profile.id);
}

// The tasks of a team, and an author's own, name their author and their assignee by what those authors
// show of their profiles, never their settings; a task of nobody's stays unassigned.
TEST_F(TeamReplies, TasksCarryTheNamesOfTheirAuthorAndAssignee) {
  // The goal is set beforehand so that the check for an empty one further down can tell withheld
  // from never set.
  await(wren->client->author.updateDailyWordGoal(wren->profile.id, 1200));
  const Uuid team = await(ada->client->team.createTeam(QStringLiteral("Quayside Circle"), std::nullopt)).id;
  await(wren->client->team.acceptInvite(
      await(ada->client->team.inviteMember(team, QStringLiteral("wren.ashby@example.test"), TeamMemberRole::member)).id));
  // Creates a task as Ada, so the author is the same throughout and only team and assignee vary.
  const auto make = [&](const char* title, std::optional<Uuid> teamId, std::optional<Uuid> assignee) {
    Task task;
    task.title = QString::fromUtf8(title);
    task.status = QStringLiteral("todo");
    task.priority = QStringLiteral("high");
    task.teamId = teamId;
    task.assignedToProfileId = assignee;
    await(ada->client->task.createTask(task, ada->profile.id));
  };
  // The three tasks cover a team task given to someone else, a team task given to nobody, and a
  // task outside the team that Ada gives herself.
  make("Chart the shoals", team, wren->profile.id);
  make("Mend the nets", team, std::nullopt);
  make("Tar the hull", std::nullopt, ada->profile.id);

  struct Listed {
    const char* title;
    const char* author;
    const char* assignee;  // null: none
  };
  // Compares position by position, so the order of creation is part of what is expected. A failed
  // ASSERT leaves only this function, and the test goes on to its next list.
  const auto check = [](const std::vector<Task>& tasks, const std::vector<Listed>& expected) {
    ASSERT_EQ(tasks.size(), expected.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
      SCOPED_TRACE(expected[i].title);
      EXPECT_EQ(tasks[i].title, expected[i].title);
      ASSERT_TRUE(tasks[i].authorProfile);
      EXPECT_EQ(tasks[i].authorProfile->penName, expected[i].author);
      // Without an assignee there must be no profile at all, and the checks of its fields are
      // skipped.
      if (!expected[i].assignee) {
        EXPECT_FALSE(tasks[i].assignedToProfile);
        continue;
      }
      ASSERT_TRUE(tasks[i].assignedToProfile);
      EXPECT_EQ(tasks[i].assignedToProfile->penName, expected[i].assignee);
      // For Wren's task this is the real test, as her goal was set to 1200 above.
      EXPECT_FALSE(tasks[i].assignedToProfile->dailyWordGoal);
      EXPECT_FALSE(tasks[i].assignedToProfile->unsubscribeToken);
    }
  };
  // Wren reads the team's list, which leaves out the task that belongs to no team.
  check(await(wren->client->task.getTeamTasks(team)),
        {{"Chart the shoals", "ada.lindqvist", "wren.ashby"}, {"Mend the nets", "ada.lindqvist", nullptr}});
  // Ada's own list has all three tasks: being in a team does not take a task off its author's
  // list.
  check(await(ada->client->task.getTasks(ada->profile.id)), {{"Chart the shoals", "ada.lindqvist", "wren.ashby"},
                                                             {"Mend the nets", "ada.lindqvist", nullptr},
                                                             {"Tar the hull", "ada.lindqvist", "ada.lindqvist"}});
}

// A book shared with an author comes with its project and the pen name of the author who wrote it, so
// that the studio can say whose book it is; nothing of that author's settings, nor the project's books.
TEST_F(TeamReplies, ABookSharedWithMeNamesItsProjectAndItsAuthor) {
  // Set to 900 first, so that the empty goal in the share's reply shows it was kept back.
  await(ada->client->author.updateDailyWordGoal(ada->profile.id, 900));
  const Project project = projectWithBook(*ada, QStringLiteral("Lantern Quay"));
  const Uuid bookId = project.books->front().id;
  await(ada->client->collaborator.inviteCollaborator(bookId, QStringLiteral("wren.ashby@example.test"),
                                                     BookCollaboratorRole::editor));
  // Read before Wren has answered, since the project and author are what tell her whose book she
  // is offered.
  const auto withMe = await(wren->client->collaborator.getSharedWithMe(wren->profile.id));
  ASSERT_EQ(withMe.size(), 1u);
  // Book and project are nested values that may be missing, so both are checked before the
  // reference below reaches through them.
  ASSERT_TRUE(withMe[0].book && withMe[0].book->project);
  const Project& of = *withMe[0].book->project;
  EXPECT_EQ(of.name, "Lantern Quay");
  EXPECT_FALSE(of.books);
  ASSERT_TRUE(of.author);
  EXPECT_EQ(of.author->penName, "ada.lindqvist");
  EXPECT_FALSE(of.author->dailyWordGoal);
  EXPECT_FALSE(of.author->unsubscribeToken);
}

TEST_F(TeamReplies, TheTeamsOtherMembersAreToldOfItsTasks) {
  // Two authors who must hear nothing of the tasks: Sable is invited but never accepts, and Tobin
  // is not invited at all.
  auto sable = signUp(QStringLiteral("sable.reed@example.test"));
  auto tobin = signUp(QStringLiteral("tobin.marsh@example.test"));
  const Uuid team = await(ada->client->team.createTeam(QStringLiteral("Quayside Circle"), std::nullopt)).id;
  await(wren->client->team.acceptInvite(
      await(ada->client->team.inviteMember(team, QStringLiteral("wren.ashby@example.test"), TeamMemberRole::member)).id));
  await(ada->client->team.inviteMember(team, QStringLiteral("sable.reed@example.test"), TeamMemberRole::member));
  // Only fills in a task; the step that uses it decides who sends it.
  auto taskFor = [&](const QString& title, std::optional<Uuid> teamId) {
    Task task;
    task.title = title;
    task.status = QStringLiteral("waiting");
    task.priority = QStringLiteral("medium");
    task.teamId = teamId;
    return task;
  };
  auto notes = [](StudioSession& s) { return await(s.client->notifications.getNotifications(s.profile.id)); };

  // Passed along from step to step: each one puts the server's latest answer here, so the next
  // update starts from the stored state and not from an old copy.
  Task shared;
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* toAda;  // null: nothing new
    const char* toWren;
  };
  // The task goes from waiting to in_progress to completed, then gets a new title. Wren acts in
  // some steps and Ada in others, so each is once the one who hears and once the one who must not.
  const Step steps[] = {
      {"the owner adds a task", [&] {
         shared = await(ada->client->task.createTask(taskFor(QStringLiteral("Map the harbour"), team), ada->profile.id));
       }, nullptr, "ada.lindqvist added the task Map the harbour to the team Quayside Circle"},
      {"a member starts it", [&] {
         shared.status = QStringLiteral("in_progress");
         shared = *await(wren->client->task.updateTask(shared));
       }, "wren.ashby changed the task Map the harbour in the team Quayside Circle", nullptr},
      {"a member completes it", [&] {
         // Reaching "completed" has wording of its own; the change to in_progress before it was
         // reported only as a change.
         shared.status = QStringLiteral("completed");
         shared = *await(wren->client->task.updateTask(shared));
       }, "wren.ashby completed the task Map the harbour in the team Quayside Circle", nullptr},
      {"the owner renames the completed task", [&] {
         // The status is still "completed", but it was so before this update. The news must
         // therefore read "changed" and not "completed" a second time, and it names the new title.
         shared.title = QStringLiteral("Map the old harbour");
         shared = *await(ada->client->task.updateTask(shared));
       }, nullptr, "ada.lindqvist changed the task Map the old harbour in the team Quayside Circle"},
      {"a member adds a task", [&] {
         await(wren->client->task.createTask(taskFor(QStringLiteral("Name the ferry"), team), wren->profile.id));
       }, "wren.ashby added the task Name the ferry to the team Quayside Circle", nullptr},
      {"a task of no team", [&] {
         // Creates and completes a task without a team, so both kinds of news are shown to stay
         // away.
         Task own = await(ada->client->task.createTask(taskFor(QStringLiteral("Buy ink"), std::nullopt), ada->profile.id));
         own.status = QStringLiteral("completed");
         await(ada->client->task.updateTask(own));
       }, nullptr, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::size_t adaBefore = notes(*ada).size();
    const std::size_t wrenBefore = notes(*wren).size();
    step.act();
    // Puts both authors through the same checks, each with her own count from before and her own
    // expected title.
    for (const auto& [who, before, expected] : {std::tuple{ada.get(), adaBefore, step.toAda}, std::tuple{wren.get(), wrenBefore, step.toWren}}) {
      const std::vector<AppNotification> after = notes(*who);
      // The count must grow by exactly one, or by none when no title is given, so a doubled
      // notification fails as well as a missing one.
      ASSERT_EQ(after.size(), before + (expected ? 1 : 0)) << who->profile.id.toString().toStdString();
      if (!expected) continue;
      // Looks for the title anywhere in the list, so the check does not depend on the order of
      // notifications.
      const auto told = std::find_if(after.begin(), after.end(), [&](const AppNotification& n) { return n.title == expected; });
      ASSERT_NE(told, after.end()) << expected;
      EXPECT_EQ(told->component, EventComponent::task);
      EXPECT_FALSE(told->isRead);
    }
    // Checked after each step, so a leak is reported under the step that caused it. Sable's single
    // entry is there from before the first step.
    EXPECT_TRUE(notes(*sable).size() == 1u) << "only the invitation";
    EXPECT_TRUE(notes(*tobin).empty());
  }
}

// A member's choice for task notifications decides whether the team's tasks reach them in the studio:
// "In-app" and "Both" do, "Email" and "Off" do not, and a choice for another group changes nothing.
TEST_F(TeamReplies, TaskNotificationsFollowTheMembersDeliveryChoice) {
  // Ada creates a task in each case and Wren's count tells whether it reached her; Ada, who acts,
  // is not the one to look at.
  const Uuid team = await(ada->client->team.createTeam(QStringLiteral("Quayside Circle"), std::nullopt)).id;
  await(wren->client->team.acceptInvite(
      await(ada->client->team.inviteMember(team, QStringLiteral("wren.ashby@example.test"), TeamMemberRole::member)).id));
  auto notes = [](StudioSession& s) { return await(s.client->notifications.getNotifications(s.profile.id)).size(); };
  struct Case {
    const char* what;
    std::optional<NotificationChannel> tasks;  // none: no choice stored for tasks
    std::optional<NotificationChannel> membership;
    bool told;
  };
  // Choices stay stored from one case to the next, so the order matters: "no choice stored" has to
  // come first. The second and fifth cases set the membership group to the opposite of the task
  // group, to show that only the latter counts.
  const Case cases[] = {
      {"no choice stored", std::nullopt, std::nullopt, true},
      {"tasks off, membership in-app", NotificationChannel::none, NotificationChannel::inApp, false},
      {"tasks by e-mail only", NotificationChannel::email, std::nullopt, false},
      {"tasks in the studio", NotificationChannel::inApp, std::nullopt, true},
      {"tasks both ways, membership off", NotificationChannel::both, NotificationChannel::none, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty entry leaves the stored choice alone; it does not clear it.
    if (c.tasks) await(wren->client->notificationPreferences.setPreference(NotificationEventGroup::taskAssignment, *c.tasks));
    if (c.membership)
      await(wren->client->notificationPreferences.setPreference(NotificationEventGroup::teamMembership, *c.membership));
    // Counted after the choices are stored and just before the task is made, so the difference
    // comes from the task.
    const std::size_t before = notes(*wren);
    Task task;
    // Numbers the titles from 1 to 5, so the tasks can be told apart.
    task.title = QStringLiteral("Chart the shoals %1").arg(++n);
    task.status = QStringLiteral("waiting");
    task.priority = QStringLiteral("medium");
    task.teamId = team;
    await(ada->client->task.createTask(task, ada->profile.id));
    EXPECT_EQ(notes(*wren), before + (c.told ? 1 : 0));
  }
}

// News of teams and of shared books reaches an author as they chose for that group: the invitee for an
// invitation, the inviter for its answer. "Email" and "Off" keep it out of the studio (this server sends
// no e-mail), the other group's choice does not count, and the invitation itself is there either way.
TEST_F(TeamReplies, InvitationNotificationsFollowTheAuthorsDeliveryChoice) {
  const Project project = projectWithBook(*ada, QStringLiteral("Salt Roads of Vennick"));
  const QString wrenEmail = QStringLiteral("wren.ashby@example.test");
  auto notes = [](StudioSession& s) { return await(s.client->notifications.getNotifications(s.profile.id)).size(); };
  // The four kinds of news: the first and third go to Wren as the one invited, the second and
  // fourth to Ada as the one who invited her.
  enum class News { teamInvitation, teamAccepted, bookShared, bookAccepted };
  struct Case {
    const char* what;
    News news;
    std::optional<NotificationChannel> teams;  // none: no choice stored
    std::optional<NotificationChannel> books;
    bool told;
  };
  // Each kind is tried with a choice that lets it through and one that does not. Two cases also
  // turn off the group that should not count.
  const Case cases[] = {
      {"a team invitation, no choice stored", News::teamInvitation, std::nullopt, std::nullopt, true},
      {"a team invitation, teams off", News::teamInvitation, NotificationChannel::none, std::nullopt, false},
      {"a team invitation, teams by e-mail", News::teamInvitation, NotificationChannel::email, std::nullopt, false},
      {"a team invitation, teams in the studio, books off", News::teamInvitation, NotificationChannel::inApp,
       NotificationChannel::none, true},
      {"a team's acceptance, teams off", News::teamAccepted, NotificationChannel::none, std::nullopt, false},
      {"a team's acceptance, teams both ways", News::teamAccepted, NotificationChannel::both, std::nullopt, true},
      {"a shared book, books off", News::bookShared, std::nullopt, NotificationChannel::none, false},
      {"a shared book, books in the studio, teams off", News::bookShared, NotificationChannel::none,
       NotificationChannel::inApp, true},
      {"a book's acceptance, books by e-mail", News::bookAccepted, std::nullopt, NotificationChannel::email, false},
      {"a book's acceptance, books both ways", News::bookAccepted, std::nullopt, NotificationChannel::both, true},
  };
  // Remembers for which author and group a choice has been stored, so that leftovers of an earlier
  // case can be undone.
  std::set<std::pair<const StudioSession*, NotificationEventGroup>> chosen;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The invitee chooses for an invitation, the inviter for its answer.
    const bool toInviter = c.news == News::teamAccepted || c.news == News::bookAccepted;
    StudioSession& told = toInviter ? *ada : *wren;
    // In the first case nothing has been stored, so both groups are skipped and the server's own
    // default is tested. By the seventh, "a shared book, books off", Wren's team choice is still
    // "in-app" from the fourth; it has no entry here but was stored before, so it is set to both.
    for (auto [group, channel] : {std::pair{NotificationEventGroup::teamMembership, c.teams},
                                  std::pair{NotificationEventGroup::bookCollaboration, c.books}}) {
      // A choice an earlier case stored goes back to both channels, which is what no choice means.
      if (!channel && !chosen.count({&told, group})) continue;
      await(told.client->notificationPreferences.setPreference(group, channel.value_or(NotificationChannel::both)));
      chosen.insert({&told, group});
    }
    const std::size_t before = notes(told);
    const QString name = QStringLiteral("Harbour Watch %1").arg(++n);
    // Each case makes a new team, so a membership from an earlier case cannot stand in for the one
    // being tested.
    if (c.news == News::teamInvitation || c.news == News::teamAccepted) {
      const Uuid team = await(ada->client->team.createTeam(name, std::nullopt)).id;
      const Uuid member = await(ada->client->team.inviteMember(team, wrenEmail, TeamMemberRole::member)).id;
      if (toInviter) {
        // Counts again after the invitation and before the answer, so that only the acceptance can
        // account for the difference.
        const std::size_t invited = notes(told);
        await(wren->client->team.acceptInvite(member));
        EXPECT_EQ(notes(told), invited + (c.told ? 1 : 0));
      }
      // Wren's list is read whichever author is told: a muted notification must not keep the
      // membership from her.
      const auto memberships = await(wren->client->team.getMyTeamMemberships());
      EXPECT_TRUE(std::any_of(memberships.begin(), memberships.end(), [&](const TeamMember& m) { return m.id == member; }))
          << "the invitation is there whatever the notification choice";
    } else {
      // A new book for each case, since inviting Wren again to the same book would return the
      // existing share.
      NewBookRequest request;
      request.project = project;
      request.title = name;
      const Uuid book = await(ada->client->projects.createBook(request)).id;
      const Uuid share = await(ada->client->collaborator.inviteCollaborator(book, wrenEmail, BookCollaboratorRole::editor)).id;
      if (toInviter) {
        // As with the team, the count is taken between the invitation and its acceptance.
        const std::size_t invited = notes(told);
        await(wren->client->collaborator.acceptInvite(share));
        EXPECT_EQ(notes(told), invited + (c.told ? 1 : 0));
      }
      const auto shared = await(wren->client->collaborator.getSharedWithMe(wren->profile.id));
      EXPECT_TRUE(std::any_of(shared.begin(), shared.end(), [&](const BookCollaborator& b) { return b.id == share; }))
          << "the shared book is there whatever the notification choice";
    }
    // The inviter's cases have been compared above, around the acceptance; for the invitee the
    // invitation itself is the news, so the count from before it is used.
    if (!toInviter) {
      EXPECT_EQ(notes(told), before + (c.told ? 1 : 0));
    }
  }
}

}  // namespace
}  // namespace qvtest
