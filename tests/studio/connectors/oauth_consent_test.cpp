// A connector's consent request: recognising it in a launch address, the gate's one load, the
// decision with its Retry and outcome, and the hand-over from a second studio process.

#include "studio/connectors/consent_launch_relay.h"
#include "studio/connectors/oauth_consent_gate.h"
#include "studio/connectors/oauth_consent_request.h"
#include "studio/connectors/oauth_consent_screen.h"

#include "client/protocol/client.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/state/container.h"
#include "studio/providers/app_session.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"
#include "server/local/store.h"

#include <QSqlQuery>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QUuid>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

// Written in lower case with dashes, the form in which a parsed id prints, so the upper-case query
// can be compared with it directly.
const char* const kId = "3f2a9c1e-7b4d-4e8a-9c21-5d6e7f8a9b0c";

// The query is appended as it stands, so callers write their own escapes, such as %0A for a
// trailing line break.
QUrl address(const QString& query) { return QUrl(QStringLiteral("quorvanta://connect?") + query); }

TEST(OAuthConsentRequest, OnlyOneWellFormedIdIsARequest) {
  struct Case {
    QString query;
    std::optional<QString> id;
  };
  const QString id = QString::fromLatin1(kId);
  // Upper case is accepted and comes back in lower case, and foreign parameters are passed over.
  // Two copies of the parameter are refused even though they agree, and so are braces, missing
  // dashes and white space at either end: the id is not repaired.
  const Case cases[] = {
      {QStringLiteral("connector_oauth_request=") + id, id},
      {QStringLiteral("connector_oauth_request=") + id.toUpper(), id},
      {QStringLiteral("other=1&connector_oauth_request=") + id, id},
      {QStringLiteral("connector_oauth_request=") + id + QStringLiteral("&connector_oauth_request=") + id, std::nullopt},
      {QStringLiteral("connector_oauth_request=%7B") + id + QStringLiteral("%7D"), std::nullopt},
      {QStringLiteral("connector_oauth_request=") + QString(id).remove(u'-'), std::nullopt},
      {QStringLiteral("connector_oauth_request=") + id + QStringLiteral("%0A"), std::nullopt},
      {QStringLiteral("connector_oauth_request=") + id + QStringLiteral("%20"), std::nullopt},
      {QStringLiteral("connector_oauth_request=%20") + id, std::nullopt},
      {QStringLiteral("connector_oauth_request="), std::nullopt},
      {QStringLiteral("request=") + id, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query.toStdString());
    const auto request = OAuthConsentRequest::fromUri(address(c.query));
    // An ASSERT, because the next lines read through the optional, which must not happen when it
    // is empty.
    ASSERT_EQ(request.has_value(), c.id.has_value());
    if (c.id) {
      EXPECT_EQ(request->requestId.toString(), *c.id);
    }
  }
  // A desktop start: the working directory, no query.
  EXPECT_FALSE(OAuthConsentRequest::fromUri(QUrl::fromLocalFile(QDir::currentPath())));
  // The address is found among the program name and the options by what it is, not by its place;
  // without one the result is an empty URL.
  EXPECT_EQ(consentAddressFromArguments({QStringLiteral("studio"), QStringLiteral("--config=x.json"),
                                         address(QStringLiteral("connector_oauth_request=") + id).toString()}),
            address(QStringLiteral("connector_oauth_request=") + id));
  EXPECT_TRUE(consentAddressFromArguments({QStringLiteral("studio"), QStringLiteral("--config=x.json")}).isEmpty());
}

TEST(OAuthConsentScreen, ScopesReadInTheAuthorsWords) {
  EXPECT_EQ(consentScopeText(QStringLiteral("workspace:read")), "Read your Quorvanta workspace");
  EXPECT_EQ(consentScopeText(QStringLiteral("workspace:write")), "Create and edit Quorvanta content");
  EXPECT_EQ(consentScopeText(QStringLiteral("workspace:delete")), "Permanently delete Quorvanta content");
  // A scope without a sentence of its own is shown as its raw name, so the user still sees that it
  // was asked for.
  EXPECT_EQ(consentScopeText(QStringLiteral("calendar:read")), "calendar:read");
}

