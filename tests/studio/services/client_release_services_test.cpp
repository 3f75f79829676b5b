// The release source and its stream over the local server, which has no releases of its own: no latest
// release, no download links, a stream that opens and stays quiet. The double stands in for a hosted
// server only for what the local one never sends (a release, its links, pushed notices) and for faults
// (a 5xx, a notice of the wrong kind, a stream that ends or fails).

#include "studio/services/client_release_services.h"

#include "client/protocol/client.h"
#include "platform/async/fake_clock.h"
#include "tests/client/protocol/client_over_local_server.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

struct ServerFixture {
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  ClientLookup lookup = [this]() -> Client& { return client; };
};

struct StreamWatch {
  int messages = 0;
  QStringList errors;
  int dones = 0;
  ReleaseUpdateStream::Handlers handlers() {
    return {[this] { ++messages; }, [this](const QString& e) { errors << e; }, [this] { ++dones; }};
  }
};

class ReleasesOverLocalServer : public ClientOverLocalServer {};

TEST_F(ReleasesOverLocalServer, HasNoReleaseNoLinksAndAQuietStream) {
  makeAccount(QStringLiteral("wren.allard@example.test"));
  auto studio = clockedSignIn(QStringLiteral("wren.allard@example.test"));
  ClientLookup lookup = [&]() -> Client& { return *studio->client; };
  ClientReleaseSource source(lookup);
  EXPECT_FALSE(await(source.getLatestRelease(QStringLiteral("rpm"))).has_value());
  EXPECT_FALSE(await(source.getLatestRelease(std::nullopt)).has_value());
  const LinuxDownloadLinks links = await(source.getDownloadLinks());
  EXPECT_FALSE(links.linuxDebUrl.has_value());
  EXPECT_FALSE(links.linuxRpmUrl.has_value());
  EXPECT_EQ(servedOf(QStringLiteral("releases.getLatestRelease")).size(), 2);

  // The stream opens for the author and, with nothing to tell, tells nothing; dropping it ends it quietly.
  ClientReleaseUpdateStream stream(lookup);
  StreamWatch watch;
  auto connection = stream.connect(watch.handlers());
  ASSERT_TRUE(pumpUntil([&] { return served(QStringLiteral("releaseUpdates.connect 200")) == 1; }));
  connection->send(QStringLiteral("ping"));
  connection.reset();
  flushEvents();
  EXPECT_EQ(watch.messages, 0);
  EXPECT_EQ(watch.dones, 0);
  EXPECT_TRUE(watch.errors.isEmpty());
}

// A hosted server's release and links, and its failure.
TEST(ClientReleaseSource, ReadsAHostedReleaseAndTheLinuxLinks) {
  ServerFixture f;
  ClientReleaseSource source(f.lookup);

  f.server.expect("releases", "getLatestRelease",
                  Reply::json(R"({"version":"1.6.0","buildNumber":7,"releaseNotes":"- faster","isRequired":true,)"
                              R"("downloadUrl":"https://example.org/any","packageFormat":"deb"})"));
  const auto latest = await(source.getLatestRelease(QStringLiteral("deb")));
  ASSERT_TRUE(latest.has_value());
  EXPECT_EQ(latest->version, "1.6.0");
  EXPECT_EQ(latest->buildNumber, 7);
  EXPECT_EQ(latest->releaseNotes, "- faster");
  EXPECT_TRUE(latest->isRequired);
  const auto asked = f.server.callsOf("releases", "getLatestRelease");
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].raw.contains(R"("linuxPackage":"deb")"));

  f.server.expect("downloadAccess", "getDownloadLinks",
                  Reply::json(R"({"windowsUrl":"https://example.org/s.exe","linuxDebUrl":"https://example.org/s.deb"})"));
  const LinuxDownloadLinks links = await(source.getDownloadLinks());
  EXPECT_EQ(links.linuxDebUrl, QString("https://example.org/s.deb"));
  EXPECT_FALSE(links.linuxRpmUrl.has_value());

  f.server.expect("downloadAccess", "getDownloadLinks", Reply::statusOnly(500));
  EXPECT_ANY_THROW(await(source.getDownloadLinks()));
}

std::optional<FakeServer::Open> releaseOpen(const FakeServer& server) {
  for (const auto& open : server.opens())
    if (open.en == "releaseUpdates") return open;
  return std::nullopt;
}

// Notices as a hosted server pushes them (the local server has none), one of the wrong kind, and the
// stream's two ends.
TEST(ClientReleaseUpdateStream, EveryReleaseUpdateIsANoticeAndTheEndIsToldOnce) {
  ServerFixture f;
  ClientReleaseUpdateStream stream(f.lookup);
  StreamWatch watch;
  auto connection = stream.connect(watch.handlers());
  ASSERT_TRUE(pumpUntil([&] { return releaseOpen(f.server).has_value(); }));
  const auto open = *releaseOpen(f.server);

  connection->send(QStringLiteral("ping"));
  f.server.push(open, "ReleaseUpdate", R"({"version":"2.0.0"})");
  f.server.push(open, "String", R"("not a release")");
  f.server.push(open, "ReleaseUpdate", R"({"version":"2.0.1"})");
  ASSERT_TRUE(pumpUntil([&] { return watch.messages == 2; }));
  EXPECT_TRUE(pumpUntil([&] { return f.server.received().join('\n').contains("ping"); }));

  // A failure is reported as an error only, not also as an end.
  f.server.closeStream(open, "error");
  ASSERT_TRUE(pumpUntil([&] { return !watch.errors.isEmpty(); }));
  flushEvents();
  EXPECT_EQ(watch.errors.size(), 1);
  EXPECT_EQ(watch.dones, 0);

  StreamWatch second;
  auto again = stream.connect(second.handlers());
  ASSERT_TRUE(pumpUntil([&] { return f.server.opens().size() == 2; }));
  f.server.closeStream(f.server.opens().last(), "done");
  ASSERT_TRUE(pumpUntil([&] { return second.dones == 1; }));
  EXPECT_TRUE(second.errors.isEmpty());
}

TEST(ClientReleaseUpdateStream, NoClientIsAnError) {
  StreamWatch watch;
  ClientReleaseUpdateStream unavailable([]() -> Client& { throw Error(QStringLiteral("No session yet")); });
  auto closed = unavailable.connect(watch.handlers());
  ASSERT_TRUE(closed);
  closed->send(QStringLiteral("ping"));  // goes nowhere
  EXPECT_EQ(watch.errors, QStringList{"No session yet"});
}

}  // namespace
}  // namespace qvtest
