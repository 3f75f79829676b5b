// The name generator on both roads, the history, the clipboard and names added to the world building:
// over the local server, whose model makes the names and which keeps the history and the world; and over
// the double (NameFixture) for a failed, slow or unread generation and a refused write.

#include "studio/tools/name_generator_screen.h"

#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/events/tool_events.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/snack_bar_host.h"
#include "tests/studio/tools/tools_fixture.h"
#include "tests/studio/tools/tools_over_local_server.h"

#include <nlohmann/json.hpp>

#include <QPlainTextEdit>
#include <QEnterEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeLocalModel;
using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

QByteArray names(const QStringList& list) {
  Json a = Json::array();
  for (const QString& n : list) a.push_back(n.toStdString());
  return dumpJson(a);
}

NameGeneratorHistory historyEntry(const char* id, const char* type, int count, const QStringList& results) {
  NameGeneratorHistory h{};
  h.id = Uuid::parse(QString::fromLatin1(id));
  h.authorId = kProfileId;
  h.nameType = QString::fromLatin1(type);
  h.genre = QStringLiteral("Mystery");
  h.gender = QStringLiteral("Female");
  h.setting = QStringLiteral("fog-bound port");
  h.numRequested = count;
  h.results = QString::fromUtf8(names(results));
  h.createdAt = Timestamp::fromMillis(1'760'000'000'000);
  return h;
}

WorldNode worldNode(const char* name, WorldNodeType type, std::optional<Uuid> parent = std::nullopt) {
  WorldNode n{};
  n.projectId = kProjectId;
  n.parentId = parent;
  n.name = QString::fromUtf8(name);
  n.type = type;
  n.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return n;
}

struct NameFixture : qvtest::ToolScreenFixture {
  std::vector<NameGeneratorHistory> stored;
  std::vector<WorldNode> world;
  NameGeneratorScreen* screen = nullptr;
  NameFixture() {
    loadProject();
    server.handle("nameGenerator", "getHistory", [this](const FakeServer::Call&) {
      Json list = Json::array();
      for (const auto& h : stored) list.push_back(toJson(h));
      return Reply::json(dumpJson(list));
    });
    server.handle("world", "getAllNodes", [this](const FakeServer::Call&) {
      Json list = Json::array();
      for (const auto& n : world) list.push_back(toJson(n));
      return Reply::json(dumpJson(list));
    });
    server.handle("world", "createNode", [](const FakeServer::Call& call) {
      return Reply::json(dumpJson(parseJson(call.raw)["node"]));
    });
    screen = new NameGeneratorScreen(state::SharedRef(ref()), [] {}, &window);
    screen->resize(window.size());
    screen->show();
  }
  std::vector<const NamesGeneratedEvent*> nameEvents() const {
    std::vector<const NamesGeneratedEvent*> out;
    for (const auto& e : events)
      if (auto* n = dynamic_cast<const NamesGeneratedEvent*>(e.get())) out.push_back(n);
    return out;
  }
  bool generated() {
    screen->generate();
    return pumpUntil([&] { return !screen->isGenerating(); });
  }
  bool historyLoaded(int calls) {
    return pumpUntil([&] { return callsOf("nameGenerator", "getHistory") == calls && !screen->isHistoryLoading(); });
  }
};

