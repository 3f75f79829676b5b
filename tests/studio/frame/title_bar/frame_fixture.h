#pragma once

// A container for the title bar's and navigation's views: the server double, a fake clock, memory
// preferences, a profile the test sets, and fixed project lists and frame actions.

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/new_book_request.h"
#include "client/protocol/definitions/new_project_request.h"
#include "client/protocol/definitions/new_scene_request.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/record_codec.h"
#include "server/local/store.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/team_provider.h"
#include "tests/studio/collaboration_panels/collaboration_fixture.h"
#include "tests/support/server_double/local_backing.h"

namespace qvtest {

inline qv::Project projectNamed(const char* id, const char* name) {
  qv::Project p{};
  p.id = qv::Uuid::parse(QString::fromLatin1(id));
  p.name = QString::fromLatin1(name);
  return p;
}

template <class T>
QCoro::Task<T> ready(T value) {
  co_return value;
}

inline QCoro::Task<void> nothing() { co_return; }

// The local server behind the double answers the notifications, discussions, search and every other
// call; the double only injects the faults a test scripts on it (failed or held-back calls).
struct FrameFixture {
  FakeServer server;
  qv::FakeClock clock;
  qv::Client client{server.apiUrl().toString(), &clock};
  std::shared_ptr<StaticConnectivity> connectivity = std::make_shared<StaticConnectivity>();
  qv::MemoryPreferences prefs;
  std::optional<qv::AuthorProfile> appContextAuthor;
  std::vector<qv::Project> own;
  std::vector<qv::Project> team;
  QStringList activated;  // names of the projects made current
  bool failActivation = false;
  int profileReloads = 0;
  int tabReloads = 0;
  int logOuts = 0;
  qv::state::Container container{{
      qv::serverClientProvider.overrideWithValue(&client),
      qv::clockProvider.overrideWithValue(&clock),
      qv::preferencesProvider.overrideWithValue(&prefs),
      qv::sessionAuthorProvider.overrideWith([](qv::state::Ref& ref) { return ref.watch(testProfileProvider); }),
      qv::appContextAuthorReaderProvider.overrideWithValue([this] { return appContextAuthor; }),
      qv::connectivitySourceProvider.overrideWithValue(std::shared_ptr<qv::ConnectivitySource>(connectivity)),
      qv::projectListProvider.overrideWith([this](qv::state::Ref&) { return ready(own); }),
      qv::teamSharedProjectsProvider.overrideWith([this](qv::state::Ref&) { return ready(team); }),
      qv::frameActionsProvider.overrideWith([this](qv::state::Ref&) {
        qv::FrameActions actions;
        actions.setActiveProject = [this](qv::state::Ref&, qv::Project project) { return activate(project); };
        actions.reloadProfile = [this](qv::state::Ref&) { ++profileReloads; };
        actions.reloadCleanTabs = [this](qv::state::Ref&) { ++tabReloads; };
        actions.logOut = [this](qv::state::Ref&) {
          ++logOuts;
          return nothing();
        };
        return actions;
      }),
  }};

  // What a test does not fail on purpose (the rail's team lists, the bell's notifications, the task count,
  // the admin check) the local server answers.
  FrameFixture() { LocalBacking::of(server).routeTheRest(); }

  QCoro::Task<void> activate(qv::Project project) {
    activated << project.name;
    if (failActivation) throw qv::Error(QStringLiteral("server said no"));
    co_return;
  }

  // The author of `profileId` on the local server with one project, "Rope Walk", made through the
  // server's own calls: its book "The Ledger", whose first chapter, "Beginnings", holds the scenes
  // "Opening" and "Telescope". The search bar's queries are the server's to answer. The project's id.
  QString serveSearchableProject(const char* profileId) {
    LocalBacking& backing = LocalBacking::of(server);
    backing.actAs(QString::fromLatin1(profileId));
    const auto call = [&](const char* endpoint, const char* method, qv::Json args) {
      const auto answer = backing.call(QString::fromLatin1(endpoint), QString::fromLatin1(method), std::move(args));
      EXPECT_TRUE(answer) << endpoint << "." << method;
      return answer.value_or(qv::Json());
    };
    const auto idOf = [](const qv::Json& record) { return record.value("id", std::string()); };
    qv::NewProjectRequest request;
    request.authorProfile = qv::fromJson<qv::AuthorProfile>(
        backing.store().record(QStringLiteral("AuthorProfile"), QString::fromLatin1(profileId))->json());
    request.name = QStringLiteral("Rope Walk");
    const qv::Json project = call("projects", "createProject", qv::Json{{"req", qv::toJson(request)}});
    qv::NewBookRequest book;
    book.project = qv::fromJson<qv::Project>(project);
    book.title = QStringLiteral("The Ledger");
    call("projects", "createBook", qv::Json{{"req", qv::toJson(book)}});
    // The book's first draft comes with a chapter and a scene of their own, renamed here.
    const QString projectId = QString::fromStdString(idOf(project));
    const auto chapters = backing.store().ofProject(QStringLiteral("Chapter"), projectId);
    const auto scenes = backing.store().ofProject(QStringLiteral("Scene"), projectId);
    EXPECT_EQ(chapters.size(), 1u);
    EXPECT_EQ(scenes.size(), 1u);
    if (chapters.empty() || scenes.empty()) return projectId;
    call("projects", "renameChapter", qv::Json{{"chapterId", chapters[0].id.toStdString()}, {"newTitle", "Beginnings"}});
    call("projects", "renameScene", qv::Json{{"sceneId", scenes[0].id.toStdString()}, {"newName", "Opening"}});
    qv::NewSceneRequest scene;
    scene.chapterId = qv::Uuid::parse(chapters[0].id);
    scene.name = QStringLiteral("Telescope");
    call("projects", "createScene", qv::Json{{"req", qv::toJson(scene)}});
    backing.route(QStringLiteral("search"), QStringLiteral("search"), {});
    return projectId;
  }

  void signIn(const qv::AuthorProfile& profile) {
    appContextAuthor = profile;
    container.notifier(testProfileProvider).set(qv::state::AsyncValue<qv::AuthorProfile>::data(profile));
  }
};

}  // namespace qvtest
