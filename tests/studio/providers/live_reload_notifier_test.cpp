// The live reload of open tabs from the project-update stream: the local server tells the studio of what
// the author's other device changed. Faults only: the double cuts the stream and sends a kind the server
// does not.

#include "studio/providers/live_reload_notifier.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/project_entity_update.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/state/container.h"
#include "platform/state/shared_ref.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/project_update_rules.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/workspace_tabs.h"
#include "tests/support/await_task.h"
#include "tests/server/server_fixture.h"
#include "tests/support/server_double/fake_server.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_type.h"

#include <gtest/gtest.h>

#include <set>

namespace qv {
namespace {

using namespace std::chrono_literals;
using qvtest::FakeServer;
using test::pump;
using test::pumpUntil;

// Stands in for the open tabs: a test fills the sets to say which tabs are open and which have
// unsaved edits, and bumps keeps the reloaded ids in order, repeats included.
class FakeTabs : public WorkspaceTabs {
 public:
  std::set<QString> open;
  std::set<QString> dirtyManuscript, cleanManuscript, dirtyAware;
  QStringList bumps;
  bool isOpen(const QString& id) const override { return open.count(id) > 0; }
  QStringList openTabIds() const override { return QStringList(open.begin(), open.end()); }
  // Three answers: true for unsaved edits, false for a clean editor, and no value when the tab has
  // no manuscript editor. An id in both sets counts as dirty.
  std::optional<bool> manuscriptEditorDirty(const QString& id) const override {
    if (dirtyManuscript.count(id)) return true;
    if (cleanManuscript.count(id)) return false;
    return std::nullopt;
  }
  // There is no clean answer here: a tab outside the set gives no value, not false.
  std::optional<bool> dirtyAwareEditorDirty(const QString& id) const override {
    return dirtyAware.count(id) ? std::optional<bool>(true) : std::nullopt;
  }
  void bumpReloadNonce(const QString& id) override { bumps << id; }
};

// Records what the notifier asks for without refreshing anything. Both calls write to the same
// log, so a test can check that invalidations come before the awaits.
class FakeRefresh : public ProjectUpdateProviders {
 public:
  QStringList log;
  // Writes the target as its enum number, plus the first four characters of the member's id if
  // there is one: target 7 with kScene becomes "7:dddd", target 0 alone becomes "0". Reordering
  // the enum would change the texts the tests expect.
  static QString name(UpdateTarget t, const std::optional<Uuid>& member) {
    return QString::number(int(t)) + (member ? ":" + member->toString().left(4) : QString());
  }
  void invalidate(state::Ref&, UpdateTarget t, std::optional<Uuid> member) override {
    log << "invalidate " + name(t, member);
  }
  QCoro::Task<void> awaitFresh(state::SharedRef, UpdateTarget t, std::optional<Uuid> member) override {
    log << "await " + name(t, member);
    // Finishes without suspending, so a test never has to complete a refresh by hand.
    co_return;
  }
};

Uuid id(const char16_t* text) { return Uuid::parse(QStringView(text)); }

const Uuid kProject = id(u"aaaaaaaa-0000-4000-8000-000000000001");
const Uuid kChapter = id(u"cccccccc-0000-4000-8000-000000000003");
const Uuid kScene = id(u"dddddddd-0000-4000-8000-000000000004");

// Built from the inside out because each record is copied into its parent's list: a change to
// scene after the chapter has taken it would not reach the project.
Project sampleProject() {
  Scene scene{};
  scene.id = kScene;
  Chapter chapter{};
  chapter.id = kChapter;
  chapter.scenes = std::vector<Scene>{scene};
  Draft draft{};
  draft.chapters = std::vector<Chapter>{chapter};
  Book book{};
  book.drafts = std::vector<Draft>{draft};
  Project project{};
  project.id = kProject;
  project.books = std::vector<Book>{book};
  return project;
}

// The notifier over a client of the given server's address, following the project the loader gives.
struct ReloadWatch {
  FakeClock clock;
  Client* client = nullptr;
  std::shared_ptr<FakeTabs> tabs = std::make_shared<FakeTabs>();
  std::shared_ptr<FakeRefresh> refresh = std::make_shared<FakeRefresh>();
  std::optional<Project> project;
  std::unique_ptr<state::Container> c;
  std::vector<LiveReloadEvent> events;
  state::Subscription sub;

