// The team chat's notifier over the double's chat stream, whose messages a test pushes with chosen
// times (the replay threshold is the studio's own clock) or fails to open; the unread count and marking
// it read are the local server's. The last test runs the chat whole on the local server's own stream.

#include "studio/providers/chat_provider.h"
#include "client/protocol/streams/method_stream.h"
#include "tests/studio/collaboration_panels/collaboration_fixture.h"
#include "tests/server/server_fixture.h"
#include "platform/json/json.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"
#include "client/protocol/definitions/team_member_role.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/server_client_provider.h"

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;
using namespace std::chrono_literals;

QByteArray chatMessage(const char* id, const char* authorId, const Timestamp& sentAt, const char* content) {
  return QStringLiteral(R"({"id":"%1","teamId":"%2","authorId":"%3","content":"%4","sentAt":"%5"})")
      .arg(QString::fromLatin1(id), QString::fromLatin1(kTeamId), QString::fromLatin1(authorId),
           QString::fromLatin1(content), sentAt.toIso())
      .toUtf8();
}

struct ChatFixture : CollaborationFixture {
  Uuid team = Uuid::parse(QString::fromLatin1(kTeamId));
  state::Subscription watch;
  std::vector<ChatState> states;

  // The team on the local server, where the other author already wrote `unread` messages the author has
  // not read; the notifier's stream is the double's.
  ChatNotifier& open(int unread = 0) {
    QStringList earlier;
    for (int i = 0; i < unread; ++i) earlier << QStringLiteral("Earlier word %1").arg(i + 1);
    if (unread > 0) EXPECT_TRUE(otherWritesInChat(earlier));
    else teamOnLocalServer();
    watch = container.listen(chatProvider(team), [this](const ChatState*, const ChatState& s) { states.push_back(s); });
    signIn(profileNamed(kMeId, "Me"));
    EXPECT_TRUE(pumpUntil([&] { return opensOf("chat").size() == 1; }));
    return container.notifier(chatProvider(team));
  }
  const ChatState& state() { return container.read(chatProvider(team)); }
};

TEST(ChatNotifier, ListsReplayOnceAndCountsOnlyLiveMessagesOfOthers) {
  ChatFixture f;
  const Timestamp before = f.clock.now();
  f.open(4);
  EXPECT_EQ(f.state().unreadCount, 4);
  EXPECT_FALSE(f.state().connected);
  const auto chat = f.opensOf("chat").first();
  EXPECT_EQ(chat.args, QStringLiteral(R"({"teamId":"%1"})").arg(kTeamId));

  const Timestamp threshold = f.container.notifier(chatProvider(f.team)).liveThreshold();
  EXPECT_EQ(threshold, before);
  // Replayed history (before and at the threshold), then live messages: another author's, my echo.
  f.server.push(chat, "ChatMessage", chatMessage("a0000000-0000-4000-8000-000000000001", kOtherId,
                                                  Timestamp::fromMillis(before.millis() - 60000), "old"));
  f.server.push(chat, "ChatMessage", chatMessage("a0000000-0000-4000-8000-000000000002", kOtherId, threshold, "edge"));
  f.clock.advance(1s);
  f.server.push(chat, "ChatMessage",
                chatMessage("a0000000-0000-4000-8000-000000000003", kOtherId, f.clock.now(), "live"));
  f.server.push(chat, "ChatMessage", chatMessage("a0000000-0000-4000-8000-000000000004", kMeId, f.clock.now(), "mine"));
  // The same live message again, as after a reconnect.
  f.server.push(chat, "ChatMessage",
                chatMessage("a0000000-0000-4000-8000-000000000003", kOtherId, f.clock.now(), "live"));
  ASSERT_TRUE(pumpUntil([&] { return f.states.size() >= 6; }));
  ASSERT_TRUE(streamRoundTrip(f.server));
  QStringList contents;
  for (const auto& m : f.state().messages) contents << m.content;
  EXPECT_EQ(contents, (QStringList{"old", "edge", "live", "mine"}));
  EXPECT_EQ(f.state().unreadCount, 5);
  EXPECT_TRUE(f.state().connected);

  f.container.notifier(chatProvider(f.team)).markRead();
  EXPECT_EQ(f.state().unreadCount, 0);
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("chat", "markRead").size() == 1; }));
  EXPECT_TRUE(f.server.callsOf("chat", "markRead")[0].raw.startsWith(QStringLiteral(R"({"teamId":"%1")").arg(kTeamId).toUtf8()));
  // The server took it: nothing it holds is unread for the author now.
  const auto left = LocalBacking::of(f.server).call(QStringLiteral("chat"), QStringLiteral("getUnreadCount"),
                                                    Json{{"teamId", kTeamId}});
  ASSERT_TRUE(left);
  EXPECT_EQ(*left, Json(0));
}

TEST(ChatNotifier, SendsTrimmedTextsAndAnEmptyKeepAliveEvery30Seconds) {
  ChatFixture f;
  auto& chat = f.open();
  EXPECT_FALSE(chat.send("   "));
  EXPECT_TRUE(chat.send("  hello  "));
  ASSERT_TRUE(pumpUntil([&] { return f.sentValues().size() == 1; }));
  EXPECT_TRUE(f.sentValues()[0].contains(R"("o":{"className":"String","data":"hello"})")) << f.sentValues()[0].toStdString();
  f.advance(29s);
  EXPECT_EQ(f.sentValues().size(), 1);
  f.advance(1s);
  ASSERT_TRUE(pumpUntil([&] { return f.sentValues().size() == 2; }));
  EXPECT_TRUE(f.sentValues()[1].contains(R"("o":{"className":"String","data":""})")) << f.sentValues()[1].toStdString();
}

