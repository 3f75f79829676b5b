// The local server under load on loopback, with its database in a file (WAL, every write on disk before
// its answer). The server runs on a thread of its own, as the program runs in a process of its own beside
// the studios. The world each run works on (an account, a project, its chapters and scenes) is made through
// the studio's own client; the load itself comes from plain sockets on the bench's main thread, each
// sending requests written out beforehand, byte for byte what the studio's client sends (its own argument
// encoding), and reading each answer whole before its next request, one kept-alive connection per client.
// A bench measures the server: the studio's network stack costs more CPU per call than the server's answer
// does, and on two shared cores it would measure itself.
//
// MixedLoad: 4 clients, each making calls one after the other, 4 reads (a scene's text, a draft's chapters)
// to 1 write (a scene's text saved); "calls_per_s" is the rate over all clients, and "p99_ms" the 99th
// percentile of one call's time. Goals: at least 2,000 calls/s and p99 under 20 ms.
// CheapCalls: 20 clients, each asking for the author's profile (a signed-in call that reads one record)
// one call after the other; the same goals.
// LoadAndSave/signInEvery:N: 20 clients loading and saving as in MixedLoad, each call in N a sign-in with
// the server's own password hashing (not the tests' cheap one), or none for N = 0; the same goals. A
// sign-in's hash is PBKDF2-SHA256 at the stored accounts' cost (310,000 rounds, about 100 ms of one core):
// two cores hash at most about 20 a second, so one call in 20 being a sign-in bounds the rate near 400
// calls/s whatever the rest costs; "p99_ms" there is of the other calls, "sign_in_p99_ms" of the sign-ins.
// "save_p99_ms" is the 99th percentile of the saves alone (they are in "p99_ms" too): they wait for the disk.
// RefuseLargeBody: a 60 MB body without a token, sent as fast as loopback takes it: the time to the
// server's 413 (goal: under 10 ms) and what the server read of it ("read_mb", goal: under 1 MB).
// LoadLargeProject: the project tree as the studio loads it, for a project of 2,000 scenes (100 chapters
// of 20), through the studio's client. Goal: under 150 ms.
//
// Every load figure comes with "server_us_per_call": the CPU time the server's own thread spent per call
// (its commits and password hashes run on threads of their own), which moves far less than the rates
// when the cores are shared with other work, and "all_us_per_call": the CPU time of every thread of the
// program per call, the clients' included.
//
// Run with scripts/bench local_server; the server and the clients then share the two cores given.

#include "bench/fixed_key.h"
#include "server/local/local_server.h"
#include "server/local/store.h"

#include "client/protocol/call_arguments.h"
#include "client/protocol/call_arguments_codec.h"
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

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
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
  // The "authorization" value each client sends.
  std::vector<QString> tokens;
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
        tokens.push_back(QStringLiteral("Bearer ") + signIn.token);
        authUserId = signIn.authUserId;
      }
      client->setKeyProvider(keys.back().get());
      if (i > 0 && oneSignIn) tokens.push_back(tokens.front());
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

// One request written out whole, as the studio's client sends it.
struct Request {
  QByteArray bytes;
  bool signIn = false;
  bool writes = false;
};

Request request(World& world, const QString& endpoint, const CallArguments& args, QStringView method,
                const QString& token) {
  const QByteArray body = args.encode(method);
  QByteArray head = "POST /" + endpoint.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                    QByteArray::number(world.server->port()) + "\r\nContent-Type: application/json; charset=utf-8\r\n";
  if (!token.isEmpty()) head += "authorization: " + token.toUtf8() + "\r\n";
  head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
  return Request{head + body, method == u"login", method.startsWith(u"save")};
}

