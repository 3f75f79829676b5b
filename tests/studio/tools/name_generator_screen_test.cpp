// The name generator on both roads, the history, the clipboard and names added to the world building,
// over the local server, whose model makes the names and which keeps the history and the world. The
// double in front of it (NamesWithFaults) injects faults only: a failed or refused call. A late answer
// is the model's, held back; the author's own model (NamesOnOwnModel) is one the studio asks itself.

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
#include <QTest>
#include <QToolButton>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeLocalModel;
using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

// Gives the names as the text of a JSON array, the form in which a history entry holds its
// results.
QByteArray names(const QStringList& list) {
  Json a = Json::array();
  for (const QString& n : list) a.push_back(n.toStdString());
  return dumpJson(a);
}

// `count` is the number asked for and is independent of how many results are given, as in a real
// run where the model returns fewer. The fields without a parameter are fixed, and tests change
// them on the returned copy.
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

// The project id is a placeholder that made() replaces, and the sort order is left at its default.
// A node without a parent belongs to the root.
WorldNode worldNode(const char* name, WorldNodeType type, std::optional<Uuid> parent = std::nullopt) {
  WorldNode n{};
  n.projectId = kProjectId;
  n.parentId = parent;
  n.name = QString::fromUtf8(name);
  n.type = type;
  n.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return n;
}

// The bare name ends where the note opens, even when the note is never closed, but a note is only
// reported with its closing bracket: "Wren Hollow (half a note" gives the name and no note. A
// closing bracket that comes before the opening one does not count. The name is trimmed while the
// note is kept as written, spaces included.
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
  // The title joins type, genre, setting and gender in that order. A gender of "Any" and an empty
  // setting are left out, and the "Place" case below shows that a gender is left out for a type
  // that is not a character.
  EXPECT_EQ(NameGeneratorScreen::historyTitle(h), "Character \u00B7 Mystery \u00B7 fog-bound port \u00B7 Female");
  h.gender = QStringLiteral("Any");
  h.setting = QString();
  EXPECT_EQ(NameGeneratorScreen::historyTitle(h), "Character \u00B7 Mystery");
  h.nameType = QStringLiteral("Place");
  h.gender = QStringLiteral("Male");
  EXPECT_EQ(NameGeneratorScreen::historyTitle(h), "Place \u00B7 Mystery");
  EXPECT_EQ(NameGeneratorScreen::historyTime(std::nullopt), "");
  // Built in local time and expected in local time, so the result does not depend on the zone of
  // the machine. 15:07 on the 4th must read "3:07 PM" and "4", without leading zeros.
  const QDateTime local(QDate(2026, 3, 4), QTime(15, 7));
  EXPECT_EQ(NameGeneratorScreen::historyTime(Timestamp::fromDateTime(local)), "Mar 4, 2026 \u00B7 3:07 PM");
}

