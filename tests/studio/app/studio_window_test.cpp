#include "studio/app/studio_window.h"

#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/container.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/project_export_flow.h"
#include "studio/events/app_event_bus.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/frame/workspace_tabs/workspace_panels.h"
#include "studio/frame/workspace_tabs/workspace_tab_content.h"
#include "studio/local/cache_store.h"
#include "studio/providers/app_config.h"
#include "studio/screens/startup_screens.h"
#include "studio/theme/assets_directory.h"
#include "studio/writing_panels/writing_tool_sources.h"
#include "studio/writing_tools/writing_tool_info.h"
#include "tests/support/await_task.h"
#include "tests/support/held_gate.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>
#include <set>

namespace qvtest {
namespace {
using namespace qv;

// Points the per-user data directory somewhere for one test and puts it back afterwards.
class DataHome {
 public:
  explicit DataHome(const QString& path) : m_old(qgetenv("XDG_DATA_HOME")), m_had(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", path.toLocal8Bit());
  }
  ~DataHome() {
    if (m_had) qputenv("XDG_DATA_HOME", m_old);
    else qunsetenv("XDG_DATA_HOME");
  }

 private:
  QByteArray m_old;
  bool m_had;
};

// The window as the studio starts it, on the real clock, with preferences and keys kept in memory.
StudioWindow::Options windowOptions(QtClock& clock, MemoryPreferences& prefs) {
  StudioWindow::Options options;
  options.configPath = configPath({}, assetsDirectory());
  options.preferences = &prefs;
  options.clock = &clock;
  options.bootstrap.clock = &clock;
  options.bootstrap.makeSecureStore = [] { return std::make_unique<MemorySecureStore>(); };
  return options;
}

TEST(StudioStart, AnUnreachableCacheDirectoryShowsTheErrorScreenAndRetryStartsOnceItIsReachable) {
  QTemporaryDir root;
  // A plain file where the data directory's parent should be: nothing can be made below it.
  const QString blocker = root.filePath("blocker");
  {
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  DataHome dataHome(blocker + "/data");

  QtClock clock;
  MemoryPreferences prefs;
  StudioWindow window(windowOptions(clock, prefs));
  QSignalSpy failed(&window, &StudioWindow::startFailed);
  QSignalSpy started(&window, &StudioWindow::bootstrapStarted);

  ASSERT_TRUE(pumpUntil([&] { return window.errorScreen() != nullptr; }));
  EXPECT_EQ(started.count(), 0);
  EXPECT_EQ(window.container(), nullptr) << "no provider scope without a cache";
  EXPECT_TRUE(window.errorScreen()->errorLabel()->text().contains("Cannot create the cache directory"))
      << window.errorScreen()->errorLabel()->text().toStdString();

  // A Retry that fails again shows the error again rather than hanging on the splash.
  window.errorScreen()->retryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return failed.count() == 1; }));
  ASSERT_NE(window.errorScreen(), nullptr);

  const int listeners = appEventBus().subscriberCount();
  ASSERT_TRUE(QFile::remove(blocker));
  ASSERT_TRUE(QDir().mkpath(blocker));
  window.errorScreen()->retryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return started.count() == 1; }));
  EXPECT_EQ(window.errorScreen(), nullptr);
  EXPECT_NE(window.container(), nullptr);
  EXPECT_TRUE(QDir(blocker + "/data").exists());

  // A bootstrap that gets through starts the activity logger on the event bus.
  ASSERT_TRUE(pumpUntil([&] { return window.bootstrap()->phase() == AppBootstrap::Phase::done; }));
  EXPECT_EQ(appEventBus().subscriberCount(), listeners + 1);
}

// The window's own splash covers only a disk cache that is slow to open; a cache that opens at once
// hands straight over to the bootstrap, whose splash is the one shown.
TEST(StudioStart, TheWindowsSplashShowsOnlyWhileTheCacheIsOpening) {
  QTemporaryDir root;
  DataHome dataHome(root.filePath("data"));
  QtClock clock;
  MemoryPreferences prefs;
  const auto windowSplashes = [](StudioWindow& window) {
    return window.findChildren<SplashScreen*>(QString(), Qt::FindDirectChildrenOnly).size();
  };
  {
    StudioWindow window(windowOptions(clock, prefs));
    ASSERT_NE(window.bootstrap(), nullptr) << "the cache opened at once";
    EXPECT_EQ(windowSplashes(window), 0);
    EXPECT_NE(window.bootstrap()->findChild<SplashScreen*>(), nullptr);
  }
  HeldGate gate;
  StudioWindow::Options options = windowOptions(clock, prefs);
  options.openCache = [&gate] {
    return [](HeldGate::Passage passage) -> QCoro::Task<CacheStore> {
      co_await passage;
      co_return co_await CacheStore::open();
    }(gate.passage());
  };
  StudioWindow window(options);
  EXPECT_EQ(window.bootstrap(), nullptr);
  ASSERT_EQ(windowSplashes(window), 1);
  auto* splash = window.findChild<SplashScreen*>(QString(), Qt::FindDirectChildrenOnly);
  EXPECT_FALSE(splash->isHidden());
  gate.open();
  ASSERT_TRUE(pumpUntil([&] { return window.bootstrap() != nullptr; }));
  EXPECT_TRUE(pumpUntil([&] { return windowSplashes(window) == 0; })) << "the waiting splash goes";
}

