// The research board store over the local server behind the double, which keeps the boards. Faults
// only: writes answered 500 and a delete answered false, which the local server never sends.

#include "studio/planning/research_board/research_board_actions.h"

#include "studio/events/app_event_bus.h"
#include "studio/planning/research_board/research_board_auto_save_notifier.h"
#include "studio/planning/research_board/research_notes_board_maker.h"
#include "studio/providers/research_board_provider.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::await;
using qvtest::FakeServer;
using Reply = FakeServer::Reply;

// Fixed so that expected payloads can spell the id out. Boards made by board() share it unless a
// test passes another one.
const Uuid kBoardId = fixedId("b0a2d000-0000-4000-8000-000000000001");

// The content is a JSON text with two empty lists, and the creation time is a constant, so two
// boards built alike also serialise alike and can be compared as JSON.
ResearchBoard board(const char* name, Uuid id = kBoardId) {
  ResearchBoard b{};
  b.id = id;
  b.projectId = kProjectId;
  b.name = QString::fromLatin1(name);
  b.content = QStringLiteral(R"({"elements":[],"connections":[]})");
  b.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return b;
}

// Faults only: failed writes and a delete answered false.
struct BoardStore : ManuscriptFixture {
  QStringList events;
  // The bus outlives the fixture and this callback writes into `events` through `this`, so the
  // destructor has to cancel the subscription before the members go.
  AppEventSubscription subscription = appEventBus().subscribe([this](const AppEventPtr& e) { events << e->text(); });
  ~BoardStore() { subscription.cancel(); }

  // Goes through the provider, so a server call is made only when no loaded value stands. The
  // tests call this before and after a write and read from listCalls() whether the write made the
  // list reload.
  std::vector<ResearchBoard> boards() { return await(container->future(researchBoardsProvider(kProjectId))); }
  int listCalls() { return int(server.callsOf("researchBoard", "getResearchBoardsForProject").size()); }
  // Reads the stored text itself, past the provider. A missing entry and a stored empty list both
  // come back as an empty vector.
  std::vector<ResearchBoard> cached() {
    const auto text = await(cache.get(CK::researchBoards(kProjectId)));
    std::vector<ResearchBoard> out;
    if (text)
      for (const Json& item : parseJson(text->toUtf8())) out.push_back(fromJson<ResearchBoard>(item));
    return out;
  }
  // The project's boards, made through the local server's create call; the server answers the board
  // calls from then on.
  void serveList(const std::vector<ResearchBoard>& list) {
    // Each board names this project, so the project is put in place before the first create.
    backing.ensureProject(kProjectId.toString());
    for (const ResearchBoard& b : list) {
      Json args = Json::object();
      args["researchBoard"] = toJson(b);
      // Seeding calls the backing directly and not through the double, so it never appears in
      // server.callsOf(); the tests can count the studio's own calls from zero.
      EXPECT_TRUE(backing.call(QStringLiteral("researchBoard"), QStringLiteral("createResearchBoard"), args));
    }
    for (const char* method : {"getResearchBoardsForProject", "createResearchBoard", "updateResearchBoard",
                               "deleteResearchBoard"})
      backing.route(QStringLiteral("researchBoard"), QString::fromLatin1(method), {});
  }
  // The boards as the server holds them.
  std::vector<ResearchBoard> storedBoards() {
    // Also asked of the backing directly, so looking at the stored boards between two steps leaves
    // listCalls() unchanged. A refused call reads as an empty list.
    const Json listed = backing
                            .call(QStringLiteral("researchBoard"), QStringLiteral("getResearchBoardsForProject"),
                                  Json{{"projectId", kProjectId.toString().toStdString()}})
                            .value_or(Json::array());
    std::vector<ResearchBoard> out;
    for (const Json& item : listed) out.push_back(fromJson<ResearchBoard>(item));
    return out;
  }
  // Bound to the `server` of the base fixture, which is constructed before this member.
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
};

QStringList names(const std::vector<ResearchBoard>& boards) {
  QStringList out;
  for (const auto& b : boards) out << b.name;
  return out;
}

TEST(ResearchBoardStore, ListLoadsFromTheServerAndNoProjectAsksNothing) {
  BoardStore f;
  f.serveList({board("Harbour")});
  EXPECT_TRUE(await(f.container->future(researchBoardsProvider(std::nullopt))).empty());
  // Has to be checked before boards() below, which makes the first real list call.
  EXPECT_EQ(f.listCalls(), 0);
  EXPECT_EQ(names(f.boards()), QStringList{"Harbour"});
  EXPECT_EQ(names(f.cached()), QStringList{"Harbour"});  // kept for offline use
}