// The server's road over the local server: its own model makes the names, it keeps the run in the
// author's history and the world nodes a name is added as.
class NamesOverLocalServer : public qvtest::ToolsOverLocalServer {
 protected:
  // Created at the end of SetUp, unlike the world and the history, which each test fills in
  // afterwards.
  NameGeneratorScreen* screen = nullptr;
  Project project;
  // Shared between the test and the provider, so that what the screen copies can be read back
  // here.
  std::shared_ptr<qvtest::RecordingClipboard> clipboard = std::make_shared<qvtest::RecordingClipboard>();
  // The author's own model, which the studio asks itself, when a test sets its statuses.
  std::optional<std::vector<UserApiKeyStatus>> statuses;
  // The order matters: the overrides are gathered first, restart() puts them in force, and only
  // then is the project made and the screen built on the resulting ref. A fixture that wants its
  // own model must fill `statuses` before calling this.
  void SetUp() override {
    StudioOverLocalServer::SetUp();
    std::vector<state::Override> extra{textClipboardProvider.overrideWith(
        [this](state::Ref&) { return std::static_pointer_cast<TextClipboard>(clipboard); })};
    if (statuses) {
      // The inner function reads `statuses` when it is called, not when the override is made.
      extra.push_back(apiKeysProvider.overrideWith(
          [this] { return std::make_unique<qvtest::StaticApiKeysNotifier>([this] { return *statuses; }); }));
    }
    restart(std::move(extra));
    project = currentProject();
    loadedProject();
    screen = new NameGeneratorScreen(state::SharedRef(ref()), [] {}, window.get());
    screen->resize(window->size());
    screen->show();
  }
  // Swaps the placeholder project for the real one and returns the node as the server answered it,
  // whose id can serve as the parent of another.
  WorldNode made(const char* name, WorldNodeType type, int sortOrder, std::optional<Uuid> parent = std::nullopt) {
    WorldNode n = worldNode(name, type, parent);
    n.projectId = project.id;
    n.sortOrder = sortOrder;
    return await(client().world.createNode(n));
  }
  // The reply is set before the click because the model may be asked at once. The wait relies on
  // click() having already marked the screen as generating; otherwise it would end before the run
  // began. True means that the run ended, and without an error.
  bool generated(const QString& modelAnswer) {
    model->reply = FakeLocalModel::completion(modelAnswer);
    screen->generateButton()->click();
    return pumpUntil([&] { return !screen->isGenerating(); }) && !screen->error();
  }
  bool shows(const QString& text) { return pumpUntil([&] { return qvtest::shownTexts(screen->body()).contains(text); }); }
  // Asks to delete the history entry at `index`; the question the screen shows, or null when none came.
  ConfirmDeleteDialog* askToDelete(std::size_t index) {
    // deleteEntry() only raises the question; the entry goes once a test clicks the confirm
    // button. The cast also gives null when the dialog on top is of another kind.
    screen->deleteEntry(screen->history()[index]);
    qv::OverlayDialog* dialog = nullptr;
    pumpUntil([&] { return (dialog = DialogHost::of(window.get())->topDialog()) != nullptr; });
    return qobject_cast<ConfirmDeleteDialog*>(dialog);
  }
  // Asks both that the bar is on show and that its text matches, so a message no longer displayed
  // does not count.
  bool snackShows(const QString& text) {
    return pumpUntil([&] { return SnackBarHost::of(window.get())->isShowingMessage() && SnackBarHost::of(window.get())->currentText() == text; });
  }
};

