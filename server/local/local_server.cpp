#include "server/local/local_server.h"

#include "server/local/manuscript_analysis.h"

#include "server/local/public_pages.h"
#include "server/local/sign_up_page.h"

#include "server/local/api_key_routes.h"
#include "server/local/call_error.h"
#include "server/local/connector_grants.h"
#include "server/local/key_vault.h"
#include "server/local/routes.h"
#include "server/local/store.h"
#include "server/local/stream_hub.h"
#include "server/local/uploads.h"

#include "platform/json/json.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>

namespace qv::server {

struct LocalServer::TakenCall {
  QString endpoint;
  QString method;
  Json args;
  const Router::Route* route;
  QByteArray authorization;
  std::function<void(HttpReply)> answer;
  QString peer;
  // The hashes computed for it before it runs; none when it hashes nothing or hashes where it runs.
  std::shared_ptr<const PasswordWork> prepared;
  // Answered before the call that started it returns (LocalServer::call): it runs on this thread.
  bool atOnce = false;
};

struct LocalServer::ReadThread {
  QThread thread;
  QObject* host = nullptr;  // lives on the thread; the calls are posted to it
  std::unique_ptr<Store> store;
  std::unique_ptr<Accounts> accounts;
};

namespace {
// The route of the server's own housekeeping: a "/" in it, so that no address's last segment names it.
const QString kHousekeeping = QStringLiteral("local/housekeeping");

BackupOptions backupOptionsOf(const LocalServerOptions& options) {
  BackupOptions out = options.backups;
  const bool file = !options.databasePath.isEmpty() && !options.databasePath.startsWith(QStringLiteral("postgresql://"));
  if (out.folder.isEmpty() && file) out.folder = QFileInfo(options.databasePath).absolutePath() + QStringLiteral("/backups");
  return out;
}

// A name from a request as the call log shows it: a short plain name as it is, anything else as "?".
QString loggedName(const QString& name) {
  const bool plain = !name.isEmpty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](QChar c) {
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_');
  });
  return plain ? name : QStringLiteral("?");
}

}  // namespace

