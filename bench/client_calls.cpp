// The cost of the client's road for one remote call, and of writing a large upload's body.
//
// SequentialCalls makes 1,000 calls one after the other against the loopback server double (a small
// record back, decoded); BareNetworkPosts sends the same bytes with the same headers through a plain
// QNetworkAccessManager to the same double and only reads the replies. The client should stay within
// 1.5 times the bare loop per call.
//
// EncodeUpload writes the body of a 5 MB attachment upload (about 18 MB of JSON numbers). Beside it
// two memcpy-class baselines: CopyBodyBytes copies as many bytes as that body holds into a fresh
// buffer (the least any writer of the body must do; the encoding should stay under 5 times it), and
// CopyUploadBytes copies the 5 MB themselves.

#include "client/protocol/call_arguments_codec.h"
#include "client/protocol/client.h"
#include "client/protocol/client_call.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/key_provider.h"
#include "tests/support/server_double/fake_server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "bench_targets.h"
#include <qcoro/qcorotask.h>

#include <cstring>
#include <exception>
#include <memory>

namespace {
using namespace qv;
using qvtest::FakeServer;

constexpr int kCalls = 1000;
constexpr const char* kToken = "Bearer eyJhbGciOiJIUzI1NiJ9.bench-token.signature";

class FixedKey final : public KeyProvider {
 public:
  QCoro::Task<std::optional<QString>> authorizationValue() override {
    co_return std::optional<QString>(QString::fromLatin1(kToken));
  }
  QCoro::Task<RefreshResult> refresh(bool) override { co_return RefreshResult::skipped; }
};

const Uuid& teamId() {
  static const Uuid id = Uuid::parse(QStringView(u"6f1c2a4e-8b3d-4c5e-9f70-112233445566"));
  return id;
}

QByteArray teamReply() {
  Team team = fromJson<Team>(parseJson(QByteArray(R"({"ownerId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
      "name":"Ink and Quill","description":"Weekly critique circle for the second draft"})")));
  return dumpJson(toJson(team));
}

CallArguments teamArguments() { return std::move(CallArguments().add("teamId", teamId())); }

// One server for the whole run: its port and connections stay warm between repetitions.
FakeServer& server() {
  static FakeServer* instance = [] {
    auto* s = new FakeServer;
    const QByteArray reply = teamReply();
    s->handle("team", "getTeam", [reply](const FakeServer::Call&) { return FakeServer::Reply::json(reply); });
    return s;
  }();
  return *instance;
}

QCoro::Task<> clientCalls(Client* client, int count, QPointer<QEventLoop> loop, std::shared_ptr<std::exception_ptr> error) {
  try {
    for (int i = 0; i < count; ++i) {
      Team team = co_await client->call<Team>(QStringLiteral("team"), QStringLiteral("getTeam"), teamArguments());
      benchmark::DoNotOptimize(team);
    }
  } catch (...) {
    *error = std::current_exception();
  }
  if (loop) loop->quit();
}

void SequentialCalls(benchmark::State& state) {
  qvbench::peer(state, "BareNetworkPosts", 1.5);
  Client client(server().apiUrl().toString());
  FixedKey key;
  client.setKeyProvider(&key);
  for (auto _ : state) {
    QEventLoop loop;
    auto error = std::make_shared<std::exception_ptr>();
    QTimer::singleShot(0, &loop, [&] { clientCalls(&client, kCalls, &loop, error); });
    loop.exec();
    if (*error) {
      state.SkipWithError("a call failed");
      break;
    }
  }
  state.counters["per_call"] =
      benchmark::Counter(double(state.iterations()) * kCalls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BareNetworkPosts(benchmark::State& state) {
  qvbench::reference(state);
  QNetworkAccessManager network;
  network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  const QByteArray body = teamArguments().encode(u"getTeam");
  QNetworkRequest request(QUrl(server().apiUrl().toString() + QStringLiteral("team")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
  request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
  request.setRawHeader(QByteArrayLiteral("authorization"), QByteArray(kToken));
  for (auto _ : state) {
    QEventLoop loop;
    int left = kCalls;
    bool failed = false;
    std::function<void()> next = [&] {
      QNetworkReply* reply = network.post(request, body);
      QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
        failed = failed || reply->error() != QNetworkReply::NoError;
        benchmark::DoNotOptimize(reply->readAll());
        reply->deleteLater();
        if (--left == 0 || failed) {
          loop.quit();
        } else {
          next();
        }
      });
    };
    QTimer::singleShot(0, &loop, next);
    loop.exec();
    if (failed) {
      state.SkipWithError("a post failed");
      break;
    }
  }
  state.counters["per_call"] =
      benchmark::Counter(double(state.iterations()) * kCalls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const QByteArray& uploadBytes() {
  static const QByteArray bytes = [] {
    QByteArray out(5 * 1024 * 1024, Qt::Uninitialized);
    // Compressed image data looks like noise: every byte value, mostly three digits.
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32*>(out.data()), out.size() / 4);
    return out;
  }();
  return bytes;
}

// What the bug report's attachment upload does with its arguments before sending.
QByteArray uploadBodyOf(const QByteArray& bytes) {
  CallArguments arguments;
  arguments.addByteList("fileBytes", bytes).add("fileName", QStringLiteral("cover.png")).add("reportId", teamId());
  return arguments.encode(u"uploadAttachment");
}

void EncodeUpload(benchmark::State& state) {
  qvbench::peer(state, "CopyBodyBytes", 5);
  const QByteArray& bytes = uploadBytes();
  for (auto _ : state) {
    QByteArray body = uploadBodyOf(bytes);
    benchmark::DoNotOptimize(body.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}


void CopyBodyBytes(benchmark::State& state) {
  qvbench::reference(state);
  const QByteArray body = uploadBodyOf(uploadBytes());
  for (auto _ : state) {
    QByteArray copy(body.size(), Qt::Uninitialized);
    std::memcpy(copy.data(), body.constData(), std::size_t(body.size()));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * uploadBytes().size());
}

void CopyUploadBytes(benchmark::State& state) {
  qvbench::reference(state);
  const QByteArray& bytes = uploadBytes();
  for (auto _ : state) {
    QByteArray copy(bytes.size(), Qt::Uninitialized);
    std::memcpy(copy.data(), bytes.constData(), std::size_t(bytes.size()));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

}  // namespace

BENCHMARK(SequentialCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BareNetworkPosts)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(EncodeUpload)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyBodyBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyUploadBytes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
