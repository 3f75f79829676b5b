// A connector of our own asks the local server for access over HTTP as an OAuth client with PKCE does,
// an author decides through the studio's consent calls, and the connector trades its one-time code for a
// token that acts only within what was granted.

#include "tests/server/server_fixture.h"
#include "tests/server/test_connector.h"

#include "client/protocol/definitions/connector_oauth_consent.h"
#include "client/protocol/remote_call_exception.h"
#include "server/local/record_io.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrlQuery>

namespace qvtest {
namespace {

using namespace qv;

using Page = TestConnector::Page;

// The lambda holds its own copy of the shared pointer, so the test and the server read one number.
// Adding to *now in a test moves the server's time at once, with no waiting, and the number lives
// as long as either side still holds it.
server::LocalServerOptions withClock(std::shared_ptr<qint64> now) {
  server::LocalServerOptions options = memoryServerOptions();
  options.accounts.clock = [now] { return *now; };
  return options;
}

// The server's clock, made before the server that reads it.
struct HeldClock {
  // The value is in milliseconds and starts at the real time, so the tests move it in steps such
  // as 61 * 1000 for 61 seconds.
  std::shared_ptr<qint64> now = std::make_shared<qint64>(QDateTime::currentMSecsSinceEpoch());
};

// The order of the bases matters. C++ builds them as listed, so HeldClock's pointer exists when
// LocalServerTest's constructor argument reads it. With the two swapped, withClock would copy a
// pointer not yet constructed.
class ConnectorGrantsTest : public HeldClock, public LocalServerTest {
 protected:
  ConnectorGrantsTest() : LocalServerTest(withClock(now)) {}
  void SetUp() override {
    ada = signUp(QStringLiteral("ada.lindqvist@example.test"));
    wren = signUp(QStringLiteral("wren.ashby@example.test"));
  }

  Uuid requestIdOf(const TestConnector::Page& page) { return Uuid::parse(TestConnector::requestIdOf(page)); }
  QUrl answerOf(TestConnector& c, const Uuid& id) { return c.answerOf(id.toString()); }
  static QString item(const QUrl& url, const char* key) { return TestConnector::item(url, key); }

  // The whole flow with the author's approval: the token's JSON.
  Json approvedToken(TestConnector& c, const QString& scope) {
    // Each step needs the one before: the page gives the request id, the approval makes a code
    // available, and the exchange trades it. The code is handed out once, so answerOf is called a
    // single time here and its result goes straight into the exchange.
    const Uuid id = requestIdOf(c.authorize(scope));
    await(ada->client->connectorOAuth.getPendingConsent(id));
    await(ada->client->connectorOAuth.approveConsent(id));
    const TestConnector::Page token = c.exchange(item(answerOf(c, id), "code"));
    // An EXPECT does not stop the helper, since an ASSERT cannot be used in a function that
    // returns a value. After a failure the body is still parsed, and callers read the token with
    // an empty default.
    EXPECT_EQ(token.status, 200) << token.body.toStdString();
    return parseJson(token.body.toUtf8());
  }
  // Gives back the bare HTTP status, so a refusal is compared as a number such as 401 or 403 and
  // not caught as an exception, as with the studio's client.
  int statusOfCall(const QString& token, const QString& endpoint, Json body) {
    return server.call(endpoint, dumpJson(body), "Bearer " + token.toUtf8()).status;
  }