TEST(ResearchBoardStore, OnlineWritesReturnTheServersBoardFireOneEventAndRefreshTheList) {
  BoardStore f;
  f.serveList({});
  // The first load is list call 1. Each write below is followed by another boards(), and the count
  // rises by one each time because the write dropped the loaded list: 2 after the create, 3 after
  // the rename, 4 and 5 after the two deletes.
  f.boards();
  const ResearchBoard created = await(ResearchBoardActions::createResearchBoard(f.ref(), board("Harbour")));
  ASSERT_EQ(f.storedBoards().size(), 1u);
  // Comparing the whole JSON covers every serialised field, including any the server filled in
  // itself.
  EXPECT_EQ(toJson(created), toJson(f.storedBoards()[0])) << "the board the server stored";
  EXPECT_EQ(parseJson(f.server.callsOf("researchBoard", "createResearchBoard").at(0).raw)["researchBoard"]["name"],
            "Harbour");
  f.boards();
  EXPECT_EQ(f.listCalls(), 2);

  ResearchBoard renamed = created;
  renamed.name = QStringLiteral("Quay");
  const ResearchBoard saved = await(ResearchBoardActions::updateResearchBoard(f.ref(), renamed));
  ASSERT_EQ(f.storedBoards().size(), 1u);
  EXPECT_EQ(toJson(saved), toJson(f.storedBoards()[0]));
  EXPECT_EQ(saved.name, QStringLiteral("Quay"));
  f.boards();
  EXPECT_EQ(f.listCalls(), 3);

  await(ResearchBoardActions::deleteResearchBoard(f.ref(), saved));
  EXPECT_TRUE(f.storedBoards().empty());
  f.boards();
  EXPECT_EQ(f.listCalls(), 4);
  // A delete answered with false still counts as done: the answer is not looked at.
  f.serveList({board("Lighthouse")});
  // An expected reply is used in place of the routed answer for the next matching call, so the
  // backing never sees this delete.
  f.server.expect("researchBoard", "deleteResearchBoard", Reply::json("false"));
  await(ResearchBoardActions::deleteResearchBoard(f.ref(), board("Lighthouse")));
  f.boards();
  EXPECT_EQ(f.listCalls(), 5);
  // The whole list is compared, so a second event for one write, or one out of order, fails here
  // too. The texts carry the name the board had at that moment: the delete says Quay, not Harbour.
  EXPECT_EQ(f.events, (QStringList{"Created research board \"Harbour\"", "Saved research board \"Quay\"",
                                   "Deleted research board \"Quay\"", "Deleted research board \"Lighthouse\""}));
  // stored() gives the entries of the offline queue; a write that went to the server leaves none
  // behind.
  EXPECT_TRUE(f.stored().empty());
}

TEST(ResearchBoardStore, BeforeTheFirstConnectivityResultWritesGoOnline) {
  BoardStore f;
  // Set before restart(), so the restarted studio comes up with no connectivity result at all,
  // which is neither online nor offline.
  f.connectivity->result = std::nullopt;
  f.restart();
  f.serveList({board("Harbour")});
  ResearchBoard renamed = board("Harbour");
  renamed.name = QStringLiteral("Harbour at dusk");
  await(ResearchBoardActions::updateResearchBoard(f.ref(), renamed));
  ASSERT_EQ(f.storedBoards().size(), 1u);
  EXPECT_EQ(f.storedBoards()[0].name, QStringLiteral("Harbour at dusk"));
  // One recorded call and an empty queue together show that the write was sent at once and not
  // also kept for later.
  EXPECT_EQ(f.server.callsOf("researchBoard", "updateResearchBoard").size(), 1);
  EXPECT_TRUE(f.stored().empty());
}