TEST(NameGeneratorScreen, ReadsEntriesIntoBareNamesAndNotes) {
  const struct {
    const char* entry;
    const char* bare;
    std::optional<QString> note;
  } cases[] = {{"Ilsa Crane (quiet archivist)", "Ilsa Crane", "quiet archivist"},
               {"  Tob Fenn  ", "Tob Fenn", std::nullopt},
               {"Wren Hollow (half a note", "Wren Hollow", std::nullopt},
               {"Odd) Name (late", "Odd) Name", std::nullopt},
               {"Mara Vey ( spaced )", "Mara Vey", " spaced "}};
  for (const auto& c : cases) {
    EXPECT_EQ(NameGeneratorScreen::bareName(c.entry), c.bare) << c.entry;
    EXPECT_EQ(NameGeneratorScreen::note(c.entry), c.note) << c.entry;
  }
  NameGeneratorHistory h = historyEntry("a0000000-0000-4000-8000-000000000001", "Character", 5, {});
  EXPECT_EQ(NameGeneratorScreen::historyTitle(h), "Character \u00B7 Mystery \u00B7 fog-bound port \u00B7 Female");
  h.gender = QStringLiteral("Any");
  h.setting = QString();
  EXPECT_EQ(NameGeneratorScreen::historyTitle(h), "Character \u00B7 Mystery");
  h.nameType = QStringLiteral("Place");
  h.gender = QStringLiteral("Male");
  EXPECT_EQ(NameGeneratorScreen::historyTitle(h), "Place \u00B7 Mystery");
  EXPECT_EQ(NameGeneratorScreen::historyTime(std::nullopt), "");
  const QDateTime local(QDate(2026, 3, 4), QTime(15, 7));
  EXPECT_EQ(NameGeneratorScreen::historyTime(Timestamp::fromDateTime(local)), "Mar 4, 2026 \u00B7 3:07 PM");
}

TEST(NameGeneratorScreen, StartsWithItsDefaultsAndKeepsTheGenderForOtherTypes) {
  NameFixture f;
  EXPECT_EQ(f.screen->nameType(), "Character");
  EXPECT_EQ(f.screen->genre(), "Fantasy");
  EXPECT_EQ(f.screen->setting(), "");
  EXPECT_EQ(f.screen->gender(), "Any");
  EXPECT_EQ(f.screen->count(), 10);
  EXPECT_TRUE(f.screen->genderShown());
  EXPECT_EQ(f.screen->resultsTitle(), "Results");
  EXPECT_TRUE(f.shows(f.screen->body(), "Configure and generate names"));
  EXPECT_TRUE(f.shows(f.screen->body(), "Set your genre, type, and options on the left,\nthen click Generate Names."));
  EXPECT_EQ(f.callsOf("nameGenerator", "getHistory"), 0);  // not on open

  f.screen->setGender("Female");
  f.screen->setNameType("Place");
  EXPECT_FALSE(f.screen->genderShown());
  EXPECT_EQ(f.screen->settingHint(), "e.g. coastal empire, desert wasteland");
  f.screen->settingField()->setPlainText(QStringLiteral("  salt marsh "));
  f.server.expect("nameGenerator", "generateNames", Reply::json(names({"Brinmoor (drowned town)"})));
  ASSERT_TRUE(f.generated());
  const Json sent = f.lastCall("nameGenerator", "generateNames");
  EXPECT_EQ(sent["nameType"], "Place");
  EXPECT_EQ(sent["gender"], "Female");
  EXPECT_EQ(sent["setting"], "  salt marsh ");
  EXPECT_EQ(sent["count"], 10);
  EXPECT_TRUE(sent["platform"].is_null());
  EXPECT_EQ(f.screen->resultsSubtitle(), "Place \u00B7 Fantasy \u00B7   salt marsh ");
}

TEST(NameGeneratorScreen, OnTheServerRoadRecordsNoHistoryItselfAndRetriesAFailure) {
  NameFixture f;
  f.server.expect("nameGenerator", "generateNames", Reply::statusOnly(500));
  ASSERT_TRUE(f.generated());
  ASSERT_TRUE(f.screen->error());
  EXPECT_TRUE(f.shows(f.screen->body(), "Generation failed"));
  EXPECT_TRUE(f.nameEvents().empty());
  QPushButton* retry = f.screen->body()->findChild<QPushButton*>(QStringLiteral("tryAgainButton"));
  ASSERT_TRUE(retry);

  f.server.expect("nameGenerator", "generateNames", Reply::json(names({"Ilsa Crane (quiet archivist)", "Tob Fenn"})));
  retry->click();
  ASSERT_TRUE(pumpUntil([&] { return !f.screen->isGenerating() && !f.screen->results().isEmpty(); }));
  EXPECT_FALSE(f.screen->error());
  EXPECT_EQ(f.screen->resultsTitle(), "2 Names Generated");
  EXPECT_EQ(f.callsOf("nameGenerator", "recordHistory"), 0);
  ASSERT_EQ(f.nameEvents().size(), 1u);
  EXPECT_EQ(f.nameEvents()[0]->count, 2);
  EXPECT_EQ(f.nameEvents()[0]->nameType, "Character");
  EXPECT_TRUE(f.historyLoaded(1));  // after a generation

  // None at all: the empty state again, and still an event.
  f.server.expect("nameGenerator", "generateNames", Reply::json("[]"));
  ASSERT_TRUE(f.generated());
  EXPECT_EQ(f.screen->resultsTitle(), "Results");
  ASSERT_EQ(f.nameEvents().size(), 2u);
  EXPECT_EQ(f.nameEvents()[1]->count, 0);
}