// Joins a client to the fake server through the session provider and leaves one consent request
// waiting there. The client is given the clock's address, so the clock is declared before the
// container that holds the session and is destroyed after it.
struct GateFixture {
  FakeServer server;
  FakeClock clock;
  state::Container container;
  QWidget content;
  QStringList redirected;

  Client& client() { return *container.read(appSessionProvider)->client; }

  // The connector's request waits on the local server, as its browser opened the authorize page; the
  // double only fails a decision.
  LocalBacking& backing = LocalBacking::of(server);
  OAuthConsentRequest pending;

  GateFixture() {
    auto session = std::make_shared<AppSession>();
    session->client = std::make_unique<Client>(server.apiUrl().toString(), &clock);
    container.notifier(appSessionProvider).set(session);
    // Routed calls are answered from the local store, so approving really changes the request's
    // row, which status() reads back. A reply set with expect() takes the place of that answer.
    for (const char* method : {"getPendingConsent", "approveConsent", "denyConsent"})
      backing.route(QStringLiteral("connectorOAuth"), QString::fromLatin1(method), {});
    // The request is made by an authorize call, not by writing a row. Its client name contains
    // markup and its scopes are one with a sentence and one without, which the consent screen's
    // labels are checked against.
    Json args = Json::object();
    args["response_type"] = "code";
    args["client_id"] = "<b>Tide Notes</b>";
    args["redirect_uri"] = "http://127.0.0.1:53682/callback";
    args["code_challenge_method"] = "S256";
    args["code_challenge"] = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
    args["scope"] = "workspace:read calendar:read";
    args["resource"] = "https://mcp.example.org";
    args["state"] = "harbour";
    const auto id = backing.call(QStringLiteral("connectorOAuth"), QStringLiteral("authorize"), args);
    // A constructor cannot use ASSERT, which returns from the function, so the failure is recorded
    // here and the `if` keeps the id from being read out of a missing answer.
    EXPECT_TRUE(id && id->is_string());
    if (id && id->is_string()) pending.requestId = Uuid::parse(jsonToQString(id->get<std::string>()));
  }
  // The request's status as the server holds it.
  QString status() {
    // Asks the store directly, past the client and the screen, so it shows what the server holds
    // and adds no call to the server's list. No row gives an empty string.
    QSqlQuery q = backing.store().run(QStringLiteral("SELECT status FROM connector_requests WHERE id = ?"),
                                      {pending.requestId.toString()});
    return q.next() ? q.value(0).toString() : QString();
  }
  OAuthConsentGate* gate(std::optional<OAuthConsentRequest> request) {
    // The caller owns the returned gate. Its callback captures this fixture and collects the
    // addresses in `redirected`, so the gate must be destroyed first; the tests see to that by
    // declaring it after the fixture.
    auto* g = new OAuthConsentGate(container.ref(), request, new QWidget,
                                   [this](const QString& answer) { redirected << answer; });
    g->resize(900, 700);
    g->show();
    return g;
  }
};

TEST(OAuthConsentGate, WithoutARequestTheContentShowsAndNothingLoads) {
  GateFixture f;
  std::unique_ptr<OAuthConsentGate> gate(f.gate(std::nullopt));
  // Waits on the client before looking, so that a load the gate had started would show up in the
  // server's list.
  ASSERT_TRUE(callsAnswered(f.client()));
  EXPECT_EQ(gate->page(), OAuthConsentGate::Page::content);
  EXPECT_TRUE(f.server.calls().isEmpty());
}