TEST_F(NamesOverLocalServer, GeneratesKeepsTheRunInTheHistoryAndAddsANameUnderItsWorldFolder) {
  // The root nodes have the orders 0, 1 and 2, and Mira has 0 inside "Characters", so the next
  // place is 1 in the folder but 3 at the root. "Places" comes before the right folder so that
  // taking the first folder found would give the wrong parent.
  made("Places", WorldNodeType::folder, 0);
  const WorldNode folder = made("Characters", WorldNodeType::folder, 1);
  made("Mira", WorldNodeType::character, 0, folder.id);
  made("Old Harbor", WorldNodeType::location, 2);

  model->reply = FakeLocalModel::completion(QStringLiteral("1. Ilsa Crane (quiet archivist)\n2. Tob Fenn\n"));
  screen->setGender("Female");
  screen->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isGenerating(); }));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  // The list numbers of the reply are gone, while the notes in brackets stay part of each result.
  EXPECT_EQ(screen->results(), (QStringList{"Ilsa Crane (quiet archivist)", "Tob Fenn"}));
  EXPECT_EQ(screen->resultsTitle(), "2 Names Generated");
  ASSERT_EQ(chatCalls().size(), 1u);
  EXPECT_TRUE(qvtest::lastUserMessage(chatCalls()[0]).contains(QStringLiteral("character names (female names)"))) << qvtest::lastUserMessage(chatCalls()[0]).toStdString();

  // The server kept the run; the history lists it and deletes it there.
  std::vector<NameGeneratorHistory> runs = await(client().nameGenerator.getHistory());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].gender, "Female");
  // The run keeps the number asked for, the default of ten, although the model gave only two
  // names.
  EXPECT_EQ(runs[0].numRequested, 10);
  // Compared as parsed JSON, so spacing does not matter. The raw string needs its own delimiter
  // because the text holds a bracket followed by a quote, which would end a plain one.
  EXPECT_EQ(parseJson(runs[0].results.toUtf8()), Json::parse(R"j(["Ilsa Crane (quiet archivist)", "Tob Fenn"])j"));
  screen->toggleHistory();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isHistoryLoading() && screen->history().size() == 1u; }));
  EXPECT_EQ(screen->history()[0].id, runs[0].id);
  // The "2 names" in the list counts the stored results, not the ten that were requested.
  ASSERT_TRUE(pumpUntil([&] { return qvtest::shownTexts(screen->body()).contains("2 names \u00B7 " + NameGeneratorScreen::historyTime(runs[0].createdAt)); }))
      << qvtest::shownTexts(screen->body()).join(u'|').toStdString();
  screen->restore(screen->history()[0]);
  EXPECT_EQ(screen->gender(), "Female");
  EXPECT_EQ(screen->results(), (QStringList{"Ilsa Crane (quiet archivist)", "Tob Fenn"}));

  screen->addToWorld(screen->results()[0]);
  EXPECT_TRUE(snackShows("\"Ilsa Crane\" added under \"Characters\""));
  std::vector<WorldNode> nodes = await(client().world.getAllNodes(project.id));
  // Finding the node by the bare name also shows that the note was not carried into the world.
  auto added = std::find_if(nodes.begin(), nodes.end(), [](const WorldNode& n) { return n.name == "Ilsa Crane"; });
  ASSERT_NE(added, nodes.end());
  EXPECT_EQ(added->type, WorldNodeType::character);
  EXPECT_EQ(added->parentId, std::optional<Uuid>(folder.id));
  EXPECT_EQ(added->sortOrder, 1);  // last under the folder
  // Organizations have no folder here: they go to the root, after its three nodes.
  screen->setNameType("Organization");
  screen->addToWorld("Lamp Guild (keepers)");
  EXPECT_TRUE(snackShows("\"Lamp Guild\" added in World Builder"));
  // The assignment replaces the list that `added` points into, so the iterator must be looked up
  // again before it is used.
  nodes = await(client().world.getAllNodes(project.id));
  added = std::find_if(nodes.begin(), nodes.end(), [](const WorldNode& n) { return n.name == "Lamp Guild"; });
  ASSERT_NE(added, nodes.end());
  EXPECT_EQ(added->type, WorldNodeType::business);
  EXPECT_FALSE(added->parentId.has_value());
  EXPECT_EQ(added->sortOrder, 3);

  // restore() left the history closed, so this single call opens it.
  screen->toggleHistory();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isHistoryLoading() && screen->history().size() == 1u; }));
  auto* confirm = askToDelete(0);
  ASSERT_NE(confirm, nullptr);
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return screen->history().empty(); }));
  // Asks the server itself, since an empty list on the screen alone would not show that the entry
  // was deleted there.
  EXPECT_TRUE(await(client().nameGenerator.getHistory()).empty());
}

