/*
 * Exercises the world node store from provider to server, cache and offline queue. Online, a write
 * goes to the server, fires an event and makes the node list load again; a failed one is logged
 * and thrown. Offline, the same actions patch the cached list and queue an entry for each write.
 * Templates and mentioned scenes go through the same actions but follow rules of their own,
 * checked towards the end.
 */
#include "studio/providers/world_node_store.h"

#include "client/protocol/definitions/world_node_mention.h"
#include "client/protocol/remote_call_exception.h"
#include "studio/local/operation_queue.h"
#include "studio/providers/project_update_rules.h"
#include "tests/studio/planning/world/world_fixture.h"
#include "platform/state/shared_ref.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;
// The local server answers the nodes and templates (world_fixture.h). Faults only: failed loads and writes,
// and a node delete answered false, which the local server never sends, to show a refused delete keeps the list.

QStringList names(const std::vector<WorldNode>& nodes) {
  QStringList out;
  for (const WorldNode& n : nodes) out << n.name;
  return out;
}

// The node travels as JSON text inside the payload's JSON, so it has to be taken out as a string
// and parsed a second time before its fields can be compared.
Json nodeJsonOf(const OperationEntry& entry) {
  return parseJson(QByteArray::fromStdString(entry.payloadJson()["nodeJson"].get<std::string>()));
}

TEST(WorldNodeStore, ListsByTypeAndSearchFollowTheProjectsNodes) {
  ManuscriptFixture f;
  serveNodes(f, {worldNode("Elf Queen"), worldNode("Harbour", WorldNodeType::location), worldNode("half-elf"),
                 worldNode("Dark elf"), worldNode("Elven Woods", WorldNodeType::location)});
  // Without a project the list is empty rather than an error, so a view may ask before a project
  // is chosen.
  EXPECT_TRUE(await(f.c().future(worldNodesProvider(std::nullopt))).empty());
  EXPECT_EQ(names(await(f.c().future(worldNodesProvider(kProjectId)))).size(), 5);
  EXPECT_EQ(cachedNodes(f).size(), 5u) << "a successful load is cached";
  // The typed lists are filters over the project's nodes and keep their order: of the five nodes
  // three are characters and two are locations.
  EXPECT_EQ(names(await(f.c().future(characterNodesProvider(kProjectId)))),
            (QStringList{"Elf Queen", "half-elf", "Dark elf"}));
  EXPECT_EQ(names(await(f.c().future(locationNodesProvider(kProjectId)))), (QStringList{"Harbour", "Elven Woods"}));

  struct Case {
    WorldNodeType type;
    QString query;
    QStringList found;
  };
  // The search ignores letter case and matches anywhere in the name, within one type. An empty
  // query finds the whole type. With " elf" the leading blank counts, so "Dark elf" matches while
  // "half-elf" and "Elf Queen" do not.
  const Case cases[] = {
      {WorldNodeType::character, "", {"Elf Queen", "half-elf", "Dark elf"}},
      {WorldNodeType::character, "ELF", {"Elf Queen", "half-elf", "Dark elf"}},
      {WorldNodeType::character, " elf", {"Dark elf"}},  // the query is not trimmed
      {WorldNodeType::character, "queen ", {}},
      {WorldNodeType::location, "elf", {}},  // "Elven" does not contain "elf"
      {WorldNodeType::magic, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query.toStdString());
    EXPECT_EQ(names(await(f.c().future(searchWorldNodesProvider({kProjectId, c.type, c.query})))), c.found);
  }
}

TEST(WorldNodeStore, AListThatNeverLoadsAndWasNeverCachedIsEmpty) {
  ManuscriptFixture f;
  f.server.handle("world", "getAllNodes", [](const FakeServer::Call&) { return Reply::statusOnly(500); });
  // The loader's three attempts with their waits are checked in the fetch-with-cache tests over a fake
  // call. Here the replies cross a real socket while the test moves the fake clock, so the clock stays
  // put until the first attempt has reached the server (on a loaded machine it could otherwise time the
  // attempt out first): the store's part is that the list ends empty after reaching the server.
  auto load = f.c().future(characterNodesProvider(kProjectId));
  ASSERT_TRUE(pumpUntil([&] { return !f.server.callsOf("world", "getAllNodes").empty(); }));
  // The clock has to be moved while waiting, because the loader pauses between its attempts and a
  // plain await would leave the fake clock standing.
  EXPECT_TRUE(awaitAdvancing(f, std::move(load)).empty());
}

