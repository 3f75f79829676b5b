// The local server under load, through the studio's own client on loopback, with its database in a file
// (WAL, every write on disk before its answer). The server runs on a thread of its own, as the program
// runs in a process of its own beside the studios; the clients share the bench's main thread.
//
// MixedLoad: 4 clients, each making calls one after the other, 4 reads (a scene's text, a draft's chapters)
// to 1 write (a scene's text saved); "calls_per_s" is the rate over all clients, and "p99_ms" the 99th
// percentile of one call's time. Goals: at least 2,000 calls/s and p99 under 20 ms.
// CheapCalls: 20 clients, each asking for the author's profile (a signed-in call that reads one record)
// one call after the other; the same goals.
// LoadAndSave/signInEvery:N: 20 clients loading and saving as in MixedLoad, each call in N a sign-in with
// the server's own password hashing (not the tests' cheap one), or none for N = 0; the same goals.
// RefuseLargeBody: a 60 MB body without a token, sent as fast as loopback takes it: the time to the
// server's 413 (goal: under 10 ms) and what the server read of it ("read_mb", goal: under 1 MB).
// LoadLargeProject: the project tree as the studio loads it, for a project of 2,000 scenes (100 chapters
// of 20). Goal: under 150 ms.
//
// Every load figure comes with "server_us_per_call": the CPU time the server's own thread spent per call
// (its commits and password hashes run on threads of their own), which moves far less than the rates
// when the cores are shared with other work, and "all_us_per_call": the CPU time of every thread of the
// program per call, the clients' and their network threads' included.
//
// Run with scripts/bench local_server; the server and the clients then share the two cores given.

#include "bench/fixed_key.h"
#include "server/local/local_server.h"
#include "server/local/store.h"

#include "client/protocol/client.h"
#include "client/protocol/client_call.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/new_book_request.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/definitions/new_project_request.h"
#include "client/protocol/definitions/new_scene_request.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#include "client/protocol/key_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include "bench_targets.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <memory>
#include <vector>

namespace {
using namespace qv;

using qvbench::FixedKey;

template <class T>
struct Settled {
  std::optional<T> out;
  std::exception_ptr error;
  bool done = false;
};

// Keeps the task's outcome in a slot it shares with its waiter, and ends the waiter's loop if it is still there.
template <class T>
QCoro::Task<> settleInto(QCoro::Task<T> task, std::shared_ptr<Settled<T>> slot, QPointer<QEventLoop> loop) {
  try {
    slot->out.emplace(co_await std::move(task));
  } catch (...) {
    slot->error = std::current_exception();
  }
  slot->done = true;
  if (loop) loop->quit();
}

template <class T>
T run(QCoro::Task<T> task) {
  auto slot = std::make_shared<Settled<T>>();
  // A blocking loop: a polling one would spin and take the CPU the server and the network threads need.
  QEventLoop loop;
  auto waiting = settleInto(std::move(task), slot, QPointer<QEventLoop>(&loop));
  if (!slot->done) loop.exec();
  if (slot->error) std::rethrow_exception(slot->error);
  return std::move(*slot->out);
}


struct World {
  QTemporaryDir folder;
  QThread serverThread;
  QObject* serverHost = nullptr;  // lives on the server's thread; the server is made and ended there
  std::unique_ptr<server::LocalServer> server;
  std::vector<std::unique_ptr<FixedKey>> keys;
  std::vector<std::unique_ptr<Client>> clients;
  Uuid authUserId;
  AuthorProfile profile;
  Project project;

  // What the server's front has read so far, asked on its own thread.
  qint64 bytesRead() {
    qint64 out = 0;
    QMetaObject::invokeMethod(serverHost, [this, &out] { out = server->front().bytesRead(); }, Qt::BlockingQueuedConnection);
    return out;
  }

  // CPU time of the server's thread so far, in microseconds, asked on that thread.
  double serverCpuMicros() {
    double out = 0;
    QMetaObject::invokeMethod(
        serverHost,
        [&out] {
          timespec now{};
          clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
          out = double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
        },
        Qt::BlockingQueuedConnection);
    return out;
  }

  // CPU time of every thread of the program so far, in microseconds.
  static double processCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
  }