TEST_F(NamesOverLocalServer, LoadsTheHistoryOnceAtATimeAndRestoresOrDeletesAnEntry) {
  // Two runs made on the author's own machine, kept through the server's own call.
  await(client().nameGenerator.recordHistory(QStringLiteral("Character"), QStringLiteral("Mystery"),
                                             QStringLiteral("fog-bound port"), QStringLiteral("Female"), 7,
                                             {QStringLiteral("Ilsa Crane (archivist)"), QStringLiteral("Tob Fenn")}));
  await(client().nameGenerator.recordHistory(QStringLiteral("Title"), QStringLiteral("Mystery"), QString(),
                                             QStringLiteral("Any"), 5, {QStringLiteral("The Salt Ledger")}));
  // Later checks count from here, so they do not depend on calls made before the history is
  // opened.
  const int before = callsServed("nameGenerator.getHistory");
  screen->toggleHistory();
  screen->toggleHistory();  // closed and opened again while the first load runs
  // Three calls leave the history open. The second opening must join the load that is already
  // running, hence one call to the server and not two.
  screen->toggleHistory();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isHistoryLoading() && screen->history().size() == 2u; }));
  EXPECT_EQ(callsServed("nameGenerator.getHistory"), before + 1);
  // A copy, because the screen's list is loaded again later in the test while this entry is still
  // needed. The older run comes first.
  const NameGeneratorHistory first = screen->history()[0];
  ASSERT_EQ(first.nameType, "Character");
  ASSERT_TRUE(pumpUntil([&] { return qvtest::shownTexts(screen->body()).contains("2 names \u00B7 " + NameGeneratorScreen::historyTime(first.createdAt)); }))
      << qvtest::shownTexts(screen->body()).join(u'|').toStdString();

  // Moves the count away from the entry's 7, and from the default of ten, so that restoring has a
  // visible effect.
  screen->setCount(20);
  screen->restore(first);
  EXPECT_FALSE(screen->showsHistory());
  EXPECT_EQ(screen->genre(), "Mystery");
  EXPECT_EQ(screen->gender(), "Female");
  EXPECT_EQ(screen->setting(), "fog-bound port");
  EXPECT_EQ(screen->settingField()->toPlainText(), "fog-bound port");
  EXPECT_EQ(screen->count(), 7);
  EXPECT_FALSE(screen->highlightedCount());  // seven is no chip
  EXPECT_EQ(screen->results(), (QStringList{"Ilsa Crane (archivist)", "Tob Fenn"}));
  model->reply = FakeLocalModel::completion(QStringLiteral("1. Wren Hollow\n"));
  screen->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isGenerating(); }));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  // The restored run's inputs are what the model is asked for.
  const QString asked = qvtest::lastUserMessage(chatCalls().back());
  // Looked for piece by piece, so the test fixes each restored input and not the words between
  // them.
  for (const char* part : {"exactly 7 ", "character names (female names)", "for a Mystery story", "in a fog-bound port setting"})
    EXPECT_TRUE(asked.contains(QString::fromLatin1(part))) << part << " in " << asked.toStdString();
  // The history is read again after the generation, with the server's run last.
  ASSERT_TRUE(pumpUntil([&] { return callsServed("nameGenerator.getHistory") == before + 2; }));

  // The generation did not reopen the history that restore() closed, so this call shows it. The
  // wait for three entries covers the two recorded runs and the new one.
  screen->toggleHistory();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isHistoryLoading() && screen->history().size() == 3u; }));
  EXPECT_EQ(screen->history()[2].numRequested, 7);
  EXPECT_EQ(parseJson(screen->history()[2].results.toUtf8()), Json::parse(R"(["Wren Hollow"])"));
  // Cancelled: nothing goes; confirmed: the server drops it.
  const Uuid title = screen->history()[1].id;
  // Cancelling comes first: it must leave the list as it was, so that index 1 is still the same
  // entry when the second round confirms.
  for (const bool confirm : {false, true}) {
    auto* asked = askToDelete(1);
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(qvtest::shownTexts(asked).contains("Delete history entry?"));
    EXPECT_TRUE(qvtest::shownTexts(asked).contains("This generated-name history entry will be permanently removed."));
    (confirm ? asked->confirmButton() : asked->cancelButton())->click();
    ASSERT_TRUE(pumpUntil([&] { return DialogHost::of(window.get())->topDialog() == nullptr; }));
    ASSERT_TRUE(pumpUntil([&] { return screen->history().size() == (confirm ? 2u : 3u); }));
    // After a cancel the size is three from the start, so the wait above passes at once. Letting
    // outstanding calls finish and checking again would catch a delete that was sent after all.
    ASSERT_TRUE(qvtest::callsAnswered(client()));
    EXPECT_EQ(screen->history().size(), confirm ? 2u : 3u);
    const std::vector<NameGeneratorHistory> kept = await(client().nameGenerator.getHistory());
    EXPECT_EQ(kept.size(), confirm ? 2u : 3u);
    EXPECT_EQ(std::any_of(kept.begin(), kept.end(), [&](const auto& h) { return h.id == title; }), !confirm);
  }
}