TEST(NameGeneratorScreen, OnALocalModelBuildsThePromptAndRecordsTheRun) {
  NameFixture f;
  f.useLocalModel();
  f.local.reply = FakeLocalModel::completion(QStringLiteral("Sure!\n[\"Ilsa Crane (quiet archivist)\", \"Tob Fenn\"]"));
  f.server.expect("nameGenerator", "recordHistory", Reply::statusOnly(500));  // ignored
  f.screen->setGender("Female");
  ASSERT_TRUE(f.generated());
  EXPECT_EQ(f.screen->results(), (QStringList{"Ilsa Crane (quiet archivist)", "Tob Fenn"}));
  EXPECT_FALSE(f.screen->error());
  EXPECT_EQ(f.callsOf("nameGenerator", "generateNames"), 0);
  ASSERT_EQ(f.local.requests.size(), 1u);
  const Json body = parseJson(f.local.requests[0].body);
  EXPECT_EQ(body["max_tokens"], 1024);
  EXPECT_EQ(body["model"], "tiny");
  EXPECT_TRUE(QString::fromStdString(body["messages"][0]["content"].get<std::string>())
                  .startsWith("Generate exactly 10 unique and evocative character names (female names) for a Fantasy story."));
  ASSERT_TRUE(pumpUntil([&] { return f.callsOf("nameGenerator", "recordHistory") == 1; }));
  const Json recorded = f.lastCall("nameGenerator", "recordHistory");
  EXPECT_EQ(recorded["results"], Json::parse(R"j(["Ilsa Crane (quiet archivist)","Tob Fenn"])j"));
  EXPECT_EQ(f.nameEvents().size(), 1u);

  // A reply the parser cannot read is a failed generation; the names shown stay in the state.
  f.local.reply = FakeLocalModel::completion(QStringLiteral("[\"Ilsa\", 4]"));
  ASSERT_TRUE(f.generated());
  ASSERT_TRUE(f.screen->error());
  EXPECT_TRUE(f.screen->error()->startsWith("Exception: ")) << f.screen->error()->toStdString();
  EXPECT_EQ(f.screen->results().size(), 2);
  EXPECT_EQ(f.callsOf("nameGenerator", "recordHistory"), 1);
}

TEST(NameGeneratorScreen, LeavingDuringARunFiresNoEventAndLoadsNoHistory) {
  NameFixture f;
  Reply slow = Reply::json(names({"Late Name"}));
  slow.delayMs = 150;
  f.server.expect("nameGenerator", "generateNames", slow);
  f.screen->generate();
  ASSERT_TRUE(pumpUntil([&] { return f.callsOf("nameGenerator", "generateNames") == 1; }));
  delete f.screen;
  f.screen = nullptr;
  ASSERT_TRUE(qvtest::callsAnswered(f.client)) << "the late reply arrived";  // and changes nothing
  EXPECT_TRUE(f.nameEvents().empty());
  EXPECT_EQ(f.callsOf("nameGenerator", "getHistory"), 0);
}

