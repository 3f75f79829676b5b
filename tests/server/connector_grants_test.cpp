// A connector of our own asks the local server for access over HTTP as an OAuth client with PKCE does,
// an author decides through the studio's consent calls, and the connector trades its one-time code for a
// token that acts only within what was granted.

#include "tests/server/server_fixture.h"

#include "client/protocol/definitions/connector_oauth_consent.h"
#include "client/protocol/remote_call_exception.h"
#include "server/local/record_io.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrlQuery>

namespace qvtest {
namespace {

using namespace qv;

struct Page {
  int status = 0;
  QString body;
};

server::LocalServerOptions withClock(std::shared_ptr<qint64> now) {
  server::LocalServerOptions options = memoryServerOptions();
  options.accounts.clock = [now] { return *now; };
  return options;
}

// The server's clock, made before the server that reads it.
struct HeldClock {
  std::shared_ptr<qint64> now = std::make_shared<qint64>(QDateTime::currentMSecsSinceEpoch());
};

class ConnectorGrantsTest : public HeldClock, public LocalServerTest {
 protected:
  ConnectorGrantsTest() : LocalServerTest(withClock(now)) {}
  void SetUp() override {
    ada = signUp(QStringLiteral("ada.lindqvist@example.test"));
    wren = signUp(QStringLiteral("wren.ashby@example.test"));
  }

  // The connector: its name, its address on this computer and its PKCE verifier.
  struct Connector {
    QString clientId = QStringLiteral("margin-notes-helper");
    QString redirect = QStringLiteral("http://127.0.0.1:47111/callback");
    QString verifier;
    QString challenge() const {
      return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
  };
  static Connector connector() {
    Connector c;
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    for (int i = 0; i < 64; ++i) c.verifier += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(66)]);
    return c;
  }

  Page get(const QString& pathAndQuery) {
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(server.apiUrl().toString() + pathAndQuery.mid(1)))));
    EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QString::fromUtf8(reply->readAll())};
  }
  Page postForm(const QString& path, const QList<std::pair<QString, QString>>& fields) {
    QNetworkRequest request(QUrl(server.apiUrl().toString() + path.mid(1)));
    QUrlQuery form;
    for (const auto& [key, value] : fields) form.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> reply(network.post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
    EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QString::fromUtf8(reply->readAll())};
  }

  // The authorize page as the connector's browser opens it; the pending request's id from its link.
  Page authorize(const Connector& c, const QString& scope, QList<std::pair<QString, QString>> changes = {}) {
    QList<std::pair<QString, QString>> items{{"response_type", "code"},          {"client_id", c.clientId},
                                             {"redirect_uri", c.redirect},       {"scope", scope},
                                             {"state", "xyz 1&2"},                {"code_challenge", c.challenge()},
                                             {"code_challenge_method", "S256"}};
    for (const auto& [key, value] : changes) {
      for (auto& item : items)
        if (item.first == key) item.second = value;
    }
    QUrlQuery query;
    for (const auto& [key, value] : items) query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return get(QStringLiteral("/oauth/authorize?") + query.toString(QUrl::FullyEncoded));
  }
  static Uuid requestIdOf(const Page& page) {
    const auto match = QRegularExpression(QStringLiteral("connector_oauth_request=([0-9a-f-]{36})")).match(page.body);
    return match.hasMatch() ? Uuid::parse(match.captured(1)) : Uuid();
  }
  // Where the page sends the browser once the author has decided: the connector's address with the answer.
  QUrl answerOf(const Uuid& requestId) {
    const Page page = get(QStringLiteral("/oauth/decision?request=") + requestId.toString());
    const auto match = QRegularExpression(QStringLiteral("content=\"0;url=([^\"]*)\"")).match(page.body);
    if (!match.hasMatch()) return {};
    return QUrl(match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
  }
  static QString item(const QUrl& url, const char* key) {
    return QUrlQuery(url).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
  }
  Page exchange(const Connector& c, const QString& code, const QString& verifier) {
    return postForm(QStringLiteral("/oauth/token"), {{"grant_type", "authorization_code"},
                                                     {"code", code},
                                                     {"redirect_uri", c.redirect},
                                                     {"client_id", c.clientId},
                                                     {"code_verifier", verifier}});
  }
  // The whole flow with the author's approval: the token's JSON.
  Json approvedToken(const Connector& c, const QString& scope) {
    const Uuid id = requestIdOf(authorize(c, scope));
    await(ada->client->connectorOAuth.getPendingConsent(id));
    await(ada->client->connectorOAuth.approveConsent(id));
    const Page token = exchange(c, item(answerOf(id), "code"), c.verifier);
    EXPECT_EQ(token.status, 200) << token.body.toStdString();
    return parseJson(token.body.toUtf8());
  }
  int statusOfCall(const QString& token, const QString& endpoint, Json body) {
    return server.call(endpoint, dumpJson(body), "Bearer " + token.toUtf8()).status;
  }

  QNetworkAccessManager network;
  std::unique_ptr<StudioSession> ada, wren;
};

