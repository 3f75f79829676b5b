// Method streams on one socket. The server double records the frames the client sends (opens, values,
// closes, pings) and injects what the local server does not do on request: an open answered late or
// never or refused for its arguments, silence, unanswered pings, a closed socket, "brm", a stream
// exception and a refused endpoint to back off from. What the client makes of the local server's own
// opens, refusals and messages runs against that server.

#include "client/protocol/client.h"
#include "client/protocol/definitions/ai_disabled_exception.h"
#include "client/protocol/key_provider.h"
#include "client/protocol/remote_call_exception.h"
#include "client/protocol/streams/method_stream_manager.h"
#include "client/protocol/streams/reconnecting_stream.h"
#include "platform/async/fake_clock.h"
#include "tests/support/await_task.h"
#include "tests/support/stream_watch.h"
#include "tests/client/protocol/client_over_local_server.h"
#include "tests/support/server_double/fake_server.h"
#include "client/protocol/definitions/app_notification.h"
#include "client/protocol/definitions/author_presence.h"
#include "client/protocol/definitions/project_entity_update.h"
#include "client/protocol/definitions/release_update.h"
#include "client/protocol/definitions/chat_message.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/auth/sign_in_records.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"
#include "server/local/stream_hub.h"

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

using Watch = StreamWatch;

// Records every frame the client sends; injects late, missing and refused open answers, silence and cuts.
struct Fixture {
  // The client takes the server's address and a pointer to the clock, so both have to be declared
  // above it. Members are destroyed in reverse, so the client also goes before the two things it
  // uses.
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
};

// The scheme becomes its WebSocket counterpart and host and port are kept, while the path is
// replaced, not extended: "/v2/" in the first address leaves no trace in "/v1/websocket".
TEST(MethodStreams, StreamUrlMapsSchemeAndPath) {
  EXPECT_EQ(MethodStreamManager::streamUrl(QUrl("https://api.example.test:8443/v2/")).toString(),
            "wss://api.example.test:8443/v1/websocket");
  EXPECT_EQ(MethodStreamManager::streamUrl(QUrl("http://127.0.0.1:9/")).toString(), "ws://127.0.0.1:9/v1/websocket");
}

TEST(MethodStreams, FiveStreamsShareOneSocketAndTheLastEndClosesIt) {
  Fixture f;
  const Uuid team = Uuid::parse(QStringView(u"6f1c2a4e-8b3d-4c5e-9f70-112233445566"));
  auto chat = f.client.chat.connect<QString>(team);
  auto presence = f.client.presence.connect<QString>();
  auto releases = f.client.releaseUpdates.connect<QString>();
  auto projects = f.client.projectUpdates.connect<QString>(team);
  auto notes = f.client.notificationUpdates.connect<QString>(team);
  // The opens go out while the event loop runs, so the five are waited for together. That the
  // connection count is still 1 afterwards shows the later streams joined the first one's socket.
  ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 5; }));
  EXPECT_EQ(f.server.websocketConnections(), 1);
  // The very first frame on a new socket is a ping, ahead of the opens that were already asked
  // for.
  EXPECT_EQ(f.server.received().first(), R"({"type":"ping"})");
  // A set drops repeats, so a size of five at the end proves that no two streams were given the
  // same connection id.
  QSet<QString> cids;
  for (const auto& o : f.server.opens()) {
    cids.insert(o.cid);
    EXPECT_EQ(o.is, QStringList{"incoming"});
    EXPECT_EQ(o.m, "connect");
  }
  EXPECT_EQ(cids.size(), 5);
  // The recorded opens keep the order of the connect calls: index 0 is the chat with its team id,
  // 1 the presence and 2 the releases. A stream without an argument still sends an empty object.
  const auto opens = f.server.opens();
  EXPECT_EQ(opens[0].args, R"({"teamId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566"})");
  EXPECT_EQ(opens[1].args, "{}");
  EXPECT_EQ(opens[2].args, "{}");

  // Cancelling one stream tells the server "done" for that id alone. Four streams are still held,
  // so the socket has to stay open.
  chat.raw().cancel();
  ASSERT_TRUE(pumpUntil([&] { return f.server.receivedOfType("cmsc").size() == 1; }));
  EXPECT_EQ(f.server.receivedOfType("cmsc")[0],
            QString(R"({"type":"cmsc","data":{"en":"chat","m":"connect","cid":"%1","cr":"done"}})").arg(opens[0].cid));
  EXPECT_TRUE(f.server.websocketOpen());
  presence.raw().cancel();
  releases.raw().cancel();
  projects.raw().cancel();
  notes.raw().cancel();
  ASSERT_TRUE(pumpUntil([&] { return !f.server.websocketOpen(); }));
  // Each cancelled stream sent its own close, the last one included: its frame reached the server
  // although that same cancel made the client drop the socket.
  EXPECT_EQ(f.server.receivedOfType("cmsc").size(), 5);

  // A stream asked for after the socket has gone opens a new one. The double keeps its records
  // across sockets, so the sixth open comes with a second connection.
  auto again = f.client.releaseUpdates.connect<QString>();
  ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 6; }));
  EXPECT_EQ(f.server.websocketConnections(), 2);
}