TEST(OAuthConsentGate, AFailedLoadSaysTheRequestIsInvalid) {
  GateFixture f;
  // A request the server never had.
  std::unique_ptr<OAuthConsentGate> gate(f.gate(OAuthConsentRequest{Uuid::parse(QString::fromLatin1(kId))}));
  // The answer can arrive only once events are processed, so right after construction the gate
  // must still be loading.
  EXPECT_EQ(gate->page(), OAuthConsentGate::Page::loading);
  ASSERT_TRUE(pumpUntil([&] { return gate->page() == OAuthConsentGate::Page::invalid; }));
  EXPECT_EQ(gate->invalidLabel()->text(), "This consent request is invalid or has expired.");
  // Hiding and showing sends the gate another show event; a load tied to that event would be
  // counted twice below.
  gate->hide();
  gate->show();
  ASSERT_TRUE(callsAnswered(f.client()));
  EXPECT_EQ(f.server.callsOf("connectorOAuth", "getPendingConsent").size(), 1) << "one load per gate";
}

TEST(OAuthConsentGate, AFailedAllowIsRetriedAsAnAllowAndTheOutcomeLeadsBackToTheContent) {
  GateFixture f;
  std::unique_ptr<OAuthConsentGate> gate(f.gate(f.pending));
  ASSERT_TRUE(pumpUntil([&] { return gate->page() == OAuthConsentGate::Page::consent; }));
  OAuthConsentScreen* screen = gate->consentScreen();
  // The raw body is read to prove that the gate asked for the request it was given and not just
  // for some pending one.
  EXPECT_EQ(jsonToQString(parseJson(f.server.callsOf("connectorOAuth", "getPendingConsent").last().raw)
                              .at("requestId")
                              .get<std::string>()),
            f.pending.requestId.toString());
  EXPECT_EQ(screen->clientLabel()->text(), "<b>Tide Notes</b>");
  // The name comes from the connector. A QLabel left to detect the format itself would render <b>
  // as bold instead of showing the characters.
  EXPECT_EQ(screen->clientLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(screen->scopesLabel()->text(), "• Read your Quorvanta workspace\n• calendar:read");

  // Covers the first approval and must be in place before the click. The retry finds no scripted
  // reply left and goes through to the store.
  f.server.expect("connectorOAuth", "approveConsent", Reply::statusOnly(500));
  screen->allowButton()->click();
  // The flag is up as soon as click() returns, before any answer, which is what lets the next call
  // be turned away.
  EXPECT_TRUE(screen->isSubmitting());
  screen->_submit(false);  // a second decision while one runs does nothing
  ASSERT_TRUE(pumpUntil([&] { return screen->hasFailed(); }));
  EXPECT_EQ(f.status(), QStringLiteral("pending")) << "nothing decided yet";
  EXPECT_FALSE(screen->retryButton()->isHidden());
  EXPECT_FALSE(screen->failureLabel()->isHidden());
  EXPECT_TRUE(screen->allowButton()->isHidden());

  screen->retryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isSubmitting() && !screen->hasFailed(); }));
  EXPECT_EQ(f.server.callsOf("connectorOAuth", "approveConsent").size(), 2);
  // Also covers the _submit(false) made while the first approval was running: had it got through,
  // a denial would be listed here. The two approvals are the failed one and its retry.
  EXPECT_TRUE(f.server.callsOf("connectorOAuth", "denyConsent").isEmpty());
  ASSERT_EQ(f.redirected.size(), 1);
  EXPECT_TRUE(f.redirected[0].endsWith(QStringLiteral("oauth/decision?request=") + f.pending.requestId.toString()))
      << "where the server says the authorisation goes on: " << f.redirected[0].toStdString();
  EXPECT_EQ(f.status(), QStringLiteral("approved"));
  EXPECT_EQ(screen->outcomeLabel()->text(), "Access allowed.");
  ASSERT_FALSE(screen->continueButton()->isHidden());
  // The decision alone leaves the outcome on the screen; the gate changes to its content on this
  // click.
  screen->continueButton()->click();
  EXPECT_EQ(gate->page(), OAuthConsentGate::Page::content);
}