  // `passwordIterations`: the password hashing's work; 0 for the server's own. Every client signs in on its
  // own unless `oneSignIn`, when they share the first client's session.
  explicit World(int clientCount, int chapters, int scenesPerChapter, int passwordIterations = 1000,
                 bool oneSignIn = false) {
    serverThread.start();
    serverHost = new QObject;
    serverHost->moveToThread(&serverThread);
    QMetaObject::invokeMethod(
        serverHost,
        [this, passwordIterations] {
          server::LocalServerOptions options;
          options.databasePath = folder.filePath(QStringLiteral("bench.sqlite"));
          options.port = 0;
          if (passwordIterations > 0) options.accounts.passwordIterations = passwordIterations;
          server = std::make_unique<server::LocalServer>(options);
          server->listen();
          server->store().begin();
          server->accounts().create(QStringLiteral("bench@example.test"), QStringLiteral("bench-password"), false);
          server->store().commit();
        },
        Qt::BlockingQueuedConnection);
    for (int i = 0; i < clientCount; ++i) {
      auto client = std::make_unique<Client>(server->apiUrl().toString());
      if (i == 0 || !oneSignIn) {
        const SignInResult signIn =
            run(client->emailIdp.login(QStringLiteral("bench@example.test"), QStringLiteral("bench-password")));
        keys.push_back(std::make_unique<FixedKey>(QStringLiteral("Bearer ") + signIn.token));
        authUserId = signIn.authUserId;
      }
      client->setKeyProvider(keys.back().get());
      if (i == 0) profile = *run(client->author.getAuthorProfile(authUserId));
      clients.push_back(std::move(client));
    }
    Client& c = *clients.front();
    NewProjectRequest req;
    req.authorProfile = profile;
    req.name = QStringLiteral("Harbour Cycle");
    const Project made = run(c.projects.createProject(req));
    NewBookRequest book;
    book.project = made;
    book.title = QStringLiteral("The Long Tide");
    const Book b = run(c.projects.createBook(book));
    const Uuid draft = b.drafts->front().id;
    for (int ch = 1; ch < chapters; ++ch) {
      NewChapterRequest chapter;
      chapter.draftId = draft;
      chapter.title = QStringLiteral("Chapter %1").arg(ch + 1);
      const Chapter madeChapter = run(c.projects.createChapter(chapter));
      for (int s = 1; s < scenesPerChapter; ++s) {
        NewSceneRequest scene;
        scene.chapterId = madeChapter.id;
        scene.name = QStringLiteral("Scene %1").arg(s + 1);
        run(c.projects.createScene(scene));
      }
    }
    project = *run(c.projects.getAuthorCurrentProject(profile.id));
  }