TEST(MethodStreams, ValuesWaitForTheOpenAnswerAndFlowBothWays) {
  Fixture f;
  // An empty answer makes the double leave the open unanswered, so the test can choose the moment
  // and send the success frame by hand below.
  f.server.setOpenAnswer("");
  auto chat = f.client.chat.connect<QString>(Uuid::mint());
  Watch watch;
  watch.follow(chat.raw());
  // Both texts are handed over before the stream is open, so the client has to hold them and keep
  // their order.
  chat.raw().sendText("first");
  chat.raw().sendText("second");
  ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 1; }));
  // A full round trip gives frames already sent the time to arrive. Without it the check for no
  // values could pass just because they were still on their way.
  ASSERT_TRUE(streamRoundTrip(f.server));
  EXPECT_TRUE(f.server.receivedOfType("msm").isEmpty());
  const auto open = f.server.opens()[0];
  // The success answer is matched by the connection id of the recorded open. It releases both held
  // texts, and the first one out must be "first".
  f.server.sendRaw(QString(R"({"type":"omsr","data":{"cid":"%1","res":"success","en":"chat","m":"connect"}})").arg(open.cid));
  ASSERT_TRUE(pumpUntil([&] { return f.server.receivedOfType("msm").size() == 2; }));
  EXPECT_EQ(f.server.receivedOfType("msm")[0],
            QString(R"({"type":"msm","data":{"en":"chat","m":"connect","cid":"%1","p":"incoming","o":{"className":"String","data":"first"}}})")
                .arg(open.cid));
  f.server.push(open, "String", "\"hello\"");
  ASSERT_TRUE(pumpUntil([&] { return watch.values.size() == 1; }));
  EXPECT_EQ(watch.values[0], "hello");

  // A value for a stream nobody holds is refused; a server ping is answered.
  FakeServer::Open stranger = open;
  // Endpoint and method stay those of the live chat, so the connection id is the one thing that
  // marks this value as belonging to no stream.
  stranger.cid = Uuid::mint().toString();
  f.server.push(stranger, "String", "\"x\"");
  f.server.sendRaw(R"({"type":"ping"})");
  ASSERT_TRUE(pumpUntil([&] { return f.server.receivedOfType("pong").size() == 1; }));
  // The chat itself has not been closed yet, so the single close frame here can only be the
  // refusal of the unknown id, and it carries "error" instead of "done".
  ASSERT_TRUE(pumpUntil([&] { return f.server.receivedOfType("cmsc").size() == 1; }));
  EXPECT_EQ(f.server.receivedOfType("cmsc")[0],
            QString(R"({"type":"cmsc","data":{"en":"chat","m":"connect","cid":"%1","cr":"error"}})").arg(stranger.cid));

  // Closing from the server's side with the reason "error" reaches the watcher as a failure with a
  // fixed text. The stream ends once.
  f.server.closeStream(open, "error");
  ASSERT_TRUE(pumpUntil([&] { return watch.ends == 1; }));
  EXPECT_EQ(watch.error, "Method stream connection closed with an error");
}