// The seams the start-up fills, as the window's own provider scope resolves them. Every seam whose
// feature has landed must resolve to it, not to its placeholder; the few still waiting are named here
// with the work they wait for. When that work lands this test fails until its entry goes, so the list
// only shrinks.
TEST(StudioWiring, EverySeamWithALandedFeatureResolvesToItAndOnlyTheseWait) {
  const std::map<QString, QString> waiting = {};

  QTemporaryDir root;
  DataHome dataHome(root.filePath("data"));
  QtClock clock;
  MemoryPreferences prefs;
  StudioWindow window(windowOptions(clock, prefs));
  ASSERT_TRUE(pumpUntil([&] { return window.container() != nullptr; }));
  state::Ref& ref = window.container()->ref();

  std::map<QString, bool> resolved;
  const auto sources = ref.read(writingToolSourcesProvider);
  for (const char* member : {"sceneCommentCount", "spellIssueCount", "onSpellIssuesChanged", "sceneTags", "projectTags",
                             "addTagToScene", "createAndLinkTag", "removeTagFromScene", "characterNodes"}) {
    resolved[QStringLiteral("writing source: ") + member] = !sources->placeholders.contains(QString::fromLatin1(member));
  }
  EXPECT_TRUE(sources->placeholders.isEmpty()) << sources->placeholders.join(", ").toStdString();
  // The rail builds these panels itself; every other tool's panel comes from its feature.
  const std::set<WritingTool> builtIn = {WritingTool::goals,    WritingTool::questTracker, WritingTool::tags,
                                         WritingTool::world,    WritingTool::timeline,     WritingTool::settings};
  const auto panels = ref.read(writingPanelBuildersProvider);
  for (int i = 0; i < kWritingToolCount; ++i) {
    const WritingTool tool = *writingToolAt(i);
    if (builtIn.count(tool)) continue;
    const auto found = panels->find(tool);
    resolved["writing panel: " + writingToolName(tool)] = found != panels->end() && bool(found->second);
  }
  const auto tabs = ref.read(workspaceTabContentBuildersProvider);
  for (int i = 0; i < kWorkspaceTabKindCount; ++i) {
    const auto kind = WorkspaceTabKind(i);
    resolved["tab: " + workspaceTabKindName(kind)] = tabs->find(kind) != nullptr;
  }
  resolved["workspace tree"] = bool(ref.read(workspaceTreeBuilderProvider));
  resolved["writing rail"] = bool(ref.read(writingRailBuilderProvider));
  resolved["shared book view"] = bool(ref.read(sharedBookViewBuilderProvider));
  resolved["project tree services"] = treeAreasNotRegistered().isEmpty();
  resolved["project export"] = ref.read(projectExportFlowProvider) != nullptr;

  for (const auto& [seam, landed] : resolved) {
    if (const auto wait = waiting.find(seam); wait != waiting.end()) {
      EXPECT_FALSE(landed) << seam.toStdString() << " has landed: take it off the waiting list";
    } else {
      EXPECT_TRUE(landed) << seam.toStdString() << " still resolves to its placeholder";
    }
  }
  for (const auto& [seam, work] : waiting) EXPECT_TRUE(resolved.count(seam)) << seam.toStdString() << " is no seam";
}

TEST(StudioWindow, TheWindowComesBackWhereTheAuthorLeftIt) {
  QtClock clock;
  MemoryPreferences prefs;
  StudioWindow::Options options;
  options.configPath = configPath({}, assetsDirectory());
  options.preferences = &prefs;
  options.clock = &clock;
  options.bootstrap.clock = &clock;
  options.openCache = []() -> QCoro::Task<CacheStore> {
    throw std::runtime_error("no cache here");
    co_return CacheStore(QString());
  };
  options.bootstrap.makeSecureStore = [] { return std::make_unique<MemorySecureStore>(); };
  QRect left;
  {
    StudioWindow window(options);
    window.setAttribute(Qt::WA_QuitOnClose, false);
    window.showStudio();
    window.showNormal();
    window.setGeometry(120, 90, 700, 500);
    ASSERT_TRUE(pumpUntil([&] { return window.errorScreen() != nullptr && window.size() == QSize(700, 500); }));
    left = window.geometry();
    window.close();
    ASSERT_TRUE(pumpUntil([&] { return !window.isVisible(); }));
  }
  ASSERT_TRUE(prefs.getString(QStringLiteral("studio_window_geometry")).has_value());
  StudioWindow again(options);
  again.setAttribute(Qt::WA_QuitOnClose, false);
  again.showStudio();
  EXPECT_TRUE(pumpUntil([&] { return again.isVisible() && again.size() == left.size(); }))
      << again.width() << "x" << again.height();
  EXPECT_FALSE(again.isMaximized());
}

