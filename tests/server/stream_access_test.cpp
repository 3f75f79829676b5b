// Streams follow access while they are open, not only when they open: losing a team, a shared project or
// the session closes the stream at once, a post that comes after the loss is not kept, and presence
// reaches only the authors who share a team or a book.

#include "tests/server/server_fixture.h"

#include "client/protocol/streams/method_stream.h"
#include "client/protocol/definitions/author_presence.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/chat_message.h"
#include "client/protocol/definitions/new_book_request.h"
#include "client/protocol/definitions/project_entity_update.h"
#include "client/protocol/definitions/team_project.h"

#include <functional>

namespace qvtest {
namespace {

using namespace qv;

// A stream and what it heard: how many values, whether it ended with an error.
struct Heard {
  // The typed wrapper is given up at once: release() hands over the plain MethodStream, so one
  // untemplated type can hold a chat, project or notification stream. The table-driven test below
  // needs that to pick the stream at run time.
  template <class T>
  explicit Heard(TypedStream<T>&& typed) : stream(typed.release()) {
    // The handlers hold this, so a Heard must stay where it was built; the test makes it with
    // make_unique and passes only the pointer around. The stream is also the context object, so
    // the connections end with it.
    QObject::connect(stream.get(), &MethodStream::received, stream.get(), [this](const std::any&) { ++values; });
    QObject::connect(stream.get(), &MethodStream::failed, stream.get(), [this](const std::exception_ptr&) { failed = true; });
  }
  std::unique_ptr<MethodStream> stream;
  int values = 0;
  // Kept apart from isEnded(): a stream that loses its access must end with an error, not as a
  // quiet close.
  bool failed = false;
};

// Keeps the decoded values in order of arrival, so a test can check how many came, which came last
// and what they held. The handler holds this, so a Pushed is not to be moved or copied once built.
template <class T>
struct Pushed {
  explicit Pushed(TypedStream<T>&& s) : stream(std::move(s)) {
    stream.onValue(&stream.raw(), [this](const T& value) { values.push_back(value); });
  }
  // The latest presence heard of an author, if any.
  std::optional<T> latestOf(const Uuid& authorId) const {
    // Searched from the newest back: after "active" and then "offline" from one author, the answer
    // is "offline". It is a copy, so later arrivals in the vector do not disturb it. Only element
    // types with an authorId can use this method; the others compile because it is instantiated
    // only where called.
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
      if (it->authorId == authorId) return *it;
    }
    // Empty means that nothing was heard of this author, which the tests use to show that presence
    // did not get through.
    return std::nullopt;
  }
  TypedStream<T> stream;
  std::vector<T> values;
};

// signUp is given only an address, so the later signIn calls work only while this equals the
// password the fixture registers.
const QString kPassword = QStringLiteral("Quiet#Harbour7");

// The status is spliced in as it is, without escaping, so pass plain words only: "idle" ends the
// text as "status":"idle"}}. The class name has to stand both in the outer envelope and in the
// data.
QByteArray presenceEnvelope(const char* status) {
  return QByteArray(R"({"className":"PresenceMessage","data":{"__className__":"PresenceMessage","status":")") + status +
         R"("}})";
}

// Both authors are registered before each test, but only Ada's session is kept. Wren's is dropped
// at once, so a test that needs Wren signs in anew and can hold several sessions of the same
// author.
class StreamAccess : public LocalServerTest {
 protected:
  void SetUp() override {
    ada = signUp(QStringLiteral("ada@example.test"));
    signUp(QStringLiteral("wren@example.test"));
  }

  // A team of Ada's with Wren as an accepted member, sharing a project of Ada's.
  struct SharedWork {
    Team team;
    TeamMember member;
    Project project;
    TeamProject shared;
    // Owns the session whose client opens Wren's streams. The tests declare those streams after
    // the SharedWork, so they are destroyed before it.
    std::unique_ptr<StudioSession> wren;
  };
  SharedWork shareWithWren(const QString& name) {
    SharedWork work;
    work.wren = signIn(QStringLiteral("wren@example.test"), kPassword);
    work.team = await(ada->client->team.createTeam(name, std::nullopt));
    // The id of this record, not Wren's author id, is what acceptInvite and later removeMember
    // take.
    work.member = await(ada->client->team.inviteMember(work.team.id, QStringLiteral("wren@example.test"), TeamMemberRole::member));
    // Accepted through Wren's own client, since the invitation is Wren's to answer; the streams
    // opened later rest on this membership.
    await(work.wren->client->team.acceptInvite(work.member.id));
    work.project = projectWithBook(*ada, name);
    // The share has an id of its own, and removeProjectFromTeam is called with that one rather
    // than with the project's.
    work.shared = await(ada->client->team.addProjectToTeam(work.team.id, work.project.id));
    return work;
  }