// The local server refuses an open for its arguments only for what the client never sends (arguments
// that are no object, a connection id that is no id); the double sends that refusal.
TEST(MethodStreams, AnOpenRefusedForItsArgumentsFailsAsABadRequest) {
  Fixture f;
  f.server.setOpenAnswer("invalidArguments");
  auto stream = f.client.presence.connect<QString>();
  std::exception_ptr error;
  bool ended = false;
  // The reason arrives through failed and the finish through ended. The wait is for ended, so the
  // reason must have been delivered by then for the rethrow below to have something to throw.
  QObject::connect(&stream.raw(), &MethodStream::failed, [&](const std::exception_ptr& e) { error = e; });
  QObject::connect(&stream.raw(), &MethodStream::ended, [&] { ended = true; });
  ASSERT_TRUE(pumpUntil([&] { return ended; }));
  try {
    std::rethrow_exception(error);
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.statusCode(), 400);
    EXPECT_EQ(e.message(), "Bad request");
  } catch (...) {
    ADD_FAILURE() << "wrong failure";
  }
}

// Renews the key when asked, with the outcome the test sets.
class RenewingKeys final : public KeyProvider {
 public:
  QCoro::Task<std::optional<QString>> authorizationValue() override { co_return std::optional<QString>(value); }
  // The argument is ignored and each request is counted, whatever its outcome. The value changes
  // just on success, so after a refused renewal a further open would still carry the old key.
  QCoro::Task<RefreshResult> refresh(bool) override {
    ++refreshes;
    if (result == RefreshResult::succeeded) value = renewedValue;
    co_return result;
  }
  QString value = QStringLiteral("Bearer old");
  QString renewedValue = QStringLiteral("Bearer new");
  RefreshResult result = RefreshResult::succeeded;
  int refreshes = 0;
};

// Each block has its own fixture, because the limits are measured on the fake clock and time spent
// in one block must not count in the next.
TEST(MethodStreams, TimingsEndStreamsWithTheirTexts) {
  {
    Fixture f;
    f.server.setSilent(true);
    auto s = f.client.presence.connect<QString>();
    Watch w;
    w.follow(s.raw());
    // The one frame received is the opening ping. It gets no answer, so the connection attempt
    // stays pending and its limit of 5000 ms runs: nothing at 4999, the end one millisecond later.
    ASSERT_TRUE(pumpUntil([&] { return f.server.received().size() == 1; }));
    f.clock.advance(std::chrono::milliseconds(4999));
    // Advancing the clock may leave work queued in the event loop. It is run off here, so that
    // zero ends means the limit has not been reached and not that the news is still waiting.
    flushEvents();
    EXPECT_EQ(w.ends, 0);
    f.clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(pumpUntil([&] { return w.ends == 1; }));
    EXPECT_EQ(w.error, "Method stream connection attempt timed out");
  }
  {
    Fixture f;
    auto s = f.client.presence.connect<QString>();
    Watch w;
    w.follow(s.raw());
    ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 1; }));
    ASSERT_TRUE(streamRoundTrip(f.server));
    f.clock.advance(std::chrono::seconds(20));  // keep-alive ping, answered
    // The first of the two pings was sent while connecting, so a count of two means one keep-alive
    // ping after 20 s.
    ASSERT_TRUE(pumpUntil([&] { return f.server.receivedOfType("ping").size() == 2; }));
    // The answer to that ping has to be in before the double stops answering. It restarts the idle
    // time at 20 s, and the 40 s limit is measured from there: 39 s of silence pass, the next
    // second ends the stream.
    ASSERT_TRUE(streamRoundTrip(f.server));
    f.server.setAnswerPings(false);
    f.clock.advance(std::chrono::seconds(39));
    flushEvents();
    EXPECT_EQ(w.ends, 0);
    f.clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(pumpUntil([&] { return w.ends == 1; }));
    EXPECT_EQ(w.error, "Method stream connection idle timeout");
  }
  {
    Fixture f;
    f.server.setOpenAnswer("");
    auto s = f.client.presence.connect<QString>();
    Watch w;
    w.follow(s.raw());
    ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 1; }));
    // Pings are still answered here, so the socket is not idle. What runs out is the wait for the
    // open's own answer, which is 30 s.
    f.clock.advance(std::chrono::seconds(30));
    ASSERT_TRUE(pumpUntil([&] { return w.ends == 1; }));
    EXPECT_EQ(w.error, "Method stream open was not answered");
    // Giving up on an unanswered open also sends the server a close, so a late success does not
    // leave it with a stream the client no longer holds.
    ASSERT_TRUE(pumpUntil([&] { return f.server.receivedOfType("cmsc").size() == 1; }));
  }
}