LocalServer::LocalServer(LocalServerOptions options, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_store(std::make_unique<Store>(m_options.databasePath)),
      m_accounts(std::make_unique<Accounts>(*m_store, m_options.accounts)),
      m_hub(new StreamHub(*m_store, *m_accounts, this)),
      m_uploads(std::make_unique<Uploads>(
          !m_options.uploadsPath.isEmpty() || m_options.databasePath.isEmpty() ||
                  m_options.databasePath.startsWith(QStringLiteral("postgresql://"))
              ? m_options.uploadsPath
              : QFileInfo(m_options.databasePath).absolutePath() + QStringLiteral("/uploads"),
          m_options.maxUploadBytes)),
      m_ai(new AiRelay(
          m_options.ai,
          [this](const QString& endpoint, const QByteArray& body, const QByteArray& authorization,
                 std::function<void(HttpReply)> answer) { callThen(endpoint, body, authorization, std::move(answer)); },
          this)),
      m_images(new ImageRelay(
          m_options.images, *m_ai,
          [this](const QString& endpoint, const QByteArray& body, const QByteArray& authorization,
                 std::function<void(HttpReply)> answer) { callThen(endpoint, body, authorization, std::move(answer)); },
          this)),
      m_previews(new LinkPreviews(m_options.linkPreviews, this)),
      m_backups(new BackupRunner(
          backupOptionsOf(m_options),
          [this](const QString& endpoint, const QByteArray& body, const QByteArray& authorization,
                 std::function<void(HttpReply)> answer) { callThen(endpoint, body, authorization, std::move(answer)); },
          this)),
      m_hashing(std::make_unique<QThreadPool>()),
      m_housekeeping(new QTimer(this)) {
  if (m_options.hashingThreads > 0) m_hashing->setMaxThreadCount(m_options.hashingThreads);
  m_reader = m_store->openReader();
  m_store->begin();
  m_accounts->grantRoles();
  // What ran out while the server was stopped goes before the first call.
  m_accounts->sweep();
  m_store->commit();
  if (m_reader) m_readerAccounts = std::make_unique<Accounts>(*m_reader, m_options.accounts);
  if (m_reader) startReadThread();
  installAccountRoutes(m_router);
  installManuscriptRoutes(m_router);
  installRecordRoutes(m_router);
  installTeamRoutes(m_router);
  installPlotRoutes(m_router);
  installMiscRoutes(m_router);
  installVisualRoutes(m_router);
  installScreenplayFileRoutes(m_router, m_options.fontsPath);
  installCreativeRoutes(m_router);
  installSocialRoutes(m_router);
  installSupportRoutes(m_router);
  installQuestRoutes(m_router, *m_store, m_options.quests);
  installApiKeyRoutes(m_router, std::make_shared<const KeyVault>(KeyVault::keyFileFor(
                                    m_options.databasePath, m_options.uploadsPath)));
  installImageRoutes(m_router);
  ConnectorGrants::install(m_router, [this] { return apiUrl().toString(); });
  installManuscriptAnalysisRoutes(m_router);
  m_backups->install(m_router);
  installUnavailableRoutes(m_router);
  m_router.on(kHousekeeping, QStringLiteral("sweep"), [](CallContext& ctx) {
    ctx.accounts.sweep();
    ConnectorGrants::sweep(ctx.store, ctx.accounts.now());
    return Json();
  }, true);
  m_front = new HttpFront(
      [this](const HttpRequest& request, std::function<void(HttpReply)> answer) {
        // Whatever goes wrong below is answered (HttpFront turns an exception into a 500 with an id) and
        // the server serves on.
        handle(request, std::move(answer));
      },
      m_options.limits, tlsConfiguration(), this);
  m_front->setBodyCheck([this](const HttpRequest& head, qint64 length) { return bodyRefusal(head, length); });
  connect(m_front, &HttpFront::webSocketOpened, m_hub, &StreamHub::adopt);
  if (m_options.callLog) {
    m_hub->setOpenLog([log = m_options.callLog](const QString& stream, int status) {
      // A stream that opened (or was refused for its sign-in or access) has names the hub knows; another
      // is logged by its endpoint alone, as the call log names a call it does not know.
      if (status != 400) return log(stream, status);
      log(loggedName(stream.section(u'.', 0, 0)) + u'.', status);
    });
  }
  m_housekeeping->setInterval(m_options.housekeepingInterval);
  connect(m_housekeeping, &QTimer::timeout, this, &LocalServer::keepHouse);
  m_housekeeping->start();
  m_backups->start();
}

void LocalServer::keepHouse() {
  // Through the calls' own turn, so that it never runs inside another call's transaction.
  callThen(kHousekeeping, R"({"method":"sweep"})", {}, [](const HttpReply& reply) {
    if (reply.status != 200) qWarning("The housekeeping of the accounts failed: %s", reply.body.constData());
  });
  m_hub->closeExpired();
}

namespace {

// The endpoint is the last segment of the path, so an API URL with a path of its own works too.
QByteArray pathOf(const QByteArray& target) {
  const qsizetype query = target.indexOf('?');
  return query < 0 ? target : target.left(query);
}
QString endpointOf(const QByteArray& path) { return QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1)); }

// A request's arguments and method, read without trusting their types: nothing for a body that is not
// a JSON object naming its method as text.
struct Parsed {
  Json args;
  QString method;
};
std::optional<Parsed> parseCall(const QByteArray& body) {
  Parsed out;
  try {
    out.args = parseJson(body);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!out.args.is_object()) return std::nullopt;
  const auto method = out.args.find("method");
  if (method == out.args.end() || !method->is_string()) return std::nullopt;
  out.method = jsonToQString(method->get<std::string>());
  return out;
}

HttpReply textReply(int status, const QString& text) { return {status, text.toUtf8(), "text/plain; charset=utf-8"}; }

}  // namespace

std::optional<HttpFront::Refusal> LocalServer::bodyRefusal(const HttpRequest& head, qint64 length) {
  if (length <= kMostBodyBytesSignedOut) return std::nullopt;
  auto refusal = sizeRefusal(head, length);
  // Refused unread, the call still has its line in the call log (its method unknown).
  if (refusal && m_options.callLog) m_options.callLog(loggedCall(endpointOf(pathOf(head.path)), {}), refusal->reply.status);
  return refusal;
}