TEST_F(NamesOverLocalServer, StartsWithItsDefaultsAndKeepsTheGenderForOtherTypes) {
  EXPECT_EQ(screen->nameType(), "Character");
  EXPECT_EQ(screen->genre(), "Fantasy");
  EXPECT_EQ(screen->setting(), "");
  EXPECT_EQ(screen->gender(), "Any");
  EXPECT_EQ(screen->count(), 10);
  EXPECT_TRUE(screen->genderShown());
  EXPECT_EQ(screen->resultsTitle(), "Results");
  EXPECT_TRUE(shows("Configure and generate names"));
  EXPECT_TRUE(shows("Set your genre, type, and options on the left,\nthen click Generate Names."));
  EXPECT_EQ(callsServed("nameGenerator.getHistory"), 0);  // not on open

  // The gender is chosen while it is on show. Switching to "Place" hides the control but must keep
  // the value, which the stored run shows further down.
  screen->setGender("Female");
  screen->setNameType("Place");
  EXPECT_FALSE(screen->genderShown());
  EXPECT_EQ(screen->settingHint(), "e.g. coastal empire, desert wasteland");
  // Typed through the field and not set in code, so the path from the widget to the state is
  // covered. The spaces at both ends are there to show that the setting is passed on untrimmed.
  QTest::keyClicks(screen->settingField(), QStringLiteral("  salt marsh "));
  ASSERT_TRUE(generated(QStringLiteral("Brinmoor (drowned town)\n"))) << screen->error()->toStdString();
  EXPECT_EQ(screen->results(), QStringList{"Brinmoor (drowned town)"});
  // Of the three spaces before "salt", one belongs to the separator and two were typed.
  EXPECT_EQ(screen->resultsSubtitle(), "Place \u00B7 Fantasy \u00B7   salt marsh ");
  // What was asked, as the server kept it with the run: the gender the author chose is sent for a place too.
  const std::vector<NameGeneratorHistory> runs = await(client().nameGenerator.getHistory());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].nameType, "Place");
  EXPECT_EQ(runs[0].genre, "Fantasy");
  EXPECT_EQ(runs[0].gender, "Female");
  EXPECT_EQ(runs[0].setting, std::optional<QString>("  salt marsh "));
  EXPECT_EQ(runs[0].numRequested, 10);
  EXPECT_TRUE(qvtest::lastUserMessage(chatCalls().back()).startsWith(QStringLiteral("Generate exactly 10 unique and evocative place names"))) << qvtest::lastUserMessage(chatCalls().back()).toStdString();
}

TEST_F(NamesOverLocalServer, CopiesBareNamesAndKeepsSavedMarksAcrossRuns) {
  ASSERT_TRUE(generated(QStringLiteral("1. Ilsa Crane (quiet archivist)\n2. Tob Fenn\n"))) << screen->error()->toStdString();
  screen->copyName(screen->results()[0]);
  EXPECT_TRUE(snackShows("Copied \"Ilsa Crane\""));
  screen->copyAll();
  EXPECT_TRUE(snackShows("All names copied to clipboard"));
  EXPECT_EQ(SnackBarHost::of(screen)->width(), 280);
  // One entry for each copy action: the single name first, then both names joined by a newline.
  // The notes are missing from both.
  EXPECT_EQ(clipboard->copied, (QStringList{"Ilsa Crane", "Ilsa Crane\nTob Fenn"}));

  // The mark is set on the entry's text. The second run returns the same name, so its tile comes
  // up already marked, next to one that is not.
  screen->toggleSaved("Tob Fenn");
  ASSERT_TRUE(generated(QStringLiteral("1. Tob Fenn\n2. Wren Hollow\n"))) << screen->error()->toStdString();
  EXPECT_EQ(screen->results(), (QStringList{"Tob Fenn", "Wren Hollow"}));
  EXPECT_TRUE(screen->saved().contains("Tob Fenn"));
  EXPECT_FALSE(screen->saved().contains("Wren Hollow"));
  // A saved tile keeps its buttons in view; another shows them while the pointer is over it.
  std::vector<QFrame*> tiles;
  // Tiles are gathered afresh at each try and only those on show are kept, so tiles of the first
  // run that still exist but are hidden are not mistaken for the new ones.
  ASSERT_TRUE(pumpUntil([&] {
    tiles.clear();
    for (QFrame* t : screen->body()->findChildren<QFrame*>(QStringLiteral("nameTile")))
      if (qvtest::ToolScreenFixture::shownTo(t, screen->body())) tiles.push_back(t);
    return tiles.size() == 2u;
  }));
  // True only when no button of the tile is hidden, so one missing button is enough to fail a
  // check for shown buttons. Visibility is taken relative to the tile.
  const auto buttonsShown = [&](QFrame* tile) {
    for (QToolButton* b : tile->findChildren<QToolButton*>())
      if (!qvtest::ToolScreenFixture::shownTo(b, tile)) return false;
    return true;
  };
  EXPECT_TRUE(buttonsShown(tiles[0]));
  EXPECT_FALSE(buttonsShown(tiles[1]));
  // The enter and leave events are sent straight to the tile, so the outcome does not depend on
  // where the real pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(tiles[1], &enter);
  EXPECT_TRUE(buttonsShown(tiles[1]));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(tiles[1], &leave);
  EXPECT_FALSE(buttonsShown(tiles[1]));
}