TEST(MethodStreams, SocketFailuresEndEveryStream) {
  {
    Fixture f;
    auto a = f.client.presence.connect<QString>();
    Watch w;
    w.follow(a.raw());
    ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 1; }));
    // The double drops the socket without closing the stream first, so the stream has to learn of
    // its end from the socket.
    f.server.closeSocket();
    ASSERT_TRUE(pumpUntil([&] { return w.ends == 1; }));
    EXPECT_EQ(w.error, "Method stream WebSocket connection closed");
  }
  {
    Fixture f;
    auto a = f.client.presence.connect<QString>();
    Watch w;
    w.follow(a.raw());
    ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 1; }));
    // The server saying it could not read a message of ours ends the connection.
    f.server.sendRaw(R"({"type":"brm","data":{"req":"?"}})");
    ASSERT_TRUE(pumpUntil([&] { return w.ends == 1; }));
    EXPECT_EQ(w.error, "Method stream WebSocket listen error: the server could not read a message");
  }
}

TEST(MethodStreams, AStreamExceptionEndsTheStreamWithItsRecord) {
  Fixture f;
  auto a = f.client.presence.connect<QString>();
  auto b = f.client.releaseUpdates.connect<QString>();
  std::exception_ptr failure;
  QObject::connect(&a.raw(), &MethodStream::failed, [&](const std::exception_ptr& e) { failure = e; });
  Watch w;
  w.follow(b.raw());
  ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 2; }));
  // The first open belongs to the presence stream, as opens are recorded in connect order. The
  // class name in the frame selects the record type, and the typed exception carries the decoded
  // feature.
  f.server.pushException(f.server.opens()[0], "AiDisabledException", R"({"feature":"presence"})");
  ASSERT_TRUE(pumpUntil([&] { return failure != nullptr; }));
  try {
    std::rethrow_exception(failure);
  } catch (const RecordException<AiDisabledException>& e) {
    EXPECT_EQ(e.record().feature, "presence");
  } catch (...) {
    ADD_FAILURE() << "not the record";
  }
  // A value that is no exception record ends the stream with the generic text.
  f.server.pushException(f.server.opens()[1], "String", R"("boom")");
  // The watcher follows the second stream alone and still stands at one end. The first stream's
  // exception therefore did not touch its neighbour on the same socket.
  ASSERT_TRUE(pumpUntil([&] { return w.ends == 1; }));
  EXPECT_EQ(w.error, "Method stream ended with an exception");
}

