/*
 * Checks how mind maps are listed, created, updated and deleted, online and offline. Online, a
 * write goes to the local server behind the double and announces itself on the event bus. Offline,
 * it goes into the operation queue without an event, and the cached list is changed to match. The
 * tests follow a write through the server's list, the cache, the queue and the lines gathered by
 * Log.
 */
#include "studio/planning/mind_map/mind_map_actions.h"

#include "client/protocol/remote_call_exception.h"
#include "studio/events/app_event_bus.h"
#include "studio/local/operation_queue.h"
#include "studio/planning/mind_map/mind_map_auto_save_provider.h"
#include "studio/providers/project_tree_lists.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;

MindMap sampleMap(const QString& name) {
  MindMap map{};
  map.projectId = kProjectId;
  map.name = name;
  map.content = QStringLiteral(R"({"nodes":[],"links":[]})");
  map.createdAt = Timestamp::fromMillis(1000);
  return map;
}

// Every event text and every debug line, in order.
struct Log {
  QStringList lines;
  AppEventSubscription events = appEventBus().subscribe([this](const AppEventPtr& e) { lines << e->text(); });
  QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    if (current()) current()->lines << "log " + text;
  });
  static Log*& current() {
    static Log* log = nullptr;
    return log;
  }
  Log() { current() = this; }
  // The subscription's callback uses this, so it is cancelled before lines goes away, and the old
  // handler is back before current() is cleared.
  ~Log() {
    events.cancel();
    qInstallMessageHandler(previous);
    current() = nullptr;
  }
};

// A project without a cached list gives an empty vector, the same as a cached empty list.
std::vector<MindMap> cachedMaps(ManuscriptFixture& f) {
  const auto text = await(f.cache.get(CK::mindMaps(kProjectId)));
  std::vector<MindMap> maps;
  if (!text) return maps;
  for (const Json& json : parseJson(text->toUtf8())) maps.push_back(fromJson<MindMap>(json));
  return maps;
}

// The local server behind the double answers the mind-map calls; the project's maps are made through it.
// Faults only: a failed map save.
qvtest::LocalBacking& serveMindMaps(ManuscriptFixture& f, const std::vector<MindMap>& maps = {}) {
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  backing.ensureProject(kProjectId.toString());
  for (const MindMap& map : maps) {
    Json args = Json::object();
    args["mindMap"] = toJson(map);
    EXPECT_TRUE(backing.call(QStringLiteral("mindMap"), QStringLiteral("createMindMap"), args));
  }
  for (const char* method : {"getMindMapsForProject", "createMindMap", "updateMindMap", "deleteMindMap"})
    backing.route(QStringLiteral("mindMap"), QString::fromLatin1(method), {});
  return backing;
}

// The names of the project's maps as the server lists them.
QStringList storedMapNames(qvtest::LocalBacking& backing) {
  const Json listed = backing
                          .call(QStringLiteral("mindMap"), QStringLiteral("getMindMapsForProject"),
                                Json{{"projectId", kProjectId.toString().toStdString()}})
                          .value_or(Json::array());
  QStringList names;
  for (const Json& map : listed) names << QString::fromStdString(map.at("name").get<std::string>());
  return names;
}

TEST(MindMapStore, ListsFromTheServerAndFallsBackToTheCache) {
  ManuscriptFixture f;
  serveMindMaps(f, {sampleMap("Harbour web")});
  // Without a project there is nothing to list, so the result is empty even though the server has
  // a map.
  EXPECT_TRUE(await(f.c().future(mindMapsProvider(std::nullopt))).empty());
  const auto online = await(f.c().future(mindMapsProvider(kProjectId)));
  ASSERT_EQ(online.size(), 1u);
  EXPECT_EQ(online[0].name, QStringLiteral("Harbour web"));
  // The online read has also filled the cache.
  ASSERT_EQ(cachedMaps(f).size(), 1u);
}