std::optional<HttpFront::Refusal> LocalServer::sizeRefusal(const HttpRequest& head, qint64 length) {
  // Only a signed-in caller sends more than a sign-in takes; the token is checked before the body is read.
  Accounts& accounts = m_readerAccounts ? *m_readerAccounts : *m_accounts;
  std::optional<Caller> caller;
  try {
    caller = accounts.callerOf(head.authorization);
  } catch (const std::exception&) {
  }
  const qint64 most = endpointOf(pathOf(head.path)) == u"fileUpload" ? m_options.limits.maxBodyBytes
                                                                      : std::min(kMostCallBodyBytes, m_options.limits.maxBodyBytes);
  if (!caller && head.authorization.isEmpty()) {
    return HttpFront::Refusal{textReply(
        413, QStringLiteral("This request is too large to send without signing in (at most %1 KB)").arg(kMostBodyBytesSignedOut / 1024))};
  }
  if (length > most) {
    return HttpFront::Refusal{
        textReply(413, QStringLiteral("This request is too large for the server (at most %1 MB)").arg(most / (1024 * 1024)))};
  }
  if (caller) return std::nullopt;
  // A token that has expired (or was never valid) is answered as the route would answer it, once the body
  // is dropped unkept: the studio sends its body whole before it reads its answer, and renews its sign-in
  // on a 401. Past the route's size it is refused above, unread.
  return HttpFront::Refusal{textReply(401, QStringLiteral("The sign-in of this request is not valid or has expired")), true};
}

QString LocalServer::loggedCall(const QString& endpoint, const QString& method) const {
  // A request's endpoint and method are whatever its sender wrote: only the names of calls this server
  // serves are logged as they came, so no text, key or line break of a request reaches the log.
  if (m_router.has(endpoint, method) || AiRelay::serves(endpoint, method) || ImageRelay::serves(endpoint, method)) {
    return endpoint + u'.' + method;
  }
  return loggedName(endpoint) + u'.';
}

void LocalServer::handle(const HttpRequest& request, std::function<void(HttpReply)> answer) {
  const QByteArray path = pathOf(request.path);
  const QString last = endpointOf(path);
  if (ConnectorGrants::isFor(request)) {
    return ConnectorGrants::answer(
        request,
        [this, peer = request.peer.toString()](const QString& endpoint, const QByteArray& body,
                                               std::function<void(HttpReply)> done) {
          callThen(endpoint, body, {}, std::move(done), peer);
        },
        std::move(answer));
  }
  if (SignUpPage::isFor(request)) {
    const QString peer = request.peer.toString();
    return SignUpPage::answer(
        request,
        [this, peer](const QString& endpoint, const QByteArray& body, std::function<void(HttpReply)> done) {
          callThen(endpoint, body, {}, std::move(done), peer);
        },
        std::move(answer));
  }
  if (request.method == "GET") {
    // Pages read through the readers' connection when there is one: a write waiting for the disk holds
    // the writer's.
    if (!m_reader && m_store->committing()) return answer(textReply(503, QStringLiteral("The server is busy; try again")));
    if (auto page = publicPage(m_reader ? *m_reader : *m_store, path)) return answer(std::move(*page));
    answer(path.endsWith("/uploads/" + last.toUtf8()) ? upload(last) : HttpReply{404, {}});
    return;
  }
  if (m_options.callLog) {
    // One line per call, whoever answers it: the routes, the AI relay or a refusal on the way.
    const auto parsed = parseCall(request.body);
    answer = [this, call = loggedCall(last, parsed ? parsed->method : QString()),
              answer = std::move(answer)](HttpReply reply) {
      m_options.callLog(call, reply.status);
      answer(std::move(reply));
    };
  }
  if (previewLink(last, request, answer)) return;
  // A backup the author asks for is answered once it has run, while the server answers other calls.
  if (last == u"backup") {
    if (const auto parsed = parseCall(request.body); parsed && BackupRunner::takes(last, parsed->method)) {
      return m_backups->runNow(request.body, request.authorization, std::move(answer));
    }
  }
  // AI text calls and checks of model servers wait for another server, outside any transaction; the relay
  // asks the routes for the caller's session before it asks a model anything.
  if (AiRelay::mayTake(last)) {
    if (const auto parsed = parseCall(request.body); parsed && AiRelay::messagesFor(last, parsed->method, Json::object())) {
      try {
        checkArgumentTexts(parsed->args);
      } catch (const CallError& e) {
        return answer({e.status(), e.body()});
      }
    }
    if (m_ai->take(last, request.body, request.authorization, answer, request.connection)) return;
  }
  // Pictures wait for an image model the same way.
  if (const auto parsed = last == u"illustration" || last == u"coverArtGenerator" ? parseCall(request.body) : std::nullopt;
      parsed && ImageRelay::serves(last, parsed->method)) {
    try {
      checkArgumentTexts(parsed->args);
    } catch (const CallError& e) {
      return answer({e.status(), e.body()});
    }
    if (m_images->take(last, request.body, request.authorization, answer, request.connection)) return;
  }
  callThen(last, request.body, request.authorization, std::move(answer), request.peer.toString());
}

