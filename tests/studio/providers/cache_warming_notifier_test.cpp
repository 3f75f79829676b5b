/*
 * Tests the background warming of the local scene cache, in which a notifier fetches the texts a
 * project's scenes still lack locally and reports progress as WarmingState values. A Fixture puts
 * a project on the local server; start() builds a container with overridden providers and records
 * the states published from then on. Most tests then pump events until the last state is inactive
 * and compare states, fetch counts and cache contents. Cached texts, server texts and the
 * network's first kind have to be set before start(), because the container and its notifier do
 * not exist earlier.
 */
#include "studio/providers/cache_warming_notifier.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"
#include "platform/async/fake_clock.h"
#include "platform/state/container.h"
#include "studio/local/cache_store.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <QTemporaryDir>

#include "tests/support/fake_connectivity.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using qvtest::FakeServer;
using qvtest::LocalBacking;
using test::pump;
using test::pumpUntil;

using qvtest::FakeConnectivity;

// Built from the innermost level outwards, since each level is copied into its parent: a scene
// added to `chapter` after the draft is made would not reach the project. With a count of 0 the
// scene list is present but empty.
Project projectWithScenes(int count) {
  Chapter chapter{};
  chapter.scenes = std::vector<Scene>{};
  for (int i = 0; i < count; ++i) {
    Scene scene{};
    scene.id = Uuid::mint();
    chapter.scenes->push_back(scene);
  }
  Draft draft{};
  draft.chapters = std::vector<Chapter>{chapter};
  Book book{};
  book.drafts = std::vector<Draft>{draft};
  Project project{};
  project.id = Uuid::mint();
  project.books = std::vector<Book>{book};
  return project;
}

// The project on the local server, which answers every scene text the warming asks for. Faults only: the
// double fails a chosen load with a 500.
struct Fixture {
  // Member order matters. Members are built downwards, so the directory precedes the cache and the
  // server precedes the client. They are destroyed upwards, so the subscription ends before the
  // `states` it writes to, and the container goes before the client, clock and cache its overrides
  // refer to.
  QTemporaryDir dir;
  CacheStore cache{dir.path()};
  FakeServer server;
  LocalBacking& backing = LocalBacking::of(server);
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  std::shared_ptr<FakeConnectivity> network = std::make_shared<FakeConnectivity>();
  std::optional<Project> project;
  std::unique_ptr<state::Container> c;
  std::vector<WarmingState> states;
  state::Subscription sub;

  explicit Fixture(int scenes, LocalBacking::Gate gate = {}, LocalBacking::Seen seen = {})
      : project(projectWithScenes(scenes)) {
    // Online by default; a test that begins offline replaces this before start().
    network->current = QStringList{"wifi"};
    backing.putProjectTree(toJson(*project));
    // The gate may answer a call itself by returning a reply, while nullopt leaves the answer to
    // the server.
    backing.route(QStringLiteral("projects"), QStringLiteral("getSceneContent"), std::move(gate), {}, std::move(seen));
  }
  // The scene's text as the author saved it, through the server's own call.
  void written(int scene, const QString& content) {
    EXPECT_TRUE(backing.call(QStringLiteral("projects"), QStringLiteral("saveSceneContent"),
                             Json{{"sceneId", scenes()[scene].id.toString().toStdString()},
                                  {"content", content.toStdString()},
                                  {"wordCount", 1},
                                  {"characterCount", content.size()},
                                  {"wordCountDiff", 0}}));
  }
  // Follows the single book, draft and chapter that projectWithScenes() builds; another shape of
  // project would make at(0) throw or hide scenes.
  const std::vector<Scene>& scenes() const { return *project->books->at(0).drafts->at(0).chapters->at(0).scenes; }
  void start() {
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        serverClientProvider.overrideWithValue(&client),
        clockProvider.overrideWithValue(&clock),
        cacheStoreProvider.overrideWithValue(cache),
        connectivitySourceProvider.overrideWithValue(network),
        initialLoadProvider.overrideWith([this](state::Ref&) { return qvtest::readyTask(project); }),
    });
    sub = c->listen(cacheWarmingProvider, [this](const auto*, const WarmingState& s) { states.push_back(s); });
  }
  // Counts calls received, so a fetch answered with a 500 is included.
  int fetches() const { return int(server.callsOf("projects", "getSceneContent").size()); }
};