  // A separate step and not a constructor, because the client belongs to the derived fixtures and
  // is built after this base. The client and project are stored first: the overrides take the
  // client's pointer at once, and the loader reads project through this when it runs.
  void start(Client& of, std::optional<Project> followed) {
    client = &of;
    project = std::move(followed);
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        serverClientProvider.overrideWithValue(client),
        clockProvider.overrideWithValue(&clock),
        workspaceTabsProvider.overrideWithValue(tabs),
        projectUpdateProvidersProvider.overrideWithValue(refresh),
        initialLoadProvider.overrideWith([this](state::Ref&) { return qvtest::readyTask(project); }),
    });
    sub = c->listen(liveReloadProvider, [this](const auto*, const LiveReloadState& next) {
      // States without an event are skipped, so the tests count events, not state changes.
      if (next.event) events.push_back(*next.event);
    });
  }
  ~ReloadWatch() {
    sub = {};
    c.reset();
  }
  LiveReloadNotifier& notifier() { return c->notifier(liveReloadProvider); }
};

// The author's studio over the local server, and the same author's other device, whose writes the
// server tells the studio of.
struct ReloadFixture : ReloadWatch {
  // Two sessions of one account share this in-memory server. Writes go through otherDevice, while
  // the notifier listens through studio, so a change can reach the tabs only by way of the
  // server's stream.
  server::LocalServer server{qvtest::memoryServerOptions()};
  std::unique_ptr<qvtest::StudioSession> studio, otherDevice;
  Uuid projectId, chapterId, sceneId;

  ReloadFixture() {
    EXPECT_TRUE(server.listen());
    // The account is written straight into the store, inside a transaction opened here, and must
    // be committed before either session signs in.
    server.store().begin();
    server.accounts().create(QStringLiteral("tamsin.orly@example.test"), QStringLiteral("Quiet#Harbour7"), false);
    server.store().commit();
    studio = qvtest::signInTo(server, QStringLiteral("tamsin.orly@example.test"), QStringLiteral("Quiet#Harbour7"));
    otherDevice = qvtest::signInTo(server, QStringLiteral("tamsin.orly@example.test"), QStringLiteral("Quiet#Harbour7"));
    NewProjectRequest request;
    request.authorProfile = studio->profile;
    request.name = QStringLiteral("Gullwing Point");
    const Project made = test::await(studio->client->projects.createProject(request));
    NewBookRequest book;
    book.project = made;
    book.title = QStringLiteral("The Tidewatch");
    test::await(studio->client->projects.createBook(book));
    test::await(studio->client->projects.setAuthorCurrentProject(studio->profile, made.id));
    // Read again because made was returned before the book existed. The draft, chapter and scene
    // taken from it below are not created in this fixture: they have to come with the new book.
    const Project loaded = *test::await(studio->client->projects.getAuthorCurrentProject(studio->profile.id));
    projectId = loaded.id;
    const Chapter& chapter = loaded.books->front().drafts->front().chapters->front();
    chapterId = chapter.id;
    sceneId = chapter.scenes->front().id;
    // Last, since the notifier needs the signed-in client and the complete project.
    start(*studio->client, loaded);
  }
  QString sceneTab() const { return "scene:" + sceneId.toString(); }
  QString chapterTab() const { return "chapter:" + chapterId.toString(); }
  // One stream is the studio's own; the other device starts no notifier. Tests wait for this
  // before the other device writes, so that the change is sent over an open stream.
  bool connected() { return pumpUntil([&] { return server.hub().openStreams() == 1; }); }
  void saveSceneElsewhere(const QString& text) {
    // Awaiting covers the server's answer to the write, not the message to the studio, so a test
    // still has to pump until the event arrives.
    test::await(otherDevice->client->projects.saveSceneContent(sceneId, text, 1, 1, text.size()));
  }
  void renameChapterElsewhere(const QString& title) {
    test::await(otherDevice->client->projects.renameChapter(chapterId, title));
  }
  Uuid makeNodeElsewhere() {
    WorldNode node{};
    node.projectId = projectId;
    node.name = QStringLiteral("Harbourmaster Quill");
    node.type = WorldNodeType::character;
    node.sortOrder = 0;
    return test::await(otherDevice->client->world.createNode(node)).id;
  }
};

