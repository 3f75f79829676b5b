// The storage sign-in end to end on the loopback address: a fake browser that follows the
// authorisation address back to the studio's listener, and the server double for the two calls, which
// answers as a hosted server does (the local server links no such account, and says so) and injects
// the faults: a 5xx exchange and an address that is not a web address.

#include "studio/services/cloud_backup_oauth.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "tests/support/await_task.h"
#include "tests/support/qstring_print.h"
#include "tests/support/recording_url_opener.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qvtest {
namespace {
using namespace qv;
using namespace std::chrono_literals;

// One connection of the fake browser: what it sent and what came back until the studio closed it.
struct BrowserConnection {
  // Owning the socket through a pointer lets the connection and its handlers go together: the
  // socket is the context object of the lambdas below, so none of them runs once it is destroyed.
  std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
  QByteArray received;
  bool closed = false;

  // The handlers capture this object's address, so it must stay where it is while the socket
  // lives; FakeBrowser therefore keeps its connections behind pointers. They are attached before
  // connecting so that no early signal is missed.
  void open(quint16 port) {
    QObject::connect(socket.get(), &QTcpSocket::readyRead, socket.get(), [this] { received += socket->readAll(); });
    QObject::connect(socket.get(), &QTcpSocket::disconnected, socket.get(), [this] {
      // Takes whatever is still buffered when the peer closes, so once `closed` is true `received`
      // holds the whole answer.
      received += socket->readAll();
      closed = true;
    });
    socket->connectToHost(QHostAddress::LocalHost, port);
  }
  // Can be called right after open(): while the socket is not yet connected the bytes are copied
  // into a handler that writes them on connection, otherwise they are written at once.
  void send(const QByteArray& bytes) {
    if (socket->state() != QAbstractSocket::ConnectedState)
      QObject::connect(socket.get(), &QTcpSocket::connected, socket.get(), [this, bytes] { socket->write(bytes); });
    else
      socket->write(bytes);
  }
};

// The query goes into the request line as it is, so a caller must percent-encode it. The empty
// line at the end completes the request head.
QByteArray getRequest(const QString& query) {
  return "GET /?" + query.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n\r\n";
}

// The browser: remembers the address it was sent to and, when told how, answers with a redirect.
class FakeBrowser : public UrlOpener {
 public:
  // Builds the redirect's query from the state in the authorisation address; none sends nothing.
  std::function<QString(const QString& state)> redirect;
  // Connections opened first and left silent, as browsers' pre-connects are.
  int silentPreconnects = 0;
  bool succeed = true;
  // Runs when the browser is sent to the address, before it connects.
  std::function<void()> onOpen;
  QList<QUrl> opened;
  std::vector<std::unique_ptr<BrowserConnection>> connections;

  // The address is recorded before anything can fail, so a test can still read the port from it
  // after a refused open. The browser knows nothing of the listener beforehand: both the state and
  // the port come out of the authorisation address.
  bool openUrl(const QUrl& url) override {
    opened.append(url);
    if (onOpen) onOpen();
    if (!succeed) return false;
    const QUrlQuery query(url);
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    const quint16 port = quint16(QUrl(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port());
    // Silent connections go first, so the listener has to cope with them before the connection
    // that carries the redirect.
    for (int i = 0; i < silentPreconnects; ++i) connect(port);
    if (redirect) {
      const QString q = redirect(state);
      // Deferred to the event loop, so openUrl() has returned to the sign-in before the redirect
      // connects, as with a browser running on its own.
      QTimer::singleShot(0, [this, port, q] { connect(port).send(getRequest(q)); });
    }
    return true;
  }
  // The reference stays valid when more connections are added, since the vector may move its
  // pointers but not the objects they own. Clearing `connections` ends it.
  BrowserConnection& connect(quint16 port) {
    connections.push_back(std::make_unique<BrowserConnection>());
    connections.back()->open(port);
    return *connections.back();
  }
  // Needs at least one connection; the waits below check that the sign-in is done before they call
  // it.
  BrowserConnection& last() { return *connections.back(); }
};

CloudStorageConnectionStatus linkedAccount() {
  CloudStorageConnectionStatus status{};
  status.id = Uuid::mint();
  status.provider = CloudStorageProvider::dropbox;
  status.accountLabel = QStringLiteral("wren@example.test");
  status.isValid = true;
  return status;
}

// Reads one string field from the JSON body of a recorded call, which lets the tests compare what
// the studio sent in its two calls.
QString field(const FakeServer::Call& call, const char* name) {
  return jsonToQString(parseJson(call.raw).at(name).get<std::string>());
}

// Joins the three sides of a sign-in: the server double hands out an authorisation address, the
// fake browser follows it to the studio's listener, and the fake clock drives the timeouts. A test
// sets the browser's behaviour, calls start(), then pumps events until the outcome is done.
// Nothing here blocks, so a wait has to go through pumpUntil().
class CloudSignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    client = std::make_unique<Client>(server.apiUrl().toString(), &clock);
    // Echoes the state and redirect address it was given into the authorisation address, which is
    // where FakeBrowser looks for them. Tests that need another answer install their own handler
    // later.
    server.handle("cloudStorage", "startOAuth", [](const FakeServer::Call& call) {
      QUrl url(QStringLiteral("https://auth.example.test/authorize"));
      QUrlQuery query;
      query.addQueryItem(QStringLiteral("state"), field(call, "state"));
      query.addQueryItem(QStringLiteral("redirect_uri"), field(call, "redirectUri"));
      url.setQuery(query);
      return FakeServer::Reply::json(dumpJson(Json(url.toString().toStdString())));
    });
    server.handle("cloudStorage", "completeOAuth", [](const FakeServer::Call&) {
      return FakeServer::Reply::json(dumpJson(toJson(linkedAccount())));
    });
  }

