// How long the studio takes to show its home frame, offscreen, with a stored sign-in restored against the
// local server in this process (in memory, on loopback), with one writer past the setup wizard and a
// project with one book:
// - from process start to the first painted home frame: the first-start program (startup_studio) run
//   as a fresh process against the server this bench runs, with where the time goes (before
//   main, QApplication, fonts, the window with its disk cache, the restored sign-in, the home frame).
//   Target under 500 ms, and within three times the floor: a bare Qt Widgets program (startup_floor)
//   that shows one window with a label. Both are started by this bench, which hands each the moment it
//   did so, and run in turns; the best run of each is the figure, the median is printed beside it;
// - a fresh window over the running process, repeatedly: under 500 ms.
// `--shot <file.png>` also writes the first home frame as it was painted, to compare a change by eye
// or byte for byte.

#include "bench_targets.h"
#include "process_clock.h"
#include "studio_start.h"

#include "platform/async/clock.h"
#include "platform/prefs/memory_preferences.h"
#include "studio/app/app_fonts.h"
#include "studio/theme/assets_directory.h"
#include "tests/server/server_fixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qv;

constexpr int kRuns = 5;

struct World {
  QTemporaryDir dir;
  QtClock clock;
  MemoryPreferences prefs;
  std::unique_ptr<server::LocalServer> server;
  const QString email = QStringLiteral("maren.holt@example.test");
  const QString password = QStringLiteral("QuietStory#2024");
  QString configPath;

  World() {
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    server = std::make_unique<server::LocalServer>(qvtest::memoryServerOptions());
    if (!server->listen()) std::fprintf(stderr, "The local server could not listen\n");
    server->store().begin();
    server->accounts().create(email, password, false);
    server->store().commit();
    // The writer's world, made through the server's own calls: past the setup wizard, with a project
    // that holds one book and is the current one.
    auto writer = qvtest::signInTo(*server, email, password);
    qvtest::await(writer->client->author.setSetupStep(writer->profile.id, 4));
    qvtest::await(writer->client->author.updateProfile(writer->profile.id, QStringLiteral("Ada Quill"), std::nullopt,
                                                       std::nullopt, std::nullopt, false));
    NewProjectRequest request;
    request.authorProfile = writer->profile;
    request.name = QStringLiteral("Salt Roads of Vennick");
    const Project project = qvtest::await(writer->client->projects.createProject(request));
    NewBookRequest book;
    book.project = project;
    book.title = QStringLiteral("The Ferrywoman's Ledger");
    qvtest::await(writer->client->projects.createBook(book));
    qvtest::await(writer->client->projects.setAuthorCurrentProject(writer->profile, project.id));

    configPath = dir.filePath(QStringLiteral("config.json"));
    QFile config(configPath);
    if (config.open(QIODevice::WriteOnly)) {
      config.write(QStringLiteral("{\"apiUrl\": \"%1\", \"webUrl\": null}").arg(server->apiUrl().toString()).toUtf8());
    }
  }

  // The sign-in a studio stored, as one that signed in and was closed left it: a session of its own for
  // every start, since a start may renew its session's tokens and so spend the stored ones.
  QString storedSignIn() {
    qvtest::MemorySecureStore store;
    QtClock own;
    Client client(server->apiUrl().toString(), &own);
    SignInManager keys(store, own);
    qvtest::await(keys.storeSignIn(qvtest::await(client.emailIdp.login(email, password))));
    return store.values.value(SignInManager::storageKey());
  }
  // The same, in a file of its own, for the studio started as a program.
  QString signInFile(int run) {
    const QString path = dir.filePath(QStringLiteral("sign-in-%1.json").arg(run));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(storedSignIn().toUtf8());
    return path;
  }

  qvbench::StudioStart start() {
    return {.configPath = configPath, .signIn = storedSignIn(), .preferences = &prefs, .clock = &clock};
  }
};

World* world = nullptr;

