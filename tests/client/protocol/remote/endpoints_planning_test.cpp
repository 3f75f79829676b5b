#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/plot_thread_cell.h"
#include "client/protocol/definitions/scene.h"
#include "client/protocol/definitions/timeline_event.h"
#include "client/protocol/definitions/world_node_mention.h"
#include "client/protocol/definitions/world_node_template.h"
#include "client/protocol/definitions/world_node_type.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"
#include "tests/client/protocol/remote/endpoint_wire.h"
#include "client/protocol/definitions/link_metadata.h"
#include "client/protocol/definitions/plot_thread.h"
#include "client/protocol/definitions/task.h"

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

TEST(PlanningEndpoints, SendTheirParametersInOrderWithConstantsAndNulls) {
  TimelineEvent event{};
  event.timelineId = id1();
  event.title = QStringLiteral("Storm");
  event.createdAt = Timestamp::fromMillis(0);
  WorldNodeMention mention{};
  mention.worldNodeId = id1();
  mention.sceneId = id2();
  mention.projectId = id3();
  mention.charOffset = 4;
  mention.charLength = 6;
  mention.matchedText = QStringLiteral("Elinor");
  mention.updatedAt = Timestamp::fromMillis(0);
  WorldNodeTemplate copy{};
  copy.name = QStringLiteral("Copy of Character");
  copy.type = WorldNodeType::character;
  const QByteArray eventJson = dumpJson(toJson(event));
  const QByteArray mentionJson = dumpJson(toJson(mention));
  const QByteArray templateJson = dumpJson(toJson(copy));
  ASSERT_FALSE(templateJson.contains("\"id\"")) << "a new template goes out without an id";

  expectRequests({
      {"plot", "getPlotsForProject", [](Client& c) { return sent(c.plot.getPlotsForProject(id1())); },
       R"({"projectId":")" QV_ID1 R"(","includeArchived":false,"method":"getPlotsForProject"})"},
      {"plot", "getPlotsForBook", [](Client& c) { return sent(c.plot.getPlotsForBook(id2())); },
       R"({"bookId":")" QV_ID2 R"(","includeArchived":false,"method":"getPlotsForBook"})"},
      {"plot", "assignChapterToPart", [](Client& c) { return sent(c.plot.assignChapterToPart(id1(), {})); },
       R"({"chapterId":")" QV_ID1 R"(","partId":null,"method":"assignChapterToPart"})"},
      {"plotThread", "createThread",
       [](Client& c) { return sent(c.plotThread.createThread(id1(), "Love", "#E57373")); },
       R"({"projectId":")" QV_ID1 R"(","bookId":null,"name":"Love","color":"#E57373","method":"createThread"})"},
      {"plotThread", "setCell", [](Client& c) { return sent(c.plotThread.setCell(id1(), id2(), "")); },
       R"({"threadId":")" QV_ID1 R"(","sceneId":")" QV_ID2 R"(","note":"","method":"setCell"})"},
      {"task", "getTasks", [](Client& c) { return sent(c.task.getTasks(id1())); },
       R"({"linkedEntityId":null,"authorProfileId":")" QV_ID1 R"(","method":"getTasks"})"},
      {"world", "moveNode", [](Client& c) { return sent(c.world.moveNode(id1(), {}, 3)); },
       R"({"nodeId":")" QV_ID1 R"(","newParentId":null,"newSortOrder":3,"method":"moveNode"})"},
      {"world", "saveTemplate", [&](Client& c) { return sent(c.world.saveTemplate(copy)); },
       R"({"template":)" + templateJson + R"(,"method":"saveTemplate"})"},
      {"timeline", "createTimelineEvent",
       [&](Client& c) { return sent(c.timeline.createTimelineEvent(event, {}, {})); },
       R"({"event":)" + eventJson + R"(,"sceneIds":[],"worldNodeIds":[],"method":"createTimelineEvent"})"},
      {"timeline", "updateTimelineEvent",
       [&](Client& c) {
         return sent(c.timeline.updateTimelineEvent(event, {id2()}, {id3(), id1()}));
       },
       R"({"event":)" + eventJson +
           R"(,"sceneIds":[")" QV_ID2 R"("],"worldNodeIds":[")" QV_ID3 R"(",")" QV_ID1
           R"("],"method":"updateTimelineEvent"})"},
      {"worldNodeMention", "syncMentions",
       [&](Client& c) { return sent(c.worldNodeMention.syncMentions(id2(), {mention})); },
       R"({"sceneId":")" QV_ID2 R"(","mentions":[)" + mentionJson + R"(],"method":"syncMentions"})"},
      {"researchBoard", "scrapeMetadata",
       [](Client& c) { return sent(c.researchBoard.scrapeMetadata("https://example.org/a?b=c&d")); },
       R"({"url":"https://example.org/a?b=c&d","method":"scrapeMetadata"})"},
  });
}

TEST(PlanningEndpoints, DecodeEachKindOfResult) {
  FakeServer server;
  Client client(server.apiUrl().toString());

  server.expect("plot", "getPlot", Reply::json("null"));
  EXPECT_FALSE(await(client.plot.getPlot(id1())).has_value());

  Plot plot{};
  plot.projectId = id1();
  plot.name = QStringLiteral("Heist");
  plot.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  server.expect("plot", "getPlot", Reply::json(dumpJson(toJson(plot))));
  const auto found = await(client.plot.getPlot(plot.id));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(toJson(*found), toJson(plot));

  PlotThreadCell cell{};
  cell.threadId = id1();
  cell.sceneId = id2();
  cell.createdAt = Timestamp::fromMillis(0);
  server.expect("plotThread", "getCells", Reply::json("[" + dumpJson(toJson(cell)) + "]"));
  const auto cells = await(client.plotThread.getCells(id1()));
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(toJson(cells[0]), toJson(cell));

  // A delete or move that the server did not do answers false, not a failure.
  server.expect("world", "moveNode", Reply::json("false"));
  EXPECT_FALSE(await(client.world.moveNode(id1(), id2(), 0)));

  // Scenes that mention a node are manuscript scenes.
  Scene scene{};
  scene.chapterId = id1();
  scene.contentId = id2();
  scene.title = QStringLiteral("Arrival");
  scene.sceneNumber = 1;
  scene.sortOrder = 0;
  scene.status = QStringLiteral("draft");
  scene.wordCount = 0;
  scene.createdAt = Timestamp::fromMillis(0);
  server.expect("worldNodeMention", "getMentionedScenes", Reply::json("[" + dumpJson(toJson(scene)) + "]"));
  const auto scenes = await(client.worldNodeMention.getMentionedScenes(id3()));
  ASSERT_EQ(scenes.size(), 1u);
  EXPECT_EQ(scenes[0].title, QStringLiteral("Arrival"));
}

}  // namespace
}  // namespace qvtest