TEST(NameGeneratorScreen, LoadsTheHistoryOnceAtATimeAndRestoresOrDeletesAnEntry) {
  NameFixture f;
  f.stored = {historyEntry("a0000000-0000-4000-8000-000000000001", "Character", 7, {"Ilsa Crane (archivist)", "Tob Fenn"}),
              historyEntry("a0000000-0000-4000-8000-000000000002", "Title", 5, {"The Salt Ledger"})};
  f.screen->toggleHistory();
  f.screen->toggleHistory();  // closed and opened again while the first load runs
  f.screen->toggleHistory();
  EXPECT_TRUE(f.historyLoaded(1));
  ASSERT_EQ(f.screen->history().size(), 2u);
  EXPECT_TRUE(f.shows(f.screen->body(), "2 names \u00B7 " + NameGeneratorScreen::historyTime(f.stored[0].createdAt)));

  f.screen->setCount(20);
  f.screen->restore(f.screen->history()[0]);
  EXPECT_FALSE(f.screen->showsHistory());
  EXPECT_EQ(f.screen->genre(), "Mystery");
  EXPECT_EQ(f.screen->gender(), "Female");
  EXPECT_EQ(f.screen->setting(), "fog-bound port");
  EXPECT_EQ(f.screen->settingField()->toPlainText(), "fog-bound port");
  EXPECT_EQ(f.screen->count(), 7);
  EXPECT_FALSE(f.screen->highlightedCount());  // seven is no chip
  EXPECT_EQ(f.screen->results(), (QStringList{"Ilsa Crane (archivist)", "Tob Fenn"}));
  f.server.expect("nameGenerator", "generateNames", Reply::json("[]"));
  ASSERT_TRUE(f.generated());
  EXPECT_EQ(f.lastCall("nameGenerator", "generateNames")["count"], 7);
  ASSERT_TRUE(f.historyLoaded(2));  // after the generation

  f.screen->toggleHistory();
  ASSERT_TRUE(f.historyLoaded(3));
  // Cancelled: nothing goes; confirmed but refused by the server: the entry stays; confirmed: it goes.
  for (const auto& [confirm, status, expected] : {std::tuple{false, 200, 2u}, {true, 500, 2u}, {true, 200, 1u}}) {
    if (status != 200) f.server.expect("nameGenerator", "deleteHistory", Reply::statusOnly(status));
    const int before = f.callsOf("nameGenerator", "deleteHistory");
    f.screen->deleteEntry(f.screen->history()[1]);
    auto* dialog = f.dialog<ConfirmDeleteDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(f.shows(dialog, "Delete history entry?"));
    EXPECT_TRUE(f.shows(dialog, "This generated-name history entry will be permanently removed."));
    (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
    ASSERT_TRUE(pumpUntil([&] { return f.top() == nullptr; }));
    if (confirm) {
      ASSERT_TRUE(pumpUntil([&] { return f.callsOf("nameGenerator", "deleteHistory") == before + 1; }));
      ASSERT_TRUE(pumpUntil([&] { return f.screen->history().size() == expected; }));
    }
    ASSERT_TRUE(qvtest::callsAnswered(f.client));
    EXPECT_EQ(f.screen->history().size(), expected);
  }
  EXPECT_EQ(f.lastCall("nameGenerator", "deleteHistory")["historyId"], "a0000000-0000-4000-8000-000000000002");
}

TEST(NameGeneratorScreen, CopiesBareNamesAndKeepsSavedMarksAcrossRuns) {
  NameFixture f;
  f.server.expect("nameGenerator", "generateNames", Reply::json(names({"Ilsa Crane (quiet archivist)", "Tob Fenn"})));
  ASSERT_TRUE(f.generated());
  f.screen->copyName(f.screen->results()[0]);
  EXPECT_TRUE(f.snackShows("Copied \"Ilsa Crane\""));
  f.screen->copyAll();
  EXPECT_TRUE(f.snackShows("All names copied to clipboard"));
  EXPECT_EQ(SnackBarHost::of(f.screen)->width(), 280);
  EXPECT_EQ(f.clipboard->copied, (QStringList{"Ilsa Crane", "Ilsa Crane\nTob Fenn"}));

  f.screen->toggleSaved("Tob Fenn");
  f.server.expect("nameGenerator", "generateNames", Reply::json(names({"Tob Fenn", "Wren Hollow"})));
  ASSERT_TRUE(f.generated());
  EXPECT_TRUE(f.screen->saved().contains("Tob Fenn"));
  EXPECT_FALSE(f.screen->saved().contains("Wren Hollow"));
  // A saved tile keeps its buttons in view; another shows them while the pointer is over it.
  std::vector<QFrame*> tiles;
  for (QFrame* t : f.screen->body()->findChildren<QFrame*>(QStringLiteral("nameTile")))
    if (f.shownTo(t, f.screen->body())) tiles.push_back(t);
  ASSERT_EQ(tiles.size(), 2u);
  const auto buttonsShown = [&](QFrame* tile) {
    for (QToolButton* b : tile->findChildren<QToolButton*>())
      if (!f.shownTo(b, tile)) return false;
    return true;
  };
  EXPECT_TRUE(buttonsShown(tiles[0]));
  EXPECT_FALSE(buttonsShown(tiles[1]));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(tiles[1], &enter);
  EXPECT_TRUE(buttonsShown(tiles[1]));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(tiles[1], &leave);
  EXPECT_FALSE(buttonsShown(tiles[1]));
}

TEST(NameGeneratorScreen, AddsNamesUnderTheMatchingWorldFolderOrAtTheRoot) {
  NameFixture f;
  WorldNode folder = worldNode("Characters", WorldNodeType::folder);
  f.world = {worldNode("Places", WorldNodeType::folder), folder, worldNode("Mira", WorldNodeType::character, folder.id),
             worldNode("Old Harbor", WorldNodeType::location)};
  f.server.expect("nameGenerator", "generateNames", Reply::json(names({"Ilsa Crane (archivist)"})));
  ASSERT_TRUE(f.generated());
  f.screen->addToWorld(f.screen->results()[0]);
  EXPECT_TRUE(f.snackShows("\"Ilsa Crane\" added under \"Characters\""));
  Json node = f.lastCall("world", "createNode")["node"];
  EXPECT_EQ(node["name"], "Ilsa Crane");
  EXPECT_EQ(node["type"], "character");
  EXPECT_EQ(node["parentId"], folder.id.toString().toStdString());
  EXPECT_EQ(node["sortOrder"], 1);  // last under the folder

  // Organizations have no folder here: they go to the root, after its three nodes.
  f.screen->setNameType("Organization");
  f.screen->addToWorld("Lamp Guild (keepers)");
  EXPECT_TRUE(f.snackShows("\"Lamp Guild\" added in World Builder"));
  node = f.lastCall("world", "createNode")["node"];
  EXPECT_EQ(node["type"], "business");
  EXPECT_TRUE(!node.contains("parentId") || node["parentId"].is_null());
  EXPECT_EQ(node["sortOrder"], 3);

  f.server.expect("world", "createNode", Reply::statusOnly(500, "refused"));
  f.screen->addToWorld("Lamp Guild");
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith("Failed to create node: "); }));

  f.screen->setNameType("Title");
  EXPECT_FALSE(f.screen->canAddToWorld());
  const int creates = f.callsOf("world", "createNode");
  f.screen->addToWorld("The Salt Ledger");
  ASSERT_TRUE(qvtest::callsAnswered(f.client));
  EXPECT_EQ(f.callsOf("world", "createNode"), creates);
}