TEST(ReconnectingStreams, BackOffDoublesToTheCapAndResetsOnAValue) {
  FakeClock clock;
  // These two streams are never started, so the openers that return null are not called. They
  // serve to read the delays: the cap is 30 s by default and 32 s when passed in.
  ReconnectingStream thirty(clock, [] { return nullptr; }, nullptr);
  ReconnectingStream thirtyTwo(clock, [] { return nullptr; }, nullptr, std::chrono::seconds(32));
  std::vector<int> a, b;
  // The delay is 2 to the power n seconds until the cap: n = 4 gives 16, and n = 5 gives 32, which
  // is cut to 30 in the first list and just fits in the second.
  for (int n = 0; n < 8; ++n) {
    a.push_back(int(thirty.delayAfter(n).count()));
    b.push_back(int(thirtyTwo.delayAfter(n).count()));
  }
  EXPECT_EQ(a, (std::vector<int>{1, 2, 4, 8, 16, 30, 30, 30}));
  EXPECT_EQ(b, (std::vector<int>{1, 2, 4, 8, 16, 32, 32, 32}));

  Fixture f;
  // Each open is refused, so the reconnecting stream sees one drop per open and its delay keeps
  // growing.
  f.server.setOpenAnswer("endpointNotFound");
  ReconnectingStream stream(
      f.clock, [&] { return f.client.streams().open("releaseUpdates", "connect", {}); },
      [](MethodStream& s) { s.sendText("ping"); });
  int drops = 0;
  QObject::connect(&stream, &ReconnectingStream::disconnected, [&](const std::exception_ptr&) { ++drops; });
  stream.start();
  ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 1; }));
  for (int expected : {1, 2, 4}) {
    // The refused open has ended the stream: its back-off runs from now.
    const int refused = int(f.server.opens().size());
    // The back-off starts when the drop is reported. Moving the clock earlier would spend the time
    // before there is a timer to spend it on.
    ASSERT_TRUE(pumpUntil([&] { return drops == refused; })) << expected;
    f.clock.advance(std::chrono::milliseconds(expected * 1000 - 1));
    flushEvents();
    // The count is taken one millisecond before the delay is up. An open that came too early would
    // already be in it, and the wait for one more would then fail.
    const auto before = f.server.opens().size();
    f.clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == before + 1; })) << expected;
  }
  // A value resets the back-off; the keep-alive goes out every 30 s.
  f.server.setOpenAnswer("success");
  // The fourth open was recorded under the refusing answer, so it is still dropped. The changed
  // answer takes effect with the fifth, which is due after the next delay, 8 s.
  ASSERT_TRUE(pumpUntil([&] { return drops == 4; }));
  f.clock.advance(std::chrono::seconds(8));
  ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 5; }));
  ASSERT_TRUE(streamRoundTrip(f.server));
  f.server.push(f.server.opens().last(), "String", "\"v\"");
  // The value has to reach the stream before the clock moves on, since it is the value that resets
  // the back-off.
  ASSERT_TRUE(streamRoundTrip(f.server));
  // One keep-alive interval passes and the text given by the keep-alive callback goes out once, as
  // an ordinary value on the open stream.
  f.clock.advance(std::chrono::seconds(30));
  ASSERT_TRUE(pumpUntil([&] { return f.server.receivedOfType("msm").size() == 1; }));
  f.server.closeStream(f.server.opens().last(), "done");
  ASSERT_TRUE(pumpUntil([&] { return stream.current() == nullptr; }));
  // One second is enough for the next open. Without the reset the delay after four refusals would
  // be 16 s, and this wait would fail.
  f.clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 6; }));
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {
using namespace qv;

class StreamsOverLocalServer : public ClientOverLocalServer {
 protected:
  // The accounts have to exist before anybody can sign in to them. Two authors are needed so that
  // one can be refused what belongs to the other.
  void SetUp() override {
    makeAccount(QStringLiteral("ada@example.test"));
    makeAccount(QStringLiteral("wren@example.test"));
    ada = clockedSignIn(QStringLiteral("ada@example.test"));
    wren = clockedSignIn(QStringLiteral("wren@example.test"));
  }
  std::unique_ptr<ClockedStudio> ada, wren;
};

TEST_F(StreamsOverLocalServer, TheFiveStreamsOpenOnOneSocketWithTheArgumentsTheServerReads) {
  // The project is made through a separate sign-in to the same account, so the author's other
  // client is entitled to its updates.
  const Project project = projectWithBook(*signIn(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7")));
  const Team team = await(ada->client->team.createTeam(QStringLiteral("Harbour Writers"), std::nullopt));
  auto projects = ada->client->projectUpdates.connect<ProjectEntityUpdate>(project.id);
  auto notes = ada->client->notificationUpdates.connect<AppNotification>(ada->profile.id);
  auto presence = ada->client->presence.connect<AuthorPresence>();
  auto chat = ada->client->chat.connect<ChatMessage>(team.id);
  auto releases = ada->client->releaseUpdates.connect<ReleaseUpdate>();
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 5; }));
  QStringList opened;
  // Making the project and the team may be logged as well, so just the connect lines are kept.
  // Sorting them frees the comparison from the order in which the server took the opens.
  for (const QString& line : *callLog)
    if (line.contains(QStringLiteral(".connect "))) opened << line;
  opened.sort();
  EXPECT_EQ(opened, (QStringList{"chat.connect 200", "notificationUpdates.connect 200", "presence.connect 200",
                                 "projectUpdates.connect 200", "releaseUpdates.connect 200"}));
  for (auto* s : {&projects.raw(), &notes.raw(), &presence.raw(), &chat.raw(), &releases.raw()}) s->cancel();
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 0; }));
}

