#pragma once

// A signed-in author's studio over the server double, for the Settings page and its controls: the
// preferences in memory, the offline cache in a temporary folder, and an author profile that loads again
// when the page invalidates it. Tests hand the calls they check to the local server (LocalBacking); the
// double keeps the faults and, for the AI keys card, the hosted platforms' verdicts on a key, which no
// server in this process can give.

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/local/cache_store.h"
#include "studio/providers/app_session.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/author_profile_provider.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/server_client_provider.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <optional>

namespace qvtest {

inline constexpr const char* kAuthorId = "11111111-1111-4111-8111-111111111111";

struct SettingsWorld {
  FakeServer server;
  qv::QtClock clock;
  qv::MemoryPreferences prefs;
  QTemporaryDir cacheDir;
  std::shared_ptr<qv::AppSession> session = std::make_shared<qv::AppSession>();
  // What the profile load answers; none: nobody is signed in.
  std::optional<qv::AuthorProfile> profile;
  int profileLoads = 0;
  std::unique_ptr<qv::state::Container> container;
  QWidget window;
  // Failures of work the author started, as the studio would report them.
  QStringList reported;
  qv::UserErrorReporterScope reporter{[this](QObject*, const QString& message) { reported << message; }};

  explicit SettingsWorld(bool signedIn = true) {
    if (signedIn) {
      qv::AuthorProfile p{};
      p.id = qv::Uuid::parse(QString::fromLatin1(kAuthorId));
      p.authUserId = qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-000000000001"));
      p.penName = QStringLiteral("Orla Finch");
      p.aiEnabled = true;
      p.questsEnabled = true;
      profile = p;
    }
    session->client = std::make_unique<qv::Client>(server.apiUrl().toString(), &clock);
    session->appContext.profile = profile;
    container = std::make_unique<qv::state::Container>(std::vector<qv::state::Override>{
        qv::preferencesProvider.overrideWithValue(&prefs),
        qv::serverClientProvider.overrideWithValue(session->client.get()),
        qv::clockProvider.overrideWithValue(&clock),
        qv::cacheStoreProvider.overrideWithValue(qv::CacheStore(cacheDir.path())),
        qv::authorProfileProvider.overrideWith([this](qv::state::SharedRef) { return loadProfile(); }),
        qv::appContextAuthorReaderProvider.overrideWithValue([this] { return profile; }),
    });
    container->notifier(qv::appSessionProvider).set(session);
    // What a test does not fail on purpose the local server answers, as the author signed in.
    LocalBacking& backing = LocalBacking::of(server);
    backing.actAs(QString::fromLatin1(kAuthorId));
    backing.routeTheRest();
    window.resize(1280, 800);
  }

  qv::state::Ref& ref() { return container->ref(); }

  QCoro::Task<qv::AuthorProfile> loadProfile() {
    ++profileLoads;
    if (!profile) throw qv::Error(QStringLiteral("Nobody is signed in."));
    session->appContext.profile = profile;
    co_return *profile;
  }
  // Waits for the profile the page reads (the switches show its values).
  void awaitProfile() { (void)await(ref().future(qv::authorProfileProvider)); }

  int callCount(const char* endpoint, const char* method) const {
    return int(server.callsOf(QString::fromLatin1(endpoint), QString::fromLatin1(method)).size());
  }
  qv::Json lastArgs(const char* endpoint, const char* method) const {
    const auto calls = server.callsOf(QString::fromLatin1(endpoint), QString::fromLatin1(method));
    return calls.isEmpty() ? qv::Json() : qv::parseJson(calls.last().raw);
  }
  QString snack() { return qv::SnackBarHost::of(&window)->currentText(); }
  qv::OverlayDialog* top() { return qv::DialogHost::of(&window)->topDialog(); }
  template <class T = qv::OverlayDialog>
  T* waitForTop() {
    T* found = nullptr;
    pumpUntil([&] { return (found = qobject_cast<T*>(top())) != nullptr; });
    return found;
  }
  bool waitForNoDialog() {
    return pumpUntil([&] { return top() == nullptr; });
  }
  static QPushButton* button(QWidget* root, const QString& text) {
    for (auto* b : root->findChildren<QPushButton*>())
      if (b->text() == text && b->isVisibleTo(root)) return b;
    return nullptr;
  }
};

}  // namespace qvtest