TEST(WorldNodeStore, OnlineWritesReachTheServerFireEventsAndReloadTheList) {
  ManuscriptFixture f;
  WorldNode stored = worldNode("Mirela");
  serveNodes(f, {stored});
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  backing.route(QStringLiteral("world"), QStringLiteral("createNode"), {});
  backing.route(QStringLiteral("world"), QStringLiteral("updateNode"), {});
  // A delete the double answers with a plain false in front of the server, until told otherwise.
  bool answer = false;
  // An empty optional hands the call on to the local server, while a reply ends it here. The
  // handler holds answer by reference, so changing the variable later switches the behaviour
  // without a new route.
  backing.route(QStringLiteral("world"), QStringLiteral("deleteNode"), [&](const FakeServer::Call&) -> std::optional<Reply> {
    if (!answer) return Reply::json("false");
    return std::nullopt;
  });
  await(f.c().future(worldNodesProvider(kProjectId)));
  // The test does not read the provider again after this, so the reloads counted below depend on
  // this listener keeping the list in use.
  auto listed = f.c().listen(worldNodesProvider(kProjectId), [](const auto*, const auto&) {});
  const auto loads = [&] { return f.server.callsOf("world", "getAllNodes").size(); };
  // Asks the local server directly, past the client, so looking at the stored names adds nothing
  // to loads(). That keeps the counts exact: one first load and three reloads make four. The
  // lambda hides the function of the same name above.
  const auto names = [&] {
    QStringList out;
    const Json listed = backing
                            .call(QStringLiteral("world"), QStringLiteral("getAllNodes"),
                                  Json{{"projectId", kProjectId.toString().toStdString()}})
                            .value_or(Json::array());
    for (const Json& node : listed) out << QString::fromStdString(node.at("name").get<std::string>());
    return out;
  };

  EventLog log;
  const WorldNode draft = worldNode("Lantern Quay", WorldNodeType::location);
  const WorldNode made = await(WorldBuilderActions::createNode(f.ref(), draft));
  EXPECT_EQ(made.id, draft.id) << "the node the server stored";
  EXPECT_EQ(names(), (QStringList{"Mirela", "Lantern Quay"}));
  // The reload runs after the write has returned, so the test waits for the count instead of
  // checking it at once.
  ASSERT_TRUE(pumpUntil([&] { return loads() == 2; })) << "the list loads again after a create";
  stored.name = QStringLiteral("Mirela Vos");
  await(WorldBuilderActions::updateNode(f.ref(), stored));
  EXPECT_EQ(names(), (QStringList{"Mirela Vos", "Lantern Quay"}));
  ASSERT_TRUE(pumpUntil([&] { return loads() == 3; }));

  EXPECT_FALSE(await(WorldBuilderActions::deleteNode(f.ref(), stored)));
  // Waits until no call is left open; a reload wrongly started by the refused delete would
  // otherwise be missed by the count on the next line.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(loads(), 3) << "a refused delete leaves the list as loaded";
  answer = true;
  EXPECT_TRUE(await(WorldBuilderActions::deleteNode(f.ref(), stored)));
  EXPECT_EQ(names(), QStringList{"Lantern Quay"});
  ASSERT_TRUE(pumpUntil([&] { return loads() == 4; }));
  // Four writes ran but three lines are expected: the refused delete fires no event.
  EXPECT_EQ(log.lines, (QStringList{"Created world node \"Lantern Quay\"", "Updated world node \"Mirela Vos\"",
                                    "Deleted world node \"Mirela Vos\""}));
  // The operation queue stays empty, since writes that reach the server leave nothing to send
  // later.
  EXPECT_TRUE(f.stored().empty());
}