void BM_FreshWindowToFirstHomeFrame(benchmark::State& state) {
  qvbench::targetMs(state, 500);
  for (auto _ : state) {
    state.PauseTiming();
    const qvbench::StudioStart start = world->start();
    state.ResumeTiming();
    std::unique_ptr<StudioWindow> window;
    if (!qvbench::openStudioOnce(start, window)) {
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

// Starts a program of this folder, telling it the moment it was started, and waits for it while this
// process goes on serving (the studio's calls reach the local server here). Its output, or nothing if
// it failed or took more than twenty seconds (five minutes under a profiler).
std::optional<QByteArray> runTimed(const QString& name, const QStringList& arguments, const QString& dataHome = {}) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (!dataHome.isEmpty()) environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
  const QString program = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
  // QV_BENCH_WRAP runs the studio's start under a profiler ("valgrind --tool=callgrind", say); its
  // times then say nothing, but the profile says where they go.
  QStringList command;
  if (name == QLatin1String("startup_studio"))
    command = qEnvironmentVariable("QV_BENCH_WRAP").split(QLatin1Char(' '), Qt::SkipEmptyParts);
  command << program << arguments;
  process.setProgram(command.takeFirst());
  process.setArguments(command);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(qEnvironmentVariableIsSet("QV_BENCH_WRAP") ? 300000 : 20000, &loop, &QEventLoop::quit);
  environment.insert(QString::fromLatin1(qvbench::kStartedAtVariable), QString::number(qvbench::monotonicNanos()));
  process.setProcessEnvironment(environment);
  process.start();
  loop.exec();
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished();
    return std::nullopt;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
  return process.readAllStandardOutput();
}

qvbench::Stages parseStages(const QByteArray& output) {
  qvbench::Stages stages;
  for (const QByteArray& line : output.split('\n')) {
    const qsizetype tab = line.lastIndexOf('\t');
    if (tab > 0) stages.emplace_back(line.left(tab).toStdString(), line.mid(tab + 1).toDouble());
  }
  return stages;
}

struct Figure {
  double best = -1;
  double median = -1;
};

Figure figureOf(std::vector<double> runs) {
  if (runs.empty()) return {};
  std::sort(runs.begin(), runs.end());
  return {runs.front(), runs[runs.size() / 2]};
}

// A figure measured beside the benchmarks, reported as a benchmark of one iteration so that
// scripts/bench reads it.
void reportOnce(const char* name, double ms, std::function<void(benchmark::State&)> targets) {
  benchmark::RegisterBenchmark(name, [ms, targets](benchmark::State& state) {
    targets(state);
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
  })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  QString shot;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  for (int i = 1; i + 1 < argc; ++i) {
    if (QByteArray(argv[i]) == "--shot") shot = QString::fromLocal8Bit(argv[i + 1]);
  }
  loadAppFonts(assetsDirectory());
  World w;
  world = &w;

  // The studio and the floor in turns, so that both meet the machine as it is at that moment. Each
  // studio start finds an empty disk cache, as the first start after installing does.
  std::vector<double> studioRuns, floorRuns;
  qvbench::Stages bestStages;
  for (int run = 0; run < kRuns; ++run) {
    if (auto floor = runTimed(QStringLiteral("startup_floor"), {})) {
      if (const double ms = floor->trimmed().toDouble(); ms > 0) floorRuns.push_back(ms);
    }
    QStringList arguments{QStringLiteral("--config"), w.configPath, QStringLiteral("--sign-in"), w.signInFile(run)};
    if (run == 0 && !shot.isEmpty()) arguments << QStringLiteral("--shot") << shot;
    const auto output = runTimed(QStringLiteral("startup_studio"), arguments,
                                 w.dir.filePath(QStringLiteral("first-start-%1").arg(run)));
    const qvbench::Stages stages = output ? parseStages(*output) : qvbench::Stages{};
    if (stages.empty() || stages.back().first != "the first home frame") {
      std::fprintf(stderr, "The first start's home frame never painted\n");
      return 1;
    }
    if (studioRuns.empty() || stages.back().second < *std::min_element(studioRuns.begin(), studioRuns.end()))
      bestStages = stages;
    studioRuns.push_back(stages.back().second);
  }
  const Figure studio = figureOf(studioRuns);
  const Figure floor = figureOf(floorRuns);

  std::printf("Where the start-up goes, in its best of %d runs (ms since process start, each step's own time):\n", kRuns);
  double previous = 0;
  for (const auto& [stage, at] : bestStages) {
    std::printf("  %-40s %7.1f  %+7.1f\n", stage.c_str(), at, at - previous);
    previous = at;
  }
  std::printf("Process start to first painted home frame: best %.1f ms, median %.1f (target under 500 ms); "
              "bare Qt window: best %.1f ms, median %.1f; ratio of the best %.2f, of the medians %.2f (goal at most 3)\n",
              studio.best, studio.median, floor.best, floor.median, floor.best > 0 ? studio.best / floor.best : 0.0,
              floor.median > 0 ? studio.median / floor.median : 0.0);
  std::fflush(stdout);
  reportOnce("BM_ProcessStartToFirstHomeFrame", studio.best, [](benchmark::State& state) {
    qvbench::targetMs(state, 500);
    qvbench::peer(state, "BM_BareQtWindowFloor", 3);
  });
  if (floor.best > 0)
    reportOnce("BM_BareQtWindowFloor", floor.best, [](benchmark::State& state) { qvbench::reference(state); });
  QCoreApplication::processEvents();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  world = nullptr;
  return 0;
}
