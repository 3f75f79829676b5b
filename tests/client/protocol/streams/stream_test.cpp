#include "client/protocol/client.h"
#include "client/protocol/definitions/ai_disabled_exception.h"
#include "client/protocol/key_provider.h"
#include "client/protocol/remote_call_exception.h"
#include "client/protocol/streams/method_stream_manager.h"
#include "client/protocol/streams/reconnecting_stream.h"
#include "platform/async/fake_clock.h"
#include "tests/support/await_task.h"
#include "tests/support/stream_watch.h"
#include "tests/support/server_double/fake_server.h"

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

using Watch = StreamWatch;

struct Fixture {
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
};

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
  ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 5; }));
  EXPECT_EQ(f.server.websocketConnections(), 1);
  EXPECT_EQ(f.server.received().first(), R"({"type":"ping"})");
  QSet<QString> cids;
  for (const auto& o : f.server.opens()) {
    cids.insert(o.cid);
    EXPECT_EQ(o.is, QStringList{"incoming"});
    EXPECT_EQ(o.m, "connect");
  }
  EXPECT_EQ(cids.size(), 5);
  const auto opens = f.server.opens();
  EXPECT_EQ(opens[0].args, R"({"teamId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566"})");
  EXPECT_EQ(opens[1].args, "{}");
  EXPECT_EQ(opens[2].args, "{}");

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
  EXPECT_EQ(f.server.receivedOfType("cmsc").size(), 5);

  auto again = f.client.releaseUpdates.connect<QString>();
  ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 6; }));
  EXPECT_EQ(f.server.websocketConnections(), 2);
}

TEST(MethodStreams, ValuesWaitForTheOpenAnswerAndFlowBothWays) {
  Fixture f;
  f.server.setOpenAnswer("");
  auto chat = f.client.chat.connect<QString>(Uuid::mint());
  Watch watch;
  watch.follow(chat.raw());
  chat.raw().sendText("first");
  chat.raw().sendText("second");
  ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 1; }));
  ASSERT_TRUE(streamRoundTrip(f.server));
  EXPECT_TRUE(f.server.receivedOfType("msm").isEmpty());
  const auto open = f.server.opens()[0];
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
  stranger.cid = Uuid::mint().toString();
  f.server.push(stranger, "String", "\"x\"");
  f.server.sendRaw(R"({"type":"ping"})");
  ASSERT_TRUE(pumpUntil([&] { return f.server.receivedOfType("pong").size() == 1; }));
  ASSERT_TRUE(pumpUntil([&] { return f.server.receivedOfType("cmsc").size() == 1; }));
  EXPECT_EQ(f.server.receivedOfType("cmsc")[0],
            QString(R"({"type":"cmsc","data":{"en":"chat","m":"connect","cid":"%1","cr":"error"}})").arg(stranger.cid));

  f.server.closeStream(open, "error");
  ASSERT_TRUE(pumpUntil([&] { return watch.ends == 1; }));
  EXPECT_EQ(watch.error, "Method stream connection closed with an error");
}

TEST(MethodStreams, RefusedOpensFailWithTheirStatus) {
  struct Case {
    const char* res;
    int status;
    const char* message;
  };
  const Case cases[] = {{"endpointNotFound", 404, "Not found"},
                        {"authenticationFailed", 401, "Unauthorized"},
                        {"authorizationDeclined", 403, "Forbidden"},
                        {"invalidArguments", 400, "Bad request"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.res);
    Fixture f;
    f.server.setOpenAnswer(c.res);
    auto stream = f.client.presence.connect<QString>();
    std::exception_ptr error;
    bool ended = false;
    QObject::connect(&stream.raw(), &MethodStream::failed, [&](const std::exception_ptr& e) { error = e; });
    QObject::connect(&stream.raw(), &MethodStream::ended, [&] { ended = true; });
    ASSERT_TRUE(pumpUntil([&] { return ended; }));
    try {
      std::rethrow_exception(error);
    } catch (const RemoteCallException& e) {
      EXPECT_EQ(e.statusCode(), c.status);
      EXPECT_EQ(e.message(), c.message);
    } catch (...) {
      ADD_FAILURE() << "wrong failure";
    }
  }
}

// Renews the key when asked, with the outcome the test sets.
class RenewingKeys final : public KeyProvider {
 public:
  QCoro::Task<std::optional<QString>> authorizationValue() override { co_return std::optional<QString>(value); }
  QCoro::Task<RefreshResult> refresh(bool) override {
    ++refreshes;
    if (result == RefreshResult::succeeded) value = QStringLiteral("Bearer new");
    co_return result;
  }
  QString value = QStringLiteral("Bearer old");
  RefreshResult result = RefreshResult::succeeded;
  int refreshes = 0;
};