TEST_F(StreamsOverLocalServer, RefusedOpensFailWithTheirStatus) {
  const Team team = await(ada->client->team.createTeam(QStringLiteral("Harbour Writers"), std::nullopt));
  // This client is given no key provider, so its open carries no sign-in and cannot be tried again
  // with a renewed key.
  Client signedOut(server.apiUrl().toString(), &clock);
  struct Case {
    const char* name;
    Client& client;
    QString endpoint;
    CallArguments args;
    QString logged;
    int status;
    const char* message;
  };
  // The logged status and the one the caller sees can differ: an endpoint that is not served is
  // logged as 400 with a blank method name, but reaches the caller as 404.
  const Case cases[] = {
      {"a stream the server does not serve", *ada->client, QStringLiteral("nothing"), {}, "nothing. 400", 404,
       "Not found"},
      {"no sign-in", signedOut, QStringLiteral("presence"), {}, "presence.connect 401", 401, "Unauthorized"},
      {"a team the author is not in", *wren->client, QStringLiteral("chat"), CallArguments().add("teamId", team.id),
       "chat.connect 403", 403, "Forbidden"},
      {"another author's notifications", *wren->client, QStringLiteral("notificationUpdates"),
       CallArguments().add("authorProfileId", ada->profile.id), "notificationUpdates.connect 403", 403, "Forbidden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is compared as a whole further down, so lines from the setup or the previous case
    // must go first.
    callLog->clear();
    auto stream = c.client.streams().open(c.endpoint, QStringLiteral("connect"), c.args);
    std::exception_ptr error;
    bool ended = false;
    QObject::connect(stream.get(), &MethodStream::failed, [&](const std::exception_ptr& e) { error = e; });
    QObject::connect(stream.get(), &MethodStream::ended, [&] { ended = true; });
    ASSERT_TRUE(pumpUntil([&] { return ended; }));
    ASSERT_TRUE(error);
    try {
      std::rethrow_exception(error);
    } catch (const RemoteCallException& e) {
      EXPECT_EQ(e.statusCode(), c.status);
      EXPECT_EQ(e.message(), c.message);
    } catch (...) {
      ADD_FAILURE() << "wrong failure";
    }
    // Exactly one line also means that the refused open was not tried a second time.
    EXPECT_EQ(*callLog, QStringList{c.logged});
    EXPECT_EQ(server.hub().openStreams(), 0);
  }
}

TEST_F(StreamsOverLocalServer, AnOpenRefusedForItsKeyIsRetriedOnceWithARenewedKey) {
  // The token is borrowed from a real sign-in, so the server accepts it as the renewed key.
  const QString good = QStringLiteral("Bearer ") + ada->keys->current()->token;
  struct Case {
    const char* name;
    QString renewed;
    RefreshResult refresh;
    QStringList logged;
    bool fails;
  };
  const Case cases[] = {
      {"renewed key taken", good, RefreshResult::succeeded, {"presence.connect 401", "presence.connect 200"}, false},
      {"renewed key refused again", QStringLiteral("Bearer also-stale"), RefreshResult::succeeded,
       {"presence.connect 401", "presence.connect 401"}, true},
      {"renewal refused", good, RefreshResult::refusedUnauthorized, {"presence.connect 401"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    callLog->clear();
    Client client(server.apiUrl().toString(), &clock);
    RenewingKeys keys;
    keys.value = QStringLiteral("Bearer stale");
    keys.renewedValue = c.renewed;
    keys.result = c.refresh;
    client.setKeyProvider(&keys);
    auto stream = client.presence.connect<AuthorPresence>();
    Watch watch;
    watch.follow(stream.raw());
    // The length of the expected log tells how many attempts to wait for: two when a new key was
    // obtained, one when the renewal itself was refused.
    ASSERT_TRUE(pumpUntil([&] { return callLog->size() == c.logged.size(); }));
    if (c.fails) {
      ASSERT_TRUE(pumpUntil([&] { return watch.ends == 1; }));
      EXPECT_EQ(watch.error, "Unauthorized");
      EXPECT_EQ(server.hub().openStreams(), 0);
    } else {
      ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 1; }));
      // The first refusal stays hidden from the watcher when the second attempt succeeds.
      EXPECT_EQ(watch.ends, 0);
    }
    // One request for a key in all three cases: a second 401 does not ask for another, which keeps
    // a useless key from causing an endless loop.
    EXPECT_EQ(keys.refreshes, 1);
    EXPECT_EQ(*callLog, c.logged);
    stream.raw().cancel();
    ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 0; }));
    // The provider is declared after the client and so is destroyed before it. Taking it out here
    // keeps the client from holding a pointer to an object that is gone.
    client.setKeyProvider(nullptr);
  }
}

