/*
 * Covers the client's planning calls: plots and their threads, tasks, world nodes, timelines,
 * mentions and the research board. The table test fixes the request bodies, with records encoded
 * beforehand and spliced in. The fixture test starts from one project and its first scene, creates
 * a plot, a thread cell, a world node and a mention through the client, and checks them against
 * the server's store. A final test injects a plain false through a FakeServer.
 */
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
#include "tests/server/server_fixture.h"
#include "client/protocol/definitions/new_plot_request.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/link_metadata.h"
#include "client/protocol/definitions/plot_thread.h"
#include "client/protocol/definitions/task.h"

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

TEST(PlanningEndpoints, SendTheirParametersInOrderWithConstantsAndNulls) {
  // The records are encoded once, below, and the lambdas capture them by reference, so the sent
  // and the expected JSON come from the same objects. They must not be changed between the
  // encoding and the table.
  TimelineEvent event{};
  event.timelineId = id1();
  event.title = QStringLiteral("Storm");
  event.createdAt = Timestamp::fromMillis(0);
  WorldNodeMention mention{};
  mention.worldNodeId = id1();
  mention.sceneId = id2();
  mention.projectId = id3();
  mention.charOffset = 4;
  // The length fits the matched text: "Elinor" has 6 characters.
  mention.charLength = 6;
  mention.matchedText = QStringLiteral("Elinor");
  mention.updatedAt = Timestamp::fromMillis(0);
  WorldNodeTemplate copy{};
  copy.name = QStringLiteral("Copy of Character");
  copy.type = WorldNodeType::character;
  const QByteArray eventJson = dumpJson(toJson(event));
  const QByteArray mentionJson = dumpJson(toJson(mention));
  const QByteArray templateJson = dumpJson(toJson(copy));
  // This cannot be left to the table: its expected body is built from the same templateJson, so an
  // id slipping into the encoding would appear on both sides and go unnoticed.
  ASSERT_FALSE(templateJson.contains("\"id\"")) << "a new template goes out without an id";

  // The plot lists must ask for includeArchived as false when the caller says nothing. getTasks
  // sends its one argument as authorProfileId, although linkedEntityId comes first in the body and
  // is null. An empty note in setCell stays "" and does not become null, while a missing book or
  // parent is null. The address in scrapeMetadata keeps its & unescaped.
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
         // Two lists of ids stand side by side, so they are given different lengths and contents;
         // swapping them would change the body. The order inside the second list, id3 before id1,
         // must be kept.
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

// What the server answers, decoded, is what it stored.
class PlanningAnswers : public LocalServerTest {};

TEST_F(PlanningAnswers, EachKindOfResultDecodesAsTheServerStoredIt) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  // Relies on the helper's project coming back as a full tree down to a scene. The scene is needed
  // later for the thread cell and the mention.
  const Scene scene = project.books->front().drafts->front().chapters->front().scenes->front();

  // A freshly minted id matches no plot, and the answer is an empty optional, not an exception.
  EXPECT_FALSE(await(ada->client->plot.getPlot(Uuid::mint())).has_value()) << "no such plot";
  NewPlotRequest request{};
  request.projectId = project.id;
  request.name = QStringLiteral("Heist");
  const Plot made = await(ada->client->plot.createPlotFromRequest(request));
  // Read back with a second call instead of using the created plot, so the lookup by id is tested
  // against the store too.
  const auto found = await(ada->client->plot.getPlot(made.id));
  ASSERT_TRUE(found.has_value());
  const auto storedPlot = server.store().record(QStringLiteral("Plot"), made.id.toString());
  ASSERT_TRUE(storedPlot.has_value());
  EXPECT_EQ(found->name, QStringLiteral("Heist"));
  EXPECT_EQ(found->projectId, project.id);
  // The plot comes as its tree; without its (still empty) branches it is the stored record.
  Plot trunk = *found;
  // The list is present and empty here, which differs from no list at all. It is therefore reset
  // below and not cleared: an empty list would still be a value in the encoding, and the JSON
  // would not match the stored record.
  EXPECT_TRUE(trunk.chapters.has_value() && trunk.chapters->empty());
  trunk.chapters.reset();
  trunk.books.reset();
  trunk.parts.reset();
  EXPECT_EQ(toJson(trunk), storedPlot->json());

  const PlotThread thread = await(ada->client->plotThread.createThread(project.id, "Love", "#E57373"));
  // A cell is addressed by its thread and its scene, so both have to exist first. The call returns
  // nothing, hence the two reads that follow.
  await(ada->client->plotThread.setCell(thread.id, scene.id, "They meet."));
  // The client asks for cells by project, the store finds them by thread. One cell on each side,
  // with equal JSON, shows that both routes reach the same record.
  const auto cells = await(ada->client->plotThread.getCells(project.id));
  const auto storedCells = server.store().children(QStringLiteral("PlotThreadCell"), thread.id.toString());
  ASSERT_EQ(cells.size(), 1u);
  ASSERT_EQ(storedCells.size(), 1u);
  EXPECT_EQ(toJson(cells[0]), storedCells[0].json());
  EXPECT_EQ(cells[0].note, QStringLiteral("They meet."));

  WorldNode elinor{};
  elinor.projectId = project.id;
  elinor.name = QStringLiteral("Elinor Vask");
  elinor.type = WorldNodeType::character;
  // Starts at 0 so that the 3 found after the move can come from moveNode alone.
  elinor.sortOrder = 0;
  elinor.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  const WorldNode node = await(ada->client->world.createNode(elinor));
  EXPECT_TRUE(await(ada->client->world.moveNode(node.id, {}, 3)));
  // The move answers with a mere true, so the new position is taken from the stored node.
  EXPECT_EQ(fromJson<WorldNode>(server.store().record(QStringLiteral("WorldNode"), node.id.toString())->json()).sortOrder, 3);

  WorldNodeMention mention{};
  mention.worldNodeId = node.id;
  // The scene is named here and again as the first argument of syncMentions; the two must agree
  // for the mention to belong to the scene being synchronised.
  mention.sceneId = scene.id;
  mention.projectId = project.id;
  mention.charOffset = 4;
  mention.charLength = 6;
  mention.matchedText = QStringLiteral("Elinor");
  mention.updatedAt = Timestamp::fromMillis(1'700'000'000'000);
  await(ada->client->worldNodeMention.syncMentions(scene.id, {mention}));
  // Asks in the other direction from syncMentions, from the node to the scenes that mention it, so
  // the stored link is tested and not just the call's success.
  const auto scenes = await(ada->client->worldNodeMention.getMentionedScenes(node.id));
  ASSERT_EQ(scenes.size(), 1u);
  // The scene comes back as a full record, equal to the stored one, and not as a bare id.
  EXPECT_EQ(toJson(scenes[0]), server.store().record(QStringLiteral("Scene"), scene.id.toString())->json());
}

// A false the server never answers (it refuses a move it cannot make), injected by the double: read as
// false, not as a failure.
TEST(PlanningEndpoints, AFalseResultIsReadAsFalse) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  // The body is a bare JSON false. Should the client take it for a failure and throw, the check
  // below would fail too, since it needs a returned value.
  server.expect("world", "moveNode", Reply::json("false"));
  EXPECT_FALSE(await(client.world.moveNode(id1(), id2(), 0)));
}

}  // namespace
}  // namespace qvtest
