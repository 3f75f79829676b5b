#include "server/local/local_server.h"

#include "server/local/call_error.h"
#include "server/local/routes.h"
#include "server/local/store.h"
#include "server/local/stream_hub.h"
#include "server/local/uploads.h"

#include "platform/json/json.h"

#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>
#include <QWebSocket>

namespace qv::server {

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
      m_ai(new AiRelay(m_options.ai, this)) {
  installAccountRoutes(m_router);
  installManuscriptRoutes(m_router);
  installRecordRoutes(m_router);
  installTeamRoutes(m_router);
  installPlotRoutes(m_router);
  installMiscRoutes(m_router);
  installVisualRoutes(m_router);
  installCreativeRoutes(m_router);
  installSocialRoutes(m_router);
  installUnavailableRoutes(m_router);
  m_front = new HttpFront(
      [this](const HttpRequest& request, std::function<void(HttpReply)> answer) {
        // The endpoint is the last segment of the path, so an API URL with a path of its own works too.
        const qsizetype query = request.path.indexOf('?');
        const QByteArray path = query < 0 ? request.path : request.path.left(query);
        const QString last = QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1));
        if (request.method == "GET") {
          answer(path.endsWith("/uploads/" + last.toUtf8()) ? upload(last) : HttpReply{404, {}});
          return;
        }
        if (m_ai->configured()) {
          // AI text calls wait for the model server, outside any transaction.
          Json args;
          try {
            args = parseJson(request.body);
          } catch (const std::exception&) {
          }
          const QString method = args.is_object() ? jsonToQString(args.value("method", std::string())) : QString();
          if (AiRelay::messagesFor(last, method, args)) {
            if (!m_accounts->callerOf(request.authorization)) return answer(HttpReply{401, {}});
            m_ai->ask(last, method, args, std::move(answer));
            return;
          }
        }
        HttpReply reply = call(last, request.body, request.authorization);
        if (m_options.callLog) {
          Json args;
          try {
            args = parseJson(request.body);
          } catch (const std::exception&) {
          }
          const QString method = args.is_object() ? jsonToQString(args.value("method", std::string())) : QString();
          m_options.callLog(last + u'.' + method, reply.status);
        }
        answer(std::move(reply));
      },
      m_options.limits, tlsConfiguration(), this);
  connect(m_front, &HttpFront::webSocketOpened, m_hub, &StreamHub::adopt);
  if (m_options.callLog) m_hub->setOpenLog(m_options.callLog);
}

LocalServer::~LocalServer() = default;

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
  Json args;
  try {
    args = parseJson(body);
  } catch (const std::exception&) {
    return {400, "The request is not JSON"};
  }
  if (!args.is_object() || !args.contains("method") || !args["method"].is_string()) {
    return {400, "The request names no method"};
  }
  const QString method = jsonToQString(args["method"].get<std::string>());
  const Router::Route* route = m_router.find(endpoint, method);
  if (!route) return {400, (endpoint + u'.' + method + QStringLiteral(" is not available on this server")).toUtf8()};
  CallContext ctx{*m_store, *m_accounts, *m_hub, *m_uploads,
                  m_uploadsUrl.isEmpty() ? apiUrl().toString() + QStringLiteral("uploads/") : m_uploadsUrl,
                  args, m_accounts->callerOf(authorization), {}, {}};
  if (!route->open && !ctx.caller) return {401, {}};
  try {
    m_store->begin();
    Json result;
    try {
      result = route->handler(ctx);
      m_store->commit();
    } catch (...) {
      m_store->rollback();
      throw;
    }
    const QString session = ctx.caller ? ctx.caller->sessionId : QString();
    for (const auto& [project, type, id] : ctx.changes) m_hub->projectChanged(project, type, id, session);
    return {200, ctx.encoded ? std::move(*ctx.encoded) : dumpJson(result)};
  } catch (const CallError& e) {
    return {e.status(), e.body()};
  } catch (const StoreError& e) {
    qWarning("%s.%s failed in the database: %s", qPrintable(endpoint), qPrintable(method), qPrintable(e.message()));
    return {500, {}};
  } catch (const std::exception& e) {
    // A record argument the codec could not read, or a value out of range.
    return {400, QByteArray(e.what())};
  }
}

}  // namespace qv::server
