// Stream messages no sound server sends, injected by the server double: values of unknown classes or the
// wrong type, frames that are no JSON or name no open stream, and a frame past the message cap.

#include "client/protocol/client.h"
#include "client/protocol/remote_call_exception.h"
#include "client/protocol/streams/method_stream.h"
#include "client/protocol/streams/method_stream_manager.h"
#include "client/protocol/streams/reconnecting_stream.h"
#include "platform/async/fake_clock.h"
#include "tests/support/await_task.h"
#include "tests/support/stream_watch.h"
#include "tests/support/misbehaving_server.h"
#include "tests/support/server_double/fake_server.h"

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

using Followed = StreamWatch;

// Two streams open on one socket, each followed; the double injects the unreadable frames.
struct TwoStreams {
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  std::unique_ptr<MethodStream> chat = client.streams().open("chat", "connect", {});
  std::unique_ptr<MethodStream> presence = client.streams().open("presence", "connect", {});
  Followed chatSeen, presenceSeen;
  FakeServer::Open chatOpen, presenceOpen;

  bool ready() {
    chatSeen.follow(*chat);
    presenceSeen.follow(*presence);
    if (!pumpUntil([&] { return server.opens().size() == 2; })) return false;
    for (const auto& open : server.opens()) (open.en == u"chat" ? chatOpen : presenceOpen) = open;
    // Both open answers are in once a value sent after them arrives.
    server.push(presenceOpen, "String", "\"ready\"");
    return pumpUntil([&] { return presenceSeen.values.size() == 1; });
  }
  QString msm(const FakeServer::Open& open, const QString& envelope) const {
    return QString(R"({"type":"msm","data":{"en":"%1","m":"connect","cid":"%2","o":%3}})").arg(open.en, open.cid, envelope);
  }
};

TEST(HostileStreamMessages, AnUnreadableValueEndsOnlyTheStreamItNames) {
  struct Case {
    const char* name;
    QString envelope;
  };
  const Case cases[] = {
      {"a class a newer server knows", R"({"className":"FutureRecord","data":{"x":1}})"},
      {"a value of the wrong type", R"({"className":"AuthorPresence","data":{"authorId":7,"status":"online"}})"},
      {"no envelope", R"("just text")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwoStreams f;
    ASSERT_TRUE(f.ready());
    f.server.push(f.chatOpen, "String", "\"before\"");
    f.server.sendRaw(f.msm(f.chatOpen, c.envelope));
    f.server.push(f.presenceOpen, "String", "\"after\"");
    ASSERT_TRUE(pumpUntil([&] { return f.chatSeen.ends == 1 && f.presenceSeen.values.size() == 2; }));
    EXPECT_EQ(f.chatSeen.values, QStringList{"before"});
    EXPECT_TRUE(f.chatSeen.error.startsWith("Method stream WebSocket listen error: ")) << f.chatSeen.error.toStdString();
    // The server hears that the message was unreadable and that the stream is over.
    ASSERT_TRUE(pumpUntil([&] { return f.server.receivedOfType("cmsc").size() == 1; }));
    EXPECT_EQ(f.server.receivedOfType("cmsc")[0],
              QString(R"({"type":"cmsc","data":{"en":"chat","m":"connect","cid":"%1","cr":"error"}})").arg(f.chatOpen.cid));
    EXPECT_EQ(f.server.receivedOfType("brm").size(), 1);
    // The other stream and the socket carry on.
    EXPECT_EQ(f.presenceSeen.values, (QStringList{"ready", "after"}));
    EXPECT_EQ(f.presenceSeen.ends, 0);
    EXPECT_TRUE(f.server.websocketOpen());
    EXPECT_EQ(f.server.websocketConnections(), 1);
  }
}

TEST(HostileStreamMessages, MessagesNamingNoOpenStreamAreAnsweredAndOtherwiseIgnored) {
  TwoStreams f;
  ASSERT_TRUE(f.ready());
  sendGarbageFrames(f.server);
  f.server.sendRaw(QString(100000, '{'));
  FakeServer::Open stranger = f.chatOpen;
  stranger.cid = Uuid::mint().toString();
  f.server.sendRaw(f.msm(stranger, R"({"className":"FutureRecord","data":{}})"));
  f.server.push(f.chatOpen, "String", "\"still here\"");
  f.server.push(f.presenceOpen, "String", "\"me too\"");
  ASSERT_TRUE(pumpUntil([&] { return f.chatSeen.values.size() == 1 && f.presenceSeen.values.size() == 2; }));
  EXPECT_EQ(f.chatSeen.values, QStringList{"still here"});
  EXPECT_EQ(f.chatSeen.ends + f.presenceSeen.ends, 0);
  EXPECT_TRUE(f.server.websocketOpen());
  // Every unreadable message is answered with "brm" carrying it, as the protocol asks.
  ASSERT_TRUE(pumpUntil([&] { return f.server.receivedOfType("brm").size() == 10; }));
  EXPECT_EQ(f.server.receivedOfType("brm")[1], R"({"type":"brm","data":{"req":"not json"}})");
  f.server.sendRaw(R"({"type":"ping"})");
  EXPECT_TRUE(pumpUntil([&] { return f.server.receivedOfType("pong").size() == 1; }));
}

TEST(HostileStreamMessages, AMessageOverTheCapEndsTheConnectionAndTheStreamBacksOff) {
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  MethodStreamTimings timings;
  timings.maxMessageBytes = 1024 * 1024;
  client.streams().setTimings(timings);
  std::exception_ptr lastError;
  ReconnectingStream stream(clock, [&] { return client.streams().open("releaseUpdates", "connect", {}); }, nullptr);
  QObject::connect(&stream, &ReconnectingStream::disconnected, [&](const std::exception_ptr& e) { lastError = e; });
  stream.start();
  ASSERT_TRUE(pumpUntil([&] { return server.opens().size() == 1; }));

  // Just under the cap is read.
  sendHugeFrame(server, timings.maxMessageBytes - 100);
  server.sendRaw(R"({"type":"ping"})");
  ASSERT_TRUE(pumpUntil([&] { return server.receivedOfType("pong").size() == 1; }));
  EXPECT_EQ(stream.current()->isEnded(), false);

  sendHugeFrame(server, 2 * timings.maxMessageBytes);
  ASSERT_TRUE(pumpUntil([&] { return lastError != nullptr; }));
  try {
    std::rethrow_exception(lastError);
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "Method stream WebSocket listen error: a message was larger than 1048576 bytes");
  }
  ASSERT_TRUE(pumpUntil([&] { return !server.websocketOpen(); }));
  // No new stream before the back-off has passed.
  flushEvents();
  clock.advance(std::chrono::milliseconds(999));
  flushEvents();
  EXPECT_EQ(server.opens().size(), 1);
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(pumpUntil([&] { return server.opens().size() == 2; }));
  EXPECT_EQ(server.websocketConnections(), 2);
}

}  // namespace
}  // namespace qvtest