  QNetworkAccessManager network;
  std::unique_ptr<StudioSession> ada, wren;
};

TEST_F(ConnectorGrantsTest, AnApprovedRequestGivesTheConnectorATokenForWhatTheAuthorSaw) {
  TestConnector c(server);
  // The third scope is one the server does not know. The consent below still lists all three,
  // while the token's scope further down holds the first two.
  const Page waiting = c.authorize(QStringLiteral("workspace:read workspace:write tidy:margins"));
  ASSERT_EQ(waiting.status, 200) << waiting.body.toStdString();
  EXPECT_TRUE(waiting.body.contains(QStringLiteral("margin-notes-helper")));
  const Uuid id = requestIdOf(waiting);
  ASSERT_FALSE(id.isNil());

  const ConnectorOAuthConsent consent = await(ada->client->connectorOAuth.getPendingConsent(id));
  EXPECT_EQ(consent.clientId, c.clientId);
  EXPECT_EQ(consent.resource, server.apiUrl().toString());
  EXPECT_EQ(consent.scopes, (std::vector<QString>{"workspace:read", "workspace:write", "tidy:margins"}));
  // Before the decision the browser's page waits; another author cannot take the request over.
  EXPECT_TRUE(answerOf(c, id).isEmpty());
  // The failed attempt must also leave the request pending, because Ada approves the same id next.
  EXPECT_THROW(await(wren->client->connectorOAuth.approveConsent(id)), RemoteCallException);

  // The answer names the page where the authorisation goes on; it carries no code itself.
  const QString answered = await(ada->client->connectorOAuth.approveConsent(id));
  // The path is joined on without a separator, so apiUrl() has to end in a slash; the projects
  // address below relies on the same.
  EXPECT_EQ(answered, server.apiUrl().toString() + QStringLiteral("oauth/decision?request=") + id.toString());
  const QUrl answer = answerOf(c, id);
  EXPECT_EQ(answer.adjusted(QUrl::RemoveQuery).toString(), c.redirect);
  // The state holds a space and an ampersand on purpose. Put into the address unencoded, it would
  // be split at the ampersand and come back as "xyz 1".
  EXPECT_EQ(item(answer, "state"), "xyz 1&2");
  const QString code = item(answer, "code");
  ASSERT_FALSE(code.isEmpty());
  // From here on the variable above holds the only copy the test can get, so the code must be read
  // before this second visit.
  EXPECT_TRUE(item(answerOf(c, id), "code").isEmpty()) << "the page hands the code out once";
  EXPECT_THROW(await(ada->client->connectorOAuth.denyConsent(id)), RemoteCallException) << "decided already";

  const Page token = c.exchange(code);
  ASSERT_EQ(token.status, 200) << token.body.toStdString();
  const Json json = parseJson(token.body.toUtf8());
  EXPECT_EQ(json.value("token_type", std::string()), "Bearer");
  EXPECT_EQ(json.value("scope", std::string()), "workspace:read workspace:write") << "an unknown scope grants nothing";
  const QString accessToken = jsonToQString(json.value("access_token", std::string()));

  // Neither the code nor the token is stored as it travelled.
  QSqlQuery stored = server.store().run(QStringLiteral("SELECT token_hash FROM connector_tokens"));
  ASSERT_TRUE(stored.next());
  EXPECT_NE(stored.value(0).toByteArray(), accessToken.toUtf8());
  // Looks through every column for the secrets as part of a longer text, not just as a whole
  // value. This needs both to be non-empty, since contains() is true for an empty string. The
  // table name is pasted in because SQL cannot bind one as a parameter.
  for (const char* table : {"connector_requests", "connector_tokens"}) {
    QSqlQuery all = server.store().run(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
    while (all.next()) {
      for (int i = 0; i < all.record().count(); ++i) {
        const QString value = all.value(i).toString();
        EXPECT_FALSE(value.contains(code) || value.contains(accessToken)) << table;
      }
    }
  }

  // The token acts for Ada over HTTP like the studio's calls.
  Json body = Json::object();
  body["method"] = "getProjectsForAuthor";
  body["profile"] = toJson(ada->profile);
  QNetworkRequest request(QUrl(server.apiUrl().toString() + QStringLiteral("projects")));
  request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  std::unique_ptr<QNetworkReply> reply(network.post(request, dumpJson(body)));
  // Posting only starts the request. The event loop has to run until the reply is finished, and
  // only then is there a status to read.
  ASSERT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
  EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << reply->readAll().toStdString();
}

TEST_F(ConnectorGrantsTest, ATokenActsOnlyWithinItsScopesAndNeverAsTheStudio) {
  // The project counted near the end of the test: a delete that got through would leave none, a
  // create would leave two.
  projectWithBook(*ada);
  TestConnector c(server);
  const QString token = jsonToQString(approvedToken(c, QStringLiteral("workspace:read")).value("access_token", std::string()));
  Json projects = Json::object();
  projects["method"] = "getProjectsForAuthor";
  projects["profile"] = toJson(ada->profile);
  EXPECT_EQ(statusOfCall(token, QStringLiteral("projects"), projects), 200);
  // A copy that differs in the profile alone, so the change from 200 to 404 can only come from
  // whose work is asked for.
  Json wrenProjects = projects;
  wrenProjects["profile"] = toJson(wren->profile);
  // Ada administers this server; her connector does not share that reach.
  EXPECT_EQ(statusOfCall(token, QStringLiteral("projects"), wrenProjects), 404) << "only the approving author's work";

  struct Refused {
    const char* endpoint;
    const char* method;
  };
  // The bodies carry a method name and no arguments, so 403 here means the scope decides before
  // missing arguments matter. The last entry keeps a connector from approving requests with its
  // own token.
  for (const Refused& r : {Refused{"projects", "deleteProject"}, Refused{"projects", "createProject"},
                           Refused{"author", "setMyPassword"}, Refused{"team", "getTeamsIOwnWithMembers"},
                           Refused{"admin", "ping"}, Refused{"connectorOAuth", "approveConsent"}}) {
    Json body = Json::object();
    body["method"] = r.method;
    EXPECT_EQ(statusOfCall(token, QString::fromLatin1(r.endpoint), body), 403) << r.endpoint << '.' << r.method;
  }
  EXPECT_EQ(server.store().ofKind(QStringLiteral("Project")).size(), 1u);

  // The token runs out after an hour.
  *now += 61 * 60 * 1000;
  EXPECT_EQ(statusOfCall(token, QStringLiteral("projects"), projects), 401);
}

TEST_F(ConnectorGrantsTest, ACodeIsTakenOnceInTimeWithItsVerifierByItsOwnConnector) {
  struct Case {
    const char* what;
    std::function<Page(TestConnector&, const QString& code)> exchangeWith;
  };
  // Each case gets one thing wrong and leaves the rest right, so the refusal can be put down to
  // it. A case that alters the connector puts it back before returning, because the loop then
  // tries the same code again with everything correct.
  const std::vector<Case> cases = {
      {"a wrong verifier", [&](TestConnector& c, const QString& code) { return c.exchange(code, TestConnector(server).verifier); }},
      {"the challenge as its own verifier", [&](TestConnector& c, const QString& code) { return c.exchange(code, c.challenge()); }},
      {"another connector's name",
       [&](TestConnector& c, const QString& code) {
         c.clientId = QStringLiteral("someone-else");
         const Page page = c.exchange(code);
         // Taking the name from a new connector works because they all start with the same
         // clientId, whereas the verifier in the first case differs from one connector to the
         // next.
         c.clientId = TestConnector(server).clientId;
         return page;
       }},
      {"another address",
       [&](TestConnector& c, const QString& code) {
         const QString own = c.redirect;
         // This address is on the same computer too, so it is refused for not being the one the
         // code was issued for, not for its host.
         c.redirect = QStringLiteral("http://127.0.0.1:47112/callback");
         const Page page = c.exchange(code);
         c.redirect = own;
         return page;
       }},
      {"a code past its minute",
       [&](TestConnector& c, const QString& code) {
         *now += 61 * 1000;
         // 61 seconds have passed, one more than the minute allowed, and everything else is right,
         // so age alone causes the refusal.
         return c.exchange(code);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestConnector c(server);
    const Uuid id = requestIdOf(c.authorize(QStringLiteral("workspace:read")));
    // The approval works without getPendingConsent being called first; reading the request is not
    // a condition for deciding it.
    await(ada->client->connectorOAuth.approveConsent(id));
    const QString code = item(answerOf(c, id), "code");
    const Page refused = k.exchangeWith(c, code);
    EXPECT_EQ(refused.status, 400) << refused.body.toStdString();
    EXPECT_EQ(parseJson(refused.body.toUtf8()).value("error", std::string()), "invalid_grant");
    // A refused code is spent: the right verifier afterwards gets nothing either.
    EXPECT_EQ(c.exchange(code).status, 400);
  }
  // Has to run before the successful exchange below, which stores a token of its own.
  EXPECT_FALSE(server.store().run(QStringLiteral("SELECT 1 FROM connector_tokens")).next());

  // A code used twice ends the token its first use gave.
  TestConnector c(server);
  const Uuid id = requestIdOf(c.authorize(QStringLiteral("workspace:read")));
  await(ada->client->connectorOAuth.approveConsent(id));
  const QString code = item(answerOf(c, id), "code");
  const Page first = c.exchange(code);
  ASSERT_EQ(first.status, 200);
  const QString token = jsonToQString(parseJson(first.body.toUtf8()).value("access_token", std::string()));
  EXPECT_EQ(c.exchange(code).status, 400);
  Json projects = Json::object();
  projects["method"] = "getProjectsForAuthor";
  projects["profile"] = toJson(ada->profile);
  // The clock has not moved since the token was issued, so the 401 comes from the second use of
  // the code and not from expiry.
  EXPECT_EQ(statusOfCall(token, QStringLiteral("projects"), projects), 401);
}

// The clock only moves forward, and each request is made after the previous move, so its age
// starts from zero.
TEST_F(ConnectorGrantsTest, ADeniedOrExpiredRequestGivesNoCodeAndABadRequestIsNeverPending) {
  TestConnector c(server);
  const Uuid denied = requestIdOf(c.authorize(QStringLiteral("workspace:read")));
  await(ada->client->connectorOAuth.denyConsent(denied));
  const QUrl answer = answerOf(c, denied);
  EXPECT_EQ(item(answer, "error"), "access_denied");
  EXPECT_TRUE(item(answer, "code").isEmpty());
  EXPECT_THROW(await(ada->client->connectorOAuth.getPendingConsent(denied)), RemoteCallException);

  const Uuid late = requestIdOf(c.authorize(QStringLiteral("workspace:read")));
  *now += 11 * 60 * 1000;
  // 11 * 60 * 1000 is 660,000 milliseconds, eleven minutes. The request can then be neither read
  // nor approved, and an id the server never gave out, tried below, fails in the same way.
  EXPECT_THROW(await(ada->client->connectorOAuth.getPendingConsent(late)), RemoteCallException);
  EXPECT_THROW(await(ada->client->connectorOAuth.approveConsent(late)), RemoteCallException);
  EXPECT_THROW(await(ada->client->connectorOAuth.getPendingConsent(Uuid::mint())), RemoteCallException);
  // Allowed in time, but the page came back for the code too late.
  const Uuid slow = requestIdOf(c.authorize(QStringLiteral("workspace:read")));
  await(ada->client->connectorOAuth.approveConsent(slow));
  *now += 11 * 60 * 1000;
  EXPECT_TRUE(item(answerOf(c, slow), "code").isEmpty());

  struct Bad {
    const char* what;
    // Pairs of a request parameter and the value it takes. Each entry changes one, so a 400 points
    // at that parameter.
    QList<std::pair<QString, QString>> changes;
  };
  const std::vector<Bad> bad = {
      {"an address on another computer", {{"redirect_uri", "https://collector.example.test/cb"}}},
      {"an address of another kind", {{"redirect_uri", "quorvanta://connect"}}},
      {"an address with a sign-in in it", {{"redirect_uri", "http://someone@127.0.0.1:47111/cb"}}},
      {"the plain challenge method", {{"code_challenge_method", "plain"}}},
      {"no challenge", {{"code_challenge", ""}}},
      {"a token instead of a code", {{"response_type", "token"}}},
      {"no client", {{"client_id", " "}}},
      {"a scope with markup", {{"scope", "workspace:read <script>"}}},
  };
  // The counts before and after are compared, not checked against zero, because this test has
  // already made requests that may have left rows.
  QSqlQuery before = server.store().run(QStringLiteral("SELECT COUNT(*) FROM connector_requests"));
  before.next();
  for (const Bad& b : bad) {
    const Page page = c.authorize(QStringLiteral("workspace:read"), b.changes);
    EXPECT_EQ(page.status, 400) << b.what;
    EXPECT_FALSE(page.body.contains(QStringLiteral("connector_oauth_request="))) << b.what;
  }
  QSqlQuery after = server.store().run(QStringLiteral("SELECT COUNT(*) FROM connector_requests"));
  after.next();
  EXPECT_EQ(after.value(0).toInt(), before.value(0).toInt());
  // What the connector named itself is shown, never run, on the page.
  c.clientId = QStringLiteral("<img src=x onerror=alert(1)>");
  const Page page = c.authorize(QStringLiteral("workspace:read"));
  EXPECT_FALSE(page.body.contains(QStringLiteral("<img")));
  // Needed beside the check above, which would also pass on a page that left the name out
  // altogether.
  EXPECT_TRUE(page.body.contains(QStringLiteral("&lt;img")));
}

// Whoever had the old password may have let a connector in with it. A new password, changed by the author
// or set through a reset, ends every connector's token and every code allowed but not yet traded, as it
// ends the other sessions; a connector has to ask the author again.
TEST_F(ConnectorGrantsTest, ANewPasswordEndsEveryConnectorsAccess) {
  std::map<QString, QString> codes;
  // Keeps the latest code for each address, so the reset case below can read it without a mailbox.
  server.accounts().setCodeSink([&codes](const QString& email, const QString& code) { codes[email] = code; });
  const QString email = QStringLiteral("ada.lindqvist@example.test");
  // A client with no sign-in, because a reset is done by someone who cannot use the old session.
  Client bare(server.apiUrl().toString());
  Json projects = Json::object();
  projects["method"] = "getProjectsForAuthor";
  projects["profile"] = toJson(ada->profile);
  struct Case {
    const char* how;
    std::function<void()> newPassword;
  };
  // The change keeps Ada's own session; the reset, last, ends it.
  const std::vector<Case> cases = {
      {"changed by the author",
       [&] {
         CallArguments args;
         args.add("newPassword", QStringLiteral("Tide#Lantern82"));
         // This is the password Ada has until this call succeeds, so the case has to run before
         // the reset and cannot be repeated.
         args.add("currentPassword", QStringLiteral("Quiet#Harbour7"));
         await(ada->client->call<void>(QStringLiteral("author"), QStringLiteral("setMyPassword"), args));
       }},
      {"reset by e-mail",
       [&] {
         // Each call feeds the next: the request id and the code give a token, and the token
         // allows the new password. The code must have reached the sink by the time the first call
         // returns, or codes[email] is empty.
         const Uuid request = await(bare.emailIdp.startPasswordReset(email));
         const QString token = await(bare.emailIdp.verifyPasswordResetCode(request, codes[email]));
         await(bare.emailIdp.finishPasswordReset(token, QStringLiteral("Cinder#Orchard93")));
       }},
  };
  for (const Case& c : cases) {
    // One connector for each stage a grant can be in: token in hand, code in hand, and approved
    // with no code collected. A single connector could not show that all three end together.
    TestConnector traded(server), issued(server), allowed(server);
    const QString token = jsonToQString(approvedToken(traded, QStringLiteral("workspace:read")).value("access_token", std::string()));
    // Without this check, the 401 after the change could come from a token that never worked.
    ASSERT_EQ(statusOfCall(token, QStringLiteral("projects"), projects), 200) << c.how;
    // A code handed to the connector's page, not yet traded.
    const Uuid issuedId = requestIdOf(issued.authorize(QStringLiteral("workspace:read")));
    await(ada->client->connectorOAuth.approveConsent(issuedId));
    const QString code = item(answerOf(issued, issuedId), "code");
    ASSERT_FALSE(code.isEmpty()) << c.how;
    // Allowed, the page not yet back for its code.
    const Uuid allowedId = requestIdOf(allowed.authorize(QStringLiteral("workspace:read")));
    await(ada->client->connectorOAuth.approveConsent(allowedId));

    c.newPassword();

    // No time passes on the server's clock in this test, so none of these refusals can be put down
    // to expiry.
    EXPECT_EQ(statusOfCall(token, QStringLiteral("projects"), projects), 401) << c.how;
    const Page exchanged = issued.exchange(code);
    EXPECT_EQ(exchanged.status, 400) << c.how << ": " << exchanged.body.toStdString();
    EXPECT_TRUE(item(answerOf(allowed, allowedId), "code").isEmpty()) << c.how;
  }
  // COUNT gives a row even for an empty table, so next() succeeds and the zero shows that the
  // tokens of both rounds were removed, not merely marked as ended.
  QSqlQuery left = server.store().run(QStringLiteral("SELECT COUNT(*) FROM connector_tokens"));
  ASSERT_TRUE(left.next());
  EXPECT_EQ(left.value(0).toInt(), 0);
}

}  // namespace
}  // namespace qvtest