TEST(MethodStreams, AnOpenRefusedForItsKeyIsRetriedOnceWithARenewedKey) {
  struct Case {
    const char* name;
    QStringList answers;  // one per open, in order
    RefreshResult refresh;
    int opens;
    bool fails;
  };
  const Case cases[] = {
      {"renewed key accepted", {"authenticationFailed", "success"}, RefreshResult::succeeded, 2, false},
      {"renewed key refused again", {"authenticationFailed", "authenticationFailed"}, RefreshResult::succeeded, 2, true},
      {"renewal refused", {"authenticationFailed"}, RefreshResult::refusedUnauthorized, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    RenewingKeys keys;
    keys.result = c.refresh;
    f.client.setKeyProvider(&keys);
    for (const QString& a : c.answers) f.server.queueOpenAnswer(a);
    auto stream = f.client.presence.connect<QString>();
    Watch watch;
    watch.follow(stream.raw());
    ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == c.opens; }));
    EXPECT_EQ(f.server.opens()[0].auth, "Bearer old");
    if (c.opens > 1) {
      EXPECT_EQ(f.server.opens()[1].auth, "Bearer new");
    }
    if (c.fails) {
      ASSERT_TRUE(pumpUntil([&] { return watch.ends == 1; }));
      EXPECT_EQ(watch.error, "Unauthorized");
    } else {
      f.server.push(f.server.opens()[1], "String", "\"here\"");
      ASSERT_TRUE(pumpUntil([&] { return watch.values.size() == 1; }));
      EXPECT_EQ(watch.ends, 0);
    }
    flushEvents();
    EXPECT_EQ(keys.refreshes, 1);
    EXPECT_EQ(f.server.opens().size(), c.opens);
    f.client.setKeyProvider(nullptr);
  }
}

TEST(MethodStreams, TimingsEndStreamsWithTheirTexts) {
  {
    Fixture f;
    f.server.setSilent(true);
    auto s = f.client.presence.connect<QString>();
    Watch w;
    w.follow(s.raw());
    ASSERT_TRUE(pumpUntil([&] { return f.server.received().size() == 1; }));
    f.clock.advance(std::chrono::milliseconds(4999));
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
    ASSERT_TRUE(pumpUntil([&] { return f.server.receivedOfType("ping").size() == 2; }));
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
    f.clock.advance(std::chrono::seconds(30));
    ASSERT_TRUE(pumpUntil([&] { return w.ends == 1; }));
    EXPECT_EQ(w.error, "Method stream open was not answered");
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
  ASSERT_TRUE(pumpUntil([&] { return w.ends == 1; }));
  EXPECT_EQ(w.error, "Method stream ended with an exception");
}

TEST(ReconnectingStreams, BackOffDoublesToTheCapAndResetsOnAValue) {
  FakeClock clock;
  ReconnectingStream thirty(clock, [] { return nullptr; }, nullptr);
  ReconnectingStream thirtyTwo(clock, [] { return nullptr; }, nullptr, std::chrono::seconds(32));
  std::vector<int> a, b;
  for (int n = 0; n < 8; ++n) {
    a.push_back(int(thirty.delayAfter(n).count()));
    b.push_back(int(thirtyTwo.delayAfter(n).count()));
  }
  EXPECT_EQ(a, (std::vector<int>{1, 2, 4, 8, 16, 30, 30, 30}));
  EXPECT_EQ(b, (std::vector<int>{1, 2, 4, 8, 16, 32, 32, 32}));

  Fixture f;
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
    ASSERT_TRUE(pumpUntil([&] { return drops == refused; })) << expected;
    f.clock.advance(std::chrono::milliseconds(expected * 1000 - 1));
    flushEvents();
    const auto before = f.server.opens().size();
    f.clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == before + 1; })) << expected;
  }
  // A value resets the back-off; the keep-alive goes out every 30 s.
  f.server.setOpenAnswer("success");
  ASSERT_TRUE(pumpUntil([&] { return drops == 4; }));
  f.clock.advance(std::chrono::seconds(8));
  ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 5; }));
  ASSERT_TRUE(streamRoundTrip(f.server));
  f.server.push(f.server.opens().last(), "String", "\"v\"");
  ASSERT_TRUE(streamRoundTrip(f.server));
  f.clock.advance(std::chrono::seconds(30));
  ASSERT_TRUE(pumpUntil([&] { return f.server.receivedOfType("msm").size() == 1; }));
  f.server.closeStream(f.server.opens().last(), "done");
  ASSERT_TRUE(pumpUntil([&] { return stream.current() == nullptr; }));
  f.clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 6; }));
}

}  // namespace
}  // namespace qvtest
