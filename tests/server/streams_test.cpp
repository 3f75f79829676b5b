// The five streams through the studio's own stream client: project updates reach the project's other
// sessions after a write, presence and team chat reach the other authors, notifications their author.

#include "tests/server/server_fixture.h"

#include "server/local/stream_hub.h"

#include "client/protocol/streams/method_stream.h"
#include "client/protocol/definitions/author_presence.h"
#include "client/protocol/definitions/chat_message.h"
#include "client/protocol/definitions/project_entity_update.h"

namespace qvtest {
namespace {

using namespace qv;

// Collects the decoded values in order of arrival for the tests to compare. The handler refers to
// this object, so it must stay in place for as long as the stream lives.
template <class T>
struct Received {
  explicit Received(TypedStream<T>&& s) : stream(std::move(s)) {
    stream.onValue(&stream.raw(), [this](const T& value) { values.push_back(value); });
  }
  TypedStream<T> stream;
  std::vector<T> values;
};

// Adds nothing to the fixture but a suite name; with no authors registered beforehand, each test
// signs up its own.
class Streams : public LocalServerTest {};

TEST_F(Streams, AWriteReachesTheProjectsOtherSessionsButNotItsOwn) {
  auto desk = signUp(QStringLiteral("ada@example.test"));
  // The same author on purpose: the writer is left out by session, not by author, so Ada's other
  // studio must still hear of the change.
  auto laptop = signIn(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7"));
  const Project project = projectWithBook(*desk);
  Received<ProjectEntityUpdate> atDesk(desk->client->projectUpdates.connect<ProjectEntityUpdate>(project.id));
  Received<ProjectEntityUpdate> onLaptop(laptop->client->projectUpdates.connect<ProjectEntityUpdate>(project.id));
  // Both streams must be known to the server before the write, or the update could go out with no
  // one listening.
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 2; }));

  const Scene scene = project.books->front().drafts->front().chapters->front().scenes->front();
  await(desk->client->projects.saveSceneContent(scene.id, QStringLiteral(R"([{"insert":"Tide\n"}])"), 1, 1, 4));
  ASSERT_TRUE(pumpUntil([&] { return onLaptop.values.size() == 1; }));
  EXPECT_EQ(onLaptop.values[0].entityType, "scene");
  EXPECT_EQ(onLaptop.values[0].entityId, scene.id);
  EXPECT_EQ(onLaptop.values[0].projectId, project.id);

  await(laptop->client->projects.renameChapter(project.books->front().drafts->front().chapters->front().id,
                                               QStringLiteral("Low Tide")));
  // Exactly one value also shows that the desk's own scene save was not echoed: it would have come
  // first and made this two.
  ASSERT_TRUE(pumpUntil([&] { return atDesk.values.size() == 1; }));
  EXPECT_EQ(atDesk.values[0].entityType, "chapter");
  // Each session heard only the other's write.
  EXPECT_EQ(onLaptop.values.size(), 1u);
}

TEST_F(Streams, TeamChatAndPresenceReachTheOtherAuthor) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  auto wren = signUp(QStringLiteral("wren@example.test"));
  const Team team = await(ada->client->team.createTeam(QStringLiteral("Harbour Writers"), std::nullopt));
  const TeamMember member =
      await(ada->client->team.inviteMember(team.id, QStringLiteral("wren@example.test"), TeamMemberRole::member));
  // The invitation is accepted before the chat streams open, so that Wren joins the chat as a
  // member.
  await(wren->client->team.acceptInvite(member.id));

  Received<ChatMessage> adaChat(ada->client->chat.connect<ChatMessage>(team.id));
  Received<ChatMessage> wrenChat(wren->client->chat.connect<ChatMessage>(team.id));
  Received<AuthorPresence> adaPresence(ada->client->presence.connect<AuthorPresence>());
  Received<AuthorPresence> wrenPresence(wren->client->presence.connect<AuthorPresence>());
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 4; }));

  adaChat.stream.raw().sendText(QString());  // the keep-alive is no message
  adaChat.stream.raw().sendText(QStringLiteral("Meet at the pier?"));
  // The writer gets the message back too. As the empty text was sent first on the same stream, a
  // single value on each side shows that it was not passed on.
  ASSERT_TRUE(pumpUntil([&] { return wrenChat.values.size() == 1 && adaChat.values.size() == 1; }));
  EXPECT_EQ(wrenChat.values[0].content, "Meet at the pier?");
  EXPECT_EQ(wrenChat.values[0].authorId, ada->profile.id);
  // Receiving a message on an open stream does not mark it read; the count falls from 1 to 0 only
  // with markRead.
  EXPECT_EQ(await(wren->client->chat.getUnreadCount(team.id)), 1);
  await(wren->client->chat.markRead(team.id));
  EXPECT_EQ(await(wren->client->chat.getUnreadCount(team.id)), 0);

  wrenPresence.stream.raw().sendEnvelope(
      QByteArray(R"({"className":"PresenceMessage","data":{"__className__":"PresenceMessage","status":"active"}})"));
  ASSERT_TRUE(pumpUntil([&] { return !adaPresence.values.empty(); }));
  EXPECT_EQ(adaPresence.values.back().authorId, wren->profile.id);
  EXPECT_EQ(adaPresence.values.back().status, "active");
  // Unlike chat, presence is not returned to the author who sent it.
  EXPECT_TRUE(wrenPresence.values.empty());

  // When Wren's studio lets go of its streams, the others see Wren go offline.
  wrenPresence.stream.raw().cancel();
  wrenChat.stream.raw().cancel();
  // Ada already holds Wren's "active" value, so the list is not empty and back() can be read while
  // waiting for the newer one.
  ASSERT_TRUE(pumpUntil([&] { return adaPresence.values.back().status == u"offline"; }));
  EXPECT_EQ(adaPresence.values.back().authorId, wren->profile.id);

  // A chat stream opened later gets the conversation so far.
  auto later = signIn(QStringLiteral("wren@example.test"), QStringLiteral("Quiet#Harbour7"));
  Received<ChatMessage> replay(later->client->chat.connect<ChatMessage>(team.id));
  // One value: the keep-alive left nothing to replay, and reading the message earlier did not take
  // it out of the conversation.
  ASSERT_TRUE(pumpUntil([&] { return replay.values.size() == 1; }));
}