// What one run of every client's calls measured: each call's time (sign-ins apart) and the first answer
// that was not a success, if any.
struct Tally {
  std::vector<double> times;
  std::vector<double> signInTimes;
  std::vector<double> writeTimes;  // also in `times`
  QByteArray failure;
};

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Clients on plain loopback sockets, one kept-alive connection each, all driven from one poll() loop on
// the calling thread: each sends its next request once the answer to the one before is in whole.
class RawClients {
 public:
  RawClients(quint16 port, int count) {
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(port);
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0) ::close(fd);
        continue;
      }
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      Peer peer;
      peer.fd = fd;
      m_clients.push_back(std::move(peer));
    }
  }
  ~RawClients() {
    for (const Peer& p : m_clients) ::close(p.fd);
  }
  RawClients(const RawClients&) = delete;
  RawClients& operator=(const RawClients&) = delete;

  std::size_t size() const { return m_clients.size(); }

  // `next(client, call)` is the request of that client's call of that number.
  void run(int callsPerClient, const std::function<const Request&(std::size_t client, int call)>& next, Tally& tally) {
    std::vector<pollfd> polled(m_clients.size());
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
      Peer& p = m_clients[i];
      p.call = 0;
      p.in.clear();
      start(p, next(i, 0));
    }
    std::size_t left = m_clients.size();
    char chunk[64 * 1024];
    while (left > 0) {
      for (std::size_t i = 0; i < m_clients.size(); ++i) {
        const Peer& p = m_clients[i];
        const bool active = p.call < callsPerClient;
        polled[i] = pollfd{active ? p.fd : -1, short(POLLIN | (p.sent < p.out->bytes.size() ? POLLOUT : 0)), 0};
      }
      if (::poll(polled.data(), nfds_t(polled.size()), 10'000) <= 0) {
        tally.failure = "no answer for 10 s";
        return;
      }
      for (std::size_t i = 0; i < m_clients.size(); ++i) {
        Peer& p = m_clients[i];
        if (polled[i].fd < 0 || polled[i].revents == 0) continue;
        if (polled[i].revents & POLLOUT) send(p);
        if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t got = ::recv(p.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got <= 0) {
          if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
          tally.failure = "the server closed a connection";
          return;
        }
        p.in.append(chunk, got);
        const std::optional<int> status = answered(p);
        if (!status) continue;
        const double took = nowMs() - p.startedMs;
        (p.out->signIn ? tally.signInTimes : tally.times).push_back(took);
        if (p.out->writes) tally.writeTimes.push_back(took);
        if (*status != 200 && tally.failure.isEmpty()) tally.failure = p.in.left(300);
        p.in.remove(0, p.answerBytes);
        if (++p.call < callsPerClient) {
          start(p, next(i, p.call));
        } else {
          --left;
        }
      }
    }
  }

 private:
  struct Peer {
    int fd = -1;
    int call = 0;
    const Request* out = nullptr;
    qsizetype sent = 0;
    double startedMs = 0;
    QByteArray in;
    qsizetype answerBytes = 0;
  };

  static void start(Peer& p, const Request& r) {
    p.out = &r;
    p.sent = 0;
    p.startedMs = nowMs();
    send(p);
  }
  static void send(Peer& p) {
    while (p.sent < p.out->bytes.size()) {
      const ssize_t n = ::send(p.fd, p.out->bytes.constData() + p.sent, std::size_t(p.out->bytes.size() - p.sent),
                               MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) return;
      p.sent += n;
    }
  }
  // The status of the answer in, once it is in whole (its length in answerBytes).
  static std::optional<int> answered(Peer& p) {
    const qsizetype end = p.in.indexOf("\r\n\r\n");
    if (end < 0) return std::nullopt;
    const QByteArray head = p.in.left(end).toLower();
    const qsizetype at = head.indexOf("\r\ncontent-length:");
    if (at < 0) return std::nullopt;
    const qsizetype lineEnd = head.indexOf('\r', at + 2);
    const qint64 length = head.mid(at + 17, lineEnd < 0 ? -1 : lineEnd - at - 17).trimmed().toLongLong();
    if (p.in.size() < end + 4 + length) return std::nullopt;
    p.answerBytes = end + 4 + length;
    return head.mid(9, 3).toInt();
  }

  std::vector<Peer> m_clients;
};

// The scenes of the world's first draft.
std::vector<Uuid> scenesOf(const Draft& draft) {
  std::vector<Uuid> scenes;
  for (const Chapter& c : *draft.chapters) {
    for (const Scene& s : *c.scenes) scenes.push_back(s.id);
  }
  return scenes;
}

// Every request a loading-and-saving client makes, by its place in the pattern: call i of a client is
// a save when i % 5 == 4, the draft's chapters when i % 5 == 0, else a scene's text, of scene i; with
// `signInEvery`, every call of that number (counted from the client's own offset) is a sign-in instead.
struct LoadAndSaveScript {
  std::vector<Request> reads, saves, chapters;
  Request signIn;
  int signInEvery = 0;

  LoadAndSaveScript(World& world, int every) : signInEvery(every) {
    const Draft& draft = world.project.books->front().drafts->front();
    const QString text = QStringLiteral(R"([{"insert":"The ferry left at dawn, and the gulls followed it out.\n"}])");
    const QString& token = world.tokens.front();
    for (const Uuid& scene : scenesOf(draft)) {
      reads.push_back(request(world, QStringLiteral("projects"), CallArguments().add("sceneId", scene), u"getSceneContent", token));
      saves.push_back(request(world, QStringLiteral("projects"),
                              CallArguments()
                                  .add("sceneId", scene)
                                  .add("content", text)
                                  .add("wordCount", std::int64_t(11))
                                  .add("wordCountDiff", std::int64_t(1))
                                  .add("characterCount", std::int64_t(58)),
                              u"saveSceneContent", token));
    }
    chapters.push_back(request(world, QStringLiteral("projects"), CallArguments().add("draftId", draft.id),
                               u"getChaptersAndScenesForDraft", token));
    signIn = request(world, QStringLiteral("emailIdp"),
                     CallArguments().add("email", QStringLiteral("bench@example.test")).add("password", QStringLiteral("bench-password")),
                     u"login", {});
  }

