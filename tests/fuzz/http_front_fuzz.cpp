// Mutated HTTP requests sent over raw connections to the local server (in memory, on a loopback port,
// with short time-outs). Seeds are whole requests; TOKEN stands for a signed-in author's bearer token and
// SCENE for the id of that author's scene. Every reply must be a well-formed answer other than a 500 (an
// exception escaped a route), and after every batch the server still answers a normal call.

#include "server/local/local_server.h"
#include "server/local/store.h"
#include "tests/fuzz/fuzz_driver.h"
#include "tests/support/await_task.h"

#include "platform/json/json.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <optional>

namespace {

using namespace std::chrono_literals;

struct Reply {
  int status = 0;  // 0: closed without an answer
  QByteArray body;
};

// Sends the bytes on a new connection and reads the first answer, if one comes before the connection
// closes or the time runs out.
Reply exchange(quint16 port, const QByteArray& bytes, std::chrono::milliseconds timeout = 2s) {
  QTcpSocket socket;
  QByteArray in;
  QObject::connect(&socket, &QTcpSocket::readyRead, [&] { in += socket.readAll(); });
  socket.connectToHost(QHostAddress::LocalHost, port);
  socket.write(bytes);
  auto whole = [&]() -> std::optional<Reply> {
    const qsizetype head = in.indexOf("\r\n\r\n");
    if (head < 0) return std::nullopt;
    qint64 length = 0;
    for (const QByteArray& line : in.left(head).split('\n')) {
      if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    }
    if (in.size() < head + 4 + length) return std::nullopt;
    Reply r;
    if (!in.startsWith("HTTP/1.1 ")) qvfuzz::fuzzFail("an answer without a status line", bytes);
    r.status = in.mid(9, 3).toInt();
    r.body = in.mid(head + 4, length);
    return r;
  };
  std::optional<Reply> reply;
  qvtest::pumpUntil([&] {
    reply = whole();
    return reply || socket.state() == QAbstractSocket::UnconnectedState;
  }, timeout);
  socket.abort();
  return reply.value_or(Reply{});
}

// The request's Content-Length set to the length of what follows its headers.
QByteArray withTrueLength(QByteArray request) {
  const qsizetype head = request.indexOf("\r\n\r\n");
  if (head < 0) return request;
  const qsizetype at = request.toLower().indexOf("content-length:");
  if (at < 0 || at > head) return request;
  const qsizetype end = request.indexOf("\r\n", at);
  const qint64 length = request.size() - head - 4;
  request.replace(at, end - at, "Content-Length: " + QByteArray::number(length));
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);

  qv::server::LocalServerOptions serverOptions;
  serverOptions.port = 0;
  serverOptions.accounts.passwordIterations = 1000;
  serverOptions.limits.headerTimeout = 100ms;
  serverOptions.limits.bodyIdleTimeout = 100ms;
  serverOptions.limits.bodyTimeout = 500ms;
  serverOptions.callLog = [](const QString&, int) {};
  // An input that saves a model connection of the author's never makes the server call off this computer.
  serverOptions.ai.authorsModelsOnLoopbackOnly = true;
  qv::server::LocalServer server(serverOptions);
  if (!server.listen()) qvfuzz::fuzzFail("the server did not listen", {});
  const quint16 port = server.port();

  // An author with a project and a scene, signed in over the wire.
  server.store().begin();
  server.accounts().create(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7"), false);
  server.store().commit();
  auto call = [&](const QByteArray& path, const qv::Json& body, const QByteArray& token = {}) {
    const QByteArray text = qv::dumpJson(body);
    QByteArray request = "POST " + path + " HTTP/1.1\r\n";
    if (!token.isEmpty()) request += "Authorization: Bearer " + token + "\r\n";
    return exchange(port, request + "Content-Length: " + QByteArray::number(text.size()) + "\r\n\r\n" + text);
  };
  const Reply login =
      call("/emailIdp", {{"method", "login"}, {"email", "ada@example.test"}, {"password", "Quiet#Harbour7"}});
  if (login.status != 200) qvfuzz::fuzzFail("the author could not sign in", login.body);
  const qv::Json session = qv::parseJson(login.body);
  const QByteArray token = QByteArray::fromStdString(session["token"].get<std::string>());
  const QString profileId = server.store()
                                .firstRow(QStringLiteral("SELECT profile_id FROM accounts WHERE email = ?"),
                                          {QStringLiteral("ada@example.test")})
                                ->front()
                                .toString();
  const qv::Json profile = server.store().record(QStringLiteral("AuthorProfile"), profileId)->json();
  const Reply project = call("/projects", {{"method", "createProject"}, {"req", {{"name", "Salt Roads"}, {"authorProfile", profile}}}},
                             token);
  if (project.status != 200) qvfuzz::fuzzFail("the author could not make a project", project.body);
  const Reply book = call("/projects",
                          {{"method", "createBook"}, {"req", {{"title", "Ledger"}, {"project", qv::parseJson(project.body)}}}}, token);
  if (book.status != 200) qvfuzz::fuzzFail("the author could not make a book", book.body);
  const auto scene = server.store().firstRow(QStringLiteral("SELECT id FROM records WHERE kind = ?"), {QStringLiteral("Scene")});
  if (!scene) qvfuzz::fuzzFail("the book has no scene", book.body);
  const QByteArray sceneId = scene->front().toString().toUtf8();
  const qv::Json normal = {{"method", "getSceneContent"}, {"sceneId", sceneId.toStdString()}};

  int batch = 0;
  qvfuzz::Mutator lengths(options.seed + 1);
  return qvfuzz::runFuzz("http-front", options, seeds, [&](const QByteArray& input) {
    QByteArray request = input;
    request.replace("TOKEN", token).replace("SCENE", sceneId);
    // Mostly with a length that matches, so the bodies reach the routes; else as mutated.
    if (lengths.below(4) != 0) request = withTrueLength(request);
    const Reply reply = exchange(port, request);
    if (reply.status == 500) qvfuzz::fuzzFail(("a 500: " + reply.body).constData(), request);
    if (reply.status != 0 && (reply.status < 200 || reply.status > 599)) qvfuzz::fuzzFail("an answer of no status", request);
    if (++batch % 25 != 0) return;
    const Reply check = call("/projects", normal, token);
    if (check.status != 200) qvfuzz::fuzzFail("the server stopped answering a normal call", request);
  });
}