TEST(ChatNotifier, ShowsTheFailureReconnectsWithBackOffAndRefusesToSendMeanwhile) {
  ChatFixture f;
  f.server.setOpenAnswer("endpointNotFound");
  auto& chat = f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.state().error.has_value(); }));
  EXPECT_FALSE(f.state().connected);
  // The channel is closed: the text is not sent and the caller is told so.
  EXPECT_FALSE(chat.send("are you there?"));
  for (int wait : {1, 2, 4, 8, 16, 30, 30}) {
    SCOPED_TRACE(wait);
    const auto before = f.opensOf("chat").size();
    f.advance(std::chrono::milliseconds(wait * 1000 - 1));
    EXPECT_EQ(f.opensOf("chat").size(), before);
    f.advance(1ms);
    ASSERT_TRUE(pumpUntil([&] { return f.opensOf("chat").size() == before + 1; }));
    ASSERT_TRUE(pumpUntil([&] { return f.states.back().error.has_value(); }));
  }
  // A message resets the waiting to 1 s and clears the error strip.
  f.server.setOpenAnswer("success");
  f.advance(30s);
  ASSERT_TRUE(pumpUntil([&] { return f.opensOf("chat").size() == 9; }));
  ASSERT_TRUE(streamRoundTrip(f.server));
  f.server.push(f.opensOf("chat").last(), "ChatMessage",
                chatMessage("a0000000-0000-4000-8000-000000000009", kOtherId, f.clock.now(), "hi"));
  ASSERT_TRUE(pumpUntil([&] { return f.state().connected; }));
  EXPECT_FALSE(f.state().error.has_value());
  f.server.closeStream(f.opensOf("chat").last(), "done");
  ASSERT_TRUE(pumpUntil([&] { return !f.state().connected; }));
  EXPECT_FALSE(f.state().error.has_value());
  f.advance(1s);
  ASSERT_TRUE(pumpUntil([&] { return f.opensOf("chat").size() == 10; }));
}

TEST(ChatNotifier, DisposingTheLastWatcherClosesTheStream) {
  ChatFixture f;
  f.open();
  f.watch.close();
  ASSERT_TRUE(pumpUntil([&] { return f.server.receivedOfType("cmsc").size() == 1; }));
  f.advance(60s);
  EXPECT_EQ(f.opensOf("chat").size(), 1);
}

// The chat of a team on the local server, over its own stream: the studio's notifier of one member
// sends; the server keeps what it sent, trimmed, and tells it back.
class ChatOverLocalServer : public LocalServerTest {
 protected:
  std::unique_ptr<StudioSession> ada = signUp(QStringLiteral("ada.lindqvist@example.test"));
  std::unique_ptr<StudioSession> wren = signUp(QStringLiteral("wren.ashby@example.test"));

  QStringList stored(const Uuid& team) {
    QStringList out;
    for (const auto& row : server.store().children(QStringLiteral("ChatMessage"), team.toString()))
      out << jsonToQString(row.json().value("content", std::string()));
    return out;
  }
};

TEST_F(ChatOverLocalServer, ASentTextReachesTheTeamTrimmedAndAKeepAliveStoresNothing) {
  const Uuid team = await(ada->client->team.createTeam(QStringLiteral("Quayside Circle"), std::nullopt)).id;
  await(wren->client->team.acceptInvite(
      await(ada->client->team.inviteMember(team, QStringLiteral("wren.ashby@example.test"), TeamMemberRole::member)).id));
  FakeClock clock;
  state::Container container{{
      serverClientProvider.overrideWithValue(ada->client.get()),
      clockProvider.overrideWithValue(&clock),
      sessionAuthorProvider.overrideWith([](state::Ref& ref) { return ref.watch(testProfileProvider); }),
      appContextAuthorReaderProvider.overrideWithValue([p = ada->profile] { return std::optional<AuthorProfile>(p); }),
      connectivitySourceProvider.overrideWithValue(std::shared_ptr<ConnectivitySource>(std::make_shared<StaticConnectivity>())),
  }};
  auto watch = container.listen(chatProvider(team), [](const ChatState*, const ChatState&) {});
  container.notifier(testProfileProvider).set(state::AsyncValue<AuthorProfile>::data(ada->profile));
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() >= 1; }));
  ChatNotifier& chat = container.notifier(chatProvider(team));

  ASSERT_TRUE(pumpUntil([&] { return chat.send(QStringLiteral("  Low tide at six.  ")); }));
  ASSERT_TRUE(pumpUntil([&] { return stored(team) == QStringList{"Low tide at six."}; })) << stored(team).join('|').toStdString();
  // The server tells it back: shown once, and the author's own message is not unread.
  ASSERT_TRUE(pumpUntil([&] {
    const auto& messages = container.read(chatProvider(team)).messages;
    return messages.size() == 1 && messages[0].content == "Low tide at six.";
  }));
  EXPECT_EQ(container.read(chatProvider(team)).unreadCount, 0);

  // The empty keep-alive after 30 s goes out and stores nothing; the next text is the second message.
  clock.advance(std::chrono::seconds(30));
  flushEvents();
  ASSERT_TRUE(chat.send(QStringLiteral("Bring the lamps.")));
  ASSERT_TRUE(pumpUntil([&] { return stored(team).size() == 2; }));
  EXPECT_EQ(stored(team), (QStringList{"Low tide at six.", "Bring the lamps."}));
  // The other member reads both through the server's list of the chat.
  EXPECT_EQ(await(wren->client->chat.getUnreadCount(team)), 2);
}

}  // namespace
}  // namespace qvtest