// Ctrl+Q (and the platform's own quit keys) close the window through the close button's path, which
// saves the open editors and remembers the window's place before it lets the window go; also from
// inside a text, which keeps its own writing keys.
TEST(StudioWindow, TheQuitKeysCloseTheWindowTheWayItsCloseButtonDoes) {
  QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
  keys.push_back(QKeySequence(Qt::CTRL | Qt::Key_Q));
  const std::vector<std::pair<const char*, std::function<QWidget*(StartupErrorScreen*)>>> focusIn{
      {"a button", [](StartupErrorScreen* screen) -> QWidget* { return screen->findChild<QPushButton*>(); }},
      {"a text", [](StartupErrorScreen* screen) -> QWidget* { return new RichTextEditor(screen); }},
  };
  for (const QKeySequence& quit : keys) {
    for (const auto& [where, focusable] : focusIn) {
      SCOPED_TRACE(quit.toString().toStdString() + " in " + where);
      QtClock clock;
      MemoryPreferences prefs;
      StudioWindow::Options options = windowOptions(clock, prefs);
      options.openCache = []() -> QCoro::Task<CacheStore> {
        throw std::runtime_error("no cache here");
        co_return CacheStore(QString());
      };
      StudioWindow window(options);
      window.setAttribute(Qt::WA_QuitOnClose, false);
      window.showStudio();
      ASSERT_TRUE(pumpUntil([&] { return window.errorScreen() != nullptr && window.isVisible(); }));
      window.activateWindow();
      ASSERT_TRUE(pumpUntil([&] { return window.isActiveWindow(); }));
      QWidget* focused = focusable(window.errorScreen());
      ASSERT_NE(focused, nullptr);
      focused->show();
      focused->setFocus();
      ASSERT_TRUE(pumpUntil([&] { return focused->hasFocus(); }));
      QTest::keySequence(focused, quit);
      EXPECT_TRUE(pumpUntil([&] { return !window.isVisible(); }));
      EXPECT_TRUE(prefs.getString(QStringLiteral("studio_window_geometry")).has_value());
    }
  }
}

// The characters the AI chat offers as personas come, in the window as started, from the server's
// world of the project.
TEST(StudioWiring, TheWindowsCharacterSourceListsTheServersCharacters) {
  // The double hands the world's calls to the local server, whose author holds the project; the window
  // is signed in as nobody.
  FakeServer server;
  const Uuid projectId = Uuid::parse(QStringLiteral("aaaaaaaa-0000-4000-8000-0000000000aa"));
  LocalBacking& backing = LocalBacking::of(server);
  backing.ensureProject(projectId.toString());
  const struct {
    const char* name;
    WorldNodeType type;
  } nodes[] = {{"Ilsa Crane", WorldNodeType::character}, {"Old Harbor", WorldNodeType::location},
               {"Tob Fenn", WorldNodeType::character}};
  for (const auto& n : nodes) {
    WorldNode node{};
    node.projectId = projectId;
    node.name = QString::fromUtf8(n.name);
    node.type = n.type;
    node.sortOrder = 0;
    node.createdAt = Timestamp::fromMillis(1'700'000'000'000);
    ASSERT_TRUE(backing.call(QStringLiteral("world"), QStringLiteral("createNode"), Json{{"node", toJson(node)}}))
        << n.name;
  }
  backing.route(QStringLiteral("world"), QStringLiteral("getAllNodes"), {});
  QTemporaryDir root;
  DataHome dataHome(root.filePath("data"));
  QFile config(root.filePath("config.json"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(R"({"apiUrl": ")" + server.apiUrl().toString().toUtf8() + R"("})");
  config.close();
  QtClock clock;
  MemoryPreferences prefs;
  StudioWindow::Options options = windowOptions(clock, prefs);
  options.configPath = config.fileName();
  StudioWindow window(options);
  ASSERT_TRUE(pumpUntil([&] { return window.container() != nullptr; }));
  state::Ref& ref = window.container()->ref();
  const auto sources = ref.read(writingToolSourcesProvider);
  QObject owner;
  state::ProviderWatcher watcher(ref, &owner, [] {});
  QStringList names;
  ASSERT_TRUE(pumpUntil([&] {
    const auto value = sources->characterNodes(watcher, projectId);
    if (!value.hasValue()) return false;
    names.clear();
    for (const WorldNode& n : *value.value) names << n.name;
    return true;
  }));
  EXPECT_EQ(names, (QStringList{"Ilsa Crane", "Tob Fenn"}));
}

}  // namespace
}  // namespace qvtest