// The server's road over the local server: its own model makes the names, it keeps the run in the
// author's history and the world nodes a name is added as.
class NamesOverLocalServer : public qvtest::ToolsOverLocalServer {
 protected:
  NameGeneratorScreen* screen = nullptr;
  Project project;
  void SetUp() override {
    ToolsOverLocalServer::SetUp();
    project = currentProject();
    loadedProject();
    screen = new NameGeneratorScreen(state::SharedRef(ref()), [] {}, window.get());
    screen->resize(window->size());
    screen->show();
  }
  WorldNode made(const char* name, WorldNodeType type, int sortOrder, std::optional<Uuid> parent = std::nullopt) {
    WorldNode n = worldNode(name, type, parent);
    n.projectId = project.id;
    n.sortOrder = sortOrder;
    return await(client().world.createNode(n));
  }
  bool snackShows(const QString& text) {
    return pumpUntil([&] { return SnackBarHost::of(window.get())->isShowingMessage() && SnackBarHost::of(window.get())->currentText() == text; });
  }
};

TEST_F(NamesOverLocalServer, GeneratesKeepsTheRunInTheHistoryAndAddsANameUnderItsWorldFolder) {
  made("Places", WorldNodeType::folder, 0);
  const WorldNode folder = made("Characters", WorldNodeType::folder, 1);
  made("Mira", WorldNodeType::character, 0, folder.id);
  made("Old Harbor", WorldNodeType::location, 2);

  model->reply = FakeLocalModel::completion(QStringLiteral("1. Ilsa Crane (quiet archivist)\n2. Tob Fenn\n"));
  screen->setGender("Female");
  screen->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isGenerating(); }));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  EXPECT_EQ(screen->results(), (QStringList{"Ilsa Crane (quiet archivist)", "Tob Fenn"}));
  EXPECT_EQ(screen->resultsTitle(), "2 Names Generated");
  ASSERT_EQ(chatCalls().size(), 1u);
  EXPECT_TRUE(qvtest::lastUserMessage(chatCalls()[0]).contains(QStringLiteral("gender: Female"))) << qvtest::lastUserMessage(chatCalls()[0]).toStdString();

  // The server kept the run; the history lists it and deletes it there.
  std::vector<NameGeneratorHistory> runs = await(client().nameGenerator.getHistory());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].gender, "Female");
  EXPECT_EQ(runs[0].numRequested, 10);
  EXPECT_EQ(parseJson(runs[0].results.toUtf8()), Json::parse(R"j(["Ilsa Crane (quiet archivist)", "Tob Fenn"])j"));
  screen->toggleHistory();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isHistoryLoading() && screen->history().size() == 1u; }));
  EXPECT_EQ(screen->history()[0].id, runs[0].id);
  ASSERT_TRUE(pumpUntil([&] { return qvtest::shownTexts(screen->body()).contains("2 names \u00B7 " + NameGeneratorScreen::historyTime(runs[0].createdAt)); }))
      << qvtest::shownTexts(screen->body()).join(u'|').toStdString();
  screen->restore(screen->history()[0]);
  EXPECT_EQ(screen->gender(), "Female");
  EXPECT_EQ(screen->results(), (QStringList{"Ilsa Crane (quiet archivist)", "Tob Fenn"}));

  screen->addToWorld(screen->results()[0]);
  EXPECT_TRUE(snackShows("\"Ilsa Crane\" added under \"Characters\""));
  std::vector<WorldNode> nodes = await(client().world.getAllNodes(project.id));
  auto added = std::find_if(nodes.begin(), nodes.end(), [](const WorldNode& n) { return n.name == "Ilsa Crane"; });
  ASSERT_NE(added, nodes.end());
  EXPECT_EQ(added->type, WorldNodeType::character);
  EXPECT_EQ(added->parentId, std::optional<Uuid>(folder.id));
  EXPECT_EQ(added->sortOrder, 1);  // last under the folder
  // Organizations have no folder here: they go to the root, after its three nodes.
  screen->setNameType("Organization");
  screen->addToWorld("Lamp Guild (keepers)");
  EXPECT_TRUE(snackShows("\"Lamp Guild\" added in World Builder"));
  nodes = await(client().world.getAllNodes(project.id));
  added = std::find_if(nodes.begin(), nodes.end(), [](const WorldNode& n) { return n.name == "Lamp Guild"; });
  ASSERT_NE(added, nodes.end());
  EXPECT_EQ(added->type, WorldNodeType::business);
  EXPECT_FALSE(added->parentId.has_value());
  EXPECT_EQ(added->sortOrder, 3);

  screen->toggleHistory();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isHistoryLoading() && screen->history().size() == 1u; }));
  screen->deleteEntry(screen->history()[0]);
  qv::OverlayDialog* dialog = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (dialog = DialogHost::of(window.get())->topDialog()) != nullptr; }));
  auto* confirm = qobject_cast<ConfirmDeleteDialog*>(dialog);
  ASSERT_NE(confirm, nullptr);
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return screen->history().empty(); }));
  EXPECT_TRUE(await(client().nameGenerator.getHistory()).empty());
}

}  // namespace
}  // namespace qv::test
