// The local server's screenplay files on a 120-page script (bench/sample_script.h, 1,950 elements),
// each one call through the studio's own client on loopback, the server in memory:
// - ServerFdxImport: `screenplay.importFdx` of the script's Final Draft file (read, resolved, stored as a
//   new screenplay) as the server answers it: the request body in, the reply body out. Goal: under 50 ms.
// - StudioFdxImport: the same call as the studio makes it, its request written and its reply read by the
//   client over loopback (figure only).
// - ServerFdxExport: `screenplay.exportScript` as "fdx". Goal: under 50 ms.
// - ServerPdfExport: `screenplay.exportScript` as "pdf" (laid out, drawn, Base64). Goal: under 500 ms.
// The fonts come from the checkout's assets/fonts (QV_SOURCE_DIR, else the working folder's assets).

#include "bench/awaited.h"
#include "bench/fixed_key.h"
#include "bench/sample_script.h"
#include "server/local/local_server.h"
#include "server/local/store.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/new_project_request.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/key_provider.h"
#include "export/screenplay/fdx_codec.h"
#include "platform/json/json.h"

#include <QEventLoop>
#include <QGuiApplication>

#include "bench_targets.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

namespace {
using namespace qv;

using qvbench::FixedKey;

template <class T>
T run(QCoro::Task<T> task) {
  return qvbench::awaited(std::move(task));
}

// One signed-in author with a screenplay project, over a server in memory on this thread.
struct World {
  std::unique_ptr<server::LocalServer> server;
  QByteArray authorization;
  std::unique_ptr<FixedKey> key;
  std::unique_ptr<Client> client;
  Project project;
  QString fdx = FdxCodec::encode(bench::script(), QStringLiteral("Clock Tower"));
  // The title page's title, the one paragraph the file leaves open.
  std::vector<std::pair<QString, QString>> resolutions{{QStringLiteral("1"), QStringLiteral("centeredText")}};

  World() {
    server::LocalServerOptions options;
    options.port = 0;
    options.accounts.passwordIterations = 1000;
    const QString source = qEnvironmentVariable("QV_SOURCE_DIR");
    if (!source.isEmpty()) options.fontsPath = source + QStringLiteral("/assets/fonts");
    server = std::make_unique<server::LocalServer>(options);
    server->listen();
    server->store().begin();
    server->accounts().create(QStringLiteral("bench@example.test"), QStringLiteral("bench-password"), false);
    server->store().commit();
    client = std::make_unique<Client>(server->apiUrl().toString());
    const SignInResult signIn = run(client->emailIdp.login(QStringLiteral("bench@example.test"), QStringLiteral("bench-password")));
    key = std::make_unique<FixedKey>(QStringLiteral("Bearer ") + signIn.token);
    authorization = (QStringLiteral("Bearer ") + signIn.token).toUtf8();
    client->setKeyProvider(key.get());
    NewProjectRequest request;
    request.authorProfile = *run(client->author.getAuthorProfile(signIn.authUserId));
    request.name = QStringLiteral("Clock Tower");
    project = run(client->projects.createProject(request));
  }

  ScreenplayDocument import() {
    return run(client->screenplay.importFdx(project.id, fdx, resolutions, Timestamp::fromMillis(1'750'000'000'000)));
  }
};

World& world() {
  static World w;
  return w;
}

void ServerFdxImport(benchmark::State& state) {
  qvbench::targetMs(state, 50);
  World& w = world();
  Json args = Json::object();
  args["projectId"] = w.project.id.toStdString();
  args["xml"] = w.fdx.toStdString();
  Json chosen = Json::object();
  for (const auto& [id, type] : w.resolutions) chosen[id.toStdString()] = type.toStdString();
  args["resolutions"] = chosen;
  args["now"] = "2025-06-15T08:00:00.000Z";
  args["method"] = "importFdx";
  const QByteArray body = dumpJson(args);
  qsizetype reply = 0;
  for (auto _ : state) {
    const server::HttpReply answer = w.server->call(QStringLiteral("screenplay"), body, w.authorization);
    if (answer.status != 200) state.SkipWithError(answer.body.left(200).constData());
    reply = answer.body.size();
  }
  state.counters["reply_kb"] = double(reply) / 1024;
  state.counters["fdx_kb"] = double(w.fdx.toUtf8().size()) / 1024;
}
BENCHMARK(ServerFdxImport)->Unit(benchmark::kMillisecond)->UseRealTime();

void StudioFdxImport(benchmark::State& state) {
  World& w = world();
  std::size_t blocks = 0;
  for (auto _ : state) {
    const ScreenplayDocument document = w.import();
    blocks = document.blocks ? document.blocks->size() : 0;
  }
  state.counters["blocks"] = double(blocks);
}
BENCHMARK(StudioFdxImport)->Unit(benchmark::kMillisecond)->UseRealTime();

void exportAs(benchmark::State& state, const QString& format) {
  World& w = world();
  const ScreenplayDocument document = w.import();
  qsizetype size = 0;
  for (auto _ : state) {
    const QString payload = run(w.client->screenplay.exportScript(document.id, format));
    size = payload.size();
  }
  state.counters["payload_kb"] = double(size) / 1024;
}

void ServerFdxExport(benchmark::State& state) {
  qvbench::targetMs(state, 50);
  exportAs(state, QStringLiteral("fdx"));
}
BENCHMARK(ServerFdxExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void ServerPdfExport(benchmark::State& state) {
  qvbench::targetMs(state, 500);
  exportAs(state, QStringLiteral("pdf"));
}
BENCHMARK(ServerPdfExport)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The PDF export shapes its text through Qt's font database, as the server program does.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