bool LocalServer::previewLink(const QString& endpoint, const HttpRequest& request, std::function<void(HttpReply)>& answer) {
  if (endpoint != u"researchBoard") return false;
  const auto parsed = parseCall(request.body);
  if (!parsed || parsed->method != u"scrapeMetadata") return false;
  std::function<void(HttpReply)> reply = std::move(answer);
  Accounts& accounts = m_readerAccounts ? *m_readerAccounts : *m_accounts;
  std::optional<Caller> caller;
  try {
    caller = accounts.callerOf(request.authorization);
  } catch (const std::exception&) {
  }
  if (!caller) {
    const CallError refused = CallError::unauthorized();
    reply({refused.status(), refused.body()});
    return true;
  }
  const auto url = parsed->args.find("url");
  if (url == parsed->args.end() || !url->is_string()) {
    reply(textReply(400, QStringLiteral("url must be a text")));
    return true;
  }
  m_previews->preview(jsonToQString(url->get<std::string>()), [reply = std::move(reply)](std::optional<LinkMetadata> card) {
    reply({200, LinkPreviews::answerOf(card)});
  });
  return true;
}

void LocalServer::startReadThread() {
  auto reads = std::make_unique<ReadThread>();
  reads->thread.setObjectName(QStringLiteral("qv-server-reads"));
  reads->thread.start();
  reads->host = new QObject;
  reads->host->moveToThread(&reads->thread);
  // A connection belongs to the thread that opened it: the reader is opened, used and closed there.
  bool opened = false;
  QMetaObject::invokeMethod(
      reads->host,
      [this, &reads, &opened] {
        try {
          reads->store = m_store->openReader();
          if (reads->store) reads->accounts = std::make_unique<Accounts>(*reads->store, m_options.accounts);
          opened = reads->store != nullptr;
        } catch (const std::exception& e) {
          reads->store.reset();
          qWarning("Reads run on the server's thread: their connection could not be opened (%s)", e.what());
        }
      },
      Qt::BlockingQueuedConnection);
  m_readThread = std::move(reads);
  if (!opened) stopReadThread();
}

void LocalServer::stopReadThread() {
  if (!m_readThread) return;
  ReadThread& reads = *m_readThread;
  // The reads posted already run first; their answers are dropped once this server is gone.
  QMetaObject::invokeMethod(
      reads.host,
      [&reads] {
        reads.accounts.reset();
        reads.store.reset();
      },
      Qt::BlockingQueuedConnection);
  reads.thread.quit();
  reads.thread.wait();
  delete reads.host;
  m_readThread.reset();
}

LocalServer::~LocalServer() {
  stopReadThread();
  // A backup under way finishes its file first; nothing of it is answered or stored any more.
  delete m_backups;
  m_backups = nullptr;
  // A hash under way finishes first; the calls it was for are not answered any more.
  m_hashing->waitForDone();
  // A write still on its way to the disk is answered while everything its answer uses is here, and so
  // are the calls waiting for it.
  while (m_store->settle()) {
  }
}

std::optional<QSslConfiguration> LocalServer::tlsConfiguration() const {
  if (m_options.tlsCertificatePath.isEmpty() && m_options.tlsKeyPath.isEmpty()) return std::nullopt;
  const auto certificates = QSslCertificate::fromPath(m_options.tlsCertificatePath, QSsl::Pem);
  QFile keyFile(m_options.tlsKeyPath);
  if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
    throw StoreError(QStringLiteral("The TLS certificate or key could not be read"));
  }
  const QByteArray pem = keyFile.readAll();
  QSslKey anyKey(pem, QSsl::Rsa, QSsl::Pem);
  if (anyKey.isNull()) anyKey = QSslKey(pem, QSsl::Ec, QSsl::Pem);
  if (anyKey.isNull()) throw StoreError(QStringLiteral("The TLS key could not be read"));
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificateChain(certificates);
  tls.setPrivateKey(anyKey);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // the studios are clients without certificates
  return tls;
}