  // A new password for Wren through the e-mailed code, asked from a studio not signed in as Wren.
  void resetWrensPassword() {
    const QString email = QStringLiteral("wren@example.test");
    QString code;
    // The sink stands in for the mail: it catches the code that the server would send, so it must
    // be set before the reset is started.
    server.accounts().setCodeSink([&code](const QString&, const QString& sent) { code = sent; });
    Client& asking = *ada->client;
    // Each step feeds the next: the request id and the caught code give a token, and the token
    // allows the new password to be set.
    const Uuid request = await(asking.emailIdp.startPasswordReset(email));
    const QString token = await(asking.emailIdp.verifyPasswordResetCode(request, code));
    await(asking.emailIdp.finishPasswordReset(token, QStringLiteral("Tidal#Lantern9")));
    // The sink refers to the local code variable, so it has to be taken out before this method
    // returns.
    server.accounts().setCodeSink(nullptr);
  }

  std::unique_ptr<StudioSession> ada;
};

// Each case goes through the same round: share, open one stream, take the access away, then expect
// the stream to end with an error and the hub to let go of it. The rounds share one server, so
// what one leaves behind is still there in the next.
TEST_F(StreamAccess, LosingWhatAStreamIsAboutClosesItAtOnce) {
  // The three streams differ in value type and in the id they hang on: the team, the project or
  // Wren's own profile.
  enum class Kind { chat, projectUpdates, notifications };
  struct Case {
    const char* name;
    Kind kind;
    std::function<void(SharedWork&)> lose;
  };
  // The ids do not exist until a round has made its SharedWork, so each loss is a function that
  // gets the work when it is due. Those that capture this act through Ada's session or the server;
  // the others act through Wren's.
  const std::vector<Case> cases{
      {"member removed, chat", Kind::chat,
       [this](SharedWork& w) { await(ada->client->team.removeMember(w.member.id)); }},
      {"team deleted, chat", Kind::chat, [this](SharedWork& w) { await(ada->client->team.deleteTeam(w.team.id)); }},
      {"member left, chat", Kind::chat, [](SharedWork& w) { await(w.wren->client->team.leaveTeam(w.team.id)); }},
      {"signed out, chat", Kind::chat, [](SharedWork& w) { await(w.wren->keys->signOutDevice()); }},
      {"member removed, project", Kind::projectUpdates,
       [this](SharedWork& w) { await(ada->client->team.removeMember(w.member.id)); }},
      {"share revoked, project", Kind::projectUpdates,
       [this](SharedWork& w) { await(ada->client->team.removeProjectFromTeam(w.shared.id)); }},
      {"signed out, project", Kind::projectUpdates, [](SharedWork& w) { await(w.wren->keys->signOutDevice()); }},
      {"signed out, notifications", Kind::notifications,
       [](SharedWork& w) { await(w.wren->keys->signOutDevice()); }},
      // Last: Wren signs in with the new password from here on.
      {"password reset, chat", Kind::chat, [this](SharedWork&) { resetWrensPassword(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh sign-in, team and project for each round, because the case before may have ended
    // Wren's session or deleted the team.
    SharedWork work = shareWithWren(QString::fromLatin1(c.name));
    // Counted before connecting, so the checks measure this round's stream alone: from before to
    // before + 1 and back.
    const int before = server.hub().openStreams();
    Client& client = *work.wren->client;
    // All branches give the same pointer type, which is what lets one expression choose between
    // three differently typed connections.
    const auto heard = c.kind == Kind::chat ? std::make_unique<Heard>(client.chat.connect<ChatMessage>(work.team.id))
                       : c.kind == Kind::projectUpdates
                           ? std::make_unique<Heard>(client.projectUpdates.connect<ProjectEntityUpdate>(work.project.id))
                           : std::make_unique<Heard>(client.notificationUpdates.connect<AppNotification>(work.wren->profile.id));
    // Connecting returns before the server has the stream. Without this wait the loss could come
    // first, and the round would test a refusal at opening instead of the closing of an open
    // stream.
    ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == before + 1; }));
    ASSERT_FALSE(heard->stream->isEnded());

    c.lose(work);
    ASSERT_TRUE(pumpUntil([&] { return heard->stream->isEnded(); }));
    EXPECT_TRUE(heard->failed);
    EXPECT_EQ(server.hub().openStreams(), before);
  }
}

