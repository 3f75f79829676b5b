#pragma once

// A container for the title bar's and navigation's views: the server double, a fake clock, memory
// preferences, a profile the test sets, and fixed project lists and frame actions.

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/project.h"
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

// The local server behind the double answers the notifications, discussions and search; the double only
// injects the faults a test scripts on it (failed or held-back calls).
// The project serveSearchableProject() stores.
inline constexpr const char* kSearchableProjectId = "90000000-0000-4000-8000-000000000001";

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

  QCoro::Task<void> activate(qv::Project project) {
    activated << project.name;
    if (failActivation) throw qv::Error(QStringLiteral("server said no"));
    co_return;
  }

  // The author of `profileId` on the local server with one project, "Rope Walk", whose chapter holds the
  // scenes "Opening" and "Telescope"; the search bar's queries are the server's to answer.
  void serveSearchableProject(const char* profileId) {
    LocalBacking& backing = LocalBacking::of(server);
    backing.actAs(QString::fromLatin1(profileId));
    auto record = [](const char* id, const char* key, const char* text) {
      qv::Json json = qv::Json::object();
      json["id"] = id;
      json[key] = text;
      json["createdAt"] = "2026-01-01T00:00:00.000Z";
      return json;
    };
    qv::Json opening = record("5ce00000-0000-4000-8000-000000000001", "title", "Opening");
    qv::Json telescope = record("5ce00000-0000-4000-8000-000000000002", "title", "Telescope");
    qv::Json chapter = record("c4a00000-0000-4000-8000-000000000001", "title", "Beginnings");
    chapter["scenes"] = qv::Json::array({opening, telescope});
    qv::Json draft = record("d4a00000-0000-4000-8000-000000000001", "name", "First draft");
    draft["chapters"] = qv::Json::array({chapter});
    qv::Json book = record("b00c0000-0000-4000-8000-000000000001", "title", "The Ledger");
    book["drafts"] = qv::Json::array({draft});
    qv::Json project = record(kSearchableProjectId, "name", "Rope Walk");
    project["books"] = qv::Json::array({book});
    backing.putProjectTree(project);
    backing.route(QStringLiteral("search"), QStringLiteral("search"), {});
  }

  void signIn(const qv::AuthorProfile& profile) {
    appContextAuthor = profile;
    container.notifier(testProfileProvider).set(qv::state::AsyncValue<qv::AuthorProfile>::data(profile));
  }
};

}  // namespace qvtest