bool LocalServer::listen() {
  if (!m_front->listen(m_options.address, m_options.port)) return false;
  // The port is known now; every call names the uploads' address, so it is written once.
  m_uploadsUrl = apiUrl().toString() + QStringLiteral("uploads/");
  return true;
}
QString LocalServer::errorString() const { return m_front->errorString(); }
quint16 LocalServer::port() const { return m_front->port(); }

QUrl LocalServer::apiUrl() const {
  QString host = m_options.address.toString();
  if (m_options.address == QHostAddress::Any || m_options.address == QHostAddress::AnyIPv4) host = QStringLiteral("127.0.0.1");
  const bool tls = !m_options.tlsCertificatePath.isEmpty();
  return QUrl(QStringLiteral("%1://%2:%3/").arg(tls ? QStringLiteral("https") : QStringLiteral("http"), host).arg(port()));
}

HttpReply LocalServer::upload(const QString& name) const {
  const auto file = m_uploads->read(name);
  if (!file) return {404, {}};
  return {200, file->first, file->second};
}

HttpReply LocalServer::call(const QString& endpoint, const QByteArray& body, const QByteArray& authorization) {
  std::optional<HttpReply> out;
  // Answered before this returns: hashes are computed where the call runs.
  startCall(endpoint, body, authorization, [&out](HttpReply reply) { out = std::move(reply); }, {}, false);
  while (!out && m_store->settle()) {
  }
  return std::move(*out);
}

void LocalServer::runWaitingCalls() {
  // Once: the calls run here end by coming back.
  if (m_runningWaiting) return;
  m_runningWaiting = true;
  const auto done = qScopeGuard([this] { m_runningWaiting = false; });
  while (!m_waiting.empty() && !m_store->committing()) {
    // The calls that waited together share one transaction, each in a savepoint of its own, and one
    // wait for the disk. A call that needs no sign-in (a sign-in, a registration step) goes alone: some
    // of them commit part of their work on their own.
    std::vector<TakenCall> calls;
    do {
      calls.push_back(std::move(m_waiting.front()));
      m_waiting.erase(m_waiting.begin());
    } while (!calls.front().route->open && !m_waiting.empty() && !m_waiting.front().route->open &&
             calls.size() < kMostCallsPerCommit);
    runOn(*m_store, *m_accounts, std::move(calls));
  }
}

void LocalServer::callThen(const QString& endpoint, const QByteArray& body, const QByteArray& authorization,
                           std::function<void(HttpReply)> answer, const QString& peer) {
  startCall(endpoint, body, authorization, std::move(answer), peer, true);
}

void LocalServer::startCall(const QString& endpoint, const QByteArray& body, const QByteArray& authorization,
                            std::function<void(HttpReply)> answer, const QString& peer, bool hashAside) {
  Json args;
  try {
    args = parseJson(body);
  } catch (const std::exception&) {
    return answer({400, "The request is not JSON"});
  }
  if (!args.is_object() || !args.contains("method") || !args["method"].is_string()) {
    return answer({400, "The request names no method"});
  }
  const QString method = jsonToQString(args["method"].get<std::string>());
  try {
    checkArgumentTexts(args);
  } catch (const CallError& e) {
    return answer({e.status(), e.body()});
  }
  const Router::Route* route = m_router.find(endpoint, method);
  if (!route) return answer({400, (endpoint + u'.' + method + QStringLiteral(" is not available on this server")).toUtf8()});
  TakenCall call{endpoint, method, std::move(args), route, authorization, std::move(answer), peer, nullptr, !hashAside};
  if (hashAside && route->plan) {
    PasswordWork work;
    try {
      // Planned from what is stored now; a hash that no longer fits when the call runs is computed there.
      work = route->plan(m_readerAccounts ? *m_readerAccounts : *m_accounts, call.args, authorization, peer);
    } catch (const std::exception& e) {
      qWarning("%s.%s could not plan its password work: %s", qPrintable(endpoint), qPrintable(method), e.what());
    }
    if (!work.empty()) {
      auto pending = std::make_shared<TakenCall>(std::move(call));
      auto prepared = std::make_shared<PasswordWork>(std::move(work));
      m_hashing->start([this, pending, prepared]() mutable {
        prepared->run();
        // The call and its hashes go back to the server's thread whole; nothing of them stays here.
        QMetaObject::invokeMethod(
            this,
            [this, pending = std::move(pending), prepared = std::move(prepared)] {
              pending->prepared = prepared;
              dispatch(std::move(*pending));
            },
            Qt::QueuedConnection);
      });
      return;
    }
  }
  dispatch(std::move(call));
}