// The same over the double in front of the server, which fails, holds back or refuses what a test
// scripts; the server and its model answer the rest.
class NamesWithFaults : public NamesOverLocalServer {
 protected:
  // The flag has to be set before the base SetUp, which brings up the server and builds the
  // screen.
  void SetUp() override {
    withFaults = true;
    NamesOverLocalServer::SetUp();
  }
  // The pointers are borrowed from `events`, which keeps the events alive. Events of other types
  // are skipped, so an index here counts name events only.
  std::vector<const NamesGeneratedEvent*> nameEvents() const {
    std::vector<const NamesGeneratedEvent*> out;
    for (const auto& e : events)
      if (auto* n = dynamic_cast<const NamesGeneratedEvent*>(e.get())) out.push_back(n);
    return out;
  }
  std::vector<AppEventPtr> events;
  // Declared after `events`, which its callback fills, so the list exists before the first event
  // can arrive. It listens from the construction of the fixture, before SetUp.
  AppEventSubscription subscription = appEventBus().subscribe([this](const AppEventPtr& e) { events.push_back(e); });
  // Cancelled before the rest is taken down, so that nothing fired on the way out is added to the
  // list.
  void TearDown() override {
    subscription.cancel();
    NamesOverLocalServer::TearDown();
  }
};

// The author's own model on this machine, which the server never hears of but for the run it keeps.
class NamesOnOwnModel : public NamesWithFaults {
 protected:
  // A second model beside the server's, so a test can tell from the requests which of the two was
  // asked.
  FakeLocalModel own;
  // The status is filled in before the base SetUp, which reads it when it gathers the overrides.
  // It describes a configured, enabled and valid model that the server cannot reach; the test
  // below checks that the studio then asks it directly and sends no generateNames call.
  void SetUp() override {
    UserApiKeyStatus s{};
    s.platform = AiPlatform::ollama;
    s.isConfigured = true;
    s.isEnabled = true;
    s.isValid = true;
    s.baseUrl = own.baseUrl() + "/v1";
    s.model = QStringLiteral("tiny");
    s.serverReachable = false;
    statuses = std::vector<UserApiKeyStatus>{s};
    NamesWithFaults::SetUp();
  }
};

TEST_F(NamesWithFaults, OnTheServerRoadRecordsNoHistoryItselfAndRetriesAFailure) {
  // The double answers this call itself, so the server's model is not asked, which the empty chat
  // list confirms below. A failed run fires no event either.
  faults().expect("nameGenerator", "generateNames", Reply::statusOnly(500));
  screen->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isGenerating(); }));
  ASSERT_TRUE(screen->error());
  EXPECT_TRUE(shows("Generation failed"));
  EXPECT_TRUE(nameEvents().empty());
  EXPECT_TRUE(chatCalls().empty());
  QPushButton* retry = screen->body()->findChild<QPushButton*>(QStringLiteral("tryAgainButton"));
  ASSERT_TRUE(retry);

  model->reply = FakeLocalModel::completion(QStringLiteral("1. Ilsa Crane (quiet archivist)\n2. Tob Fenn\n"));
  retry->click();
  // Waits for the results as well as for the end of the run, so the checks below start from a
  // finished retry.
  ASSERT_TRUE(pumpUntil([&] { return !screen->isGenerating() && !screen->results().isEmpty(); }));
  EXPECT_FALSE(screen->error());
  EXPECT_EQ(screen->resultsTitle(), "2 Names Generated");
  // The server keeps the run itself: the studio records nothing.
  EXPECT_EQ(sent("nameGenerator", "recordHistory"), 0);
  ASSERT_EQ(nameEvents().size(), 1u);
  EXPECT_EQ(nameEvents()[0]->count, 2);
  EXPECT_EQ(nameEvents()[0]->nameType, "Character");
  // The history is read again after a generation, and holds the run.
  EXPECT_TRUE(pumpUntil([&] { return sent("nameGenerator", "getHistory") == 1 && !screen->isHistoryLoading(); }));
  EXPECT_EQ(screen->history().size(), 1u);

  // None at all: the empty state again, and still an event.
  ASSERT_TRUE(generated(QStringLiteral(" \n"))) << screen->error()->toStdString();
  EXPECT_TRUE(screen->results().isEmpty());
  EXPECT_EQ(screen->resultsTitle(), "Results");
  // A run that gives no names still counts as finished, so it fires a second event, with a count
  // of 0.
  ASSERT_EQ(nameEvents().size(), 2u);
  EXPECT_EQ(nameEvents()[1]->count, 0);
}

