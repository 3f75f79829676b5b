#pragma once

// The studio's root view over the server at `apiUrl` in a window of its own, with an in-memory cache
// folder, preference store and keyring, and the real sign-in manager and client. Test fixtures derive
// from it (LocalRootViewFixture puts the local server behind it) and call start() once their own
// services exist.

#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/providers/app_session.h"
#include "studio/local/cache_store.h"
#include "studio/app/my_app.h"
#include "studio/providers/preferences_provider.h"
#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"

#include <QSize>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

namespace qvtest {

inline qv::QtClock& processWideClock() {
  static qv::QtClock clock;
  return clock;
}

struct RootViewFixture {
  QTemporaryDir cacheDir;
  qv::MemoryPreferences prefs;
  // Lives as long as the process: a session can outlast the fixture in a coroutine that still holds it,
  // and its client's timers must not reach a clock that is gone.
  qv::QtClock& clock = processWideClock();
  std::unique_ptr<qv::state::Container> container;
  std::shared_ptr<qv::AppSession> session = std::make_shared<qv::AppSession>();
  std::unique_ptr<qv::MyApp> app;

  struct Options {
    qv::UrlOpener* opener = nullptr;
    qv::SetupWizardLauncher* wizard = nullptr;
    QSize size{1200, 800};
    // The stored sign-in of this account is restored first, as at a restart (LocalRootViewFixture).
    const char* restoredEmail = nullptr;
  };
  // The server the studio talks to, set before start().
  QUrl apiUrl;

  // `restore`, when given, runs once the session's client and keyring exist and before the window is
  // built: it stores and restores a sign-in, as a studio started again finds one.
  void start(const Options& options, const std::function<void(qv::AppSession&)>& restore = {}) {
    container = std::make_unique<qv::state::Container>(std::vector<qv::state::Override>{
        qv::cacheStoreProvider.overrideWithValue(qv::CacheStore(cacheDir.path())),
        qv::preferencesProvider.overrideWithValue(&prefs)});
    session->config.apiUrl = apiUrl.toString();
    session->secureStore = std::make_unique<MemorySecureStore>();
    session->signIn = std::make_unique<qv::SignInManager>(*session->secureStore, clock);
    session->client = std::make_unique<qv::Client>(apiUrl.toString(), &clock);
    session->signIn->attach(*session->client);
    if (restore) restore(*session);
    container->notifier(qv::appSessionProvider).set(session);
    app = std::make_unique<qv::MyApp>(container->ref(),
                                      qv::MyHomePage::Services{options.opener, options.wizard, nullptr});
    app->resize(options.size);
    app->show();
  }

  // Derived fixtures call this from their destructor, while the services they handed in still live.
  void stop() {
    app.reset();
    container.reset();
  }
  ~RootViewFixture() { stop(); }
};

}  // namespace qvtest