// The notifier over the double, for the stream's faults.
struct DoubleReloadFixture : ReloadWatch {
  FakeServer server;
  Client doubleClient{server.apiUrl().toString(), &clock};
  DoubleReloadFixture() { start(doubleClient, sampleProject()); }
  // Counts the streams opened so far, closed ones included: after one drop and a reconnect the
  // expected number is 2.
  bool connected(int opens = 1) { return pumpUntil([&] { return server.opens().size() == opens; }); }
  void push(const QString& kind, const Uuid& entity) {
    ProjectEntityUpdate update{kind, entity, kProject, clock.now()};
    // Goes to the latest stream, as the earlier ones have been closed by then. The update names
    // kProject, the project that sampleProject makes the notifier follow.
    server.push(server.opens().last(), "ProjectEntityUpdate", dumpJson(toJson(update)));
  }
};

TEST(LiveReload, FollowsTheLoadedProjectsStream) {
  ReloadFixture f;
  ASSERT_TRUE(f.connected());
  EXPECT_EQ(f.notifier().followedProjectId(), f.projectId);
  f.tabs->open = {f.chapterTab()};
  f.renameChapterElsewhere(QStringLiteral("Low Tide"));
  ASSERT_TRUE(pumpUntil([&] { return f.events.size() == 1; }));
  // The event holds the tab, the label of what changed and whether the tab had unsaved edits, here
  // false.
  EXPECT_EQ(f.events[0], (LiveReloadEvent{f.chapterTab(), "Chapter", false}));
}

TEST(LiveReload, AnEchoOfAnOwnSaveWithinFiveSecondsIsIgnoredAndHandledAfter) {
  ReloadFixture f;
  f.tabs->open = {f.sceneTab(), f.chapterTab()};
  f.tabs->cleanManuscript = {f.sceneTab()};
  ASSERT_TRUE(f.connected());
  f.notifier().markSelfSaved(f.sceneId);
  // Exactly five seconds after the mark still counts as an echo, so the limit is inclusive.
  f.clock.advance(5s);
  f.saveSceneElsewhere(QStringLiteral("The bell rang twice."));
  // A change told after the scene's is handled only once the scene's has been read.
  f.renameChapterElsewhere(QStringLiteral("Bells"));
  ASSERT_TRUE(pumpUntil([&] { return f.events.size() == 1; }));
  EXPECT_EQ(f.events[0], (LiveReloadEvent{f.chapterTab(), "Chapter", false}));
  // Both tabs are open, so a scene change that was handled would have bumped them too. One bump
  // for the chapter shows that the echo was dropped.
  EXPECT_EQ(f.tabs->bumps, QStringList{f.chapterTab()}) << "the scene's echo reloads nothing";
  EXPECT_FALSE(f.refresh->log.join(' ').contains(f.sceneId.toString().left(4)));

  // Five seconds plus one puts the next save six seconds after the mark, past the limit.
  f.clock.advance(1s);
  f.refresh->log.clear();
  f.tabs->bumps.clear();
  // With the chapter tab closed, the scene change gives one event, not two. The events list is not
  // cleared, so that event is the second, at index 1.
  f.tabs->open = {f.sceneTab()};
  f.saveSceneElsewhere(QStringLiteral("The bell rang three times."));
  ASSERT_TRUE(pumpUntil([&] { return f.events.size() == 2; }));
  EXPECT_EQ(f.tabs->bumps, QStringList{f.sceneTab()});
  EXPECT_EQ(f.events[1], (LiveReloadEvent{f.sceneTab(), "Scene", false}));
  const QString scene = f.sceneId.toString().left(4);
  // Four invalidations and then two awaits, the same counts the rule table gives for a scene. They
  // are already logged when the event arrives, so the refresh comes before the tab is told.
  EXPECT_EQ(f.refresh->log, (QStringList{"invalidate 0", "invalidate 6", "invalidate 7:" + scene,
                                         "invalidate 8:" + scene, "await 7:" + scene, "await 0"}));
}