TEST_F(StreamsOverLocalServer, ValuesSentBeforeTheOpenIsAnsweredReachTheServerInOrder) {
  const Team team = await(ada->client->team.createTeam(QStringLiteral("Harbour Writers"), std::nullopt));
  auto chat = ada->client->chat.connect<ChatMessage>(team.id);
  std::vector<ChatMessage> heard;
  chat.onValue(&chat.raw(), [&](const ChatMessage& m) { heard.push_back(m); });
  // No events have run since the connect call, so the open cannot have been answered yet and both
  // texts have to wait in the client.
  chat.raw().sendText(QStringLiteral("Meet at the pier?"));
  chat.raw().sendText(QStringLiteral("At six."));
  ASSERT_TRUE(pumpUntil([&] { return heard.size() == 2; }));
  EXPECT_EQ(heard[0].content, "Meet at the pier?");
  EXPECT_EQ(heard[1].content, "At six.");
  const auto stored = server.store().children(QStringLiteral("ChatMessage"), team.id.toString());
  ASSERT_EQ(stored.size(), 2u);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // The client sent bare text, so the author and the id were filled in by the server. Equal ids
    // show that the message heard is the very one that was stored.
    const ChatMessage message = fromJson<ChatMessage>(stored[i].json());
    EXPECT_EQ(message.content, heard[i].content);
    EXPECT_EQ(message.authorId, ada->profile.id);
    EXPECT_EQ(message.id, heard[i].id);
  }
}

TEST_F(StreamsOverLocalServer, AStreamClosedWithItsExpiredTokenOpensAgainUnderARenewedOne) {
  const SignInResult first = *ada->keys->current();
  ASSERT_TRUE(first.tokenExpiresAt.has_value());
  ReconnectingStream stream(
      clock, [&] { return ada->client->streams().open(QStringLiteral("presence"), QStringLiteral("connect"), {}); },
      nullptr);
  int drops = 0;
  QObject::connect(&stream, &ReconnectingStream::disconnected, [&](const std::exception_ptr&) { ++drops; });
  stream.start();
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 1; }));

  // The token runs out and the server closes what was opened with it.
  clock.setNow(Timestamp::fromMicros(first.tokenExpiresAt->micros() + 1'000'000));
  // The hub is told by hand to look for expired sign-ins. The clock stands one second past the
  // token's expiry, given in microseconds, so the presence stream is closed.
  server.hub().closeExpired();
  ASSERT_TRUE(pumpUntil([&] { return drops == 1; }));
  EXPECT_EQ(server.hub().openStreams(), 0);
  // This is the first drop, so the back-off is one second.
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 1; }));
  EXPECT_EQ(servedOf(QStringLiteral("jwtRefresh.refreshAccessToken")), QStringList{"jwtRefresh.refreshAccessToken 200"});
  EXPECT_NE(ada->keys->current()->token, first.token);
  // Two accepted opens and no 401 between them: the expired token was renewed before the second
  // open was sent, not after a refusal.
  EXPECT_EQ(servedOf(QStringLiteral("presence.connect")), (QStringList{"presence.connect 200", "presence.connect 200"}));
  EXPECT_EQ(drops, 1);
  stream.stop();
}

}  // namespace
}  // namespace qvtest