TEST_F(StreamAccess, RemovingOneMemberClosesTheirStreamsAndNoOneElses) {
  SharedWork work = shareWithWren(QStringLiteral("Harbour Writers"));
  signUp(QStringLiteral("cole@example.test"));
  auto cole = signIn(QStringLiteral("cole@example.test"), kPassword);
  const TeamMember coleMember =
      await(ada->client->team.inviteMember(work.team.id, QStringLiteral("cole@example.test"), TeamMemberRole::member));
  await(cole->client->team.acceptInvite(coleMember.id));

  Pushed<ChatMessage> coleChat(cole->client->chat.connect<ChatMessage>(work.team.id));
  Pushed<ChatMessage> wrenChat(work.wren->client->chat.connect<ChatMessage>(work.team.id));
  Pushed<ProjectEntityUpdate> wrenUpdates(work.wren->client->projectUpdates.connect<ProjectEntityUpdate>(work.project.id));
  Pushed<ChatMessage> adaChat(ada->client->chat.connect<ChatMessage>(work.team.id));
  // Two streams of Wren's, one of Cole's and one of Ada's.
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 4; }));

  await(ada->client->team.removeMember(coleMember.id));
  ASSERT_TRUE(pumpUntil([&] { return coleChat.stream.raw().isEnded(); }));
  // Wren's access is as it was: the streams stay open and go on delivering.
  adaChat.stream.raw().sendText(QStringLiteral("Cole has moved on."));
  // Delivery is checked as well as isEnded(): a stream that stayed open but was dropped from the
  // server's lists would pass the latter alone.
  ASSERT_TRUE(pumpUntil([&] { return wrenChat.values.size() == 1; }));
  await(ada->client->projects.renameBook(work.project.books->front().id, QStringLiteral("The Lantern Tithe")));
  ASSERT_TRUE(pumpUntil([&] { return wrenUpdates.values.size() == 1; }));
  EXPECT_FALSE(wrenChat.stream.raw().isEnded());
  EXPECT_FALSE(wrenUpdates.stream.raw().isEnded());
  // The message went out after Cole's stream had ended, so an empty list shows that it did not
  // reach the removed member.
  EXPECT_TRUE(coleChat.values.empty());
  // Four were open and only Cole's has gone.
  EXPECT_EQ(server.hub().openStreams(), 3);
}

TEST_F(StreamAccess, ABooksCollaboratorHearsOfThatBookAloneAndNoLongerOnceTheShareEnds) {
  auto wren = signIn(QStringLiteral("wren@example.test"), kPassword);
  const Project first = projectWithBook(*ada);
  // A second book in the same project, outside the share, gives the stream something it must hold
  // back.
  NewBookRequest second;
  second.project = first;
  second.title = QStringLiteral("Winter Almanac");
  await(ada->client->projects.createBook(second));
  // Read again because first was fetched before the second book existed and does not contain it.
  const Project project = *await(ada->client->projects.getAuthorCurrentProject(ada->profile.id));
  // The test counts on the books coming in order of creation, so that index 1 is the almanac.
  const Book shared = project.books->at(0);
  const Book other = project.books->at(1);
  const BookCollaborator share = await(ada->client->collaborator.inviteCollaborator(
      shared.id, QStringLiteral("wren@example.test"), BookCollaboratorRole::editor));
  await(wren->client->collaborator.acceptInvite(share.id));

  Pushed<ProjectEntityUpdate> heard(wren->client->projectUpdates.connect<ProjectEntityUpdate>(project.id));
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 1; }));
  const Scene sharedScene = shared.drafts->front().chapters->front().scenes->front();
  const Scene otherScene = other.drafts->front().chapters->front().scenes->front();
  // Changes to the shared and the other book are mixed, with the shared one last so that its
  // arrival can mark the end.
  await(ada->client->projects.renameScene(sharedScene.id, QStringLiteral("Low Water")));
  await(ada->client->projects.renameScene(otherScene.id, QStringLiteral("Hoarfrost")));
  await(ada->client->projects.renameBook(other.id, QStringLiteral("Winter Almanac, Revised")));
  await(ada->client->projects.renameBook(shared.id, QStringLiteral("The Lantern Tithe")));
  // Pushed in this order on one websocket: once the last has come, whatever else was due has come too.
  ASSERT_TRUE(pumpUntil([&] { return !heard.values.empty() && heard.values.back().entityId == shared.id; }));
  // Of the four renames only the first and the last belong to the shared book; a leak of either
  // one between them would make this three or four.
  ASSERT_EQ(heard.values.size(), 2u);
  EXPECT_EQ(heard.values[0].entityId, sharedScene.id);

  await(ada->client->collaborator.removeCollaborator(share.id));
  ASSERT_TRUE(pumpUntil([&] { return heard.stream.raw().isEnded(); }));
  EXPECT_EQ(server.hub().openStreams(), 0);
}