TEST(LiveReload, ARemoteSceneChangeReloadsTheSceneTabThenItsChapterTab) {
  ReloadFixture f;
  f.tabs->open = {f.sceneTab(), f.chapterTab()};
  f.tabs->cleanManuscript = {f.sceneTab()};
  ASSERT_TRUE(f.connected());
  f.saveSceneElsewhere(QStringLiteral("Salt on the sill."));
  ASSERT_TRUE(pumpUntil([&] { return f.events.size() == 2; }));
  // The order matters: the scene's own tab first, then the chapter that contains it.
  EXPECT_EQ(f.tabs->bumps, (QStringList{f.sceneTab(), f.chapterTab()}));
  // The label names what changed, not the kind of tab, so the chapter's tab reports "Scene".
  EXPECT_EQ(f.events[1], (LiveReloadEvent{f.chapterTab(), "Scene", false}));
}

TEST(LiveReload, ARemoteChangeToADirtyTabIsReportedNotReloaded) {
  ReloadFixture f;
  ASSERT_TRUE(f.connected());
  f.tabs->open = {f.sceneTab()};
  f.tabs->dirtyManuscript = {f.sceneTab()};
  f.saveSceneElsewhere(QStringLiteral("Rope and tar."));
  ASSERT_TRUE(pumpUntil([&] { return f.events.size() == 1; }));
  EXPECT_EQ(f.events[0], (LiveReloadEvent{f.sceneTab(), "Scene", true}));
  // A node made elsewhere whose tab is open with unsaved edits: its next change is told, not loaded.
  const Uuid node = f.makeNodeElsewhere();
  const QString nodeTab = "worldNode:" + node.toString();
  f.tabs->open.insert(nodeTab);
  f.tabs->dirtyAware = {nodeTab};
  // Relies on the new node being the first in the project's list.
  WorldNode renamed = test::await(f.otherDevice->client->world.getAllNodes(f.projectId)).at(0);
  renamed.name = QStringLiteral("Harbourmaster Quill the Elder");
  test::await(f.otherDevice->client->world.updateNode(renamed));
  const LiveReloadEvent told{nodeTab, "World node", true};
  // The message about the node's creation may arrive after its tab was opened, and would then give
  // the same event. So the last event is compared and no exact count is expected.
  ASSERT_TRUE(pumpUntil([&] { return !f.events.empty() && f.events.back() == told; }));
  EXPECT_TRUE(f.tabs->bumps.isEmpty());

  // The tab is still marked dirty here: an explicit reload goes ahead in spite of unsaved edits.
  f.notifier().reloadTab(f.sceneTab());  // the user accepted the offered reload
  EXPECT_EQ(f.tabs->bumps, QStringList{f.sceneTab()});
}

TEST(LiveReload, KindsWithoutAnOpenTabOnlyRefreshAndUnknownKindsAreItems) {
  DoubleReloadFixture f;
  const Uuid doc = Uuid::mint(), other = Uuid::mint();
  // A tab's id is the kind, a colon and the entity's id, which lets even a kind without a rule of
  // its own find its tab.
  f.tabs->open = {"screenplayDocument:" + doc.toString(), "comicPage:" + other.toString()};
  ASSERT_TRUE(f.connected());
  f.push("plot", Uuid::mint());
  f.push("screenplayDocument", doc);
  f.push("comicPage", other);
  // Three updates but two events, because no plot tab is open. The plot was pushed first, so an
  // event for it would come first and carry the label "Plot".
  ASSERT_TRUE(pumpUntil([&] { return f.events.size() == 2; }));
  EXPECT_EQ(f.events[0].label, "Item");
  EXPECT_EQ(f.events[1], (LiveReloadEvent{"comicPage:" + other.toString(), "Item", false}));
}

// The notifier writes a line for each stream that ended with an error, once its next try is scheduled.
int g_streamEnds = 0;
QtMessageHandler g_otherHandler = nullptr;
void countStreamEnds(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Matches on the start of the notifier's log line, so rewording that line would leave the
  // reconnect test waiting. The message is then passed on, so that the earlier handler still sees
  // it.
  if (text.startsWith(QStringLiteral("LiveReloadNotifier: "))) ++g_streamEnds;
  if (g_otherHandler) g_otherHandler(type, context, text);
}
// Installs the counting handler for its own lifetime and puts the earlier one back. The total is
// never reset, so users compare it with a value taken beforehand.
struct StreamEndCount {
  StreamEndCount() { g_otherHandler = qInstallMessageHandler(countStreamEnds); }
  ~StreamEndCount() { qInstallMessageHandler(g_otherHandler); }
  int value() const { return g_streamEnds; }
};

