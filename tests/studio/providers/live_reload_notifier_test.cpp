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
#include "tests/support/server_double/fake_server.h"

#include <gtest/gtest.h>

#include <set>

namespace qv {
namespace {

using namespace std::chrono_literals;
using qvtest::FakeServer;
using test::pump;
using test::pumpUntil;

class FakeTabs : public WorkspaceTabs {
 public:
  std::set<QString> open;
  std::set<QString> dirtyManuscript, cleanManuscript, dirtyAware;
  QStringList bumps;
  bool isOpen(const QString& id) const override { return open.count(id) > 0; }
  QStringList openTabIds() const override { return QStringList(open.begin(), open.end()); }
  std::optional<bool> manuscriptEditorDirty(const QString& id) const override {
    if (dirtyManuscript.count(id)) return true;
    if (cleanManuscript.count(id)) return false;
    return std::nullopt;
  }
  std::optional<bool> dirtyAwareEditorDirty(const QString& id) const override {
    return dirtyAware.count(id) ? std::optional<bool>(true) : std::nullopt;
  }
  void bumpReloadNonce(const QString& id) override { bumps << id; }
};

class FakeRefresh : public ProjectUpdateProviders {
 public:
  QStringList log;
  static QString name(UpdateTarget t, const std::optional<Uuid>& member) {
    return QString::number(int(t)) + (member ? ":" + member->toString().left(4) : QString());
  }
  void invalidate(state::Ref&, UpdateTarget t, std::optional<Uuid> member) override {
    log << "invalidate " + name(t, member);
  }
  QCoro::Task<void> awaitFresh(state::SharedRef, UpdateTarget t, std::optional<Uuid> member) override {
    log << "await " + name(t, member);
    co_return;
  }
};

Uuid id(const char16_t* text) { return Uuid::parse(QStringView(text)); }

const Uuid kProject = id(u"aaaaaaaa-0000-4000-8000-000000000001");
const Uuid kChapter = id(u"cccccccc-0000-4000-8000-000000000003");
const Uuid kScene = id(u"dddddddd-0000-4000-8000-000000000004");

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

struct ReloadFixture {
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  std::shared_ptr<FakeTabs> tabs = std::make_shared<FakeTabs>();
  std::shared_ptr<FakeRefresh> refresh = std::make_shared<FakeRefresh>();
  std::optional<Project> project = sampleProject();
  state::Container c{{
      serverClientProvider.overrideWithValue(&client),
      clockProvider.overrideWithValue(&clock),
      workspaceTabsProvider.overrideWithValue(tabs),
      projectUpdateProvidersProvider.overrideWithValue(refresh),
      initialLoadProvider.overrideWith([this](state::Ref&) { return qvtest::readyTask(project); }),
  }};
  std::vector<LiveReloadEvent> events;
  state::Subscription sub = c.listen(liveReloadProvider, [this](const auto*, const LiveReloadState& next) {
    if (next.event) events.push_back(*next.event);
  });

