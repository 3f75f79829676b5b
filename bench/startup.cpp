// How long the studio takes to show its home frame: from process start to the first painted home
// frame (printed once), then a fresh window over the running process, repeatedly. Offscreen, with a
// stored sign-in restored against the server double on loopback. Target: under one second.

#include "platform/async/clock.h"
#include "platform/prefs/memory_preferences.h"
#include "studio/app/my_app.h"
#include "studio/screens/home/my_home_page.h"
#include "studio/app/studio_window.h"
#include "client/protocol/auth/sign_in_manager.h"
#include "tests/support/demo_server.h"
#include "tests/support/memory_secure_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

using namespace qv;

// Milliseconds since this process started, from the kernel's start time of the process.
double millisSinceProcessStart() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.readAll();
  // Fields after the command name, which is in parentheses and may hold spaces; start time is field 22.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 20) return -1;
  const double startSeconds = fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - startSeconds) * 1000.0;
}

struct World {
  qvtest::DemoServer demo;
  QTemporaryDir dir;
  QtClock clock;
  MemoryPreferences prefs;
  QString signIn;
  QString configPath;

  World() {
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    configPath = dir.filePath(QStringLiteral("config.json"));
    QFile config(configPath);
    if (config.open(QIODevice::WriteOnly)) {
      config.write(QStringLiteral("{\"apiUrl\": \"%1\", \"webUrl\": null}").arg(demo.apiUrl().toString()).toUtf8());
    }
    signIn = QString::fromUtf8(demo.signInJson(demo.account(QString::fromLatin1(qvtest::DemoServer::kDemoEmail))));
  }

  // A new studio window over a stored sign-in; returns once its home frame has painted, or false
  // after ten seconds.
  bool openOnce(std::unique_ptr<StudioWindow>& window) {
    StudioWindow::Options options;
    options.configPath = configPath;
    options.preferences = &prefs;
    options.clock = &clock;
    options.bootstrap.clock = &clock;
    const QString stored = signIn;
    options.bootstrap.makeSecureStore = [stored] {
      auto store = std::make_unique<qvtest::MemorySecureStore>();
      store->values.insert(SignInManager::storageKey(), stored);
      return store;
    };
    bool painted = false;
    window = std::make_unique<StudioWindow>(options);
    StudioWindow* w = window.get();
    auto watchHome = [&painted, w] {
      QObject::connect(w->bootstrap()->rootView()->homePage(), &MyHomePage::homeFramePainted, w,
                       [&painted] { painted = true; });
    };
    auto watchBootstrap = [w, watchHome] {
      if (w->bootstrap()->rootView()) return watchHome();
      QObject::connect(w->bootstrap(), &AppBootstrap::phaseChanged, w, [watchHome](AppBootstrap::Phase phase) {
        if (phase == AppBootstrap::Phase::done) watchHome();
      });
    };
    // Opening the cache may finish inside the constructor, and with it the hand-over to the bootstrap.
    if (w->bootstrap()) watchBootstrap();
    else QObject::connect(w, &StudioWindow::bootstrapStarted, w, watchBootstrap);
    window->showStudio();
    QElapsedTimer limit;
    limit.start();
    while (!painted && limit.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return painted;
  }
};

World* world = nullptr;

void BM_FreshWindowToFirstHomeFrame(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<StudioWindow> window;
    if (!world->openOnce(window)) {
      state.SkipWithError("the home frame never painted");
      break;
    }
    state.PauseTiming();
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FreshWindowToFirstHomeFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  World w;
  world = &w;
  {
    std::unique_ptr<StudioWindow> window;
    const bool painted = w.openOnce(window);
    const double sinceStart = millisSinceProcessStart();
    if (!painted) {
      std::fprintf(stderr, "The home frame never painted\n");
      return 1;
    }
    std::printf("Process start to first painted home frame: %.0f ms (target under 1000 ms)\n", sinceStart);
    std::fflush(stdout);
  }
  QCoreApplication::processEvents();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  world = nullptr;
  return 0;
}
