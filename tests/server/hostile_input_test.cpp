// What a hostile peer sends the local server: bodies of any JSON type where a call is expected, bodies too
// large to read, requests that never finish, more connections than a studio opens, texts past what an
// author writes, counts that would overflow, identities that are not the caller's, a database the server
// cannot write. Each is answered cleanly (a status and a text), and the server serves a normal call after
// it. The requests go over raw sockets to 127.0.0.1 where the framing is the point.

#include "tests/server/server_fixture.h"

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/book_format.h"
#include "client/protocol/definitions/custom_color_scheme.h"
#include "client/protocol/definitions/new_scene_request.h"
#include "client/protocol/definitions/scene_comment.h"
#include "client/protocol/record_codec.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/json/json.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>
#include <unistd.h>

namespace qvtest {
namespace {

using namespace qv;
using namespace std::chrono_literals;

// Sends the server malformed, oversized, unfinished and unauthorised requests, then checks the
// status, the wording of the refusal and that ordinary calls still work. Raw writes exact bytes to
// a socket and cuts whole replies out of what comes back; post and json build well-formed requests
// for it. The HostileInput fixture signs up two authors and offers call for single requests and
// expectServes for the check afterwards. Its server lives in the test process, so tests also read
// its counters and change its store directly. The last tests use a database file, one with a
// server object and one with the built program.
struct RawReply {
  int status = 0;  // 0: no reply came
  QByteArray body;
  bool closes = false;  // "Connection: close"
};

// One connection, written and read byte by byte as the test says.
class Raw {
 public:
  // Returns when the connection is up, has failed or 5 seconds have passed; it reports no error,
  // so callers that care ask connected(). A given address becomes the connection's source address,
  // which lets one test pose as several peers.
  explicit Raw(quint16 port, const QHostAddress& from = {}) {
    // Must come before connectToHost, since the source address is fixed when the connection is
    // made.
    if (!from.isNull()) m_socket.bind(from);
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_in += m_socket.readAll(); });
    // A local that two slots hold by reference, so both are disconnected below before the
    // constructor returns. The readyRead slot has to stay, hence the disconnects by signal.
    bool settled = false;
    QObject::connect(&m_socket, &QTcpSocket::connected, [&settled] { settled = true; });
    QObject::connect(&m_socket, &QTcpSocket::errorOccurred, [&settled] { settled = true; });
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    pumpUntil([&] { return settled; }, 5s);
    m_socket.disconnect(&m_socket, &QTcpSocket::connected, nullptr, nullptr);
    QObject::disconnect(&m_socket, &QTcpSocket::errorOccurred, nullptr, nullptr);
  }
  bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
  // Only queues the bytes; they go out as the event loop runs, so a test has to pump events after
  // sending.
  void send(const QByteArray& bytes) { m_socket.write(bytes); }
  // Bytes queued but not yet handed to the system, used to keep a large body from piling up in
  // memory.
  qint64 pendingWrite() const { return m_socket.bytesToWrite(); }
  // Also true at once if the connection is already closed.
  bool closedWithin(std::chrono::milliseconds timeout) {
    return pumpUntil([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeout);
  }
  // Whether a whole reply has come.
  bool hasReply() const { return replyEnd() >= 0; }
  // Takes one reply off the front of the buffer and leaves the rest, so several requests can be
  // answered in turn on one connection. Without a whole reply in time it returns status 0 and
  // leaves the buffer as it is.
  RawReply reply(std::chrono::milliseconds timeout = 5s) {
    // A closed connection ends the wait as well, so a server that hangs up without a word does not
    // cost the whole time-out.
    pumpUntil([&] { return hasReply() || m_socket.state() == QAbstractSocket::UnconnectedState; }, timeout);
    RawReply out;
    const qsizetype end = replyEnd();
    if (end < 0) return out;
    const qsizetype head = m_in.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = m_in.left(head).split('\n');
    // "HTTP/1.1 413 ..." split at spaces has 413 at index 1. value() gives an empty text for a
    // missing part, which reads as 0.
    out.status = lines.value(0).split(' ').value(1).toInt();
    for (const QByteArray& line : lines) {
      // Lines are split at \n alone, so trimmed() is needed to drop the \r at their ends.
      if (line.trimmed().toLower() == "connection: close") out.closes = true;
    }
    out.body = m_in.mid(head + 4, end - head - 4);
    m_in.remove(0, end);
    return out;
  }

 private:
  // Gives the position just past the first whole reply, or -1 while part of it is missing. With
  // the blank line found at 40 and a Content-Length of 12 the end is 40 + 4 + 12 = 56, so 50 bytes
  // in the buffer still give -1.
  qsizetype replyEnd() const {
    const qsizetype head = m_in.indexOf("\r\n\r\n");
    if (head < 0) return -1;
    // Without a Content-Length header this stays 0 and the reply ends with its headers.
    qint64 length = 0;
    for (const QByteArray& line : m_in.left(head).split('\n')) {
      // 15 is the length of "content-length:"; the name is compared in lower case because header
      // names ignore case.
      if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    }
    return m_in.size() >= head + 4 + length ? head + 4 + length : -1;
  }

  QTcpSocket m_socket;
  // Bytes received and not yet taken by reply().
  QByteArray m_in;
};

// Builds a request with a true Content-Length. An empty authorization leaves the header out
// altogether, which is how a signed-out caller is played.
QByteArray post(const QByteArray& path, const QByteArray& body, const QByteArray& authorization = {}) {
  QByteArray out = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  if (!authorization.isEmpty()) out += "Authorization: " + authorization + "\r\n";
  return out + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray json(const Json& value) { return dumpJson(value); }

// Short time-outs and small connection caps, so the tests wait for them; an AI endpoint (nothing listens
// there) and a call log, so the branches they open are the ones under test.
server::LocalServerOptions hostileOptions(std::vector<QString>* log) {
  server::LocalServerOptions options = memoryServerOptions();
  // The tests of unfinished requests wait 3 to 5 seconds, so these limits must stay well below
  // that.
  options.limits.headerTimeout = 400ms;
  options.limits.bodyIdleTimeout = 400ms;
  options.limits.bodyTimeout = 3s;
  // The connection test repeats 16 and 40 as plain numbers; change them together.
  options.limits.maxConnectionsPerPeer = 16;
  options.limits.maxConnections = 40;
  options.ai.endpoint = QUrl(QStringLiteral("http://127.0.0.1:9/v1"));
  options.ai.model = QStringLiteral("none");
  // Writes lines such as "projects.getSceneContent 200". The pointer is kept for as long as the
  // options' callback is, so the list must outlive the server.
  options.callLog = [log](const QString& call, int status) { log->push_back(call + u' ' + QString::number(status)); };
  return options;
}

// A base class rather than a member, so that the list can exist before the server that logs into
// it.
struct CallLog {
  std::vector<QString> lines;
};

// Bases are built in the order listed and destroyed in reverse. CallLog first means that lines is
// ready when LocalServerTest gets its address, and is still there while that base is taken down.
class HostileInput : protected CallLog, public LocalServerTest {
 protected:
  HostileInput() : LocalServerTest(hostileOptions(&lines)) {}

  // Ada owns the project and Wren is a second account with no part in it, so a test can try Wren's
  // valid sign-in on Ada's records.
  void SetUp() override {
    ada = signUp(QStringLiteral("ada@example.test"));
    wren = signUp(QStringLiteral("wren@example.test"));
    project = projectWithBook(*ada);
    scene = project.books->front().drafts->front().chapters->front().scenes->front();
  }

  // Reads the session's current token at the time of the call, as a whole header value.
  QByteArray token(StudioSession& s) { return "Bearer " + s.keys->current()->token.toUtf8(); }

  // Waits long for the answer: a 5 MB text takes seconds in a sanitizer build.
  RawReply call(const QByteArray& path, const QByteArray& body, const QByteArray& authorization = {}) {
    // A connection of its own for each call, closed on return, so a broken request cannot disturb
    // the next one.
    Raw raw(server.port());
    raw.send(post(path, body, authorization));
    return raw.reply(60s);
  }

  // The server answers a normal call, signed in and not.
  void expectServes(const std::string& after) {
    SCOPED_TRACE("after " + after);
    // Goes through the studio's client, while the signed-out call below uses a raw connection;
    // both ways in must still work.
    const auto profile = await(ada->client->author.getAuthorProfile(ada->profile.authUserId));
    // An ASSERT in a helper leaves only the helper, so the test goes on with its next case.
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->id, ada->profile.id);
    // A well-formed call without a token has to reach the sign-in check and get its 401, not an
    // error left over from the request before.
    const RawReply signedOut = call("/projects", json({{"method", "getFullProjectsForAuthor"},
                                                       {"profileId", ada->profile.id.toStdString()}}));
    EXPECT_EQ(signedOut.status, 401);
  }

  std::unique_ptr<StudioSession> ada, wren;
  Project project;
  Scene scene;
};

// ---- bodies of any shape ----

TEST_F(HostileInput, BodiesOfEveryJsonTypeAreRefusedAndTheServerServesOn) {
  enum class Who { nobody, ada };
  struct Case {
    const char* name;
    QByteArray path;
    QByteArray body;
    Who who;
    int status;
    QByteArray text;  // in the reply's text
  };
  // 200,000 bytes of balanced brackets. Signed in, the nesting is what gets refused, with a 400;
  // signed out, the size is refused first, with a 413.
  const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
  // A real id, so that in the rows using it the one wrong argument is the only reason to refuse.
  const std::string sceneId = scene.id.toStdString();
  // Where nobody is signed in and the small body names no method, the answer is 400 and not 401:
  // the method is looked for before the sign-in. In the rows about arguments the caller is Ada,
  // except for the open login route and the AI routes, where a signed-out caller gets 401 whatever
  // the arguments are.
  const std::vector<Case> cases{
      // The reported one: a number as the method, with the AI relay and the call log both on.
      {"method number", "/projects", R"({"method":5})", Who::nobody, 400, "names no method"},
      {"method number to the AI", "/aiGenerate", R"({"method":5})", Who::nobody, 400, "names no method"},
      {"method number signed in", "/projects", R"({"method":5})", Who::ada, 400, "names no method"},
      {"method null", "/projects", R"({"method":null})", Who::nobody, 400, "names no method"},
      {"method list", "/projects", R"({"method":["getSceneContent"]})", Who::nobody, 400, "names no method"},
      {"method record", "/projects", R"({"method":{"a":1}})", Who::nobody, 400, "names no method"},
      {"method true", "/aiChat", R"({"method":true})", Who::ada, 400, "names no method"},
      {"no method", "/projects", "{}", Who::nobody, 400, "names no method"},
      {"a list", "/projects", "[1,2,3]", Who::nobody, 400, "names no method"},
      {"a number", "/projects", "5", Who::nobody, 400, "names no method"},
      {"a text", "/projects", R"("getSceneContent")", Who::nobody, 400, "names no method"},
      {"null", "/projects", "null", Who::nobody, 400, "names no method"},
      {"empty", "/projects", "", Who::nobody, 400, "not JSON"},
      {"not JSON", "/projects", "{method:", Who::nobody, 400, "not JSON"},
      {"100,000 deep", "/projects", deep, Who::ada, 400, "not JSON"},
      {"100,000 deep signed out", "/projects", deep, Who::nobody, 413, "without signing in"},
      {"invalid UTF-8", "/projects", "{\"method\":\"getSceneContent\",\"sceneId\":\"\xff\xfe\xc3\"}", Who::ada, 400, "not JSON"},
      {"unknown route", "/projects", R"({"method":"noSuchMethod"})", Who::ada, 400, "not available"},
      // An open route with its arguments of the wrong types.
      {"login with a number", "/emailIdp", R"({"method":"login","email":5,"password":[]})", Who::nobody, 400, "must be a text"},
      // The AI relay runs for nobody who is not signed in, whatever the arguments.
      {"AI signed out", "/aiGenerate", R"({"method":"generate","sceneText":5,"mode":{}})", Who::nobody, 401, ""},
      {"AI chat signed out", "/aiChat", R"({"method":"chat","history":5})", Who::nobody, 401, ""},
      // Signed-in routes with every argument of a wrong type.
      {"scene id a number", "/projects", R"({"method":"getSceneContent","sceneId":5})", Who::ada, 400, "sceneId must be an id"},
      {"content a record", "/projects",
       json({{"method", "saveSceneContent"}, {"sceneId", sceneId}, {"content", Json::object()}, {"wordCount", 1},
             {"wordCountDiff", 1}, {"characterCount", 1}}),
       Who::ada, 400, "content must be a text"},
      {"count a text", "/projects",
       json({{"method", "saveSceneContent"}, {"sceneId", sceneId}, {"content", "x"}, {"wordCount", "many"},
             {"wordCountDiff", 1}, {"characterCount", 1}}),
       Who::ada, 400, "wordCount must be a whole number"},
      {"count a fraction", "/projects",
       json({{"method", "saveSceneContent"}, {"sceneId", sceneId}, {"content", "x"}, {"wordCount", 1.5},
             {"wordCountDiff", 1}, {"characterCount", 1}}),
       Who::ada, 400, "wordCount must be a whole number"},
      {"record a list", "/projects", R"({"method":"createProject","req":[]})", Who::ada, 400, "req must be a record"},
      {"record of wrong fields", "/projects", R"({"method":"createProject","req":{"name":5,"authorProfile":"x"}})", Who::ada,
       400, "Invalid req"},
      {"ids a record", "/bookPart", R"({"method":"reorderParts","orderedPartIds":{"a":"b"}})", Who::ada, 400, "must be a list"},
      // A screenplay file's import and export with arguments of the wrong shapes.
      {"FDX a number", "/screenplay", json({{"method", "importFdx"}, {"projectId", project.id.toStdString()}, {"xml", 5}}),
       Who::ada, 400, "xml must be a text"},
      {"FDX choices a list", "/screenplay",
       json({{"method", "importFdx"}, {"projectId", project.id.toStdString()}, {"xml", "<FinalDraft/>"},
             {"resolutions", Json::array({"action"})}}),
       Who::ada, 400, "resolutions must be a map of texts"},
      {"FDX choice a number", "/screenplay",
       json({{"method", "importFdx"}, {"projectId", project.id.toStdString()},
             {"xml", R"(<FinalDraft><Content><Paragraph Type="X"><Text>a</Text></Paragraph></Content></FinalDraft>)"},
             {"resolutions", Json::object({{"1", 4}})}}),
       Who::ada, 400, "resolutions must be a map of texts"},
      {"FDX more choices than paragraphs", "/screenplay",
       json({{"method", "importFdx"}, {"projectId", project.id.toStdString()}, {"xml", "<FinalDraft/>"},
             {"resolutions", Json::object({{"1", "action"}})}}),
       Who::ada, 400, "more resolutions than paragraphs"},
      {"forged token", "/projects", json({{"method", "getFullProjectsForAuthor"}, {"profileId", ada->profile.id.toStdString()}}),
       Who::nobody, 401, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nobody sends no Authorization header, except in the row called "forged token", which is
    // picked by its name; renaming that row would change what it sends.
    const QByteArray authorization = c.who == Who::ada ? token(*ada) : QByteArray(c.name == std::string("forged token") ? "Bearer forged.token" : "");
    const RawReply reply = call(c.path, c.body, authorization);
    EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
    // An empty expected text is contained in any body, so rows with "" check the status alone.
    EXPECT_TRUE(reply.body.contains(c.text)) << reply.body.toStdString();
    expectServes(c.name);
  }
  // The call log names a method only when it is text.
  EXPECT_NE(std::find(lines.begin(), lines.end(), QStringLiteral("projects. 400")), lines.end());
}

// ---- the call log ----

TEST_F(HostileInput, TheCallLogNamesEveryCallOnceAndNothingItCarries) {
  // Prose, password and token are sent in the requests below and searched for in the whole log at
  // the end.
  const std::string prose = "The lighthouse keeper buried the ledger under the third step";
  // Ada's real password, since the sign-in row expects a 200.
  const std::string password = "Quiet#Harbour7";
  struct Case {
    const char* name;
    QByteArray request;
    QString line;
  };
  const QByteArray adaToken = token(*ada);
  const std::vector<Case> cases{
      {"a call of the routes", post("/projects", json({{"method", "getSceneContent"}, {"sceneId", scene.id.toStdString()}}), adaToken),
       QStringLiteral("projects.getSceneContent 200")},
      {"a sign-in", post("/emailIdp", json({{"method", "login"}, {"email", "ada@example.test"}, {"password", password}})),
       QStringLiteral("emailIdp.login 200")},
      // The AI relay answers these itself: the model server (nothing listens there) or the sign-in.
      {"an AI call whose model does not answer",
       post("/aiChat", json({{"method", "chat"}, {"history", {{{"role", "user"}, {"content", prose}}}}}), adaToken),
       QStringLiteral("aiChat.chat 400")},
      {"an AI call signed out", post("/aiGenerate", json({{"method", "generate"}, {"sceneText", prose}})),
       QStringLiteral("aiGenerate.generate 401")},
      {"the check of a local connection", post("/userApiKeys", json({{"method", "verifyKey"}, {"platform", "ollama"}}), adaToken),
       QStringLiteral("userApiKeys.verifyKey 400")},
      // Names the server does not serve are not written as they came.
      {"a method with a line break and text",
       post("/projects", json({{"method", "getSceneContent\ncall emailIdp.login 200 " + prose}}), adaToken),
       QStringLiteral("projects. 400")},
      {"an endpoint that is no plain name", post("/pro%0Ajects", json({{"method", "getSceneContent"}}), adaToken),
       QStringLiteral("?. 400")},
      {"a body refused from its headers", "POST /projects HTTP/1.1\r\nContent-Length: 200000\r\n\r\n",
       QStringLiteral("projects. 413")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines from the setup and from earlier cases stay in the list, so each case measures from
    // here.
    const std::size_t before = lines.size();
    Raw raw(server.port());
    raw.send(c.request);
    // Any status will do here; the wait makes sure the request has been handled before the log is
    // read.
    EXPECT_NE(raw.reply(10s).status, 0);
    // Exactly one more: a call that is missing from the log and one that is logged twice both
    // fail.
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), c.line);
  }

  // Streams are logged as they open, by the same rule.
  struct StreamCase {
    const char* name;
    std::string endpoint;
    QString line;
  };
  // The token is forged in both rows. The known endpoint is refused for the sign-in with 401, the
  // other for its name with 400, and that name is logged as "?".
  const StreamCase streams[] = {
      {"a stream with a stale sign-in", "projectUpdates", QStringLiteral("projectUpdates.connect 401")},
      {"a stream of no plain name", "chat\n" + prose, QStringLiteral("?. 400")},
  };
  for (const StreamCase& c : streams) {
    SCOPED_TRACE(c.name);
    const std::size_t before = lines.size();
    QWebSocket socket;
    QStringList received;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& text) { received << text; });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/websocket").arg(server.port())));
    ASSERT_TRUE(pumpUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5s));
    // A stream is opened by a message on the socket, not by its address, so the endpoint's name
    // can carry a line break here.
    const Json data = {{"en", c.endpoint}, {"m", "connect"}, {"cid", Uuid::mint().toStdString()},
                       {"auth", "Bearer forged.token"}, {"args", "{}"}};
    socket.sendTextMessage(QString::fromUtf8(json({{"type", "omsc"}, {"data", data}})));
    // Whatever the server sends back shows that it has handled the message, so its log line must
    // be there.
    ASSERT_TRUE(pumpUntil([&] { return !received.isEmpty(); }, 5s));
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), c.line);
  }

  // Joined with line breaks so that one search covers all lines. A line starting with "call "
  // would mean that the line break sent inside a method name had begun a line of its own in the
  // log.
  QStringList all(lines.begin(), lines.end());
  const QString log = all.join(u'\n');
  EXPECT_FALSE(log.contains(QString::fromStdString(prose))) << log.toStdString();
  EXPECT_FALSE(log.contains(QString::fromStdString(password)));
  // mid(7) drops "Bearer ", so the token itself is what is looked for.
  EXPECT_FALSE(log.contains(QString::fromUtf8(adaToken.mid(7))));
  EXPECT_FALSE(log.contains(u'\n' + QStringLiteral("call ")));
  expectServes("the logged calls");
}