TEST(LiveReload, ReconnectsAfterADropWithDoublingWaitsResetByAMessage) {
  DoubleReloadFixture f;
  StreamEndCount ends;
  ASSERT_TRUE(f.connected(1));
  // Drops the current stream and checks the wait to the millisecond: with a wait of 2 s, nothing
  // opens after 1999 ms and the next stream opens at 2000. The opens argument is the running total
  // expected afterwards. A failed ASSERT leaves just this lambda, not the test.
  auto dropAndExpectReopenAfter = [&](std::chrono::seconds wait, int opens) {
    const int before = ends.value();
    f.server.closeStream(f.server.opens().last(), "error");
    // The clock moves only once the studio has seen the end and scheduled its next try.
    ASSERT_TRUE(pumpUntil([&] { return ends.value() > before; })) << wait.count();
    f.clock.advance(wait - 1ms);
    EXPECT_EQ(f.server.opens().size(), opens - 1) << wait.count();
    f.clock.advance(1ms);
    EXPECT_TRUE(f.connected(opens)) << wait.count();
  };
  dropAndExpectReopenAfter(1s, 2);
  dropAndExpectReopenAfter(2s, 3);
  dropAndExpectReopenAfter(4s, 4);
  f.push("chapter", kChapter);
  // Waits until the message has been handled before the next drop. It is the message that brings
  // the wait back to 1 s; without it the doubling after 4 s would go on to 8.
  ASSERT_TRUE(pumpUntil([&] { return f.refresh->log.contains("await 0"); }));
  dropAndExpectReopenAfter(1s, 5);
}

TEST(LiveReload, ASiblingSaveReloadsTheOtherViewsOfTheSceneOnly) {
  ReloadFixture f;
  const QString sceneTab = f.sceneTab(), chapterTab = f.chapterTab();
  f.tabs->open = {sceneTab, chapterTab};
  ASSERT_TRUE(f.connected());
  // The second argument is the tab that made the save, which is left out of the reload.
  test::await(f.notifier().reloadSiblingScene(f.sceneId, sceneTab));
  EXPECT_EQ(f.tabs->bumps, QStringList{chapterTab});
  // Unlike a remote change, reloading a clean sibling is silent.
  EXPECT_TRUE(f.events.empty());

  f.tabs->dirtyManuscript = {sceneTab};
  test::await(f.notifier().reloadSiblingScene(f.sceneId, chapterTab));
  // Still the one bump from the first call: the scene's tab now has unsaved edits, so it gets an
  // event instead of a reload.
  EXPECT_EQ(f.tabs->bumps, QStringList{chapterTab});
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(f.events[0], (LiveReloadEvent{sceneTab, "Scene", true}));
}

TEST(LiveReload, TheRuleTableNamesWhatEachKindRefreshes) {
  struct Case {
    const char* kind;
    const char* label;
    size_t invalidated, awaited;
  };
  // The two numbers are how many targets a kind invalidates and how many it then awaits. The kind
  // "whatever" has no rule: it keeps the label "Item" and refreshes nothing, while
  // screenplayDocument shares that label but invalidates one target.
  const Case cases[] = {{"project", "Project", 4, 1},   {"book", "Book", 4, 2},
                        {"draft", "Draft", 3, 1},       {"bookPart", "Part", 2, 1},
                        {"chapter", "Chapter", 2, 1},   {"scene", "Scene", 4, 2},
                        {"worldNode", "World node", 1, 1}, {"planningFolder", "Planning folder", 1, 1},
                        {"mindMap", "Mind map", 1, 1},  {"timeline", "Timeline", 1, 1},
                        {"researchBoard", "Research board", 1, 1}, {"plot", "Plot", 1, 1},
                        {"note", "Note", 1, 1},         {"task", "Task", 1, 1},
                        {"plotThread", "Plot thread", 2, 2}, {"screenplayDocument", "Item", 1, 0},
                        {"whatever", "Item", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const ProjectUpdateRule rule = projectUpdateRule(c.kind);
    EXPECT_EQ(rule.label, c.label);
    EXPECT_EQ(rule.invalidated.size(), c.invalidated);
    EXPECT_EQ(rule.awaited.size(), c.awaited);
  }
  // Pins the target and its scope for one kind, which the counts above do not show.
  EXPECT_EQ(projectUpdateRule("worldNode").awaited[0], (TargetRef{UpdateTarget::worldNodes, TargetScope::project}));
}

}  // namespace
}  // namespace qv