  const Request& at(std::size_t client, int i) const {
    if (signInEvery > 0 && (i + int(client)) % signInEvery == signInEvery - 1) return signIn;
    if (i % 5 == 4) return saves[std::size_t(i) % saves.size()];
    if (i % 5 == 0) return chapters.front();
    return reads[std::size_t(i) % reads.size()];
  }
};

double percentile99(std::vector<double>& times) {
  std::sort(times.begin(), times.end());
  return times.empty() ? 0 : times[std::size_t(double(times.size() - 1) * 0.99)];
}

// The figures of a run of every client's calls: CPU per call of the server's thread and of the whole
// program (steadier than the rates on shared cores), calls a second and the 99th percentile of a call.
void reportCalls(benchmark::State& state, World& world, double calls, double cpuBefore, double allBefore, Tally& tally) {
  const double allAfter = World::processCpuMicros();
  state.counters["server_us_per_call"] = (world.serverCpuMicros() - cpuBefore) / calls;
  state.counters["all_us_per_call"] = (allAfter - allBefore) / calls;
  state.counters["calls_per_s"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
  state.counters["p99_ms"] = percentile99(tally.times);
  if (!tally.signInTimes.empty()) state.counters["sign_in_p99_ms"] = percentile99(tally.signInTimes);
  if (!tally.writeTimes.empty()) state.counters["save_p99_ms"] = percentile99(tally.writeTimes);
  if (!tally.failure.isEmpty()) state.SkipWithError(("a call failed: " + tally.failure).constData());
}

// Every client's calls of one pattern, the timing loop's iterations one run each.
void runLoad(benchmark::State& state, World& world, int callsPerClient,
             const std::function<const Request&(std::size_t client, int call)>& next) {
  RawClients clients(world.server->port(), int(world.clients.size()));
  if (clients.size() != world.clients.size()) {
    state.SkipWithError("a client could not connect");
    return;
  }
  Tally tally;
  const double cpuBefore = world.serverCpuMicros();
  const double allBefore = World::processCpuMicros();
  for (auto _ : state) {
    clients.run(callsPerClient, next, tally);
    if (!tally.failure.isEmpty()) break;
  }
  reportCalls(state, world, double(state.iterations()) * callsPerClient * double(clients.size()), cpuBefore, allBefore,
              tally);
}

void MixedLoad(benchmark::State& state) {
  qvbench::targetAtLeast(state, "calls_per_s", 2000);
  qvbench::targetBelow(state, "p99_ms", 20);
  World world(4, 10, 10);
  const LoadAndSaveScript script(world, 0);
  runLoad(state, world, 250, [&script](std::size_t client, int i) -> const Request& { return script.at(client, i); });
}
BENCHMARK(MixedLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void CheapCalls(benchmark::State& state) {
  qvbench::targetAtLeast(state, "calls_per_s", 2000);
  qvbench::targetBelow(state, "p99_ms", 20);
  World world(20, 1, 1);
  std::vector<Request> asks;
  for (const QString& token : world.tokens) {
    asks.push_back(request(world, QStringLiteral("author"), CallArguments().add("authUserId", world.authUserId),
                           u"getAuthorProfile", token));
  }
  runLoad(state, world, 100, [&asks](std::size_t client, int) -> const Request& { return asks[client]; });
}
BENCHMARK(CheapCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void LoadAndSave(benchmark::State& state) {
  qvbench::targetAtLeast(state, "calls_per_s", 2000);
  qvbench::targetBelow(state, "p99_ms", 20);
  const int signInEvery = int(state.range(0));
  World world(20, 10, 10, 0, true);
  const LoadAndSaveScript script(world, signInEvery);
  // With sign-ins, each client signs in once per 20 calls, the clients' turns spread over the run.
  runLoad(state, world, 100, [&script](std::size_t client, int i) -> const Request& { return script.at(client, i); });
}
BENCHMARK(LoadAndSave)->ArgName("signInEvery")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Each run hashes 100 passwords: one is enough.
BENCHMARK(LoadAndSave)->ArgName("signInEvery")->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
