#pragma once

// A studio container over a manuscript the local server keeps (through the double's ProjectTreeServer), a
// disk cache in a temporary directory, a fake clock and a connectivity switch. The container can be
// dropped and built again over the same cache, as after a restart. Faults only: the double drops calls
// while unreachable, fails a method or holds an answer back on request.

#include "client/protocol/client.h"
#include "client/protocol/definitions/activity_log.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_part.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/local/cache_store.h"
#include "studio/providers/author_activity_log_provider.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/workspace_tabs.h"
#include "studio/providers/write_queue_notifier.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"
#include "tests/support/server_double/project_tree_server.h"

#include <QTemporaryDir>

#include <memory>

namespace qv::test {

class SwitchableConnectivity : public ConnectivitySource {
 public:
  std::optional<QStringList> result = QStringList{QStringLiteral("wifi")};
  std::optional<QStringList> check() override { return result; }
  void report(const QStringList& kinds) {
    result = kinds;
    emit changed(kinds);
  }
};

class NoTabs : public WorkspaceTabs {
 public:
  bool isOpen(const QString&) const override { return false; }
  QStringList openTabIds() const override { return {}; }
  std::optional<bool> manuscriptEditorDirty(const QString&) const override { return std::nullopt; }
  std::optional<bool> dirtyAwareEditorDirty(const QString&) const override { return std::nullopt; }
  void bumpReloadNonce(const QString&) override {}
};

inline Uuid fixedId(const char* text) { return Uuid::parse(QString::fromLatin1(text)); }

inline const Uuid kProfileId = fixedId("11111111-1111-4111-8111-111111111111");
inline const Uuid kProjectId = fixedId("aaaaaaaa-0000-4000-8000-000000000001");
inline const Uuid kBookId = fixedId("bbbbbbbb-0000-4000-8000-000000000002");
inline const Uuid kDraftId = fixedId("cccccccc-0000-4000-8000-000000000003");
inline const Uuid kChapterId = fixedId("dddddddd-0000-4000-8000-000000000004");
inline const Uuid kSceneId = fixedId("eeeeeeee-0000-4000-8000-000000000005");
inline const Uuid kPartId = fixedId("ffffffff-0000-4000-8000-000000000006");

inline AuthorProfile testProfile() {
  AuthorProfile p;
  p.id = kProfileId;
  p.authUserId = fixedId("00000000-0000-4000-8000-000000000009");
  p.currentProjectId = kProjectId;
  return p;
}

// One project, one book, one draft with one part and one chapter holding one scene.
inline Project sampleProject() {
  const Timestamp at = Timestamp::fromMillis(1'700'000'000'000);
  Scene scene{};
  scene.id = kSceneId;
  scene.chapterId = kChapterId;
  scene.contentId = Uuid::mint();
  scene.title = QStringLiteral("Arrival");
  scene.sceneNumber = 1;
  scene.sortOrder = 0;
  scene.status = QStringLiteral("draft");
  scene.wordCount = 0;
  scene.createdAt = at;
  Chapter chapter{};
  chapter.id = kChapterId;
  chapter.draftId = kDraftId;
  chapter.title = QStringLiteral("Beginnings");
  chapter.chapterNumber = 1;
  chapter.sortOrder = 0;
  chapter.wordCount = 0;
  chapter.createdAt = at;
  chapter.scenes = std::vector<Scene>{scene};
  BookPart part{};
  part.id = kPartId;
  part.draftId = kDraftId;
  part.title = QStringLiteral("Part One");
  part.sortOrder = 1;
  part.createdAt = at;
  Draft draft{};
  draft.id = kDraftId;
  draft.bookId = kBookId;
  draft.name = QStringLiteral("First draft");
  draft.version = 1;
  draft.status = QStringLiteral("draft");
  draft.isActive = true;
  draft.isLocked = false;
  draft.wordCount = 0;
  draft.createdAt = at;
  draft.chapters = std::vector<Chapter>{chapter};
  draft.parts = std::vector<BookPart>{part};
  Book book{};
  book.id = kBookId;
  book.projectId = kProjectId;
  book.title = QStringLiteral("The Book");
  book.status = QStringLiteral("draft");
  book.sortOrder = 0;
  book.createdAt = at;
  book.drafts = std::vector<Draft>{draft};
  Project project{};
  project.id = kProjectId;
  project.name = QStringLiteral("Saga");
  project.createdAt = at;
  project.authorId = kProfileId;
  project.books = std::vector<Book>{book};
  return project;
}

inline QCoro::Task<std::vector<ActivityLog>> noActivities() { co_return {}; }

struct ManuscriptFixture {
  qvtest::FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  QTemporaryDir dir;
  CacheStore cache{dir.path()};
  std::shared_ptr<SwitchableConnectivity> connectivity = std::make_shared<SwitchableConnectivity>();
  MemoryPreferences prefs;
  std::shared_ptr<NoTabs> tabs = std::make_shared<NoTabs>();
  std::optional<AuthorProfile> appContext = testProfile();
  qvtest::ProjectTreeServer tree;
  std::unique_ptr<state::Container> container;
  // Added after the fixture's own on each restart (a later override of a provider wins).
  std::vector<state::Override> extraOverrides;