TEST(WorldNodeStore, OnlineFailuresAreLoggedAndPassedOnNeverQueued) {
  ManuscriptFixture f;
  struct Case {
    const char* method;
    const char* line;
    // The actions return different types, two a node and one a bool. Wrapping them in ended gives
    // every row the same void task, and the exception still comes through to the await.
    std::function<QCoro::Task<void>(state::Ref&)> run;
  };
  const WorldNode node = worldNode("Mirela");
  const Case cases[] = {
      {"createNode", "log Error creating world node: ",
       [&](state::SharedRef r) { return qvtest::ended(WorldBuilderActions::createNode(r, node)); }},
      {"updateNode", "log Error updating world node: ",
       [&](state::SharedRef r) { return qvtest::ended(WorldBuilderActions::updateNode(r, node)); }},
      {"deleteNode", "log Error deleting world node: ",
       [&](state::SharedRef r) { return qvtest::ended(WorldBuilderActions::deleteNode(r, node)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    f.server.handle("world", c.method, [](const FakeServer::Call&) { return Reply::statusOnly(500); });
    // A new log for each case, so that exactly one line can be demanded below.
    EventLog log;
    EXPECT_THROW(await(c.run(f.ref())), RemoteCallException);
    // One line in total also shows that a failed write does not fire its created, updated or
    // deleted event.
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith(c.line)) << log.lines[0].toStdString();
    EXPECT_TRUE(log.lines[0].endsWith(", <no stack>"));
  }
  // A failure while online must not turn into an offline write: nothing is queued and the cached
  // list gets no node.
  EXPECT_TRUE(f.stored().empty());
  EXPECT_TRUE(cachedNodes(f).empty());
}

TEST(WorldNodeStore, OfflineWritesPatchTheCachedListAndQueueTheTabledEntries) {
  ManuscriptFixture f;
  const WorldNode known = worldNode("Harbour", WorldNodeType::location);
  serveNodes(f, {known});
  // The list has to be loaded while the server still answers, as this load fills the cache that
  // the offline writes patch.
  await(f.c().future(worldNodesProvider(kProjectId)));
  f.goOffline();

  EventLog log;
  WorldNode fresh = worldNode("Mirela");
  fresh.tags = std::vector<QString>{"hero"};
  const WorldNode created = await(WorldBuilderActions::createNode(f.ref(), fresh));
  // The temporary id replaces the draft's id. Later offline writes must use the returned node, as
  // the rename below does, or they would not find the cached entry.
  EXPECT_NE(created.id, fresh.id) << "the copy gets a temporary id of its own";
  EXPECT_EQ(created.tags, fresh.tags);
  EXPECT_EQ(names(cachedNodes(f)), (QStringList{"Harbour", "Mirela"}));
  EXPECT_EQ(cachedNodes(f)[1].id, created.id);
  EXPECT_EQ(log.lines, (QStringList{"Created world node \"Mirela\""})) << "creating offline still fires";

  WorldNode renamed = created;
  renamed.name = "Mirela Vos";
  EXPECT_EQ(await(WorldBuilderActions::updateNode(f.ref(), renamed)).name, "Mirela Vos");
  // This node is in neither the server's list nor the cache. Its update leaves the cached names
  // alone but is queued all the same.
  const WorldNode stranger = worldNode("Nobody cached");
  await(WorldBuilderActions::updateNode(f.ref(), stranger));
  EXPECT_EQ(names(cachedNodes(f)), (QStringList{"Harbour", "Mirela Vos"})) << "an unknown node changes no entry";
  EXPECT_TRUE(await(WorldBuilderActions::deleteNode(f.ref(), known)));
  EXPECT_EQ(names(cachedNodes(f)), (QStringList{"Mirela Vos"}));
  EXPECT_EQ(log.lines.size(), 1) << "updates and deletes fire nothing offline";
  // With the list call failing, the names can come only from the cache. The wait moves the clock
  // because the loader tries more than once.
  f.server.handle("world", "getAllNodes", [](const FakeServer::Call&) { return Reply::statusOnly(503); });
  EXPECT_EQ(names(awaitAdvancing(f, f.c().future(worldNodesProvider(kProjectId)))), (QStringList{"Mirela Vos"}))
      << "the reloaded list falls back to the patched cache";

  const auto queued = f.stored();
  // One entry for each write, in the order they were made: the create, the rename, the update of
  // the uncached node and the delete.
  ASSERT_EQ(queued.size(), 4u);
  EXPECT_TRUE(queued[0].id.endsWith("_create_world_node"));
  EXPECT_EQ(queued[0].type, OpType::createWorldNode);
  const Json create = queued[0].payloadJson();
  // The temporary id stands beside the node's JSON and not in it, so the create entry carries no
  // id that could be taken for a real one.
  EXPECT_EQ(create["tempId"], created.id.toString().toStdString());
  EXPECT_EQ(create["projectId"], kProjectId.toString().toStdString());
  const Json createdJson = nodeJsonOf(queued[0]);
  EXPECT_FALSE(createdJson.contains("id"));
  EXPECT_EQ(createdJson.begin().key(), "__className__");
  // The queued create keeps the first name. The rename to "Mirela Vos" is an entry of its own and
  // is not merged into the create before it.
  EXPECT_EQ(createdJson["name"], "Mirela");

  EXPECT_TRUE(queued[1].id.endsWith("_update_world_node"));
  // The update names the node by the same temporary id as the create's tempId, which is what ties
  // the two entries together.
  EXPECT_EQ(queued[1].payloadJson()["id"], created.id.toString().toStdString());
  EXPECT_EQ(nodeJsonOf(queued[1])["id"], created.id.toString().toStdString());
  EXPECT_EQ(nodeJsonOf(queued[2])["name"], "Nobody cached") << "queued although not cached";
  EXPECT_TRUE(queued[3].id.endsWith("_delete_world_node"));
  EXPECT_EQ(queued[3].payloadJson()["id"], known.id.toString().toStdString());
  // The delete carries the project as well as the node id.
  EXPECT_EQ(queued[3].payloadJson()["projectId"], kProjectId.toString().toStdString());
  // Each entry's payload must have the shape that its operation type demands, whichever action
  // built it.
  for (const OperationEntry& entry : queued) EXPECT_TRUE(OperationEntry::payloadMatches(entry.type, entry.payloadJson()));
}

TEST(WorldNodeStore, TemplatesComeOnceThenFromTheCacheAndTheirWritesReloadNothing) {
  ManuscriptFixture f;
  const WorldNodeTemplate hero = nodeTemplate("Hero", WorldNodeType::character, {templateField("eye_color", "Eye colour")});
  // One failing reply is enough here, because the template load makes a single attempt. For the
  // same reason a plain await does, without moving the clock.
  f.server.expect("world", "getTemplates", Reply::statusOnly(500));
  EXPECT_TRUE(await(f.c().future(worldNodeTemplatesProvider(kProjectId))).empty()) << "nothing cached yet";
  EXPECT_EQ(f.server.callsOf("world", "getTemplates").size(), 1) << "one attempt, no retries";

  serveTemplates(f, {hero});
  // The provider has already settled on the empty list, so it must be invalidated before it asks
  // the server again.
  f.c().ref().invalidate(worldNodeTemplatesProvider);
  const auto listed = await(f.c().future(worldNodeTemplatesProvider(kProjectId)));
  ASSERT_EQ(listed.size(), 6u) << "the server's five built-in templates, then the project's own";
  EXPECT_EQ(listed.back().name, "Hero");
  // From here on the server fails, so the equal list that follows must come from what the previous
  // load cached, fields included.
  f.server.handle("world", "getTemplates", [](const FakeServer::Call&) { return Reply::statusOnly(500); });
  f.c().ref().invalidate(worldNodeTemplatesProvider);
  const auto fallback = await(f.c().future(worldNodeTemplatesProvider(kProjectId)));
  ASSERT_EQ(fallback.size(), listed.size());
  EXPECT_EQ(fallback.back().id, hero.id);
  EXPECT_EQ(fallback.back().fields[0].name, "eye_color");
  EXPECT_THROW(await(WorldBuilderActions::getTemplates(f.ref(), kProjectId)), RemoteCallException)
      << "getTemplates asks the server only";

  // The log starts after the failed getTemplates call above, which keeps that failure out of the
  // two lines counted at the end.
  EventLog log;
  WorldNodeTemplate unsaved = hero;
  // Clearing the id is what makes this a new template. The copy still has Hero's project, type and
  // fields, so the name is changed to tell the two apart in the store.
  unsaved.id.reset();
  unsaved.name = QStringLiteral("Hero again");
  const WorldNodeTemplate saved = await(WorldBuilderActions::saveTemplate(f.ref(), unsaved));
  ASSERT_TRUE(saved.id);
  EXPECT_NE(saved.id, hero.id) << "a template sent without id is a new one";
  QStringList storedNames;
  // Reads what the server has stored, which still works although the getTemplates call is set to
  // fail.
  for (const WorldNodeTemplate& t : storedTemplates(f)) storedNames << t.name;
  EXPECT_EQ(storedNames.count("Hero again"), 1);
  EXPECT_EQ(storedNames.count("Hero"), 1);
  const WorldNodeTemplate builtIn = listed.front();
  // A template without a project is a built-in one; this guards the next check against picking one
  // of the project's own.
  ASSERT_FALSE(builtIn.projectId);
  EXPECT_FALSE(await(WorldBuilderActions::deleteTemplate(f.ref(), builtIn))) << "the server keeps its built-in ones";
  EXPECT_THROW(await(WorldBuilderActions::deleteTemplate(f.ref(), unsaved)), ArgumentError);
  EXPECT_EQ(f.server.callsOf("world", "deleteTemplate").size(), 1) << "a template without id is never sent";
  // One save and two deletes ran, yet there are two lines: one for the save and one for the delete
  // that ended in an error.
  ASSERT_EQ(log.lines.size(), 2);
  EXPECT_EQ(log.lines[0], "Saved world node template \"Hero again\"");
  EXPECT_TRUE(log.lines[1].startsWith("log Error deleting world node template: "));
}

TEST(WorldNodeStore, MentionedScenesNeedSomeoneSignedIn) {
  ManuscriptFixture f;
  const WorldNode keeper = worldNode("The Keeper");
  serveNodes(f, {keeper});
  WorldNodeMention mention;
  mention.worldNodeId = keeper.id;
  mention.sceneId = kSceneId;
  mention.projectId = kProjectId;
  mention.charOffset = 0;
  // Six characters from offset 0, the length of "Keeper", so the range and the matched text agree.
  mention.charLength = 6;
  mention.matchedText = QStringLiteral("Keeper");
  mention.updatedAt = Timestamp::fromMillis(1'700'000'000'000);
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  Json args = Json::object();
  args["sceneId"] = kSceneId.toString().toStdString();
  args["mentions"] = Json::array();
  args["mentions"].push_back(toJson(mention));
  // The mention is put straight into the local server, so the client's own calls counted below are
  // only those for the scenes.
  ASSERT_TRUE(backing.call(QStringLiteral("worldNodeMention"), QStringLiteral("syncMentions"), args));
  backing.route(QStringLiteral("worldNodeMention"), QStringLiteral("getMentionedScenes"), {});

  const auto scenes = await(WorldBuilderActions::getMentionedScenes(f.ref(), keeper.id));
  ASSERT_EQ(scenes.size(), 1u);
  EXPECT_EQ(scenes[0].id, kSceneId);
  EXPECT_EQ(scenes[0].title, "Arrival");
  // Dropping the app context stands for being signed out. The answer is then an empty list and not
  // an error, and the call count of one shows that no request was sent.
  f.appContext.reset();
  EXPECT_TRUE(await(WorldBuilderActions::getMentionedScenes(f.ref(), keeper.id)).empty());
  EXPECT_EQ(f.server.callsOf("worldNodeMention", "getMentionedScenes").size(), 1);
}

TEST(WorldNodeStore, ANoticeOfAChangedNodeReloadsTheList) {
  ManuscriptFixture f;
  serveNodes(f, {worldNode("Mirela")});
  await(f.c().future(worldNodesProvider(kProjectId)));
  // The target must have a refresh rule; without one the invalidation below would have nothing to
  // act on.
  ASSERT_NE(updateTargetRefresh(UpdateTarget::worldNodes), nullptr);
  f.c().read(projectUpdateProvidersProvider)->invalidate(f.ref(), UpdateTarget::worldNodes, std::nullopt);
  // Nobody listens to the list here, so this second await asks for it. Two calls prove that the
  // notice dropped the loaded list, which would otherwise have been returned again.
  await(f.c().future(worldNodesProvider(kProjectId)));
  EXPECT_EQ(f.server.callsOf("world", "getAllNodes").size(), 2);
}

}  // namespace
}  // namespace qv::test