TEST(MindMapStore, OnlineWritesFireEventsAndFailuresPassOnWithoutOne) {
  ManuscriptFixture f;
  MindMap map = sampleMap("Harbour web");
  qvtest::LocalBacking& backing = serveMindMaps(f);
  {
    Log log;
    const MindMap created = await(MindMapActions::createMindMap(f.ref(), map));
    EXPECT_EQ(created.name, map.name);
    EXPECT_EQ(storedMapNames(backing), QStringList{"Harbour web"});
    // The update and delete must name the stored map, so the id is taken from the created record.
    map.id = created.id;
    map.name = QStringLiteral("Harbour web, redrawn");
    await(MindMapActions::updateMindMap(f.ref(), map));
    EXPECT_EQ(storedMapNames(backing), QStringList{"Harbour web, redrawn"});
    await(MindMapActions::deleteMindMap(f.ref(), map));
    EXPECT_EQ(storedMapNames(backing), QStringList());
    // The exact list also shows that no log line was written. This Log ends with the block, before
    // the next one is made.
    EXPECT_EQ(log.lines, (QStringList{"Created mind map \"Harbour web\"", "Saved mind map \"Harbour web, redrawn\"",
                                      "Deleted mind map \"Harbour web, redrawn\""}));
  }
  EXPECT_EQ(f.server.callsOf("mindMap", "updateMindMap").size(), 1);

  // A server failure while online is passed to the caller as an exception, logged once and not
  // announced. It is not queued for later either, unlike an offline write.
  f.server.expect("mindMap", "updateMindMap", Reply::statusOnly(500));
  Log log;
  EXPECT_THROW(await(MindMapActions::updateMindMap(f.ref(), map)), RemoteCallException);
  ASSERT_EQ(log.lines.size(), 1);
  EXPECT_TRUE(log.lines[0].startsWith("log Error updating mind map: ")) << log.lines[0].toStdString();
  EXPECT_TRUE(f.stored().empty());
}

TEST(MindMapStore, OfflineWritesPatchTheCachedListAndQueue) {
  ManuscriptFixture f;
  f.goOffline();
  Log log;
  const MindMap created = await(MindMapActions::createMindMap(f.ref(), sampleMap("Harbour web")));
  EXPECT_EQ(created.name, QStringLiteral("Harbour web"));
  EXPECT_EQ(created.content, sampleMap("x").content);
  const auto listed = cachedMaps(f);  // what the list falls back to offline
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, created.id);

  MindMap edited = created;
  edited.name = QStringLiteral("Quay web");
  await(MindMapActions::updateMindMap(f.ref(), edited));
  // The second update of the same map replaces its cached entry rather than adding one, so the
  // list keeps one map with the last nodeCount.
  edited.nodeCount = 3;
  await(MindMapActions::updateMindMap(f.ref(), edited));
  ASSERT_EQ(cachedMaps(f).size(), 1u);
  EXPECT_EQ(cachedMaps(f)[0].nodeCount, 3);

  MindMap unknown = sampleMap("Elsewhere");  // not in the list: queued, the cache untouched
  await(MindMapActions::updateMindMap(f.ref(), unknown));
  EXPECT_EQ(cachedMaps(f).size(), 1u);

  const auto queued = f.stored();
  ASSERT_GE(queued.size(), 2u);
  EXPECT_TRUE(queued[0].id.endsWith("_create_mind_map"));
  const Json payload = queued[0].payloadJson();
  // The id made offline travels as tempId beside the map; the map's own JSON, a string inside the
  // payload, leaves the id out.
  EXPECT_EQ(payload["tempId"], created.id.toString().toStdString());
  EXPECT_FALSE(parseJson(QByteArray::fromStdString(payload["mindMapJson"].get<std::string>())).contains("id"));
  int updatesOfCreated = 0;
  for (const auto& entry : OperationQueue::compact(queued)) {
    // Entries are matched by id because the unknown map has queued an update as well, which must
    // not be counted.
    if (entry.id.endsWith("_update_mind_map") && entry.payloadJson()["id"] == created.id.toString().toStdString())
      ++updatesOfCreated;
  }
  EXPECT_EQ(updatesOfCreated, 1);  // two updates of one map compact to the last

  await(MindMapActions::deleteMindMap(f.ref(), edited));
  EXPECT_TRUE(cachedMaps(f).empty());
  EXPECT_TRUE(f.stored().back().id.endsWith("_delete_mind_map"));
  EXPECT_TRUE(log.lines.isEmpty());  // no events offline
}

// The switch starts on in a fresh fixture. Turning it off shows at once and writes the preference,
// and the choice is still there after a restart.
TEST(MindMapStore, AutoSaveSwitchReadsAndStoresThePreference) {
  ManuscriptFixture f;
  EXPECT_TRUE(f.c().read(mindMapAutoSaveProvider));
  f.c().notifier(mindMapAutoSaveProvider).setEnabled(false);
  EXPECT_FALSE(f.c().read(mindMapAutoSaveProvider));
  EXPECT_EQ(f.prefs.getBool("mind_map_auto_save_enabled"), false);
  f.restart();
  EXPECT_FALSE(f.c().read(mindMapAutoSaveProvider));
}

}  // namespace
}  // namespace qv::test