TEST(ResearchBoardStore, AFailedOnlineWriteIsLoggedAndPassedOnAndADeleteStillRefreshesTheList) {
  BoardStore f;
  f.serveList({board("Harbour")});
  f.boards();
  // Qt takes the message handler as a plain function pointer, so the lambda cannot capture and the
  // list has to be static. It is cleared because a static keeps its lines when the test is
  // repeated in one process.
  static QStringList logged;
  logged.clear();
  const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    logged << text;
  });
  // Each 500 is set up just before the write it is meant for. The EXPECT_ANY_THROW checks catch
  // the error and let the test run on, so the previous message handler is put back below.
  f.server.expect("researchBoard", "deleteResearchBoard", Reply::statusOnly(500, "{}"));
  EXPECT_ANY_THROW(await(ResearchBoardActions::deleteResearchBoard(f.ref(), board("Harbour"))));
  f.server.expect("researchBoard", "createResearchBoard", Reply::statusOnly(500, "{}"));
  EXPECT_ANY_THROW(await(ResearchBoardActions::createResearchBoard(f.ref(), board("Quay"))));
  qInstallMessageHandler(previous);
  f.boards();
  // The load at the top was call 1; the reload after the two failed writes is call 2.
  EXPECT_EQ(f.listCalls(), 2);  // after the failed delete only
  // Filtering on the prefix keeps unrelated log lines out of the count. The order follows the
  // calls: delete first, then create.
  ASSERT_EQ(logged.filter("Error ").size(), 2);
  EXPECT_TRUE(logged.filter("Error ")[0].startsWith("Error deleting research board: "));
  EXPECT_TRUE(logged.filter("Error ")[1].startsWith("Error creating research board: "));
  EXPECT_TRUE(f.events.isEmpty());
  // The refused delete left the server's board alone, so the reload writes Harbour back to the
  // cache.
  EXPECT_EQ(names(f.cached()), QStringList{"Harbour"});
  // A write the server refuses is passed on as an error and is not queued for another try.
  EXPECT_TRUE(f.stored().empty());
}

TEST(ResearchBoardStore, OfflineWritesPatchTheCachedListAndQueueExactPayloads) {
  BoardStore f;
  f.serveList({board("Harbour")});
  // Loading once while online fills the cached list, which the offline writes below then patch.
  f.boards();
  f.goOffline();

  // The board passed in carries kBoardId, the same id as the cached Harbour. The offline create
  // gives it a new one, so the two stay apart in the list.
  const ResearchBoard local = await(ResearchBoardActions::createResearchBoard(f.ref(), board("Lighthouse")));
  EXPECT_NE(local.id, kBoardId);
  Json withoutId = toJson(board("Lighthouse"));
  // Only the id may differ from the board passed in. The copy overwrites the old id, so this works
  // while `withoutId` still holds one; it is erased just after, for the payload check further
  // down.
  EXPECT_EQ(toJson(local), [&] {
    Json j = withoutId;
    j["id"] = local.id.toString().toStdString();
    return j;
  }());
  withoutId.erase("id");

  ResearchBoard edited = board("Harbour");
  edited.content = QStringLiteral(R"({"elements":[],"connections":[{"id":"c"}]})");
  EXPECT_EQ(toJson(await(ResearchBoardActions::updateResearchBoard(f.ref(), edited))), toJson(edited));
  // An update of a board the cached list does not hold adds nothing to that list, yet it is queued
  // like the others, as entry 2 below.
  const ResearchBoard stranger = board("Not cached", fixedId("0d0d0000-0000-4000-8000-00000000000d"));
  await(ResearchBoardActions::updateResearchBoard(f.ref(), stranger));
  EXPECT_EQ(names(f.cached()), (QStringList{"Harbour", "Lighthouse"}));
  // The edit replaced Harbour in its old place, index 0, and did not move it behind Lighthouse.
  EXPECT_EQ(f.cached()[0].content, edited.content);

  await(ResearchBoardActions::deleteResearchBoard(f.ref(), edited));
  EXPECT_EQ(names(f.cached()), QStringList{"Lighthouse"});

  const auto entries = f.stored();
  // One entry per write in the order made: create, update, update, delete. The delete of Harbour
  // does not remove the update of Harbour queued before it.
  ASSERT_EQ(entries.size(), 4u);
  const QString project = kProjectId.toString(), boardId = kBoardId.toString();
  const auto text = [](const Json& j) { return QString::fromUtf8(dumpJson(j)); };
  // boardJson is a string that holds JSON, so the record is dumped twice: {"id":"x"} first becomes
  // that text, then "{\"id\":\"x\"}" with its quotes escaped.
  const auto quoted = [&](const Json& record) { return text(Json(dumpJson(record).toStdString())); };
  EXPECT_TRUE(entries[0].id.endsWith("_create_research_board"));
  // Compared as text, so the order of the keys counts as well as their values. The three-argument
  // arg() fills all places in one pass, so a percent sign inside the board's own text is not taken
  // for a place.
  EXPECT_EQ(text(*entries[0].payload), QStringLiteral(R"({"tempId":"%1","projectId":"%2","boardJson":%3})")
                                           .arg(local.id.toString(), project, quoted(withoutId)));
  EXPECT_FALSE(parseJson(QByteArray::fromStdString((*entries[0].payload)["boardJson"].get<std::string>())).contains("id"));
  EXPECT_TRUE(entries[1].id.endsWith("_update_research_board"));
  EXPECT_EQ(text(*entries[1].payload),
            QStringLiteral(R"({"id":"%1","projectId":"%2","boardJson":%3})").arg(boardId, project, quoted(toJson(edited))));
  EXPECT_EQ(text(*entries[2].payload), QStringLiteral(R"({"id":"%1","projectId":"%2","boardJson":%3})")
                                           .arg(stranger.id.toString(), project, quoted(toJson(stranger))));
  EXPECT_TRUE(entries[3].id.endsWith("_delete_research_board"));
  // A delete carries the id alone, without the project or the board.
  EXPECT_EQ(text(*entries[3].payload), QStringLiteral(R"({"id":"%1"})").arg(boardId));
  for (const char* method : {"createResearchBoard", "updateResearchBoard", "deleteResearchBoard"}) {
    EXPECT_TRUE(f.server.callsOf("researchBoard", method).isEmpty()) << method;
  }
  // Events are fired for writes the server has answered; a write that is only queued fires none.
  EXPECT_TRUE(f.events.isEmpty());
}