  // With port 0 the system picks a free port, so sign-ins do not compete for a fixed one; the
  // tests learn the number from the redirect address.
  CloudBackupOAuth::Context context(quint16 port = 0) {
    return CloudBackupOAuth::Context{.client = client.get(), .opener = &browser, .clock = &clock, .port = port};
  }

  // Starts a sign-in and leaves it running; `outcome->done` tells when it ended.
  std::shared_ptr<detail::Outcome<CloudStorageConnectionStatus>> start(quint16 port = 0) {
    // Shared between the test and the running sign-in, so it outlives whichever lets go first.
    auto outcome = std::make_shared<detail::Outcome<CloudStorageConnectionStatus>>();
    detail::settle(CloudBackupOAuth::connect(CloudStorageProvider::dropbox, context(port)), outcome);
    return outcome;
  }

  // Turns the outcome into text that also shows the kind of failure: a CloudSignInError gives its
  // bare message, another Error gets the prefix "other error: ". An exception of neither type
  // passes through to the test.
  static QString failure(const detail::Outcome<CloudStorageConnectionStatus>& outcome) {
    if (!outcome.error) return QStringLiteral("no failure");
    try {
      std::rethrow_exception(outcome.error);
    } catch (const CloudSignInError& e) {
      return e.message();
    } catch (const Error& e) {
      return QStringLiteral("other error: ") + e.message();
    }
    return {};
  }