TEST_F(HostileInput, AnExceptionInARequestIsA500WithAnIdInTheLogAndTheReply) {
  QStringList warnings;
  // The message handler is a plain function pointer and cannot capture, so it reaches this test's
  // list through a static.
  static QStringList* sink = nullptr;
  sink = &warnings;
  // Replaces the handler for the whole process, so the previous one is kept and put back at the
  // end.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    if (sink) sink->push_back(m);
  });
  // A front of its own with a handler that throws on demand, so the real routes need no failing
  // call.
  server::HttpFront front(
      [](const server::HttpRequest& request, std::function<void(server::HttpReply)> answer) {
        // Tested first because "/throws" is also part of "/throws-anything". An int is thrown
        // since it is no std::exception and needs a catch of its own kind.
        if (request.path.contains("/throws-anything")) throw 42;
        if (request.path.contains("/throws")) throw std::runtime_error("the handler broke");
        answer({200, "\"fine\""});
      },
      {}, std::nullopt);
  ASSERT_TRUE(front.listen(QHostAddress::LocalHost, 0));
  // An upload's address is what reads it, so a failure line names the kind of request, never its path.
  const QByteArray uploadName = "throws-7d1e4c9a0b2f46e3a8c5d6f1e2b3a4c5.png";
  struct Case {
    QByteArray request;
    QString kind;
  };
  // Each path holds "throws", which makes the handler fail and also serves as the marker that must
  // not turn up in the log.
  const Case cases[] = {
      {post("/throws", "{}"), QStringLiteral("A call")},
      {post("/throws-anything", "{}"), QStringLiteral("A call")},
      {"GET /api/uploads/" + uploadName + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", QStringLiteral("A read of an upload")},
      {"GET /throws?code=4417 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", QStringLiteral("A read of a page")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.left(c.request.indexOf('\r')).toStdString());
    Raw raw(front.port());
    raw.send(c.request);
    const RawReply reply = raw.reply();
    EXPECT_EQ(reply.status, 500);
    // "(failure " is 9 characters long and the id is the 8 after it. If the marker were missing,
    // this would cut out 8 other bytes, and the search in the log below would fail.
    const QByteArray id = reply.body.mid(reply.body.indexOf("(failure ") + 9, 8);
    EXPECT_EQ(id.size(), 8) << reply.body.toStdString();
    // Looking the id up in the log proves that the reply and the log line belong to the same
    // failure.
    const auto line = std::find_if(warnings.begin(), warnings.end(), [&](const QString& w) { return w.contains(QString::fromLatin1(id)); });
    ASSERT_NE(line, warnings.end()) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(line->contains(c.kind)) << line->toStdString();
    EXPECT_FALSE(line->contains(QStringLiteral("throws"))) << line->toStdString();
    // 4417 stands in the query of the last request, so this covers the part of the address after
    // the question mark.
    EXPECT_FALSE(line->contains(QStringLiteral("4417"))) << line->toStdString();
    // The same connection goes on.
    raw.send(post("/fine", "{}"));
    // The handler answers other paths with 200, so this shows that a failure does not cost the
    // connection.
    EXPECT_EQ(raw.reply().status, 200);
  }
  // The old handler comes back before the list goes out of scope; clearing sink then leaves no
  // pointer to it.
  qInstallMessageHandler(previous);
  sink = nullptr;
}

