// Mutated websocket messages from the server, sent to a studio client holding two open streams.
// Seeds name the streams as CID0 and CID1; the driver puts the streams' real ids in their place.

#include "client/protocol/client.h"
#include "client/protocol/streams/method_stream.h"
#include "client/protocol/streams/method_stream_manager.h"
#include "platform/async/fake_clock.h"
#include "tests/fuzz/fuzz_driver.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"

#include <QCoreApplication>

namespace {

struct Streams {
  std::unique_ptr<qv::MethodStream> chat, presence;
  QString chatCid, presenceCid;
};

Streams openBoth(qv::Client& client, qvtest::FakeServer& server) {
  Streams s;
  const qsizetype before = server.opens().size();
  s.chat = client.streams().open(QStringLiteral("chat"), QStringLiteral("connect"), {});
  s.presence = client.streams().open(QStringLiteral("presence"), QStringLiteral("connect"), {});
  if (!qvtest::pumpUntil([&] { return server.opens().size() >= before + 2; }))
    qvfuzz::fuzzFail("the streams did not open", {});
  for (const auto& open : server.opens().mid(before)) (open.en == u"chat" ? s.chatCid : s.presenceCid) = open.cid;
  // Let the open answers arrive before anything else is sent.
  if (!qvtest::streamRoundTrip(server)) qvfuzz::fuzzFail("the stream answers did not arrive", {});
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  qvtest::FakeServer server;
  qv::FakeClock clock;
  qv::Client client(server.apiUrl().toString(), &clock);
  Streams streams = openBoth(client, server);
  int batch = 0;
  return qvfuzz::runFuzz("frames", options, seeds, [&](const QByteArray& input) {
    QByteArray frame = input;
    frame.replace("CID0", streams.chatCid.toUtf8()).replace("CID1", streams.presenceCid.toUtf8());
    server.sendRaw(QString::fromUtf8(frame));
    if (++batch % 50 != 0) return;
    // The client has read the batch once it answers a ping sent after it, unless the batch closed the
    // connection; then both streams are opened anew.
    const qsizetype pongs = server.receivedOfType(QStringLiteral("pong")).size();
    server.sendRaw(QStringLiteral("{\"type\":\"ping\"}"));
    const bool answered = qvtest::pumpUntil([&] {
      return server.receivedOfType(QStringLiteral("pong")).size() > pongs || !server.websocketOpen();
    });
    if (!answered) qvfuzz::fuzzFail("the client stopped answering", input);
    if (!server.websocketOpen() || streams.chat->isEnded() || streams.presence->isEnded()) {
      streams = Streams();
      qvtest::pumpUntil([&] { return !client.streams().isConnected(); }, std::chrono::milliseconds(500));
      streams = openBoth(client, server);
    }
  });
}