  static quint16 portOf(const QUrl& authorization) {
    return quint16(QUrl(QUrlQuery(authorization).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port());
  }

  // Tries to listen on the port itself. The probe closes when it goes out of scope, so asking does
  // not keep the port taken.
  static bool portIsFree(quint16 port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
  }

  // Members are destroyed in reverse order, so the client goes before the clock it points to and
  // before the server it talks to.
  FakeServer server;
  FakeClock clock;
  std::unique_ptr<Client> client;
  FakeBrowser browser;
};

TEST(CloudSignInTokens, MakeTheVerifierChallengeAndStateOfPkce) {
  // The worked example of the PKCE standard.
  EXPECT_EQ(CloudBackupOAuth::_codeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
            QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
  // Base64 carries 6 bits a character and the padding is dropped: 64 bytes are 512 bits, so 86
  // characters; 24 bytes are 192 bits, exactly 32. The challenge is a SHA-256 digest of 32 bytes,
  // 256 bits, so 43 characters whatever the token's length.
  for (auto [bytes, length] : {std::pair{64, 86}, std::pair{24, 32}}) {
    const QString token = CloudBackupOAuth::_randomUrlToken(bytes);
    EXPECT_EQ(token.size(), length);
    // These three characters belong to plain base64 and have a meaning of their own in a query;
    // the URL alphabet uses '-' and '_' instead.
    EXPECT_FALSE(token.contains('=') || token.contains('+') || token.contains('/')) << token.toStdString();
    EXPECT_EQ(CloudBackupOAuth::_codeChallenge(token).size(), 43);
  }
  EXPECT_NE(CloudBackupOAuth::_randomUrlToken(24), CloudBackupOAuth::_randomUrlToken(24));
}

TEST_F(CloudSignIn, ChecksTheRedirectBeforeTheServerCompletesIt) {
  struct Case {
    const char* name;
    std::function<QString(const QString&)> query;
    const char* failure;  // null: linked
  };
  // Each query is built from the real state, so a case differs from a good redirect only in what
  // its name says. The near miss replaces the last character with 'A', or with 'B' if it was 'A'
  // already, so it always differs and keeps its length. The denied case carries a valid code and
  // state as well, which shows that the error wins.
  const Case cases[] = {
      {"code and state", [](const QString& s) { return "code=c0de-1&state=" + s; }, nullptr},
      {"denied with a code too", [](const QString& s) { return "error=access_denied&code=c0de-1&state=" + s; },
       "Authorization was denied (access_denied)."},
      {"no state", [](const QString&) { return QStringLiteral("code=c0de-1"); }, "Security check failed (state mismatch)."},
      {"state one character off",
       [](const QString& s) { return "code=c0de-1&state=" + s.left(s.size() - 1) + (s.endsWith('A') ? "B" : "A"); },
       "Security check failed (state mismatch)."},
      {"empty code", [](const QString& s) { return "code=&state=" + s; }, "No authorization code was returned."},
      {"no code", [](const QString& s) { return "state=" + s; }, "No authorization code was returned."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server keeps its calls across the cases of this loop, so each case compares against the
    // count before it.
    const qsizetype completesBefore = server.callsOf("cloudStorage", "completeOAuth").size();
    browser.redirect = c.query;
    browser.connections.clear();
    auto outcome = start();
    ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
    // The outcome and the page travel separately: the page is complete only when the studio has
    // closed the connection.
    ASSERT_TRUE(pumpUntil([&] { return browser.last().closed; }));
    const QByteArray page = browser.last().received;
    // The status is 200 for failed sign-ins too; only the text of the page tells the person which
    // it was.
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\n")) << page.left(40).constData();
    EXPECT_TRUE(page.contains("Content-Type: text/html; charset=utf-8\r\n"));
    const auto completes = server.callsOf("cloudStorage", "completeOAuth");
    if (c.failure) {
      EXPECT_EQ(failure(*outcome), QString::fromUtf8(c.failure));
      EXPECT_EQ(completes.size(), completesBefore) << "completed a redirect that failed its checks";
      EXPECT_TRUE(page.contains("Sign-in did not finish"));
      EXPECT_FALSE(page.contains("connected"));
    } else {
      // Must stop the test on failure, because the next line reads a value that exists only after
      // success.
      ASSERT_EQ(failure(*outcome), QStringLiteral("no failure"));
      EXPECT_EQ(outcome->value->accountLabel, QStringLiteral("wren@example.test"));
      EXPECT_TRUE(page.contains(QStringLiteral("You're connected \U0001F389").toUtf8()));
      ASSERT_EQ(completes.size(), completesBefore + 1);
      const auto start = server.callsOf("cloudStorage", "startOAuth").last();
      // The two halves of PKCE: the start call carries only the challenge, the completing call
      // reveals the verifier, and hashing the second must give the first.
      const QString verifier = field(completes.last(), "codeVerifier");
      EXPECT_EQ(verifier.size(), 86);
      EXPECT_EQ(field(start, "codeChallenge"), CloudBackupOAuth::_codeChallenge(verifier));
      EXPECT_EQ(field(start, "state").size(), 32);
      EXPECT_EQ(field(completes.last(), "code"), QStringLiteral("c0de-1"));
      // OAuth requires the exchange to name the same redirect address as the authorisation did,
      // and that address must carry the port actually listened on.
      EXPECT_EQ(field(start, "redirectUri"), field(completes.last(), "redirectUri"));
      EXPECT_EQ(field(start, "redirectUri"), QStringLiteral("http://127.0.0.1:%1").arg(portOf(browser.opened.last())));
    }
    EXPECT_TRUE(portIsFree(portOf(browser.opened.last()))) << "the listener stayed open";
  }
}

TEST_F(CloudSignIn, ListensOnTheFixedLoopbackPort) {
  browser.redirect = [](const QString& s) { return "code=c0de-1&state=" + s; };
  // The server's redirect address names the fixed port, so a sign-in with the default context
  // listens there. That port lies in the range the system hands out to outgoing connections, so on
  // a busy machine something else may hold it: then the sign-in stops before anything and names the
  // port it wanted. Either way shows which port it tried.
  auto outcome = start(CloudBackupOAuth::Context{}.port);
  ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
  const auto starts = server.callsOf("cloudStorage", "startOAuth");
  // The studio listens before it calls the server, so no start call means that the port could not
  // be had.
  if (starts.isEmpty()) {
    EXPECT_TRUE(failure(*outcome).startsWith(QStringLiteral("other error: Could not listen for the browser on port 53682:")))
        << failure(*outcome).toStdString();
  } else {
    ASSERT_EQ(failure(*outcome), QStringLiteral("no failure"));
    EXPECT_EQ(field(starts.last(), "redirectUri"), QStringLiteral("http://127.0.0.1:53682"));
  }
}

TEST_F(CloudSignIn, TimesOutOnTheClockAndFreesThePort) {
  auto outcome = start();
  ASSERT_TRUE(pumpUntil([&] { return !browser.opened.isEmpty(); }));
  const quint16 port = portOf(browser.opened.last());
  // The wait lasts 300 seconds: at 299 it must still be running, and one more second ends it.
  clock.advance(299s);
  flushEvents();
  EXPECT_FALSE(outcome->done);
  clock.advance(1s);
  ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
  EXPECT_EQ(failure(*outcome), QStringLiteral("Timed out waiting for authorization."));

  BrowserConnection late;
  QAbstractSocket::SocketError refused{};
  QObject::connect(late.socket.get(), &QTcpSocket::errorOccurred, late.socket.get(),
                   [&](QAbstractSocket::SocketError e) { refused = e; });
  late.open(port);
  ASSERT_TRUE(pumpUntil([&] { return refused == QAbstractSocket::ConnectionRefusedError; }))
      << "a late redirect still found a listener";
  EXPECT_TRUE(server.callsOf("cloudStorage", "completeOAuth").isEmpty());
  EXPECT_TRUE(portIsFree(port));
}

TEST_F(CloudSignIn, TheLocalServerRefusesToStartItAndNoBrowserOpens) {
  // Hands this one call to the local server in place of the fixture's canned answer, so the
  // refusal tested is the local server's own.
  LocalBacking::of(server).route(QStringLiteral("cloudStorage"), QStringLiteral("startOAuth"), {});
  auto outcome = start();
  ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
  EXPECT_TRUE(failure(*outcome).contains(
      QStringLiteral("Linking Google Drive, Dropbox or OneDrive is not available on this server")))
      << failure(*outcome).toStdString();
  EXPECT_TRUE(browser.opened.isEmpty());
  EXPECT_TRUE(server.callsOf("cloudStorage", "completeOAuth").isEmpty());
}

TEST_F(CloudSignIn, FailsBeforeAnythingWhenThePortIsTaken) {
  QTcpServer taken;
  // Port 0 takes any free port, and `taken` holds it until the test ends, so the sign-in below is
  // sure to find it occupied.
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  auto outcome = start(taken.serverPort());
  ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
  EXPECT_TRUE(failure(*outcome).startsWith(QStringLiteral("other error: Could not listen for the browser on port")))
      << failure(*outcome).toStdString();
  // Listening comes first, then the start call, then the browser; a failure at the first step must
  // leave no trace of the later two.
  EXPECT_TRUE(server.callsOf("cloudStorage", "startOAuth").isEmpty());
  EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(CloudSignIn, StopsWhenTheBrowserCannotOpenOrTheAddressIsNotAWebAddress) {
  browser.succeed = false;
  auto outcome = start();
  ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
  EXPECT_EQ(failure(*outcome), QStringLiteral("Could not open the browser to sign in."));
  // The browser recorded the address before it refused, so the port is known and the listener can
  // be shown to have closed.
  EXPECT_TRUE(portIsFree(portOf(browser.opened.last())));

  browser.succeed = true;
  // Forgets the first sign-in's address, so the last check speaks only of the second.
  browser.opened.clear();
  // A well-formed address with another scheme: it must be turned down before it reaches the
  // opener, which could open a local file with it.
  server.handle("cloudStorage", "startOAuth",
                [](const FakeServer::Call&) { return FakeServer::Reply::json("\"file:///home/wren/.ssh/id\""); });
  outcome = start();
  ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
  EXPECT_EQ(failure(*outcome), QStringLiteral("The sign-in address from the server is not a web address."));
  EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(CloudSignIn, DropsSilentAndOversizedConnectionsAndWaitsOn) {
  // No redirect is set, so the browser sends nothing by itself and the test makes the later
  // requests by hand.
  browser.silentPreconnects = 2;
  int timersAtOpen = -1;
  // Counts the timers before the browser connects. The wait below expects three more: one deadline
  // and one silence timer for each of the two connections.
  browser.onOpen = [&] { timersAtOpen = clock.pendingTimers(); };
  auto outcome = start();
  ASSERT_TRUE(pumpUntil([&] { return browser.connections.size() == 2; }));
  const quint16 port = portOf(browser.opened.last());
  // A socket can count as connected while the system still queues it for the listener, so this
  // alone does not show that the studio has seen it.
  ASSERT_TRUE(pumpUntil([&] {
    return browser.connections[0]->socket->state() == QAbstractSocket::ConnectedState &&
           browser.connections[1]->socket->state() == QAbstractSocket::ConnectedState;
  }));
  // The listener has taken both in once the wait's deadline and a silence timer for each are set.
  ASSERT_TRUE(pumpUntil([&] { return clock.pendingTimers() >= timersAtOpen + 3; }));
  // Silence is allowed for 10 seconds. The clock has stood still since the timers were set, so 9
  // seconds must keep both connections and the tenth must drop them.
  clock.advance(9s);
  flushEvents();
  EXPECT_FALSE(browser.connections[0]->closed) << "a pre-connect was dropped before it fell silent for long";
  clock.advance(1s);
  ASSERT_TRUE(pumpUntil([&] { return browser.connections[0]->closed && browser.connections[1]->closed; }))
      << "silent connections were kept";
  EXPECT_FALSE(outcome->done) << "a silent connection ended the wait";

  const QString state = QUrlQuery(browser.opened.last()).queryItemValue(QStringLiteral("state"));
  BrowserConnection& oversized = browser.connect(port);
  // The code and state are right and only the 9216-byte cookie is too much, so the size alone
  // explains the refusal. Status 431 means that the request header fields are too large.
  oversized.send("GET /?code=c0de-1&state=" + state.toUtf8() + " HTTP/1.1\r\nCookie: " + QByteArray(9 * 1024, 'x') +
                 "\r\n\r\n");
  ASSERT_TRUE(pumpUntil([&] { return oversized.closed; }));
  EXPECT_TRUE(oversized.received.startsWith("HTTP/1.1 431 ")) << oversized.received.left(40).constData();
  EXPECT_FALSE(outcome->done) << "an oversized head ended the wait";

  // The same redirect with a small head now succeeds, which shows that the dropped connections
  // used up neither the listener nor the state.
  BrowserConnection& redirect = browser.connect(port);
  redirect.send(getRequest("code=c0de-1&state=" + state));
  ASSERT_TRUE(pumpUntil([&] { return outcome->done && redirect.closed; }));
  EXPECT_EQ(failure(*outcome), QStringLiteral("no failure"));
  EXPECT_TRUE(redirect.received.contains(QStringLiteral("You're connected").toUtf8()));
}

TEST_F(CloudSignIn, TellsTheBrowserWhySignInDidNotFinish) {
  server.handle("cloudStorage", "completeOAuth",
                [](const FakeServer::Call&) { return FakeServer::Reply::statusOnly(500, "exchange refused"); });
  browser.redirect = [](const QString& s) { return "code=c0de-1&state=" + s; };
  auto outcome = start();
  // The order of the two conditions matters: until the redirect has connected there is no last
  // connection to look at.
  ASSERT_TRUE(pumpUntil([&] { return outcome->done && browser.last().closed; }));
  // The prefix shows that the server's error arrived as it was, not turned into a
  // CloudSignInError.
  EXPECT_TRUE(failure(*outcome).startsWith(QStringLiteral("other error: "))) << "the server's failure was reworded";
  EXPECT_TRUE(browser.last().received.contains("Sign-in did not finish"));
  // The two bytes begin the UTF-8 form of the emoji that follows "connected" on the success page.
  EXPECT_FALSE(browser.last().received.contains("connected \xF0\x9F"));

  // Decodes to "<b>no</b> thanks", with '+' read as a space. The failure message keeps that text
  // as it is, while the page must escape it so that the browser shows the tags and does not apply
  // them.
  browser.redirect = [](const QString& s) { return "error=%3Cb%3Eno%3C%2Fb%3E+thanks&state=" + s; };
  outcome = start();
  // The earlier connection is still in the list and already closed, so `closed` means something
  // only after the new outcome is done and its own connection is the last.
  ASSERT_TRUE(pumpUntil([&] { return outcome->done && browser.last().closed; }));
  EXPECT_EQ(failure(*outcome), QStringLiteral("Authorization was denied (<b>no</b> thanks)."));
  EXPECT_TRUE(browser.last().received.contains("&lt;b&gt;no&lt;/b&gt; thanks"));
  EXPECT_FALSE(browser.last().received.contains("<b>no</b>"));
}

}  // namespace
}  // namespace qvtest