void LocalServer::dispatch(TakenCall call) {
  const Router::Route* route = call.route;
  std::vector<TakenCall> calls;
  if (route->onlyReads && m_readThread && !call.atOnce) {
    // Answered from the server's thread, which owns the connection the answer goes out on.
    call.answer = [this, answer = std::move(call.answer)](HttpReply reply) {
      QMetaObject::invokeMethod(
          this, [answer, reply = std::move(reply)]() mutable { answer(std::move(reply)); }, Qt::QueuedConnection);
    };
    auto taken = std::make_shared<TakenCall>(std::move(call));
    QMetaObject::invokeMethod(
        m_readThread->host,
        [this, taken] {
          std::vector<TakenCall> one;
          one.push_back(std::move(*taken));
          runOn(*m_readThread->store, *m_readThread->accounts, std::move(one), true);
        },
        Qt::QueuedConnection);
    return;
  }
  calls.push_back(std::move(call));
  if (route->onlyReads && m_reader) return runOn(*m_reader, *m_readerAccounts, std::move(calls));
  if (m_store->committing() || !m_waiting.empty()) {
    m_waiting.push_back(std::move(calls.front()));
    return runWaitingCalls();
  }
  runOn(*m_store, *m_accounts, std::move(calls));
  runWaitingCalls();
}

namespace {

// A write the database refused (a file that became read-only, a full disk): the author reads why in
// words, the operator finds the cause in the log under the id.
HttpReply storeFailureReply(const QString& endpoint, const QString& method, const QString& why) {
  const QString id = QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0');
  qWarning("%s.%s failed in the database [%s]: %s", qPrintable(endpoint), qPrintable(method), qPrintable(id),
           qPrintable(why));
  return textReply(500, QStringLiteral("The server could not save this change: its database cannot be written (it may be "
                                       "read-only or the disk full). Nothing was changed. (Failure %1 in the server's log.)")
                            .arg(id));
}

// Writes what a failed call must leave behind, in a transaction of its own.
void keepLasting(Store& store, const std::vector<LastingWrite>& lasting) {
  if (lasting.empty()) return;
  try {
    store.begin();
    for (const LastingWrite& write : lasting) store.run(write.sql, write.values);
    store.commit();
  } catch (const StoreError& e) {
    try {
      store.rollback();
    } catch (const StoreError&) {
    }
    qWarning("The count of a failed attempt could not be kept: %s", qPrintable(e.message()));
  }
}

// The answer to a call that failed with the exception in flight.
HttpReply failureReply(const QString& endpoint, const QString& method) {
  try {
    throw;
  } catch (const CallError& e) {
    return {e.status(), e.body()};
  } catch (const ReadOnlyBreach& e) {
    // The route is registered as one that only reads, and its handler wrote.
    return internalFailureReply(endpoint + u'.' + method + QStringLiteral(": ") + e.message());
  } catch (const StoreError& e) {
    return storeFailureReply(endpoint, method, e.message());
  } catch (const Error& e) {
    // A record argument the codec could not read, or a value out of range: its message is in words.
    return {400, e.message().toUtf8()};
  } catch (const nlohmann::detail::exception& e) {
    // A value of the arguments read as a type it does not have: said in words, the details in the log.
    qWarning("%s.%s read an argument of the wrong type: %s", qPrintable(endpoint), qPrintable(method), e.what());
    return {400, "A value of this request has the wrong type"};
  } catch (const std::exception& e) {
    return {400, QByteArray(e.what())};
  } catch (...) {
    return internalFailureReply(endpoint + u'.' + method + QStringLiteral(": an unknown exception"));
  }
}

}  // namespace