// A chat message gets the cap of a post: one past it is refused on the writer's stream, in words, and
// reaches no one; the stream stays open, and a message at the cap goes out as any other.
TEST_F(Streams, AChatMessagePastThePostCapIsRefusedAndTheStreamGoesOn) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  auto wren = signUp(QStringLiteral("wren@example.test"));
  const Team team = await(ada->client->team.createTeam(QStringLiteral("Harbour Writers"), std::nullopt));
  const TeamMember member =
      await(ada->client->team.inviteMember(team.id, QStringLiteral("wren@example.test"), TeamMemberRole::member));
  await(wren->client->team.acceptInvite(member.id));
  Received<ChatMessage> adaChat(ada->client->chat.connect<ChatMessage>(team.id));
  Received<ChatMessage> wrenChat(wren->client->chat.connect<ChatMessage>(team.id));
  // The refusals as they arrive on Ada's stream, kept apart from the chat messages in
  // adaChat.values.
  std::vector<QString> adaTexts;
  QObject::connect(&adaChat.stream.raw(), &MethodStream::received, &adaChat.stream.raw(), [&](const std::any& value) {
    // The raw signal carries values of several types. The pointer form of any_cast gives null for
    // anything but a QString, so chat messages are passed over here without an exception.
    if (const auto* text = std::any_cast<QString>(&value)) adaTexts.push_back(*text);
  });
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 2; }));

  // One character past the cap of 200,000.
  adaChat.stream.raw().sendText(QString(200'001, QLatin1Char('a')));
  ASSERT_TRUE(pumpUntil([&] { return !adaTexts.empty(); }));
  EXPECT_EQ(adaTexts.front(), QStringLiteral("A message can be at most 200,000 characters long"));
  EXPECT_TRUE(adaChat.values.empty());

  // The cap itself is allowed, so this checks the boundary from the other side: 200,000 passes
  // where 200,001 was refused.
  const QString atTheCap(200'000, QLatin1Char('a'));
  adaChat.stream.raw().sendText(atTheCap);
  // Wren's count covers the refused message as well: had it been delivered, it would have come
  // first and made two.
  ASSERT_TRUE(pumpUntil([&] { return wrenChat.values.size() == 1 && adaChat.values.size() == 1; }));
  EXPECT_EQ(wrenChat.values[0].content, atTheCap);
  EXPECT_FALSE(adaChat.stream.raw().isEnded());
  // Still only the first refusal; the message at the cap did not bring another.
  EXPECT_EQ(adaTexts.size(), 1u);
  // The refused message was not counted as unread either.
  EXPECT_EQ(await(wren->client->chat.getUnreadCount(team.id)), 1);
}

TEST_F(Streams, AnInvitationNotifiesTheInvitedAuthorLive) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  auto wren = signUp(QStringLiteral("wren@example.test"));
  const Project project = projectWithBook(*ada);
  // Opened with Wren's own profile id and before the invitation is made, so what arrives is a live
  // push and not a later look at the list.
  Received<AppNotification> inbox(wren->client->notificationUpdates.connect<AppNotification>(wren->profile.id));
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 1; }));
  await(ada->client->collaborator.inviteCollaborator(project.books->front().id, QStringLiteral("wren@example.test"),
                                                     BookCollaboratorRole::editor));
  ASSERT_TRUE(pumpUntil([&] { return inbox.values.size() == 1; }));
  EXPECT_TRUE(inbox.values[0].title.contains(QStringLiteral("The Ferrywoman's Ledger")));
  // The notice is also kept for later reading, once, and not only pushed to the open stream.
  EXPECT_EQ(await(wren->client->notifications.getNotifications(wren->profile.id)).size(), 1u);
}

}  // namespace
}  // namespace qvtest
