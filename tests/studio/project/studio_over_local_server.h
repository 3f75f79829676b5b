#pragma once

// One author's studio state over the local server in this process: the studio's own client, signed in,
// with a disk cache, preferences and connectivity of its own, and a window for its dialogs. The state
// can be dropped and built again over the same server and cache, as after a restart. Tabs the studio
// opens are recorded, not shown. A test of faults sets withFaults: the studio then talks to the server
// through the double, which fails what the test scripts and hands the rest on.

#include "tests/server/server_fixture.h"

#include "client/protocol/definitions/project_type.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/local/cache_store.h"
#include "studio/providers/app_context_author.h"
#include "studio/providers/author_activity_log_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/workspace_tabs.h"
#include "tests/studio/project/project_tree_view_fixture.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <vector>

namespace qvtest {

class StudioOverLocalServer : public LocalServerTest {
 protected:
  using LocalServerTest::LocalServerTest;
  static constexpr const char* kAuthorEmail = "wren.ashby@example.test";

  std::unique_ptr<StudioSession> author;
  QTemporaryDir cacheDir;
  qv::MemoryPreferences prefs;
  std::shared_ptr<qv::test::SwitchableConnectivity> connectivity = std::make_shared<qv::test::SwitchableConnectivity>();
  std::shared_ptr<qv::test::NoTabs> tabs = std::make_shared<qv::test::NoTabs>();
  std::shared_ptr<project_tree::RecordingOpener> opener = std::make_shared<project_tree::RecordingOpener>();
  std::unique_ptr<qv::state::Container> container;
  std::unique_ptr<QWidget> window;

  // Put in front of the server by injectFaults(): the double that fails what a test scripts.
  std::unique_ptr<FakeServer> faultDouble;
  // Set before SetUp: the studio talks to the server through the double from the start.
  bool withFaults = false;

  void SetUp() override {
    author = signUp(QString::fromLatin1(kAuthorEmail));
    if (withFaults) injectFaults();
  }
  void TearDown() override {
    window.reset();
    container.reset();
  }

  // Puts the double in front of the server (before restart()): the author's studio is signed in again
  // through it, and what the test does not script on it the server answers over its address.
  FakeServer& injectFaults() {
    if (!faultDouble) {
      faultDouble = std::make_unique<FakeServer>();
      LocalBacking::passThroughOverFront(*faultDouble, server);
      author = signInTo(server, QString::fromLatin1(kAuthorEmail), QStringLiteral("Quiet#Harbour7"), faultDouble->apiUrl());
    }
    return *faultDouble;
  }
  FakeServer& faults() { return injectFaults(); }
  // The calls of endpoint.method the studio made through the double.
  int sent(const char* endpoint, const char* method) const {
    return faultDouble ? int(faultDouble->callsOf(QString::fromLatin1(endpoint), QString::fromLatin1(method)).size()) : 0;
  }

  qv::state::Ref& ref() { return container->ref(); }
  qv::Client& client() { return *author->client; }

  // A project of this type made the author's current one; a prose project gets a book.
  qv::Project currentProject(qv::ProjectType type = qv::ProjectType::fiction) {
    qv::NewProjectRequest request;
    request.authorProfile = author->profile;
    request.name = QStringLiteral("Fennel Harbour");
    request.type = type;
    const qv::Project made = await(client().projects.createProject(request));
    if (type != qv::ProjectType::screenplay) {
      qv::NewBookRequest book;
      book.project = made;
      book.title = QStringLiteral("The Ferry Log");
      await(client().projects.createBook(book));
    }
    await(client().projects.setAuthorCurrentProject(author->profile, made.id));
    return made;
  }

  // What the studio of `session` installs, over its own cache folder, preferences and stand-ins.
  static std::vector<qv::state::Override> studioOverrides(
      StudioSession& session, const QString& cachePath, qv::MemoryPreferences& preferences,
      const std::shared_ptr<qv::test::SwitchableConnectivity>& network, const std::shared_ptr<qv::test::NoTabs>& tabList,
      const std::shared_ptr<project_tree::RecordingOpener>& tabOpener) {
    const qv::AuthorProfile profile = session.profile;
    return {
        qv::serverClientProvider.overrideWithValue(session.client.get()),
        qv::clockProvider.overrideWithValue(&session.clock),
        qv::cacheStoreProvider.overrideWithValue(qv::CacheStore(cachePath)),
        qv::connectivitySourceProvider.overrideWithValue(std::shared_ptr<qv::ConnectivitySource>(network)),
        qv::sessionAuthorProvider.overrideWith(
            [profile](qv::state::Ref&) { return qv::state::AsyncValue<qv::AuthorProfile>::data(profile); }),
        qv::appContextAuthorReaderProvider.overrideWithValue(
            [profile] { return std::optional<qv::AuthorProfile>(profile); }),
        qv::preferencesProvider.overrideWithValue(&preferences),
        qv::workspaceTabsProvider.overrideWithValue(std::shared_ptr<qv::WorkspaceTabs>(tabList)),
        qv::authorActivityLogProvider.overrideWith([](qv::state::Ref&) { return qv::test::noActivities(); }),
        qv::workspaceTabOpenerProvider.overrideWithValue(std::shared_ptr<qv::WorkspaceTabOpener>(tabOpener)),
    };
  }

  // A fresh state and an empty shown window; `extra` adds to what the container installs.
  void restart(std::vector<qv::state::Override> extra = {}) {
    window.reset();
    container.reset();
    std::vector<qv::state::Override> overrides =
        studioOverrides(*author, cacheDir.path(), prefs, connectivity, tabs, opener);
    overrides.insert(overrides.end(), extra.begin(), extra.end());
    container = std::make_unique<qv::state::Container>(std::move(overrides));
    window = std::make_unique<QWidget>();
    window->resize(1000, 760);
    window->show();
  }

  // The current project as the studio loads it.
  qv::Project loadedProject() {
    const std::optional<qv::Project> project = await(container->future(qv::initialLoadProvider));
    EXPECT_TRUE(project.has_value());
    return project.value_or(qv::Project{});
  }
};

}  // namespace qvtest