  LiveReloadNotifier& notifier() { return c.notifier(liveReloadProvider); }
  bool connected(int opens = 1) { return pumpUntil([&] { return server.opens().size() == opens; }); }
  void push(const QString& kind, const Uuid& entity) {
    ProjectEntityUpdate update{kind, entity, kProject, clock.now()};
    server.push(server.opens().last(), "ProjectEntityUpdate", dumpJson(toJson(update)));
  }
};

TEST(LiveReload, FollowsTheLoadedProjectsStream) {
  ReloadFixture f;
  ASSERT_TRUE(f.connected());
  EXPECT_EQ(f.server.opens()[0].en, "projectUpdates");
  EXPECT_EQ(f.server.opens()[0].args, R"({"projectId":"aaaaaaaa-0000-4000-8000-000000000001"})");
  EXPECT_EQ(f.notifier().followedProjectId(), kProject);
}

TEST(LiveReload, AnEchoOfAnOwnSaveWithinFiveSecondsIsIgnoredAndHandledAfter) {
  ReloadFixture f;
  f.tabs->open = {"scene:" + kScene.toString()};
  ASSERT_TRUE(f.connected());
  f.notifier().markSelfSaved(kScene);
  f.clock.advance(5s);
  f.push("scene", kScene);
  ASSERT_TRUE(streamRoundTrip(f.server));
  EXPECT_TRUE(f.refresh->log.isEmpty());
  EXPECT_TRUE(f.tabs->bumps.isEmpty());
  EXPECT_TRUE(f.events.empty());

  f.clock.advance(1s);
  f.push("scene", kScene);
  ASSERT_TRUE(pumpUntil([&] { return f.events.size() == 1; }));
  EXPECT_EQ(f.tabs->bumps, QStringList{"scene:" + kScene.toString()});
  EXPECT_EQ(f.events[0], (LiveReloadEvent{"scene:" + kScene.toString(), "Scene", false}));
  const QString scene = kScene.toString().left(4);
  EXPECT_EQ(f.refresh->log, (QStringList{"invalidate 0", "invalidate 6", "invalidate 7:" + scene,
                                         "invalidate 8:" + scene, "await 7:" + scene, "await 0"}));
}

TEST(LiveReload, ARemoteSceneChangeReloadsTheSceneTabThenItsChapterTab) {
  ReloadFixture f;
  const QString sceneTab = "scene:" + kScene.toString(), chapterTab = "chapter:" + kChapter.toString();
  f.tabs->open = {sceneTab, chapterTab};
  f.tabs->cleanManuscript = {sceneTab};
  ASSERT_TRUE(f.connected());
  f.push("scene", kScene);
  ASSERT_TRUE(pumpUntil([&] { return f.events.size() == 2; }));
  EXPECT_EQ(f.tabs->bumps, (QStringList{sceneTab, chapterTab}));
  EXPECT_EQ(f.events[1], (LiveReloadEvent{chapterTab, "Scene", false}));
}

TEST(LiveReload, ARemoteChangeToADirtyTabIsReportedNotReloaded) {
  ReloadFixture f;
  const QString sceneTab = "scene:" + kScene.toString();
  const Uuid node = Uuid::mint();
  const QString nodeTab = "worldNode:" + node.toString();
  f.tabs->open = {sceneTab, nodeTab};
  f.tabs->dirtyManuscript = {sceneTab};
  f.tabs->dirtyAware = {nodeTab};
  ASSERT_TRUE(f.connected());
  f.push("scene", kScene);
  f.push("worldNode", node);
  ASSERT_TRUE(pumpUntil([&] { return f.events.size() == 2; }));
  EXPECT_TRUE(f.tabs->bumps.isEmpty());
  EXPECT_EQ(f.events[0], (LiveReloadEvent{sceneTab, "Scene", true}));
  EXPECT_EQ(f.events[1], (LiveReloadEvent{nodeTab, "World node", true}));

  f.notifier().reloadTab(sceneTab);  // the user accepted the offered reload
  EXPECT_EQ(f.tabs->bumps, QStringList{sceneTab});
}

TEST(LiveReload, KindsWithoutAnOpenTabOnlyRefreshAndUnknownKindsAreItems) {
  ReloadFixture f;
  const Uuid doc = Uuid::mint(), other = Uuid::mint();
  f.tabs->open = {"screenplayDocument:" + doc.toString(), "comicPage:" + other.toString()};
  ASSERT_TRUE(f.connected());
  f.push("plot", Uuid::mint());
  f.push("screenplayDocument", doc);
  f.push("comicPage", other);
  ASSERT_TRUE(pumpUntil([&] { return f.events.size() == 2; }));
  EXPECT_EQ(f.events[0].label, "Item");
  EXPECT_EQ(f.events[1], (LiveReloadEvent{"comicPage:" + other.toString(), "Item", false}));
}

// The notifier writes a line for each stream that ended with an error, once its next try is scheduled.
int g_streamEnds = 0;
QtMessageHandler g_otherHandler = nullptr;
void countStreamEnds(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QStringLiteral("LiveReloadNotifier: "))) ++g_streamEnds;
  if (g_otherHandler) g_otherHandler(type, context, text);
}
struct StreamEndCount {
  StreamEndCount() { g_otherHandler = qInstallMessageHandler(countStreamEnds); }
  ~StreamEndCount() { qInstallMessageHandler(g_otherHandler); }
  int value() const { return g_streamEnds; }
};

TEST(LiveReload, ReconnectsAfterADropWithDoublingWaitsResetByAMessage) {
  ReloadFixture f;
  StreamEndCount ends;
  ASSERT_TRUE(f.connected(1));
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
  ASSERT_TRUE(pumpUntil([&] { return f.refresh->log.contains("await 0"); }));
  dropAndExpectReopenAfter(1s, 5);
}

TEST(LiveReload, ASiblingSaveReloadsTheOtherViewsOfTheSceneOnly) {
  ReloadFixture f;
  const QString sceneTab = "scene:" + kScene.toString(), chapterTab = "chapter:" + kChapter.toString();
  f.tabs->open = {sceneTab, chapterTab};
  ASSERT_TRUE(f.connected());
  test::await(f.notifier().reloadSiblingScene(kScene, sceneTab));
  EXPECT_EQ(f.tabs->bumps, QStringList{chapterTab});
  EXPECT_TRUE(f.events.empty());

  f.tabs->dirtyManuscript = {sceneTab};
  test::await(f.notifier().reloadSiblingScene(kScene, chapterTab));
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
  EXPECT_EQ(projectUpdateRule("worldNode").awaited[0], (TargetRef{UpdateTarget::worldNodes, TargetScope::project}));
}

}  // namespace
}  // namespace qv