TEST(ResearchBoardStore, AutoSaveSwitchIsOnUntilTurnedOffAndRemembered) {
  BoardStore f;
  EXPECT_TRUE(f.c().read(researchBoardAutoSaveProvider));
  f.c().notifier(researchBoardAutoSaveProvider).setEnabled(false);
  EXPECT_FALSE(f.c().read(researchBoardAutoSaveProvider));
  // The preference holds an explicit false. Before the switch was touched the provider read as
  // true.
  EXPECT_EQ(f.prefs.getBool("research_board_auto_save_enabled"), std::optional<bool>(false));
  // The restart drops the provider's state but keeps the preferences, so the value read next must
  // come from there.
  f.restart();
  EXPECT_FALSE(f.c().read(researchBoardAutoSaveProvider));
}

// The board of notes another feature asks for (the Scrivener import) is written by the board's own
// model: it reads back as a board of text notes at the asked places.
TEST(ResearchNotesBoardMaker, StoresTheNotesAsABoardOfTextElements) {
  BoardStore f;
  f.serveList({});
  ResearchNotesBoardMaker maker;
  qvtest::await(maker.createNotesBoard(state::SharedRef(f.ref()), kProjectId, QStringLiteral("Saga Research"),
                                       {{QStringLiteral("Tides\n\nHigh at noon"), QPointF(80, 80), QSizeF(250, 160)},
                                        {QStringLiteral("Boats"), QPointF(354, 80), QSizeF(250, 160)}}));
  const auto calls = f.server.callsOf("researchBoard", "createResearchBoard");
  ASSERT_EQ(calls.size(), 1);
  const Json board = parseJson(calls.first().raw).at("researchBoard");
  EXPECT_EQ(board.value("name", Json()), Json("Saga Research"));
  EXPECT_EQ(board.value("projectId", Json()), Json(kProjectId.toString().toStdString()));
  // The content travels as a JSON string inside the board's JSON, so it is taken out as text and
  // read by the model's own deserialiser.
  const ResearchBoardContent content =
      ResearchBoardContent::deserialize(jsonToQString(board.at("content").get<std::string>()));
  ASSERT_EQ(content.elements.size(), 2u);
  EXPECT_TRUE(content.connections.empty());
  EXPECT_EQ(content.elements[0].type, ElementType::text);
  EXPECT_EQ(content.elements[0].content, "Tides\n\nHigh at noon");
  // The place and size asked for, (354, 80) and 250 by 160, come back as one rectangle.
  EXPECT_EQ(content.elements[1].rect(), QRectF(354, 80, 250, 160));
  EXPECT_NE(content.elements[0].id, content.elements[1].id);
  ASSERT_EQ(f.storedBoards().size(), 1u);
  EXPECT_EQ(f.storedBoards()[0].content, jsonToQString(board.at("content").get<std::string>()));
}

}  // namespace
}  // namespace qv::test