TEST_F(StreamAccess, APostAfterTheRemovalIsNotKept) {
  SharedWork work = shareWithWren(QStringLiteral("Harbour Writers"));
  // Wren's notification stream keeps the studio's websocket open once the chat stream has gone.
  Pushed<AppNotification> keeper(work.wren->client->notificationUpdates.connect<AppNotification>(work.wren->profile.id));
  Pushed<ChatMessage> wrenChat(work.wren->client->chat.connect<ChatMessage>(work.team.id));
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 2; }));

  await(ada->client->team.removeMember(work.member.id));
  // The removal has been answered by now, so the post comes from someone who is no longer a
  // member, whatever Wren's studio still believes.
  wrenChat.stream.raw().sendText(QStringLiteral("Still reading along"));
  ASSERT_TRUE(pumpUntil([&] { return wrenChat.stream.raw().isEnded(); }));
  // A stream opened after the post on the same websocket: the server has read the post by then.
  Pushed<AppNotification> second(work.wren->client->notificationUpdates.connect<AppNotification>(work.wren->profile.id));
  // The two notification streams; the chat stream no longer counts.
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 2; }));

  // Looked at from both sides: what Ada is told is unread, and the message records the store holds
  // under the team.
  EXPECT_EQ(await(ada->client->chat.getUnreadCount(work.team.id)), 0);
  EXPECT_TRUE(server.store().children(QStringLiteral("ChatMessage"), work.team.id.toString()).empty());
}