void LocalServer::runOn(Store& store, Accounts& accounts, std::vector<TakenCall> calls, bool onReadThread) {
  // What a call that succeeded sends once the transaction is on disk.
  struct Done {
    QString endpoint, method;
    QByteArray text;
    std::vector<std::tuple<QString, QString, QString>> changes;
    QString session;
    std::function<void(HttpReply)> answer;
  };
  try {
    store.begin();
  } catch (const StoreError&) {
    for (TakenCall& call : calls) call.answer(failureReply(call.endpoint, call.method));
    return;
  }
  const bool together = calls.size() > 1;
  auto done = std::make_shared<std::vector<Done>>();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    TakenCall& call = calls[i];
    CallContext ctx{store, accounts, *m_hub, *m_uploads,
                    m_uploadsUrl.isEmpty() ? apiUrl().toString() + QStringLiteral("uploads/") : m_uploadsUrl,
                    call.args, std::nullopt, call.peer, {}, {}};
    accounts.takeLastingWrites();
    accounts.usePrepared(call.prepared.get());
    const auto unprepare = qScopeGuard([&accounts] { accounts.usePrepared(nullptr); });
    // A call that only reads changes nothing on whichever connection runs it, the writer's included.
    store.setReadsOnly(call.route->onlyReads);
    const auto writable = qScopeGuard([&store] { store.setReadsOnly(false); });
    try {
      if (together) store.mark();
      // The caller is looked up in the call's own transaction: one snapshot of the database for both.
      ctx.caller = accounts.callerOf(call.authorization);
      if (!ctx.caller && !call.authorization.isEmpty()) {
        // A connector acts for its author only on the calls its scopes cover.
        ctx.caller = ConnectorGrants::callerOf(store, call.authorization, accounts.now());
        if (ctx.caller && !ConnectorGrants::permits(*ctx.caller->connectorScopes, call.endpoint, call.method)) {
          throw CallError::forbidden();
        }
      }
      if (!call.route->open && !ctx.caller) throw CallError::unauthorized();
      const Json result = call.route->handler(ctx);
      QByteArray text = ctx.encoded ? std::move(*ctx.encoded) : dumpJson(result);
      if (together) store.keepMark();
      done->push_back(Done{call.endpoint, call.method, std::move(text), std::move(ctx.changes),
                           ctx.caller ? ctx.caller->sessionId : QString(), std::move(call.answer)});
    } catch (...) {
      store.setReadsOnly(false);
      const HttpReply reply = failureReply(call.endpoint, call.method);
      // The counts of failed guesses stay, whatever else of the call is undone.
      const std::vector<LastingWrite> lasting = accounts.takeLastingWrites();
      if (!together) {
        store.rollback();
        keepLasting(store, lasting);
        return call.answer(reply);
      }
      try {
        store.undoToMark();
        for (const LastingWrite& write : lasting) store.run(write.sql, write.values);
      } catch (const StoreError&) {
        // The savepoint could not be undone, so nothing of the transaction is kept: the calls before
        // this one are answered as failed too, and those after it wait for the next turn.
        store.rollback();
        call.answer(reply);
        for (Done& d : *done) d.answer(storeFailureReply(d.endpoint, d.method, QStringLiteral("a savepoint could not be undone")));
        m_waiting.insert(m_waiting.begin(), std::make_move_iterator(calls.begin() + std::ptrdiff_t(i) + 1),
                         std::make_move_iterator(calls.end()));
        return;
      }
      call.answer(reply);
    }
  }
  store.commitThen([this, done, onReadThread](std::optional<QString> failure) {
    for (Done& d : *done) {
      if (failure) {
        d.answer(storeFailureReply(d.endpoint, d.method, *failure));
        continue;
      }
      // Stored: the call has succeeded whatever the streams make of the news. The streams are the
      // server thread's: news from a read (none so far) would go there.
      const bool news = !d.changes.empty();
      auto tell = [this, endpoint = d.endpoint, method = d.method, changes = std::move(d.changes), session = d.session] {
        try {
          for (const auto& [project, type, id] : changes) m_hub->projectChanged(project, type, id, session);
        } catch (const std::exception& e) {
          qWarning("%s.%s could not tell the streams: %s", qPrintable(endpoint), qPrintable(method), e.what());
        }
      };
      if (onReadThread) {
        if (news) QMetaObject::invokeMethod(this, tell, Qt::QueuedConnection);
      } else {
        tell();
      }
      d.answer({200, std::move(d.text)});
    }
    if (!onReadThread) runWaitingCalls();
  });
}

}  // namespace qv::server