TEST_F(NamesOnOwnModel, BuildsThePromptAndRecordsTheRun) {
  // The array comes after a line of chatter, which the reader has to skip.
  own.reply = FakeLocalModel::completion(QStringLiteral("Sure!\n[\"Ilsa Crane (quiet archivist)\", \"Tob Fenn\"]"));
  // Scripted for one call only: the first record fails and the next one reaches the server. The
  // failure must not turn the generation into an error.
  faults().expect("nameGenerator", "recordHistory", Reply::statusOnly(500));  // ignored
  screen->setGender("Female");
  screen->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isGenerating(); }));
  EXPECT_EQ(screen->results(), (QStringList{"Ilsa Crane (quiet archivist)", "Tob Fenn"}));
  EXPECT_FALSE(screen->error());
  EXPECT_EQ(sent("nameGenerator", "generateNames"), 0);
  EXPECT_TRUE(chatCalls().empty()) << "the server's model was asked";
  ASSERT_EQ(own.requests.size(), 1u);
  const Json body = parseJson(own.requests[0].body);
  EXPECT_EQ(body["max_tokens"], 1024);
  EXPECT_EQ(body["model"], "tiny");
  EXPECT_TRUE(QString::fromStdString(body["messages"][0]["content"].get<std::string>())
                  .startsWith("Generate exactly 10 unique and evocative character names (female names) for a Fantasy story."));
  // The names may be on show before the record has gone out, so the call is waited for separately.
  ASSERT_TRUE(pumpUntil([&] { return sent("nameGenerator", "recordHistory") == 1; }));
  // The request carries the results as a JSON array, whereas an entry read back from the server
  // holds them as text that must be parsed first.
  EXPECT_EQ(parseJson(faults().callsOf("nameGenerator", "recordHistory").last().raw)["results"],
            Json::parse(R"j(["Ilsa Crane (quiet archivist)","Tob Fenn"])j"));
  // The double refused the call in the server's place, so nothing was stored. The event is fired
  // all the same.
  EXPECT_TRUE(await(client().nameGenerator.getHistory()).empty()) << "the refused record reached the server";
  EXPECT_EQ(nameEvents().size(), 1u);

  // Kept when the server takes it.
  screen->generateButton()->click();
  // The own model still has its earlier reply, so this run gives the same two names.
  ASSERT_TRUE(pumpUntil([&] { return !screen->isGenerating(); }));
  ASSERT_TRUE(pumpUntil([&] { return sent("nameGenerator", "recordHistory") == 2; }));
  // A call counts as sent before it is answered. Reading the history earlier could miss the record
  // that is still on its way.
  ASSERT_TRUE(qvtest::callsAnswered(client()));
  const std::vector<NameGeneratorHistory> kept = await(client().nameGenerator.getHistory());
  // One entry after two runs, since the first record was refused.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].gender, "Female");
  EXPECT_EQ(parseJson(kept[0].results.toUtf8()), Json::parse(R"j(["Ilsa Crane (quiet archivist)","Tob Fenn"])j"));

  // A reply the parser cannot read is a failed generation; the names shown stay in the state.
  own.reply = FakeLocalModel::completion(QStringLiteral("[\"Ilsa\", 4]"));
  screen->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isGenerating(); }));
  ASSERT_TRUE(screen->error());
  EXPECT_TRUE(screen->error()->startsWith("Exception: ")) << screen->error()->toStdString();
  // The two names are those of the run before. The counts below stay at two as well, so a failed
  // run is neither recorded nor announced.
  EXPECT_EQ(screen->results().size(), 2);
  EXPECT_EQ(sent("nameGenerator", "recordHistory"), 2);
  EXPECT_EQ(nameEvents().size(), 2u);
}