  explicit ManuscriptFixture(const Project& project = sampleProject()) : tree{server, toJson(project)} {
    // The server answers as the author the studio is signed in as, also the calls no stand-in names.
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
    backing.actAs(kProfileId.toString());
    backing.routeTheRest();
    restart();
  }

  // A fresh container over the same cache, server and connectivity.
  void restart() {
    container.reset();
    std::vector<state::Override> overrides{
        serverClientProvider.overrideWithValue(&client),
        clockProvider.overrideWithValue(&clock),
        cacheStoreProvider.overrideWithValue(cache),
        connectivitySourceProvider.overrideWithValue(std::shared_ptr<ConnectivitySource>(connectivity)),
        sessionAuthorProvider.overrideWith([this](state::Ref&) {
          return appContext ? state::AsyncValue<AuthorProfile>::data(*appContext)
                            : state::AsyncValue<AuthorProfile>::loading();
        }),
        appContextAuthorReaderProvider.overrideWithValue([this] { return appContext; }),
        preferencesProvider.overrideWithValue(&prefs),
        workspaceTabsProvider.overrideWithValue(std::shared_ptr<WorkspaceTabs>(tabs)),
        authorActivityLogProvider.overrideWith([](state::Ref&) { return noActivities(); }),
    };
    overrides.insert(overrides.end(), extraOverrides.begin(), extraOverrides.end());
    container = std::make_unique<state::Container>(std::move(overrides));
  }

  state::Container& c() { return *container; }
  state::Ref& ref() { return container->ref(); }
  WriteQueueNotifier& queue() { return container->notifier(writeQueueProvider); }
  const WriteQueueState& queueState() { return container->read(writeQueueProvider); }

  void goOffline() {
    container->read(connectivityProvider);
    tree.setReachable(false);
    connectivity->report({QStringLiteral("none")});
  }
  // A reload of the current project started while offline fails (and serves the cache) before the
  // connection returns, as it would against a real network.
  void goOnline() {
    qvtest::flushEvents();
    qvtest::pumpUntil([&] { return !container->read(initialLoadProvider).isLoading(); });
    tree.setReachable(true);
    connectivity->report({QStringLiteral("wifi")});
  }

  // Loads the current project online, which stores it in the cache.
  void loadProject() { await(container->future(initialLoadProvider)); }

  Json cachedTree() {
    const auto text = await(cache.get(CK::currentProject(kProfileId)));
    return text ? parseJson(text->toUtf8()) : Json();
  }
  std::vector<OperationEntry> stored() { return await(OperationQueue(cache).load()); }

  // Waits until no flush runs and nothing is left to send, or the flush stopped.
  bool settled() {
    return qvtest::pumpUntil([&] {
      const auto& s = queueState();
      return !s.syncing && (s.pending.empty() || s.lastError || s.pendingConflict);
    });
  }

  // The scene texts the cache holds for the scenes of a tree.
  std::map<QString, QString> cachedContents(const Json& project) {
    std::map<QString, QString> out;
    for (const Json& book : project.value("books", Json::array()))
      for (const Json& draft : book.value("drafts", Json::array()))
        for (const Json& chapter : draft.value("chapters", Json::array()))
          for (const Json& scene : chapter.value("scenes", Json::array())) {
            const QString id = jsonToQString(scene["id"].get<std::string>());
            if (auto text = await(cache.get(QStringLiteral("scene_") + id))) out[id] = *text;
          }
    return out;
  }
};

}  // namespace qv::test