// ---- sizes ----

TEST_F(HostileInput, ALargeBodyWithoutATokenIsRefusedFromItsHeadersBeforeItIsRead) {
  // The counter covers the whole front, not one connection, so only the difference is meaningful.
  const qint64 readBefore = server.front().bytesRead();
  constexpr qint64 kDeclared = 60ll * 1024 * 1024;
  Raw raw(server.port());
  // Only the headers go first, with a declared length of 62,914,560 bytes.
  raw.send("POST /projects HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(kDeclared) + "\r\n\r\n");
  // The body follows in pieces until the answer comes (bounded: at most the declared size).
  const QByteArray piece(64 * 1024, 'x');
  qint64 sent = 0;
  // Ends when a reply has come, the declared size has been queued or the server has hung up.
  while (!raw.hasReply() && sent < kDeclared && raw.connected()) {
    // Queues another 64 KB only while less than 1 MB is waiting, so a server that stops reading
    // does not make the test hold 60 MB.
    if (raw.pendingWrite() < 1024 * 1024) {
      raw.send(piece);
      sent += piece.size();
    }
    // Lets the sockets work between pieces; without it nothing would be sent and no reply could
    // arrive.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  const RawReply reply = raw.reply();
  EXPECT_EQ(reply.status, 413);
  EXPECT_TRUE(reply.body.contains("too large to send without signing in")) << reply.body.toStdString();
  EXPECT_TRUE(reply.closes);
  // Less than 1 MB read of 60 MB declared shows that the headers alone decided the refusal.
  EXPECT_LT(server.front().bytesRead() - readBefore, 1024 * 1024);
  // The unread rest of the body would otherwise be taken for the next request on this connection.
  EXPECT_TRUE(raw.closedWithin(5s));
  expectServes("a 60 MB body");

  // Six at once: none of them is read.
  const qint64 readBeforeSix = server.front().bytesRead();
  // Held by pointer because a Raw cannot be moved: its socket cannot, and its slot keeps the
  // object's address.
  std::vector<std::unique_ptr<Raw>> six;
  for (int i = 0; i < 6; ++i) {
    six.push_back(std::make_unique<Raw>(server.port()));
    // All six are sent before the first reply is awaited, so the server has them open together.
    six.back()->send("POST /fileUpload HTTP/1.1\r\nContent-Length: " + QByteArray::number(kDeclared) + "\r\n\r\n" + piece);
  }
  for (auto& each : six) EXPECT_EQ(each->reply().status, 413);
  // An allowance of 512 KB for each connection, 3 MB together, against 360 MB declared.
  EXPECT_LT(server.front().bytesRead() - readBeforeSix, 6 * 512 * 1024);
  expectServes("six 60 MB bodies");
}

TEST_F(HostileInput, EachRouteTakesTheBodyItNeedsAndNoMore) {
  // Signed in, a call that is not an upload takes up to 32 MB; an upload up to the front's limit.
  Raw call(server.port());
  // Declares 40 MB and sends none of it, so the answer has to come from the headers. The name
  // hides the fixture's call method, which is why this->call is written further down.
  call.send("POST /projects HTTP/1.1\r\nAuthorization: " + token(*ada) + "\r\nContent-Length: " +
            QByteArray::number(40ll * 1024 * 1024) + "\r\n\r\n");
  const RawReply reply = call.reply();
  EXPECT_EQ(reply.status, 413);
  EXPECT_TRUE(reply.body.contains("at most 32 MB")) << reply.body.toStdString();
  // Past the front's limit for anyone.
  Raw huge(server.port());
  // This length fits in 64 bits, so it is refused for its size with 413; the length in the table
  // below that does not fit is a 400.
  huge.send("POST /fileUpload HTTP/1.1\r\nAuthorization: " + token(*ada) + "\r\nContent-Length: 999999999999\r\n\r\n");
  EXPECT_EQ(huge.reply().status, 413);
  // A forged or expired token is no sign-in: answered 401, as its route would, once the body is dropped
  // unkept, and the connection goes on; past the route's size nothing of it is read.
  Raw forged(server.port());
  // The whole body is sent and is not JSON. The 401 instead of a 400 shows that the token is
  // judged and the content is not.
  forged.send("POST /projects HTTP/1.1\r\nAuthorization: Bearer forged\r\nContent-Length: 100000\r\n\r\n" +
              QByteArray(100'000, '{'));
  const RawReply refused = forged.reply();
  EXPECT_EQ(refused.status, 401);
  EXPECT_TRUE(refused.body.contains("not valid or has expired")) << refused.body.toStdString();
  // Works on the same connection only if exactly the 100,000 bytes of the body were dropped; one
  // byte more or less would spoil the start of this request.
  forged.send(post("/projects", json({{"method", "getSceneContent"}, {"sceneId", scene.id.toStdString()}}), token(*ada)));
  EXPECT_EQ(forged.reply().status, 200);
  const qint64 readBefore = server.front().bytesRead();
  Raw past(server.port());
  // 60,000,000 bytes is past the route's 32 MB, so the size is refused before the token counts.
  past.send("POST /projects HTTP/1.1\r\nAuthorization: Bearer forged\r\nContent-Length: 60000000\r\n\r\n" +
            QByteArray(64 * 1024, 'x'));
  EXPECT_EQ(past.reply().status, 413);
  EXPECT_LT(server.front().bytesRead() - readBefore, 1024 * 1024);
  // A small body without a token is read and answered as usual.
  EXPECT_EQ(this->call("/projects", json({{"method", "getSceneContent"}, {"sceneId", scene.id.toStdString()}})).status, 401);
  // Framing the front does not take.
  struct Framing {
    const char* name;
    QByteArray request;
    int status;
  };
  // The rows with 400 are requests whose end cannot be told for certain or whose lines do not
  // parse. The paths that try to leave the uploads folder get the 404 of something that is not
  // there.
  const std::vector<Framing> framings{
      {"two lengths", "POST /projects HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400},
      {"a negative length", "POST /projects HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
      {"a length with a sign", "POST /projects HTTP/1.1\r\nContent-Length: +2\r\n\r\n{}", 400},
      {"a length past 64 bits", "POST /projects HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400},
      {"chunked", "POST /projects HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 400},
      {"no version", "POST /projects\r\nContent-Length: 2\r\n\r\n{}", 400},
      {"a header without a colon", "POST /projects HTTP/1.1\r\nnonsense\r\n\r\n", 400},
      {"another method", "DELETE /projects HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", 405},
      {"huge headers", "POST /projects HTTP/1.1\r\nX-Pad: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n", 431},
      {"path traversal", "GET /uploads/../../../../etc/passwd HTTP/1.1\r\n\r\n", 404},
      {"encoded traversal", "GET /uploads/..%2f..%2fetc%2fpasswd HTTP/1.1\r\n\r\n", 404},
      {"the database by name", "GET /uploads/../memory.sqlite HTTP/1.1\r\n\r\n", 404},
  };
  for (const Framing& f : framings) {
    SCOPED_TRACE(f.name);
    // A new connection for each row, because after broken framing the old one has no clear start
    // for another request.
    Raw raw(server.port());
    raw.send(f.request);
    const RawReply r = raw.reply();
    EXPECT_EQ(r.status, f.status) << r.body.toStdString();
    // A 404 may come without a text; the other refusals must say something.
    if (f.status != 404) {
      EXPECT_FALSE(r.body.isEmpty());
    }
    expectServes(f.name);
  }
}

TEST_F(HostileInput, TheStudioReadsA401ForALargeCallWhoseTokenTheServerNoLongerTakes) {
  server.store().begin();
  // Sets the expiry in the store, for each session with an access hash, so that no test has to
  // wait for a token to run out.
  server.store().run(QStringLiteral("UPDATE sessions SET access_expires = 0 WHERE access_hash <> ''"));
  server.store().commit();
  // Past the size a caller without a valid token may send: the studio still reads a 401 (on which it
  // renews its sign-in), not a connection closed under its upload.
  const QString text = QString(200'000, u'w');
  try {
    await(ada->client->projects.saveSceneContent(scene.id, text, 1, 1, text.size()));
    // Reached only if the save did not throw, which would mean that the expired token was
    // accepted.
    ADD_FAILURE() << "saved with an expired token";
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.statusCode(), 401) << e.what();
  }
}

// ---- time ----

TEST_F(HostileInput, HalfARequestIsClosedAfterItsTimeOut) {
  struct Half {
    const char* name;
    QByteArray bytes;
  };
  // The first and third rows stop inside the headers, the second inside the body, so both kinds of
  // time-out are met.
  const std::vector<Half> halves{
      {"half a header", "POST /projects HTTP/1.1\r\nContent-Le"},
      {"a body that never comes", "POST /projects HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"method\""},
      {"only a request line", "POST /projects HTTP/1.1\r\n"},
  };
  for (const Half& h : halves) {
    SCOPED_TRACE(h.name);
    Raw raw(server.port());
    raw.send(h.bytes);
    // Longer than the 400 ms limits, so the 408 comes from the server before the test gives up.
    const RawReply reply = raw.reply(3s);
    EXPECT_EQ(reply.status, 408);
    EXPECT_TRUE(reply.body.contains("did not arrive in time")) << reply.body.toStdString();
    EXPECT_TRUE(raw.closedWithin(3s));
    expectServes(h.name);
  }
  // A header sent a byte at a time, each in time, still has to end within the header time-out.
  Raw slow(server.port());
  // 233 bytes with no blank line at the end, so it would not be a whole header even if all of it
  // arrived. At one byte every 50 ms it would take over 11 seconds.
  const QByteArray header = "POST /projects HTTP/1.1\r\nX-Slow: " + QByteArray(200, 'a');
  qsizetype next = 0;
  QTimer drip;
  // One byte per tick, driven by the event loop that pumpUntil runs; it stops sending once the
  // server has closed.
  QObject::connect(&drip, &QTimer::timeout, [&] {
    if (next < header.size() && slow.connected()) slow.send(header.mid(next++, 1));
  });
  drip.start(50);  // well inside the idle time-outs: only the header's own time-out can end it
  EXPECT_TRUE(pumpUntil([&] { return slow.hasReply() || !slow.connected(); }, 5s));
  drip.stop();
  // The reply is normally in the buffer by now, so this mostly just reads it.
  EXPECT_EQ(slow.reply(1s).status, 408);
  // Bytes left over prove that the server ended the request and did not wait for the sender to
  // finish.
  EXPECT_LT(next, header.size());
  expectServes("a slow header");
}

// ---- connections ----

TEST_F(HostileInput, ConnectionsAreCappedPerPeerAndInAll) {
  // From addresses of their own on the loopback network, so the studio's connections do not count.
  const QHostAddress peer(QStringLiteral("127.0.0.7"));
  // The studio sessions hold connections of their own, and these count towards the cap for all.
  const int before = server.front().openConnections();
  std::vector<std::unique_ptr<Raw>> held;
  for (int i = 0; i < 16; ++i) {
    held.push_back(std::make_unique<Raw>(server.port(), peer));
    ASSERT_TRUE(held.back()->connected());
  }
  // A client can be connected before the server has accepted it, so the server's own count is
  // waited for.
  ASSERT_TRUE(pumpUntil([&] { return server.front().openConnections() == before + 16; }, 5s));
  {
    // The seventeenth from this address is still accepted far enough to be told why. The block
    // closes it again before the remaining room is worked out.
    Raw over(server.port(), peer);
    over.send(post("/projects", "{}"));
    const RawReply reply = over.reply();
    EXPECT_EQ(reply.status, 503);
    EXPECT_TRUE(reply.body.contains("too many open connections")) << reply.body.toStdString();
  }
  // Another address still gets in, up to the cap for all.
  const int room = 40 - server.front().openConnections();
  // Spread over addresses that each stay under their own cap.
  const QHostAddress others[] = {QHostAddress(QStringLiteral("127.0.0.8")), QHostAddress(QStringLiteral("127.0.0.9"))};
  std::vector<std::unique_ptr<Raw>> more;
  ASSERT_GT(room, 0);
  // Two addresses with 16 connections each can hold 32. With 2 connections open before, 18 are
  // open now, the room is 22 and each address takes 11.
  ASSERT_LE(room, 32);
  for (int i = 0; i < room; ++i) more.push_back(std::make_unique<Raw>(server.port(), others[i % 2]));
  ASSERT_TRUE(pumpUntil([&] { return server.front().openConnections() == 40; }, 5s));
  {
    // An address with no connections yet, so only the cap for all can refuse it.
    Raw over(server.port(), QHostAddress(QStringLiteral("127.0.0.10")));
    over.send(post("/projects", "{}"));
    EXPECT_EQ(over.reply().status, 503);
  }
  // Destroying the sockets closes them, but the server notices only as events run, hence the wait
  // below.
  held.clear();
  more.clear();
  ASSERT_TRUE(pumpUntil([&] { return server.front().openConnections() < 10; }, 5s));
  Raw again(server.port(), peer);
  again.send(post("/projects", "{}"));
  // The 400 for a body without a method shows that the request was let in and read, where the cap
  // would have answered 503.
  EXPECT_EQ(again.reply().status, 400);
  expectServes("the cap");
}

// ---- stored texts ----

TEST_F(HostileInput, TextsPastWhatAnAuthorWritesAreRefusedInTheirWords) {
  const std::string sceneId = scene.id.toStdString();
  const std::string chapterId = project.books->front().drafts->front().chapters->front().id.toStdString();
  // Varies the content alone and keeps the counts valid, so a refusal can only be about the
  // content.
  auto save = [&](const std::string& content) {
    return json({{"method", "saveSceneContent"}, {"sceneId", sceneId}, {"content", content}, {"wordCount", 1},
                 {"wordCountDiff", 1}, {"characterCount", 1}});
  };
  struct Case {
    const char* name;
    QByteArray path;
    QByteArray body;
    int status;
    QByteArray text;
  };
  // Refused lengths are one past their limit. Texts with a NUL are built with an explicit length,
  // such as 8 for Low, NUL, Tide, since a plain literal would end at the NUL. The last two rows
  // are accepted, and the checks after the loop read back what they stored.
  const std::vector<Case> cases{
      {"a scene past 5,000,000 characters", "/projects", save(std::string(5'000'001, 'a')), 400,
       "at most 5,000,000 characters"},
      {"a post past 200,000 characters", "/discussion",
       json({{"method", "createPost"}, {"authorId", ada->profile.id.toStdString()}, {"title", "Tides"},
             {"body", std::string(200'001, 'b')}, {"tags", Json::array()}}),
       400, "A post or comment can be at most 200,000 characters"},
      {"a comment past 200,000 characters", "/comment",
       json({{"method", "replyToComment"}, {"parentId", Uuid::mint().toStdString()}, {"body", std::string(200'001, 'c')}}),
       400, "at most 200,000 characters"},
      {"a title past 300 characters", "/projects",
       json({{"method", "renameChapter"}, {"chapterId", chapterId}, {"newTitle", std::string(301, 't')}}), 400,
       "A title can be at most 300 characters"},
      {"a title with a NUL", "/projects",
       json({{"method", "renameChapter"}, {"chapterId", chapterId}, {"newTitle", std::string("Low\0Tide", 8)}}), 400,
       "A title cannot hold control characters"},
      {"a name with a NUL", "/projects",
       json({{"method", "createProject"}, {"req", {{"name", std::string("Salt\0", 5)}}}}), 400,
       "A name cannot hold control characters"},
      {"a name with a bell", "/bookPart",
       json({{"method", "createPart"}, {"draftId", Uuid::mint().toStdString()}, {"title", "Part\x07"}}), 400,
       "control characters"},
      // What an author writes is stored as it is, SQL and all.
      {"a scene at the cap", "/projects", save(std::string(5'000'000, 'a')), 200, ""},
      {"SQL as a title", "/projects",
       json({{"method", "renameChapter"}, {"chapterId", chapterId}, {"newTitle", "'); DROP TABLE records; --"}}), 200,
       "DROP TABLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RawReply reply = call(c.path, c.body, token(*ada));
    // Only the first 300 bytes are printed, which keeps a failure readable when the bodies run to
    // megabytes.
    EXPECT_EQ(reply.status, c.status) << reply.body.left(300).toStdString();
    EXPECT_TRUE(reply.body.contains(c.text)) << reply.body.left(300).toStdString();
    expectServes(c.name);
  }
  // The studio shows the text.
  try {
    // Takes the studio's own client instead of a raw request, to show that the server's wording
    // arrives in the exception.
    await(ada->client->projects.renameChapter(project.books->front().drafts->front().chapters->front().id, QString(301, u'x')));
    ADD_FAILURE() << "a long title was kept";
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.statusCode(), 400);
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("A title can be at most 300 characters"))) << e.what();
  }
  const auto chapters = await(ada->client->projects.getChaptersAndScenesForDraft(project.books->front().drafts->front().id));
  // Still the title from the table's last row: the refused rename just above has changed nothing.
  EXPECT_EQ(chapters.front().title, QStringLiteral("'); DROP TABLE records; --"));
  // Exactly the cap, so the text was neither cut nor refused; the longer wait is for its 5 MB.
  EXPECT_EQ(await(ada->client->projects.getSceneContent(scene.id), 60s)->size(), 5'000'000);
}

// ---- counts ----

TEST_F(HostileInput, CountsFromTheStudioCannotOverflow) {
  const std::string sceneId = scene.id.toStdString();
  auto save = [&](qint64 words, qint64 diff, qint64 characters) {
    return call("/projects", json({{"method", "saveSceneContent"}, {"sceneId", sceneId}, {"content", "Low tide"},
                                   {"wordCount", words}, {"wordCountDiff", diff}, {"characterCount", characters}}),
                token(*ada));
  };
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  // Each call pushes a single count to its limit and keeps the others small, so every count is
  // shown to have its own check.
  EXPECT_EQ(save(2, kMax, 8).status, 400);
  EXPECT_EQ(save(2, kMin, 8).status, 400);
  EXPECT_EQ(save(kMax, 1, 8).status, 400);
  EXPECT_EQ(save(2, 1, kMax).status, 400);
  // Sent again to read the wording, which names the argument at fault.
  const RawReply refused = save(2, kMax, 8);
  EXPECT_TRUE(refused.body.contains("wordCountDiff must be a whole number from")) << refused.body.toStdString();
  EXPECT_EQ(save(2, 5, 8).status, 200);
  // A difference may be negative, as when words are deleted, and -5 passes; the smallest 64-bit
  // value as a difference was refused above.
  EXPECT_EQ(save(kMin, -5, kMin).status, 200);  // a negative count reads as none
  // A large difference is accepted twice in a row, so the second is added on top of the first.
  EXPECT_EQ(save(2, 5'000'000, 8).status, 200);
  EXPECT_EQ(save(2, 5'000'000, 8).status, 200);

  // Counts stored before the caps (or by another route) are summed without overflowing.
  const QString chapterId = project.books->front().drafts->front().chapters->front().id.toString();
  for (int i = 0; i < 3; ++i) {
    const auto extra = await(ada->client->projects.createScene([&] {
      NewSceneRequest req;
      req.chapterId = Uuid::parse(chapterId);
      req.name = QStringLiteral("Extra");
      return req;
    }()));
    server.store().begin();
    // 9223372036854775807 is the largest signed 64-bit number, and two of them added would already
    // leave that range. It goes straight into the store because the route refuses it.
    server.store().run(QStringLiteral("UPDATE records SET body = json_set(body, '$.wordCount', 9223372036854775807) WHERE"
                                      " kind = 'Scene' AND id = ?"),
                       {extra->id.toString()});
    server.store().commit();
  }
  // Saving must still work beside the three huge counts in the same chapter.
  EXPECT_EQ(save(2, 5, 8).status, 200);
  EXPECT_EQ(save(3, 1, 9).status, 200);
  const auto words = await(ada->client->projects.getProjectWordCount(project.id));
  // Only the sign is checked: a sum that had wrapped round could come out negative.
  EXPECT_GT(words.first, 0);
  expectServes("huge counts");
}

// ---- identities ----

TEST_F(HostileInput, WhoWroteACommentComesFromTheSessionNeverFromTheArguments) {
  // Gives Wren a pen name that differs from the forged ones, so the checks below can tell whose
  // name was stored.
  await(wren->client->author.updateProfile(wren->profile.id, QStringLiteral("Wren Alder"), std::nullopt, std::nullopt,
                                           std::nullopt, true));
  const Book book = project.books->front();
  // Wren needs a place in Ada's book before commenting on its scene, and the invitation has to be
  // accepted first.
  const BookCollaborator invite = await(
      ada->client->collaborator.inviteCollaborator(book.id, QStringLiteral("wren@example.test"), BookCollaboratorRole::editor));
  await(wren->client->collaborator.acceptInvite(invite.id));

  // Sent by Wren, but with Ada's profile id and a pen name made up for her.
  SceneComment forged;
  forged.sceneId = scene.id;
  forged.authorProfileId = ada->profile.id;
  forged.authorPenName = QStringLiteral("Ada, the author");
  forged.body = QStringLiteral("Cut this scene.");
  forged.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  const SceneComment made = await(wren->client->comment.createComment(forged));
  EXPECT_EQ(made.authorProfileId, wren->profile.id);
  EXPECT_EQ(made.authorPenName, QStringLiteral("Wren Alder"));

  // A reply carries the author as separate arguments instead of a record, so it needs its own
  // check.
  const SceneComment reply =
      await(wren->client->comment.replyToComment(made.id, QStringLiteral("Agreed."), ada->profile.id, QStringLiteral("Ada")));
  EXPECT_EQ(reply.authorProfileId, wren->profile.id);
  EXPECT_EQ(reply.authorPenName, QStringLiteral("Wren Alder"));

  // What Ada reads names Wren.
  const auto comments = await(ada->client->comment.getCommentsForScene(scene.id));
  // The comment and its reply both come back in this one list.
  EXPECT_EQ(comments.size(), 2u);
  for (const SceneComment& c : comments) {
    EXPECT_EQ(c.authorProfileId, wren->profile.id);
    EXPECT_EQ(c.authorPenName, QStringLiteral("Wren Alder"));
  }

  // A public colour scheme or format does not carry another author's profile: the gallery names the
  // author who stored it, by what they show of their profile.
  CustomColorScheme scheme{};
  // The id is Wren's own while the embedded profile is Ada's, so the two disagree and the gallery
  // has to show Wren's.
  scheme.authorId = wren->profile.id;
  scheme.author = ada->profile;
  scheme.name = QStringLiteral("Harbour Dusk");
  scheme.isPublic = true;
  await(wren->client->colorScheme.saveScheme(wren->profile.id, scheme));
  const auto shown = await(ada->client->colorScheme.getPublicSchemes(std::nullopt));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front().authorId, wren->profile.id);
  ASSERT_TRUE(shown.front().author.has_value());
  EXPECT_EQ(shown.front().author->id, wren->profile.id);
  EXPECT_EQ(shown.front().author->penName, QStringLiteral("Wren Alder"));
  // The daily word goal is absent, so the gallery shows only a part of the author's profile.
  EXPECT_FALSE(shown.front().author->dailyWordGoal);
  // The same forged profile again, since formats are stored and listed by calls of their own.
  BookFormat format{};
  format.authorId = wren->profile.id;
  format.author = ada->profile;
  format.name = QStringLiteral("Quayside Serif");
  format.isPublic = true;
  await(wren->client->bookFormat.saveFormat(wren->profile.id, format));
  const auto formats = await(ada->client->bookFormat.getPublicFormats(std::nullopt));
  ASSERT_EQ(formats.size(), 1u);
  ASSERT_TRUE(formats.front().author.has_value());
  EXPECT_EQ(formats.front().author->id, wren->profile.id);
  EXPECT_EQ(formats.front().author->penName, QStringLiteral("Wren Alder"));
  expectServes("forged authors");
}

// ---- held: across accounts, tokens ----

TEST_F(HostileInput, ByIdCallsAcrossAccountsAndStaleTokensAreRefused) {
  const std::string sceneId = scene.id.toStdString();
  const QByteArray read = json({{"method", "getSceneContent"}, {"sceneId", sceneId}});
  const QByteArray write = json({{"method", "saveSceneContent"}, {"sceneId", sceneId}, {"content", "Mine"}, {"wordCount", 1},
                                 {"wordCountDiff", 1}, {"characterCount", 4}});
  // Wren's token is valid here, so the refusal is about whose scene it is. Both reading and
  // writing are tried.
  for (const QByteArray& body : {read, write}) {
    const RawReply reply = call("/projects", body, token(*wren));
    // Either status passes: 403 refuses the caller, and 404 does not even say that the scene
    // exists.
    EXPECT_TRUE(reply.status == 404 || reply.status == 403) << reply.status;
  }
  // An expired token.
  auto old = signIn(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7"));
  const QByteArray oldToken = token(*old);
  server.store().begin();
  // Expires the sessions of both authors, so it has to come after the calls made with Wren's
  // token.
  server.store().run(QStringLiteral("UPDATE sessions SET access_expires = 0 WHERE access_hash <> ''"));
  server.store().commit();
  EXPECT_EQ(call("/projects", read, oldToken).status, 401);
  // A token far longer than a real one must be answered as an invalid one, not as an error.
  EXPECT_EQ(call("/projects", read, "Bearer " + QByteArray(4000, 'A')).status, 401);
  EXPECT_EQ(call("/projects", read, "Basic YWRhOmFkYQ==").status, 401);
}

// ---- a database the server cannot write ----

class HostileStore : public ::testing::Test {};

TEST_F(HostileStore, AWriteTheDatabaseRefusesIsAnsweredWithAText) {
  QTemporaryDir folder;
  // The folder is declared before the server, so the server has let go of the file when the folder
  // is removed.
  server::LocalServerOptions options = memoryServerOptions();
  options.databasePath = folder.filePath(QStringLiteral("studio.sqlite"));
  server::LocalServer server(options);
  ASSERT_TRUE(server.listen());
  server.store().begin();
  // Makes the account directly in the store, inside a transaction, because this test does without
  // the fixture's signUp.
  server.accounts().create(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7"), false);
  server.store().commit();
  const QByteArray login = json({{"method", "login"}, {"email", "ada@example.test"}, {"password", "Quiet#Harbour7"}});
  auto rawCall = [&](const QByteArray& path, const QByteArray& body, const QByteArray& authorization = {}) {
    Raw raw(server.port());
    raw.send(post(path, body, authorization));
    return raw.reply();
  };
  const RawReply signedIn = rawCall("/emailIdp", login);
  ASSERT_EQ(signedIn.status, 200);
  // The login answer's token field, put behind "Bearer " as the routes expect it.
  const QByteArray authorization = "Bearer " + QByteArray::fromStdString(parseJson(signedIn.body)["token"].get<std::string>());

  // The database stops taking writes while the server runs.
  server.store().run(QStringLiteral("PRAGMA query_only = ON"));
  // query_only makes SQLite refuse changes on this connection, so the call passes the sign-in and
  // fails only when it writes.
  const RawReply refused = rawCall("/projects", json({{"method", "createProject"}, {"req", {{"name", "Salt Roads"}}}}), authorization);
  // 500 and not 400, because the request was fine; the text also carries a failure mark.
  EXPECT_EQ(refused.status, 500);
  EXPECT_TRUE(refused.body.contains("could not save this change")) << refused.body.toStdString();
  EXPECT_TRUE(refused.body.contains("Failure ")) << refused.body.toStdString();
  server.store().run(QStringLiteral("PRAGMA query_only = OFF"));
  // The same login works again, so the refused write has left the server usable.
  EXPECT_EQ(rawCall("/emailIdp", login).status, 200);
}

TEST_F(HostileStore, TheProgramRefusesToStartOnADatabaseItCannotWrite) {
  QTemporaryDir folder;
  const QString database = folder.filePath(QStringLiteral("studio.sqlite"));
  { server::Store made(database); }
  // SQLite keeps these side files in write-ahead mode. Removing them leaves only the database
  // file, whose permissions are set next.
  QFile::remove(database + QStringLiteral("-wal"));
  QFile::remove(database + QStringLiteral("-shm"));
  ASSERT_TRUE(QFile::setPermissions(database, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  // The folder loses its write permission too, since SQLite creates its side files next to the
  // database.
  ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                                       QFile::ReadOther | QFile::ExeOther));
  QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../../server/quorvanta-local-server");
  QStringList arguments{QStringLiteral("--data"), database, QStringLiteral("--port"), QStringLiteral("0")};
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  QTemporaryDir copies;
  // Root is not bound by file permissions, so as root the program has to run under another user,
  // who must be able to read it.
  if (::geteuid() == 0) {
    // The build may sit in a folder closed to nobody: the program and the studio's own shared libraries
    // (none in a static build) run from copies nobody can read.
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // A temporary folder is open to its owner alone at first, which would keep the other user out.
    ASSERT_TRUE(QFile::setPermissions(copies.path(), open));
    const QString copied = copies.filePath(QStringLiteral("quorvanta-local-server"));
    ASSERT_TRUE(QFile::copy(program, copied));
    ASSERT_TRUE(QFile::setPermissions(copied, open));
    const QDir buildRoot(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
    // Looks one level deep, in the direct subfolders of the build. The loop's folder hides the
    // temporary folder of the same name.
    for (const QFileInfo& folder : buildRoot.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      for (const QFileInfo& library : QDir(folder.filePath()).entryInfoList({QStringLiteral("libqv_*.so*")}, QDir::Files)) {
        const QString to = copies.filePath(library.fileName());
        ASSERT_TRUE(QFile::copy(library.filePath(), to));
        ASSERT_TRUE(QFile::setPermissions(to, open));
      }
    }
    // Tells the dynamic loader to find the copied libraries, which the other user may read.
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), copies.path());
    program = copied;
  }
  if (::geteuid() == 0) {
    // Permissions bind everyone but root: the program runs as nobody.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
      // On a CI machine a missing tool is a failure, so the test cannot drop out unnoticed;
      // elsewhere it is skipped.
      if (qEnvironmentVariableIsSet("CI")) FAIL() << "running as root without setpriv";
      GTEST_SKIP() << "running as root without setpriv";
    }
    process.setProgram(setpriv);
    // 65534 is the usual id of nobody. Root's extra groups are dropped as well, because they could
    // still grant access. The program and its arguments follow setpriv's own options.
    process.setArguments(QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                     QStringLiteral("--clear-groups"), program} +
                         arguments);
  } else {
    process.setProgram(program);
    process.setArguments(arguments);
  }
  // Keeps the program away from the home folder of whoever runs the tests.
  environment.insert(QStringLiteral("HOME"), folder.path());
  process.setProcessEnvironment(environment);
  process.start();
  ASSERT_TRUE(process.waitForStarted(10000));
  // The program is expected to end by itself. If it still runs after 20 seconds it counts as
  // started, and it is killed before the test fails so that it does not linger.
  if (!process.waitForFinished(20000)) {
    process.kill();
    process.waitForFinished();
    FAIL() << "the server started on a database it cannot write";
  }
  const QString err = QString::fromUtf8(process.readAllStandardError());
  EXPECT_NE(process.exitCode(), 0) << err.toStdString();
  EXPECT_TRUE(err.contains(QStringLiteral("The server could not start"))) << err.toStdString();
  // The reason may be worded in either of two ways, depending on where the refusal comes from.
  EXPECT_TRUE(err.contains(QStringLiteral("read-only")) || err.contains(QStringLiteral("cannot be written"))) << err.toStdString();
  // Gives the owner write permission back, without which the temporary folder could not delete its
  // contents.
  QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
}  // namespace qvtest