TEST_F(StreamAccess, PresenceReachesTeammatesAndBookCollaboratorsOnly) {
  auto wren = signIn(QStringLiteral("wren@example.test"), kPassword);
  auto dana = signUp(QStringLiteral("dana@example.test"));
  auto cole = signUp(QStringLiteral("cole@example.test"));
  auto eve = signUp(QStringLiteral("eve@example.test"));
  // The pen name is set before any presence is sent, so that the value pushed to Wren can be
  // checked for it.
  await(ada->client->author.updateProfile(ada->profile.id, QStringLiteral("Ada Marrow"), std::nullopt, std::nullopt,
                                          std::nullopt, true));
  // Wren is Ada's teammate, Dana co-writes a book of Ada's; Cole knows only Eve.
  const Team harbour = await(ada->client->team.createTeam(QStringLiteral("Harbour Writers"), std::nullopt));
  const TeamMember wrenMember =
      await(ada->client->team.inviteMember(harbour.id, QStringLiteral("wren@example.test"), TeamMemberRole::member));
  await(wren->client->team.acceptInvite(wrenMember.id));
  const Project project = projectWithBook(*ada);
  const BookCollaborator danaShare = await(ada->client->collaborator.inviteCollaborator(
      project.books->front().id, QStringLiteral("dana@example.test"), BookCollaboratorRole::coAuthor));
  await(dana->client->collaborator.acceptInvite(danaShare.id));
  const Team reading = await(cole->client->team.createTeam(QStringLiteral("Reading Room"), std::nullopt));
  const TeamMember eveMember =
      await(cole->client->team.inviteMember(reading.id, QStringLiteral("eve@example.test"), TeamMemberRole::member));
  await(eve->client->team.acceptInvite(eveMember.id));

  Pushed<AuthorPresence> adaSees(ada->client->presence.connect<AuthorPresence>());
  Pushed<AuthorPresence> wrenSees(wren->client->presence.connect<AuthorPresence>());
  Pushed<AuthorPresence> danaSees(dana->client->presence.connect<AuthorPresence>());
  Pushed<AuthorPresence> coleSees(cole->client->presence.connect<AuthorPresence>());
  Pushed<AuthorPresence> eveSees(eve->client->presence.connect<AuthorPresence>());
  // One stream for each of the five authors. All must be open before Ada's status goes out, or a
  // missing value could merely mean a late listener.
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 5; }));

  adaSees.stream.raw().sendEnvelope(presenceEnvelope("active"));
  // Wren is reached through the team and Dana through the book, so waiting for both covers the two
  // ways of sharing.
  ASSERT_TRUE(pumpUntil([&] { return wrenSees.latestOf(ada->profile.id) && danaSees.latestOf(ada->profile.id); }));
  EXPECT_EQ(wrenSees.latestOf(ada->profile.id)->penName.value_or(QString()), QStringLiteral("Ada Marrow"));
  EXPECT_EQ(danaSees.latestOf(ada->profile.id)->status, QStringLiteral("active"));
  // Eve's presence goes to Cole after Ada's would have, on the same websocket.
  eveSees.stream.raw().sendEnvelope(presenceEnvelope("idle"));
  ASSERT_TRUE(pumpUntil([&] { return coleSees.latestOf(eve->profile.id).has_value(); }));
  EXPECT_FALSE(coleSees.latestOf(ada->profile.id).has_value());
  EXPECT_FALSE(eveSees.latestOf(ada->profile.id).has_value());
  EXPECT_FALSE(adaSees.latestOf(eve->profile.id).has_value());

  // A stream opened later hears at once of its author's teammates only.
  auto coleAgain = signIn(QStringLiteral("cole@example.test"), kPassword);
  Pushed<AuthorPresence> coleLater(coleAgain->client->presence.connect<AuthorPresence>());
  ASSERT_TRUE(pumpUntil([&] { return coleLater.latestOf(eve->profile.id).has_value(); }));
  // Ada is active at this point too, yet only Eve's status is sent to the new stream.
  EXPECT_EQ(coleLater.values.size(), 1u);

  // Once Wren leaves the team, each sees the other go offline, and Ada's next change passes Wren by.
  await(ada->client->team.removeMember(wrenMember.id));
  // Wren already holds an "active" value for Ada, so the wait has to look at the status, not just
  // at whether there is a value.
  ASSERT_TRUE(pumpUntil([&] {
    const auto seen = wrenSees.latestOf(ada->profile.id);
    return seen && seen->status == u"offline";
  }));
  // The offline notice leaves out the pen name that the earlier value carried.
  EXPECT_FALSE(wrenSees.latestOf(ada->profile.id)->penName.has_value());
  wrenSees.stream.raw().sendEnvelope(presenceEnvelope("idle"));
  adaSees.stream.raw().sendEnvelope(presenceEnvelope("idle"));
  // Dana still shares the book and so marks the moment when Ada's change has been sent out.
  // Reading the value without a check is fine here, as Dana's first one was awaited above.
  ASSERT_TRUE(pumpUntil([&] { return danaSees.latestOf(ada->profile.id)->status == u"idle"; }));
  EXPECT_EQ(wrenSees.latestOf(ada->profile.id)->status, QStringLiteral("offline"));
}

TEST_F(StreamAccess, SigningOutClosesThatSessionsStreamsAndNoOther) {
  SharedWork work = shareWithWren(QStringLiteral("Harbour Writers"));
  // A second session of the same author: the one inside work plays the laptop, this one the desk.
  auto desk = signIn(QStringLiteral("wren@example.test"), kPassword);
  Pushed<AuthorPresence> adaSees(ada->client->presence.connect<AuthorPresence>());
  Pushed<AuthorPresence> laptopPresence(work.wren->client->presence.connect<AuthorPresence>());
  Pushed<ChatMessage> laptopChat(work.wren->client->chat.connect<ChatMessage>(work.team.id));
  Pushed<ChatMessage> deskChat(desk->client->chat.connect<ChatMessage>(work.team.id));
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 4; }));
  // The laptop has to announce itself first, so that Ada holds a value for Wren that can turn to
  // offline and be read below.
  laptopPresence.stream.raw().sendEnvelope(presenceEnvelope("active"));
  ASSERT_TRUE(pumpUntil([&] { return adaSees.latestOf(work.wren->profile.id).has_value(); }));

  await(work.wren->keys->signOutDevice());
  ASSERT_TRUE(pumpUntil([&] { return laptopChat.stream.raw().isEnded() && laptopPresence.stream.raw().isEnded(); }));
  // The laptop's presence was Wren's only one.
  ASSERT_TRUE(pumpUntil([&] { return adaSees.latestOf(work.wren->profile.id)->status == u"offline"; }));
  EXPECT_FALSE(deskChat.stream.raw().isEnded());
  // Left are Ada's presence stream and the desk's chat, out of four.
  EXPECT_EQ(server.hub().openStreams(), 2);
}

}  // namespace
}  // namespace qvtest
