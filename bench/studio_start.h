// Opens a studio window over a stored sign-in and waits for its first painted home frame: the start-up
// bench does it over and over in its own process, and the first-start program once, as a fresh process.
#pragma once

#include "process_clock.h"

#include "client/protocol/auth/sign_in_manager.h"
#include "studio/app/my_app.h"
#include "studio/app/studio_window.h"
#include "studio/screens/home/my_home_page.h"
#include "tests/support/memory_secure_store.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qvbench {

// Moments of a first start, in milliseconds since process start.
using Stages = std::vector<std::pair<std::string, double>>;

struct StudioStart {
  QString configPath;
  QString signIn;  // the stored sign-in the window restores
  qv::Preferences* preferences = nullptr;
  qv::Clock* clock = nullptr;
};

// A new studio window over the stored sign-in; returns once its home frame has painted, or false after
// ten seconds. `stages` receives the moments the window, the restored sign-in and the frame were ready;
// `shot` names a PNG to write the first frame to.
inline bool openStudioOnce(const StudioStart& start, std::unique_ptr<qv::StudioWindow>& window,
                           Stages* stages = nullptr, const QString& shot = {}) {
  using namespace qv;
  StudioWindow::Options options;
  options.configPath = start.configPath;
  options.preferences = start.preferences;
  options.clock = start.clock;
  options.bootstrap.clock = start.clock;
  const QString stored = start.signIn;
  options.bootstrap.makeSecureStore = [stored] {
    auto store = std::make_unique<qvtest::MemorySecureStore>();
    store->values.insert(SignInManager::storageKey(), stored);
    return store;
  };
  bool painted = false;
  // Waits in an event loop, as the studio does, so that its other threads and the server get the cores
  // whenever it has nothing to do.
  QEventLoop loop;
  // The connections below end with this call: the window outlives it, and the first frame, the loop
  // and the stages are this call's.
  QObject watching;
  QObject* const context = &watching;
  auto mark = [stages](const char* stage) {
    if (stages) stages->emplace_back(stage, millisSinceProcessStart());
  };
  window = std::make_unique<StudioWindow>(options);
  mark("the window and its disk cache");
  StudioWindow* w = window.get();
  auto watchHome = [&painted, &loop, context, w, mark, shot] {
    QObject::connect(w->bootstrap()->rootView()->homePage(), &MyHomePage::homeFramePainted, context,
                     [&painted, &loop, mark, w, shot] {
                       if (!painted) mark("the first home frame");
                       if (!painted && !shot.isEmpty()) w->grab().save(shot);
                       painted = true;
                       loop.quit();
                     });
  };
  auto watchBootstrap = [context, w, watchHome, mark] {
    if (w->bootstrap()->rootView()) {
      mark("the restored sign-in on loopback");
      return watchHome();
    }
    QObject::connect(w->bootstrap(), &AppBootstrap::phaseChanged, context, [watchHome, mark](AppBootstrap::Phase phase) {
      if (phase != AppBootstrap::Phase::done) return;
      mark("the restored sign-in on loopback");
      watchHome();
    });
  };
  // Opening the cache may finish inside the constructor, and with it the hand-over to the bootstrap.
  if (w->bootstrap()) watchBootstrap();
  else QObject::connect(w, &StudioWindow::bootstrapStarted, context, watchBootstrap);
  window->showStudio();
  if (!painted) {
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return painted;
}

}  // namespace qvbench