  ~World() {
    clients.clear();
    QMetaObject::invokeMethod(serverHost, [this] { server.reset(); }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    delete serverHost;
  }
};

// The clients of one run share what they measure and how many are still calling.
struct Tally {
  std::vector<double> times;
  int left = 0;
};

// `signInEvery`: each call of that number (counted from the client's `offset`) is a sign-in; 0 for none.
QCoro::Task<> clientLoop(Client* client, Uuid draftId, std::vector<Uuid> scenes, int calls, std::shared_ptr<Tally> tally,
                         QPointer<QEventLoop> loop, int signInEvery = 0, int offset = 0) {
  const QString text = QStringLiteral(R"([{"insert":"The ferry left at dawn, and the gulls followed it out.\n"}])");
  for (int i = 0; i < calls; ++i) {
    QElapsedTimer timer;
    timer.start();
    const Uuid scene = scenes[std::size_t(i) % scenes.size()];
    if (signInEvery > 0 && (i + offset) % signInEvery == signInEvery - 1) {
      benchmark::DoNotOptimize(
          co_await client->emailIdp.login(QStringLiteral("bench@example.test"), QStringLiteral("bench-password")));
    } else if (i % 5 == 4) {
      co_await client->projects.saveSceneContent(scene, text, 11, 1, 58);
    } else if (i % 5 == 0) {
      benchmark::DoNotOptimize(co_await client->projects.getChaptersAndScenesForDraft(draftId));
    } else {
      benchmark::DoNotOptimize(co_await client->projects.getSceneContent(scene));
    }
    tally->times.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  if (--tally->left == 0 && loop) loop->quit();
}

// The figures of a run of every client's calls: CPU per call of the server's thread and of the whole
// program (steadier than the rates on shared cores), calls a second and the 99th percentile of a call.
void reportCalls(benchmark::State& state, World& world, int callsPerClient, double cpuBefore, double allBefore,
                 std::vector<double>& times) {
  const double allAfter = World::processCpuMicros();
  const double calls = double(state.iterations() * callsPerClient * qint64(world.clients.size()));
  state.counters["server_us_per_call"] = (world.serverCpuMicros() - cpuBefore) / calls;
  state.counters["all_us_per_call"] = (allAfter - allBefore) / calls;
  state.counters["calls_per_s"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
  std::sort(times.begin(), times.end());
  state.counters["p99_ms"] = times.empty() ? 0 : times[std::size_t(double(times.size() - 1) * 0.99)];
}

void MixedLoad(benchmark::State& state) {
  qvbench::targetAtLeast(state, "calls_per_s", 2000);
  qvbench::targetBelow(state, "p99_ms", 20);
  World world(4, 10, 10);
  const Draft& draft = world.project.books->front().drafts->front();
  std::vector<Uuid> scenes;
  for (const Chapter& c : *draft.chapters) {
    for (const Scene& s : *c.scenes) scenes.push_back(s.id);
  }
  constexpr int kCallsPerClient = 250;
  auto tally = std::make_shared<Tally>();
  std::vector<double>& times = tally->times;
  const double cpuBefore = world.serverCpuMicros();
  const double allBefore = World::processCpuMicros();
  for (auto _ : state) {
    tally->left = int(world.clients.size());
    QEventLoop loop;
    std::vector<QCoro::Task<>> running;
    for (auto& client : world.clients) {
      running.push_back(clientLoop(client.get(), draft.id, scenes, kCallsPerClient, tally, &loop));
    }
    if (tally->left > 0) loop.exec();
  }
  reportCalls(state, world, kCallsPerClient, cpuBefore, allBefore, times);
}
BENCHMARK(MixedLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

QCoro::Task<> profileLoop(Client* client, Uuid authUserId, int calls, std::shared_ptr<Tally> tally, QPointer<QEventLoop> loop) {
  for (int i = 0; i < calls; ++i) {
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(co_await client->author.getAuthorProfile(authUserId));
    tally->times.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  if (--tally->left == 0 && loop) loop->quit();
}

void CheapCalls(benchmark::State& state) {
  qvbench::targetAtLeast(state, "calls_per_s", 2000);
  qvbench::targetBelow(state, "p99_ms", 20);
  World world(20, 1, 1);
  constexpr int kCallsPerClient = 100;
  auto tally = std::make_shared<Tally>();
  std::vector<double>& times = tally->times;
  const Uuid profile = world.authUserId;
  const double cpuBefore = world.serverCpuMicros();
  const double allBefore = World::processCpuMicros();
  for (auto _ : state) {
    tally->left = int(world.clients.size());
    QEventLoop loop;
    std::vector<QCoro::Task<>> running;
    for (auto& client : world.clients) running.push_back(profileLoop(client.get(), profile, kCallsPerClient, tally, &loop));
    if (tally->left > 0) loop.exec();
  }
  reportCalls(state, world, kCallsPerClient, cpuBefore, allBefore, times);
}
BENCHMARK(CheapCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void LoadAndSave(benchmark::State& state) {
  qvbench::targetAtLeast(state, "calls_per_s", 2000);
  qvbench::targetBelow(state, "p99_ms", 20);
  const int signInEvery = int(state.range(0));
  World world(20, 10, 10, 0, true);
  const Draft& draft = world.project.books->front().drafts->front();
  std::vector<Uuid> scenes;
  for (const Chapter& c : *draft.chapters) {
    for (const Scene& s : *c.scenes) scenes.push_back(s.id);
  }
  // With sign-ins, one per client and run, the clients' turns spread over the run.
  const int kCallsPerClient = signInEvery > 0 ? signInEvery : 100;
  auto tally = std::make_shared<Tally>();
  std::vector<double>& times = tally->times;
  const double cpuBefore = world.serverCpuMicros();
  const double allBefore = World::processCpuMicros();
  for (auto _ : state) {
    tally->left = int(world.clients.size());
    QEventLoop loop;
    std::vector<QCoro::Task<>> running;
    for (std::size_t i = 0; i < world.clients.size(); ++i) {
      running.push_back(clientLoop(world.clients[i].get(), draft.id, scenes, kCallsPerClient, tally, &loop, signInEvery,
                                   int(i)));
    }
    if (tally->left > 0) loop.exec();
  }
  reportCalls(state, world, kCallsPerClient, cpuBefore, allBefore, times);
}
BENCHMARK(LoadAndSave)->ArgName("signInEvery")->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void RefuseLargeBody(benchmark::State& state) {
  qvbench::targetMs(state, 10);
  qvbench::targetBelow(state, "read_mb", 1);
  World world(1, 1, 1);
  constexpr qint64 kDeclared = 60ll * 1024 * 1024;
  const QByteArray head = "POST /projects HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(kDeclared) + "\r\n\r\n";
  const QByteArray piece(256 * 1024, 'x');
  const quint16 port = quint16(world.server->apiUrl().port());
  double mostRead = 0;
  for (auto _ : state) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000)) {
      state.SkipWithError("no connection");
      break;
    }
    const qint64 readBefore = world.bytesRead();
    QElapsedTimer timer;
    timer.start();
    // The body follows as fast as the connection takes it, until the answer is in.
    socket.write(head);
    qint64 sent = 0;
    QByteArray in;
    while (!in.contains("\r\n\r\n") && socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 10000) {
      while (sent < kDeclared && socket.bytesToWrite() < 1024 * 1024) {
        socket.write(piece);
        sent += piece.size();
      }
      socket.waitForReadyRead(1);
      in += socket.readAll();
    }
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    if (!in.startsWith("HTTP/1.1 413")) {
      state.SkipWithError("the body was not refused");
      break;
    }
    socket.abort();
    mostRead = std::max(mostRead, double(world.bytesRead() - readBefore) / (1024.0 * 1024.0));
  }
  state.counters["read_mb"] = mostRead;
}
BENCHMARK(RefuseLargeBody)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void LoadLargeProject(benchmark::State& state) {
  qvbench::targetMs(state, 150);
  World world(1, 100, 20);
  Client& client = *world.clients.front();
  for (auto _ : state) {
    const auto project = run(client.projects.getAuthorCurrentProject(world.profile.id));
    benchmark::DoNotOptimize(project);
  }
}
BENCHMARK(LoadLargeProject)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