TEST(ConsentLaunchRelay, TheSocketNameFollowsTheAccountAndTheConfigurationNeverTheUserVariable) {
  // The key is the configuration path and the data folder, parted by a line break. The two keys
  // differ in the configuration alone, and that must be enough for another name.
  const QString one = QStringLiteral("/home/ines/quorvanta/config.json\n/home/ines/.local/share/quorvanta");
  const QString other = QStringLiteral("/srv/team/config.json\n/home/ines/.local/share/quorvanta");
  const QString name = ConsentLaunchRelay::defaultServerName(one);
  // A second process works the name out for itself, so equal keys must give equal names or it
  // would not find the running studio.
  EXPECT_EQ(ConsentLaunchRelay::defaultServerName(one), name);
  EXPECT_NE(ConsentLaunchRelay::defaultServerName(other), name) << "another server, another studio";
  // The environment belongs to the whole process, so the value is kept here and put back after the
  // loop for the tests that follow.
  const QByteArray user = qgetenv("USER");
  for (const char* value : {"", "someone-else"}) {
    qputenv("USER", value);
    EXPECT_EQ(ConsentLaunchRelay::defaultServerName(one), name) << "USER=" << value;
  }
  qputenv("USER", user);
}

TEST(ConsentLaunchRelay, ASecondProcessHandsItsAddressToTheRunningStudio) {
  // A fresh name for each run keeps the test apart from a running studio and from other runs on
  // the same machine.
  const QString name = QStringLiteral("qv-test-relay-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  EXPECT_FALSE(ConsentLaunchRelay::handOver(name, address(QStringLiteral("x=1")), 200)) << "no studio runs yet";
  ConsentLaunchRelay running(name);
  ASSERT_TRUE(running.listen());
  ConsentLaunchRelay second(name);
  EXPECT_FALSE(second.listen()) << "the running studio keeps its name";
  ConsentLaunchInbox& inbox = ConsentLaunchInbox::instance();
  // The inbox is shared by the whole process; an address left in it earlier would otherwise be
  // taken for one of this test's.
  inbox.take();
  QList<QUrl> delivered;
  // The connection is kept so that it can be cut below: the inbox outlives this test, and the
  // handler writes to the local `delivered`.
  const QMetaObject::Connection taking = QObject::connect(&inbox, &ConsentLaunchInbox::arrived, [&] {
    if (const auto next = ConsentLaunchInbox::instance().take()) delivered << *next;
  });
  // Not a request: dropped. Then a request waiting on the server, which arrives.
  GateFixture f;
  // True means that the running studio was reached, not that the address was a request; the
  // judgement is made on the receiving side.
  ASSERT_TRUE(ConsentLaunchRelay::handOver(name, address(QStringLiteral("connector_oauth_request=nope"))));
  const QUrl sent = address(QStringLiteral("connector_oauth_request=") + f.pending.requestId.toString());
  ASSERT_TRUE(ConsentLaunchRelay::handOver(name, sent));
  ASSERT_TRUE(pumpUntil([&] { return !delivered.isEmpty(); }));
  QObject::disconnect(taking);
  // The malformed address was sent first, so finding the second one alone shows that the first was
  // dropped and not merely late.
  EXPECT_EQ(delivered, QList<QUrl>({sent}));
  const std::optional<QUrl> got = delivered.front();

  // The running studio's gate starts afresh with it.
  std::unique_ptr<OAuthConsentGate> gate(f.gate(std::nullopt));
  // The gate was built without a request and so stood on its content; this call has to start the
  // load that the constructor skipped.
  gate->showRequest(*OAuthConsentRequest::fromUri(*got));
  ASSERT_TRUE(pumpUntil([&] { return gate->page() == OAuthConsentGate::Page::consent; }));
}

}  // namespace
}  // namespace qvtest