TEST_F(ConnectorGrantsTest, AnApprovedRequestGivesTheConnectorATokenForWhatTheAuthorSaw) {
  const Connector c = connector();
  const Page waiting = authorize(c, QStringLiteral("workspace:read workspace:write tidy:margins"));
  ASSERT_EQ(waiting.status, 200) << waiting.body.toStdString();
  EXPECT_TRUE(waiting.body.contains(QStringLiteral("margin-notes-helper")));
  const Uuid id = requestIdOf(waiting);
  ASSERT_FALSE(id.isNil());

  const ConnectorOAuthConsent consent = await(ada->client->connectorOAuth.getPendingConsent(id));
  EXPECT_EQ(consent.clientId, c.clientId);
  EXPECT_EQ(consent.resource, server.apiUrl().toString());
  EXPECT_EQ(consent.scopes, (std::vector<QString>{"workspace:read", "workspace:write", "tidy:margins"}));
  // Before the decision the browser's page waits; another author cannot take the request over.
  EXPECT_TRUE(answerOf(id).isEmpty());
  EXPECT_THROW(await(wren->client->connectorOAuth.approveConsent(id)), RemoteCallException);

  await(ada->client->connectorOAuth.approveConsent(id));
  const QUrl answer = answerOf(id);
  EXPECT_EQ(answer.adjusted(QUrl::RemoveQuery).toString(), c.redirect);
  EXPECT_EQ(item(answer, "state"), "xyz 1&2");
  const QString code = item(answer, "code");
  ASSERT_FALSE(code.isEmpty());
  EXPECT_TRUE(item(answerOf(id), "code").isEmpty()) << "the page hands the code out once";
  EXPECT_THROW(await(ada->client->connectorOAuth.denyConsent(id)), RemoteCallException) << "decided already";

  const Page token = exchange(c, code, c.verifier);
  ASSERT_EQ(token.status, 200) << token.body.toStdString();
  const Json json = parseJson(token.body.toUtf8());
  EXPECT_EQ(json.value("token_type", std::string()), "Bearer");
  EXPECT_EQ(json.value("scope", std::string()), "workspace:read workspace:write") << "an unknown scope grants nothing";
  const QString accessToken = jsonToQString(json.value("access_token", std::string()));

  // Neither the code nor the token is stored as it travelled.
  QSqlQuery stored = server.store().run(QStringLiteral("SELECT token_hash FROM connector_tokens"));
  ASSERT_TRUE(stored.next());
  EXPECT_NE(stored.value(0).toByteArray(), accessToken.toUtf8());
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
  ASSERT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
  EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << reply->readAll().toStdString();
}