TEST_F(NamesWithFaults, LeavingDuringARunFiresNoEventAndLoadsNoHistory) {
  model->hold = true;
  screen->generateButton()->click();
  // The call has to be held by the model before the screen is deleted, so that the reply really
  // comes back to a screen that is gone.
  ASSERT_TRUE(pumpUntil([&] { return model->heldCount() == 1; }));
  delete screen;
  screen = nullptr;
  model->reply = FakeLocalModel::completion(QStringLiteral("1. Late Name\n"));
  model->release();
  // The checks below are that nothing happened, which means something only once the late reply has
  // come back.
  ASSERT_TRUE(qvtest::callsAnswered(client())) << "the late reply arrived";  // and changes nothing
  EXPECT_TRUE(nameEvents().empty());
  EXPECT_EQ(sent("nameGenerator", "getHistory"), 0);
}

// A delete the server refuses keeps the entry.
TEST_F(NamesWithFaults, KeepsAnEntryWhoseDeleteTheServerRefuses) {
  // Recorded through the client and not generated, so no run has loaded the history before the
  // screen opens it.
  await(client().nameGenerator.recordHistory(QStringLiteral("Character"), QStringLiteral("Mystery"),
                                             QStringLiteral("fog-bound port"), QStringLiteral("Female"), 7,
                                             {QStringLiteral("Ilsa Crane (archivist)"), QStringLiteral("Tob Fenn")}));
  screen->toggleHistory();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isHistoryLoading() && screen->history().size() == 1u; }));
  faults().expect("nameGenerator", "deleteHistory", Reply::statusOnly(500));
  auto* confirm = askToDelete(0);
  ASSERT_NE(confirm, nullptr);
  confirm->confirmButton()->click();
  // First the request must have gone out, then its refusal must have come back. Without both waits
  // the entry would still be there simply because nothing had happened yet.
  ASSERT_TRUE(pumpUntil([&] { return sent("nameGenerator", "deleteHistory") == 1; }));
  ASSERT_TRUE(qvtest::callsAnswered(client()));
  // The entry must remain on the screen and on the server, so the two lists still agree after the
  // refusal.
  EXPECT_EQ(screen->history().size(), 1u);
  EXPECT_EQ(await(client().nameGenerator.getHistory()).size(), 1u);
}

// A node the server refuses, and a type that has no place in the world.
TEST_F(NamesWithFaults, SaysWhenANameCannotBeAddedToTheWorld) {
  ASSERT_TRUE(generated(QStringLiteral("1. Ilsa Crane (archivist)\n"))) << screen->error()->toStdString();
  faults().expect("world", "createNode", Reply::statusOnly(500, "refused"));
  // The name need not be among the results: addToWorld() takes the text it is given, under the
  // type chosen on the screen.
  screen->addToWorld("Lamp Guild");
  // Only the start of the message is compared, because the rest depends on the error.
  ASSERT_TRUE(pumpUntil([&] {
    return SnackBarHost::of(window.get())->currentText().startsWith("Failed to create node: ");
  }));
  EXPECT_TRUE(await(client().world.getAllNodes(project.id)).empty());

  screen->setNameType("Title");
  EXPECT_FALSE(screen->canAddToWorld());
  // Counts from here because the refused attempt above is already among the calls sent.
  const int creates = sent("world", "createNode");
  // Called directly although canAddToWorld() is false: the method itself must send nothing for a
  // type without a place in the world, whatever the buttons allow.
  screen->addToWorld("The Salt Ledger");
  ASSERT_TRUE(qvtest::callsAnswered(client()));
  EXPECT_EQ(sent("world", "createNode"), creates);
}

}  // namespace
}  // namespace qv::test
