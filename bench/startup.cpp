// How long the studio takes to show its home frame, offscreen, with a stored sign-in restored against the
// server double on loopback:
// - from process start to the first painted home frame, once, with where the time goes (before main,
//   QApplication, fonts, the window with its disk cache, the restored sign-in, the home frame). The
//   server double's own start is the bench's, not the studio's, and is left out of the figure. Target
//   under 500 ms, and within three times the floor: a bare Qt Widgets program (startup_floor) that shows
//   one window with a label, run beside it;
// - a fresh window over the running process, repeatedly: under 500 ms.
// `--shot <file.png>` also writes the first home frame as it was painted, to compare a change by eye
// or byte for byte.

#include "bench_targets.h"
#include "process_clock.h"

#include "platform/async/clock.h"
#include "platform/prefs/memory_preferences.h"
#include "studio/app/app_fonts.h"
#include "studio/app/my_app.h"
#include "studio/screens/home/my_home_page.h"
#include "studio/theme/assets_directory.h"
#include "studio/app/studio_window.h"
#include "client/protocol/auth/sign_in_manager.h"
#include "tests/support/demo_server.h"
#include "tests/support/memory_secure_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qv;

using qvbench::millisSinceProcessStart;

// Moments of the first start, in milliseconds since process start.
using Stages = std::vector<std::pair<std::string, double>>;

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
  bool openOnce(std::unique_ptr<StudioWindow>& window, Stages* stages = nullptr, const QString& shot = {}) {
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
    auto mark = [stages](const char* stage) {
      if (stages) stages->emplace_back(stage, millisSinceProcessStart());
    };
    window = std::make_unique<StudioWindow>(options);
    mark("the window and its disk cache");
    StudioWindow* w = window.get();
    auto watchHome = [&painted, w, mark, shot] {
      QObject::connect(w->bootstrap()->rootView()->homePage(), &MyHomePage::homeFramePainted, w,
                       [&painted, mark, w, shot] {
                         if (!painted) mark("the first home frame");
                         if (!painted && !shot.isEmpty()) w->grab().save(shot);
                         painted = true;
                       });
    };
    auto watchBootstrap = [w, watchHome, mark] {
      if (w->bootstrap()->rootView()) {
        mark("the restored sign-in on loopback");
        return watchHome();
      }
      QObject::connect(w->bootstrap(), &AppBootstrap::phaseChanged, w, [watchHome, mark](AppBootstrap::Phase phase) {
        if (phase != AppBootstrap::Phase::done) return;
        mark("the restored sign-in on loopback");
        watchHome();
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
  qvbench::targetMs(state, 500);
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


// The floor program's figure: the best of three runs, as the least a Qt window costs on this machine.
double floorMillis() {
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_floor");
  double best = -1;
  for (int run = 0; run < 3; ++run) {
    QProcess floor;
    floor.start(program, {});
    if (!floor.waitForFinished(20000) || floor.exitCode() != 0) continue;
    const double ms = floor.readAllStandardOutput().trimmed().toDouble();
    if (ms > 0 && (best < 0 || ms < best)) best = ms;
  }
  return best;
}

// A figure measured once, reported as a benchmark of one iteration so that scripts/bench reads it.
void reportOnce(const char* name, double ms, std::function<void(benchmark::State&)> targets) {
  benchmark::RegisterBenchmark(name, [ms, targets](benchmark::State& state) {
    targets(state);
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
  })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  Stages stages;
  QString shot;
  stages.emplace_back("process start to main()", millisSinceProcessStart());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  stages.emplace_back("QApplication", millisSinceProcessStart());
  for (int i = 1; i + 1 < argc; ++i) {
    if (QByteArray(argv[i]) == "--shot") shot = QString::fromLocal8Bit(argv[i + 1]);
  }
  loadAppFonts(assetsDirectory());
  stages.emplace_back("fonts", millisSinceProcessStart());
  const double beforeDouble = millisSinceProcessStart();
  World w;
  world = &w;
  const double serverDouble = millisSinceProcessStart() - beforeDouble;
  stages.emplace_back("the server double (the bench's own, left out)", millisSinceProcessStart());
  double total = 0;
  {
    std::unique_ptr<StudioWindow> window;
    const bool painted = w.openOnce(window, &stages, shot);
    total = stages.back().second - serverDouble;
    if (!painted) {
      std::fprintf(stderr, "The home frame never painted\n");
      return 1;
    }
  }
  std::printf("Where the start-up goes (ms since process start, each step's own time):\n");
  double previous = 0;
  for (const auto& [stage, at] : stages) {
    std::printf("  %-48s %7.1f  %+7.1f\n", stage.c_str(), at, at - previous);
    previous = at;
  }
  const double floor = floorMillis();
  std::printf("Process start to first painted home frame: %.0f ms without the server double (target under 500 ms); "
              "bare Qt window: %.0f ms; ratio %.2f (goal at most 3)\n",
              total, floor, floor > 0 ? total / floor : 0.0);
  std::fflush(stdout);
  reportOnce("BM_ProcessStartToFirstHomeFrame", total, [](benchmark::State& state) {
    qvbench::targetMs(state, 500);
    qvbench::peer(state, "BM_BareQtWindowFloor", 3);
  });
  if (floor > 0) reportOnce("BM_BareQtWindowFloor", floor, [](benchmark::State& state) { qvbench::reference(state); });
  QCoreApplication::processEvents();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  world = nullptr;
  return 0;
}