TEST(CacheWarming, FetchesOnlyUncachedScenesOneAtATimeAndStoresTheirText) {
  Fixture f(3);
  test::await(f.cache.put(CK::sceneContent(f.scenes()[0].id), "cached"));
  f.written(0, QStringLiteral("on the server"));  // the cache's copy is not fetched again
  f.written(2, QStringLiteral("[]"));               // scene 1 has no text yet
  f.start();
  // The emptiness check comes first because back() on an empty vector is undefined, and no state
  // exists until the run has begun.
  ASSERT_TRUE(pumpUntil([&] { return !f.states.empty() && !f.states.back().active; }));
  EXPECT_EQ(f.fetches(), 2);
  // Three scenes less the cached one leave a total of 2, so the run goes from 0 of 2 to 2 of 2.
  EXPECT_EQ(f.states.front(), (WarmingState{2, 0, true}));
  EXPECT_EQ(f.states.back(), (WarmingState{2, 2, false}));
  EXPECT_EQ(test::await(f.cache.get(CK::sceneContent(f.scenes()[0].id))), QString("cached"));
  // A scene without text counts towards the 2 done but stores nothing, unlike scene 2, whose "[]"
  // is a text and is kept.
  EXPECT_EQ(test::await(f.cache.get(CK::sceneContent(f.scenes()[1].id))), std::nullopt);
  EXPECT_EQ(test::await(f.cache.get(CK::sceneContent(f.scenes()[2].id))), QString("[]"));
}

TEST(CacheWarming, AllCachedPublishesNothingAndCallsNobody) {
  Fixture f(2);
  for (const Scene& s : f.scenes()) test::await(f.cache.put(CK::sceneContent(s.id), "x"));
  f.start();
  test::flushEvents();
  EXPECT_TRUE(f.states.empty());
  EXPECT_EQ(f.fetches(), 0);
}

TEST(CacheWarming, GoingOfflineStopsTheRunForGood) {
  int answered = 0;
  // Declared before the fixture because the callback captures it, and filled afterwards because
  // the fixture creates the network. The callback uses it on the second answer, which cannot come
  // before start().
  std::shared_ptr<FakeConnectivity> network;
  Fixture f(4, {}, [&](int) {
    if (++answered == 2) network->report({"none"});
  });
  network = f.network;
  for (int i = 0; i < 4; ++i) f.written(i, QStringLiteral("[]"));
  f.start();
  ASSERT_TRUE(pumpUntil([&] { return !f.states.empty() && !f.states.back().active; }));
  // The answer during which the network dropped still counts: 2 of 4 are done, and scenes 3 and 4
  // are not asked for.
  EXPECT_EQ(f.states.back(), (WarmingState{4, 2, false}));
  EXPECT_EQ(f.fetches(), 2);

  f.network->report({"wifi"});  // the same project is not warmed twice
  ASSERT_TRUE(test::callsAnswered(f.client));
  EXPECT_EQ(f.fetches(), 2);
}

TEST(CacheWarming, StartingOfflineWaitsForTheNetwork) {
  Fixture f(1);
  f.network->current = QStringList{"none"};
  f.written(0, QStringLiteral(R"([{"insert":"Hi\n"}])"));
  f.start();
  ASSERT_TRUE(test::callsAnswered(f.client));
  EXPECT_EQ(f.fetches(), 0);
  f.network->report({"wifi"});
  ASSERT_TRUE(pumpUntil([&] { return !f.states.empty() && !f.states.back().active; }));
  EXPECT_EQ(test::await(f.cache.get(CK::sceneContent(f.scenes()[0].id))), QString(R"([{"insert":"Hi\n"}])"));
}

TEST(CacheWarming, AFailedFetchEndsTheRunWithTheCountReached) {
  // The second fetch fails; the server answers the first.
  int asked = 0;
  Fixture f(3, [&](const FakeServer::Call&) -> std::optional<FakeServer::Reply> {
    // The first call falls through to the server and the second gets the 500. The run then ends at
    // 1 of 3 with two calls made, so the third scene is not tried.
    if (++asked == 2) return FakeServer::Reply::statusOnly(500);
    return std::nullopt;
  });
  for (int i = 0; i < 3; ++i) f.written(i, QStringLiteral("a"));
  f.start();
  ASSERT_TRUE(pumpUntil([&] { return !f.states.empty() && !f.states.back().active; }));
  EXPECT_EQ(f.states.back(), (WarmingState{3, 1, false}));
  EXPECT_EQ(f.fetches(), 2);
  EXPECT_EQ(test::await(f.cache.get(CK::sceneContent(f.scenes()[0].id))), QString("a"));
}

}  // namespace
}  // namespace qv