TEST_F(ConnectorGrantsTest, ATokenActsOnlyWithinItsScopesAndNeverAsTheStudio) {
  projectWithBook(*ada);
  const QString token = jsonToQString(approvedToken(connector(), QStringLiteral("workspace:read")).value("access_token", std::string()));
  Json projects = Json::object();
  projects["method"] = "getProjectsForAuthor";
  projects["profile"] = toJson(ada->profile);
  EXPECT_EQ(statusOfCall(token, QStringLiteral("projects"), projects), 200);
  Json wrenProjects = projects;
  wrenProjects["profile"] = toJson(wren->profile);
  // Ada administers this server; her connector does not share that reach.
  EXPECT_EQ(statusOfCall(token, QStringLiteral("projects"), wrenProjects), 404) << "only the approving author's work";

  struct Refused {
    const char* endpoint;
    const char* method;
  };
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
    std::function<Page(const Connector&, const QString& code)> exchangeWith;
  };
  const std::vector<Case> cases = {
      {"a wrong verifier", [&](const Connector& c, const QString& code) { return exchange(c, code, connector().verifier); }},
      {"the challenge as its own verifier", [&](const Connector& c, const QString& code) { return exchange(c, code, c.challenge()); }},
      {"another connector's name",
       [&](const Connector& c, const QString& code) {
         Connector other = c;
         other.clientId = QStringLiteral("someone-else");
         return exchange(other, code, c.verifier);
       }},
      {"another address",
       [&](const Connector& c, const QString& code) {
         Connector other = c;
         other.redirect = QStringLiteral("http://127.0.0.1:47112/callback");
         return exchange(other, code, c.verifier);
       }},
      {"a code past its minute",
       [&](const Connector& c, const QString& code) {
         *now += 61 * 1000;
         return exchange(c, code, c.verifier);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Connector c = connector();
    const Uuid id = requestIdOf(authorize(c, QStringLiteral("workspace:read")));
    await(ada->client->connectorOAuth.approveConsent(id));
    const QString code = item(answerOf(id), "code");
    const Page refused = k.exchangeWith(c, code);
    EXPECT_EQ(refused.status, 400) << refused.body.toStdString();
    EXPECT_EQ(parseJson(refused.body.toUtf8()).value("error", std::string()), "invalid_grant");
    // A refused code is spent: the right verifier afterwards gets nothing either.
    EXPECT_EQ(exchange(c, code, c.verifier).status, 400);
  }
  EXPECT_FALSE(server.store().run(QStringLiteral("SELECT 1 FROM connector_tokens")).next());

  // A code used twice ends the token its first use gave.
  const Connector c = connector();
  const Uuid id = requestIdOf(authorize(c, QStringLiteral("workspace:read")));
  await(ada->client->connectorOAuth.approveConsent(id));
  const QString code = item(answerOf(id), "code");
  const Page first = exchange(c, code, c.verifier);
  ASSERT_EQ(first.status, 200);
  const QString token = jsonToQString(parseJson(first.body.toUtf8()).value("access_token", std::string()));
  EXPECT_EQ(exchange(c, code, c.verifier).status, 400);
  Json projects = Json::object();
  projects["method"] = "getProjectsForAuthor";
  projects["profile"] = toJson(ada->profile);
  EXPECT_EQ(statusOfCall(token, QStringLiteral("projects"), projects), 401);
}

TEST_F(ConnectorGrantsTest, ADeniedOrExpiredRequestGivesNoCodeAndABadRequestIsNeverPending) {
  const Connector c = connector();
  const Uuid denied = requestIdOf(authorize(c, QStringLiteral("workspace:read")));
  await(ada->client->connectorOAuth.denyConsent(denied));
  const QUrl answer = answerOf(denied);
  EXPECT_EQ(item(answer, "error"), "access_denied");
  EXPECT_TRUE(item(answer, "code").isEmpty());
  EXPECT_THROW(await(ada->client->connectorOAuth.getPendingConsent(denied)), RemoteCallException);

  const Uuid late = requestIdOf(authorize(c, QStringLiteral("workspace:read")));
  *now += 11 * 60 * 1000;
  EXPECT_THROW(await(ada->client->connectorOAuth.getPendingConsent(late)), RemoteCallException);
  EXPECT_THROW(await(ada->client->connectorOAuth.approveConsent(late)), RemoteCallException);
  EXPECT_THROW(await(ada->client->connectorOAuth.getPendingConsent(Uuid::mint())), RemoteCallException);

  struct Bad {
    const char* what;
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
  QSqlQuery before = server.store().run(QStringLiteral("SELECT COUNT(*) FROM connector_requests"));
  before.next();
  for (const Bad& b : bad) {
    const Page page = authorize(c, QStringLiteral("workspace:read"), b.changes);
    EXPECT_EQ(page.status, 400) << b.what;
    EXPECT_FALSE(page.body.contains(QStringLiteral("connector_oauth_request="))) << b.what;
  }
  QSqlQuery after = server.store().run(QStringLiteral("SELECT COUNT(*) FROM connector_requests"));
  after.next();
  EXPECT_EQ(after.value(0).toInt(), before.value(0).toInt());
  // What the connector named itself is shown, never run, on the page.
  Connector marked = c;
  marked.clientId = QStringLiteral("<img src=x onerror=alert(1)>");
  const Page page = authorize(marked, QStringLiteral("workspace:read"));
  EXPECT_FALSE(page.body.contains(QStringLiteral("<img")));
  EXPECT_TRUE(page.body.contains(QStringLiteral("&lt;img")));
}

}  // namespace
}  // namespace qvtest
